// Tests of qngeom::GeomAssoc: setters and queries, the golden int vectors of the serialized
// form with every malformed variant, and composition against signed products of dense maps.
#include "geomassoc.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "adjfixture.h"
#include "assoctest.h"
#include "tvboolvector.h"

namespace {

using assoctest::Dense;
using assoctest::dense;
using assoctest::expectEqual;
using assoctest::expectKey;
using assoctest::expectSame;
using qngeom::GeomAssoc;
using IntVector = GeomAssoc::IntVector;

Dense denseOf(int m, int n, std::initializer_list<std::tuple<int, int, double>> entries) {
    Dense d(m, n);
    for (auto [i, j, v] : entries) d.add(i, j, v);
    return d;
}

TEST(GeomAssocSetters, LabelsDomainsAndPairs) {
    GeomAssoc a(2);
    // The position is the row and the label the column, with a complemented label meaning
    // reversed: ~0 at position 1 gives row 1, column 0, value -1. The call for dimension 0 passes
    // 2 columns and 3 rows, so rows 1 and 2 stay empty though there is a single label.
    a.setAssocMapFromLabels(1, {1, ~0, 2}, 3);
    expectSame(a.getAssocMapRef(1), denseOf(3, 3, {{0, 1, 1}, {1, 0, -1}, {2, 2, 1}}));
    a.setAssocMapFromLabels(0, {1}, 2, 3);
    expectSame(a.getAssocMapRef(0), denseOf(3, 2, {{0, 1, 1}}));

    // Reading starts at offset 1, so the leading 7 is skipped and 2, -1, 1 become the rows of
    // columns 0, 1 and 2. Here -1 stands for row 0. Row 3 in the failing call is one past the last
    // of the 3 rows.
    a.setDomainAssocMap({7, 2, -1, 1}, 3, 1);
    expectSame(a.getAssocMapRef(2), denseOf(3, 3, {{2, 0, 1}, {0, 1, 1}, {1, 2, 1}}));
    expectKey("Internal_error_geometry_decomposition", "geomassoc", [&] { a.setDomainAssocMap({7, 3, -1, 1}, 3, 1); });

    // Unlike in the domain map above, -1 leaves its column empty: column 0 goes to row 2, column 2
    // to row 0, and column 1 has no entry.
    a.setAssocMap(0, {2, -1, 0}, 4);
    expectSame(a.getAssocMapRef(0), denseOf(4, 3, {{2, 0, 1}, {0, 2, 1}}));
    // Both triplets fall on (0, 1) and their values 1 and -1 add up to 0. The entry stays stored
    // with value 0, and the map still counts as present in hasMap below.
    a.setAssocMapFromTriplet(1, 0, {0, 0}, {1, 1}, {1, -1}, 3, 3);
    expectSame(a.getAssocMapRef(1, 0), denseOf(3, 3, {{0, 1, 0}}));
    EXPECT_TRUE(a.hasMap(1, 0));
    EXPECT_TRUE(a.hasMap(2, 2));
    EXPECT_FALSE(a.hasMap(0, 1));
    EXPECT_FALSE(a.isDimensionallyDiagonal());

    // A pair is (column, row), and a complemented row marks a reversal: (1, -1) is row 0, column
    // 1, value -1. The null list for dimension 1 still gives a map of the requested size, 2 by 1,
    // without entries. Column counts come before row counts.
    const GeomAssoc::PairList vertices{{0, 1}, {1, -1}}, faces{{1, ~2}};
    const GeomAssoc p({&vertices, nullptr, &faces}, {2, 1, 3}, {2, 2, 3});
    expectSame(p.getAssocMapRef(0), denseOf(2, 2, {{1, 0, 1}, {0, 1, -1}}));
    expectSame(p.getAssocMapRef(1), Dense(2, 1));
    expectSame(p.getAssocMapRef(2), denseOf(3, 3, {{2, 1, -1}}));
    EXPECT_TRUE(p.isDimensionallyDiagonal());

    // With space dimension 2 the valid dimensions are 0 to 2, so 3 and -1 are the nearest values
    // outside on either side.
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { a.getAssocMapRef(3); });
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { a.setAssocMap(-1, {}, 0); });
}

