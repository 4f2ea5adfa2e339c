// Edge loops of planar faces against closed forms and the real geometry, tangent chains
// against the corners of the faces' own turn angles, moves along chains against a brute-force
// walker, and the partition update with hand-made piece lists.
#include "edgeloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "detailfixtures.h"
#include "exception.h"

namespace {

using detailtest::DVec2;
using detailtest::DVec3;
using detailtest::loopsOf;
using detailtest::PlanarFace;
using qngeom::EdgeArcPos;
using qngeom::EdgeChain;
using qngeom::EdgeLoop;
using qngeom::Forward;
using qngeom::Reverse;

// The key and file of the qnbase::Exception that f throws; "" for none.
template <class F> std::pair<std::string, std::string> failureOf(F&& f) {
    // Only qnbase::Exception is caught. Anything else that f throws passes through to GoogleTest,
    // which fails the test, so a wrong exception type cannot be taken for "no failure".
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return {e.getMessage(0), e.getFile(0)};
    }
    return {"", ""};
}

// Tests compare the whole pair, so the right message raised in another source file does not count
// as the expected failure.
const std::pair<std::string, std::string> kAssert{"Tavrel_assertion_failure", "edgeloop"};

// The face is built through a function so that each test gets a fresh one when it asks. length is
// the closed-form perimeter, in which an edge that the loop runs along twice counts twice.
struct Fixture {
    const char* name;
    std::function<PlanarFace()> make;
    double length;  // of all loops together
};

std::vector<Fixture> fixtures() {
    // unitSquare is wrapped in a lambda because it can also be called with a size, so its bare
    // name does not convert to a function without arguments. For sharpVertexDisc the sum is 3.1416
    // + 2 * 1.5811 * 0.9273, about 6.074. For bridgedHole it is 12 for the outer square, 4 for the
    // hole, and the bridge of length sqrt(2) once in each direction.
    return {{"square", [] { return detailtest::unitSquare(); }, 4.0},
            {"lshape", detailtest::lShape, 8.0},
            {"fourArcDisc", detailtest::fourArcDisc, 2 * detailtest::kPi},
            {"sharpVertexDisc", detailtest::sharpVertexDisc,
             // two quarter arcs of the unit circle and two arcs of radius sqrt(2.5) over 2 atan(1/2)
             detailtest::kPi + 2 * std::sqrt(2.5) * 2 * std::atan(0.5)},
            {"oneVertexDisc", detailtest::oneVertexDisc, 2 * detailtest::kPi},
            {"ring", detailtest::ring, 6 * detailtest::kPi},
            {"bridgedHole", detailtest::squareWithBridgedHole, 12.0 + 4.0 + 2 * std::sqrt(2.0)}};
}

// The loop parameters of the loop vertices at which the closed forms turn (tangent dot below
// 0.9), and the closed form's loop parameter start of each item.
std::vector<int> cornersOf(const PlanarFace& f, const EdgeLoop& loop) {
    // The result holds loop vertex indices in ascending order. Vertex k is the start of item k, so
    // the turn there is measured between the end of item k - 1 and the start of item k.
    std::vector<int> corners;
    const int n = loop.size();
    for (int k = 0; k < n; ++k) {
        // Adding n before the remainder keeps the index non-negative: for n = 4 and k = 0 the
        // previous item is 3. A loop of one item is its own predecessor, so its end is compared
        // with its own start.
        const int j = (k + n - 1) % n;
        const auto [ej, dj] = loop.items()[static_cast<std::size_t>(j)];
        const auto [ek, dk] = loop.items()[static_cast<std::size_t>(k)];
        const auto& fj = f.forms[static_cast<std::size_t>(ej)];
        const auto& fk = f.forms[static_cast<std::size_t>(ek)];
        // A Reverse item is left at arc 0 and entered at its full length, and its tangent points
        // against the walk. Hence the swapped arc and the minus sign.
        const DVec3 in = dj == Forward ? fj.tangent(fj.length()) : -fj.tangent(0);
        const DVec3 out = dk == Forward ? fk.tangent(0) : -fk.tangent(fk.length());
        // The limit 0.9 is a turn of about 26 degrees. A right-angled corner gives 0 and a smooth
        // joint gives 1, so rounding cannot move these fixtures across it.
        if (dot(in, out) < 0.9) corners.push_back(k);
    }
    return corners;
}

