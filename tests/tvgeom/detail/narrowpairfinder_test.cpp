// Tests of the narrow point-pair search of one face.
#include "narrowpairfinder.h"

#include <gtest/gtest.h>

#include <CGAL/Simple_cartesian.h>
#include <CGAL/squared_distance_3.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "detailfixtures.h"
#include "exception.h"

namespace {

using namespace detailtest;
using qngeom::EdgeArcPos;
using qngeom::NarrowPointPair;
using qngeom::NarrowPointPairFinder;

// Drains the finder: popFront is called until it yields an empty optional, so the vector keeps the
// order in which pairs are handed out. The finder holds no pairs afterwards, so read pairCount
// before calling this.
std::vector<NarrowPointPair> pairsOf(NarrowPointPairFinder& f) {
    std::vector<NarrowPointPair> out;
    while (auto p = f.popFront()) out.push_back(*p);
    return out;
}

// Searches face 0 with width w on the given render. The finder is local to the call, so the pairs
// are copied out before it goes away.
std::vector<NarrowPointPair> findPairs(const PlanarFace& f, const SampledRender& r, double w) {
    NarrowPointPairFinder finder(*f.geom, *r.render, r.points, 0, w, r.arcLengths);
    return pairsOf(finder);
}

// std::to_string prints doubles with six decimals. Two pairs with equal texts therefore agree in
// their edges and kind exactly, but in their arcs and squared distance only to about 1e-6.
std::string text(const NarrowPointPair& p) {
    return "(" + std::to_string(p.first.edge) + ", " + std::to_string(p.first.arc) + ") (" +
           std::to_string(p.second.edge) + ", " + std::to_string(p.second.arc) + ") d2 " + std::to_string(p.dist2) +
           " kind " + std::to_string(p.kind);
}

// A scaled copy of a face: the builder's points times s.
using FaceMaker = std::function<PlanarFace(double)>;

// Runs the same shape at three sizes to show that the search has no built-in length. At scale 100
// the strip is 50 wide and 1000 long, the search width is 100 and the sampling step 33.3.
TEST(NarrowPointPairsClosedForms, StripPairsAcrossItsWidth) {
    for (double scale : {0.01, 1.0, 100.0}) {
        SCOPED_TRACE(scale);
        const double a = 0.5 * scale, w = scale, L = 10 * scale;
        const PlanarFace f = stripFace(a, L);
        const SampledRender r = sampleRender(*f.geom, w / 3);
        const auto pairs = findPairs(f, r, w);
        ASSERT_FALSE(pairs.empty());
        for (const auto& p : pairs) {
            SCOPED_TRACE(text(p));
            // dist2 is a squared distance, hence the root. The tolerance grows with the scale,
            // from 1e-11 at scale 0.01 to 1e-7 at scale 100, so each size is held to the same
            // relative accuracy.
            EXPECT_NEAR(std::sqrt(p.dist2), a, 1e-9 * scale);
            // Only the two long sides face each other across the width.
            EXPECT_EQ(p.first.edge, 0);
            EXPECT_EQ(p.second.edge, 2);
        }
        // Every inner point of a long side pairs with the other side.
        for (int e : {0, 2})
            for (std::size_t k = 0; k + 1 < r.arcLengths[static_cast<std::size_t>(e)].size(); ++k) {
                const double arc = r.arcLengths[static_cast<std::size_t>(e)][k];
                bool found = false;
                // The sample may be either member of a pair, so both places are searched. The edge
                // is compared as well as the arc, because equal arcs on the two sides are
                // different points.
                for (const auto& p : pairs)
                    found = found || (p.first.edge == e && std::fabs(p.first.arc - arc) < 1e-9 * scale) ||
                            (p.second.edge == e && std::fabs(p.second.arc - arc) < 1e-9 * scale);
                EXPECT_TRUE(found) << "edge " << e << " arc " << arc;
            }
    }
}

// Concentric arcs have a constant gap, so every sample away from the ends has a known distance to
// its partner. The gaps stay below the search width, at 0.3, 0.6 and 0.9 of it.
TEST(NarrowPointPairsClosedForms, AnnularSectorPairsEveryInnerArcPointAtTheGap) {
    for (double scale : {0.01, 1.0, 100.0})
        for (double gap : {0.3, 0.6, 0.9}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " gap " + std::to_string(gap));
            const double w = scale, a = gap * w, r0 = 3 * w;
            const PlanarFace f = annularSector(r0, a, 1.0);
            const SampledRender r = sampleRender(*f.geom, w / 3);
            NarrowPointPairFinder finder(*f.geom, *r.render, r.points, 0, w, r.arcLengths);
            // The edge polygons follow the arcs within resTol x gScale. The foot is the curve
            // point over the chord's foot, at most half a segment's angle d = h / (2 r) off
            // the radial one, which lengthens the distance by at most r (r + a) d^2 / (2 a).
            const double h = w / 3, d = h / (2 * r0);
            // Doubled because the pair's two points lie on two edges, and each edge's polygon may
            // be off by resTol x gScale.
            const double polyTol = 2 * f.geom->getResTol() * f.geom->getGScale(GeomMesh::BOX0);
            // With scale 1 and gap 0.3, h is 1/3 and d is 1/18, so over = 3 x 3.3 / 324 / 0.6,
            // about 0.051. At gap 0.9 it falls to about 0.020, because a stands in the
            // denominator.
            const double over = r0 * (r0 + a) * d * d / (2 * a);
            const auto pairs = pairsOf(finder);
            for (int e : {1, 3}) {
                const auto& arcs = r.arcLengths[static_cast<std::size_t>(e)];
                const double len = arcs.back();
                for (std::size_t k = 0; k + 1 < arcs.size(); ++k) {
                    const double arc = arcs[k];
                    // Samples within one gap of either end of the arc are skipped, so the bounds
                    // are asked only of points away from the corners.
                    if (arc <= a || arc >= len - a) continue;
                    const NarrowPointPair* hit = nullptr;
                    // The scan does not stop at the first match, so hit ends up at the last kind-2
                    // pair holding the sample. It points into pairs, which is const and outlives
                    // it.
                    for (const auto& p : pairs)
                        if (p.kind == 2 && ((p.first.edge == e && std::fabs(p.first.arc - arc) < 1e-9 * scale) ||
                                            (p.second.edge == e && std::fabs(p.second.arc - arc) < 1e-9 * scale)))
                            hit = &p;
                    // Has to be fatal, since the next two checks dereference hit.
                    ASSERT_NE(hit, nullptr) << "edge " << e << " arc " << arc;
                    EXPECT_GE(std::sqrt(hit->dist2), a - polyTol) << text(*hit);
                    EXPECT_LE(std::sqrt(hit->dist2), a + over + polyTol) << text(*hit);
                }
            }
        }
}

