// Tests of the in-place conversions of virtual geometries (solidify, coerce) and of composing an
// assembly part with further geometries: counts by hand, kept composite entities, histories
// reaching back to the geometry at the call, shared real geometries left alone, and failures
// that leave everything as it was.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomassembly.h"
#include "geomassoc.h"
#include "model/scriptedkernel.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/assemblyfixtures.h"
#include "real/tavrel2tables.h"
#include "runinfo.h"
#include "serialstream.h"
#include "sparse.h"
#include "tavrel3part.h"
#include "virtualcsgfixtures.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"

namespace {

using csgtest::countsOf;
using csgtest::EditState;
using qnbase::VecInt;
using qnvec::DVec3;
using virtualtest::keyOf;

class VirtualSolidifyBase : public testing::Test {
protected:
    void SetUp() override { parttest::init(); }

    qnbase::Prop in, out;
    qnutil::RunInfo info;
};

// The number of physics entities of dimension d of g holding more than one real entity.
int compositesOf(const Geom& g, int d) {
    int n = 0;
    qngeom::RealEntList reals;
    for (const auto& e : geomvirtual_cast(g).virtualTopoConstRef().ent[static_cast<std::size_t>(d)]) {
        e->getAllRealEnt(false, reals);
        n += reals.size() > 1;
    }
    return n;
}

// The real geometry of g as the kernel's part.
const qntavrel::Tavrel3Part& realPart(const Geom& g) {
    return dynamic_cast<const qntavrel::Tavrel3Part&>(geomvirtual_cast(g).geomRealConstRef().geomReal());
}

double volumeOf(const qntavrel::Tavrel3Part& p) {
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(p.table(), 1.0);
    double v = 0.0;
    for (const TopoDS_Solid& solid : s.solids) {
        GProp_GProps props;
        BRepGProp::VolumeProperties(solid, props);
        v += props.Mass();
    }
    return v;
}

// The size (rows by columns) and the number of entries of dimension d of the only parent of
// g's history.
struct MapShape {
    int rows = -1, cols = -1;
    std::uint64_t entries = 0;
    bool operator==(const MapShape& o) const { return rows == o.rows && cols == o.cols && entries == o.entries; }
};
MapShape parentMap(const Geom& g, int d) {
    const std::shared_ptr<AssocHistory> h = g.getAssocHistory();
    EXPECT_TRUE(h);
    if (!h) return {};
    EXPECT_EQ(h->getNParents(), 1);
    const Sparse& m = h->getParentMap(0)->getAssocMapRef(d);
    return {m.getM(), m.getN(), m.getNnz()};
}

// --- Solidify ---

class VirtualSolidify : public VirtualSolidifyBase {};

TEST_F(VirtualSolidify, SurfaceBoxBecomesOneDomainKeepingItsCompositeFace) {
    std::shared_ptr<Geom3Virtual> g = csgtest::surfaceSplitTopBox();
    ASSERT_EQ(countsOf(*g), (std::vector<int>{8, 12, 6, 0}));
    ASSERT_EQ(g->getType(), 2);
    ASSERT_EQ(compositesOf(*g, 2), 1);
    // A sibling sharing the real geometry and a copy sharing everything.
    const std::shared_ptr<Geom> sibling = g->duplicateVirt();
    const std::uint64_t siblingReal = geomvirtual_cast(*sibling).geomRealConstRef().geomReal().calculateCheckSum();
    const std::uint64_t siblingSum = sibling->calculateCheckSum();
    const Geom* realBefore = &g->geomRealConstRef().geomReal();

    std::string file, detail;
    ASSERT_EQ(keyOf([&] { g->solidify(); }, &file, &detail), "") << file << ": " << detail;
    EXPECT_EQ(countsOf(*g), (std::vector<int>{8, 12, 6, 1}));
    EXPECT_EQ(g->getType(), 3);
    EXPECT_EQ(compositesOf(*g, 2), 1);
    EXPECT_EQ(compositesOf(*g, 1), 2);
    EXPECT_NEAR(volumeOf(realPart(*g)), 1.0, 1e-9);
    // The history runs from the six faces before the call; the domain comes from none.
    EXPECT_TRUE(parentMap(*g, 2) == (MapShape{6, 6, 6}));
    EXPECT_TRUE(parentMap(*g, 1) == (MapShape{12, 12, 12}));
    const MapShape domains = parentMap(*g, 3);
    EXPECT_EQ(domains.rows, 2);
    EXPECT_EQ(domains.cols, 1);
    // The sibling's real geometry was never touched.
    EXPECT_NE(&g->geomRealConstRef().geomReal(), realBefore);
    EXPECT_EQ(geomvirtual_cast(*sibling).geomRealConstRef().geomReal().calculateCheckSum(), siblingReal);
    EXPECT_EQ(sibling->calculateCheckSum(), siblingSum);
    EXPECT_EQ(sibling->getNumEnt(3), 0);
}

class VirtualSolidifyScripted : public VirtualSolidifyBase {
protected:
    kerneltest::ScriptedKernelScope kernel;
};

TEST_F(VirtualSolidifyScripted, FailuresLeaveTheObjectAsItWas) {
    struct Case {
        const char* what;
        kerneltest::KernelAnswer answer;
        const char* key;
    };
    kerneltest::KernelAnswer refused;
    refused.key = "Internal_error_geometry_decomposition";
    // The kernel solidifies but leaves no history: the composition fails after the real
    // geometry changed.
    kerneltest::KernelAnswer noHistory;
    noHistory.change = [](Geom& real) { real.setAssocHistory(nullptr); };
    for (const Case& c : {Case{"kernel failure", refused, "Internal_error_geometry_decomposition"},
                          Case{"composition failure", noHistory, "Internal_geometry_error"}}) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Geom3Virtual> g = csgtest::surfaceSplitTopBox();
        const EditState before = EditState::of(*g);
        kernel->selfCsgScript.push_back(c.answer);
        EXPECT_EQ(keyOf([&] { g->solidify(); }), c.key);
        EXPECT_TRUE(EditState::of(*g) == before);
        EXPECT_EQ(countsOf(*g), (std::vector<int>{8, 12, 6, 0}));
        // The kernel was asked once, for the real geometry's duplicate (gone with the failure).
        EXPECT_EQ(kernel->callsOf("selfCsg").size(), 1u);
        kernel->calls.clear();
    }
}

