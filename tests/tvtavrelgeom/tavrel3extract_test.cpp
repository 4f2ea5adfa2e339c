// Tests of the kernel's part of a 3-D extraction: where entities left without faces lie, the
// counts and labels from the domain mapping, the kernel flag, shared manifolds and refused masks.
#include "tavrel3part.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geomassoc.h"
#include "real/cubegrid.h"
#include "real/parttables.h"

namespace {

using namespace parttest;
using adjtest::thrown;
using Lists = std::vector<std::vector<int>>;

std::shared_ptr<Tavrel3Part> asPart(const std::shared_ptr<Geom>& g) {
    auto p = std::dynamic_pointer_cast<Tavrel3Part>(g);
    EXPECT_TRUE(p);
    return p;
}

// (index, domain) of every isolated vertex or edge of the rows.
template <class Rows> std::vector<std::pair<int, int>> isolated(const Rows& rows) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].isolated) out.emplace_back(static_cast<int>(i), rows[i].domain);
    return out;
}

// The unit cube with a slit in its top face (5): an edge from corner 7 to vertex 8 at the
// face's centre, which the face uses from both sides.
Part3Table cubeWithSlit() {
    Part3Table t = cube();
    Part3Table::Vertex centre;
    centre.point = DVec3(0.5, 0.5, 1);
    t.vertices.push_back(centre);
    Part3Table::Edge slit;
    slit.start = 7;
    slit.end = 8;
    const double len = std::sqrt(0.5);
    slit.curve = std::make_shared<qntavrel::TavrelLine3>(DVec3(1, 1, 1), DVec3(-1, -1, 0) * (1 / std::sqrt(2.0)), 0.0, len);
    slit.t1 = len;
    t.edges.push_back(slit);
    t.faces[5].edges.emplace_back(12, 2);
    t.faces[5].vertexParams.push_back({8, 0.5, 0.5});
    return t;
}

TEST(Tavrel3Extract, EntitiesLeftWithoutFacesLieInTheMergedDomain) {
    reported([] {
        init();
        // All eight cubes of the 2-grid: the six edges at the centre lie on interior faces only.
        const cubegrid::Grid g{2};
        auto grid = cubegrid::makePart(g.n);
        Lists map, domains;
        auto all = asPart(grid->extractEntitiesExplicit({{}, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}}, map, domains));
        EXPECT_EQ(all->getNumDom(), 1);
        EXPECT_EQ(all->getNumFac(), 24);
        EXPECT_EQ(all->getType(), 3);
        std::vector<std::pair<int, int>> expected;
        const int centre = g.vertex(1, 1, 1);
        for (std::size_t e = 0; e < map[1].size(); ++e) {
            const auto& old = grid->table().edges[static_cast<std::size_t>(map[1][e])];
            if (old.start == centre || old.end == centre) expected.emplace_back(static_cast<int>(e), 1);
        }
        EXPECT_EQ(expected.size(), 6u);
        EXPECT_EQ(isolated(all->table().edges), expected);
        EXPECT_TRUE(isolated(all->table().vertices).empty());
        // The bottom four: the vertical edge at the centre alone.
        auto four = asPart(grid->extractEntitiesExplicit({{}, {}, {}, {1, 2, 3, 4}}, map, domains));
        const auto edges = isolated(four->table().edges);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_EQ(map[1][static_cast<std::size_t>(edges[0].first)], g.edge(2, {1, 1, 0}));
        EXPECT_EQ(edges[0].second, 1);
        // The same selection with the interior kept has nothing isolated.
        four = asPart(grid->extractEntities(3, {1, 2, 3, 4}, map));
        EXPECT_TRUE(isolated(four->table().edges).empty());
        EXPECT_EQ(four->getNumDom(), 4);
    });
}

