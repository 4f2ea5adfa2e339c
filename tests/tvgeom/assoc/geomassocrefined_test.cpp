// Tests of the refined entity maps of qngeom::GeomAssoc: the score table against an
// independent evaluation of its hash, the candidate rules without adjacency, the scoring
// rules on hand associations between table geometries, and the failures.
#include "geomassoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "../../../lib/core/geom/assoc/geomassocscore.h"
#include "assoctest.h"
#include "geomattrib.h"
#include "model/tablegeom.h"
#include "real/parttables.h"

namespace {

using assoctest::expectKey;
using modeltest::DVec3;
using modeltest::GeomTable;
using modeltest::TableEdge;
using qngeom::GeomAssoc;
using qngeom::assocscore::ScoreTable;
using Pairs = GeomAssoc::PairList;
using Maps = std::vector<std::vector<int>>;

// Pairs (input, output) of one dimension; a negative output ~o enters o reversed.
GeomAssoc handAssoc(const std::vector<Pairs>& pairs, const std::vector<int>& nIn, const std::vector<int>& nOut) {
    std::vector<const Pairs*> lists;
    for (const Pairs& p : pairs) lists.push_back(&p);
    return GeomAssoc(lists, nIn, nOut);
}

Pairs identity(int n) {
    Pairs p;
    for (int i = 0; i < n; ++i) p.emplace_back(i, i);
    return p;
}

// Three free segments: edge k from vertex 2k at (0, k) to vertex 2k + 1 at (1, k).
GeomTable segments() {
    GeomTable t;
    t.sdim = 2;
    for (int k = 0; k < 3; ++k) {
        t.vtx.push_back(DVec3(0, k, 0));
        t.vtx.push_back(DVec3(1, k, 0));
        TableEdge e;
        e.start = 2 * k;
        e.end = 2 * k + 1;
        t.edges.push_back(e);
        t.upDown.push_back({{0, 0}});
    }
    return t;
}

// The square (0,0)-(3,3) (edges 0 to 3, domain 1 inside) around the square (1,1)-(2,2)
// (edges 4 to 7), whose inside is labelled inner.
GeomTable ring(int inner) {
    GeomTable t = modeltest::rect2({0, 0}, {3, 3});
    const GeomTable hole = modeltest::rect2({1, 1}, {2, 2});
    for (const DVec3& v : hole.vtx) t.vtx.push_back(v);
    for (TableEdge e : hole.edges) {
        e.start += 4;
        e.end += 4;
        t.edges.push_back(e);
        t.upDown.push_back({{inner, 1}});
    }
    t.nDom = inner > 0 ? 2 : 1;
    t.nVoids = inner < 0 ? 1 : 0;
    return t;
}

struct Pair2 {
    std::shared_ptr<Geom> out, in;
    std::shared_ptr<AssocAdjInfo> outAdj, inAdj;
    std::vector<int> nOut;
    int voids = 0;
};

Pair2 geoms(const GeomTable& out, const GeomTable& in) {
    Pair2 p;
    p.out = modeltest::make(out);
    p.in = modeltest::make(in);
    p.outAdj = std::make_shared<AssocAdjInfo>(*p.out);
    p.inAdj = std::make_shared<AssocAdjInfo>(*p.in);
    p.out->getNEnt(p.nOut);
    p.voids = p.out->getNumFiniteVoids();
    return p;
}

Maps refined(GeomAssoc& a, const Pair2& g) {
    Maps maps;
    a.getEntityMaps(a.getSdim(), g.nOut, g.voids, g.out, g.outAdj, g.in, g.inAdj, maps);
    return maps;
}

TEST(GeomAssocRefined, ScoreTableHashesAndOrdersLikeTheRecipe) {
    // Values of a separate evaluation of the mix (arbitrary-precision integers reduced to 32
    // bits, arithmetic shifts).
    const std::vector<std::pair<int, std::uint32_t>> mixes{
        {0, 0u},          {1, 1355971511u},         {-1, 1353229455u},       {2, 1582626671u},
        {7, 1814290542u}, {12345, 414998048u},      {-100000, 730792759u},   {INT_MAX, 962923351u},
        {INT_MIN, 1955840547u}};
    for (const auto& [key, h] : mixes) {
        SCOPED_TRACE(key);
        EXPECT_EQ(qngeom::assocscore::mix(key), h);
    }

    // Keys 1 and 2 share their first slot of four: the later one steps on to slot 0 and comes
    // first among equal scores.
    ScoreTable two;
    two.add(2, 3);
    two.add(1, 3);
    int key = 0, score = 0;
    ASSERT_TRUE(two.firstHighest(key, score));
    EXPECT_EQ(std::make_pair(key, score), std::make_pair(1, 3));
    EXPECT_EQ(two.capacity(), 4u);

    // Twelve keys of equal score through three growths; the slot order is the evaluation's.
    ScoreTable t;
    for (const int k : {5, -3, 17, 40000, -77, 9, 1, 1000003, INT_MIN, INT_MAX, 12, 6}) t.add(k, 7);
    t.add(40000, -7);
    const std::vector<std::pair<int, int>> slots{{6, 7},       {INT_MIN, 7},  {12, 7},  {-3, 7},
                                                 {5, 7},       {1000003, 7},  {40000, 0}, {1, 7},
                                                 {INT_MAX, 7}, {17, 7},       {-77, 7},  {9, 7}};
    EXPECT_EQ(t.capacity(), 32u);
    EXPECT_EQ(t.size(), 12);
    std::vector<std::pair<int, int>> seen;
    for (unsigned s = 0; s < t.capacity(); ++s)
        if (t.occupied(s)) seen.push_back(t.entry(s));
    EXPECT_EQ(seen, slots);
    ASSERT_TRUE(t.firstHighest(key, score));
    EXPECT_EQ(std::make_pair(key, score), std::make_pair(6, 7));
    EXPECT_EQ(t.score(40000), 0);
    EXPECT_EQ(t.score(8), 0);
    EXPECT_FALSE(ScoreTable().firstHighest(key, score));
}

TEST(GeomAssocRefined, WithoutAdjacencyOnlyCandidatesCount) {
    // 2-D: vertex 1 has two candidates (the first wins), vertex 2 none; edge 0 has two (the
    // first wins), edge 1 one reversed (taken, the flag dropped); domain 1 has only the
    // exterior and stays unmapped.
    GeomAssoc a2 = handAssoc({{{0, 0}, {2, 1}, {1, 1}}, {{1, 0}, {2, 0}, {0, ~1}}, {{0, 0}, {0, 1}}}, {3, 3, 2},
                             {3, 3, 2});
    Maps maps;
    a2.getEntityMaps(2, {3, 3, 1}, 0, nullptr, nullptr, nullptr, nullptr, maps);
    EXPECT_EQ(maps, (Maps{{0, 1, -1}, {1, 0, -1}, {0, -1}}));

    // 3-D: an edge with two candidates stays -1, a face with two takes the first.
    GeomAssoc a3 = handAssoc({identity(2), {{0, 0}, {1, 0}, {1, 1}}, {{0, ~0}, {1, 0}}, {{0, 0}, {1, 1}}},
                             {2, 2, 2, 2}, {2, 2, 1, 2});
    a3.getEntityMaps(3, {2, 2, 1, 1}, 0, nullptr, nullptr, nullptr, nullptr, maps);
    EXPECT_EQ(maps, (Maps{{0, 1}, {-1, 1}, {0}, {0, 1}}));

    // Empty and column-less maps below the top.
    GeomAssoc empty = handAssoc({Pairs{}, Pairs{}, {{0, 0}}}, {0, 2, 1}, {2, 0, 1});
    empty.getEntityMaps(2, {2, 0, 0}, 0, nullptr, nullptr, nullptr, nullptr, maps);
    EXPECT_EQ(maps, (Maps{{-1, -1}, {}, {0}}));
}

TEST(GeomAssocRefined, BoundaryCandidatesDecidedBySidesAndEnds) {
    struct Case {
        const char* name;
        Pairs edges;
        std::vector<int> changedSides;  // output edges whose up side becomes domain 1
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        {"the ends decide", {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}}, {}, {0, 1, 2}},
        {"a tie takes the first", {{0, 0}, {1, 1}, {0, 2}, {1, 2}}, {}, {0, 1, 0}},
        {"other sides, nothing", {{0, 0}, {1, 1}, {0, 2}, {1, 2}}, {2}, {0, 1, -1}},
        {"the ends alone stay below 100", {{0, 0}, {0, 1}, {1, 1}, {2, 2}}, {1}, {0, -1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomTable out = segments();
        for (const int e : c.changedSides) out.upDown[static_cast<std::size_t>(e)] = {{1, 0}};
        const Pair2 g = geoms(out, segments());
        GeomAssoc a = handAssoc({identity(6), c.edges, identity(2)}, {6, 3, 2}, {6, 3, 2});
        const Maps maps = refined(a, g);
        ASSERT_EQ(maps.size(), 3u);
        EXPECT_EQ(maps[0], (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(maps[1], c.expected);
    }
}

TEST(GeomAssocRefined, UnassociatedVertexMatchedByCoordinatesUnlessUsed) {
    const Pair2 g = geoms(modeltest::rect2(), modeltest::rect2());
    // Output vertex 3 has no candidate; output vertex 0 comes from input 0 or takes input 3.
    for (const int from0 : {0, 3}) {
        SCOPED_TRACE(from0);
        GeomAssoc a = handAssoc({{{from0, 0}, {1, 1}, {2, 2}}, Pairs{}, identity(2)}, {4, 4, 2}, {4, 4, 2});
        const Maps maps = refined(a, g);
        EXPECT_EQ(maps[0], (std::vector<int>{from0, 1, 2, from0 == 0 ? 3 : -1}));
    }
}

TEST(GeomAssocRefined, EdgeJoinedByAnInputEdgeRunningTheOtherWay) {
    // Output vertices 1 and 2 come from input vertices 2 and 1: output edge 1 (1 -> 2) has no
    // candidate and takes input edge 1, which runs from 1 to 2, reversed.
    const Pair2 g = geoms(modeltest::rect2(), modeltest::rect2());
    GeomAssoc a = handAssoc({{{0, 0}, {2, 1}, {1, 2}, {3, 3}}, {{0, 0}, {2, 2}, {3, 3}}, identity(2)}, {4, 4, 2},
                            {4, 4, 2});
    const Maps maps = refined(a, g);
    EXPECT_EQ(maps[1], (std::vector<int>{0, 1, 2, 3}));
}

TEST(GeomAssocRefined, EdgesCompletedAroundTwoEdgeVertices) {
    // The output lies elsewhere (no coordinates match); only edges 0 and 1 and vertices 0 to 2
    // have candidates. Edges 2 and 3 continue their neighbours at vertices with two edges on
    // both sides, and vertex 3 follows from them.
    const Pair2 g = geoms(modeltest::rect2({10, 10}, {11, 11}), modeltest::rect2());
    GeomAssoc a = handAssoc({identity(3), identity(2), identity(2)}, {4, 4, 2}, {4, 4, 2});
    const Maps maps = refined(a, g);
    EXPECT_EQ(maps[0], (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(maps[1], (std::vector<int>{0, 1, 2, 3}));
}

TEST(GeomAssocRefined, OutputVoidWithoutInputVoid) {
    // The inner square bounds a void of the output and domain 2 of the input.
    const Pair2 g = geoms(ring(-1), ring(2));
    GeomAssoc a = handAssoc({identity(8), identity(8), identity(2)}, {8, 8, 3}, {8, 8, 2});
    const Maps maps = refined(a, g);
    // Element 0 the void (its equal scores for input labels 2 and 1 go to the first in slot
    // order: 1), element 1 the exterior, element 2 domain 1.
    EXPECT_EQ(maps[2], (std::vector<int>{1, 0, 1}));

    const auto r = a.getRefinedMapping(g.out, g.in, nullptr);
    const Sparse& top = r->getAssocMapRef(2);
    EXPECT_EQ(top.getM(), 2);
    EXPECT_EQ(top.getN(), 3);
    std::vector<std::pair<int, int>> entries;
    top.getVectorPair(entries);
    EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
}

TEST(GeomAssocRefined, RefinedMappingHoldsOneEntryPerMappedEntity) {
    const Pair2 g = geoms(segments(), segments());
    GeomAssoc a = handAssoc({identity(6), {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, ~2}}, identity(2)}, {6, 3, 2},
                            {6, 3, 2});
    const GeomAssoc before = a;
    const auto r = a.getRefinedMapping(g.out, nullptr, g.inAdj);
    ASSERT_EQ(r->getSdim(), 2);
    const Sparse& edges = r->getAssocMapRef(1);
    EXPECT_EQ(edges.getM(), 3);
    EXPECT_EQ(edges.getN(), 3);
    std::vector<std::pair<int, int>> entries;
    edges.getVectorPair(entries);
    // (input, output) pairs, by input.
    EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {1, 1}}));
    for (int k = 0; k < static_cast<int>(edges.getNnz()); ++k) EXPECT_EQ(edges.getDoubleVal()[k], 1.0);
    EXPECT_EQ(r->getAssocMapRef(0).getNnz(), 6u);
    EXPECT_EQ(r->getAssocMapRef(2).getM(), 2);
    for (int d = 0; d <= 2; ++d) {
        std::vector<std::pair<int, int>> was, is;
        before.getAssocMapRef(d).getVectorPair(was);
        a.getAssocMapRef(d).getVectorPair(is);
        EXPECT_EQ(was, is);
    }
}

TEST(GeomAssocRefined, Failures) {
    const Pair2 g = geoms(segments(), segments());
    GeomAssoc a = handAssoc({identity(6), identity(3), identity(2)}, {6, 3, 2}, {6, 3, 2});
    Maps maps;
    expectKey("Internal_geometry_error", "geomassoc",
              [&] { a.getEntityMaps(2, {6, 2, 1}, 0, g.out, g.outAdj, g.in, g.inAdj, maps); });
    expectKey("Internal_geometry_error", "geomassoc",
              [&] { a.getEntityMaps(2, {6, 3}, 0, nullptr, nullptr, nullptr, nullptr, maps); });
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { a.getRefinedMapping(g.out, nullptr, nullptr); });
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { a.getRefinedMapping(nullptr, g.in, g.inAdj); });

