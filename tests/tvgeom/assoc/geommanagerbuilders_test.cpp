// Tests of the geometry manager's builders for histories, references, explicit pairs,
// embeddings and subsequences, imports (partitioned and rebuilt), CAD imports through a CAD
// double, CAD links and rebuilt 1-D intervals against a brute force.
#include "geommanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assoctest.h"
#include "caddoubles.h"
#include "geom1part.h"
#include "managerfixtures.h"
#include "versionfixtures.h"

namespace {

using assoctest::expectKey;
using managertest::ID;
using managertest::IDList;
using qngeom::GeomAssoc;
using PairList = GeomAssoc::PairList;
using qnvec::DVec3;
using GeomList = GeomManager::GeomList;

AssocGraph& graphOf(GeomManager& m) { return GeomManagerTestAccess::graph(m); }

// A 1-D interval geometry on the coordinates: n vertices, n - 1 intervals (type 1, or no type
// below two vertices).
std::shared_ptr<Geom1Part> line(const std::vector<double>& x) {
    return std::make_shared<Geom1Part>(x.size() >= 2 ? 1 : -1, x.data(), static_cast<int>(x.size()), 1e-10);
}

// The stored (row, column) pairs of a map with value +1, sorted.
std::vector<std::pair<int, int>> entriesOf(const Sparse& s) {
    std::vector<std::pair<int, int>> out;
    const std::uint64_t* cp = s.getColPtr();
    const int* row = s.getRow();
    const double* val = s.getDoubleVal();
    for (int j = 0; j < s.getN(); ++j)
        for (std::uint64_t k = cp[j]; k < cp[j + 1]; ++k) {
            EXPECT_EQ(val[k], 1.0) << "entry " << row[k] << ", " << j;
            out.emplace_back(row[k], j);
        }
    std::sort(out.begin(), out.end());
    return out;
}

// Pairs (output, input) of map (d, d) of history entry e of id's object.
std::vector<std::pair<int, int>> mapOf(GeomManager& m, const ID& id, int e, int d) {
    return entriesOf(m.getAssocObject(id).history->getParentMap(e)->getAssocMapRef(d));
}

// ------------------------------------------------------------------------------------------
// Histories and references

TEST(GeomManagerBuilders, AddAssocFollowsTheGeometriesHistories) {
    auto g = line({0, 1, 2});  // counts [3, 2]
    // Entry 0 from input 1, entry 1 from input 0 (counts [2, 1]).
    g->setAssocHistory(std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{
        {1, GeomAssoc::createGenIdentity({2, 1}, {3, 2})}, {0, GeomAssoc::createGenIdentity({2, 1}, {3, 2})}}));
    auto plain = line({0, 5});

    struct Case {
        const char* what;
        IDList inputs;
        GeomList geoms;
        IDList parents;
    };
    const std::vector<Case> cases = {
        {"no inputs: a root despite the history", {}, {g}, {}},
        {"parents at the history's indices", {{1}, {2}}, {g}, {{2}, {1}}},
        {"no history: a root", {{1}, {2}}, {plain}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, {2, 1});
        m.addAssocObject({2}, nullptr, {}, 0, {2, 1});
        m.addAssoc(c.geoms, {{7}}, c.inputs, 3);
        const AssocObject& o = m.getAssocObject({7});
        EXPECT_EQ(o.parents, c.parents);
        EXPECT_EQ(o.history != nullptr, !c.parents.empty());
        EXPECT_EQ(o.keepInfo, 3);
        EXPECT_EQ(o.entityCounts, (std::vector<int>{static_cast<int>(c.geoms[0]->getNumEnt(0)), c.geoms[0]->getNumEnt(1)}));
        for (const ID& p : c.parents) EXPECT_EQ(m.getAssocObject(p).refCount, 2);
    }

    // An existing ID only gains a reference; an unknown parent becomes a placeholder with the
    // map's input counts; more geometries than outputs are allowed.
    GeomManager m;
    m.addAssocObject({7}, nullptr, {}, 0, {1, 0});
    m.addAssoc({g, plain}, {{7}, {8}}, {{1}, {2}}, 0);
    EXPECT_EQ(m.getAssocObject({7}).refCount, 2);
    EXPECT_TRUE(m.getAssocObject({7}).parents.empty());
    EXPECT_EQ(m.getAssocObject({8}).entityCounts, (std::vector<int>{2, 1}));
    EXPECT_FALSE(graphOf(m).findLive({1}));  // {8} has no history, so no placeholders
    m.addAssoc({g}, {{9}}, {{1}, {2}}, 0);
    EXPECT_EQ(m.getAssocObject({1}).entityCounts, (std::vector<int>{2, 1}));
    EXPECT_EQ(m.getAssocObject({2}).refCount, 1);

    // Fewer geometries than outputs, or a null one: refused before anything is added.
    const auto before = m.calculateCheckSum();
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.addAssoc({g}, {{20}, {21}}, {}, 0); });
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.addAssoc({g, nullptr}, {{20}, {21}}, {}, 0); });
    EXPECT_EQ(m.calculateCheckSum(), before);
}

