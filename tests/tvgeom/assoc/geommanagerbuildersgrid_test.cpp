// Tests of the geometry manager's builders of arrays, extrusion bases, lofts and cross sections:
// rebuilt arrays and cross sections of two Boolean versions followed by geometric identity,
// the alignment of extruded placeholders as a hand table, and the loft's column maps and
// product grid against tables and an enumeration of the grid.
#include "geommanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "assoctest.h"
#include "box.h"
#include "geom2part.h"
#include "geom3.h"
#include "geom3part.h"
#include "managerfixtures.h"
#include "real/modellingfixtures.h"
#include "versionfixtures.h"

// The private helpers of the builders.
struct GeomManagerGridTestAccess {
    static void colRowMap(GeomManager& m, const GeomManager::ID& s, const GeomManager::ID& r, std::vector<int>& c,
                          std::vector<std::vector<int>>& rows, int& p, int& q) {
        m.computeLoftColRowMap(s, r, c, rows, p, q);
    }
    static void setRootHistory(GeomManager& m, const GeomManager::ID& id, const std::shared_ptr<AssocHistory>& h,
                               const GeomManager::IDList& parents) {
        m.setRootHistory(id, h, parents);
    }
};

namespace {

using assoctest::expectKey;
using managertest::ID;
using managertest::IDList;
using qngeom::GeomAssoc;
using qnvec::DVec3;
using Access = GeomManagerGridTestAccess;

AssocGraph& graphOf(GeomManager& m) { return GeomManagerTestAccess::graph(m); }

std::size_t recordsOf(GeomManager& m) {
    const AssocGraph& g = graphOf(m);
    const auto it = g.versions.find(g.currentVersion);
    return it == g.versions.end() ? 0 : it->second.operations.size();
}

// The stored (row, column) positions of a map.
std::set<std::pair<int, int>> positions(const Sparse& s) {
    std::set<std::pair<int, int>> out;
    for (int j = 0; j < s.getN(); ++j)
        for (std::uint64_t k = s.getColPtr()[j]; k < s.getColPtr()[j + 1]; ++k) out.emplace(s.getRow()[k], j);
    return out;
}

// A block whose history is the identity from itself, one parent.
std::shared_ptr<Geom> blockWithHistory() {
    auto g = versiontest::block(DVec3(0, 0, 0), DVec3(1, 1, 1));
    g->setIdentityAssocHistory(false);
    return g;
}

bool near(const DVec3& a, const DVec3& b, double tol) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

std::pair<DVec3, DVec3> faceBox(const Geom& g, int f) {
    const auto box = dynamic_cast<const Geom3&>(g).getFacBox(f);
    return {DVec3(box->getMinCoord(0), box->getMinCoord(1), box->getMinCoord(2)),
            DVec3(box->getMaxCoord(0), box->getMaxCoord(1), box->getMaxCoord(2))};
}

// ------------------------------------------------------------------------------------------
// Arrays

// Copies of a root input with every copy index negative: roots linked to the input only, the
// first copy kept 0 and the others 2, with or without a previous run.
TEST(GeomManagerBuildersArray, NewCopiesAreRootsLinkedToTheirInput) {
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {8, 12, 6, 1});
    m.addAssocObject({2}, nullptr, {}, 0, {8, 12, 6, 1});
    std::vector<std::shared_ptr<Geom>> geoms;
    for (int k = 0; k < 6; ++k) geoms.push_back(blockWithHistory());
    const IDList first{{9, 1, 0}, {9, 1, 1}, {9, 1, 2}, {9, 1, 3}, {9, 1, 4}, {9, 1, 5}};
    m.addArrayAssoc(first, {{1}, {2}}, {}, {}, {-1, -1, -1}, geoms);
    for (std::size_t k = 0; k < first.size(); ++k) {
        SCOPED_TRACE(managertest::text(first[k]));
        const AssocObject& o = m.getAssocObject(first[k]);
        EXPECT_EQ(o.parents, (IDList{{k < 3 ? 1 : 2}}));
        EXPECT_EQ(o.keepInfo, k % 3 == 0 ? 0 : 2);
        EXPECT_EQ(o.entityCounts, (std::vector<int>{8, 12, 6, 1}));
    }
    EXPECT_EQ(m.getAssocObject({1}).refCount, 1 + 3);

    // A second run of one input over the first: the new copies are roots below {1}, and the
    // previous copies, none reused, lose their input links.
    const IDList second{{9, 2, 0}, {9, 2, 1}, {9, 2, 2}};
    geoms.resize(3);
    m.addArrayAssoc(second, {{1}}, first, {{1}, {2}}, {-1, -1, -1}, geoms);
    for (const ID& id : second) EXPECT_EQ(m.getAssocObject(id).parents, (IDList{{1}})) << managertest::text(id);
    for (const ID& id : first) EXPECT_TRUE(m.getAssocObject(id).parents.empty()) << managertest::text(id);
    EXPECT_EQ(m.getAssocObject({1}).refCount, 1 + 3);
    EXPECT_EQ(m.getAssocObject({2}).refCount, 1);
}

