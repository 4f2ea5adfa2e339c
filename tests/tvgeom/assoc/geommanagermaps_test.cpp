// Tests of the geometry manager's entity maps: parent maps, the raw entity map against a dense
// brute force, kept features, the traversal state, the index fallback, the object mappings and
// the entity maps between two Boolean versions of a union.
#include "geommanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "assoctest.h"
#include "box.h"
#include "geom3.h"
#include "geom3real.h"
#include "managerfixtures.h"
#include "versionfixtures.h"

namespace {

using assoctest::expectKey;
using managertest::ID;
using managertest::IDList;
using managertest::Node;
using qngeom::GeomAssoc;
using PairList = GeomAssoc::PairList;
using qnvec::DVec3;

AssocGraph& graphOf(GeomManager& m) { return GeomManagerTestAccess::graph(m); }

// A boolean matrix, rows by columns.
using Dense = std::vector<std::vector<char>>;

Dense zeros(int m, int n) { return Dense(static_cast<std::size_t>(m), std::vector<char>(static_cast<std::size_t>(n), 0)); }

Dense product(const Dense& a, const Dense& b) {  // a (m x k) times b (k x n)
    const int m = static_cast<int>(a.size());
    const int n = b.empty() ? 0 : static_cast<int>(b[0].size());
    Dense r = zeros(m, n);
    for (int i = 0; i < m; ++i)
        for (std::size_t k = 0; k < b.size(); ++k)
            if (a[i][k])
                for (int j = 0; j < n; ++j) r[i][j] |= b[k][j];
    return r;
}

Dense transposed(const Dense& a, int cols) {
    Dense r = zeros(cols, static_cast<int>(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int j = 0; j < cols; ++j) r[j][i] = a[i][j];
    return r;
}

void unite(Dense& a, const Dense& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a[i].size(); ++j) a[i][j] |= b[i][j];
}

// A graph of random diagonal maps kept twice: in a manager and densely, one matrix per
// dimension from the parent's entities (columns) to the child's (rows); the top dimension
// counts the exterior as entity 0, which maps to the exterior.
class DenseGraph {
public:
    struct Object {
        IDList parents;
        std::vector<int> counts;           // with the exterior at the top
        std::vector<std::vector<Dense>> steps;  // per parent, per dimension
    };

    DenseGraph(GeomManager& m, unsigned seed) : m_(m), rng_(seed) {}

    void add(const ID& id, const IDList& parents, std::vector<int> counts) {
        Object o{parents, counts, {}};
        o.counts.back() += 1;
        std::vector<AssocHistory::Entry> entries;
        for (std::size_t i = 0; i < parents.size(); ++i) {
            const Object& p = objects_.at(parents[i]);
            std::vector<PairList> pairs(counts.size());
            std::vector<Dense> step;
            for (std::size_t d = 0; d < counts.size(); ++d) {
                const bool top = d + 1 == counts.size();
                Dense s = zeros(o.counts[d], p.counts[d]);
                for (int out = 0; out < o.counts[d]; ++out) {
                    if (top && out == 0) {
                        s[0][0] = 1;
                        continue;
                    }
                    const int links = std::uniform_int_distribution<int>(0, 2)(rng_);
                    for (int l = 0; l < links && p.counts[d] > (top ? 1 : 0); ++l)
                        s[out][std::uniform_int_distribution<int>(top ? 1 : 0, p.counts[d] - 1)(rng_)] = 1;
                }
                for (int out = 0; out < o.counts[d]; ++out)
                    for (int in = 0; in < p.counts[d]; ++in)
                        if (s[out][in]) pairs[d].emplace_back(in, out);
                step.push_back(std::move(s));
            }
            std::vector<const PairList*> ptrs;
            for (const PairList& pl : pairs) ptrs.push_back(&pl);
            entries.emplace_back(static_cast<int>(i), std::make_shared<GeomAssoc>(ptrs, p.counts, o.counts));
            o.steps.push_back(std::move(step));
        }
        m_.addAssocObject(id, entries.empty() ? nullptr : std::make_shared<AssocHistory>(entries), parents, 1, counts);
        objects_[id] = std::move(o);
    }