TEST_F(VirtualSolidifyScripted, TwoDimensionalCompositeEdgeSurvives) {
    std::shared_ptr<Geom2Virtual> g = csgtest::compositeBottomRectangle();
    ASSERT_EQ(countsOf(*g), (std::vector<int>{4, 4, 1}));
    const Geom* realBefore = &g->geomRealConstRef().geomReal();
    // The rectangle is solid already: the kernel leaves it, with the identity history.
    kerneltest::KernelAnswer a;
    a.change = [](Geom& real) { real.setIdentityAssocHistory(false); };
    kernel->selfCsgScript.push_back(a);
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { g->solidify(); }, &file, &detail), "") << file << ": " << detail;
    EXPECT_EQ(countsOf(*g), (std::vector<int>{4, 4, 1}));
    EXPECT_EQ(compositesOf(*g, 1), 1);
    EXPECT_EQ(g->getType(), 2);
    EXPECT_NE(&g->geomRealConstRef().geomReal(), realBefore);
    // The composite edge is evaluated by arc length over its three real edges.
    Array<double, 2> params;
    g->getEdgParam(params);
    bool sawComposite = false;
    for (int e = 0; e < g->getNumEdg(); ++e) {
        if (!g->isVirtual(1, e)) continue;
        sawComposite = true;
        EXPECT_DOUBLE_EQ(params(0, e), 0.0);
        EXPECT_NEAR(params(1, e), 10.0, 1e-9);
    }
    EXPECT_TRUE(sawComposite);
}

// --- Coercion ---

class VirtualCoerce : public VirtualSolidifyBase {};

