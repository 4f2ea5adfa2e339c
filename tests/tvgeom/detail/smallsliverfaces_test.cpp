// Tests of the small and sliver face steps: which faces the collapse step takes under its two
// switches, the faces it leaves (thin-domain sides, holes, edges without vertices, thin-wall
// ends), and the pieces the ignore step merges into a neighbour.
#include "removedetailsoperation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "automaticvirtualprocess.h"
#include "detail/occtmodels.h"
#include "detail/removedetailsstepsfixtures.h"
#include "exception.h"
#include "geom3virtual.h"
#include "prop.h"
#include "detail/removedetailsfixtures.h"
#include "runinfo.h"

namespace {

using namespace stepstest;
using detailtest::PlanarFace;
using detailtest::PlanarFaceBuilder;
using detailtest::PlanarSheetBuilder;
using detailtest::SheetSide;
using qngeom::RemoveDetailsCollapseSmallSliverFac;
using qngeom::RemoveDetailsIgnoreEdgSliverFac;

// One step of kind T run once at the iteration over real and geom with render data of its level.
struct StepRun {
    std::shared_ptr<AutomaticVirtualProcess> process;
    qnbase::Prop out;
    bool applied = false;
};

// renderFrom, when given, is the model whose render data stands in for geom's.
template <class T>
StepRun runStep(const std::shared_ptr<qntavrel::Tavrel3Part>& real, const std::shared_ptr<Geom3Virtual>& geom,
                Options o, int iteration, const std::vector<int>& thinSides = {},
                const PlanarFace* renderFrom = nullptr) {
    StepRun r;
    r.process = processOf(geom, std::move(o));
    const auto op = advanceTo<T>(*r.process, iteration);
    EXPECT_TRUE(op);
    if (!op) return r;
    auto rd = renderFrom ? renderOf(*renderFrom->real, *renderFrom->geom, op->getRenderLevel())
                         : renderOf(*real, *geom, op->getRenderLevel());
    r.process->setRenderDrawGeom(rd, op->getRenderLevel());
    r.process->setSliverFacThinDom(thinSides);
    r.applied = op->apply(*r.process, *geom, r.out);
    return r;
}

// The record's input list, 1-based.
std::vector<int> input(const qnbase::Prop& out) {
    const qnbase::Vec2Int e = out.getVector2Int("VirtOpSelectionEntities");
    return e.empty() ? std::vector<int>() : std::vector<int>(e[0].begin(), e[0].end());
}

// --- The collapse step ---

// The chamfer of chamferedBox(d) is 1 long and d sqrt 2 wide: at size 0.15 it is small for
// d = 0.01 (area 0.014 below 0.0225) and a sliver for d = 0.1. A small face is never tested
// as a sliver, so each switch alone takes only its own kind.
TEST(SmallSliverFacesCollapse, EachSwitchTakesItsOwnKind) {
    struct Case {
        double d;
        const char* option;
        bool collapsed;
    };
    const Case cases[] = {{0.01, "sliverfaces", false},
                          {0.01, "smallfaces", true},
                          {0.1, "sliverfaces", true},
                          {0.1, "smallfaces", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + " " + c.option);
        occtmodels::Model m = occtmodels::chamferedBox(c.d);
        ASSERT_EQ(m.geom->getNumFac(), 7);
        StepRun r = runStep<RemoveDetailsCollapseSmallSliverFac>(m.real, m.geom, Options(0.5, 0.2, {c.option}), 1);
        EXPECT_EQ(r.applied, c.collapsed);
        EXPECT_EQ(r.process->isAnyDetailFound(), c.collapsed);
        if (!c.collapsed) continue;
        EXPECT_EQ(r.out.getString("VirtOpName"), "CollapseFaces");
        EXPECT_EQ(r.out.getInt("hasError"), 0);
        EXPECT_EQ(input(r.out), std::vector<int>{7});
        EXPECT_EQ(m.geom->getNumFac(), 6);
        const auto rows = r.process->getRemovedDetailsInfo();
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ((*rows)[0], (std::vector<std::string>{"Collapsed_faces", "1"}));
    }
}

// The side faces of a thin domain are left to the thin-domain steps but count as found.
TEST(SmallSliverFacesCollapse, ThinDomainSidesStay) {
    occtmodels::Model m = occtmodels::chamferedBox(0.1);
    StepRun r = runStep<RemoveDetailsCollapseSmallSliverFac>(m.real, m.geom,
                                                            Options(0.5, 0.2, {"smallfaces", "sliverfaces"}), 1, {6});
    EXPECT_FALSE(r.applied);
    EXPECT_TRUE(r.process->isAnyDetailFound());
    EXPECT_FALSE(r.out.got("VirtOpName"));
    EXPECT_EQ(m.geom->getNumFac(), 7);
}

// The strip [0, 10] x [0, 0.3] with a round hole of radius 0.05 in its middle, bounded by a
// closed edge at one vertex or without one.
PlanarFace stripWithHole(bool holeVertex) {
    PlanarSheetBuilder b;
    const int a = b.vertex(DVec2(0, 0)), c = b.vertex(DVec2(10, 0)), d = b.vertex(DVec2(10, 0.3)),
              e = b.vertex(DVec2(0, 0.3));
    const int f = b.face(a, {{c}, {d}, {e}, {a}});
    b.hole(f, DVec2(5, 0.15), 0.05, holeVertex);
    return b.build();
}

// Faces the planner cannot take: two loops (a sliver with a hole, a ring) and boundaries with
// an edge without vertices (a sliver with such a hole, a disc) are not collapsed, nothing
// throws, and the detail counts as found.
TEST(SmallSliverFacesCollapse, FacesThePlannerCannotTakeAreFoundButStay) {
    struct Case {
        const char* name;
        PlanarFace face;
        double size;
    };
    Case cases[] = {{"sliver with a hole", stripWithHole(true), 0.4},
                    {"sliver with a vertex-less hole", stripWithHole(false), 0.4},
                    {"ring", detailtest::ring(), 1.5}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepRun r = runStep<RemoveDetailsCollapseSmallSliverFac>(
            c.face.real, c.face.geom, Options(c.size, 0.2, {"smallfaces", "sliverfaces"}), 2);
        EXPECT_FALSE(r.applied);
        EXPECT_TRUE(r.process->isAnyDetailFound());
        EXPECT_EQ(c.face.geom->getNumFac(), 1);
    }
}

// The square [0, 4]^2 with a round hole of radius r about (2, 2) (edge 4, one vertex) and the
// disc filling it (face 1).
PlanarFace squareWithDisc(double r) {
    PlanarFace square = stepstest::squareWithRoundHole(r);
    Part3Table t = square.real->table();
    Part3Table::Face disc = t.faces[0];
    disc.edges = {{4, 1}};
    disc.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 2 - r,
                                                           2 + r, 2 - r, 2 + r);
    disc.parBox = {2 - r, 2 + r, 2 - r, 2 + r};
    disc.vertexParams = {{4, 2 + r, 2}};
    t.faces.push_back(disc);
    PlanarFace out;
    out.real = std::make_shared<qntavrel::Tavrel3Part>(t);
    out.geom = detailtest::identityGeom(out.real);
    return out;
}

