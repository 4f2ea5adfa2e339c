// Tests of Geom3Real's render caches with the kernel's renderer: the slot table, negative
// slots, the caches dropped by changes in place, dropping a mostly missing mesh of a CAD part, failing updates, the round trip render ->
// cache -> render data, and CGAL's checks of the render data written from the cache (closed,
// 2-manifold, outward, free of self-intersections, the volume of the closed form).
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <functional>
#include <map>

#include "catchexception.h"
#include "geom3assembly.h"
#include "geom3real.h"
#include "geommanager.h"
#include "prop.h"
#include "transform.h"
#include "real/curvedtables.h"
#include "render/renderfixture.h"
#include "render/rendertables.h"

namespace {

using namespace rendertest;
using qngeom::RenderingMesh3D;
using Missing = std::vector<std::vector<int>>;

std::shared_ptr<qndatacarrier::RenderDrawGeom3D> render(const Tavrel3Part& p, int level, bool flag = false,
                                                       const Missing& lists = {}) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    p.generateRenderDrawGeom(rd, flag, lists, level);
    return rd;
}

void expectAssertion(const qnbase::Exception& e, const char* file) {
    EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
    EXPECT_EQ(e.getFile(0), file);
}

TEST(Geom3RealRender, SlotTable) {
    struct Case {
        int level;
        bool flag;
        int slot;
    };
    const Case cases[] = {{1, true, 0}, {1, false, 3}, {3, false, 5}, {2, false, 4}, {0, false, 2},
                          {13, false, 15}, {0, true, -1}, {-1, true, -2}, {-1, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.flag);
        EXPECT_EQ(RenderingMesh3D::slotIndex(c.level, c.flag), c.slot);
    }
    const auto block = parttest::part(parttest::cube());
    const auto rd = std::make_shared<qndatacarrier::RenderGeom3D>();
    block->setCachedRendering(2, false, rd);
    const auto& cached = block->getCachedRenderings();
    ASSERT_EQ(cached.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(cached[static_cast<std::size_t>(k)] != nullptr, k == 4) << k;
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out;
    Missing missing{{1}};
    EXPECT_TRUE(block->getCachedRendering(out, missing, 2, false));
    EXPECT_EQ(out, rd);
    EXPECT_TRUE(missing.empty());
    // An empty cache leaves rd as passed.
    const auto passed = std::make_shared<qndatacarrier::RenderDraw3D>();
    out = passed;
    EXPECT_FALSE(block->getCachedRendering(out, missing, 1, false));
    EXPECT_EQ(out, passed);
}

// The meshes hold oriented normals, triangle windings and edge polylines: reversing an edge or
// a face, of a part or through an assembly, drops the render caches of every slot, so that the
// next renderer cycle renders anew. A copy of the part made before keeps what it holds.
// A translation by (2, 0, 0) of a 3-D geometry.
void translate(Geom3& g) {
    Array<double, 2> H(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) H(i, j) = i == j ? 1.0 : 0.0;
    H(0, 3) = 2.0;
    qnbase::Prop in, out;
    g.transform(qngeom::Transform(H, false), in, out);
}

// Render data hold coordinates, normals by the faces' senses and polylines in the edges'
// order: whatever moves or reverses entities in place drops them.
TEST(Geom3RealRender, OrientationSwapsDropTheCaches) {
    const struct {
        const char* name;
        bool assembly;
        std::function<void(Geom3&)> swap;
    } cases[] = {{"part edge", false, [](Geom3& g) { g.swapEdgOrient(3); }},
                 {"part face", false, [](Geom3& g) { g.swapFacOrient(1); }},
                 {"part boundary", false, [](Geom3& g) { g.swapBndOrient(); }},
                 {"assembly edge", true, [](Geom3& g) { g.swapEdgOrient(3); }},
                 {"assembly face", true, [](Geom3& g) { g.swapFacOrient(1); }},
                 {"part transform", false, translate},
                 {"assembly transform", true, translate},
                 {"assembly part replaced", true,
                  [](Geom3& g) { dynamic_cast<Geom3Assembly&>(g).setPart(0, parttest::part(parttest::cube())); }},
                 {"part table replaced", false,
                  [](Geom3& g) { dynamic_cast<Tavrel3Part&>(g).replaceTable(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 1, 1), 3)); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = parttest::part(parttest::cube());
        std::shared_ptr<Geom3Real> g = block;
        if (c.assembly) {
            auto a = std::make_shared<Geom3Assembly>();
            a->initFromParts(3, true, 1e-10, 1e-6, {block});
            g = a;
        }
        const auto rd = render(*block, 0);
        g->updateRenderingMeshCache(0, false, *rd, {});
        g->setCachedRendering(1, true, rd);
        const Tavrel3Part copy = *block;
        c.swap(*g);
        EXPECT_TRUE(g->getRenderingMeshCache().empty());
        EXPECT_TRUE(g->getCachedRenderings().empty());
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out;
        Missing missing;
        EXPECT_FALSE(g->getCachedRendering(out, missing, 0, false));
        EXPECT_FALSE(g->getCachedRendering(out, missing, 1, true));
        EXPECT_EQ(out, nullptr);
        if (!c.assembly) {
            EXPECT_EQ(copy.getCachedRenderings().size(), 1u);
            EXPECT_EQ(copy.getRenderingMeshCache().size(), 3u);
        }
    }
}

// A slot that comes out negative holds no mesh: the readers leave their target alone and the
// writers refuse without changing anything.
TEST(Geom3RealRender, NegativeSlotsHoldNothing) {
    const auto block = parttest::part(parttest::cube());
    const auto rd = render(*block, 0);
    for (const auto& [level, flag] : {std::pair{0, true}, std::pair{-1, true}}) {
        SCOPED_TRACE(level);
        expectAssertion(expectException([&, l = level, f = flag] { block->setCachedRendering(l, f, rd); }), "geom3real");
        expectAssertion(expectException([&, l = level, f = flag] { block->updateRenderingMeshCache(l, f, *rd, {}); }),
                        "geom3real");
        EXPECT_TRUE(block->getCachedRenderings().empty());
        EXPECT_TRUE(block->getRenderingMeshCache().empty());
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out = rd;
        Missing missing;
        EXPECT_FALSE(block->getCachedRendering(out, missing, level, flag));
        EXPECT_EQ(out, rd);
        qndatacarrier::RenderDraw3D target;
        block->getRenderDrawGeomFromRenderingMeshCache(&target, level, flag);
        EXPECT_EQ(target.getNumberOfPoints(), 0);
    }
}

// The copy of a full render with some sheets made not valid.
std::shared_ptr<qndatacarrier::RenderDrawGeom3D> withoutSheets(const qndatacarrier::RenderDrawGeom3D& rd, int count) {
    auto copy = std::static_pointer_cast<qndatacarrier::RenderDrawGeom3D>(rd.clone());
    for (int f = 0; f < count; ++f) copy->sheet(f).setValid(false);
    return copy;
}

TEST(Geom3RealRender, CadPartDropsAMeshLackingMoreThanHalfItsFaces) {
    const auto part = parttest::part(blockAndCylinder());
    part->setCadRep(true);
    ASSERT_EQ(part->getNumFac(), 10);
    const auto full = render(*part, 1);
    struct Case {
        int lacking;
        bool flag;
        bool kept;
    };
    for (const Case& c : {Case{6, false, false}, Case{6, true, true}, Case{5, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.lacking << " " << c.flag);
        const auto copy = std::static_pointer_cast<Tavrel3Part>(part->duplicate());
        copy->updateRenderingMeshCache(1, c.flag, *withoutSheets(*full, c.lacking), {});
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out;
        Missing missing;
        EXPECT_EQ(copy->getCachedRendering(out, missing, 1, c.flag), c.kept);
        const auto slot = static_cast<std::size_t>(RenderingMesh3D::slotIndex(1, c.flag));
        EXPECT_EQ(copy->getRenderingMeshCache().at(slot) != nullptr, c.kept);
        EXPECT_EQ(out != nullptr, c.kept);
        if (!c.kept) {
            EXPECT_TRUE(missing.empty());
        } else if (!c.flag) {
            ASSERT_EQ(missing.size(), 4u);
            EXPECT_EQ(missing[2], (std::vector<int>{0, 1, 2, 3, 4}));
        }
    }
}

class TwoD final : public qndatacarrier::RenderDrawGeom {
public:
    TwoD() : RenderDrawGeom(2, 0) {}
    std::string getClassID() const override { return "TwoD"; }
    int getDataCarrierType() const override { return 0; }
    std::shared_ptr<RenderDrawGeom> clone() const override { return std::make_shared<TwoD>(*this); }
};

TEST(Geom3RealRender, FailuresLeaveTheSlotNull) {
    const auto block = parttest::part(parttest::cube());
    const auto rd = render(*block, 0);
    TwoD flat;
    for (qndatacarrier::RenderDrawGeom* target : {static_cast<qndatacarrier::RenderDrawGeom*>(&flat),
                                                  static_cast<qndatacarrier::RenderDrawGeom*>(nullptr)}) {
        const qnbase::Exception e =
            expectException([&] { block->getRenderDrawGeomFromRenderingMeshCache(target, 0, false); });
        EXPECT_TRUE(e.is("Internal_geometry_error")) << e.toString();
        EXPECT_EQ(e.getFile(0), "geom3real");
    }
    // Render data of another geometry: the new mesh fails and the slot stays empty.
    const auto other = render(*parttest::part(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0)), 0);
    expectAssertion(expectException([&] { block->updateRenderingMeshCache(0, false, *other, {}); }), "renderingmesh3d");
    ASSERT_EQ(block->getRenderingMeshCache().size(), 3u);
    EXPECT_FALSE(block->getRenderingMeshCache()[2]);
    // A listed edge outside the geometry: refused before any slot changes, and the slot is
    // emptied rather than left half updated.
    block->updateRenderingMeshCache(0, false, *rd, {});
    ASSERT_TRUE(block->getRenderingMeshCache()[2]);
    expectAssertion(expectException([&] { block->updateRenderingMeshCache(0, false, *rd, {{}, {12}, {}}); }),
                    "renderingmesh3d");
    EXPECT_FALSE(block->getRenderingMeshCache()[2]);
}

struct Shape {
    const char* name;
    parttest::Part3Table table;
    double volume;
};

std::vector<Shape> shapes() {
    return {{"block", qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)), 6.0},
            {"cylinder", qntavrel::makeCylinder(DVec3(0, 0, -1), DVec3(0, 0, 1), 1.0, 2.0), 2 * M_PI},
            {"sphere", qntavrel::makeSphere(DVec3(2, 0, 0), 1.0), 4 * M_PI / 3},
            {"block with hole", blockWithHole(), 32.0 - 2 * M_PI}};
}

