// Tests of the render carriers of the tvdatacarrier stand-in: carriers held by shared pointers,
// their plain fields and identities, allocate's argument order in every dimension, deep clone of
// their contents, the 2-D curves' sides, the work-plane display carrier, the 3-D list of all
// vertices and the post-data blocks.
#include "renderdrawgeom.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "catchexception.h"
#include "postdataobject.h"
#include "prop.h"
#include "serialstream.h"

namespace {

TEST(RenderDrawGeom, EmptyThreeDimensionalCarrier) {
    const std::shared_ptr<qndatacarrier::RenderDrawGeom> carrier =
        std::make_shared<qndatacarrier::RenderDraw3D>(qndatacarrier::RenderDrawGeom3D::TYPE3D_WIRE, 4);
    EXPECT_EQ(carrier->getSDim(), 3);
    EXPECT_EQ(carrier->getClassID(), "RenderDraw3D");
    EXPECT_TRUE(carrier->isClassID("RenderDraw3D"));
    EXPECT_EQ(carrier->id, 0);
    EXPECT_EQ(carrier->type, 4);
    EXPECT_TRUE(carrier->label.empty());
    carrier->id = 17;
    carrier->setLabel("geom1");
    // clone is deep: the copy keeps the fields and changes apart from the original.
    const auto copy = carrier->clone();
    ASSERT_TRUE(std::dynamic_pointer_cast<qndatacarrier::RenderDraw3D>(copy));
    EXPECT_EQ(copy->id, 17);
    EXPECT_EQ(copy->label, "geom1");
    EXPECT_EQ(std::static_pointer_cast<qndatacarrier::RenderDraw3D>(copy)->getFlags(), 4);
    copy->id = 3;
    EXPECT_EQ(carrier->id, 17);
}

// Each count lands where allocate's order (solids, sheets, curves, points) says.
TEST(RenderDrawGeom3D, AllocateTakesSolidsSheetsCurvesPoints) {
    qndatacarrier::RenderGeom3D rd;
    rd.allocate(1, 2, 3, 4);
    EXPECT_EQ(rd.getNumberOfSolids(), 1);
    EXPECT_EQ(rd.getNumberOfSheets(), 2);
    EXPECT_EQ(rd.getNumberOfCurves(), 3);
    EXPECT_EQ(rd.getNumberOfPoints(), 4);
    // A second allocate starts over with fresh entities.
    rd.curve(0).appendVertex(1, 2, 3);
    rd.curve(0).setValid(true);
    qndatacarrier::Adjacent::List list(3);
    list[1].insert({0, 1});
    rd.setCurveToPointAdjacent(list);
    rd.pointVertexNumbers = {0, 1, 2, 3};
    rd.allocate(0, 0, 1, 0);
    EXPECT_EQ(rd.getCurve(0).getNumberOfVertices(), 0);
    EXPECT_FALSE(rd.getCurve(0).isValid());
    EXPECT_EQ(rd.getCurveToPointAdjacent().getNumberOfEntities(), 0);
    EXPECT_TRUE(rd.pointVertexNumbers.empty());
    EXPECT_EQ(rd.getBoundingBoxSolid(0), qndatacarrier::BoundingBox3D());
}

TEST(RenderDrawGeom3D, CloneCopiesEveryContent) {
    qndatacarrier::RenderGeom3D rd;
    rd.allocate(1, 1, 1, 1);
    rd.point(0) = {1.0, 2.0, 3.0};
    rd.curve(0).appendVertex(1, 2, 3);
    rd.curve(0).setValid(true);
    rd.sheet(0).allocate(3, 1);
    rd.sheet(0).setVertex(0, 1, 2, 3, 0, 0, 1);
    rd.sheet(0).setUpSolid(0);
    rd.setBoundingBoxSolid(0, qndatacarrier::BoundingBox3D(0.0, 1.0, 0.0, 1.0, 0.0, 1.0));
    rd.setBoundingBox3D(qndatacarrier::BoundingBox3D(0.0, 2.0, 0.0, 2.0, 0.0, 2.0));
    qndatacarrier::Adjacent::List list(1);
    list[0].insert({0, -1});
    rd.setSheetToCurveAdjacent(list);
    rd.pointVertexNumbers = {0};
    rd.curveVertexNumbers = {{0, 0}};
    rd.sheetVertexNumbers = {{0, 1, 2}};
    rd.initFaceMap(2)[1] = 7;
    rd.initDomainMap(1)[0] = 3;

    const auto copy = std::dynamic_pointer_cast<qndatacarrier::RenderGeom3D>(rd.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getClassID(), "RenderGeom3D");
    EXPECT_NE(copy->getDataCarrierType(), qndatacarrier::RenderDraw3D().getDataCarrierType());
    // Change the original everywhere; the copy keeps what it had.
    rd.point(0).x = 9.0;
    rd.curve(0).appendVertex(4, 5, 6);
    rd.sheet(0).setVertex(0, 9, 9, 9, 9, 9, 9);
    rd.sheet(0).setUpSolid(-1);
    rd.setBoundingBoxSolid(0, qndatacarrier::BoundingBox3D());
    rd.setSheetToCurveAdjacent(qndatacarrier::Adjacent::List(1));
    rd.pointVertexNumbers[0] = 5;
    rd.sheetVertexNumbers[0][2] = 5;
    rd.initFaceMap(2);
    rd.initDomainMap(0);
    EXPECT_EQ(copy->getPoint(0).x, 1.0);
    EXPECT_EQ(copy->getCurve(0).getNumberOfVertices(), 1);
    EXPECT_TRUE(copy->getCurve(0).isValid());
    EXPECT_EQ(copy->getSheet(0).getVertex(0).x, 1.0f);
    EXPECT_EQ(copy->getSheet(0).getUpSolid(), 0);
    EXPECT_EQ(copy->getBoundingBoxSolid(0).getMaxX(), 1.0f);
    EXPECT_EQ(copy->getBoundingBox3D().getMaxX(), 2.0f);
    ASSERT_EQ(copy->getSheetToCurveAdjacent().getNumberOfAdjacents(0), 1);
    EXPECT_EQ(copy->getSheetToCurveAdjacent().getAdjacentOrientations(0)[0], -1);
    EXPECT_EQ(copy->pointVertexNumbers[0], 0);
    EXPECT_EQ(copy->sheetVertexNumbers[0][2], 2);
    EXPECT_EQ(copy->getFaceMap()[1], 7);
    EXPECT_EQ(copy->getDomainMap().size(), 1u);
}

// Every concrete carrier is empty when made, names its own class and type code, and keeps its
// class through clone.
TEST(RenderDrawGeom, ConcreteCarriersKeepTheirIdentity) {
    using namespace qndatacarrier;
    const std::vector<std::pair<std::shared_ptr<RenderDrawGeom>, int>> carriers = {
        {std::make_shared<RenderDraw1D>(), 1},     {std::make_shared<RenderGeom1D>(), 1},
        {std::make_shared<RenderDraw2D>(), 2},     {std::make_shared<RenderGeom2D>(), 2},
        {std::make_shared<RenderDrawProj2D>(), 2}, {std::make_shared<RenderDraw3D>(), 3},
        {std::make_shared<RenderGeom3D>(), 3},
    };
    std::set<std::string> ids;
    std::set<int> codes;
    for (const auto& [carrier, sdim] : carriers) {
        SCOPED_TRACE(carrier->getClassID());
        EXPECT_EQ(carrier->getSDim(), sdim);
        ids.insert(carrier->getClassID());
        codes.insert(carrier->getDataCarrierType());
        const auto copy = carrier->clone();
        EXPECT_NE(copy.get(), carrier.get());
        EXPECT_EQ(copy->getClassID(), carrier->getClassID());
        EXPECT_EQ(copy->getDataCarrierType(), carrier->getDataCarrierType());
        if (sdim == 1) {
            const auto& rd = static_cast<const RenderDrawGeom1D&>(*carrier);
            EXPECT_EQ(rd.getNumberOfCurves() + rd.getNumberOfPoints(), 0);
        } else if (sdim == 2) {
            const auto& rd = static_cast<const RenderDrawGeom2D&>(*carrier);
            EXPECT_EQ(rd.getNumberOfFaces() + rd.getNumberOfCurves() + rd.getNumberOfPoints(), 0);
        }
    }
    EXPECT_EQ(ids.size(), carriers.size());
    EXPECT_EQ(codes.size(), carriers.size());
}

TEST(RenderDrawGeom1D, AllocateTakesCurvesThenPointsAndCloneIsDeep) {
    qndatacarrier::RenderGeom1D rd;
    rd.allocate(2, 3);
    EXPECT_EQ(rd.getNumberOfCurves(), 2);
    EXPECT_EQ(rd.getNumberOfPoints(), 3);
    rd.point(2).x = 4.0f;
    rd.curve(1).appendVertex(4.0f);
    rd.curve(1).setValid(true);
    rd.curve(1).setBoundingBox(qndatacarrier::BoundingBox1D(4.0f, 4.0f));
    qndatacarrier::Adjacent::List list(2);
    list[1].insert({2, 1});
    rd.setCurveToPointAdjacent(list);
    rd.setBoundingBox1D(qndatacarrier::BoundingBox1D(0.0, 4.0));
    const auto copy = std::dynamic_pointer_cast<qndatacarrier::RenderGeom1D>(rd.clone());
    ASSERT_TRUE(copy);
    // A second allocate starts over: fresh entities and no adjacency; the copy keeps its own.
    rd.allocate(1, -1);
    EXPECT_EQ(rd.getNumberOfPoints(), 0);
    EXPECT_EQ(rd.getCurve(0).getNumberOfVertices(), 0);
    EXPECT_FALSE(rd.getCurve(0).isValid());
    EXPECT_EQ(rd.getCurveToPointAdjacent().getNumberOfEntities(), 0);
    EXPECT_EQ(copy->getPoint(2).x, 4.0f);
    ASSERT_EQ(copy->getCurve(1).getNumberOfVertices(), 1);
    EXPECT_TRUE(copy->getCurve(1).isValid());
    EXPECT_EQ(copy->getCurve(1).getBoundingBox().getMinX(), 4.0f);
    ASSERT_EQ(copy->getCurveToPointAdjacent().getNumberOfAdjacents(1), 1);
    EXPECT_EQ(copy->getCurveToPointAdjacent().getAdjacents(1)[0], 2);
    EXPECT_EQ(copy->getBoundingBox1D().getMaxX(), 4.0f);
}

// allocate takes (faces, curves, points); a new curve has no face on either side; a second
// allocate clears the three adjacency lists. The copy keeps faces, sides and lists.
TEST(RenderDrawGeom2D, AllocateTakesFacesCurvesPointsAndCurvesStartWithoutSides) {
    qndatacarrier::RenderDraw2D rd;
    rd.allocate(1, 2, 3);
    EXPECT_EQ(rd.getNumberOfFaces(), 1);
    EXPECT_EQ(rd.getNumberOfCurves(), 2);
    EXPECT_EQ(rd.getNumberOfPoints(), 3);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(rd.getCurve(c).getUpFace(), -1);
        EXPECT_EQ(rd.getCurve(c).getDownFace(), -1);
    }
    rd.point(2) = {1.0f, 2.0f};
    rd.curve(1).setUpFace(0);
    rd.face(0).allocate(3, 1);
    rd.face(0).setVertex(2, 5.0f, 6.0f);
    qndatacarrier::Adjacent::List one(1), two(2);
    one[0].insert({1, -1});
    two[1].insert({2, 1});
    rd.setFaceToCurveAdjacent(one);
    rd.setFaceToPointAdjacent(one);
    rd.setCurveToPointAdjacent(two);
    const auto copy = std::dynamic_pointer_cast<qndatacarrier::RenderDraw2D>(rd.clone());
    ASSERT_TRUE(copy);
    rd.allocate(0, 1, 0);
    EXPECT_EQ(rd.getNumberOfFaces(), 0);
    EXPECT_EQ(rd.getCurve(0).getUpFace(), -1);
    EXPECT_EQ(rd.getFaceToCurveAdjacent().getNumberOfEntities(), 0);
    EXPECT_EQ(rd.getFaceToPointAdjacent().getNumberOfEntities(), 0);
    EXPECT_EQ(rd.getCurveToPointAdjacent().getNumberOfEntities(), 0);
    EXPECT_EQ(copy->getPoint(2).y, 2.0f);
    EXPECT_EQ(copy->getCurve(1).getUpFace(), 0);
    EXPECT_EQ(copy->getCurve(1).getDownFace(), -1);
    EXPECT_EQ(copy->getFace(0).getVertex(2).y, 6.0f);
    EXPECT_EQ(copy->getFaceToCurveAdjacent().getAdjacentOrientations(0)[0], -1);
    EXPECT_EQ(copy->getCurveToPointAdjacent().getAdjacents(1)[0], 2);
}

