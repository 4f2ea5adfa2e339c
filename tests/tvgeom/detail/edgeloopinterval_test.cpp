// Loop intervals: merges against set arithmetic on a loop without corners, the merge rows and
// point classes as a table, edge lists and tangents on the square, the loop's interval
// factories and chain counts, and the update passes with hand-made piece lists.
#include "edgeloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "detailfixtures.h"
#include "exception.h"

namespace {

using detailtest::DVec3;
using detailtest::loopsOf;
using detailtest::PlanarFace;
using qngeom::EdgeArcPos;
using qngeom::EdgeChain;
using qngeom::EdgeLoop;
using qngeom::EdgeLoopInterval;
using qngeom::EdgeLoopPosition;
using qngeom::EdgeLoopPositionEdg;
using qngeom::EdgeLoopPositionVtx;
using qngeom::Forward;
using qngeom::Reverse;

template <class F> std::pair<std::string, std::string> failureOf(F&& f) {
    // Exceptions of other types are not caught and fail the test through GoogleTest. An empty pair
    // means that the call returned normally.
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return {e.getMessage(0), e.getFile(0)};
    }
    return {"", ""};
}

// The file is part of the comparison, so an assertion raised elsewhere with the same message does
// not pass.
const std::pair<std::string, std::string> kAssert{"Tavrel_assertion_failure", "edgeloop"};

// The interval from loop parameter s to loop parameter e with direction dir.
std::shared_ptr<EdgeLoopInterval> interval(EdgeLoop& loop, double s, double e, int dir) {
    // makeInterval runs forward from its first point to its second. A backward stretch from 0.3 to
    // 0.1 is therefore built as 0.1 to 0.3 and reversed, which swaps the ends and keeps the points
    // covered.
    if (dir == 1) return loop.makeInterval(loop.getEdgeArc(s), loop.getEdgeArc(e));
    auto i = loop.makeInterval(loop.getEdgeArc(e), loop.getEdgeArc(s));
    i->reverse();
    return i;
}

// Whether t lies on the stretch from s to e in direction dir (brute force on the circle).
bool covers(double length, double s, double e, int dir, double t) {
    // fwd is the forward distance from a to b, 0 when they are equal. With length 1, a stretch
    // from 0.8 to 0.2 holds 0 when forward, as 0.2 <= 0.4, but not when backward, as 0.8 > 0.6.
    // Both ends belong to the stretch.
    auto fwd = [&](double a, double b) { return a <= b ? b - a : length - a + b; };
    return dir == 1 ? fwd(s, t) <= fwd(s, e) : fwd(e, t) <= fwd(e, s);
}

// A plain copy of an interval's ends and direction, which stays as it was when a merge changes the
// interval.
struct Stretch {
    double s, e;
    int dir;
};

Stretch stretchOf(const EdgeLoopInterval& i) {
    // The end is dereferenced, so this must not be called for a whole loop, whose end is null.
    return {i.start()->getLoopParam(), i.end()->getLoopParam(), i.direction()};
}

