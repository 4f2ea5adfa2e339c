// Tests of FreeDEGeneral: objects from generic representations, placeholders, fixed
// markings and the refusal of bad vertex ids.
#include "freedegeneral.h"

#include <gtest/gtest.h>

#include <numbers>

#include "catchexception.h"
#include "drawedittestutil.h"

namespace {

using qnutil::FreeDrawEditGenericRep;
using qnvec::DVec2;
using Reps = qnvec::Vector<FreeDrawEditGenericRep>;

// A triangle-like outline: a segment, a quarter arc, a spline and an edge of unknown kind.
FreeDrawEditGenericRep outline() {
    // The edges run around the upper half of the unit disc: the arc from (1, 0) to (0, 1), the
    // spline on to (-1, 0) and the segment back along the x axis. The tests change single fields
    // of this valid representation, so its vertex and edge numbers matter to them.
    FreeDrawEditGenericRep r;
    r.vertexCoords = {{1, 0}, {0, 1}, {-1, 0}};
    // The counts are stored next to the lists and must agree with them; the constructor refuses a
    // representation where they differ.
    r.numVertices = 3;
    FreeDrawEditGenericRep::Edge straight;
    straight.kind = 0;
    straight.startVertex = 2;
    straight.endVertex = 0;
    FreeDrawEditGenericRep::Edge arc;
    arc.kind = 1;
    arc.startVertex = 0;
    arc.endVertex = 1;
    arc.center = {0, 0};
    arc.radius = 1;
    arc.counterClockwise = true;
    FreeDrawEditGenericRep::Edge spline;
    spline.kind = 2;
    spline.startVertex = 1;
    spline.endVertex = 2;
    spline.startParam = 0;
    spline.endParam = 1;
    spline.degree = 2;
    // Three control points of degree 2 need 3 + 2 + 1 = 6 knots. With the middle weight cos 45
    // degrees, the corner (-1, 1) makes this an exact quarter circle.
    spline.knots = {0, 0, 0, 1, 1, 1};
    spline.controlPoints = {{0, 1}, {-1, 1}, {-1, 0}};
    spline.weights = {1, std::numbers::sqrt2 / 2, 1};
    FreeDrawEditGenericRep::Edge unknown;
    unknown.kind = 7;
    // -1 stands for an end without a vertex and is the only negative id accepted.
    unknown.startVertex = -1;
    unknown.endVertex = -1;
    r.edges = {straight, arc, spline, unknown};
    r.numEdges = 4;
    return r;
}

TEST(FreeDEGeneral, BuildsFixedObjectsWithPlaceholders) {
    detest::Managers m;
    // The id 0 turns the first representation into a placeholder, so the drawn object keeps index
    // 1 and does not move up to 0.
    FreeDEGeneral g(m.impl, 5, Reps{outline(), outline()}, {0, 3});
    g.updateBoundingBox();
    EXPECT_EQ(g.getNumObjects(), 2);
    EXPECT_EQ(g.getObjectByIndex(0), nullptr);
    EXPECT_EQ(g.getObjectIds(), (qnvec::Vector<int>{3}));
    const FreeDERenderObject& o = *g.getObjectByIndex(1);
    ASSERT_EQ(o.getNumberOfDrawVertices(), 3);
    ASSERT_EQ(o.getNumberOfDrawEdges(), 4);
    for (int i = 0; i < o.getNumberOfParts(); ++i) {
        SCOPED_TRACE(i);
        const DESketchPart& p = o.getPart(i);
        // The parts are fixed and cannot be dragged, but they must remain pickable.
        EXPECT_EQ(p.getMarking(), Unmarked | NotDraggable | Fixed);
        EXPECT_FALSE(p.isDraggable());
        EXPECT_TRUE(p.isPickable());
    }
    EXPECT_EQ(o.getDrawVertex(1).getCoord().y, 1);
    EXPECT_TRUE(o.getDrawEdge(0).isStraight());
    EXPECT_TRUE(o.getDrawEdge(1).isCircular());
    EXPECT_EQ(o.getDrawEdge(2).getCurveType(), FreeDEEdge::Spline);
    EXPECT_EQ(o.getDrawEdge(3).getCurveType(), FreeDEEdge::NoCurve);
    EXPECT_EQ(o.getDrawEdge(3).getNumberOfRenderVertices(), 0);
    // The rational quarter circle stays on the unit circle.
    DVec2 p, d;
    // The parameter is off the middle on purpose of the check: with a weight of 1 the point at 0.4
    // would be (-0.64, 0.84), whose norm is about 1.056.
    o.getDrawEdge(2).evalPosDir(0.4, p, d);
    EXPECT_NEAR(p.norm(), 1, 1e-12);
    const DEBoundingBox b = o.getBoundingBox();
    EXPECT_NEAR(b.getMinX(), -1, 1e-6);
    EXPECT_NEAR(b.getMaxY(), 1, 1e-6);
    // Exact, unlike the two bounds above: the lowest y comes from the segment on the x axis.
    EXPECT_EQ(b.getMinY(), 0);
}

TEST(FreeDEGeneral, NothingToDragMoveOrReport) {
    detest::Managers m;
    FreeDEGeneral g(m.impl, 5, Reps{outline()}, {1});
    EXPECT_EQ(g.getPropertiesStreamSize(), 0u);
    EXPECT_TRUE(g.writePropertyBlock().empty());
    // Snapping is refused for the vertex itself, while the general query for vertex snapping in x
    // and y still says yes.
    EXPECT_FALSE(g.allowSnapping(&g.getObjectByIndex(0)->getDrawVertex(0), false, false));
    EXPECT_TRUE(g.allowsVertexXYSnapping());
    MoveState state;
    g.addEntitiesToMove(0, {0}, {1}, state);
    // Nothing is registered for a move, so a call of moveObject breaks the contract and must raise
    // an internal error.
    EXPECT_TRUE(state.getEntries().empty());
    const qnbase::Exception e = expectException([&] { g.moveObject(0, {1, 1}); });
    EXPECT_EQ(e.getMessage(0), "Internal_error");
    EXPECT_EQ(e.getFile(0), "freedegeneral");
    // Missing ids count as placeholders.
    FreeDEGeneral short_(m.impl, 6, Reps{outline(), outline()}, {9});
    // The number of objects follows the representations, not the ids: two representations with one
    // id give one drawn object and one placeholder.
    EXPECT_EQ(short_.getNumObjects(), 2);
    EXPECT_EQ(short_.getObjectIds(), (qnvec::Vector<int>{9}));
}

TEST(FreeDEGeneral, RefusesInconsistentRepresentations) {
    struct Case {
        const char* name;
        // Changes one field of a valid representation. The lambdas capture nothing, so they
        // convert to this plain function pointer.
        void (*spoil)(FreeDrawEditGenericRep&);
        const char* detail;
    };
    // Valid vertex ids run from -1 to the count less one, so with three vertices 3 and -2 are the
    // nearest wrong values on either side. The details count representations and edges from 0.
    const Case cases[] = {
        {"start at the count", [](FreeDrawEditGenericRep& r) { r.edges[1].startVertex = 3; }, "representation 1, edge 1, start vertex"},
        {"end below -1", [](FreeDrawEditGenericRep& r) { r.edges[2].endVertex = -2; }, "representation 1, edge 2, end vertex"},
        {"vertex count", [](FreeDrawEditGenericRep& r) { r.numVertices = 4; }, "representation 1, vertex count"},
        {"edge count", [](FreeDrawEditGenericRep& r) { r.numEdges = 9; }, "representation 1, edge count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detest::Managers m;
        Reps reps{outline(), outline()};
        c.spoil(reps[1]);
        const qnbase::Exception e = expectException([&] { FreeDEGeneral(m.impl, 1, reps, {1, 3}); });
        EXPECT_EQ(e.getMessage(0), "Invalid_draw_edit_data");
        EXPECT_EQ(e.getDetail(0), c.detail);
        EXPECT_EQ(e.getFile(0), "freedegeneral");
        // The first representation is valid and has an id, so an empty result shows that all the
        // checks run before the first object is built.
        EXPECT_TRUE(detest::changedOf(m.impl).empty()) << "nothing built";
        // A placeholder's representation is not read.
        EXPECT_NO_THROW(FreeDEGeneral(m.impl, 1, reps, {1, 0}));
    }
}

TEST(FreeDEGeneral, SplineOfDegreeFourFailsWhenBounded) {
    detest::Managers m;
    FreeDrawEditGenericRep r = outline();
    r.edges[2].degree = 4;
    // Knots, control points and weights fit degree 4 (5 + 4 + 1 = 10 knots), so only the degree
    // itself can cause the failure. It comes up as an assertion already in the constructor, not as
    // the error for invalid data.
    r.edges[2].knots = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    r.edges[2].controlPoints.assign(5, DVec2(0, 1));
    r.edges[2].weights.assign(5, 1.0);
    const qnbase::Exception e = expectException([&] { FreeDEGeneral(m.impl, 1, Reps{r}, {1}); });
    EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
}

}  // namespace

namespace {

// Generic edges may end without a vertex (-1): the adjacency skips that end.
TEST(FreeDEGeneral, AdjacencySkipsEndsWithoutAVertex) {
    detest::Managers m;
    FreeDrawEditGenericRep r = outline();
    // Edge 0 now runs from vertex 2 to nowhere. Vertex 0 loses it and keeps only the arc, edge 1,
    // while vertex 2 still has it through its start. Edge 3 has no vertex at either end and
    // appears in neither list.
    r.edges[0].endVertex = -1;
    FreeDEGeneral g(m.impl, 1, Reps{r}, {1});
    FreeDERenderObject& o = *g.getObjectByIndex(0);
    // Fills the adjacency lists that the lambda below reads from the vertices.
    o.setupVtxToEdgAdj();
    auto adj = [](const DEVertex& v) { return std::vector<int>(v.getAdjEdges().begin(), v.getAdjEdges().end()); };
    EXPECT_EQ(adj(o.getDrawVertex(0)), (std::vector<int>{1}));
    EXPECT_EQ(adj(o.getDrawVertex(2)), (std::vector<int>{0, 2}));
}

}  // namespace
