// Tests of AssocHistory: construction and sharing, composition, domain maps, numbering over all
// parents, the serialized form with its malformed variants, and the origin records.
#include "assochistory.h"

#include <gtest/gtest.h>

#include <sstream>

#include "assoctest.h"
#include "geom0.h"

namespace {

using assoctest::Dense;
using assoctest::dense;
using assoctest::expectEqual;
using assoctest::expectKey;
using assoctest::expectSame;
using qngeom::GeomAssoc;
using IntVector = AssocHistory::IntVector;

// The input and output counts are equal per dimension, so the maps are 3x3, 4x4 and 3x3 and any
// two of these associations can be composed in either order or added.
std::shared_ptr<GeomAssoc> randomShared(std::mt19937& rng, bool extra) {
    return std::make_shared<GeomAssoc>(assoctest::randomAssoc(rng, {3, 4, 3}, {3, 4, 3}, extra));
}

// Checks how each constructor numbers its parents and which copies share their associations. A
// null in the list makes no entry but still uses up its position, so b, third in the list, becomes
// entry 1 with parent index 2.
TEST(AssocHistoryBuild, ConstructorsCopiesAndAssignment) {
    std::mt19937 rng(1);
    const auto a = randomShared(rng, false), b = randomShared(rng, false);
    const AssocHistory list({a, nullptr, b});
    ASSERT_EQ(list.getNParents(), 2);
    EXPECT_EQ(list.getParentIndex(0), 0);
    EXPECT_EQ(list.getParentIndex(1), 2);
    EXPECT_EQ(list.getParentMap(1), b);

    // Parent numbers are kept in the order given, not sorted: entry 1 is parent 1 although entry 0
    // is parent 4.
    const AssocHistory indexed(std::vector<int>{4, 1}, 1);
    EXPECT_EQ(indexed.getParentIndex(1), 1);
    EXPECT_EQ(indexed.getParentMap(0)->getSdim(), 1);
    const AssocHistory counted(3, 2);
    EXPECT_EQ(counted.getParentIndex(2), 2);
    const AssocHistory pairs(std::vector<AssocHistory::Entry>{{5, a}});
    EXPECT_EQ(pairs.getParentMap(0), a);

    // The history gets its own clone of a, because the scaling below works in place and a has to
    // stay unscaled as the reference.
    AssocHistory original(std::make_shared<GeomAssoc>(*a));
    const AssocHistory copy(original);
    AssocHistory assigned(1, 0);
    assigned = original;
    // Tells the two ways of copying apart: the copy constructor clones the associations and keeps
    // the old values, while assignment shares the pointers and so sees the doubled ones.
    original.getParentMap(0)->getAssocMapRef(1).scale(2);
    expectSame(copy.getParentMap(0)->getAssocMapRef(1), dense(a->getAssocMapRef(1)));
    expectSame(assigned.getParentMap(0)->getAssocMapRef(1), dense(original.getParentMap(0)->getAssocMapRef(1)));
    EXPECT_EQ(assigned.getParentMap(0), original.getParentMap(0));

    std::ostringstream sizes;
    list.sizeToStream(sizes);
    EXPECT_EQ(sizes.str(), "(3x3 4x4 3x3) (3x3 4x4 3x3)");
    std::ostringstream text;
    text << AssocHistory(GeomAssoc::createIdentity({0}, false));
    EXPECT_EQ(text.str(), "Map from parent 0\n==================\nAssoc map for dimensions (0,0):\n"
                          "Sparse 1 x 1, 1 entries\n(0,0) 1\n\n\n");
}

// Each input's association must arrive transposed in an object of the history's own. The unequal
// row and column counts make a missed transposition visible: the 5x4 edge map of a has to come
// back as 4x5.
TEST(AssocHistoryBuild, FromInputGeometriesTransposesTheirAssociations) {
    std::mt19937 rng(3);
    const auto a = std::make_shared<GeomAssoc>(assoctest::randomAssoc(rng, {2, 5, 3}, {3, 4, 1}, false));
    const auto b = std::make_shared<GeomAssoc>(assoctest::randomAssoc(rng, {1, 2, 2}, {4, 3, 2}, false));
    // boost::any keeps the exact type it is given, so the attribute receives a
    // shared_ptr<GeomAssoc> and shares the association with the test.
    const auto carrying = [](const std::shared_ptr<GeomAssoc>& assoc) {
        auto g = std::make_shared<Geom0>();
        auto attrib = std::make_shared<qngeom::AssocAttrib>();
        attrib->setVal(boost::any(assoc));
        g->addAttrib(attrib);
        return std::shared_ptr<Geom>(g);
    };
    // A snapshot from before the history is built, so that a transposition done in place on the
    // input shows up in the last check.
    const Dense before = dense(a->getAssocMapRef(1));
    // The geometry without the attribute and the null one give no entries but count as positions,
    // hence parent indices 0 and 3.
    const AssocHistory h(std::vector<std::shared_ptr<Geom>>{carrying(a), std::make_shared<Geom0>(), nullptr, carrying(b)});
    ASSERT_EQ(h.getNParents(), 2);
    EXPECT_EQ(h.getParentIndex(0), 0);
    EXPECT_EQ(h.getParentIndex(1), 3);
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        const GeomAssoc& source = e == 0 ? *a : *b;
        EXPECT_NE(h.getParentMap(e).get(), &source);
        for (int d = 0; d <= 2; ++d) {
            const Dense want = dense(source.getAssocMapRef(d)), got = dense(h.getParentMap(e)->getAssocMapRef(d));
            // Must stop the test on a mismatch, since Dense does no range checks and the loops
            // below would read outside its vectors.
            ASSERT_EQ(got.m, want.n);
            ASSERT_EQ(got.n, want.m);
            for (int i = 0; i < got.m; ++i)
                for (int j = 0; j < got.n; ++j) {
                    // Stored positions are compared apart from values, because a stored zero and
                    // an absent entry have the same value.
                    EXPECT_EQ(got.stored(i, j), want.stored(j, i));
                    EXPECT_EQ(got.val(i, j), want.val(j, i));
                }
        }
    }
    // The inputs' own associations stay as they were.
    expectSame(a->getAssocMapRef(1), before);
}

