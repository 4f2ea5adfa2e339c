// Tests of Mesh as a GeomMesh: geometric entities of its elements, linear entities and their
// classes, and the adjacency graphs of its elements against a listing from the tables.
#include "mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "catchexception.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "meshfixtures.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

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

namespace {

using Items = std::vector<std::pair<int, int>>;

Items items(const qngeom::AdjList& list, std::size_t row) {
    if (row >= list.size()) return {};
    return {list[row].begin(), list[row].end()};
}

// The unit square's tables in the plane z = 0 of space: two "tri" elements per quad of face 0,
// boundary edges 0 to 3 counter-clockwise except edge 2, which runs clockwise, and edge 4 on
// the diagonal from (0, 0) to (1, 1) inside the face; corner vertices as the square's.
std::shared_ptr<Mesh> squareInSpace() {
    std::vector<std::vector<double>> pts;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) pts.push_back({i / 2.0, j / 2.0, 0.0});
    meshfixtures::ElementList tris{"tri", {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {3, 4, 7}, {3, 7, 6}, {4, 5, 8}, {4, 8, 7}},
                                   std::vector<int>(8, 0), {}};
    meshfixtures::ElementList edges{"edg",
                                    {{0, 1}, {1, 2}, {2, 5}, {5, 8}, {7, 8}, {6, 7}, {6, 3}, {3, 0}, {0, 4}, {4, 8}},
                                    {0, 0, 1, 1, 2, 2, 3, 3, 4, 4},
                                    {}};
    meshfixtures::ElementList corners{"vtx", {{0}, {2}, {8}, {6}}, {0, 1, 2, 3}, {}};
    return meshfixtures::build(3, pts, {corners, edges, tris});
}

}  // namespace