TEST(GeomAssocFactories, IdentitiesAndDerivedMaps) {
    // The last count is of domains without the exterior, so 3 domains give a 4 by 4 map. Reversal
    // puts -1 on the edges alone, while the domain map keeps 1.
    const auto id = GeomAssoc::createIdentity({4, 6, 3}, true);
    ASSERT_EQ(id->getSdim(), 2);
    Dense i6(6, 6);
    for (int k = 0; k < 6; ++k) i6.add(k, k, -1);
    expectSame(id->getAssocMapRef(1), i6);
    std::ostringstream sizes;
    id->sizeToStream(sizes);
    EXPECT_EQ(sizes.str(), "4x4 6x6 4x4");
    EXPECT_EQ(dense(id->getAssocMapRef(2)).val(3, 3), 1);
    // In one dimension the reversed identity has 1 in both maps checked here, so the sign change
    // seen on dimension 1 of the plane case does not carry over to the vertices of a line.
    const auto line = GeomAssoc::createIdentity({2, 1}, true);
    EXPECT_EQ(dense(line->getAssocMapRef(0)).val(1, 1), 1);
    EXPECT_EQ(dense(line->getAssocMapRef(1)).val(1, 1), 1);

    std::vector<int> counts;
    // The counts leave out the exterior again: the 4 by 4 domain map reports 3. The two refused
    // calls of checkCompat below pass a list that is too short and a domain count of 2 instead of
    // 3.
    id->getNumOutputEnt(counts);
    EXPECT_EQ(counts, (std::vector<int>{4, 6, 3}));
    id->getNumInputEnt(counts);
    EXPECT_EQ(counts, (std::vector<int>{4, 6, 3}));
    EXPECT_TRUE(id->checkCompat({4, 6, 3}, {4, 6, 3}, 2));
    EXPECT_FALSE(id->checkCompat({4, 6, 3}, {4, 6}, 2));
    EXPECT_FALSE(id->checkCompat({4, 6, 2}, {4, 6, 3}, 2));

    // The first list gives the columns and the second the rows, and the diagonal ends at the
    // smaller one. Dimension 0 is 2 by 3 with two entries. Dimension 1 adds the exterior to both
    // counts, so 2 and 4 become 5 by 3 with three entries.
    const auto gen = GeomAssoc::createGenIdentity({3, 2}, {2, 4});
    expectSame(gen->getAssocMapRef(0), denseOf(2, 3, {{0, 0, 1}, {1, 1, 1}}));
    expectSame(gen->getAssocMapRef(1), denseOf(5, 3, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}));

    std::mt19937 rng(3);
    const GeomAssoc a = assoctest::randomAssoc(rng, {3, 4, 5, 3}, {2, 5, 4, 2}, false);
    const auto two = a.create2DMap(1);
    ASSERT_EQ(two->getSdim(), 2);
    // Dimension i of the plane association is dimension i + 1 of the solid one.
    for (int i = 0; i < 3; ++i) expectSame(two->getAssocMapRef(i), dense(a.getAssocMapRef(i + 1)));

    const auto embed = two->createEmbedMap();
    ASSERT_EQ(embed->getSdim(), 3);
    expectSame(embed->getAssocMapRef(1), dense(two->getAssocMapRef(1)));
    // Embedding turns plane domains into faces. Row 0 and column 0 of the domain map are the
    // exterior, which is no face, so they are cut off and the other indices drop by one: entry (2,
    // 1) moves to (1, 0). The new domain map holds just the exterior, 1 by 1.
    const Dense top = dense(two->getAssocMapRef(2));
    Dense inner(top.m - 1, top.n - 1);
    for (int j = 1; j < top.n; ++j)
        for (int i = 1; i < top.m; ++i)
            if (top.stored(i, j)) inner.add(i - 1, j - 1, top.val(i, j));
    expectSame(embed->getAssocMapRef(2), inner);
    expectSame(embed->getAssocMapRef(3), denseOf(1, 1, {{0, 0, 1}}));

    const auto section = a.createSectionMap();
    ASSERT_EQ(section->getSdim(), 3);
    // A section map goes the other way from create2DMap: each dimension moves up by one, for
    // off-diagonal maps in both indices, so (1, 0) becomes (2, 1). Nothing is left to fill
    // dimension 0.
    expectSame(section->getAssocMapRef(1), dense(a.getAssocMapRef(0)));
    expectSame(section->getAssocMapRef(3), dense(a.getAssocMapRef(2)));
    expectSame(section->getAssocMapRef(2, 1), dense(a.getAssocMapRef(1, 0)));
    EXPECT_EQ(section->getAssocMapRef(0).getNnz(), 0u);

    auto target = std::make_shared<GeomAssoc>();
    a.duplicate(target);
    expectEqual(*target, a);
    // Source and target are the same object here, and its maps must survive the copy.
    target->duplicate(target);
    expectEqual(*target, a);
}