    // Per first-list object, per second-list object: the related entities per dimension as the
    // raw entity map defines them, computed from the dense maps (no kept features, no blocking);
    // pairs that relate nothing are absent.
    std::map<std::pair<int, int>, std::vector<Dense>> related(const IDList& first, const IDList& second) const {
        std::set<ID> firstSide;
        std::vector<ID> todo(first.begin(), first.end());
        while (!todo.empty()) {
            ID id = todo.back();
            todo.pop_back();
            if (!firstSide.insert(id).second) continue;
            for (const ID& p : objects_.at(id).parents) todo.push_back(p);
        }
        std::set<ID> meeting;
        std::set<ID> seen;
        todo.assign(second.begin(), second.end());
        while (!todo.empty()) {
            ID id = todo.back();
            todo.pop_back();
            if (!seen.insert(id).second) continue;
            if (firstSide.count(id)) {
                meeting.insert(id);
                continue;
            }
            for (const ID& p : objects_.at(id).parents) todo.push_back(p);
        }
        std::map<std::pair<int, int>, std::vector<Dense>> out;
        for (const ID& mp : meeting) {
            std::map<ID, std::pair<bool, std::vector<Dense>>> memo;
            std::vector<std::pair<int, std::vector<Dense>>> a, b;
            for (std::size_t i = 0; i < first.size(); ++i)
                if (auto r = fromMeeting(first[i], mp, meeting, memo); r.first) a.emplace_back(static_cast<int>(i), r.second);
            for (std::size_t j = 0; j < second.size(); ++j)
                if (auto r = fromMeeting(second[j], mp, meeting, memo); r.first) b.emplace_back(static_cast<int>(j), r.second);
            const bool blocked = a.size() >= 3 && b.size() >= 3;
            for (const auto& [i, ma] : a)
                for (const auto& [j, mb] : b) {
                    std::vector<Dense> rel;
                    const std::size_t top = ma.size() - 1;
                    bool empty = true;
                    for (std::size_t d = 0; d <= top; ++d) {
                        Dense x = ma[d], y = mb[d];
                        if (blocked && d == top) {
                            std::fill(x[0].begin(), x[0].end(), 0);
                            std::fill(y[0].begin(), y[0].end(), 0);
                        }
                        const int cols = objects_.at(mp).counts[d];
                        rel.push_back(product(x, transposed(y, cols)));
                        for (std::size_t r = 0; r < rel[d].size(); ++r)
                            for (std::size_t c = 0; c < rel[d][r].size(); ++c)
                                if (rel[d][r][c] && (d < top || (r > 0 && c > 0))) empty = false;
                    }
                    if (empty) continue;
                    auto [it, fresh] = out.emplace(std::make_pair(i, j), rel);
                    if (!fresh)
                        for (std::size_t d = 0; d <= top; ++d) unite(it->second[d], rel[d]);
                }
        }
        return out;
    }

private:
    // Whether id has a record from the meeting point, and its map.
    std::pair<bool, std::vector<Dense>> fromMeeting(const ID& id, const ID& mp, const std::set<ID>& meeting,
                                                    std::map<ID, std::pair<bool, std::vector<Dense>>>& memo) const {
        if (auto it = memo.find(id); it != memo.end()) return it->second;
        const Object& o = objects_.at(id);
        std::pair<bool, std::vector<Dense>> r{false, {}};
        if (id == mp) {
            r.first = true;
            for (int c : o.counts) {
                Dense e = zeros(c, c);
                for (int k = 0; k < c; ++k) e[k][k] = 1;
                r.second.push_back(e);
            }
        } else if (!meeting.count(id)) {
            for (std::size_t i = 0; i < o.parents.size(); ++i) {
                const auto p = fromMeeting(o.parents[i], mp, meeting, memo);
                if (!p.first) continue;
                if (!r.first) {
                    r.first = true;
                    for (std::size_t d = 0; d < o.counts.size(); ++d)
                        r.second.push_back(zeros(o.counts[d], static_cast<int>(p.second[d][0].size())));
                }
                for (std::size_t d = 0; d < o.counts.size(); ++d) unite(r.second[d], product(o.steps[i][d], p.second[d]));
            }
        }
        return memo[id] = r;
    }