void roundTrip(const Shape& s, int level);

// Render, cache, render data again: equal to the renderer's, also after an update of some
// entities from a partial render.
TEST(Geom3RealRender, RoundTripThroughTheCache) {
    std::vector<Shape> all = shapes();
    all.push_back({"cone", qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0), 0});
    all.push_back({"torus patch", parttest::torusPatch(), 0});
    for (int level : {0, 13}) {
        for (const Shape& s : all) {
            SCOPED_TRACE(testing::Message() << s.name << " level " << level);
            parttest::reported([&] { roundTrip(s, level); });
        }
    }
}

void roundTrip(const Shape& s, int level) {
    {
        {
            const auto part = parttest::part(s.table);
            const auto rd = render(*part, level);
            part->updateRenderingMeshCache(level, false, *rd, {});
            std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out;
            Missing missing;
            ASSERT_TRUE(part->getCachedRendering(out, missing, level, false));
            EXPECT_TRUE(missing.empty());
            expectSameGeometry(*rd, *out);
            EXPECT_EQ(out->pointVertexNumbers, rd->pointVertexNumbers);
            EXPECT_EQ(out->curveVertexNumbers, rd->curveVertexNumbers);
            EXPECT_EQ(out->sheetVertexNumbers, rd->sheetVertexNumbers);

            // Drop edge 0 and its faces from the mesh, then update them from a partial render.
            auto& mesh = *part->getRenderingMeshCache()[static_cast<std::size_t>(RenderingMesh3D::slotIndex(level, false))];
            mesh.edgeMeshes[0].reset();
            std::vector<int> faces;
            for (const auto& [f, o] : part->getDomAdj()->getAdjForDimPair(1, 2, qngeom::DropVoids)[0]) {
                mesh.faceMeshes[static_cast<std::size_t>(f)].reset();
                faces.push_back(f);
            }
            part->getCachedRendering(out, missing, level, false);
            ASSERT_EQ(missing.size(), 4u);
            EXPECT_EQ(missing[1], std::vector<int>{0});
            EXPECT_EQ(missing[2], faces);
            const auto partial = render(*part, level, false, missing);
            // The full and the partial render and what the cache assembles are regular carriers.
            rd->checkIsRegular();
            partial->checkIsRegular();
            part->updateRenderingMeshCache(level, false, *partial, missing);
            ASSERT_TRUE(part->getCachedRendering(out, missing, level, false));
            EXPECT_TRUE(missing.empty());
            out->checkIsRegular();
            expectSameGeometry(*rd, *out);
            EXPECT_EQ(out->sheetVertexNumbers, rd->sheetVertexNumbers);
        }
    }
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The valid sheets welded by their global vertex numbers; every number keeps one position.
bool weld(const qndatacarrier::RenderDrawGeom3D& rd, SurfaceMesh& mesh) {
    std::map<int, SurfaceMesh::Vertex_index> vertex;
    std::map<int, std::array<float, 3>> position;
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) {
        const auto& sheet = rd.getSheet(f);
        if (!sheet.isValid()) return false;
        const auto& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(f)];
        for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
            const auto& v = sheet.getVertex(k);
            const int n = numbers[static_cast<std::size_t>(k)];
            const auto [it, added] = position.emplace(n, std::array<float, 3>{v.x, v.y, v.z});
            if (added)
                vertex[n] = mesh.add_vertex(Kernel::Point_3(v.x, v.y, v.z));
            else if (it->second != std::array<float, 3>{v.x, v.y, v.z})
                return false;
        }
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            const int* c = sheet.getTriangleArray() + 3 * t;
            const auto face = mesh.add_face(vertex[numbers[static_cast<std::size_t>(c[0])]],
                                            vertex[numbers[static_cast<std::size_t>(c[1])]],
                                            vertex[numbers[static_cast<std::size_t>(c[2])]]);
            if (face == SurfaceMesh::null_face()) return false;
        }
    }
    return true;
}

