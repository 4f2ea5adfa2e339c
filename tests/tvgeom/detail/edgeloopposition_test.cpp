// Loop positions and the loop's position factories, the update stamps and cached copies of
// the graph objects, the positions' partition update, and loops built on several threads.
#include "edgeloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "detailfixtures.h"
#include "edgepolygon.h"
#include "exception.h"
#include "hashutil.h"

namespace {

using detailtest::DVec3;
using detailtest::loopsOf;
using detailtest::PlanarFace;
using qngeom::EdgeArcPos;
using qngeom::EdgeChain;
using qngeom::EdgeLoop;
using qngeom::EdgeLoopPosition;
using qngeom::EdgeLoopPositionEdg;
using qngeom::EdgeLoopPositionVtx;
using qngeom::Forward;
using qngeom::Reverse;

// Runs the callable and turns a thrown qnbase::Exception into its message and file name, taken at
// index 0. When nothing is thrown both strings are empty, so comparing the result with kAssert
// fails in that case too. Exceptions of other types pass through to the test framework.
template <class F> std::pair<std::string, std::string> failureOf(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return {e.getMessage(0), e.getFile(0)};
    }
    return {"", ""};
}

// Compared as a whole pair, so a test passes only when the assertion message and the reported file
// both match, not on just any exception.
const std::pair<std::string, std::string> kAssert{"Tavrel_assertion_failure", "edgeloop"};

// The edge point of item k at arc length a from its start in loop order.
EdgeArcPos along(const EdgeLoop& loop, int k, double a) {
    const auto [e, d] = loop.items()[static_cast<std::size_t>(k)];
    // Edge arcs are measured in the edge's own direction, so an item run in Reverse has to be
    // mirrored: with edge length 250 and a = 1 the arc is 249.
    return {e, d == Forward ? a : loop.getItemLength(e) - a};
}

TEST(EdgeLoopPosition, MakePositionSnapsWithinTol) {
    const PlanarFace f = detailtest::unitSquare(250);
    const auto loop = loopsOf(*f.geom)[0];
    const double tol = loop->tol(), len = 250;
    // Item 1 runs from loop vertex 1 to loop vertex 2. Arcs half a tolerance from either end must
    // snap to that vertex, and arcs two tolerances away must stay on the edge.
    const struct {
        double arc;  // along item 1 in loop order
        int vertex;  // expected loop vertex, -1 for an edge position
    } cases[] = {{0.5 * tol, 1}, {2 * tol, -1}, {125, -1}, {len - 2 * tol, -1}, {len - 0.5 * tol, 2}, {0.0, 1}, {len, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arc);
        const auto p = loop->makePosition(along(*loop, 1, c.arc));
        EXPECT_EQ(p->getVertexIndex(), c.vertex);
        EXPECT_EQ(p->loop(), loop);
        EXPECT_EQ(p->stamp(), 0);
        if (c.vertex == -1) {
            EXPECT_EQ(p->getEdgeArc().edge, along(*loop, 1, c.arc).edge);
            EXPECT_NEAR(p->getEdgeArc().arc, along(*loop, 1, c.arc).arc, 1e-12 * 1000);
            // Item 0, 250 long, comes before item 1, so an arc of 125 along item 1 has loop
            // parameter 375.
            EXPECT_NEAR(p->getLoopParam(), 250 + c.arc, 1e-12 * 1000);
        } else {
            EXPECT_EQ(p->getVertex(), loop->vertices()[static_cast<std::size_t>(c.vertex)]);
            // A vertex position has no edge point of its own and reports the default value, so
            // callers have to look at the vertex index first.
            EXPECT_EQ(p->getEdgeArc(), EdgeArcPos{});
            // Loop vertex k is where item k starts in loop order. That start is at edge parameter
            // 0 for a Forward item and at the full length for a Reverse one.
            EXPECT_LT((p->getPoint() - f.forms[static_cast<std::size_t>(loop->items()[c.vertex].first)].point(
                                           loop->items()[c.vertex].second == Forward ? 0 : len))
                          .norm(),
                      1e-9);
        }
    }
}

