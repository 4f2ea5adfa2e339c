// Tests of the physics lists rebuilt around mesh-control entities, the maps between the physics
// and the full mesh numbering, the clean-up after deletions and the helpers of single
// operations (mask widening, the join test of edges at a vertex, item sets, type names).
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "tvboolvector.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;
using virtualtest::keyOf;
using virtualtest::TopoEditor;
using qnvec::DVec3;
using qntavrel::Tavrel3Part;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// --- Deletion and extraction masks ---

// Two unit cubes sharing the face x = 1 (face 1) as one domain: the face lies inside it.
std::shared_ptr<qntavrel::Tavrel3Part> boxWithInnerFace() {
    qntavrel::Part3Table t = parttest::merge(parttest::cube(), qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)));
    t.faces.erase(t.faces.begin() + 6);
    for (auto& f : t.faces) {
        if (f.up == 2) f.up = 1;
        if (f.down == 2) f.down = 1;
    }
    t.faces[1].up = 1;
    t.faces[1].down = 1;
    t.numDomains = 1;
    return parttest::part(t);
}

// One mask per dimension over the full mesh list, the listed (dimension, index) bits set.
std::vector<qnvec::TvBoolVector> masksOf(const VirtualTopo& t, const std::vector<std::pair<int, int>>& bits) {
    std::vector<qnvec::TvBoolVector> masks;
    for (int d = 0; d <= t.sdim; ++d) masks.emplace_back(t.meshEnt[at(d)].size());
    for (const auto& [d, i] : bits) masks[at(d)].set(at(i));
    return masks;
}

std::vector<std::pair<int, int>> bitsOf(const std::vector<qnvec::TvBoolVector>& masks) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t d = 0; d < masks.size(); ++d)
        for (std::size_t i = 0; i < masks[d].size(); ++i)
            if (masks[d](i)) out.emplace_back(static_cast<int>(d), static_cast<int>(i));
    return out;
}