TEST(GeomManagerBuilders, ReferencesFollowTheSigns) {
    GeomManager m;
    for (int k = 1; k <= 5; ++k) m.addAssocObject({k}, nullptr, {}, 0, {1, 0});
    m.addAssocRef(ID{1});
    m.addAssocRef(IDList{{2}, {3}, {2}});
    EXPECT_EQ(m.getAssocObject({1}).refCount, 2);
    EXPECT_EQ(m.getAssocObject({2}).refCount, 3);
    EXPECT_EQ(m.getAssocObject({3}).refCount, 2);

    // Signs other than 1 and -1 do nothing; the shorter list bounds the loop both ways.
    m.addRemoveRefs({{1}, {2}, {3}, {4}, {5}}, {-1, 1, 0, 2});
    EXPECT_EQ(m.getAssocObject({1}).refCount, 1);
    EXPECT_EQ(m.getAssocObject({2}).refCount, 4);
    EXPECT_EQ(m.getAssocObject({3}).refCount, 2);
    EXPECT_EQ(m.getAssocObject({4}).refCount, 1);
    m.addRemoveRefs({{4}, {5}}, {-1, 1, 1, 1, -1});
    EXPECT_FALSE(graphOf(m).findLive({4}));
    EXPECT_EQ(m.getAssocObject({5}).refCount, 2);
    // Releasing a removed ID is ignored, adding to it is the manager's assertion.
    m.addRemoveRefs({{4}}, {-1});
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.addAssocRef(ID{4}); });
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.addRemoveRefs({{9}}, {1}); });
}

// The builders change the graph only through the recorded primitives: stepping back a version
// undoes each of them whole.
TEST(GeomManagerBuilders, VersionsUndoAndRedoEveryBuilder) {
    auto g = line({0, 1, 2});
    auto rebuilt = line({0, 0.5, 1, 2});
    GeomManager m;
    m.addAssoc({g}, {{1}}, {}, 0);
    m.createNewVersion(1);
    const auto atStart = m.calculateCheckSum();
    m.addImportAssoc({g}, {{2}}, {{1}});
    m.addExplicitAssoc(*g, {{0, 0}, {0, 0, 1, 2}}, {3}, {2});
    m.addIntervalAssoc(*rebuilt, *g, {4}, {3});
    m.addRemoveRefs({{1}, {2}}, {1, -1});
    m.addAssocRef(IDList{{4}});
    const auto atEnd = m.calculateCheckSum();
    ASSERT_NE(atEnd, atStart);
    m.setVersion(0);
    EXPECT_EQ(m.calculateCheckSum(), atStart);
    EXPECT_EQ(m.getNAssocObjects(), 1);
    m.setVersion(1);
    EXPECT_EQ(m.calculateCheckSum(), atEnd);
    EXPECT_EQ(m.getAssocObject({4}).parents, (IDList{{3}}));
}

// ------------------------------------------------------------------------------------------
// Explicit pairs

TEST(GeomManagerBuilders, ExplicitPairsMakeTheParentMap) {
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {3, 2});
    auto g = line({0, 1, 2, 3});  // counts [4, 3]
    // Output vertex 3 stays unpaired; the exterior 0 pairs with interval 0, parent interval 2
    // goes to intervals 1 and 3.
    m.addExplicitAssoc(*g, {{0, 0, 1, 1, 2, 2}, {0, 0, 2, 1, 2, 3}}, {2}, {1});
    const AssocObject& o = m.getAssocObject({2});
    EXPECT_EQ(o.parents, (IDList{{1}}));
    EXPECT_EQ(o.entityCounts, (std::vector<int>{4, 3}));
    EXPECT_EQ(mapOf(m, {2}, 0, 0), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(mapOf(m, {2}, 0, 1), (std::vector<std::pair<int, int>>{{0, 0}, {1, 2}, {3, 2}}));
    const Sparse& top = o.history->getParentMap(0)->getAssocMapRef(1);
    EXPECT_EQ(top.getM(), 4);
    EXPECT_EQ(top.getN(), 3);
    EXPECT_EQ(m.getAssocObject({1}).refCount, 2);

    // One list only: the vertex dimension is the top one and its index 0 the exterior.
    m.addExplicitAssoc(*g, {{0, 0, 2, 4}}, {3}, {1});
    EXPECT_EQ(mapOf(m, {3}, 0, 0), (std::vector<std::pair<int, int>>{{0, 0}, {4, 2}}));
    EXPECT_EQ(m.getAssocObject({3}).entityCounts, (std::vector<int>{4, 3}));

    struct Refusal {
        const char* what;
        IDList pairs;
    };
    const std::vector<Refusal> refusals = {
        {"no list", {}},
        {"more lists than dimensions", {{}, {}, {}}},
        {"odd length", {{0, 0, 1}}},
        {"parent entity past the counts", {{4, 0}}},
        {"entity past the counts", {{0, 4}, {}}},
        {"negative entity", {{0, -1}}},
        {"top: parent entity past the exterior and intervals", {{}, {3, 0}}},
    };
    const auto before = m.calculateCheckSum();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        expectKey("Internal_geometry_error", "geommanager", [&] { m.addExplicitAssoc(*g, r.pairs, {9}, {1}); });
    }
    // A parent with fewer counts than lists, and an unknown parent.
    m.addAssocObject({5}, nullptr, {}, 0, {3});
    expectKey("Internal_geometry_error", "geommanager", [&] { m.addExplicitAssoc(*g, {{}, {}}, {9}, {5}); });
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.addExplicitAssoc(*g, {{}}, {9}, {8}); });
    EXPECT_FALSE(graphOf(m).findLive({9}));
    m.removeAssoc({5});
    EXPECT_EQ(m.calculateCheckSum(), before);
}

// ------------------------------------------------------------------------------------------
// Embeddings and subsequences

// A boolean matrix, rows by columns, and its product.
using Dense = std::vector<std::vector<char>>;

Dense denseOf(const Sparse& s) {
    Dense d(static_cast<std::size_t>(s.getM()), std::vector<char>(static_cast<std::size_t>(s.getN()), 0));
    for (const auto& [r, c] : entriesOf(s)) d[r][c] = 1;
    return d;
}

