// Tests of the virtual entity kinds: real-entity lists and counts, parts, renumbering, updates
// after real partitions, collapse, orientation, clones and the text form.
#include "virtualentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>

#include "exception.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;
using virtualtest::keyOf;

// Each call makes a new object, so two calls of R(3) give two entities with the same number. Where
// a test is about sharing one object, it keeps the result in a variable and passes that on.
VirtualEntPtr R(int i) { return std::make_shared<RealEnt>(i); }
// m and d run in parallel: d[i] is the direction of m[i], 1 for forward and -1 for reversed.
// comp({R(3), R(7)}, {1, -1}) is written as "Comp 2 Real 3 1 Real 7 -1 ".
VirtualEntPtr comp(VirtualEntList m, std::vector<int> d) { return std::make_shared<CompositeEnt>(m, d); }
VirtualEntPtr medg(VirtualEntList m, std::vector<int> d) { return std::make_shared<MergedEdg>(m, d); }
VirtualEntPtr mvtx(VirtualEntList m) { return std::make_shared<MergedVtx>(m); }
VirtualEntPtr coll(VirtualEntPtr e) { return std::make_shared<CollapsedEnt>(e); }
// A null argument takes the constructor without a wrapped entity, the form written as "Igno - ".
// The wrapped entity is therefore optional in this kind, and walks over a tree have to allow for
// that.
VirtualEntPtr igno(VirtualEntPtr e = nullptr) { return e ? std::make_shared<IgnoEnt>(e) : std::make_shared<IgnoEnt>(); }
VirtualEntPtr keep(VirtualEntPtr e) { return std::make_shared<MeshKeepEnt>(e); }

// Only -1 becomes Reverse; every other number becomes Forward, so the expected lists below can use
// the same 1 and -1 as the entities' directions.
RealEntList pairs(std::vector<std::pair<int, int>> v) {
    RealEntList out;
    for (auto [r, d] : v) out.emplace_back(r, d == -1 ? Reverse : Forward);
    return out;
}

// Starts from an empty list on each call, so it cannot show whether getRealEnt clears what the
// caller hands in. Tests of that rule pass a filled list of their own instead.
RealEntList realOf(const VirtualEnt& e, bool wc) {
    RealEntList out;
    e.getRealEnt(wc, out);
    return out;
}

RealEntList allOf(const VirtualEnt& e, bool wc) {
    RealEntList out;
    e.getAllRealEnt(wc, out);
    return out;
}

std::string text(const VirtualEnt& e) {
    std::string s;
    e.writeText(s);
    return s;
}

// Every RealEnt object below e.
void forEachReal(const VirtualEntPtr& e, const std::function<void(RealEnt&)>& f) {
    // A real entity ends the walk, the other kinds are opened by their own cast. An object held in
    // two places is passed to f twice, so callers that count objects gather the addresses in a
    // set. A kind that matches none of the casts would be passed over silently.
    if (auto* r = dynamic_cast<RealEnt*>(e.get())) return f(*r);
    if (auto* c = dynamic_cast<CompositeEnt*>(e.get()))
        for (auto& m : c->members) forEachReal(m, f);
    if (auto* m = dynamic_cast<MergedEnt*>(e.get()))
        for (auto& x : m->members) forEachReal(x, f);
    if (auto* c = dynamic_cast<CollapsedEnt*>(e.get())) forEachReal(c->wrappedEnt, f);
    if (auto* i = dynamic_cast<IgnoEnt*>(e.get()))
        if (i->wrappedEnt) forEachReal(i->wrappedEnt, f);
}

