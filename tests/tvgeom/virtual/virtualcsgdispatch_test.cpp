// Tests of Boolean operations on virtual geometries through the dispatch: the single-input
// shortcut, grouping with and without imprint and the translation of pair lists, with the inputs
// checked unchanged after every success and refusal.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <functional>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom2assembly.h"
#include "geom3.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "real/tavrel2tables.h"
#include "sparse.h"
#include "initializegeom.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "runinfo.h"
#include "virtualcsgfixtures.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"
#include "model/scriptedkernel.h"

namespace {

using csgtest::countsOf;
using csgtest::partitionOf;
using csgtest::realMatch;
using csgtest::statesOf;
using qnbase::VecInt;
using qnvec::DVec3;
using virtualtest::keyOf;

// The test framework builds a new fixture for every test, so in and out start empty each time.
// Tests that run several operations use local Props instead, because an operation may write into
// its options as well as its outputs.
class VirtualCsgDispatch : public testing::Test {
protected:
    // The kernel has to be initialized before a test builds its first part.
    void SetUp() override { parttest::init(); }

    qnbase::Prop in, out;
    qnutil::RunInfo info;
};

// The number of virtual entities of each kind in dimension d of g's physics view.
struct Kinds {
    int plain = 0, composite = 0;
    bool operator==(const Kinds&) const = default;
};
Kinds kindsOf(const Geom& g, int d) {
    Kinds k;
    // Walks the list ent, the physics view; entities kept only for the mesh are not counted.
    // Everything that is not a composite counts as plain.
    for (const auto& e : geomvirtual_cast(g).virtualTopoConstRef().ent[static_cast<std::size_t>(d)])
        (e->isComposite() ? k.composite : k.plain)++;
    return k;
}

TEST_F(VirtualCsgDispatch, OneVirtualInputTakesTheShortcut) {
    // The unary plus turns each lambda into a plain function pointer. Without it the two lambdas
    // have different types and cannot stand in one initializer list.
    for (const auto& make : {+[] { return csgtest::splitTopBox(); }, +[] { return csgtest::longEdgeVtxBlock(); }}) {
        std::shared_ptr<Geom> input = make();
        std::vector<std::shared_ptr<Geom>> inputs{input};
        const auto before = statesOf(inputs);
        // A counter that runs over the whole process, so only its difference matters. An unchanged
        // value below is what shows that the shortcut was taken, since the result alone would look
        // the same.
        const long compositions = qngeom::VirtualTopo::fullCompositionCount();
        qnbase::Prop options, outputs;
        const std::shared_ptr<Geom> r = Geom::comp(inputs, 3, options, outputs, info);
        ASSERT_TRUE(r->isVirtual());
        EXPECT_EQ(countsOf(*r), countsOf(*input));
        for (int d = 0; d <= 3; ++d) EXPECT_EQ(kindsOf(*r, d), kindsOf(*input, d)) << "dimension " << d;
        // The result has a real geometry of its own whose numbering may differ. The match carries
        // the input's real numbers over, so that both partitions speak of the same entities.
        const auto match = realMatch(geomvirtual_cast(*input).geomRealConstRef().geomReal(),
                                     geomvirtual_cast(*r).geomRealConstRef().geomReal());
        EXPECT_EQ(partitionOf(*input, &match), partitionOf(*r));
        EXPECT_EQ(qngeom::VirtualTopo::fullCompositionCount(), compositions);
        // The state of the inputs is taken before the operation and compared after it; each of
        // these tests repeats this, as sharing entities with the result could otherwise change an
        // input.
        EXPECT_TRUE(statesOf(inputs) == before);
        ASSERT_TRUE(r->getAssocHistory());
        EXPECT_EQ(r->getAssocHistory()->getNParents(), 1);
    }
}

// Inputs laid over their real geometries with nothing changed (or real ones): the result is
// the real result, entity for entity.
TEST_F(VirtualCsgDispatch, IdentityInputsGiveTheRealResult) {
    using csgtest::block;
    using csgtest::virtualBlock;
    struct Case {
        const char* name;
        // A function rather than the geometries themselves, so each case builds its inputs only
        // when its turn comes.
        std::function<std::vector<std::shared_ptr<Geom>>()> inputs;
        bool solidify;
    };
    const Case cases[] = {
        {"box through box", [] { return std::vector<std::shared_ptr<Geom>>{virtualBlock(DVec3(0, 0, 0), DVec3(2, 2, 2)), virtualBlock(DVec3(1, 1, 1), DVec3(2, 2, 2))}; }, false},
        {"blocks sharing a face", [] { return std::vector<std::shared_ptr<Geom>>{virtualBlock(DVec3(0, 0, 0)), block(DVec3(1, 0, 0))}; }, false},
        {"a cylinder through a block",
         [] {
             return std::vector<std::shared_ptr<Geom>>{
                 virtualtest::virtualOver(parttest::part(qntavrel::makeCylinder(DVec3(0.5, 0.5, -0.5), DVec3(0, 0, 1), 0.25, 2.0))),
                 block(DVec3(0, 0, 0))};
         },
         false},
        {"a block through a sphere",
         [] {
             std::shared_ptr<Geom3> sphere;
             tavrelGeomUtil().createSphere(sphere, 3, "analyticmfd");
             return std::vector<std::shared_ptr<Geom>>{
                 virtualtest::virtualOver(std::dynamic_pointer_cast<Geom3Real>(sphere)),
                 block(DVec3(0, -0.25, -0.25), DVec3(2, 0.5, 0.5))};
         },
         false},
        {"four boxes in a row overlapping pairwise",
         [] {
             std::vector<std::shared_ptr<Geom>> out;
             // The boxes start 0.75 apart, so each overlaps its neighbour, while the one after
             // next begins at 1.5, past the end of a unit box. Virtual and real inputs alternate
             // to cover mixed lists.
             for (int i = 0; i < 4; ++i) {
                 const DVec3 lo(0.75 * i, 0, 0);
                 // Both branches need one common type, hence the explicit conversion of the
                 // virtual one.
                 out.push_back(i % 2 ? block(lo) : std::shared_ptr<Geom>(virtualBlock(lo)));
             }
             return out;
         },
         false},
        {"six slabs around a cavity",
         [] {
             std::vector<std::shared_ptr<Geom>> out;
             // Two slabs across each axis, one unit thick, form the walls of the cube [0, 3]^3 and
             // leave the unit cube [1, 2]^3 empty in the middle. Neighbouring slabs overlap along
             // the cube's edges.
             const DVec3 los[6] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 2}};
             const DVec3 sizes[6] = {{1, 3, 3}, {1, 3, 3}, {3, 1, 3}, {3, 1, 3}, {3, 3, 1}, {3, 3, 1}};
             for (int i = 0; i < 6; ++i) out.push_back(virtualBlock(los[i], sizes[i]));
             return out;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Geom>> inputs = c.inputs();
        const auto before = statesOf(inputs);
        qnbase::Prop options, outputs;
        if (c.solidify) options.initString("solidify", "on");
        std::shared_ptr<Geom> r;
        std::string file, detail;
        // keyOf answers an empty string when nothing is thrown; otherwise the key, with the file
        // and detail that are printed on failure.
        ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        ASSERT_TRUE(r->isVirtual());
        const GeomVirtual& v = geomvirtual_cast(*r);
        // Each virtual entity has to stand for one real entity, so that the counts of the result
        // and of its real geometry below agree.
        csgtest::expectIdentityTopology(v.virtualTopoConstRef());
        EXPECT_EQ(countsOf(*r), countsOf(v.geomRealConstRef().geomReal()));
        // The real operation on the real geometries gives the same counts.
        std::vector<std::shared_ptr<Geom>> reals;
        // The pointers share ownership with the GeomReal but point at the geometry inside it, so
        // the real geometry can be passed as an ordinary input and stays alive as long as the list
        // does.
        for (const auto& g : inputs)
            reals.push_back(g->isVirtual() ? std::shared_ptr<Geom>(geomvirtual_cast(*g).geomRealPtr(),
                                                                   &geomvirtual_cast(*g).geomRealPtr()->geomReal())
                                           : g);
        // Kept apart from the first operation's options and outputs, so that nothing the dispatch
        // wrote there can influence the real run.
        qnbase::Prop realOptions, realOutputs;
        if (c.solidify) realOptions.initString("solidify", "on");
        EXPECT_EQ(countsOf(*r), countsOf(*Geom::comp(reals, 3, realOptions, realOutputs, info)));
        EXPECT_TRUE(statesOf(inputs) == before);
        EXPECT_EQ(r->getAssocHistory()->getNParents(), static_cast<int>(inputs.size()));
    }
}

// The vertex coordinates of g, sorted.
std::vector<std::vector<double>> vertexPoints(const Geom& g) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    std::vector<std::vector<double>> out;
    // Reads three coordinates for each vertex, so it is for 3-D geometries only. Sorting makes the
    // list independent of how the vertices are numbered.
    for (int v = 0; v < g.getNumVtx(); ++v) out.push_back({c(0, v), c(1, v), c(2, v)});
    std::sort(out.begin(), out.end());
    return out;
}

