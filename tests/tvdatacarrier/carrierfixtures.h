// Filled carriers of every dimension for the tests of the render-data stand-in.
#pragma once

#include <cmath>
#include <memory>

#include "postdataobject.h"
#include "renderdrawedit2d.h"
#include "renderdrawgeom.h"

namespace carrierfixtures {

// A triangle sheet (valid) over the unit square's lower half and a second sheet not valid and
// empty, one valid curve along its base, one curve not valid, two points, one solid whose box
// is the unit cube; adjacency and vertex numbers as a renderer writes them.
inline std::shared_ptr<qndatacarrier::RenderDraw3D> draw3D() {
    using namespace qndatacarrier;
    auto rd = std::make_shared<RenderDraw3D>(RenderDrawGeom3D::TYPE3D_WIRE, 5);
    rd->id = 4;
    rd->setLabel("geom1");
    rd->allocate(1, 2, 2, 2);
    rd->point(0) = {0.0, 0.0, 0.0};
    rd->point(1) = {1.0, 0.0, 0.0};
    rd->curve(0).appendVertex(0, 0, 0);
    rd->curve(0).appendVertex(0.5f, 0, 0);
    rd->curve(0).appendVertex(1, 0, 0);
    rd->curve(0).setValid(true);
    rd->curve(0).setBoundingBox(BoundingBox3D(0.0, 1.0, 0.0, 0.0, 0.0, 0.0));
    Sheet3D& s = rd->sheet(0);
    s.allocate(3, 1);
    s.setVertex(0, 0, 0, 0, 0, 0, 1);
    s.setVertex(1, 1, 0, 0, 0, 0, 1);
    s.setVertex(2, 1, 1, 0.5f, 0, 0, 1);
    s.setTriangle(0, 0, 1, 2);
    s.setValid(true);
    s.setComplete(true);
    s.setUpSolid(0);
    s.setBoundingBox(BoundingBox3D(0.0, 1.0, 0.0, 1.0, 0.0, 0.5));
    rd->setBoundingBoxSolid(0, BoundingBox3D(0.0, 1.0, 0.0, 1.0, 0.0, 1.0));
    rd->setBoundingBox3D(BoundingBox3D(0.0, 1.0, 0.0, 1.0, 0.0, 1.0));
    Adjacent::List curveToPoint(2);
    curveToPoint[0].insert({0, 1});
    curveToPoint[0].insert({1, -1});
    rd->setCurveToPointAdjacent(curveToPoint);
    Adjacent::List sheetToCurve(2);
    sheetToCurve[0].insert({0, 1});
    rd->setSheetToCurveAdjacent(sheetToCurve);
    Adjacent::List solidToSheet(1);
    solidToSheet[0].insert({0, 1});
    rd->setSolidToSheetAdjacent(solidToSheet);
    rd->pointVertexNumbers = {0, 1};
    rd->curveVertexNumbers = {{0, 2, 1}, {}};
    rd->sheetVertexNumbers = {{0, 1, 3}, {}};
    return rd;
}

// One valid triangle face, its three boundary curves (two valid), three points.
inline std::shared_ptr<qndatacarrier::RenderDraw2D> draw2D() {
    using namespace qndatacarrier;
    auto rd = std::make_shared<RenderDraw2D>(RenderDrawGeom2D::TYPE2D_POINTS, 3);
    rd->setLabel("sketch");
    rd->allocate(1, 3, 3);
    rd->point(0) = {0, 0};
    rd->point(1) = {2, 0};
    rd->point(2) = {0, 1};
    const float xy[3][2] = {{0, 0}, {2, 0}, {0, 1}};
    for (int c = 0; c < 3; ++c) {
        rd->curve(c).appendVertex(xy[c][0], xy[c][1]);
        rd->curve(c).appendVertex(xy[(c + 1) % 3][0], xy[(c + 1) % 3][1]);
        rd->curve(c).setValid(c != 1);
        rd->curve(c).setUpFace(0);
    }
    Face2D& f = rd->face(0);
    f.allocate(3, 1);
    for (int i = 0; i < 3; ++i) f.setVertex(i, xy[i][0], xy[i][1]);
    f.setTriangle(0, 0, 1, 2);
    f.setValid(true);
    rd->setBoundingBox2D(BoundingBox2D(0.0, 2.0, 0.0, 1.0));
    Adjacent::List curveToPoint(3), faceToCurve(1);
    for (int c = 0; c < 3; ++c) {
        curveToPoint[c].insert({c, 1});
        curveToPoint[c].insert({(c + 1) % 3, -1});
        faceToCurve[0].insert({c, 1});
    }
    rd->setCurveToPointAdjacent(curveToPoint);
    rd->setFaceToCurveAdjacent(faceToCurve);
    rd->setSnapCoord({{0.0, 2.0}, {0.0, 1.0}});
    rd->setFeatureData(qngraphics3d::FEATURE_LABELS, {1, 2}, {0.5});
    return rd;
}

// Valid curves 0 and 2 (lengths 1 and 3), curve 1 not valid, four points.
inline std::shared_ptr<qndatacarrier::RenderDraw1D> draw1D() {
    using namespace qndatacarrier;
    auto rd = std::make_shared<RenderDraw1D>(RenderDrawGeom1D::TYPE1D_POINTS, 1);
    rd->allocate(3, 4);
    const float at[4] = {0, 1, 2, 5};
    for (int p = 0; p < 4; ++p) rd->point(p).x = at[p];
    for (int c = 0; c < 3; ++c) {
        rd->curve(c).appendVertex(at[c]);
        rd->curve(c).appendVertex(at[c + 1]);
        rd->curve(c).setValid(c != 1);
    }
    rd->setBoundingBox1D(BoundingBox1D(0.0, 5.0));
    Adjacent::List curveToPoint(3);
    for (int c = 0; c < 3; ++c) {
        curveToPoint[c].insert({c, 1});
        curveToPoint[c].insert({c + 1, -1});
    }
    rd->setCurveToPointAdjacent(curveToPoint);
    rd->setSnapCoord({0.0, 2.5});
    return rd;
}

// Three vertices (the second modified) and three edges: a degree-1 line, a rational quadratic
// quarter circle of radius 1 (weights 1, sqrt(2)/2, 1, modified) and an edge without control
// points, deleted and modified.
inline std::shared_ptr<qndatacarrier::RenderDrawEdit2D> sketch() {
    using E = qndatacarrier::RenderDrawEdit2D;
    auto rd = std::make_shared<E>(6);
    rd->setLabel("wp1");
    rd->addVertex({false, 0.0, 0.0});
    rd->addVertex({true, 1.0, 0.0});
    rd->addVertex({false, 0.0, 1.0});
    rd->addEdge(E::Edge({{0.0, 0.0, 1.0}, {1.0, 0.0, 1.0}}, 1, false, false));
    rd->addEdge(E::Edge({{1.0, 0.0, 1.0}, {1.0, 1.0, std::sqrt(2.0) / 2}, {0.0, 1.0, 1.0}}, 2, true, false));
    rd->addEdge(E::Edge({}, 1, true, true));
    return rd;
}

// Two groups of type 3 with flags 2, identifier 11 and two properties. Layout: data type 20
// reads row 0, type 1 row 1, type 5 row 2. Group 0: a triangle in z = 0 (three vertices) with
// element and boundary indices, vertex elements, two normals gathered by {0, 1, 1} and three
// data rows (one NaN); group 1: two vertices with a segment, two data rows only, a normal row
// set and no boundary.
inline std::shared_ptr<qndatacarrier::PostDataObject> postData() {
    using namespace qndatacarrier;
    using Rows = std::vector<std::vector<double>>;
    PostDataInfo info;
    info.setIndex(static_cast<PostDataInfo::DataType>(20), 0);
    info.setIndex(static_cast<PostDataInfo::DataType>(1), 1);
    info.setIndex(static_cast<PostDataInfo::DataType>(5), 2);
    auto post = std::make_shared<PostDataObject>(static_cast<PostDataObject::Type>(3), info, 2);
    post->setObjectID(11);
    post->setProperty("name", "surface1");
    post->setProperty("unit", "K");
    post->addVertices(std::make_shared<Rows>(Rows{{0, 1, 0}, {0, 0, 2}, {0, 0, 0}}));
    post->addElementIndices(std::make_shared<std::vector<std::vector<int>>>(
        std::vector<std::vector<int>>{{0}, {1}, {2}}));
    post->addBoundaryIndices(std::make_shared<std::vector<std::vector<int>>>(
        std::vector<std::vector<int>>{{0, 1, 2}, {1, 2, 0}}));
    post->addVertexElems(std::make_shared<std::vector<int>>(std::vector<int>{0, 0, 0}));
    post->addNormals(std::make_shared<std::vector<std::vector<float>>>(
                         std::vector<std::vector<float>>{{0, 1}, {0, 0}, {1, -1}}),
                     std::make_shared<std::vector<int>>(std::vector<int>{0, 1, 1}));
    post->addData(std::make_shared<Rows>(Rows{{1, 2, 3}, {-1, std::nan(""), 4}, {7, 7, 7}}));
    post->addVertices(std::make_shared<Rows>(Rows{{2, 3}, {-1, 5}, {0, 1}}));
    post->addElementIndices(std::make_shared<std::vector<std::vector<int>>>(std::vector<std::vector<int>>{{0}, {1}}));
    post->addData(std::make_shared<Rows>(Rows{{5, 6}, {std::nan(""), std::nan("")}}));
    post->addNormals(std::make_shared<std::vector<std::vector<float>>>(
                         std::vector<std::vector<float>>{{1}, {0}, {0}}),
                     std::make_shared<std::vector<int>>(std::vector<int>{0, 0}));
    return post;
}

}  // namespace carrierfixtures
