// Tests of qngeom::GeomMeshImport on real models (openscad models made at test time, a faceted
// sphere, the STL files of openscad's test data): brute-force checks of the faces, edge elements
// and curves, the Euler characteristic, the face parameters, and CGAL's planar region growing as
// the oracle of the planar partition.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing_on_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "geommeshimport.h"
#include "stlmodels.h"

namespace {

using meshtables::Mesh;
using Edge = std::pair<int, int>;

Edge undirected(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

struct Model {
    std::string name;
    Mesh mesh;
};

// The models at hand: the openscad ones when openscad runs, the test-data files where installed.
std::vector<Model> models() {
    std::vector<Model> out;
    for (const char* name : {"cube", "lshape", "hexhole", "sphere"}) {
        Mesh m;
        if (stlmodels::scadModel(name, m)) out.push_back({name, m});
    }
    const std::string data = TV_OPENSCAD_TESTDATA_DIR;
    for (const char* file : {"/scad/3D/features/import.stl", "/scad/misc/bad-stl-wing.stl", "/stl/adns2610_dev_circuit_inv.stl"}) {
        Mesh m;
        if (stlmodels::readStl(data + file, m)) out.push_back({std::filesystem::path(file).filename().string(), m});
    }
    return out;
}

// The number of loops of the undirected graph given by its edges: components with an edge.
int loops(const std::vector<Edge>& edges) {
    std::map<int, int> parent;
    std::function<int(int)> root = [&](int x) {
        auto it = parent.find(x);
        if (it == parent.end()) return parent[x] = x;
        return it->second == x ? x : it->second = root(it->second);
    };
    for (const auto& [a, b] : edges) parent[root(a)] = root(b);
    std::set<int> roots;
    for (const auto& [a, b] : edges) roots.insert(root(a));
    return static_cast<int>(roots.size());
}

// The checks of a partition that hold whatever its rules: connected faces, interior edges run
// once each way, the edge elements exactly at face borders and odd edges, chains of curves with
// cumulative arc lengths, and the Euler characteristic of the welded mesh.
void checkPartition(const Mesh& m, const meshtables::Importer& imp) {
    const auto& tri = imp.getElemTri();
    const auto& dom = imp.getDomTri();
    const std::size_t T = dom.size();
    ASSERT_EQ(T, m.tris.size());
    const int F = T == 0 ? 0 : *std::max_element(dom.begin(), dom.end()) + 1;
    // Directed uses of each undirected edge: (face, +1 along the pair's order, -1 against).
    // Singular triangles (corners on one line) have no orientation of their own: 0.
    std::map<Edge, std::vector<std::pair<int, int>>> uses;
    for (std::size_t t = 0; t < T; ++t) {
        const auto &p = m.pts[tri[0][t]], &q = m.pts[tri[1][t]], &r = m.pts[tri[2][t]];
        const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        const bool singular = u[1] * v[2] - u[2] * v[1] == 0 && u[2] * v[0] - u[0] * v[2] == 0 && u[0] * v[1] - u[1] * v[0] == 0;
        for (int k = 0; k < 3; ++k) {
            const int a = tri[k][t], b = tri[(k + 1) % 3][t];
            uses[undirected(a, b)].push_back({dom[t], singular ? 0 : a < b ? 1 : -1});
        }
    }
    std::set<Edge> border;
    std::vector<std::vector<Edge>> faceBorder(static_cast<std::size_t>(F));
    for (const auto& [e, list] : uses) {
        std::map<int, std::array<int, 3>> perFace;  // face -> (uses, sum of directions, oriented uses)
        for (const auto& [f, d] : list) {
            auto& c = perFace[f];
            ++c[0];
            c[1] += d;
            c[2] += d != 0;
        }
        bool isBorder = perFace.size() > 1;
        for (const auto& [f, c] : perFace) {
            if (c[0] % 2 == 1) {
                isBorder = true;
                faceBorder[static_cast<std::size_t>(f)].push_back(e);
            } else if (c[0] == 2 && c[2] == 2) {
                EXPECT_EQ(c[1], 0) << "interior edge " << e.first << "-" << e.second << " of face " << f
                                       << " not run once each way";
            }
            if (perFace.size() > 1 && c[0] % 2 == 0) faceBorder[static_cast<std::size_t>(f)].push_back(e);
        }
        if (isBorder) border.insert(e);
    }
    // Edge elements are exactly the border edges.
    const auto& ee = imp.getElemEdg();
    std::set<Edge> elements;
    for (std::size_t j = 0; j < ee[0].size(); ++j) EXPECT_TRUE(elements.insert(undirected(ee[0][j], ee[1][j])).second);
    EXPECT_EQ(elements, border);
    // Faces are edge-connected.
    {
        std::vector<int> parent(T);
        std::iota(parent.begin(), parent.end(), 0);
        std::function<int(int)> root = [&](int x) { return parent[x] == x ? x : parent[x] = root(parent[x]); };
        std::map<Edge, std::vector<int>> trisOf;
        for (std::size_t t = 0; t < T; ++t)
            for (int k = 0; k < 3; ++k) trisOf[undirected(tri[k][t], tri[(k + 1) % 3][t])].push_back(static_cast<int>(t));
        for (const auto& [e, ts] : trisOf)
            for (std::size_t i = 1; i < ts.size(); ++i)
                if (dom[ts[i]] == dom[ts[0]]) parent[root(ts[i])] = root(ts[0]);
        std::map<int, std::set<int>> components;
        for (std::size_t t = 0; t < T; ++t) components[dom[t]].insert(root(static_cast<int>(t)));
        for (const auto& [f, roots] : components) EXPECT_EQ(roots.size(), 1u) << "face " << f;
    }
    // Curves: chains from parameter 0 with cumulative arc lengths.
    const auto& par = imp.getParEdg();
    const auto& curve = imp.getDomEdg();
    int curves = 0;
    for (std::size_t j = 0; j < curve.size(); ++j) {
        curves = std::max(curves, curve[j] + 1);
        const auto& pa = m.pts[ee[0][j]];
        const auto& pb = m.pts[ee[1][j]];
        const double len = std::hypot(pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]);
        EXPECT_NEAR(par[1][j] - par[0][j], len, 1e-12 * (1 + len));
        if (j == 0 || curve[j] != curve[j - 1]) {
            EXPECT_EQ(par[0][j], 0.0) << "element " << j;
        } else {
            EXPECT_EQ(ee[0][j], ee[1][j - 1]) << "element " << j;
            EXPECT_EQ(par[0][j], par[1][j - 1]);
        }
    }
    // Euler: V - E + sum (2 - b_f) against points - edges + triangles; a closed curve without
    // vertex counts as one vertex and one edge, which cancel.
    int sum = 0;
    for (int f = 0; f < F; ++f) sum += 2 - loops(faceBorder[static_cast<std::size_t>(f)]);
    std::set<int> used;
    for (const auto& t : m.tris) used.insert(t.begin(), t.end());
    int V = static_cast<int>(imp.getElemVtx()[0].size());
    const std::set<int> vertexPoints(imp.getElemVtx()[0].begin(), imp.getElemVtx()[0].end());
    std::map<int, std::pair<int, int>> ends;  // curve -> (first point, last point)
    for (std::size_t j = 0; j < curve.size(); ++j) {
        if (!ends.count(curve[j])) ends[curve[j]].first = ee[0][j];
        ends[curve[j]].second = ee[1][j];
    }
    for (const auto& [c, e] : ends)
        if (e.first == e.second && !vertexPoints.count(e.first)) ++V;
    EXPECT_EQ(V - curves + sum, static_cast<int>(used.size()) - static_cast<int>(uses.size()) + static_cast<int>(T));
}

// With face parameters: every non-singular element has positive parameter area, and a planar
// face keeps the ratio of parameter to space distances.
void checkParameters(const Mesh& m, const meshtables::Importer& imp) {
    const auto& tri = imp.getElemTri();
    const auto& par = imp.getParTri();
    const auto& dom = imp.getDomTri();
    ASSERT_EQ(par[0].size(), dom.size());
    std::map<int, std::vector<std::size_t>> faces;
    for (std::size_t t = 0; t < dom.size(); ++t) faces[dom[t]].push_back(t);
    auto pt = [&](std::size_t t, int k) { return m.pts[static_cast<std::size_t>(tri[k][t])]; };
    auto normal = [&](std::size_t t) {
        const auto a = pt(t, 0), b = pt(t, 1), c = pt(t, 2);
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    };
    for (const auto& [f, ts] : faces) {
        bool planar = true;
        std::array<double, 3> n0{};
        double scale = 0;
        for (std::size_t t : ts) {
            const auto n = normal(t);
            const double len = std::hypot(n[0], n[1], n[2]);
            const double a = (par[2][t] - par[0][t]) * (par[5][t] - par[1][t]) - (par[3][t] - par[1][t]) * (par[4][t] - par[0][t]);
            if (len > 1e-12) {
                EXPECT_GT(a, 0.0) << "face " << f << " triangle " << t;
            }
            if (len == 0) continue;
            const std::array<double, 3> u{n[0] / len, n[1] / len, n[2] / len};
            if (scale == 0) n0 = u, scale = len;
            if (std::abs(u[0] * n0[0] + u[1] * n0[1] + u[2] * n0[2]) < 1 - 1e-12) planar = false;
        }
        if (!planar) continue;
        double ratio = -1;
        for (std::size_t t : ts)
            for (int k = 0; k < 3; ++k) {
                const auto a = pt(t, k), b = pt(t, (k + 1) % 3);
                const double d = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
                const int l = (k + 1) % 3;
                const double e = std::hypot(par[2 * l][t] - par[2 * k][t], par[2 * l + 1][t] - par[2 * k + 1][t]);
                if (ratio < 0) ratio = e / d;
                EXPECT_NEAR(e, ratio * d, 1e-9 * (1 + e)) << "planar face " << f;
            }
    }
}

TEST(GeomMeshImportModels, BruteForceChecksOfThePartition) {
    const std::vector<Model> all = models();
    if (all.empty()) GTEST_SKIP() << "neither openscad nor its test data is installed";
    for (const Model& model : all)
        for (bool faceParam : {false, true}) {
            SCOPED_TRACE(testing::Message() << model.name << " faceparam " << faceParam);
            meshtables::Importer imp;
            try {
                imp.meshData(model.mesh, meshtables::importOptions(faceParam));
            } catch (const qnbase::Exception& e) {
                // A model whose faces cannot be parameterized fails with the key for it.
                EXPECT_TRUE(faceParam) << e.getMessage(0);
                EXPECT_EQ(e.getMessage(0), "Face_cannot_be_parameterized");
                continue;
            }
            checkPartition(model.mesh, imp);
            if (faceParam && imp.hasParameterizedFaces()) checkParameters(model.mesh, imp);
        }
}

TEST(GeomMeshImportModels, OpenscadModelCounts) {
    if (!stlmodels::haveOpenscad()) GTEST_SKIP() << "openscad is not installed";
    const struct {
        const char* name;
        std::size_t faces, vertices, curves;
    } cases[] = {{"cube", 6, 8, 12}, {"lshape", 8, 12, 18}, {"hexhole", 12, 20, 30}};
    for (const auto& c : cases)
        for (bool faceParam : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << " faceparam " << faceParam);
            Mesh m;
            ASSERT_TRUE(stlmodels::scadModel(c.name, m));
            meshtables::Importer imp;
            imp.meshData(m, meshtables::importOptions(faceParam));
            const auto& dom = imp.getDomTri();
            EXPECT_EQ(std::set<int>(dom.begin(), dom.end()).size(), c.faces);
            EXPECT_EQ(static_cast<std::size_t>(*std::max_element(dom.begin(), dom.end()) + 1), c.faces);
            EXPECT_EQ(imp.getElemVtx()[0].size(), c.vertices);
            const auto& cur = imp.getDomEdg();
            EXPECT_EQ(std::set<int>(cur.begin(), cur.end()).size(), c.curves);
        }
}