TEST(EdgeLoop, CoordinatesOnEveryFixture) {
    // The fixed seed makes the samples the same on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    // The try block is the body of the for loop. An exception from one fixture is recorded in the
    // handler and the next fixture still runs, whereas a failing ASSERT leaves the whole test.
    for (const Fixture& fx : fixtures()) try {
        SCOPED_TRACE(fx.name);
        const PlanarFace f = fx.make();
        const auto loops = loopsOf(*f.geom);
        ASSERT_FALSE(loops.empty());
        double total = 0;
        for (const auto& l : loops) total += l->getLength();
        EXPECT_NEAR(total, fx.length, 1e-9 * fx.length);
        for (const auto& l : loops) {
        const EdgeLoop& loop = *l;
        const double L = loop.getLength();
        // Samples come from the half-open range [0, L), which is the range getEdgeArc accepts; L
        // itself is checked as a failure below.
        std::uniform_real_distribution<double> u(0.0, L);
        for (int i = 0; i < 10000; ++i) {
            const double t = u(rng);
            const EdgeArcPos p = loop.getEdgeArc(t);
            // An edge that maps to no single item has no way back to a loop parameter, so samples
            // that land on the bridge are left out.
            if (loop.getItemIndex(p.edge) == -1) continue;
            const double back = loop.getLoopParam(p);
            // The distance is taken around the circle, since t and back may lie on either side of
            // the loop's start. With L = 4, t = 4 - 1e-13 and back = 0 the plain difference is
            // almost 4, but the other way round is 1e-13.
            EXPECT_NEAR(std::min(std::abs(back - t), L - std::abs(back - t)), 0.0, 1e-12 * L);
            // The round trip is checked for all samples, the costlier evaluation of the geometry
            // only for one in ten.
            if (i % 10) continue;
            // The polygon against the real edge and against the closed form.
            const DVec3 x = loop.getPoint(p), tan = loop.getTangent(p);
            DVec3 real, realD;
            // One derivative is requested, so x is compared with real and the tangent with realD;
            // the null pointers decline the remaining outputs.
            f.real->edgeEvalArcLenPar(p.edge, p.arc, 1, &real, &realD, nullptr, nullptr);
            EXPECT_LT((x - real).norm(), 1e-12 * std::max(1.0, L));
            const int item = loop.getItemIndex(p.edge);
            const double sense = loop.items()[static_cast<std::size_t>(item)].second == Forward ? 1.0 : -1.0;
            // realD follows the edge's own direction and need not have unit length. It is
            // normalized, and flipped for a Reverse item, before it is compared with the loop's
            // tangent.
            EXPECT_LT((tan - realD * (sense / realD.norm())).norm(), 1e-12);
            const auto& form = f.forms[static_cast<std::size_t>(p.edge)];
            // The bound here is far wider than against the real edge, because an arc is
            // approximated by chords. On a unit circle a chord over the angle h is off by about
            // h^2/8 in position.
            EXPECT_LT((x - form.point(p.arc)).norm(), 1e-4 * loop.gScale());
            const int k = loop.getItemIndex(p.edge);
            const DVec3 expected = loop.items()[static_cast<std::size_t>(k)].second == Forward ? form.tangent(p.arc)
                                                                                              : -form.tangent(p.arc);
            EXPECT_NEAR(tan.norm(), 1.0, 1e-12);
            // The tangent of a chord is off by up to h/2, an error of first order in h, so it
            // needs a coarser bound than the position does.
            EXPECT_LT((tan - expected).norm(), 2e-3);
        }
        // Loop parameter 0 is the start of item 0 in loop order. For a Forward item that is arc 0,
        // for a Reverse one the far end of the edge, whose arc equals the item's length,
        // cumLength()[0].
        EXPECT_EQ(loop.getEdgeArc(0.0).arc, loop.items()[0].second == Forward ? 0.0 : loop.cumLength()[0]);
        EXPECT_EQ(failureOf([&] { loop.getEdgeArc(L); }), kAssert);
        // Equal parameters give 0 and not a full turn. The next check crosses the loop's start:
        // from 0.9 L to 0.1 L is 0.2 L.
        EXPECT_EQ(loop.forwardDistance(0.3 * L, 0.3 * L), 0.0);
        EXPECT_NEAR(loop.forwardDistance(0.9 * L, 0.1 * L), 0.2 * L, 1e-14 * L);
        // A point within tol before the loop's end is loop parameter 0.
        const int last = loop.size() - 1;
        const auto [edge, dir] = loop.items()[static_cast<std::size_t>(last)];
        // The last item may be one whose edge has no item index, and then getLoopParam would fail,
        // so the check is skipped for it.
        if (loop.getItemIndex(edge) == last) {
            const double len = loop.getItemLength(edge);
            // Half a tolerance before the item's end in loop order is near the edge's end when
            // Forward and near its arc 0 when Reverse. The result has to be exactly 0, not a value
            // just below L.
            EXPECT_EQ(loop.getLoopParam({edge, dir == Forward ? len - 0.5 * loop.tol() : 0.5 * loop.tol()}), 0.0);
        }
        // cumLength()[k] is the loop parameter at the end of item k, so vertex k reads the entry
        // before its own. On the unit square the vertices are at 0, 1, 2 and 3.
        for (int k = 0; k < loop.size(); ++k) EXPECT_EQ(loop.getVertexParam(k), k ? loop.cumLength()[k - 1] : 0.0);
        }
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
}

TEST(EdgeLoop, TangentChainsFollowTheCorners) {
    // breakVertex is -1 for a loop without corners. One corner still leaves a single chain, but
    // the loop then has a vertex where that chain breaks, as in sharpVertexDisc.
    struct Case {
        const char* name;
        std::function<PlanarFace()> make;
        int chains, breakVertex;
    };
    const Case cases[] = {{"square", [] { return detailtest::unitSquare(); }, 4, 0},
                          {"lshape", detailtest::lShape, 6, 0},
                          {"fourArcDisc", detailtest::fourArcDisc, 1, -1},
                          {"sharpVertexDisc", detailtest::sharpVertexDisc, 1, 0},
                          {"oneVertexDisc", detailtest::oneVertexDisc, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanarFace f = c.make();
        const auto loop = loopsOf(*f.geom)[0];
        const int n = loop->size();
        const std::vector<int> corners = cornersOf(f, *loop);
        // Chains from the corners: numbered from item 0, the trailing run joining chain 1 when
        // vertex 0 is smooth.
        std::vector<int> chain(static_cast<std::size_t>(n), 1);
        // With n = 4 and corners at 2 and 3 the loop below numbers the items 1, 1, 2, 3. Vertex 0
        // is smooth, so the trailing run with id 3 becomes 1 and the result is 1, 1, 2, 1: two
        // corners, two chains.
        int id = 1;
        for (int k = 1; k < n; ++k) {
            if (std::count(corners.begin(), corners.end(), k)) ++id;
            chain[static_cast<std::size_t>(k)] = id;
        }
        const bool corner0 = std::count(corners.begin(), corners.end(), 0) > 0;
        // The renumbering stops at the first item with another id. When id is still 1 there was no
        // corner past vertex 0 and nothing needs joining.
        if (!corner0)
            for (int k = n - 1; k >= 1 && chain[static_cast<std::size_t>(k)] == id && id != 1; --k)
                chain[static_cast<std::size_t>(k)] = 1;
        EXPECT_EQ(loop->chainIds(), chain);
        // The largest id equals the number of chains because the ids run from 1 without gaps;
        // joining the trailing run removes only the highest one.
        EXPECT_EQ(*std::max_element(loop->chainIds().begin(), loop->chainIds().end()), c.chains);
        EXPECT_EQ(loop->breakVertex(), c.breakVertex);
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(loop->isSmoothVertex(k), !std::count(corners.begin(), corners.end(), k)) << "vertex " << k;
    }
}

TEST(EdgeLoop, OneVertexDiscIsOneSmoothItem) {
    const PlanarFace f = detailtest::oneVertexDisc();
    const auto loop = loopsOf(*f.geom)[0];
    // One item means that the single vertex is both its start and its end, which makes this the
    // smallest loop in which a move can wrap.
    ASSERT_EQ(loop->size(), 1);
    EXPECT_TRUE(loop->isSmoothVertex(0));
    EXPECT_EQ(loop->vertices()[0], 0);
    const auto [edge, dir] = loop->items()[0];
    const double L = loop->getLength();
    const double nearEnd = dir == Forward ? L - 0.5 * loop->tol() : 0.5 * loop->tol();
    EXPECT_EQ(loop->getLoopParam({edge, nearEnd}), 0.0);
    // A move across the vertex goes on along the same item.
    EdgeArcPos p = loop->getEdgeArc(0.9 * L);
    // The move starts at 0.9 L and goes 0.2 L, past the vertex at the loop's end, to 0.1 L. delta
    // is written back by moveAlongChain, and it stays at 0.2 L here because no corner cuts the
    // move short.
    double delta = 0.2 * L;
    EXPECT_TRUE(loop->moveAlongChain(delta, p));
    EXPECT_NEAR(delta, 0.2 * L, 1e-14);
    EXPECT_NEAR(loop->getLoopParam(p), 0.1 * L, 1e-12 * L);
}

TEST(EdgeLoop, VertexlessClosedEdgeFails) {
    const PlanarFace f = detailtest::vertexlessDisc();
    // The raw chain is fetched outside failureOf, so the expected failure can only come from
    // constructing the loop and not from the adjacency query.
    const auto chains = f.geom->getDomAdj()->getEdgeLoops(0, false);
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(failureOf([&] { std::make_shared<EdgeLoop>(*f.geom, 0, 0, chains[0]); }), kAssert);
}

TEST(EdgeLoop, BridgeEdgeHasNoItem) {
    const PlanarFace f = detailtest::squareWithBridgedHole();
    const auto loops = loopsOf(*f.geom);
    ASSERT_EQ(loops.size(), 1u);
    const EdgeLoop& loop = *loops[0];
    // Four outer edges, four hole edges and the bridge twice, once out and once back, make ten
    // items on nine edges.
    EXPECT_EQ(loop.size(), 10);
    // Edge 8 has two places in the loop, so no single item index could stand for it. It gets -1
    // although it does occur in items().
    EXPECT_EQ(loop.getItemIndex(8), -1);
    int seen = 0;
    for (int k = 0; k < loop.size(); ++k) {
        const int j = (k + loop.size() - 1) % loop.size();
        // A vertex touches the bridge when the item that starts there or the one that ends there
        // is edge 8. The tangents of both sides are then zero, even though one neighbour is an
        // ordinary edge.
        const bool touches = loop.items()[k].first == 8 || loop.items()[j].first == 8;
        if (loop.items()[k].first == 8) {
            ++seen;
            EXPECT_EQ(loop.chainIds()[k], -1);
        }
        if (touches) {
            EXPECT_EQ(loop.getVertexTangents(k), (std::array<double, 6>{}));
        }
    }
    EXPECT_EQ(seen, 2);
    const EdgeArcPos onBridge{8, 0.5};
    // Calls that look a position up by its edge fail on the bridge, since the edge alone does not
    // tell which of the two passes is meant.
    EXPECT_EQ(failureOf([&] { loop.getPoint(onBridge); }), kAssert);
    EXPECT_EQ(failureOf([&] { loop.getTangent(onBridge); }), kAssert);
    EXPECT_EQ(failureOf([&] { loop.getLoopParam(onBridge); }), kAssert);
    EXPECT_EQ(failureOf([&] { loop.getItemLength(8); }), kAssert);
}

TEST(EdgeLoop, VertexTangentsAndSmoothToward) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    for (int k = 0; k < 4; ++k) {
        const auto t = loop->getVertexTangents(k);
        // With four items, adding 3 modulo 4 steps back by one, so ej is the edge that arrives at
        // vertex k.
        const auto [ej, dj] = loop->items()[static_cast<std::size_t>((k + 3) % 4)];
        const auto [ek, dk] = loop->items()[static_cast<std::size_t>(k)];
        const auto& fj = f.forms[static_cast<std::size_t>(ej)];
        const auto& fk = f.forms[static_cast<std::size_t>(ek)];
        // Both tangents point along the loop's direction, the first three numbers for the arriving
        // edge and the last three for the leaving one. The sides are straight, so the tangent at
        // arc 0 serves for the arriving edge's far end too.
        const DVec3 in = dj == Forward ? fj.tangent(0) : -fj.tangent(0), out = dk == Forward ? fk.tangent(0) : -fk.tangent(0);
        EXPECT_LT((DVec3(t[0], t[1], t[2]) - in).norm(), 1e-12);
        EXPECT_LT((DVec3(t[3], t[4], t[5]) - out).norm(), 1e-12);
    }
    // Exactly at an edge end toward a corner: not smooth; elsewhere smooth.
    const auto [e0, d0] = loop->items()[0];
    const double len = loop->getItemLength(e0);
    // atEnd is the end of item 0 in loop order, which for a Reverse item is arc 0. Going on with 1
    // meets the corner, going back with -1 stays on the same straight side.
    const EdgeArcPos atEnd{e0, d0 == Forward ? len : 0.0}, inside{e0, 0.5 * len};
    EXPECT_FALSE(loop->isSmoothToward(atEnd, 1));
    EXPECT_TRUE(loop->isSmoothToward(atEnd, -1));
    EXPECT_TRUE(loop->isSmoothToward(inside, 1));
    EXPECT_EQ(failureOf([&] { loop->isSmoothToward(inside, 0); }), kAssert);
}

// The brute-force walk: from t by delta along the loop, stopping at the first corner passed.
double walk(const EdgeLoop& loop, const std::vector<int>& corners, double t, double& delta) {
    // delta is cut in place, so the caller gets back both the reached loop parameter and the
    // signed distance really covered.
    const double L = loop.getLength();
    double best = std::abs(delta);
    for (int c : corners) {
        const double tc = loop.getVertexParam(c);
        // d is the distance to the corner in the direction of travel, wrapped to the positive
        // side. With L = 4, t = 3.7 and delta = 0.8, corner 0 gives -3.7 + 4 = 0.3, so the walk
        // ends there after 0.3.
        double d = delta > 0 ? tc - t : t - tc;
        if (d < 0) d += L;
        // A corner exactly at t has d = 0 and does not stop the walk; only corners strictly ahead
        // do.
        if (d > 0 && d < best) best = d;
    }
    delta = delta > 0 ? best : -best;
    double r = t + delta;
    // One correction each way is enough because the caller keeps |delta| below L.
    if (r < 0) r += L;
    if (r >= L) r -= L;
    return r;
}

TEST(EdgeLoop, MoveAlongChainAgainstWalker) {
    const std::function<PlanarFace()> makers[] = {[] { return detailtest::unitSquare(); }, detailtest::lShape,
                                                  detailtest::fourArcDisc, detailtest::sharpVertexDisc,
                                                  detailtest::oneVertexDisc};
    std::mt19937 rng(5);
    for (const auto& make : makers) {
        const PlanarFace f = make();
        const auto loop = loopsOf(*f.geom)[0];
        const double L = loop->getLength();
        const std::vector<int> corners = cornersOf(f, *loop);
        // Steps stay within 0.99 L because a full turn or more is rejected by moveAlongChain, as
        // checked at the end of the test.
        std::uniform_real_distribution<double> start(0.0, L), step(-0.99 * L, 0.99 * L);
        for (int i = 0; i < 2000; ++i) {
            const double t = start(rng);
            double delta = step(rng);
            EdgeArcPos p = loop->getEdgeArc(t);
            // walk overwrites its delta, so it works on a copy and the original step remains for
            // moveAlongChain.
            double expectedDelta = delta;
            const double target = walk(*loop, corners, t, expectedDelta);
            SCOPED_TRACE(testing::Message() << "t " << t << " delta " << delta);
            const bool moved = loop->moveAlongChain(delta, p);
            EXPECT_EQ(moved, expectedDelta != 0.0);
            EXPECT_NEAR(delta, expectedDelta, 1e-12 * L);
            const DVec3 got = loop->getPoint(p);
            // Rounding can leave the target a hair below L when the move ends at the loop's start.
            // Taking it as 0 keeps the lookup away from the excluded end L.
            const double wrapped = target >= L * (1 - 1e-15) ? 0.0 : target;
            // Points are compared, not edge and arc, since a vertex can be given as the end of one
            // edge or as the start of the next.
            EXPECT_LT((got - loop->getPoint(loop->getEdgeArc(wrapped))).norm(), 1e-12 * L);
        }
        // delta 0 changes nothing; |delta| >= L fails before anything changes.
        EdgeArcPos p = loop->getEdgeArc(0.3 * L);
        const EdgeArcPos before = p;
        double zero = 0.0, big = -L;
        EXPECT_FALSE(loop->moveAlongChain(zero, p));
        EXPECT_EQ(p, before);
        // -L is the smallest backward step that is refused. Both p and big have to come through
        // unchanged, so a caller may go on using them after the failure.
        EXPECT_EQ(failureOf([&] { loop->moveAlongChain(big, p); }), kAssert);
        EXPECT_EQ(p, before);
        EXPECT_EQ(big, -L);
    }
}

TEST(EdgeLoop, ItemListsAndFailures) {
    const PlanarFace f = detailtest::lShape();
    const auto loop = loopsOf(*f.geom)[0];
    const int n = loop->size();
    const EdgeChain& items = loop->items();
    const EdgeChain from3 = loop->getItemsFrom(3);
    ASSERT_EQ(static_cast<int>(from3.size()), n);
    // The list is the same cycle begun elsewhere: from 3 in a loop of six items it runs 3, 4, 5,
    // 0, 1, 2.
    for (int i = 0; i < n; ++i) EXPECT_EQ(from3[static_cast<std::size_t>(i)], items[static_cast<std::size_t>((3 + i) % n)]);
    // A range runs from the first vertex up to but not including the item at the second. Equal
    // indices mean nothing, not the whole loop, and a range from 5 to 1 wraps over the loop's
    // start.
    EXPECT_TRUE(loop->getItemRange(2, 2).empty());
    EXPECT_EQ(loop->getItemRange(1, 3), (EdgeChain{items[1], items[2]}));
    EXPECT_EQ(loop->getItemRange(5, 1), (EdgeChain{items[5], items[0]}));
    for (int k = 0; k < n; ++k) EXPECT_EQ(loop->findVertexIndex(loop->vertices()[static_cast<std::size_t>(k)]), k);
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(loop->getItemLength(items[static_cast<std::size_t>(k)].first),
                    f.forms[static_cast<std::size_t>(items[static_cast<std::size_t>(k)].first)].length(), 1e-12);
    const double L = loop->getLength();
    // The 1e-9 cases show that the range ends of getEdgeArc have no tolerance. Arc 5.0 lies past
    // the end of item 0 for certain, as no side of a closed loop of length 8 is longer than 4.
    const struct {
        const char* what;
        std::function<void()> call;
    } failures[] = {{"getEdgeArc below 0", [&] { loop->getEdgeArc(-1e-9); }},
                    {"getEdgeArc above L", [&] { loop->getEdgeArc(L + 1e-9); }},
                    {"forwardDistance at L", [&] { loop->forwardDistance(L, 0.0); }},
                    {"getLoopParam item -1", [&] { loop->getLoopParam({0, 0.1}, -1); }},
                    {"getLoopParam other edge", [&] { loop->getLoopParam({99, 0.1}); }},
                    {"findVertexIndex", [&] { loop->findVertexIndex(99); }},
                    {"findNearVertex", [&] { loop->findNearVertex({99, 0.1}, 0.0); }},
                    {"findNearVertex past the end", [&] { loop->findNearVertex({items[0].first, 5.0}, 0.0); }},
                    {"getItemLength", [&] { loop->getItemLength(99); }}};
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.call), kAssert);
    }
}