TEST(EdgeLoopInterval, MergeAgreesWithSetArithmetic) {
    const PlanarFace f = detailtest::fourArcDisc();
    const auto loop = loopsOf(*f.geom)[0];
    const double length = loop->getLength();
    std::mt19937 rng(81);
    std::uniform_real_distribution<double> param(0.0, length);
    // Neighbouring samples are 0.0001 L apart, so the minimum gap of 0.01 L between ends holds
    // about a hundred of them and no overlap or gap between two ends is missed.
    constexpr int kSamples = 10000;
    int seen[5] = {};
    for (int trial = 0; trial < 400; ++trial) {
        // Four ends at least 0.01 L apart (also across the loop's start).
        double t[4];
        // All four ends are drawn again until each pair is far enough apart, measured the short
        // way round the loop.
        for (bool ok = false; !ok;) {
            for (double& x : t) x = param(rng);
            ok = true;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < i; ++j) {
                    const double d = std::abs(t[i] - t[j]);
                    ok = ok && std::min(d, length - d) >= 0.01 * length;
                }
        }
        const Stretch sa{t[0], t[1], rng() % 2 ? 1 : -1}, sb{t[2], t[3], rng() % 2 ? 1 : -1};
        SCOPED_TRACE(::testing::Message() << trial << ": A " << sa.s << ".." << sa.e << " (" << sa.dir << "), B "
                                          << sb.s << ".." << sb.e << " (" << sb.dir << ")");
        auto a = interval(*loop, sa.s, sa.e, sa.dir), b = interval(*loop, sb.s, sb.e, sb.dir);
        bool any = false, aInB = true, bInA = true;
        for (int k = 0; k < kSamples; ++k) {
            // Samples sit in the middle of equal cells, so none falls on the loop's start.
            const double x = length * (k + 0.5) / kSamples;
            const bool ca = covers(length, sa.s, sa.e, sa.dir, x), cb = covers(length, sb.s, sb.e, sb.dir, x);
            any = any || (ca && cb);
            aInB = aInB && (!ca || cb);
            bInA = bInA && (!cb || ca);
        }
        // 0 is disjoint, 3 is A within B, 4 is B within A and 2 is a partial overlap. Code 1, for
        // identical stretches, cannot come up here because the ends are kept apart.
        const int expected = !any ? 0 : aInB ? 3 : bInA ? 4 : 2;
        // The position objects are kept, not their parameters, to show afterwards that a merge
        // with another code than 2 leaves the very same objects in place.
        const auto as = a->start(), ae = a->end(), bs = b->start(), be = b->end();
        const int code = a->mergeWith(*b);
        ASSERT_EQ(code, expected);
        ++seen[code];
        if (code != 2) {
            EXPECT_TRUE(a->start() == as && a->end() == ae && b->start() == bs && b->end() == be);
            continue;
        }
        // Abutting now: one shared end (both when the two cover the loop), inside the old
        // overlap, the union as before, no common stretch left.
        const Stretch na = stretchOf(*a), nb = stretchOf(*b);
        std::vector<std::shared_ptr<EdgeLoopPosition>> shared;
        // The comparison is between pointers: after a cut both intervals must hold one and the
        // same position object, not two at equal parameters.
        for (const auto& p : {a->start(), a->end()})
            if (p == b->start() || p == b->end()) shared.push_back(p);
        ASSERT_FALSE(shared.empty());
        for (const auto& p : shared) {
            const double x = p->getLoopParam();
            // The common end must lie on both old stretches. A cut outside the overlap would take
            // points from one interval that the other does not cover.
            EXPECT_TRUE(covers(length, sa.s, sa.e, sa.dir, x) && covers(length, sb.s, sb.e, sb.dir, x)) << x;
        }
        auto nearEnd = [&](double x) {
            // Samples close to an old or a new end are left out. Both closed stretches contain
            // their common end, and rounding decides on which side such a sample falls.
            for (const double y : {na.s, na.e, nb.s, nb.e, sa.s, sa.e, sb.s, sb.e}) {
                const double d = std::abs(x - y);
                if (std::min(d, length - d) < 1e-6 * length) return true;
            }
            return false;
        };
        for (int k = 0; k < kSamples; ++k) {
            const double x = length * (k + 0.5) / kSamples;
            if (nearEnd(x)) continue;
            const bool before = covers(length, sa.s, sa.e, sa.dir, x) || covers(length, sb.s, sb.e, sb.dir, x);
            const bool ca = covers(length, na.s, na.e, na.dir, x), cb = covers(length, nb.s, nb.e, nb.dir, x);
            // The cut may neither lose nor add covered points, and apart from the common ends no
            // point may belong to both intervals.
            ASSERT_EQ(ca || cb, before) << x;
            ASSERT_FALSE(ca && cb) << x;
            // Class 3 means strictly inside. The ends, with classes 1 and 2, have been filtered
            // out, so it must agree with the brute-force cover.
            ASSERT_EQ(ca, a->classifyParam(x) == 3) << x;
        }
    }
    // This guards against a sampling that hardly reaches one of the outcomes and would then pass
    // without having tested it.
    for (const int code : {0, 2, 3, 4}) EXPECT_GT(seen[code], 10) << code;
}

