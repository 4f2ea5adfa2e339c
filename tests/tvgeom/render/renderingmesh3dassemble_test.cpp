// Tests of the assembly of a rendering-mesh cache from the caches of an operation's inputs
// through the manager's parent maps: sharing by pointer on a union of disjoint blocks, the
// faces and edges a Boolean cut rendered anew, transformed copies, the assoc ID rules, the CAD
// switch for edges whose ends swap, and the edgesOnly flag per slot. The welded render data
// written from an assembled cache is checked with CGAL.
#include <gtest/gtest.h>

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "catchexception.h"
#include "geomassoc.h"
#include "idhashtable.h"
#include "renderingmesh3d.h"
#include "tavrel2part.h"
#include "transform.h"
#include "render/algofixtures.h"
#include "render/renderassemblefixtures.h"
#include "virtual/virtualfixtures.h"

namespace {

using namespace renderassembly;
using qngeom::RenderingMesh3D;
using Missing = std::vector<std::vector<int>>;
using Polyline = std::vector<std::array<float, 3>>;
using algofixture::SurfaceMesh;
namespace PMP = CGAL::Polygon_mesh_processing;

constexpr int c_slot0 = 2;  // level 0, flag false

Array<double, 2> vec(const std::vector<double>& v) {
    Array<double, 2> a(static_cast<std::int64_t>(v.size()), 1);
    for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<std::int64_t>(i), 0) = v[i];
    return a;
}

const RenderingMesh3D& slotMesh(const Geom3Real& g, int slot) {
    const auto& cache = g.getRenderingMeshCache();
    EXPECT_GT(cache.size(), static_cast<std::size_t>(slot));
    EXPECT_TRUE(cache.at(static_cast<std::size_t>(slot)));
    return *cache.at(static_cast<std::size_t>(slot));
}

std::shared_ptr<qndatacarrier::RenderDrawGeom3D> cached(const Geom3Real& g, Missing& missing, int level = 0) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    EXPECT_TRUE(g.getCachedRendering(rd, missing, level, false));
    return rd;
}

DVec3 vertexAt(const Geom3& g, int v) {
    Array<double, 1> x;
    g.getVtxCoord(x, v);
    return {x(0), x(1), x(2)};
}

// The coordinates of a face's vertices, rounded to 1e-9, as a set.
std::set<std::array<long long, 3>> faceCorners(const Geom3& g, int face) {
    std::set<std::array<long long, 3>> out;
    for (const auto& [v, o] : g.getDomAdj()->getAdjForDimPair(2, 0, qngeom::DropVoids)[static_cast<std::size_t>(face)]) {
        const DVec3 p = vertexAt(g, v);
        out.insert({std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9)});
    }
    return out;
}

// Whether some input face has exactly the corners of output face f: the copies of a Boolean.
bool copiedFace(const RenderedUnion& u, int f) {
    const auto corners = faceCorners(*u.result, f);
    for (const auto& in : u.inputs)
        for (int g = 0; g < in->getNumFac(); ++g)
            if (faceCorners(*in, g) == corners) return true;
    return false;
}

// Whether some input edge has the ends of output edge e.
bool copiedEdge(const RenderedUnion& u, int e) {
    const auto ends = [](const Geom3& g, int edge) {
        std::set<std::array<long long, 3>> out;
        for (const auto& [v, o] : g.getDomAdj()->getAdjForDimPair(1, 0, qngeom::DropVoids)[static_cast<std::size_t>(edge)]) {
            const DVec3 p = vertexAt(g, v);
            out.insert({std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9)});
        }
        return out;
    };
    const auto mine = ends(*u.result, e);
    for (const auto& in : u.inputs)
        for (int g = 0; g < in->getNumEdg(); ++g)
            if (ends(*in, g) == mine) return true;
    return false;
}

// The input polyline object that `line` is (pointer), or null.
const qngeom::RenderingMesh3DEdg* inputPolyline(const RenderedUnion& u, const qngeom::RenderingMesh3DEdg* line) {
    for (const auto& in : u.inputs)
        for (const auto& e : slotMesh(*in, c_slot0).edgeMeshes)
            if (e.get() == line) return line;
    return nullptr;
}

