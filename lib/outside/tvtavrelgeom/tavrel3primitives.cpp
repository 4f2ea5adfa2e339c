// The kernel's 3-D primitives (blocks, cones and frusta, the sphere, tori), empty virtual 3-D
// geometry, and the extraction of edges from other parts into a part.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Builder.hxx>
#include <ShapeFix_Shell.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Pnt.hxx>

#include "edgepolygon.h"
#include "exception.h"
#include "geommesh.h"
#include "geomprim.h"
#include "geomvirtual.h"
#include "itavrelgeomutil.h"
#include "occtbridge.h"
#include "occtguard.h"
#include "prop.h"
#include "tablerows.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tavrelprimitives.h"

namespace {

using qnvec::DVec3;
using qntavrel::Part3Table;
using qntavrel::setBodyLabels;
using qntavrel::vertexAt;
using qntavrel::TavrelCircle3;
using qntavrel::TavrelLine3;
using qntavrel::TavrelPlane;

constexpr double c_pi = std::numbers::pi;
constexpr double c_twoPi = 2.0 * std::numbers::pi;

// createBlock, the cone over a base part and createTorus test rep here and then build the same
// table for either name; the value steers nothing further in them. A new representation name has
// to be admitted here before those three accept it.
void checkRep(const std::string& rep) {
    if (rep != "bezier" && rep != "analyticmfd")
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Representation", rep);
}

// 3 asks for a solid and 2 for a surface. The builders below compare with 3 to decide on closing
// faces, so another value must be stopped before it reaches them.
void checkObjDim(int objDim) {
    if (objDim != 2 && objDim != 3) QN_THROW("Unsupported_operation_on_this_type_of_object", "objDim", objDim);
}

// Refuses zero, negative values, infinities and NaN. The builders rely on it: they divide by
// lengths and sines derived from these sizes without testing them again.
void checkSize(const char* name, double value) {
    if (!std::isfinite(value) || !(value > 0))
        QN_THROW("Internal_geometry_error", name, value, "Size not finite and positive");
}

// The curve is shared, not copied per edge: the two halves of a circle are two edges on one curve
// object, one over [0, pi] and one over [pi, 2 pi]. Start must be the vertex at t0 and end the
// vertex at t1.
Part3Table::Edge curveEdge(int start, int end, std::shared_ptr<GeomCurve3> curve, double t0, double t1) {
    Part3Table::Edge e;
    e.start = start;
    e.end = end;
    e.curve = std::move(curve);
    e.t0 = t0;
    e.t1 = t1;
    return e;
}

// The direction is scaled to unit length, so the parameter is the distance from the start vertex
// and runs over [0, len]. Both vertices must already be in the table and must differ in position,
// since a zero length would be divided by.
Part3Table::Edge lineEdge(const Part3Table& t, int start, int end) {
    const DVec3 a = t.vertices[static_cast<std::size_t>(start)].point;
    const DVec3 d = t.vertices[static_cast<std::size_t>(end)].point - a;
    const double len = d.norm();
    return curveEdge(start, end, std::make_shared<TavrelLine3>(a, d * (1.0 / len), 0.0, len), 0.0, len);
}

// Each pair in edges is an edge index and the direction in which the face's boundary runs through
// it, 1 from start to end and -1 backward. Each entry of params gives a vertex index with its u
// and v on this surface; the same vertex may have other parameters on a neighbouring face.
Part3Table::Face face(std::shared_ptr<GeomSurf> surface, std::array<double, 4> box,
                      std::vector<std::pair<int, int>> edges, std::vector<Part3Table::VertexParam> params) {
    Part3Table::Face f;
    f.surface = std::move(surface);
    f.parBox = box;
    f.edges = std::move(edges);
    f.vertexParams = std::move(params);
    return f;
}

// The frustum from radius a at z = 0 to radius b != a at z = h, numbered as makeCylinder.
Part3Table frustum(double a, double b, double h, int objDim) {
    // Requires b != a, because the apex height and sinA below come from b - a. createCone sends
    // equal radii to makeCylinder and b = 0 to makeCone.
    const DVec3 e1(1, 0, 0), e2(0, 1, 0), z(0, 0, 1), base(0, 0, 0), top(0, 0, h);
    Part3Table t;
    // Vertices 0 and 1 lie on the base rim at +x and -x, 2 and 3 above them on the top rim. The
    // edge and face lists below refer to these positions, so the order cannot change alone.
    t.vertices = {vertexAt(e1 * a), vertexAt(e1 * -a), vertexAt(top + e1 * b), vertexAt(top - e1 * b)};
    auto lower = std::make_shared<TavrelCircle3>(base, e1, e2, a);
    auto upper = std::make_shared<TavrelCircle3>(top, e1, e2, b);
    // Edges 0 and 1 are the +y and -y halves of the lower rim, 2 and 3 those of the upper rim. The
    // straight generators appended next become 4 at +x and 5 at -x.
    t.edges = {curveEdge(0, 1, lower, 0.0, c_pi), curveEdge(1, 0, lower, c_pi, c_twoPi),
               curveEdge(2, 3, upper, 0.0, c_pi), curveEdge(3, 2, upper, c_pi, c_twoPi)};
    // The vertices must be filled in by now, as lineEdge reads its end points from the table.
    t.edges.push_back(lineEdge(t, 0, 2));
    t.edges.push_back(lineEdge(t, 1, 3));
    // The cone's parameter v is the distance from the apex along the generator. Widening upward
    // the surface opens along +z with the frame (e1, e2, z); narrowing upward it opens along -z
    // with the right-handed frame (e1, -e2, -z), so that Su x Sv points out of the body either way.
    const double slant = std::hypot(b - a, h), sinA = std::abs(b - a) / slant;
    // Distances of the two rims from the apex. For a = 3, b = 6, h = 4 the slant is 5 and sinA
    // 0.6, which gives va = 5, vb = 10 and an apex at z = -4. With a = 6 and b = 3 they become va
    // = 10, vb = 5 and an apex at z = 8, so va is the larger one when narrowing; hence the min and
    // max for the parameter range.
    const double va = a / sinA, vb = b / sinA;
    const bool widening = b > a;
    const DVec3 apex(0, 0, widening ? -h * a / (b - a) : h * a / (a - b));
    auto side = std::make_shared<qntavrel::TavrelCone>(apex, e1, widening ? e2 : e2 * -1.0, widening ? z : z * -1.0,
                                                       std::atan2(std::abs(b - a), h), 0.0, c_twoPi,
                                                       std::min(va, vb), std::max(va, vb));
    const std::array<double, 4> first{0.0, c_pi, std::min(va, vb), std::max(va, vb)};
    const std::array<double, 4> second{c_pi, c_twoPi, std::min(va, vb), std::max(va, vb)};
    // u in [0, pi] is the +y half when widening, the -y half when narrowing.
    const std::vector<std::pair<int, int>> plusY{{0, 1}, {5, 1}, {2, -1}, {4, -1}};
    const std::vector<std::pair<int, int>> minusY{{1, 1}, {4, 1}, {3, -1}, {5, -1}};
    t.faces.push_back(face(side, first, widening ? plusY : minusY,
                           {{0, 0.0, va}, {1, c_pi, va}, {3, c_pi, vb}, {2, 0.0, vb}}));
    // In the second half the +x generator lies at u = 2 pi instead of 0, so vertices 0 and 2 are
    // listed with that value here although the first face has them at u = 0.
    t.faces.push_back(face(side, second, widening ? minusY : plusY,
                           {{1, c_pi, va}, {0, c_twoPi, va}, {2, c_twoPi, vb}, {3, c_pi, vb}}));
    // A surface stays open at both ends. The base disc uses the frame (e2, e1), whose cross
    // product is -z, so its normal leaves the body downward. That swaps the coordinates: vertex 0
    // at x = a has u = 0 and v = a, and the rim edges run backward.
    if (objDim == 3) {
        t.faces.push_back(face(std::make_shared<TavrelPlane>(base, e2, e1, -a, a, -a, a), {-a, a, -a, a},
                               {{0, -1}, {1, -1}}, {{0, 0.0, a}, {1, 0.0, -a}}));
        t.faces.push_back(face(std::make_shared<TavrelPlane>(top, e1, e2, -b, b, -b, b), {-b, b, -b, b},
                               {{2, 1}, {3, 1}}, {{2, b, 0.0}, {3, -b, 0.0}}));
    }
    setBodyLabels(t, objDim);
    return t;
}

// The meridian circle of the tube at angle u about the z axis, v from the outside upward.
std::shared_ptr<TavrelCircle3> meridian(double R, double r, double u) {
    // The circle's first axis points away from the z axis and its second along +z, so angle 0 is
    // the outermost point at distance R + r, pi/2 the top and pi the innermost point at R - r.
    // This is the same v as on the torus surface, which lets the tables below use one set of
    // numbers for both.
    const DVec3 out(std::cos(u), std::sin(u), 0.0);
    return std::make_shared<TavrelCircle3>(out * R, out, DVec3(0, 0, 1), r);
}

Part3Table fullTorus(double R, double r, int objDim) {
    const DVec3 e1(1, 0, 0), e2(0, 1, 0), z(0, 0, 1), o(0, 0, 0);
    Part3Table t;
    // Vertices 0 and 1 are on the outer equator at +x and -x, 2 and 3 on the inner one. With r <
    // R, which createTorus enforces, the inner radius stays positive and 2 and 3 remain apart.
    t.vertices = {vertexAt(e1 * (R + r)), vertexAt(e1 * -(R + r)), vertexAt(e1 * (R - r)), vertexAt(e1 * -(R - r))};
    auto outer = std::make_shared<TavrelCircle3>(o, e1, e2, R + r);
    auto inner = std::make_shared<TavrelCircle3>(o, e1, e2, R - r);
    auto m0 = meridian(R, r, 0.0), m1 = meridian(R, r, c_pi);
    // Edges 0 and 1 halve the outer equator, 2 and 3 the inner one, 4 and 5 the meridian at u = 0,
    // and 6 and 7 the meridian at u = pi. The even number of each pair is the half with parameter
    // in [0, pi].
    t.edges = {curveEdge(0, 1, outer, 0.0, c_pi), curveEdge(1, 0, outer, c_pi, c_twoPi),
               curveEdge(2, 3, inner, 0.0, c_pi), curveEdge(3, 2, inner, c_pi, c_twoPi),
               curveEdge(0, 2, m0, 0.0, c_pi),    curveEdge(2, 0, m0, c_pi, c_twoPi),
               curveEdge(1, 3, m1, 0.0, c_pi),    curveEdge(3, 1, m1, c_pi, c_twoPi)};
    auto torus = std::make_shared<qntavrel::TavrelTorus>(o, e1, e2, z, R, r, 0.0, c_twoPi, 0.0, c_twoPi);
    const double p = c_pi, q = c_twoPi;
    // Four quarters of the parameter square. Every edge borders two of them, once with 1 and once
    // with -1, which closes the surface: 4 vertices - 8 edges + 4 faces = 0, as a torus must have.
    // No faces are added for a solid; objDim reaches the labels alone.
    t.faces = {face(torus, {0, p, 0, p}, {{0, 1}, {6, 1}, {2, -1}, {4, -1}}, {{0, 0, 0}, {1, p, 0}, {3, p, p}, {2, 0, p}}),
               face(torus, {p, q, 0, p}, {{1, 1}, {4, 1}, {3, -1}, {6, -1}}, {{1, p, 0}, {0, q, 0}, {2, q, p}, {3, p, p}}),
               face(torus, {0, p, p, q}, {{2, 1}, {7, 1}, {0, -1}, {5, -1}}, {{2, 0, p}, {3, p, p}, {1, p, q}, {0, 0, q}}),
               face(torus, {p, q, p, q}, {{3, 1}, {5, 1}, {1, -1}, {7, -1}}, {{3, p, p}, {2, q, p}, {0, q, q}, {1, p, q}})};
    setBodyLabels(t, objDim);
    return t;
}

Part3Table partialTorus(double R, double r, double angle, int objDim) {
    const DVec3 e1(1, 0, 0), e2(0, 1, 0), z(0, 0, 1), o(0, 0, 0);
    const DVec3 end(std::cos(angle), std::sin(angle), 0.0);
    Part3Table t;
    // Unlike the full torus, 0 and 1 are the outer and inner points of the start section and 2 and
    // 3 those of the end section.
    t.vertices = {vertexAt(e1 * (R + r)), vertexAt(e1 * (R - r)), vertexAt(end * (R + r)), vertexAt(end * (R - r))};
    auto m0 = meridian(R, r, 0.0), m1 = meridian(R, r, angle);
    // Edges 0 and 1 are the outer and inner arcs from start to end, 2 and 3 the upper and lower
    // halves of the start circle, 4 and 5 those of the end circle.
    t.edges = {curveEdge(0, 2, std::make_shared<TavrelCircle3>(o, e1, e2, R + r, 0.0, angle), 0.0, angle),
               curveEdge(1, 3, std::make_shared<TavrelCircle3>(o, e1, e2, R - r, 0.0, angle), 0.0, angle),
               curveEdge(0, 1, m0, 0.0, c_pi),
               curveEdge(1, 0, m0, c_pi, c_twoPi),
               curveEdge(2, 3, m1, 0.0, c_pi),
               curveEdge(3, 2, m1, c_pi, c_twoPi)};
    auto torus = std::make_shared<qntavrel::TavrelTorus>(o, e1, e2, z, R, r, 0.0, angle, 0.0, c_twoPi);
    const double p = c_pi, q = c_twoPi, a = angle;
    t.faces = {face(torus, {0, a, 0, p}, {{0, 1}, {4, 1}, {1, -1}, {2, -1}}, {{0, 0, 0}, {2, a, 0}, {3, a, p}, {1, 0, p}}),
               face(torus, {0, a, p, q}, {{1, 1}, {5, 1}, {0, -1}, {3, -1}}, {{1, 0, p}, {3, a, p}, {2, a, q}, {0, 0, q}})};
    if (objDim == 3) {
        // The end discs, their normals out of the body: -e2 at u = 0, the tube's direction at
        // u = angle.
        t.faces.push_back(face(std::make_shared<TavrelPlane>(e1 * R, e1, z, -r, r, -r, r), {-r, r, -r, r},
                               {{2, 1}, {3, 1}}, {{0, r, 0.0}, {1, -r, 0.0}}));
        t.faces.push_back(face(std::make_shared<TavrelPlane>(end * R, z, end, -r, r, -r, r), {-r, r, -r, r},
                               {{4, -1}, {5, -1}}, {{2, 0.0, r}, {3, 0.0, -r}}));
    }
    setBodyLabels(t, objDim);
    return t;
}

// The solids between the faces of table, in the plane z = 0, and the apex (0, 0, h): each face
// closed by the ruled faces from every one of its wires to the apex (BRepOffsetAPI_ThruSections).
// Faces sharing an edge, and edges or vertices on no face, are refused before any work.
Part3Table coneToApex(const Part3Table& table, double h) {
    // Each face gets a shell and side faces of its own further down, so a shared edge would yield
    // two coincident side faces. An entry with value 2 counts as two uses, which refuses that edge
    // even when a single face lists it; an edge on no face has zero uses and is refused too.
    for (std::size_t e = 0; e < table.edges.size(); ++e) {
        int uses = 0;
        for (const Part3Table::Face& f : table.faces)
            for (const auto& [edge, value] : f.edges) uses += edge == static_cast<int>(e) ? (value == 2 ? 2 : 1) : 0;
        if (uses != 1)
            QN_THROW("Unsupported_operation_on_this_type_of_object", "f", 0.0,
                     "A cone to an apex of faces sharing an edge, or of free edges, is not offered");
    }
    for (const Part3Table::Vertex& v : table.vertices)
        if (v.isolated || !v.faces.empty())
            QN_THROW("Unsupported_operation_on_this_type_of_object", "f", 0.0,
                     "A cone to an apex of free vertices is not offered");
    // The largest absolute coordinate, with the apex height included. As h is positive by the
    // caller's check, the scale is not zero even for a tiny base at the origin.
    double scale = h;
    for (const Part3Table::Vertex& v : table.vertices)
        scale = std::max({scale, std::abs(v.point.x), std::abs(v.point.y), std::abs(v.point.z)});
    return qntavrel::occt::guarded(QN_HERE, "Internal_error_geometry_decomposition", [&] {
        const qntavrel::occt::TableShape in = qntavrel::occt::tableToShape(table, scale);
        const TopoDS_Vertex apex = BRepBuilderAPI_MakeVertex(gp_Pnt(0, 0, h)).Vertex();
        BRep_Builder b;
        TopoDS_Compound result;
        b.MakeCompound(result);
        for (const TopoDS_Face& f : in.faces) {
            TopoDS_Shell shell;
            b.MakeShell(shell);
            b.Add(shell, f);
            // Hole wires are lofted as well as the outer one. A ring-shaped face becomes a solid
            // bounded by the ring, an outer cone and an inner cone, the two cones meeting at the
            // apex.
            for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next()) {
                // The arguments ask for a shell instead of a solid, as the base face has to close
                // it, and for ruled faces, which are straight between wire and apex. The
                // compatibility step is switched off because it aligns wires with each other, and
                // here there is one wire and a point.
                BRepOffsetAPI_ThruSections loft(false, true);
                loft.CheckCompatibility(false);
                loft.AddWire(TopoDS::Wire(w.Current()));
                loft.AddVertex(apex);
                loft.Build();
                if (!loft.IsDone())
                    QN_THROW("Internal_error_geometry_decomposition", "Ruled cone failed (BRepOffsetAPI_ThruSections)");
                for (TopExp_Explorer side(loft.Shape(), TopAbs_FACE); side.More(); side.Next()) b.Add(shell, side.Current());
            }
            // The base face and the lofted sides come from separate constructions, so their
            // orientations are first made consistent within the shell. OrientClosedSolid then
            // settles which side of the closed shell is the interior. The order matters, because
            // it judges the shell as a whole.
            ShapeFix_Shell fix(shell);
            fix.FixFaceOrientation(shell);
            TopoDS_Solid solid;
            b.MakeSolid(solid);
            b.Add(solid, fix.Shell());
            BRepLib::OrientClosedSolid(solid);
            b.Add(result, solid);
        }
        if (!BRepCheck_Analyzer(result).IsValid())
            QN_THROW("Internal_error_geometry_decomposition", "The cone's shape is not valid");
        const std::vector<qntavrel::occt::ShapeInput> inputs{{&table, &in, nullptr}};
        return qntavrel::occt::shapeToTable(result, inputs, 3, table.gtol, scale);
    });
}

}  // namespace