// Render data written from the cache is a closed, outward, 2-manifold surface free of
// self-intersections whose volume is the closed form within the chord error.
TEST(Geom3RealRender, CachedRenderIsAClosedOutwardManifold) {
    for (int level : {0, 13}) {
        for (const Shape& s : shapes()) {
            SCOPED_TRACE(testing::Message() << s.name << " level " << level);
            const auto part = parttest::part(s.table);
            part->updateRenderingMeshCache(level, false, *render(*part, level), {});
            std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out;
            Missing missing;
            ASSERT_TRUE(part->getCachedRendering(out, missing, level, false));
            ASSERT_TRUE(missing.empty());
            SurfaceMesh mesh;
            ASSERT_TRUE(weld(*out, mesh));
            EXPECT_TRUE(CGAL::is_closed(mesh));
            // A 2-manifold: add_face took every triangle (no edge with three faces), and each
            // vertex's umbrella holds every face at that vertex (no two fans meet there).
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
            EXPECT_FALSE(PMP::does_self_intersect(mesh));
            const double deflection = (level == 13 ? qntavrel::Tavrel3Part::c_renderDeflection13
                                                   : qntavrel::Tavrel3Part::c_renderDeflection0) *
                                      part->getGScale(GeomMesh::BOX0);
            const double volume = PMP::volume(mesh);
            const double tol = std::string(s.name) == "block" ? 1e-12 : PMP::area(mesh) * deflection;
            EXPECT_NEAR(volume, s.volume, tol);
            // Inscribed polygons lose volume (the hole's gain it).
            if (std::string(s.name) == "cylinder" || std::string(s.name) == "sphere") {
                EXPECT_LT(volume, s.volume);
            }
        }
    }
}