TEST(NarrowPointPairsClosedForms, AnnularSectorOnTheKernelsRender) {
    for (int level : {0, 13}) {
        SCOPED_TRACE(level);
        const double w = 1.0, a = 0.6 * w, r0 = 3 * w;
        const PlanarFace f = annularSector(r0, a, 1.0);
        const SampledRender r = kernelRender(f, level);
        const auto pairs = findPairs(f, r, w);
        ASSERT_FALSE(pairs.empty());
        // Single-precision render points: the chords' sagitta and 2^-24 x the largest
        // coordinate bound how far a pair may be from the gap.
        double longest = 0;
        for (const auto& line : r.render->curveVertexNumbers)
            for (std::size_t k = 0; k + 1 < line.size(); ++k)
                longest = std::max(longest, (r.points[static_cast<std::size_t>(line[k + 1])] -
                                             r.points[static_cast<std::size_t>(line[k])]).norm());
        // Dividing by the inner radius gives the larger angle of the two arcs, which keeps the
        // bound valid for both.
        const double d = longest / (2 * r0);
        // Three errors add up: the edge polygons, the rounding of single-precision points and the
        // displaced foot. The rounding term is 4 x 3.6 x 2^-24, about 8.6e-7.
        const double slack = 2 * f.geom->getResTol() * f.geom->getGScale(GeomMesh::BOX0) +
                             4 * std::ldexp(r0 + a, -24) + r0 * (r0 + a) * d * d / (2 * a);
        int inner = 0;
        for (const auto& p : pairs) {
            if (p.kind != 2) continue;
            ++inner;
            // Either arc may supply the first point, so the edges are compared as a smaller and a
            // larger number.
            EXPECT_EQ(std::min(p.first.edge, p.second.edge), 1) << text(p);
            EXPECT_EQ(std::max(p.first.edge, p.second.edge), 3) << text(p);
            EXPECT_NEAR(std::sqrt(p.dist2), a, slack) << text(p);
        }
        // Without this count the loop would pass on a result that held no kind-2 pair at all.
        EXPECT_GT(inner, 0);
    }
}

