// Tests of the typed reads of qnjni::WsBox without a Java VM: the exact class a read has seen
// is remembered, and forgotten when the box takes another object.
#include "wsbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catchexception.h"

namespace wsboxtest {

// The virtual destructor makes the family polymorphic, so an object's actual class can be found
// through a Base pointer.
struct Base {
    virtual ~Base() = default;
};
struct Leaf : Base {};
struct SubLeaf : Leaf {};
struct Other : Base {};

}  // namespace wsboxtest

// Placed outside the namespaces with the full class name; boxOf needs the family's tag.
QN_WS_FAMILY(wsboxtest::Base);

namespace {

using namespace wsboxtest;

// A box from WsBox::make has to go back through WsBox::free, so the smart pointer must not use
// plain delete.
struct BoxFree {
    void operator()(qnjni::WsBox* b) const { qnjni::WsBox::free(b); }
};
using BoxPtr = std::unique_ptr<qnjni::WsBox, BoxFree>;

BoxPtr boxOf(std::shared_ptr<Base> object) {
    return BoxPtr(qnjni::WsBox::make(qnjni::WsFamily<Base>::tag, std::move(object)));
}

template <class T>
T* read(const qnjni::WsBox& box) {
    return qnjni::detail::objectAs<Base, T>(box);
}

template <class T>
void expectRefused(const qnjni::WsBox& box, const std::string& expected) {
    // T has to be named by the caller, as no argument carries it. The message must give the
    // requested class with its namespace, not the class of the object held.
    const qnbase::Exception e = expectException([&] { read<T>(box); });
    EXPECT_TRUE(e.is("Internal_error_JNI"));
    EXPECT_EQ(e.getDetail(0), "Expected " + expected);
}

TEST(WsBoxTest, RepeatedReadsOfTheExactClassGiveTheObjectAndOthersStillFail) {
    auto leaf = std::make_shared<Leaf>();
    BoxPtr box = boxOf(leaf);
    // The second round reads a box that has already seen its exact class, and has to accept and
    // refuse just as the first did.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read<Leaf>(*box), leaf.get());
        EXPECT_EQ(read<Base>(*box), leaf.get());
        expectRefused<Other>(*box, "wsboxtest::Other");
        expectRefused<SubLeaf>(*box, "wsboxtest::SubLeaf");
    }
}

TEST(WsBoxTest, ANewObjectIsReadByItsOwnClass) {
    BoxPtr box = boxOf(std::make_shared<Leaf>());
    // Makes the box remember Leaf, without which the refusal after setObject would prove nothing.
    ASSERT_NE(read<Leaf>(*box), nullptr);
    auto other = std::make_shared<Other>();
    box->setObject(std::static_pointer_cast<Base>(other));
    expectRefused<Leaf>(*box, "wsboxtest::Leaf");
    EXPECT_EQ(read<Other>(*box), other.get());
    // With no object held, a read gives null for either class and does not throw.
    box->setObject(nullptr);
    EXPECT_EQ(read<Other>(*box), nullptr);
    EXPECT_EQ(read<Leaf>(*box), nullptr);
}

TEST(WsBoxTest, AnObjectOfASubclassIsReadAsItsBasesAndItsOwnClass) {
    auto sub = std::make_shared<SubLeaf>();
    BoxPtr box = boxOf(sub);
    EXPECT_EQ(read<Leaf>(*box), sub.get());
    EXPECT_EQ(read<SubLeaf>(*box), sub.get());
    // Read again once SubLeaf is known as the exact class: remembering it must not shut out its
    // bases.
    EXPECT_EQ(read<Leaf>(*box), sub.get());
    expectRefused<Other>(*box, "wsboxtest::Other");
}

}  // namespace