TEST(EdgeLoop, ShortItemSetsTheTolerance) {
    // A square of side 100 with a notch edge of 1e-4 (below 1e-5 x gScale): tol = 1e-5.
    const PlanarFace f = detailtest::PlanarFaceBuilder()
                             .loop(detailtest::polygon({{0, 0}, {100, 0}, {100, 100}, {1e-4, 100}, {0, 100}}))
                             .build();
    const auto loop = loopsOf(*f.geom)[0];
    // This is the condition under which the notch matters: it says the same as 1e-5 < 1e-6 *
    // gScale, so a tenth of the notch's length lies below the ordinary tolerance and replaces it.
    EXPECT_LT(1e-4, 1e-5 * loop->gScale());
    EXPECT_NEAR(loop->tol(), 1e-5, 1e-12);
    // Without a short item the tolerance is 1e-6 times the geometry's scale, even on a larger
    // face.
    const PlanarFace g = detailtest::unitSquare(250);
    EXPECT_DOUBLE_EQ(loopsOf(*g.geom)[0]->tol(), 1e-6 * g.geom->getGScale(GeomMesh::BOX0));
}

// --- Partition update ---

// The square with hole [1, 2]^2 (outer edges 0..3, hole edges 4..7 from (1, 1) on), and the
// same with hole edge 4 split at (1.5, 1): edges 4 and 5 its pieces, the later ones one up.
struct SplitHole {
    // pieces is indexed by the old edge number, and each entry lists the new edges in the old
    // edge's direction. Both faces are kept together because an updated loop goes on to evaluate
    // on the geometry of after.
    PlanarFace before, after;
    std::vector<EdgeChain> pieces;
};