TEST(NarrowPointPairsClosedForms, CornersAndPlainFaces) {
    struct Case {
        const char* name;
        FaceMaker face;
        // kind0 counts the pairs of kind 0, pairs counts all of them, and the two are checked
        // independently.
        int kind0, pairs;  // -1: any number
    };
    // Pairs reach at most 1.25 w, so a neck of 1.4 w and a square of 3 w must stay empty. The
    // touching face ignores w and is checked just for finishing without an exception.
    const std::vector<Case> cases = {
        {"neck 1.4 w", [](double w) { return neck(1.4 * w); }, 0, 0},
        {"square 3 w", [](double w) { return unitSquare(3 * w); }, 0, 0},
        {"touching face", [](double w) { return touchingFace(); (void)w; }, -1, -1},
        {"vertexless disc", [](double) { return vertexlessDisc(); }, 0, 0},
    };
    const double w = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanarFace f = c.face(w);
        const SampledRender r = sampleRender(*f.geom, w / 3);
        std::vector<NarrowPointPair> pairs;
        // Assigned inside the macro so that an exception is reported under the case's name, while
        // the pairs stay usable below.
        ASSERT_NO_THROW(pairs = findPairs(f, r, w));
        int kind0 = 0;
        for (const auto& p : pairs) kind0 += p.kind == 0;
        if (c.kind0 >= 0) {
            EXPECT_EQ(kind0, c.kind0);
        }
        if (c.pairs >= 0) {
            EXPECT_EQ(static_cast<int>(pairs.size()), c.pairs);
        }
    }
}

TEST(NarrowPointPairsClosedForms, NeckCornerPairJoinsTheTips) {
    const double w = 1.0, g = 0.8 * w;
    const PlanarFace f = neck(g);
    const SampledRender r = sampleRender(*f.geom, w / 3);
    const auto pairs = findPairs(f, r, w);
    // The tips are reflex corners: each tip's search pairs its incoming edge with the other
    // tip's outgoing edge, so the corner gives one pair from either side.
    int kind0 = 0;
    for (const auto& p : pairs) {
        if (p.kind != 0) continue;
        SCOPED_TRACE(text(p));
        ++kind0;
        // The gap of 0.8 w is within reach, so the squared distance is 0.64.
        EXPECT_NEAR(p.dist2, g * g, 1e-12);
        const DVec3 a = f.forms[static_cast<std::size_t>(p.first.edge)].point(p.first.arc);
        const DVec3 b = f.forms[static_cast<std::size_t>(p.second.edge)].point(p.second.arc);
        // The tips lie at (2, -0.4) and (2, 0.4). The first point must be at one of them, and the
        // distance check that follows then places the second at the other.
        EXPECT_NEAR(std::min((a - DVec3(2, -g / 2, 0)).norm(), (a - DVec3(2, g / 2, 0)).norm()), 0.0, 1e-12);
        EXPECT_NEAR((a - b).norm(), g, 1e-12);
    }
    EXPECT_EQ(kind0, 2);
    // Corner pairs lead the order in which this face's pairs are handed out.
    EXPECT_EQ(pairs.front().kind, 0);
}

TEST(NarrowPointPairsClosedForms, OneVertexDiscPairsAcrossItsDiameter) {
    // Radius 1: with w = 1.7 the diameter 2 is within 1.25 w.
    const PlanarFace f = oneVertexDisc();
    const SampledRender r = sampleRender(*f.geom, 0.2);
    const auto pairs = findPairs(f, r, 1.7);
    ASSERT_FALSE(pairs.empty());
    // Points of a circle face each other (cosines of at least 0.5 with the inward normals)
    // across chords of 60 degrees and more.
    for (const auto& p : pairs) {
        // 1.5625 is 1.25 squared, so the limit is about 4.516, just above the squared diameter of
        // 4.
        EXPECT_LE(p.dist2, 1.5625 * 1.7 * 1.7) << text(p);
        // For a chord of central angle t, its cosine with the inward normal is sin(t / 2). A
        // cosine of 0.5 means t = 60 degrees and a chord of 2 sin 30 = 1, the shortest allowed.
        EXPECT_GE(std::sqrt(p.dist2), 2 * std::sin(kPi / 6) - 1e-9) << text(p);
    }
}

// --- Against the search without an index ---