TEST(EdgeLoopPosition, FindNearVertexOnShortEdge) {
    // With a margin larger than the edge both ends are near; the start wins when the end's
    // margin exceeds the start's, else the end.
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    const auto [e, d] = loop->items()[2];
    // Item 2 goes from vertex 2 to vertex 3 in loop order, while the start and end here are those
    // of the edge itself, so the two indices swap when the item is reversed.
    const int sIdx = d == Forward ? 2 : 3, eIdx = d == Forward ? 3 : 2;
    // Arc 0.3 on an edge of length 1 is 0.3 from the start and 0.7 from the end. With margin 1.0
    // that leaves 0.7 at the start and 0.3 at the end; the end's is not the larger, so the end
    // vertex is the answer. Arc 0.7 is the mirror case.
    EXPECT_EQ(loop->findNearVertex({e, 0.3}, 1.0), eIdx);
    EXPECT_EQ(loop->findNearVertex({e, 0.7}, 1.0), sIdx);
    // With margin 0.2 at most one end is in reach, so the rule for ties between ends plays no
    // part, and the middle of the edge gives -1.
    EXPECT_EQ(loop->findNearVertex({e, 0.1}, 0.2), sIdx);
    EXPECT_EQ(loop->findNearVertex({e, 0.9}, 0.2), eIdx);
    EXPECT_EQ(loop->findNearVertex({e, 0.5}, 0.2), -1);
}

TEST(EdgeLoopPosition, RoundTripPositionsAreEqual) {
    const PlanarFace f = detailtest::unitSquare(250);
    const auto loop = loopsOf(*f.geom)[0];
    // The fixed seed makes every run draw the same positions, so a failure can be repeated.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 250.0);
    std::uniform_int_distribution<int> item(0, 3);
    for (int i = 0; i < 10000; ++i) {
        // The arc is drawn directly in the edge's own direction, without along(), since any value
        // from 0 to 250 is a valid point on these edges whichever way the loop runs them.
        const EdgeArcPos p{loop->items()[static_cast<std::size_t>(item(rng))].first, u(rng)};
        const auto a = loop->makePosition(p), b = loop->makePosition(p);
        ASSERT_TRUE(a->isEqual(*b)) << p.edge << " " << p.arc;
        ASSERT_TRUE(a->isEqual(*a));
    }
}

TEST(EdgeLoopPosition, IsEqualByKindAndLoopNumber) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    const auto copy = qngeom::updateCopyOf(loop);
    const auto e1 = std::make_shared<EdgeLoopPositionEdg>(loop, along(*loop, 0, 0.5));
    const auto e2 = std::make_shared<EdgeLoopPositionEdg>(copy, along(*loop, 0, 0.5));
    // An arc only 1e-9 away already counts as a different position, so equality is much stricter
    // than a geometric closeness check would be.
    const auto e3 = std::make_shared<EdgeLoopPositionEdg>(loop, along(*loop, 0, 0.5 + 1e-9));
    const auto v0 = std::make_shared<EdgeLoopPositionVtx>(loop, 0), v0c = std::make_shared<EdgeLoopPositionVtx>(copy, 0);
    const auto v1 = std::make_shared<EdgeLoopPositionVtx>(loop, 1);
    // Built directly and not through makePosition, which would snap it to the vertex. It lies
    // exactly at vertex 0 but stays an edge position, and so must differ from v0 in both
    // directions.
    const auto atV0 = std::make_shared<EdgeLoopPositionEdg>(loop, along(*loop, 0, 0.0));
    EXPECT_TRUE(e1->isEqual(*e2));  // across copies of one loop
    EXPECT_FALSE(e1->isEqual(*e3));
    EXPECT_TRUE(v0->isEqual(*v0c));
    EXPECT_FALSE(v0->isEqual(*v1));
    EXPECT_FALSE(atV0->isEqual(*v0));
    EXPECT_FALSE(v0->isEqual(*atV0));
    // Another loop number never equals.
    const PlanarFace r = detailtest::ring();
    const auto loops = loopsOf(*r.geom);
    // Both positions have vertex index 0, so only the loop number can tell them apart.
    const auto o = std::make_shared<EdgeLoopPositionVtx>(loops[0], 0), i = std::make_shared<EdgeLoopPositionVtx>(loops[1], 0);
    EXPECT_FALSE(o->isEqual(*i));
}