TEST(GeomAssocQueries, InputEntityAndEmptiness) {
    Sparse s;
    // Column 0 empty, column 1 holds rows 0 and 2, column 2 row 1.
    s.flat2sparse({0, 2, 1}, {0, 0, 2, 3}, {1, 1, -1}, 3, 3);
    // The result is the column whose first entry lies in the given row. Row 0 is first in column
    // 1, and row 1 is first in column 2, where the stored -1 has no effect on the result.
    EXPECT_EQ(GeomAssoc::getInputEntity(s, 0), 1);
    EXPECT_EQ(GeomAssoc::getInputEntity(s, 2), -1);  // second entry of its column
    EXPECT_EQ(GeomAssoc::getInputEntity(s, 1), 2);
    // No column holds row 0 in a map without entries, and that is an assertion, not a -1.
    Sparse empty(3, 3);
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { GeomAssoc::getInputEntity(empty, 0); });

    GeomAssoc a(2);
    // Columns 1 and 2 both lead to row 0, the exterior. The one entry in another row sits in
    // column 0, so no real input domain reaches a real output domain.
    a.getAssocMapRef(2).vectorTripletToSparse({0, 0, 1}, {1, 2, 0}, {1, 1, 1}, 3, 3);
    EXPECT_TRUE(a.isPracticallyEmpty(0));
    EXPECT_TRUE(a.isPracticallyEmpty(2));  // the exterior column is not looked at
    EXPECT_TRUE(a.isPracticallyEmpty());
    // Column 2 now leads to row 2, so one real domain is kept and both forms of the query turn
    // false.
    a.getAssocMapRef(2).vectorTripletToSparse({0, 2}, {1, 2}, {1, 1}, 3, 3);
    EXPECT_FALSE(a.isPracticallyEmpty(2));
    EXPECT_FALSE(a.isPracticallyEmpty());
    a.getAssocMapRef(2).clear();
    // The domain map is empty again, yet entries in an off-diagonal map are enough to make the
    // association as a whole count as not empty.
    a.getAssocMapRef(1, 0).eye(2);
    EXPECT_FALSE(a.isPracticallyEmpty());
    EXPECT_TRUE(GeomAssoc(0).isPracticallyEmpty(0));

    // Composing associations of dimensions 2 and 1 whose maps were never sized does not fail here,
    // but the result has different input and output dimensions. The queries then assert: output
    // counts when the later association has the higher dimension, input counts when the earlier
    // one has.
    const GeomAssoc unsized(2);
    GeomAssoc skew;
    skew.composeAssoc(unsized, GeomAssoc(1), true);
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { skew.isPracticallyEmpty(0); });
    std::vector<int> counts;
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { skew.getNumOutputEnt(counts); });
    GeomAssoc wide;
    wide.composeAssoc(GeomAssoc(1), unsized, true);
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { wide.getNumInputEnt(counts); });
}

TEST(GeomAssocModifiers, TransposeSwapExtraAndPrinting) {
    std::mt19937 rng(5);
    GeomAssoc a = assoctest::randomAssoc(rng, {3, 4, 3}, {2, 5, 4}, true);
    const GeomAssoc original = a;
    a.transpose();
    expectSame(a.getAssocMapRef(1), assoctest::transposed(dense(original.getAssocMapRef(1))));
    expectSame(a.getExtraDomainMapRef(), assoctest::transposed(dense(original.getExtraDomainMapRef())));
    // Transposing applies to the maps on the diagonal and to the extra domain map. The map from
    // dimension 0 to dimension 1 is expected unchanged.
    expectSame(a.getAssocMapRef(1, 0), dense(original.getAssocMapRef(1, 0)));

    a = original;
    Vector flip(4, false);
    flip.getdArr()(1) = -1;
    flip.getdArr()(0) = flip.getdArr()(2) = flip.getdArr()(3) = 1;
    // Only entity 1 is marked -1, so row 1 changes sign in both maps that lead to dimension 1, and
    // the other rows stay.
    a.swapOutEntities(1, flip);
    for (int q : {0, 1}) {
        Dense want = dense(original.getAssocMapRef(1, q));
        // The dense values are stored column by column, so j * m + 1 is row 1 of column j.
        // Negating an absent entry leaves -0.0, and adding 0.0 turns that into 0.0 on both sides.
        for (int j = 0; j < want.n; ++j) want.v[std::size_t(j) * want.m + 1] *= -1;
        for (double& x : want.v) x += 0.0;
        Dense got = dense(a.getAssocMapRef(1, q));
        for (double& x : got.v) x += 0.0;
        EXPECT_EQ(got.v, want.v);
    }

    a = original;
    // The flag adds the extra domain map to the returned map without changing the association.
    // appendExtraDomainMap below makes the same sum permanent and removes the extra map, so it
    // can't be counted twice.
    expectSame(a.getAssocMap(2, 2, true), assoctest::plus(dense(original.getAssocMapRef(2)),
                                                          dense(original.getExtraDomainMapRef())));
    expectSame(a.getAssocMap(2, 2, false), dense(original.getAssocMapRef(2)));
    a.appendExtraDomainMap();
    EXPECT_FALSE(a.hasExtraDomainMap());
    expectSame(a.getAssocMapRef(2), dense(original.getAssocMap(2, 2, true)));

    // The map of dimension 1 is left unset to show that it is printed as 0 by 0, while the unset
    // off-diagonal maps do not appear in the text at all.
    GeomAssoc small(1);
    small.getAssocMapRef(0).vectorTripletToSparse({0}, {1}, {-1}, 1, 2);
    small.getExtraDomainMapRef().eye(1);
    std::ostringstream os;
    small.toStream(os);
    EXPECT_EQ(os.str(),
              "Assoc map for dimensions (0,0):\nSparse 1 x 2, 1 entries\n(0,1) -1\n\n"
              "Assoc map for dimensions (1,1):\nSparse 0 x 0, 0 entries\n\n"
              "Extra domain map:\nSparse 1 x 1, 1 entries\n(0,0) 1\n\n");
}