TEST_F(VirtualCoerce, ThreeDimensionalTable) {
    struct Case {
        int type;
        std::vector<int> counts;
        int resultType;
    };
    // The split-top box: a composite top over two real faces, 8 vertices, 12 edges, 6 faces.
    const std::vector<Case> cases{
        {0, {8, 0, 0, 0}, 0}, {1, {8, 12, 0, 0}, 1}, {2, {8, 12, 6, 0}, 2}, {3, {8, 12, 6, 1}, 3}, {-1, {8, 12, 6, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        std::shared_ptr<Geom3Virtual> g = csgtest::splitTopBox();
        const std::shared_ptr<Geom> sibling = g->duplicateVirt();
        const Geom& shared = geomvirtual_cast(*sibling).geomRealConstRef().geomReal();
        const std::uint64_t sharedSum = shared.calculateCheckSum();
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { g->coerce(c.type, in, out); }, &file, &detail), "") << file << ": " << detail;
        EXPECT_EQ(countsOf(*g), c.counts);
        EXPECT_EQ(g->getType(), c.resultType);
        EXPECT_EQ(g->geomRealConstRef().geomReal().getType(), c.type);
        if (c.counts[2] > 0) {
            EXPECT_EQ(compositesOf(*g, 2), 1);
        }
        // One parent, the geometry at the call.
        EXPECT_EQ(parentMap(*g, 2).cols, 6);
        EXPECT_EQ(parentMap(*g, 0).cols, 8);
        // The real geometry another object holds keeps its type and content.
        EXPECT_EQ(shared.calculateCheckSum(), sharedSum);
        EXPECT_EQ(shared.getType(), 3);
    }
    // An isolated vertex on a face lies on no edge: curves drop it, surfaces keep it.
    for (const auto& [type, vertices] : {std::pair{1, 8}, std::pair{2, 9}, std::pair{0, 9}}) {
        SCOPED_TRACE("face vertex, type " + std::to_string(type));
        auto g = virtualtest::virtualOver(virtualtest::boxWithFaceVertex());
        g->coerce(type, in, out);
        EXPECT_EQ(g->getNumVtx(), vertices);
    }
}

TEST_F(VirtualCoerce, SolidCoercionReachesBackOverTheSolidification) {
    std::shared_ptr<Geom3Virtual> g = csgtest::surfaceSplitTopBox();
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { g->coerce(3, in, out); }, &file, &detail), "") << file << ": " << detail;
    EXPECT_EQ(countsOf(*g), (std::vector<int>{8, 12, 6, 1}));
    EXPECT_EQ(g->getType(), 3);
    EXPECT_EQ(compositesOf(*g, 2), 1);
    EXPECT_TRUE(parentMap(*g, 2) == (MapShape{6, 6, 6}));
    EXPECT_EQ(parentMap(*g, 3).cols, 1);
    EXPECT_NEAR(volumeOf(realPart(*g)), 1.0, 1e-9);
}

TEST_F(VirtualCoerce, TypesOutsideTheRangeFailBeforeAnything) {
    for (const int type : {4, -2}) {
        SCOPED_TRACE(type);
        std::shared_ptr<Geom3Virtual> g = csgtest::splitTopBox();
        const EditState before = EditState::of(*g);
        std::string file, detail;
        EXPECT_EQ(keyOf([&] { g->coerce(type, in, out); }, &file, &detail), "Internal_error_geometry_decomposition");
        EXPECT_EQ(file, "geom3virtual");
        EXPECT_EQ(detail, "Invalid from/to range in coercion");
        EXPECT_TRUE(EditState::of(*g) == before);
    }
    for (const int type : {3, -2}) {
        SCOPED_TRACE(type);
        std::shared_ptr<Geom2Virtual> g = csgtest::compositeBottomRectangle();
        const EditState before = EditState::of(*g);
        std::string file, detail;
        EXPECT_EQ(keyOf([&] { g->coerce(type, in, out); }, &file, &detail), "Internal_error_geometry_decomposition");
        EXPECT_EQ(file, "geom2virtual");
        EXPECT_EQ(detail, "Invalid from/to range in coercion");
        EXPECT_TRUE(EditState::of(*g) == before);
    }
}