TEST(EdgeLoopPosition, MergePositions) {
    const PlanarFace sq = detailtest::unitSquare();
    const auto loop = loopsOf(*sq.geom)[0];
    const double tol = loop->tol();
    // The two arcs are half a tolerance apart, which counts as coinciding. The merge then returns
    // its first argument, the same object and not a new one, so swapping the arguments changes the
    // result.
    const auto a = loop->makePosition(along(*loop, 0, 0.5)), b = loop->makePosition(along(*loop, 0, 0.5 + 0.5 * tol));
    EXPECT_EQ(loop->mergePositions(a, b), a);
    EXPECT_EQ(loop->mergePositions(b, a), b);
    const auto v1 = std::make_shared<EdgeLoopPositionVtx>(loop, 1);
    // Constructed directly because makePosition would turn a point this close to the end into
    // vertex 1, leaving no edge position to merge.
    const auto nearV1 = std::make_shared<EdgeLoopPositionEdg>(loop, along(*loop, 0, 1 - 0.5 * tol));
    EXPECT_EQ(loop->mergePositions(nearV1, v1), v1);
    EXPECT_EQ(loop->mergePositions(v1, nearV1), v1);
    // An edge position against a corner: the corner.
    EXPECT_EQ(loop->mergePositions(a, v1), v1);
    // Two corners: the snapped middle of the forward arc from the first to the second.
    const auto v0 = std::make_shared<EdgeLoopPositionVtx>(loop, 0), v2 = std::make_shared<EdgeLoopPositionVtx>(loop, 2);
    // Argument order sets the direction. From vertex 0 to 2 the forward arc covers parameters 0 to
    // 2 with its middle at 1; from 2 to 0 it runs over the loop's start, from 2 to 4, with its
    // middle at 3.
    EXPECT_EQ(loop->mergePositions(v0, v2)->getVertexIndex(), 1);
    EXPECT_EQ(loop->mergePositions(v2, v0)->getVertexIndex(), 3);
    // Two edge positions apart on one item: their middle.
    const auto c = loop->makePosition(along(*loop, 0, 0.2)), d = loop->makePosition(along(*loop, 0, 0.6));
    EXPECT_NEAR(loop->mergePositions(c, d)->getLoopParam(), 0.4, 1e-12);
    // A smooth vertex against a corner: the corner.
    const PlanarFace sharp = detailtest::sharpVertexDisc();
    const auto sl = loopsOf(*sharp.geom)[0];
    const auto corner = std::make_shared<EdgeLoopPositionVtx>(sl, 0), smooth = std::make_shared<EdgeLoopPositionVtx>(sl, 2);
    // Unlike two corners, a corner and a smooth vertex give the same object in either order.
    EXPECT_EQ(sl->mergePositions(smooth, corner), corner);
    EXPECT_EQ(sl->mergePositions(corner, smooth), corner);
    // Positions of another loop fail.
    const PlanarFace r = detailtest::ring();
    const auto loops = loopsOf(*r.geom);
    // Only the second position is foreign to loops[0], on which the merge is called, so one
    // mismatch is enough to fail.
    const auto o = loops[0]->makePosition(along(*loops[0], 0, 0.5)), i = loops[1]->makePosition(along(*loops[1], 0, 0.5));
    EXPECT_EQ(failureOf([&] { loops[0]->mergePositions(o, i); }), kAssert);
}