TEST(GeomAssocSerialization, GoldenVectorOfAnEmptyAssociation) {
    GeomAssoc a(2);
    IntVector out;
    a.getSerialization(3, out);
    IntVector want{3, 3, 3};
    // Dimension 2 gives 3 by 3 maps, and the extra domain map makes ten. An unset map takes three
    // zeros, as it has no columns whose entry counts would follow.
    for (int k = 0; k < 10; ++k) want.insert(want.end(), {0, 0, 0});
    EXPECT_EQ(out, want);
    expectEqual(GeomAssoc(3, out), a);

    const auto id = GeomAssoc::createIdentity({1, 0}, false);
    out.clear();
    id->getSerialization(1, out);
    // Version 1 begins with the dimension count 2, with no version number in front. Just the two
    // diagonal maps follow, six ints each, ending in the entry count 1, row 0 and value 1.
    EXPECT_EQ(out, (IntVector{2, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1}));
}

// The pattern of s with every value 1, as version 0 reads it back.
Sparse ones(const Sparse& s) {
    std::vector<std::pair<int, int>> pairs;
    s.getVectorPair(pairs);
    Sparse::IndexVector r, c;
    for (auto [col, row] : pairs) {
        // getVectorPair gives a reversed entry as a complemented row, so -3 is turned back into
        // row 2 before the sign is dropped.
        r.push_back(std::uint64_t(row < 0 ? ~row : row));
        c.push_back(std::uint64_t(col));
    }
    Sparse out;
    out.vectorTripletToSparse(r, c, Sparse::DoubleVector(r.size(), 1.0), s.getM(), s.getN());
    return out;
}

TEST(GeomAssocSerialization, RoundTripsByVersion) {
    std::mt19937 rng(9);
    GeomAssoc a = assoctest::randomAssoc(rng, {3, 4, 3}, {2, 5, 4}, true);
    // The random map of dimension 0 is replaced by one with a known -1 at (0, 0), so the sign
    // check in the loop has a fixed entry to look at.
    a.getAssocMapRef(0).vectorTripletToSparse({0, 2}, {0, 1}, {-1, 1}, 3, 2);
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        // The 42 stands in front to show that writing appends to the vector. Reading starts behind
        // it at position 1 and must leave the position exactly at the end.
        IntVector ints{42};
        a.getSerialization(version, ints);
        std::size_t pos = 1;
        const GeomAssoc b(version, ints, pos);
        EXPECT_EQ(pos, ints.size());
        // Each older version drops more: up to 2 the off-diagonal maps, up to 1 also the extra
        // domain map, and 0 the values, so that every entry reads back as 1.
        GeomAssoc want = a;
        if (version <= 2) want.getAssocMapRef(1, 0) = Sparse();
        if (version <= 1) want.getExtraDomainMapRef() = Sparse();
        if (version == 0)
            for (int d = 0; d <= 2; ++d) want.getAssocMapRef(d) = ones(want.getAssocMapRef(d));
        if (version >= 1) {
            EXPECT_EQ(dense(b.getAssocMapRef(0)).val(0, 0), -1);
        }
        expectEqual(b, want);
    }
    IntVector ints;
    expectKey("Internal_geometry_error", "geomassoc", [&] { a.getSerialization(4, ints); });
}

