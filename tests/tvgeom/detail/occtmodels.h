// Models made with Open CASCADE and converted into table parts under identity virtual
// geometries: a box with a small notch cut from one corner and a box with one chamfered edge,
// with the Open CASCADE edge behind every edge of the part.
#pragma once

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dvec.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "occtbridge.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "virtual/virtualfixtures.h"

namespace occtmodels {

using qntavrel::Part3Table;
using qnvec::DVec3;

// A model: the Open CASCADE shape, the part made from it and the identity virtual geometry
// over the part (edge polygons computed); edges[e] is the Open CASCADE edge of edge e.
struct Model {
    TopoDS_Shape shape;
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> geom;
    std::vector<TopoDS_Edge> edges;
};

// Open CASCADE's length of an edge.
inline double occtLength(const TopoDS_Edge& e) {
    GProp_GProps props;
    BRepGProp::LinearProperties(e, props);
    return props.Mass();
}

inline DVec3 occtMidpoint(const TopoDS_Edge& e) {
    BRepAdaptor_Curve c(e);
    const gp_Pnt p = c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
    return DVec3(p.X(), p.Y(), p.Z());
}

// The model of a shape, or of a table and the shape the bridge made of it.
inline Model modelOf(const TopoDS_Shape& shape, const Part3Table* table = nullptr) {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
    Model m;
    m.shape = shape;
    const Part3Table t = table ? *table : qntavrel::occt::shapeToTable(shape, {}, 3, 1e-10, 1.0);
    m.real = std::make_shared<qntavrel::Tavrel3Part>(t);
    m.geom = std::make_shared<Geom3Virtual>();
    m.geom->initVirtual(m.real);
    m.geom->computeEdgePolygons();
    // The Open CASCADE edge of every edge: the one whose midpoint lies on the edge's midpoint.
    std::vector<TopoDS_Edge> occt;
    for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge e = TopoDS::Edge(x.Current());
        bool seen = false;
        for (const TopoDS_Edge& o : occt) seen = seen || o.IsSame(e);
        if (!seen) occt.push_back(e);
    }
    for (int e = 0; e < m.geom->getNumEdg(); ++e) {
        const auto& poly = m.geom->getEdgePolygon(e, false);
        const double half = 0.5 * poly->getTotArcLen();
        DVec3 mid;
        poly->edgeChainEval(1, &half, 0, &mid, static_cast<DVec3*>(nullptr), nullptr, nullptr);
        double best = std::numeric_limits<double>::infinity();
        TopoDS_Edge match;
        for (const TopoDS_Edge& o : occt) {
            const double d = (occtMidpoint(o) - mid).norm();
            if (d < best) best = d, match = o;
        }
        m.edges.push_back(match);
    }
    return m;
}

// The box [0, 1]^3 without the cube [0, notch]^3 at its corner at the origin: nine edges of
// length notch meet at sharp corners, three box edges are shortened to 1 - notch.
inline Model notchBox(double notch) {
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(1.0, 1.0, 1.0).Shape();
    const TopoDS_Shape cut = BRepPrimAPI_MakeBox(notch, notch, notch).Shape();
    BRepAlgoAPI_Cut op(box, cut);
    op.Build();
    return modelOf(op.Shape());
}

// The box [0, 1]^3 with the edge along z at the origin chamfered by d on both faces, as a
// table part whose Open CASCADE shape is the bridge's: the chamfer face is a 1 by d sqrt 2
// strip whose ends are short edges.
inline Model chamferedBox(double d) {
    const std::vector<DVec3> p = {DVec3(d, 0, 0), DVec3(0, d, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(1, 1, 0),
                                  DVec3(d, 0, 1), DVec3(0, d, 1), DVec3(1, 0, 1), DVec3(0, 1, 1), DVec3(1, 1, 1)};
    const Part3Table t = virtualtest::planePolyhedron(p, {{DVec3(0, 0, -1), {0, 2, 4, 3, 1}},
                                                          {DVec3(0, 0, 1), {5, 7, 9, 8, 6}},
                                                          {DVec3(1, 0, 0), {2, 4, 9, 7}},
                                                          {DVec3(0, 1, 0), {3, 4, 9, 8}},
                                                          {DVec3(0, -1, 0), {0, 2, 7, 5}},
                                                          {DVec3(-1, 0, 0), {1, 3, 8, 6}},
                                                          {DVec3(-1, -1, 0), {0, 1, 6, 5}}});
    return modelOf(qntavrel::occt::tableToShape(t, 1.0).shape, &t);
}

} // namespace occtmodels
