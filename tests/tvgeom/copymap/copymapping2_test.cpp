// Tests of qngeom::CopyMapping2: the similarity fit, the edge-case checks and chains, user maps,
// scoring, the domain search on symmetric and random fixtures, and several entities.
#include "copymapping2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "copymap/copymapfixture.h"
#include "dom2adj.h"
#include "edgepolygon.h"

namespace {

using namespace copymaptest;
using qngeom::CopyMapping;
using qngeom::CopyMapping2;

// Builds the mapping under test and hands it the adjacency of both geometries, which the edge
// walks and domain searches of the tests work from. s and d hold entity numbers of the dimension
// the test later works on: edges for initPointMap, domains for deduceMapping.
std::unique_ptr<CopyMapping2> mapping(const GeomMesh& src, const GeomMesh& dst, std::vector<int> s, std::vector<int> d,
                                      CopyMapping::EdgeMap em = {}, bool same = false) {
    // An edge map has one entry per destination edge, and an empty entry means that nothing is
    // prescribed for that edge. A case that passes {} therefore still gets four empty entries for
    // the unit square.
    if (em.empty()) em.resize(static_cast<std::size_t>(dst.getNumEnt(1)));
    auto m = std::make_unique<CopyMapping2>(src, dst, same, qnvec::Vector<int>(s.begin(), s.end()),
                                            qnvec::Vector<int>(d.begin(), d.end()), em);
    m->setAdjacency(qngeom::dom2adj_cast(src.getDomAdj()), qngeom::dom2adj_cast(dst.getDomAdj()));
    return m;
}

// A part of isolated vertices without edges or domains, so that scoring has nothing but point
// positions to go by.
std::shared_ptr<Tavrel2Part> cloud(const std::vector<DVec2>& pts) {
    Part2Table t;
    for (const DVec2& p : pts) t.vertices.push_back({p, true, 0});
    return part(t);
}

// Builds a part of straight edges that bound no domain. Edge i is the i-th pair and runs from its
// first to its second vertex, so a test fixes both numbering and direction by how it writes the
// list.
Part2Table polyline(const std::vector<DVec2>& pts, const std::vector<std::pair<int, int>>& edges) {
    Part2Table t;
    t.type = 1;
    for (const DVec2& p : pts) t.vertices.push_back({p});
    // The vertices must be in the table before this, because segment is given the table along with
    // the vertex numbers.
    for (auto [a, b] : edges) t.edges.push_back(table2test::segment(t, a, b, 0, 0));
    return t;
}

TEST(CopyMapping2Fit, TwoPointSimilarityAgreesWithEigen) {
    auto sq = part(table2test::square());
    auto m = mapping(*sq, *sq, {0}, {0});
    // Points are stored as x, y, z triples with z zero. Here (0,0) stays put and (1,0) goes to
    // (0,2), a quarter turn with scale 2, so the matrix is {{0, -2}, {2, 0}}.
    const double s[6] = {0, 0, 0, 1, 0, 0}, d[6] = {0, 0, 0, 0, 2, 0};
    ASSERT_EQ(m->computeTransformation(s, d, 0), 1);
    EXPECT_EQ(m->getTransfMatr(), (CopyMapping::Matrix{{0, -2}, {2, 0}}));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-5, 5);
    for (int i = 0; i < 50; ++i) {
        const double a[6] = {u(rng), u(rng), 0, u(rng), u(rng), 0}, b[6] = {u(rng), u(rng), 0, u(rng), u(rng), 0};
        ASSERT_EQ(m->computeTransformation(a, b, 0), 1);
        Eigen::Matrix2Xd es(2, 2), ed(2, 2);
        // Eigen's comma initializer fills row by row: first both x values, then both y values,
        // which leaves one point in each column as referenceFit expects.
        es << a[0], a[3], a[1], a[4];
        ed << b[0], b[3], b[1], b[4];
        const double scale = std::hypot(b[3] - b[0], b[4] - b[1]) / std::hypot(a[3] - a[0], a[4] - a[1]);
        // The matrix entries grow with the scale, which becomes large when the two random source
        // points lie close together, so the tolerance grows with it but does not fall below 1e-9.
        EXPECT_LT(maxDiff(referenceFit(es, ed, false), m->getTransfMatr(), m->getTranslVect()), 1e-9 * std::max(1.0, scale));
    }
    // Two coincident source points have distance zero and leave the scale undefined. A NaN
    // coordinate must be refused on either side, and a refusal shows as the return value 0.
    const double same[6] = {1, 1, 0, 1, 1, 0}, nan[6] = {0, 0, 0, std::nan(""), 0, 0};
    EXPECT_EQ(m->computeTransformation(same, d, 0), 0);
    EXPECT_EQ(m->computeTransformation(s, nan, 0), 0);
    EXPECT_EQ(m->computeTransformation(nan, d, 0), 0);
}