    GeomManager& m_;
    std::mt19937 rng_;
    std::map<ID, Object> objects_;
};

// The scenario of the manager fixtures with random maps, and a fan of one input under four
// copies and their four rebuilds.
void scenarioAndFan(DenseGraph& g) {
    for (const Node& n : managertest::scenario()) g.add(n.id, n.parents, n.counts);
    g.add({10}, {}, {5, 6, 3});
    for (int k = 1; k <= 4; ++k) {
        g.add({10 + k}, {{10}}, {4 + k, 6, 2});
        g.add({20 + k}, {{10}}, {5, 5 + k, 3});
    }
    g.add({30}, {{11}, {22}}, {6, 6, 2});
}


// The entries of a sparse map as (row, column, value) in column order.
std::vector<std::tuple<int, int, int>> entries(const Sparse& s) {
    std::vector<std::tuple<int, int, int>> out;
    const std::uint64_t* cp = s.getColPtr();
    const int* row = s.getRow();
    const double* val = s.getDoubleVal();
    for (int j = 0; j < s.getN(); ++j)
        for (std::uint64_t k = cp[j]; k < cp[j + 1]; ++k) out.emplace_back(row[k], j, static_cast<int>(val[k]));
    return out;
}

TEST(GeomManagerEntityMapsParents, CopiesTheStoredMapsPerParent) {
    GeomManager m;
    managertest::build(m, {{{1}, {}, {2, 1, 1}}, {{2}, {}, {3, 2, 1}}, {{3}, {{1}, {2}}, {3, 2, 1}}});
    IDList parents{{9}};
    std::vector<Sparse> maps(5);
    m.getParentMaps({3}, 1, parents, maps);
    EXPECT_EQ(parents, (IDList{{1}, {2}}));
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].getM(), 2);
    EXPECT_EQ(maps[0].getN(), 1);
    EXPECT_EQ(entries(maps[0]), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
    EXPECT_EQ(entries(maps[1]), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 1, 1}}));
    // A copy: changing it leaves the stored map alone.
    maps[1].scale(-1);
    m.getParentMaps({3}, 2, 2, parents, maps);
    EXPECT_EQ(maps[0].getM(), 2);  // the exterior counts at the top
    m.getParentMaps({3}, 1, parents, maps);
    EXPECT_EQ(entries(maps[1]), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 1, 1}}));

    // A root: no parents, no maps.
    m.getParentMaps({1}, 0, parents, maps);
    EXPECT_TRUE(parents.empty());
    EXPECT_TRUE(maps.empty());
    // Unknown and removed IDs clear the parents only; a negative dimension fills the parents only.
    maps.assign(3, Sparse(1, 1));
    m.getParentMaps({7}, 0, parents, maps);
    EXPECT_TRUE(parents.empty());
    EXPECT_EQ(maps.size(), 3u);
    m.getParentMaps({3}, -1, 0, parents, maps);
    EXPECT_EQ(parents.size(), 2u);
    EXPECT_EQ(maps.size(), 3u);
    m.removeAssoc({3});
    m.getParentMaps({3}, 0, parents, maps);
    EXPECT_TRUE(parents.empty());
    EXPECT_EQ(maps.size(), 3u);
    // A dimension pair outside the stored maps is the manager's assertion.
    expectKey("Tavrel_assertion_failure", "geommanager", [&] {
        GeomManager k;
        managertest::build(k, {{{1}, {}, {2, 1, 1}}, {{2}, {{1}}, {2, 1, 1}}});
        k.getParentMaps({2}, 3, parents, maps);
    });
}

// The raw entity map read through mapObjectsToEntities and mapEntities against the dense
// computation, for list pairs whose runs take the pairwise and the blocked form.
TEST(GeomManagerEntityMapsRaw, MatchesDenseBruteForce) {
    const std::vector<std::pair<IDList, IDList>> cases = {
        {{{2, 1}}, {{2}}},                                  // meeting at the root
        {{{2, 1}, {3, 1}}, {{2}, {3}}},                     // one source is itself a meeting point
        {{{2}}, {{2, 1}}},                                  // the other way round
        {{{3, 1}, {2, 1}}, {{1}}},                          // the source is the meeting point
        {{{21}, {22}, {23}, {24}}, {{11}, {12}, {13}, {14}}},  // one run of four by four: blocked
        {{{21}}, {{11}, {12}, {13}, {14}}},                 // one by four: pairwise
        {{{21}, {22}, {30}}, {{11}, {12}, {14}}},           // three by three, one target with two parents
        {{{30}}, {{21}, {22}, {23}}},
        {{{2}}, {{21}}},                                    // no common ancestor
    };
    for (unsigned seed : {1u, 2u, 3u}) {
        GeomManager m;
        DenseGraph g(m, seed);
        scenarioAndFan(g);
        for (const auto& [targets, sources] : cases) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", targets " << managertest::text(targets[0])
                                              << ", sources " << managertest::text(sources[0]));
            const auto expected = g.related(targets, sources);
            const int top = static_cast<int>(m.getNEntities(targets[0]).size()) - 1;
            qnvec::Vector<IDList> reached;
            m.mapObjectsToEntities(sources, top, {}, targets, reached);
            ASSERT_EQ(reached.size(), targets.size());
            for (std::size_t k = 0; k < targets.size(); ++k)
                for (int d = 0; d <= top; ++d) {
                    std::set<int> rows;
                    for (const auto& [pair, rel] : expected)
                        if (pair.first == static_cast<int>(k))
                            for (std::size_t r = 0; r < rel[d].size(); ++r)
                                if (std::count(rel[d][r].begin(), rel[d][r].end(), 1) && !(d == top && r == 0))
                                    rows.insert(static_cast<int>(r));
                    EXPECT_EQ(reached[k][d], ID(rows.begin(), rows.end())) << "target " << k << ", dimension " << d;
                }
            // mapEntities of every other entity of each source, in each dimension.
            for (int d = 0; d <= top; ++d) {
                IDList lists;
                for (const ID& s : sources) {
                    const int n = m.getNEntities(s)[d] + (d == top ? 1 : 0);
                    ID list;
                    for (int e = static_cast<int>(s[0]) % 2; e < n; e += 2) list.push_back(e);
                    lists.push_back(list);
                }
                IDList mapped;
                m.mapEntities(sources, lists, d, {}, targets, mapped);
                for (std::size_t k = 0; k < targets.size(); ++k) {
                    std::set<int> rows;
                    for (const auto& [pair, rel] : expected) {
                        if (pair.first != static_cast<int>(k)) continue;
                        for (int e : lists[pair.second])
                            for (std::size_t r = 0; r < rel[d].size(); ++r)
                                if (rel[d][r][e] && !(d == top && r == 0)) rows.insert(static_cast<int>(r));
                    }
                    EXPECT_EQ(mapped[k], ID(rows.begin(), rows.end())) << "target " << k << ", dimension " << d;
                }
            }
        }
    }
}