// Inputs that do not touch: every count (physics and full mesh) and every composite is the
// sum of the inputs', and the vertices are the inputs' vertices.
TEST_F(VirtualCsgDispatch, DisjointInputsGiveTheSums) {
    using Make = std::function<std::shared_ptr<Geom>(const DVec3&)>;
    // Each entry builds its fixture at a given position, so that any two of them, even two of the
    // same kind, can be placed apart.
    const std::vector<std::pair<const char*, Make>> makes = {
        {"split top", [](const DVec3& at) { return csgtest::splitTopBox(at); }},
        {"long edge", [](const DVec3& at) { return csgtest::longEdgeVtxBlock(at); }},
        {"mesh keep", [](const DVec3& at) { return csgtest::meshKeepBox(at); }},
        {"collapsed edge", [](const DVec3& at) { return csgtest::collapsedEdgeBox(at); }},
        {"real block", [](const DVec3& at) { return csgtest::block(at); }},
    };
    // Runs over unordered pairs, including a fixture with itself: 15 pairs of the five kinds, of
    // which the one below is left out.
    for (std::size_t i = 0; i < makes.size(); ++i)
        for (std::size_t j = i; j < makes.size(); ++j) {
            // Two real blocks involve no virtual geometry, while the checks below read the virtual
            // topology of the result.
            if (i == makes.size() - 1 && j == i) continue;
            SCOPED_TRACE(std::string(makes[i].first) + " and " + makes[j].first);
            // The second input sits 5 higher in z, clear of the first.
            std::vector<std::shared_ptr<Geom>> inputs{makes[i].second(DVec3(0, 0, 0)), makes[j].second(DVec3(0, 0, 5))};
            const auto before = statesOf(inputs);
            qnbase::Prop options, outputs;
            std::shared_ptr<Geom> r;
            std::string file, detail;
            ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, options, outputs, info); }, &file, &detail), "")
                << file << ": " << detail;
            // Two sums are needed because an input with entities kept for the mesh has more of
            // them in the full mesh than in the physics view.
            std::vector<int> sum(4, 0), meshSum(4, 0), mesh, rMesh;
            for (const auto& g : inputs) {
                g->getNEntMesh(mesh);
                for (int d = 0; d <= 3; ++d) {
                    sum[static_cast<std::size_t>(d)] += g->getNumEnt(d);
                    meshSum[static_cast<std::size_t>(d)] += mesh[static_cast<std::size_t>(d)];
                }
            }
            EXPECT_EQ(countsOf(*r), sum);
            r->getNEntMesh(rMesh);
            EXPECT_EQ(rMesh, meshSum);
            // Dimensions 1 and 2 are where the fixtures have composites, edges and faces; a real
            // input adds none.
            for (int d = 1; d <= 2; ++d) {
                int composites = 0;
                for (const auto& g : inputs)
                    if (g->isVirtual()) composites += kindsOf(*g, d).composite;
                EXPECT_EQ(kindsOf(*r, d).composite, composites) << "dimension " << d;
            }
            std::vector<std::vector<double>> points;
            for (const auto& g : inputs)
                for (const auto& p : vertexPoints(*g)) points.push_back(p);
            std::sort(points.begin(), points.end());
            const auto got = vertexPoints(*r);
            ASSERT_EQ(got.size(), points.size());
            for (std::size_t k = 0; k < got.size(); ++k)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[k][static_cast<std::size_t>(c)], points[k][static_cast<std::size_t>(c)], 1e-9);
            // Every result entity holds exactly the images of one input entity's real entities.
            std::vector<std::vector<std::vector<int>>> expected(4);
            for (const auto& g : inputs) {
                const Geom& gReal = g->isVirtual() ? geomvirtual_cast(*g).geomRealConstRef().geomReal() : *g;
                const auto match = realMatch(gReal, geomvirtual_cast(*r).geomRealConstRef().geomReal());
                std::vector<std::vector<std::vector<int>>> part;
                if (g->isVirtual()) {
                    part = partitionOf(*g, &match);
                } else {
                    part.resize(4);
                    for (int d = 0; d <= 3; ++d)
                        for (int e = 0; e < g->getNumEnt(d); ++e) {
                            const auto it = match[static_cast<std::size_t>(d)].find(e);
                            // A real input has no virtual entities, so each real entity forms a
                            // set of its own. One without a counterpart gets -1, which no entity
                            // of the result can hold, and the comparison fails.
                            part[static_cast<std::size_t>(d)].push_back({it == match[static_cast<std::size_t>(d)].end() ? -1 : it->second});
                        }
                }
                for (int d = 0; d <= 3; ++d)
                    expected[static_cast<std::size_t>(d)].insert(expected[static_cast<std::size_t>(d)].end(),
                                                                  part[static_cast<std::size_t>(d)].begin(),
                                                                  part[static_cast<std::size_t>(d)].end());
            }
            // The two inputs were appended one after the other, while the numbering of the result
            // may mix them, so the order is taken out before the comparison.
            for (auto& sets : expected) std::sort(sets.begin(), sets.end());
            EXPECT_EQ(partitionOf(*r), expected);
            EXPECT_TRUE(statesOf(inputs) == before);
        }
}

TEST_F(VirtualCsgDispatch, OneInputWithSolidifyRunsTheFullComposition) {
    std::shared_ptr<Geom> input = csgtest::splitTopBox();
    std::vector<std::shared_ptr<Geom>> inputs{input};
    const auto before = statesOf(inputs);
    const long compositions = qngeom::VirtualTopo::fullCompositionCount();
    // The same input without this option takes the shortcut, as OneVirtualInputTakesTheShortcut
    // shows. Here the counter has to rise by one while counts and kinds stay those of the input.
    in.initString("solidify", "on");
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, in, out, info); }, &file, &detail), "") << file << ": " << detail;
    EXPECT_EQ(qngeom::VirtualTopo::fullCompositionCount(), compositions + 1);
    EXPECT_EQ(countsOf(*r), countsOf(*input));
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(kindsOf(*r, d), kindsOf(*input, d)) << "dimension " << d;
    EXPECT_TRUE(statesOf(inputs) == before);
}

// A refusal of the composition leaves every input as it was.
TEST_F(VirtualCsgDispatch, RefusalsLeaveTheInputsUnchanged) {
    // A block through the mesh-control edge of the split top (x = 0.5 at z = 1).
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::meshKeepBox(), csgtest::block(DVec3(0.25, 0.25, 0.75), DVec3(0.5, 0.5, 0.5))};
    const auto before = statesOf(inputs);
    std::string file, detail;
    const std::string key = keyOf([&] { Geom::comp(inputs, 3, in, out, info); }, &file, &detail);
    EXPECT_EQ(key, "Unsupported_operation_on_virtual_geometry") << file << ": " << detail;
    // The origin and detail are compared as well, since other refusals share the same key; the
    // collapsed edge below is one of them.
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "Intersection with mesh control face.");
    EXPECT_TRUE(statesOf(inputs) == before);
}

TEST_F(VirtualCsgDispatch, CollapsedEdgesSplitByTheOperationAreRefused) {
    const auto box = csgtest::collapsedEdgeBox();
    // With its short edge collapsed the fixture has the counts of a plain box, so the counts alone
    // do not tell that a real edge lies hidden in it.
    ASSERT_EQ(countsOf(*box), (std::vector<int>{8, 12, 6, 1}));
    // A block whose side x = 0.9995 cuts the short collapsed piece of the top front edge.
    std::vector<std::shared_ptr<Geom>> inputs{box, csgtest::block(DVec3(0.9995, -0.5, 0.5), DVec3(1, 1, 1))};
    const auto before = statesOf(inputs);
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { Geom::comp(inputs, 3, in, out, info); }, &file, &detail),
              "Unsupported_operation_on_virtual_geometry");
    EXPECT_EQ(file, "virtualtopo");
    EXPECT_EQ(detail, "Partitioning of collapsed edge.");
    EXPECT_TRUE(statesOf(inputs) == before);
}

TEST_F(VirtualCsgDispatch, GroupingWithoutImprintConcatenatesTheInputs) {
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::longEdgeVtxBlock(DVec3(3, 0, 0)),
                                              csgtest::block(DVec3(0, 3, 0))};
    const auto before = statesOf(inputs);
    const long compositions = qngeom::VirtualTopo::fullCompositionCount();
    // Without imprint the kernel only lines the parts up, so the counts of the result are plain
    // sums.
    in.initString("imprint", "off");
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, in, out, info); }, &file, &detail), "") << file << ": " << detail;
    ASSERT_TRUE(r->isVirtual());
    std::vector<int> sum(4, 0);
    for (const auto& g : inputs)
        for (int d = 0; d <= 3; ++d) sum[static_cast<std::size_t>(d)] += g->getNumEnt(d);
    EXPECT_EQ(countsOf(*r), sum);
    // The composites of the two virtual inputs and nothing else.
    EXPECT_EQ(kindsOf(*r, 1).composite, kindsOf(*inputs[0], 1).composite + kindsOf(*inputs[1], 1).composite);
    // The one composite face is the joined top of the split-top box.
    EXPECT_EQ(kindsOf(*r, 2).composite, 1);
    EXPECT_EQ(qngeom::VirtualTopo::fullCompositionCount(), compositions + 1);
    EXPECT_TRUE(statesOf(inputs) == before);
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 3);

    // Identity inputs sharing a face group into the real assembly, entity for entity.
    std::vector<std::shared_ptr<Geom>> plain{csgtest::virtualBlock(DVec3(0, 0, 0)), csgtest::virtualBlock(DVec3(1, 0, 0))};
    qnbase::Prop options, outputs;
    options.initString("imprint", "off");
    const std::shared_ptr<Geom> g = Geom::group(plain, 3, options, outputs, info);
    csgtest::expectIdentityTopology(geomvirtual_cast(*g).virtualTopoConstRef());
    EXPECT_EQ(countsOf(*g), countsOf(geomvirtual_cast(*g).geomRealConstRef().geomReal()));
}

TEST_F(VirtualCsgDispatch, GroupingWithImprintKeepsTheInputsDecisions) {
    // The block touches the split-top box along a whole side face: the imprint makes nothing
    // new, and the composite top with its composite edges survives.
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::block(DVec3(1, 0, 0))};
    const auto before = statesOf(inputs);
    // The value is a set of bits, one for each dimension: bit 0 vertices, bit 1 edges, bit 2
    // faces. The value 2 asks for edge pairs only.
    in.initInt("createpairs", 2);
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, in, out, info); }, &file, &detail), "") << file << ": " << detail;
    // Grouping with imprint needs the pairs of all three dimensions and writes the widened
    // request, 1 + 2 + 4 = 7, back into the caller's options. This is why options must not be
    // reused for a run that expects its own value.
    EXPECT_EQ(in.getInt("createpairs"), 7);
    std::vector<int> sum(4, 0);
    for (const auto& g : inputs)
        for (int d = 0; d <= 3; ++d) sum[static_cast<std::size_t>(d)] += g->getNumEnt(d);
    EXPECT_EQ(countsOf(*r), sum);
    EXPECT_EQ(kindsOf(*r, 1).composite, kindsOf(*inputs[0], 1).composite);
    EXPECT_EQ(kindsOf(*r, 2).composite, 1);
    // The edge pairs asked for still have to arrive in the outputs.
    EXPECT_TRUE(out.got("pairs1"));
    EXPECT_TRUE(statesOf(inputs) == before);
}

// --- Pair lists ---

// Per real entity of dimension k of r's real geometry, whether an entity of r's physics
// view holds it (found by walking the entities).
std::set<int> heldReal(const Geom& r, int k) {
    std::set<int> out;
    qngeom::RealEntList reals;
    for (const auto& e : geomvirtual_cast(r).virtualTopoConstRef().ent[static_cast<std::size_t>(k)]) {
        e->getAllRealEnt(false, reals);
        for (const auto& p : reals) out.insert(p.first);
    }
    return out;
}

// The real entities of the physics entities listed.
std::set<int> realsOf(const Geom& r, int k, const qnbase::VecInt& entities, int from, int to) {
    std::set<int> out;
    qngeom::RealEntList reals;
    const auto& list = geomvirtual_cast(r).virtualTopoConstRef().ent[static_cast<std::size_t>(k)];
    for (int j = from; j < to; ++j) {
        list.at(static_cast<std::size_t>(entities.at(static_cast<std::size_t>(j))))->getAllRealEnt(false, reals);
        for (const auto& p : reals) out.insert(p.first);
    }
    return out;
}

// The translated lists name, pair by pair, the entities holding the kernel's pairs: the
// kernel's pairs with a held entity on both sides, in order, each side's held real entities
// among the translated entities' real entities, and every translated entity holding one.
void expectTranslated(const Geom& r, int k, const qnbase::Vec2Int& kernel, const qnbase::Vec2Int& got) {
    ASSERT_EQ(got.size(), 4u);
    const std::set<int> held = heldReal(r, k);
    // Counts the translated pairs used up so far. It falls behind p as soon as a pair of the
    // kernel is dropped.
    std::size_t q = 0;
    // Written as p + 1 < size so that an empty offset vector gives no pass; size - 1 would wrap
    // around.
    for (std::size_t p = 0; p + 1 < kernel[0].size(); ++p) {
        std::set<int> a, b;
        for (int j = kernel[0][p]; j < kernel[0][p + 1]; ++j)
            if (held.count(kernel[1][static_cast<std::size_t>(j)])) a.insert(kernel[1][static_cast<std::size_t>(j)]);
        for (int j = kernel[2][p]; j < kernel[2][p + 1]; ++j)
            if (held.count(kernel[3][static_cast<std::size_t>(j)])) b.insert(kernel[3][static_cast<std::size_t>(j)]);
        // A pair with nothing left on one side must not appear in the translation, so q stays
        // where it is.
        if (a.empty() || b.empty()) continue;
        // Stops before got is read past its last pair if the translation has too few.
        ASSERT_LT(q + 1, got[0].size()) << "pair " << p;
        const std::set<int> ga = realsOf(r, k, got[1], got[0][q], got[0][q + 1]);
        const std::set<int> gb = realsOf(r, k, got[3], got[2][q], got[2][q + 1]);
        // The translated entities may hold more real entities than the pair names, as a composite
        // does when only one of its pieces is paired. Hence only inclusion is required.
        for (int x : a) EXPECT_TRUE(ga.count(x)) << "pair " << p << " real " << x;
        for (int x : b) EXPECT_TRUE(gb.count(x)) << "pair " << p << " real " << x;
        ++q;
    }
    // There is one offset more than pairs, or none at all for an empty list. Together with q this
    // catches pairs left over at the end.
    EXPECT_EQ(got[0].empty() ? 0u : got[0].size() - 1, q);
    EXPECT_EQ(got[0].size(), got[2].size());
}

std::vector<std::shared_ptr<Geom>> realsOfInputs(const std::vector<std::shared_ptr<Geom>>& inputs) {
    std::vector<std::shared_ptr<Geom>> out;
    for (const auto& g : inputs) {
        if (!g->isVirtual()) {
            out.push_back(g);
            continue;
        }
        const std::shared_ptr<GeomReal> real = geomvirtual_cast(*g).geomRealPtr();
        // Shares ownership with the GeomReal but points at the geometry inside it; real inputs are
        // passed on as they are.
        out.push_back(std::shared_ptr<Geom>(real, &real->geomReal()));
    }
    return out;
}

// createpairs has one bit for each dimension: 2 asks for edge pairs, 7 for vertex, edge and face
// pairs. A fresh Prop is made for each run, as a run may change its options.
qnbase::Prop groupOptions(int createpairs) {
    qnbase::Prop p;
    p.initString("imprint", "off");
    p.initInt("createpairs", createpairs);
    return p;
}

TEST_F(VirtualCsgDispatch, PairListsNameTheResultsEntities) {
    for (int createpairs : {2, 7}) {
        SCOPED_TRACE("createpairs " + std::to_string(createpairs));
        std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::longEdgeVtxBlock(DVec3(1, 0, 0))};
        const auto before = statesOf(inputs);
        qnbase::Prop options = groupOptions(createpairs), outputs;
        const std::shared_ptr<Geom> r = Geom::group(inputs, 3, options, outputs, info);
        std::vector<std::shared_ptr<Geom>> reals = realsOfInputs(inputs);
        // The same grouping of the bare real geometries gives the lists in the kernel's own
        // numbering, against which the translated ones are checked.
        qnbase::Prop realOptions = groupOptions(createpairs), kernel;
        Geom::group(reals, 3, realOptions, kernel, info);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("dimension " + std::to_string(k));
            const std::string key = "pairs" + std::to_string(k);
            ASSERT_EQ(outputs.got(key), kernel.got(key));
            if (!kernel.got(key)) continue;
            // Only the dimensions asked for are translated. A list the kernel delivers without
            // being asked, such as vertices when createpairs is 2, is passed through in real
            // numbers.
            if (createpairs & (1 << k))
                expectTranslated(*r, k, kernel.getVector2Int(key), outputs.getVector2Int(key));
            else
                EXPECT_EQ(outputs.getVector2Int(key), kernel.getVector2Int(key));
        }
        ASSERT_TRUE(outputs.got("pairs1"));
        // One pair needs two offsets; without this check the comparison could pass on empty lists.
        EXPECT_GE(outputs.getVector2Int("pairs1")[0].size(), 2u);
        EXPECT_TRUE(statesOf(inputs) == before);
    }
}

// As a member, the scope covers the whole test: it is set up before SetUp and released after the
// test body. Operations take their answers from the queue csgScript, so a test can hand the
// dispatch results and lists that no real operation would give.
class VirtualCsgDispatchScripted : public VirtualCsgDispatch {
protected:
    kerneltest::ScriptedKernelScope kernel;
};

// The real result the kernel gives for the split-top box grouped with a block beside it, with
// its pair lists; the virtual result over it tells which real edge is hidden.
struct ScriptedPairs {
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::block(DVec3(1, 0, 0))};
    std::shared_ptr<Geom> real;
    qnbase::Vec2Int edges;
    int hidden = -1;

    explicit ScriptedPairs(qnutil::RunInfo& info) {
        std::vector<std::shared_ptr<Geom>> reals = realsOfInputs(inputs);
        qnbase::Prop options = groupOptions(2), outputs;
        // Grouping the real geometries supplies the result, history and lists that the scripted
        // answers repeat.
        real = Geom::group(reals, 3, options, outputs, info);
        edges = outputs.getVector2Int("pairs1");
        qnbase::Prop o2 = groupOptions(2), out2;
        const auto r = Geom::group(inputs, 3, o2, out2, info);
        const std::set<int> held = heldReal(*r, 1);
        // Looks for the first real edge that no physics edge holds, such as the ignored mid edge
        // of the split top. The number is found in the virtual result but used with real, so both
        // groupings have to number the real edges alike.
        for (int e = 0; e < real->getNumEdg() && hidden == -1; ++e)
            if (!held.count(e)) hidden = e;
    }
    // Queues one answer, which one operation uses up. Result and history stay the same each time;
    // only the edge lists vary, so any difference in the outcome comes from them.
    void script(kerneltest::ScriptedKernel& k, const qnbase::Vec2Int& lists) const {
        kerneltest::KernelAnswer a;
        a.result = real;
        a.history = real->getAssocHistory();
        a.outputs.setVector2Int("pairs1", lists);
        k.csgScript.push_back(std::move(a));
    }
};

TEST_F(VirtualCsgDispatchScripted, PairsOfHiddenEntitiesVanishAndTheRestCloseUp) {
    ScriptedPairs s(info);
    // Without a hidden edge or a genuine pair the test would have nothing to tell apart.
    ASSERT_NE(s.hidden, -1);
    ASSERT_GE(s.edges[0].size(), 2u);
    // A first pair of the hidden edge with edge 0, then the kernel's pairs.
    qnbase::Vec2Int lists(4);
    lists[0] = {0, 1};
    lists[1] = {s.hidden};
    lists[2] = {0, 1};
    lists[3] = {0};
    // The extra pair puts one entity in front on each side, so all later offsets grow by one. The
    // kernel's offsets {0, 1, 2} give {0, 1, 2, 3} here. Entity numbers are not offsets and are
    // appended as they are.
    for (std::size_t p = 1; p < s.edges[0].size(); ++p) {
        lists[0].push_back(s.edges[0][p] + 1);
        lists[2].push_back(s.edges[2][p] + 1);
    }
    lists[1].insert(lists[1].end(), s.edges[1].begin(), s.edges[1].end());
    lists[3].insert(lists[3].end(), s.edges[3].begin(), s.edges[3].end());
    s.script(*kernel, lists);
    qnbase::Prop options = groupOptions(2), outputs;
    const auto r = Geom::group(s.inputs, 3, options, outputs, info);
    const qnbase::Vec2Int got = outputs.getVector2Int("pairs1");
    expectTranslated(*r, 1, lists, got);
    // The hidden pair is gone: as many pairs as the kernel's own with both sides held.
    s.script(*kernel, s.edges);
    qnbase::Prop o2 = groupOptions(2), out2;
    Geom::group(s.inputs, 3, o2, out2, info);
    EXPECT_EQ(got, out2.getVector2Int("pairs1"));
}

