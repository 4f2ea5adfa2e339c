// Tests of the decomposition option records and the validator of "csgopts".
#include "csgopts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "exception.h"
#include "initializegeom.h"

namespace {

using qngeom::CsgOpts;

// selfOperation, kernelFlag1 .. kernelFlag7, pairAnalysis, kernelFlag8 .. kernelFlag11.
struct Fields {
    bool self;
    // Runs of flags are kept as arrays so that one EXPECT_EQ compares a whole run and a failure
    // prints its elements side by side.
    std::array<bool, 7> first;
    int pairAnalysis;
    std::array<bool, 4> last;
};

// Fills Fields by position, so the order here must match the member order of Fields and of the
// expected rows below; two swapped flags would still compile and would show up as a wrong row.
Fields fieldsOf(const CsgOpts& o) {
    return {o.selfOperation,
            {o.kernelFlag1, o.kernelFlag2, o.kernelFlag3, o.kernelFlag4, o.kernelFlag5, o.kernelFlag6, o.kernelFlag7},
            o.pairAnalysis,
            {o.kernelFlag8, o.kernelFlag9, o.kernelFlag10, o.kernelFlag11}};
}

TEST(CsgOptsTest, KindsSetTheirFields) {
    constexpr bool T = true, F = false;
    struct Case {
        const char* name;
        // Held through the base pointer so that records of different kinds fit one table, and
        // createBoundingBox is called through the base as well.
        std::shared_ptr<CsgOpts> opts;
        Fields expected;
        bool box;
    };
    // The imprint levels build on each other: 0 and 1 set kernelFlag1 alone of the first seven, 2
    // adds flags 2 and 3, 3 adds flags 4 and 5, and 4 must give the fields of 2. The two NoImprint
    // rows differ in pairAnalysis alone, 2 against 0.
    const Case cases[] = {
        {"Boolean", std::make_shared<qngeom::BooleanOpts>(), {F, {T, T, T, T, T, T, T}, 2, {T, T, T, F}}, true},
        {"Canonization", std::make_shared<qngeom::CanonizationOpts>(), {F, {F, F, F, F, F, F, T}, 2, {F, T, F, F}}, false},
        {"Imprint 0", std::make_shared<qngeom::ImprintOpts>(0), {F, {T, F, F, F, F, F, F}, 2, {F, T, T, F}}, true},
        {"Imprint 1", std::make_shared<qngeom::ImprintOpts>(1), {F, {T, F, F, F, F, F, F}, 2, {F, T, T, F}}, true},
        {"Imprint 2", std::make_shared<qngeom::ImprintOpts>(2), {F, {T, T, T, F, F, F, F}, 2, {F, T, T, F}}, true},
        {"Imprint 3", std::make_shared<qngeom::ImprintOpts>(3), {F, {T, T, T, T, T, F, F}, 2, {F, T, T, F}}, true},
        {"Imprint 4 as 2", std::make_shared<qngeom::ImprintOpts>(4), {F, {T, T, T, F, F, F, F}, 2, {F, T, T, F}}, true},
        {"NoImprint 2", std::make_shared<qngeom::NoImprintOpts>(qngeom::PairAnalysisDefault),
         {F, {T, F, F, F, F, F, F}, 2, {F, T, F, F}}, true},
        {"NoImprint 0", std::make_shared<qngeom::NoImprintOpts>(qngeom::PairAnalysisNone),
         {F, {T, F, F, F, F, F, F}, 0, {F, T, F, F}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fields f = fieldsOf(*c.opts);
        EXPECT_EQ(f.self, c.expected.self);
        EXPECT_EQ(f.first, c.expected.first);
        EXPECT_EQ(f.pairAnalysis, c.expected.pairAnalysis);
        EXPECT_EQ(f.last, c.expected.last);
        // Canonization is the one row without a box: its first six flags are all off and its mode
        // is 2.
        EXPECT_EQ(c.opts->createBoundingBox(), c.box);
    }
}

TEST(CsgOptsTest, BoundingBoxDependsOnTheFirstSixFlagsAndTheMode) {
    // Starts from the kind that wants no box, so that each change below shows whether it alone
    // turns the answer.
    qngeom::CanonizationOpts o;
    EXPECT_FALSE(o.createBoundingBox());
    // Every flag outside the first six is raised at once, and the answer must still be false.
    o.selfOperation = o.kernelFlag7 = o.kernelFlag8 = o.kernelFlag9 = o.kernelFlag10 = o.kernelFlag11 = true;
    EXPECT_FALSE(o.createBoundingBox());
    o.kernelFlag6 = true;
    EXPECT_TRUE(o.createBoundingBox());
    o.kernelFlag6 = false;
    // With the first six flags off again the mode decides alone: PairAnalysisNone asks for a box
    // where the mode 2 set by the constructor did not.
    o.pairAnalysis = qngeom::PairAnalysisNone;
    EXPECT_TRUE(o.createBoundingBox());
    // Assignment copies every field, the kind's own included.
    qngeom::BooleanOpts b;
    // The cast picks the assignment of the base class, which accepts a record of another kind.
    // kernelFlag1 goes from the true of Boolean to the false of o.
    static_cast<CsgOpts&>(b) = o;
    EXPECT_EQ(b.pairAnalysis, qngeom::PairAnalysisNone);
    EXPECT_FALSE(b.kernelFlag1);
    EXPECT_TRUE(b.selfOperation);
}

TEST(CsgOptsTest, Parameters) {
    qngeom::CsgParam p;
    EXPECT_EQ(p.getGTol(), 1e-10);
    EXPECT_EQ(p.getIterFactor(), 1.0);
    EXPECT_EQ(p.getPolRes(), 50);
    EXPECT_EQ(p.getResTol(), 1e-4);
    EXPECT_EQ(p.getRepairTol(), 1e-4);
    EXPECT_EQ(qngeom::CsgParam::defaultGTol, 1e-10);
    EXPECT_EQ(qngeom::CsgParam::defaultResTol, 1e-4);
    EXPECT_EQ(qngeom::CsgParam::defaultRepairTol, 1e-4);
    p.setGTol(2e-6);
    p.setRepairTol(3e-3);
    EXPECT_EQ(p.getGTol(), 2e-6);
    EXPECT_EQ(p.getRepairTol(), 3e-3);
    // The expected counts are five times the factor, cut towards zero: 1.5 gives 7.5 and so 7,
    // 0.19 gives 0.95 and so 0, and -0.3 gives -1.5 and so -1, where rounding down would give -2.
    const std::pair<double, int> shoot[] = {{1.0, 5}, {1.5, 7}, {0.19, 0}, {0.2, 1}, {-0.3, -1}};
    for (auto [factor, iter] : shoot) {
        SCOPED_TRACE(factor);
        p.iterFactor = factor;
        EXPECT_EQ(p.getShootIter(), iter);
    }
}

TEST(CsgOptsTest, CheckAcceptsOnlyThePointerToTheBase) {
    qngeom::ChkCsgOpts check;
    std::string text;
    check.typeDescr(text);
    EXPECT_EQ(text, "Decomposition options.");
    // boost::any matches the exact stored type, so the conversion to the base pointer has to
    // happen before the value is stored. The same kind of record held as a pointer to BooleanOpts
    // is refused below.
    auto held = std::shared_ptr<CsgOpts>(std::make_shared<qngeom::ImprintOpts>(3));
    boost::any value = held;
    EXPECT_TRUE(check.parse(value));
    // Equality of shared pointers is identity: parse must leave the caller's record in place and
    // not swap in another.
    EXPECT_EQ(boost::any_cast<std::shared_ptr<CsgOpts>>(value), held);
    boost::any kind = std::make_shared<qngeom::BooleanOpts>();
    EXPECT_FALSE(check.parse(kind));
    boost::any word = std::string("on");
    EXPECT_FALSE(check.parse(word));
    boost::any def;
    ASSERT_TRUE(check.getDefault(def));
    auto made = boost::any_cast<std::shared_ptr<CsgOpts>>(def);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->kernelFlag10);
    EXPECT_FALSE(made->kernelFlag11);
}

TEST(CsgOptsTest, PropertyListsValidateAndShareTheRecord) {
    qngeom::initializeGeom();
    struct Case {
        const char* name;
        boost::any value;
    };
    const Case refused[] = {{"string", std::string("boolean")},
                            {"pointer to a kind", std::make_shared<qngeom::BooleanOpts>()}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        qnbase::Prop p;
        p.init("csgopts", c.value);
        try {
            p.check("csgopts", true);
            // Reached when check did not throw. ADD_FAILURE records the failure without leaving
            // the test, so the other case still runs.
            ADD_FAILURE() << "accepted";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Invalid_property_value")) << e.toString();
        }
    }
    // A list without the option gets a new Boolean record; copies of the list share it.
    qnbase::Prop p;
    p.check("csgopts", true);
    auto opts = p.get<std::shared_ptr<CsgOpts>>("csgopts");
    EXPECT_TRUE(opts->kernelFlag7);
    qnbase::Prop copy(p);
    // Written through the copy and read through the original, which shows that copying a list
    // copies the pointer and not the record.
    copy.get<std::shared_ptr<CsgOpts>>("csgopts")->selfOperation = true;
    EXPECT_TRUE(p.get<std::shared_ptr<CsgOpts>>("csgopts")->selfOperation);
    // A value stored with set counts as checked and never meets the validator.
    qnbase::Prop set;
    set.set("csgopts", std::string("anything"));
    EXPECT_EQ(set.getString("csgopts"), "anything");
}

}  // namespace