// Fixes the operand order of the compositions: for preCompose the history's own map is the left
// factor and the argument's the right one.
TEST(AssocHistoryCompose, PreComposeAndExtrude) {
    std::mt19937 rng(2);
    const auto a = randomShared(rng, true);
    AssocHistory h(a);
    // The history is its own argument here, so the result must not depend on entries already
    // overwritten.
    h.preCompose(h);
    GeomAssoc aa;
    aa.composeAssoc(*a, *a);
    expectEqual(*h.getParentMap(0), aa);

    const auto e0 = randomShared(rng, false), e1 = randomShared(rng, false);
    AssocHistory later(a);
    // A single entry spreads over the parents of the earlier history and takes their numbers: the
    // result has parents 3 and 7, with a composed with e0 and e1.
    later.preCompose(AssocHistory(std::vector<AssocHistory::Entry>{{3, e0}, {7, e1}}));
    ASSERT_EQ(later.getNParents(), 2);
    EXPECT_EQ(later.getParentIndex(1), 7);
    GeomAssoc want;
    want.composeAssoc(*a, *e1);
    expectEqual(*later.getParentMap(1), want);

    AssocHistory two(std::vector<std::shared_ptr<GeomAssoc>>{e0, e1});
    two.preCompose(std::vector<std::shared_ptr<GeomAssoc>>{a, a});
    // want still holds the previous product, so this relies on composeAssoc replacing its target
    // rather than adding to it.
    want.composeAssoc(*e1, *a);
    expectEqual(*two.getParentMap(1), want);
    // The composed entry is a new object; e1, handed in by pointer, is not the one written to.
    EXPECT_NE(two.getParentMap(1), e1);

    AssocHistory ext(std::vector<std::shared_ptr<GeomAssoc>>{e0, e1});
    // Result 0 is e1 composed with the history's a, and result 2 is the same product plus e0. The
    // sum is possible because the shapes match.
    ext.extrudeCompose(AssocHistory(std::vector<std::shared_ptr<GeomAssoc>>{a, a, a}), 1);
    ASSERT_EQ(ext.getNParents(), 3);
    GeomAssoc plain;
    plain.composeAssoc(*e1, *a);
    expectEqual(*ext.getParentMap(0), plain);
    GeomAssoc withBase = plain;
    withBase.add(*e0);
    expectEqual(*ext.getParentMap(2), withBase);
}

