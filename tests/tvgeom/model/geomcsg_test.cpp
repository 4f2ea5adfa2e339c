// Tests of the Boolean dispatch of Geom (the engine chosen, the option check, the self
// operations, the conversion union) and of extraction, splitting, solidification and
// canonization, against recording kernels and the stand-in kernel's 3-D parts.
#include "geom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assochistory.h"
#include "csgopts.h"
#include "foundation/kerneltestutil.h"
#include "geomassoc.h"
#include "geomvirtual.h"
#include "model/scriptedkernel.h"
#include "model/tablegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrel3part.h"

namespace {

using kerneltest::keyOf;
using kerneltest::KernelAnswer;
using kerneltest::RecordingCadKernelScope;
using kerneltest::RecordingGeom;
using kerneltest::ScriptedKernelScope;
using modeltest::GeomTable;
using modeltest::make;
using modeltest::TableGeom;
using qnbase::Prop;
using qnvec::DVec3;
using qntavrel::Tavrel3Part;

using CsgOptsPtr = std::shared_ptr<qngeom::CsgOpts>;
using Dense = std::vector<std::vector<double>>;

// Expands compressed column storage: the entries of column j sit at positions getColPtr()[j] up
// to, but not including, getColPtr()[j + 1], and getRow() names the row of each. Adding with +=
// sums repeated entries for one cell instead of keeping the last. In the association maps below a
// row is an entity of the result and a column an entity of the source.
Dense dense(const Sparse& m) {
    Dense out(static_cast<std::size_t>(m.getM()), std::vector<double>(static_cast<std::size_t>(m.getN()), 0.0));
    const double* vals = m.getDoubleVal();
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k)
            out[static_cast<std::size_t>(m.getRow()[k])][static_cast<std::size_t>(j)] += vals[k];
    return out;
}

// A table geometry that answers isVirtual with true: a virtual input of any dimension.
class VirtualTable : public TableGeom {
public:
    using TableGeom::TableGeom;
    bool isVirtual() const override { return true; }
};

// A table geometry that answers isAssembly with true.
class AssemblyTable : public TableGeom {
public:
    using TableGeom::TableGeom;
    bool isAssembly() const override { return true; }
};

// A table geometry whose virtual extraction returns a prepared object and labels.
class LabelledTable : public TableGeom {
public:
    // The labels are indexed by entity dimension and then by entity of the extracted piece. A
    // label is the index of the source entity, or its bitwise complement when the entity is
    // reversed, so ~2 (which is -3) means source entity 2 turned round.
    LabelledTable(GeomTable t, GeomTable extracted, std::vector<std::vector<int>> labels)
        : TableGeom(std::move(t)), extracted_(std::move(extracted)), labels_(std::move(labels)) {}
    using Geom::extractEntities;
    // The requested type and selection are ignored, so a test fixes exactly which labels the
    // association is built from. This override would hide the overload that returns a GeomAssoc,
    // hence the using declaration above it.
    std::shared_ptr<Geom> extractEntities(int, const std::vector<int>&,
                                          std::vector<std::vector<int>>& labels) const override {
        labels = labels_;
        return make(extracted_);
    }

private:
    GeomTable extracted_;
    std::vector<std::vector<int>> labels_;
};

// Reaches the protected statics of Geom.
class GeomAccess : public Geom {
public:
    using Geom::csgParamCheck;
};

// The table is taken by value, so changing the type never touches a table the caller still uses.
GeomTable typed(GeomTable t, int type) {
    t.type = type;
    return t;
}

GeomTable pointObject3() {
    GeomTable t;
    t.sdim = 3;
    t.type = 0;
    t.nDom = 1;
    t.vtx = {DVec3(0, 0, 0)};
    t.isolVtxDom = {{0, 1}};
    return t;
}

// Taking the list by value leaves the caller's vector as it was, so a test can compare it
// afterwards with the inputs the kernel recorded.
std::shared_ptr<Geom> csgOf(std::vector<std::shared_ptr<Geom>> inputs, int sdim, bool assembly, Prop& in, Prop& out) {
    qnutil::RunInfo info;
    return Geom::csg(inputs, sdim, assembly, in, out, info);
}

class GeomCsg : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so scripted answers and recorded calls do not
    // carry over from one test to the next. Within a test they pile up, which is why loops clear
    // them by hand.
    ScriptedKernelScope kernel;
};