TEST(MeshGeomSlots, DomainAdjacencyHasTheGeometrysValues) {
    for (bool triangles : {false, true}) {
        SCOPED_TRACE(triangles);
        auto s = meshfixtures::unitSquare(triangles);
        const auto adj = s->getDomAdj();
        EXPECT_EQ(adj->getSdim(), 2);
        EXPECT_EQ(adj->getNumEnt(0), 4);
        EXPECT_EQ(adj->getNumEnt(1), 4);
        EXPECT_EQ(adj->getNumEnt(2), 1);
        const auto& ev = adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
        const auto& ed = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        const auto& ee = adj->getAdjForDimPair(1, 1, qngeom::MergeVoids);
        const auto& vv = adj->getAdjForDimPair(0, 0, qngeom::MergeVoids);
        const auto& vd = adj->getAdjForDimPair(0, 2, qngeom::MergeVoids);
        for (int e = 0; e < 4; ++e) {
            SCOPED_TRACE(e);
            // Edge e runs counter-clockwise from vertex e to vertex e + 1, domain 1 on its left.
            Items expected = {{e, 1}, {(e + 1) % 4, -1}};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(items(ev, static_cast<std::size_t>(e)), expected);
            EXPECT_EQ(items(ed, static_cast<std::size_t>(e)), (Items{{0, -1}, {1, 1}}));
            Items neighbours = {{(e + 1) % 4, 1}, {(e + 3) % 4, 1}};
            std::sort(neighbours.begin(), neighbours.end());
            EXPECT_EQ(items(ee, static_cast<std::size_t>(e)), neighbours);
            EXPECT_EQ(items(vv, static_cast<std::size_t>(e)), neighbours);
            EXPECT_EQ(items(vd, static_cast<std::size_t>(e)), (Items{{0, 1}, {1, 1}}));
        }
        EXPECT_EQ(items(adj->getAdjForDimPair(2, 2, qngeom::MergeVoids), 1), (Items{{0, 1}}));
        EXPECT_EQ(adj->getNumConComp(), 1);
        // Cached until the caches are dropped.
        EXPECT_EQ(s->getDomAdj(), adj);
        s->touch();
        EXPECT_NE(s->getDomAdj(), adj);
    }

    // Edges in a face of space: 1 along the face's elements, -1 against them, 2 inside.
    auto sq = squareInSpace();
    const auto adj = sq->getDomAdj();
    EXPECT_EQ(adj->getNumEnt(1), 5);
    EXPECT_EQ(adj->getNumEnt(3), 0);
    const auto& ef = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    const int values[5] = {1, 1, -1, 1, 2};
    for (int e = 0; e < 5; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(items(ef, static_cast<std::size_t>(e)), (Items{{0, values[e]}}));
    }
    // Edge 2 runs from vertex 3 to vertex 2, the diagonal from vertex 0 to vertex 2.
    EXPECT_EQ(items(adj->getAdjForDimPair(1, 0, qngeom::MergeVoids), 2), (Items{{2, -1}, {3, 1}}));
    EXPECT_EQ(items(adj->getAdjForDimPair(1, 0, qngeom::MergeVoids), 4), (Items{{0, 1}, {2, -1}}));
    EXPECT_EQ(items(adj->getAdjForDimPair(0, 2, qngeom::MergeVoids), 3), (Items{{0, 1}}));

    // The cube: faces over domain 1 and the outside, domains across them.
    auto cube = meshfixtures::unitCube();
    const auto c = cube->getDomAdj();
    EXPECT_EQ(c->getNumEnt(2), 6);
    EXPECT_EQ(c->getNumEnt(3), 1);
    const auto& fd = c->getAdjForDimPair(2, 3, qngeom::MergeVoids);
    for (std::size_t f = 0; f < 6; ++f) EXPECT_EQ(items(fd, f), (Items{{0, 1}, {1, -1}}));
    EXPECT_EQ(items(c->getAdjForDimPair(3, 3, qngeom::MergeVoids), 1), (Items{{0, 1}}));
    // A line of two domains: vertices start the domain above them and end the one below.
    auto line = meshfixtures::build(1, {{0}, {1}, {2}},
                                    {{"vtx", {{0}, {1}, {2}}, {0, 1, 2}, {}}, {"edg", {{0, 1}, {1, 2}}, {1, 2}, {}}},
                                    {1, 2, 0}, {0, 1, 2});
    const auto l = line->getDomAdj();
    EXPECT_EQ(l->getNumEnt(1), 2);
    const auto& lvv = l->getAdjForDimPair(0, 0, qngeom::MergeVoids);
    const auto& lvd = l->getAdjForDimPair(0, 1, qngeom::MergeVoids);
    EXPECT_EQ(items(lvv, 0), (Items{{1, 1}}));
    EXPECT_EQ(items(lvv, 1), (Items{{0, 1}, {2, 1}}));
    EXPECT_EQ(items(lvd, 1), (Items{{1, -1}, {2, 1}}));
    EXPECT_EQ(items(lvd, 2), (Items{{0, 1}, {2, -1}}));
    EXPECT_EQ(items(l->getAdjForDimPair(1, 1, qngeom::MergeVoids), 1), (Items{{0, 1}, {2, 1}}));
    EXPECT_EQ(expectException([] { (void)Mesh(0).getDomAdj(); }).getMessage(0), "Unsupported_mesh_operation");
    // Numbers written through the row references are checked before they index anything.
    auto negative = meshfixtures::unitSquare();
    negative->getAllGeomDomRef()[1][0] = -1;  // an edge element of edge -1
    EXPECT_EQ(expectException([&] { (void)negative->getDomAdj(); }).getMessage(0), "Invalid_mesh");
    auto beyond = meshfixtures::unitCube();
    beyond->getUpDownRef()[1][2] = 2;  // below face 2 a domain the cube does not have
    EXPECT_EQ(expectException([&] { (void)beyond->getDomAdj(); }).getMessage(0), "Internal_error_mesh_processing");
}