TEST(EdgeLoopInterval, MergeRows) {
    const PlanarFace f = detailtest::fourArcDisc();
    const auto loop = loopsOf(*f.geom)[0];
    const double L = loop->getLength();
    struct Row {
        const char* what;
        Stretch a, b;
        int code;
        // Loop parameters of the ends afterwards; NaN for "as before".
        double as, ae, bs, be;
        bool shareStart, shareEnd;  // A's start (end) is one of B's ends
    };
    // NaN marks an end that should stay where it was. It cannot clash with a real parameter and is
    // recognized with std::isnan, since it compares unequal even to itself.
    const double keep = std::nan("");
    // In the cut row A runs from 0.6 L over the loop's start to 0.2 L and B from 0.1 L to 0.6 L.
    // They share 0.1 L to 0.2 L, so both are cut at 0.15 L. In the last row there are two
    // overlaps, 0.5 L to 0.6 L and 0.1 L to 0.2 L, cut at 0.55 L and 0.15 L.
    const Row rows[] = {
        {"identical", {0.1 * L, 0.3 * L, 1}, {0.1 * L, 0.3 * L, 1}, 1, keep, keep, keep, keep, true, true},
        {"identical, opposite", {0.1 * L, 0.3 * L, 1}, {0.3 * L, 0.1 * L, -1}, 1, keep, keep, keep, keep, true, true},
        {"overlap cut at its middle", {0.6 * L, 0.2 * L, 1}, {0.1 * L, 0.6 * L, 1}, 2, 0.6 * L, 0.15 * L, 0.15 * L,
         0.6 * L, true, true},
        {"shared start, opposite", {0.1 * L, 0.3 * L, 1}, {0.1 * L, 0.9 * L, -1}, 2, keep, keep, keep, keep, true,
         false},
        {"disjoint", {0.1 * L, 0.2 * L, 1}, {0.5 * L, 0.7 * L, 1}, 0, keep, keep, keep, keep, false, false},
        {"A inside B", {0.4 * L, 0.3 * L, -1}, {0.2 * L, 0.5 * L, 1}, 3, keep, keep, keep, keep, false, false},
        {"B inside A", {0.9 * L, 0.6 * L, 1}, {0.2 * L, 0.1 * L, -1}, 4, keep, keep, keep, keep, false, false},
        {"B inside A from A's start", {0.2 * L, 0.6 * L, 1}, {0.2 * L, 0.4 * L, 1}, 4, keep, keep, keep, keep, true,
         false},
        {"A inside B up to B's end", {0.3 * L, 0.5 * L, 1}, {0.2 * L, 0.5 * L, 1}, 3, keep, keep, keep, keep, false,
         true},
        {"abutting", {0.1 * L, 0.3 * L, 1}, {0.3 * L, 0.5 * L, 1}, 2, keep, keep, keep, keep, false, true},
        {"covering the loop together", {0.1 * L, 0.6 * L, 1}, {0.5 * L, 0.2 * L, 1}, 2, 0.15 * L, 0.55 * L,
         0.55 * L, 0.15 * L, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto a = interval(*loop, r.a.s, r.a.e, r.a.dir), b = interval(*loop, r.b.s, r.b.e, r.b.dir);
        EXPECT_EQ(a->mergeWith(*b), r.code);
        const double got[4] = {a->start()->getLoopParam(), a->end()->getLoopParam(), b->start()->getLoopParam(),
                               b->end()->getLoopParam()};
        const double want[4] = {std::isnan(r.as) ? r.a.s : r.as, std::isnan(r.ae) ? r.a.e : r.ae,
                                std::isnan(r.bs) ? r.b.s : r.bs, std::isnan(r.be) ? r.b.e : r.be};
        // The shift by 1.5 L and back by 0.5 L brings the difference into the range from -0.5 L to
        // 0.5 L. A difference of 0 or of a full L both come out as 0, so an end at the loop's
        // start may be read from either side.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(std::fmod(got[k] - want[k] + 1.5 * L, L) - 0.5 * L, 0.0, 1e-9) << k;
        // Ends at the same place have to be one object after the merge, also in rows where the
        // code is 1, 3 or 4 and no parameter changes.
        EXPECT_EQ(a->start() == b->start() || a->start() == b->end(), r.shareStart);
        EXPECT_EQ(a->end() == b->start() || a->end() == b->end(), r.shareEnd);
    }
}

TEST(EdgeLoopInterval, MergeOfWholeLoopsAndPoints) {
    const PlanarFace f = detailtest::ring();
    const auto loops = loopsOf(*f.geom);
    const double L = loops[0]->getLength();
    // An interval made from a single position is the whole loop, starting and ending there, with a
    // null end.
    auto whole = std::make_shared<EdgeLoopInterval>(loops[0]->makePosition(loops[0]->getEdgeArc(0.1 * L)));
    auto part = interval(*loops[0], 0.2 * L, 0.3 * L, 1);
    auto other = interval(*loops[1], 0.2 * loops[1]->getLength(), 0.3 * loops[1]->getLength(), 1);
    // Intervals of different loops are disjoint whatever their parameters, which here are the same
    // fractions of both loops.
    EXPECT_EQ(part->mergeWith(*other), 0);
    // A whole loop contains any part of itself, so the code is 4 seen from the whole and 3 seen
    // from the part.
    EXPECT_EQ(whole->mergeWith(*part), 4);
    EXPECT_EQ(part->mergeWith(*whole), 3);
    // A single point at an end of the other: abutting, nothing changed.
    auto point = interval(*loops[0], 0.2 * L, 0.2 * L, 1);
    EXPECT_TRUE(point->isSinglePoint());
    const auto ps = point->start();
    EXPECT_EQ(part->mergeWith(*point), 2);
    EXPECT_EQ(point->start(), ps);
    // Abutting at a point does not make the two share a position: part keeps its own start object,
    // unlike the longer stretches in the rows above.
    EXPECT_NE(part->start(), ps);
}

TEST(EdgeLoopInterval, ClassifyAndLength) {
    const PlanarFace f = detailtest::fourArcDisc();
    const auto loop = loopsOf(*f.geom)[0];
    const double L = loop->getLength(), tol = loop->tol();
    // The same two ends give complementary stretches: forward crosses the loop's start and covers
    // 0.4 L, backward covers the remaining 0.6 L.
    auto forward = interval(*loop, 0.8 * L, 0.2 * L, 1), backward = interval(*loop, 0.8 * L, 0.2 * L, -1);
    EXPECT_NEAR(forward->getLength(), 0.4 * L, 1e-12 * L);
    EXPECT_NEAR(backward->getLength(), 0.6 * L, 1e-12 * L);
    auto whole = std::make_shared<EdgeLoopInterval>(loop->makePosition(loop->getEdgeArc(0.3 * L)));
    EXPECT_EQ(whole->getLength(), L);
    auto point = interval(*loop, 0.3 * L, 0.3 * L, 1);
    EXPECT_EQ(point->getLength(), 0.0);
    // The classes are 0 for outside, 1 at the start, 2 at the end and 3 inside. Start and end
    // follow the interval's direction, not the order of the parameters. A whole loop has only a
    // start, so both sides of it give 1, within the loop's tolerance.
    const struct {
        const char* what;
        std::shared_ptr<EdgeLoopInterval> i;
        double t;
        int cls;
    } cases[] = {{"forward at start", forward, 0.8 * L, 1},
                 {"forward at end", forward, 0.2 * L, 2},
                 {"forward across the loop start", forward, 0.0, 3},
                 {"forward outside", forward, 0.5 * L, 0},
                 {"backward at start (upper end)", backward, 0.8 * L, 1},
                 {"backward at end (lower end)", backward, 0.2 * L, 2},
                 {"backward inside", backward, 0.5 * L, 3},
                 {"backward outside", backward, 0.0, 0},
                 {"whole loop just before the start", whole, 0.3 * L - 0.5 * tol, 1},
                 {"whole loop just after the start", whole, 0.3 * L + 0.5 * tol, 1},
                 {"whole loop elsewhere", whole, 0.9 * L, 3},
                 {"point at it", point, 0.3 * L + 0.5 * tol, 1},
                 {"point elsewhere", point, 0.31 * L, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The version by parameter and the one by edge position must agree, as callers may have
        // either at hand.
        EXPECT_EQ(c.i->classifyParam(c.t), c.cls);
        EXPECT_EQ(c.i->classifyPoint(loop->getEdgeArc(c.t)), c.cls);
    }
    // An edge of no item of the loop.
    EXPECT_EQ(forward->classifyPoint({77, 0.1}), 0);

    // Reversing twice restores the interval; setStart moves both ends of a point; setEnd(null)
    // gives the whole loop.
    const auto s = backward->start(), e = backward->end();
    // Reversing swaps the two position objects and flips the direction, so the covered points stay
    // the same.
    backward->reverse();
    EXPECT_EQ(backward->start(), e);
    EXPECT_EQ(backward->direction(), 1);
    backward->reverse();
    EXPECT_TRUE(backward->start() == s && backward->end() == e && backward->direction() == -1);
    const auto q = loop->makePosition(loop->getEdgeArc(0.7 * L));
    // Both ends of a point interval move together; moving the start alone would turn the point
    // into a stretch.
    point->setStart(q);
    EXPECT_TRUE(point->start() == q && point->end() == q);
    forward->setEnd(nullptr);
    EXPECT_EQ(forward->end(), nullptr);
    EXPECT_EQ(forward->getLength(), L);
    // With a null end there is nothing to swap, so only the direction changes.
    whole->reverse();
    EXPECT_EQ(whole->direction(), -1);
    EXPECT_EQ(whole->end(), nullptr);
}

TEST(EdgeLoopInterval, EdgesAndTangentsOnTheSquare) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    const EdgeChain& items = loop->items();
    using List = std::vector<std::pair<int, qngeom::Direction>>;
    // EdgeList is copied into a vector through its iterators so that it can be compared with a
    // literal list.
    auto listOf = [](const EdgeLoopInterval::EdgeList& l) { return List(l.begin(), l.end()); };
    auto neg = [](std::pair<int, qngeom::Direction> p) {
        return std::pair<int, qngeom::Direction>(p.first, p.second == Forward ? Reverse : Forward);
    };

    auto v13 = loop->makeVertexInterval(1, 3);
    EXPECT_EQ(v13->getEdges(), (EdgeChain{items[1], items[2]}));
    EXPECT_EQ(listOf(v13->getEdgeList()), (List{items[1], items[2]}));
    // The backward list visits the edges in the opposite order and also flips each edge's
    // direction.
    v13->reverse();
    EXPECT_EQ(v13->getEdges(), (EdgeChain{neg(items[2]), neg(items[1])}));
    EXPECT_EQ(listOf(v13->getEdgeList()), (List{neg(items[2]), neg(items[1])}));
    // Equal vertex indices give a single point without edges. The whole loop from a vertex has to
    // be asked for with the one-position constructor, as on the next line.
    EXPECT_EQ(loop->makeVertexInterval(2, 2)->getEdges(), EdgeChain{});
    auto wholeFrom3 = std::make_shared<EdgeLoopInterval>(std::make_shared<EdgeLoopPositionVtx>(loop, 3));
    EXPECT_EQ(wholeFrom3->getEdges(), (EdgeChain{items[3], items[0], items[1], items[2]}));

    // Partial ends: from the middle of item 0 to the middle of item 2.
    auto part = interval(*loop, 0.5, 2.5, 1);
    // getEdgeList includes edges covered only in part, here the second half of item 0 and the
    // first half of item 2. getEdges returns whole edges and so refuses an interval that does not
    // end at vertices.
    EXPECT_EQ(listOf(part->getEdgeList()), (List{items[0], items[1], items[2]}));
    part->reverse();
    EXPECT_EQ(listOf(part->getEdgeList()), (List{neg(items[2]), neg(items[1]), neg(items[0])}));
    EXPECT_EQ(failureOf([&] { part->getEdges(); }), kAssert);
    // Within one edge, and a whole loop starting inside an edge: that edge once.
    EXPECT_EQ(listOf(interval(*loop, 1.2, 1.7, 1)->getEdgeList()), (List{items[1]}));
    // The start lies inside item 1 and the interval comes back to it, yet the edge is listed a
    // single time.
    EXPECT_EQ(listOf(std::make_shared<EdgeLoopInterval>(loop->makePosition(loop->getEdgeArc(1.5)))->getEdgeList()),
              (List{items[1]}));
    EXPECT_TRUE(interval(*loop, 1.2, 1.2, 1)->getEdgeList().size() == 0);

    // Tangents: into the interval first, then out of it. Square items run +x, +y, -x, -y.
    auto near = [](const std::array<double, 6>& t, const std::array<double, 6>& want) {
        for (int k = 0; k < 6; ++k)
            if (std::abs(t[static_cast<std::size_t>(k)] - want[static_cast<std::size_t>(k)]) > 1e-12) return false;
        return true;
    };
    // The interval covers item 1, which runs +y. At its start +y leads in and -x leads out, back
    // along item 0. At its end -y leads in, and -x leads out along item 2.
    auto v12 = loop->makeVertexInterval(1, 2);
    EXPECT_TRUE(near(v12->getStartTangents(), {0, 1, 0, -1, 0, 0}));
    EXPECT_TRUE(near(v12->getEndTangents(), {0, -1, 0, -1, 0, 0}));
    // Reversal exchanges the two results and leaves the vectors alone, because into and out of the
    // interval do not depend on its direction.
    v12->reverse();
    EXPECT_TRUE(near(v12->getStartTangents(), {0, -1, 0, -1, 0, 0}));
    EXPECT_TRUE(near(v12->getEndTangents(), {0, 1, 0, -1, 0, 0}));
    // Both ends lie inside one straight edge, so the two tangents at each end are exact opposites.
    auto inside = interval(*loop, 0.25, 0.75, 1);
    EXPECT_TRUE(near(inside->getStartTangents(), {1, 0, 0, -1, 0, 0}));
    EXPECT_TRUE(near(inside->getEndTangents(), {-1, 0, 0, 1, 0, 0}));

    // Chains, walking forward from start to end whatever the direction.
    EXPECT_EQ(loop->makeVertexInterval(1, 3)->countSmoothChains(), 2);
    EXPECT_EQ(loop->makeVertexInterval(3, 1)->countSmoothChains(), 2);
    EXPECT_EQ(interval(*loop, 0.5, 2.5, 1)->countSmoothChains(), 3);
    EXPECT_EQ(interval(*loop, 0.5, 0.5, 1)->countSmoothChains(), 0);
    EXPECT_EQ(loop->makeVertexInterval(0, 0)->countSmoothChains(), 0);
    // The walk begins and ends on item 0. Its chain is counted once, so the result is 4 and not 5.
    EXPECT_EQ(std::make_shared<EdgeLoopInterval>(loop->makePosition(loop->getEdgeArc(0.5)))->countSmoothChains(), 4);
    auto back = loop->makeVertexInterval(3, 1);
    back->reverse();  // start 1, end 3: forward from 1 to 3
    EXPECT_EQ(back->countSmoothChains(), 2);
    const PlanarFace disc = detailtest::fourArcDisc();
    // Two edges are covered but they join smoothly, so there is one chain: the count is of chains,
    // not of edges.
    EXPECT_EQ(loopsOf(*disc.geom)[0]->makeVertexInterval(1, 3)->countSmoothChains(), 1);
}

TEST(EdgeLoopInterval, VertexIntervalFromEdgePoints) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    auto at = [&](int k, double a) {  // arc a from item k's start in loop order
        const auto [e, d] = loop->items()[static_cast<std::size_t>(k)];
        // The complement 1.0 - a relies on the sides having length 1.
        return EdgeArcPos{e, d == Forward ? a : 1.0 - a};
    };
    // The interval between two points runs from the first vertex at or after a to the last one at
    // or before b. From the middle of item 0 to the middle of item 2 that is 1 to 2, and a point
    // exactly on a vertex uses that vertex. The last row has both points on one edge and expects
    // the empty interval.
    const struct {
        EdgeArcPos a, b;
        int s, e;
    } cases[] = {{at(0, 0.5), at(2, 0.5), 1, 2}, {at(0, 0.0), at(2, 0.5), 0, 2}, {at(0, 0.5), at(2, 1.0), 1, 3},
                 {at(3, 0.5), at(1, 0.5), 0, 1}, {at(3, 0.0), at(3, 1.0), -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        const auto i = loop->makeVertexInterval(c.a, c.b);
        if (c.s == -1) {
            // An empty interval is recognized by isEmpty and direction 0, and its ends are not
            // read.
            EXPECT_TRUE(i->isEmpty());
            EXPECT_EQ(i->direction(), 0);
            continue;
        }
        EXPECT_EQ(i->start()->getVertexIndex(), c.s);
        EXPECT_EQ(i->end()->getVertexIndex(), c.e);
        EXPECT_EQ(i->direction(), 1);
    }
}

TEST(EdgeLoopInterval, Failures) {
    const PlanarFace ring = detailtest::ring();
    const auto loops = loopsOf(*ring.geom);
    const PlanarFace bridged = detailtest::squareWithBridgedHole();
    const auto bridgeLoop = detailtest::loopWithEdge(*bridged.geom, 0);
    const auto l0 = loops[0];
    const double L = l0->getLength();
    auto part = interval(*l0, 0.1 * L, 0.2 * L, 1);
    auto point = interval(*l0, 0.3 * L, 0.3 * L, 1);
    auto whole = std::make_shared<EdgeLoopInterval>(l0->makePosition(l0->getEdgeArc(0.5 * L)));
    // The clone has the same items and lengths but is another object. A position on it must be
    // refused although its numbers would fit.
    auto copyLoop = std::static_pointer_cast<EdgeLoop>(l0->clone());
    // part, point and whole are used by several rows, so a call that changed them before failing
    // would disturb the rows after it.
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"positions of two loop numbers",
         [&] { std::make_shared<EdgeLoopInterval>(l0->makeVertexInterval(0, 0)->start(), loops[1]->makeVertexInterval(0, 0)->start()); }},
        {"join side without an end", [&] { whole->getJoinSide(*part); }},
        {"join side of other directions",
         [&] {
             auto r = interval(*l0, 0.2 * L, 0.3 * L, -1);
             part->getJoinSide(*r);
         }},
        {"setStart null", [&] { part->setStart(nullptr); }},
        {"setStart on a copy of the loop", [&] { part->setStart(copyLoop->makePosition(copyLoop->getEdgeArc(0.1 * L))); }},
        {"setEnd without an end", [&] { whole->setEnd(l0->makePosition(l0->getEdgeArc(0.1 * L))); }},
        {"start tangents of a point", [&] { point->getStartTangents(); }},
        {"end tangents of a whole loop", [&] { whole->getEndTangents(); }},
        {"cut update with an edge start", [&] { part->updateAfterCut(); }},
        {"vertex interval on the bridge",
         [&] {
             const int bridge = 8;
             // ASSERT_EQ returns from the lambda alone. The call below it would then not run, and
             // the row would fail for want of an exception.
             ASSERT_EQ(bridgeLoop->getItemIndex(bridge), -1);
             bridgeLoop->makeVertexInterval(EdgeArcPos{bridge, 0.5}, EdgeArcPos{0, 0.5});
         }},
        {"chains from a point on the bridge",
         [&] {
             auto onBridge = std::make_shared<EdgeLoopPositionEdg>(bridgeLoop, EdgeArcPos{8, 0.5});
             bridgeLoop->countSmoothChains(onBridge, std::make_shared<EdgeLoopPositionVtx>(bridgeLoop, 0));
         }},
        {"edge list ending on the bridge",
         [&] {
             auto onBridge = std::make_shared<EdgeLoopPositionEdg>(bridgeLoop, EdgeArcPos{8, 0.5});
             EdgeLoopInterval(std::make_shared<EdgeLoopPositionVtx>(bridgeLoop, 0), onBridge).getEdgeList();
         }},
        {"vertex interval ending on the bridge",
         [&] { bridgeLoop->makeVertexInterval(EdgeArcPos{0, 0.5}, EdgeArcPos{8, 0.5}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.call), kAssert);
    }
    // The loop's factories need it held by a shared pointer.
    EdgeLoop alone(*ring.geom, 0, 0, l0->items());
    EXPECT_EQ(failureOf([&] { alone.makeVertexInterval(0, 1); }), kAssert);
    EXPECT_EQ(failureOf([&] { alone.makeInterval(l0->getEdgeArc(0.1 * L), l0->getEdgeArc(0.2 * L)); }), kAssert);
}

