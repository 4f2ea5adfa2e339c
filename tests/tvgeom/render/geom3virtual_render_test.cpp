// Tests of the triangle and face update records, the sorted pair tables, DirectLevelMap and
// qnvec::SparseIndexSet.
#include "geom3virtual_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <unistd.h>

#include "renderdrawgeom.h"
#include "virtualtopo.h"

namespace {

using qnvec::DVec3;
using PairSet = std::set<std::pair<int, int>>;

// Each vertex gets its index from its place in the list, so the braces in a test can be counted to
// read the corner numbers. The normal +z is only stored beside the position.
RenderVertexArray makeVerts(std::initializer_list<DVec3> positions) {
    RenderVertexArray v;
    for (const DVec3& p : positions) v.push_back({p, DVec3(0, 0, 1)});
    return v;
}

void expectVec(const DVec3& a, const DVec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-15);
    EXPECT_NEAR(a.y, b.y, 1e-15);
    EXPECT_NEAR(a.z, b.z, 1e-15);
}

// The corners whose flag is set, read through addSwapEdges with no constraint: corner 0 gives
// (v0, v1) and (v0, v2), corner 1 (v0, v1) and (v1, v2), corner 2 (v0, v2) and (v1, v2).
PairSet flaggedEdges(const RenderTriUpdate& t) {
    // Two flagged corners already give all three pairs, the same as three flagged corners, so the
    // result names the flagged corner only when there is a single one.
    SortedIntPairHashMap<bool> none;
    PairSet s;
    t.addSwapEdges(none, s);
    return s;
}

// Binary mode keeps line ends as they are in the file, which the byte comparison needs. A file
// that cannot be opened gives an empty string, so the comparison fails instead of the read.
std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process id keeps test processes that run side by side apart. Within one process only the
// stem differs, so two dumps need two stems.
std::string tempName(const char* stem) {
    return std::string(::testing::TempDir()) + stem + std::to_string(::getpid()) + ".txt";
}

}  // namespace

TEST(RenderTriUpdate, ConstructorsSetNormals) {
    const RenderVertexArray v = makeVerts({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 1, 0}, {3, 3, 0}});
    // The normal comes from the corner order and has unit length: (2, 0, 0) x (0, 3, 0) = (0, 0,
    // 6), which becomes (0, 0, 1). Without a given vector the original normal is the same one.
    const RenderTriUpdate t(0, 1, 2, v);
    EXPECT_EQ(t.getVertices()[0], 0);
    EXPECT_EQ(t.getVertices()[1], 1);
    EXPECT_EQ(t.getVertices()[2], 2);
    expectVec(t.getNormal(), {0, 0, 1});
    expectVec(t.getNormalOrig(), {0, 0, 1});
    EXPECT_TRUE(flaggedEdges(t).empty());

    // The order 0, 2, 1 turns the computed normal to -z, while the vector passed in becomes the
    // original normal as it stands, even though it points to the other side.
    const RenderTriUpdate r(0, 2, 1, DVec3(0.6, 0, 0.8), v);
    expectVec(r.getNormal(), {0, 0, -1});
    expectVec(r.getNormalOrig(), {0.6, 0, 0.8});

    // Collinear corners: zero normal, and the constructors set no flag.
    const RenderTriUpdate c(0, 3, 4, v);
    expectVec(c.getNormal(), {0, 0, 0});
    expectVec(c.getNormalOrig(), {0, 0, 0});
    EXPECT_TRUE(flaggedEdges(c).empty());

    const RenderTriUpdate d;
    expectVec(d.getNormal(), {0, 0, 0});
    expectVec(d.getNormalOrig(), {0, 0, 0});

    // The target starts with three equal corners and so a zero normal; the assignment has to
    // replace both the corners and the normal for the checks to hold.
    RenderTriUpdate copy(0, 0, 0, v);
    copy = t;
    EXPECT_EQ(copy.getVertices()[2], 2);
    expectVec(copy.getNormal(), t.getNormal());
}