// CGAL's region growing with least-squares planes at the import's neighbour angle gives the
// planar regions; without cleanup the import's faces are the same sets of triangles.
TEST(GeomMeshImportModels, PlanarFacesEqualCgalRegionGrowing) {
    if (!stlmodels::haveOpenscad()) GTEST_SKIP() << "openscad is not installed";
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    using Neighbors = CGAL::Shape_detection::Polygon_mesh::One_ring_neighbor_query<SurfaceMesh>;
    using Planes = CGAL::Shape_detection::Polygon_mesh::Least_squares_plane_fit_region<Kernel, SurfaceMesh>;
    using Growing = CGAL::Shape_detection::Region_growing<SurfaceMesh::Face_range, Neighbors, Planes>;
    for (const char* name : {"cube", "lshape", "hexhole"}) {
        SCOPED_TRACE(name);
        Mesh m;
        ASSERT_TRUE(stlmodels::scadModel(name, m));
        qnbase::Prop opts = meshtables::importOptions(false);
        opts.setDouble("facecleanup", 0.0);
        meshtables::Importer imp;
        imp.meshData(m, opts);
        SurfaceMesh sm;
        std::vector<SurfaceMesh::Vertex_index> v;
        for (const auto& p : m.pts) v.push_back(sm.add_vertex(Kernel::Point_3(p[0], p[1], p[2])));
        for (const auto& t : m.tris) ASSERT_NE(sm.add_face(v[t[0]], v[t[1]], v[t[2]]), SurfaceMesh::null_face());
        Neighbors neighbors(sm);
        Planes planes(sm, 1e-6, opts.getDouble("neighangle") * 180 / M_PI, 1, get(CGAL::vertex_point, sm));
        // Region_growing keeps a reference to the range.
        const auto range = faces(sm);
        Growing growing(range, neighbors, planes);
        std::vector<std::vector<std::size_t>> regions;
        growing.detect(std::back_inserter(regions));
        std::set<std::set<std::size_t>> theirs, ours;
        for (auto& r : regions) theirs.insert(std::set<std::size_t>(r.begin(), r.end()));
        std::map<int, std::set<std::size_t>> byFace;
        const auto& dom = imp.getDomTri();
        for (std::size_t t = 0; t < dom.size(); ++t) byFace[dom[t]].insert(t);
        for (auto& [f, s] : byFace) ours.insert(s);
        EXPECT_EQ(ours, theirs);
    }
}

}  // namespace