TEST(VirtualMeshControl, DeleteMasksTakeHiddenEntitiesWithThem) {
    // The ignored entity of each part ends in the tail of its full mesh list.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Tavrel3Part>()> part;
        int dim;   // of the ignored real entity
        int real;  // the ignored real entity
        std::vector<std::pair<int, int>> marked;
        bool loose;
        bool added;
    };
    const int faceVertex = 11, domainVertex = 8;
    const std::vector<Case> cases = {
        {"nothing marked", virtualtest::twoBoxes, 2, 1, {}, true, false},
        {"face between a deleted and a kept domain, deleting", virtualtest::twoBoxes, 2, 1, {{3, 0}}, true, false},
        {"face between a deleted and a kept domain, extracting", virtualtest::twoBoxes, 2, 1, {{3, 0}}, false, true},
        {"face between two deleted domains, deleting", virtualtest::twoBoxes, 2, 1, {{3, 0}, {3, 1}}, true, true},
        {"face between two deleted domains, extracting", virtualtest::twoBoxes, 2, 1, {{3, 0}, {3, 1}}, false, true},
        {"face inside a deleted domain, deleting", boxWithInnerFace, 2, 1, {{3, 0}}, true, true},
        {"face inside a deleted domain, extracting", boxWithInnerFace, 2, 1, {{3, 0}}, false, false},
        {"vertex inside a deleted face, deleting", [] { return parttest::part(parttest::cubeWithInnerEntities()); }, 0,
         faceVertex, {{2, 5}}, true, true},
        {"vertex inside a deleted face, extracting", [] { return parttest::part(parttest::cubeWithInnerEntities()); },
         0, faceVertex, {{2, 5}}, false, false},
        {"vertex inside a kept face of a deleted domain, deleting",
         [] { return parttest::part(parttest::cubeWithInnerEntities()); }, 0, faceVertex, {{3, 0}}, true, false},
        {"vertex inside a kept face of a deleted domain, extracting",
         [] { return parttest::part(parttest::cubeWithInnerEntities()); }, 0, faceVertex, {{3, 0}}, false, true},
        {"vertex inside a deleted domain, deleting", [] { return parttest::part(parttest::cubeWithInnerEntities()); },
         0, domainVertex, {{3, 0}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = c.part();
        TopoEditor ed(*part);
        ed.ignore(c.dim, {c.real});
        const VirtualTopo& t = ed.topo();
        const int tail = static_cast<int>(t.meshEnt[at(c.dim)].size()) - 1;
        ASSERT_TRUE(t.meshEnt[at(c.dim)][at(tail)]->isIgnored());
        auto masks = masksOf(t, c.marked);
        t.expandDeleteMasks(masks, *part->getDomAdj(), c.loose);
        auto expected = c.marked;
        if (c.added) expected.emplace_back(c.dim, tail);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(bitsOf(masks), expected);
    }
}

TEST(VirtualMeshControl, DeleteMaskOfAnEntityWithoutOwner) {
    auto box = virtualtest::unitBox();
    TopoEditor ed(*box);
    VirtualTopo& t = ed.topo();
    // Real face 0 belongs to no entity at all.
    t.meshEnt[2].erase(t.meshEnt[2].begin());
    t.useFullMeshEnt();
    auto masks = masksOf(t, {{3, 0}});
    std::string file;
    EXPECT_EQ(keyOf([&] { t.expandDeleteMasks(masks, *box->getDomAdj(), true); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
}

// --- Joining edges at a vertex ---

// The edges at vertex v of a geometry with their polygons.
struct VertexEdges {
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
    AdjSet row;
    VirtualTopo topo;

    VertexEdges(const GeomReal& real, int v) {
        const Geom& g = real.geomReal();
        g.getEdgePolygons(polygons);
        row = g.getDomAdj()->getAdjForDimPair(0, 1, DropVoids)[at(v)];
        topo.init(g);
    }
    // Flags over all edges: the edges at the vertex whose length is within 1e-9 of one listed.
    std::vector<int> flagsByLength(const std::vector<double>& lengths) const {
        std::vector<int> flags(polygons.size(), 0);
        for (const auto& [e, dir] : row)
            for (double l : lengths)
                if (std::abs(polygons[at(e)]->getTotArcLen() - l) < 1e-9) flags[at(e)] = 1;
        return flags;
    }
};

TEST(VirtualMeshControl, JoinEdgesAtVertex) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<GeomReal>()> part;
        int vertex;
        std::vector<double> flagged;  // lengths of the edges at the vertex to flag
        int otherDelta;               // nOther - the number of edges at the vertex
        bool noTolerance;
        bool expected;
    };
    auto block = [](double w) {
        return [w] { return std::shared_ptr<GeomReal>(parttest::part(qntavrel::makeBlock({0, 0, 0}, {10, w, 1}))); };
    };
    auto rect = [](double h) {
        return [h] { return std::shared_ptr<GeomReal>(table2test::part(table2test::square({0, 0}, {10, h}))); };
    };
    auto polygon = [](int n) { return [n] { return std::shared_ptr<GeomReal>(virtualtest::regularPolygon(n)); }; };
    const std::vector<Case> cases = {
        {"three unflagged edges", block(2), 0, {}, 0, false, false},
        {"one unflagged edge", block(2), 0, {1, 2}, 0, false, true},
        {"counts differ", block(2), 0, {1, 2}, -1, false, false},
        {"counts differ without tolerance", block(2), 0, {1, 2}, -1, true, true},
        {"right angle", block(0.6), 0, {1}, 0, false, false},
        {"right angle, one edge at most 5 % long", block(0.4), 0, {1}, 0, false, true},
        {"right angle, short edge without tolerance", block(0.4), 0, {1}, 0, true, false},
        {"plane right angle", rect(0.4), 0, {}, 0, false, false},
        {"plane right angle, one edge at most 1 % long", rect(0.09), 0, {}, 0, false, true},
        {"polygon of 17 corners (21.2 degrees)", polygon(17), 3, {}, 0, false, true},
        {"polygon of 15 corners (24 degrees)", polygon(15), 3, {}, 0, false, false},
        {"collinear pieces of a block edge",
         [] { return std::shared_ptr<GeomReal>(virtualtest::longEdgeBlock()); }, 8, {}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = c.part();
        VertexEdges v(*part, c.vertex);
        const int n = static_cast<int>(v.row.size());
        EXPECT_EQ(v.topo.canJoinEdgesAtVtx(v.polygons, c.vertex, v.flagsByLength(c.flagged), v.row, n + c.otherDelta,
                                           static_cast<int>(v.polygons.size()), c.noTolerance),
                  c.expected);
    }
}

TEST(VirtualMeshControl, JoinEdgesWithoutToleranceSkipsMeshOnlyEdges) {
    auto part = parttest::part(qntavrel::makeBlock({0, 0, 0}, {10, 2, 1}));
    VertexEdges v(*part, 0);
    ASSERT_EQ(v.row.size(), 3u);
    // The smallest of the three edges flagged, the largest at nEdges: without tolerance it
    // stands beyond the physics edges and is left out.
    int smallest = v.row.begin()->first, largest = smallest;
    for (const auto& [e, dir] : v.row) smallest = std::min(smallest, e), largest = std::max(largest, e);
    std::vector<int> flags(v.polygons.size(), 0);
    flags[at(smallest)] = 1;
    EXPECT_TRUE(v.topo.canJoinEdgesAtVtx(v.polygons, 0, flags, v.row, 3, largest, true));
    EXPECT_FALSE(v.topo.canJoinEdgesAtVtx(v.polygons, 0, flags, v.row, 3, largest, false));
    // A polygon that failed to build passes its failure on.
    auto failed = v.polygons;
    failed[at(v.row.begin()->first)] =
        std::make_shared<EdgePolygon>(qnbase::Exception("test", 1, "Internal_geometry_error"));
    EXPECT_EQ(keyOf([&] { v.topo.canJoinEdgesAtVtx(failed, 0, flags, v.row, 3, largest, false); }),
              "Failed_to_generate_edge_polygon");
}

// --- Items and names ---

TEST(VirtualMeshControl, EntitiesToItems) {
    using Items = std::vector<std::vector<std::vector<VirtualTopo::Group>>>;
    // Item i, per dimension, its parts.
    const Items items = {
        {{{{0, 1}}}, {{{2, 1}, {3, -1}}, {{2, 1}}}},
        {{}, {{{3, 1}}}},
        {{{{1, 1}}}},
    };
    std::vector<std::set<int>> out(7, {9});
    VirtualTopo::mapEntToItems(1, 5, items, out);
    EXPECT_EQ(out, (std::vector<std::set<int>>{{}, {}, {0}, {0, 1}, {}}));
    VirtualTopo::mapEntToItems(0, 3, items, out);
    EXPECT_EQ(out, (std::vector<std::set<int>>{{0}, {2}, {}}));
    VirtualTopo::mapEntToItems(2, 2, items, out);
    EXPECT_EQ(out, (std::vector<std::set<int>>{{}, {}}));
}

TEST(VirtualMeshControl, EntityTypeNames) {
    struct Case {
        int sdim, d;
        bool lower;
        const char* expected;
    };
    const Case cases[] = {
        {3, 0, false, "Vertex"}, {3, 1, true, "edge"},   {3, 2, true, "face"},     {3, 2, false, "Face"},
        {3, 3, false, "Domain"}, {2, 2, false, "Domain"}, {2, 2, true, "domain"},  {2, 1, false, "Edge"},
        {1, 2, false, ""},       {4, 2, true, ""},        {2, 5, false, "Domain"}, {3, -1, true, "domain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualTopo::getEntTypeName(c.sdim, c.d, c.lower), c.expected) << c.sdim << " " << c.d;
}

// --- Clean-up after deletions ---

VirtualEntPtr real(int r) { return std::make_shared<RealEnt>(r); }
VirtualEntPtr composite(const std::vector<int>& reals) {
    VirtualEntList members;
    for (int r : reals) members.push_back(real(r));
    return std::make_shared<CompositeEnt>(members, std::vector<int>(members.size(), 1));
}
VirtualEntPtr ignored(const VirtualEntPtr& e) { return std::make_shared<IgnoEnt>(e); }

std::string text(const VirtualEntPtr& e) {
    std::string s;
    e->writeText(s);
    return s;
}

TEST(VirtualMeshControl, RemoveDeletedMeshEntities) {
    VirtualTopo t(2);
    const VirtualEntPtr kept = ignored(real(4)), empty = std::make_shared<IgnoEnt>();
    t.meshEnt[1] = {real(0), real(1), ignored(real(-1)), kept, ignored(composite({-1, -1})), empty};
    t.removeDeletedMeshEnt(1);
    EXPECT_EQ(t.meshEnt[1].size(), 4u);
    EXPECT_EQ(t.meshEnt[1][2], kept);
    // An ignored entity without real entities stays.
    EXPECT_EQ(t.meshEnt[1][3], empty);
    EXPECT_FALSE(t.changed);
    t.meshEnt[0] = {real(0), ignored(composite({-1, 2}))};
    std::string file;
    EXPECT_EQ(keyOf([&] { t.removeDeletedMeshEnt(0); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
}

TEST(VirtualMeshControl, RebuildDomainEntities) {
    VirtualTopo t(3);
    const VirtualEntPtr plain = real(3), distinct = composite({4, 5});
    t.meshEnt[3] = {composite({0, 0}), composite({2, 1, 2}), plain, distinct, ignored(composite({6, 7, 6}))};
    t.rebuildDomEnt();
    const auto& m = t.meshEnt[3];
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(text(m[0]), text(real(0)));
    EXPECT_EQ(text(m[1]), text(composite({1, 2})));
    EXPECT_EQ(m[2], plain);
    EXPECT_EQ(m[3], distinct);
    // The ignored tail stays ignored.
    EXPECT_TRUE(m[4]->isIgnored());
    EXPECT_EQ(text(m[4]), text(ignored(composite({6, 7}))));
    EXPECT_TRUE(t.changed);
}

} // namespace