// A move raises the corner's flag unless the new normal has a positive product with the one held
// just before. The cases cover negative, zero because the triangle has no area, and zero because
// of a right angle. No case sees a flag go down again.
TEST(RenderTriUpdate, SetVtxFlagsOnlyTheMovedCorner) {
    // Triangle 0 1 2 in the plane z = 0 facing +z; vertex 3 turns it over from any corner,
    // vertex 4 lies on the line of the other two corners, vertex 5 tilts it by 90 degrees.
    const RenderVertexArray v =
        makeVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, {2, 0, 0}, {0, 0, 1}});
    // The triangle is 0 1 2, so a corner number is also the index of the vertex that first stands
    // there; the move back relies on this. The expected edges are written with the target in
    // place, smaller index first.
    struct Case {
        int corner;
        int target;
        PairSet edges;
    };
    const Case cases[] = {
        {0, 3, {}},  // -1,-1 at corner 0 still faces +z: the triangle (3, 1, 2) is not turned over
        {1, 3, {{0, 3}, {2, 3}}},
        {2, 3, {{0, 3}, {1, 3}}},
        {2, 4, {{0, 4}, {1, 4}}},  // collinear: zero normal, flagged
        {2, 5, {{0, 5}, {1, 5}}},  // normal at a right angle to the previous one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "corner " << c.corner << " to " << c.target);
        RenderTriUpdate t(0, 1, 2, v);
        t.setVtx(c.corner, c.target, v);
        EXPECT_EQ(flaggedEdges(t), c.edges);
        // Moving back restores the normal but keeps the flag.
        t.setVtx(c.corner, c.corner, v);
        expectVec(t.getNormal(), {0, 0, 1});
        // The flag belongs to the corner, not to the vertex, so the same edges come back under the
        // old vertex number. For corner 1 moved to 3, (0, 3) and (2, 3) become (0, 1) and (1, 2)
        // once sorted.
        PairSet back;
        for (auto e : c.edges) {
            if (e.first == c.target) e.first = c.corner;
            if (e.second == c.target) e.second = c.corner;
            if (e.second < e.first) std::swap(e.first, e.second);
            back.insert(e);
        }
        EXPECT_EQ(flaggedEdges(t), back);
        expectVec(t.getNormalOrig(), {0, 0, 1});
    }

    // Turned over at corner 0: (1, 2) and (2, 1) swapped as positions.
    const RenderVertexArray w = makeVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}});
    // With vertex 3 at (2, 2), corner 0 lies beyond the line through 1 and 2: (-1, -2) x (-2, -1)
    // has z = 1 - 4 = -3. The previous normal was +z, so corner 0 is flagged and gives the pairs
    // (1, 3) and (2, 3).
    RenderTriUpdate t(0, 1, 2, w);
    t.setVtx(0, 3, w);
    EXPECT_EQ(flaggedEdges(t), (PairSet{{1, 3}, {2, 3}}));

    // The plain setVtx changes neither normal nor flags.
    RenderTriUpdate p(0, 1, 2, v);
    // This overload gets no positions and so cannot recompute anything: after it the normal still
    // describes the old corners.
    p.setVtx(1, 3);
    EXPECT_EQ(p.getVertices()[1], 3);
    expectVec(p.getNormal(), {0, 0, 1});
    EXPECT_TRUE(flaggedEdges(p).empty());
}