TEST(MeshGeomSlots, EdgePolygonsFollowTheElementChain) {
    const double pi = std::acos(-1.0);
    const double chord = 2.0 * std::sin(pi / 64.0);
    // The arc's elements in any order and either direction: one chain from (1, 0) to (0, 1).
    auto ordered = meshfixtures::quarterArc();
    std::vector<std::vector<double>> pts;
    for (int k = 0; k <= 16; ++k) pts.push_back({std::cos(0.5 * pi * k / 16), std::sin(0.5 * pi * k / 16)});
    meshfixtures::ElementList shuffled{"edg", {}, std::vector<int>(16, 0), {}};
    for (int k = 0; k < 16; ++k) {
        const int j = (k * 5) % 16;  // a permutation of the elements
        shuffled.nodes.push_back(j % 3 ? std::vector<int>{j, j + 1} : std::vector<int>{j + 1, j});
    }
    auto mixed = meshfixtures::build(2, pts, {{"vtx", {{0}, {16}}, {0, 1}, {}}, shuffled});
    for (const auto& m : {ordered, mixed}) {
        const auto& p = m->getEdgePolygon(0, false);
        ASSERT_TRUE(p->isValid());
        EXPECT_EQ(p->getSdim(), 2);
        EXPECT_NEAR(p->getTotArcLen(), 16 * chord, 1e-12);
        const double s[3] = {0.0, 8 * chord, 16 * chord};
        qnvec::DVec2 x[3], d[3];
        p->edgeChainEval(3, s, 1, x, d, nullptr, nullptr);
        const bool fromStart = x[0].x > 0.5;
        EXPECT_NEAR(x[0].x, fromStart ? 1.0 : 0.0, 1e-12);
        EXPECT_NEAR(x[2].y, fromStart ? 1.0 : 0.0, 1e-12);
        EXPECT_NEAR(x[1].x, std::cos(pi / 4), 1e-12);  // the middle node
        EXPECT_NEAR(std::hypot(d[1].x, d[1].y), 1.0, 1e-12);
    }
    // The ordered arc starts where its first element starts; the cache keeps the polygon.
    qnvec::DVec3 t0, t1;
    ordered->getEdgePolygon(0, false)->getTangents(t0, t1);
    EXPECT_NEAR(t0.y, -1.0, 0.01);
    const std::shared_ptr<EdgePolygon> first = ordered->getEdgePolygon(0, false);
    EXPECT_EQ(ordered->getEdgePolygon(0, false), first);
    ordered->touch();
    EXPECT_NE(ordered->getEdgePolygon(0, false), first);

    // Every edge of the square: two unit-half segments; a closed chain ends where it starts.
    auto square = meshfixtures::unitSquare();
    qnvec::Vector<std::shared_ptr<EdgePolygon>> all;
    square->getEdgePolygons(all);
    ASSERT_EQ(all.size(), 4u);
    for (const auto& p : all) EXPECT_NEAR(p->getTotArcLen(), 1.0, 1e-12);
    meshfixtures::ElementList ring{"edg", {}, std::vector<int>(8, 0), {}};
    const int around[8] = {0, 1, 2, 5, 8, 7, 6, 3};
    for (int k = 0; k < 8; ++k) ring.nodes.push_back({around[k], around[(k + 1) % 8]});
    std::vector<std::vector<double>> grid;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) grid.push_back({i / 2.0, j / 2.0, 1.0});
    auto loop = meshfixtures::build(3, grid, {ring});
    const auto& lp = loop->getEdgePolygon(0, false);
    ASSERT_TRUE(lp->isValid());
    EXPECT_EQ(lp->getSdim(), 3);
    EXPECT_NEAR(lp->getTotArcLen(), 4.0, 1e-12);
    const double ends[2] = {0.0, 4.0};
    qnvec::DVec3 at[2];
    lp->edgeChainEval(2, ends, 0, at, nullptr, nullptr, nullptr);
    EXPECT_NEAR(at[0].x, at[1].x, 1e-12);
    EXPECT_NEAR(at[0].y, at[1].y, 1e-12);
    EXPECT_EQ(at[0].z, 1.0);

    // Chains that are not one path keep their failure in the polygon.
    const std::vector<std::pair<std::string, std::vector<std::vector<int>>>> broken = {
        {"branch", {{0, 1}, {1, 2}, {1, 4}}},
        {"two pieces", {{0, 1}, {3, 4}}},
        {"path and loop", {{0, 1}, {3, 4}, {4, 7}, {7, 3}}},
        {"coinciding ends", {{0, 1}, {1, 1}}},
        {"zero length", {{0, 1}, {1, 9}}},
    };
    grid.push_back({0.5, 0.0, 1.0});  // vertex 9 on vertex 1
    for (const auto& [name, nodes] : broken) {
        SCOPED_TRACE(name);
        auto m = meshfixtures::build(3, grid, {{"edg", nodes, std::vector<int>(nodes.size(), 0), {}}});
        const auto& p = m->getEdgePolygon(0, false);
        ASSERT_FALSE(p->isValid());
        const qnbase::Exception e = expectException([&] { p->checkError(); });
        EXPECT_EQ(e.getMessage(0), "Failed_to_generate_edge_polygon");
        EXPECT_EQ(p->getError().getMessage(0), "Internal_error_mesh_processing");
        EXPECT_NO_THROW(m->computeEdgePolygons());
    }
    EXPECT_EQ(expectException([&] { (void)square->getEdgePolygon(4, false); }).getMessage(0), "Internal_error_mesh_processing");
    EXPECT_EQ(expectException([&] { (void)square->getEdgePolygon(-1, false); }).getMessage(0), "Internal_error_mesh_processing");
    EXPECT_EQ(expectException([] { Mesh(1).computeEdgePolygons(); }).getMessage(0), "Internal_error_mesh_processing");
}

