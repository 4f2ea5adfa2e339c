// Tests of the free polygon: blocks against Python's struct, refused blocks, parts of open
// and closed chains, vertex and edge drags, degenerate steps, moves and the manager's report.
#include "freedepolygon.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::blockOf;
using detest::Packed;
using detest::part;
using qnvec::DVec2;

// Packs the inbound block, with the closed flag ahead of the count. The outbound block starts
// directly with the count.
std::vector<unsigned char> polygonBlock(int closed, const std::vector<DVec2>& points) {
    Packed p;
    p.i(closed).i(static_cast<int>(points.size()));
    for (const DVec2& q : points) p.d(q.x).d(q.y);
    return p.bytes;
}

std::vector<double> flat(const std::vector<DVec2>& points) {
    std::vector<double> v;
    for (const DVec2& p : points) v.insert(v.end(), {p.x, p.y});
    return v;
}

TEST(FreeDEPolygon, BlocksInAndOutMatchPythonStruct) {
    // The list is closed but does not repeat its first point. Reading must not append one: the
    // block written back still has five points, 4 + 80 = 84 bytes. The very small and very large
    // coordinates have to come through bit for bit.
    const std::vector<DVec2> five = {{0, 0}, {1.5, -2}, {3, 0.25}, {1e-300, 7}, {-4, 1e10}};
    std::vector<double> in = {1, 5};
    for (double v : flat(five)) in.push_back(v);
    std::vector<double> out = {5};
    for (double v : flat(five)) out.push_back(v);
    const auto inbound = detest::pyStruct("ii10d", in);
    const auto outbound = detest::pyStruct("i10d", out);
    // Ties the local packing helper to Python's layout, so the other tests can rely on
    // polygonBlock without calling Python.
    ASSERT_EQ(inbound, polygonBlock(1, five));
    ASSERT_EQ(outbound.size(), 84u);

    Managers m;
    FreeDEPolygon f(m.impl, 1);
    detest::buildFeature(f, inbound, {1});
    EXPECT_EQ(f.isClosed(), 1);
    EXPECT_EQ(f.getPropertiesStreamSize(), 84u);
    EXPECT_EQ(blockOf(f), outbound);
    detest::expectPrefixesFail<FreeDEPolygon>(inbound);
}

// The feature first holds three good points, then reads a bad block. The check on the count must
// come before the stored points are touched, because all three have to be there afterwards.
TEST(FreeDEPolygon, RefusedBlocksKeepThePoints) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        const char* count;
    };
    auto huge = polygonBlock(0, {{0, 0}, {1, 1}});
    // Bytes 4 to 7 are the count, lowest byte first, so this writes 0x10000000 = 268435456.
    // Multiplied by 16 bytes per point that is exactly 2^32, which would wrap to zero in 32-bit
    // arithmetic and appear to fit.
    huge[4] = 0, huge[5] = 0, huge[6] = 0, huge[7] = 0x10;
    auto pastTheEnd = polygonBlock(0, {{0, 0}, {1, 1}});
    // Raises the count from 2 to 3 while the coordinates of two points follow: 48 bytes are asked
    // for and 32 are left.
    pastTheEnd[4] = 3;
    // Two points are enough for a closed chain if they differ, as the parts test shows. If they
    // coincide, the second is the repeated first and one real point remains, which is refused.
    const Case cases[] = {
        {"no points", polygonBlock(0, {}), "0"},
        {"one point", polygonBlock(0, {{1, 1}}), "1"},
        {"closed, two coinciding points", polygonBlock(1, {{1, 1}, {1, 1}}), "2"},
        {"negative count", Packed().i(0).i(-1).bytes, "-1"},
        {"huge count", huge, "268435456"},
        {"one point past the end", pastTheEnd, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEPolygon f(m.impl, 1);
        detest::expectRereadFails(f, polygonBlock(0, {{5, 5}, {6, 6}, {7, 5}}), c.block, c.count);
        EXPECT_EQ(f.getPoints().size(), 3u);
    }
}