TEST(RenderTriUpdate, GetNextP) {
    const RenderVertexArray v = makeVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                           {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    // Corners 7 -> 4 -> 9 -> 7 form the cycle. An index that is no corner, such as 5 or -1, gives
    // the first corner 7, the same answer as for 9, so the result does not tell whether p belongs
    // to the triangle. The positions play no part.
    const RenderTriUpdate t(7, 4, 9, v);
    const std::pair<int, int> cases[] = {{7, 4}, {4, 9}, {9, 7}, {5, 7}, {-1, 7}};
    for (const auto& [p, next] : cases) {
        SCOPED_TRACE(p);
        EXPECT_EQ(t.getNextP(p), next);
    }
}

TEST(RenderTriUpdate, AddSwapEdgesSkipsConstrainedPairs) {
    const RenderVertexArray v = makeVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, {1, 1, 0}});
    RenderTriUpdate t(0, 1, 2, v);
    t.setVtx(2, 4, v);  // 0 1 4 still faces +z: no flag
    t.setVtx(2, 3, v);  // 0 1 3 faces -z: corner 2 flagged
    SortedIntPairHashMap<bool> constr;
    // A new entry starts as false, so inserting alone only makes the pair known. A pair is held
    // back when its value is true, which is why (0, 3) is left out below and (1, 3) is not.
    constr.getValue(constr.insert(3, 0).first) = true;  // constrained
    constr.insert(1, 3);                                 // known, not constrained
    PairSet s;
    // The result tells whether the set has grown, not whether the triangle has a flagged corner.
    // The second call with the same set therefore gives false.
    EXPECT_TRUE(t.addSwapEdges(constr, s));
    EXPECT_EQ(s, (PairSet{{1, 3}}));
    EXPECT_FALSE(t.addSwapEdges(constr, s));  // nothing new
    EXPECT_FALSE(RenderTriUpdate(0, 1, 2, v).addSwapEdges(constr, s));

    // By moved points: vertex 0 comes from real point 10, vertex 1 from 11, vertex 3 from 13.
    const std::vector<int> vtxOrig = {10, 11, 12, 13, -1};
    // Built directly, this triangle has no flag although it faces -z, so the edges below come from
    // the moved points alone.
    const RenderTriUpdate u(0, 1, 3, v);
    // The moved numbers are real points, the edges are vertex pairs. Each corner whose real point
    // is in the set gives its two edges: 11 is vertex 1, hence (0, 1) and (1, 3). Point 12 is
    // vertex 2, no corner here, and -1 matches only vertex 4, no corner either.
    struct Case {
        std::set<int> moved;
        PairSet edges;
    };
    const Case cases[] = {
        {{}, {}},
        {{12}, {}},
        {{11}, {{0, 1}, {1, 3}}},
        {{13}, {{1, 3}}},  // (0, 3) constrained
        {{10, 13, -1}, {{0, 1}, {1, 3}}},
    };
    for (const Case& c : cases) {
        PairSet got;
        EXPECT_EQ(u.addSwapEdges(c.moved, vtxOrig, constr, got), !c.edges.empty());
        EXPECT_EQ(got, c.edges);
    }
}

TEST(RenderTriUpdate, SparseIndexSetKeepsInsertionOrder) {
    // The indices 9, 5 and 7 lie above the constructor argument 3 and are taken all the same. The
    // second 2 and the second 0 change neither the contents nor the order, which is that of first
    // insertion.
    qnvec::SparseIndexSet<4> s(3);
    const int inserted[] = {2, 0, 2, 9, 5, 1, 0, 7};
    for (int i : inserted) s.insert(i);
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{2, 0, 9, 5, 1, 7}));
    EXPECT_TRUE(s.contains(9));
    EXPECT_FALSE(s.contains(3));
    EXPECT_FALSE(s.contains(100));
    EXPECT_FALSE(s.insert(5));
    // After clear an index counts as new again and positions start from 0. Entries remembered from
    // before the clear must not make contains or insert answer as if they were still there.
    s.clear();
    EXPECT_EQ(s.size(), 0);
    EXPECT_FALSE(s.contains(2));
    EXPECT_TRUE(s.insert(2));
    EXPECT_EQ(s[0], 2);
    // A negative index is refused by an exception before anything is stored, so the size stays 1.
    // The catch checks the key and the file too, which EXPECT_THROW would not.
    try {
        s.insert(-1);
        FAIL() << "no throw";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "geom3virtual_render");
    }
    EXPECT_EQ(s.size(), 1);
}

TEST(SortedIntPairHash, PairIsUnordered) {
    SortedIntPairHash<int> set;
    EXPECT_TRUE(set.insert(5, 2).second);
    EXPECT_FALSE(set.insert(2, 5).second);
    EXPECT_EQ(set.getNInserted(), 1u);
    EXPECT_TRUE(set.contains(2, 5));
    EXPECT_FALSE(set.contains(2, 4));

    SortedIntPairHashMap<bool> map(4);
    // For insert and find alike the second value is true when the pair was not in the table. With
    // find this means missing, so a hit is the false case; reading it as found turns the test
    // around.
    const auto [slot, isNew] = map.insert(5, 2);
    ASSERT_TRUE(isNew);
    EXPECT_FALSE(map.getValue(slot));
    map.getValue(slot) = true;
    const auto [found, missing] = map.find(2, 5);
    EXPECT_FALSE(missing);
    EXPECT_EQ(found, slot);
    EXPECT_TRUE(map.getValue(found));
    EXPECT_EQ(map.getKey(found), std::make_pair(2, 5));
    EXPECT_TRUE(map.find(5, 5).second);
}

