// Tests of the render carriers of the tvdatacarrier stand-in: 3-D carriers held by shared
// pointers, their plain fields, allocate, deep clone of their contents, the post-data blocks,
// and the slots that are not built yet.
#include "renderdrawgeom.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "catchexception.h"
#include "postdataobject.h"
#include "prop.h"
#include "serialstream.h"

namespace {

TEST(RenderDrawGeom, EmptyThreeDimensionalCarrier) {
    const std::shared_ptr<qndatacarrier::RenderDrawGeom> carrier =
        std::make_shared<qndatacarrier::RenderDraw3D>(qndatacarrier::RenderDrawGeom3D::TYPE3D_DEFAULT, 4);
    EXPECT_EQ(carrier->getSDim(), 3);
    EXPECT_EQ(carrier->getClassID(), "RenderDraw3D");
    EXPECT_TRUE(carrier->isClassID("RenderDraw3D"));
    EXPECT_EQ(carrier->id, 0);
    EXPECT_EQ(carrier->type, 0);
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

TEST(RenderDrawGeom, SlotsNotBuiltYetSaySo) {
    qndatacarrier::RenderDraw3D carrier;
    qnvec::Vector<float> box;
    qnvec::Vector<double> sub;
    std::ostringstream text;
    OSerialTextStream os(text);
    qnbase::Prop prop;
    std::istringstream in("1");
    ISerialTextStream is(in);
    const std::vector<std::pair<const char*, std::function<void()>>> slots = {
        {"serializeRaw", [&] { carrier.serializeRaw(os, prop); }},
        {"deserializeRaw", [&] { carrier.deserializeRaw(is); }},
        {"checkIsRegular", [&] { carrier.checkIsRegular(); }},
        {"getBoundingBox", [&] { carrier.getBoundingBox(box); }},
        {"getBoundingBox of a list", [&] { carrier.getBoundingBox(1, {0}, sub); }},
        {"getSizeInMemory", [&] { carrier.getSizeInMemory(); }},
    };
    for (const auto& [name, call] : slots) {
        SCOPED_TRACE(name);
        const qnbase::Exception e = expectException(call);
        EXPECT_TRUE(e.is("Unsupported_data_carrier_operation")) << e.toString();
        EXPECT_EQ(e.getFile(0), "renderdrawgeom");
    }
}

} // namespace