namespace qngeom {

std::shared_ptr<Geom3> GeomPrim::createBlock(int objDim, const std::string& rep, double a, double b, double c) {
    checkObjDim(objDim);
    checkRep(rep);
    checkSize("a", a);
    checkSize("b", b);
    checkSize("c", c);
    return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(a, b, c), objDim));
}

// The top radius picks the builder: 0 gives a cone with a real apex, exactly a gives a cylinder,
// and other values go to frustum, which could not divide by b - a for equal radii.
std::shared_ptr<Geom3> GeomPrim::createCone(int objDim, double a, double b, double h) {
    checkObjDim(objDim);
    checkSize("a", a);
    checkSize("h", h);
    if (!std::isfinite(b) || b < 0) QN_THROW("Internal_geometry_error", "b", b, "Top radius not finite or negative");
    const DVec3 o(0, 0, 0), z(0, 0, 1);
    if (b == 0) return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeCone(o, z, a, h, objDim));
    if (b == a) return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeCylinder(o, z, a, h, objDim));
    return std::make_shared<qntavrel::Tavrel3Part>(frustum(a, b, h, objDim));
}

std::shared_ptr<Geom3> GeomPrim::createCone(int objDim, const std::string& rep,
                                            const std::shared_ptr<qntavrel::Tavrel2Part>& base, double h, double f) {
    checkObjDim(objDim);
    checkRep(rep);
    if (!base) QN_THROW("Internal_geometry_error", "base", "No base part");
    checkSize("h", h);
    // f is the ratio of top to base: 0 means an apex, a positive value a scaled copy of the base.
    // NaN differs from 0 as well, so it reaches checkSize and is refused there.
    if (f != 0) checkSize("f", f);
    qnbase::Prop none;
    const std::shared_ptr<qntavrel::Tavrel3Part> part = tavrel3part_cast(qntavrel::embed(base, none));
    if (f == 0) {
        part->replaceTable(coneToApex(part->table(), h));
        // Both branches build the solid first; when a surface is wanted, it is coerced down
        // afterwards.
        if (objDim == 2) {
            qnbase::Prop in, out;
            part->coerce(2, in, out);
        }
        part->setAssocHistory(nullptr);
        return part;
    }
    qnbase::Prop opts;
    // Takes the values row by row and needs rows x cols of them.
    const auto matrix = [](int rows, int cols, const std::vector<double>& byRows) {
        auto m = std::make_shared<Array<double, 2>>(rows, cols);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                (*m)(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j)) =
                    byRows[static_cast<std::size_t>(i * cols + j)];
        return m;
    };
    opts.init("distance", matrix(1, 1, {h}));
    opts.init("scale", matrix(1, 1, {f}));
    // Read by columns this is (0, 0, 0), (1, 0, 0) and (0, 1, 0): the origin and a point on each
    // axis, which span the plane z = 0 the base lies in.
    opts.init("wrkpln", matrix(3, 3, {0, 1, 0, 0, 0, 1, 0, 0, 0}));
    for (const char* name : {"distance", "scale", "wrkpln"}) opts.check(name, false);
    part->extrude(opts, false);
    if (objDim == 2) {
        qnbase::Prop in, out;
        part->coerce(2, in, out);
    }
    // A primitive comes from nothing, like the others.
    part->setAssocHistory(nullptr);
    return part;
}

