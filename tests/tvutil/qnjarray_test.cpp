// Tests of the typed reading of CPointer[] without a Java VM: a JNIEnv whose arrays and objects
// are plain structures of this test, so that each element's box is read as the class asked for.
#include "qnjarray.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "prop.h"
#include "qnjutil.h"
#include "serializable.h"
#include "vectorint.h"
#include "wsbox.h"

namespace {

// A CPointer: its peer; a CPointer[]: its elements.
struct FakeObject {
    jlong peer = 0;
};
struct FakeArray {
    std::vector<FakeObject*> elements;
};

// The JNIEnv of the fakes: lengths, elements and peers, no pending exception; any other call
// would find a null function.
struct FakeEnv {
    // The table is value-initialized, so a JNI function not set in the constructor stays null.
    JNINativeInterface_ table{};
    JNIEnv env{};
    FakeEnv() {
        table.GetArrayLength = [](JNIEnv*, jarray a) -> jsize {
            return static_cast<jsize>(reinterpret_cast<FakeArray*>(a)->elements.size());
        };
        table.GetObjectArrayElement = [](JNIEnv*, jobjectArray a, jsize i) -> jobject {
            return reinterpret_cast<jobject>(
                reinterpret_cast<FakeArray*>(a)->elements.at(static_cast<std::size_t>(i)));
        };
        table.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_FALSE; };
        table.DeleteLocalRef = [](JNIEnv*, jobject) {};
        table.GetLongField = [](JNIEnv*, jobject o, jfieldID) -> jlong {
            return reinterpret_cast<FakeObject*>(o)->peer;
        };
        // env points into this same object, so a copied FakeEnv would still call through the table
        // of the first one. Tests keep it as a local and pass &vm.env.
        env.functions = &table;
        // The address of a static char serves as a non-null field ID; GetLongField above ignores
        // it and returns the peer whichever field is asked for.
        static char field;
        qnbase::detail::peerField.store(reinterpret_cast<jfieldID>(&field));
    }
    // peerField is shared by the whole process, so it is cleared here and two FakeEnv objects must
    // not overlap: the first one destroyed would take the field ID from the other.
    ~FakeEnv() { qnbase::detail::peerField.store(nullptr); }
};

// Boxes freed with the test.
struct Boxes {
    std::vector<qnjni::WsBox*> made;
    // Family must be named by the caller, because it sets both the tag and the pointer that is
    // stored. make<Serializable>(a) converts a shared_ptr<VectorInt> to shared_ptr<Serializable>
    // before the type is erased to void, so a reader has to go back through Serializable first.
    // The box takes over the share passed by value.
    template <class Family> jlong make(std::shared_ptr<Family> object) {
        made.push_back(
            qnjni::WsBox::make(qnjni::WsFamily<Family>::tag, std::shared_ptr<void>(std::move(object))));
        return static_cast<jlong>(reinterpret_cast<intptr_t>(made.back()));
    }
    ~Boxes() {
        for (auto* b : made)
            qnjni::WsBox::free(b);
    }
};

using Serializable = qnbase::Serializable;
using VectorInt = qnutil::VectorInt;

std::string keyOf(const std::function<void()>& f, std::string* detail = nullptr,
                  std::string* file = nullptr) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        if (detail)
            *detail = e.getDetail(0);
        if (file)
            *file = e.getFile(0);
        return e.getMessage(0);
    }
    return "<none>";
}

TEST(QnJArrayTest, SharedPointersOfTheElementClass) {
    FakeEnv vm;
    Boxes boxes;
    const auto a = std::make_shared<VectorInt>(), b = std::make_shared<VectorInt>();
    // Two ways to get a null entry: zero has no box at all (peer 0), while empty has a box whose
    // shared_ptr is null. Neither may be skipped, or the later elements would shift.
    FakeObject first{boxes.make<Serializable>(a)}, zero{0}, empty{boxes.make<Serializable>(nullptr)},
        second{boxes.make<Serializable>(b)};
    FakeArray array{{&first, &zero, &empty, &second}};
    // Starts with one element, so that the size check of 4 also shows that old content is
    // replaced, not appended to.
    std::vector<std::shared_ptr<VectorInt>> out{std::make_shared<VectorInt>()};
    qnbase::toCppSharedPtrVector<Serializable, VectorInt>(&vm.env, reinterpret_cast<jobjectArray>(&array),
                                                          out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(out[2], nullptr);
    EXPECT_EQ(out[3], b);
    // Shares, not copies: the boxes keep theirs.
    EXPECT_EQ(a.use_count(), 3);

    // A null array gives an empty list; the family form reads the same boxes as the base.
    qnbase::toCppSharedPtrVector<Serializable, VectorInt>(&vm.env, nullptr, out);
    EXPECT_TRUE(out.empty());
    std::vector<std::shared_ptr<Serializable>> bases;
    qnbase::toCppSharedPtrVector(&vm.env, reinterpret_cast<jobjectArray>(&array), bases);
    ASSERT_EQ(bases.size(), 4u);
    // b.get() is converted to its Serializable base for this comparison, so it holds only if the
    // box gives back the base address that was stored.
    EXPECT_EQ(bases[3].get(), b.get());
}

// Each failing array is read into a list that already holds one element. After the exception that
// element must still be there alone, even where a good element was read before the bad one.
TEST(QnJArrayTest, ElementsOfAnotherClassOrFamilyAreRefusedLeavingTheList) {
    FakeEnv vm;
    Boxes boxes;
    const auto kept = std::make_shared<VectorInt>();
    FakeObject good{boxes.make<Serializable>(std::make_shared<VectorInt>())};
    // Boxed under the same family tag as good, so only the class of the object itself can tell it
    // from a VectorInt.
    FakeObject other{boxes.make<Serializable>(std::make_shared<qnutil::FreeDrawEditGenericRep>())};
    // Carries the tag of another family. It stands first in its array, so the refusal comes before
    // a good element has been read.
    FakeObject prop{boxes.make<qnbase::Prop>(std::make_shared<qnbase::Prop>())};
    struct Case {
        std::string name;
        FakeArray array;
        std::string key;
    };
    const std::vector<Case> cases = {{"null element", {{&good, nullptr}}, "JNI_exception"},
                                     {"another class of the family", {{&good, &other}}, "Internal_error_JNI"},
                                     {"another family", {{&prop, &good}}, "Internal_error_JNI"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<VectorInt>> out{kept};
        std::string detail, file;
        // A non-const copy, since reinterpret_cast cannot drop the const of c.array.
        FakeArray array = c.array;
        EXPECT_EQ(keyOf(
                      [&] {
                          qnbase::toCppSharedPtrVector<Serializable, VectorInt>(
                              &vm.env, reinterpret_cast<jobjectArray>(&array), out);
                      },
                      &detail, &file),
                  c.key);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], kept);
        if (c.key == "JNI_exception") {
            EXPECT_EQ(file, "qnjarray");
        }
        // Within the family, the detail must name the class that was asked for.
        if (c.name == "another class of the family") {
            EXPECT_NE(detail.find("VectorInt"), std::string::npos) << detail;
        }
    }
}

} // namespace
