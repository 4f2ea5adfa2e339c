// Tests of RenderingMesh3D: a hand-built render of a block taken into a mesh and written back,
// the all-null and full meshes, orientation against the placement's determinant, normals under
// scaling, the numbering of short polylines and reversed edges, list checks, and sharing
// through assembly and re-embedding.
#include "renderingmesh3d.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "catchexception.h"
#include "geom3real.h"
#include "render/renderfixture.h"

namespace {

using namespace rendertest;
using qngeom::EmbeddedFaceRenderingMesh;
using qngeom::RenderingMesh3D;

struct Block {
    std::shared_ptr<Tavrel3Part> part = parttest::part(parttest::cube());
    HandRender hand = handBlock(*part);
    RenderingMesh3D::Counts counts{8, 12, 6};
};

void expectAssertion(const qnbase::Exception& e) {
    EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
    EXPECT_EQ(e.getFile(0), "renderingmesh3d");
}

// Mesh, then render data again: the same positions and triangles, and the numbering that the
// transfer's rule gives by hand.
TEST(RenderingMesh3D, HandBlockRoundTripRenumbers) {
    Block b;
    const RenderingMesh3D mesh(*b.hand.rd, b.counts, false);
    for (int e = 0; e < 12; ++e) EXPECT_TRUE(mesh.edgeMeshes[static_cast<std::size_t>(e)]);
    for (int f = 0; f < 6; ++f) EXPECT_TRUE(mesh.faceMeshes[static_cast<std::size_t>(f)]);
    qndatacarrier::RenderGeom3D out;
    std::vector<std::vector<int>> missing{{7}};
    RenderingMesh3D::toRenderDrawGeom(mesh, *b.part, out, missing);
    // Everything came from the mesh: no lists at all.
    EXPECT_TRUE(missing.empty());
    expectSameGeometry(*b.hand.rd, out);
    EXPECT_EQ(out.pointVertexNumbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(out.curveVertexNumbers, b.hand.curveNumbers);
    EXPECT_EQ(out.sheetVertexNumbers, b.hand.sheetNumbers);
    EXPECT_EQ(out.getSheet(0).getUpSolid(), -1);
    EXPECT_EQ(out.getSheet(0).getDownSolid(), 0);
    EXPECT_TRUE(out.getSheet(3).isComplete());
    ASSERT_EQ(out.getNumberOfSolids(), 1);
    EXPECT_EQ(out.getBoundingBoxSolid(0), qndatacarrier::BoundingBox3D(0.0, 1.0, 0.0, 1.0, 0.0, 1.0));
    EXPECT_EQ(out.getSolidToSheetAdjacent().getNumberOfAdjacents(0), 6);
    EXPECT_EQ(out.getPointToCurveAdjacent().getNumberOfAdjacents(0), 3);
}

TEST(RenderingMesh3D, AllNullMeshListsEveryEntity) {
    Block b;
    for (const bool edgesOnly : {false, true}) {
        SCOPED_TRACE(edgesOnly);
        const RenderingMesh3D mesh(edgesOnly, 12, 6);
        qndatacarrier::RenderGeom3D out;
        std::vector<std::vector<int>> missing;
        RenderingMesh3D::toRenderDrawGeom(mesh, *b.part, out, missing);
        ASSERT_EQ(missing.size(), 4u);
        EXPECT_TRUE(missing[0].empty());
        EXPECT_EQ(missing[1].size(), 12u);
        EXPECT_EQ(missing[1].back(), 11);
        const std::vector<int> faces = edgesOnly ? std::vector<int>() : std::vector<int>({0, 1, 2, 3, 4, 5});
        EXPECT_EQ(missing[2], faces);
        EXPECT_TRUE(missing[3].empty());
        EXPECT_EQ(out.getNumberOfPoints(), 8);
        EXPECT_EQ(out.getPoint(7).z, 1.0);
        for (int c = 0; c < 12; ++c) EXPECT_FALSE(out.getCurve(c).isValid());
        for (int s = 0; s < 6; ++s) {
            EXPECT_FALSE(out.getSheet(s).isValid());
            EXPECT_EQ(out.getSheet(s).getBoundingBox(), qndatacarrier::BoundingBox3D());
        }
        EXPECT_EQ(out.getBoundingBoxSolid(0).getMinX(), FLT_MAX);
        EXPECT_EQ(out.getBoundingBoxSolid(0).getMaxY(), -FLT_MAX);
        EXPECT_EQ(out.getBoundingBox3D().getMaxZ(), 1.0f);
    }
}

// The corner order flips exactly when one of (negative determinant, orientation -1) holds;
// normals follow the linear part and are negated for orientation -1, always of length 1.
TEST(RenderingMesh3D, OrientationAgainstDeterminant) {
    Block b;
    RenderingMesh3D mesh(*b.hand.rd, b.counts, false);
    const int f = 5;  // z = 1, normal +z
    const auto source = mesh.faceMeshes[f];
    qngeom::Transform mirror(3), scale(3);
    mirror.addMirror(DVec3(0, 0, 1));
    scale.addScale(2.0);
    struct Case {
        const char* name;
        const qngeom::Transform* t;
        bool flip;
        bool cornersFlipped;
        float nz;
    };
    const Case cases[] = {
        {"identity", nullptr, false, false, 1.0f},
        {"orientation -1", nullptr, true, true, -1.0f},
        {"mirror", &mirror, false, true, -1.0f},
        {"mirror with orientation -1 keeps the corners", &mirror, true, false, 1.0f},
        {"uniform scale keeps unit normals", &scale, false, false, 1.0f},
    };
    const auto& sheetIn = b.hand.rd->getSheet(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mesh.faceMeshes[f] =
            std::make_shared<EmbeddedFaceRenderingMesh>(*source, c.t, c.flip, source->points, source->edges);
        qndatacarrier::RenderGeom3D out;
        std::vector<std::vector<int>> missing;
        RenderingMesh3D::toRenderDrawGeom(mesh, *b.part, out, missing);
        const auto& sheet = out.getSheet(f);
        ASSERT_EQ(sheet.getNumberOfTriangles(), sheetIn.getNumberOfTriangles());
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            const int* in = sheetIn.getTriangleArray() + 3 * t;
            const int* got = sheet.getTriangleArray() + 3 * t;
            EXPECT_EQ(got[0], in[0]);
            EXPECT_EQ(got[1], c.cornersFlipped ? in[2] : in[1]);
            EXPECT_EQ(got[2], c.cornersFlipped ? in[1] : in[2]);
        }
        for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
            EXPECT_EQ(sheet.getVertex(k).nx, 0.0f);
            EXPECT_EQ(sheet.getVertex(k).nz, c.nz);
        }
    }
}