// The traversal counter and the scratch fields after each kind of computation.
TEST(GeomManagerEntityMapsState, CounterCachesAndEmptyIds) {
    GeomManager m;
    DenseGraph g(m, 7);
    scenarioAndFan(g);
    AssocGraph& graph = graphOf(m);
    auto noCaches = [&] {
        for (auto item : graph.objects)
            if (item.value()) {
                EXPECT_EQ(item.value()->ancestorCache, nullptr) << managertest::text(item.key());
            }
    };
    qnvec::Vector<IDList> reached;
    std::uint32_t before = graph.stamp;
    m.mapObjectsToEntities({{2}}, 2, {}, {{2, 1}}, reached);
    EXPECT_EQ(graph.stamp, before + 8);
    noCaches();
    before = graph.stamp;
    m.mapObjectsToEntities({{2}}, 2, {}, {{21}}, reached);  // no common ancestor
    EXPECT_EQ(graph.stamp, before + 4);
    EXPECT_TRUE(reached[0][0].empty());
    qnvec::Vector<int> listed;
    before = graph.stamp;
    m.mapObjects({{2}}, {}, {{2, 1}}, listed, false);
    EXPECT_EQ(graph.stamp, before + 11);
    noCaches();

    // An empty ID in either list touches nothing.
    std::map<ID, int> stamps;
    for (auto item : graph.objects)
        if (item.value()) stamps[item.key()] = item.value()->stamp;
    before = graph.stamp;
    m.mapObjectsToEntities({{2}, {}}, 2, {}, {{2, 1}}, reached);
    m.mapObjects({{2}}, {}, {{}, {2, 1}}, listed, false);
    EXPECT_EQ(graph.stamp, before);
    EXPECT_TRUE(listed.empty());
    for (auto item : graph.objects)
        if (item.value()) {
            EXPECT_EQ(item.value()->stamp, stamps[item.key()]);
        }

    // Unknown IDs are the manager's assertion, and leave no cache behind.
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.mapObjectsToEntities({{99}}, 2, {}, {{2}}, reached); });
    expectKey("Tavrel_assertion_failure", "geommanager",
              [&] { m.mapObjectsToEntities({{2}}, 2, {{99}}, {{2, 1}}, reached); });
    noCaches();
}

// ------------------------------------------------------------------------------------------
// Kept features, blocking, self meeting points

// Sources {5, 0, 1} and {5, 0, 3} and targets {5, 0, v} are copies of one feature under a root,
// each step the identity; source 1 passes its vertex 0 on, source 3 its vertex 1.
TEST(GeomManagerEntityMapsKept, TargetsRelateToTheCopyOfTheirInstance) {
    for (const int keep : {5, 1}) {
        SCOPED_TRACE(keep);
        GeomManager m;
        const std::vector<int> counts{2, 1, 1};
        m.addAssocObject({1}, nullptr, {}, 0, counts);
        const auto step = std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false));
        for (int v : {1, 3, 2, 0}) m.addAssocObject({5, 0, v}, step, {{1}}, keep, counts);
        IDList out;
        m.mapEntities({{5, 0, 1}, {5, 0, 3}}, {{0}, {1}}, 0, {}, {{5, 0, 2}, {5, 0, 0}}, out);
        if (keep == 5)
            // Instance 2 takes copy 1 (the largest not above it), 0 the smallest.
            EXPECT_EQ(out, (IDList{{0}, {0}}));
        else
            EXPECT_EQ(out, (IDList{{0, 1}, {0, 1}}));
        // A source that is a target too is its own meeting point and reaches itself only.
        m.mapEntities({{5, 0, 1}, {5, 0, 3}}, {{0}, {1}}, 0, {}, {{5, 0, 3}}, out);
        EXPECT_EQ(out, (IDList{{1}}));
    }
}