Dense product(const Dense& a, const Dense& b) {
    Dense r(a.size(), std::vector<char>(b.empty() ? 0 : b[0].size(), 0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < b.size(); ++k)
            if (a[i][k])
                for (std::size_t j = 0; j < b[k].size(); ++j) r[i][j] |= b[k][j];
    return r;
}

std::vector<std::pair<int, int>> pairsOf(const Dense& d) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i < d.size(); ++i)
        for (std::size_t j = 0; j < d[i].size(); ++j)
            if (d[i][j]) out.emplace_back(static_cast<int>(i), static_cast<int>(j));
    return out;
}

// A random history from parents of the given counts to counts (1-D, the exterior at the top
// mapped to itself).
std::shared_ptr<AssocHistory> randomHistory(std::mt19937& rng, const std::vector<std::vector<int>>& parentCounts,
                                            const std::vector<int>& counts) {
    std::vector<AssocHistory::Entry> entries;
    for (std::size_t p = 0; p < parentCounts.size(); ++p) {
        std::vector<int> nIn = parentCounts[p], nOut = counts;
        nIn.back() += 1;
        nOut.back() += 1;
        std::vector<PairList> pairs(counts.size());
        for (std::size_t d = 0; d < counts.size(); ++d) {
            const bool top = d + 1 == counts.size();
            if (top) pairs[d].emplace_back(0, 0);
            for (int o = top ? 1 : 0; o < nOut[d]; ++o)
                for (int i = top ? 1 : 0; i < nIn[d]; ++i)
                    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) pairs[d].emplace_back(i, o);
        }
        std::vector<const PairList*> ptrs;
        for (const PairList& pl : pairs) ptrs.push_back(&pl);
        entries.emplace_back(static_cast<int>(p), std::make_shared<GeomAssoc>(ptrs, nIn, nOut));
    }
    return std::make_shared<AssocHistory>(entries);
}

TEST(GeomManagerBuildersSubsequence, MapsEqualTheDenseProductsOfTheSubsequencesHistories) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // The subsequence: inputs S1, S2; T from both; outputs U from T and V from S1.
        GeomManager sub;
        const std::vector<int> c1{3, 2}, c2{4, 3}, cT{5, 4}, cU{3, 2}, cV{2, 1};
        sub.addAssocObject({1}, nullptr, {}, 0, c1);
        sub.addAssocObject({2}, nullptr, {}, 0, c2);
        const auto hT = randomHistory(rng, {c1, c2}, cT);
        const auto hU = randomHistory(rng, {cT}, cU);
        const auto hV = randomHistory(rng, {c1}, cV);
        sub.addAssocObject({3}, hT, {{1}, {2}}, 0, cT);
        sub.addAssocObject({4}, hU, {{3}}, 0, cU);
        sub.addAssocObject({5}, hV, {{1}}, 0, cV);
        sub.addAssocRef(IDList{{4}, {5}});

        // Per dimension, the relation from input k (columns) to output (rows) along every path.
        auto step = [](const std::shared_ptr<AssocHistory>& h, int e, int d) {
            return denseOf(h->getParentMap(e)->getAssocMapRef(d));
        };
        std::map<std::pair<int, int>, std::vector<Dense>> expected;  // (output, input)
        for (int d = 0; d < 2; ++d) {
            expected[{0, 0}].push_back(product(step(hU, 0, d), step(hT, 0, d)));
            expected[{0, 1}].push_back(product(step(hU, 0, d), step(hT, 1, d)));
            expected[{1, 0}].push_back(step(hV, 0, d));
        }

        GeomManager m;
        m.addAssocObject({10}, nullptr, {}, 0, c1);
        m.addAssocObject({20}, nullptr, {}, 0, c2);
        const GeomList outGeoms{line({0, 1, 2}), line({0, 1})};
        m.addSubsequenceAssoc(outGeoms, {nullptr, nullptr}, {{30}, {40}}, {{10}, {20}}, sub, {{4}, {5}}, {{1}, {2}});
        const std::vector<ID> outputs{{30}, {40}}, inputs{{10}, {20}};
        for (int i = 0; i < 2; ++i) {
            const AssocObject& o = m.getAssocObject(outputs[static_cast<std::size_t>(i)]);
            EXPECT_EQ(o.entityCounts, i == 0 ? cU : cV);
            IDList parents;
            for (int k = 0; k < 2; ++k) {
                auto it = expected.find({i, k});
                if (it == expected.end()) continue;
                bool any = false;
                for (int d = 0; d < 2; ++d)
                    for (const auto& [r, c] : pairsOf(it->second[static_cast<std::size_t>(d)]))
                        if (d == 0 || (r > 0 && c > 0)) any = true;
                if (!any) continue;
                const int e = static_cast<int>(parents.size());
                parents.push_back(inputs[static_cast<std::size_t>(k)]);
                for (int d = 0; d < 2; ++d) {
                    SCOPED_TRACE(::testing::Message() << "output " << i << ", input " << k << ", dimension " << d);
                    auto want = pairsOf(it->second[static_cast<std::size_t>(d)]);
                    auto got = mapOf(m, outputs[static_cast<std::size_t>(i)], e, d);
                    if (d == 1) {  // the exterior pair is left aside
                        std::erase(want, std::make_pair(0, 0));
                        std::erase(got, std::make_pair(0, 0));
                    }
                    EXPECT_EQ(got, want);
                }
            }
            EXPECT_EQ(o.parents, parents);
        }
    }
}

