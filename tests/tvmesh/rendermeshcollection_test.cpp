// Tests of qndatacarrier::RenderMeshCollection and of the mesh's render data: the default of
// generateRenderDrawGeom read back by createFromRenderDrawGeom, and generateMeshCollection.
#include "rendermeshcollection.h"

#include <gtest/gtest.h>

#include "catchexception.h"
#include "mesh.h"
#include "meshfixtures.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "runinfo.h"

TEST(RenderMeshCollection, ListsPerEntityDimensionSharedAndCloned) {
    qndatacarrier::RenderMeshCollection c(2);
    EXPECT_EQ(c.getSDim(), 2);
    // The pointer is kept so that the test can tell sharing from copying: getMesh must return this
    // very object, while the clone must hold a different one.
    auto a = std::make_shared<qndatacarrier::RenderDraw3D>();
    c.addMesh(1, a);
    c.addMesh(1, std::make_shared<qndatacarrier::RenderDraw3D>());
    EXPECT_EQ(c.getNumMeshes(0), 0);
    EXPECT_EQ(c.getNumMeshes(1), 2);
    EXPECT_EQ(c.getMesh(1, 0), a);  // shared, not copied
    const auto copy = c.clone();
    EXPECT_EQ(copy->getNumMeshes(1), 2);
    EXPECT_NE(copy->getMesh(1, 0), a);
    // Converting to the common base first turns the cast into a run-time question. A null result
    // shows that the collection is not itself a RenderDrawGeom.
    EXPECT_EQ(std::dynamic_pointer_cast<qndatacarrier::RenderDrawGeom>(std::shared_ptr<qnbase::Serializable>(copy)), nullptr);
    // The collection has space dimension 2 and two meshes in dimension 1, so dimension 3 and index
    // 2 are the first values past the end. A null carrier and a bad space dimension have keys of
    // their own, distinct from the one for a bad index.
    const struct {
        const char* name;
        const char* key;
        std::function<void()> call;
    } refusals[] = {
        {"dimension 3", "Invalid_data_carrier_index", [&] { (void)c.getNumMeshes(3); }},
        {"dimension -1", "Invalid_data_carrier_index", [&] { c.addMesh(-1, a); }},
        {"index past the list", "Invalid_data_carrier_index", [&] { (void)c.getMesh(1, 2); }},
        {"negative index", "Invalid_data_carrier_index", [&] { (void)c.getMesh(1, -1); }},
        {"null carrier", "Unsupported_data_carrier_operation", [&] { c.addMesh(0, nullptr); }},
        {"space dimension 4", "Invalid entity dimension", [] { qndatacarrier::RenderMeshCollection(4); }},
        {"space dimension -1", "Invalid entity dimension", [] { qndatacarrier::RenderMeshCollection(-1); }},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        const qnbase::Exception e = expectException(r.call);
        EXPECT_EQ(e.getMessage(0), r.key);
        EXPECT_EQ(e.getFile(0), "rendermeshcollection");
    }
}

TEST(RenderMeshCollection, RenderDataOfAMeshReadsBackToTheSameTables) {
    auto cube = meshfixtures::unitCube();
    // Only the "vtx", "edg" and "tri" elements make render data; the tets are left out.
    Mesh surface(3);
    {
        auto arc = meshfixtures::quarterArc();
        // Render data can be made only from a 3-D mesh, as the refusal at the end of this test
        // shows, so the arc is converted before it is merged with the cube.
        arc->convertTo3D();
        surface = *arc;
        surface.merge(*cube);
    }
    std::shared_ptr<qndatacarrier::RenderDrawGeom> box;
    qnutil::RunInfo run;
    surface.generateRenderDrawGeom(nullptr, {}, -1, -1, -1, "Creating_visualization_mesh", box, run);
    // Checks both that the output pointer was filled and that it holds the 3-D carrier, before it
    // is dereferenced below.
    ASSERT_NE(std::dynamic_pointer_cast<qndatacarrier::RenderDraw3D>(box), nullptr);
    Mesh back;
    back.createFromRenderDrawGeom(*box);
    for (const char* type : {"vtx", "edg", "tri"}) {
        SCOPED_TRACE(type);
        // The type indices are looked up in each mesh separately: the mesh read back has no tets,
        // so the same type need not have the same index in both.
        const int a = surface.getTypeInd(type), b = back.getTypeInd(type);
        ASSERT_GE(b, 0);
        EXPECT_EQ(back.getGeomDom(b), surface.getGeomDom(a));
        const int k = surface.getNumNodes(a), n = surface.getNumElem(a);
        // This has to stop the test on a mismatch, since the buffers for both meshes are sized by
        // n.
        ASSERT_EQ(back.getNumElem(b), n);
        // One row per local node and one column per element. rb starts as a copy of ra just to get
        // the same shape, and the views made below point into each table's own storage.
        std::vector<std::vector<int>> ra(static_cast<std::size_t>(k), std::vector<int>(static_cast<std::size_t>(n))), rb = ra;
        std::vector<JArray<int>> va, vb;
        for (int j = 0; j < k; ++j) va.emplace_back(ra[static_cast<std::size_t>(j)].data(), n), vb.emplace_back(rb[static_cast<std::size_t>(j)].data(), n);
        surface.getElemBlk(type, 0, JArray<JArray<int>>(va.data(), k));
        back.getElemBlk(type, 0, JArray<JArray<int>>(vb.data(), k));
        // Compared without sorting, so the round trip must keep the order of the elements and the
        // numbering of the vertices, not merely the same set of triangles.
        EXPECT_EQ(ra, rb);
    }
    EXPECT_EQ(back.getNumMeshVtx(), surface.getNumMeshVtx());
    // Not a 3-D mesh; not a 3-D carrier.
    auto square = meshfixtures::unitSquare();
    EXPECT_EQ(expectException([&] { square->generateRenderDrawGeom(nullptr, {}, -1, -1, -1, "", box, run); }).getMessage(0),
              "Internal_error_mesh_processing");
    EXPECT_EQ(expectException([&] { back.createFromRenderDrawGeom(qndatacarrier::RenderDraw1D()); }).getMessage(0),
              "Internal_error_mesh_processing");
}

TEST(RenderMeshCollection, MeshCollectionHoldsOneCarrierPerListedDimension) {
    auto cube = meshfixtures::unitCube();
    qndatacarrier::RenderMeshCollection c(3);
    // The outer list is indexed by entity dimension, 0 to 3, and only dimension 2 lists entities.
    // An empty list adds no carrier at all, hence the count 0 for dimension 0.
    cube->generateMeshCollection(nullptr, {{}, {}, {0, 3}, {}}, c);
    EXPECT_EQ(c.getNumMeshes(0), 0);
    ASSERT_EQ(c.getNumMeshes(2), 1);
    const auto draw = std::dynamic_pointer_cast<qndatacarrier::RenderDraw3D>(c.getMesh(2, 0));
    ASSERT_NE(draw, nullptr);
    // Faces 0 and 3 only: sheets numbered by face, the others empty.
    ASSERT_EQ(draw->getNumberOfSheets(), 4);
    EXPECT_EQ(draw->getSheet(0).getNumberOfTriangles(), 2);
    EXPECT_EQ(draw->getSheet(1).getNumberOfTriangles(), 0);
    EXPECT_EQ(draw->getSheet(3).getNumberOfTriangles(), 2);
}