TEST(GeomManagerEntityMapsKept, BlockedObjectsAndSelfMeetingPoints) {
    GeomManager m;
    versiontest::build(m, versiontest::scenario());
    IDList out;
    const IDList all{{0, 1, 2, 3}};
    m.mapEntities({{2}}, all, 0, {}, {{2, 1}}, out);
    EXPECT_EQ(out, (IDList{{0, 1, 2, 3}}));
    // B lies on the only path from A to A'.
    m.mapEntities({{2}}, all, 0, {{3}}, {{2, 1}}, out);
    EXPECT_EQ(out, (IDList{{}}));
    // A blocked meeting point still relates.
    m.mapEntities({{3}}, all, 0, {{3}}, {{2, 1}}, out);
    EXPECT_EQ(out, (IDList{{0, 1, 2, 3}}));
    // An object in both lists is its own meeting point: each entity to itself.
    qnvec::Vector<IDList> reached;
    m.mapObjectsToEntities({{3, 1}}, 2, {}, {{3, 1}}, reached);
    EXPECT_EQ(reached[0], (IDList{{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6}, {1, 2}}));
    m.mapEntities({{3, 1}}, {{1, 2}}, 2, {}, {{3, 1}}, out);
    EXPECT_EQ(out, (IDList{{1, 2}}));
    m.mapEntities({{3, 1}}, {{0}}, 2, {}, {{3, 1}}, out);
    EXPECT_EQ(out, (IDList{{}}));  // the exterior is never reported

    // Parallel lists of other lengths, negative and too large entities are refused.
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.mapEntities({{2}}, {}, 0, {}, {{2, 1}}, out); });
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.mapEntities({{2}}, {{-1}}, 0, {}, {{2, 1}}, out); });
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.mapEntities({{2}}, {{5}}, 0, {}, {{2, 1}}, out); });
    qnvec::Vector<int> matched;
    expectKey("Tavrel_assertion_failure", "geommanager",
              [&] { m.mapIndividualObjects({{2}}, {{2, 1}}, {}, matched); });
}

// ------------------------------------------------------------------------------------------
// Entity index maps

TEST(GeomManagerEntityMapsIndex, FallbackTable) {
    const auto one = versiontest::block(DVec3(0, 0, 0), DVec3(1, 1, 1));  // 8, 12, 6, 1
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {3, 14, 9, 2});
    m.addAssocObject({2}, nullptr, {}, 0, {8, 12, 6, 1});
    IDList maps;
    // An empty to ID: by index up to the smaller counts, the one common domain included.
    m.calcEntityMaps({1}, {}, nullptr, one, maps);
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_EQ(maps[0], (ID{0, 1, 2}));
    EXPECT_EQ(maps[1], (ID{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -1}));
    EXPECT_EQ(maps[2], (ID{0, 1, 2, 3, 4, 5, -1, -1, -1}));
    EXPECT_EQ(maps[3], (ID{0, 1, -1}));
    // An empty from ID reads the from geometry; one domain on each side maps domain 1 too.
    m.calcEntityMaps({}, {2}, one, one, maps);
    EXPECT_EQ(maps[3], (ID{0, 1}));
    EXPECT_EQ(maps[0], (ID{0, 1, 2, 3, 4, 5, 6, 7}));
    // Without a to geometry only the exterior maps.
    m.calcEntityMaps({}, {2}, one, nullptr, maps);
    EXPECT_EQ(maps[0], ID(8, -1));
    EXPECT_EQ(maps[3], (ID{0, -1}));
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.calcEntityMaps({}, {2}, nullptr, one, maps); });
    // No common ancestor: all unmapped, the exterior to the exterior.
    m.calcEntityMaps({1}, {2}, nullptr, nullptr, maps);
    EXPECT_EQ(maps[1], ID(14, -1));
    EXPECT_EQ(maps[3], (ID{0, -1, -1}));

    // calcEntityMapsNoDomain: an unknown to ID leaves every entity unmapped.
    m.calcEntityMapsNoDomain({1}, {7}, maps);
    EXPECT_EQ(maps, (IDList{ID(3, -1), ID(14, -1), ID(9, -1)}));
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.calcEntityMapsNoDomain({7}, {1}, maps); });
}

// A chain of identity steps maps end to end as the identity, without deep recursion.
TEST(GeomManagerEntityMapsIndex, LongChainOfIdentities) {
    GeomManager m;
    const int n = 100000;
    versiontest::buildChain(m, n, {3, 2, 1});
    IDList maps;
    m.calcEntityMaps({n - 1}, {0}, nullptr, nullptr, maps);
    EXPECT_EQ(maps, (IDList{{0, 1, 2}, {0, 1}, {0, 1}}));
    m.calcEntityMapsNoDomain({0}, {n - 1}, maps);
    EXPECT_EQ(maps, (IDList{{0, 1, 2}, {0, 1}}));
}