TEST(GeomManagerBuildersSubsequence, NeverMakesAnObjectItsOwnParentAndChecksLengths) {
    GeomManager sub;
    sub.addAssocObject({1}, nullptr, {}, 0, {2, 1});
    sub.addAssocObject({2}, std::make_shared<AssocHistory>(GeomAssoc::createIdentity({2, 1}, false)), {{1}}, 0, {2, 1});
    GeomManager m;
    m.addAssocObject({10}, nullptr, {}, 0, {2, 1});
    const GeomList out{line({0, 1})};
    // Output ID equal to the input ID it would map from: no parent.
    m.addSubsequenceAssoc(out, {nullptr}, {{10}}, {{10}}, sub, {{2}}, {{1}});
    EXPECT_EQ(m.getAssocObject({10}).refCount, 2);
    m.addSubsequenceAssoc(out, {nullptr}, {{11}}, {{10}}, sub, {{2}}, {{1}});
    EXPECT_EQ(m.getAssocObject({11}).parents, (IDList{{10}}));
    // With the input geometry given the map is refined (one entry per mapped entity).
    m.addSubsequenceAssoc(out, {line({0, 1})}, {{12}}, {{10}}, sub, {{2}}, {{1}});
    EXPECT_EQ(mapOf(m, {12}, 0, 0), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));

    const auto before = m.calculateCheckSum();
    for (auto call : std::vector<std::function<void()>>{
             [&] { m.addSubsequenceAssoc({}, {nullptr}, {{13}}, {{10}}, sub, {{2}}, {{1}}); },
             [&] { m.addSubsequenceAssoc(out, {nullptr}, {{13}}, {{10}}, sub, {}, {{1}}); },
             [&] { m.addSubsequenceAssoc(out, {}, {{13}}, {{10}}, sub, {{2}}, {{1}}); },
         })
        expectKey("Tavrel_assertion_failure", "geommanager", call);
    EXPECT_EQ(m.calculateCheckSum(), before);
}