// The engine each case reaches: "cad", "native", or the key thrown.
TEST_F(GeomCsg, DispatchChoosesTheEngine) {
    RecordingCadKernelScope cad;
    const auto block = make(typed(modeltest::box3(), 3));
    const auto point = make(pointObject3());
    // These two objects of type -1 differ just in the first entry of freeIsol. With "sf" given,
    // the entry 1 sends the call to the native kernel, while all zeros leave it with the CAD
    // kernel.
    GeomTable free = typed(modeltest::box3(), -1);
    free.freeIsol = {1, 0, 0, 0};
    GeomTable bound = typed(modeltest::box3(), -1);
    bound.freeIsol = {0, 0, 0, 0};
    const auto mixedFree = make(free), mixedBound = make(bound);
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Geom>> inputs;
        const char* geomrep;  // nullptr: absent
        const char* sf;       // nullptr: absent
        const char* engine;
    };
    // The CAD kernel is reached when there is at least one input, "geomrep" is exactly "cadps"
    // (case and trailing blanks count), and "sf" is not given together with a point object or a
    // free vertex. It is the presence of "sf" that matters: "off" still turns the free vertex case
    // native.
    const Case cases[] = {
        {"no inputs", {}, "cadps", nullptr, "native"},
        {"cadps", {block}, "cadps", nullptr, "cad"},
        {"capitals", {block}, "CADPS", nullptr, "native"},
        {"trailing blank", {block}, "cadps ", nullptr, "native"},
        {"no geomrep", {block}, nullptr, nullptr, "native"},
        {"point without sf", {block, point}, "cadps", nullptr, "cad"},
        {"point with sf", {block, point}, "cadps", "", "native"},
        {"free vertex with sf", {mixedFree, block}, "cadps", "off", "native"},
        {"mixed without free vertex", {mixedBound, block}, "cadps", "x", "cad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kernel->calls.clear();
        cad->calls.clear();
        const auto answer = make(typed(modeltest::box3(), 3));
        KernelAnswer a;
        a.result = answer;
        a.outputs.setDouble("usedrepairtol", 1e-4);
        // Both kernels get the same answer, so a wrong choice of engine shows up in the call
        // counts below and not as a missing script.
        kernel->csgScript.push_back(a);
        cad->csgScript.push_back(a);
        Prop in, out;
        // A null pointer leaves the property out altogether, which the dispatch treats differently
        // from a property that is given with some value.
        if (c.geomrep) in.setString("geomrep", c.geomrep);
        if (c.sf) in.setString("sf", c.sf);
        const auto result = csgOf(c.inputs, 3, true, in, out);
        // Comparing pointers shows that the kernel's object is handed on as it is, not copied. The
        // tolerance check after it shows that the kernel's outputs reach the caller's list.
        EXPECT_EQ(result, answer);
        EXPECT_DOUBLE_EQ(out.getDouble("usedrepairtol"), 1e-4);
        const bool onCad = std::string(c.engine) == "cad";
        ASSERT_EQ(cad->calls.size(), onCad ? 1u : 0u);
        ASSERT_EQ(kernel->callsOf("csg").size(), onCad ? 0u : 1u);
        const kerneltest::KernelCall& call = onCad ? cad->calls[0] : kernel->calls[0];
        EXPECT_EQ(call.inputs, c.inputs);
        EXPECT_TRUE(call.flag);
        if (!onCad) {
            EXPECT_EQ(call.sdim, 3);
        }
        // The engine that was not chosen still holds its answer. Left in place, it would be queued
        // ahead of the next case's answer and break the pointer comparison there.
        kernel->csgScript.clear();
        cad->csgScript.clear();
    }
}