TEST(AssocHistoryCompose, RefusedShapes) {
    std::mt19937 rng(3);
    const auto a = randomShared(rng, false);
    AssocHistory one(a);
    AssocHistory two(std::vector<std::shared_ptr<GeomAssoc>>{a, a});
    // The calls run in order on the same two histories, so a refused call has to leave their entry
    // counts alone. The last two cases give counts for one parent where there are two entries, and
    // name entry 1 of a one-entry history.
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"parent map below", [&] { one.getParentMap(-1); }},
        {"parent map past", [&] { one.getParentMap(1); }},
        {"parent index past", [&] { one.getParentIndex(1); }},
        {"preCompose of two entries", [&] { two.preCompose(one); }},
        {"preCompose list length", [&] { two.preCompose(std::vector<std::shared_ptr<GeomAssoc>>{a}); }},
        {"extrude one entry", [&] { one.extrudeCompose(one, 0); }},
        {"extrude even history", [&] { two.extrudeCompose(two, 0); }},
        {"domain map counts", [&] { two.setDomainMap({{1, 1, 1}}, {}, {Array<int, 1>(), Array<int, 1>()}, 1); }},
        {"triplet entry", [&] { one.fromTriplet(1, 0, 0, {}, {}, {}, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectKey("Tavrel_assertion_failure", "assochistory", c.call);
    }
}

Array<int, 1> ints(std::initializer_list<int> v) {
    Array<int, 1> a(std::int64_t(v.size()));
    std::copy(v.begin(), v.end(), a.data());
    return a;
}

// Where two parents claim one output domain, the owner gets it in its main map and the other in
// its extra domain map, so that the main maps stay free of double claims.
TEST(AssocHistoryDomains, TwoParentsClaimingOneDomain) {
    AssocHistory h(2, 2);
    // Parent 0 has one domain, found at position 0; parent 1 two domains at four positions, so
    // parent 0 has the smaller key (1 - 1 against 4 - 2) and owns output domain 1.
    h.setDomainMap({{0, 0, 1}, {0, 0, 2}}, {1, 1, 2, 2}, {ints({1, 0, 0, 0}), ints({1, 1, 2, 2})}, 2);
    // Three rows for the exterior and two output domains, two columns for the exterior and the
    // parent's one domain. The value is 1 because one position matches.
    expectSame(h.getParentMap(0)->getAssocMapRef(2), assoctest::Dense([] {
                   Dense d(3, 2);
                   d.add(1, 1, 1);
                   return d;
               }()));
    EXPECT_FALSE(h.getParentMap(0)->hasExtraDomainMap());
    // Parent 1 finds its domain 1 at positions 0 and 1 and its domain 2 at positions 2 and 3. The
    // hits add up, giving the value 2 in both maps.
    Dense main1(3, 3), extra1(3, 3);
    main1.add(2, 2, 2);
    extra1.add(1, 1, 2);
    expectSame(h.getParentMap(1)->getAssocMapRef(2), main1);
    expectSame(h.getParentMap(1)->getExtraDomainMapRef(), extra1);

    // Moves the extra map into the main one: afterwards the main map holds both claims and the
    // extra one is gone.
    h.appendExtraDomainAssocHistory();
    EXPECT_FALSE(h.getParentMap(1)->hasExtraDomainMap());
    expectSame(h.getParentMap(1)->getAssocMapRef(2), assoctest::plus(main1, extra1));

    // Output domain 3 lies beyond the stated count of 2.
    expectKey("Tavrel_assertion_failure", "assochistory",
              [&] { h.setDomainMap({{0, 0, 1}, {0, 0, 2}}, {3}, {ints({1}), ints({1})}, 2); });
}

// Numbering over all parents puts their entities end to end: with two columns each, parent 0 has
// numbers 0 and 1, parent 1 has 2 and 3.
TEST(AssocHistoryNumbering, FromAndToAllParents) {
    auto p0 = std::make_shared<GeomAssoc>(0), p1 = std::make_shared<GeomAssoc>(0);
    p0->getAssocMapRef(0).vectorTripletToSparse({0, 1}, {0, 1}, {1, 1}, 3, 2);
    p1->getAssocMapRef(0).vectorTripletToSparse({2, 1}, {0, 1}, {1, -1}, 3, 2);
    AssocHistory h(std::vector<std::shared_ptr<GeomAssoc>>{p0, p1});
    std::vector<int> out;
    // Output 1 comes from number 1 and from number 3, and the later parent wins. The -1 of that
    // entry does not affect the number.
    h.getMapToAllParents(out, 0);
    EXPECT_EQ(out, (std::vector<int>{0, 3, 2}));
    h.getMapFromAllParents(out, 0);
    EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 1}));

    // The flags go by output entity: row 1 changes sign in both parents, which is visible through
    // p0 and p1 because the history shares them.
    h.swapOutEntities(0, {0, 1, 0});
    EXPECT_EQ(dense(p0->getAssocMapRef(0)).val(1, 1), -1);
    EXPECT_EQ(dense(p1->getAssocMapRef(0)).val(1, 1), 1);
    // The new triplets replace the map, leaving one entry where there were two.
    h.fromTriplet(1, 0, 0, {0}, {1}, {-1}, 3, 2);
    EXPECT_EQ(p1->getAssocMapRef(0).getNnz(), 1u);
}