TEST(NarrowPointPairsBruteForce, RandomStarFacesGiveTheSamePairs) {
    int withPairs = 0;
    for (int seed = 0; seed < 200; ++seed) {
        // One generator supplies the corner count, the shape and then the samples for all three
        // widths in turn. To repeat a failure at w = 0.8, run its seed from the start with the
        // smaller widths included.
        std::mt19937 rng(static_cast<unsigned>(seed));
        const int n = std::uniform_int_distribution<int>(8, 40)(rng);
        const PlanarFace f = randomStar(n, rng);
        for (double w : {0.1, 0.3, 0.8}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " w " + std::to_string(w));
            const SampledRender r = sampleRenderRandom(*f.geom, w / 3, rng);
            const auto ours = findPairs(f, r, w);
            const BruteForcePairs brute(*f.geom, *r.render, r.points, 0, w, r.arcLengths);
            // Fatal because the loop indexes both lists by i. Pairs are compared place by place,
            // so the order must agree as well as the content.
            ASSERT_EQ(ours.size(), brute.pairs().size());
            for (std::size_t i = 0; i < ours.size(); ++i) {
                SCOPED_TRACE(text(ours[i]) + " vs " + text(brute.pairs()[i]));
                EXPECT_EQ(ours[i].first, brute.pairs()[i].first);
                EXPECT_EQ(ours[i].second, brute.pairs()[i].second);
                // Exact equality of doubles: both searches have to reach the distance through the
                // same arithmetic, and a reordered formula in one of them can fail here.
                EXPECT_EQ(ours[i].dist2, brute.pairs()[i].dist2);
                EXPECT_EQ(ours[i].kind, brute.pairs()[i].kind);
            }
            withPairs += !ours.empty();
        }
    }
    // There are 600 runs, 200 seeds by three widths, and more than 100 must yield pairs.
    EXPECT_GT(withPairs, 100);  // the comparison is not vacuous
}

TEST(NarrowPointPairsBruteForce, FixtureFacesGiveTheSamePairs) {
    // Holes run against their edges, the bridge is an isolated edge, the touching vertex has
    // four uses and the disc's vertex closes one edge on itself.
    const std::vector<std::pair<const char*, std::function<PlanarFace()>>> faces = {
        {"tongue", [] { return tongue(0.5, 1.0); }},
        {"stub", [] { return tongue(0.5, 0.35 * 0.5); }},
        {"corridor", [] { return corridor(0.6, 2.0); }},
        {"ring", [] { return ring(); }},
        {"ring with a third loop", [] { return ringWithThirdLoop(); }},
        {"touching face", [] { return touchingFace(); }},
        {"one-vertex disc", [] { return oneVertexDisc(); }},
        {"bridged hole", [] { return squareWithBridgedHole(); }},
        {"serpentine", [] { return serpentine(3, 1.0, 4.0); }},
    };
    // The table holds factories, so a face is built when its turn comes and is then shared by the
    // three widths.
    for (const auto& [name, make] : faces) {
        const PlanarFace f = make();
        for (double w : {0.4, 0.8, 1.3}) {
            SCOPED_TRACE(std::string(name) + " w " + std::to_string(w));
            const SampledRender r = sampleRender(*f.geom, w / 3);
            const auto ours = findPairs(f, r, w);
            const BruteForcePairs brute(*f.geom, *r.render, r.points, 0, w, r.arcLengths);
            ASSERT_EQ(ours.size(), brute.pairs().size());
            // Compared as text, hence to six decimals, which is looser than the exact comparison
            // on the random stars.
            for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(text(ours[i]), text(brute.pairs()[i]));
        }
    }
}