TEST_F(GeomCsg, DimensionsAndVirtualInputs) {
    const auto block = make(typed(modeltest::box3(), 3));
    const auto rect = make(typed(modeltest::rect2(), 2));
    Prop in, out;
    // The part of the key after "@" tells which layer refused the input. Here it is the dispatch
    // itself, for an input whose dimension differs from the space dimension and, next, for a null
    // input.
    EXPECT_EQ(keyOf([&] { csgOf({block, rect}, 3, false, in, out); }), "Tavrel_assertion_failure@geom");
    EXPECT_EQ(keyOf([&] { csgOf({block, nullptr}, 3, false, in, out); }), "Tavrel_assertion_failure@geom");
    // A virtual input ends the walk: the 2-D input behind it is not looked at here.
    std::shared_ptr<Geom> virt3 = geom_cast(GeomVirtual::createGeomVirtual(3));
    std::shared_ptr<Geom> virt2 = geom_cast(GeomVirtual::createGeomVirtual(2));
    // The virtual operation refuses the 2-D input before any kernel call; a virtual input alone
    // reaches the kernel as its real geometry (which refuses the unchecked options).
    EXPECT_EQ(keyOf([&] { csgOf({block, virt3, rect}, 3, false, in, out); }), "Tavrel_assertion_failure@geomvirtual");
    // The log is still empty after three refusals, so the inputs are checked before any kernel is
    // involved.
    EXPECT_TRUE(kernel->callsOf("csg").empty());
    EXPECT_EQ(keyOf([&] { csgOf({virt2}, 2, true, in, out); }), "Property_not_given@prop");
    ASSERT_EQ(kernel->callsOf("csg").size(), 1u);
    // The kernel is expected to see the geometry behind the virtual input, never the wrapper
    // itself.
    EXPECT_FALSE(kernel->callsOf("csg")[0].inputs.at(0)->isVirtual());
    kernel->calls.clear();
    // In 1-D a virtual input is refused by the dispatch, although its dimension matches and a 2-D
    // virtual input was passed on just above.
    GeomTable line = modeltest::interval1();
    EXPECT_EQ(keyOf([&] { csgOf({std::make_shared<VirtualTable>(line)}, 1, false, in, out); }),
              "Tavrel_assertion_failure@geom");
    EXPECT_TRUE(kernel->callsOf("csg").empty());
}

// In 1-D the native kernel gets the call with space dimension 1, the flag of the entry point
// (composition false, grouping true) and the options completed for 1-D: "point" and "subdomain"
// "none", no face or edge selection. An input of another dimension is refused before any call.
TEST_F(GeomCsg, OneDimensionalDispatch) {
    struct Case {
        const char* name;
        bool grouping;
    };
    for (const Case c : {Case{"comp", false}, Case{"group", true}}) {
        SCOPED_TRACE(c.name);
        kernel->calls.clear();
        const auto answer = make(typed(modeltest::interval1(), 1));
        KernelAnswer a;
        a.result = answer;
        a.outputs.setDouble("usedrepairtol", 2e-5);
        kernel->csgScript.push_back(a);
        std::vector<std::shared_ptr<Geom>> inputs = {make(typed(modeltest::interval1(), 1)),
                                                     make(typed(modeltest::interval1(), 1))};
        Prop in, out;
        // initString stores the text as unchecked input. The option check turns it into a number,
        // which is why the kernel's copy can be read with getDouble as 1e-8 further down.
        in.initString("gtol", "1e-8");
        qnutil::RunInfo info;
        const auto result = c.grouping ? Geom::group(inputs, 1, in, out, info) : Geom::comp(inputs, 1, in, out, info);
        EXPECT_EQ(result, answer);
        EXPECT_DOUBLE_EQ(out.getDouble("usedrepairtol"), 2e-5);
        const auto calls = kernel->callsOf("csg");
        ASSERT_EQ(calls.size(), 1u);
        // The vectors hold shared pointers, so equality means the same objects in the same order,
        // not merely equal geometry.
        EXPECT_EQ(calls[0].inputs, inputs);
        EXPECT_EQ(calls[0].sdim, 1);
        EXPECT_EQ(calls[0].flag, c.grouping);
        const Prop& o = calls[0].options;
        EXPECT_EQ(o.getString("point"), "none");
        EXPECT_EQ(o.getString("subdomain"), "none");
        EXPECT_FALSE(o.got("face"));
        EXPECT_FALSE(o.got("edge"));
        EXPECT_DOUBLE_EQ(o.getDouble("gtol"), 1e-8);
        EXPECT_EQ(o.getString("coercion"), "off");
        EXPECT_EQ(o.getInt("solidify"), 0);
    }
    kernel->calls.clear();
    const auto line = make(typed(modeltest::interval1(), 1));
    const auto rect = make(typed(modeltest::rect2(), 2));
    Prop in, out;
    EXPECT_EQ(keyOf([&] { csgOf({line, rect}, 1, false, in, out); }), "Tavrel_assertion_failure@geom");
    // The rule works in both directions: a 1-D input is refused in 2-D space as well, and grouping
    // is no exception.
    EXPECT_EQ(keyOf([&] { csgOf({line}, 2, true, in, out); }), "Tavrel_assertion_failure@geom");
    EXPECT_TRUE(kernel->calls.empty());
}