// Each case breaks one rule on the specified edges and is recognised by its full detail text, so
// blanks at the end of a text count too.
TEST(CopyMapping2Edges, InputChecks) {
    auto sq = part(table2test::square());
    auto tripod = part(polyline({{0, 0}, {1, 0}, {0, 1}, {-1, 0}}, {{0, 1}, {0, 2}, {0, 3}}));
    auto apart = part(polyline({{0, 0}, {1, 0}, {3, 0}, {4, 0}}, {{0, 1}, {2, 3}}));
    struct Case {
        const char* detail;
        std::shared_ptr<Tavrel2Part> src;
        std::vector<int> s, d;
        CopyMapping::EdgeMap em;
    };
    // In the third case two destination edges, 0 and 2, carry a source edge. The tripod has three
    // edges meeting at vertex 0, so it is no simple chain, and the two segments of apart share no
    // vertex.
    const std::vector<Case> cases = {
        {"Only one destination edge can be specified ", sq, {0}, {0, 1}, {}},
        {"The source edge must be specified ", sq, {}, {0}, {}},
        {"Several specified edge pairs is not supported", sq, {0}, {0}, {{0, 1}, {}, {0, 1}, {}}},
        {"Incorrect topology of source domain", tripod, {0, 1, 2}, {0}, {}},
        {"The source domains must be connected.", apart, {0, 1}, {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        auto m = mapping(*c.src, *sq, c.s, c.d, c.em);
        expectFailure([&] { m->checkInput(qngeom::dom2adj_cast(c.src->getDomAdj())); }, "Failed_to_copy_mesh", c.detail);
    }
    // A closed loop passes the checks; the chain walk refuses it.
    auto m = mapping(*sq, *sq, {0, 1, 2, 3}, {0}, {{0, 0, 1, 0, 2, 1, 3, 0}, {}, {}, {}});
    // An entry of the edge map is a flat list of source edge and direction code in turn: here
    // edges 0, 1, 2, 3 with codes 0, 0, 1, 0.
    m->checkInput(qngeom::dom2adj_cast(sq->getDomAdj()));
    // In a closed loop every vertex joins two of the edges, so there is no free end from which to
    // start the walk.
    expectFailure([&] { m->initPointMap(0); }, "Failed_to_deduce_transformation", "Periodic source edges are not supported.");
}

TEST(CopyMapping2Edges, ChainEndsFollowTheDirectionCode) {
    auto sq = part(table2test::square());
    struct Case {
        // code is the direction stored beside the source edge in the edge map, and direction is
        // the argument of initPointMap. A nonzero code wins, as the last case shows with code 1
        // against direction -1; with code 0 the argument decides, and if both are 0 the edge runs
        // forward.
        int code, direction;
        int startMapsTo;
        qnvec::Vector<int> chain;
    };
    // Source edge 1 runs from vertex 1 to vertex 2.
    const std::vector<Case> cases = {{1, 0, 1, {1, 1}}, {-1, 0, 2, {1, -1}}, {0, 0, 1, {1, 1}},
                                     {0, 1, 1, {1, 1}}, {0, -1, 2, {1, -1}}, {1, -1, 1, {1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " direction " << c.direction);
        auto m = mapping(*sq, *sq, {1}, {0}, {{1, c.code}, {}, {}, {}});
        m->initPointMap(c.direction);
        EXPECT_EQ(m->getVtxMap()[0], c.startMapsTo);
        // The ends of source edge 1 are vertices 1 and 2, whose sum is 3, so 3 minus one end gives
        // the other.
        EXPECT_EQ(m->getVtxMap()[1], 3 - c.startMapsTo);
        EXPECT_EQ(m->getEdgMap()[0], c.chain);
        // Two mapped end points are enough to fix an unmirrored similarity, so the deduction
        // succeeds here, unlike in the test without a map.
        EXPECT_EQ(m->deduceTransformation(), 1);
    }
    // A chain of three edges given out of order runs from its far end behind the smallest edge's start.
    auto line = part(polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{1, 2}, {0, 1}, {3, 2}}));
    // Edge 0 runs from vertex 1 to 2, edge 1 from 0 to 1 and edge 2 from 3 to 2. The edge map
    // names them in the order 2, 0, 1, so the walk has to sort them itself.
    auto m = mapping(*line, *sq, {2, 0, 1}, {0}, {{2, 0, 0, 1, 1, 0}, {}, {}, {}});
    m->checkInput(qngeom::dom2adj_cast(line->getDomAdj()));
    m->initPointMap(0);
    EXPECT_EQ(m->getVtxMap()[0], 0);
    EXPECT_EQ(m->getVtxMap()[1], 3);
    // From vertex 0 the walk takes edge 1 forward to vertex 1, edge 0 forward to vertex 2 and edge
    // 2 backward to vertex 3, hence the -1 in the last pair.
    EXPECT_EQ(m->getEdgMap()[0], (qnvec::Vector<int>{1, 1, 0, 1, 2, -1}));
}

TEST(CopyMapping2Edges, DeductionAndPlausibilityWithoutAMap) {
    auto sq = part(table2test::square());
    auto m = mapping(*sq, *sq, {0}, {0});
    // initPointMap has not run, so there are no matched points to fit, and even the identity is
    // not accepted as a plausible edge mapping.
    EXPECT_EQ(m->deduceTransformation(), 0);
    EXPECT_FALSE(m->checkEdgeMapping({{1, 0}, {0, 1}}, {0, 0}));
}

TEST(CopyMapping2UserMaps, EdgePairs) {
    auto sq = part(table2test::square());
    auto two = part(table2test::twoSquares());
    auto m = mapping(*sq, *sq, {0}, {0});
    // Source edge 1 joins vertices 1 and 2, destination edge 2 joins 2 and 3. With "auto" the
    // direction stays open: the first two pairs match the edges in the same direction, the last
    // two in the opposite one, and the edge pair and its midpoints are kept as well.
    m->setEdgeMapFromProp(1, 2, "auto");
    EXPECT_EQ(m->getPointPairs(), (qnvec::Vector<std::pair<int, int>>{{1, 2}, {2, 3}, {2, 2}, {1, 3}}));
    EXPECT_EQ(m->getUserEdgePair(), (qnvec::Vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_TRUE(m->getHasEdgePair() && m->getHasEdgeMidpoints());
    EXPECT_NEAR(m->getSrcEdgeMidpoint()(0), 1.0, 1e-12);
    EXPECT_NEAR(m->getSrcEdgeMidpoint()(1), 0.5, 1e-12);
    auto n = mapping(*sq, *sq, {0}, {0});
    // A stated direction leaves a single way to match the ends, so two point pairs are enough and
    // no edge pair is recorded.
    n->setEdgeMapFromProp(1, 2, "same");
    EXPECT_EQ(n->getPointPairs(), (qnvec::Vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
    EXPECT_FALSE(n->getHasEdgePair());
    // The second call on the same object replaces the pairs of the first; if they added up there
    // would be four.
    n->setEdgeMapFromProp(1, 2, "opposite");
    EXPECT_EQ(n->getPointPairs(), (qnvec::Vector<std::pair<int, int>>{{1, 3}, {2, 2}}));

    struct Case {
        const char* key;
        const char* detail;
        std::shared_ptr<Tavrel2Part> src;
        std::vector<int> s, d;
        int srcEdge, dstEdge;
    };
    // The square has edges 0 to 3, so 7 is no edge of it. The internal errors come from the domain
    // lists instead: a number past the last domain, a negative number or an empty list. Their
    // empty detail tells expectFailure to compare the key alone.
    const std::vector<Case> cases = {
        {"Failed_to_copy_mesh", "Destination edge does not belong to destination domain (edge map prop)", sq, {0}, {0}, 0, 7},
        {"Failed_to_copy_mesh", "Source edge does not belong to source domain (edg map prop)", two, {0}, {0}, 2, 0},
        {"Internal_geometry_error", "", sq, {0}, {1}, 0, 0},
        {"Internal_geometry_error", "", sq, {0}, {-1}, 0, 0},
        {"Internal_geometry_error", "", sq, {0}, {}, 0, 0},
        {"Internal_geometry_error", "", sq, {-1}, {0}, 0, 0},
        {"Internal_geometry_error", "", two, {2}, {0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.detail << " " << c.d.size());
        auto k = mapping(*c.src, *sq, c.s, c.d);
        expectFailure([&] { k->setEdgeMapFromProp(c.srcEdge, c.dstEdge, "same"); }, c.key, c.detail);
        // The vertex variant needs valid domains just as the edge variant does. Turning the
        // literal into a std::string makes this compare the text and not two pointers.
        if (c.key == std::string("Internal_geometry_error"))
            expectFailure([&] { k->setVertexMapFromProp({0}, {0}); }, c.key);
    }
}

// Pairs are given as one list of source and one of destination vertices, matched by position.
// Vertex 4 is refused on both sides because domain 0 does not count it among its vertices.
TEST(CopyMapping2UserMaps, VertexPairs) {
    auto inner = part(table2test::squareWithInnerEntities());
    auto m = mapping(*inner, *inner, {0}, {0});
    expectFailure([&] { m->setVertexMapFromProp({0}, {4}); }, "Failed_to_copy_mesh",
                  "Destination vertex does not belong to destination domain (edg map prop)");
    expectFailure([&] { m->setVertexMapFromProp({4}, {0}); }, "Failed_to_copy_mesh",
                  "Source vertex does not belong to source domain (edg map prop)");
    expectFailure([&] { m->setVertexMapFromProp({0, 1}, {0}); }, "Failed_to_copy_mesh",
                  "Source and destination vertex mapping failed.");
    // Exactly these two pairs must be present afterwards, so the three refused calls above leave
    // no trace in the result.
    m->setVertexMapFromProp({0, 5}, {1, 6});
    EXPECT_EQ(m->getPointPairs(), (qnvec::Vector<std::pair<int, int>>{{0, 1}, {5, 6}}));
}

// Compares the count of scoreCandidate with a plain double loop over all points. The sizes include
// a single point, and the even ones, 30 and 300, use a mirrored similarity.
TEST(CopyMapping2Scoring, SweepEqualsBruteForce) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int n : {1, 30, 300}) {
        std::vector<DVec2> a;
        for (int i = 0; i < n; ++i) a.emplace_back(u(rng), u(rng));
        const Array<double, 2> h = similarity(1.1, 0.8, n % 2 == 0, 3, -2);
        std::vector<DVec2> b;
        for (int i = 0; i < n; ++i)
            if (i % 2 == 0) b.emplace_back(h(0, 0) * a[i].x + h(0, 1) * a[i].y + h(0, 2), h(1, 0) * a[i].x + h(1, 1) * a[i].y + h(1, 2));
        // Half of the source points have an exact image in b; these random points are added as
        // decoys, which may come near a mapped point only by chance.
        for (int i = 0; i < n / 2; ++i) b.emplace_back(u(rng), u(rng));
        auto src = cloud(a), dst = cloud(b);
        auto m = mapping(*src, *dst, {}, {});
        qnvec::Vector<int> sv, dv;
        for (int i = 0; i < n; ++i) sv.push_back(i);
        for (int i = 0; i < static_cast<int>(b.size()); ++i) dv.push_back(i);
        m->prepareScoring(sv, dv);
        m->setHomMatrix(h);
        // Taking the tolerance from the mapping makes both counts use the same limit.
        const double tol = m->getResTol();
        int expected = 0;
        for (const DVec2& p : a) {
            const double x = h(0, 0) * p.x + h(0, 1) * p.y + h(0, 2), y = h(1, 0) * p.x + h(1, 1) * p.y + h(1, 2);
            bool hit = false;
            // The distance is measured in the coordinates x and x + y, so it depends on direction:
            // an offset of (0.3, -0.3) counts as 0.3 + 0 = 0.3, but (0.3, 0.3) as 0.3 + 0.6 = 0.9.
            // The reference has to use this same measure, or points near the limit would be
            // counted differently.
            for (const DVec2& q : b) hit = hit || std::fabs(x - q.x) + std::fabs(x + y - q.x - q.y) < tol;
            // hit is a bool, so a source point adds at most one however many destination points
            // lie within the tolerance.
            expected += hit;
        }
        EXPECT_EQ(m->scoreCandidate(), expected) << n;
        // The points with even index have their images in b and must be found: 1 of 1, 15 of 30,
        // 150 of 300. This keeps the comparison from passing with two counts of zero.
        EXPECT_GE(expected, (n + 1) / 2);
    }
}

// Every vertex permutation of the destination polygon onto the source that keeps distances up
// to the scale s.
std::set<std::vector<int>> symmetries(const Array<double, 2>& sc, const Array<double, 2>& dc, double s) {
    // p[v] is the source vertex for destination vertex v, the same layout as a vertex map, so the
    // two can be compared directly. Mirrored placements are included because they keep distances
    // too.
    const int n = static_cast<int>(sc.extent(1));
    std::vector<int> p(static_cast<std::size_t>(n));
    // next_permutation visits all orders only when it starts from the sorted one. The cost is n!
    // rounds, 720 for the hexagon, so this suits small polygons only.
    for (int i = 0; i < n; ++i) p[i] = i;
    std::set<std::vector<int>> out;
    do {
        bool ok = true;
        for (int v = 0; v < n && ok; ++v)
            for (int w = v + 1; w < n && ok; ++w) {
                const double dd = std::hypot(dc(0, v) - dc(0, w), dc(1, v) - dc(1, w));
                const double ds = std::hypot(sc(0, p[v]) - sc(0, p[w]), sc(1, p[v]) - sc(1, p[w]));
                ok = std::fabs(dd - s * ds) < 1e-9;
            }
        if (ok) out.insert(p);
    } while (std::next_permutation(p.begin(), p.end()));
    return out;
}

TEST(CopyMapping2Domains, SymmetricFixturesYieldEveryPlacementOnce) {
    struct Case {
        const char* name;
        std::vector<DVec2> pts;
        std::size_t count;
    };
    // A regular n-gon has n rotations and n mirrored placements, giving 8, 6 and 12. The rectangle
    // keeps only the half turn, so it has 2 + 2 = 4.
    const std::vector<Case> cases = {{"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 8},
                                     {"rectangle", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 4},
                                     {"triangle", regularPoints(3), 6},
                                     {"hexagon", regularPoints(6), 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Part2Table t = polygonTable(c.pts);
        auto src = part(t);
        const double scale = 1.5;
        auto dst = image(t, similarity(0.4, scale, false, 2, -1));
        auto m = mapping(*src, *dst, {0}, {0});
        TnVnCopyData data;
        // This entry is there before the call; afterwards facMaps must hold exactly one entry,
        // however many placements were found.
        data.facMaps.push_back({7});
        // With true every placement is written to data; with false, as in the next test, data
        // stays empty and the result is read from the mapping itself.
        m->deduceMapping(data, true);
        ASSERT_EQ(data.vtxMaps.size(), c.count);
        EXPECT_EQ(data.facMaps.size(), 1u);
        Array<double, 2> sc, dc;
        src->getVtxCoord(sc);
        dst->getVtxCoord(dc);
        std::set<std::vector<int>> found;
        // A set would hide duplicates, but the number of vertex maps was checked above, so equal
        // sets of that size mean that no placement is listed twice.
        for (const auto& v : data.vtxMaps) found.insert(std::vector<int>(v.begin(), v.end()));
        EXPECT_EQ(found, symmetries(sc, dc, scale));
        double bestTrace = -1e9;
        for (std::size_t i = 0; i < c.count; ++i) {
            const auto& mm = data.transfMatrs[i];
            // A negative determinant marks a mirrored placement, and the reference fit must be
            // told so, since umeyama by itself returns proper rotations.
            const double det = mm[0][0] * mm[1][1] - mm[0][1] * mm[1][0];
            EXPECT_LT(maxDiff(fitOfVtxMap(*src, *dst, data.vtxMaps[i], det < 0), mm, data.translVects[i]), 1e-9 * scale);
            // For an unmirrored placement the trace is 2 s cos(angle), so the largest trace
            // belongs to the smallest turn. For the square that is 3 cos(0.4), about 2.76, against
            // about 1.17 for the next best, a quarter turn away.
            if (det > 0) bestTrace = std::max(bestTrace, mm[0][0] + mm[1][1]);
        }
        const auto& first = data.transfMatrs[0];
        EXPECT_GT(first[0][0] * first[1][1] - first[0][1] * first[1][0], 0);
        EXPECT_NEAR(first[0][0] + first[1][1], bestTrace, 1e-9);
        // The mapping keeps as its own result the placement listed first in data, with its matrix,
        // vertex map and edge map.
        EXPECT_EQ(m->getTransfMatr(), first);
        EXPECT_EQ(m->getVtxMap(), data.vtxMaps[0]);
        EXPECT_EQ(m->getEdgMap(), data.edgMaps[0]);
    }
}

TEST(CopyMapping2Domains, RandomSimilaritiesAreRecovered) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> angle(-3, 3), scale(0.5, 3), shift(-20, 20);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // The irregular corners leave no symmetry, so a single placement fits and the matrix can
        // be compared with h directly. Odd k gives a mirrored image.
        const Part2Table t = polygonTable(starPoints(9 + k, 100 + k));
        const double s = scale(rng);
        const Array<double, 2> h = similarity(angle(rng), s, k % 2 == 1, shift(rng), shift(rng));
        auto src = part(t);
        auto dst = image(t, h);
        auto m = mapping(*src, *dst, {0}, {0});
        TnVnCopyData data;
        m->deduceMapping(data, false);
        EXPECT_TRUE(data.vtxMaps.empty());
        EXPECT_LT(maxDiff(h, m->getTransfMatr(), m->getTranslVect()), 1e-9 * s);
        // image keeps the vertex numbers, so the right vertex map is the identity.
        for (std::size_t v = 0; v < m->getVtxMap().size(); ++v) EXPECT_EQ(m->getVtxMap()[v], static_cast<int>(v));
        EXPECT_LT(maxDiff(fitOfVtxMap(*src, *dst, m->getVtxMap(), k % 2 == 1), m->getTransfMatr(), m->getTranslVect()),
                  1e-9 * s);
    }
}

TEST(CopyMapping2Domains, SplitEdgesGiveWalkingOrderChainsOnTheirDestinationEdges) {
    const std::vector<DVec2> corners = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    // The source has 4 + 3 + 1 + 1 = 9 edges and the destination 2 + 3 + 1 + 1 = 7. Each of the
    // two bottom destination edges is covered by two source edges, and the source vertices between
    // those have no counterpart.
    auto src = part(polygonTable(splitSides(corners, {4, 3, 1, 1})));
    const Array<double, 2> h = similarity(2.0, 0.7, true, 1, 1);
    auto dst = image(polygonTable(splitSides(corners, {2, 3, 1, 1})), h);
    auto m = mapping(*src, *dst, {0}, {0});
    TnVnCopyData data;
    m->deduceMapping(data, false);
    EXPECT_LT(maxDiff(h, m->getTransfMatr(), m->getTranslVect()), 1e-9);
    const auto srcEdgVtx = src->getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const auto dstEdgVtx = dst->getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    // Returns an edge's vertices as start and end. The entry marked 1 is the start, and the
    // entries may come in either order.
    auto ends = [](const qngeom::AdjSet& s) {
        return s[0].second == 1 ? std::pair{s[0].first, s[1].first} : std::pair{s[1].first, s[0].first};
    };
    std::multiset<int> used;
    for (int e = 0; e < dst->getNumEnt(1); ++e) {
        const auto& chain = m->getEdgMap()[e];
        ASSERT_FALSE(chain.empty());
        // Follows the chain through the source, beginning at the source vertex mapped to the start
        // of destination edge e. at is the vertex reached so far.
        int at = m->getVtxMap()[ends(dstEdgVtx[e]).first];
        for (std::size_t k = 0; k < chain.size(); k += 2) {
            const auto [s0, s1] = ends(srcEdgVtx[chain[k]]);
            // A forward edge must begin, and a reversed edge must end, at the vertex reached so
            // far; otherwise the chain has a gap or a wrong direction.
            EXPECT_EQ(chain[k + 1] == 1 ? s0 : s1, at);
            at = chain[k + 1] == 1 ? s1 : s0;
            used.insert(chain[k]);
            // Samples of the mapped source edge lie on the destination edge.
            const auto& sp = src->getEdgePolygon(chain[k], false);
            const auto& dp = dst->getEdgePolygon(e, false);
            for (double f : {0.1, 0.5, 0.9}) {
                // edgeChainEval takes a position in arc length, so the fraction is multiplied by
                // the total length of the edge.
                const double a = f * sp->getTotArcLen();
                DVec2 p;
                sp->edgeChainEval(1, &a, 0, &p, nullptr, nullptr, nullptr);
                const auto& M = m->getTransfMatr();
                const DVec2 q(M[0][0] * p.x + M[0][1] * p.y + m->getTranslVect()[0],
                              M[1][0] * p.x + M[1][1] * p.y + m->getTranslVect()[1]);
                double par, dist;
                dp->edgeProject(1, &q, &par, &dist, 1e-9);
                EXPECT_LT(dist, 1e-9);
            }
        }
        // The chain must end at the source vertex of the destination edge's end, so it covers the
        // whole edge and not just a part of it.
        EXPECT_EQ(at, m->getVtxMap()[ends(dstEdgVtx[e]).second]);
    }
    // Nine uses and nine distinct edges together mean that each source edge is used exactly once.
    EXPECT_EQ(used.size(), 9u);
    EXPECT_EQ(std::set<int>(used.begin(), used.end()).size(), 9u);
}

TEST(CopyMapping2Domains, SearchFailures) {
    Part2Table holed = table2test::square({0, 0}, {4, 4});
    // The hole is listed clockwise, against the order of the outer square, so that domain 1 lies
    // to the left of its edges as well.
    addPolygon(holed, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}, 1);
    Part2Table circle;
    circle.type = 2;
    circle.numDomains = 1;
    circle.vertices = {{{1, 0}}};
    Part2Table::Edge c;
    // Start and end are the same vertex, so the edge closes on itself and the circle offers just
    // one vertex to match.
    c.start = c.end = 0;
    c.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    c.t0 = 0, c.t1 = 2 * std::numbers::pi;
    c.up = 1;
    circle.edges.push_back(c);
    auto sq4 = part(table2test::square({0, 0}, {4, 4}));
    auto unit = part(table2test::square());
    // A square with each side halved, so it has eight vertices against the four of the unit
    // square.
    auto twice = part(polygonTable(splitSides({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {2, 2, 2, 2})));
    auto round = part(circle);
    struct Case {
        const char* detail;
        std::shared_ptr<Tavrel2Part> src, dst;
        bool hint;
    };
    // The last two cases use the same pair of parts and differ only in the hint flag, which
    // selects the text that reports the failure.
    const std::vector<Case> cases = {
        {"Source and destination domains have different number of boundary loops.", sq4, part(holed), true},
        {"Source and destination domains are not compatible.", unit, twice, true},
        {"You need to specify an edge mapping.", unit, round, true},
        {"Not enough information available to compute an entity mapping.", unit, round, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.detail);
        auto m = mapping(*k.src, *k.dst, {0}, {0});
        m->setShowMappingHint(k.hint);
        TnVnCopyData data;
        expectFailure([&] { m->deduceMapping(data, false); }, "Failed_to_copy_mesh", k.detail);
    }
    auto m = mapping(*unit, *unit, {0}, {0, 0});
    TnVnCopyData data;
    // expectFailure compares whole strings, and this text ends with a period where the one from
    // checkInput ends with a blank.
    expectFailure([&] { m->deduceMapping(data, false); }, "Failed_to_copy_mesh", "Only one destination edge can be specified.");
    auto n = mapping(*unit, *unit, {}, {0});
    expectFailure([&] { n->deduceMapping(data, false); }, "Failed_to_copy_mesh", "A source edge must be specified.");
}

// The quarter disc of radius 1 about the origin: two straight edges and a circular arc from
// (1, 0) to (0, 1); the diagonal y = x is its one symmetry.
Part2Table quarterDisc() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{0, 0}}, {{1, 0}}, {{0, 1}}};
    // The edges run counter-clockwise around the domain as 0 to 1, 1 to 2 and 2 to 0. Their order
    // matters to the test below, which looks up the arc as edge 1.
    t.edges.push_back(table2test::segment(t, 0, 1, 1, 0));
    Part2Table::Edge arc;
    arc.start = 1, arc.end = 2;
    arc.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    // The parameter range must agree with the vertices: the curve is at (1, 0), vertex 1, for t =
    // 0 and at (0, 1), vertex 2, for a quarter turn.
    arc.t0 = 0, arc.t1 = std::numbers::pi / 2;
    arc.up = 1;
    t.edges.push_back(arc);
    t.edges.push_back(table2test::segment(t, 2, 0, 1, 0));
    return t;
}

TEST(CopyMapping2Domains, ArcsAreMatchedAlongTheirLength) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> angle(-3, 3), scale(0.5, 3), shift(-20, 20);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const double s = scale(rng);
        const Array<double, 2> h = similarity(angle(rng), s, false, shift(rng), shift(rng));
        auto src = part(quarterDisc());
        auto dst = image(quarterDisc(), h);
        auto m = mapping(*src, *dst, {0}, {0});
        TnVnCopyData data;
        m->deduceMapping(data, true);
        // The placement itself first, then its composition with the diagonal mirror.
        ASSERT_EQ(data.vtxMaps.size(), 2u);
        EXPECT_LT(maxDiff(h, m->getTransfMatr(), m->getTranslVect()), 1e-9 * s);
        EXPECT_EQ(m->getEdgMap()[1], (qnvec::Vector<int>{1, 1}));
        // The mirror swaps vertices 1 and 2, so the arc lands on itself but is run through
        // backward.
        EXPECT_EQ(data.edgMaps[1][1], (qnvec::Vector<int>{1, -1}));
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& mm = data.transfMatrs[i];
            const bool mirrored = mm[0][0] * mm[1][1] - mm[0][1] * mm[1][0] < 0;
            // The unmirrored placement must come first, since the mapping takes its own result
            // from there.
            EXPECT_EQ(mirrored, i == 1);
            EXPECT_LT(maxDiff(fitOfVtxMap(*src, *dst, data.vtxMaps[i], mirrored), mm, data.translVects[i]), 1e-9 * s);
        }
    }
}

