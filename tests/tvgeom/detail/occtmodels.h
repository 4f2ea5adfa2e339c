// Models made with Open CASCADE and converted into table parts under identity virtual
// geometries: notched, chamfered and filleted boxes, plates with ledges, slots and chamfered
// bosses, an L-bracket with small features and a plated block, with the Open CASCADE edge
// behind every edge of the part; and binary STL files of shapes.
#pragma once

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRep_Tool.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeHalfSpace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dvec.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "occtbridge.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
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

// The plate [0, 10] x [0, 6] x [0, 1] with the boss [2, 8] x [0.1, 3] x [1, 2]: the top face
// holds the boss footprint as a hole and a strip 0.1 wide between it and the side y = 0,
// bounded by a fold down and a fold up (16 vertices, 24 edges, 11 faces).
inline Model ledgePlate() {
    const TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 6, 1)).Shape();
    const TopoDS_Shape boss = BRepPrimAPI_MakeBox(gp_Pnt(2, 0.1, 1), gp_Pnt(8, 3, 2)).Shape();
    BRepAlgoAPI_Fuse op(plate, boss);
    op.Build();
    return modelOf(op.Shape());
}

// The plate [0, 10] x [0, 6] x [0, 1] with the through slot [3, 7] x [0.1, 1.1]: the strip of
// the top face between slot and side y = 0 is the top of a thin wall.
inline Model slotPlate() {
    const TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 6, 1)).Shape();
    const TopoDS_Shape slot = BRepPrimAPI_MakeBox(gp_Pnt(3, 0.1, -1), gp_Pnt(7, 1.1, 2)).Shape();
    BRepAlgoAPI_Cut op(plate, slot);
    op.Build();
    return modelOf(op.Shape());
}

// The edge of a shape whose midpoint lies nearest p.
inline TopoDS_Edge edgeNear(const TopoDS_Shape& shape, const gp_Pnt& p) {
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(shape, TopAbs_EDGE, all);
    TopoDS_Edge best;
    double dist = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= all.Extent(); ++i) {
        const TopoDS_Edge e = TopoDS::Edge(all(i));
        if (BRep_Tool::Degenerated(e)) continue;
        const DVec3 m = occtMidpoint(e);
        if (const double d = p.Distance(gp_Pnt(m.x, m.y, m.z)); d < dist) dist = d, best = e;
    }
    return best;
}

// shape with the edges nearest the points chamfered by d (equal distances on both faces).
inline TopoDS_Shape chamfered(const TopoDS_Shape& shape, const std::vector<gp_Pnt>& at, double d) {
    BRepFilletAPI_MakeChamfer op(shape);
    for (const gp_Pnt& p : at) op.Add(d, edgeNear(shape, p));
    op.Build();
    return op.Shape();
}

// shape with the edges nearest the points filleted with radius r.
inline TopoDS_Shape filleted(const TopoDS_Shape& shape, const std::vector<gp_Pnt>& at, double r) {
    BRepFilletAPI_MakeFillet op(shape);
    for (const gp_Pnt& p : at) op.Add(r, edgeNear(shape, p));
    op.Build();
    return op.Shape();
}

// The box [0, 10] x [0, 4] x [0, 2] with its top edge along y = 0 chamfered by 0.03: the
// chamfer is a planar sliver 10 long and 0.03 sqrt 2 wide (10 vertices, 15 edges, 7 faces).
inline Model chamferBox() {
    return modelOf(chamfered(BRepPrimAPI_MakeBox(10.0, 4.0, 2.0).Shape(), {gp_Pnt(5, 0, 2)}, 0.03));
}

// The box [0, 10] x [0, 4] x [0, 2] with its top edge along y = 0 filleted with radius 0.05:
// a cylindrical strip between two lines, ending on circular arcs.
inline Model filletBox() {
    return modelOf(filleted(BRepPrimAPI_MakeBox(10.0, 4.0, 2.0).Shape(), {gp_Pnt(5, 0, 2)}, 0.05));
}

// The box [0, 10] x [0, 4] x [0, 2] made of two halves split at x = 5 (its top, bottom, front
// and back faces and their edges in two), both halves of the top edge along y = 0 chamfered by
// 0.03: two slivers side by side ending on common vertices (15 vertices, 25 edges, 12 faces).
// Open CASCADE chamfers a chain of tangent edges with one distance, so slivers that meet
// without sharing vertices cannot be made this way.
inline Model twoSliversBox() {
    BRepAlgoAPI_Fuse op(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(5, 4, 2)).Shape(),
                        BRepPrimAPI_MakeBox(gp_Pnt(5, 0, 0), gp_Pnt(10, 4, 2)).Shape());
    op.Build();
    const TopoDS_Shape halves = op.Shape();
    return modelOf(chamfered(halves, {gp_Pnt(2.5, 0, 2), gp_Pnt(7.5, 0, 2)}, 0.03));
}