// A small disc bounded by one closed edge at one vertex is a candidate like any one-loop face:
// it is found and handed to the collapse, which takes it to its vertex or, as the virtual
// geometry does for a disc today, reports nothing collapsed (no record, geometry unchanged).
TEST(SmallSliverFacesCollapse, OneVertexDiscIsACandidate) {
    PlanarFace s = squareWithDisc(0.2);
    ASSERT_EQ(s.geom->getNumFac(), 2);
    StepRun r = runStep<RemoveDetailsCollapseSmallSliverFac>(s.real, s.geom, Options(0.5, 0.2, {"smallfaces"}), 2);
    EXPECT_TRUE(r.process->isAnyDetailFound());
    if (r.applied) {
        EXPECT_EQ(r.out.getString("VirtOpName"), "CollapseFaces");
        EXPECT_EQ(input(r.out), std::vector<int>{2});
        if (r.out.getInt("hasError") == 0) EXPECT_EQ(s.geom->getNumFac(), 1);
    } else {
        EXPECT_FALSE(r.out.got("VirtOpName"));
        EXPECT_EQ(s.geom->getNumFac(), 2);
    }
}

// The top of a fin 0.05 wide and 1 high is the end face of a thin wall exactly when each long
// side folds away by at least 60 degrees and both by at least 162.
TEST(SmallSliverFacesCollapse, ThinWallEndsStay) {
    struct Case {
        double phi0, phi1;
        bool kept;
    };
    const Case cases[] = {{90, 90, true}, {70, 95, true}, {80, 80, false}, {55, 110, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.phi0) + " " + std::to_string(c.phi1));
        Model m = identityOver(detailtest::fin(0.05, 1.0, c.phi0, c.phi1));
        EXPECT_EQ(RemoveDetailsCollapseSmallSliverFac::keepSliverFace(*m.geom, 4, {}, 0.15), c.kept);
        StepRun r = runStep<RemoveDetailsCollapseSmallSliverFac>(m.real, m.geom, Options(0.5, 0.2, {"sliverfaces"}), 1);
        // Every candidate kept: nothing was left undone.
        EXPECT_EQ(r.process->isAnyDetailFound(), !c.kept);
        const std::vector<int> collapsed = r.applied ? input(r.out) : std::vector<int>();
        EXPECT_EQ(std::set<int>(collapsed.begin(), collapsed.end()).count(5) != 0, !c.kept);
    }
    // A neighbour already planned for collapse cannot close the wall.
    Model m = identityOver(detailtest::fin(0.05, 1.0, 90, 90));
    EXPECT_FALSE(RemoveDetailsCollapseSmallSliverFac::keepSliverFace(*m.geom, 4, {2, 3, 5}, 0.15));
}