// Domains 1 and 2: a unit square and a 2 x 1 rectangle; 3 and 4 the same shifted up by 5.
Part2Table fourDomains() {
    // Labels start at 1 but domains are numbered from 0 in the tests, so label 4 is domain 3. Each
    // polygon adds four edges beginning with its bottom one, which makes the bottom edges 0, 4, 8
    // and 12.
    Part2Table t;
    t.type = 2;
    addPolygon(t, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);
    addPolygon(t, {{3, 0}, {5, 0}, {5, 1}, {3, 1}}, 2);
    addPolygon(t, {{0, 5}, {1, 5}, {1, 6}, {0, 6}}, 3);
    addPolygon(t, {{3, 5}, {5, 5}, {5, 6}, {3, 6}}, 4);
    return t;
}

TEST(CopyMapping2Multiple, PairsEachSourceWithTheDestinationItFits) {
    auto g = part(fourDomains());
    // The destinations are listed in the opposite order to the sources: domain 3 is the upper
    // rectangle and domain 2 the upper square.
    auto m = mapping(*g, *g, {0, 1}, {3, 2}, {}, true);
    m->mapMultipleEntities(2);
    // Entry k is the position in the destination list that source k goes to. Source 0, the square,
    // takes position 1, which is domain 2.
    EXPECT_EQ(m->getTgtMapSrc(), (qnvec::Vector<int>{1, 0}));
    EXPECT_LT(maxDiff(similarity(0, 1, false, 0, 5), m->getTransfMatr(), m->getTranslVect()), 1e-12);
    qnbase::Prop out;
    m->setTgtMapSrcProp(out);
    EXPECT_EQ(out.getVectorInt("tgtmapsrc"), (qnvec::Vector<int>{1, 0}));

    auto k = mapping(*g, *g, {0, 1}, {3}, {}, true);
    expectFailure([&] { k->mapMultipleEntities(2); }, "Failed_to_copy_mesh",
                  "Number of source entities does not match number of destination entities.");
    // Edges: the bottom edges of the lower square and rectangle onto those of the upper ones.
    auto e = mapping(*g, *g, {0, 4}, {12, 8}, {}, true);
    // Edges 0 and 4 have lengths 1 and 2, while the destinations 12 and 8 are listed with lengths
    // 2 and 1, so the pairs must again be crossed.
    e->mapMultipleEntities(1);
    EXPECT_LT(maxDiff(similarity(0, 1, false, 0, 5), e->getTransfMatr(), e->getTranslVect()), 1e-12);
    EXPECT_EQ(e->getTgtMapSrc(), (qnvec::Vector<int>{1, 0}));
    // A closed edge has one vertex: no diameter to scale by.
    Part2Table circle;
    circle.type = 2;
    circle.numDomains = 1;
    circle.vertices = {{{1, 0}}};
    Part2Table::Edge c;
    c.start = c.end = 0;
    c.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    c.t0 = 0, c.t1 = 2 * std::numbers::pi;
    c.up = 1;
    circle.edges.push_back(c);
    auto round = part(circle);
    auto closed = mapping(*round, *round, {0}, {0}, {}, true);
    expectFailure([&] { closed->mapMultipleEntities(1); }, "Internal_mesh_error", "Scaling factor evaluation failed");
    // Edges 0 and 1 are neighbouring sides of length 1, while 8 and 12 have lengths 1 and 2 and do
    // not touch, so no single similarity can carry both.
    auto bad = mapping(*g, *g, {0, 1}, {8, 12}, {}, true);
    expectFailure([&] { bad->mapMultipleEntities(1); }, "Failed_to_copy_mesh",
                  "Source and destination edges are not compatible. Split a single multiple copy operation into several "
                  "operations.");
}