TEST(GeomManagerBuildersEmbed, EmbedsTheReferenceMapsOneDimensionUp) {
    // The reference R and the input I made from it (a 2-D triangle), the parent P standing for
    // R in the embedding.
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {3, 3, 1});
    m.addAssocObject({2}, std::make_shared<AssocHistory>(GeomAssoc::createGenIdentity({3, 3, 1}, {3, 3, 1})), {{1}},
                     0, {3, 3, 1});
    m.addAssocObject({5}, nullptr, {}, 0, {3, 3, 1});
    m.addEmbedAssoc({{6}}, {{2}}, {{5}}, {{1}}, {nullptr}, {});
    const AssocObject& o = m.getAssocObject({6});
    EXPECT_EQ(o.parents, (IDList{{5}}));
    EXPECT_EQ(o.entityCounts, (std::vector<int>{3, 3, 1, 0}));
    const auto& map = o.history->getParentMap(0);
    EXPECT_EQ(map->getSdim(), 3);
    EXPECT_EQ(mapOf(m, {6}, 0, 1), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    // The domain becomes a face: no exterior index in that dimension.
    EXPECT_EQ(mapOf(m, {6}, 0, 2), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(map->getAssocMapRef(2).getM(), 1);

    // A parent equal to the output is skipped; null parent geometries stand for none.
    m.addEmbedAssoc({{5}}, {{2}}, {{5}}, {{1}}, {nullptr}, {nullptr});
    EXPECT_EQ(m.getAssocObject({5}).refCount, 3);
    EXPECT_TRUE(m.getAssocObject({5}).parents.empty());

    const auto before = m.calculateCheckSum();
    for (auto call : std::vector<std::function<void()>>{
             [&] { m.addEmbedAssoc({{7}}, {}, {{5}}, {{1}}, {nullptr}, {}); },
             [&] { m.addEmbedAssoc({{7}}, {{2}}, {{5}}, {{1}}, {}, {}); },
             [&] { m.addEmbedAssoc({{7}}, {{2}}, {}, {{1}}, {nullptr}, {}); },
             [&] { m.addEmbedAssoc({{7}}, {{2}}, {{5}}, {{1}}, {nullptr}, {nullptr, nullptr}); },
         })
        expectKey("Tavrel_assertion_failure", "geommanager", call);
    EXPECT_EQ(m.calculateCheckSum(), before);
}

// ------------------------------------------------------------------------------------------
// Imports, partitions and rebuilds

using versiontest::block;
using versiontest::unionOf;

struct Box {
    DVec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    void add(const DVec3& p) {
        lo = DVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = DVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    void add(const Box& b) {
        add(b.lo);
        add(b.hi);
    }
    bool near(const Box& b) const {
        return (lo - b.lo).norm() < 1e-9 && (hi - b.hi).norm() < 1e-9;
    }
};

const qntavrel::Tavrel3Part& tablePart(const std::shared_ptr<Geom>& g) {
    return dynamic_cast<const qntavrel::Tavrel3Part&>(*g);
}

// The box of a face's boundary vertices.
Box faceBox(const std::shared_ptr<Geom>& g, int f) {
    const auto& t = tablePart(g).table();
    Box b;
    for (const auto& [e, value] : t.faces[static_cast<std::size_t>(f)].edges) {
        const auto& edge = t.edges[static_cast<std::size_t>(e)];
        if (edge.start >= 0) b.add(t.vertices[static_cast<std::size_t>(edge.start)].point);
        if (edge.end >= 0) b.add(t.vertices[static_cast<std::size_t>(edge.end)].point);
    }
    return b;
}

// The box of the faces bounding a domain.
Box domainBox(const std::shared_ptr<Geom>& g, int domain) {
    const auto& t = tablePart(g).table();
    Box b;
    for (std::size_t f = 0; f < t.faces.size(); ++f)
        if (t.faces[f].up == domain || t.faces[f].down == domain) b.add(faceBox(g, static_cast<int>(f)));
    return b;
}

ID facesAtX0(const std::shared_ptr<Geom>& g) {
    ID out;
    for (int f = 0; f < g->getNumEnt(2); ++f) {
        const Box b = faceBox(g, f);
        if (std::abs(b.lo.x) < 1e-12 && std::abs(b.hi.x) < 1e-12) out.push_back(f);
    }
    return out;
}

TEST(GeomManagerBuildersImport, SelectionsFollowAnImportThroughPartitionAndRebuild) {
    auto a = block(DVec3(0, 0, 0), DVec3(2, 2, 2));
    auto b = block(DVec3(1, 1, 1), DVec3(3, 3, 3));
    GeomManager m;
    m.addImportAssoc({a}, {{1}}, {});  // no previous: a root
    m.addAssoc({b}, {{2}}, {}, 0);
    EXPECT_FALSE(m.getAssocObject({1}).history);
    auto u1 = unionOf({a, b});
    m.addAssoc({u1}, {{3}}, {{1}, {2}}, 0);

    // The same block imported again: an identity link to the first import.
    auto a2 = block(DVec3(0, 0, 0), DVec3(2, 2, 2));
    m.addImportAssoc({a2}, {{11}}, {{1}});
    EXPECT_EQ(m.getAssocObject({11}).parents, (IDList{{1}}));
    EXPECT_EQ(m.getAssocObject({11}).entityCounts, m.getAssocObject({1}).entityCounts);
    auto b2 = block(DVec3(1.25, 1.25, 1.25), DVec3(3.25, 3.25, 3.25));
    m.addAssoc({b2}, {{12}}, {}, 0);
    auto u2 = unionOf({a2, b2});
    m.addAssoc({u2}, {{13}}, {{11}, {12}}, 0);

    const ID faces = facesAtX0(u1);
    ASSERT_FALSE(faces.empty());
    IDList mapped;
    m.mapEntities({{3}}, {faces}, 2, {}, {{13}}, mapped);
    ASSERT_EQ(mapped.size(), 1u);
    Box from, to;
    for (int f : faces) from.add(faceBox(u1, f));
    for (int f : mapped[0]) to.add(faceBox(u2, f));
    EXPECT_EQ(mapped[0].size(), faces.size());
    EXPECT_TRUE(from.near(to));
    // The domain bounded by x = 0.
    const int domain = tablePart(u1).table().faces[static_cast<std::size_t>(faces[0])].down > 0
                           ? tablePart(u1).table().faces[static_cast<std::size_t>(faces[0])].down
                           : tablePart(u1).table().faces[static_cast<std::size_t>(faces[0])].up;
    // Both domains of the rebuild from the block are reached; the one-to-one entity map picks
    // the one with the same box.
    m.mapEntities({{3}}, {{domain}}, 3, {}, {{13}}, mapped);
    EXPECT_EQ(mapped[0].size(), 2u);
    IDList maps;
    m.calcEntityMaps({3}, {13}, u1, u2, maps);
    ASSERT_EQ(maps.size(), 4u);
    const int image = maps[3][static_cast<std::size_t>(domain)];
    ASSERT_GT(image, 0);
    EXPECT_TRUE(domainBox(u1, domain).near(domainBox(u2, image)));

    // A re-import with other counts: every new object a root, nothing mapped.
    auto c = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2));
    m.addImportAssoc({a2, c}, {{21}, {22}}, {{1}, {2}});
    EXPECT_FALSE(m.getAssocObject({21}).history);
    EXPECT_FALSE(m.getAssocObject({22}).history);
    auto u3 = unionOf({a2, b2});
    m.addAssoc({u3}, {{23}}, {{21}, {12}}, 0);
    m.mapEntities({{3}}, {faces}, 2, {}, {{23}}, mapped);
    EXPECT_TRUE(mapped[0].empty());
    // Lists of another length, or a removed previous object, fall back to roots too.
    m.addImportAssoc({a2}, {{31}}, {{1}, {2}});
    EXPECT_FALSE(m.getAssocObject({31}).history);
    m.addImportAssoc({a2}, {{32}}, {{99}});
    EXPECT_FALSE(m.getAssocObject({32}).history);
}

// ------------------------------------------------------------------------------------------
// CAD import

class GeomManagerBuildersCadImport : public ::testing::Test {
protected:
    void TearDown() override { cadtest::FakeCad::clear(); }
};

