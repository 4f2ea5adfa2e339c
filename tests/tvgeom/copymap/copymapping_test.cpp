// Tests of qngeom::CopyMapping: point matching, edge-map deduction, orientation codes, candidate
// ordering, entity collections, boundary lengths and output.
#include "copymapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "copymap/copymapfixture.h"
#include "dom2adj.h"
#include "model/tablegeom.h"
#include "prop.h"

namespace {

using namespace copymaptest;
using qngeom::CopyMapping;

// The base with its protected state open to the tests.
class OpenMapping : public qngeom::CopyMapping2 {
public:
    using CopyMapping2::CopyMapping2;
    using CopyMapping::candInfo_;
    using CopyMapping::candTransfMatr_;
    using CopyMapping::candTranslVect_;
    using CopyMapping::getEdgeEnds;
    using CopyMapping::transfMatr_;
    using CopyMapping::translVect_;
    using CopyMapping::vtxMap_;
};

// Builds the mapping the tests work on, with an empty edge map; s and d list the source and
// destination entities and may stay empty where a test passes its own lists to the methods.
std::unique_ptr<OpenMapping> mapping(const GeomMesh& src, const GeomMesh& dst, std::vector<int> s = {},
                                     std::vector<int> d = {}) {
    auto m = std::make_unique<OpenMapping>(src, dst, false, qnvec::Vector<int>(s.begin(), s.end()),
                                           qnvec::Vector<int>(d.begin(), d.end()), CopyMapping::EdgeMap{});
    // The adjacency tables are set for two 2-D geometries alone, as the casts are to the 2-D
    // adjacency type. The box test below constructs its OpenMapping directly and passes in a table
    // of its own.
    if (src.getSdim() == 2 && dst.getSdim() == 2)
        m->setAdjacency(qngeom::dom2adj_cast(src.getDomAdj()), qngeom::dom2adj_cast(dst.getDomAdj()));
    return m;
}

// Isolated vertices at the given points (type -1, no edges).
std::shared_ptr<Tavrel2Part> cloud(const std::vector<DVec2>& pts) {
    Part2Table t;
    for (const DVec2& p : pts) t.vertices.push_back({p, true, 0});
    return part(t);
}

// The indices 0 to n - 1 in rising order, so iota(3) is {0, 1, 2} and iota(0) is empty. n must not
// be negative, since the cast would turn it into a huge size.
qnvec::Vector<int> iota(int n) {
    qnvec::Vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
    return v;
}

TEST(CopyMappingMatch, ToleranceIsInclusiveAndTiesGoToTheFirstListed) {
    auto src = cloud({{0, 0}, {1, 0}, {-1, 0}});
    auto dst = cloud({{0.5, 0}});
    auto m = mapping(*src, *dst);
    // The identity: angle 0, scale 1, no mirroring, no shift. All distances here are exact in
    // floating point, so the comparisons with 0.5 depend on no rounding.
    const Array<double, 2> id = similarity(0, 1, false, 0, 0);
    // (0.5, 0) is 0.5 from both (0, 0) and (1, 0): the first listed wins, whichever it is.
    m->checkTransformation(id, {1, 0, 2}, {0}, 0.5);
    // The vertex map is indexed by destination vertex and holds the source vertex: destination 0
    // takes source 1 because the list {1, 0, 2} names it before source 0.
    EXPECT_EQ(m->getVtxMap()[0], 1);
    m->checkTransformation(id, {0, 1, 2}, {0}, 0.5);
    EXPECT_EQ(m->getVtxMap()[0], 0);
    // nextafter gives the largest double below 0.5, so a point exactly 0.5 away is just out of
    // reach.
    expectFailure([&] { m->checkTransformation(id, {0, 1}, {0}, std::nextafter(0.5, 0.0)); },
                  "Transformation_does_not_map_source_onto_destination");
    EXPECT_EQ(m->getVtxMap()[0], 0);  // written before the failure
    EXPECT_TRUE(m->allPointsMatched(id, {0}, {0}, 0.5));
    EXPECT_FALSE(m->allPointsMatched(id, {0}, {0}, std::nextafter(0.5, 0.0)));
    // Destination points drive the matching: with none there is nothing to miss, even at tolerance
    // 0, while a destination point without source candidates fails at any tolerance.
    EXPECT_TRUE(m->allPointsMatched(id, {0}, {}, 0.0));
    EXPECT_FALSE(m->allPointsMatched(id, {}, {0}, 1e9));
    expectFailure([&] { m->checkTransformation(id, {}, {0}, 1e9); },
                  "Transformation_does_not_map_source_onto_destination");
}

TEST(CopyMappingMatch, NearestMatchesBruteForceOnRandomClouds) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int n : {1, 17, 200}) {
        std::vector<DVec2> a, b;
        for (int i = 0; i < n; ++i) a.emplace_back(u(rng), u(rng));
        // Five more destination than source points, so some destination vertices must share a
        // source vertex. For n = 1 all six map to source 0.
        for (int i = 0; i < n + 5; ++i) b.emplace_back(u(rng), u(rng));
        auto src = cloud(a), dst = cloud(b);
        auto m = mapping(*src, *dst);
        // The odd sizes 1 and 17 run with mirroring, 200 without, so both handednesses are
        // covered.
        const Array<double, 2> h = similarity(0.7, 1.3, n % 2 == 1, 2.0, -1.0);
        // The tolerance is far beyond any distance between these points, so the check cannot fail
        // and only the choice of the nearest point is tested.
        m->checkTransformation(h, iota(n), iota(n + 5), 1e9);
        for (int v = 0; v < n + 5; ++v) {
            int best = -1;
            double bestD = std::numeric_limits<double>::infinity();
            for (int k = 0; k < n; ++k) {
                const double x = h(0, 0) * a[k].x + h(0, 1) * a[k].y + h(0, 2) - b[v].x;
                const double y = h(1, 0) * a[k].x + h(1, 1) * a[k].y + h(1, 2) - b[v].y;
                // Squared distances order the same way as distances, so no root is needed. The
                // strict comparison keeps the lowest index on a tie, which agrees with the
                // first-listed rule because iota lists the sources in rising order.
                if (x * x + y * y < bestD) bestD = x * x + y * y, best = k;
            }
            EXPECT_EQ(m->getVtxMap()[v], best) << "n " << n << " vertex " << v;
        }
    }
}