// Identity steps before and after a reversing permutation, and a permutation right below the
// meeting point: every step composed (or passed through) as the product gives it.
TEST(GeomManagerEntityMapsIndex, IdentitiesAroundPermutations) {
    GeomManager m;
    const std::vector<int> counts{3, 2, 1};
    auto perm = std::make_shared<GeomAssoc>(2);
    perm->setAssocMapFromLabels(0, {2, ~0, 1}, 3);  // output o from input labels[o], reversed when negative
    perm->setAssocMapFromLabels(1, {1, 0}, 2);
    perm->setAssocMapFromLabels(2, {0, 1}, 2);
    auto scaled = std::make_shared<GeomAssoc>(*perm);
    scaled->getAssocMapRef(0).scale(2);  // not signs: its composition signs it
    m.addAssocObject({1}, nullptr, {}, 0, counts);
    m.addAssocObject({2}, std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false)), {{1}}, 0, counts);
    m.addAssocObject({3}, std::make_shared<AssocHistory>(perm), {{2}}, 0, counts);
    m.addAssocObject({4}, std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false)), {{3}}, 0, counts);
    m.addAssocObject({5}, std::make_shared<AssocHistory>(scaled), {{1}}, 0, counts);
    IDList maps;
    for (const ID& to : IDList{{1}, {2}}) {
        m.calcEntityMaps({4}, to, nullptr, nullptr, maps);
        EXPECT_EQ(maps, (IDList{{2, 0, 1}, {1, 0}, {0, 1}}));
    }
    m.calcEntityMaps({1}, {4}, nullptr, nullptr, maps);
    EXPECT_EQ(maps, (IDList{{1, 2, 0}, {1, 0}, {0, 1}}));
    m.calcEntityMaps({5}, {4}, nullptr, nullptr, maps);
    EXPECT_EQ(maps, (IDList{{0, 1, 2}, {0, 1}, {0, 1}}));
    IDList reached;
    m.mapEntities({{5}}, {{0, 2}}, 0, {}, {{4}, {2}}, reached);
    EXPECT_EQ(reached, (IDList{{0, 2}, {1, 2}}));
}

// ------------------------------------------------------------------------------------------
// Objects

TEST(GeomManagerEntityMapsObjects, MapObjectsStrictAndDerivedOnly) {
    GeomManager m;
    // R (4 vertices) with child P that keeps vertices 0 and 1 only, Q a full copy, S with parents
    // R and a fresh root F.
    m.addAssocObject({1}, nullptr, {}, 0, {4, 0, 0});
    m.addAssocObject({9}, nullptr, {}, 0, {4, 0, 0});
    auto keep = std::make_shared<GeomAssoc>(2);
    keep->setAssocMap(0, {0, 1, -1, -1}, 2);
    keep->getAssocMapRef(1).zeros(0, 0, 0, false);
    keep->getAssocMapRef(2).eye(1);
    m.addAssocObject({2}, std::make_shared<AssocHistory>(keep), {{1}}, 0, {2, 0, 0});
    m.addAssocObject({3}, std::make_shared<AssocHistory>(GeomAssoc::createIdentity({4, 0, 0}, false)), {{1}}, 0,
                     {4, 0, 0});
    m.addAssocObject({4}, managertest::genHistory({{4, 0, 0}, {4, 0, 0}}, {6, 0, 0}), {{1}, {9}}, 0, {6, 0, 0});
    m.addAssocObject({5}, nullptr, {}, 0, {1, 0, 0});
    qnvec::Vector<int> out;
    const IDList targets{{2}, {3}, {4}, {5}, {1}};
    m.mapObjects({{1}}, {}, targets, out, true);
    // {4}: vertices 4 and 5 stem from F only; {5} is unrelated.
    EXPECT_EQ(out, (qnvec::Vector<int>{0, 1, 4}));
    m.mapObjects({{1}}, {}, targets, out, false);
    EXPECT_EQ(out, (qnvec::Vector<int>{0, 1, 2, 4}));
    // Derived only: every path of {6} ends in a source, and it is listed though none of its
    // edges (its top entities) is reached; strictly it is not.
    m.addAssocObject({11}, nullptr, {}, 0, {2, 1, 0});
    auto part = std::make_shared<GeomAssoc>(2);
    part->setAssocMap(0, {0, -1}, 2);
    part->setAssocMap(1, {-1}, 1);
    part->getAssocMapRef(2).eye(1);
    m.addAssocObject({6}, std::make_shared<AssocHistory>(part), {{11}}, 0, {2, 1, 0});
    m.mapObjects({{11}}, {}, {{6}}, out, false);
    EXPECT_EQ(out, (qnvec::Vector<int>{0}));
    m.mapObjects({{11}}, {}, {{6}}, out, true);
    EXPECT_TRUE(out.empty());
    m.mapObjects({{11}}, {}, {{6}, {3}}, out, false);  // {3} is related to none of them
    EXPECT_EQ(out, (qnvec::Vector<int>{0}));
}