TEST_F(GeomManagerBuildersCadImport, ScriptedHistoriesGiveTheirParents) {
    auto fake = cadtest::FakeCad::install();
    auto g1 = line({0, 1, 2}), g2 = line({0, 1});
    auto p1 = line({0, 1}), p2 = line({0, 1, 2});
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {2, 1});
    m.addAssocObject({2}, nullptr, {}, 0, {3, 2});
    // Geometry 0 from previous 1, geometry 1 from both.
    auto h0 = std::make_shared<AssocHistory>(
        std::vector<AssocHistory::Entry>{{1, GeomAssoc::createGenIdentity({3, 2}, {3, 2})}});
    auto h1 = std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{
        {0, GeomAssoc::createGenIdentity({2, 1}, {2, 1})}, {1, GeomAssoc::createGenIdentity({3, 2}, {2, 1})}});
    fake->script.push_back({h0, h1});
    m.addCADImportAssoc({g1, g2}, {p1, p2}, {{11}, {12}}, {{1}, {2}});
    EXPECT_EQ(m.getAssocObject({11}).parents, (IDList{{2}}));
    EXPECT_EQ(m.getAssocObject({12}).parents, (IDList{{1}, {2}}));
    EXPECT_EQ(m.getAssocObject({11}).entityCounts, (std::vector<int>{3, 2}));
    EXPECT_EQ(m.getAssocObject({2}).refCount, 3);
    ASSERT_EQ(fake->calls.size(), 1u);
    const auto& call = fake->calls[0];
    EXPECT_EQ(call.inputs, (GeomList{g1, g2}));
    EXPECT_EQ(call.outputs, (GeomList{p1, p2}));
    EXPECT_EQ(call.first, (std::vector<qnvec::Vector<int>>{{11}, {12}}));
    EXPECT_EQ(call.second, (std::vector<qnvec::Vector<int>>{{1}, {2}}));

    // The kernel breaking its contract: refused before anything is added.
    const auto before = m.calculateCheckSum();
    fake->script.push_back({h0});
    fake->script.push_back({h0, nullptr});
    for (int k = 0; k < 2; ++k)
        expectKey("Tavrel_assertion_failure", "geommanager",
                  [&] { m.addCADImportAssoc({g1, g2}, {p1, p2}, {{21}, {22}}, {{1}, {2}}); });
    // Fewer outputs than geometries, before the kernel is asked.
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.addCADImportAssoc({g1, g2}, {}, {{21}}, {}); });
    EXPECT_EQ(fake->calls.size(), 3u);
    EXPECT_EQ(m.calculateCheckSum(), before);
}

TEST_F(GeomManagerBuildersCadImport, WithoutHistoriesItIsAnImport) {
    auto fake = cadtest::FakeCad::install();
    initializeTavrelGeom();
    auto a = block(DVec3(0, 0, 0), DVec3(1, 1, 1)), c = block(DVec3(0, 0, 0), DVec3(2, 1, 1));
    auto cyl = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2));
    for (const GeomList& geoms : {GeomList{a, c}, GeomList{a, cyl}}) {
        GeomManager viaCad, viaImport;
        for (GeomManager* m : {&viaCad, &viaImport}) {
            m->addAssoc({a, c}, {{1}, {2}}, {}, 0);
        }
        viaCad.addCADImportAssoc(geoms, {a, c}, {{11}, {12}}, {{1}, {2}});
        viaImport.addImportAssoc(geoms, {{11}, {12}}, {{1}, {2}});
        EXPECT_EQ(viaCad.calculateCheckSum(), viaImport.calculateCheckSum());
        EXPECT_EQ(viaCad.getAssocObject({12}).parents, viaImport.getAssocObject({12}).parents);
    }
}

TEST_F(GeomManagerBuildersCadImport, WithoutACadKernelNothingIsAdded) {
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {2, 1});
    const auto before = m.calculateCheckSum();
    expectKey("Internal_geometry_error", "icadgeomutil",
              [&] { m.addCADImportAssoc({line({0, 1})}, {}, {{11}}, {{1}}); });
    EXPECT_EQ(m.calculateCheckSum(), before);
}

// ------------------------------------------------------------------------------------------
// CAD links

std::vector<std::vector<int>> blockIds(int base) {
    std::vector<std::vector<int>> ids(3);
    for (int v = 0; v < 8; ++v) ids[0].push_back(base + v);
    for (int e = 0; e < 12; ++e) ids[1].push_back(base + 100 + e);
    for (int f = 0; f < 6; ++f) ids[2].push_back(base + 200 + f);
    return ids;
}

std::shared_ptr<qntavrel::Tavrel3Part> cadBlock(const std::u16string& body, const std::vector<std::vector<int>>& ids,
                                                double size = 1) {
    initializeTavrelGeom();
    auto p = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(size, 1, 1)));
    p->setCadData(body, ids);
    return p;
}