TEST(SortedIntPairHash, GoldenSlotsAndProbeStep) {
    // Computed from the hash formula in unsigned 64-bit arithmetic.
    struct Case {
        int a, b;
        std::uint64_t key;
        std::uint32_t hash;
        unsigned step;
    };
    // The key holds the larger number in the upper 32 bits and the smaller one, as unsigned, in
    // the lower: (3, -1) gives 0x3ffffffff. The step is the hash shifted right by 5 with the
    // lowest bit set: 120476609 >> 5 = 3764894, so 3764895. An odd step reaches every slot of a
    // table whose size is a power of two.
    const Case cases[] = {
        {2, 5, 0x500000002ull, 254511029u, 7953469u},
        {1, 0, 0x100000000ull, 1853784884u, 57930777u},
        {1000000, 7, 0xf424000000007ull, 120476609u, 3764895u},
        {3, -1, 0x3ffffffffull, 1685312394u, 52666013u},
        {123456, 2147483647, 0x7fffffff0001e240ull, 609165662u, 19036427u},
    };
    // Growth is switched off so that the table keeps its 1024 slots and a slot can be predicted as
    // hash & 1023, for example 254511029 & 1023 = 949.
    SortedIntPairHash<int> set(400, false);  // 1024 slots
    ASSERT_EQ(set.getHashSize(), 1024u);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(renderpairhash::sortedKey(c.a, c.b), c.key);
        EXPECT_EQ(renderpairhash::hashKey(c.key), c.hash);
        EXPECT_EQ(renderpairhash::probeStep(c.hash), c.step);
        EXPECT_EQ(set.insert(c.a, c.b).first, static_cast<int>(c.hash & 1023u));
    }
    // (0, 706) starts at slot 949 too, taken by (2, 5): one step of 14813245 on.
    EXPECT_EQ(set.insert(706, 0).first, static_cast<int>((949u + 14813245u) & 1023u));
    EXPECT_EQ(set.getCollisions(), 1u);
}

TEST(SortedIntPairHash, GrowsAtThresholdInSlotOrder) {
    SortedIntPairHash<int> set(1);
    EXPECT_EQ(set.getHashSize(), hashutil::getHashSize(1));
    EXPECT_EQ(set.getThreshold(), 1u);
    // Growth happens inside insert, before the new pair is placed, so the returned slot belongs to
    // the larger table. Slots returned earlier become stale: (0, 1) goes from 0 to 4 in the end
    // and (0, 2) from 3 to 0.
    EXPECT_EQ(set.insert(0, 1).first, 0);
    EXPECT_EQ(set.getHashSize(), 2u);
    EXPECT_EQ(set.insert(0, 2).first, 3);
    EXPECT_EQ(set.getHashSize(), hashutil::getHashSize(2));
    EXPECT_EQ(set.insert(0, 3).first, 6);
    EXPECT_EQ(set.getHashSize(), 8u);
    // By the factor 0.71 a table of 8 slots takes (int)(8 * 0.71) = 5 pairs, so these two, the
    // fourth and the fifth, do not make it grow again.
    set.insert(9, 4);
    set.insert(7, 3);
    // Slot order of the grown table, computed from the formula and the re-insertion order.
    std::vector<std::pair<int, int>> order;
    std::vector<int> slots;
    for (int s = 0; s < static_cast<int>(set.getHashSize()); ++s)
        if (set.isUsed(s)) {
            order.push_back(set.getKey(s));
            slots.push_back(s);
        }
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 2}, {4, 9}, {3, 7}, {0, 1}, {0, 3}}));
    EXPECT_EQ(slots, (std::vector<int>{0, 2, 3, 4, 6}));

    // A table of 1024 slots holds 727 = (int)(1024 * 0.71) pairs and grows at the next one.
    SortedIntPairHash<int> big(400);
    for (int i = 0; i < 727; ++i) big.insert(i, i + 1);
    EXPECT_EQ(big.getHashSize(), 1024u);
    // The 728th pair sets off the growth; it also has a negative number. The new size is asked for
    // twice the old threshold, and the loop below finds each earlier pair with its numbers
    // exchanged.
    big.insert(-5, 3);
    EXPECT_EQ(big.getHashSize(), hashutil::getHashSize(2 * 727));
    EXPECT_EQ(big.getNInserted(), 728u);
    for (int i = 0; i < 727; ++i) ASSERT_TRUE(big.contains(i + 1, i)) << i;
    EXPECT_TRUE(big.contains(3, -5));
}