TEST(GeomManagerEntityMapsObjects, MapIndividualObjects) {
    GeomManager m;
    versiontest::build(m, versiontest::fan());
    qnvec::Vector<int> out;
    // Every rebuild relates to every copy: the hint wins, else the first free pair.
    m.mapIndividualObjects({{11}, {12}, {13}}, {{21}, {22}, {23}, {24}}, {2, -1, 7, 0}, out);
    EXPECT_EQ(out, (qnvec::Vector<int>{3, 1, 0}));
    // The same first element of the ID is preferred over the order of the pairs.
    versiontest::build(m, {{{21, 5}, {{10}}, {8, 12, 1}}});
    m.mapIndividualObjects({{11}, {21}}, {{21, 5}}, {-1}, out);
    EXPECT_EQ(out, (qnvec::Vector<int>{-1, 0}));
    // No from object is matched twice; unrelated to objects stay unmatched.
    GeomManager k;
    versiontest::build(k, versiontest::scenario());
    k.mapIndividualObjects({{2}}, {{2, 1}, {3, 1}}, {-1, -1}, out);
    EXPECT_EQ(out, (qnvec::Vector<int>{0}));
}

// ------------------------------------------------------------------------------------------
// Two Boolean versions of a union

struct Coords {
    explicit Coords(const Geom& g) { g.getVtxCoord(xyz); }
    DVec3 at(int v) const { return DVec3(xyz(0, v), xyz(1, v), xyz(2, v)); }
    Array<double, 2> xyz;
};

bool near(const DVec3& a, const DVec3& b, double tol) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

// The lower and upper corners of a face's box.
std::pair<DVec3, DVec3> faceBox(const Geom& g, int f) {
    const auto box = dynamic_cast<const Geom3&>(g).getFacBox(f);
    return {DVec3(box->getMinCoord(0), box->getMinCoord(1), box->getMinCoord(2)),
            DVec3(box->getMaxCoord(0), box->getMaxCoord(1), box->getMaxCoord(2))};
}

std::pair<DVec3, DVec3> domainBox(const Geom& g, int d) {
    Array<double, 2> lo, hi;
    g.getSubMinMaxCoord(d, lo, hi, GeomMesh::BOX0);
    return {DVec3(lo(0, 0), lo(1, 0), lo(2, 0)), DVec3(hi(0, 0), hi(1, 0), hi(2, 0))};
}

// The faces whose box is flat at value v of axis a.
std::vector<int> facesInPlane(const Geom& g, int a, double v, double tol) {
    std::vector<int> out;
    for (int f = 0; f < g.getNumEnt(2); ++f) {
        const auto [lo, hi] = faceBox(g, f);
        const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
        if (std::abs(l[a] - v) <= tol && std::abs(h[a] - v) <= tol) out.push_back(f);
    }
    return out;
}