TEST(MeshGeomSlots, CurvatureFromTheEntitysNodes) {
    const double pi = std::acos(-1.0);
    // The arc: radius 1 within the chord error, centre at the origin.
    qnbase::Prop arc;
    meshfixtures::quarterArc()->getCurvatureProperties(1, 0, false, arc);
    EXPECT_NEAR(arc.getDouble("curvProp.radius"), 1.0, 1.0 - std::cos(pi / 32));
    const auto centre = arc.getVectorDouble("curvProp.center");
    ASSERT_EQ(centre.size(), 2u);
    EXPECT_NEAR(centre[0], 0.0, 1e-3);
    EXPECT_NEAR(centre[1], 0.0, 1e-3);
    // The band: radius 2, axis along z.
    qnbase::Prop band;
    meshfixtures::cylinderBand()->getCurvatureProperties(2, 0, true, band);
    EXPECT_NEAR(band.getDouble("curvProp.radius"), 2.0, 2.0 * (1.0 - std::cos(pi / 16)));
    const auto axis = band.getVectorDouble("curvProp.axis");
    ASSERT_EQ(axis.size(), 3u);
    EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-6);
    // Straight edges and planar faces: an infinite radius.
    qnbase::Prop flat;
    meshfixtures::unitSquare()->getCurvatureProperties(1, 1, false, flat);
    EXPECT_TRUE(std::isinf(flat.getDouble("curvProp.radius")));
    meshfixtures::unitCube()->getCurvatureProperties(2, 3, false, flat);
    EXPECT_TRUE(std::isinf(flat.getDouble("curvProp.radius")));
    qnbase::Prop none;
    EXPECT_EQ(expectException([&] { meshfixtures::quarterArc()->getCurvatureProperties(1, 1, false, none); }).getMessage(0),
              "Invalid_entity_number");
}