// (input, face) whose embedding shares `mesh`, or (-1, -1).
std::pair<int, int> inputFaceOf(const RenderedUnion& u, const qngeom::RenderingMesh3DFac* mesh) {
    for (std::size_t v = 0; v < u.inputs.size(); ++v) {
        const auto& faces = slotMesh(*u.inputs[v], c_slot0).faceMeshes;
        for (std::size_t f = 0; f < faces.size(); ++f)
            if (faces[f] && faces[f]->mesh.get() == mesh) return {static_cast<int>(v), static_cast<int>(f)};
    }
    return {-1, -1};
}

void assemble(RenderedUnion& u) {
    qnbase::Prop options = u.options();
    u.result->assembleRenderingMeshCache(u.inputList(), u.manager, options);
}

// The valid sheets with the exterior (render solid -1) on exactly one side, each facing the
// exterior.
SurfaceMesh exteriorBoundary(const qndatacarrier::RenderDrawGeom3D& rd) {
    SurfaceMesh mesh = algofixture::weldSolid(rd, -1);
    PMP::reverse_face_orientations(mesh);
    return mesh;
}

void expectClosedOutward(const SurfaceMesh& mesh, double volume) {
    EXPECT_TRUE(CGAL::is_closed(mesh));
    std::vector<int> incident(mesh.number_of_vertices(), 0);
    for (const auto f : mesh.faces())
        for (const auto v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) ++incident[v];
    std::size_t nonManifold = 0;
    for (const auto v : mesh.vertices()) {
        int umbrella = 0;
        for (const auto f : CGAL::faces_around_target(mesh.halfedge(v), mesh)) umbrella += f != SurfaceMesh::null_face();
        nonManifold += umbrella != incident[v];
    }
    EXPECT_EQ(nonManifold, 0u);
    EXPECT_TRUE(PMP::is_outward_oriented(mesh));
    EXPECT_NEAR(PMP::volume(mesh), volume, 1e-9);
}

// A union of disjoint blocks copies every entity: every face slot shares its input's
// triangulation, every edge its input's polyline object, and the render data written from the
// cache is complete and closed.
TEST(RenderingMesh3DAssemble, DisjointBlocksShareEveryTriangulation) {
    RenderedUnion u = disjointBlocks();
    ASSERT_EQ(u.result->getNumFac(), 12);
    assemble(u);
    const RenderingMesh3D& mesh = slotMesh(*u.result, c_slot0);
    ASSERT_EQ(u.result->getRenderingMeshCache().size(), 3u);
    EXPECT_FALSE(mesh.edgesOnly);

    Missing missing{{7}};
    const auto rd = cached(*u.result, missing);
    ASSERT_TRUE(rd);
    EXPECT_TRUE(missing.empty());
    std::set<std::pair<int, int>> sources;
    for (int f = 0; f < u.result->getNumFac(); ++f) {
        SCOPED_TRACE(f);
        const auto& embedding = mesh.faceMeshes[static_cast<std::size_t>(f)];
        ASSERT_TRUE(embedding);
        const auto [v, g] = inputFaceOf(u, embedding->mesh.get());
        ASSERT_GE(v, 0);
        EXPECT_TRUE(sources.insert({v, g}).second);
        EXPECT_EQ(faceCorners(*u.result, f), faceCorners(*u.inputs[static_cast<std::size_t>(v)], g));
        // The sheet carries the source face's triangles at the same positions.
        Missing none;
        const auto source = cached(*u.inputs[static_cast<std::size_t>(v)], none);
        const auto& out = rd->getSheet(f);
        const auto& in = source->getSheet(g);
        ASSERT_EQ(out.getNumberOfVertices(), in.getNumberOfVertices());
        ASSERT_EQ(out.getNumberOfTriangles(), in.getNumberOfTriangles());
        for (int k = 0; k < out.getNumberOfVertices(); ++k) {
            EXPECT_EQ(out.getVertex(k).x, in.getVertex(k).x);
            EXPECT_EQ(out.getVertex(k).y, in.getVertex(k).y);
            EXPECT_EQ(out.getVertex(k).z, in.getVertex(k).z);
        }
    }
    for (int e = 0; e < u.result->getNumEdg(); ++e) {
        SCOPED_TRACE(e);
        const auto& line = mesh.edgeMeshes[static_cast<std::size_t>(e)];
        ASSERT_TRUE(line);
        // The union keeps the inputs' edge directions here: each polyline is the input's own.
        EXPECT_EQ(inputPolyline(u, line.get()), line.get());
    }
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        expectClosedOutward(algofixture::weldSolid(*rd, s), 8.0);
    }
}