// allocate takes (curves, points) and never makes faces, also when reached through the 2-D
// base with a face count; display types start at 0 and follow allocate; indices outside the
// entities are ignored by the setters and read 0.
TEST(RenderDrawProj2D, AllocateTakesCurvesThenPointsWithoutFaces) {
    qndatacarrier::RenderDrawProj2D proj;
    proj.allocate(2, 3);
    EXPECT_EQ(proj.getNumberOfFaces(), 0);
    EXPECT_EQ(proj.getNumberOfCurves(), 2);
    EXPECT_EQ(proj.getNumberOfPoints(), 3);
    proj.setPointType(2, 3);
    proj.setCurveType(1, 2);
    for (const int bad : {-1, 3}) {
        proj.setPointType(bad, 1);
        proj.setCurveType(bad, 1);
        EXPECT_EQ(proj.getPointType(bad), 0);
        EXPECT_EQ(proj.getCurveType(bad), 0);
    }
    EXPECT_EQ(proj.getPointType(0), 0);
    EXPECT_EQ(proj.getPointType(2), 3);
    EXPECT_EQ(proj.getCurveType(1), 2);
    proj.setSnapCoord({{1.0, 2.0}, {3.0, 4.0}});
    const auto copy = std::dynamic_pointer_cast<qndatacarrier::RenderDrawProj2D>(proj.clone());
    ASSERT_TRUE(copy);

    qndatacarrier::RenderDrawGeom2D& base = proj;
    base.allocate(4, 1, 5);
    EXPECT_EQ(proj.getNumberOfFaces(), 0);
    EXPECT_EQ(proj.getNumberOfCurves(), 1);
    EXPECT_EQ(proj.getNumberOfPoints(), 5);
    EXPECT_EQ(proj.getPointType(2), 0);
    proj.setPointType(4, 1);
    EXPECT_EQ(proj.getPointType(4), 1);
    EXPECT_EQ(copy->getPointType(2), 3);
    EXPECT_EQ(copy->getCurveType(1), 2);
    EXPECT_EQ(copy->getSnapCoord(), (std::vector<std::vector<double>>{{1.0, 2.0}, {3.0, 4.0}}));
}