std::shared_ptr<Geom3> GeomPrim::createSphere(int objDim, const std::string& rep) {
    std::shared_ptr<Geom3> out;
    tavrelGeomUtil().createSphere(out, objDim, rep);
    return out;
}

std::shared_ptr<Geom3> GeomPrim::createTorus(int objDim, const std::string& rep, double R, double r, double angle) {
    checkObjDim(objDim);
    checkRep(rep);
    checkSize("R", R);
    checkSize("r", r);
    // At r = R the inner equator would shrink to a point on the axis, and its vertices and edges
    // would collapse.
    if (!(r < R)) QN_THROW("Internal_geometry_error", "r", r, "Minor radius not below the major radius");
    if (!std::isfinite(angle) || !(angle > 0) || angle > c_twoPi * (1 + 1e-12))
        QN_THROW("Internal_geometry_error", "angle", angle, "Angle outside (0, 2 pi]");
    // Within about 6e-12 rad of 2 pi the torus is built closed, with no end discs; a full turn
    // that rounding pushed slightly over is accepted above and lands here too. An angle of 6.28 is
    // partial and keeps a thin gap between two discs.
    const bool full = std::abs(angle - c_twoPi) <= 1e-12 * c_twoPi;
    return std::make_shared<qntavrel::Tavrel3Part>(full ? fullTorus(R, r, objDim) : partialTorus(R, r, angle, objDim));
}