// The plate [0, 40] x [0, 40] x [0, 2] with n bosses of 1.5 x 1.5 x 1.5 centred in the cells of
// a square grid (ceil(sqrt n) per row, filled row by row), each with its top edge towards -y
// chamfered by 0.03 and its base edge towards +y filleted with radius 0.05. Each fillet ends on
// the boss's sides, away from every other fillet, so that it is a cylinder.
inline TopoDS_Shape bossPlateShape(int n) {
    int m = 1;
    while (m * m < n) ++m;
    const double pitch = 40.0 / m, a = 1.5;
    TopTools_ListOfShape args, tools;
    args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(40, 40, 2)).Shape());
    std::vector<gp_Pnt> tops, bases;
    for (int b = 0; b < n; ++b) {
        const double x = pitch * (b % m + 0.5) - a / 2, y = pitch * (b / m + 0.5) - a / 2;
        tools.Append(BRepPrimAPI_MakeBox(gp_Pnt(x, y, 2), gp_Pnt(x + a, y + a, 2 + a)).Shape());
        tops.emplace_back(x + a / 2, y, 2 + a);
        bases.emplace_back(x + a / 2, y + a, 2);
    }
    TopoDS_Shape shape = args.First();
    if (n > 0) {
        BRepAlgoAPI_Fuse op;
        op.SetArguments(args);
        op.SetTools(tools);
        op.Build();
        shape = op.Shape();
    }
    if (n > 0) shape = filleted(shape, bases, 0.05);
    if (n > 0) shape = chamfered(shape, tops, 0.03);
    return shape;
}

inline Model bossPlate(int n) { return modelOf(bossPlateShape(n)); }

// The faces of a model that lie on no plane parallel to a coordinate plane: the chamfers and
// fillets of bossPlate, in face order.
inline std::vector<int> slantedFaces(const Model& m) {
    std::vector<int> out;
    const Part3Table& t = m.real->table();
    for (std::size_t f = 0; f < t.faces.size(); ++f) {
        const auto* plane = dynamic_cast<const qntavrel::TavrelPlane*>(t.faces[f].surface.get());
        DVec3 nrm;
        if (plane) {
            DVec3 p, su, sv;
            plane->evaluate(plane->getParMin(0), plane->getParMin(1), 1, &p, &su, &sv, nullptr, nullptr, nullptr);
            nrm = qnvec::cross(su, sv);
        }
        const double big = std::max({std::abs(nrm.x), std::abs(nrm.y), std::abs(nrm.z)});
        if (!plane || big < (1 - 1e-9) * nrm.norm()) out.push_back(static_cast<int>(f));
    }
    return out;
}

// The plate [0, 1.5 k + 0.5] x [0, 6] x [0, 1] with k through slots [1.5 i + 0.5, 1.5 i + 1.5] x
// [0.1, 1.1], 0.5 apart: the strips of the top and of the bottom face between each slot and the
// side y = 0 end a thin wall 0.1 thick, k strips on each of the two faces (slotPlate has one
// such slot). 8 + 8k vertices, 12 + 12k edges, 6 + 4k faces.
inline TopoDS_Shape slottedPlateShape(int k) {
    TopTools_ListOfShape args, tools;
    args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(1.5 * k + 0.5, 6, 1)).Shape());
    for (int i = 0; i < k; ++i)
        tools.Append(BRepPrimAPI_MakeBox(gp_Pnt(1.5 * i + 0.5, 0.1, -1), gp_Pnt(1.5 * i + 1.5, 1.1, 2)).Shape());
    if (k == 0) return args.First();
    BRepAlgoAPI_Cut op;
    op.SetArguments(args);
    op.SetTools(tools);
    op.Build();
    return op.Shape();
}

// A comb: the plate [0, 1.5 k + 0.5] x [0, 6] x [0, 1] with k teeth [1.5 i + 0.7, 1.5 i + 0.8] x
// [1, 5] x [1, 2] standing on it, slots 1.4 wide between them. Each tooth is a thin wall 0.1
// thick: its top and its two ends are strips 0.1 wide on faces of their own. 8 + 8k vertices,
// 12 + 12k edges, 6 + 5k faces (the top of the plate holds the teeth's footprints as holes).
inline TopoDS_Shape combPlateShape(int k) {
    TopTools_ListOfShape args, tools;
    args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(1.5 * k + 0.5, 6, 1)).Shape());
    for (int i = 0; i < k; ++i)
        tools.Append(BRepPrimAPI_MakeBox(gp_Pnt(1.5 * i + 0.7, 1, 1), gp_Pnt(1.5 * i + 0.8, 5, 2)).Shape());
    if (k == 0) return args.First();
    BRepAlgoAPI_Fuse op;
    op.SetArguments(args);
    op.SetTools(tools);
    op.Build();
    return op.Shape();
}