TEST_F(VirtualCsgDispatchScripted, MalformedPairListsFailBeforeTheOutputChanges) {
    ScriptedPairs s(info);
    struct Case {
        const char* name;
        qnbase::Vec2Int lists;
    };
    // Each list breaks one rule of the format: four vectors, offsets that start at 0, do not
    // decrease and end within the entities, and the same number of pairs on both sides. In the
    // second case offset 3 points past two entities; in the last, one pair stands against two.
    const Case cases[] = {
        {"three lists", {{0, 1}, {0}, {0, 1}}},
        {"offsets past the end", {{0, 3}, {0, 1}, {0, 1}, {0}}},
        {"decreasing offsets", {{0, 2, 1}, {0, 1}, {0, 1, 1}, {0}}},
        {"offsets not from 0", {{1, 2}, {0, 1}, {0, 1}, {0}}},
        {"other pair counts per side", {{0, 1}, {0}, {0, 1, 1}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its own answer, since the failing operation uses up the one queued for
        // it.
        s.script(*kernel, c.lists);
        const auto before = statesOf(s.inputs);
        qnbase::Prop options = groupOptions(2), outputs;
        std::string file, detail;
        EXPECT_EQ(keyOf([&] { Geom::group(s.inputs, 3, options, outputs, info); }, &file, &detail),
                  "Internal_geometry_error");
        EXPECT_EQ(file, "geomvirtual");
        EXPECT_NE(detail.find("pair list"), std::string::npos) << detail;
        // The outputs still hold the kernel's lists, which shows that the check comes before
        // anything is replaced.
        EXPECT_EQ(outputs.getVector2Int("pairs1"), c.lists);
        EXPECT_TRUE(statesOf(s.inputs) == before);
    }
}

// --- 2-D through the scripted kernel ---

// (input entity, output entity, direction) per dimension; domains counted from 1.
using Links = std::vector<std::vector<std::tuple<int, int, int>>>;

// Builds the map of one input to the result in each dimension, with outputs as rows and inputs as
// columns. The vectors in and out hold the entity counts by dimension, so their length also gives
// the space dimension.
std::shared_ptr<qngeom::GeomAssoc> assocOf(const Links& links, const std::vector<int>& in,
                                           const std::vector<int>& out) {
    const int sdim = static_cast<int>(in.size()) - 1;
    auto a = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        // Domains have the exterior as slot 0, which maps to itself. This is why the links of
        // domains count from 1 and the map is one larger than the count each way. For a part
        // without domains the 1 by 1 map of the exterior is left.
        if (d == sdim) {
            rows.push_back(0);
            cols.push_back(0);
            vals.push_back(1.0);
        }
        for (const auto& [i, o, dir] : links[static_cast<std::size_t>(d)]) {
            rows.push_back(static_cast<std::uint64_t>(o));
            cols.push_back(static_cast<std::uint64_t>(i));
            // The direction is the value of the entry: 1 for the same sense, -1 for an input
            // entity that runs backwards in the result.
            vals.push_back(dir);
        }
        const int extra = d == sdim ? 1 : 0;
        a->setAssocMapFromTriplet(d, d, rows, cols, vals, out[static_cast<std::size_t>(d)] + extra,
                                  in[static_cast<std::size_t>(d)] + extra);
    }
    return a;
}

// The union of the unit squares [0, 1]^2 and [1, 2] x [0, 1] as the kernel would give it: the
// two squares sharing the edge x = 1, the right square's side along it reversed.
std::shared_ptr<AssocHistory> twoSquaresHistory() {
    // Common entities are those that both lists name as output: vertices 1 and 4 and edge 3. The
    // left square reaches edge 3 from its edge 1 forwards, the right one from its edge 3 with -1.
    const Links left = {{{0, 0, 1}, {1, 1, 1}, {2, 4, 1}, {3, 5, 1}},
                        {{0, 0, 1}, {1, 3, 1}, {2, 5, 1}, {3, 6, 1}},
                        {{1, 1, 1}}};
    const Links right = {{{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}},
                         {{0, 1, 1}, {1, 2, 1}, {2, 4, 1}, {3, 3, -1}},
                         {{1, 2, 1}}};
    return std::make_shared<AssocHistory>(std::vector<std::shared_ptr<qngeom::GeomAssoc>>{
        assocOf(left, {4, 4, 1}, {6, 7, 2}), assocOf(right, {4, 4, 1}, {6, 7, 2})});
}

TEST_F(VirtualCsgDispatchScripted, TwoDimensionalUnionThroughTheScriptedKernel) {
    // The left square with its corner (0, 0) ignored: one composite of its bottom and left side.
    auto left = std::make_shared<Geom2Virtual>();
    left->initVirtual(table2test::part(table2test::square({0, 0}, {1, 1})));
    csgtest::virtualizeWith(*left, [](qnbase::Prop& p) { p.init("ignovtx", qnbase::VecInt{0}); });
    // Ignoring the corner leaves three of the four sides: two joined into the composite and two
    // plain.
    ASSERT_EQ(left->getNumEdg(), 3);
    auto right = std::make_shared<Geom2Virtual>();
    right->initVirtual(table2test::part(table2test::square({1, 0}, {2, 1})));
    std::vector<std::shared_ptr<Geom>> inputs{left, right};
    const auto before = statesOf(inputs);

    kerneltest::KernelAnswer a;
    a.result = table2test::part(table2test::twoSquares());
    // The history speaks of the real squares, with four vertices and four edges each, although the
    // left input shows only three of either. Relating it to the virtual inputs is up to the
    // composition under test.
    a.history = twoSquaresHistory();
    kernel->csgScript.push_back(std::move(a));
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 2, in, out, info); }, &file, &detail), "") << file << ": " << detail;
    ASSERT_TRUE(r->isVirtual());
    EXPECT_EQ(r->getSdim(), 2);
    // Six real vertices less the ignored corner, seven real edges less one joined into the
    // composite, the shared side once, two domains.
    EXPECT_EQ(countsOf(*r), (std::vector<int>{5, 6, 2}));
    EXPECT_EQ(kindsOf(*r, 1).composite, 1);
    EXPECT_TRUE(statesOf(inputs) == before);
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
    // The arc-length flags cover the composite edge.
    const auto& g2 = dynamic_cast<const Geom2Virtual&>(*r);
    int flagged = 0;
    for (int e = 0; e < r->getNumEdg(); ++e) flagged += g2.useArcLengthParameters(e) ? 1 : 0;
    EXPECT_EQ(flagged, 1);
}

// --- History ---

// A sample of real face f of g: the point at the middle of its parameter box, its normal, and
// the box of its vertices.
struct FaceSample {
    DVec3 point, normal, lo, hi;
};
FaceSample sampleOf(const Geom3& g, int f) {
    FaceSample s;
    Array<double, 2> box;
    // The rows of the box are the lower and upper bounds and the columns the two parameters, so
    // the averages below give the middle. Only the point is asked for; the derivative pointers
    // stay null.
    g.getFacParBox(box, f);
    g.faceEval(f, 0.5 * (box(0, 0) + box(1, 0)), 0.5 * (box(0, 1) + box(1, 1)), 0, &s.point, nullptr, nullptr, nullptr,
               nullptr, nullptr);
    const auto& facVtx = g.getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    Array<double, 2> c;
    g.getVtxCoord(c);
    // Starts with an empty box turned inside out, which the first vertex replaces entirely.
    s.lo = DVec3(1e300, 1e300, 1e300);
    s.hi = DVec3(-1e300, -1e300, -1e300);
    for (const auto& [v, value] : facVtx[static_cast<std::size_t>(f)]) {
        s.lo = DVec3(std::min(s.lo.x, c(0, v)), std::min(s.lo.y, c(1, v)), std::min(s.lo.z, c(2, v)));
        s.hi = DVec3(std::max(s.hi.x, c(0, v)), std::max(s.hi.y, c(1, v)), std::max(s.hi.z, c(2, v)));
    }
    // Taken at the first vertex of the face. It can stand for the whole face because the faces
    // compared here are plane.
    g.getFacNormalInVtx(f, facVtx[static_cast<std::size_t>(f)].begin()->first, s.normal);
    return s;
}

bool inside(const DVec3& p, const FaceSample& s) {
    // A face parallel to two axes has a box without thickness, so without the tolerance rounding
    // could put a point of the face outside it.
    const double t = 1e-9;
    return p.x >= s.lo.x - t && p.x <= s.hi.x + t && p.y >= s.lo.y - t && p.y <= s.hi.y + t && p.z >= s.lo.z - t &&
           p.z <= s.hi.z + t;
}

// The cast to a reference throws for a geometry that is not 3-D, and the geometry has to be
// virtual.
const Geom3& realOf3(const Geom& g) {
    return dynamic_cast<const Geom3&>(geomvirtual_cast(g).geomRealConstRef().geomReal());
}

// The real faces of virtual face `face` with their directions in it.
qngeom::RealEntList realFaces(const Geom& g, int face) {
    qngeom::RealEntList reals;
    geomvirtual_cast(g).virtualTopoConstRef().ent[2].at(static_cast<std::size_t>(face))->getAllRealEnt(false, reals);
    return reals;
}