TEST(GeomAssocSerialization, MalformedVectorsFail) {
    std::mt19937 rng(21);
    GeomAssoc a = assoctest::randomAssoc(rng, {2, 3}, {3, 2}, true);
    IntVector good;
    a.getSerialization(3, good);
    // Every cut is tried, from the empty vector to one int short, so the data ends inside each
    // kind of field at least once.
    for (std::size_t len = 0; len < good.size(); ++len) {
        SCOPED_TRACE("prefix of " + std::to_string(len));
        const IntVector prefix(good.begin(), good.begin() + len);
        expectKey("Internal_geometry_error", "geomassoc", [&] { GeomAssoc(3, prefix); });
    }
    // Without a position argument the vector must be used up completely, so a single int left over
    // is an error as well.
    IntVector longer = good;
    longer.push_back(0);
    expectKey("Internal_geometry_error", "geomassoc", [&] { GeomAssoc(3, longer); });

    // A 1-D association: 3, R = 2, K = 2, the empty maps (0,0), (0,1), (1,0), then map (1,1)
    // of 1 x 1 with its one column's entry count at index 15, then the empty extra domain map.
    const IntVector base{3, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
    GeomAssoc want(1);
    want.getAssocMapRef(1).zeros(1, 1, 0, false);
    expectEqual(GeomAssoc(3, base), want);
    IntVector withEntry = base;
    // The column's entry count goes from 0 to 1, and its entry, row 0 with value -1, is inserted
    // right behind the count. The extra domain map moves two places on.
    withEntry[15] = 1;
    withEntry.insert(withEntry.begin() + 16, {0, -1});
    want.getAssocMapRef(1).vectorTripletToSparse({0}, {0}, {-1}, 1, 1);
    expectEqual(GeomAssoc(3, withEntry), want);
    const struct {
        const char* name;
        int version;
        std::vector<std::pair<int, int>> changes;  // (index, new value)
        std::vector<int> entry;                     // inserted at index 16
        const char* key;
    } cases[] = {
        {"reader version 4", 4, {}, {}, "Incompatible_native_file_version"},
        {"reader version -1", -1, {}, {}, "Incompatible_native_file_version"},
        {"stored version 2", 3, {{0, 2}}, {}, "Tavrel_assertion_failure"},
        {"stored version 4", 3, {{0, 4}}, {}, "Incompatible_native_file_version"},
        {"negative dimension count", 3, {{1, -1}}, {}, "Internal_geometry_error"},
        {"dimension count beyond the data", 3, {{1, 1000}}, {}, "Internal_geometry_error"},
        {"input dimension count beyond the data", 3, {{2, 1000}}, {}, "Internal_geometry_error"},
        {"negative rows", 3, {{12, -1}}, {}, "Internal_geometry_error"},
        {"columns beyond the data", 3, {{13, 2000000000}}, {}, "Internal_geometry_error"},
        {"column entries beyond the data", 3, {{15, 5}}, {}, "Internal_geometry_error"},
        {"negative column entries", 3, {{15, -1}}, {}, "Internal_geometry_error"},
        {"row equal to the row count", 3, {{15, 1}}, {1, 1}, "Internal_geometry_error"},
        {"negative row", 3, {{15, 1}}, {-1, 1}, "Internal_geometry_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IntVector v = base;
        // The changes use the indices of the base vector, so they are made before the insertion
        // shifts everything from 16 on. In the case of row 1 in a 1 by 1 map, index 15 becomes 1
        // and the entry {1, 1} follows it.
        for (auto [i, x] : c.changes) v[i] = x;
        v.insert(v.begin() + 16, c.entry.begin(), c.entry.end());
        expectKey(c.key, "geomassoc", [&] { GeomAssoc(c.version, v); });
    }
}

TEST(GeomAssocSum, AddSumAndAddMany) {
    std::mt19937 rng(31);
    const GeomAssoc a = assoctest::randomAssoc(rng, {3, 4, 3}, {2, 5, 4}, true);
    GeomAssoc twice = a;
    // The association is added to itself, so the maps are read while they are written. Values add
    // up without a sign step: 1 becomes 2.
    twice.add(a);
    for (int p = 0; p <= 2; ++p)
        for (int q = 0; q <= 2; ++q) {
            Dense want = dense(a.getAssocMapRef(p, q));
            for (double& x : want.v) x *= 2;
            expectSame(twice.getAssocMapRef(p, q), want);
        }
    GeomAssoc s;
    s.sum(a, a);
    for (int p = 0; p <= 2; ++p)
        for (int q = 0; q <= 2; ++q) expectSame(s.getAssocMapRef(p, q), assoctest::sign(dense(twice.getAssocMapRef(p, q))));
    expectSame(s.getExtraDomainMapRef(), dense(twice.getExtraDomainMapRef()));

    const auto many = GeomAssoc::addMany({std::make_shared<GeomAssoc>(a), std::make_shared<GeomAssoc>(a)});
    expectEqual(*many, twice);
    const auto one = GeomAssoc::addMany({std::make_shared<GeomAssoc>(a)});
    expectEqual(*one, a);
    expectKey("Tavrel_assertion_failure", "geomassoc", [] { GeomAssoc::addMany({}); });

    // The target is also the first operand, and the result must equal the one computed into a
    // separate object.
    GeomAssoc into = a;
    into.sum(into, a);
    expectEqual(into, s);
}

// The composition of later after earlier map by map: the sign of the sum over the intermediate
// dimensions of the terms that the association uses; 0 by 0 when it uses none.
Dense composed(const GeomAssoc& l, const GeomAssoc& e, int p, int k) {
    Dense r(l.getAssocMapRef(p, p).getM(), e.getAssocMapRef(k, k).getN());
    bool used = false;
    for (int m = 0; m <= e.getSdim(); ++m) {
        // A map on the diagonal always takes part, even without entries, while an off-diagonal one
        // needs at least one. For p = 1, k = 0, the step m = 0 depends on the later map (1, 0)
        // alone, m = 1 on the earlier map (1, 0) alone, and m = 2 on two off-diagonal maps.
        const bool lUsed = m == p || l.getAssocMapRef(p, m).getNnz() != 0;
        const bool eUsed = m == k || e.getAssocMapRef(m, k).getNnz() != 0;
        if (lUsed && eUsed) {
            r = assoctest::plus(r, assoctest::product(dense(l.getAssocMapRef(p, m)), dense(e.getAssocMapRef(m, k))));
            used = true;
        }
    }
    // The sign is taken once, after all terms are added, so terms 1 and -1 cancel to 0. Taking it
    // per term and adding would leave values such as 2.
    return used ? assoctest::sign(r) : Dense();
}

TEST(GeomAssocCompose, AgainstSignedDenseProducts) {
    std::mt19937 rng(41);
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Together with trial % 3 below this covers the four combinations of extra maps: trial 0
        // has one on the later side, 1 on the earlier, 2 on neither and 3 on both.
        const bool extra = trial % 2 == 1;
        const GeomAssoc e = assoctest::randomAssoc(rng, {4, 5, 3}, {3, 2, 4}, extra);
        // The input counts of the later association equal the output counts 4, 5, 3 of the earlier
        // one, as the products need.
        const GeomAssoc l = assoctest::randomAssoc(rng, {2, 6, 5}, {4, 5, 3}, trial % 3 == 0);
        GeomAssoc r;
        r.composeAssoc(l, e);
        for (int p = 0; p <= 2; ++p)
            for (int k = 0; k <= 2; ++k) {
                SCOPED_TRACE("map (" + std::to_string(p) + ", " + std::to_string(k) + ")");
                expectSame(r.getAssocMapRef(p, k), composed(l, e, p, k));
            }
        // The extra domain maps: X_L (E + X_E) + L X_E, unsigned.
        const Dense xl = dense(l.getExtraDomainMapRef()), xe = dense(e.getExtraDomainMapRef());
        const Dense lt = dense(l.getAssocMapRef(2)), et = dense(e.getAssocMapRef(2));
        Dense want;
        if (l.hasExtraDomainMap()) {
            want = assoctest::product(xl, e.hasExtraDomainMap() ? assoctest::plus(et, xe) : et);
            if (e.hasExtraDomainMap()) want = assoctest::plus(want, assoctest::product(lt, xe));
        } else if (e.hasExtraDomainMap()) {
            want = assoctest::product(lt, xe);
        }
        expectSame(r.getExtraDomainMapRef(), want);

        // The target is also the earlier operand, so its maps must not be overwritten while
        // products still read them.
        GeomAssoc inPlace = e;
        inPlace.composeAssoc(l, inPlace);
        expectEqual(inPlace, r);

        GeomAssoc withExtra;
        // With the flag set, the extra maps are added to the domain maps before the product, so
        // the result equals composing two appended copies and has no extra map of its own.
        withExtra.composeAssoc(l, e, true);
        GeomAssoc lx = l, ex = e;
        lx.appendExtraDomainMap();
        ex.appendExtraDomainMap();
        for (int p = 0; p <= 2; ++p) expectSame(withExtra.getAssocMapRef(p, p), composed(lx, ex, p, p));
        EXPECT_FALSE(withExtra.hasExtraDomainMap());
    }
}

TEST(GeomAssocCompose, IdentityReversalsAndMismatch) {
    std::mt19937 rng(43);
    const GeomAssoc a = assoctest::randomAssoc(rng, {3, 4, 3}, {2, 5, 4}, false);
    GeomAssoc scaled = a;
    // The factor 3 would pass through the product with the identity unchanged, and the sign step
    // brings it back to 1 or -1. The comparison is therefore with the signs of the unscaled maps.
    for (int p = 0; p <= 2; ++p) scaled.getAssocMapRef(p).scale(3);
    const auto id = GeomAssoc::createIdentity({3, 4, 2}, false);
    GeomAssoc r;
    r.composeAssoc(*id, scaled);
    for (int p = 0; p <= 2; ++p)
        for (int q = 0; q <= 2; ++q)
            if (p == q || a.hasMap(p, q)) expectSame(r.getAssocMapRef(p, q), assoctest::sign(dense(a.getAssocMapRef(p, q))));

    const auto rev = GeomAssoc::createIdentity({2, 3, 1}, true);
    GeomAssoc twice;
    // Reversing twice restores the direction: -1 times -1 is 1, so the plain identity results.
    twice.composeAssoc(*rev, *rev);
    expectEqual(twice, *GeomAssoc::createIdentity({2, 3, 1}, false));

    GeomAssoc line(1);
    line.getAssocMapRef(0).eye(3);
    line.getAssocMapRef(1).eye(4);
    GeomAssoc bad;
    expectKey("Tavrel_assertion_failure", "geomassoc", [&] { bad.composeAssoc(line, a); });
    EXPECT_EQ(bad.getSdim(), 1);  // the maps were computed before the check
}

TEST(GeomAssocCompose, AncestorMaps) {
    std::mt19937 rng(47);
    const GeomAssoc a = assoctest::randomAssoc(rng, {3, 4, 3}, {2, 5, 4}, true);
    const GeomAssoc b = assoctest::randomAssoc(rng, {2, 3, 5}, {2, 5, 4}, true);
    for (bool withExtra : {false, true}) {
        SCOPED_TRACE(withExtra ? "with extra" : "without extra");
        GeomAssoc r;
        r.composeAncestorMaps(a, b, withExtra);
        for (int p = 0; p <= 2; ++p) {
            // Both sides share their input, and the result leads from the output entities of b to
            // those of a: each term is a's map times the transpose of b's map.
            Dense want(a.getAssocMapRef(p).getM(), b.getAssocMapRef(p).getM());
            for (int l = 0; l <= 2; ++l) {
                // The diagonal term is always added, but an off-diagonal one only when both sides
                // have that map. The extra map joins in for the domains alone, and the sum is
                // compared without taking signs.
                if (l != p && !(a.hasMap(p, l) && b.hasMap(p, l))) continue;
                Dense fa = dense(a.getAssocMapRef(p, l)), fb = dense(b.getAssocMapRef(p, l));
                if (withExtra && p == 2 && l == 2) {
                    fa = assoctest::plus(fa, dense(a.getExtraDomainMapRef()));
                    fb = assoctest::plus(fb, dense(b.getExtraDomainMapRef()));
                }
                want = assoctest::plus(want, assoctest::product(fa, assoctest::transposed(fb)));
            }
            expectSame(r.getAssocMapRef(p), want);
        }
        GeomAssoc self;
        self.composeAncestorMaps(a, a, withExtra);
        for (int p = 0; p <= 2; ++p) {
            // With the same association on both sides each term is a map times its own transpose,
            // so the pattern of the result must be symmetric.
            const Dense d = dense(self.getAssocMapRef(p));
            EXPECT_EQ(assoctest::transposed(d).s, d.s);
        }
    }

    // Input counts that differ leave the row unassigned.
    GeomAssoc c = assoctest::randomAssoc(rng, {3, 4, 3}, {3, 5, 4}, false);
    // Vertices differ in input count, 2 against 3, while edges agree at 5. Removing the map (1,
    // 0), which also has vertex columns, lets the edge result rest on the agreeing maps alone.
    c.getAssocMapRef(1, 0) = Sparse();
    GeomAssoc r;
    r.composeAncestorMaps(a, c, false);
    EXPECT_EQ(r.getAssocMapRef(0).getM(), 0);
    EXPECT_EQ(r.getAssocMapRef(1).getM(), 4);
}

TEST(GeomAssocCompose, AncestorMapsRefuseDenseDomainProducts) {
    // 200 output domains each made of every one of 300 input domains: 40000 expected entries
    // per column product.
    const int m = 200, n = 300;
    Sparse::IndexVector rows, cols;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            rows.push_back(std::uint64_t(i));
            cols.push_back(std::uint64_t(j));
        }
    GeomAssoc a(1);
    a.getAssocMapRef(0).eye(2);
    a.getAssocMapRef(1).vectorTripletToSparse(rows, cols, Sparse::DoubleVector(rows.size(), 1.0), m, n);
    GeomAssoc r;
    r.composeAncestorMaps(a, a, false);
    EXPECT_EQ(r.getAssocMapRef(1).getM(), m);
    EXPECT_EQ(r.getAssocMapRef(1).getN(), m);
    // All 300 columns together would mean 12 million entries for a result with 40000 places. The
    // map is expected with its full size but no entries, and the vertex map is still computed.
    EXPECT_EQ(r.getAssocMapRef(1).getNnz(), 0u);
    expectSame(r.getAssocMapRef(0), dense(a.getAssocMapRef(0)));
}

}  // namespace