// The option table of the vocabulary, written out by hand: what an empty list becomes.
TEST_F(GeomCsg, PropCheckCompletesAnEmptyList) {
    for (int sdim = 0; sdim <= 3; ++sdim) {
        SCOPED_TRACE(sdim);
        Prop p;
        Geom::csgPropCheck(p, sdim);
        EXPECT_TRUE(p.getVectorString("out").empty());
        EXPECT_DOUBLE_EQ(p.getDouble("gtol"), 1e-10);
        EXPECT_EQ(p.getInt("solidify"), 0);
        EXPECT_EQ(p.getString("coercion"), "off");
        std::vector<std::string> selection;
        // The selections offered are the entity kinds below the space dimension, plus "subdomain"
        // in every dimension. For sdim 2 that gives "edge", "point" and "subdomain", with "face"
        // absent; for sdim 0 "subdomain" alone remains.
        if (sdim == 3) selection = {"face", "edge", "point"};
        if (sdim == 2) selection = {"edge", "point"};
        if (sdim == 1) selection = {"point"};
        selection.push_back("subdomain");
        for (const char* name : {"face", "edge", "point", "subdomain"}) {
            const bool expected = std::find(selection.begin(), selection.end(), name) != selection.end();
            EXPECT_EQ(p.got(name), expected) << name;
            if (expected) {
                EXPECT_EQ(p.getString(name), "none") << name;
            }
        }
        // These options get no default, so code that reads them must first ask whether they are
        // present.
        for (const char* name : {"repairtol", "ns", "sf", "csgopts"}) EXPECT_FALSE(p.got(name)) << name;
    }
}

TEST_F(GeomCsg, PropCheckKeepsGivenValuesAndRefusesOthers) {
    Prop p;
    p.initString("out", "gt");
    p.initString("edge", "all");
    p.initString("repairtol", "1e-3");
    p.setString("coercion", "point");  // set: taken as checked
    Geom::csgPropCheck(p, 2);
    // A single word given for a list option is turned into a list of one element by the check.
    EXPECT_EQ(p.getVectorString("out"), qnbase::VecStr{"gt"});
    EXPECT_EQ(p.getString("edge"), "all");
    EXPECT_DOUBLE_EQ(p.getDouble("repairtol"), 1e-3);
    EXPECT_EQ(p.getString("coercion"), "point");

    Prop bad;
    bad.initString("out", "mesh");
    EXPECT_EQ(keyOf([&] { Geom::csgPropCheck(bad, 3); }), "Invalid_property_value@prop");
    // A name of the vocabulary without a validator stays unchecked.
    Prop unknown;
    unknown.initString("assoc", "1");
    EXPECT_EQ(keyOf([&] { Geom::csgPropCheck(unknown, 3); }), "Unknown_or_unsupported_property@prop");

    Prop params;
    // The narrower check fills in "gtol" with the same default as the full one and likewise leaves
    // "repairtol" absent. It is protected in Geom, so the call goes through GeomAccess.
    GeomAccess::csgParamCheck(params);
    EXPECT_DOUBLE_EQ(params.getDouble("gtol"), 1e-10);
    EXPECT_FALSE(params.got("repairtol"));
}

