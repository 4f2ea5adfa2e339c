// Tests of DERenderObject and DEVertex: change reports, adjacency, copies and moves, parts and
// boxes.
#include "derenderobject.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawedittestutil.h"

namespace {

using qnvec::DVec2;

// A render object that records the parts reported to it.
class RecordingObject : public DERenderObject {
public:
    explicit RecordingObject(int id) : DERenderObject(id, CurveObject, true) {}
    // Mutable because addChangedEntityToDEM is const. The pointers are not owned and point into
    // this object's own parts.
    mutable std::vector<const DESketchPart*> reported;

    void addVertex(double x, double y) {
        // The current count serves as the new vertex's index, so indices run 0, 1, 2 in the order
        // of the calls. The vertex is bound to this object and reports its changes here.
        appendDrawVertex(DEVertex(*this, getNumberOfDrawVertices(), x, y, false, true, true, false, false, false));
    }
    // This hook and the four id mappings below do nothing and leave the output lists as they are;
    // these tests need only the reports.
    void setupVtxToEdgAdj() override {}
    void drawVertexIDToGeomVertices(int, qnvec::Vector<int>&) const override {}
    void drawEdgeIDToGeomEdges(int, qnvec::Vector<int>&) const override {}
    void geomVertexToDrawVertexIDs(int, qnvec::Vector<int>&) const override {}
    void geomEdgeToDrawEdgeIDs(int, qnvec::Vector<int>&) const override {}
    // Stores every call without removing duplicates, so the size of the list is the number of
    // reports.
    void addChangedEntityToDEM(DESketchPart* part) const override { reported.push_back(part); }
    bool allowsVertexXYSnapping() const override { return true; }
};

TEST(DEVertex, SetPosReportsRealMovesOnce) {
    struct Case {
        const char* name;
        DVec2 start;
        DVec2 move;
        int reports;
    };
    // Doubles near 1000 are about 1.1e-13 apart, so 1000 + 1e-12 really is another number and only
    // a tolerance can make it no change. The tolerance shrinks with the coordinates: at the origin
    // even 1e-100 counts.
    const Case cases[] = {{"1e-12 at 1000 is no change", {1000, 0}, {1000 + 1e-12, 0}, 0},
                          {"1e-6 at 1000 is a change", {1000, 0}, {1000, 1e-6}, 1},
                          {"any move at the origin", {0, 0}, {1e-100, 0}, 1},
                          {"no move", {3, 4}, {3, 4}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingObject o(1);
        o.addVertex(c.start.x, c.start.y);
        DEVertex& v = o.getDrawVertex(0);
        v.setPos(c.move);
        // Compared exactly: the new position is stored even when the move is too small to be
        // reported.
        EXPECT_EQ(v.getCoord().x, c.move.x);
        EXPECT_EQ(v.getCoord().y, c.move.y);
        EXPECT_EQ(static_cast<int>(o.reported.size()), c.reports);
        EXPECT_EQ(v.isChanged(), c.reports == 1);
    }
}

TEST(DEVertex, ChangedVertexIsReportedAgainOnlyAfterClear) {
    RecordingObject o(1);
    o.addVertex(1000, 0);
    DEVertex& v = o.getDrawVertex(0);
    v.setPos({1001, 0});
    // A real move, but the vertex is already flagged as changed, so the count stays at 1 until
    // clearChanged.
    v.setPos({1002, 0});
    EXPECT_EQ(o.reported.size(), 1u);
    v.clearChanged();
    v.setPos({1003, 0});
    ASSERT_EQ(o.reported.size(), 2u);
    // The report carries the address of the vertex itself, not of a copy.
    EXPECT_EQ(o.reported[1], &v);
}

TEST(DEVertex, AdjacencyKeepsOrderAndGrowsPastTwo) {
    RecordingObject o(1);
    o.addVertex(0, 0);
    DEVertex& v = o.getDrawVertex(0);
    v.addAdjEdge(4);
    // The same edge is added twice on purpose: duplicates are kept, as a closed edge would need
    // for its two ends.
    v.addAdjEdge(4);
    EXPECT_EQ(v.getAdjEdges().capacity(), 2);
    // The third entry no longer fits into the first two places, and the capacity doubles to 4
    // without losing the order.
    v.addAdjEdge(1);
    EXPECT_EQ(v.getAdjEdges().capacity(), 4);
    EXPECT_EQ(std::vector<int>(v.getAdjEdges().begin(), v.getAdjEdges().end()), (std::vector<int>{4, 4, 1}));
    // Copied after the growth, so the copy has to take over the enlarged list and not just two
    // entries.
    const DEVertex copy(v);
    EXPECT_EQ(std::vector<int>(copy.getAdjEdges().begin(), copy.getAdjEdges().end()), (std::vector<int>{4, 4, 1}));
}

TEST(DEVertex, RendersItsPointAndADegenerateBox) {
    RecordingObject o(1);
    o.addVertex(1.5, -2);
    detest::PointCollector c;
    o.getDrawVertex(0).fillRenderVertices(c);
    ASSERT_EQ(c.points.size(), 1u);
    EXPECT_EQ(c.points[0].x, 1.5);
    // The box of a single point has equal minimum and maximum, and still has to count as valid.
    const DEBoundingBox b = o.getDrawVertex(0).getBoundingBox();
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.getMinX(), 1.5);
    EXPECT_EQ(b.getMaxY(), -2);
}

// The local object may be moved on return, so even this helper relies on the vertices being
// pointed at the new object.
RecordingObject twoVertices() {
    RecordingObject o(1);
    o.addVertex(0, 0);
    o.addVertex(1, 1);
    return o;
}

// Copies and moves re-point the vertices: a change in the new object is reported to it.
TEST(DERenderObject, CopiesAndMovesRepointTheirVertices) {
    // The source must start without reports. The lambda returns void, which the ASSERT inside it
    // requires.
    auto check = [](RecordingObject& source, RecordingObject& target) {
        ASSERT_EQ(target.getNumberOfDrawVertices(), 2);
        // Compares addresses: a vertex still bound to the source would report its changes there.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(&target.getDrawVertex(i).getObject(), &target);
        target.getDrawVertex(1).setPos({50, 50});
        EXPECT_EQ(target.reported.size(), 1u);
        EXPECT_TRUE(source.reported.empty());
    };
    {
        SCOPED_TRACE("copy constructor");
        RecordingObject a = twoVertices();
        RecordingObject b(a);
        check(a, b);
    }
    {
        SCOPED_TRACE("copy assignment");
        RecordingObject a = twoVertices();
        // The target starts with another id and no vertices, so both vertices found by the check
        // come from the assignment.
        RecordingObject b(2);
        b = a;
        check(a, b);
    }
    {
        SCOPED_TRACE("move constructor");
        RecordingObject a = twoVertices();
        RecordingObject b(std::move(a));
        check(a, b);
    }
    {
        SCOPED_TRACE("move assignment");
        RecordingObject a = twoVertices();
        RecordingObject b(2);
        b = std::move(a);
        check(a, b);
    }
}

TEST(DERenderObject, PartsRunOverVerticesThenEdges) {
    detest::Managers m;
    detest::PolylineFeature f(m.impl, 1);
    FreeDERenderObject o(f, 5, true);
    o.createDrawVertex(0, false, true, true);
    o.createDrawVertex(1, false, true, true);
    o.createDrawEdge(0, false, true, true);
    EXPECT_EQ(o.getNumberOfParts(), 3);
    EXPECT_EQ(&o.getPart(1), &o.getDrawVertex(1));
    // Part numbers go on after the vertices: with two vertices, part 2 is edge 0.
    EXPECT_EQ(&o.getPart(2), &o.getDrawEdge(0));
}

TEST(DERenderObject, BoxJoinsVerticesAndStoredEdgeBoxes) {
    detest::Managers m;
    detest::PolylineFeature f(m.impl, 1);
    FreeDERenderObject o(f, 5, true);
    for (int i = 0; i < 3; ++i) o.createDrawVertex(i, false, true, true);
    o.createDrawEdge(0, false, true, true);
    o.setVertexData(0, 1, 0);
    o.setVertexData(1, 0, 1);
    o.setVertexData(2, 2, 2);
    // A half circle about the origin through (1, 0) and (-1, 0) reaches y = 1 only at its top.
    o.setVertexData(1, -1, 0);
    o.setDataForCircularEdge(0, 0, 1, {0, 0}, 1, false);
    o.computeBoundingBox();
    const DEBoundingBox b = o.getBoundingBox();
    EXPECT_EQ(b.getMinX(), -1);
    EXPECT_EQ(b.getMaxX(), 2);
    // No vertex lies below y = 0, so -1 can come only from the box of the arc. Hence the
    // tolerance, while the limits set by vertices are compared exactly.
    EXPECT_NEAR(b.getMinY(), -1, 1e-3);
    // This limit and the maximum x come from vertex 2 at (2, 2), which is not an end of the edge.
    EXPECT_EQ(b.getMaxY(), 2);
}

}  // namespace