// For every input virtual face, a sample point of each of its real faces lies on a result face
// the history maps it to, with the sign of the normals' agreement; every face the history
// names is found so.
void expectFaceHistory(const std::vector<std::shared_ptr<Geom>>& inputs, const Geom& result) {
    const Geom* r = &result;
    const auto history = r->getAssocHistory();
    ASSERT_EQ(history->getNParents(), static_cast<int>(inputs.size()));
    const Geom3& resultReal = realOf3(*r);
    for (int i = 0; i < static_cast<int>(inputs.size()); ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        const Geom& input = *inputs[static_cast<std::size_t>(i)];
        const Geom3& inputReal = realOf3(input);
        int mapped = 0;
        const Sparse& faces = history->getParentMap(i)->getAssocMapRef(2);
        // Rows are result faces and columns input faces, in the virtual numbering on both sides.
        // The sizes are checked first because the numbers are used as indices below.
        ASSERT_EQ(faces.getM(), r->getNumEnt(2));
        ASSERT_EQ(faces.getN(), input.getNumEnt(2));
        // Copied out as triplets, so the targets of a face can be picked out by column.
        const std::size_t nnz = faces.getNnz();
        std::vector<int> rows(nnz), cols(nnz);
        std::vector<double> vals(nnz);
        faces.getIdx(rows.data(), cols.data());
        faces.getReal(vals.data());
        for (int f = 0; f < input.getNumEnt(2); ++f) {
            std::vector<std::pair<int, double>> targets;
            for (std::size_t k = 0; k < nnz; ++k)
                if (cols[k] == f && vals[k] != 0) targets.emplace_back(rows[k], vals[k]);
            // Collects the result faces confirmed by a sample point, to be held against the
            // targets afterwards.
            std::set<int> found;
            for (const auto& [rf, rfDir] : realFaces(input, f)) {
                const FaceSample s = sampleOf(inputReal, rf);
                bool lies = false;
                for (const auto& [g, sign] : targets)
                    for (const auto& [gf, gfDir] : realFaces(*r, g)) {
                        const FaceSample t = sampleOf(resultReal, gf);
                        if (!inside(s.point, t)) continue;
                        lies = true;
                        found.insert(g);
                        // A real face can be reversed within its virtual face on either side, so
                        // both directions enter along with the normals. If the normals are
                        // opposed, with product -1, and the result holds its face with direction
                        // -1, the product is 1 and the history must say 1.
                        const double agree = rfDir * gfDir *
                                             (s.normal.x * t.normal.x + s.normal.y * t.normal.y + s.normal.z * t.normal.z);
                        EXPECT_EQ(agree > 0 ? 1.0 : -1.0, sign) << "face " << f << " onto " << g;
                    }
                // The region of the other input swallowed no face of these inputs entirely.
                EXPECT_TRUE(lies || targets.empty()) << "face " << f << " real face " << rf;
            }
            // The reverse check: a face the history names although no sample point lies on it is
            // an error too.
            for (const auto& [g, sign] : targets) EXPECT_TRUE(found.count(g)) << "face " << f << " onto " << g;
            mapped += targets.empty() ? 0 : 1;
        }
        // Every input face lies on the result's boundary or between its domains.
        EXPECT_EQ(mapped, input.getNumEnt(2));
    }
}

TEST_F(VirtualCsgDispatch, HistoryMapsInputFacesOntoTheResultFacesHoldingThem) {
    // The second block begins at x = 1 and half a unit higher, so its side only partly covers that
    // of the box and the operation has to split faces.
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::longEdgeVtxBlock(DVec3(1, 0, 0.5))};
    expectFaceHistory(inputs, *Geom::comp(inputs, 3, in, out, info));
    // The shortcut of one input, and the full composition of one input.
    std::vector<std::shared_ptr<Geom>> one{csgtest::splitTopBox()};
    expectFaceHistory(one, *Geom::comp(one, 3, in, out, info));
    // With this option the single input goes through the full composition instead of the shortcut;
    // both ways must give a correct history.
    qnbase::Prop solid, solidOut;
    solid.initString("solidify", "on");
    expectFaceHistory(one, *Geom::comp(one, 3, solid, solidOut, info));
}

// The grouping of the unit squares [0, 1]^2 and [1, 2] x [0, 1] into an assembly as the
// kernel would give it (the parts' entities numbered part by part), with the pairs of their
// common side and its two vertices.
struct Grouped2 {
    std::shared_ptr<Geom> assembly;
    std::shared_ptr<AssocHistory> history;
    qnbase::Prop outputs;

    Grouped2() {
        auto a = std::make_shared<Geom2Assembly>();
        a->initFromParts(2, true, 0.5, 0.25,
                         {table2test::part(table2test::square({0, 0}, {1, 1})),
                          table2test::part(table2test::square({1, 0}, {2, 1}))});
        assembly = a;
        // The right square's vertices and edges follow the four of the left, so its entity k
        // becomes k + 4. Nothing is shared: unlike in twoSquaresHistory, the common side is there
        // twice.
        Links left(3), right(3);
        for (int k = 0; k < 4; ++k)
            for (int d = 0; d < 2; ++d) {
                left[static_cast<std::size_t>(d)].emplace_back(k, k, 1);
                right[static_cast<std::size_t>(d)].emplace_back(k, k + 4, 1);
            }
        // Domains count from 1 behind the exterior, so the single domain of the right square
        // becomes 2.
        left[2].emplace_back(1, 1, 1);
        right[2].emplace_back(1, 2, 1);
        history = std::make_shared<AssocHistory>(std::vector<std::shared_ptr<qngeom::GeomAssoc>>{
            assocOf(left, {4, 4, 1}, {8, 8, 2}), assocOf(right, {4, 4, 1}, {8, 8, 2})});
        // The common side: edge 1 of the left square, edge 3 of the right one (4 + 3); its
        // vertices (1, 0) and (1, 1); and a pair of the left square's corner (0, 0), which
        // its input ignores, with the right square's vertex (2, 0).
        outputs.setVector2Int("pairs1", qnbase::Vec2Int{{0, 1}, {1}, {0, 1}, {7}});
        // Three pairs of one vertex each: 0 with 5, 1 with 4 and 2 with 7. The last two are the
        // ends of the common side; 5 is the right square's vertex 1 at (2, 0).
        outputs.setVector2Int("pairs0", qnbase::Vec2Int{{0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2, 3}, {5, 4, 7}});
    }
};

TEST_F(VirtualCsgDispatchScripted, TwoDimensionalGroupingTranslatesItsPairs) {
    Grouped2 g;
    Array<double, 2> c;
    g.assembly->getVtxCoord(c);
    ASSERT_EQ(g.assembly->getNumVtx(), 8);
    ASSERT_DOUBLE_EQ(c(0, 4), 1.0);  // the right square's first vertex follows the left's four
    ASSERT_DOUBLE_EQ(c(1, 4), 0.0);
    auto left = std::make_shared<Geom2Virtual>();
    left->initVirtual(table2test::part(table2test::square({0, 0}, {1, 1})));
    csgtest::virtualizeWith(*left, [](qnbase::Prop& p) { p.init("ignovtx", qnbase::VecInt{0}); });
    auto right = std::make_shared<Geom2Virtual>();
    right->initVirtual(table2test::part(table2test::square({1, 0}, {2, 1})));
    std::vector<std::shared_ptr<Geom>> inputs{left, right};
    const auto before = statesOf(inputs);
    // The value 2 asks for edges only and 3 for vertices and edges, so the vertex list is once
    // passed through and once translated.
    for (int createpairs : {2, 3}) {
        SCOPED_TRACE("createpairs " + std::to_string(createpairs));
        kerneltest::KernelAnswer a;
        a.result = g.assembly;
        a.history = g.history;
        // A copy, so that what the dispatch does to the lists does not reach the next pass or the
        // comparison below.
        a.outputs = g.outputs;
        kernel->csgScript.push_back(std::move(a));
        qnbase::Prop options = groupOptions(createpairs), outputs;
        std::shared_ptr<Geom> r;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 2, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        // The assembly has 8 vertices and 8 edges. The ignored corner takes one vertex away and
        // joins two sides into one edge.
        EXPECT_EQ(countsOf(*r), (std::vector<int>{7, 7, 2}));
        expectTranslated(*r, 1, g.outputs.getVector2Int("pairs1"), outputs.getVector2Int("pairs1"));
        EXPECT_EQ(outputs.getVector2Int("pairs1")[0], (qnbase::VecInt{0, 1}));
        if (createpairs & 1) {
            const qnbase::Vec2Int vertices = outputs.getVector2Int("pairs0");
            expectTranslated(*r, 0, g.outputs.getVector2Int("pairs0"), vertices);
            EXPECT_EQ(vertices[0], (qnbase::VecInt{0, 1, 2}));  // the ignored corner's pair is gone
        } else {
            // Vertex pairs were not asked for, so they remain in the kernel's numbering, including
            // the pair of the ignored corner.
            EXPECT_EQ(outputs.getVector2Int("pairs0"), g.outputs.getVector2Int("pairs0"));
        }
        EXPECT_TRUE(statesOf(inputs) == before);
    }
}