TEST(SmallSliverFacesCollapse, BothSwitchesOffIsAnInternalError) {
    occtmodels::Model m = occtmodels::chamferedBox(0.1);
    const auto p = processOf(m.geom, Options(0.5, 0.2, {"shortedges"}));
    (void)p->getNextOperation();
    qnbase::Prop out;
    try {
        RemoveDetailsCollapseSmallSliverFac().apply(*p, *m.geom, out);
        FAIL() << "no failure";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "removedetailsoperation");
    }
}

// --- The ignore step ---

// A sliver face below a wide face sharing one long side, given by the sliver's corners
// (counter-clockwise from (0, 0) along the bottom; the last two are the shared side's ends).
// Face 0 is the sliver, face 1 the wide face; shared is the edge between them.
struct SliverBesideFace {
    PlanarFace sheet;
    int shared = -1;
};

SliverBesideFace sliverBeside(const std::vector<DVec2>& sliver, DVec2 far1, DVec2 far0) {
    PlanarSheetBuilder b;
    std::vector<int> v;
    for (const DVec2& p : sliver) v.push_back(b.vertex(p));
    const int n = static_cast<int>(v.size());
    std::vector<SheetSide> sides;
    for (int k = 1; k <= n; ++k) sides.emplace_back(v[static_cast<std::size_t>(k % n)]);
    b.face(v[0], sides);
    const int p1 = b.vertex(far1), p0 = b.vertex(far0);
    const int a = v[static_cast<std::size_t>(n - 2)], c = v[static_cast<std::size_t>(n - 1)];
    b.face(c, {{a}, {p1}, {p0}, {c}});
    SliverBesideFace out;
    out.sheet = b.build();
    out.shared = n - 2;
    return out;
}

// The thin triangle (0, 0), (10, 0), apex with the wide face across its side from (10, 0) to
// the apex (edge 1), its second longest piece.
SliverBesideFace triangleBeside(DVec2 apex) {
    PlanarSheetBuilder b;
    const int a = b.vertex({0, 0}), c = b.vertex({10, 0}), top = b.vertex(apex), far = b.vertex({10, 3});
    b.face(a, {{c}, {top}, {a}});
    b.face(c, {{far}, {top}, {c}});
    SliverBesideFace out;
    out.sheet = b.build();
    out.shared = 1;
    return out;
}