TEST(NarrowPointPairsBruteForce, DistancesMatchTheGeometryAndCgal) {
    using K = CGAL::Simple_cartesian<double>;
    for (int seed = 0; seed < 40; ++seed) {
        // Seeds 1000 to 1039 do not overlap with the 0 to 199 of the random star test.
        std::mt19937 rng(static_cast<unsigned>(seed + 1000));
        const int n = std::uniform_int_distribution<int>(8, 40)(rng);
        const PlanarFace f = randomStar(n, rng);
        const double w = 0.4;
        const SampledRender r = sampleRenderRandom(*f.geom, w / 3, rng);
        for (const auto& p : findPairs(f, r, w)) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " " + text(p));
            DVec3 a, b;
            f.geom->edgeEvalArcLenPar0(p.first.edge, p.first.arc, a);
            f.geom->edgeEvalArcLenPar0(p.second.edge, p.second.arc, b);
            // Evaluates both points on the geometry itself, so an arc that does not belong to its
            // distance is caught. The small absolute term keeps the check meaningful when the
            // distance is close to zero.
            EXPECT_NEAR(p.dist2, (a - b).norm2(), 1e-9 * p.dist2 + 1e-15);
            EXPECT_LE(p.dist2, 1.5625 * w * w);
            if (p.kind != 2) continue;
            // A kind-2 point's partner is the foot on a straight edge: one of the two distances
            // from a point to the other's edge is the pair's distance.
            auto toEdge = [&](const DVec3& q, int e) {
                const EdgeForm& form = f.forms[static_cast<std::size_t>(e)];
                // The faces lie in the plane z = 0, so the segment can be built from x and y
                // alone.
                const K::Segment_3 seg(K::Point_3(form.a.x, form.a.y, 0), K::Point_3(form.b.x, form.b.y, 0));
                return CGAL::squared_distance(K::Point_3(q.x, q.y, q.z), seg);
            };
            // The pair does not say which member was the searched point. From that one, the
            // partner is the nearest point of its edge; from the other, the nearest point may be
            // closer than the pair's distance.
            const double d1 = toEdge(a, p.second.edge), d2 = toEdge(b, p.first.edge);
            EXPECT_TRUE(std::fabs(d1 - p.dist2) <= 1e-9 * p.dist2 || std::fabs(d2 - p.dist2) <= 1e-9 * p.dist2)
                << d1 << " " << d2;
        }
    }
}