// Numbers 0 .. 6: 0 and 1 carried by points, 1 again by a curve (the point wins), 2 first by a
// curve and then by a sheet (the curve wins), 3 by a sheet, 4 by nobody, 5 by a sheet; 6 only
// by an entry beyond its curve's vertices. The second point has no table entry.
TEST(RenderDrawGeom3D, AllVerticesTakeTheFirstCarrierOfEachNumber) {
    qndatacarrier::RenderDraw3D rd;
    EXPECT_TRUE(rd.getAllVertices().empty());
    rd.allocate(0, 2, 1, 3);
    rd.point(0) = {0.5, 0.25, 0.125};
    rd.point(1) = {9.0, 9.0, 9.0};
    rd.point(2) = {1.0, 1.0, 1.0};
    rd.pointVertexNumbers = {0, 1};  // point 2 has no entry
    rd.curve(0).appendVertex(7, 7, 7);
    rd.curve(0).appendVertex(2, 2, 2);
    rd.curveVertexNumbers = {{1, 2, 6}};  // 6: no third vertex
    rd.sheet(0).allocate(2, 0);
    rd.sheet(0).setVertex(0, 8, 8, 8, 0, 0, 1);
    rd.sheet(0).setVertex(1, 3, 3, 3, 0, 0, 1);
    rd.sheet(1).allocate(1, 0);
    rd.sheet(1).setVertex(0, 5, 5, 5, 0, 0, 1);
    rd.sheetVertexNumbers = {{2, 3}, {5}};
    const std::vector<qnvec::DVec3> v = rd.getAllVertices();
    ASSERT_EQ(v.size(), 7u);
    const qnvec::DVec3 expected[] = {{0.5, 0.25, 0.125}, {9, 9, 9}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0}, {5, 5, 5}, {0, 0, 0}};
    for (std::size_t n = 0; n < v.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(v[n].x, expected[n].x);
        EXPECT_EQ(v[n].y, expected[n].y);
        EXPECT_EQ(v[n].z, expected[n].z);
    }
}