    // An edge-vertex array with a negative vertex.
    Array<int, 2> ev(2, 2);
    ev(0, 0) = 0;
    ev(1, 0) = 1;
    ev(0, 1) = 2;
    ev(1, 1) = -1;
    const auto broken = std::make_shared<AssocAdjInfo>(3, ev);
    GeomAssoc b = handAssoc({identity(3), identity(2), identity(1)}, {3, 2, 1}, {3, 2, 1});
    expectKey("Internal_geometry_error", "geomassoc",
              [&] { b.getEntityMaps(2, {3, 2, 0}, 0, nullptr, broken, nullptr, broken, maps); });
}

TEST(GeomAssocRefined, FacesAndEdgesOfABlock) {
    const auto block = [] { return std::static_pointer_cast<Geom>(parttest::part(parttest::cube())); };
    Pair2 g;
    parttest::reported([&] {
        g.out = block();
        g.in = block();
        g.outAdj = std::make_shared<AssocAdjInfo>(*g.out);
        g.inAdj = std::make_shared<AssocAdjInfo>(*g.in);
        g.out->getNEnt(g.nOut);
    });
    ASSERT_EQ(g.nOut, (std::vector<int>{8, 12, 6, 1}));
    // A face that shares an edge with face 0, and the face that shares none.
    std::vector<std::vector<int>> facesAt(12);
    for (int e = 0; e < 12; ++e)
        for (const auto& fs : g.inAdj->getEdgAdjFac(e)) facesAt[static_cast<std::size_t>(e)].push_back(fs.first);
    std::vector<int> touches(6, 0);
    for (const auto& fs : facesAt)
        if (std::find(fs.begin(), fs.end(), 0) != fs.end())
            for (const int f : fs) touches[static_cast<std::size_t>(f)] = 1;
    const int opposite = static_cast<int>(std::find(touches.begin() + 1, touches.end(), 0) - touches.begin());
    const int neighbour = static_cast<int>(std::find(touches.begin() + 1, touches.end(), 1) - touches.begin());
    ASSERT_LT(opposite, 6);
    ASSERT_LT(neighbour, 6);

    struct Case {
        const char* name;
        Pairs edges;
        Pairs faces;
        std::vector<int> expectedFaces;
    };
    Pairs twoChoices{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int e = 2; e < 12; ++e) twoChoices.emplace_back(e, e);
    const Pairs facesById = identity(6);
    std::vector<int> allFaces(6);
    for (int k = 0; k < 6; ++k) allFaces[static_cast<std::size_t>(k)] = k;
    Pairs split = facesById;
    split[4] = {5, 4};  // output faces 4 and 5 both come from input face 5 alone
    Pairs byEdges(facesById.begin() + 1, facesById.end());  // output face 0 without candidates
    Pairs byEdgesUsed = byEdges;
    byEdgesUsed[0] = {0, 1};  // output face 1 takes input face 0
    Pairs shared(facesById.begin() + 1, facesById.end());
    shared.emplace_back(opposite, 0);
    shared.emplace_back(neighbour, 0);  // output face 0 from the two
    std::vector<int> sharedFaces = allFaces;
    sharedFaces[0] = neighbour;
    const std::vector<Case> cases{
        {"edges decided by their ends", twoChoices, facesById, allFaces},
        {"a split face maps both parts", identity(12), split, {0, 1, 2, 3, 5, 5}},
        {"a face found by its edges", identity(12), byEdges, allFaces},
        {"its face already used", identity(12), byEdgesUsed, {-1, 0, 2, 3, 4, 5}},
        {"the face sharing edges wins", identity(12), shared, sharedFaces},
    };
    std::vector<int> allEdges(12);
    for (int k = 0; k < 12; ++k) allEdges[static_cast<std::size_t>(k)] = k;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomAssoc a = handAssoc({identity(8), c.edges, c.faces, identity(2)}, {8, 12, 6, 2}, {8, 12, 6, 2});
        Maps maps;
        parttest::reported([&] { maps = refined(a, g); });
        ASSERT_EQ(maps.size(), 4u);
        EXPECT_EQ(maps[1], allEdges);
        EXPECT_EQ(maps[2], c.expectedFaces);
        EXPECT_EQ(maps[3], (std::vector<int>{0, 1}));
    }
}

}  // namespace