TEST(NarrowPointPairsBruteForce, SearchStopsAtAVertexOfThreeUses) {
    // The strip's vertex 1 also becomes an inner point of edge 2: three uses of its point.
    const double w = 1.0;
    const PlanarFace f = stripFace(0.5, 10.0);
    SampledRender r = sampleRender(*f.geom, w / 3);
    auto& line = r.render->curveVertexNumbers[2];
    // Just the point number changes. The arc lengths keep their count and values, so the render
    // still has matching lists.
    line[line.size() / 2] = 1;
    const auto ours = findPairs(f, r, w);
    const BruteForcePairs brute(*f.geom, *r.render, r.points, 0, w, r.arcLengths);
    ASSERT_EQ(ours.size(), brute.pairs().size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(text(ours[i]), text(brute.pairs()[i]));
}

TEST(NarrowPointPairsBruteForce, EdgesWithoutPolylines) {
    // An edge without render points adds no segments, but its vertices keep their records and
    // meet the corner tests of the others.
    const double w = 1.0;
    for (const PlanarFace& f : {neck(0.8), tongue(0.5, 1.0), corridor(0.6, 2.0)})
        for (int e = 0; e < f.geom->getNumEdg(); ++e) {
            SCOPED_TRACE(e);
            // Sampled afresh for each edge, so exactly one edge is without a polyline at a time.
            SampledRender r = sampleRender(*f.geom, w / 3);
            r.render->curveVertexNumbers[static_cast<std::size_t>(e)].clear();
            // Cleared together with the polyline, because the finder refuses arc lengths that do
            // not match the points.
            r.arcLengths[static_cast<std::size_t>(e)].clear();
            std::vector<NarrowPointPair> ours;
            ASSERT_NO_THROW(ours = findPairs(f, r, w));
            const BruteForcePairs brute(*f.geom, *r.render, r.points, 0, w, r.arcLengths);
            ASSERT_EQ(ours.size(), brute.pairs().size());
            for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(text(ours[i]), text(brute.pairs()[i]));
        }
}

// --- The crossing test ---

TEST(NarrowPointPairsAcross, FacingDirectionsByMode) {
    const PlanarFace f = unitSquare(1.0);
    const SampledRender r = sampleRender(*f.geom, 0.5);
    // The pairs found here are not used; the finder is built to be asked about directions.
    NarrowPointPairFinder finder(*f.geom, *r.render, r.points, 0, 0.1, r.arcLengths);
    const DVec3 p1(0, 0.5, 0), down(0, -1, 0), up(0, 1, 0);
    // Sets the face normals that the direction test works with, so it comes before isAcross. The
    // face is flat, so the normals at p1 serve for the other points too.
    finder.evalNormals(p1, p1);
    EXPECT_NEAR(finder.normals()[0].z, 1.0, 1e-12);
    const double c40 = std::cos(40 * kPi / 180), s40 = std::sin(40 * kPi / 180);
    struct Case {
        const char* name;
        DVec3 p2, t1, t2;
        int mode;
        bool across;
    };
    // The inward direction is the normal crossed with the tangent: down gives +x, up gives -x.
    // Reversing the right side turns its inward direction away from p1. At 40 degrees the cosine
    // is 0.766 at p1 and 1 at p2, which mode 2 accepts and mode 1 refuses. A tangent along the
    // normal gives a zero cross product and must be refused.
    const std::vector<Case> cases = {
        {"left and right sides", {1, 0.5, 0}, down, up, 2, true},
        {"right side reversed", {1, 0.5, 0}, down, down, 2, false},
        {"40 degrees, mode 2", {c40, 0.5 + s40, 0}, down, {-s40, c40, 0}, 2, true},
        {"40 degrees, mode 1", {c40, 0.5 + s40, 0}, down, {-s40, c40, 0}, 1, false},
        {"tangent along the normal", {1, 0.5, 0}, down, {0, 0, 1}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(finder.isAcross(p1, c.p2, c.t1, c.t2, c.mode), c.across);
    }
}

// --- Render inputs ---

TEST(NarrowPointPairsInputs, BadRenderInputsFailWithTheAssertion) {
    const PlanarFace f = stripFace(0.5, 10.0);
    const SampledRender base = sampleRender(*f.geom, 1.0 / 3);
    struct Case {
        const char* name;
        std::function<void(SampledRender&)> spoil;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"vertex beyond the point numbers", [](SampledRender& r) { r.render->pointVertexNumbers.resize(2); }},
        {"vertex point outside the points", [](SampledRender& r) { r.render->pointVertexNumbers[0] = 1 << 20; }},
        {"negative vertex point", [](SampledRender& r) { r.render->pointVertexNumbers[3] = -1; }},
        {"edge beyond the polylines", [](SampledRender& r) { r.render->curveVertexNumbers.resize(3); }},
        {"polyline point outside the points", [](SampledRender& r) { r.render->curveVertexNumbers[1][1] = 1 << 20; }},
        {"polyline of one point", [](SampledRender& r) { r.render->curveVertexNumbers[1].resize(1); }},
        {"arc lengths too short", [](SampledRender& r) { r.arcLengths[2].pop_back(); }},
        {"arc lengths missing", [](SampledRender& r) { r.arcLengths.resize(1); }},
        {"arc length not finite", [nan](SampledRender& r) { r.arcLengths[0][0] = nan; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampledRender r = base;
        // Copying SampledRender copies a shared pointer to the render. Without this clone, one
        // case's damage would stay in base and spoil the cases after it.
        r.render = std::make_shared<qndatacarrier::RenderDraw3D>(*base.render);
        c.spoil(r);
        try {
            // The constructor alone must detect the bad input; no pair is asked for.
            NarrowPointPairFinder finder(*f.geom, *r.render, r.points, 0, 1.0, r.arcLengths);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
            // The assertion reports the detector's file name, even though the finder is used
            // directly.
            EXPECT_EQ(e.getFile(0), "narrowfaceregionsdetector");
        }
    }
}

TEST(NarrowPointPairsInputs, AWidthThatIsNotANumberEndsTheSearch) {
    // The widening scans of an inner point once doubled a radius that never reached the widest,
    // for ever. No inner point is searched now: what pairs there are come from the vertices.
    const PlanarFace f = stripFace(0.5, 3.0);
    const SampledRender r = sampleRender(*f.geom, 1.0 / 3);
    NarrowPointPairFinder finder(*f.geom, *r.render, r.points, 0, std::nan(""), r.arcLengths);
    // Comparisons with NaN are false, so a loop bounded by the width needs care. The test also
    // passes with no pairs; what matters is that the search ends and yields none of kind 2.
    for (const auto& p : pairsOf(finder)) EXPECT_NE(p.kind, 2) << text(p);
}

TEST(NarrowPointPairsInputs, PopFrontHandsOutEachPairOnce) {
    const PlanarFace f = stripFace(0.5, 3.0);
    const SampledRender r = sampleRender(*f.geom, 1.0 / 3);
    NarrowPointPairFinder finder(*f.geom, *r.render, r.points, 0, 1.0, r.arcLengths);
    const int n = finder.pairCount();
    ASSERT_GT(n, 1);
    const auto first = finder.popFront();
    const auto second = finder.popFront();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Written as "not less" because the order promised is non-descending.
    EXPECT_FALSE(*second < *first);
    EXPECT_EQ(finder.pairCount(), n - 2);
    // Two pairs are already taken, so n - 2 calls must still succeed before the next one comes
    // back empty.
    for (int k = 2; k < n; ++k) EXPECT_TRUE(finder.popFront());
    EXPECT_FALSE(finder.popFront());
}

} // namespace