TEST(RenderDrawGeom3D, AllVerticesRefuseNegativeNumbers) {
    struct Case {
        const char* table;
        std::function<void(qndatacarrier::RenderDrawGeom3D&)> spoil;
    };
    const Case cases[] = {
        {"points", [](auto& rd) { rd.pointVertexNumbers[1] = -1; }},
        {"curves", [](auto& rd) { rd.curveVertexNumbers[0][1] = -1; }},
        {"sheets", [](auto& rd) { rd.sheetVertexNumbers[0][0] = -1; }},
        // An entry beyond the entities still counts.
        {"beyond the points", [](auto& rd) { rd.pointVertexNumbers.push_back(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        qndatacarrier::RenderGeom3D rd;
        rd.allocate(0, 1, 1, 2);
        rd.curve(0).appendVertex(0, 0, 0);
        rd.curve(0).appendVertex(1, 0, 0);
        rd.sheet(0).allocate(1, 0);
        rd.pointVertexNumbers = {0, 1};
        rd.curveVertexNumbers = {{0, 1}};
        rd.sheetVertexNumbers = {{2}};
        ASSERT_EQ(rd.getAllVertices().size(), 3u);
        c.spoil(rd);
        const qnbase::Exception e = expectException([&] { rd.getAllVertices(); });
        EXPECT_TRUE(e.is("Invalid_vertex_number")) << e.toString();
        EXPECT_EQ(e.getFile(0), "renderdrawgeom");
        EXPECT_NE(e.toString().find("-1"), std::string::npos) << e.toString();
    }
}

// The object keeps the blocks it was given, so filling them afterwards is seen.
TEST(PostDataObject, BlocksFilledAfterAddingAreSeen) {
    qndatacarrier::PostDataObject post;
    auto vertices = std::make_shared<std::vector<std::vector<double>>>(3);
    auto elements = std::make_shared<std::vector<std::vector<int>>>(2);
    auto data = std::make_shared<std::vector<std::vector<double>>>();
    post.addVertices(vertices);
    post.addElementIndices(elements);
    post.addData(data);
    (*vertices)[0].push_back(1.5);
    (*elements)[1].push_back(4);
    data->push_back({2.0});
    ASSERT_EQ(post.getNumberOfGroups(), 1);
    EXPECT_EQ(post.getGroup(0).vertices->at(0).at(0), 1.5);
    EXPECT_EQ(post.getGroup(0).elementIndices->at(1).at(0), 4);
    EXPECT_EQ(post.getGroup(0).data->size(), 1u);
    // The next vertex block opens the next group.
    post.addVertices(std::make_shared<std::vector<std::vector<double>>>(3));
    EXPECT_EQ(post.getNumberOfGroups(), 2);
    EXPECT_FALSE(post.getGroup(1).elementIndices);
}

} // namespace