TEST(EdgeLoopInterval, CopiesKeepTheSharing) {
    const PlanarFace f = detailtest::fourArcDisc();
    const auto loop = loopsOf(*f.geom)[0];
    const double L = loop->getLength();
    auto a = interval(*loop, 0.1 * L, 0.3 * L, -1);
    // b starts at the very position object at which a ends, which is the sharing that the copies
    // have to reproduce.
    auto b = std::make_shared<EdgeLoopInterval>(a->end(), loop->makePosition(loop->getEdgeArc(0.6 * L)));
    // Copies are cached in the copied objects, so both intervals are reset before a new round of
    // copying; an older copy would otherwise be handed out again.
    a->resetUpdateCopy();
    b->resetUpdateCopy();
    const auto ca = qngeom::updateCopyOf(a), cb = qngeom::updateCopyOf(b);
    // Asking twice gives the same copy. That is how the common position ends up as one object in
    // ca and cb, although it is reached from two intervals.
    EXPECT_EQ(ca, qngeom::updateCopyOf(a));
    EXPECT_EQ(ca->end(), cb->start());
    EXPECT_NE(ca->end(), a->end());
    EXPECT_EQ(ca->direction(), -1);
    EXPECT_EQ(ca->stamp(), 0);
    EXPECT_EQ(ca->start()->loop(), loop);  // the loop had no cached copy
    EXPECT_NEAR(ca->getLength(), a->getLength(), 1e-15);
    a->reverse();
    // Changing the original drops its cached copy, while a copy already handed out keeps the old
    // state.
    EXPECT_EQ(a->updateCopy(), nullptr);
    EXPECT_EQ(ca->direction(), -1);
    // A fresh interval advances once and passes the advance to its ends once.
    auto p = interval(*loop, 0.2 * L, 0.2 * L, 1);
    // Start and end are one object here. An advance passed on to each end in turn would leave that
    // position at 2 and not at 1.
    auto shared = std::make_shared<EdgeLoopInterval>(p->start(), p->start());
    EXPECT_EQ(shared->advanceStamp(), 1);
    EXPECT_EQ(shared->start()->stamp(), 1);
}