TEST(EdgeLoopPosition, MidPositions) {
    const PlanarFace f = detailtest::fourArcDisc();
    const auto loop = loopsOf(*f.geom)[0];
    const double L = loop->getLength();
    // Over the loop's start: the middle is loop parameter 0, vertex 0.
    EXPECT_EQ(loop->makeMidPosition(0.9 * L, 0.1 * L)->getVertexIndex(), 0);
    // The forward arc is 0.1 L long with its middle at 0.1 L. The snapping margin is 0.2 x 0.1 L =
    // 0.02 L, too small to reach vertex 0, so the result stays on the edge.
    const auto m = loop->makeMidPosition(0.05 * L, 0.15 * L);
    EXPECT_EQ(m->getVertexIndex(), -1);
    EXPECT_NEAR(m->getLoopParam(), 0.1 * L, 1e-12 * L);
    // Within 0.2 x the arc of a vertex: snapped.
    EXPECT_EQ(loop->makeMidPosition(0.1 * L, 0.35 * L)->getVertexIndex(), 1);
}

TEST(EdgeLoopPosition, FactoriesNeedASharedLoop) {
    const PlanarFace f = detailtest::unitSquare();
    const auto chains = f.geom->getDomAdj()->getEdgeLoops(0, false);
    // The loop is a plain local object with no shared owner. Positions refer to their loop through
    // a shared pointer, so neither factory can hand one out here.
    EdgeLoop loop(*f.geom, 0, 0, chains[0]);
    EXPECT_EQ(failureOf([&] { loop.makePosition(along(loop, 0, 0.5)); }), kAssert);
    EXPECT_EQ(failureOf([&] { loop.makeMidPosition(0.1, 0.3); }), kAssert);
}

TEST(EdgeLoopPosition, PointOnBridgeFails) {
    const PlanarFace f = detailtest::squareWithBridgedHole();
    const auto loop = loopsOf(*f.geom)[0];
    // The index of the item on edge 8 is also the index of the loop vertex where that item starts.
    // The search has no upper bound and relies on the fixture's loop containing edge 8.
    int k = 0;
    while (loop->items()[static_cast<std::size_t>(k)].first != 8) ++k;
    // Creating the position on the bridge succeeds; it is asking for its point that fails.
    const auto onBridge = std::make_shared<EdgeLoopPositionVtx>(loop, k);
    EXPECT_EQ(failureOf([&] { onBridge->getPoint(); }), kAssert);
}

// --- Update stamps and copies ---

TEST(NarrowUpdateCopy, CachedCopyUntilReset) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    EXPECT_EQ(loop->stamp(), 0);
    // updateCopy only reports a cached copy, null until one exists, while getUpdateCopy makes it
    // on first use and then keeps returning the same object.
    EXPECT_EQ(loop->updateCopy(), nullptr);
    const auto c1 = loop->getUpdateCopy(), c2 = loop->getUpdateCopy();
    EXPECT_EQ(c1, c2);
    EXPECT_NE(c1.get(), loop.get());
    loop->resetUpdateCopy();
    // c1 still keeps the old copy alive, so a new copy cannot land at the same address and the
    // pointer comparison is meaningful.
    EXPECT_NE(loop->getUpdateCopy(), c1);
    EXPECT_EQ(loop->advanceStamp(), 1);
    const auto p = loop->makePosition(along(*loop, 0, 0.5));
    // A position counts its own stamp: with the loop already at 1, its first advance gives 1 and
    // not 2.
    EXPECT_EQ(p->advanceStamp(), 1);
}

TEST(NarrowUpdateCopy, LoopCopyIsEqualAndIndependent) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    // Advanced before copying so that a stamp carried over to the copy, 1, can be told from the 0
    // of a newly built loop.
    loop->advanceStamp();
    const auto copy = qngeom::updateCopyOf(loop);
    EXPECT_EQ(copy->stamp(), 1);
    EXPECT_EQ(copy->loopNumber(), loop->loopNumber());
    EXPECT_EQ(copy->items(), loop->items());
    EXPECT_EQ(copy->cumLength(), loop->cumLength());
    EXPECT_EQ(copy->tol(), loop->tol());
    EXPECT_EQ(copy->edgePolygons()[0], loop->edgePolygons()[0]);
    EXPECT_EQ(copy->updateCopy(), nullptr);
    // The copy links itself.
    EXPECT_EQ(copy->makePosition(along(*copy, 0, 0.5))->loop(), copy);
    // Updating the copy leaves the source as it was.
    const EdgeChain items = loop->items();
    std::vector<EdgeChain> pieces;
    for (int e = 0; e < 4; ++e) pieces.push_back({{e, Forward}});
    // pieces[e] lists the new edges that replace old edge e. An empty list means the edge is gone,
    // so the copy shrinks from four items to three.
    pieces[1].clear();
    copy->updateAfterPartition(*f.geom, pieces);
    EXPECT_EQ(copy->size(), 3);
    EXPECT_EQ(loop->items(), items);
    EXPECT_EQ(loop->size(), 4);
    EXPECT_EQ(loop->stamp(), 1);
}