TEST(FreeDEPolygon, PartsOfOpenAndClosedChains) {
    const DVec2 a(0, 0), b(2, 0), d(1, 2);
    struct Case {
        const char* name;
        int closed;
        std::vector<DVec2> points;
        int vertices;
        std::vector<std::pair<int, int>> edges;
    };
    // A closed chain drops the vertex of a last point that repeats the first, and its last edge
    // returns to vertex 0 whether or not the list repeats it. With two vertices the returning edge
    // would lie on the first, so there is one edge. An open chain keeps a vertex for each point,
    // even when its ends coincide.
    const Case cases[] = {
        {"closed A B D A", 1, {a, b, d, a}, 3, {{0, 1}, {1, 2}, {2, 0}}},
        {"closed A B D", 1, {a, b, d}, 3, {{0, 1}, {1, 2}, {2, 0}}},
        {"open A B D", 0, {a, b, d}, 3, {{0, 1}, {1, 2}}},
        {"open A B D A", 0, {a, b, d, a}, 4, {{0, 1}, {1, 2}, {2, 3}}},
        {"closed A B", 1, {a, b}, 2, {{0, 1}}},
        {"closed A B A", 1, {a, b, a}, 2, {{0, 1}}},
        // The ends are compared within 1e-10 before the object exists.
        {"closed, ends 1e-11 apart", 1, {a, b, d, {1e-11, 0}}, 3, {{0, 1}, {1, 2}, {2, 0}}},
        {"closed, ends 1e-9 apart", 1, {a, b, {1e-9, 0}}, 3, {{0, 1}, {1, 2}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEPolygon f(m.impl, 1);
        detest::buildFeature(f, polygonBlock(c.closed, c.points), {3});
        const FreeDERenderObject* o = f.getObjectByIndex(0);
        ASSERT_EQ(o->getNumberOfDrawVertices(), c.vertices);
        ASSERT_EQ(o->getNumberOfDrawEdges(), static_cast<int>(c.edges.size()));
        EXPECT_EQ(o->getPrimaryEdgeCount(), o->getNumberOfDrawEdges());
        // Vertices follow the list order. A repeated last point is left out of the comparison
        // because it has no vertex.
        for (int v = 0; v < c.vertices; ++v) detest::expectPoint(o->getDrawVertex(v).getCoord(), c.points[v]);
        for (std::size_t e = 0; e < c.edges.size(); ++e) {
            EXPECT_EQ(o->getDrawEdge(static_cast<int>(e)).getStartVertex(), c.edges[e].first);
            EXPECT_EQ(o->getDrawEdge(static_cast<int>(e)).getEndVertex(), c.edges[e].second);
            EXPECT_TRUE(o->getDrawEdge(static_cast<int>(e)).isStraight());
        }
        EXPECT_EQ(f.getStartVertex(), &o->getDrawVertex(0));
        // On a closed chain the end vertex is the last one drawn, not vertex 0. The original end
        // coordinate below differs: there a closed chain answers with its first point.
        EXPECT_EQ(f.getEndVertex(), &o->getDrawVertex(c.vertices - 1));
        f.setPropertiesPreTransformation();
        detest::expectPoint(f.getOrigStartVertexCoord(), c.points.front());
        detest::expectPoint(f.getOrigEndVertexCoord(), c.closed ? c.points.front() : c.points.back());
        // The size counts the stored points, so a repeated last point is still written although it
        // has no vertex.
        EXPECT_EQ(f.getPropertiesStreamSize(), 4 + 16 * c.points.size());
    }

    Managers m;
    FreeDEPolygon placeholder(m.impl, 1);
    detest::buildFeature(placeholder, polygonBlock(0, {a, b}), {0});
    EXPECT_EQ(placeholder.getNumObjects(), 1);
    EXPECT_EQ(placeholder.getObjectByIndex(0), nullptr);
    EXPECT_EQ(placeholder.getStartVertex(), nullptr);
}

TEST(FreeDEPolygon, DragTable) {
    // The flag edge says whether id numbers an edge or a vertex. The pointer is where the drag
    // ends and start is where it began.
    struct Case {
        const char* name;
        int closed;
        std::vector<DVec2> points;
        bool edge;
        int id;
        DVec2 start, pointer;
        std::vector<DVec2> after;
    };
    // A dragged edge keeps its direction, and its ends slide along the lines of the neighbouring
    // edges. In the slanted case the edge moves to y = 3: the line y = x gives (3, 3) and x + y =
    // 4 gives (1, 3), so the ends may pass each other. In the triangle, y = 2x at y = -1 gives x =
    // -0.5. An end with no neighbour, or a parallel one, moves at right angles to the edge: (1, 1)
    // becomes (1, 2).
    const Case cases[] = {
        {"vertex of an open chain", 0, {{0, 0}, {1, 0}, {0, 0}}, false, 0, {0, 0}, {3, 4},
         {{3, 4}, {1, 0}, {0, 0}}},
        {"vertex 0 of a closed chain carries the repeated point", 1, {{0, 0}, {2, 0}, {1, 2}, {0, 0}}, false, 0,
         {0, 0}, {-1, -1}, {{-1, -1}, {2, 0}, {1, 2}, {-1, -1}}},
        {"middle edge between slanted neighbours", 0, {{0, 0}, {1, 1}, {3, 1}, {4, 0}}, true, 1, {2, 1}, {2, 3},
         {{0, 0}, {3, 3}, {1, 3}, {4, 0}}},
        {"middle edge between perpendicular neighbours", 0, {{0, 0}, {0, 1}, {2, 1}, {2, 0}}, true, 1, {1, 1},
         {1.5, 3}, {{0, 0}, {0, 3}, {2, 3}, {2, 0}}},
        {"middle edge after a parallel neighbour", 0, {{-1, 1}, {1, 1}, {3, 1}, {4, 0}}, true, 1, {2, 1}, {2, 2},
         {{-1, 1}, {1, 2}, {2, 2}, {4, 0}}},
        {"first edge of an open chain", 0, {{0, 0}, {2, 0}, {2, 2}}, true, 0, {1, 0}, {5, -1},
         {{0, -1}, {2, -1}, {2, 2}}},
        {"last edge of an open chain", 0, {{0, 0}, {2, 0}, {2, 2}}, true, 1, {2, 1}, {3, 7},
         {{0, 0}, {3, 0}, {3, 2}}},
        {"closing edge of a triangle", 1, {{0, 0}, {2, 0}, {1, 2}, {0, 0}}, true, 0, {1, 0}, {1, -1},
         {{-0.5, -1}, {2.5, -1}, {1, 2}, {-0.5, -1}}},
        {"single edge follows the grabbed foot", 0, {{0, 0}, {2, 0}}, true, 0, {1, 0.5}, {1.5, 2},
         {{0.5, 2}, {2.5, 2}}},
        {"closed single edge keeps its repeated point", 1, {{0, 0}, {2, 0}, {0, 0}}, true, 0, {1, 0}, {1, 1},
         {{0, 1}, {2, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEPolygon f(m.impl, 1);
        detest::buildFeature(f, polygonBlock(c.closed, c.points), {1});
        FreeDERenderObject* o = f.getObjectByIndex(0);
        // An edge drag needs the positions from before the drag. For a single edge the grab point
        // is first dropped onto the edge: (1, 0.5) has its foot at (1, 0), so the pointer (1.5, 2)
        // shifts both ends by (0.5, 2) and not by (0.5, 1.5).
        f.setPropertiesPreTransformation();
        f.dragEntity(0, part(o, c.edge, c.id), c.pointer, c.start, false, false);
        ASSERT_EQ(f.getPoints().size(), c.after.size());
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            detest::expectPoint(f.getPoints()[i], c.after[i], 1e-12);
            // A closed chain stores one point more than it draws when the first is repeated. That
            // last point is checked in the list but has no vertex to look up.
            if (static_cast<int>(i) < o->getNumberOfDrawVertices())
                detest::expectPoint(o->getDrawVertex(static_cast<int>(i)).getCoord(), c.after[i], 1e-12);
        }
    }
}

TEST(FreeDEPolygon, DegenerateStepsKeepTheOldPoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<DVec2> points;
        bool edge;
        int id;
        DVec2 pointer;
    };
    // The open chain with two equal points can be read and built, unlike a closed one, so the drag
    // itself has to cope with an edge that has no direction.
    const Case cases[] = {
        // A zero-length edge has no direction to keep.
        {"edge of zero length", {{1, 1}, {1, 1}}, true, 0, {2, 2}},
        {"NaN pointer on a vertex", {{0, 0}, {1, 0}}, false, 1, {nan, 0}},
        {"infinite pointer on an edge", {{0, 0}, {1, 1}, {3, 1}}, true, 1, {0, inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEPolygon f(m.impl, 1);
        const auto block = polygonBlock(0, c.points);
        detest::buildFeature(f, block, {1});
        FreeDERenderObject* o = f.getObjectByIndex(0);
        f.setPropertiesPreTransformation();
        f.dragEntity(0, part(o, c.edge, c.id), c.pointer, {0, 0}, false, false);
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            // The list and the drawing must both keep the old points. A step that is refused after
            // changing one of them would leave the two apart.
            detest::expectPoint(f.getPoints()[i], c.points[i]);
            detest::expectPoint(o->getDrawVertex(static_cast<int>(i)).getCoord(), c.points[i]);
        }
        // An infinite offset in a plain move is refused as well, even though the other coordinate
        // is finite.
        f.moveObject(0, {inf, 1});
        detest::expectPoint(f.getPoints()[0], c.points[0]);
    }
}

TEST(FreeDEPolygon, MovesAndSnapping) {
    Managers m;
    FreeDEPolygon f(m.impl, 1);
    detest::buildFeature(f, polygonBlock(1, {{0, 0}, {2, 0}, {1, 2}, {0, 0}}), {1});
    const FreeDERenderObject* o = f.getObjectByIndex(0);
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(1), true, true));
    EXPECT_FALSE(f.allowSnapping(&o->getDrawEdge(1), false, false));
    f.setPropertiesPreTransformation();
    f.moveObject(0, {1, 2});
    // The second call counts from the same snapshot, so (2, 0) ends at (3, 2) and not at (4, 4).
    // The repeated last point moves along to (1, 2), which keeps the chain closed.
    f.moveObject(0, {1, 2});
    detest::expectPoint(f.getPoints()[1], {3, 2});
    detest::expectPoint(f.getPoints()[3], {1, 2});

    // The closing edge covers vertices 2 and 0; with edge 0 every vertex is covered.
    MoveState ms;
    f.addEntitiesToMove(0, {2}, {}, ms);
    EXPECT_EQ(ms.getEntry(&f).vertexIds, (std::set<int>{0, 2}));
    EXPECT_TRUE(ms.getEntry(&f).objectIndices.empty());
    // Vertex 1 completes the set of three, so the entry turns from vertex numbers into the whole
    // object. Asking for the same vertex again must not add the object a second time.
    f.addEntitiesToMove(0, {}, {1}, ms);
    EXPECT_EQ(ms.getEntry(&f).objectIndices, (qnvec::Vector<int>{0}));
    EXPECT_TRUE(ms.getEntry(&f).vertexIds.empty());
    f.addEntitiesToMove(0, {}, {1}, ms);
    EXPECT_EQ(ms.getEntry(&f).objectIndices.size(), 1u);
}

// The reported block starts with the count 4 and has no closed flag. The dragged point (-1, 0.5)
// appears both first and last, so the receiver gets a list whose ends still match.
TEST(FreeDEPolygon, ManagerReportsTheOutboundBlock) {
    const auto reported =
        detest::reportAfterVertexDrag(Polygon, polygonBlock(1, {{0, 0}, {2, 0}, {1, 2}, {0, 0}}), {-1, 0.5});
    EXPECT_EQ(reported, detest::pyStruct("i8d", {4, -1, 0.5, 2, 0, 1, 2, -1, 0.5}));
}

}  // namespace
