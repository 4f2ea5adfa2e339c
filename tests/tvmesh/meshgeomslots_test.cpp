// Tests of Mesh as a GeomMesh: geometric entities of its elements, linear entities and their
// classes, and the adjacency graphs of its elements against a listing from the tables.
#include "mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "catchexception.h"
#include "meshfixtures.h"
#include "prop.h"

namespace {

using Triple = std::tuple<int, int, int>;

// The elements of dimension d as corner lists (mesh vertices for 0), in type order.
std::vector<std::vector<int>> listing(const Mesh& m, int d) {
    std::vector<std::vector<int>> out;
    if (d == 0) {
        for (int v = 0; v < m.getNumMeshVtx(); ++v) out.push_back({v});
        return out;
    }
    qnvec::Vector<std::string> names;
    m.getTypes(names);
    for (int t = 0; t < m.getNumTypes(); ++t) {
        if (m.getEDim(t) != d) continue;
        const int k = m.getNumNodes(t), c = m.getNumVertices(t), n = m.getNumElem(t);
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(k), std::vector<int>(static_cast<std::size_t>(n)));
        std::vector<JArray<int>> views;
        for (auto& r : rows) views.emplace_back(r.data(), n);
        m.getElemBlk(names[static_cast<std::size_t>(t)], 0, JArray<JArray<int>>(views.data(), k));
        for (int e = 0; e < n; ++e) {
            std::vector<int> el;
            for (int j = 0; j < c; ++j) el.push_back(rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(e)]);
            out.push_back(el);
        }
    }
    return out;
}

bool contains(const std::vector<int>& big, const std::vector<int>& small) {
    return std::all_of(small.begin(), small.end(), [&](int v) { return std::count(big.begin(), big.end(), v) > 0; });
}

// Every (a, b, value) of pair (d1, d2) by brute force, sorted by (a, b).
std::vector<Triple> bruteForce(const Mesh& m, int d1, int d2) {
    const auto a = listing(m, d1), b = listing(m, d2);
    std::set<Triple> out;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (d1 == d2) {
                if (i == j) continue;
                if (d1 == 0) {
                    for (const auto& e : listing(m, 1))
                        if (contains(e, {a[i][0], b[j][0]})) out.insert({int(i), int(j), 1});
                    continue;
                }
                int shared = 0;
                for (int v : a[i]) shared += static_cast<int>(std::count(b[j].begin(), b[j].end(), v));
                if (shared >= d1) out.insert({int(i), int(j), 1});
            } else {
                const auto& high = d1 > d2 ? a[i] : b[j];
                const auto& low = d1 > d2 ? b[j] : a[i];
                if (!contains(high, low)) continue;
                int value = 1;
                if (std::max(d1, d2) == 1 && std::min(d1, d2) == 0) value = high[0] == low[0] ? 1 : -1;
                out.insert({int(i), int(j), value});
            }
        }
    return {out.begin(), out.end()};
}

}  // namespace

TEST(MeshGeomSlots, GeometricEntitiesComeFromTheElements) {
    auto s = meshfixtures::unitSquare();
    EXPECT_EQ(s->getNumEnt(0), 4);
    EXPECT_EQ(s->getNumEnt(1), 4);
    EXPECT_EQ(s->getNumEnt(2), 1);
    EXPECT_EQ(s->getNumEnt(3), 0);
    Array<double, 2> c;
    s->getVtxCoord(c);
    ASSERT_EQ(c.extent(1), 4u);
    const double expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(c(0, v), expected[v][0]);
        EXPECT_EQ(c(1, v), expected[v][1]);
    }
    auto cube = meshfixtures::unitCube();
    EXPECT_EQ(cube->getNumEnt(2), 6);
    EXPECT_EQ(cube->getNumEnt(3), 1);
    EXPECT_EQ(cube->getNumEnt(0), 0);
}

TEST(MeshGeomSlots, LinearEntitiesAndTheirClasses) {
    auto cube = meshfixtures::unitCube();
    qnbase::Prop out;
    cube->classifyLinearEntities(2, {0, 1, 2, 3, 4, 5}, out);
    EXPECT_EQ(out.getInt("classifyplanar.numpartitions"), 6);
    const auto dirs = out.getVector2Double("classifyplanar.directions");
    ASSERT_EQ(dirs.size(), 6u);
    for (std::size_t f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        const int axis = static_cast<int>(f) / 2;
        const double sign = f % 2 ? 1.0 : -1.0;  // outward
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(dirs[f][static_cast<std::size_t>(d)], d == axis ? sign : 0.0, 1e-12);
    }
    auto square = meshfixtures::unitSquare();
    EXPECT_TRUE(square->isEntityLinear(1, 2));
    LinearEntityData data;
    square->getLinearEntityData(1, 2, data);
    EXPECT_NEAR(data.direction.x, -1.0, 1e-12);  // edge 2 runs from (1, 1) to (0, 1)
    EXPECT_NEAR(data.point.y, 1.0, 1e-12);
    auto arc = meshfixtures::quarterArc();
    EXPECT_FALSE(arc->isEntityLinear(1, 0));
    EXPECT_EQ(expectException([&] { arc->getLinearEntityData(1, 0, data); }).getMessage(0), "Internal_error_mesh_processing");
    auto band = meshfixtures::cylinderBand();
    EXPECT_FALSE(band->isEntityLinear(2, 0));
    EXPECT_EQ(expectException([&] { (void)band->isEntityLinear(2, 1); }).getMessage(0), "Internal_error_mesh_processing");
}

TEST(MeshGeomSlots, AdjacencyMatchesAListingOfTheTables) {
    const std::vector<std::shared_ptr<Mesh>> meshes = {meshfixtures::unitSquare(), meshfixtures::unitSquare(true),
                                                      meshfixtures::unitCube(), meshfixtures::quarterArc()};
    for (const auto& m : meshes) {
        const int sdim = m->getSdim();
        Mesh::IntRows pairs(2);
        for (int a = 0; a <= sdim; ++a)
            for (int b = 0; b <= sdim; ++b) pairs[0].push_back(a), pairs[1].push_back(b);
        Mesh::AdjGraphs graphs;
        m->adj(pairs, graphs);
        ASSERT_EQ(graphs.size(), pairs[0].size());
        for (std::size_t i = 0; i < graphs.size(); ++i) {
            SCOPED_TRACE(std::to_string(sdim) + ": (" + std::to_string(pairs[0][i]) + ", " + std::to_string(pairs[1][i]) + ")");
            EXPECT_FALSE(graphs[i]->sorted);
            std::vector<Triple> got;
            for (const auto& r : graphs[i]->records) got.emplace_back(r.first, r.second, r.value);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, bruteForce(*m, pairs[0][i], pairs[1][i]));
        }
        // New graphs on every call.
        Mesh::AdjGraphs again;
        m->adj(pairs, again);
        EXPECT_NE(again[0], graphs[0]);
    }
    auto s = meshfixtures::unitSquare();
    Mesh::AdjGraphs g;
    EXPECT_EQ(expectException([&] { s->adj({{0, 1}, {1}}, g); }).getMessage(0), "Internal_error_mesh_processing");
    EXPECT_EQ(expectException([&] { s->adj({{3}, {1}}, g); }).getMessage(0), "Internal_error_mesh_processing");
    s->adj({{}, {}}, g);
    EXPECT_TRUE(g.empty());
}