TEST(VirtualEnt, RealEntityListsOfTheKinds) {
    // A composite of 7 and a reversed composite of 3 and 4.
    const auto c = comp({R(7), comp({R(3), R(4)}, {1, 1})}, {1, -1});
    // The inner composite reads 3, 4 forward. Its direction -1 in the outer one reverses the order
    // and negates each pair, which gives 4 and then 3, both reversed.
    EXPECT_EQ(realOf(*c, false), pairs({{7, 1}, {4, -1}, {3, -1}}));
    // A merged edge lists its kept member only in the plain forms.
    const auto m = medg({R(5), R(9)}, {1, -1});
    EXPECT_EQ(realOf(*m, false), pairs({{5, 1}}));
    EXPECT_EQ(allOf(*m, false), pairs({{5, 1}, {9, -1}}));
    EXPECT_EQ(m->getNumRealEnt(false), 1);
    EXPECT_EQ(m->getNumAllRealEnt(false), 2);
    // A collapsed entity holds nothing unless withCollapsed: a reused list is emptied, not
    // left with an earlier entity's pairs.
    const auto k = coll(comp({R(1), R(2)}, {1, -1}));
    RealEntList out = pairs({{42, 1}});
    k->getRealEnt(false, out);
    EXPECT_TRUE(out.empty());
    out = pairs({{42, 1}});
    k->getAllRealEnt(false, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(k->getNumRealEnt(false), 0);
    EXPECT_EQ(realOf(*k, true), pairs({{1, 1}, {2, -1}}));
    // A composite with a collapsed member: omitted unless withCollapsed.
    const auto withColl = comp({R(1), coll(R(2)), R(3)}, {1, 1, -1});
    EXPECT_EQ(realOf(*withColl, false), pairs({{1, 1}, {3, -1}}));
    EXPECT_EQ(realOf(*withColl, true), pairs({{1, 1}, {2, 1}, {3, -1}}));
    // The representative is the number of a single real entity, here that of the first member.
    // With all members collapsed there is none, and the answer is -1.
    EXPECT_EQ(withColl->getRealEntIx(), 1);
    // Merged vertex: all members in the All forms, the kept one otherwise.
    const auto v = mvtx({R(4), R(9)});
    EXPECT_EQ(allOf(*v, false), pairs({{4, 1}, {9, 1}}));
    EXPECT_EQ(realOf(*v, false), pairs({{4, 1}}));
    EXPECT_EQ(v->getRealEntDirection(9), 1);
    // Directions: the first pair found; a real entity not held answers 1.
    EXPECT_EQ(c->getRealEntDirection(3), -1);
    EXPECT_EQ(m->getRealEntDirection(9), -1);
    EXPECT_EQ(c->getRealEntDirection(99), 1);
    // The ignored entity without a wrapped entity holds nothing.
    const auto empty = igno();
    EXPECT_EQ(empty->getNumAllRealEnt(true), 0);
    EXPECT_EQ(empty->getNumRealEnt(true), 0);
    EXPECT_TRUE(allOf(*empty, true).empty());
    RealEntParts parts;
    EXPECT_FALSE(empty->getRealEntParts(parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(empty->getRealEntIx(), -1);
    // Wrapping an entity does not give an ignored one a representative: the answer stays -1 and is
    // not the 3 inside, unlike with a composite.
    EXPECT_EQ(igno(R(3))->getRealEntIx(), -1);
    EXPECT_EQ(text(*empty->clone()), "Igno - ");
    EXPECT_NE(empty->clone(), empty);
}

// Composites of real members read four at a time: a virtual member (holding 0, 1 or 3 pairs,
// reversed or not) at every place of composites of 1 to 9 members, out reused at any size.
TEST(VirtualEnt, CompositeListsWithOtherMembersAnywhere) {
    // The pairs beside each entity are what getAllRealEnt lists for it in forward direction
    // without collapsed content. That is why the collapsed entity has none and the merged edge has
    // both of its members.
    const std::vector<std::pair<VirtualEntPtr, RealEntList>> others = {
        {comp({R(90), R(91), R(92)}, {1, -1, 1}), pairs({{90, 1}, {91, -1}, {92, 1}})},
        {coll(R(93)), {}},
        {medg({R(94), R(95)}, {1, -1}), pairs({{94, 1}, {95, -1}})},
    };
    // The list starts with seven pairs whose negative numbers no member uses, and it is never
    // cleared between the cases. Any pair left over from the start or from a longer earlier result
    // would show up in the comparison.
    RealEntList out = pairs({{-5, 1}, {-6, -1}, {-7, 1}, {-8, 1}, {-9, 1}, {-10, 1}, {-11, 1}});
    for (int n = 1; n <= 9; ++n) {
        // Place -1 stands for no virtual member at all, so each length is also run with real
        // members alone.
        for (int at = -1; at < n; ++at) {
            for (const auto& [other, otherPairs] : others) {
                for (int dir : {1, -1}) {
                    VirtualEntList m;
                    std::vector<int> d;
                    RealEntList expected;
                    for (int i = 0; i < n; ++i) {
                        // Real members 0, 3 and 6 are reversed, the rest forward. Over places 0 to
                        // 3 the signs are -, +, +, - and over 4 to 7 they are +, +, -, +, so two
                        // neighbouring groups of four never have the same pattern.
                        const int di = i == at ? dir : (i % 3 ? 1 : -1);
                        d.push_back(di);
                        if (i != at) {
                            m.push_back(R(i));
                            expected.emplace_back(i, di == -1 ? Reverse : Forward);
                            continue;
                        }
                        m.push_back(other);
                        RealEntList o = otherPairs;
                        // Direction -1 has to turn the order as well as the signs: 90 forward, 91
                        // reversed, 92 forward becomes 92 reversed, 91 forward, 90 reversed. Doing
                        // only one of the two would break the chain of edges.
                        if (dir == -1) {
                            std::reverse(o.begin(), o.end());
                            for (auto& p : o) p.second = p.second == Forward ? Reverse : Forward;
                        }
                        expected.insert(expected.end(), o.begin(), o.end());
                    }
                    const CompositeEnt c(m, d);
                    SCOPED_TRACE(testing::Message() << "n " << n << " at " << at << " " << text(c));
                    c.getAllRealEnt(false, out);
                    EXPECT_EQ(out, expected);
                    EXPECT_EQ(static_cast<int>(out.size()), c.getNumAllRealEnt(false));
                    // The plain form lists a merged member by its kept member only.
                    c.getRealEnt(false, out);
                    EXPECT_EQ(static_cast<int>(out.size()), c.getNumRealEnt(false));
                    // For the merged member the plain list is shorter than expected, which holds
                    // 94 and 95 while only 94 is listed. The lists can be compared just where both
                    // forms agree, and for the merged case the count above is the check.
                    if (at < 0 || other->isComposite() || other->isCollapsed()) {
                        EXPECT_EQ(out, expected);
                    }
                }
            }
        }
    }
}

TEST(VirtualEnt, KindTests) {
    struct Case {
        const char* name;
        VirtualEntPtr e;
        bool isVirtual, composite, collapsed, merged, ignored, meshKeep;
    };
    // The mesh-keep entity answers true to isComposite as well as to isMeshKeep. A branch meant
    // for ordinary composites alone therefore has to ask isMeshKeep too.
    const Case cases[] = {
        {"Real", R(1), false, false, false, false, false, false},
        {"MerV", mvtx({R(1)}), true, false, false, true, false, false},
        {"MerE", medg({R(1)}, {1}), true, false, false, true, false, false},
        {"Comp", comp({R(1)}, {1}), true, true, false, false, false, false},
        {"Mesh", keep(R(1)), true, true, false, false, false, true},
        {"Coll", coll(R(1)), true, false, true, false, false, false},
        {"Igno", igno(R(1)), true, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.e->isVirtual(), c.isVirtual);
        EXPECT_EQ(c.e->isComposite(), c.composite);
        EXPECT_EQ(c.e->isCollapsed(), c.collapsed);
        EXPECT_EQ(c.e->isMerged(), c.merged);
        EXPECT_EQ(c.e->isIgnored(), c.ignored);
        EXPECT_EQ(c.e->isMeshKeep(), c.meshKeep);
    }
}

TEST(VirtualEnt, PartsOfEdges) {
    RealEntParts parts;
    // Merged edge of a composite 1, 2 and a reversed composite 6, 5: parallel pairs per part.
    const auto m = medg({comp({R(1), R(2)}, {1, 1}), comp({R(5), R(6)}, {1, 1})}, {1, -1});
    EXPECT_FALSE(m->getRealEntParts(parts));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], pairs({{1, 1}, {6, -1}}));
    EXPECT_EQ(parts[1], pairs({{2, 1}, {5, -1}}));
    // A composite skips collapsed members and reports it.
    parts.clear();
    EXPECT_TRUE(comp({R(1), coll(R(2)), R(3)}, {1, 1, -1})->getRealEntParts(parts));
    EXPECT_EQ(parts, (RealEntParts{pairs({{1, 1}}), pairs({{3, -1}})}));
    // Every member collapsed: no part, true, no representative, length 0.
    const auto allColl = comp({coll(R(1)), coll(R(2))}, {1, 1});
    parts.clear();
    EXPECT_TRUE(allColl->getRealEntParts(parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(allColl->getRealEntIx(), -1);
    auto box = virtualtest::unitBox();
    EXPECT_EQ(allColl->getArcLength(*box), 0.0);
    // Members with different part counts, and kinds without parts.
    std::string file;
    // The first member gives one part and the second gives two, so they cannot be paired part by
    // part and the call has to throw. parts is cleared inside the lambda so that the earlier
    // results do not take part.
    EXPECT_EQ(keyOf([&] { parts.clear(), medg({R(1), comp({R(2), R(3)}, {1, 1})}, {1, 1})->getRealEntParts(parts); }, &file),
              "Internal_geometry_error");
    EXPECT_EQ(file, "virtualentity");
    EXPECT_EQ(keyOf([&] { mvtx({R(1)})->getRealEntParts(parts); }, &file), "Unsupported_operation_on_this_type_of_object");
    EXPECT_EQ(file, "virtualentity");
}

TEST(VirtualEnt, MergeTargetsAndCollectedEntities) {
    const auto v = mvtx({R(4), R(9), R(2)});
    int target = -7;
    // The target of a merged vertex is its first member, the kept one. 9 maps to 4, and 4 itself
    // also counts as held and maps to 4.
    EXPECT_TRUE(v->getMergeTarget(9, target));
    EXPECT_EQ(target, 4);
    EXPECT_TRUE(v->getMergeTarget(4, target));
    EXPECT_EQ(target, 4);
    // Back to a number no entity here has, so that the next call can show that a failed lookup
    // leaves target untouched.
    target = -7;
    EXPECT_FALSE(v->getMergeTarget(5, target));
    EXPECT_EQ(target, -7);
    EXPECT_FALSE(R(4)->getMergeTarget(4, target));
    EXPECT_TRUE(igno(v)->getMergeTarget(2, target));
    EXPECT_FALSE(igno()->getMergeTarget(2, target));

    // One member of each sort: 1 is plain, 2 and 3 lie under a collapsed entity, 4 and 5 under a
    // merged one. Each collecting call must find its own two and leave out the rest, and the
    // merged set includes the kept member 4.
    const auto c = comp({R(1), coll(comp({R(2), R(3)}, {1, 1})), medg({R(4), R(5)}, {1, 1})}, {1, 1, 1});
    std::set<int> s;
    c->addCollapsedRealEnt(s);
    EXPECT_EQ(s, (std::set<int>{2, 3}));
    s.clear();
    c->addMergedRealEnt(s);
    EXPECT_EQ(s, (std::set<int>{4, 5}));
    EXPECT_TRUE(c->hasCollapsedRealEnt());
    EXPECT_TRUE(c->hasMergedRealEnt());
    EXPECT_FALSE(comp({R(1), R(2)}, {1, 1})->hasCollapsedRealEnt());
    EXPECT_FALSE(R(1)->hasMergedRealEnt());
    EXPECT_TRUE(igno(mvtx({R(1), R(2)}))->hasMergedRealEnt());
}

TEST(VirtualEnt, RenumberingChangesSharedObjectsOnce) {
    auto shared = R(3);
    const auto a = comp({R(1), shared}, {1, 1});
    const auto b = medg({shared, R(7)}, {1, -1});
    // The map holds 3 to 4 and also 4 to 5. If the shared entity were renumbered once per holder,
    // it would go from 3 to 4 and on to 5, so the expected 4 proves that the visited mark stopped
    // the second change.
    const std::map<int, int> map{{1, 10}, {3, 4}, {4, 5}};
    // The marks of all holders are cleared before the first renumbering starts. Clearing b only
    // after a was renumbered would unmark the shared entity again, and b would then change it a
    // second time.
    a->setVisited(false);
    b->setVisited(false);
    a->renumberRealEnt(map);
    b->renumberRealEnt(map);
    EXPECT_EQ(text(*a), "Comp 2 Real 10 1 Real 4 1 ");
    EXPECT_EQ(text(*b), "MerE 2 Real 4 1 Real -1 -1 ");  // 7 has no key
    // A second pass without clearing the marks changes nothing.
    a->renumberRealEnt(map);
    EXPECT_EQ(text(*a), "Comp 2 Real 10 1 Real 4 1 ");
    // Ignored and collapsed entities pass it on; the empty ignored entity does nothing.
    const auto i = igno(coll(R(1)));
    i->setVisited(false);
    i->renumberRealEnt(map);
    EXPECT_EQ(text(*i), "Igno Coll 1 Real 10 1 ");
    igno()->renumberRealEnt(map);
}

// The dense renumbering gives what the map form gives, for every kind and with objects shared
// between entities (each renumbered once), past the end of the dense map and for negative numbers.
TEST(VirtualEnt, DenseRenumberingEqualsTheMapForm) {
    const std::map<int, int> map{{0, 6}, {1, 10}, {3, 4}, {4, 5}, {8, 2}};
    // The index is the old number and the value the new one, with -1 where the map has no key.
    // Nine slots reach up to the largest key, 8. Entities 2 and 7 meet a -1 slot, 9 and 12 lie
    // past the end, and both must come out as the map form's answer for a number without a key.
    std::vector<int> dense(9, -1);
    for (const auto& [from, to] : map) dense[static_cast<std::size_t>(from)] = to;
    // Each case is built twice, once per form, with the same sharing.
    const std::vector<std::pair<const char*, std::function<std::vector<VirtualEntPtr>()>>> cases = {
        {"real", [] { return std::vector<VirtualEntPtr>{R(1), R(2), R(12)}; }},
        {"composite", [] { return std::vector<VirtualEntPtr>{comp({R(1), R(3), R(7)}, {1, -1, 1})}; }},
        {"merged", [] { return std::vector<VirtualEntPtr>{medg({R(0), R(4)}, {1, -1}), mvtx({R(8), R(9)})}; }},
        {"collapsed and ignored",
         [] { return std::vector<VirtualEntPtr>{igno(coll(R(1))), coll(comp({R(3), R(4)}, {1, 1})), igno()}; }},
        {"mesh control", [] { return std::vector<VirtualEntPtr>{keep(R(8)), keep(comp({R(0), R(1)}, {1, 1}))}; }},
        {"shared members",
         [] {
             auto shared = R(3);
             return std::vector<VirtualEntPtr>{comp({R(1), shared}, {1, 1}), medg({shared, R(4)}, {1, -1}),
                                               igno(shared)};
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const std::vector<VirtualEntPtr> byMap = make(), byDense = make();
        for (const auto& e : byMap) e->setVisited(false);
        for (const auto& e : byDense) e->setVisited(false);
        for (const auto& e : byMap) e->renumberRealEnt(map);
        for (const auto& e : byDense) renumberRealEntDense(*e, dense);
        for (std::size_t k = 0; k < byMap.size(); ++k) EXPECT_EQ(text(*byDense[k]), text(*byMap[k])) << k;
    }
}

TEST(VirtualEnt, UpdateAfterRealPartition) {
    // Real 0 became 0 and 5 (both forward), real 1 became itself reversed, 2 vanished.
    const RealEntParts pieces{pairs({{0, 1}, {5, 1}}), pairs({{1, -1}}), {}, pairs({{3, 1}})};
    struct Case {
        const char* name;
        VirtualEntPtr e;
        std::string expected;
    };
    // A single piece replaces the number and its direction is multiplied into the holder's. Two
    // pieces put a nested composite in the member's place. A collapsed entity has no direction to
    // change, so even one reversed piece is wrapped: real 1 becomes a composite of one member with
    // direction -1. A vanished entity keeps its place with number -1.
    const Case cases[] = {
        {"composite", comp({R(0), R(1), R(3)}, {1, 1, -1}), "Comp 3 Comp 2 Real 0 1 Real 5 1 1 Real 1 -1 Real 3 -1 "},
        {"merged edge", medg({R(1), R(3)}, {1, 1}), "MerE 2 Real 1 -1 Real 3 1 "},
        {"collapsed reversed", coll(R(1)), "Coll 1 Comp 1 Real 1 -1 1 "},
        {"collapsed split", coll(R(0)), "Coll 1 Comp 2 Real 0 1 Real 5 1 1 "},
        {"ignored split", igno(R(0)), "Igno Comp 2 Real 0 1 Real 5 1 "},
        {"real vanished", R(2), "Real -1 "},
        {"merged vertex", mvtx({R(2), R(3)}), "MerV 2 Real -1 1 Real 3 1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.e->setVisited(false);
        c.e->updateRealEntFromParts(pieces);
        EXPECT_EQ(text(*c.e), c.expected);
    }
    // A real entity on its own has room for one number, so the two pieces of 0 cannot be stored in
    // it. Number 9 is outside the four entries of pieces and fails in the same way.
    const auto split = R(0);
    EXPECT_EQ(keyOf([&] { split->updateRealEntFromParts(pieces); }), "Internal_geometry_error");
    EXPECT_EQ(keyOf([&] { R(9)->updateRealEntFromParts(pieces); }), "Internal_geometry_error");
}

TEST(VirtualEnt, Collapse) {
    const std::set<int> set{2, 3};
    const auto r = R(2);
    // The answer can be a new object around the old one, so a caller has to store what collapse
    // returns. Here 2 is in the set and gets wrapped; 5 below is not and comes back as a real
    // entity.
    const auto cr = r->collapse(set);
    ASSERT_TRUE(cr->isCollapsed());
    EXPECT_EQ(static_cast<CollapsedEnt&>(*cr).wrappedEnt, r);
    EXPECT_EQ(R(5)->collapse(set)->getRealEntIx(), 5);
    const auto c = comp({R(1), R(3)}, {1, -1});
    // A composite is changed in place and returns itself. Only member 3 is in the set: it is
    // replaced by a collapsed entity and keeps its direction -1 in the composite.
    EXPECT_EQ(c->collapse(set), c);
    EXPECT_EQ(text(*c), "Comp 2 Real 1 1 Coll 1 Real 3 1 -1 ");
    // A collapsed entity answers its wrapped entity's collapse, not itself.
    const auto k = coll(R(2));
    const auto again = k->collapse(set);
    EXPECT_NE(again, k);
    EXPECT_TRUE(again->isCollapsed());
    const auto i = igno(R(3))->collapse(set);
    EXPECT_EQ(text(*i), "Igno Coll 1 Real 3 1 ");
    EXPECT_EQ(text(*igno()->collapse(set)), "Igno - ");
    EXPECT_EQ(keyOf([&] { mvtx({R(1)})->collapse(set); }), "Unsupported_operation_on_this_type_of_object");
    // Not held by a shared pointer: the standard bad weak pointer error.
    RealEnt loose(2);
    EXPECT_THROW(loose.collapse(set), std::bad_weak_ptr);
}

TEST(VirtualEnt, OrientationSwaps) {
    // Composite: twice restores members and directions.
    auto a = R(1), b = R(2);
    const auto c = comp({a, b}, {1, -1});
    auto rect = virtualtest::rectangle();
    // Running a chain the other way means reversed order and negated directions: 1 forward, 2
    // reversed becomes 2 forward, 1 reversed.
    c->swapEdgOrient(*rect);
    EXPECT_EQ(text(*c), "Comp 2 Real 2 1 Real 1 -1 ");
    c->swapEdgOrient(*rect);
    EXPECT_EQ(text(*c), "Comp 2 Real 1 1 Real 2 -1 ");
    // A RealEnt swaps the real edge of the geometry handed to it.
    Array<int, 2> before = virtualtest::edgVtxOf(*rect);
    R(0)->swapEdgOrient(*rect);
    Array<int, 2> after = virtualtest::edgVtxOf(*rect);
    // Row 0 of the array holds an edge's start vertex and row 1 its end vertex, so a swapped edge
    // 0 has the two entries of its column exchanged.
    EXPECT_EQ(after(0, 0), before(1, 0));
    EXPECT_EQ(after(1, 0), before(0, 0));
    // Merged edge: the first member swaps, the other directions flip, directions[0] stays.
    const auto m = medg({R(0), R(3)}, {1, 1});
    m->swapEdgOrient(*rect);
    EXPECT_EQ(static_cast<MergedEdg&>(*m).directions, (std::vector<int>{1, -1}));
    // Real edge 0 has now been swapped twice, once directly and once as the first member of the
    // merged edge, so it starts at its original vertex again. Edge 3 was not turned, hence its
    // direction relative to the first member had to flip.
    EXPECT_EQ(virtualtest::edgVtxOf(*rect)(0, 0), before(0, 0));
    // Faces: composites negate every direction, keeping the order.
    auto box = virtualtest::unitBox();
    const auto f = comp({R(0), R(1)}, {1, -1});
    f->swapFacOrient(*box);
    EXPECT_EQ(text(*f), "Comp 2 Real 0 -1 Real 1 1 ");
    const int senseBefore = box->getBndMfdSense(2);
    R(2)->swapFacOrient(*box);
    EXPECT_EQ(box->getBndMfdSense(2), -senseBefore);
    for (const auto& e : {mvtx({R(1)}), coll(R(1)), igno(R(1))}) {
        SCOPED_TRACE(text(*e));
        EXPECT_EQ(keyOf([&] { e->swapEdgOrient(*rect); }), "Unsupported_operation_on_this_type_of_object");
        EXPECT_EQ(keyOf([&] { e->swapFacOrient(*box); }), "Unsupported_operation_on_this_type_of_object");
    }
    EXPECT_EQ(keyOf([&] { medg({R(1)}, {1})->swapFacOrient(*box); }), "Unsupported_operation_on_this_type_of_object");
}

TEST(VirtualEnt, ArcLengths) {
    std::vector<int> chain;
    auto block = virtualtest::longEdgeBlock(&chain);
    // The first two edges are 3 long each and the third is 4. The collapsed one must not count:
    // the sum is 6 and not 10. The merged edge below answers the 4 of its first member, not the 3
    // of its second.
    const auto c = comp({R(chain[0]), R(chain[1]), coll(R(chain[2]))}, {1, 1, 1});
    EXPECT_NEAR(c->getArcLength(*block), 6.0, 1e-9);
    EXPECT_NEAR(medg({R(chain[2]), R(chain[0])}, {1, 1})->getArcLength(*block), 4.0, 1e-9);
    EXPECT_NEAR(keep(R(chain[1]))->getArcLength(*block), 3.0, 1e-9);
    for (const auto& e : {mvtx({R(1)}), coll(R(1)), igno(R(1))}) {
        SCOPED_TRACE(text(*e));
        EXPECT_EQ(keyOf([&] { e->getArcLength(*block); }), "Unsupported_operation_on_this_type_of_object");
    }
}

TEST(VirtualEnt, ClonesAreDeep) {
    const auto shared = R(3);
    const auto e = igno(comp({shared, medg({shared, R(4)}, {1, -1}), coll(mvtx({R(1), R(2)}))}, {1, -1, 1}));
    // Set on the source so that the check in the clone means something: a copied mark would make a
    // later renumbering skip the cloned entity.
    shared->setVisited(true);
    const auto c = e->clone();
    EXPECT_EQ(text(*c), text(*e));
    std::set<const VirtualEnt*> source, copy;
    forEachReal(e, [&](RealEnt& r) { source.insert(&r); });
    forEachReal(c, [&](RealEnt& r) {
        copy.insert(&r);
        EXPECT_FALSE(r.visited);
    });
    // The copy may hold no object of the source, otherwise a change to one tree would alter the
    // other.
    for (const auto* p : copy) EXPECT_FALSE(source.count(p));
    // The deep clone does not keep the sharing; cloneShared does, across calls with one memo.
    EXPECT_EQ(copy.size(), 5u);
    VirtualEntCloneMemo memo;
    // The tree reaches five real entities, but the one numbered 3 is the same object in two
    // places. clone gives five objects, cloneShared four. Passing the same memo to both calls
    // makes s2 the very object that stands inside s1.
    const auto s1 = cloneShared(e, memo), s2 = cloneShared(shared, memo);
    std::set<const VirtualEnt*> sharedCopy;
    forEachReal(s1, [&](RealEnt& r) { sharedCopy.insert(&r); });
    EXPECT_EQ(sharedCopy.size(), 4u);
    EXPECT_TRUE(sharedCopy.count(s2.get()));
    EXPECT_EQ(text(*s1), text(*e));
    // A mesh-keep entity keeps its member's direction; a composite keeps its directions.
    auto k = std::make_shared<MeshKeepEnt>(R(5));
    k->directions[0] = -1;
    EXPECT_EQ(text(*k->clone()), "Mesh 1 Real 5 -1 ");
    EXPECT_TRUE(k->clone()->isMeshKeep());
    EXPECT_EQ(text(*cloneShared(k, memo)), "Mesh 1 Real 5 -1 ");
    EXPECT_EQ(text(*comp({R(1), R(2)}, {-1, 1})->clone()), "Comp 2 Real 1 -1 Real 2 1 ");
}

// --- Chains of real edges under random nesting ---

TEST(VirtualEnt, RandomNestingKeepsChainsInOrder) {
    std::vector<int> bottom;
    auto rect = virtualtest::rectangleWithSplitBottom(&bottom);
    // The boundary counter-clockwise: the bottom pieces, then the right, top and left sides.
    const std::vector<int> chain{bottom[0], bottom[1], bottom[2], 1, 2, 3};
    const Array<int, 2> edgVtx = virtualtest::edgVtxOf(*rect);
    // The fixed seed repeats the same trees on every run of one build, so the trial number in the
    // trace is enough to find a failing tree again.
    std::mt19937 rng(7);
    // An entity covering chain[lo, hi) forward when given direction *dir in its container.
    std::function<VirtualEntPtr(std::size_t, std::size_t, int*, int)> make = [&](std::size_t lo, std::size_t hi,
                                                                                 int* dir, int depth) {
        // A merged edge recurses over the same stretch without shortening it, so beyond depth 3
        // this kind is no longer drawn. A single edge then ends the recursion, while a longer
        // stretch still becomes a composite until its cuts have broken it down.
        const int kind = depth > 3 ? 0 : static_cast<int>(rng() % 3);
        if (hi - lo == 1 && kind != 2) {
            *dir = 1;
            return R(chain[lo]);
        }
        if (kind == 2) {
            // A merged edge over the stretch; fillRealEnt takes its kept member unoriented.
            int d = 1;
            auto kept = make(lo, hi, &d, depth + 1);
            *dir = d;
            // The direction the kept member needs is handed on to the container, since the merged
            // edge adds none of its own. The second member, numbered 100 to 104, only tests that
            // the plain list leaves it out.
            return medg({kept, R(100 + static_cast<int>(rng() % 5))}, {1, rng() % 2 ? 1 : -1});
        }
        // Neighbouring cuts bound half-open stretches of the chain. Cuts 0, 2, 5, 6 give the
        // members [0, 2), [2, 5) and [5, 6). Without an inner cut the composite has one member
        // over the whole stretch.
        std::vector<std::size_t> cuts{lo};
        for (std::size_t k = lo + 1; k < hi; ++k)
            if (rng() % 2) cuts.push_back(k);
        cuts.push_back(hi);
        VirtualEntList members;
        std::vector<int> dirs;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            int d = 1;
            members.push_back(make(cuts[k], cuts[k + 1], &d, depth + 1));
            dirs.push_back(d);
        }
        // Both branches cover the same stretch. Members A, B forward are stored as B, A reversed,
        // and the container's -1 turns them back into A, B forward, so the expected chain does not
        // depend on the draw.
        if (rng() % 2) {
            // Reversed: members in reverse order and negated, the composite given -1.
            std::reverse(members.begin(), members.end());
            std::reverse(dirs.begin(), dirs.end());
            for (int& d : dirs) d = -d;
            *dir = -1;
        } else {
            *dir = 1;
        }
        return comp(members, dirs);
    };
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        int d = 1;
        VirtualEntPtr e = make(0, chain.size(), &d, 0);
        // The root has no container that could apply its direction. A root that needs -1 is put
        // into a composite of one member that does so.
        if (d == -1) e = comp({e}, {-1});
        const RealEntList got = realOf(*e, false);
        // Stops this test on a wrong length, because the loop below indexes got by the positions
        // of chain.
        ASSERT_EQ(got.size(), chain.size()) << text(*e);
        for (std::size_t k = 0; k < chain.size(); ++k) {
            EXPECT_EQ(got[k].first, chain[k]) << text(*e);
            EXPECT_EQ(got[k].second, Forward);
            // The index wraps round, so the end of the last edge is compared with the start of the
            // first: the boundary is closed.
            const auto next = got[(k + 1) % got.size()];
            EXPECT_EQ(edgVtx(1, static_cast<std::size_t>(got[k].first)), edgVtx(0, static_cast<std::size_t>(next.first)));
        }
        EXPECT_EQ(e->getNumRealEnt(false), static_cast<int>(got.size()));
        EXPECT_EQ(e->getNumAllRealEnt(false), static_cast<int>(allOf(*e, false).size()));
        EXPECT_EQ(e->getNumAllRealEnt(true), static_cast<int>(allOf(*e, true).size()));
    }
}

// --- Text form ---

struct Example {
    const char* name;
    VirtualEntPtr entity;
    const char* text;
};

// Every token is followed by a blank, also the last one. Kinds with members write a count and then
// a direction after each member. In the collapsed example the last two 1s differ in owner: the
// first belongs to Real 2 in the composite, the second to the composite in the collapsed entity.
// Igno writes neither count nor direction.
std::vector<Example> examples() {
    return {
        {"real edge 12", R(12), "Real 12 "},
        {"composite", comp({R(3), R(7)}, {1, -1}), "Comp 2 Real 3 1 Real 7 -1 "},
        {"merged vertex", mvtx({R(4), R(9)}), "MerV 2 Real 4 1 Real 9 1 "},
        {"merged edge", medg({R(5), R(8)}, {1, -1}), "MerE 2 Real 5 1 Real 8 -1 "},
        {"collapsed composite face", coll(comp({R(1), R(2)}, {1, 1})), "Coll 1 Comp 2 Real 1 1 Real 2 1 1 "},
        {"mesh-keep face", keep(R(3)), "Mesh 1 Real 3 1 "},
        {"ignored real edge", igno(R(2)), "Igno Real 2 "},
        {"ignored without entity", igno(), "Igno - "},
    };
}

TEST(VirtualEntText, TheEightExamplesBothWays) {
    for (const auto& ex : examples()) {
        SCOPED_TRACE(ex.name);
        // The text already in out has to survive: writeText appends, which is what lets nested
        // entities write into one string.
        std::string out = "prefix ";
        ex.entity->writeText(out);
        EXPECT_EQ(out, std::string("prefix ") + ex.text);
        const std::string t = ex.text;
        std::size_t pos = 0;
        const auto back = readVirtualEnt(t, pos);
        EXPECT_EQ(text(*back), t);
        // Only the ignored entity without a wrapped entity stops on its final blank.
        EXPECT_EQ(pos, ex.entity->isIgnored() && text(*ex.entity) == "Igno - " ? t.size() - 1 : t.size());
        // typeid on the dereferenced pointers compares the dynamic types, so this checks the kind
        // of object built and not just its text.
        EXPECT_EQ(typeid(*back), typeid(*ex.entity));
    }
}

TEST(VirtualEntText, EveryTruncatedPrefixFails) {
    for (const auto& ex : examples()) {
        const std::string t = ex.text;
        // The longest prefix lacks only the final blank and must fail as well: "Real 12" could be
        // the start of a longer number, so the blank is what ends it.
        for (std::size_t n = 0; n < t.size(); ++n) {
            SCOPED_TRACE(testing::Message() << ex.name << " cut to " << n);
            std::size_t pos = 0;
            std::string file;
            EXPECT_EQ(keyOf([&] { readVirtualEnt(t.substr(0, n), pos); }, &file), "Error_parsing_file");
            EXPECT_EQ(file, "virtualentity");
        }
    }
}

TEST(VirtualEntText, ReaderEdgeCases) {
    struct Case {
        const char* text;
        const char* written;  // the entity read, written again; nullptr: the read fails
        const char* detailPart;
    };
    // The first cases show what the reader tolerates. A direction other than 1, such as 0 or 7,
    // reads as -1. The direction token of a merged vertex is passed over whatever it holds, and so
    // are the count and direction of a collapsed entity; writing puts the regular values back. The
    // numbers next to the int limits check that overflow is an error and does not wrap.
    const Case cases[] = {
        {"Comp 1 Real 3 0 ", "Comp 1 Real 3 -1 ", ""},
        {"Comp 1 Real 3 7 ", "Comp 1 Real 3 -1 ", ""},
        {"Real -1 ", "Real -1 ", ""},
        {"MerV 2 Real 4 x Real 9 ! ", "MerV 2 Real 4 1 Real 9 1 ", ""},
        {"Coll 7 Real 4 yy", "Coll 1 Real 4 1 ", ""},
        {"Real 2147483647 ", "Real 2147483647 ", ""},
        {"Real -2147483648 ", "Real -2147483648 ", ""},
        {"Merg 2 Real 4 1 Real 9 1 ", nullptr, "found <Merg>"},
        {"", nullptr, "found <>"},
        {"Rea", nullptr, "found <Rea>"},
        {"Line 3 ", nullptr, "found <Line>"},
        {"Real 2147483648 ", nullptr, "outside int"},
        {"Real -2147483649 ", nullptr, "outside int"},
        {"Real 99999999999999999999999 ", nullptr, "outside int"},
        {"Comp -1 ", nullptr, "negative member count"},
        {"Comp 2 Real 1 1 ", nullptr, "larger than the rest"},
        {"MerV 2000000000 Real 1 1 ", nullptr, "larger than the rest"},
        {"Igno -", nullptr, "No blank"},
        {"Igno -x", nullptr, "No blank"},
        {"Real 12", nullptr, "ends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t pos = 0;
        if (c.written) {
            EXPECT_EQ(text(*readVirtualEnt(c.text, pos)), c.written);
            continue;
        }
        std::string file, detail;
        EXPECT_EQ(keyOf([&] { readVirtualEnt(c.text, pos); }, &file, &detail), "Error_parsing_file");
        EXPECT_EQ(file, "virtualentity");
        EXPECT_NE(detail.find(c.detailPart), std::string::npos) << detail;
    }
    // The start position: at the end an empty tag, beyond it the standard range error.
    std::size_t pos = 8;
    EXPECT_EQ(keyOf([&] { readVirtualEnt("Real 12 ", pos); }), "Error_parsing_file");
    pos = 9;
    EXPECT_THROW(readVirtualEnt("Real 12 ", pos), std::out_of_range);
    // Reading from the middle of a text.
    pos = 5;
    EXPECT_EQ(text(*readVirtualEnt("xxxx Real 4 tail", pos)), "Real 4 ");
    // The start 5 plus the seven characters of "Real 4 " gives 12, the first letter of the tail.
    // Text after the entity is no error, so a caller can go on reading from pos.
    EXPECT_EQ(pos, 12u);
}

TEST(VirtualEntText, NestingIsBounded) {
    // depth counts the real entity too: nested(256) is 255 times "Igno " and then "Real 1 ". That
    // is the deepest text accepted, and one level more fails.
    auto nested = [](int depth) {
        std::string t;
        for (int k = 1; k < depth; ++k) t += "Igno ";
        return t + "Real 1 ";
    };
    std::size_t pos = 0;
    const std::string ok = nested(256);
    const auto e = readVirtualEnt(ok, pos);
    EXPECT_EQ(text(*e), ok);
    pos = 0;
    std::string detail;
    EXPECT_EQ(keyOf([&] { readVirtualEnt(nested(257), pos); }, nullptr, &detail), "Error_parsing_file");
    EXPECT_NE(detail.find("256"), std::string::npos);
    pos = 0;
    // At this depth the bound has to act while reading goes down, so that the result is the
    // ordinary parse error and not an exhausted stack.
    EXPECT_EQ(keyOf([&] { readVirtualEnt(nested(100000), pos); }), "Error_parsing_file");
}

// A random entity tree as the operations nest them, depth up to maxDepth.
VirtualEntPtr randomTree(std::mt19937& rng, int depth, int maxDepth, bool vertexOnly, bool allowEmptyIgno) {
    // At the depth limit 0 is forced, which is a real entity. Of the eight draws two give a
    // composite, so that kind is twice as frequent. With vertexOnly just the parity counts: odd
    // gives a merged vertex, even a real entity.
    const int leaf = depth >= maxDepth ? 0 : static_cast<int>(rng() % 8);
    // The two flags are handed down to all levels below. Under a merged vertex there are then only
    // real entities and merged vertices. At least one member is drawn, so no kind is built empty.
    auto members = [&](bool vtx, bool emptyIgno) {
        VirtualEntList m;
        const int n = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < n; ++k) m.push_back(randomTree(rng, depth + 1, maxDepth, vtx, emptyIgno));
        return m;
    };
    auto dirs = [&](std::size_t n) {
        std::vector<int> d(n);
        for (int& x : d) x = rng() % 2 ? 1 : -1;
        return d;
    };
    switch (vertexOnly ? (leaf % 2 ? 1 : 0) : leaf) {
    case 1:
        return mvtx(members(true, false));
    case 2: {
        auto m = members(false, allowEmptyIgno);
        return medg(m, dirs(m.size()));
    }
    case 3:
    case 4: {
        auto m = members(false, allowEmptyIgno);
        return comp(m, dirs(m.size()));
    }
    case 5: {
        auto k = std::make_shared<MeshKeepEnt>(randomTree(rng, depth + 1, maxDepth, false, allowEmptyIgno));
        k->directions[0] = rng() % 2 ? 1 : -1;
        return k;
    }
    case 6:
        // Passing false keeps ignored entities without a wrapped entity out of the whole subtree,
        // not just out of the next level.
        return coll(randomTree(rng, depth + 1, maxDepth, false, false));
    case 7:
        if (allowEmptyIgno && rng() % 3 == 0) return igno();
        return igno(randomTree(rng, depth + 1, maxDepth, false, allowEmptyIgno));
    default:
        // The range is -1 to 1998. -1 is included because renumbering and updates leave it behind
        // as the number of an entity that is gone, and it has to survive writing and reading.
        return R(static_cast<int>(rng() % 2000) - 1);
    }
}

TEST(VirtualEntText, RandomTreesRoundTrip) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        // The depth limit runs through 1 to 8 over the trials, so shallow and deep trees are both
        // drawn.
        const auto e = randomTree(rng, 0, 1 + trial % 8, false, true);
        // Marks are not part of the text. They are all set in the source so that the check on the
        // tree read back shows that it starts unmarked.
        forEachReal(e, [](RealEnt& r) { r.visited = true; });
        const std::string t = text(*e);
        std::size_t pos = 0;
        const auto back = readVirtualEnt(t, pos);
        EXPECT_EQ(text(*back), t);
        // Reading normally ends at t.size(). If the tree is the empty ignored entity, or ignored
        // entities around it, pos stops one earlier on the final blank, which is why one is added.
        EXPECT_GE(pos + 1, t.size());
        forEachReal(back, [](RealEnt& r) { EXPECT_FALSE(r.visited); });
        EXPECT_EQ(back->getNumAllRealEnt(true), e->getNumAllRealEnt(true));
        EXPECT_EQ(allOf(*back, true), allOf(*e, true));
    }
}

} // namespace