// Positions go through the placement as transformPoint maps them (a rotation about z after a
// translation, so neither a transposed matrix nor a lost translation passes).
TEST(RenderingMesh3D, PlacementMapsPositions) {
    Block b;
    RenderingMesh3D mesh(*b.hand.rd, b.counts, false);
    qngeom::Transform t(3);
    t.addTranslation(DVec3(1, 2, 3)).addRotation(0.3, DVec3(0, 0, 1));
    const auto source = mesh.faceMeshes[2];
    mesh.faceMeshes[2] = std::make_shared<EmbeddedFaceRenderingMesh>(*source, &t, false, source->points, source->edges);
    qndatacarrier::RenderGeom3D out;
    std::vector<std::vector<int>> missing;
    RenderingMesh3D::toRenderDrawGeom(mesh, *b.part, out, missing);
    const auto& in = b.hand.rd->getSheet(2);
    for (int k = 0; k < in.getNumberOfVertices(); ++k) {
        DVec3 p(in.getVertex(k).x, in.getVertex(k).y, in.getVertex(k).z);
        t.transformPoint(p);
        EXPECT_EQ(out.getSheet(2).getVertex(k).x, static_cast<float>(p.x));
        EXPECT_EQ(out.getSheet(2).getVertex(k).y, static_cast<float>(p.y));
        EXPECT_EQ(out.getSheet(2).getVertex(k).z, static_cast<float>(p.z));
    }
}