// selfCsg hands the kernel this very object, not owned, and the caller's record with
// selfOperation set; selfUnion puts a Boolean record there first.
TEST_F(GeomCsg, SelfOperations) {
    const auto g = make(typed(modeltest::rect2(), 2));
    const Geom* seen = nullptr;
    KernelAnswer a;
    // The callback keeps the address of the geometry the kernel works on. Comparing it with
    // g.get() proves that the operation changes the object in place and not a copy.
    a.change = [&](Geom& x) { seen = &x; };
    kernel->selfCsgScript.push_back(a);
    Prop p;
    const CsgOptsPtr record = std::make_shared<qngeom::CanonizationOpts>();
    // The record has to be in the list before selfCsg runs: without "csgopts" the call fails with
    // Property_not_given, as the list named none shows below.
    p.init("csgopts", record);
    Geom::csgPropCheck(p, 2);
    g->selfCsg(p);
    EXPECT_EQ(seen, g.get());
    EXPECT_TRUE(record->selfOperation);
    EXPECT_EQ(p.get<CsgOptsPtr>("csgopts"), record);
    ASSERT_EQ(kernel->callsOf("selfCsg").size(), 1u);
    // A non-null shared_ptr with use count 0 has no control block and keeps nothing alive. A
    // kernel must therefore not store this pointer beyond the call, since it dangles once the
    // geometry is destroyed.
    EXPECT_EQ(kernel->callsOf("selfCsg")[0].inputs[0].use_count(), 0) << "the kernel gets a pointer without owner";
    EXPECT_EQ(kernel->callsOf("selfCsg")[0].options.get<CsgOptsPtr>("csgopts"), record);

    kernel->selfCsgScript.push_back(KernelAnswer{});
    Prop u;
    g->selfUnion(u);
    const auto unionRecord = u.get<CsgOptsPtr>("csgopts");
    EXPECT_TRUE(unionRecord->selfOperation);
    // Both flags are set for a union. Canonization and solidification, tested further down, set
    // kernelFlag7 but leave kernelFlag1 off.
    EXPECT_TRUE(unionRecord->kernelFlag1 && unionRecord->kernelFlag7);
    EXPECT_EQ(u.getString("edge"), "none");

    Prop none;
    EXPECT_EQ(keyOf([&] { g->selfCsg(none); }), "Property_not_given@prop");
    GeomTable cad = typed(modeltest::rect2(), 2);
    cad.cadRep = true;
    std::vector<std::shared_ptr<Geom>> refused = {make(cad), std::make_shared<VirtualTable>(typed(modeltest::rect2(), 2)),
                                                  std::make_shared<AssemblyTable>(typed(modeltest::rect2(), 2))};
    for (const auto& r : refused) {
        Prop q;
        // A valid record is supplied on purpose, so the failure can come from the geometry (CAD
        // representation, virtual or assembly) and not from a missing option.
        q.set("csgopts", CsgOptsPtr(std::make_shared<qngeom::BooleanOpts>()));
        EXPECT_EQ(keyOf([&] { r->selfCsg(q); }), "Tavrel_assertion_failure@geom");
    }
    // The two calls counted are the scripted selfCsg and selfUnion above. The call without a
    // record and the three refused geometries never got as far as the kernel.
    EXPECT_EQ(kernel->callsOf("selfCsg").size(), 2u);
}

// The coercion each target type asks for, seen by the kernel and by the result's coerce.
TEST_F(GeomCsg, ConvertUnionSetsTheCoercion) {
    struct Case {
        int type;
        int sdim;
        const char* coercion;
        // The marker for no coercion is -2 because -1 is itself a geometry type that appears in
        // the table.
        int coerceType;  // -2: no coerce
    };
    // A type equal to the space dimension asks for "solid"; a lower one is named after its kind.
    // Type 2 thus gives "solid" in 2-D but "surface" in 3-D. Type -1 and the out-of-range type 5
    // both switch coercion off and raise no error.
    const Case cases[] = {{3, 3, "solid", 3}, {2, 2, "solid", 2}, {2, 3, "surface", 2},
                          {1, 3, "curve", 1}, {0, 2, "point", 0},  {-1, 3, "off", -2}, {5, 3, "off", -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " in " + std::to_string(c.sdim));
        kernel->calls.clear();
        GeomTable t = c.sdim == 3 ? modeltest::box3() : modeltest::rect2();
        auto result = std::make_shared<RecordingGeom<TableGeom>>(typed(t, c.sdim));
        KernelAnswer a;
        a.result = result;
        std::vector<int> counts;
        result->getNEnt(counts);
        // The scripted answer carries an identity history sized from the result's own entity
        // counts, so the maps fit the object that is returned with them.
        a.history = std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, false));
        kernel->csgScript.push_back(a);
        std::vector<std::shared_ptr<Geom>> inputs = {make(typed(t, c.sdim))};
        Prop in, out;
        qnutil::RunInfo info;
        EXPECT_EQ(Geom::convertUnion(c.type, inputs, c.sdim, in, out, info), result);
        const auto calls = kernel->callsOf("csg");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].flag);
        EXPECT_EQ(calls[0].options.getString("coercion"), c.coercion);
        // "solidify" is 1 exactly when the coercion is "solid". A surface in 3-D, for instance, is
        // converted with "solidify" 0 and then coerced to type 2.
        EXPECT_EQ(calls[0].options.getInt("solidify"), std::string(c.coercion) == "solid" ? 1 : 0);
        if (c.coerceType == -2) {
            // With coercion off the result must come back without any recorded operation, not even
            // a coerce to its present type.
            EXPECT_TRUE(result->ops.empty());
        } else {
            ASSERT_EQ(result->ops.size(), 1u);
            EXPECT_EQ(result->ops[0].op, "coerce");
            EXPECT_EQ(result->ops[0].type, c.coerceType);
        }
    }
}

// Every thread checks lists of its own against the process-wide vocabulary.
TEST(CsgPropCheckRace, ThreadsGiveTheSerialResults) {
    // Initialization happens once, before any thread starts, so the threads share a vocabulary
    // that is already set up.
    initializeTavrelGeom();
    auto run = [](int sdim) {
        Prop p;
        p.initString("gtol", "1e-6");
        Geom::csgPropCheck(p, sdim);
        std::string text;
        for (const std::string& name : p.getPropNames()) {
            text += name + "=";
            if (p.isString(name)) text += p.getString(name);
            // std::to_string prints six decimals, so the tolerance 1e-6 appears as 0.000001. A
            // smaller value would print as zeros and make this comparison blind to it.
            if (name == "gtol") text += std::to_string(p.getDouble(name));
            text += ";";
        }
        return text;
    };
    std::vector<std::string> serial;
    for (int sdim = 0; sdim < 4; ++sdim) serial.push_back(run(sdim));
    // The outer vector gets its full size before the threads start, and thread t appends to got[t]
    // alone, so no lock is needed. Growing the outer vector during the run would move the elements
    // under the other threads.
    std::vector<std::vector<std::string>> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // The dimension changes with both thread and step, so different checks overlap in
            // time: thread 3 at step 2 checks dimension (3 + 2) % 4 = 1. The comparison after the
            // join uses the same formula to find the serial text.
            for (int k = 0; k < 50; ++k) got[static_cast<std::size_t>(t)].push_back(run((t + k) % 4));
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 50; ++k)
            EXPECT_EQ(got[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)], serial[static_cast<std::size_t>((t + k) % 4)]);
}

// --- Extraction, splitting, solidification, canonization ---

class GeomSplitCanonize : public ::testing::Test {
protected:
    // No scripted kernel is installed here, so operations run on real parts. Tests that need
    // prepared answers open a ScriptedKernelScope of their own.
    void SetUp() override { initializeTavrelGeom(); }
};

std::shared_ptr<Geom> part(const qntavrel::Part3Table& t) { return std::make_shared<Tavrel3Part>(t); }

// Two unit blocks meet in the plane x = 1. Composition keeps them as two domains of one object,
// which gives split something to take apart.
std::shared_ptr<Geom> twoBlocks() {
    std::vector<std::shared_ptr<Geom>> inputs = {part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1))),
                                                 part(qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)))};
    Prop in, out;
    qnutil::RunInfo info;
    return Geom::comp(inputs, 3, in, out, info);
}

// The association follows the labels exactly: +1 at (i, label), -1 at (i, ~label) for a
// reversed entity, source domains not taken to the exterior.
TEST_F(GeomSplitCanonize, ExtractionAssociationFollowsTheLabels) {
    GeomTable source = typed(modeltest::rect2(), 2);
    source.nDom = 2;
    GeomTable piece = typed(modeltest::rect2(), 2);
    piece.vtx.resize(2);
    piece.edges.resize(1);
    // The resized list still holds an edge of the rectangle. Resetting it first makes sure that
    // nothing but the two end vertices set below describes the piece's edge.
    piece.edges[0] = {};
    piece.edges[0].start = 0;
    piece.edges[0].end = 1;
    piece.upDown.resize(1);
    piece.nDom = 1;
    // Read by dimension, the labels say that the piece's vertices come from source vertices 3 and
    // 2, its edge from source edge 2 reversed, and its domains 0 and 1 from source domains 0 and
    // 2.
    LabelledTable g(source, piece, {{3, 2}, {~2}, {0, 2}});
    std::shared_ptr<qngeom::GeomAssoc> assoc;
    const auto out = g.extractEntities(1, {2}, assoc);
    ASSERT_TRUE(out && assoc);
    EXPECT_EQ(dense(assoc->getAssocMapRef(0)), (Dense{{0, 0, 0, 1}, {0, 0, 1, 0}}));
    EXPECT_EQ(dense(assoc->getAssocMapRef(1)), (Dense{{0, 0, -1, 0}}));
    // Index 0 is the exterior, so a source with two domains has three columns. Row 1 takes source
    // domain 2. Source domain 1 is not part of the piece and lands in row 0 together with the
    // exterior.
    EXPECT_EQ(dense(assoc->getAssocMapRef(2)), (Dense{{1, 1, 0}, {0, 0, 1}}));

    // The rectangle's vertices are numbered 0 to 3, so label 4 points past the end and must raise
    // an error instead of writing outside the map.
    LabelledTable wrong(source, piece, {{3, 4}, {0}, {0, 1}});
    EXPECT_EQ(keyOf([&] { wrong.extractEntities(1, {0}, assoc); }), "Internal_geometry_error@geom");
}

TEST_F(GeomSplitCanonize, SplitGivesOnePiecePerEntity) {
    const auto two = twoBlocks();
    ASSERT_EQ(two->getNumDom(), 2);
    Prop in, out;
    std::vector<std::shared_ptr<Geom>> pieces;
    two->split(in, out, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& p = pieces[static_cast<std::size_t>(i)];
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getNumDom(), 1);
        const auto h = p->getAssocHistory();
        ASSERT_TRUE(h);
        ASSERT_EQ(h->getNParents(), 1);
        // The piece's domain comes from domain i + 1; its vertices lie where their sources lie.
        const Dense domains = dense(h->getParentMap(0)->getAssocMapRef(3));
        EXPECT_EQ(domains[1][static_cast<std::size_t>(i + 1)], 1.0);
        // With two source domains, 2 - i is the column of the other block: for i = 0 the piece
        // belongs to column 1 and column 2 must be zero, and for i = 1 it is the reverse.
        EXPECT_EQ(domains[1][static_cast<std::size_t>(2 - i)], 0.0);
        Array<double, 2> src, dst;
        two->getVtxCoordMesh(src);
        p->getVtxCoordMesh(dst);
        const Dense vtx = dense(h->getParentMap(0)->getAssocMapRef(0));
        for (std::size_t r = 0; r < vtx.size(); ++r)
            for (std::size_t c = 0; c < vtx[r].size(); ++c)
                if (vtx[r][c] != 0) {
                    // Coordinates are compared without tolerance, since extraction has to carry
                    // them over unchanged. The first index is the axis, the second the vertex.
                    for (int k = 0; k < 3; ++k) EXPECT_EQ(dst(k, r), src(k, c));
                }
    }

    // A surface object: one piece per face.
    const auto shell = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1), 2));
    // The vector still holds the two pieces of the earlier split. Ending with six shows that split
    // replaces the contents and does not append.
    shell->split(in, out, pieces);
    ASSERT_EQ(pieces.size(), 6u);
    for (const auto& p : pieces) {
        EXPECT_EQ(p->getNumEnt(2), 1);
        EXPECT_TRUE(p->getAssocHistory());
    }

    std::vector<std::shared_ptr<Geom>> untouched(3);
    EXPECT_EQ(keyOf([&] { make(typed(modeltest::box3(), -1))->split(in, out, untouched); }),
              "Unsupported_operation_on_this_type_of_object@geom");
    // A mixed object is refused before the output vector is touched, so the caller's three entries
    // survive.
    EXPECT_EQ(untouched.size(), 3u);
    std::vector<std::shared_ptr<Geom>> resized;
    EXPECT_EQ(keyOf([&] { make(typed(modeltest::box3(), 2))->split(in, out, resized); }),
              "Unsupported_operation_on_this_type_of_object@geom");
    // Here the failure comes later: the vector already has one slot for each of the box's six
    // faces when extraction fails, and the slots are null. After an error the size of the vector
    // says nothing about success.
    ASSERT_EQ(resized.size(), 6u);
    for (const auto& p : resized) EXPECT_FALSE(p);
}