// Where two blocks overlap, the Boolean cuts faces: those and the edges next to them are left
// out and reported missing; rendered and passed to the cache, they complete a closed boundary
// of volume 8 + 8 - 1.
TEST(RenderingMesh3DAssemble, OverlappingBlocksLeaveTheCutFacesMissing) {
    RenderedUnion u = overlappingBlocks();
    assemble(u);
    const RenderingMesh3D& mesh = slotMesh(*u.result, c_slot0);
    const auto& edgeFaces = u.result->getDomAdj()->getAdjForDimPair(1, 2, qngeom::DropVoids);
    const auto& faceEdges = u.result->getDomAdj()->getAdjForDimPair(2, 1, qngeom::DropVoids);
    std::vector<bool> copied(static_cast<std::size_t>(u.result->getNumFac()));
    for (int f = 0; f < u.result->getNumFac(); ++f) copied[static_cast<std::size_t>(f)] = copiedFace(u, f);
    // The three faces of each block away from the other one.
    EXPECT_EQ(std::count(copied.begin(), copied.end(), true), 6);
    // An edge is taken when it is a copy and every face at it is one; a face when it is a copy
    // and its edges were taken.
    std::vector<int> absentEdges, absentFaces;
    std::vector<bool> taken(static_cast<std::size_t>(u.result->getNumEdg()));
    for (int e = 0; e < u.result->getNumEdg(); ++e) {
        SCOPED_TRACE(e);
        bool expected = copiedEdge(u, e);
        for (const auto& [f, o] : edgeFaces[static_cast<std::size_t>(e)]) expected = expected && copied[static_cast<std::size_t>(f)];
        taken[static_cast<std::size_t>(e)] = expected;
        EXPECT_EQ(mesh.edgeMeshes[static_cast<std::size_t>(e)] != nullptr, expected);
        if (!expected) absentEdges.push_back(e);
    }
    EXPECT_EQ(u.result->getNumEdg() - static_cast<int>(absentEdges.size()), 6);
    for (int f = 0; f < u.result->getNumFac(); ++f) {
        SCOPED_TRACE(f);
        bool expected = copied[static_cast<std::size_t>(f)];
        for (const auto& [e, o] : faceEdges[static_cast<std::size_t>(f)]) expected = expected && taken[static_cast<std::size_t>(e)];
        EXPECT_EQ(mesh.faceMeshes[static_cast<std::size_t>(f)] != nullptr, expected);
        if (!expected) absentFaces.push_back(f);
    }

    Missing missing;
    const auto partial = cached(*u.result, missing);
    ASSERT_EQ(missing.size(), 4u);
    EXPECT_EQ(missing[1], absentEdges);
    EXPECT_EQ(missing[2], absentFaces);
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> fresh;
    u.result->generateRenderDrawGeom(fresh, false, missing, 0);
    u.result->updateRenderingMeshCache(0, false, *fresh, missing);
    const auto full = cached(*u.result, missing);
    EXPECT_TRUE(missing.empty());
    expectClosedOutward(exteriorBoundary(*full), 15.0);
}