TEST(CopyMappingEdges, EdgeEndsOfOpenClosedAndVertexFreeEdges) {
    qngeom::AdjSet open, reversed, closed, none;
    // Each pair is a vertex and its role on the edge: 1 marks the start, -1 the end and 2 both at
    // once, on a closed edge. Here the edge runs from 5 to 3, against the index order, so the role
    // and not the position in the set must decide.
    open.insert({3, -1});
    open.insert({5, 1});
    closed.insert({4, 2});
    int s, e;
    EXPECT_TRUE(OpenMapping::getEdgeEnds(open, s, e));
    EXPECT_EQ(s, 5);
    EXPECT_EQ(e, 3);
    reversed.insert({3, 1});
    reversed.insert({5, -1});
    EXPECT_TRUE(OpenMapping::getEdgeEnds(reversed, s, e));
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 5);
    EXPECT_TRUE(OpenMapping::getEdgeEnds(closed, s, e));
    EXPECT_EQ(s, 4);
    EXPECT_EQ(e, 4);
    // s and e still hold 4 from the closed edge, so the -1 values show that the outputs are
    // written even when the result is false.
    EXPECT_FALSE(OpenMapping::getEdgeEnds(none, s, e));
    EXPECT_EQ(s, -1);
    EXPECT_EQ(e, -1);
}