TEST_F(VirtualCoerce, RefusedDeletionLeavesTheObjectAsItWas) {
    // Deleting the faces touches the mesh-control edge on the top.
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type);
        std::shared_ptr<Geom3Virtual> g = csgtest::meshKeepBox();
        g->setIdentityAssocHistory(false);
        const EditState before = EditState::of(*g);
        std::string file, detail;
        EXPECT_EQ(keyOf([&] { g->coerce(type, in, out); }, &file, &detail), "Unsupported_operation_on_virtual_geometry");
        EXPECT_EQ(detail, "Entity to delete is adjacent to a mesh control entity.");
        EXPECT_TRUE(EditState::of(*g) == before);
    }
}

TEST_F(VirtualCoerce, CompositionWithSurfaceCoercionKeepsTheInputsHistory) {
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::virtualBlock(DVec3(0.5, 0.5, 0.5))};
    in.initString("coercion", "surface");
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, in, out, info); }, &file, &detail), "") << file << ": " << detail;
    ASSERT_TRUE(r->isVirtual());
    EXPECT_EQ(r->getType(), 2);
    EXPECT_EQ(r->getNumEnt(3), 0);
    ASSERT_TRUE(r->getAssocHistory());
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
}

class VirtualCoerceScripted : public VirtualSolidifyBase {
protected:
    kerneltest::ScriptedKernelScope kernel;
};

TEST_F(VirtualCoerceScripted, TwoDimensionalTable) {
    struct Case {
        int type;
        std::vector<int> counts;
    };
    // The rectangle whose bottom is a composite of three real edges.
    for (const Case& c : {Case{0, {4, 0, 0}}, Case{1, {4, 4, 0}}, Case{2, {4, 4, 1}}, Case{-1, {4, 4, 1}}}) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        std::shared_ptr<Geom2Virtual> g = csgtest::compositeBottomRectangle();
        kerneltest::KernelAnswer a;
        a.change = [](Geom& real) { real.setIdentityAssocHistory(false); };
        kernel->selfCsgScript.push_back(a);
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { g->coerce(c.type, in, out); }, &file, &detail), "") << file << ": " << detail;
        EXPECT_EQ(countsOf(*g), c.counts);
        EXPECT_EQ(kernel->callsOf("selfCsg").size(), c.type == 2 || c.type == -1 ? 1u : 0u);
        if (c.counts[1] > 0) {
            EXPECT_EQ(compositesOf(*g, 1), 1);
        }
        EXPECT_EQ(parentMap(*g, 1).cols, 4);
        kernel->selfCsgScript.clear();
        kernel->calls.clear();
    }
}

TEST_F(VirtualCoerceScripted, FailedSolidificationLeavesTheObjectAsItWas) {
    std::shared_ptr<Geom3Virtual> g = csgtest::surfaceSplitTopBox();
    const EditState before = EditState::of(*g);
    kerneltest::KernelAnswer refused;
    refused.key = "Internal_error_geometry_decomposition";
    kernel->selfCsgScript.push_back(refused);
    EXPECT_EQ(keyOf([&] { g->coerce(3, in, out); }), "Internal_error_geometry_decomposition");
    EXPECT_TRUE(EditState::of(*g) == before);
}

// --- Assembly parts ---

class VirtualAssemblyPart : public VirtualSolidifyBase {
protected:
    // The split-top box and a block apart from it, grouped without imprint.
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::longEdgeVtxBlock(DVec3(0, 3, 0))};
    std::shared_ptr<Geom> assembly() {
        qnbase::Prop options, outputs;
        options.initString("imprint", "off");
        return Geom::group(inputs, 3, options, outputs, info);
    }
};