// A split edge stays split through canonization; the caller's "csgopts" is replaced.
TEST_F(GeomSplitCanonize, CanonizeKeepsSplitEdgesAndReplacesTheRecord) {
    auto g = std::make_shared<Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    std::vector<int> newVertices, newEdges;
    // Each split at parameter 0.5 adds one vertex and one edge. A block has 8 vertices and 12
    // edges, so two splits give the 10 and 14 expected after canonize, while the face count stays
    // at 6.
    for (int e : {2, 4}) g->partitionEdgeFromParam(e, {0.5}, false, newVertices, newEdges);
    Prop opts;
    const CsgOptsPtr other = std::make_shared<qngeom::BooleanOpts>();
    opts.set("csgopts", other);
    g->canonize(opts);
    EXPECT_EQ(g->getNumVtx(), 10);
    EXPECT_EQ(g->getNumEdg(), 14);
    EXPECT_EQ(g->getNumFac(), 6);
    EXPECT_EQ(g->getType(), 3);
    ASSERT_EQ(g->getAssocHistory()->getNParents(), 1);
    const auto record = opts.get<CsgOptsPtr>("csgopts");
    EXPECT_NE(record, other);
    EXPECT_TRUE(record->selfOperation);
    EXPECT_TRUE(record->kernelFlag7);
    EXPECT_FALSE(record->kernelFlag1);
    // The caller's record is dropped from the list but not modified. This differs from selfCsg,
    // which sets selfOperation on the very record it is given.
    EXPECT_FALSE(other->selfOperation);
}

TEST_F(GeomSplitCanonize, CanonizeRefusesATypeChange) {
    ScriptedKernelScope kernel;
    const auto g = make(typed(modeltest::rect2(), 2));
    KernelAnswer a;
    // The scripted kernel changes the type during the operation, which canonize must detect by
    // comparing the type before and after the call.
    a.change = [](Geom& x) { x.setType(1); };
    kernel->selfCsgScript.push_back(a);
    Prop opts;
    EXPECT_EQ(keyOf([&] { g->canonize(opts); }), "Tavrel_assertion_failure@geom");
    EXPECT_EQ(g->getType(), 1) << "nothing is rolled back";
    const auto calls = kernel->callsOf("selfCsg");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].options.getString("edge"), "none");
    EXPECT_FALSE(calls[0].options.got("face"));
}

TEST_F(GeomSplitCanonize, Solidify) {
    const auto shell = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1), 2));
    ASSERT_EQ(shell->getType(), 2);
    // The shell changes in place from type 2 to type 3: its closed faces now bound one domain, and
    // the history records a single parent.
    shell->solidify();
    EXPECT_EQ(shell->getType(), 3);
    EXPECT_EQ(shell->getNumDom(), 1);
    EXPECT_EQ(shell->getAssocHistory()->getNParents(), 1);

    ScriptedKernelScope kernel;
    std::shared_ptr<Geom> virt = geom_cast(GeomVirtual::createGeomVirtual(3));
    // Clearing the log after the virtual geometry is created makes the count below cover the
    // solidify call alone.
    kernel->calls.clear();
    // A virtual geometry has the kernel solidify its real geometry once, no list of its own
    // checked on the way.
    EXPECT_EQ(keyOf([&] { virt->solidify(); }), "none");
    EXPECT_EQ(kernel->callsOf("selfCsg").size(), 1u);
    kernel->calls.clear();

    // The options the kernel sees.
    kernel->selfCsgScript.push_back(KernelAnswer{});
    // The temporary is gone when this statement ends, so the checks below read the recorded
    // options and leave the recorded input pointer alone.
    make(typed(modeltest::rect2(), 1))->solidify();
    const auto calls = kernel->callsOf("selfCsg");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].options.getInt("solidify"), 1);
    const auto record = calls[0].options.get<CsgOptsPtr>("csgopts");
    EXPECT_TRUE(record->selfOperation && record->kernelFlag7 && !record->kernelFlag1);
}

}  // namespace