TEST(GeomManagerBuildersCadLink, TagsBodyIdsAndTheIndexRule) {
    // Inputs: 0 tag "a" body B1, 1 tag "b" body B7, 2 tag "b" body B8, 3 tag "c" sharing IDs.
    auto in0 = cadBlock(u"B1", blockIds(0)), in1 = cadBlock(u"B7", blockIds(1000)),
         in2 = cadBlock(u"B8", blockIds(2000)), in3 = cadBlock(u"B3", blockIds(3000));
    const GeomList inGeoms{in0, in1, in2, in3};
    const IDList inputs{{1}, {2}, {3}, {4}};
    const std::vector<std::string> inTags{"a", "b", "b", "c"};
    GeomManager m;
    for (std::size_t k = 0; k < inputs.size(); ++k) m.addAssoc({inGeoms[k]}, {inputs[k]}, {}, 0);

    struct Case {
        const char* what;
        std::shared_ptr<Geom> out;
        std::string tag;
        unsigned char byBody;
        IDList parents;
        int index;
    };
    std::vector<std::vector<int>> some = blockIds(3000);
    some[0][0] = 77;  // one vertex new
    const std::vector<Case> cases = {
        {"a tag without inputs: no inputs, index -1", cadBlock(u"B1", blockIds(0)), "z", 0, {}, -1},
        {"by body ID: the match", cadBlock(u"B8", blockIds(9000)), "b", 1, {{3}}, 2},
        {"by link: one parent", cadBlock(u"B0", some), "c", 0, {{4}}, 3},
        {"by link: no parent, the one input of the tag", cadBlock(u"B0", blockIds(5000)), "a", 0, {}, 0},
        {"by link: no parent among two inputs", cadBlock(u"B0", blockIds(5000)), "b", 0, {}, -1},
        {"by body ID without inputs: by link", cadBlock(u"B1", blockIds(0)), "z", 1, {}, -1},
    };
    int next = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ID out{next++};
        qnvec::Vector<int> indices{5, 5, 5};
        m.addCADLinkAssoc({c.out}, inGeoms, {out}, inputs, {c.tag}, inTags, {c.byBody}, indices, false);
        EXPECT_EQ(indices, qnvec::Vector<int>{c.index});
        const AssocObject& o = m.getAssocObject(out);
        EXPECT_EQ(o.parents, c.parents);
        EXPECT_EQ(o.entityCounts, (std::vector<int>{8, 12, 6, 1}));
        if (c.byBody && !c.parents.empty()) {
            for (int d = 0; d < 3; ++d) {
                std::vector<std::pair<int, int>> identity;
                for (int k = 0; k < o.entityCounts[static_cast<std::size_t>(d)]; ++k) identity.emplace_back(k, k);
                EXPECT_EQ(mapOf(m, out, 0, d), identity);
            }
        }
    }

    // Outputs sharing a tag are handled together, in order; the indices follow each output.
    qnvec::Vector<int> indices;
    m.addCADLinkAssoc({cadBlock(u"B7", blockIds(0)), cadBlock(u"B0", some), cadBlock(u"B8", blockIds(0))}, inGeoms,
                      {{30}, {31}, {32}}, inputs, {"b", "c", "b"}, inTags, {1, 0, 1}, indices, false);
    EXPECT_EQ(indices, (qnvec::Vector<int>{1, 3, 2}));
    EXPECT_EQ(m.getAssocObject({32}).parents, (IDList{{3}}));

    // An unknown body ID: the key carries it; earlier outputs stay.
    try {
        m.addCADLinkAssoc({cadBlock(u"B8", blockIds(0)), cadBlock(u"B7\u20ac", blockIds(0))}, inGeoms, {{40}, {41}},
                          inputs, {"b", "b"}, inTags, {1, 1}, indices, false);
        ADD_FAILURE() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Unknown body ID: B7?")) << e.toString();
        EXPECT_EQ(e.getFile(0), "geommanager");
    }
    EXPECT_TRUE(graphOf(m).findLive({40}));
    EXPECT_FALSE(graphOf(m).findLive({41}));
    try {
        m.addCADLinkAssoc({cadBlock(u"B7", blockIds(0))}, inGeoms, {{42}}, inputs, {"a"}, inTags, {1}, indices, false);
        ADD_FAILURE() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Unknown body ID: B7")) << e.toString();
    }

    // Lists that do not run parallel are refused first.
    const auto before = m.calculateCheckSum();
    for (auto call : std::vector<std::function<void()>>{
             [&] { m.addCADLinkAssoc({}, inGeoms, {{50}}, inputs, {"a"}, inTags, {0}, indices, false); },
             [&] { m.addCADLinkAssoc({in0}, inGeoms, {{50}}, inputs, {}, inTags, {0}, indices, false); },
             [&] { m.addCADLinkAssoc({in0}, inGeoms, {{50}}, inputs, {"a"}, inTags, {}, indices, false); },
             [&] { m.addCADLinkAssoc({in0}, {in0}, {{50}}, inputs, {"a"}, inTags, {0}, indices, false); },
             [&] { m.addCADLinkAssoc({in0}, inGeoms, {{50}}, inputs, {"a"}, {"a"}, {0}, indices, false); },
         })
        expectKey("Tavrel_assertion_failure", "geommanager", call);
    EXPECT_EQ(m.calculateCheckSum(), before);
    // A geometry of this library has no link association.
    expectKey("Unsupported_operation_on_this_type_of_object", "geom", [&] {
        m.addCADLinkAssoc({line({0, 1})}, inGeoms, {{50}}, inputs, {"a"}, inTags, {0}, indices, false);
    });
}

TEST(GeomManagerBuildersCadLink, LinkMapsPairEqualPersistentIds) {
    // The previous version and its rebuild (same counts, longer): some IDs kept, some new, one
    // repeated.
    const auto prevIds = blockIds(0);
    auto ids = prevIds;
    ids[0][2] = 500;
    ids[0][6] = 1;     // repeats vertex 1's ID
    ids[1][4] = 600;
    ids[2][5] = 202;   // repeats face 2's ID
    auto previous = cadBlock(u"B1", prevIds);
    auto rebuilt = cadBlock(u"B1", ids, 2.0);
    auto other = cadBlock(u"B2", blockIds(7000));
    GeomManager m;
    m.addAssoc({previous, other}, {{1}, {2}}, {}, 0);
    qnvec::Vector<int> indices;
    m.addCADLinkAssoc({rebuilt}, {other, previous}, {{3}}, {{2}, {1}}, {"t"}, {"t", "t"}, {0}, indices, true);
    EXPECT_EQ(indices, qnvec::Vector<int>{1});
    const AssocObject& o = m.getAssocObject({3});
    ASSERT_EQ(o.parents, (IDList{{1}}));
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        std::vector<std::pair<int, int>> want;
        for (std::size_t out = 0; out < ids[d].size(); ++out)
            for (std::size_t in = 0; in < prevIds[d].size(); ++in)
                if (ids[d][out] == prevIds[d][in]) want.emplace_back(static_cast<int>(out), static_cast<int>(in));
        std::sort(want.begin(), want.end());
        EXPECT_EQ(mapOf(m, {3}, 0, d), want);
    }
    EXPECT_EQ(mapOf(m, {3}, 0, 3), (std::vector<std::pair<int, int>>{{0, 0}}));
    // Entity maps: a kept face follows, the new vertex has no origin.
    IDList mapped;
    m.mapEntities({{1}}, {{0}}, 2, {}, {{3}}, mapped);
    EXPECT_EQ(mapped[0], ID{0});
    m.mapEntities({{1}}, {{2}}, 0, {}, {{3}}, mapped);
    EXPECT_TRUE(mapped[0].empty());
}