TEST(NarrowUpdateCopy, PositionCopiesShareTheLoopCopyOnlyWhenCached) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    const auto p = loop->makePosition(along(*loop, 0, 0.5));
    const auto q = std::make_shared<EdgeLoopPositionVtx>(loop, 2);
    // No cached loop copy: the copy stays on the source loop.
    EXPECT_EQ(std::static_pointer_cast<EdgeLoopPosition>(p->clone())->loop(), loop);
    // The loop copied first: both copies (the diamond's two paths) share one loop copy.
    const auto lc = qngeom::updateCopyOf(loop);
    // The loop copy has to exist before the positions are copied. It is looked up in the loop's
    // cache, and without it each position copy would stay tied to the source loop.
    const auto pc = qngeom::updateCopyOf(p);
    const auto qc = qngeom::updateCopyOf(q);
    EXPECT_EQ(pc->loop(), lc);
    EXPECT_EQ(qc->loop(), lc);
    EXPECT_TRUE(pc->isEqual(*p));
    EXPECT_EQ(qc->getVertexIndex(), 2);
    // Resetting a position clears its loop's copy as well.
    p->resetUpdateCopy();
    EXPECT_EQ(p->updateCopy(), nullptr);
    EXPECT_EQ(loop->updateCopy(), nullptr);
    // Resetting p reaches p and the shared loop but not the loop's other positions. The cached
    // copy of q still refers to the earlier loop copy, so a full reset needs a call on each
    // position.
    EXPECT_NE(q->updateCopy(), nullptr);
}

TEST(NarrowUpdateCopy, SharedLoopAdvancedOncePerPass) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    const auto p = loop->makePosition(along(*loop, 0, 0.5)), q = loop->makePosition(along(*loop, 1, 0.5));
    EXPECT_EQ(p->advanceStamp(), 1);
    EXPECT_EQ(loop->stamp(), 1);
    // The loop already reached stamp 1 through p. Advancing q brings q level with it and must not
    // push the loop on to 2, or stamps would depend on how many positions share the loop.
    EXPECT_EQ(q->advanceStamp(), 1);
    EXPECT_EQ(loop->stamp(), 1);
}

// --- The positions' partition update ---

struct Split {
    PlanarFace before, after;
    // Indexed by old edge number; each entry is the chain of new edges that covers the old one.
    std::vector<EdgeChain> pieces;
    // Also indexed by old edge number, holding the partition points of a split edge and null for
    // an edge that was not split.
    std::vector<std::shared_ptr<CoordHashMap>> points;
};

// The square with hole [1, 2]^2 and the same with hole edge 4 (from (1, 1) to (2, 1), run
// backwards by the hole loop) split at (1.5, 1) into edges 4 and 5.
Split splitHole() {
    using detailtest::polygon;
    Split s;
    s.before = detailtest::PlanarFaceBuilder()
                   .loop(polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}))
                   .loop(polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}}))
                   .build();
    s.after = detailtest::PlanarFaceBuilder()
                  .loop(polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}))
                  .loop(polygon({{1, 1}, {1.5, 1}, {2, 1}, {2, 2}, {1, 2}}))
                  .build();
    for (int e = 0; e < 4; ++e) s.pieces.push_back({{e, Forward}});
    // Old edge 4 becomes new edges 4 and 5, which moves old edges 5, 6 and 7 up to 6, 7 and 8.
    s.pieces.push_back({{4, Forward}, {5, Forward}});
    for (int e = 5; e < 8; ++e) s.pieces.push_back({{e + 1, Forward}});
    s.points.resize(8);
    s.points[4] = std::make_shared<CoordHashMap>(1, 1e-9, 4, true, 1.0, 0.5);
    // Edge 4 starts at (1, 1) and has length 1, so arc 0.5 is the point (1.5, 1) that the second
    // face has as a vertex.
    const double half = 0.5;
    s.points[4]->insert(&half, 0, true);
    return s;
}