TEST_F(VirtualCsgDispatchScripted, TwoDimensionalImprintUnignoresAPairedCorner) {
    // The left square's ignored corner (0, 0) is paired with the right square's physics vertex
    // 7: with imprint the component may not hold both, so the corner is a vertex again and
    // splits the composite edge through it; a malformed or missing vertex list is refused
    // before anything is linked, the inputs unchanged.
    const auto makeInputs = [] {
        auto left = std::make_shared<Geom2Virtual>();
        left->initVirtual(table2test::part(table2test::square({0, 0}, {1, 1})));
        csgtest::virtualizeWith(*left, [](qnbase::Prop& p) { p.init("ignovtx", qnbase::VecInt{0}); });
        auto right = std::make_shared<Geom2Virtual>();
        right->initVirtual(table2test::part(table2test::square({1, 0}, {2, 1})));
        return std::vector<std::shared_ptr<Geom>>{left, right};
    };
    struct Case {
        const char* what;
        // Tells a list that is absent from one that is present but empty.
        bool keepPairs0;
        qnbase::Vec2Int pairs0;
        const char* key;
    };
    const Grouped2 g;
    // The assembly has vertices 0 to 7, so 8 is one past the end. In the third list the offsets
    // {0, 1, 2} and {0, 2, 2} put one vertex against two in the first pair and one against none in
    // the second, while the format itself is correct.
    const std::vector<Case> cases{
        {"the kernel's pairs", true, g.outputs.getVector2Int("pairs0"), ""},
        {"a vertex past the result", true, {{0, 1}, {0}, {0, 1}, {8}}, "Internal_geometry_error"},
        {"sides not one to one", true, {{0, 1, 2}, {0, 1}, {0, 2, 2}, {5, 4}}, "Internal_geometry_error"},
        {"no vertex list", false, {}, "Internal_geometry_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<Geom>> inputs = makeInputs();
        const auto before = statesOf(inputs);
        kerneltest::KernelAnswer a;
        a.result = g.assembly;
        a.history = g.history;
        a.outputs = g.outputs;
        // The copied outputs already contain the good list, which has to go first so that the last
        // case really has none.
        a.outputs.remove("pairs0");
        if (c.keepPairs0) a.outputs.setVector2Int("pairs0", c.pairs0);
        kernel->csgScript.push_back(std::move(a));
        qnbase::Prop options, outputs;
        std::shared_ptr<Geom> r;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 2, options, outputs, info); }, &file, &detail), c.key)
            << file << ": " << detail;
        if (*c.key) {
            EXPECT_EQ(file, "virtualtopo_csg");
        } else {
            // All 8 vertices and 8 edges are back: the corner that would be ignored is kept, so
            // the composite side falls apart into its two edges. Without imprint the same inputs
            // give {7, 7, 2}.
            EXPECT_EQ(countsOf(*r), (std::vector<int>{8, 8, 2}));
        }
        EXPECT_TRUE(statesOf(inputs) == before);
    }
}

// --- Merged edges split by the operation ---

// The merged squares as the kernel would return them after splitting the first copy of the
// common side (edge 1) at the given positions, and, where given, the second copy (edge 7).
struct SplitCopies {
    // A new part for each object, because the constructor cuts its edges in place.
    std::shared_ptr<qntavrel::Tavrel3Part> result = csgtest::twoSquaresWithCopies();
    std::shared_ptr<AssocHistory> history;

    SplitCopies(const std::vector<double>& first, const std::vector<double>& second) {
        Links links(4);
        // Each edge starts as its own only piece. A cut edge gets the list of its pieces instead,
        // so the history below links one input edge to several result edges.
        std::vector<std::vector<int>> pieces(8);
        for (int k = 0; k < 8; ++k) pieces[static_cast<std::size_t>(k)] = {k};
        for (const auto& [edge, cuts] : {std::pair{1, first}, std::pair{7, second}}) {
            if (cuts.empty()) continue;
            std::vector<int> vertices, edges;
            // Changes the part and answers the numbers of the new vertices and of the pieces; only
            // the pieces matter for the history.
            result->partitionEdgeFromParam(edge, cuts, true, vertices, edges);
            pieces[static_cast<std::size_t>(edge)] = edges;
        }
        for (int k = 0; k < 8; ++k) {
            links[0].emplace_back(k, k, 1);
            for (int e : pieces[static_cast<std::size_t>(k)]) links[1].emplace_back(k, e, 1);
        }
        for (int f = 0; f < 2; ++f) links[2].emplace_back(f, f, 1);
        // Built after the cuts, as the map sizes are read from the part as it is now. The input
        // keeps the counts from before, {8, 8, 2, 0}.
        history = std::make_shared<AssocHistory>(std::vector<std::shared_ptr<qngeom::GeomAssoc>>{
            assocOf(links, {8, 8, 2, 0}, {result->getNumVtx(), result->getNumEdg(), 2, 0})});
    }
};