// Which pieces the ignore step gives up: the longest when it can go; else the second longest,
// unless a three-piece sliver's shortest piece exceeds half its longest.
TEST(SmallSliverFacesIgnore, LongestThenSecondLongestPiece) {
    struct Case {
        const char* name;
        SliverBesideFace s;
        bool ignored;
    };
    Case cases[] = {
        {"shared side longest", sliverBeside({{0, 0}, {10, 0}, {10.02, 0.05}, {-0.02, 0.05}}, {10, 3}, {0, 3}), true},
        {"shared side second longest", sliverBeside({{0, 0}, {10, 0}, {9.98, 0.05}, {0.02, 0.05}}, {10, 3}, {0, 3}),
         true},
        {"triangle, shortest below half", triangleBeside({4.9, 0.6}), true},
        {"triangle, shortest above half", triangleBeside({5, 0.6}), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepRun r = runStep<RemoveDetailsIgnoreEdgSliverFac>(c.s.sheet.real, c.s.sheet.geom,
                                                             Options(0.5, 0.2, {"sliverfaces"}), 2);
        EXPECT_TRUE(r.process->isAnyDetailFound());
        EXPECT_EQ(r.applied, c.ignored);
        if (!c.ignored) continue;
        EXPECT_EQ(r.out.getString("VirtOpName"), "IgnoreEdges");
        EXPECT_EQ(r.out.getInt("hasError"), 0);
        EXPECT_EQ(input(r.out), std::vector<int>{c.s.shared + 1});
        EXPECT_EQ(c.s.sheet.geom->getNumFac(), 1);
    }
}

// The chamfer meets the box faces at 45 degrees: above the angle tolerance its edges stay,
// below it one long side goes.
TEST(SmallSliverFacesIgnore, FaceAngleAboveTheToleranceKeepsTheEdges) {
    for (double tol : {0.2, 3.0}) {
        SCOPED_TRACE(tol);
        occtmodels::Model m = occtmodels::chamferedBox(0.1);
        StepRun r = runStep<RemoveDetailsIgnoreEdgSliverFac>(m.real, m.geom, Options(0.5, tol, {"sliverfaces"}), 1);
        EXPECT_TRUE(r.process->isAnyDetailFound());
        EXPECT_EQ(r.applied, tol > 1);
        if (r.applied) {
            EXPECT_EQ(input(r.out).size(), 1u);
            EXPECT_EQ(m.geom->getNumFac(), 6);
        }
    }
}

// The ring 0.05 wide between circles of radius 1 and 1.05 (four arcs each: edges 0 to 3 outer,
// 4 to 7 inner), cut open by a slit edge (8, inside the face) from (1, 0) to (1.05, 0), around
// the disc of radius 1 (face 1). The ring's pieces are its two loops and the slit; the outer
// loop has no neighbour and the slit is far the shortest, so the inner circle goes.
PlanarFace slitRingAroundDisc(bool slit) {
    PlanarFaceBuilder builder;
    builder.loop(detailtest::arcs({0, 0}, 1.05, 4)).loop(detailtest::arcs({0, 0}, 1, 4));
    if (slit) builder.bridge({1, 0}, {1.05, 0});
    PlanarFace ring = builder.build();
    Part3Table t = ring.real->table();
    Part3Table::Face disc = t.faces[0];
    disc.edges = {{4, 1}, {5, 1}, {6, 1}, {7, 1}};
    disc.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -1.0, 1.0,
                                                           -1.0, 1.0);
    disc.parBox = {-1.0, 1.0, -1.0, 1.0};
    disc.vertexParams.clear();
    for (int v = 4; v < 8; ++v) {
        const DVec3& p = t.vertices[static_cast<std::size_t>(v)].point;
        disc.vertexParams.push_back({v, p.x, p.y});
    }
    t.faces.push_back(disc);
    PlanarFace out;
    out.real = std::make_shared<qntavrel::Tavrel3Part>(t);
    out.geom = detailtest::identityGeom(out.real);
    return out;
}