// --- Input edges split or merged into chains of output edges ---

namespace {

std::shared_ptr<qngeom::DomAdj> edgesOnly(int nVtx, std::vector<std::array<int, 2>> edges) {
    return adjtest::makeAdj(adjtest::edges2(nVtx, std::move(edges)));
}

}  // namespace

TEST(GeomAssocEdgeChains, SplitInputEdgesBecomeChains) {
    using qngeom::Forward;
    using qngeom::Reverse;
    // Input edges 0 (vertex 0 to 1) and 1; output edges 0 (0 to 2), 1 (3 to 2), 2 (3 to 1).
    auto in = edgesOnly(3, {{0, 1}, {1, 2}});
    // Walking input edge 0 from vertex 0 to 1 goes 0, 2, 3, 1: output 0 forward, output 1 against
    // its direction, output 2 forward. The signs 1, -1, 1 say the same. With all signs turned, the
    // chain runs 1, 3, 2, 0, so both the order and the directions are reversed.
    auto out = edgesOnly(4, {{0, 2}, {3, 2}, {3, 1}});
    struct Case {
        std::vector<double> values;
        qngeom::EdgeChain expected;
    };
    for (const Case& c : std::vector<Case>{{{1, -1, 1}, {{0, Forward}, {1, Reverse}, {2, Forward}}},
                                           {{-1, 1, -1}, {{2, Reverse}, {1, Forward}, {0, Reverse}}}}) {
        SCOPED_TRACE(c.values[0]);
        qngeom::GeomAssoc a(2);
        a.setAssocMapFromTriplet(1, 1, {0, 1, 2}, {0, 0, 0}, Sparse::DoubleVector(c.values.begin(), c.values.end()),
                                 3, 2);
        auto chains = a.getEdgInToOutPartMerg(*in, *out);
        // There is one chain per input edge, and edge 1 has no entries in the map, so its chain is
        // empty.
        ASSERT_EQ(chains.size(), 2u);
        EXPECT_EQ(chains[0], c.expected);
        EXPECT_TRUE(chains[1].empty());
    }
    qngeom::GeomAssoc single(2);
    // A chain of one edge takes its direction from the sign. Output 1 joins vertices 3 and 2, not
    // the input edge's 1 and 2, and the result is still that single reversed edge.
    single.setAssocMapFromTriplet(1, 1, {1}, {1}, {-1}, 3, 2);
    EXPECT_EQ(single.getEdgInToOutPartMerg(*in, *out)[1], (qngeom::EdgeChain{{1, Reverse}}));

    // Outputs that close into a loop.
    auto loop = edgesOnly(3, {{0, 1}, {1, 2}, {2, 0}});
    qngeom::GeomAssoc closed(2);
    closed.setAssocMapFromTriplet(1, 1, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}, 3, 2);
    adjtest::thrown("Tavrel_assertion_failure", "geomassoc", [&] { closed.getEdgInToOutPartMerg(*in, *loop); });
}