TEST_F(VirtualAssemblyPart, PartComposedWithACrossingBox) {
    std::shared_ptr<Geom> a = assembly();
    ASSERT_TRUE(a->isVirtual());
    const auto before = csgtest::statesOf({a, inputs[0], inputs[1]});
    std::vector<std::shared_ptr<Geom>> box{csgtest::virtualBlock(DVec3(0.5, 0.5, 0.5))};
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::compAssemblyPart(a, 0, box, in, out, info); }, &file, &detail), "")
        << file << ": " << detail;
    ASSERT_TRUE(r->isVirtual());
    EXPECT_TRUE(r->isAssembly());
    EXPECT_EQ(r->getNumParts(), 2);
    // Part 0 is the composition of input 0 with the box, part 1 input 1 as it was.
    std::vector<std::shared_ptr<Geom>> pair{inputs[0], box[0]};
    qnbase::Prop o, oo;
    const std::shared_ptr<Geom> composed = Geom::comp(pair, 3, o, oo, info);
    std::vector<int> expected = countsOf(*composed);
    for (int d = 0; d <= 3; ++d) expected[static_cast<std::size_t>(d)] += inputs[1]->getNumEnt(d);
    EXPECT_EQ(countsOf(*r), expected);
    // The composites of both inputs survive: the top of part 0 (cut by the box) and the long
    // edge of part 1.
    EXPECT_EQ(compositesOf(*r, 1), compositesOf(*composed, 1) + compositesOf(*inputs[1], 1));
    EXPECT_EQ(compositesOf(*r, 2), compositesOf(*composed, 2));
    ASSERT_TRUE(r->getAssocHistory());
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
    EXPECT_TRUE(csgtest::statesOf({a, inputs[0], inputs[1]}) == before);
    // The entities of each part lie in that part of the real assembly.
    const GeomAssembly& real = geomassembly_cast(geomvirtual_cast(*r).geomRealConstRef().geomReal());
    qngeom::RealEntList reals;
    const qngeom::VirtualTopo& t = geomvirtual_cast(*r).virtualTopoConstRef();
    for (int d = 0; d < 3; ++d) {
        const auto& parts = real.getAss2PartIx()[static_cast<std::size_t>(d)];
        for (const auto& e : t.ent[static_cast<std::size_t>(d)]) {
            e->getAllRealEnt(true, reals);
            std::set<int> in;
            for (const auto& [x, dir] : reals) in.insert(parts.at(static_cast<std::size_t>(x)).first);
            EXPECT_EQ(in.size(), 1u) << "dimension " << d;
        }
    }
}

TEST_F(VirtualAssemblyPart, RealAssemblyWithAVirtualInput) {
    std::vector<std::shared_ptr<Geom>> reals{csgtest::block(DVec3(0, 0, 0)), csgtest::block(DVec3(0, 3, 0))};
    qnbase::Prop options, outputs;
    options.initString("imprint", "off");
    std::shared_ptr<Geom> a = Geom::group(reals, 3, options, outputs, info);
    ASSERT_FALSE(a->isVirtual());
    std::vector<std::shared_ptr<Geom>> box{csgtest::longEdgeVtxBlock(DVec3(0.5, 0, 0))};
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::compAssemblyPart(a, 1, box, in, out, info); }, &file, &detail), "")
        << file << ": " << detail;
    ASSERT_TRUE(r->isVirtual());
    EXPECT_EQ(r->getNumParts(), 2);
    EXPECT_EQ(r->getNumEnt(3), 3);
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
}

TEST_F(VirtualAssemblyPart, Refusals) {
    std::shared_ptr<Geom> a = assembly();
    std::vector<std::shared_ptr<Geom>> box{csgtest::virtualBlock(DVec3(0.5, 0.5, 0.5))};
    const auto before = csgtest::statesOf({a, box[0]});
    // A virtual geometry over a part is no assembly.
    std::shared_ptr<Geom> part = inputs[0];
    EXPECT_EQ(keyOf([&] { Geom::compAssemblyPart(part, 0, box, in, out, info); }), "Internal_geometry_error");
    // A part number the real assembly does not have.
    EXPECT_EQ(keyOf([&] { Geom::compAssemblyPart(a, 2, box, in, out, info); }), "Internal_geometry_error");
    // An input of another dimension behind the first virtual one.
    std::vector<std::shared_ptr<Geom>> mixed{box[0], csgtest::compositeBottomRectangle()};
    EXPECT_EQ(keyOf([&] { Geom::compAssemblyPart(a, 0, mixed, in, out, info); }), "Tavrel_assertion_failure");
    EXPECT_TRUE(csgtest::statesOf({a, box[0]}) == before);
}

class VirtualAssemblyPartScripted : public VirtualSolidifyBase {
protected:
    kerneltest::ScriptedKernelScope kernel;
};