TEST(CopyMapping2Multiple, ArrayOfThreeUnderOneTranslationKeepsTheMapsOfTheLastPair) {
    // Three copies of an asymmetric quadrilateral (domains 0 to 2) and their images under the
    // translation t (domains 3 to 5), the images listed as 5, 3, 4.
    const std::vector<DVec2> quad = {{0, 0}, {1, 0}, {1.2, 0.7}, {0.3, 1}};
    const DVec2 t(0.5, 4);
    Part2Table table;
    table.type = 2;
    // The gaps of 2 and 3 are unequal, so sliding the row by one place does not bring the copies
    // onto each other and the pairing is unique.
    const double at[] = {0, 2, 5};
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 3; ++k) {
            std::vector<DVec2> pts;
            for (const DVec2& p : quad) pts.emplace_back(p.x + at[k] + row * t.x, p.y + row * t.y);
            addPolygon(table, pts, 3 * row + k + 1);
        }
    auto g = part(table);
    const std::vector<int> dst = {5, 3, 4};
    auto m = mapping(*g, *g, {0, 1, 2}, dst, {}, true);
    m->mapMultipleEntities(2);
    EXPECT_LT(maxDiff(similarity(0, 1, false, t.x, t.y), m->getTransfMatr(), m->getTranslVect()), 1e-12);
    // The images of sources 0, 1 and 2 are domains 3, 4 and 5, found at positions 1, 2 and 0 of
    // the list 5, 3, 4.
    ASSERT_EQ(m->getTgtMapSrc(), (qnvec::Vector<int>{1, 2, 0}));

    Array<double, 2> c;
    g->getVtxCoord(c);
    const auto& domVtx = m->getSrcAdj()(2, 0);
    const auto& domEdg = m->getSrcAdj()(2, 1);
    const auto& edgVtx = m->getSrcAdj()(1, 0);
    // The source vertex that the translation puts onto v, or -1.
    auto preimage = [&](int v) {
        // Tries every vertex, which is fine for 24 of them. A vertex of the lower row has nothing
        // shifted onto it and gives -1.
        for (int u = 0; u < static_cast<int>(c.extent(1)); ++u)
            if (std::hypot(c(0, u) + t.x - c(0, v), c(1, u) + t.y - c(1, v)) < 1e-12) return u;
        return -1;
    };
    // Every source domain's translated corners are the corners of its destination.
    for (std::size_t k = 0; k < 3; ++k) {
        std::set<int> corners, preimages;
        for (const auto& [u, s] : domVtx[k + 1]) corners.insert(u);
        // The adjacency lists are shifted by one against the domain numbers, so domain d is found
        // at d + 1. The position from tgtMapSrc is first turned into a domain through dst.
        for (const auto& [v, s] : domVtx[static_cast<std::size_t>(dst[m->getTgtMapSrc()[k]]) + 1])
            preimages.insert(preimage(v));
        EXPECT_EQ(preimages, corners) << k;
    }
    // The vertex and edge maps are those of the pair placed last, source 1 onto domain 4; the
    // other destinations take theirs from the transformation and tgtMapSrc.
    std::set<int> lastVertices, lastEdges;
    // Entry 5 is domain 4, by the same shift.
    for (const auto& [v, s] : domVtx[5]) lastVertices.insert(v);
    for (const auto& [e, s] : domEdg[5]) lastEdges.insert(e);
    const qnvec::Vector<int>& vm = m->getVtxMap();
    for (int v = 0; v < static_cast<int>(vm.size()); ++v)
        EXPECT_EQ(vm[v], lastVertices.count(v) ? preimage(v) : -1) << v;
    const CopyMapping::EdgeMap& em = m->getEdgMap();
    for (int e = 0; e < static_cast<int>(em.size()); ++e) {
        // An edge outside the last pair has an empty chain, just as a vertex outside it has -1.
        if (!lastEdges.count(e)) {
            EXPECT_TRUE(em[e].empty()) << e;
            continue;
        }
        // One source edge with its direction makes two numbers. The direction is 1 because both
        // quadrilaterals list their corners in the same order and a translation does not reverse
        // them.
        ASSERT_EQ(em[e].size(), 2u) << e;
        const int s = em[e][0];
        EXPECT_EQ(em[e][1], 1) << e;
        EXPECT_EQ(edgVtx[s][0].first, preimage(edgVtx[e][0].first)) << e;
        EXPECT_EQ(edgVtx[s][1].first, preimage(edgVtx[e][1].first)) << e;
    }
}

}  // namespace