TEST(Tavrel3Extract, EntitiesLeftWithoutFacesOtherwise) {
    reported([] {
        struct Case {
            const char* name;
            Part3Table table;
            Lists selection;
            std::vector<std::pair<int, int>> vertices, edges;  // isolated (new index, domain)
            int type;
        };
        const std::vector<Case> cases = {
            {"a corner of the cube", cube(), {{0}}, {{0, 0}}, {}, 0},
            {"an edge of the cube", cube(), {{}, {3}}, {}, {{0, 0}}, 1},
            // Vertices 8 and 12 and edge 12 keep their own domains (1 and 0); the vertex inside
            // the top face comes with the face.
            {"inner entities of the domain", cubeWithInnerEntities(), {{}, {}, {}, {1}}, {{8, 1}}, {{12, 1}}, 3},
            {"the free vertex", cubeWithInnerEntities(), {{12}}, {{0, 0}}, {}, 0},
            {"the isolated edge", cubeWithInnerEntities(), {{}, {12}}, {}, {{0, 0}}, 1},
            {"the vertex inside the top face alone", cubeWithInnerEntities(), {{11}}, {{0, 0}}, {}, 0},
            // The faces enclose the domain, which is not selected: it becomes a void, and the
            // isolated vertex lies in it.
            {"isolated vertex in a domain become a void", cubeWithInnerEntities(), {{8}, {}, {0, 1, 2, 3, 4, 5}}, {{8, -1}}, {}, -1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto p = part(c.table);
            Lists map, domains;
            auto out = asPart(p->extractEntitiesExplicit(c.selection, map, domains));
            EXPECT_EQ(isolated(out->table().vertices), c.vertices);
            EXPECT_EQ(isolated(out->table().edges), c.edges);
            EXPECT_EQ(out->getType(), c.type);
        }
        // The vertex inside the top face stays inside the new face.
        Lists map;
        auto top = asPart(part(cubeWithInnerEntities())->extractEntities(2, {5}, map));
        const auto it = std::find(map[0].begin(), map[0].end(), 11);
        ASSERT_NE(it, map[0].end());
        EXPECT_EQ(top->table().vertices[static_cast<std::size_t>(it - map[0].begin())].faces, std::vector<int>{0});
    });
}

TEST(Tavrel3Extract, VertexOfADroppedSlitStaysInsideItsFace) {
    reported([] {
        auto p = part(cubeWithSlit());
        Lists map, domains;
        // Without the interior the slit, used from both sides, stays behind; its end at the
        // centre still lies in the face.
        auto out = asPart(p->extractEntitiesExplicit({{}, {}, {5}}, map, domains));
        EXPECT_EQ(map[1].size(), 4u);
        ASSERT_EQ(map[0].size(), 5u);
        EXPECT_EQ(map[0][4], 8);
        EXPECT_FALSE(out->table().vertices[4].isolated);
        EXPECT_EQ(out->table().vertices[4].faces, std::vector<int>{0});
        std::vector<std::vector<int>> inside;
        out->getIsolVtxFac(inside);
        EXPECT_EQ(inside[4], std::vector<int>{0});
        // With the interior the slit comes along.
        out = asPart(p->extractEntities(2, {5}, map));
        EXPECT_EQ(map[1].size(), 5u);
        EXPECT_TRUE(out->table().vertices[4].faces.empty());
    });
}

TEST(Tavrel3Extract, LabelsAndCountsFollowTheMapping) {
    reported([] {
        auto block = part(blockWithVoid());
        Lists map;
        // The domain with its void: inner faces keep the void below them.
        auto out = asPart(block->extractEntities(3, {1}, map));
        EXPECT_EQ(out->getNumFiniteVoids(), 1);
        EXPECT_EQ(out->getNumDom(), 1);
        for (int f = 6; f < 12; ++f) {
            EXPECT_EQ(out->table().faces[static_cast<std::size_t>(f)].up, 1);
            EXPECT_EQ(out->table().faces[static_cast<std::size_t>(f)].down, -1);
        }
        EXPECT_TRUE(out->voidsAreLabeled());
        EXPECT_EQ(out->getResTol(), block->getResTol());
        EXPECT_EQ(out->getGTol(), block->getGTol());
        // The inner faces alone: the void and the domain around them both lie outside now.
        out = asPart(block->extractEntities(2, {6, 7, 8, 9, 10, 11}, map));
        EXPECT_EQ(out->getNumFiniteVoids(), 1);
        EXPECT_EQ(out->getNumDom(), 0);
        EXPECT_EQ(out->getType(), 2);
        for (const auto& f : out->table().faces) {
            EXPECT_EQ(f.up, 0);
            EXPECT_EQ(f.down, -1);
        }
        // The edge curves are shared with the source.
        for (std::size_t e = 0; e < map[1].size(); ++e)
            EXPECT_EQ(out->table().edges[e].curve, block->table().edges[static_cast<std::size_t>(map[1][e])].curve);
    });
}

TEST(Tavrel3Extract, KernelFlagKeepsTheCadSwitch) {
    reported([] {
        auto p = part(cube());
        Lists map;
        std::shared_ptr<qngeom::GeomAssoc> assoc;
        EXPECT_FALSE(asPart(p->extractEntities(3, {1}, map))->hasCadRep());
        p->setCadRep(true);
        EXPECT_TRUE(asPart(p->extractEntities(3, {1}, map))->hasCadRep());
        EXPECT_TRUE(p->extractEntities3D(2, {0, 1}, true, assoc)->hasCadRep());
        EXPECT_FALSE(p->extractEntities3D(2, {0, 1}, false, assoc)->hasCadRep());
    });
}

TEST(Tavrel3Extract, MasksAndMappingsOfOtherShapesAreRefused) {
    reported([] {
        auto p = part(cube());
        auto masks = [&] {
            return std::vector<qnvec::TvBoolVector>{qnvec::TvBoolVector(8), qnvec::TvBoolVector(12), qnvec::TvBoolVector(6),
                                                    qnvec::TvBoolVector(2)};
        };
        std::vector<int> mapping = {0, 0};
        std::shared_ptr<Geom3Part> out;
        auto three = masks();
        three.pop_back();
        thrown("Internal_geometry_error", "tavrel3extract", [&] { p->buildExtractedPart(out, three, true, mapping); });
        auto shortFaces = masks();
        shortFaces[2].resize(5);
        thrown("Internal_geometry_error", "tavrel3extract", [&] { p->buildExtractedPart(out, shortFaces, true, mapping); });
        std::vector<int> longer = {0, 1, 2};
        auto fine = masks();
        thrown("Internal_geometry_error", "tavrel3extract", [&] { p->buildExtractedPart(out, fine, true, longer); });
        // Edge 0 without its end vertices.
        fine[1].set(0);
        thrown("Internal_geometry_error", "tavrel3extract", [&] { p->buildExtractedPart(out, fine, true, mapping); });
        EXPECT_FALSE(out);
        fine[0].set(0);
        fine[0].set(1);
        p->buildExtractedPart(out, fine, true, mapping);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->getNumEdg(), 1);
        EXPECT_EQ(out->getType(), 1);
    });
}

}  // namespace