inline Model combPlate(int k) { return modelOf(combPlateShape(k)); }

} // namespace occtmodels

// --- Detail-removal models: the L-bracket with its three small features, a plated block, STL ---

namespace occtmodels {

// The L-bracket B0: the profile (0,0), (10,0), (10,1), (1,1), (1,8), (0,8) of the xz plane
// extruded 4 along y (12 vertices, 18 edges, 8 faces).
inline TopoDS_Shape bracketBareShape() {
    BRepBuilderAPI_MakePolygon profile;
    for (const auto& [x, z] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 8}, {0, 8}})
        profile.Add(gp_Pnt(x, 0, z));
    profile.Close();
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(profile.Wire(), true).Face();
    return BRepPrimAPI_MakePrism(face, gp_Vec(0, 4, 0)).Shape();
}

// B0 with a fillet of radius 0.05 on its inner edge (x = 1, z = 1), a chamfer of 0.03 on the
// arm's outer top edge (x = 10, z = 1) and the corner (10, 0, 0) cut off by the plane through
// the points 0.03 from it on its three edges (18 vertices, 27 edges, 11 faces): a cylindrical
// strip 0.079 wide, a planar sliver 0.042 wide whose ends are short edges, an equilateral
// triangle of sides 0.042.
inline TopoDS_Shape bracketShape() {
    const TopoDS_Shape featured =
        chamfered(filleted(bracketBareShape(), {gp_Pnt(1, 2, 1)}, 0.05), {gp_Pnt(10, 2, 1)}, 0.03);
    const gp_Pln plane(gp_Pnt(9.97, 0, 0), gp_Dir(1, -1, -1));
    const TopoDS_Shape corner =
        BRepPrimAPI_MakeHalfSpace(BRepBuilderAPI_MakeFace(plane).Face(), gp_Pnt(11, -1, -1)).Solid();
    BRepAlgoAPI_Cut cut(featured, corner);
    cut.Build();
    return cut.Shape();
}

inline Model bracketBare() { return modelOf(bracketBareShape()); }
inline Model bracket() { return modelOf(bracketShape()); }

// The block [0,10]x[0,10]x[0,5] and the plate [0,10]x[0,10]x[5,5.1] joined by the general fuse
// into two domains that share their common face (12 vertices, 20 edges, 11 faces).
inline TopoDS_Shape platedBlockShape() {
    TopTools_ListOfShape args;
    args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 5)).Shape());
    args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 5), gp_Pnt(10, 10, 5.1)).Shape());
    BRepAlgoAPI_BuilderAlgo fuse;
    fuse.SetArguments(args);
    fuse.SetRunParallel(false);
    fuse.Build();
    return fuse.Shape();
}

inline Model platedBlock() { return modelOf(platedBlockShape()); }

// The shape meshed by BRepMesh_IncrementalMesh (absolute deflection, sequential) as the bytes
// of a binary STL file: 80 header bytes, the facet count, 50 bytes per facet (normal, three
// corners, attribute 0), each face's triangles wound along its outward orientation.
inline std::string stlOf(const TopoDS_Shape& shape, double deflection) {
    BRepMesh_IncrementalMesh mesh(shape, deflection, false, 0.5, false);
    std::string out(84, '\0');
    std::uint32_t count = 0;
    const auto put = [&out](float v) {
        char b[4];
        std::memcpy(b, &v, 4);
        out.append(b, 4);
    };
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face face = TopoDS::Face(x.Current());
        TopLoc_Location loc;
        const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
        if (tri.IsNull()) continue;
        const gp_Trsf trsf = loc.Transformation();
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int i = 1; i <= tri->NbTriangles(); ++i) {
            int n[3];
            tri->Triangle(i).Get(n[0], n[1], n[2]);
            if (reversed) std::swap(n[1], n[2]);
            gp_Pnt p[3];
            for (int k = 0; k < 3; ++k) p[k] = tri->Node(n[k]).Transformed(trsf);
            gp_Vec normal = gp_Vec(p[0], p[1]).Crossed(gp_Vec(p[0], p[2]));
            if (normal.Magnitude() > 0) normal.Normalize();
            put(static_cast<float>(normal.X())), put(static_cast<float>(normal.Y())), put(static_cast<float>(normal.Z()));
            for (const gp_Pnt& q : p) put(static_cast<float>(q.X())), put(static_cast<float>(q.Y())), put(static_cast<float>(q.Z()));
            out.append(2, '\0');
            ++count;
        }
    }
    std::memcpy(&out[80], &count, 4);
    return out;
}

} // namespace occtmodels