// Edge 4 belongs to the hole in this fixture, which identifies the loop without relying on loop
// order. The result is null when no loop has that edge.
std::shared_ptr<EdgeLoop> holeLoop(const PlanarFace& f) {
    for (const auto& l : loopsOf(*f.geom))
        if (l->getItemIndex(4) != -1) return l;
    return nullptr;
}

TEST(EdgeLoopPosition, PartitionUpdateOfBothKinds) {
    Split s = splitHole();
    const auto loop = holeLoop(s.before);
    ASSERT_TRUE(loop);
    const int k = loop->getItemIndex(4);
    ASSERT_EQ(loop->items()[static_cast<std::size_t>(k)].second, Reverse);
    const int later = (k + 2) % 4;  // a loop vertex after the split item unless k is last
    std::shared_ptr<EdgeLoopPosition> edge = std::make_shared<EdgeLoopPositionEdg>(loop, EdgeArcPos{4, 0.5});
    std::shared_ptr<EdgeLoopPosition> vtx = std::make_shared<EdgeLoopPositionVtx>(loop, later);
    // Read before the loop is updated, because afterwards the position's index still follows the
    // old numbering until the position itself is updated.
    const DVec3 vertexPoint = vtx->getPoint();
    // The loop goes first: its update advances the stamp and returns the map from old to new
    // vertex indices that the position updates need.
    const std::vector<int> map = loop->updateAfterPartition(*s.after.geom, s.pieces);
    const int pass = loop->stamp();
    ASSERT_EQ(pass, 1);

    // Two owners of the vertex position, each updating it only while its stamp is the old one.
    std::shared_ptr<EdgeLoopPosition> owners[2] = {vtx, vtx};
    // Both owners hold the same object. The first call updates it in place and raises its stamp to
    // 1, so the second owner skips it; without the check the map would be applied again to an
    // index that is already new.
    for (auto& o : owners)
        if (o->stamp() == pass - 1) o = o->updateAfterPartition(map, s.pieces, s.points);
    EXPECT_EQ(owners[0], vtx);
    EXPECT_EQ(owners[1], vtx);
    EXPECT_EQ(vtx->stamp(), pass);
    EXPECT_EQ(vtx->getVertexIndex(), map[static_cast<std::size_t>(later)]);
    EXPECT_LT((vtx->getPoint() - vertexPoint).norm(), 1e-12);

    // The edge position at the split point: a new vertex position there with the pass's stamp.
    const auto replaced = edge->updateAfterPartition(map, s.pieces, s.points);
    EXPECT_NE(replaced, edge);
    EXPECT_EQ(replaced->stamp(), pass);
    EXPECT_EQ(replaced->loop(), loop);
    // The loop runs edge 4 backwards, so item k is now new edge 5 and item k + 1 is new edge 4.
    // The split point is the vertex between them, k + 1.
    EXPECT_EQ(replaced->getVertexIndex(), k + 1);
    EXPECT_TRUE(replaced->isEqual(*std::make_shared<EdgeLoopPositionVtx>(loop, k + 1)));
    EXPECT_LT((replaced->getPoint() - DVec3(1.5, 1, 0)).norm(), 1e-12);
    EXPECT_EQ(static_cast<const EdgeLoopPositionEdg&>(*edge).point(), (EdgeArcPos{4, 0.5}));
    EXPECT_EQ(edge->stamp(), 0);
}