// A rotated duplicate with its transform recorded takes new polylines placed by the rotation
// and shares every face triangulation; a non-uniform scaling or inputs without meshes give an
// empty cache.
TEST(RenderingMesh3DAssemble, TransformedCopies) {
    RenderedUnion u = disjointBlocks();
    assemble(u);
    const RenderingMesh3D& source = slotMesh(*u.result, c_slot0);
    const auto copyOf = [&](const std::function<void(Geom&, qnbase::Prop&, qnbase::Prop&)>& move) {
        const auto copy = geom3real_cast(u.result->duplicate());
        qnbase::Prop in, out;
        in.set("saveTransform", 1);
        move(*copy, in, out);
        return copy;
    };
    const auto assembleCopy = [&](const std::shared_ptr<Geom3Real>& copy, const GeomManager::ID& id,
                                  bool transform) {
        u.manager.addAssocObject(id, copy->getAssocHistory(), {u.resultID()}, 0, countsOf(*copy));
        qnbase::Prop options;
        options.init("thisAssocID", id);
        options.init("inAssocIDs", qnbase::Vec2Int{u.resultID()});
        if (transform) options.init("transform", 1);
        copy->assembleRenderingMeshCache({u.result}, u.manager, options);
    };

    const auto rotated =
        copyOf([](Geom& g, qnbase::Prop& in, qnbase::Prop& out) { g.rotate(0.7, vec({1, -2, 0.5}), vec({1, 2, 3}), in, out); });
    ASSERT_TRUE(rotated->getRenderingMeshCache().empty());
    assembleCopy(rotated, {4}, true);
    const RenderingMesh3D& mesh = slotMesh(*rotated, c_slot0);
    const qngeom::Transform& T = *rotated->getTransformFromParentGeom();
    for (int e = 0; e < rotated->getNumEdg(); ++e) {
        SCOPED_TRACE(e);
        const auto& line = mesh.edgeMeshes[static_cast<std::size_t>(e)];
        const auto& from = source.edgeMeshes[static_cast<std::size_t>(e)];
        ASSERT_TRUE(line && from);
        EXPECT_NE(line, from);
        ASSERT_EQ(line->vertices.size(), from->vertices.size());
        for (std::size_t k = 0; k < line->vertices.size(); ++k) {
            qnvec::DVec3 p(from->vertices[k][0], from->vertices[k][1], from->vertices[k][2]);
            T.transformPoint(p);
            EXPECT_NEAR(line->vertices[k][0], p.x, 1e-6 * 8);
            EXPECT_NEAR(line->vertices[k][1], p.y, 1e-6 * 8);
            EXPECT_NEAR(line->vertices[k][2], p.z, 1e-6 * 8);
        }
    }
    for (int f = 0; f < rotated->getNumFac(); ++f) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(mesh.faceMeshes[static_cast<std::size_t>(f)]);
        EXPECT_EQ(mesh.faceMeshes[static_cast<std::size_t>(f)]->mesh, source.faceMeshes[static_cast<std::size_t>(f)]->mesh);
    }
    Missing missing;
    const auto rd = cached(*rotated, missing);
    EXPECT_TRUE(missing.empty());
    for (int s = 0; s < 2; ++s) {
        const SurfaceMesh solid = algofixture::weldSolid(*rd, s);
        EXPECT_TRUE(CGAL::is_closed(solid));
        EXPECT_NEAR(PMP::volume(solid), 8.0, 1e-4);
    }

    const auto stretched =
        copyOf([](Geom& g, qnbase::Prop& in, qnbase::Prop& out) { g.scale(vec({1, 2, 1}), vec({0, 0, 0}), in, out); });
    assembleCopy(stretched, {5}, true);
    EXPECT_TRUE(stretched->getRenderingMeshCache().empty());

    // No transform recorded but asked for: empty.
    const auto plain = geom3real_cast(u.result->duplicate());
    plain->setIdentityAssocHistory(false);
    assembleCopy(plain, {6}, true);
    EXPECT_TRUE(plain->getRenderingMeshCache().empty());

    for (bool transform : {false, true}) {
        SCOPED_TRACE(transform);
        RenderedUnion bare = disjointBlocks(-1);
        qnbase::Prop options = bare.options();
        if (transform) options.init("transform", 1);
        bare.result->assembleRenderingMeshCache(bare.inputList(), bare.manager, options);
        EXPECT_TRUE(bare.result->getRenderingMeshCache().empty());
    }
}

// The parents are looked up by idHashIntVector; values from a python3 evaluation of the hash
// recipe (w = x * 4097, folds by 22, 9, 2, 12 with multipliers 17, 1025, 129, h = 31 h + w).
TEST(RenderingMesh3DAssemble, AssocIDHash) {
    const std::pair<qnvec::Vector<int>, int> cases[] = {
        {{}, 1},           {{1}, 1355971542},           {{2}, 1582626702},    {{3}, 231855728},
        {{4, -1}, 2022483153}, {{1, 2, 3}, -532763880}, {{-7, 0, 123456}, -1848942230}};
    for (const auto& [id, h] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(id.begin(), id.end())));
        EXPECT_EQ(idHashIntVector(id), h);
    }
}

void expectAssertion(const qnbase::Exception& e) {
    EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
    EXPECT_EQ(e.getFile(0), "renderingmesh3d");
}