TEST_F(VirtualAssemblyPartScripted, TwoDimensionalPartWithAVirtualSquare) {
    // The unit square (part 0 of a real assembly, beside a square with a void) composed with
    // the square [1, 2] x [0, 1] whose corner (2, 1) is ignored, as the kernel gives it: the two
    // squares sharing the side x = 1.
    const auto script = [&] {
        const csgtest::Links square{{{0, 0, 1}, {1, 1, 1}, {2, 4, 1}, {3, 5, 1}},
                                    {{0, 0, 1}, {1, 3, -1}, {2, 5, 1}, {3, 6, 1}},
                                    {{1, 1, 1}}};
        const csgtest::Links right{{{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}},
                                   {{0, 1, 1}, {1, 2, 1}, {2, 4, 1}, {3, 3, -1}},
                                   {{1, 2, 1}}};
        kerneltest::KernelAnswer a;
        a.result = table2test::part(table2test::twoSquares());
        a.history = std::make_shared<AssocHistory>(std::vector<std::shared_ptr<qngeom::GeomAssoc>>{
            csgtest::linkAssoc(square, {4, 4, 1}, {6, 7, 2}), csgtest::linkAssoc(right, {4, 4, 1}, {6, 7, 2})});
        kernel->csgScript.push_back(std::move(a));
    };
    std::shared_ptr<Geom> assembly = asmtest::assemble2(asmtest::twoParts2());
    auto square = std::make_shared<Geom2Virtual>();
    square->initVirtual(table2test::part(table2test::square({1, 0}, {2, 1})));
    csgtest::virtualizeWith(*square, [](qnbase::Prop& p) { p.init("ignovtx", VecInt{2}); });
    ASSERT_EQ(compositesOf(*square, 1), 1);

    script();
    std::vector<std::shared_ptr<Geom>> reals = csgtest::realsOf({square});
    const std::shared_ptr<Geom> real = Geom::compAssemblyPart(assembly, 0, reals, in, out, info);
    script();
    std::vector<std::shared_ptr<Geom>> inputs{square};
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::compAssemblyPart(assembly, 0, inputs, in, out, info); }, &file, &detail), "")
        << file << ": " << detail;
    ASSERT_TRUE(r->isVirtual());
    // The real composition's entities less the ignored corner and one of its two edges.
    std::vector<int> expected = countsOf(*real);
    expected[0] -= 1;
    expected[1] -= 1;
    EXPECT_EQ(countsOf(*r), expected);
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
    // The composite edge is evaluated by arc length over its two real edges.
    Array<double, 2> params;
    geom2virtual_cast(*r).getEdgParam(params);
    int composites = 0;
    for (int e = 0; e < r->getNumEdg(); ++e) {
        if (!r->isVirtual(1, e)) continue;
        ++composites;
        EXPECT_DOUBLE_EQ(params(0, e), 0.0);
        EXPECT_NEAR(params(1, e), 2.0, 1e-9);
    }
    EXPECT_EQ(composites, 1);
}

// --- Seeds of the record fuzz targets ---