namespace {

using qntavrel::Part2Table;

// A straight edge of the 2-D table from vertex s to e.
Part2Table::Edge line(const Part2Table& t, int s, int e, int up, int down) {
    const qnvec::DVec2 a = t.vertices[static_cast<std::size_t>(s)].point, b = t.vertices[static_cast<std::size_t>(e)].point;
    Part2Table::Edge out;
    out.start = s, out.end = e, out.up = up, out.down = down;
    out.curve = std::make_shared<qntavrel::TavrelLine2>(a, qnvec::DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
    return out;
}

void expectSameLists(const qngeom::DomAdj& mesh, const qngeom::DomAdj& geom, int d1, int d2) {
    for (auto h : {qngeom::DropVoids, qngeom::MergeVoids, qngeom::KeepVoids}) {
        SCOPED_TRACE("(" + std::to_string(d1) + ", " + std::to_string(d2) + ") handling " + std::to_string(h));
        const auto& a = mesh.getAdjForDimPair(d1, d2, h);
        const auto& b = geom.getAdjForDimPair(d1, d2, h);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(items(a, i), items(b, i)) << "entity " << i;
    }
}

}  // namespace

TEST(MeshGeomSlots, AnswersAsTheTablePartsItMeshes) {
    initializeTavrelGeom();
    // The unit square: every list of the mesh's adjacency as the table part's.
    Part2Table sq;
    sq.type = 2;
    sq.numDomains = 1;
    sq.vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}};
    for (int i = 0; i < 4; ++i) sq.edges.push_back(line(sq, i, (i + 1) % 4, 1, 0));
    const qntavrel::Tavrel2Part part(sq);
    for (bool triangles : {false, true}) {
        SCOPED_TRACE(triangles);
        const auto mesh = meshfixtures::unitSquare(triangles)->getDomAdj();
        const auto geom = part.getDomAdj();
        for (int d1 = 0; d1 <= 2; ++d1)
            for (int d2 = 0; d2 <= 2; ++d2) expectSameLists(*mesh, *geom, d1, d2);
        EXPECT_EQ(mesh->calcAdjChecksum(), geom->calcAdjChecksum());
    }
    // The cube's faces and domain as the block's (the mesh has no edge or vertex elements).
    const qntavrel::Tavrel3Part block(qntavrel::makeBlock({0, 0, 0}, {1, 1, 1}));
    const auto cubeAdj = meshfixtures::unitCube()->getDomAdj();
    for (const auto& [d1, d2] : {std::pair{2, 3}, std::pair{3, 2}, std::pair{3, 3}}) expectSameLists(*cubeAdj, *block.getDomAdj(), d1, d2);
    qnbase::Prop meshPlanes, blockPlanes;
    meshfixtures::unitCube()->classifyLinearEntities(2, {0, 1, 2, 3, 4, 5}, meshPlanes);
    block.classifyLinearEntities(2, {0, 1, 2, 3, 4, 5}, blockPlanes);
    EXPECT_EQ(meshPlanes.getVectorInt("classifyplanar.partition"), blockPlanes.getVectorInt("classifyplanar.partition"));
    EXPECT_EQ(meshPlanes.getVector2Double("classifyplanar.directions"), blockPlanes.getVector2Double("classifyplanar.directions"));

    // The quarter arc: radius and centre as the circle's within the chord error.
    const double pi = std::acos(-1.0);
    Part2Table arc;
    arc.type = 1;
    arc.vertices = {{{1, 0}}, {{0, 1}}};
    Part2Table::Edge quarter;
    quarter.start = 0, quarter.end = 1;
    quarter.curve = std::make_shared<qntavrel::TavrelCircle2>(qnvec::DVec2(0, 0), qnvec::DVec2(1, 0), qnvec::DVec2(0, 1), 1.0);
    quarter.t0 = 0, quarter.t1 = pi / 2;
    arc.edges.push_back(quarter);
    qnbase::Prop fromMesh, fromGeom;
    meshfixtures::quarterArc()->getCurvatureProperties(1, 0, false, fromMesh);
    qntavrel::Tavrel2Part(arc).getCurvatureProperties(1, 0, false, fromGeom);
    const double chordError = 1.0 - std::cos(pi / 32);
    EXPECT_NEAR(fromMesh.getDouble("curvProp.radius"), fromGeom.getDouble("curvProp.radius"), chordError);
    const auto c1 = fromMesh.getVectorDouble("curvProp.center"), c2 = fromGeom.getVectorDouble("curvProp.center");
    ASSERT_EQ(c1.size(), c2.size());
    for (std::size_t i = 0; i < c1.size(); ++i) EXPECT_NEAR(c1[i], c2[i], chordError);
}