// One input twice under its ID adds nothing; two geometries under one ID, a list of IDs of
// another length than the inputs and parent maps beyond the entity counts fail and leave the
// cache empty. Inputs that are no parent contribute nothing.
TEST(RenderingMesh3DAssemble, AssocIDRules) {
    RenderedUnion u = disjointBlocks();
    {
        std::vector<std::shared_ptr<const Geom>> inputs{u.inputs[0], u.inputs[0], u.inputs[1]};
        qnbase::Prop options = u.options();
        options.init("inAssocIDs", qnbase::Vec2Int{{1}, {1}, {2}});
        u.result->assembleRenderingMeshCache(inputs, u.manager, options);
        const RenderingMesh3D& mesh = slotMesh(*u.result, c_slot0);
        for (const auto& f : mesh.faceMeshes) EXPECT_TRUE(f && inputFaceOf(u, f->mesh.get()).first >= 0);
        u.result->getRenderingMeshCache().clear();
    }
    const auto twin = std::make_shared<Tavrel3Part>(*u.inputs[0]);
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<const Geom>> inputs;
        qnbase::Vec2Int ids;
    };
    const Case failing[] = {{"two objects under one ID", {u.inputs[0], twin, u.inputs[1]}, {{1}, {1}, {2}}},
                            {"fewer IDs than inputs", {u.inputs[0], u.inputs[1]}, {{1}}}};
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        qnbase::Prop options = u.options();
        options.init("inAssocIDs", c.ids);
        expectAssertion(expectException([&] { u.result->assembleRenderingMeshCache(c.inputs, u.manager, options); }));
        EXPECT_TRUE(u.result->getRenderingMeshCache().empty());
    }
    {
        // Only the second input is a parent under the IDs given: the first block's faces stay empty.
        qnbase::Prop options = u.options();
        options.init("inAssocIDs", qnbase::Vec2Int{{9}, {2}});
        u.result->assembleRenderingMeshCache(u.inputList(), u.manager, options);
        const RenderingMesh3D& mesh = slotMesh(*u.result, c_slot0);
        int shared = 0;
        for (const auto& f : mesh.faceMeshes)
            if (f) shared += inputFaceOf(u, f->mesh.get()).first == 1;
        EXPECT_EQ(shared, 6);
        EXPECT_EQ(std::count(mesh.faceMeshes.begin(), mesh.faceMeshes.end(), nullptr), 6);
        u.result->getRenderingMeshCache().clear();
    }

    // Parent maps naming entities beyond the geometries' counts: refused before an adjacency
    // list is read with them.
    const auto block = std::make_shared<Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    renderInto(*block, 0);
    const std::vector<int> counts = countsOf(*block);
    const struct {
        const char* name;
        std::function<void(qngeom::GeomAssoc&)> edit;
    } beyond[] = {
        // Output vertex 8 of 8.
        {"output vertex", [](qngeom::GeomAssoc& a) { a.setAssocMap(0, {0, 1, 2, 3, 4, 5, 6, 8}, 9); }},
        // Output face 0 from input face 6 of 6.
        {"input face", [](qngeom::GeomAssoc& a) { a.setAssocMap(2, {-1, -1, -1, -1, -1, -1, 0}, 6); }},
        // Output edge 12 of 12, reversed.
        {"reversed output edge", [](qngeom::GeomAssoc& a) { a.setAssocMapFromLabels(1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, ~3}, 12); }},
    };
    for (const auto& c : beyond) {
        SCOPED_TRACE(c.name);
        auto map = qngeom::GeomAssoc::createIdentity(counts, false);
        c.edit(*map);
        GeomManager manager;
        manager.addAssocObject({1}, nullptr, {}, 0, counts);
        manager.addAssocObject({2}, std::make_shared<AssocHistory>(map), {{1}}, 0, counts);
        const auto out = std::make_shared<Tavrel3Part>(block->table());
        qnbase::Prop options;
        options.init("thisAssocID", GeomManager::ID{2});
        options.init("inAssocIDs", qnbase::Vec2Int{{1}});
        expectAssertion(expectException([&] { out->assembleRenderingMeshCache({block}, manager, options); }));
        EXPECT_TRUE(out->getRenderingMeshCache().empty());
    }
}