// A polyline of one vertex takes the start number, one of two vertices uses no counter value;
// interior vertices count on.
TEST(RenderingMesh3D, ShortPolylinesUseNoCounterValue) {
    RenderingMesh3D mesh(false, 3, 0);
    for (int e = 0; e < 3; ++e) {
        mesh.edgeMeshes[static_cast<std::size_t>(e)] = std::make_shared<qngeom::RenderingMesh3DEdg>();
        for (int i = 0; i <= e; ++i)
            mesh.edgeMeshes[static_cast<std::size_t>(e)]->vertices.push_back({static_cast<float>(i), 0.0f, 0.0f});
    }
    qndatacarrier::RenderGeom3D rd;
    rd.allocate(0, 0, 3, 0);
    rd.curveVertexNumbers.resize(3);
    int counter = 10;
    RenderingMesh3D::writeEdgeToRenderDrawGeom(mesh, rd, 0, 4, 5, counter);
    RenderingMesh3D::writeEdgeToRenderDrawGeom(mesh, rd, 1, 4, 5, counter);
    EXPECT_EQ(counter, 10);
    RenderingMesh3D::writeEdgeToRenderDrawGeom(mesh, rd, 2, 4, 5, counter);
    EXPECT_EQ(counter, 11);
    EXPECT_EQ(rd.curveVertexNumbers, (std::vector<std::vector<int>>{{4}, {4, 5}, {4, 10, 5}}));
    EXPECT_TRUE(rd.getCurve(1).isValid());
    EXPECT_EQ(rd.getCurve(2).getBoundingBox().getMaxX(), 2.0f);
    // A curve is written once per transfer.
    expectAssertion(expectException([&] { RenderingMesh3D::writeEdgeToRenderDrawGeom(mesh, rd, 2, 4, 5, counter); }));
}

TEST(RenderingMesh3D, CountsAndListsAreCheckedBeforeAnySlotChanges) {
    Block b;
    expectAssertion(expectException([&] { RenderingMesh3D(*b.hand.rd, {8, 11, 6}, false); }));
    expectAssertion(expectException([&] { RenderingMesh3D(*b.hand.rd, {7, 12, 6}, false); }));
    RenderingMesh3D mesh(*b.hand.rd, b.counts, false);
    const auto edge0 = mesh.edgeMeshes[0];
    const auto face0 = mesh.faceMeshes[0];
    for (const auto& lists : {std::vector<std::vector<int>>{{}, {0, 12}, {}},
                              std::vector<std::vector<int>>{{}, {0}, {0, -1}},
                              std::vector<std::vector<int>>{{}, {0}}}) {
        expectAssertion(expectException([&] { mesh.setFromRenderDrawGeom(*b.hand.rd, b.counts, false, lists); }));
        EXPECT_EQ(mesh.edgeMeshes[0], edge0);
        EXPECT_EQ(mesh.faceMeshes[0], face0);
    }
    // With the flag set the face list is not read.
    mesh.setFromRenderDrawGeom(*b.hand.rd, b.counts, true, {{}, {0}, {99}});
    EXPECT_NE(mesh.edgeMeshes[0], edge0);
    EXPECT_EQ(mesh.faceMeshes[0], face0);
    expectAssertion(expectException([&] { mesh.setFromRenderDrawGeom(*b.hand.rd, {8, 12, 5}, false, {}); }));
}