// --- Update passes ---

TEST(EdgeLoopInterval, PartitionUpdateReachesSharedPositionsOnce) {
    detailtest::HoleEdgeSplit s = detailtest::holeEdgeSplit();
    const auto loop = detailtest::loopWithEdge(*s.before.geom, 4);
    ASSERT_TRUE(loop);
    const int k = loop->getItemIndex(4);
    const int n = loop->size();
    // A loop vertex after the split item, so that its index moves.
    const int later = k + 1 < n ? k + 1 : 0;
    // The vertex position is later handed to two intervals, so the update reaches it twice.
    const auto vtx = std::make_shared<EdgeLoopPositionVtx>(loop, later);
    // Arc 0.5 on edge 4 is the point (1.5, 1), exactly where the edge is split, so this edge
    // position falls on a new loop vertex.
    const auto edge = std::make_shared<EdgeLoopPositionEdg>(loop, EdgeArcPos{4, 0.5});
    const auto other = std::make_shared<EdgeLoopPositionVtx>(loop, (k + 2) % n);
    // Two intervals sharing the vertex position and the edge position, one interval whose
    // start and end are one object.
    auto i1 = std::make_shared<EdgeLoopInterval>(edge, vtx);
    auto i2 = std::make_shared<EdgeLoopInterval>(vtx, edge);
    auto i3 = std::make_shared<EdgeLoopInterval>(other, other);
    const DVec3 vertexPoint = vtx->getPoint();
    // The loop goes first: its update yields the vertex map that the intervals need, and its new
    // stamp tells a position whether it is still behind.
    const std::vector<int> map = loop->updateAfterPartition(*s.after.geom, s.pieces);
    ASSERT_EQ(loop->stamp(), 1);
    // When the split item is the last one, the vertex after it is vertex 0, whose index does not
    // move.
    if (later != 0) {
        ASSERT_NE(map[static_cast<std::size_t>(later)], later);
    }
    for (const auto& i : {i1, i2, i3}) i->updateAfterPartition(map, s.pieces, s.points);
    EXPECT_EQ(i1->end(), vtx);
    EXPECT_EQ(i2->start(), vtx);
    // The stamp has to stop the second visit. With k = 0 the map is 0, 2, 3, 4: vertex 1 becomes
    // 2, and mapping it again would wrongly give 3.
    EXPECT_EQ(vtx->stamp(), 1);
    EXPECT_EQ(vtx->getVertexIndex(), map[static_cast<std::size_t>(later)]);
    EXPECT_LT((vtx->getPoint() - vertexPoint).norm(), 1e-12);
    // The edge position at the split point is replaced in each owner by a vertex position at
    // the new vertex with the pass's stamp.
    for (const auto& p : {i1->start(), i2->end()}) {
        // An edge position cannot turn into a vertex position in place, so each interval gets a
        // replacement. The two are compared with isEqual, since equality of place is what counts
        // here and not a common object.
        EXPECT_NE(p, edge);
        EXPECT_EQ(p->stamp(), 1);
        EXPECT_EQ(p->getVertexIndex(), k + 1);
        EXPECT_LT((p->getPoint() - DVec3(1.5, 1, 0)).norm(), 1e-12);
    }
    EXPECT_TRUE(i1->start()->isEqual(*i2->end()));
    // The old edge position is left behind unchanged, with its old stamp.
    EXPECT_EQ(edge->stamp(), 0);
    EXPECT_EQ(i3->start(), i3->end());
    EXPECT_EQ(other->stamp(), 1);
    EXPECT_EQ(other->getVertexIndex(), map[static_cast<std::size_t>((k + 2) % n)]);
    for (const auto& i : {i1, i2, i3}) EXPECT_EQ(i->stamp(), 1);

    // After a face collapse there are no point maps: an edge position fails with the key.
    auto i5 = std::make_shared<EdgeLoopInterval>(std::make_shared<EdgeLoopPositionEdg>(loop, EdgeArcPos{6, 0.5}));
    EXPECT_EQ(failureOf([&] { i5->updateAfterPartition(map, s.pieces, {}); }), kAssert);
}

