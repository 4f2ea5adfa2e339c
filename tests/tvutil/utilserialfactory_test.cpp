// Tests of qnutil::UtilSerialFactory and of qnutil::initializeUtil.
#include "utilserialfactory.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <boost/any.hpp>

#include "filehandler.h"
#include "prop.h"
#include "runinfo.h"
#include "vectorint.h"

namespace {

using qnutil::UtilSerialFactory;
using qnutil::VectorInt;

// The name is looked at before the argument: "Geom3" with an int argument gives null, while
// "VectorInt" with the same argument throws from the cast. The match is case-sensitive, so
// "vectorint" is unknown too.
TEST(UtilSerialFactoryTest, MakesVectorIntOnlyAndHonoursTheArgument) {
    boost::any none;
    auto empty = std::dynamic_pointer_cast<VectorInt>(UtilSerialFactory::createStatic("VectorInt", none));
    ASSERT_TRUE(empty);
    // An empty argument gives an object whose vector pointer is null, which is not the same as
    // holding an empty vector.
    EXPECT_FALSE(empty->values);

    auto shared = std::make_shared<qnvec::Vector<int>>(qnvec::Vector<int>{1});
    boost::any holding = shared;
    auto sharing = std::dynamic_pointer_cast<VectorInt>(UtilSerialFactory().create("VectorInt", holding));
    ASSERT_TRUE(sharing);
    // Compares the two pointers, not the contents, so a factory that copied the vector would fail
    // here.
    EXPECT_EQ(sharing->values, shared);

    boost::any wrong = 3;
    EXPECT_THROW(UtilSerialFactory::createStatic("VectorInt", wrong), boost::bad_any_cast);
    EXPECT_EQ(UtilSerialFactory::createStatic("Geom3", wrong), nullptr);
    EXPECT_EQ(UtilSerialFactory::createStatic("vectorint", none), nullptr);
}

TEST(UtilSerialFactoryTest, InitializeRegistersTheFactory) {
    // Holds only while nothing in this process has registered the factory, so it has to come
    // before initializeUtil.
    EXPECT_THROW(qnbase::Serializable::createEmpty("VectorInt"), qnbase::Exception);
    qnutil::initializeUtil();
    auto v = std::dynamic_pointer_cast<VectorInt>(qnbase::Serializable::createEmpty("VectorInt"));
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->values);
}

TEST(UtilSerialFactoryTest, InitializeRegistersReportAndSimplifyValidators) {
    qnutil::initializeUtil();
    struct Case {
        const char* name;
        const char* value;  // null: no value, the default is taken
        int expected;
    };
    // The last column is the integer left in the property after the check: "off" gives 0, "on"
    // gives 1, and a missing value gives 1 for both names. "OF" is accepted as 0 as well.
    const Case cases[] = {{"report", "off", 0}, {"report", "on", 1}, {"report", nullptr, 1},
                          {"simplify", "OF", 0}, {"simplify", "on", 1}, {"simplify", nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + (c.value ? c.value : "<default>"));
        qnbase::Prop p;
        if (c.value) p.initString(c.name, c.value);
        // For the null cases nothing was set under this name, so the 1 read below can only have
        // been put there by this call.
        p.check(c.name, true);
        EXPECT_EQ(p.getInt(c.name), c.expected);
    }
    qnbase::Prop bad;
    bad.initString("report", "maybe");
    EXPECT_THROW(bad.check("report", false), qnbase::Exception);
}

// Marks that it was asked.
class CountingFactory : public qnbase::RecordFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(qnbase::Serializable::RecordType type, ISerialStream& is,
                                                 qnutil::RunInfo& info, qnbase::Prop& outProp) override {
        // Counts first and then delegates, so the load still gets its real record and the count
        // includes calls where the base throws.
        ++calls;
        return RecordFactory::create(type, is, info, outProp);
    }
    int calls = 0;
};

TEST(UtilSerialFactoryTest, SecondInitializeLeavesARecordFactorySetInBetween) {
    qnutil::initializeUtil();
    std::string path = std::string(TV_TEST_BINARY_DIR) + "/utilserialfactory-init.kvnbin";
    auto shared = std::make_shared<qnvec::Vector<int>>(qnvec::Vector<int>{1});
    qnbase::Serializable::saveTextFile(std::make_shared<VectorInt>(shared), std::u16string(path.begin(), path.end()));
    auto counting = std::make_shared<CountingFactory>();
    // A second pointer of the base type for setFactory; counting keeps the derived type, so the
    // counter can be read after the load.
    std::shared_ptr<qnbase::RecordFactory> f = counting;
    qnbase::FileHandler::setFactory(f);
    // The call under test: if it installed a factory again, the counting one would be dropped and
    // calls would stay 0.
    qnutil::initializeUtil();
    qnbase::FileHandler h(std::u16string(path.begin(), path.end()));
    qnutil::RunInfo info;
    jobject none = nullptr;
    h.load(info, nullptr, none);
    std::remove(path.c_str());
    // The file holds a single VectorInt record, hence one call.
    EXPECT_EQ(counting->calls, 1);
}

}  // namespace
