// Tests of the entity maps of collapses and merges of virtual 3-D geometries, on hand-built
// results of merges and collapses, against a brute force from the real entities of the
// topology before and after.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "geomassoc.h"
#include "sparse.h"
#include "virtualcollapsemaps.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"

namespace {

using namespace virtualtest;
using DirGroups = std::vector<std::vector<std::pair<int, qngeom::Direction>>>;
using Groups = std::vector<std::vector<std::pair<int, int>>>;

// The groups of the entities 0..n-1 after the listed ones were removed, each joint (its members
// in order) in the place of its first member; removed lists the other members of the joints too.
template <class G> G groupsAfter(int n, const std::vector<int>& removed, const G& joints) {
    using Member = typename G::value_type::value_type;
    using Dir = decltype(Member{}.second);
    G out;
    for (int i = 0; i < n; ++i) {
        if (std::find(removed.begin(), removed.end(), i) != removed.end()) continue;
        const auto joint = std::find_if(joints.begin(), joints.end(), [i](const auto& j) { return j.front().first == i; });
        if (joint != joints.end())
            out.push_back(*joint);
        else
            out.push_back({Member{i, static_cast<Dir>(1)}});
    }
    return out;
}

std::vector<int> countsOf(const Geom3& g) { return {g.getNumVtx(), g.getNumEdg(), g.getNumFac(), g.getNumDom()}; }

TEST(VirtualCollapseMaps, VertexMergeMapsTheKeptVertexOnly) {
    // Vertices 3 and 7 of the box merged, either kept; the other dimensions are identities.
    for (const bool keepLow : {true, false}) {
        SCOPED_TRACE(keepLow ? "3 kept" : "7 kept");
        const auto real = unitBox();
        const auto g = virtualOver(real);
        const qngeom::VirtualTopo before(*g->virtualTopo());
        const std::vector<int> members = keepLow ? std::vector<int>{3, 7} : std::vector<int>{7, 3};
        TopoEditor editor(*real);
        editor.merge(0, members);
        g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
        const DirGroups joint = {{{members[0], qngeom::Forward}, {members[1], qngeom::Forward}}};
        const DirGroups groups = groupsAfter(8, {members[1]}, joint);
        const auto assoc = g->setMergeVtxAssoc(8, groups);
        expectMapsFromRealEntities(before, *g->virtualTopo(), *assoc);
        const Entries vertices = entries(assoc->getAssocMapRef(0));
        const int merged = keepLow ? 3 : 6;
        EXPECT_EQ(vertices.count({merged, members[0]}), 1u);
        EXPECT_EQ(vertices.at({merged, members[0]}), 1.0);
        for (const auto& [rc, value] : vertices) EXPECT_NE(rc.second, members[1]) << "the removed vertex has no image";
        EXPECT_EQ(assoc->getAssocMapRef(3).getM(), 2);
    }
}

TEST(VirtualCollapseMaps, FaceCollapseMapsKeptEdgesAndAllMembersOfFaces) {
    // On the two boxes: edges 0 and 5 merged (5 reversed), face 0 collapsed, faces 2 and 3
    // joined, domain 2 removed.
    const auto real = twoBoxes();
    const auto g = virtualOver(real);
    const qngeom::VirtualTopo before(*g->virtualTopo());
    const std::vector<int> old = countsOf(*g);
    TopoEditor editor(*real);
    editor.merge(1, {0, 5}, {1, -1});
    editor.composite(2, {{2, 1}, {3, 1}});
    editor.ignore(2, {0});
    editor.ignore(3, {1});
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    const DirGroups edgeGroups = groupsAfter(old[1], {5}, DirGroups{{{0, qngeom::Forward}, {5, qngeom::Reverse}}});
    const Groups facGroups = groupsAfter(old[2], {0, 3}, Groups{{{2, 1}, {3, 1}}});
    const auto assoc = g->setCollapseFacAssoc(old[0], old[1], old[2], old[3], edgeGroups, facGroups, {0, 1});
    expectMapsFromRealEntities(before, *g->virtualTopo(), *assoc);
    EXPECT_EQ(entries(assoc->getAssocMapRef(1)).at({0, 0}), 1.0);
    EXPECT_EQ(entries(assoc->getAssocMapRef(2)).count({1, 3}), 1u);
    EXPECT_EQ(entries(assoc->getAssocMapRef(3)), (Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}}));

    // Unchanged counts give identities, whatever the groups say.
    const auto same = virtualOver(unitBox());
    const std::vector<int> n = countsOf(*same);
    Groups faces;
    for (int f = 0; f < n[2]; ++f) faces.push_back({{f, 1}});
    const auto identity = same->setCollapseFacAssoc(n[0], n[1], n[2], n[3], {}, faces, {0});
    for (int d = 0; d <= 3; ++d) {
        SCOPED_TRACE(testing::Message() << "dimension " << d);
        Entries eye;
        for (int i = 0; i < n[static_cast<std::size_t>(d)] + (d == 3 ? 1 : 0); ++i) eye[{i, i}] = 1.0;
        EXPECT_EQ(entries(identity->getAssocMapRef(d)), eye);
    }
}

TEST(VirtualCollapseMaps, EdgeCollapseDomainLabels) {
    // Counts that did not change give identities; a domain count that fell is labelled from the
    // flags with the exterior in front: domain 2 of three removed gives (0, 1, -1, 2).
    const auto g = virtualOver(twoBoxes());
    const std::vector<int> n = countsOf(*g);
    DirGroups vertices;
    for (int v = 0; v < n[0]; ++v) vertices.push_back({{v, qngeom::Forward}});
    const std::vector<int> noEdges(static_cast<std::size_t>(n[1]), 0);
    const auto same = g->setCollapseEdgAssoc(n[0], n[2], n[3], vertices, noEdges, {}, {});
    EXPECT_EQ(entries(same->getAssocMapRef(3)), (Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{2, 2}, 1.0}}));
    EXPECT_EQ(static_cast<int>(entries(same->getAssocMapRef(2)).size()), n[2]);
    const auto fewer = g->setCollapseEdgAssoc(n[0], n[2], 3, vertices, noEdges, {}, {0, 1, 0});
    const Sparse& domains = fewer->getAssocMapRef(3);
    EXPECT_EQ(domains.getM(), 3);
    EXPECT_EQ(domains.getN(), 4);
    EXPECT_EQ(entries(domains), (Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{2, 3}, 1.0}}));
}

} // namespace