std::shared_ptr<Geom> GeomPrim::createVirtual3D(int type) {
    std::shared_ptr<Geom> g = geom_cast(GeomVirtual::createGeomVirtual(3));
    g->setType(type);
    return g;
}

}  // namespace qngeom

namespace qntavrel {

void Tavrel3Part::extractEdgesFrom(const std::vector<std::shared_ptr<Tavrel3Part>>& parts,
                                   const std::vector<std::vector<int>>& edges, double tol, bool replace,
                                   std::vector<double>& lengths) {
    // All arguments are checked before anything is computed. A null part is accepted as long as
    // its edge list is empty.
    if (edges.size() != parts.size())
        QN_THROW("Internal_geometry_error", "edges", static_cast<int>(edges.size()), "One edge list per part");
    if (!std::isfinite(tol) || tol < 0) QN_THROW("Internal_geometry_error", "tol", tol, "Tolerance not finite or negative");
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!parts[k]) {
            if (!edges[k].empty()) QN_THROW("Internal_geometry_error", "parts", static_cast<int>(k), "Edges of no part");
            continue;
        }
        for (const int e : edges[k])
            if (e < 0 || e >= parts[k]->getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", e);
    }

    // The work happens on a separate table, and table_ is read until keepEdited takes over the
    // result. This part may therefore be among the sources, even with replace, and an exception on
    // the way leaves its table as it was.
    Part3Table t = replace ? Part3Table{} : table_;
    if (replace) t.gtol = table_.gtol;
    // Vertices below this index belong to this part. With replace it is 0, so no found vertex
    // counts as its own.
    const std::size_t own = t.vertices.size();
    std::vector<Part3Table::Edge> copies;
    std::vector<DVec3> ends;
    std::vector<double> found;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!parts[k] || edges[k].empty()) continue;
        const Tavrel3Part& src = *parts[k];
        src.computeEdgePolygons();
        for (const int e : edges[k]) {
            const Part3Table::Edge& row = src.table_.edges[static_cast<std::size_t>(e)];
            const std::shared_ptr<EdgePolygon>& polygon = src.getEdgePolygon(e, false);
            if (!polygon) QN_THROW("Tavrel_assertion_failure", "Edge", e, "Edge without polygon");
            // Lengths are gathered in the order of copying, part by part and in list order, so
            // entry i belongs to the i-th copied edge. An edge listed twice is copied and measured
            // twice.
            found.push_back(polygon->getTotArcLen());
            Part3Table::Edge copy = row;
            copy.isolated = true;
            copy.domain = 0;
            // Until vertexOf is known, start and end of a copy are indices into ends, not
            // vertices. An edge without end vertices keeps -1.
            copy.start = copy.end = -1;
            if (row.start >= 0) {
                copy.start = static_cast<int>(ends.size());
                ends.push_back(src.table_.vertices[static_cast<std::size_t>(row.start)].point);
            }
            if (row.end >= 0) {
                // A closed edge with one vertex adds a single point, so both its ends are sure to
                // reach the same vertex again.
                if (row.end == row.start) {
                    copy.end = copy.start;
                } else {
                    copy.end = static_cast<int>(ends.size());
                    ends.push_back(src.table_.vertices[static_cast<std::size_t>(row.end)].point);
                }
            }
            copies.push_back(std::move(copy));
        }
    }

    double scale = 0.0;
    const auto widen = [&](const DVec3& p) {
        scale = std::max({scale, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    };
    for (const Part3Table::Vertex& v : t.vertices) widen(v.point);
    for (const DVec3& p : ends) widen(p);
    // With no points, or all of them at the origin, tol is taken as an absolute distance.
    // Otherwise it is relative to the largest coordinate: tol = 1e-6 with a coordinate of 200
    // gives a reach of 2e-4.
    if (scale == 0) scale = 1.0;
    const double reach = tol * scale;

    // Each end to the first vertex within reach, this part's before the ones the copies bring.
    std::vector<int> vertexOf(ends.size());
    // The first match wins, not the nearest, and vertices are not moved, so the result depends on
    // order. With a reach of 1 and ends at 0, 0.8 and 1.6 on a line, the second joins the first,
    // while the third is 1.6 from that vertex and gets its own. New vertices are searched too,
    // which is how copied edges that meet come to share one.
    for (std::size_t i = 0; i < ends.size(); ++i) {
        int hit = -1;
        for (std::size_t v = 0; v < t.vertices.size() && hit < 0; ++v)
            if ((t.vertices[v].point - ends[i]).norm() <= reach) hit = static_cast<int>(v);
        if (hit < 0) {
            hit = static_cast<int>(t.vertices.size());
            t.vertices.push_back(Part3Table::Vertex{});
            t.vertices.back().point = ends[i];
        } else if (static_cast<std::size_t>(hit) < own) {
            // A vertex of this part on a copied edge is isolated no longer.
            t.vertices[static_cast<std::size_t>(hit)].isolated = false;
            t.vertices[static_cast<std::size_t>(hit)].domain = 0;
        }
        vertexOf[i] = hit;
    }
    // Swaps the temporary indices into ends for vertex numbers. The copies go behind the existing
    // edges, whose numbers stay valid.
    for (Part3Table::Edge& e : copies) {
        if (e.start >= 0) e.start = vertexOf[static_cast<std::size_t>(e.start)];
        if (e.end >= 0) e.end = vertexOf[static_cast<std::size_t>(e.end)];
        t.edges.push_back(std::move(e));
    }
    // A replaced table holds nothing but edges and their vertices, so no domain can remain.
    if (replace) {
        t.numDomains = 0;
        t.numVoids = 0;
    }
    t.type = -1;
    keepEdited(std::move(t), true, nullptr);
    // Written after keepEdited, so the caller's vector is unchanged if something above throws.
    lengths = std::move(found);
}

}  // namespace qntavrel