TEST(EdgeLoopInterval, IdentityPiecesAndCutUpdate) {
    const PlanarFace f = detailtest::unitSquare();
    const auto loop = loopsOf(*f.geom)[0];
    std::vector<EdgeChain> pieces;
    for (int e = 0; e < 4; ++e) pieces.push_back({{e, Forward}});
    // The interval is made before the loop is updated, so its positions are one step behind and
    // have something to catch up on.
    const auto i = loop->makeVertexInterval(1, 3);
    const std::vector<int> map = loop->updateAfterPartition(*f.geom, pieces);
    EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 3}));
    // The empty list of point maps is enough because both ends are vertices, which are moved by
    // the vertex map alone.
    i->updateAfterPartition(map, pieces, {});
    EXPECT_EQ(i->start()->getVertexIndex(), 1);
    EXPECT_EQ(i->end()->getVertexIndex(), 3);

    // The cut update: stamps of the interval, its positions and (once) their loop advance.
    ASSERT_EQ(loop->stamp(), 1);
    const auto j = loop->makeVertexInterval(0, 2);
    // The new interval starts at stamp 0 while the loop is already at 1. Without this advance the
    // cut update would not start from equal stamps.
    j->advanceStamp();  // j and its positions at 1, like the loop
    // Asking for the copy fills the cache, so that the null check below shows the update clearing
    // it.
    const auto copy = qngeom::updateCopyOf(j);
    const int old = j->stamp();
    ASSERT_EQ(j->start()->stamp(), old);
    j->updateAfterCut();
    EXPECT_EQ(j->stamp(), old + 1);
    EXPECT_EQ(j->start()->stamp(), old + 1);
    EXPECT_EQ(j->end()->stamp(), old + 1);
    EXPECT_EQ(j->updateCopy(), nullptr);
    // A cut update moves stamps only; vertex indices stay as they are.
    EXPECT_EQ(j->start()->getVertexIndex(), 0);
    // Both ends refer to the same loop. The end finds it already advanced by the start and leaves
    // it, so the stamp is 2 and not 3.
    EXPECT_EQ(loop->stamp(), old + 1);  // advanced once, by the start
}

} // namespace