// ------------------------------------------------------------------------------------------
// Rebuilt intervals

// The pairs of the interval map, brute force: vertices with equal coordinates, intervals (i, k)
// overlapping (max of the lower ends below min of the upper ends), and the exterior.
struct IntervalPairs {
    std::vector<std::pair<int, int>> vertices, intervals;  // (new, old)
};

IntervalPairs bruteForce(const std::vector<double>& old, const std::vector<double>& now) {
    IntervalPairs p;
    for (std::size_t k = 0; k < now.size(); ++k)
        for (std::size_t i = 0; i < old.size(); ++i)
            if (old[i] == now[k]) p.vertices.emplace_back(static_cast<int>(k), static_cast<int>(i));
    p.intervals.emplace_back(0, 0);
    for (std::size_t k = 1; k < now.size(); ++k)
        for (std::size_t i = 1; i < old.size(); ++i)
            if (std::max(old[i - 1], now[k - 1]) < std::min(old[i], now[k]))
                p.intervals.emplace_back(static_cast<int>(k), static_cast<int>(i));
    std::sort(p.vertices.begin(), p.vertices.end());
    std::sort(p.intervals.begin(), p.intervals.end());
    return p;
}

IntervalPairs built(const std::vector<double>& old, const std::vector<double>& now) {
    GeomManager m;
    auto before = line(old), after = line(now);
    // The geometries merge nothing at these spacings.
    EXPECT_EQ(before->getNumEnt(0), static_cast<int>(old.size()));
    EXPECT_EQ(after->getNumEnt(0), static_cast<int>(now.size()));
    m.addAssoc({before}, {{1}}, {}, 0);
    m.addIntervalAssoc(*after, *before, {2}, {1});
    const AssocObject& o = m.getAssocObject({2});
    EXPECT_EQ(o.parents, (IDList{{1}}));
    EXPECT_EQ(o.entityCounts, (std::vector<int>{after->getNumEnt(0), after->getNumEnt(1)}));
    const auto& map = o.history->getParentMap(0);
    EXPECT_EQ(map->getAssocMapRef(1).getM(), after->getNumEnt(1) + 1);
    EXPECT_EQ(map->getAssocMapRef(1).getN(), before->getNumEnt(1) + 1);
    return {mapOf(m, {2}, 0, 0), mapOf(m, {2}, 0, 1)};
}

std::vector<double> randomGrid(std::mt19937& rng, int n, int cells, double origin = 0.0) {
    std::set<int> picked;
    while (static_cast<int>(picked.size()) < n) picked.insert(std::uniform_int_distribution<int>(0, cells)(rng));
    std::vector<double> x;
    for (int c : picked) x.push_back(origin + c * 0.1);
    return x;
}

TEST(GeomManagerBuildersInterval, RebuildsEqualTheBruteForce) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const int nOld = std::uniform_int_distribution<int>(0, 12)(rng);
        int nNew = std::uniform_int_distribution<int>(1, 12)(rng);
        if (nNew == nOld) ++nNew;
        const double origin = round % 2 ? -1.0 : 0.0;
        const auto old = randomGrid(rng, nOld, 30, origin), now = randomGrid(rng, nNew, 30, origin);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << nOld << " -> " << nNew);
        const IntervalPairs want = bruteForce(old, now), got = built(old, now);
        EXPECT_EQ(got.vertices, want.vertices);
        EXPECT_EQ(got.intervals, want.intervals);
    }
}

TEST(GeomManagerBuildersInterval, EdgeCases) {
    using P = std::vector<std::pair<int, int>>;
    // Equal counts: the identity, whatever the coordinates.
    IntervalPairs same = built({0, 1, 2}, {5, 6.5, 9});
    EXPECT_EQ(same.vertices, (P{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(same.intervals, (P{{0, 0}, {1, 1}, {2, 2}}));
    // A single new vertex: only the exterior among the intervals.
    IntervalPairs single = built({0, 1, 2}, {1});
    EXPECT_EQ(single.vertices, (P{{0, 1}}));
    EXPECT_EQ(single.intervals, (P{{0, 0}}));
    // One old vertex at 0: only a new vertex at 0 matches it.
    IntervalPairs zero = built({0}, {-0.5, -1e-6, 0, 1e-6, 1});
    EXPECT_EQ(zero.vertices, (P{{2, 0}}));
    EXPECT_EQ(zero.intervals, (P{{0, 0}}));
    // Old coordinates in [0, 1e-6] against new ones up to 1e3: the scale covers both, so the
    // rebuild is related (the old vertices lie within the tolerance of the new scale).
    IntervalPairs far = built({0, 2.5e-7, 1e-6}, {0, 1e-6, 10, 1e3});
    EXPECT_EQ(far.vertices, (P{{0, 0}, {1, 2}}));
    EXPECT_EQ(far.intervals.front(), std::make_pair(0, 0));
    // No old vertices at all.
    IntervalPairs none = built({}, {0, 1});
    EXPECT_TRUE(none.vertices.empty());
    EXPECT_EQ(none.intervals, (P{{0, 0}}));
    // Geometries that are not 1-D are refused.
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {2, 1});
    auto b = versiontest::block(DVec3(0, 0, 0), DVec3(1, 1, 1));
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.addIntervalAssoc(*b, *line({0, 1}), {2}, {1}); });
}

}  // namespace