SplitHole splitHole() {
    using detailtest::polygon;
    SplitHole s;
    s.before = detailtest::PlanarFaceBuilder()
                   .loop(polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}))
                   .loop(polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}}))
                   .build();
    s.after = detailtest::PlanarFaceBuilder()
                  .loop(polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}))
                  .loop(polygon({{1, 1}, {1.5, 1}, {2, 1}, {2, 2}, {1, 2}}))
                  .build();
    // The outer edges keep their numbers. Old edge 4 becomes 4 and 5, and old edges 5, 6 and 7
    // become 6, 7 and 8.
    for (int e = 0; e < 4; ++e) s.pieces.push_back({{e, Forward}});
    s.pieces.push_back({{4, Forward}, {5, Forward}});
    for (int e = 5; e < 8; ++e) s.pieces.push_back({{e + 1, Forward}});
    return s;
}

std::shared_ptr<EdgeLoop> holeLoop(const PlanarFace& f) {
    // Edge 4 belongs to the hole before and after the split, so it picks out the hole loop
    // whatever the order of the loops. Null is returned when no loop has it, which callers have to
    // check.
    for (const auto& l : loopsOf(*f.geom))
        if (l->getItemIndex(4) != -1) return l;
    return nullptr;
}

TEST(EdgeLoop, IdentityPiecesKeepTheLoop) {
    const PlanarFace f = detailtest::lShape();
    const auto loop = loopsOf(*f.geom)[0];
    // The clone is taken before the update and serves as the untouched state to compare with.
    const auto copy = std::static_pointer_cast<EdgeLoop>(loop->clone());
    std::vector<EdgeChain> pieces;
    for (int e = 0; e < f.geom->getNumEdg(); ++e) pieces.push_back({{e, Forward}});
    const std::vector<int> map = loop->updateAfterPartition(*f.geom, pieces);
    for (int k = 0; k < loop->size(); ++k) EXPECT_EQ(map[static_cast<std::size_t>(k)], k);
    EXPECT_EQ(loop->items(), copy->items());
    EXPECT_EQ(loop->cumLength(), copy->cumLength());
    EXPECT_EQ(loop->chainIds(), copy->chainIds());
    EXPECT_EQ(loop->vertices(), copy->vertices());
    EXPECT_EQ(loop->itemOfEdge(), copy->itemOfEdge());
    EXPECT_EQ(loop->breakVertex(), copy->breakVertex());
    // The stamp goes up even when nothing else changed, because it counts updates and not
    // differences.
    EXPECT_EQ(loop->stamp(), copy->stamp() + 1);
}