TEST(SortedIntPairHash, FullTableWithoutGrowthThrows) {
    SortedIntPairHash<int> set(1, false);
    ASSERT_EQ(set.getHashSize(), 2u);
    set.insert(0, 1);
    set.insert(0, 2);  // past the threshold: without growth it fills the last slot
    // Looking up a pair comes before the check for room, so inserting a known pair into a full
    // table still succeeds and reports it as not new.
    EXPECT_FALSE(set.insert(2, 0).second);
    EXPECT_FALSE(set.contains(0, 3));  // a probe of a full table ends
    // A new pair in a full table is refused with an exception. The count stays 2 and the stored
    // pairs can still be found afterwards.
    try {
        set.insert(0, 3);
        FAIL() << "no throw";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Hash_table_full");
        EXPECT_EQ(e.getFile(0), "geom3virtual_render");
    }
    EXPECT_EQ(set.getNInserted(), 2u);
    EXPECT_TRUE(set.contains(1, 0));

    SortedIntPairHashMap<bool> map(1, false);
    map.insert(4, 4);
    map.insert(4, 5);
    EXPECT_TRUE(map.find(5, 6).second);
    EXPECT_THROW(map.insert(5, 6), qnbase::Exception);
}

TEST(SortedIntPairHash, MapValuesSurviveGrowthAndCopies) {
    SortedIntPairHashMap<qnvec::SmallSet<int, 2>> map;
    // With i below 50, i and 100 - i never form the same unordered pair twice. The sets get one to
    // four values, on both sides of their template argument 2, and a slot is used only until the
    // next insert, which may move it.
    for (int i = 0; i < 50; ++i) {
        const auto [slot, isNew] = map.insert(i, 100 - i);
        ASSERT_TRUE(isNew);
        EXPECT_EQ(map.getValue(slot).size(), 0);
        for (int k = 0; k <= i % 4; ++k) map.getValue(slot).insert(i * 10 + k);
    }
    const SortedIntPairHashMap<qnvec::SmallSet<int, 2>> copy = map;
    // Added after the copy was taken: the copy's set for (0, 100) must keep its single value while
    // the original's has two.
    map.getValue(map.find(0, 100).first).insert(-1);
    for (int i = 0; i < 50; ++i) {
        const auto [slot, missing] = copy.find(100 - i, i);
        ASSERT_FALSE(missing);
        const auto& v = copy.getValue(slot);
        ASSERT_EQ(v.size(), i % 4 + 1) << i;
        for (int k = 0; k <= i % 4; ++k) EXPECT_EQ(v[k], i * 10 + k);
    }
    EXPECT_EQ(map.getValue(map.find(0, 100).first).size(), 2);
}

// An entry is valid while its stored level matches the map's level, so one call to setLevel drops
// all entries without visiting them. At construction both levels are -1, so each entry is valid at
// once with the value 0; callers who want an empty map raise the level first.
TEST(DirectLevelMap, RaisingTheLevelInvalidates) {
    DirectLevelMap<int> m(4, -1);
    EXPECT_EQ(m.size(), 4);
    EXPECT_EQ(m.getLevel(), -1);
    EXPECT_TRUE(m.isValid(2));
    EXPECT_EQ(m[2].value, 0);
    m.setLevel(0);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(m.isValid(i));
    m.set(1, 7);
    m.set(3, 9);
    EXPECT_TRUE(m.isValid(1));
    EXPECT_FALSE(m.isValid(2));
    EXPECT_EQ(m[3].value, 9);
    EXPECT_EQ(m[3].level, 0);
    m.setLevel(1);
    EXPECT_FALSE(m.isValid(1));
    EXPECT_FALSE(m.isValid(3));
    // Writing through the index operator sets value and level by hand, so the current level 1 has
    // to be given for the entry to count.
    m[3] = {4, 1};
    EXPECT_TRUE(m.isValid(3));
    EXPECT_EQ(m[1].value, 7);  // untouched, only no longer valid
}