// A copy takes its input link when it has no parents or its last parent shares the group
// (element 0) of the first output, whether the copy is new or its ID reused.
TEST(GeomManagerBuildersArray, InputLinkFollowsTheLastParentsGroup) {
    const std::vector<int> counts{8, 12, 6, 1};
    const auto identity = std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false));
    struct Case {
        const char* name;
        ID previous;           // the previous copy of input {1}, below {1}
        ID previousParent;     // and what it hangs below (none when empty)
        ID output;             // the one copy of the rebuild of {1} as {2}
        IDList parents;        // the output's parents afterwards
    };
    const Case cases[] = {
        {"new copy below a previous copy of its group", {20, 1}, {}, {20, 2}, {{20, 1}, {2}}},
        {"new copy below a previous copy of another group", {40, 1}, {}, {20, 2}, {{40, 1}}},
        {"reused copy without parents", {20, 1}, {}, {20, 1}, {{2}}},
        {"reused copy below an object of its group", {20, 1}, {20, 0}, {20, 1}, {{20, 0}, {2}}},
        {"reused copy below an object of another group", {20, 1}, {5}, {20, 1}, {{5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, counts);
        m.addAssocObject({2}, identity, {{1}}, 0, counts);
        if (c.previousParent.empty()) {
            m.addAssocObject(c.previous, nullptr, {}, 0, counts);
        } else {
            m.addAssocObject(c.previousParent, nullptr, {}, 0, counts);
            m.addAssocObject(c.previous, identity, {c.previousParent}, 0, counts);
        }
        m.addArrayAssoc({c.output}, {{2}}, {c.previous}, {{1}}, {0}, {blockWithHistory()});
        EXPECT_EQ(m.getAssocObject(c.output).parents, c.parents);
        const bool linked = std::find(c.parents.begin(), c.parents.end(), ID{2}) != c.parents.end();
        EXPECT_EQ(m.getAssocObject({2}).refCount, linked ? 2 : 1);
    }
}

struct RotatedArray {
    std::unique_ptr<versiontest::BooleanVersions> v;
    std::vector<std::shared_ptr<Geom>> first, second;  // the copies of U1 and of U2
    IDList firstIds{{20, 1, 1}, {20, 1, 2}, {20, 1, 3}, {20, 1, 4}};
    // The first copy's ID is reused.
    IDList secondIds{{20, 1, 1}, {20, 2, 2}, {20, 2, 3}};
};

// n copies of g, copy k rotated by k quarter turns about the z axis through (4, 4, 0).
std::vector<std::shared_ptr<Geom>> rotatedCopies(const Geom& g, int n) {
    std::vector<std::shared_ptr<Geom>> out;
    for (int k = 0; k < n; ++k) {
        auto c = g.duplicate();
        Array<double, 2> point(3, 1), axis(3, 1);
        point(0, 0) = 4;
        point(1, 0) = 4;
        point(2, 0) = 0;
        axis(0, 0) = 0;
        axis(1, 0) = 0;
        axis(2, 0) = 1;
        qnbase::Prop in, out2;
        c->rotate(M_PI / 2 * k, point, axis, in, out2);
        out.push_back(c);
    }
    return out;
}

// Four rotated copies of the first union ([3]) rebuilt as three of the second ([5]).
std::unique_ptr<RotatedArray> rotatedArray(GeomManager** manager) {
    auto a = std::make_unique<RotatedArray>();
    a->v = versiontest::booleanVersions();
    a->first = rotatedCopies(*a->v->u1, 4);
    a->second = rotatedCopies(*a->v->u2, 3);
    GeomManager& m = a->v->manager;
    m.addArrayAssoc(a->firstIds, {{3}}, {}, {}, {-1, -1, -1, -1}, a->first);
    *manager = &m;
    return a;
}

TEST(GeomManagerBuildersArray, RebuildFollowsTheCopiesByGeometry) {
    GeomManager* mp = nullptr;
    auto a = rotatedArray(&mp);
    GeomManager& m = *mp;
    for (const ID& id : a->firstIds) EXPECT_EQ(m.getAssocObject(id).parents, (IDList{{3}}));
    m.addArrayAssoc(a->secondIds, {{5}}, a->firstIds, {{3}}, {0, 1, 2}, a->second);

    // The reused copy keeps its link to the first union; the new ones descend from the previous
    // copies at their index and from the new input; copies 2 to 4 of the first run lost theirs.
    EXPECT_EQ(m.getAssocObject({20, 1, 1}).parents, (IDList{{3}}));
    EXPECT_EQ(m.getAssocObject({20, 1, 1}).refCount, 2);
    EXPECT_EQ(m.getAssocObject({20, 2, 2}).parents, (IDList{{20, 1, 2}, {5}}));
    EXPECT_EQ(m.getAssocObject({20, 2, 3}).parents, (IDList{{20, 1, 3}, {5}}));
    EXPECT_EQ(m.getAssocObject({20, 2, 3}).keepInfo, 2);
    for (const ID& id : {ID{20, 1, 2}, ID{20, 1, 3}, ID{20, 1, 4}}) {
        SCOPED_TRACE(managertest::text(id));
        EXPECT_TRUE(m.getAssocObject(id).parents.empty());
        EXPECT_EQ(m.getAssocObject(id).history, nullptr);
    }
    EXPECT_EQ(m.getAssocObject({3}).refCount, 2);  // the union's own and the reused copy's
    EXPECT_EQ(m.getAssocObject({5}).refCount, 3);

    // The faces of copy 2 in the planes x = 0, y = 0 and z = 0 of the union before its rotation
    // map to the faces of the rebuild's copy 2 with the same (rotated) boxes.
    const Geom& from = *a->first[1];
    const Geom& to = *a->second[1];
    const double tol = 1e-9 * 8;
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        std::vector<int> faces;
        for (int f = 0; f < a->v->u1->getNumEnt(2); ++f) {
            const auto [lo, hi] = faceBox(*a->v->u1, f);
            const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
            if (std::abs(l[axis]) <= tol && std::abs(h[axis]) <= tol) faces.push_back(f);
        }
        ASSERT_EQ(faces.size(), 1u);
        IDList out;
        m.mapEntities({{20, 1, 2}}, {ID{faces[0]}}, 2, {}, {{20, 2, 2}}, out);
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].size(), 1u);
        const auto [flo, fhi] = faceBox(from, faces[0]);
        const auto [tlo, thi] = faceBox(to, out[0][0]);
        EXPECT_TRUE(near(flo, tlo, tol) && near(fhi, thi, tol));
    }
}

// While recording, going back a version undoes the rebuild, input links included, and going
// forward again redoes it.
TEST(GeomManagerBuildersArray, RebuildIsUndoneAndRedone) {
    GeomManager* mp = nullptr;
    auto a = rotatedArray(&mp);
    GeomManager& m = *mp;
    m.createNewVersion(1);
    const managertest::State before = managertest::stateOf(m);
    m.addArrayAssoc(a->secondIds, {{5}}, a->firstIds, {{3}}, {0, 1, 2}, a->second);
    const managertest::State after = managertest::stateOf(m);
    const auto sum = m.calculateCheckSum();
    m.setVersion(0);
    managertest::expectState(before, managertest::stateOf(m));
    m.setVersion(1);
    managertest::expectState(after, managertest::stateOf(m));
    EXPECT_EQ(m.calculateCheckSum(), sum);
}

// Lists that do not fit are refused before anything changes; a copy geometry whose history has
// not exactly one parent fails once the copies before it are added.
TEST(GeomManagerBuildersArray, Refusals) {
    GeomManager* mp = nullptr;
    auto a = rotatedArray(&mp);
    GeomManager& m = *mp;
    struct Case {
        const char* name;
        qnvec::Vector<int> copies;
        std::size_t geometries;
    };
    const Case cases[] = {
        {"too few copy indices", {0, 1}, 3},
        {"too many copy indices", {0, 1, 2, 3}, 3},
        {"copy index at the previous copy count", {0, 4, 1}, 3},
        {"too few geometries", {0, 1, 2}, 2},
        {"too many geometries", {0, 1, 2}, 4},
    };
    const auto sum = m.calculateCheckSum();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Geom>> geoms = a->second;
        geoms.resize(c.geometries, a->second[0]);
        expectKey("Tavrel_assertion_failure", "geommanager",
                  [&] { m.addArrayAssoc(a->secondIds, {{5}}, a->firstIds, {{3}}, c.copies, geoms); });
        EXPECT_EQ(m.calculateCheckSum(), sum);
    }
    std::vector<std::shared_ptr<Geom>> geoms = a->second;
    geoms[0] = a->v->u2;  // two parents
    expectKey("Tavrel_assertion_failure", "geommanager",
              [&] { m.addArrayAssoc({{30, 0}, {30, 1}, {30, 2}}, {{5}}, {}, {}, {-1, -1, -1}, geoms); });
    geoms[0] = nullptr;
    expectKey("Tavrel_assertion_failure", "geommanager",
              [&] { m.addArrayAssoc({{30, 0}, {30, 1}, {30, 2}}, {{5}}, {}, {}, {-1, -1, -1}, geoms); });
}

// ------------------------------------------------------------------------------------------
// Extrusion bases

// An extrusion: input {1} (or its rebuild {2}, the identity from {1}) under output {outId}
// whose placeholder parents have the given elements 2.
void extrusion(GeomManager& m, const ID& outId, int run, const std::vector<int>& elements) {
    const std::vector<int> counts{4, 4, 1, 0};
    IDList parents;
    std::vector<AssocHistory::Entry> entries;
    for (std::size_t t = 0; t < elements.size(); ++t) {
        parents.push_back({7, run, elements[t], static_cast<int>(t)});
        entries.emplace_back(static_cast<int>(t), GeomAssoc::createIdentity(counts, false));
    }
    m.addAssocObject(outId, std::make_shared<AssocHistory>(entries), parents, 0, counts);
}

// The placeholders of a rebuild take the previous placeholders with the same element 2,
// searched forward from the last match; one without a match gets an empty history.
TEST(GeomManagerBuildersExtrude, AlignsParentsByElementTwo) {
    struct Case {
        std::vector<int> a, b, position;
    };
    const Case cases[] = {
        {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
        {{0, 2}, {0, 1, 2}, {0, 2}},
        {{0, -1}, {0, 1, -1}, {0, 2}},
        {{-1}, {5, -1}, {1}},
        {{1, 0}, {0, 1}, {1, -1}},
        {{3}, {0, 1}, {-1}},
        // A -1 when the search stands at the last previous parent steps back one.
        {{0, -1, -1}, {0, -1, -1}, {0, 1, 1}},
        // ... but never before the first.
        {{-1}, {-1}, {0}},
        {{2, 2}, {2}, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        GeomManager m;
        const std::vector<int> counts{4, 4, 1, 0};
        m.addAssocObject({1}, nullptr, {}, 0, counts);
        m.addAssocObject({2}, std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false)), {{1}}, 0,
                         counts);
        extrusion(m, {5}, 1, c.b);
        m.addExtrudeBaseAssoc({{5}}, {{1}}, {}, {}, false);
        extrusion(m, {6}, 2, c.a);
        m.addExtrudeBaseAssoc({{6}}, {{2}}, {{5}}, {{1}}, false);

        const IDList previous = m.getAssocObject({5}).parents;
        const IDList parents = m.getAssocObject({6}).parents;
        for (std::size_t t = 0; t < parents.size(); ++t) {
            SCOPED_TRACE(t);
            const AssocObject& o = m.getAssocObject(parents[t]);
            ASSERT_NE(o.history, nullptr);
            IDList expected;
            if (c.position[t] >= 0) expected.push_back(previous[static_cast<std::size_t>(c.position[t])]);
            if (t == 0) expected.push_back({2});  // the base's link to its input
            EXPECT_EQ(o.parents, expected);
            if (c.position[t] < 0) continue;
            // Odd parents map one dimension up (the sections of the input), even ones directly.
            const GeomAssoc& map = *o.history->getParentMap(0);
            const int d = t % 2 == 1 ? 1 : 0;
            EXPECT_EQ(map.getAssocMapRef(d).getM(), 4) << d;
            EXPECT_EQ(map.getAssocMapRef(d).getNnz(), 4u) << d;
        }
        // The previous base lost its link to the previous input.
        EXPECT_EQ(m.getAssocObject(previous[0]).parents, IDList());
    }
}

// byInstance links every parent with element 2 equal to 0; an input of the output's group is
// never linked; a second call with the same outputs changes nothing and records nothing.
TEST(GeomManagerBuildersExtrude, BaseLinksAndRepeats) {
    const std::vector<int> counts{4, 4, 1, 0};
    {
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, counts);
        extrusion(m, {5}, 1, {0, 1, 0, 2});
        m.addExtrudeBaseAssoc({{5}}, {{1}}, {}, {}, true);
        const IDList parents = m.getAssocObject({5}).parents;
        for (std::size_t t = 0; t < parents.size(); ++t) {
            const AssocObject& o = m.getAssocObject(parents[t]);
            EXPECT_EQ(o.parents, (t == 0 || t == 2 ? IDList{{1}} : IDList())) << t;
            ASSERT_NE(o.history, nullptr);
            EXPECT_EQ(o.history->getNParents(), t == 0 || t == 2 ? 1 : 0);
        }
        EXPECT_EQ(m.getAssocObject({1}).refCount, 3);

        m.createNewVersion(1);
        const auto sum = m.calculateCheckSum();
        m.addExtrudeBaseAssoc({{5}}, {{1}}, {{5}}, {{1}}, true);
        EXPECT_EQ(m.calculateCheckSum(), sum);
        EXPECT_EQ(recordsOf(m), 0u);
    }
    {
        GeomManager m;
        m.addAssocObject({5, 9}, nullptr, {}, 0, counts);
        extrusion(m, {5}, 1, {0, 1});
        m.addExtrudeBaseAssoc({{5}}, {{5, 9}}, {}, {}, false);
        EXPECT_EQ(m.getAssocObject(m.getAssocObject({5}).parents[0]).parents, IDList());
        EXPECT_EQ(m.getAssocObject({5, 9}).refCount, 1);
    }
}

TEST(GeomManagerBuildersExtrude, Refusals) {
    GeomManager m;
    const std::vector<int> counts{4, 4, 1, 0};
    m.addAssocObject({1}, nullptr, {}, 0, counts);
    extrusion(m, {5}, 1, {0, 1});
    const auto sum = m.calculateCheckSum();
    // An output without its input, previous inputs without their outputs.
    expectKey("Tavrel_assertion_failure", "geommanager",
              [&] { m.addExtrudeBaseAssoc({{5}}, {}, {}, {}, false); });
    expectKey("Tavrel_assertion_failure", "geommanager",
              [&] { m.addExtrudeBaseAssoc({{5}}, {{1}}, {}, {{1}}, false); });
    EXPECT_EQ(m.calculateCheckSum(), sum);
    // A parent ID without element 2 fails where it is aligned or read by instance, and only
    // there.
    m.addAssocObject({6}, std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false)), {{7, 1}}, 0,
                     counts);
    expectKey("Tavrel_assertion_failure", "geommanager",
              [&] { m.addExtrudeBaseAssoc({{6}}, {{1}}, {{5}}, {{1}}, false); });
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.addExtrudeBaseAssoc({{6}}, {{1}}, {}, {}, true); });
    m.addExtrudeBaseAssoc({{6}}, {{1}}, {}, {}, false);
    EXPECT_EQ(m.getAssocObject({7, 1}).parents, (IDList{{1}}));
}

// setRootHistory gives a placeholder its history and parents without an undo record, and
// refuses every other object.
TEST(GeomManagerBuildersExtrude, SetRootHistory) {
    GeomManager m;
    const std::vector<int> counts{2, 1, 0};
    m.addAssocObject({1}, nullptr, {}, 0, counts);
    m.addAssocObject({2}, nullptr, {}, 0, counts);
    m.addAssocObject({3}, std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false)), {{1}}, 0, counts);
    m.addAssocObject({4}, nullptr, {}, 0, counts);
    m.removeAssoc({4});
    m.createNewVersion(1);
    const auto h = std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false));
    Access::setRootHistory(m, {2}, h, {{1}});
    EXPECT_EQ(m.getAssocObject({2}).parents, (IDList{{1}}));
    EXPECT_EQ(m.getAssocObject({2}).history, h);
    EXPECT_EQ(recordsOf(m), 0u);
    m.addAssocObject({5}, nullptr, {}, 0, counts);
    Access::setRootHistory(m, {5}, std::make_shared<AssocHistory>(std::vector<int>(), 3), {});
    for (const ID& id : {ID{9}, ID{4}, ID{3}, ID{5}}) {
        SCOPED_TRACE(managertest::text(id));
        expectKey("Tavrel_assertion_failure", "geommanager", [&] { Access::setRootHistory(m, id, h, {{1}}); });
    }
}

// ------------------------------------------------------------------------------------------
// Lofts

// A section object {id} of n vertices (a closed polygon) under root {parent} of q vertices,
// vertex i from parent vertex from[i] (none for -1); a root when parent is empty.
void section(GeomManager& m, const ID& id, const ID& parent, const std::vector<int>& from, int q) {
    const int n = static_cast<int>(from.size());
    if (parent.empty()) {
        m.addAssocObject(id, nullptr, {}, 0, {n, n, 1});
        return;
    }
    GeomAssoc::PairList vertices, edges, domains{{0, 0}, {1, 1}};
    for (int i = 0; i < n; ++i)
        if (from[static_cast<std::size_t>(i)] >= 0) vertices.emplace_back(from[static_cast<std::size_t>(i)], i);
    const auto map = std::make_shared<GeomAssoc>(std::vector<const GeomAssoc::PairList*>{&vertices, &edges, &domains},
                                                 std::vector<int>{q, q, 2}, std::vector<int>{n, n, 2});
    m.addAssocObject(id, std::make_shared<AssocHistory>(map), {parent}, 0, {n, n, 1});
}

// computeLoftColRowMap as a table: sections without common ancestry anchor their ends and fill
// in order; a reversed section is mirrored and lists the segment before each vertex.
TEST(GeomManagerBuildersLoft, ColumnMapTable) {
    struct Case {
        const char* name;
        int q;
        std::vector<int> from;  // empty parent when no vertex relates
        bool related;
        std::vector<int> columns;
        std::vector<std::vector<int>> rows;
    };
    const Case cases[] = {
        {"unrelated, more new vertices", 3, {-1, -1, -1, -1, -1}, false, {0, 1, -1, -1, 2}, {{0}, {1}, {1}, {1}, {2}}},
        {"unrelated, fewer new vertices", 5, {-1, -1, -1}, false, {0, 1, 4}, {{0}, {1}, {4}}},
        {"unrelated, one vertex", 4, {-1}, false, {0}, {{0}}},
        {"identity", 4, {0, 1, 2, 3}, true, {0, 1, 2, 3}, {{0}, {1}, {2}, {3}}},
        {"reversed", 4, {3, 2, 1, 0}, true, {3, 2, 1, 0}, {{2}, {1}, {0}, {3}}},
        {"reversed with a gap", 5, {4, -1, -1, 0}, true, {4, 3, 2, 0}, {{3}, {2}, {1}, {4}}},
        {"a fall dropped", 4, {0, 2, 1, 3}, true, {0, 2, -1, 3}, {{0}, {2}, {2}, {3}}},
        {"first mapped at 0 after unmapped ones", 3, {-1, 0, 1}, true, {-1, 0, 1}, {{}, {0}, {1}}},
        {"first mapped above 0 anchors vertex 0", 4, {-1, 1, -1, -1}, true, {0, 1, 2, 3}, {{0}, {1}, {2}, {3}}},
        {"no previous vertices", 0, {-1, -1, -1}, false, {-1, -1, -1}, {{}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, {c.q, c.q, 1});
        section(m, {2}, c.related ? ID{1} : ID{}, c.from, c.q);
        std::vector<int> columns;
        std::vector<std::vector<int>> rows;
        int p = -1, q = -1;
        Access::colRowMap(m, {2}, {1}, columns, rows, p, q);
        EXPECT_EQ(p, static_cast<int>(c.from.size()));
        EXPECT_EQ(q, c.q);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
    }
}

// On random section pairs the mapped entries lie below q and strictly rise (strictly fall when
// more steps of the related vertices fall than rise); every vertex from the first mapped one on
// lists one previous segment, those before none.
TEST(GeomManagerBuildersLoft, ColumnMapsAreMonotone) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const int p = 1 + static_cast<int>(rng() % 9), q = 1 + static_cast<int>(rng() % 9);
        std::vector<int> from(static_cast<std::size_t>(p));
        for (int& f : from) f = static_cast<int>(rng() % (q + 2)) - 2;  // some unmapped
        for (int& f : from) f = f < 0 ? -1 : f;
        int rises = 0, falls = 0, last = -1;
        for (const int f : from) {
            if (f < 0) continue;
            if (last >= 0 && f > last) ++rises;
            if (last >= 0 && f < last) ++falls;
            last = f;
        }
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, {q, q, 1});
        section(m, {2}, {1}, from, q);
        std::vector<int> columns;
        std::vector<std::vector<int>> rows;
        int pp = 0, qq = 0;
        Access::colRowMap(m, {2}, {1}, columns, rows, pp, qq);
        ASSERT_EQ(columns.size(), static_cast<std::size_t>(p));
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(p));
        const bool reversed = falls > rises;
        int previous = -1;
        bool seen = false;
        for (int i = 0; i < p; ++i) {
            const int c = columns[static_cast<std::size_t>(i)];
            EXPECT_LT(c, q);
            if (c >= 0) {
                if (previous >= 0) {
                    if (reversed) EXPECT_LT(c, previous) << i;
                    else EXPECT_GT(c, previous) << i;
                }
                previous = c;
                seen = true;
            }
            const auto& r = rows[static_cast<std::size_t>(i)];
            EXPECT_EQ(r.size(), seen ? 1u : 0u) << i;
            for (const int l : r) EXPECT_TRUE(l >= 0 && l < q) << i;
        }
    }
}

// A loft geometry: a block whose history names the two inputs and the grid (parent index 2).
std::shared_ptr<Geom> loftGeometry() {
    auto g = versiontest::block(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const std::vector<int> counts = versiontest::countsOf(*g);
    std::vector<AssocHistory::Entry> entries;
    for (int k : {0, 1, 2}) entries.emplace_back(k, GeomAssoc::createIdentity(counts, false));
    g->setAssocHistory(std::make_shared<AssocHistory>(entries));
    return g;
}

// A section geometry whose history maps input index parent (n vertices and edges, one domain)
// to the section by the identity.
std::shared_ptr<Geom> sectionGeometry(int parent, int n) {
    auto g = versiontest::block(DVec3(0, 0, 0), DVec3(1, 1, 1));
    g->setAssocHistory(std::make_shared<AssocHistory>(
        std::vector<AssocHistory::Entry>{{parent, GeomAssoc::createIdentity({n, n, 1}, false)}}));
    return g;
}

// Without previous auxiliary IDs the grid has no history and p0 p1 vertices and faces and twice
// as many edges; the loft hangs below the inputs and the grid, whose ID joins the caller's list.
TEST(GeomManagerBuildersLoft, FirstRunGrid) {
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {3, 3, 1});
    m.addAssocObject({2}, nullptr, {}, 0, {5, 5, 1});
    IDList inputs{{1}, {2}};
    const auto loft = loftGeometry();
    m.addLoftAssoc(loft, {10}, inputs, {sectionGeometry(0, 3), sectionGeometry(1, 5)}, {{11}, {12}, {13}}, {});
    EXPECT_EQ(inputs, (IDList{{1}, {2}, {11}}));
    EXPECT_EQ(m.getAssocObject({11}).entityCounts, (std::vector<int>{15, 30, 15, 0}));
    EXPECT_EQ(m.getAssocObject({11}).history, nullptr);
    EXPECT_EQ(m.getAssocObject({12}).parents, (IDList{{1}}));
    EXPECT_EQ(m.getAssocObject({12}).entityCounts, (std::vector<int>{3, 3, 1}));
    EXPECT_EQ(m.getAssocObject({13}).parents, (IDList{{2}}));
    EXPECT_EQ(m.getAssocObject({10}).parents, (IDList{{1}, {2}, {11}}));
    EXPECT_EQ(m.getAssocObject({10}).entityCounts, versiontest::countsOf(*loft));
}

// The grid of a rebuild against its enumeration from the column maps and row lists: grid
// entities are named by their pair (vertex or segment of section 0, of section 1) and a
// previous entity relates when both members continue.
TEST(GeomManagerBuildersLoft, RebuildGridMatchesEnumeration) {
    struct Case {
        const char* name;
        int q0, q1;
        std::vector<int> from0, from1;
    };
    const Case cases[] = {
        {"same sections", 3, 4, {0, 1, 2}, {0, 1, 2, 3}},
        {"more vertices, one reversed", 3, 4, {0, -1, 1, 2}, {3, 2, 1, 0, -1}},
        {"fewer vertices", 5, 4, {0, 4}, {0, 2, 3}},
        // A polygon where a circle without vertices was.
        {"previous section without vertices", 3, 0, {0, 1, 2}, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, {c.q0, c.q0, 1});
        m.addAssocObject({2}, nullptr, {}, 0, {c.q1, c.q1, 1});
        IDList inputs{{1}, {2}};
        m.addLoftAssoc(loftGeometry(), {10}, inputs, {sectionGeometry(0, c.q0), sectionGeometry(1, c.q1)},
                       {{11}, {12}, {13}}, {});
        const int p0 = static_cast<int>(c.from0.size()), p1 = static_cast<int>(c.from1.size());
        section(m, {3}, {1}, c.from0, c.q0);
        section(m, {4}, {2}, c.from1, c.q1);
        inputs = {{3}, {4}};
        ASSERT_NO_THROW(m.addLoftAssoc(loftGeometry(), {20}, inputs,
                                       {sectionGeometry(0, p0), sectionGeometry(1, p1)}, {{21}, {22}, {23}},
                                       {{11}, {12}, {13}}));
        EXPECT_EQ(inputs, (IDList{{3}, {4}, {21}}));
        const AssocObject& grid = m.getAssocObject({21});
        const int h = p0 * p1;
        EXPECT_EQ(grid.entityCounts, (std::vector<int>{h, 2 * h, h, 0}));
        EXPECT_EQ(grid.parents, (IDList{{11}}));
        ASSERT_NE(grid.history, nullptr);
        const GeomAssoc& map = *grid.history->getParentMap(0);

        std::vector<int> c0, c1;
        std::vector<std::vector<int>> r0, r1;
        int pp0, qq0, pp1, qq1;
        Access::colRowMap(m, {22}, {12}, c0, r0, pp0, qq0);
        Access::colRowMap(m, {23}, {13}, c1, r1, pp1, qq1);
        // Previous entities by name: vertex (a, b), edge of kind 0 (vertex a, segment b) or of
        // kind 1 (segment a, vertex b), face (segment a, segment b).
        const int q0 = c.q0, q1 = c.q1;
        auto vertex = [&](int a, int b) { return a * q1 + b; };
        auto edge = [&](int kind, int a, int b) { return kind * q0 * q1 + a * q1 + b; };
        std::set<std::pair<int, int>> v, e, f;
        for (int i = 0; i < p0; ++i)
            for (int j = 0; j < p1; ++j) {
                const int ci = c0[static_cast<std::size_t>(i)], cj = c1[static_cast<std::size_t>(j)];
                const std::vector<int> si = r0[static_cast<std::size_t>(i)], sj = r1[static_cast<std::size_t>(j)];
                if (ci >= 0 && cj >= 0) v.emplace(i * p1 + j, vertex(ci, cj));
                for (const int b : sj)
                    if (ci >= 0) e.emplace(i * p1 + j, edge(0, ci, b));
                for (const int a : si)
                    if (cj >= 0) e.emplace(h + i * p1 + j, edge(1, a, cj));
                for (const int a : si)
                    for (const int b : sj) f.emplace(i * p1 + j, vertex(a, b));
            }
        EXPECT_EQ(positions(map.getAssocMapRef(0)), v);
        EXPECT_EQ(positions(map.getAssocMapRef(1)), e);
        EXPECT_EQ(positions(map.getAssocMapRef(2)), f);
        EXPECT_EQ(map.getAssocMapRef(0).getM(), h);
        EXPECT_EQ(map.getAssocMapRef(0).getN(), q0 * q1);
        EXPECT_EQ(map.getAssocMapRef(1).getM(), 2 * h);
        EXPECT_EQ(map.getAssocMapRef(1).getN(), 2 * q0 * q1);
        EXPECT_EQ(map.getAssocMapRef(3).getM(), 1);
        EXPECT_EQ(map.getAssocMapRef(3).getN(), 1);
        if (q1 == 0) EXPECT_TRUE(v.empty() && e.empty() && f.empty());
        else EXPECT_FALSE(v.empty());
    }
}

TEST(GeomManagerBuildersLoft, Refusals) {
    GeomManager m;
    m.addAssocObject({1}, nullptr, {}, 0, {3, 3, 1});
    m.addAssocObject({2}, nullptr, {}, 0, {3, 3, 1});
    const auto s0 = sectionGeometry(0, 3), s1 = sectionGeometry(1, 3);
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Geom>> sections;
        IDList aux, prevAux;
    };
    const Case cases[] = {
        {"one section", {s0}, {{11}, {12}, {13}}, {}},
        {"three sections", {s0, s1, s1}, {{11}, {12}, {13}}, {}},
        {"two auxiliary IDs", {s0, s1}, {{11}, {12}}, {}},
        {"two previous auxiliary IDs", {s0, s1}, {{11}, {12}, {13}}, {{21}, {22}}},
        {"a section without history", {s0, versiontest::block(DVec3(0, 0, 0), DVec3(1, 1, 1))}, {{11}, {12}, {13}}, {}},
        {"a null section", {s0, nullptr}, {{11}, {12}, {13}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDList inputs{{1}, {2}};
        expectKey("Tavrel_assertion_failure", "geommanager",
                  [&] { m.addLoftAssoc(loftGeometry(), {10}, inputs, c.sections, c.aux, c.prevAux); });
        EXPECT_EQ(inputs, (IDList{{1}, {2}}));
        EXPECT_EQ(m.getNAssocObjects(), 2);
    }
}

// ------------------------------------------------------------------------------------------
// Cross sections

// The cut of g by the plane z = height, composed with a larger rectangle in the plane (the
// plane parent 0); the section's coordinates are x and y.
std::shared_ptr<Geom> sectionAt(const std::shared_ptr<Geom>& g, double height) {
    const auto wp = modelling::workPlane(DVec3(0, 0, height), DVec3(1, 0, height), DVec3(0, 1, height));
    const modelling::Cut c = modelling::cutByWorkPlane(g, wp, 10.0);
    qnbase::Prop prop = c.prop();
    return geom3part_cast(c.part)->extractCrossSection(prop);
}

// The edges of a 2-D geometry with both ends at y = 0.
std::vector<int> edgesAtYZero(const Geom& g) {
    Array<double, 2> xy;
    g.getVtxCoord(xy);
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    std::vector<int> out;
    for (int e = 0; e < g.getNumEnt(1); ++e)
        if (std::abs(xy(1, ev(0, e))) < 1e-9 && std::abs(xy(1, ev(1, e))) < 1e-9) out.push_back(e);
    return out;
}

struct Sections {
    std::unique_ptr<versiontest::BooleanVersions> v;
    std::vector<std::shared_ptr<Geom>> first, second;
    IDList outputs1{{30, 1, 1}, {30, 1, 2}, {30, 1, 3}}, sections1{{31, 1, 1}, {31, 1, 2}, {31, 1, 3}},
        shifted1{{32, 1, 1}, {32, 1, 2}, {32, 1, 3}};
    IDList outputs2{{30, 2, 1}, {30, 2, 2}, {30, 2, 3}}, sections2{{31, 2, 1}, {31, 2, 2}, {31, 2, 3}},
        shifted2{{32, 2, 1}, {32, 2, 2}, {32, 2, 3}};
};

std::unique_ptr<Sections> sections() {
    auto s = std::make_unique<Sections>();
    s->v = versiontest::booleanVersions();
    // At z = 2 the plane holds faces of both unions (the top of A), which the section objects
    // relate to; at the other heights only the shifted objects relate entities.
    for (const double z : {0.5, 1.5, 2.0}) {
        s->first.push_back(sectionAt(s->v->u1, z));
        s->second.push_back(sectionAt(s->v->u2, z));
    }
    return s;
}

TEST(GeomManagerBuildersSection, RebuildFollowsTheSectionsByGeometry) {
    auto s = sections();
    GeomManager& m = s->v->manager;
    m.addCrossSectionAssoc(s->first, s->outputs1, {{3}, {3}, {3}}, s->sections1, s->shifted1, {}, {}, {}, {});
    m.addCrossSectionAssoc(s->second, s->outputs2, {{5}, {5}, {5}}, s->sections2, s->shifted2, s->first,
                           s->outputs1, s->sections1, s->shifted1);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Geom& g1 = *s->first[k];
        const Geom& g2 = *s->second[k];
        const int nv = g2.getNumEnt(0), ne = g2.getNumEnt(1), nd = g2.getNumEnt(2);
        EXPECT_EQ(m.getNEntities(s->sections2[k]), (std::vector<int>{nv, ne, nd, 0}));
        EXPECT_EQ(m.getNEntities(s->shifted2[k]), (std::vector<int>{0, nv, ne, nd}));
        EXPECT_EQ(m.getNEntities(s->outputs2[k]), (std::vector<int>{nv, ne, nd}));
        EXPECT_EQ(m.getAssocObject(s->sections2[k]).parents, (IDList{{5}}));
        EXPECT_EQ(m.getAssocObject(s->shifted2[k]).parents, (IDList{{5}}));
        std::uint64_t related = 0;
        const GeomAssoc& own = *m.getAssocObject(s->sections2[k]).history->getParentMap(0);
        for (int d = 0; d <= 3; ++d) related += own.getAssocMapRef(d).getNnz();
        EXPECT_EQ(related != 0, k == 2);
        EXPECT_NE(m.getAdjInfo(s->outputs1[k]), nullptr);
        EXPECT_NE(m.getAdjInfo(s->outputs2[k]), nullptr);
        const IDList& parents = m.getAssocObject(s->outputs2[k]).parents;
        EXPECT_NE(std::find(parents.begin(), parents.end(), s->outputs1[k]), parents.end());

        const std::vector<int> from = edgesAtYZero(g1), to = edgesAtYZero(g2);
        ASSERT_EQ(from.size(), 1u);
        ASSERT_EQ(to.size(), 1u);
        IDList out;
        m.mapEntities({s->outputs1[k]}, {ID{from[0]}}, 1, {}, {s->outputs2[k]}, out);
        EXPECT_EQ(out, (IDList{ID{to[0]}}));
    }
    EXPECT_TRUE(m.getAssocObject(s->outputs1[0]).parents.empty());
}

TEST(GeomManagerBuildersSection, Refusals) {
    auto s = sections();
    GeomManager& m = s->v->manager;
    const auto sum = m.calculateCheckSum();
    const IDList two{{3}, {3}, {3}};
    struct Case {
        const char* name;
        std::size_t cut, out, in, sec, sh, pg, pi, ps, psh;
    };
    const Case cases[] = {
        {"an output ID short", 2, 1, 2, 2, 2, 0, 0, 0, 0},
        {"an input ID short", 2, 2, 1, 2, 2, 0, 0, 0, 0},
        {"a section ID short", 2, 2, 2, 1, 2, 0, 0, 0, 0},
        {"a shifted ID short", 2, 2, 2, 2, 1, 0, 0, 0, 0},
        {"a section geometry short", 1, 2, 2, 2, 2, 0, 0, 0, 0},
        {"a parent ID short", 2, 2, 2, 2, 2, 2, 1, 2, 2},
        {"a parent section ID short", 2, 2, 2, 2, 2, 2, 2, 1, 2},
        {"a parent shifted ID short", 2, 2, 2, 2, 2, 2, 2, 2, 1},
        {"a parent geometry short", 2, 2, 2, 2, 2, 1, 2, 2, 2},
    };
    auto cut = [](const IDList& l, std::size_t n) { return IDList(l.begin(), l.begin() + static_cast<long>(n)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Geom>> secs(s->first.begin(), s->first.begin() + static_cast<long>(c.cut));
        std::vector<std::shared_ptr<Geom>> pgs(s->first.begin(), s->first.begin() + static_cast<long>(c.pg));
        expectKey("Tavrel_assertion_failure", "geommanager", [&] {
            m.addCrossSectionAssoc(secs, cut(s->outputs2, c.out), cut(two, c.in), cut(s->sections2, c.sec),
                                   cut(s->shifted2, c.sh), pgs, cut(s->outputs1, c.pi), cut(s->sections1, c.ps),
                                   cut(s->shifted1, c.psh));
        });
        EXPECT_EQ(m.calculateCheckSum(), sum);
    }
    // A section geometry with a history of one entry.
    std::vector<std::shared_ptr<Geom>> secs{s->first[0], blockWithHistory(), s->first[2]};
    expectKey("Tavrel_assertion_failure", "geommanager", [&] {
        m.addCrossSectionAssoc(secs, s->outputs2, two, s->sections2, s->shifted2, {}, {}, {}, {});
    });
    EXPECT_EQ(m.calculateCheckSum(), sum);
}

}  // namespace