TEST(EdgeLoop, SplitReversedItem) {
    const SplitHole s = splitHole();
    const auto loop = holeLoop(s.before);
    ASSERT_TRUE(loop);
    const int k = loop->getItemIndex(4);
    // The order of the pieces expected below holds only for an item walked against its edge, so
    // the test stops if the hole loop runs the other way.
    ASSERT_EQ(loop->items()[static_cast<std::size_t>(k)].second, Reverse);
    const EdgeChain oldItems = loop->items();
    const std::vector<int> oldChains = loop->chainIds();
    const double oldTol = loop->tol();
    const std::vector<int> map = loop->updateAfterPartition(*s.after.geom, s.pieces);
    ASSERT_EQ(loop->size(), 5);
    // Vertices up to the start of the split item keep their index and later ones move up by one.
    // For k = 1 the map is 0, 1, 3, 4.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(map[static_cast<std::size_t>(j)], j <= k ? j : j + 1) << j;
    // Walking edge 4 backwards from (2, 1) meets the second piece first, so 5 comes before 4 and
    // both stay Reverse.
    EXPECT_EQ(loop->items()[static_cast<std::size_t>(k)], (std::pair{5, Reverse}));
    EXPECT_EQ(loop->items()[static_cast<std::size_t>(k + 1)], (std::pair{4, Reverse}));
    // The split point lies inside a smooth edge, so both pieces keep the chain id of the old item.
    EXPECT_EQ(loop->chainIds()[static_cast<std::size_t>(k)], oldChains[static_cast<std::size_t>(k)]);
    EXPECT_EQ(loop->chainIds()[static_cast<std::size_t>(k + 1)], oldChains[static_cast<std::size_t>(k)]);
    EXPECT_EQ(loop->getItemIndex(5), k);
    EXPECT_EQ(loop->getItemIndex(4), k + 1);
    EXPECT_NEAR(loop->getLength(), 4.0, 1e-12);
    // The tolerance is carried over exactly and not worked out again from the shorter pieces.
    EXPECT_EQ(loop->tol(), oldTol);
    EXPECT_EQ(loop->geom(), s.after.geom.get());
    // The new loop vertex between the pieces is the split point.
    const double t = loop->getVertexParam(k + 1);
    const DVec3 x = loop->getPoint(loop->getEdgeArc(t));
    EXPECT_LT((x - DVec3(1.5, 1, 0)).norm(), 1e-12);
    for (int j = 0; j < 4; ++j)
        if (j != k) {
            // The other items keep their order but take their new edge numbers from the piece
            // list, read through the edge they had before the update.
            EXPECT_EQ(loop->items()[static_cast<std::size_t>(map[static_cast<std::size_t>(j)])].first,
                      s.pieces[static_cast<std::size_t>(oldItems[static_cast<std::size_t>(j)].first)][0].first);
        }
}