// Version 2 writes the version, the entry count, then per entry the parent index and the
// association's own ints. Version 0 starts with the entry count instead.
TEST(AssocHistorySerialization, GoldenStartAndRoundTrips) {
    AssocHistory id(GeomAssoc::createIdentity({2, 1}, false));
    // The leftover 9 must vanish: the vector is replaced, not appended to.
    IntVector out{9};
    id.getSerialization(2, out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ((IntVector(out.begin(), out.begin() + 4)), (IntVector{2, 1, 0, 3}));

    std::mt19937 rng(4);
    const AssocHistory h(std::vector<AssocHistory::Entry>{{1, randomShared(rng, true)}, {4, randomShared(rng, false)}});
    for (int version = 0; version <= 2; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        h.getSerialization(version, out);
        EXPECT_EQ(out[0], version >= 2 ? 2 : 2) << "leading int: the version or the entry count";
        const AssocHistory back(version, out);
        ASSERT_EQ(back.getNParents(), 2);
        EXPECT_EQ(back.getParentIndex(1), 4);
        IntVector again;
        back.getSerialization(version, again);
        EXPECT_EQ(again, out);
        // Versions 0 and 1 are held to reproducing their own ints; the maps themselves are
        // compared for version 2.
        if (version == 2) expectEqual(*back.getParentMap(0), *h.getParentMap(0));
    }
    h.getSerialization(0, out);
    IntVector assocV1;
    h.getParentMap(0)->getSerialization(1, assocV1);
    EXPECT_EQ((IntVector(out.begin() + 2, out.begin() + 2 + assocV1.size())), assocV1);
    expectKey("Internal_geometry_error", "assochistory", [&] { h.getSerialization(3, out); });
}

TEST(AssocHistorySerialization, MalformedVectorsFail) {
    std::mt19937 rng(5);
    const AssocHistory h(std::vector<AssocHistory::Entry>{{1, randomShared(rng, true)}});
    IntVector good;
    h.getSerialization(2, good);
    // Every proper prefix, the empty one included, has to fail with the library's exception,
    // wherever the cut falls.
    for (std::size_t len = 0; len < good.size(); ++len) {
        SCOPED_TRACE("prefix of " + std::to_string(len));
        const IntVector prefix(good.begin(), good.begin() + len);
        try {
            AssocHistory(2, prefix);
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Internal_geometry_error")) << e.toString();
        }
    }
    IntVector longer = good;
    longer.push_back(0);
    expectKey("Internal_geometry_error", "assochistory", [&] { AssocHistory(2, longer); });
    // The version stated in the vector is checked as well as the one passed as argument.
    IntVector stated3 = good;
    stated3[0] = 3;
    expectKey("Incompatible_native_file_version", "assochistory", [&] { AssocHistory(2, stated3); });
    expectKey("Incompatible_native_file_version", "assochistory", [&] { AssocHistory(-1, good); });
    // The count at position 1 has to be refused before memory is reserved for it: a std::bad_alloc
    // is not a qnbase::Exception and would escape expectKey.
    IntVector huge = good;
    huge[1] = 2000000000;
    expectKey("Internal_geometry_error", "assochistory", [&] { AssocHistory(2, huge); });
    huge[1] = -1;
    expectKey("Internal_geometry_error", "assochistory", [&] { AssocHistory(2, huge); });
}

// A reversed sense is written as the bitwise complement, which also works for entity 0 (~0 is -1).
// merge with false flips the sense of the entries it appends, so ~3 arrives as 3; with true it
// keeps them.
TEST(AssocEntHist, MergeAndSwap) {
    AssocEntHist a, b;
    a.addOrigin(1, 4, 2);
    b.addOrigin(0, ~3, 5);
    a.merge(b, false);
    a.merge(b, true);
    // Merging with itself doubles the three entries to six, so the loop must not chase the list as
    // it grows.
    a.merge(a, true);
    ASSERT_EQ(a.ref().size(), 6u);
    EXPECT_EQ(a.ref()[1].entity, 3);
    EXPECT_EQ(a.ref()[2].entity, ~3);
    EXPECT_EQ(a.ref()[1].third, 5);
    a.swap();
    EXPECT_EQ(a.ref()[0].entity, ~4);
    a.nonConstRef().clear();
    EXPECT_TRUE(a.ref().empty());
}

}  // namespace