// The output's edge 0 runs against the input's under an identity history: with the CAD switch
// it is taken reversed (its own polyline, vertices in reverse), without it the edge and the
// faces at it are left out.
TEST(RenderingMesh3DAssemble, SwappedEndsNeedTheCadSwitch) {
    init();
    const auto block = std::make_shared<Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    renderInto(*block, 0);
    const std::vector<int> counts = countsOf(*block);
    GeomManager manager;
    manager.addAssocObject({1}, nullptr, {}, 0, counts);
    manager.addAssocObject({2}, std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, false)), {{1}}, 0,
                           counts);
    const auto& edgeFaces = block->getDomAdj()->getAdjForDimPair(1, 2, qngeom::DropVoids)[0];
    for (bool cad : {false, true}) {
        SCOPED_TRACE(cad);
        const auto out = std::make_shared<Tavrel3Part>(block->table());
        out->swapEdgOrient(0);
        out->setCadRep(cad);
        qnbase::Prop options;
        options.init("thisAssocID", GeomManager::ID{2});
        options.init("inAssocIDs", qnbase::Vec2Int{{1}});
        out->assembleRenderingMeshCache({block}, manager, options);
        const RenderingMesh3D& mesh = slotMesh(*out, c_slot0);
        const auto& from = slotMesh(*block, c_slot0).edgeMeshes[0];
        if (!cad) {
            // Edge 0 is dropped, then the edges at its two faces, and with them every face.
            const auto& allEdgeFaces = out->getDomAdj()->getAdjForDimPair(1, 2, qngeom::DropVoids);
            for (int e = 0; e < out->getNumEdg(); ++e) {
                bool away = true;
                for (const auto& [f, o] : allEdgeFaces[static_cast<std::size_t>(e)])
                    for (const auto& [g, p] : edgeFaces) away = away && f != g;
                EXPECT_EQ(mesh.edgeMeshes[static_cast<std::size_t>(e)], away ? slotMesh(*block, c_slot0).edgeMeshes[static_cast<std::size_t>(e)] : nullptr) << e;
            }
            for (const auto& f : mesh.faceMeshes) EXPECT_FALSE(f);
            continue;
        }
        ASSERT_TRUE(mesh.edgeMeshes[0]);
        EXPECT_NE(mesh.edgeMeshes[0], from);
        Polyline reversed = from->vertices;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(mesh.edgeMeshes[0]->vertices, reversed);
        for (const auto& f : mesh.faceMeshes) EXPECT_TRUE(f);
        Missing missing;
        const auto rd = cached(*out, missing);
        EXPECT_TRUE(missing.empty());
        expectClosedOutward(algofixture::weldSolid(*rd, 0), 1.0);
    }
}

// Each output slot takes edgesOnly from the first input, in input order, that has a mesh there.
TEST(RenderingMesh3DAssemble, EdgesOnlyFromTheFirstInputWithTheSlot) {
    RenderedUnion u = disjointBlocks(-1);
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    u.inputs[0]->generateRenderDrawGeom(rd, true, {}, 1);
    u.inputs[0]->updateRenderingMeshCache(1, true, *rd, {});  // slot 0, edges only
    u.inputs[1]->generateRenderDrawGeom(rd, false, {}, 1);
    u.inputs[1]->updateRenderingMeshCache(-2, false, *rd, {});  // slot 0 with faces
    u.inputs[1]->updateRenderingMeshCache(1, false, *rd, {});   // slot 3
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        std::vector<std::shared_ptr<const Geom>> inputs = u.inputList();
        qnbase::Vec2Int ids{{1}, {2}};
        if (swapped) {
            std::swap(inputs[0], inputs[1]);
            std::swap(ids[0], ids[1]);
        }
        qnbase::Prop options = u.options();
        options.init("inAssocIDs", ids);
        u.result->getRenderingMeshCache().clear();
        u.result->assembleRenderingMeshCache(inputs, u.manager, options);
        const auto& cache = u.result->getRenderingMeshCache();
        ASSERT_EQ(cache.size(), 4u);
        ASSERT_TRUE(cache[0] && cache[3]);
        EXPECT_FALSE(cache[1] || cache[2]);
        EXPECT_EQ(cache[0]->edgesOnly, !swapped);
        EXPECT_FALSE(cache[3]->edgesOnly);
    }
}

// The entry point leaves a filled cache alone, and a 2-D or a virtual input leaves the cache empty.
TEST(RenderingMesh3DAssemble, FilledCachesAndOtherInputsChangeNothing) {
    RenderedUnion u = disjointBlocks();
    renderInto(*u.result, 13);
    const auto before = u.result->getRenderingMeshCache();
    qnbase::Prop options = u.options();
    u.result->assembleRenderingMeshCache(u.inputList(), u.manager, options);
    EXPECT_EQ(u.result->getRenderingMeshCache(), before);

    u.result->getRenderingMeshCache().clear();
    const std::shared_ptr<const Geom> others[] = {std::make_shared<qntavrel::Tavrel2Part>(),
                                                  virtualtest::virtualOver(u.inputs[1])};
    for (const auto& other : others) {
        std::vector<std::shared_ptr<const Geom>> inputs = u.inputList();
        inputs[1] = other;
        u.result->assembleRenderingMeshCache(inputs, u.manager, options);
        EXPECT_TRUE(u.result->getRenderingMeshCache().empty());
    }
}

}  // namespace