// Whatever changes a geometry's shape, orientation or numbering in place drops both render
// vectors of every slot; a copy taken before keeps what it holds.
TEST(Geom3RealRenderCacheInPlace, ChangesInPlaceDropBothRenderVectors) {
    const auto axisVector = [](double x, double y, double z) {
        Array<double, 2> a(3, 1);
        a(0, 0) = x, a(1, 0) = y, a(2, 0) = z;
        return a;
    };
    const struct {
        const char* name;
        bool assembly;
        std::function<void(Geom3Real&)> change;
    } cases[] = {
        {"part rotated", false,
         [&](Geom3Real& g) {
             qnbase::Prop in, out;
             static_cast<Geom&>(g).rotate(0.5, axisVector(0, 0, 0), axisVector(1, 1, 0), in, out);
         }},
        {"part face swapped", false, [](Geom3Real& g) { g.swapFacOrient(2); }},
        {"part edge split", false,
         [](Geom3Real& g) {
             std::vector<int> nv, ne;
             g.partitionEdgeFromParam(0, {0.5}, false, nv, ne);
         }},
        {"assembly edge split", true,
         [](Geom3Real& g) {
             std::vector<int> nv, ne;
             g.partitionEdgeFromParam(0, {0.5}, false, nv, ne);
         }},
        {"assembly edges partitioned", true,
         [](Geom3Real& g) {
             qnbase::Prop prop;
             prop.setVectorDouble("arclenparam", {0.5});
             g.partitionEdges({0, 5}, prop);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = parttest::part(parttest::cube());
        std::shared_ptr<Geom3Real> g = block;
        if (c.assembly) {
            auto a = std::make_shared<Geom3Assembly>();
            a->initFromParts(3, true, 1e-10, 1e-6, {block});
            g = a;
        }
        const auto rd = render(*block, 0);
        g->updateRenderingMeshCache(0, false, *rd, {});
        g->setCachedRendering(1, true, rd);
        const int edges = g->getNumEdg();
        std::unique_ptr<Geom3Real> before;
        if (c.assembly)
            before = std::make_unique<Geom3Assembly>(dynamic_cast<const Geom3Assembly&>(*g));
        else
            before = std::make_unique<Tavrel3Part>(*block);
        c.change(*g);
        EXPECT_TRUE(g->getRenderingMeshCache().empty());
        EXPECT_TRUE(g->getCachedRenderings().empty());
        ASSERT_EQ(before->getRenderingMeshCache().size(), 3u);
        EXPECT_EQ(before->getRenderingMeshCache()[2]->edgeMeshes.size(), static_cast<std::size_t>(edges));
        EXPECT_EQ(before->getCachedRenderings().size(), 1u);
        if (c.assembly) continue;
        // The caches fill again from a fresh render of the changed part.
        g->updateRenderingMeshCache(0, false, *render(*block, 0), {});
        EXPECT_EQ(g->getRenderingMeshCache()[2]->edgeMeshes.size(), static_cast<std::size_t>(g->getNumEdg()));
    }
}

// A rendered block copied and rotated in place with its transform recorded starts with empty
// caches, so that the assembly from the block fills them with the rotated polylines.
TEST(Geom3RealRenderCacheInPlace, RotatedCopyAssemblesFromItsSource) {
    const auto block = parttest::part(parttest::cube());
    block->updateRenderingMeshCache(0, false, *render(*block, 0), {});
    const auto copy = std::make_shared<Tavrel3Part>(*block);
    ASSERT_EQ(copy->getRenderingMeshCache(), block->getRenderingMeshCache());
    Array<double, 2> point(3, 1), axis(3, 1);
    for (int i = 0; i < 3; ++i) point(i, 0) = 0.0, axis(i, 0) = i == 2 ? 1.0 : 0.0;
    qnbase::Prop in, out;
    in.set("saveTransform", 1);
    static_cast<Geom&>(*copy).rotate(1.0, point, axis, in, out);
    EXPECT_TRUE(copy->getRenderingMeshCache().empty());

    GeomManager manager;
    std::vector<int> counts;
    block->getNEnt(counts);
    manager.addAssocObject({1}, nullptr, {}, 0, counts);
    manager.addAssocObject({2}, copy->getAssocHistory(), {{1}}, 0, counts);
    qnbase::Prop options;
    options.init("thisAssocID", GeomManager::ID{2});
    options.init("inAssocIDs", qnbase::Vec2Int{{1}});
    options.init("transform", 1);
    copy->assembleRenderingMeshCache({block}, manager, options);
    ASSERT_EQ(copy->getRenderingMeshCache().size(), 3u);
    const RenderingMesh3D& mesh = *copy->getRenderingMeshCache()[2];
    const RenderingMesh3D& source = *block->getRenderingMeshCache()[2];
    for (int e = 0; e < copy->getNumEdg(); ++e) {
        SCOPED_TRACE(e);
        ASSERT_TRUE(mesh.edgeMeshes[static_cast<std::size_t>(e)]);
        const auto& line = mesh.edgeMeshes[static_cast<std::size_t>(e)]->vertices;
        const auto& from = source.edgeMeshes[static_cast<std::size_t>(e)]->vertices;
        ASSERT_EQ(line.size(), from.size());
        for (std::size_t k = 0; k < line.size(); ++k) {
            // One radian about z: (x, y) -> (x cos 1 - y sin 1, x sin 1 + y cos 1).
            EXPECT_NEAR(line[k][0], from[k][0] * std::cos(1.0) - from[k][1] * std::sin(1.0), 1e-6);
            EXPECT_NEAR(line[k][1], from[k][0] * std::sin(1.0) + from[k][1] * std::cos(1.0), 1e-6);
            EXPECT_NEAR(line[k][2], from[k][2], 1e-6);
        }
    }
    for (int f = 0; f < copy->getNumFac(); ++f) {
        ASSERT_TRUE(mesh.faceMeshes[static_cast<std::size_t>(f)]);
        EXPECT_EQ(mesh.faceMeshes[static_cast<std::size_t>(f)]->mesh, source.faceMeshes[static_cast<std::size_t>(f)]->mesh);
    }
}

}  // namespace