TEST(RenderFaceUpdate, ConstructorStoresEachReference) {
    const qngeom::VirtualTopo topoObject;
    const qngeom::VirtualTopo* topo = &topoObject;
    const std::vector<std::pair<int, qngeom::Direction>> faces = {{1, qngeom::Reverse}};
    const qndatacarrier::RenderGeom3D real;
    const SortedIntPairHash<int> curveSegs;
    const std::set<int> swapVtx = {1}, faceEdges = {2};
    const std::map<int, int> collapse = {{1, 2}}, pointMerge = {{3, 4}}, pointRenumber = {{5, 6}};
    const std::vector<qnvec::SmallSet<std::pair<int, int>, 4>> edgeFaceAdj(2);
    const std::vector<std::vector<int>> edgePoints(3), sheetPoints(4);
    const qnvec::TvBoolVector faceUsed(5);
    // The object keeps references, so the arguments must outlive it. Several parameters share a
    // type, for example collapse, pointMerge and pointRenumber, and an exchange of two would
    // compile; comparing addresses finds it.
    const RenderFaceUpdate u(*topo, faces, real, curveSegs, swapVtx, collapse, faceEdges, edgeFaceAdj, edgePoints,
                             sheetPoints, faceUsed, pointMerge, pointRenumber);
    EXPECT_EQ(&u.topo, topo);
    EXPECT_EQ(&u.faces, &faces);
    EXPECT_EQ(&u.renderReal, &real);
    EXPECT_EQ(&u.curveSegs, &curveSegs);
    EXPECT_EQ(&u.swapVtx, &swapVtx);
    EXPECT_EQ(&u.collapseEdgeMap, &collapse);
    EXPECT_EQ(&u.faceEdges, &faceEdges);
    EXPECT_EQ(&u.edgeFaceAdj, &edgeFaceAdj);
    EXPECT_EQ(&u.edgePoints, &edgePoints);
    EXPECT_EQ(&u.sheetPoints, &sheetPoints);
    EXPECT_EQ(&u.faceUsed, &faceUsed);
    EXPECT_EQ(&u.pointMerge, &pointMerge);
    EXPECT_EQ(&u.pointRenumber, &pointRenumber);
}

TEST(RenderFaceUpdate, SaveToTextFileByteForByte) {
    // The number before a tag or type name is the length of that name: 5 for mesh1, 3 for obj, 4
    // for Mesh and 3 for tri.
    const std::string head =
        "# Major & minor version\n0 1 \n1 # number of tags\n# Tags\n5 mesh1 \n1 # number of types\n# Types\n"
        "3 obj \n\n# --------- Object 0 ----------\n\n0 0 1 \n4 Mesh # class\n4 # version\n3 # sdim\n";
    const std::string types =
        "\n1 # number of element types\n\n# Type #0\n\n3 tri # type name\n\n\n3 # number of vertices per element\n";
    const std::string tail = "\n0 # number of geometric entity indices\n";

    const std::string empty = tempName("dump0_");
    // Without vertices and triangles the file still has all its headings, with both counts 0.
    RenderFaceUpdate::saveToTextFile({}, {}, empty, "none");
    EXPECT_EQ(readFile(empty),
              "# Debug dump. none\n" + head + "0 # number of mesh vertices\n0 # lowest mesh vertex index\n\n" +
                  "# Mesh vertex coordinates\n" + types + "0 # number of elements\n# Elements\n" + tail);
    std::remove(empty.c_str());

    // Written in the classic locale whatever the global one is.
    std::locale previous;
    // The constructor throws where the German locale is not installed; the test then goes on under
    // the current one. A locale that writes decimal commas would change 1.5 if the dump followed
    // it. The variable previous already holds the current locale, so putting it back works in both
    // cases.
    try {
        previous = std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
    }
    // The coordinates show the seven significant digits of the dump: 0.1234567891 becomes
    // 0.1234568 and 12345678.9 becomes 1.234568e+07.
    const RenderVertexArray v = makeVerts({{0, 0, 0}, {1.5, -2, 0.1234567891}, {12345678.9, 1e-8, 1000}, {1, 1, 1}});
    const std::vector<RenderTriUpdate> tris = {RenderTriUpdate(0, 1, 2, v), RenderTriUpdate(2, 1, 3, v)};
    const std::string two = tempName("dump2_");
    RenderFaceUpdate::saveToTextFile(v, tris, two, "two triangles");
    // Put back before the comparison, so that reading and the later tests run under the old
    // locale.
    std::locale::global(previous);
    EXPECT_EQ(readFile(two), "# Debug dump. two triangles\n" + head +
                                 "4 # number of mesh vertices\n0 # lowest mesh vertex index\n\n" +
                                 "# Mesh vertex coordinates\n0 0 0\n1.5 -2 0.1234568\n1.234568e+07 1e-08 1000\n" +
                                 "1 1 1\n" + types + "2 # number of elements\n# Elements\n0 1 2\n2 1 3\n" + tail);
    std::remove(two.c_str());

    // A file that cannot be opened is left alone without a report.
    EXPECT_NO_THROW(RenderFaceUpdate::saveToTextFile(v, tris, "/nonexistent-dir/x/dump.txt", ""));
}