// The square [0, 1]^2 onto itself under the identity, its edges split on the source side.
struct SplitSquare {
    // Splitting the sides into 2, 1, 3 and 1 gives source edges 0 and 1 at the bottom, 2 on the
    // right, 3 to 5 on top and 6 on the left. The corners become source vertices 0, 2, 3 and 6.
    std::shared_ptr<Tavrel2Part> src = part(polygonTable(splitSides({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {2, 1, 3, 1})));
    std::shared_ptr<Tavrel2Part> dst = part(polygonTable({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // Members are initialised in declaration order, so src and dst must stay above m, which is
    // built from them.
    std::unique_ptr<OpenMapping> m = mapping(*src, *dst, {0}, {0});
    qnvec::Vector<int> srcEdges = iota(7), dstEdges = iota(4);

    SplitSquare() {
        m->transfMatr_ = {{1, 0}, {0, 1}};
        m->translVect_ = {0, 0};
        // Fills the vertex map with {0, 2, 3, 6}, which the deduction needs to know where each
        // chain starts and ends. It must run before deduce.
        m->checkTransformation(similarity(0, 1, false, 0, 0), {0, 2, 3, 6}, {0, 1, 2, 3}, 1e-9);
    }
    // required lists the source edges that some chain has to use; left empty, unused source edges
    // are accepted.
    void deduce(const qnvec::Vector<int>& required = {}) {
        m->deduceEdgeMap(srcEdges, dstEdges, required, m->getSrcAdj()(1, 0), m->getDstAdj()(1, 0), m->getSrcAdj()(0, 1));
    }
};

TEST(CopyMappingEdges, ChainsRunFromEachDestinationStartAndUseEverySourceEdgeOnce) {
    SplitSquare f;
    f.deduce(f.srcEdges);
    const auto& em = f.m->getEdgMap();
    ASSERT_EQ(em.size(), 4u);
    // A chain is a flat list of pairs, source edge then direction. Destination edge 0 is covered
    // by source edges 0 and 1, both running its way, hence {0, 1, 1, 1}.
    EXPECT_EQ(em[0], (qnvec::Vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(em[1], (qnvec::Vector<int>{2, 1}));
    EXPECT_EQ(em[2], (qnvec::Vector<int>{3, 1, 4, 1, 5, 1}));
    EXPECT_EQ(em[3], (qnvec::Vector<int>{6, 1}));
    f.m->checkEdgeTransformation(similarity(0, 1, false, 0, 0), f.srcEdges, f.dstEdges, true);
}

TEST(CopyMappingEdges, DeductionFailuresNameTheEdge) {
    struct Case {
        const char* name;
        std::function<void(SplitSquare&)> prepare;
        qnvec::Vector<int> required;
        int edge;  // the "Edge" parameter, 0 for none
    };
    // The reported number is one above the index. Losing the image of vertex 2 first hurts
    // destination edge 1, reported as 2; a missing source edge 1 breaks the chain of destination
    // edge 0, reported as 1. In the last case the number names a source edge instead: without
    // destination edge 3 nothing uses source edge 6, reported as 7.
    const std::vector<Case> cases = {
        {"one mapped vertex", [](SplitSquare& f) { f.m->vtxMap_ = {0, -1, -1, -1}; }, {}, 0},
        {"unmapped end", [](SplitSquare& f) { f.m->vtxMap_[2] = -1; }, {}, 2},
        {"source edge not given", [](SplitSquare& f) { f.srcEdges = {0, 2, 3, 4, 5, 6}; }, {}, 1},
        {"source edges off the destination", [](SplitSquare& f) { f.m->translVect_ = {0.3, 0}; }, {}, 1},
        {"required edge not used", [](SplitSquare& f) { f.dstEdges = {0, 1, 2}; }, {0, 1, 2, 3, 4, 5, 6}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case, since prepare changes its maps and edge lists.
        SplitSquare f;
        c.prepare(f);
        try {
            f.deduce(c.required);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Failed_to_deduce_edge_mapping");
            EXPECT_EQ(e.getFile(0), "copymapping");
            if (c.edge) {
                // ASSERT leaves the test here if the count is wrong, so that the lines below do
                // not read a parameter that is not there.
                ASSERT_EQ(e.nParams(0), 1);
                EXPECT_EQ(e.getParamFirst(0, 0), "Edge");
                EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.edge));
            } else {
                EXPECT_EQ(e.nParams(0), 0);
            }
        }
    }
}

TEST(CopyMappingEdges, NothingChangesWithoutEdgesAndEmptyChainsAreRefusedByTheCheck) {
    SplitSquare f;
    // The 9 is just a marker: it must survive a call with empty edge lists.
    f.m->setEdgeMap({{9}});
    f.m->deduceEdgeMap({}, {}, {}, f.m->getSrcAdj()(1, 0), f.m->getDstAdj()(1, 0), f.m->getSrcAdj()(0, 1));
    EXPECT_EQ(f.m->getEdgMap(), (CopyMapping::EdgeMap{{9}}));
    // Both ends of destination edge 1 on one source vertex: an empty chain, refused by the check.
    f.m->vtxMap_ = {0, 3, 3, 6};
    f.dstEdges = {1};
    f.deduce();
    EXPECT_TRUE(f.m->getEdgMap()[1].empty());
    expectFailure([&] { f.m->checkEdgeTransformation(similarity(0, 1, false, 0, 0), f.srcEdges, f.dstEdges, true); },
                  "Failed_to_deduce_edge_mapping");
}

TEST(CopyMappingEdges, DestinationEdgeWithoutVerticesFailsAsAnUnmappedEnd) {
    auto src = part(table2test::squareWithHole());
    auto m = mapping(*src, *src, {0}, {0});
    m->transfMatr_ = {{1, 0}, {0, 1}};
    m->translVect_ = {0, 0};
    // The four corners are mapped, so the failure must come from edge 4, which has no ends to look
    // up, and not from too few mapped vertices.
    m->vtxMap_ = {0, 1, 2, 3};
    try {
        m->deduceEdgeMap(iota(5), {4}, {}, m->getSrcAdj()(1, 0), m->getDstAdj()(1, 0), m->getSrcAdj()(0, 1));
        ADD_FAILURE();
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Failed_to_deduce_edge_mapping");
        EXPECT_EQ(e.getParamSecond(0, 0), "5");
    }
}

TEST(CopyMappingOrder, OrientationCodes) {
    struct Case {
        CopyMapping::Matrix m;
        int code;
    };
    // The code is more than the sign of the determinant: the identity and the half turn both have
    // determinant 1, yet give 7 and -7. A zero matrix and an unset one both give 0.
    const std::vector<Case> cases = {{{{1, 0}, {0, 1}}, 7},    {{{-1, 0}, {0, -1}}, -7}, {{{0, -1}, {1, 0}}, 3},
                                     {{{-1, 0}, {0, 1}}, -1}, {{{0, 0}, {0, 0}}, 0},    {{}, 0}};
    auto sq = part(table2test::square());
    auto m = mapping(*sq, *sq);
    for (const Case& c : cases) {
        m->transfMatr_ = c.m;
        EXPECT_EQ(m->getOrientationCode(), c.code);
    }
}

TEST(CopyMappingOrder, NearlyEqualScalesSortByHandednessThenTrace) {
    auto sq = part(table2test::square());
    auto m = mapping(*sq, *sq);
    // The last field, origIndex, starts at 0 throughout and is filled by the sort. Candidates 0, 1
    // and 2 count as equal in scale; 2 beats 0 by trace, 1.0 to 0.5, and 1 comes after both
    // despite its trace of 2.0, because its handedness is 0. Candidate 3 is last by its scale.
    m->candInfo_ = {{1.00001, 1, 0.5, 0, 0}, {1.0, 0, 2.0, 0, 0}, {1.0, 1, 1.0, 3, 0}, {2.0, 1, 2.0, 7, 0}};
    for (int i = 0; i < 4; ++i) {
        // Each matrix and vector carries its candidate's index, so the test can tell whether they
        // moved along with the sorted records.
        m->candTransfMatr_.push_back({{double(i)}});
        m->candTranslVect_.push_back({double(i)});
    }
    m->sortCandidates();
    const auto& c = m->getCandInfo();
    // 1.00001 snaps onto 1.0 (resolution tolerance 1e-4): handedness, then the larger trace.
    EXPECT_EQ(c[0].origIndex, 2);
    EXPECT_EQ(c[1].origIndex, 0);
    EXPECT_EQ(c[2].origIndex, 1);
    EXPECT_EQ(c[3].origIndex, 3);
    EXPECT_EQ(c[1].scale, c[0].scale);
    EXPECT_EQ(c[2].scale, c[0].scale);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->getCandTranslVect()[i][0], c[i].origIndex);
}

TEST(CopyMappingOutput, HomogeneousMatrixRoundTripAndOutputKeys) {
    auto sq = part(table2test::square());
    auto m = mapping(*sq, *sq);
    Array<double, 2> h;
    // Without a transformation set, both the matrix getter and the output must fail rather than
    // hand out an empty result.
    expectFailure([&] { m->getHomMatrix(h); }, "Tavrel_assertion_failure");
    qnbase::Prop out;
    expectFailure([&] { m->setOutput(out); }, "Tavrel_assertion_failure");
    const Array<double, 2> g = similarity(0.3, 2.0, true, 1, 2);
    m->setHomMatrix(g);
    m->getHomMatrix(h);
    // Compared exactly, last row included: splitting the matrix into its linear part and
    // translation and joining them again must not alter a bit.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(h(i, j), g(i, j));
    m->setOutput(out);
    EXPECT_EQ(out.getVector2Double("transfMatr"), m->getTransfMatr());
    EXPECT_EQ(out.getVectorDouble("translVect"), m->getTranslVect());
    EXPECT_EQ(out.getVectorInt("vtxmap"), m->getVtxMap());
    EXPECT_TRUE(out.isVector2Int("edgmap"));
    EXPECT_EQ((*out.getArray2DDouble("matrixhom"))(0, 2), 1.0);
    m->resetMaps();
    EXPECT_TRUE(m->getTransfMatr().empty());
    EXPECT_TRUE(m->getTranslVect().empty());
}

TEST(CopyMappingLengths, ShortestEdgeAndPointTolerance) {
    auto big = part(table2test::square({0, 0}, {4, 4}));
    auto small = part(table2test::square());
    auto m = mapping(*small, *big);
    // No edges give infinity, so an empty side drops out when the smaller of two lengths is taken.
    EXPECT_TRUE(std::isinf(CopyMapping::getShortestEdgeLength(*big, {})));
    // The tolerance is a thousandth of the shortest listed edge on either side: 0.001 for the unit
    // square, 0.004 for the square of side 4, and the smaller 0.001 when both are given.
    EXPECT_NEAR(m->getPointTol({0}, {}), 0.001, 1e-12);
    EXPECT_NEAR(m->getPointTol({}, {1}), 0.004, 1e-12);
    EXPECT_NEAR(m->getPointTol({0}, {1}), 0.001, 1e-12);
}

TEST(CopyMappingLengths, BoundaryLengthOfFaceSetsIn3D) {
    auto box = modeltest::make(modeltest::box3({0, 0, 0}, {1, 2, 3}));
    OpenMapping m(*box, *box, false, {}, {}, {});
    qngeom::CopyAdjTable adj;
    adj.resize(4);
    adj.assign(box->getDomAdj());
    // Faces 0 and 1 are the sides x = 0 and x = 1 (2 x 3 each), disjoint: 10 + 10; with face 2
    // (y = 0, 1 x 3) the edges shared with it leave the boundary.
    EXPECT_NEAR(m.getBoundaryLength(*box, adj, {0}), 10.0, 1e-9);
    EXPECT_NEAR(m.getBoundaryLength(*box, adj, {0, 1}), 20.0, 1e-9);
    // Face 2 meets faces 0 and 1 along one edge of length 3 each; these 6 leave the boundary, and
    // its two edges of length 1 join it, giving 16.
    EXPECT_NEAR(m.getBoundaryLength(*box, adj, {0, 1, 2}), 20.0 - 6.0 + 2.0, 1e-9);
    // The ratio is destination over source: 20 / 10.
    EXPECT_NEAR(m.getBoundaryLengthRatio(adj, adj, {0}, {0, 1}), 2.0, 1e-12);
    auto sq = part(table2test::square());
    auto m2 = mapping(*sq, *sq);
    expectFailure([&] { m2->getBoundaryLength(*sq, m2->getSrcAdj(), {}); }, "Not_implemnted");
}

TEST(CopyMappingCollect, AdjacentEntitiesAndGroups) {
    auto geom = part(table2test::squareWithInnerEntities());
    auto m = mapping(*geom, *geom, {0}, {0});
    // The 42 shows whether the output is replaced or left alone.
    qnvec::Vector<int> out = {42};
    CopyMapping::collectAdjacent(m->getSrcAdj(), {0}, 2, out, 0);
    EXPECT_EQ(out, (qnvec::Vector<int>{0, 1, 2, 3, 4, 5, 6}));
    CopyMapping::collectAdjacent(m->getSrcAdj(), {0, 1}, 1, out, 0);
    // Edges 0 and 1 share vertex 1, which is listed once.
    EXPECT_EQ(out, (qnvec::Vector<int>{0, 1, 2}));
    out = {42};
    CopyMapping::collectAdjacent(m->getSrcAdj(), {0}, 0, out, 1);  // dimension 0: nothing happens
    EXPECT_EQ(out, (qnvec::Vector<int>{42}));
    qnvec::Vector<qngeom::EntityGroup> groups;
    qnvec::Vector<qngeom::EntityEdges> bnd;
    CopyMapping::collectEntityGroups(m->getSrcAdj(), {0}, 2, groups, bnd);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].edges, (qnvec::Vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(bnd[0].edges, (qnvec::Vector<int>{0, 1, 2, 3}));  // the inner edge is left out
    // The same containers are used again; two groups, not three, show that the earlier content is
    // dropped. Groups follow the order of the entities given, so groups[1] belongs to edge 4 and
    // holds that edge itself with its ends.
    CopyMapping::collectEntityGroups(m->getSrcAdj(), {2, 4}, 1, groups, bnd);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].vertices, (qnvec::Vector<int>{5, 6}));
    EXPECT_EQ(groups[1].edges, (qnvec::Vector<int>{4}));
}

}  // namespace