TEST_F(VirtualCsgDispatchScripted, MergedEdgePartnersFollowTheSplitCopy) {
    struct Case {
        const char* name;
        std::vector<double> cuts;
        std::vector<double> ys;  // of the partner's new vertices, along x = 1
    };
    const Case cases[] = {
        {"1:3", {0.25}, {0.25}},
        {"three equal pieces", {1.0 / 3, 2.0 / 3}, {1.0 / 3, 2.0 / 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = csgtest::mergedSquares(csgtest::twoSquaresWithCopies());
        // The part has two squares with 8 vertices and 8 edges. Merging the two copies of the
        // common side removes two vertices and one edge.
        ASSERT_EQ(countsOf(*input), (std::vector<int>{6, 7, 2, 0}));
        std::vector<std::shared_ptr<Geom>> inputs{input};
        const auto before = statesOf(inputs);
        // Only the first copy is cut. The composition has to cut the other copy, edge 7, at
        // matching places.
        SplitCopies split(c.cuts, {});
        kerneltest::KernelAnswer a;
        a.result = split.result;
        a.history = split.history;
        kernel->csgScript.push_back(std::move(a));
        qnbase::Prop options, outputs;
        // A single input would otherwise take the shortcut and never reach the partitioning of
        // merged edges.
        options.initString("solidify", "on");
        std::shared_ptr<Geom> r;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        const std::size_t n = c.cuts.size();
        // The partner is cut in the result's private copy: one new real vertex and edge per cut.
        const Geom& real = geomvirtual_cast(*r).geomRealConstRef().geomReal();
        // With one cut the kernel's part has 9 vertices and the result 10. The kernel's own part
        // is still the measure here, so it must not have been cut along with the result.
        EXPECT_EQ(real.getNumVtx(), split.result->getNumVtx() + static_cast<int>(n));
        EXPECT_EQ(real.getNumEdg(), split.result->getNumEdg() + static_cast<int>(n));
        Array<double, 2> coords;
        real.getVtxCoord(coords);
        // Each new vertex of the partner coincides with one of the split copy.
        for (int partner = split.result->getNumVtx(); partner < real.getNumVtx(); ++partner) {
            bool coincides = false;
            // Vertices from 8 on are those the cut added to the first copy; the loop outside runs
            // over those that the composition added after them.
            for (int first = 8; first < split.result->getNumVtx(); ++first) {
                double d = 0;
                for (int j = 0; j < 3; ++j) d = std::max(d, std::abs(coords(j, partner) - coords(j, first)));
                coincides = coincides || d < 1e-9;
            }
            EXPECT_TRUE(coincides) << "vertex " << partner;
        }
        std::vector<double> ys;
        for (int v = split.result->getNumVtx(); v < real.getNumVtx(); ++v) ys.push_back(coords(1, v));
        std::sort(ys.begin(), ys.end());
        ASSERT_EQ(ys.size(), n);
        for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(ys[k], c.ys[k], 1e-9);
        // Nothing else meets the new vertices: the merged edge stays one edge over the pieces.
        EXPECT_EQ(countsOf(*r), countsOf(*input));
        qngeom::RealEntList reals;
        int mergedPieces = 0;
        for (const auto& e : geomvirtual_cast(*r).virtualTopoConstRef().ent[1])
            if (e->hasMergedRealEnt()) {
                e->getAllRealEnt(false, reals);
                mergedPieces = static_cast<int>(reals.size());
            }
        // Two copies with n + 1 pieces each: 4 real edges for one cut, 6 for two.
        EXPECT_EQ(mergedPieces, 2 * static_cast<int>(n + 1));
        // Each new vertex of the split copy and its partner form one merged vertex (hidden).
        int mergedNew = 0;
        // Goes through the full mesh list, because a vertex inside the merged edge is hidden and
        // does not appear in the physics view.
        for (const auto& e : geomvirtual_cast(*r).virtualTopoConstRef().meshEnt[0]) {
            e->getAllRealEnt(false, reals);
            int fresh = 0;
            for (const auto& [v, dir] : reals) fresh += v >= 8 ? 1 : 0;
            // Both members have to be new, numbers 8 and up, and there may be no others.
            if (fresh == 2 && reals.size() == 2) ++mergedNew;
        }
        EXPECT_EQ(mergedNew, static_cast<int>(n));
        // Through the partitioning, the history still takes each input entity onto one result
        // entity, forwards.
        const auto history = r->getAssocHistory();
        ASSERT_EQ(history->getNParents(), 1);
        for (int d = 0; d <= 2; ++d) {
            SCOPED_TRACE("dimension " + std::to_string(d));
            const Sparse& m = history->getParentMap(0)->getAssocMapRef(d);
            ASSERT_EQ(m.getM(), r->getNumEnt(d));
            ASSERT_EQ(m.getN(), input->getNumEnt(d));
            const std::size_t nnz = m.getNnz();
            std::vector<int> rows(nnz), cols(nnz);
            std::vector<double> vals(nnz);
            m.getIdx(rows.data(), cols.data());
            m.getReal(vals.data());
            std::set<int> rowSet, colSet;
            for (std::size_t k = 0; k < nnz; ++k) {
                EXPECT_EQ(vals[k], 1.0);
                // Each row and each column may occur only once, so no two input entities share a
                // result entity and none is spread over several. The pieces of the split edge must
                // not show up as separate targets.
                EXPECT_TRUE(rowSet.insert(rows[k]).second);
                EXPECT_TRUE(colSet.insert(cols[k]).second);
            }
            EXPECT_EQ(static_cast<int>(colSet.size()), input->getNumEnt(d));
        }
        EXPECT_TRUE(statesOf(inputs) == before);
    }
}

TEST_F(VirtualCsgDispatchScripted, MergedEdgeCopiesSplitDifferentlyAreRefused) {
    const auto input = csgtest::mergedSquares(csgtest::twoSquaresWithCopies());
    std::vector<std::shared_ptr<Geom>> inputs{input};
    const auto before = statesOf(inputs);
    // The first copy falls into two pieces and the second into three, so no one-to-one pairing of
    // the pieces exists.
    SplitCopies split({0.5}, {0.25, 0.5});
    kerneltest::KernelAnswer a;
    a.result = split.result;
    a.history = split.history;
    kernel->csgScript.push_back(std::move(a));
    qnbase::Prop options, outputs;
    options.initString("solidify", "on");
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { Geom::comp(inputs, 3, options, outputs, info); }, &file, &detail),
              "Unsupported_operation_on_virtual_geometry");
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "Unsupported partitioning of merged edge.");
    EXPECT_TRUE(statesOf(inputs) == before);
}

// --- Commutation with virtualize ---

// The real vertex of g at p, the real edge of g between the vertices at a and b (-1 for none).
int vertexAt(const Geom& g, const DVec3& p) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    for (int v = 0; v < g.getNumVtx(); ++v)
        if (std::abs(c(0, v) - p.x) + std::abs(c(1, v) - p.y) + std::abs(c(2, v) - p.z) < 1e-9) return v;
    return -1;
}
int edgeAt(const Geom& g, const DVec3& a, const DVec3& b) {
    const int va = vertexAt(g, a), vb = vertexAt(g, b);
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    // The direction of the edge does not matter. If several edges join the same two vertices, the
    // first one is answered.
    for (int e = 0; e < g.getNumEdg(); ++e)
        if ((ev(0, e) == va && ev(1, e) == vb) || (ev(0, e) == vb && ev(1, e) == va)) return e;
    return -1;
}

// United with a block that touches none of their non-plain entities, the fixtures compose into
// the partition that virtualize gives on the real result with their lists carried over.
TEST_F(VirtualCsgDispatch, CompositionCommutesWithVirtualize) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom>()> input;
        DVec3 lo, size;  // of the block
        // Writes the lists that produce the fixture into options for virtualize, in the numbering
        // of the real result. The entities are found by position, since the operation may have
        // renumbered them.
        std::function<void(const Geom&, qnbase::Prop&)> carry;
    };
    // The blocks reach the boxes from below at z = 0 and the long block at its far end, away from
    // the entities treated: the split top at z = 1, the vertex at (3, 0, 0) and the short edge at
    // the top front.
    const Case cases[] = {
        {"split top, ignoedg and ignovtx", [] { return csgtest::splitTopBox(); }, DVec3(0.25, 0.25, -1),
         DVec3(0.5, 0.5, 1),
         [](const Geom& real, qnbase::Prop& p) {
             p.init("ignoedg", VecInt{edgeAt(real, DVec3(0.5, 0, 1), DVec3(0.5, 1, 1))});
             p.init("ignovtx", VecInt{vertexAt(real, DVec3(0.5, 0, 1)), vertexAt(real, DVec3(0.5, 1, 1))});
         }},
        {"long edge, ignovtx", [] { return csgtest::longEdgeVtxBlock(); }, DVec3(2, 0.25, 1), DVec3(2, 0.5, 1),
         [](const Geom& real, qnbase::Prop& p) { p.init("ignovtx", VecInt{vertexAt(real, DVec3(3, 0, 0))}); }},
        {"collapsed edge, colledg", [] { return csgtest::collapsedEdgeBox(); }, DVec3(0.25, 0.25, -1),
         DVec3(0.5, 0.5, 1),
         [](const Geom& real, qnbase::Prop& p) {
             p.init("colledg", VecInt{edgeAt(real, DVec3(0.999, 0, 1), DVec3(1, 0, 1))});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Geom>> inputs{c.input(), csgtest::block(c.lo, c.size)};
        qnbase::Prop options, outputs;
        std::shared_ptr<Geom> r;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        const auto real = std::dynamic_pointer_cast<Geom3Real>(geomvirtual_cast(*r).geomRealPtr());
        ASSERT_TRUE(real);
        qnbase::Prop carried;
        c.carry(*real, carried);
        for (const char* key : {"ignoedg", "ignovtx", "colledg"}) {
            if (!carried.got(key)) continue;
            // A position without an entity gives -1. Caught here, it points at the case table and
            // not at virtualize.
            for (int i : carried.getVectorInt(key)) ASSERT_NE(i, -1) << key;
        }
        // Laid over the same real geometry as the composed result, so the partitions can be
        // compared directly, without matching real numbers first.
        auto reference = virtualtest::virtualOver(real);
        qnbase::Prop refOut;
        ASSERT_EQ(keyOf([&] { geomvirtual_cast(*reference).virtualizeVirtual(carried, refOut); }, &file, &detail), "")
            << file << ": " << detail;
        EXPECT_EQ(partitionOf(*r), partitionOf(*reference));
    }
}

} // namespace
