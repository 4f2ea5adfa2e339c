// Tests of the geometry manager's entity maps: parent maps, the raw entity map against a dense
// brute force, kept features, the traversal state, the index fallback, the object mappings and
// the entity maps between two Boolean versions of a union.
#include "geommanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "assoctest.h"
#include "managerfixtures.h"

namespace {

using assoctest::expectKey;
using managertest::ID;
using managertest::IDList;
using managertest::Node;
using qngeom::GeomAssoc;
using PairList = GeomAssoc::PairList;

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

}  // namespace