// A curve with one end point entry gets no polyline, and the faces it bounds are skipped
// quietly; a listed face whose sheet is not valid keeps its embedding.
TEST(RenderingMesh3D, FacesOfUncachedEdgesAreSkipped) {
    Block b;
    auto& rd = *b.hand.rd;
    auto curvePoints = b.part->getDomAdj()->getAdjForDimPair(1, 0, qngeom::DropVoids);
    qnvec::SmallSet<std::pair<int, int>, 4> one;
    one.insert(curvePoints[0][0]);
    curvePoints[0] = one;
    rd.setCurveToPointAdjacent(curvePoints);
    RenderingMesh3D mesh(rd, b.counts, false);
    EXPECT_FALSE(mesh.edgeMeshes[0]);
    const auto& edgeFaces = b.part->getDomAdj()->getAdjForDimPair(1, 2, qngeom::DropVoids)[0];
    int skipped = 0;
    for (int f = 0; f < 6; ++f) {
        bool onEdge0 = false;
        for (const auto& [g, o] : edgeFaces) onEdge0 |= g == f;
        EXPECT_EQ(!mesh.faceMeshes[static_cast<std::size_t>(f)], onEdge0) << f;
        skipped += onEdge0;
    }
    EXPECT_EQ(skipped, 2);
    RenderingMesh3D full(*handBlock(*b.part).rd, b.counts, false);
    const auto face3 = full.faceMeshes[3];
    rd.sheet(3).setValid(false);
    full.setFromRenderDrawGeom(rd, b.counts, false, {{}, {}, {3}});
    EXPECT_EQ(full.faceMeshes[3], face3);
}

// The first local vertex of a repeated global number wins.
TEST(RenderingMesh3D, RepeatedSheetNumberMapsToFirstVertex) {
    Block b;
    auto& rd = *b.hand.rd;
    auto& numbers = rd.sheetVertexNumbers[0];
    const int corner = numbers[1];
    numbers.push_back(corner);
    auto& sheet = rd.sheet(0);
    const int n = sheet.getNumberOfVertices();
    std::vector<qndatacarrier::VertexN3D> vertices;
    for (int k = 0; k < n; ++k) vertices.push_back(sheet.getVertex(k));
    std::vector<int> corners(sheet.getTriangleArray(), sheet.getTriangleArray() + 3 * sheet.getNumberOfTriangles());
    sheet.allocate(n + 1, static_cast<int>(corners.size() / 3));
    for (int k = 0; k < n; ++k) {
        const auto& v = vertices[static_cast<std::size_t>(k)];
        sheet.setVertex(k, v.x, v.y, v.z, v.nx, v.ny, v.nz);
    }
    for (std::size_t t = 0; t < corners.size() / 3; ++t)
        sheet.setTriangle(static_cast<int>(t), corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
    const RenderingMesh3D mesh(rd, b.counts, false);
    ASSERT_TRUE(mesh.faceMeshes[0]);
    const auto& embedded = *mesh.faceMeshes[0];
    for (std::size_t j = 0; j < embedded.points.size(); ++j)
        EXPECT_NE(embedded.mesh->pointVertices[j], n) << "point " << embedded.points[j];
}

// A copy of the block with edge 3 reversed takes the block's meshes: unreversed polylines and
// every face triangulation are the block's objects, the reversed polyline is a new one running
// backwards, and the transfer matches edge 3's numbers backwards in its faces.
TEST(RenderingMesh3D, AssemblySharesAndReversesWithoutTouchingTheSource) {
    Block b;
    b.part->updateRenderingMeshCache(0, false, *b.hand.rd, {});
    const auto sourceMesh = b.part->getRenderingMeshCache().at(2);
    ASSERT_TRUE(sourceMesh);
    const auto sourceEdge3 = sourceMesh->edgeMeshes[3];
    const auto sourceFace0 = *sourceMesh->faceMeshes[0];
    auto copy = std::static_pointer_cast<Tavrel3Part>(b.part->duplicate());
    copy->swapEdgOrient(3);
    std::vector<std::vector<std::pair<int, int>>> maps(3);
    for (int v = 0; v < 8; ++v) maps[0].emplace_back(v, v);
    for (int e = 0; e < 12; ++e) maps[1].emplace_back(e, e == 3 ? ~e : e);
    for (int f = 0; f < 6; ++f) maps[2].emplace_back(f, f);
    copy->assembleRenderingMeshCache(b.part, maps);
    const auto& cache = copy->getRenderingMeshCache();
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache[0]);
    ASSERT_TRUE(cache[2]);
    const RenderingMesh3D& mesh = *cache[2];
    for (int e = 0; e < 12; ++e) {
        if (e == 3) continue;
        EXPECT_EQ(mesh.edgeMeshes[static_cast<std::size_t>(e)], sourceMesh->edgeMeshes[static_cast<std::size_t>(e)]);
    }
    ASSERT_TRUE(mesh.edgeMeshes[3]);
    EXPECT_NE(mesh.edgeMeshes[3], sourceEdge3);
    auto backwards = sourceEdge3->vertices;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(mesh.edgeMeshes[3]->vertices, backwards);
    for (int f = 0; f < 6; ++f) {
        ASSERT_TRUE(mesh.faceMeshes[static_cast<std::size_t>(f)]);
        EXPECT_NE(mesh.faceMeshes[static_cast<std::size_t>(f)], sourceMesh->faceMeshes[static_cast<std::size_t>(f)]);
        EXPECT_EQ(mesh.faceMeshes[static_cast<std::size_t>(f)]->mesh, sourceMesh->faceMeshes[static_cast<std::size_t>(f)]->mesh);
    }
    // The source is unchanged.
    EXPECT_EQ(sourceMesh->edgeMeshes[3], sourceEdge3);
    EXPECT_EQ(sourceMesh->faceMeshes[0]->edges, sourceFace0.edges);

    qndatacarrier::RenderGeom3D out;
    std::vector<std::vector<int>> missing;
    RenderingMesh3D::toRenderDrawGeom(mesh, *copy, out, missing);
    EXPECT_TRUE(missing.empty());
    // Every sheet vertex at the position of a vertex of an adjacent curve carries its number.
    const auto& sheetCurves = out.getSheetToCurveAdjacent();
    int matched = 0;
    for (int f = 0; f < 6; ++f) {
        const auto& sheet = out.getSheet(f);
        for (int k = 0; k < sheet.getNumberOfVertices(); ++k)
            for (int j = 0; j < sheetCurves.getNumberOfAdjacents(f); ++j) {
                const int c = sheetCurves.getAdjacents(f)[j];
                const auto& curve = out.getCurve(c);
                for (int i = 0; i < curve.getNumberOfVertices(); ++i)
                    if (curve.getVertex(i).x == sheet.getVertex(k).x && curve.getVertex(i).y == sheet.getVertex(k).y &&
                        curve.getVertex(i).z == sheet.getVertex(k).z) {
                        EXPECT_EQ(out.sheetVertexNumbers[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)],
                                  out.curveVertexNumbers[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]);
                        ++matched;
                    }
            }
    }
    EXPECT_GT(matched, 48);
}

// Flip twice gives the source's orientation back; a passed transform applies after the
// source's own (a rotation after a translation, which do not commute).
TEST(RenderingMesh3D, ReEmbeddingComposesAfterTheSource) {
    auto fac = std::make_shared<qngeom::RenderingMesh3DFac>();
    fac->vertices.push_back({1, 0, 0, 0, 0, 1});
    EmbeddedFaceRenderingMesh base(std::move(fac), {}, {});
    base.transform.addTranslation(DVec3(1, 0, 0));
    const EmbeddedFaceRenderingMesh once(base, nullptr, true, {}, {});
    const EmbeddedFaceRenderingMesh twice(once, nullptr, true, {4}, {{2, -1}});
    EXPECT_EQ(once.orientation, -1);
    EXPECT_EQ(twice.orientation, 1);
    EXPECT_EQ(twice.mesh, base.mesh);
    EXPECT_EQ(twice.points, std::vector<int>{4});
    qngeom::Transform rot(3);
    rot.addRotation(M_PI / 2, DVec3(0, 0, 1));
    const EmbeddedFaceRenderingMesh turned(base, &rot, false, {}, {});
    DVec3 p(1, 0, 0);
    turned.transform.transformPoint(p);
    // Translate to (2, 0, 0), then rotate to (0, 2, 0); the other order would give (1, 1, 0).
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 2.0, 1e-15);
    DVec3 q(1, 0, 0);
    base.transform.transformPoint(q);
    EXPECT_EQ(q.x, 2.0);
}

}  // namespace