TEST(SmallSliverFacesIgnore, RingWithSlitHasThreePieces) {
    {
        SCOPED_TRACE("with the slit");
        // The kernel renders no face with an edge inside it: the same faces without the slit
        // stand in for the render data.
        PlanarFace s = slitRingAroundDisc(true);
        const PlanarFace unslit = slitRingAroundDisc(false);
        ASSERT_EQ(s.geom->getNumEdg(), 9);
        StepRun r = runStep<RemoveDetailsIgnoreEdgSliverFac>(s.real, s.geom, Options(0.5, 0.2, {"sliverfaces"}), 1, {},
                                                             &unslit);
        EXPECT_TRUE(r.process->isAnyDetailFound());
        ASSERT_TRUE(r.applied);
        EXPECT_EQ(r.out.getString("VirtOpName"), "IgnoreEdges");
        EXPECT_EQ(input(r.out), (std::vector<int>{5, 6, 7, 8}));
    }
    {
        // Two loops and nothing joining them: no ring face, no sliver of this step.
        SCOPED_TRACE("without the slit");
        PlanarFace s = slitRingAroundDisc(false);
        StepRun r = runStep<RemoveDetailsIgnoreEdgSliverFac>(s.real, s.geom, Options(0.5, 0.2, {"sliverfaces"}), 1);
        EXPECT_FALSE(r.applied);
        EXPECT_FALSE(r.process->isAnyDetailFound());
    }
    {
        // An edge without vertices leaves the face out, found.
        SCOPED_TRACE("vertex-less hole");
        PlanarFace s = stripWithHole(false);
        StepRun r = runStep<RemoveDetailsIgnoreEdgSliverFac>(s.real, s.geom, Options(0.4, 0.2, {"sliverfaces"}), 2);
        EXPECT_FALSE(r.applied);
        EXPECT_TRUE(r.process->isAnyDetailFound());
    }
}

// --- Seeds of the remove-details fuzz target ---

// The seed running the process with every switch on over the chamfered bracket (geometry byte
// 3, sizes 0, 0.5 and 0.1875 as the target reads them, no selection), then the driver's calls,
// each after the render data of the level it asks for, as the target's script encodes them.
TEST(SmallSliverFacesSeeds, WriteBracketSeeds) {
    const char* dir = std::getenv("TV_WRITE_FUZZ_SEEDS");
    if (!dir) GTEST_SKIP() << "TV_WRITE_FUZZ_SEEDS is not set";
    const std::shared_ptr<Geom3Virtual> g = removedetailstest::identityOver(removedetailstest::bracketLikeTable());
    std::vector<std::uint8_t> bytes{3, 0x3f, 0, 3, 0x83, 0};
    qnbase::Prop options;
    for (const char* name : {"shortedges", "smallfaces", "sliverfaces", "contvertices", "narrowfaceregions", "thindomains"})
        options.initString(name, "on");
    options.setDouble("maxrelsize", 0.0);
    options.setDouble("maxabssize", 0.5);
    options.setDouble("contangletol", (0x83 - 128) / 16.0);
    qngeom::initializeGeom();
    const auto process = AutomaticVirtualProcess::createProcess(*g, g, options);
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, true);
    qnbase::Prop input;
    input.init("virtopprocess", process);
    const int levels[4] = {-1, 0, 5, 13};
    while (bytes.size() < 6 + 24) {
        const int level = process->getNextRenderLevel();
        if (level != -1) {
            int index = 0;
            while (levels[index] != level) ++index;
            bytes.push_back(static_cast<std::uint8_t>(index << 2));
            // The target's render data: the real geometry's at level 0, carried over.
            std::shared_ptr<qndatacarrier::RenderDrawGeom3D> real, rd;
            g->getGeomReal()->generateRenderDrawGeom(real, false, {}, 0);
            g->getGeomReal()->generateRenderDrawGeom(rd, false, {}, 0);
            g->updateRenderVirtual(*real, false, *rd);
            process->setRenderDrawGeom(rd, level);
        }
        bytes.push_back(2);
        qnbase::Prop out;
        g->automaticVirtualProcessing(input, out, info);
        if (out.getInt("VirtOpContinue") != 1) break;
    }
    std::ofstream file(std::string(dir) + "/removedetails/all_on_bracket", std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace
