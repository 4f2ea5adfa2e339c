// Tests of the canonical order of virtual entities (VirtualTopo::canonizeEnt and
// GeomVirtual::canonizeVirtual), of the entity map across an edit of the real geometry
// (GeomVirtual::createAssoc) and of the mapping of selections into the full mesh numbering.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "canonpart.h"
#include "domadj.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "sparse.h"
#include "tvboolvector.h"
#include "virtualentity.h"
#include "virtualfixtures.h"
#include "virtualpeers.h"
#include "virtualtopo.h"

namespace {

using namespace virtualtest;
using qngeom::CollapsedEnt;
using qngeom::CompositeEnt;
using qngeom::IgnoEnt;
using qngeom::MergedVtx;
using qngeom::MeshKeepEnt;
using qngeom::RealEnt;
using qngeom::VirtualTopo;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The stored entries of a map as (row, column, value) triples, ascending by column.
std::vector<std::tuple<int, int, int>> entries(const Sparse& m) {
    std::vector<std::pair<int, int>> pairs;
    m.getVectorPair(pairs);
    std::vector<std::tuple<int, int, int>> out;
    for (const auto& [col, row] : pairs) out.emplace_back(row >= 0 ? row : ~row, col, row >= 0 ? 1 : -1);
    return out;
}

// --- canonizeEnt ---

// An entity of known real entities: key is its sort key by the rule (smallest real index of
// getRealEnt(true), INT_MAX for none).
struct Keyed {
    VirtualEntPtr entity;
    int key;
};

// A random physics entity: a real entity, a composite (possibly with a collapsed member, which
// counts), a merged vertex (only its kept member counts), or an entity without real entity
// (a composite of nothing, or of a deleted real entity only).
Keyed randomEntity(std::mt19937& random, int keys) {
    std::uniform_int_distribution<int> kind(0, 5), real(0, keys - 1);
    switch (kind(random)) {
    case 0:
    case 1: {
        const int r = real(random);
        return {std::make_shared<RealEnt>(r), r};
    }
    case 2: {
        const int a = real(random), b = real(random);
        VirtualEntList members{std::make_shared<RealEnt>(a), std::make_shared<RealEnt>(b)};
        return {std::make_shared<CompositeEnt>(members, std::vector<int>{1, -1}), std::min(a, b)};
    }
    case 3: {
        const int a = real(random), b = real(random);
        VirtualEntList members{std::make_shared<CollapsedEnt>(std::make_shared<RealEnt>(a)),
                               std::make_shared<RealEnt>(b)};
        return {std::make_shared<CompositeEnt>(members, std::vector<int>{1, 1}), std::min(a, b)};
    }
    case 4: {
        const int kept = real(random), other = real(random);
        VirtualEntList members{std::make_shared<RealEnt>(kept), std::make_shared<RealEnt>(other)};
        return {std::make_shared<MergedVtx>(members), kept};
    }
    default:
        if (random() % 2) return {std::make_shared<CompositeEnt>(), INT_MAX};
        VirtualEntList deleted{std::make_shared<RealEnt>(-1)};
        return {std::make_shared<CompositeEnt>(deleted, std::vector<int>{1}), INT_MAX};
    }
}

TEST(VirtualCanonize, CanonizeEntEqualsStableSortOfTheKeys) {
    std::mt19937 random(20261229);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const int physics = static_cast<int>(random() % 12), control = static_cast<int>(random() % 3),
                  ignored = static_cast<int>(random() % 3), d = static_cast<int>(random() % 4);
        VirtualTopo topo(3);
        std::vector<Keyed> keyed;
        VirtualEntList& list = topo.meshEnt[at(d)];
        for (int i = 0; i < physics; ++i) keyed.push_back(randomEntity(random, 1 + physics / 2));
        for (const auto& k : keyed) list.push_back(k.entity);
        // Mesh-control entities with keys below every physics key still keep their places.
        for (int i = 0; i < control; ++i) list.push_back(std::make_shared<MeshKeepEnt>(std::make_shared<RealEnt>(0)));
        for (int i = 0; i < ignored; ++i) list.push_back(std::make_shared<IgnoEnt>(std::make_shared<RealEnt>(0)));
        topo.numPhysicsEnt[at(d)] = physics;
        const VirtualEntList before = list;

        std::vector<int> order(at(physics));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&keyed](int a, int b) { return keyed[at(a)].key < keyed[at(b)].key; });

        std::vector<int> oldToNew{99, 99, 99};
        topo.canonizeEnt(d, oldToNew);
        ASSERT_EQ(oldToNew.size(), at(physics + control));
        ASSERT_EQ(list.size(), before.size());
        for (int pos = 0; pos < physics; ++pos) {
            EXPECT_EQ(oldToNew[at(order[at(pos)])], pos);
            EXPECT_EQ(list[at(pos)], before[at(order[at(pos)])]);
        }
        for (std::size_t i = at(physics); i < list.size(); ++i) {
            if (i < oldToNew.size()) {
                EXPECT_EQ(oldToNew[i], static_cast<int>(i));
            }
            EXPECT_EQ(list[i], before[i]);
        }
        EXPECT_TRUE(topo.changed);
        EXPECT_TRUE(topo.ent[at(d)].empty());
    }
}

TEST(VirtualCanonize, CanonizeEntKeepsTiesAndPutsEntitiesWithoutRealEntitiesLast) {
    VirtualTopo topo(2);
    const VirtualEntPtr none1 = std::make_shared<CompositeEnt>(), none2 = std::make_shared<CompositeEnt>();
    const VirtualEntPtr tieA = std::make_shared<RealEnt>(4),
                        tieB = std::make_shared<CompositeEnt>(RealEntList{{7, qngeom::Forward}, {4, qngeom::Reverse}});
    const VirtualEntPtr first = std::make_shared<RealEnt>(1),
                        control = std::make_shared<MeshKeepEnt>(std::make_shared<RealEnt>(0));
    topo.meshEnt[1] = {none1, tieA, none2, tieB, first, control};
    topo.numPhysicsEnt[1] = 5;
    std::vector<int> oldToNew;
    topo.canonizeEnt(1, oldToNew);
    EXPECT_EQ(topo.meshEnt[1], (VirtualEntList{first, tieA, tieB, none1, none2, control}));
    EXPECT_EQ(oldToNew, (std::vector<int>{3, 1, 4, 2, 0, 5}));
}

// --- createAssoc ---

struct AssocCase {
    const char* name;
    // Dimension 1 of the edit: real entities of each new edge, origin of each new real edge,
    // old real edge -> old virtual edge, number of old virtual edges.
    std::vector<std::set<int>> newReal;
    std::vector<int> realToOld;
    std::map<int, int> oldRealToVirt;
    int oldCount;
    int newCount;
    std::vector<std::tuple<int, int, int>> expected;
};

// Old virtual edge 2 holds old real edges 10 and 11, old edge 5 holds 12 and 13.
const std::map<int, int> kOldEdges{{10, 2}, {11, 2}, {12, 5}, {13, 5}};

TEST(VirtualCanonize, CreateAssocLabelsEachNewEntityWithItsMainOldEntity) {
    const std::vector<AssocCase> cases = {
        {"two real edges from old edge 2 and one from old edge 5", {{0, 1, 2}}, {10, 11, 12}, kOldEdges, 6, 1,
         {{0, 2, 1}}},
        {"one from each: the larger old edge wins", {{0, 1}}, {11, 12}, kOldEdges, 6, 1, {{0, 5, 1}}},
        {"both cases in one dimension", {{0, 1, 2}, {3, 4}}, {10, 11, 12, 11, 13}, kOldEdges, 6, 2,
         {{0, 2, 1}, {1, 5, 1}}},
        {"the visit ends at the first new real edge", {{0, 1, 2, 3}}, {12, -1, 10, 11}, kOldEdges, 6, 1, {{0, 5, 1}}},
        {"an origin without old holder ends the visit", {{0, 1, 2}}, {13, 40, 10}, kOldEdges, 6, 1, {{0, 5, 1}}},
        // New edge 1 comes from nothing: the map runs the other way and the old edges without
        // an image (0, 1, 3, 4, 5) map to no new edge.
        {"a new edge of new real edges only", {{0, 1}, {2}}, {10, 11, -1}, kOldEdges, 6, 2, {{0, 2, 1}}},
        {"an empty new edge", {{}, {0}}, {12}, kOldEdges, 6, 2, {{1, 5, 1}}},
        {"two new edges labelled alike: the later one keeps the image", {{0}, {1}, {}}, {10, 11}, kOldEdges, 6, 3,
         {{1, 2, 1}}},
    };
    auto real = unitBox();
    auto g = virtualOver(real);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::set<int>>> newReal(4);
        std::vector<std::vector<int>> realToOld(4);
        std::vector<std::map<int, int>> oldRealToVirt(4);
        std::vector<int> oldCounts{0, 0, 0, 0};
        newReal[1] = c.newReal;
        realToOld[1] = c.realToOld;
        oldRealToVirt[1] = c.oldRealToVirt;
        oldCounts[1] = c.oldCount;
        const auto assoc = g->createAssoc(newReal, realToOld, oldRealToVirt, oldCounts);
        ASSERT_EQ(assoc->getSdim(), 3);
        const Sparse& m = assoc->getAssocMapRef(1);
        EXPECT_EQ(m.getM(), c.newCount);
        EXPECT_EQ(m.getN(), c.oldCount);
        EXPECT_EQ(entries(m), c.expected);
        // Dimensions without entities map nothing; the domains keep the exterior.
        EXPECT_EQ(entries(assoc->getAssocMapRef(3)), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
    }
}

TEST(VirtualCanonize, CreateAssocNumbersDomainsBehindTheExterior) {
    // Old domains: real domain 0 in virtual domain 1, real 1 in virtual 0; new domain 0 is
    // made of the new real domains 0 (from old real 0) and 1 (from old real 1) and 2 (old 0).
    std::vector<std::vector<std::set<int>>> newReal(4);
    std::vector<std::vector<int>> realToOld(4);
    std::vector<std::map<int, int>> oldRealToVirt(4);
    std::vector<int> oldCounts{0, 0, 0, 3};
    newReal[3] = {{0, 1, 2}};
    realToOld[3] = {0, 1, 0, -1};
    oldRealToVirt[3] = {{0, 1}, {1, 0}};
    auto g = virtualOver(unitBox());
    auto labelled = g->createAssoc(newReal, realToOld, oldRealToVirt, oldCounts);
    EXPECT_EQ(labelled->getAssocMapRef(3).getM(), 2);
    EXPECT_EQ(labelled->getAssocMapRef(3).getN(), 4);
    EXPECT_EQ(entries(labelled->getAssocMapRef(3)), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 2, 1}}));

    // A second new domain from a new real domain only: old domains 0 and 2 have no image, the
    // exterior keeps its own.
    newReal[3] = {{0, 1, 2}, {3}};
    auto inverse = g->createAssoc(newReal, realToOld, oldRealToVirt, oldCounts);
    EXPECT_EQ(inverse->getAssocMapRef(3).getM(), 3);
    EXPECT_EQ(inverse->getAssocMapRef(3).getN(), 4);
    EXPECT_EQ(entries(inverse->getAssocMapRef(3)), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 2, 1}}));
}

TEST(VirtualCanonize, CreateAssocOfAPlaneGeometryEndsAtItsDomains) {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(rectangle());
    std::vector<std::vector<std::set<int>>> newReal{{}, {{0}, {1}}, {{0}}};
    std::vector<std::vector<int>> realToOld{{}, {0, -1}, {0}};
    std::vector<std::map<int, int>> oldRealToVirt{{}, {{0, 0}}, {{0, 0}}};
    const auto assoc = g->createAssoc(newReal, realToOld, oldRealToVirt, {0, 2, 1});
    ASSERT_EQ(assoc->getSdim(), 2);
    EXPECT_EQ(entries(assoc->getAssocMapRef(1)), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
    EXPECT_EQ(assoc->getAssocMapRef(1).getN(), 2);
    EXPECT_EQ(entries(assoc->getAssocMapRef(2)), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 1, 1}}));
}

TEST(VirtualCanonize, CreateAssocRefusesListsThatDoNotFit) {
    auto g = virtualOver(unitBox());
    std::vector<std::vector<std::set<int>>> newReal(4);
    std::vector<std::vector<int>> realToOld(4);
    std::vector<std::map<int, int>> oldRealToVirt(4);
    std::vector<int> oldCounts{0, 2, 0, 0};
    std::string file;
    EXPECT_EQ(keyOf([&] { g->createAssoc(newReal, realToOld, oldRealToVirt, {0, 0, 0}); }, &file),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "geomvirtual");
    newReal[1] = {{3}};
    realToOld[1] = {0, 0};
    EXPECT_EQ(keyOf([&] { g->createAssoc(newReal, realToOld, oldRealToVirt, oldCounts); }), "Tavrel_assertion_failure");
    realToOld[1] = {0, 0, 0, 0};
    oldRealToVirt[1] = {{0, 2}};
    EXPECT_EQ(keyOf([&] { g->createAssoc(newReal, realToOld, oldRealToVirt, oldCounts); }), "Tavrel_assertion_failure");
}

// --- canonizeVirtual ---

using RealSet = std::set<std::pair<int, int>>;

// Per dimension, per entity of meshEnt: its real entities, collapsed members included.
struct Snapshot {
    std::vector<std::vector<RealSet>> reals;
    std::vector<int> physics, mesh;
};

Snapshot snapshot(const VirtualTopo& t) {
    Snapshot s;
    RealEntList work;
    for (int d = 0; d <= t.sdim; ++d) {
        auto& sets = s.reals.emplace_back();
        for (const auto& e : t.meshEnt[at(d)]) {
            e->getAllRealEnt(true, work);
            RealSet set;
            for (const auto& [r, dir] : work) set.emplace(r, dir);
            sets.push_back(set);
        }
        s.physics.push_back(t.numPhysicsEnt[at(d)]);
        s.mesh.push_back(t.getNEntMesh(d));
    }
    return s;
}

bool operator==(const Snapshot& a, const Snapshot& b) {
    return a.reals == b.reals && a.physics == b.physics && a.mesh == b.mesh;
}

// The key of the canonical order: the smallest real index of getRealEnt(true), INT_MAX for none.
int canonicalKey(const qngeom::VirtualEnt& e) {
    RealEntList reals;
    e.getRealEnt(true, reals);
    int key = INT_MAX;
    for (const auto& [r, dir] : reals)
        if (r >= 0) key = std::min(key, r);
    return key;
}

// after is the topology canonized from before, whose real entity r of dimension d became
// image[d][r] (an empty image: unchanged); assoc is the answered map.
void expectCanonized(const Snapshot& before, const VirtualTopo& after, const std::vector<std::vector<int>>& image,
                     const qngeom::GeomAssoc& assoc, std::vector<std::vector<int>>* oldToNew = nullptr) {
    ASSERT_EQ(assoc.getSdim(), after.sdim);
    if (oldToNew) oldToNew->assign(at(after.sdim + 1), {});
    for (int d = 0; d <= after.sdim; ++d) {
        SCOPED_TRACE(testing::Message() << "dimension " << d);
        const int t = d == after.sdim ? 1 : 0;
        const int physics = before.physics[at(d)], n = before.mesh[at(d)];
        const VirtualEntList& list = after.meshEnt[at(d)];
        ASSERT_EQ(list.size(), before.reals[at(d)].size());
        EXPECT_EQ(after.numPhysicsEnt[at(d)], physics);
        EXPECT_EQ(after.getNEntMesh(d), n);
        // The full mesh view: the current list is the full mesh list up to the ignored tail.
        EXPECT_EQ(after.ent[at(d)], VirtualEntList(list.begin(), list.begin() + n));

        std::vector<RealSet> expected;
        for (const RealSet& set : before.reals[at(d)]) {
            RealSet moved;
            for (const auto& [r, dir] : set)
                moved.emplace(r >= 0 && !image[at(d)].empty() ? image[at(d)][at(r)] : r, dir);
            expected.push_back(moved);
        }
        const std::vector<RealSet> now = snapshot(after).reals[at(d)];
        for (std::size_t i = at(physics); i < list.size(); ++i) EXPECT_EQ(now[i], expected[i]) << "entity " << i;
        for (int j = 0; j + 1 < physics; ++j)
            EXPECT_LE(canonicalKey(*list[at(j)]), canonicalKey(*list[at(j + 1)])) << "entity " << j;

        const Sparse& m = assoc.getAssocMapRef(d);
        EXPECT_EQ(m.getM(), n + t);
        EXPECT_EQ(m.getN(), n + t);
        std::vector<std::vector<std::pair<int, int>>> images(at(n + t));
        for (const auto& [row, col, value] : entries(m)) images[at(col)].emplace_back(row, value);
        if (t) {
            EXPECT_EQ(images[0], (std::vector<std::pair<int, int>>{{0, 1}}));
        }
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "old entity " << i);
            ASSERT_EQ(images[at(i + t)].size(), 1u);
            const auto [row, value] = images[at(i + t)][0];
            EXPECT_EQ(value, 1);
            ASSERT_GE(row - t, 0);
            ASSERT_LT(row - t, n);
            EXPECT_EQ(now[at(row - t)], expected[at(i)]);
            // No other entity holds those real entities.
            EXPECT_EQ(std::count(now.begin(), now.begin() + n, expected[at(i)]), 1);
            if (oldToNew) (*oldToNew)[at(d)].push_back(row - t);
        }
    }
}

// Moves the physics entities of meshEnt[d] into an order that the canonical one undoes.
void scramblePhysics(VirtualTopo& topo, int d, unsigned seed) {
    const int physics = topo.numPhysicsEnt[at(d)];
    qnvec::Vector<int> map(at(physics));
    std::iota(map.begin(), map.end(), 0);
    std::mt19937 random(seed);
    std::shuffle(map.begin(), map.end(), random);
    if (physics >= 2 && std::is_sorted(map.begin(), map.end())) std::swap(map[0], map[1]);
    topo.applyEntMap(d, map, false, false);
    topo.useFullMeshEnt();
}

// Makes physics entity e of meshEnt[d] a mesh-control entity behind the physics entities.
void keepForMeshByHand(VirtualTopo& topo, int d, int e) {
    VirtualEntList& list = topo.meshEnt[at(d)];
    const VirtualEntPtr kept = std::make_shared<MeshKeepEnt>(list[at(e)]);
    list.erase(list.begin() + e);
    list.insert(list.begin() + topo.getNEntMesh(d), kept);
    --topo.numPhysicsEnt[at(d)];
    topo.useFullMeshEnt();
}

// Two boxes with a composite floor, a composite and an ignored edge, an ignored and two merged
// vertices, physics lists out of order and an edge and a face kept for meshing.
void editTwoBoxes(TopoEditor& editor, const Geom3Real& real) {
    compositeFaces(editor, real, {4, 9});
    editor.composite(1, {{2, 1}, {5, -1}});
    editor.ignore(1, {7});
    editor.ignore(0, {3});
    editor.merge(0, {6, 1});
    VirtualTopo& topo = editor.topo();
    for (int d = 0; d <= 3; ++d) scramblePhysics(topo, d, 31u + static_cast<unsigned>(d));
    keepForMeshByHand(topo, 1, 0);
    keepForMeshByHand(topo, 2, 3);
}

// The vertex coordinates, one vector per vertex.
std::vector<std::vector<double>> vertexCoords(const Geom& g) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    std::vector<std::vector<double>> out(c.extent(1));
    for (std::uint64_t v = 0; v < c.extent(1); ++v)
        for (std::uint64_t k = 0; k < c.extent(0); ++k) out[v].push_back(c(k, v));
    return out;
}

TEST(VirtualCanonize, CanonizeVirtualFollowsTheCanonizedRealGeometry) {
    auto real = canonPart(twoBoxes()->table());
    auto g = virtualOver(real, [&](TopoEditor& e) { editTwoBoxes(e, *real); });
    const Snapshot before = snapshot(*g->virtualTopo());
    const auto coordsBefore = vertexCoords(*g);
    const auto realCoordsBefore = vertexCoords(*real);

    std::shared_ptr<qngeom::GeomAssoc> assoc;
    parttest::reported([&] { assoc = g->canonizeVirtual(true); });
    ASSERT_TRUE(assoc);

    std::vector<std::vector<int>> image;
    for (int d = 0; d <= 3; ++d) image.push_back(CanonPart::renumbering(d, real->getNumEnt(d)));
    // The real geometry itself was renumbered.
    const auto realCoords = vertexCoords(*real);
    ASSERT_EQ(realCoords.size(), realCoordsBefore.size());
    for (std::size_t v = 0; v < realCoords.size(); ++v) EXPECT_EQ(realCoords[at(image[0][v])], realCoordsBefore[v]);

    std::vector<std::vector<int>> oldToNew;
    expectCanonized(before, *g->virtualTopo(), image, *assoc, &oldToNew);
    // Every virtual vertex still stands where it stood.
    const auto coords = vertexCoords(*g);
    ASSERT_EQ(coords.size(), coordsBefore.size());
    for (std::size_t v = 0; v < oldToNew[0].size(); ++v)
        EXPECT_EQ(coords[at(oldToNew[0][v])], coordsBefore[v]) << "vertex " << v;
    EXPECT_EQ(g->getNumEnt(2), before.mesh[2]);
}

// A part whose canonization claims to reverse its edges, and one that leaves no history.
class ReversingPart : public CanonPart {
public:
    using CanonPart::CanonPart;
    void canonize(qnbase::Prop& prop) override {
        CanonPart::canonize(prop);
        getAssocHistory()->getParentMap(0)->getAssocMapRef(1).scale(-1.0);
    }
};

class ForgetfulPart : public CanonPart {
public:
    using CanonPart::CanonPart;
    void canonize(qnbase::Prop& prop) override {
        CanonPart::canonize(prop);
        setAssocHistory(nullptr);
    }
};

TEST(VirtualCanonize, CanonizeVirtualRefusesCanonizationsItCannotFollow) {
    parttest::init();
    const std::vector<std::pair<const char*, std::shared_ptr<Geom3Real>>> parts = {
        {"reversed edges", std::make_shared<ReversingPart>(parttest::cube())},
        {"no history", std::make_shared<ForgetfulPart>(parttest::cube())},
    };
    for (const auto& [name, real] : parts) {
        SCOPED_TRACE(name);
        auto g = virtualOver(real);
        std::string file;
        EXPECT_EQ(keyOf([&] { g->canonizeVirtual(true); }, &file), "Internal_geometry_error");
        EXPECT_EQ(file, "geomvirtual");
    }
}

TEST(VirtualCanonize, CanonizeVirtualWithoutRealChangeLeavesTheRealGeometry) {
    auto real = twoBoxes();
    auto g = virtualOver(real, [&](TopoEditor& e) { editTwoBoxes(e, *real); });
    const std::uint64_t realSum = real->calculateCheckSum();
    const auto sibling = g->duplicateVirt();
    const std::uint64_t siblingSum = sibling->calculateCheckSum();
    const auto siblingCoords = vertexCoords(*sibling);
    const Snapshot siblingTopo = snapshot(geomvirtual_cast(*sibling).virtualTopoConstRef());
    const Snapshot before = snapshot(*g->virtualTopo());

    const auto assoc = g->canonizeVirtual(false);
    expectCanonized(before, *g->virtualTopo(), std::vector<std::vector<int>>(4), *assoc);
    EXPECT_EQ(real->calculateCheckSum(), realSum);
    EXPECT_EQ(sibling->calculateCheckSum(), siblingSum);
    EXPECT_EQ(vertexCoords(*sibling), siblingCoords);
    EXPECT_TRUE(snapshot(geomvirtual_cast(*sibling).virtualTopoConstRef()) == siblingTopo);
}

TEST(VirtualCanonize, CanonizeVirtualOfAPlaneGeometry) {
    std::vector<int> chain;
    auto real = rectangleWithSplitBottom(&chain);
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    TopoEditor editor(*real);
    editor.composite(1, {{chain[1], 1}, {chain[2], 1}});
    editor.ignore(0, {static_cast<int>(real->table().edges[at(chain[1])].end)});
    for (int d = 0; d <= 1; ++d) scramblePhysics(editor.topo(), d, 7u + static_cast<unsigned>(d));
    g->setVirtualTopo(std::make_shared<VirtualTopo>(editor.topo()));
    const std::uint64_t realSum = real->calculateCheckSum();
    const Snapshot before = snapshot(*g->virtualTopo());

    const auto assoc = g->canonizeVirtual(false);
    expectCanonized(before, *g->virtualTopo(), std::vector<std::vector<int>>(3), *assoc);
    EXPECT_EQ(real->calculateCheckSum(), realSum);
}

// --- mapSelectionToFullMesh ---

// The box with the split top seen in the physics view: the two top halves (faces 5 and 6)
// form one face 5, the edge between them (edge 14) is kept for meshing only, and so is the
// second half, so that the full mesh view has one edge and one face more.
std::shared_ptr<Geom3Virtual> splitTopWithMeshControl() {
    auto real = boxWithSplitTop();
    EXPECT_EQ(real->getNumFac(), 7);
    EXPECT_EQ(real->getNumEdg(), 15);
    auto topo = std::make_shared<VirtualTopo>();
    topo->init(*real);
    topo->meshEnt[1][14] = std::make_shared<MeshKeepEnt>(topo->meshEnt[1][14]);
    topo->meshEnt[2][6] = std::make_shared<MeshKeepEnt>(topo->meshEnt[2][6]);
    topo->numPhysicsEnt[1] = 14;
    topo->numPhysicsEnt[2] = 6;
    topo->ent[1].resize(14);
    topo->ent[2].resize(6);
    topo->ent[2][5] = std::make_shared<CompositeEnt>(VirtualEntList{topo->meshEnt[2][5], topo->meshEnt[2][6]},
                                                     std::vector<int>{1, 1});
    for (int d = 0; d <= 3; ++d) topo->updateRealToVirtMap(d, false, false);
    topo->fullMeshMap.assign(4, {});
    topo->fullMeshMap[2][5] = {5, 6};
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    g->setVirtualTopo(topo);
    return g;
}

TEST(VirtualCanonize, SelectionsListTheFullMeshPiecesInOrder) {
    struct Case {
        const char* name;
        int d;
        std::vector<int> sel, expected;
    };
    const std::vector<Case> cases = {
        {"pieces in their order, other entities as they are", 1, {3, 1, 0}, {3, 9, 1, 5, 7}},
        {"repeats stay", 1, {0, 0}, {5, 7, 5, 7}},
        {"domains from 1 in, from 0 out", 3, {1}, {0, 1}},
        {"a dimension without map", 2, {4, 2}, {4, 2}},
        {"nothing selected", 1, {}, {}},
    };
    auto g = virtualOver(unitBox());
    g->virtualTopo()->fullMeshMap.assign(4, {});
    g->virtualTopo()->fullMeshMap[1] = {{0, {5, 7}}, {3, {3, 9}}};
    g->virtualTopo()->fullMeshMap[3] = {{0, {0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> out;
        const auto adj = GeomVirtualTest::mapSelectionToFullMesh(*g, c.d, c.sel, out);
        EXPECT_EQ(out, c.expected);
        // Without mesh-control entities the geometry is its own mesh geometry.
        EXPECT_EQ(adj, g->getDomAdj());
    }

    // A topology that keeps no map answers every entity as it is.
    auto plain = virtualOver(unitBox());
    std::vector<int> out;
    GeomVirtualTest::mapSelectionToFullMesh(*plain, 3, {1}, out);
    EXPECT_EQ(out, (std::vector<int>{0}));

    auto plane = std::make_shared<Geom2Virtual>();
    plane->initVirtual(twoRectangles());
    plane->virtualTopo()->fullMeshMap.assign(3, {});
    plane->virtualTopo()->fullMeshMap[2] = {{1, {1, 0}}};
    out.clear();
    GeomVirtualTest::mapSelectionToFullMesh(*plane, 2, {2, 1}, out);
    EXPECT_EQ(out, (std::vector<int>{1, 0, 0}));
}

TEST(VirtualCanonize, SelectionsComeWithTheFullMeshAdjacency) {
    auto g = splitTopWithMeshControl();
    ASSERT_EQ(g->getNumEnt(2), 6);
    std::vector<int> out;
    std::shared_ptr<qngeom::DomAdj> adj;
    parttest::reported([&] { adj = GeomVirtualTest::mapSelectionToFullMesh(*g, 2, {5, 0}, out); });
    ASSERT_TRUE(adj);
    EXPECT_EQ(out, (std::vector<int>{5, 6, 0}));
    EXPECT_EQ(adj->getNumEnt(1), 15);
    EXPECT_EQ(adj->getNumEnt(2), 7);
    // The geometry itself stays in the physics view.
    EXPECT_EQ(g->getNumEnt(1), 14);
    EXPECT_EQ(g->getNumEnt(2), 6);
    EXPECT_EQ(g->virtualTopoConstRef().ent[2].size(), 6u);
}

TEST(VirtualCanonize, MasksWidenToTheirFullMeshPieces) {
    auto g = splitTopWithMeshControl();
    std::vector<int> ignored;
    std::shared_ptr<qngeom::DomAdj> adj = GeomVirtualTest::mapSelectionToFullMesh(*g, 2, {}, ignored);
    qnvec::TvBoolVector mask(7);
    mask.set(5);
    mask.set(2);
    GeomVirtualTest::mapSelectionToFullMesh(*g, 2, mask, adj);
    std::vector<int> set;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask(i)) set.push_back(static_cast<int>(i));
    EXPECT_EQ(set, (std::vector<int>{2, 5, 6}));

    // Only the bits set on entry widen: a piece that is itself a key of the map stays one bit.
    g->virtualTopo()->fullMeshMap[1] = {{0, {1}}, {1, {2}}};
    qnvec::TvBoolVector edges(15);
    edges.set(0);
    GeomVirtualTest::mapSelectionToFullMesh(*g, 1, edges, adj);
    EXPECT_TRUE(edges(0) && edges(1));
    EXPECT_FALSE(edges(2));
    EXPECT_EQ(edges.count(), 2u);

    std::string file;
    qnvec::TvBoolVector shortMask(6);
    EXPECT_EQ(keyOf([&] { GeomVirtualTest::mapSelectionToFullMesh(*g, 2, shortMask, adj); }, &file),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "geomvirtual");
    std::shared_ptr<qngeom::DomAdj> none;
    EXPECT_EQ(keyOf([&] { GeomVirtualTest::mapSelectionToFullMesh(*g, 2, mask, none); }), "Tavrel_assertion_failure");
    // A piece outside the mask.
    g->virtualTopo()->fullMeshMap[2][0] = {7};
    qnvec::TvBoolVector faces(7);
    faces.set(0);
    EXPECT_EQ(keyOf([&] { GeomVirtualTest::mapSelectionToFullMesh(*g, 2, faces, adj); }), "Tavrel_assertion_failure");
}

} // namespace