TEST(EdgeLoopPosition, PartitionUpdateFailures) {
    Split s = splitHole();
    const auto loop = holeLoop(s.before);
    const auto map = loop->updateAfterPartition(*s.after.geom, s.pieces);
    const auto edge = std::make_shared<EdgeLoopPositionEdg>(loop, EdgeArcPos{4, 0.5});
    const auto off = std::make_shared<EdgeLoopPositionEdg>(loop, EdgeArcPos{4, 0.25});
    const auto unsplit = std::make_shared<EdgeLoopPositionEdg>(loop, EdgeArcPos{6, 0.5});
    // An edge position names its point by old edge number and needs that exact arc among the
    // edge's partition points. The cases remove one condition each: no maps at all, arc 0.25 where
    // only 0.5 was inserted, and edge 6 with a null map.
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {{"no point maps (after a collapse)", [&] { edge->updateAfterPartition(map, s.pieces, {}); }},
                 {"not a partition point", [&] { off->updateAfterPartition(map, s.pieces, s.points); }},
                 {"edge not split", [&] { unsplit->updateAfterPartition(map, s.pieces, s.points); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.call), kAssert);
    }
    // A vertex position not held by a shared pointer cannot answer itself.
    EdgeLoopPositionVtx alone(loop, 0);
    EXPECT_EQ(failureOf([&] { alone.updateAfterPartition(map, s.pieces, s.points); }), kAssert);
    EXPECT_EQ(alone.getVertexIndex(), 0);
}

// --- Threads ---

// What a loop answers, for comparing loops built on different threads.
struct LoopDigest {
    EdgeChain items;
    std::vector<double> cum;
    std::vector<int> chains, vertices;
    int breakVertex = 0;
    std::vector<double> samples;
    // The doubles are compared exactly, so even a difference in the last bit between two threads
    // makes the digests unequal.
    bool operator==(const LoopDigest&) const = default;
};

std::vector<LoopDigest> digests(const std::vector<PlanarFace>& faces) {
    std::vector<LoopDigest> out;
    for (const PlanarFace& f : faces)
        for (const auto& l : loopsOf(*f.geom)) {
            LoopDigest d{l->items(), l->cumLength(), l->chainIds(), l->vertices(), l->breakVertex(), {}};
            for (int i = 0; i < 50; ++i) {
                // The samples run from 0 to 49/50 of the length and leave out the full length,
                // which is the loop's start again.
                const EdgeArcPos p = l->getEdgeArc(l->getLength() * i / 50.0);
                if (l->getItemIndex(p.edge) == -1) continue;
                const DVec3 x = l->getPoint(p), t = l->getTangent(p);
                d.samples.insert(d.samples.end(), {x.x, x.y, t.x, t.y});
                // The move works on a copy because p is still needed for makePosition below. Both
                // delta and q are recorded after the call, so any change it makes to either is
                // compared as well.
                EdgeArcPos q = p;
                double delta = 0.3 * l->getLength();
                l->moveAlongChain(delta, q);
                d.samples.insert(d.samples.end(), {delta, q.arc, static_cast<double>(l->makePosition(p)->getVertexIndex())});
            }
            out.push_back(std::move(d));
        }
    return out;
}

TEST(EdgeLoopRace, LoopsOnEightThreads) {
    const std::vector<PlanarFace> faces = {detailtest::unitSquare(),   detailtest::lShape(),
                                           detailtest::fourArcDisc(),  detailtest::sharpVertexDisc(),
                                           detailtest::oneVertexDisc(), detailtest::ring(),
                                           detailtest::squareWithBridgedHole()};
    const std::vector<LoopDigest> single = digests(faces);
    // Sized before any thread starts, so each thread writes only its own element and no lock is
    // needed.
    std::vector<std::vector<LoopDigest>> seen(8);
    // Holds the threads back until all eight exist, so that their loop building overlaps instead
    // of running one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < 8; ++t)
        pool.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // An exception leaving a thread function would end the whole process. A caught one
            // leaves this thread's entry empty, and the comparison with the single-threaded result
            // then fails.
            try {
                seen[static_cast<std::size_t>(t)] = digests(faces);
            } catch (const qnbase::Exception&) {
            }
        });
    go = true;
    // Joining comes before reading the results, since it is what makes the threads' writes visible
    // here.
    for (auto& th : pool) th.join();
    for (const auto& s : seen) EXPECT_TRUE(s == single);
}

} // namespace