// Writes, when TV_WRITE_FUZZ_SEEDS names the fuzz corpus directory, records of a composed, an
// imprinted and a solidified geometry (and their topologies) in both stream kinds, as the
// record targets read them: a first byte odd for text, even for binary, then the record.
TEST_F(VirtualSolidifyScripted, WriteRecordSeeds) {
    const char* dir = std::getenv("TV_WRITE_FUZZ_SEEDS");
    if (!dir) GTEST_SKIP() << "TV_WRITE_FUZZ_SEEDS is not set";
    const auto write = [&](const std::string& target, const std::string& name,
                           const std::function<void(OSerialStream&)>& record) {
        {
            std::ostringstream text;
            text.precision(17);
            OSerialTextStream os(text);
            record(os);
            std::ofstream f(std::string(dir) + "/" + target + "/" + name + "_text", std::ios::binary);
            f << '1' << text.str();
        }
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        record(os);
        std::ofstream f(std::string(dir) + "/" + target + "/" + name + "_bin", std::ios::binary);
        f.put('\0');
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const auto seeds = [&](const std::string& target, const std::string& name, const Geom& g) {
        write(target, name, [&](OSerialStream& os) {
            qnbase::Prop prop;
            g.serialize(os, prop);
        });
        // The seeds read back to the geometry the target starts from.
        for (const char* kind : {"_text", "_bin"}) {
            std::ifstream f(std::string(dir) + "/" + target + "/" + name + kind, std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(data.empty());
            std::shared_ptr<qnbase::Serializable> back;
            if (data[0] & 1) {
                std::istringstream text(data.substr(1));
                ISerialTextStream is(text);
                back = qnbase::Serializable::deserializePolymorphic(is);
            } else {
                const SerialByteVector bytes(data.begin() + 1, data.end());
                ISerialBinaryMemoryStream is(bytes);
                back = qnbase::Serializable::deserializePolymorphic(is);
            }
            EXPECT_EQ(geom_cast(back)->calculateCheckSum(), g.calculateCheckSum()) << name << kind;
        }
        if (g.getSdim() != 3) return;
        write("virtualtoporecord", name, [&](OSerialStream& os) {
            qnbase::Prop prop;
            geomvirtual_cast(g).virtualTopoConstRef().serializeRaw(os, prop);
        });
    };

    std::vector<std::shared_ptr<Geom>> crossing{csgtest::splitTopBox(), csgtest::virtualBlock(DVec3(0.5, 0.5, 0.5))};
    qnbase::Prop o1, oo1;
    seeds("geom3virtualrecord", "composed", *Geom::comp(crossing, 3, o1, oo1, info));
    // The large box under a small one whose ignored bottom edges are promoted by the imprint.
    auto small = virtualtest::virtualOver(parttest::part(qntavrel::makeBlock(DVec3(1, 1, 1), DVec3(2, 2, 2))));
    std::vector<int> bottom;
    for (int e = 0; e < small->getNumEdg(); ++e)
        if (std::abs(virtualtest::edgeMidpoint(*small, e).z - 1.0) < 1e-9) bottom.push_back(e);
    csgtest::virtualizeWith(*small, [&](qnbase::Prop& p) { p.init("ignoedg", VecInt(bottom.begin(), bottom.end())); });
    std::vector<std::shared_ptr<Geom>> stacked{csgtest::virtualBlock(DVec3(0, 0, 0), DVec3(3, 3, 1)), small};
    qnbase::Prop o2, oo2;
    o2.initString("imprint", "on");
    seeds("geom3virtualrecord", "imprinted", *Geom::group(stacked, 3, o2, oo2, info));
    std::shared_ptr<Geom3Virtual> solid = csgtest::surfaceSplitTopBox();
    solid->solidify();
    seeds("geom3virtualrecord", "solidified", *solid);
    // Over the unit box the topology target reads: one virtual box solidified through the full
    // composition.
    std::vector<std::shared_ptr<Geom>> one{virtualtest::virtualOver(virtualtest::unitBox())};
    qnbase::Prop o3, oo3;
    o3.initString("solidify", "on");
    seeds("geom3virtualrecord", "composedbox", *Geom::comp(one, 3, o3, oo3, info));

    // Extractions: two domains of the grid with composite domains, and one of the three-domain grid.
    {
        std::vector<std::vector<int>> maps;
        seeds("geom3virtualrecord", "extracted", *csgtest::compositeGrid(2)->extractEntities(3, {1, 2}, maps));
        seeds("geom3virtualrecord", "extractedface", *csgtest::threeDomainGrid()->extractEntities(2, {0, 3}, maps));
    }

    // 2-D through the scripted kernel: the composite-bottom rectangle solidified, and coerced to
    // its curves.
    for (const int type : {2, 1}) {
        std::shared_ptr<Geom2Virtual> g = csgtest::compositeBottomRectangle();
        kerneltest::KernelAnswer a;
        a.change = [](Geom& real) { real.setIdentityAssocHistory(false); };
        kernel->selfCsgScript.push_back(a);
        g->coerce(type, in, out);
        seeds("geom2virtualrecord", type == 2 ? "solidified" : "coerced", *g);
        kernel->selfCsgScript.clear();
    }
}

} // namespace