TEST(GeomManagerEntityMapsBoolean, UnchangedEntitiesMapByGeometry) {
    auto v = versiontest::booleanVersions();
    const Geom& u1 = *v->u1;
    const Geom& u2 = *v->u2;
    ASSERT_EQ(u1.getNumEnt(3), 3);
    ASSERT_EQ(u2.getNumEnt(3), 3);
    const double tol = 1e-9 * std::max(u1.getGScale(GeomMesh::BOX0), 1.0);
    IDList maps;
    v->manager.calcEntityMaps({3}, {5}, v->u1, v->u2, maps);
    ASSERT_EQ(maps.size(), 4u);

    // (1) The corners of A outside B, the edges between them and A's faces at 0.
    const Coords c1(u1), c2(u2);
    auto vertexAt = [](const Geom& g, const Coords& c, const DVec3& p, double t) {
        std::vector<int> hits;
        for (int k = 0; k < g.getNumEnt(0); ++k)
            if (near(c.at(k), p, t)) hits.push_back(k);
        return hits;
    };
    std::vector<DVec3> corners;
    for (int k = 0; k < 8; ++k)
        if (k != 7) corners.emplace_back(2.0 * (k & 1), 2.0 * ((k >> 1) & 1), 2.0 * ((k >> 2) & 1));
    for (const DVec3& p : corners) {
        const auto from = vertexAt(u1, c1, p, tol);
        const auto to = vertexAt(u2, c2, p, tol);
        ASSERT_EQ(from.size(), 1u);
        ASSERT_EQ(to.size(), 1u);
        EXPECT_EQ(maps[0][from[0]], to[0]) << p.x << " " << p.y << " " << p.z;
    }
    Array<int, 2> ev1, ev2;
    u1.getEdgVtx(ev1);
    u2.getEdgVtx(ev2);
    auto isCorner = [&](const DVec3& p) {
        return std::any_of(corners.begin(), corners.end(), [&](const DVec3& q) { return near(p, q, tol); });
    };
    int edges = 0;
    for (int e = 0; e < u1.getNumEnt(1); ++e) {
        const DVec3 a = c1.at(ev1(0, e)), b = c1.at(ev1(1, e));
        if (!isCorner(a) || !isCorner(b)) continue;
        ++edges;
        const int t = maps[1][e];
        ASSERT_GE(t, 0);
        const DVec3 ta = c2.at(ev2(0, t)), tb = c2.at(ev2(1, t));
        EXPECT_TRUE((near(a, ta, tol) && near(b, tb, tol)) || (near(a, tb, tol) && near(b, ta, tol))) << "edge " << e;
    }
    EXPECT_EQ(edges, 9);
    for (int axis = 0; axis < 3; ++axis) {
        const auto f1 = facesInPlane(u1, axis, 0, tol);
        const auto f2 = facesInPlane(u2, axis, 0, tol);
        ASSERT_EQ(f1.size(), 1u);
        ASSERT_EQ(f2.size(), 1u);
        EXPECT_EQ(maps[2][f1[0]], f2[0]);
        // (2) Faces in A's other planes go to a face in the same plane or nowhere.
        for (int f : facesInPlane(u1, axis, 2, tol)) {
            const int t = maps[2][f];
            if (t < 0) continue;
            const auto same = facesInPlane(u2, axis, 2, tol);
            EXPECT_TRUE(std::count(same.begin(), same.end(), t)) << "face " << f;
        }
    }

    // (3) The domain at x = 0 and the intersection domain.
    Array<int, 2> ud1, ud2;
    u1.getUpDownExt(ud1);
    u2.getUpDownExt(ud2);
    const int x0a = facesInPlane(u1, 0, 0, tol)[0], x0b = facesInPlane(u2, 0, 0, tol)[0];
    const int d1 = std::max(ud1(0, x0a), ud1(1, x0a)), d2 = std::max(ud2(0, x0b), ud2(1, x0b));
    const int voids = u1.getNumFiniteVoids();
    EXPECT_EQ(maps[3][voids + d1], d2);
    int inner1 = -1, inner2 = -1;
    for (int d = 1; d <= 3; ++d) {
        if (near(domainBox(u1, d).first, DVec3(1, 1, 1), tol) && near(domainBox(u1, d).second, DVec3(2, 2, 2), tol))
            inner1 = d;
        if (near(domainBox(u2, d).first, DVec3(1.25, 1.25, 1.25), tol) &&
            near(domainBox(u2, d).second, DVec3(2, 2, 2), tol))
            inner2 = d;
    }
    ASSERT_GT(inner1, 0);
    ASSERT_GT(inner2, 0);
    EXPECT_EQ(maps[3][voids + inner1], inner2);

    // Selections of U1's faces at 0 land on U2's.
    ID sel1, sel2;
    for (int axis = 0; axis < 3; ++axis) {
        sel1.push_back(facesInPlane(u1, axis, 0, tol)[0]);
        sel2.push_back(facesInPlane(u2, axis, 0, tol)[0]);
    }
    std::sort(sel2.begin(), sel2.end());
    IDList out;
    v->manager.mapEntities({{3}}, {sel1}, 2, {}, {{5}}, out);
    EXPECT_EQ(out, (IDList{sel2}));
}

// The block pairs of the fixtures: the union's history relates each input's faces to its own.
TEST(GeomManagerEntityMapsBoolean, BlockPairsRelateTheirInputs) {
    for (const bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping);
        auto p = versiontest::blockPair(overlapping);
        const auto& first = dynamic_cast<const Geom3Real&>(*p->first);
        EXPECT_FALSE(first.getRenderingMeshCache().empty());
        IDList parents;
        std::vector<Sparse> maps;
        p->manager.getParentMaps({3}, 2, parents, maps);
        EXPECT_EQ(parents, (IDList{{1}, {2}}));
        ASSERT_EQ(maps.size(), 2u);
        EXPECT_EQ(maps[0].getN(), 6);
        EXPECT_EQ(maps[0].getM(), p->united->getNumEnt(2));
        qnvec::Vector<IDList> reached;
        p->manager.mapObjectsToEntities({{1}}, 3, {}, {{3}}, reached);
        // The disjoint union keeps the six faces of the first block; the overlap splits three.
        EXPECT_EQ(reached[0][2].size(), overlapping ? 9u : 6u);
    }
}

}  // namespace