TEST(EdgeLoop, PartitionUpdateChecksBeforeChanging) {
    const SplitHole s = splitHole();
    const auto loop = holeLoop(s.before);
    const EdgeChain items = loop->items();
    const int stamp = loop->stamp();
    // Five entries cover old edges 0 to 4 only, while the hole loop also needs 5 to 7. The second
    // list has an entry for all eight edges, but each is empty and would leave a loop without
    // items.
    std::vector<EdgeChain> shortList(s.pieces.begin(), s.pieces.begin() + 5);
    std::vector<EdgeChain> allGone(8);
    for (const auto* pieces : {&shortList, &allGone}) {
        // Unchanged items and stamp after each failure show that the lists are checked first, and
        // let the same loop serve for the second list.
        EXPECT_EQ(failureOf([&] { loop->updateAfterPartition(*s.after.geom, *pieces); }), kAssert);
        EXPECT_EQ(loop->items(), items);
        EXPECT_EQ(loop->stamp(), stamp);
    }
}

TEST(EdgeLoop, CollapsedTrailingItemsWrapToVertexZero) {
    // The hole loop with its item 4 collapsed away and the last item after it gone too is the
    // partition map's concern only: vertices past the last piece are loop vertex 0.
    const SplitHole s = splitHole();
    const auto loop = holeLoop(s.before);
    std::vector<EdgeChain> pieces;
    for (int e = 0; e < 8; ++e) pieces.push_back({{e, Forward}});
    const int lastEdge = loop->items().back().first;
    // An empty piece list means that the edge is gone. The geometry passed in is still the old
    // one, as only the bookkeeping of items and vertices is under test.
    pieces[static_cast<std::size_t>(lastEdge)].clear();
    const std::vector<int> map = loop->updateAfterPartition(*s.before.geom, pieces);
    EXPECT_EQ(loop->size(), 3);
    // Old vertex 3 was the start of the removed item. No item follows it, so it falls together
    // with the loop's start, index 0.
    EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 0}));
}

} // namespace
