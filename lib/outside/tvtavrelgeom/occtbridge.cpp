// The conversion of the kernel's 3-D table into an Open CASCADE shape.
#include "occtbridge.h"

#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include <BOPAlgo_MakerVolume.hxx>
#include <BOPTools_AlgoTools3D.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepCheck_Solid.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomProjLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <IntTools_Context.hxx>
#include <Message_Alert.hxx>
#include <Message_Report.hxx>
#include <Precision.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <ShapeFix_Edge.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <NCollection_DataMap.hxx>
#include <TopTools_DataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>

#include "parboxrule.h"
#include "tavrelmanifolds.h"
#include "tavrelocctmanifolds.h"

namespace qntavrel::occt {

using qnvec::DVec3;

gp_Pnt2d ParamMap::map(double u, double v) const {
    if (polarK > 0) return gp_Pnt2d(polarK * v * std::cos(u), polarK * v * std::sin(u));
    if (swap) std::swap(u, v);
    return gp_Pnt2d(u, vScale * v);
}

gp_Pnt2d ParamMap::unmap(const gp_Pnt2d& p, double lo) const {
    if (polarK > 0) {
        double a = std::atan2(p.Y(), p.X());
        a -= 2 * M_PI * std::floor((a - lo) / (2 * M_PI));
        return gp_Pnt2d(a, std::hypot(p.X(), p.Y()) / polarK);
    }
    const double u = p.X(), v = p.Y() / vScale;
    return swap ? gp_Pnt2d(v, u) : gp_Pnt2d(u, v);
}

namespace {

gp_Pnt pnt(const DVec3& p) { return gp_Pnt(p.x, p.y, p.z); }
gp_Vec vec(const DVec3& p) { return gp_Vec(p.x, p.y, p.z); }
DVec3 ours(const gp_XYZ& p) { return DVec3(p.X(), p.Y(), p.Z()); }
DVec3 at(const qnvec::Vector<double>& n, std::size_t k) { return DVec3(n[k], n[k + 1], n[k + 2]); }

// The right-handed or left-handed frame with origin o, main direction n and x direction x,
// whose y direction follows y.
gp_Ax3 frameOf(const DVec3& o, const DVec3& n, const DVec3& x, const DVec3& y) {
    gp_Ax3 ax(pnt(o), gp_Dir(vec(n)), gp_Dir(vec(x)));
    if (ax.YDirection().XYZ().Dot(vec(y).XYZ()) < 0) ax.YReverse();
    return ax;
}

// An edge curve: Open CASCADE's parameter is scale x ours; tol the distance it may lie from ours.
struct CurveOf {
    Handle(Geom_Curve) curve;
    double scale = 1.0;
    double tol = 0.0;
};

CurveOf polylineCurve(const std::vector<DVec3>& points, const std::vector<double>& params) {
    TColgp_Array1OfPnt poles(1, static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) poles(static_cast<int>(i) + 1) = pnt(points[i]);
    std::vector<double> knots;
    knots.push_back(params.front());
    knots.insert(knots.end(), params.begin(), params.end());
    knots.push_back(params.back());
    return {clampedBSpline<Geom_BSplineCurve>(1, knots, poles, {}), 1.0, 0.0};
}

CurveOf convertCurve(const GeomCurve3& c, double t0, double t1) {
    qnvec::Vector<double> n;
    if (auto* line = dynamic_cast<const TavrelLine3*>(&c)) {
        line->getDefiningNumbers(n);
        const DVec3 d = at(n, 3);
        return {new Geom_Line(pnt(at(n, 0)), gp_Dir(vec(d))), d.norm(), 0.0};
    }
    if (auto* circle = dynamic_cast<const TavrelCircle3*>(&c)) {
        circle->getDefiningNumbers(n);
        const DVec3 e1 = at(n, 3), e2 = at(n, 6);
        const gp_Ax3 ax = frameOf(at(n, 0), qnvec::cross(e1, e2), e1, e2);
        return {new Geom_Circle(ax.Ax2(), n[9]), 1.0, 0.0};
    }
    if (auto* spline = dynamic_cast<const TavrelBSplineCurve3*>(&c)) {
        const int nc = spline->getNumCtrlPoints();
        TColgp_Array1OfPnt poles(1, nc);
        std::vector<double> weights;
        for (int j = 0; j < nc; ++j) {
            poles(j + 1) = gp_Pnt(spline->getCtrlCoord(j, 0), spline->getCtrlCoord(j, 1), spline->getCtrlCoord(j, 2));
            if (spline->isRational()) weights.push_back(spline->getWeight(j));
        }
        const qnvec::Vector<double>& k = spline->getKnots();
        return {clampedBSpline<Geom_BSplineCurve>(spline->getDegree(), std::vector<double>(k.begin(), k.end()), poles,
                                                   weights),
                1.0, 0.0};
    }
    if (auto* poly = dynamic_cast<const TavrelPolyline3*>(&c)) {
        return polylineCurve(std::vector<DVec3>(poly->points().begin(), poly->points().end()),
                             std::vector<double>(poly->params().begin(), poly->params().end()));
    }
    if (dynamic_cast<const TavrelHelix*>(&c)) {
        // No helix class in Open CASCADE: a cubic approximation at our parameters, the edge
        // tolerance raised to its error.
        const int count = std::max(9, static_cast<int>(std::ceil((t1 - t0) / (M_PI / 8))) + 1);
        TColgp_Array1OfPnt pts(1, count);
        TColStd_Array1OfReal params(1, count);
        for (int i = 0; i < count; ++i) {
            const double t = t0 + (t1 - t0) * i / (count - 1);
            DVec3 p;
            c.curveEval0(t, p);
            pts(i + 1) = pnt(p);
            params(i + 1) = t;
        }
        GeomAPI_PointsToBSpline approx(pts, params, 3, 8, GeomAbs_C2, 1e-9);
        CurveOf out{Handle(Geom_Curve)(approx.Curve()), 1.0, 0.0};
        for (int i = 0; i < 4 * count; ++i) {
            const double t = t0 + (t1 - t0) * (i + 0.5) / (4 * count);
            DVec3 p;
            c.curveEval0(t, p);
            out.tol = std::max(out.tol, (ours(out.curve->Value(t).XYZ()) - p).norm());
        }
        return out;
    }
    if (auto* wrapped = dynamic_cast<const TavrelOcctCurve3*>(&c))
        return {Handle(Geom_Curve)::DownCast(wrapped->handle()->Copy()), 1.0, 0.0};
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Curve without an Open CASCADE form");
}

// A face surface and the map of our parameters onto Open CASCADE's.
struct SurfaceOf : ParamMap {
    explicit SurfaceOf(const Handle(Geom_Surface)& s) : surface(s) {}
    Handle(Geom_Surface) surface;
};

SurfaceOf convertSurface(const GeomSurf& s) {
    qnvec::Vector<double> n;
    if (auto* plane = dynamic_cast<const TavrelPlane*>(&s)) {
        plane->getDefiningNumbers(n);
        const DVec3 o = at(n, 0), du = at(n, 3), dv = at(n, 6);
        if (std::abs(du.norm() - 1) < 1e-14 && std::abs(dv.norm() - 1) < 1e-14 && std::abs(qnvec::dot(du, dv)) < 1e-14)
            return SurfaceOf(new Geom_Plane(frameOf(o, qnvec::cross(du, dv), du, dv)));
        // Not orthonormal: the bilinear B-spline over the plane's bounds, parameters kept.
        TColgp_Array2OfPnt poles(1, 2, 1, 2);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                poles(i + 1, j + 1) = pnt(o + du * n[9 + i] + dv * n[11 + j]);
        TColStd_Array1OfReal uk(1, 2), vk(1, 2);
        TColStd_Array1OfInteger m(1, 2);
        uk(1) = n[9], uk(2) = n[10], vk(1) = n[11], vk(2) = n[12];
        m(1) = m(2) = 2;
        return SurfaceOf(new Geom_BSplineSurface(poles, uk, vk, m, m, 1, 1));
    }
    if (auto* cyl = dynamic_cast<const TavrelCylinder*>(&s)) {
        cyl->getDefiningNumbers(n);
        SurfaceOf out(new Geom_CylindricalSurface(frameOf(at(n, 0), at(n, 9), at(n, 3), at(n, 6)), n[12]));
        out.swap = n[17] == 0.0;
        return out;
    }
    if (auto* sphere = dynamic_cast<const TavrelSphere*>(&s)) {
        sphere->getDefiningNumbers(n);
        return SurfaceOf(new Geom_SphericalSurface(frameOf(at(n, 0), at(n, 9), at(n, 3), at(n, 6)), n[12]));
    }
    if (auto* cone = dynamic_cast<const TavrelCone*>(&s)) {
        cone->getDefiningNumbers(n);
        SurfaceOf out(new Geom_ConicalSurface(frameOf(at(n, 0), at(n, 9), at(n, 3), at(n, 6)), n[12], 0.0));
        out.vScale = at(n, 3).norm();
        return out;
    }
    if (auto* torus = dynamic_cast<const TavrelTorus*>(&s)) {
        torus->getDefiningNumbers(n);
        return SurfaceOf(new Geom_ToroidalSurface(frameOf(at(n, 0), at(n, 9), at(n, 3), at(n, 6)), n[12], n[13]));
    }
    if (auto* polar = dynamic_cast<const TavrelPolarPlane*>(&s)) {
        polar->getDefiningNumbers(n);
        const DVec3 e1 = at(n, 3), e2 = at(n, 6);
        SurfaceOf out(new Geom_Plane(frameOf(at(n, 0), qnvec::cross(e1, e2), e1, e2)));
        out.polarK = e1.norm();
        return out;
    }
    if (auto* wrapped = dynamic_cast<const TavrelOcctSurf*>(&s))
        return SurfaceOf(Handle(Geom_Surface)::DownCast(wrapped->handle()->Copy()));
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Surface without an Open CASCADE form");
}

}  // namespace

std::string refusedChecks(const BRepCheck_Analyzer& analyzer, const TopoDS_Face& face) {
    std::ostringstream out;
    auto add = [&](const TopoDS_Shape& sub) {
        const Handle(BRepCheck_Result)& r = analyzer.Result(sub);
        if (r.IsNull()) return;
        for (r->InitContextIterator(); r->MoreShapeInContext(); r->NextShapeInContext())
            for (BRepCheck_ListOfStatus::Iterator it(r->StatusOnShape()); it.More(); it.Next())
                if (it.Value() != BRepCheck_NoError) {
                    out << ' ';
                    BRepCheck::Print(it.Value(), out);
                }
    };
    add(face);
    for (TopExp_Explorer x(face, TopAbs_WIRE); x.More(); x.Next()) add(x.Current());
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) add(x.Current());
    std::string text = out.str();
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

namespace {

// One use of an edge in a face's boundary: the Open CASCADE orientation and the 2-D ends.
struct Use {
    int edge = 0;
    TopAbs_Orientation orientation = TopAbs_FORWARD;
    int from = -1, to = -1;
    gp_Pnt2d start, end;
    bool used = false;
};

class Converter {
public:
    Converter(const Part3Table& t, double scale) : t_(t), tol_(t.gtol * scale), scale_(scale) {}

    TableShape run() {
        out_.vertices.resize(t_.vertices.size());
        for (std::size_t v = 0; v < t_.vertices.size(); ++v) {
            const Part3Table::Vertex& row = t_.vertices[v];
            builder_.MakeVertex(out_.vertices[v], pnt(row.point), tolOf(row.relTol));
            out_.entityOf.Bind(out_.vertices[v], static_cast<int>(v));
        }
        out_.edges.resize(t_.edges.size());
        out_.curveScale.resize(t_.edges.size(), 1.0);
        out_.paramMap.resize(t_.faces.size());
        out_.normalSign.resize(t_.faces.size(), 1);
        for (std::size_t e = 0; e < t_.edges.size(); ++e) makeEdge(static_cast<int>(e));
        out_.faces.resize(t_.faces.size());
        for (std::size_t f = 0; f < t_.faces.size(); ++f) makeFace(static_cast<int>(f));
        assemble();
        BRepLib::SameParameter(out_.shape, tol_);
        check();
        for (const TopoDS_Vertex& v : out_.vertices) out_.vertexTol.push_back(BRep_Tool::Tolerance(v));
        for (const TopoDS_Edge& e : out_.edges) out_.edgeTol.push_back(BRep_Tool::Tolerance(e));
        return std::move(out_);
    }

private:
    double tolOf(double relTol) const { return std::isnan(relTol) ? tol_ : std::max(tol_, relTol * scale_); }

    void makeEdge(int e) {
        const Part3Table::Edge& row = t_.edges[static_cast<std::size_t>(e)];
        CurveOf c;
        double a, b;
        if (row.curve) {
            c = convertCurve(*row.curve, row.t0, row.t1);
            a = c.scale * row.t0;
            b = c.scale * row.t1;
        } else {
            std::vector<double> params{0.0};
            for (std::size_t i = 1; i < row.points.size(); ++i)
                params.push_back(params.back() + (row.points[i] - row.points[i - 1]).norm());
            c = polylineCurve(row.points, params);
            a = params.front();
            b = params.back();
        }
        const double tol = std::max(tolOf(row.relTol), c.tol * 1.01);
        TopoDS_Edge& edge = out_.edges[static_cast<std::size_t>(e)];
        builder_.MakeEdge(edge, c.curve, tol);
        out_.curveScale[static_cast<std::size_t>(e)] = c.scale;
        builder_.Range(edge, a, b);
        const bool forward = !row.curve || row.sense > 0;
        TopoDS_Vertex first, last;
        if (row.start < 0) {
            builder_.MakeVertex(first, c.curve->Value(a), tol);
            last = first;
            out_.madeVertices.Add(first);
        } else {
            first = out_.vertices[static_cast<std::size_t>(forward ? row.start : row.end)];
            last = out_.vertices[static_cast<std::size_t>(forward ? row.end : row.start)];
        }
        for (TopoDS_Vertex* v : {&first, &last})
            if (BRep_Tool::Tolerance(*v) < tol) builder_.UpdateVertex(*v, tol);
        builder_.Add(edge, first.Oriented(TopAbs_FORWARD));
        builder_.Add(edge, last.Oriented(TopAbs_REVERSED));
        builder_.UpdateVertex(TopoDS::Vertex(first.Oriented(TopAbs_FORWARD)), a, edge, tol);
        builder_.UpdateVertex(TopoDS::Vertex(last.Oriented(TopAbs_REVERSED)), b, edge, tol);
        out_.entityOf.Bind(edge, e);
    }

    // The table vertex at the start of the Open CASCADE edge (its curve's lower parameter).
    int firstVertex(int e) const {
        const Part3Table::Edge& row = t_.edges[static_cast<std::size_t>(e)];
        return !row.curve || row.sense > 0 ? row.start : row.end;
    }
    int lastVertex(int e) const {
        const Part3Table::Edge& row = t_.edges[static_cast<std::size_t>(e)];
        return !row.curve || row.sense > 0 ? row.end : row.start;
    }

    void makeFace(int f) {
        const Part3Table::Face& row = t_.faces[static_cast<std::size_t>(f)];
        const SurfaceOf s = convertSurface(*row.surface);
        TopoDS_Face& face = out_.faces[static_cast<std::size_t>(f)];
        builder_.MakeFace(face, s.surface, tol_);
        out_.entityOf.Bind(face, f);
        // Open CASCADE's normal against ours at the middle of the box.
        const double um = (row.parBox[0] + row.parBox[1]) / 2, vm = (row.parBox[2] + row.parBox[3]) / 2;
        DVec3 p, su, sv;
        row.surface->surfEval1(qnvec::DVec2(um, vm), p, su, sv);
        gp_Pnt P;
        gp_Vec U, V;
        const gp_Pnt2d mid = s.map(um, vm);
        s.surface->D1(mid.X(), mid.Y(), P, U, V);
        const int normalSign = qnvec::dot(qnvec::cross(su, sv), ours(U.Crossed(V).XYZ())) < 0 ? -1 : 1;
        out_.paramMap[static_cast<std::size_t>(f)] = s;
        out_.normalSign[static_cast<std::size_t>(f)] = normalSign;
        // The box in Open CASCADE's parameters.
        double box[4] = {mid.X(), mid.X(), mid.Y(), mid.Y()};
        if (s.polarK == 0)
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    const gp_Pnt2d q = s.map(row.parBox[static_cast<std::size_t>(i)], row.parBox[2 + static_cast<std::size_t>(j)]);
                    box[0] = std::min(box[0], q.X()), box[1] = std::max(box[1], q.X());
                    box[2] = std::min(box[2], q.Y()), box[3] = std::max(box[3], q.Y());
                }
        const double extent = std::max(box[1] - box[0], box[3] - box[2]);
        eps2d_ = 1e-7 * (1 + extent);
        Handle(ShapeAnalysis_Surface) analysis = new ShapeAnalysis_Surface(s.surface);
        // The periodic directions that this face's box spans in full: its edges on the box's
        // sides there are seams (a whole torus has one in each).
        bool seamDir[2] = {false, false};
        for (int d = 0; d < 2; ++d) {
            const bool periodic = d == 0 ? s.surface->IsUPeriodic() : s.surface->IsVPeriodic();
            if (!periodic) continue;
            const double period = d == 0 ? s.surface->UPeriod() : s.surface->VPeriod();
            seamDir[d] = std::abs(box[2 * d + 1] - box[2 * d] - period) < 1e-9 * period;
        }

        std::vector<Use> uses;
        // Slits, as Open CASCADE holds an edge inside a face: INTERNAL, one pcurve, in a wire of
        // their own outside the boundary loops.
        TopoDS_Wire slits;
        for (const auto& [e, value] : row.edges) {
            TopoDS_Edge& edge = out_.edges[static_cast<std::size_t>(e)];
            const Part3Table::Edge& erow = t_.edges[static_cast<std::size_t>(e)];
            const int edgeSense = erow.curve ? erow.sense : 1;
            if (value == 2) {
                if ((seamDir[0] && setSeam(edge, face, s.surface, *analysis, box, 0)) ||
                    (seamDir[1] && setSeam(edge, face, s.surface, *analysis, box, 1))) {
                    for (TopAbs_Orientation o : {TopAbs_FORWARD, TopAbs_REVERSED}) uses.push_back(use(e, o, face));
                    continue;
                }
                addPCurve(edge, face, s.surface, box);
                if (slits.IsNull()) builder_.MakeWire(slits);
                builder_.Add(slits, edge.Oriented(TopAbs_INTERNAL));
            } else {
                addPCurve(edge, face, s.surface, box);
                const int sign = value * edgeSense * row.sense * normalSign;
                uses.push_back(use(e, sign > 0 ? TopAbs_FORWARD : TopAbs_REVERSED, face));
            }
        }
        for (std::vector<Use*>& loop : chain(uses)) builder_.Add(face, makeWire(loop, face, s.surface));
        if (!slits.IsNull()) builder_.Add(face, slits);
        for (std::size_t v = 0; v < t_.vertices.size(); ++v) {
            const std::vector<int>& in = t_.vertices[v].faces;
            if (!std::binary_search(in.begin(), in.end(), f)) continue;
            for (const Part3Table::VertexParam& vp : row.vertexParams)
                if (vp.vertex == static_cast<int>(v)) {
                    const gp_Pnt2d q = s.map(vp.u, vp.v);
                    builder_.UpdateVertex(out_.vertices[v], q.X(), q.Y(), face, BRep_Tool::Tolerance(out_.vertices[v]));
                }
            builder_.Add(face, out_.vertices[v].Oriented(TopAbs_INTERNAL));
        }
        if (row.sense * normalSign < 0) placed_.push_back(TopoDS::Face(face.Reversed()));
        else placed_.push_back(face);
    }

    // A pcurve by projection, moved by whole periods so that its middle lies in the box. On a
    // plane it is stored too (Open CASCADE would otherwise project it again on every query).
    void addPCurve(TopoDS_Edge& edge, const TopoDS_Face& face, const Handle(Geom_Surface)& surface, const double* box) {
        if (const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(surface); !plane.IsNull()) {
            double a, b;
            const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, a, b);
            Handle(Geom2d_Curve) pc = GeomProjLib::Curve2d(c, a, b, plane);
            if (const Handle(Geom2d_TrimmedCurve) trimmed = Handle(Geom2d_TrimmedCurve)::DownCast(pc); !trimmed.IsNull())
                pc = trimmed->BasisCurve();
            if (pc.IsNull()) QN_THROW("Internal_error_geometry_decomposition", "Edge", out_.entityOf.Find(edge), "No curve on the face");
            builder_.UpdateEdge(edge, pc, face, BRep_Tool::Tolerance(edge));
            return;
        }
        TopLoc_Location loc;
        ShapeFix_Edge().FixAddPCurve(edge, surface, loc, false, tol_);
        double f, l;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, face, f, l);
        if (pc.IsNull()) QN_THROW("Internal_error_geometry_decomposition", "Edge", out_.entityOf.Find(edge), "No curve on the face");
        const gp_Pnt2d m = pc->Value((f + l) / 2);
        gp_Vec2d shift(0, 0);
        if (surface->IsUPeriodic())
            shift.SetX(-surface->UPeriod() * std::round((m.X() - (box[0] + box[1]) / 2) / surface->UPeriod()));
        if (surface->IsVPeriodic())
            shift.SetY(-surface->VPeriod() * std::round((m.Y() - (box[2] + box[3]) / 2) / surface->VPeriod()));
        if (shift.X() != 0 || shift.Y() != 0) {
            pc = Handle(Geom2d_Curve)::DownCast(pc->Translated(shift));
            builder_.UpdateEdge(edge, pc, face, BRep_Tool::Tolerance(edge));
        }
    }

    // The two pcurves of a seam: lines on both sides of the box in the periodic direction d,
    // the first for the FORWARD use (the face on its left in the parameter plane). False when
    // the edge does not run along that direction.
    bool setSeam(TopoDS_Edge& edge, const TopoDS_Face& face, const Handle(Geom_Surface)& surface,
                 ShapeAnalysis_Surface& analysis, const double* box, int d) {
        double a, b;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, a, b);
        const gp_Pnt2d p0 = analysis.ValueOfUV(c->Value(a), tol_);
        const gp_Pnt2d pq = analysis.ValueOfUV(c->Value(a + (b - a) / 4), tol_);
        const int o = 1 - d;
        const double period = d == 0 ? surface->UPeriod() : surface->VPeriod();
        double along = pq.Coord(o + 1) - p0.Coord(o + 1);
        const bool otherPeriodic = o == 0 ? surface->IsUPeriodic() : surface->IsVPeriodic();
        if (otherPeriodic) {
            const double op = o == 0 ? surface->UPeriod() : surface->VPeriod();
            along -= op * std::round(along / op);
        }
        const double slope = 4 * along / (b - a);
        if (std::abs(slope) < 1e-12) return false;
        double start = p0.Coord(o + 1);
        if (otherPeriodic) {
            const double op = o == 0 ? surface->UPeriod() : surface->VPeriod();
            const double middle = start + slope * (b - a) / 2;
            start -= op * std::round((middle - (box[2 * o] + box[2 * o + 1]) / 2) / op);
        }
        // In u the FORWARD use runs up the right side when it rises; in v along the bottom when
        // it runs forward.
        const double lo = box[2 * d], hi = lo + period;
        const double forwardAt = d == 0 ? (slope > 0 ? hi : lo) : (slope > 0 ? lo : hi);
        const double reversedAt = forwardAt == hi ? lo : hi;
        // Degree-1 B-splines keep the edge's own parameter.
        auto line = [&](double side) -> Handle(Geom2d_Curve) {
            TColgp_Array1OfPnt2d poles(1, 2);
            gp_Pnt2d p;
            p.SetCoord(d + 1, side);
            p.SetCoord(o + 1, start);
            poles(1) = p;
            p.SetCoord(o + 1, start + slope * (b - a));
            poles(2) = p;
            TColStd_Array1OfReal knots(1, 2);
            TColStd_Array1OfInteger mults(1, 2);
            knots(1) = a, knots(2) = b, mults(1) = mults(2) = 2;
            return new Geom2d_BSplineCurve(poles, knots, mults, 1);
        };
        Handle(Geom2d_Curve) c1 = line(forwardAt), c2 = line(reversedAt);
        // Where the surface's parameter does not follow the edge's linearly (a circle on a
        // surface of revolution's B-spline form), the pcurves by projection, placed on their sides.
        bool linear = true;
        for (int k = 1; k < 8 && linear; ++k) {
            const double t = a + (b - a) * k / 8;
            const gp_Pnt2d q = c1->Value(t);
            linear = surface->Value(q.X(), q.Y()).Distance(c->Value(t)) <= tol_;
        }
        if (!linear) {
            TopLoc_Location loc;
            ShapeFix_Edge().FixAddPCurve(edge, surface, loc, false, tol_);
            double f, l;
            const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, face, f, l);
            if (pc.IsNull()) QN_THROW("Internal_error_geometry_decomposition", "Edge", out_.entityOf.Find(edge), "No curve on the face");
            auto placedAt = [&](double side) {
                const gp_Pnt2d m = pc->Value((f + l) / 2);
                gp_Vec2d shift(0, 0);
                shift.SetCoord(d + 1, side - m.Coord(d + 1));
                if (otherPeriodic) {
                    const double op = o == 0 ? surface->UPeriod() : surface->VPeriod();
                    shift.SetCoord(o + 1, -op * std::round((m.Coord(o + 1) - (box[2 * o] + box[2 * o + 1]) / 2) / op));
                }
                return Handle(Geom2d_Curve)::DownCast(pc->Translated(shift));
            };
            c1 = placedAt(forwardAt);
            c2 = placedAt(reversedAt);
        }
        builder_.UpdateEdge(edge, c1, c2, face, BRep_Tool::Tolerance(edge));
        return true;
    }

    Use use(int e, TopAbs_Orientation o, const TopoDS_Face& face) const {
        Use u;
        u.edge = e;
        u.orientation = o;
        const TopoDS_Edge oriented = TopoDS::Edge(out_.edges[static_cast<std::size_t>(e)].Oriented(o));
        double f, l;
        const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(oriented, face, f, l);
        const bool forward = o == TopAbs_FORWARD;
        u.start = pc->Value(forward ? f : l);
        u.end = pc->Value(forward ? l : f);
        u.from = forward ? firstVertex(e) : lastVertex(e);
        u.to = forward ? lastVertex(e) : firstVertex(e);
        return u;
    }

    // The boundary loops: uses chained through shared vertices, the next one the nearest in the
    // parameter plane; a loop closes where it comes back to its first vertex and point.
    std::vector<std::vector<Use*>> chain(std::vector<Use>& uses) const {
        std::vector<std::vector<Use*>> loops;
        for (Use& first : uses) {
            if (first.used) continue;
            first.used = true;
            std::vector<Use*> loop{&first};
            while (true) {
                const Use& last = *loop.back();
                // The nearest continuation, turning back along the same edge only where nothing
                // else is as near.
                Use* next = nullptr;
                double best = 0;
                for (Use& u : uses) {
                    if (u.used || u.from != last.to || u.from < 0) continue;
                    const double d = u.start.Distance(last.end) + (u.edge == last.edge ? eps2d_ : 0.0);
                    if (!next || d < best) next = &u, best = d;
                }
                // The loop closes at its start unless a slit or another loop leaves from there.
                const bool closes = last.to == first.from && last.end.Distance(first.start) < eps2d_;
                if (closes && !(next && best < eps2d_)) break;
                if (!next) break;
                next->used = true;
                loop.push_back(next);
            }
            loops.push_back(std::move(loop));
        }
        return loops;
    }

    TopoDS_Wire makeWire(const std::vector<Use*>& loop, const TopoDS_Face& face, const Handle(Geom_Surface)& surface) {
        TopoDS_Wire wire;
        builder_.MakeWire(wire);
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const Use& u = *loop[i];
            builder_.Add(wire, out_.edges[static_cast<std::size_t>(u.edge)].Oriented(u.orientation));
            const Use& next = *loop[(i + 1) % loop.size()];
            const double gap = u.end.Distance(next.start);
            if (gap < eps2d_ || u.to < 0) continue;
            // A collapsed side of the box: a degenerated edge on the vertex along it.
            gp_Pnt P;
            gp_Vec du, dv;
            surface->D1(u.end.X(), u.end.Y(), P, du, dv);
            const gp_Vec2d step(u.end, next.start);
            const double speed = (du * step.X() + dv * step.Y()).Magnitude() / gap;
            if (speed > 1e-9) continue;
            TopoDS_Edge degenerated;
            builder_.MakeEdge(degenerated);
            builder_.UpdateEdge(degenerated, new Geom2d_Line(u.end, gp_Dir2d(step)), face, tol_);
            builder_.Range(degenerated, face, 0.0, gap);
            builder_.Degenerated(degenerated, true);
            const TopoDS_Vertex& v = out_.vertices[static_cast<std::size_t>(u.to)];
            builder_.Add(degenerated, v.Oriented(TopAbs_FORWARD));
            builder_.Add(degenerated, v.Oriented(TopAbs_REVERSED));
            builder_.Add(wire, degenerated);
        }
        wire.Closed(true);
        return wire;
    }

    void assemble() {
        builder_.MakeCompound(out_.shape);
        out_.solids.resize(static_cast<std::size_t>(t_.numDomains));
        for (int d = 1; d <= t_.numDomains; ++d) {
            TopoDS_Solid& solid = out_.solids[static_cast<std::size_t>(d - 1)];
            builder_.MakeSolid(solid);
            // Faces around the domain, normals out of it; one shell per connected set.
            std::vector<int> around, inside;
            for (std::size_t f = 0; f < t_.faces.size(); ++f) {
                const Part3Table::Face& row = t_.faces[f];
                if (row.up == d && row.down == d) inside.push_back(static_cast<int>(f));
                else if (row.up == d || row.down == d) around.push_back(static_cast<int>(f));
            }
            for (const std::vector<int>& set : connectedSets(around)) {
                TopoDS_Shell shell;
                builder_.MakeShell(shell);
                for (int f : set) {
                    const TopoDS_Face& placed = placed_[static_cast<std::size_t>(f)];
                    if (t_.faces[static_cast<std::size_t>(f)].down == d) builder_.Add(shell, placed);
                    else builder_.Add(shell, placed.Reversed());
                }
                shell.Closed(true);
                builder_.Add(solid, shell);
            }
            if (!inside.empty()) {
                TopoDS_Shell shell;
                builder_.MakeShell(shell);
                for (int f : inside) builder_.Add(shell, placed_[static_cast<std::size_t>(f)].Oriented(TopAbs_INTERNAL));
                builder_.Add(solid, shell);
            }
            for (std::size_t e = 0; e < t_.edges.size(); ++e)
                if (t_.edges[e].isolated && t_.edges[e].domain == d)
                    builder_.Add(solid, out_.edges[e].Oriented(TopAbs_INTERNAL));
            for (std::size_t v = 0; v < t_.vertices.size(); ++v)
                if (t_.vertices[v].isolated && t_.vertices[v].domain == d)
                    builder_.Add(solid, out_.vertices[v].Oriented(TopAbs_INTERNAL));
            builder_.Add(out_.shape, solid);
        }
        // Free entities: faces in no domain, edges on no face and vertices on nothing outside
        // the domains.
        for (std::size_t f = 0; f < t_.faces.size(); ++f)
            if (t_.faces[f].up <= 0 && t_.faces[f].down <= 0) builder_.Add(out_.shape, placed_[f]);
        for (std::size_t e = 0; e < t_.edges.size(); ++e)
            if (t_.edges[e].isolated && t_.edges[e].domain <= 0) builder_.Add(out_.shape, out_.edges[e]);
        for (std::size_t v = 0; v < t_.vertices.size(); ++v)
            if (t_.vertices[v].isolated && t_.vertices[v].domain <= 0) builder_.Add(out_.shape, out_.vertices[v]);
    }

    // The faces split into sets connected through shared edges, each in ascending order.
    std::vector<std::vector<int>> connectedSets(const std::vector<int>& faces) const {
        std::map<int, int> parent;
        for (int f : faces) parent[f] = f;
        auto root = [&](int f) {
            while (parent[f] != f) f = parent[f] = parent[parent[f]];
            return f;
        };
        std::map<int, int> faceOfEdge;
        for (int f : faces)
            for (const auto& [e, value] : t_.faces[static_cast<std::size_t>(f)].edges) {
                const auto [it, fresh] = faceOfEdge.emplace(e, f);
                if (!fresh) parent[root(f)] = root(it->second);
            }
        std::map<int, std::vector<int>> sets;
        for (int f : faces) sets[root(f)].push_back(f);
        std::vector<std::vector<int>> out;
        for (auto& [r, set] : sets) out.push_back(std::move(set));
        return out;
    }

    void check() const {
        if (valid()) return;
        // The first face, then the first domain, that fails a check of its own.
        for (std::size_t f = 0; f < out_.faces.size(); ++f) {
            const BRepCheck_Analyzer own(out_.faces[f]);
            if (!own.IsValid())
                QN_THROW("Internal_error_geometry_decomposition", "Face", static_cast<int>(f),
                         "Refused by BRepCheck:" + statuses(own, out_.faces[f]));
        }
        for (std::size_t d = 0; d < out_.solids.size(); ++d)
            if (!BRepCheck_Analyzer(out_.solids[d]).IsValid())
                QN_THROW("Internal_error_geometry_decomposition", "Domain", static_cast<int>(d) + 1, "Refused by BRepCheck");
        QN_THROW("Internal_error_geometry_decomposition", "Shape refused by BRepCheck");
    }

    // Whether BRepCheck_Analyzer accepts the shape. The analyzer keys its results by oriented
    // shape, and a face between two domains lies in both domains' shells, once in each
    // orientation: it would be analysed twice, although the face's own checks look at its
    // forward form. So the analyzer runs over every face once (in the first orientation it has
    // in the shape) with the edges and vertices that lie on no face, and each shell and solid
    // gets the checks that the analyzer gives it: its own, and the shell's within its solid.
    //
    // The faces' analyses share nothing that they change, so contiguous runs of faces are
    // analysed on the threads of a parallel loop, each run with the edges and vertices of its
    // own faces (an edge between two runs is analysed in both, against its faces of each);
    // the shape passes when every run passes. A run that fails or throws sends the check to
    // the analysis of all faces at once on this thread, whose verdict or failure stands, so
    // that no answer depends on how the faces were shared out.
    bool valid() const {
        std::vector<TopoDS_Shape> faces, rest;
        TopTools_MapOfShape seen;
        for (TopExp_Explorer x(out_.shape, TopAbs_FACE); x.More(); x.Next())
            if (seen.Add(x.Current())) faces.push_back(x.Current());
        for (TopoDS_Iterator it(out_.shape); it.More(); it.Next()) {
            const TopoDS_Shape& s = it.Value();
            if (s.ShapeType() == TopAbs_SOLID) {
                for (TopoDS_Iterator in(s); in.More(); in.Next())
                    if (in.Value().ShapeType() != TopAbs_SHELL) rest.push_back(in.Value());
            } else if (s.ShapeType() != TopAbs_FACE) {
                rest.push_back(s);
            }
        }
        // Items [b, e) of faces, then the rest with the first run.
        auto compound = [&](std::size_t b, std::size_t e) {
            BRep_Builder make;
            TopoDS_Compound c;
            make.MakeCompound(c);
            for (std::size_t i = b; i < e; ++i) make.Add(c, faces[i]);
            if (b == 0)
                for (const TopoDS_Shape& r : rest) make.Add(c, r);
            return c;
        };
        std::atomic<bool> passed{true};
        constexpr uint64_t c_workPerFace = 1000;  // a face's analysis against a loop item
        qnbase::parallelFor(faces.size(), faces.size() * c_workPerFace, [&](uint64_t b, uint64_t e) {
            try {
                OCC_CATCH_SIGNALS
                if (!BRepCheck_Analyzer(compound(b, e)).IsValid()) passed = false;
            } catch (...) {
                passed = false;
            }
        });
        if (faces.empty() && !BRepCheck_Analyzer(compound(0, 0)).IsValid()) return false;
        if (!passed && !BRepCheck_Analyzer(compound(0, faces.size())).IsValid()) return false;
        auto fine = [](const BRepCheck_ListOfStatus& list) { return list.IsEmpty() || list.First() == BRepCheck_NoError; };
        for (TopoDS_Iterator it(out_.shape); it.More(); it.Next()) {
            if (it.Value().ShapeType() != TopAbs_SOLID) continue;
            const TopoDS_Solid& solid = TopoDS::Solid(it.Value());
            const Handle(BRepCheck_Solid) own = new BRepCheck_Solid(solid);
            if (!fine(own->Status())) return false;
            std::vector<Handle(BRepCheck_Shell)> shells;
            for (TopExp_Explorer x(solid, TopAbs_SHELL); x.More(); x.Next()) {
                shells.push_back(new BRepCheck_Shell(TopoDS::Shell(x.Current())));
                try {
                    OCC_CATCH_SIGNALS
                    shells.back()->InContext(solid);
                } catch (const Standard_Failure&) {
                    return false;
                }
                if (!fine(shells.back()->Status())) return false;
            }
            // As the analyzer reads them: every status of each shell within the solid, up to
            // the first shell without one.
            for (const Handle(BRepCheck_Shell)& r : shells) {
                r->InitContextIterator();
                while (r->MoreShapeInContext() && !r->ContextualShape().IsSame(solid)) r->NextShapeInContext();
                if (!r->MoreShapeInContext()) break;
                for (BRepCheck_ListOfStatus::Iterator st(r->StatusOnShape()); st.More(); st.Next())
                    if (st.Value() != BRepCheck_NoError) return false;
            }
        }
        return true;
    }

    static std::string statuses(const BRepCheck_Analyzer& analyzer, const TopoDS_Face& face) {
        return refusedChecks(analyzer, face);
    }

    const Part3Table& t_;
    double tol_;
    double scale_;
    double eps2d_ = 1e-7;
    BRep_Builder builder_;
    TableShape out_;
    std::vector<TopoDS_Face> placed_;
};

}  // namespace

TableShape tableToShape(const Part3Table& table, double scale) {
    return guarded(QN_HERE, "Internal_error_geometry_decomposition",
                   [&] { return Converter(table, scale).run(); });
}

namespace {

// Where a sub-shape comes from: its input and the input entity.
struct Origin {
    int input = -1;
    int entity = -1;
    int place = 0;
    bool merged = false;  // the image of more than one input entity
    bool operator<(const Origin& o) const {
        if (input != o.input) return input < o.input;
        return entity != o.entity ? entity < o.entity : place < o.place;
    }
};

// A manifold of the same class as c over [t0, t1] (moved so that it starts there when a full
// circle's range would not hold the interval); shift is what the interval moves by. Null for a
// class without bounds of its own to widen.
struct CurveOver {
    std::shared_ptr<GeomCurve3> curve;
    double shift = 0.0;
};

CurveOver sameCurveOver(const std::shared_ptr<GeomCurve3>& c, double t0, double t1) {
    qnvec::Vector<double> n;
    if (auto* line = dynamic_cast<const TavrelLine3*>(c.get())) {
        line->getDefiningNumbers(n);
        return {std::make_shared<TavrelLine3>(at(n, 0), at(n, 3), t0, t1), 0.0};
    }
    if (auto* circle = dynamic_cast<const TavrelCircle3*>(c.get())) {
        circle->getDefiningNumbers(n);
        if (t1 - t0 < 2 * M_PI * (1 - 1e-12) && n[12] == 0.0)
            return {std::make_shared<TavrelCircle3>(at(n, 0), at(n, 3), at(n, 6), n[9], t0, t1), 0.0};
        const TavrelCircle3 full(at(n, 0), at(n, 3), at(n, 6), n[9]);
        return {full.startingAt(t0), -t0};
    }
    return {};
}

// A surface of the same class as s over the box: planes, and cylinders along their axis (a full
// one keeps its angle range). Null otherwise.
std::shared_ptr<GeomSurf> sameSurfaceOver(const GeomSurf& s, const std::array<double, 4>& box) {
    qnvec::Vector<double> n;
    if (auto* plane = dynamic_cast<const TavrelPlane*>(&s)) {
        plane->getDefiningNumbers(n);
        return std::make_shared<TavrelPlane>(at(n, 0), at(n, 3), at(n, 6), box[0], box[1], box[2], box[3]);
    }
    if (auto* cyl = dynamic_cast<const TavrelCylinder*>(&s)) {
        cyl->getDefiningNumbers(n);
        const bool alongV = n[17] != 0.0, full = n[18] != 0.0;
        const std::size_t a = alongV ? 0 : 2, h = alongV ? 2 : 0;
        double a0 = box[a], a1 = box[a + 1];
        if (full) {
            if (a0 < -1e-12 || a1 > 2 * M_PI + 1e-12) return nullptr;
            a0 = 0.0, a1 = 2 * M_PI;
        } else if (a1 - a0 >= 2 * M_PI) {
            return nullptr;
        }
        return std::make_shared<TavrelCylinder>(at(n, 0), at(n, 3), at(n, 6), at(n, 9), n[12], a0, a1, box[h], box[h + 1], alongV);
    }
    return nullptr;
}

// Whether [lo, hi] lies within the range of direction d of m, within eps; clamps it there.
bool withinRange(const GeomMfd& m, int d, double& lo, double& hi, double eps) {
    const double a = m.getParMin(d), b = m.getParMax(d);
    if (lo < a - eps * (1 + std::abs(a)) || hi > b + eps * (1 + std::abs(b))) return false;
    lo = std::max(lo, a);
    hi = std::min(hi, b);
    return true;
}

class BackConverter {
public:
    BackConverter(const TopoDS_Shape& shape, const std::vector<ShapeInput>& inputs, int type, double gtol, double scale)
        : shape_(shape), inputs_(inputs), scale_(scale) {
        t_.type = type;
        t_.gtol = gtol;
    }

    Part3Table run(std::array<std::vector<std::pair<int, int>>, 3>* origins, std::vector<EntityHistory>* history,
                   std::array<std::vector<TopoDS_Shape>, 3>* shapes) {
        collectImages();
        collectEntities();
        number(TopAbs_VERTEX, vertices_, vertexIndex_);
        number(TopAbs_EDGE, edges_, edgeIndex_);
        number(TopAbs_FACE, faces_, faceIndex_);
        for (std::size_t v = 0; v < vertices_.size(); ++v) makeVertex(v);
        for (std::size_t e = 0; e < edges_.size(); ++e) makeEdge(e);
        for (std::size_t f = 0; f < faces_.size(); ++f) makeFace(f);
        label();
        placeFree();
        checkTable(t_);
        if (history) makeHistory(*history);
        if (origins) {
            const std::vector<std::pair<TopoDS_Shape, Origin>>* lists[3] = {&vertices_, &edges_, &faces_};
            for (int d = 0; d < 3; ++d) {
                (*origins)[static_cast<std::size_t>(d)].clear();
                for (const auto& [s, o] : *lists[d]) (*origins)[static_cast<std::size_t>(d)].emplace_back(o.input, o.entity);
            }
        }
        if (shapes) {
            const std::vector<std::pair<TopoDS_Shape, Origin>>* lists[3] = {&vertices_, &edges_, &faces_};
            for (int d = 0; d < 3; ++d) {
                (*shapes)[static_cast<std::size_t>(d)].clear();
                for (const auto& entry : *lists[d]) (*shapes)[static_cast<std::size_t>(d)].push_back(entry.first);
            }
        }
        return std::move(t_);
    }

private:
    // The first origin of every image, and whether it has more than one.
    void collectImages() {
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            const ShapeInput& in = inputs_[i];
            if (!in.images) continue;
            auto add = [&](const TopoDS_Shape& s, int entity) {
                const std::vector<TopoDS_Shape> images = in.images(s);
                for (std::size_t k = 0; k < images.size(); ++k) {
                    const Origin o{static_cast<int>(i), entity, static_cast<int>(k), false};
                    if (Origin* known = imageOrigin_.ChangeSeek(images[k])) {
                        known->merged = true;
                        continue;
                    }
                    imageOrigin_.Bind(images[k], o);
                }
            };
            for (std::size_t v = 0; v < in.shape->vertices.size(); ++v) add(in.shape->vertices[v], static_cast<int>(v));
            for (std::size_t e = 0; e < in.shape->edges.size(); ++e) add(in.shape->edges[e], static_cast<int>(e));
            for (std::size_t f = 0; f < in.shape->faces.size(); ++f) add(in.shape->faces[f], static_cast<int>(f));
        }
    }

    // The input entities behind the inputs' own sub-shapes (the first input holding one) and
    // the vertices made for closed edges, in one map each.
    void collectEntities() {
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            for (TopTools_DataMapOfShapeInteger::Iterator it(inputs_[i].shape->entityOf); it.More(); it.Next())
                if (!entityOrigin_.IsBound(it.Key())) entityOrigin_.Bind(it.Key(), {static_cast<int>(i), it.Value()});
            for (TopTools_MapOfShape::Iterator it(inputs_[i].shape->madeVertices); it.More(); it.Next()) madeVertices_.Add(it.Value());
        }
    }

    Origin originOf(const TopoDS_Shape& s) const {
        if (const Origin* o = imageOrigin_.Seek(s)) return *o;
        if (const Origin* o = entityOrigin_.Seek(s)) return *o;
        return {};
    }

    // The sub-shapes of one kind, those of an input first by (input, entity), then new ones in
    // TopExp::MapShapes order; degenerated edges and the vertices made for closed edges dropped.
    void number(TopAbs_ShapeEnum kind, std::vector<std::pair<TopoDS_Shape, Origin>>& out,
                TopTools_DataMapOfShapeInteger& index) const {
        TopTools_IndexedMapOfShape all;
        TopExp::MapShapes(shape_, kind, all);
        std::vector<std::pair<TopoDS_Shape, Origin>> known, fresh;
        for (int i = 1; i <= all.Extent(); ++i) {
            const TopoDS_Shape& s = all(i);
            if (kind == TopAbs_EDGE && BRep_Tool::Degenerated(TopoDS::Edge(s))) continue;
            if (kind == TopAbs_VERTEX && madeVertices_.Contains(s)) continue;
            const Origin o = originOf(s);
            (o.input >= 0 ? known : fresh).emplace_back(s.Oriented(TopAbs_FORWARD), o);
        }
        std::stable_sort(known.begin(), known.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        out = std::move(known);
        out.insert(out.end(), fresh.begin(), fresh.end());
        for (std::size_t k = 0; k < out.size(); ++k) index.Bind(out[k].first, static_cast<int>(k));
    }

    [[noreturn]] static void unsupported(const char* what, std::size_t k) {
        QN_THROW("Unsupported_operation_on_this_type_of_object", what, static_cast<int>(k), "No input entity behind it");
    }

    // A tolerance past the one the conversion gave (at least gtol x scale) becomes a relative
    // one; the input's own is kept otherwise.
    double relTolOf(double tol, double given, double own) const {
        if (tol <= std::max(given, t_.gtol * scale_) * (1 + 1e-9)) return own;
        return tol / scale_;
    }

    void makeVertex(std::size_t k) {
        const auto& [s, o] = vertices_[k];
        const TopoDS_Vertex v = TopoDS::Vertex(s);
        Part3Table::Vertex row;
        row.point = ours(BRep_Tool::Pnt(v).XYZ());
        if (o.input < 0) {
            row.relTol = relTolOf(BRep_Tool::Tolerance(v), Precision::Confusion(), Part3Table::none);
            t_.vertices.push_back(row);
            return;
        }
        const ShapeInput& in = inputs_[static_cast<std::size_t>(o.input)];
        const std::size_t vi = static_cast<std::size_t>(o.entity);
        row.relTol = relTolOf(BRep_Tool::Tolerance(v), in.shape->vertexTol[vi], in.table->vertices[vi].relTol);
        t_.vertices.push_back(row);
    }

    void makeEdge(std::size_t k) {
        const auto& [s, o] = edges_[k];
        const TopoDS_Edge e = TopoDS::Edge(s);
        double a, b;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
        TopoDS_Vertex first, last;
        TopExp::Vertices(e, first, last);
        auto indexOf = [&](const TopoDS_Vertex& v) { return vertexIndex_.IsBound(v) ? vertexIndex_.Find(v) : -1; };
        double f0, l0;
        const bool kept = o.input >= 0 && !o.merged &&
                          c == BRep_Tool::Curve(inputs_[static_cast<std::size_t>(o.input)].shape->edges[static_cast<std::size_t>(o.entity)], f0, l0);
        // Merged, or on another curve: on the input's manifold when the edge lies on it.
        if (o.input >= 0 && !kept && onInputCurve(e, o, first, last, false)) return;
        if (!kept) {
            // A new manifold over the edge's extent: lines and circles.
            Part3Table::Edge row;
            row.t0 = a;
            row.t1 = b;
            // Fillets and chamfers bound their faces by trimmed lines and circles: the trimmed
            // curve's parameter is its basis's.
            if (c.IsNull()) unsupported("Edge", k);
            Handle(Geom_Curve) basis = c;
            while (const Handle(Geom_TrimmedCurve) trimmed = Handle(Geom_TrimmedCurve)::DownCast(basis))
                basis = trimmed->BasisCurve();
            if (const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(basis); !line.IsNull()) {
                const gp_Ax1& ax = line->Position();
                row.curve = std::make_shared<TavrelLine3>(ours(ax.Location().XYZ()), ours(ax.Direction().XYZ()), a, b);
            } else if (const Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(basis); !circle.IsNull()) {
                const gp_Ax2& ax = circle->Position();
                const DVec3 x = ours(ax.XDirection().XYZ()), y = ours(ax.YDirection().XYZ());
                if (std::abs(b - a - 2 * M_PI) < 1e-12) {
                    // The full circle from the edge's start: our parameter is Open CASCADE's - a.
                    const double ca = std::cos(a), sa = std::sin(a);
                    row.curve = std::make_shared<TavrelCircle3>(ours(ax.Location().XYZ()), x * ca + y * sa, y * ca - x * sa,
                                                                circle->Radius());
                    row.t0 = 0.0;
                    row.t1 = 2 * M_PI;
                } else {
                    row.curve = std::make_shared<TavrelCircle3>(ours(ax.Location().XYZ()), x, y, circle->Radius(), a, b);
                }
            } else if (!(row.curve = wrapCurve(c, a, b, row.t0, row.t1))) {
                unsupported("Edge", k);
            }
            row.start = indexOf(first);
            row.end = indexOf(last);
            row.relTol = relTolOf(BRep_Tool::Tolerance(e), Precision::Confusion(), Part3Table::none);
            t_.edges.push_back(row);
            turn_.push_back(1);
            return;
        }
        const ShapeInput& in = inputs_[static_cast<std::size_t>(o.input)];
        const Part3Table::Edge& from = in.table->edges[static_cast<std::size_t>(o.entity)];
        Part3Table::Edge row;
        row.relTol = relTolOf(BRep_Tool::Tolerance(e), in.shape->edgeTol[static_cast<std::size_t>(o.entity)], from.relTol);
        if (from.curve) {
            row.curve = from.curve;
            row.sense = from.sense;
            const double cs = in.shape->curveScale[static_cast<std::size_t>(o.entity)];
            row.t0 = a / cs;
            row.t1 = b / cs;
            // Grown past the manifold's bounds: a new one of its class over the edge.
            if (!withinRange(*row.curve, 0, row.t0, row.t1, paramEps())) {
                if (onInputCurve(e, o, first, last, true)) return;
                unsupported("Edge", k);
            }
            row.start = indexOf(row.sense > 0 ? first : last);
            row.end = indexOf(row.sense > 0 ? last : first);
        } else {
            // A polyline: the poles of its degree-1 B-spline.
            const Handle(Geom_BSplineCurve) spline = Handle(Geom_BSplineCurve)::DownCast(c);
            for (int i = 1; i <= spline->NbPoles(); ++i) row.points.push_back(ours(spline->Pole(i).XYZ()));
            row.start = indexOf(first);
            row.end = indexOf(last);
        }
        t_.edges.push_back(row);
        // Built along its curve's parameter: the row runs as the edge where its sense is +1.
        turn_.push_back(row.curve ? row.sense : 1);
    }

    // The relative slack of parameter bounds.
    double paramEps() const { return 1e-9 + t_.gtol * scale_; }

    // Our parameter of p on c (the nearest point, bounds ignored) and its distance.
    double onCurve(const GeomCurve3& c, const gp_Pnt& p, double& dist) const {
        double t = 0.0;
        const DVec3 q = ours(p.XYZ());
        const double tol = 1e-3 * t_.gtol * scale_;
        c.curveProject(q, t, dist, tol, std::numeric_limits<double>::infinity(), false, false);
        if (dist > t_.gtol * scale_) {
            double other = 0.0, d2 = 0.0;
            c.curveProject(q, other, d2, tol, std::numeric_limits<double>::infinity(), false, true);
            if (d2 < dist) t = other, dist = d2;
        }
        return t;
    }

    // The interval on c of the edge by projection of its ends and middle (a quarter point decides
    // the direction round a closed edge on a periodic curve), sense +1 where the Open CASCADE
    // edge runs with our parameter; false when the edge does not lie on c within tol.
    bool intervalOn(const GeomCurve3& c, const TopoDS_Edge& e, double tol, double& t0, double& t1, int& sense) const {
        double a, b;
        const Handle(Geom_Curve) g = BRep_Tool::Curve(e, a, b);
        const gp_Pnt pa = g->Value(a), pb = g->Value(b);
        double d[3];
        double ta = onCurve(c, pa, d[0]), tb = onCurve(c, pb, d[1]);
        const bool closed = pa.Distance(pb) <= tol;
        double tm = onCurve(c, g->Value(closed ? a + (b - a) / 4 : (a + b) / 2), d[2]);
        for (double x : d)
            if (!(x <= tol)) return false;
        if (c.isPeriodic(0)) {
            const double period = c.getPeriod(0), lo = c.getParMin(0);
            auto up = [&](double from, double to) { return to - from - period * std::floor((to - from) / period); };
            ta -= period * std::floor((ta - lo + 1e-9 * period) / period);
            if (closed) {
                sense = up(ta, tm) < period / 2 ? 1 : -1;
                t0 = ta, t1 = ta + period;
                return true;
            }
            sense = up(ta, tm) < up(ta, tb) ? 1 : -1;
            if (sense > 0) t0 = ta, t1 = ta + up(ta, tb);
            else t0 = ta - up(tb, ta), t1 = ta;
            return t1 > t0;
        }
        sense = ta <= tb ? 1 : -1;
        t0 = std::min(ta, tb), t1 = std::max(ta, tb);
        return t1 > t0 && (tm - t0) * (t1 - tm) >= -tol;
    }

    // An edge merged from several input entities, on another curve than its input's, or grown
    // past its manifold's bounds, on the first input entity's manifold: the interval and sense by
    // projection, a new manifold of its class over the edge where merged or grown (a curve of a
    // class without such is kept where the edge lies within its bounds). False when the edge
    // does not lie on it.
    bool onInputCurve(const TopoDS_Edge& e, const Origin& o, const TopoDS_Vertex& first, const TopoDS_Vertex& last,
                      bool grown) {
        const ShapeInput& in = inputs_[static_cast<std::size_t>(o.input)];
        const Part3Table::Edge& from = in.table->edges[static_cast<std::size_t>(o.entity)];
        if (!from.curve) return false;
        const double tol = 2 * std::max(BRep_Tool::Tolerance(e), t_.gtol * scale_);
        Part3Table::Edge row;
        if (!intervalOn(*from.curve, e, tol, row.t0, row.t1, row.sense)) return false;
        row.curve = from.curve;
        if (grown || o.merged || !withinRange(*row.curve, 0, row.t0, row.t1, paramEps())) {
            const CurveOver made = sameCurveOver(from.curve, row.t0, row.t1);
            if (!made.curve) {
                if (grown || !withinRange(*row.curve, 0, row.t0, row.t1, paramEps())) return false;
            } else {
                row.curve = made.curve;
                row.t0 += made.shift;
                row.t1 += made.shift;
            }
        }
        // The row runs as the edge: its first vertex lies at t0 where the sense is +1, at t1 where
        // it is -1, which is where a row of that sense starts.
        auto indexOf = [&](const TopoDS_Vertex& v) { return vertexIndex_.IsBound(v) ? vertexIndex_.Find(v) : -1; };
        row.start = indexOf(first);
        row.end = indexOf(last);
        row.relTol = relTolOf(BRep_Tool::Tolerance(e), in.shape->edgeTol[static_cast<std::size_t>(o.entity)], from.relTol);
        t_.edges.push_back(row);
        turn_.push_back(1);
        return true;
    }

    void makeFace(std::size_t k) {
        const auto& [s, o] = faces_[k];
        const TopoDS_Face face = TopoDS::Face(s);
        const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
        const ParamMap identity;
        const ParamMap* mapping = &identity;
        int normalSign = 1;
        Part3Table::Face row;
        const std::array<double, 4>* fromBox = nullptr;
        bool projected = false;  // box and vertex parameters by projection onto row.surface
        if (o.input >= 0 && !o.merged &&
            surface == BRep_Tool::Surface(inputs_[static_cast<std::size_t>(o.input)].shape->faces[static_cast<std::size_t>(o.entity)])) {
            const ShapeInput& in = inputs_[static_cast<std::size_t>(o.input)];
            const std::size_t fi = static_cast<std::size_t>(o.entity);
            mapping = &in.shape->paramMap[fi];
            normalSign = in.shape->normalSign[fi];
            row.surface = in.table->faces[fi].surface;
            row.sense = in.table->faces[fi].sense;
            fromBox = &in.table->faces[fi].parBox;
        } else if (o.input >= 0 && onInputSurface(face, o, row, normalSign, false)) {
            projected = true;
        } else if (onNewAnalyticSurface(face, surface, row, normalSign)) {
            projected = true;
        } else {
            // A merged or new face: a new manifold over its extent, normal Su x Sv.
            Handle(Geom_Surface) basis = surface;
            while (const Handle(Geom_RectangularTrimmedSurface) trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis))
                basis = trimmed->BasisSurface();
            const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(basis);
            double u0, u1, v0, v1;
            BRepTools::UVBounds(face, u0, u1, v0, v1);
            if (!plane.IsNull()) {
                const gp_Ax3& ax = plane->Position();
                row.surface = std::make_shared<TavrelPlane>(ours(ax.Location().XYZ()), ours(ax.XDirection().XYZ()),
                                                            ours(ax.YDirection().XYZ()), u0, u1, v0, v1);
                row.sense = 1;
            } else if (const std::shared_ptr<TavrelOcctSurf> wrapped = wrapSurface(surface, u0, u1, v0, v1); !wrapped) {
                unsupported("Face", k);
            } else if (!wrapped->reparametrized()) {
                row.surface = wrapped;
                row.sense = 1;
            } else if (onOtherParameters(face, wrapped, row, normalSign)) {
                projected = true;
            } else {
                unsupported("Face", k);
            }
        }
        const ParamMap& pm = *mapping;
        // Incidences in wire order; an edge used both ways has value 2, as has an edge inside
        // the face (INTERNAL, a slit the general fuse leaves where an intersection ends inside).
        std::map<int, int> valueOf;
        std::vector<int> order;
        std::vector<int> vertexOrder;
        for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next())
            for (TopExp_Explorer x(w.Current(), TopAbs_EDGE); x.More(); x.Next()) {
                const TopoDS_Edge& e = TopoDS::Edge(x.Current());
                if (BRep_Tool::Degenerated(e)) continue;
                const int ei = edgeIndex_.Find(e);
                const TopAbs_Orientation oe = x.Current().Orientation();
                const bool inside = oe == TopAbs_INTERNAL || oe == TopAbs_EXTERNAL;
                const int o1 = oe == TopAbs_FORWARD ? 1 : -1;
                const int value = inside ? 2 : o1 * turn_[static_cast<std::size_t>(ei)] * row.sense * normalSign;
                const auto [it, fresh] = valueOf.emplace(ei, value);
                if (fresh) order.push_back(ei);
                else if (it->second != value) it->second = 2;
                // The first vertex of each use; both of an edge inside, which is used once.
                TopoDS_Vertex v1, v2;
                TopExp::Vertices(e, v1, v2, !inside);
                if (vertexIndex_.IsBound(v1)) vertexOrder.push_back(vertexIndex_.Find(v1));
                if (inside && vertexIndex_.IsBound(v2)) vertexOrder.push_back(vertexIndex_.Find(v2));
            }
        for (int ei : order) row.edges.emplace_back(ei, valueOf[ei]);
        // The box: Open CASCADE's bounds of the pcurves, in our parameters.
        if (!projected && pm.polarK > 0) {
            row.parBox = polarBox(face, pm, fromBox ? (*fromBox)[0] : 0.0);
        } else if (!projected) {
            double u0, u1, v0, v1;
            BRepTools::UVBounds(face, u0, u1, v0, v1);
            const gp_Pnt2d lo = pm.unmap(gp_Pnt2d(u0, v0)), hi = pm.unmap(gp_Pnt2d(u1, v1));
            row.parBox = {std::min(lo.X(), hi.X()), std::max(lo.X(), hi.X()), std::min(lo.Y(), hi.Y()), std::max(lo.Y(), hi.Y())};
        }
        // Past its manifold's bounds: the hull of the pcurves can reach past the face (the poles of
        // a rational pcurve), so the box by projection decides; the manifold is kept where that box
        // lies within its bounds, a new one of its class over the face is made where it has grown.
        if (fromBox && (!withinRange(*row.surface, 0, row.parBox[0], row.parBox[1], paramEps()) ||
                        !withinRange(*row.surface, 1, row.parBox[2], row.parBox[3], paramEps()))) {
            if (!onInputSurface(face, o, row, normalSign, false)) unsupported("Face", k);
            projected = true;
        }
        for (TopoDS_Iterator it(face); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_VERTEX) {
                const int vi = vertexIndex_.Find(it.Value());
                vertexOrder.push_back(vi);
                std::vector<int>& in = t_.vertices[static_cast<std::size_t>(vi)].faces;
                in.insert(std::lower_bound(in.begin(), in.end(), static_cast<int>(k)), static_cast<int>(k));
            }
        std::vector<bool> done(t_.vertices.size(), false);
        for (int vi : vertexOrder) {
            if (done[static_cast<std::size_t>(vi)]) continue;
            done[static_cast<std::size_t>(vi)] = true;
            const TopoDS_Vertex& v = TopoDS::Vertex(vertices_[static_cast<std::size_t>(vi)].first);
            Part3Table::VertexParam p{vi, 0.0, 0.0};
            if (projected) {
                const qnvec::DVec2 uv = inBox(*row.surface, row.parBox, onSurface(*row.surface, BRep_Tool::Pnt(v)));
                p.u = uv.x, p.v = uv.y;
            } else {
                const gp_Pnt2d uv = pm.unmap(BRep_Tool::Parameters(v, face), row.parBox[0]);
                p.u = uv.X(), p.v = uv.Y();
            }
            snap(*row.surface, row.parBox, p);
            row.vertexParams.push_back(p);
        }
        placed_.push_back(row.sense * normalSign);
        t_.faces.push_back(std::move(row));
    }

    // Our parameters of p on s (the nearest point, bounds ignored) and its distance. With near,
    // the parameters of a point close by, Newton starts there first.
    qnvec::DVec2 onSurface(const GeomSurf& s, const gp_Pnt& p, double* dist = nullptr,
                           const qnvec::DVec2* near = nullptr) const {
        qnvec::DVec2 uv;
        double d = std::numeric_limits<double>::infinity();
        const DVec3 q = ours(p.XYZ());
        if (dynamic_cast<const TavrelPlane*>(&s)) return parbox::planeFoot(s, q, dist);
        const double tol = 1e-3 * t_.gtol * scale_;
        if (near && (dynamic_cast<const TavrelCylinder*>(&s) || dynamic_cast<const TavrelTorus*>(&s) ||
                     dynamic_cast<const TavrelSphere*>(&s) || dynamic_cast<const TavrelCone*>(&s))) {
            // The closed-form foot within the surface's range, in the period of the neighbour's.
            s.surfProject(q, uv, d, tol, std::numeric_limits<double>::infinity(), true, false);
            if (d <= t_.gtol * scale_) {
                for (int dir = 0; dir < 2; ++dir)
                    if (s.isPeriodic(dir)) {
                        const double period = s.getPeriod(dir);
                        uv[dir] += period * std::round(((*near)[dir] - uv[dir]) / period);
                    }
                if (dist) *dist = d;
                return uv;
            }
            d = std::numeric_limits<double>::infinity();
        }
        if (near) s.surfChainProject(1, &q, &uv, &d, *near, tol, std::numeric_limits<double>::infinity(), 0);
        if (!(d <= t_.gtol * scale_)) s.surfProject(q, uv, d, tol, std::numeric_limits<double>::infinity(), false, false);
        // Newton from the start guesses can end away from the nearest point (a cylinder's point
        // opposite a guess): then from a ring of starts over the parameter range.
        for (int i = 0; i < 16 && d > t_.gtol * scale_; ++i) {
            auto within = [&](int dir, double f) {
                const double lo = s.getParMin(dir), hi = s.getParMax(dir);
                return std::isfinite(lo) && std::isfinite(hi) ? lo + (hi - lo) * f : f;
            };
            const qnvec::DVec2 start(within(0, (i % 8 + 0.5) / 8), within(1, (i / 8 + 0.5) / 2));
            qnvec::DVec2 other;
            double d2 = std::numeric_limits<double>::infinity();
            s.surfChainProject(1, &q, &other, &d2, start, tol, std::numeric_limits<double>::infinity(), 0);
            if (d2 < d) uv = other, d = d2;
        }
        if (dist) *dist = d;
        return uv;
    }

    // The box rules of every table the kernel builds (parboxrule.h).
    static qnvec::DVec2 inBox(const GeomSurf& s, const std::array<double, 4>& box, qnvec::DVec2 uv) {
        return parbox::inBox(s, box, uv);
    }

    // The box of a face on s from samples of its boundary projected onto s (on a curved edge, each
    // extreme between samples found along the curve): each periodic
    // direction joined across the period at the widest gap between the samples, or the whole
    // period when a seam of the face runs along the other direction; the free parameter of
    // samples on a collapsed side left out. False when a sample lies farther than tol from s, or
    // than twice its edge's tolerance where that is larger (an edge that the fuzzy fuse merged
    // lies within its tolerance of the faces it bounds).
    bool boxOn(const GeomSurf& s, const TopoDS_Face& face, double tol, std::array<double, 4>& box) const {
        constexpr int samples = 8;
        std::array<std::vector<double>, 2> values;
        std::array<bool, 2> full = {false, false};
        for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
            const TopoDS_Edge& e = TopoDS::Edge(x.Current());
            if (BRep_Tool::Degenerated(e)) continue;
            double a, b;
            const Handle(Geom_Curve) g = BRep_Tool::Curve(e, a, b);
            if (g.IsNull()) continue;
            const double edgeTol = std::max(tol, 2 * BRep_Tool::Tolerance(e));
            std::vector<qnvec::DVec2> along;
            std::vector<std::array<bool, 2>> free;  // per sample, whether each parameter counts there
            for (int i = 0; i <= samples; ++i) {
                double dist = 0.0;
                // Each sample from its neighbour's parameters.
                const qnvec::DVec2 uv =
                    onSurface(s, g->Value(a + (b - a) * i / samples), &dist, along.empty() ? nullptr : &along.back());
                if (!(dist <= edgeTol)) return false;
                free.push_back(parbox::freeAt(s, uv));
                if (free.back()[0]) values[0].push_back(uv.x);
                if (free.back()[1]) values[1].push_back(uv.y);
                along.push_back(uv);
            }
            if (g->DynamicType() != STANDARD_TYPE(Geom_Line))
                parbox::refineTurns(along, free, a, b, [&](double t, std::size_t i) {
                    return onSurface(s, g->Value(t), nullptr, &along[i]);
                }, values);
            if (!BRep_Tool::IsClosed(e, face)) continue;
            parbox::noteSeam(s, along, full);
        }
        return parbox::fromSamples(s, values, full, box);
    }

    // A face merged from several input faces, on another surface than its input's, or grown past
    // its manifold's bounds, on the first input face's manifold: the box by projection, a new
    // manifold of its class over the face where merged or grown (a surface of a class without
    // such is kept where the face lies within its bounds), the normal sign from the geometry.
    // False when the face does not lie on it.
    bool onInputSurface(const TopoDS_Face& face, const Origin& o, Part3Table::Face& row, int& normalSign, bool grown) const {
        const ShapeInput& in = inputs_[static_cast<std::size_t>(o.input)];
        const Part3Table::Face& from = in.table->faces[static_cast<std::size_t>(o.entity)];
        if (!std::dynamic_pointer_cast<KernelSurf>(from.surface)) return false;
        const double tol = 2 * std::max(BRep_Tool::Tolerance(face), t_.gtol * scale_);
        std::array<double, 4> box;
        if (!boxOn(*from.surface, face, 2 * tol, box)) return false;
        std::shared_ptr<GeomSurf> surface = from.surface;
        const bool within = withinRange(*surface, 0, box[0], box[1], paramEps()) && withinRange(*surface, 1, box[2], box[3], paramEps());
        if (grown || o.merged || !within) {
            surface = sameSurfaceOver(*from.surface, box);
            if (!surface) {
                if (grown || !within) return false;
                surface = from.surface;
            }
        }
        const int sign = normalSignOn(face, *surface);
        if (sign == 0) return false;
        row.surface = surface;
        row.sense = from.sense;
        row.parBox = box;
        normalSign = sign;
        return true;
    }

    // The box of a face on a polar plane from samples of its boundary: radii over their range,
    // angles (away from the centre) joined across the period at their widest gap; a boundary
    // that goes all the way round starts at the angle given.
    static std::array<double, 4> polarBox(const TopoDS_Face& face, const ParamMap& pm, double fullStart) {
        std::vector<double> angles;
        double r0 = std::numeric_limits<double>::infinity(), r1 = -r0;
        for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
            const TopoDS_Edge& e = TopoDS::Edge(x.Current());
            double f, l;
            const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, face, f, l);
            if (pc.IsNull()) continue;
            for (int i = 0; i <= 16; ++i) {
                const gp_Pnt2d uv = pm.unmap(pc->Value(f + (l - f) * i / 16));
                r0 = std::min(r0, uv.Y());
                r1 = std::max(r1, uv.Y());
                if (uv.Y() > 1e-12) angles.push_back(uv.X());
            }
        }
        std::sort(angles.begin(), angles.end());
        if (angles.empty()) return {fullStart, fullStart, r0, r1};
        double gap = angles.front() + 2 * M_PI - angles.back(), lo = angles.front();
        for (std::size_t i = 1; i < angles.size(); ++i)
            if (angles[i] - angles[i - 1] > gap) gap = angles[i] - angles[i - 1], lo = angles[i];
        if (gap < 0.3) return {fullStart, fullStart + 2 * M_PI, r0, r1};
        return {lo, lo + 2 * M_PI - gap, r0, r1};
    }

    static void snap(const GeomSurf& s, const std::array<double, 4>& box, Part3Table::VertexParam& p) {
        parbox::snap(s, box, p);
    }

    // The frame of an Open CASCADE cylinder, sphere, cone or torus in the stand-in's terms: its
    // class, origin (a cone's apex), axes and radii (a cone's half angle).
    struct AnalyticFrame {
        enum Kind { none, cylinder, sphere, cone, torus } kind = none;
        DVec3 origin, e1, e2, axis;
        double a = 0.0, b = 0.0;
    };

    // The stand-in's class in the frame of an Open CASCADE cylinder, sphere, cone or torus, with
    // Open CASCADE's angle u. A cone runs from its apex along the generators of the nappe that
    // holds the middle of [v0, v1] (Open CASCADE's v of the face), its axis towards that nappe,
    // so that the face lies at distances >= 0. none for another kind, and for a torus the
    // stand-in cannot hold (R <= r).
    static AnalyticFrame analyticFrameOf(const Handle(Geom_Surface)& surface, double v0, double v1) {
        Handle(Geom_Surface) basis = surface;
        while (const Handle(Geom_RectangularTrimmedSurface) trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis))
            basis = trimmed->BasisSurface();
        AnalyticFrame f;
        auto take = [&](const gp_Ax3& ax) {
            f.origin = ours(ax.Location().XYZ());
            f.e1 = ours(ax.XDirection().XYZ());
            f.e2 = ours(ax.YDirection().XYZ());
            f.axis = ours(ax.Direction().XYZ());
        };
        if (const Handle(Geom_CylindricalSurface) c = Handle(Geom_CylindricalSurface)::DownCast(basis); !c.IsNull()) {
            take(c->Position());
            f.kind = AnalyticFrame::cylinder, f.a = c->Radius();
        } else if (const Handle(Geom_SphericalSurface) s = Handle(Geom_SphericalSurface)::DownCast(basis); !s.IsNull()) {
            take(s->Position());
            f.kind = AnalyticFrame::sphere, f.a = s->Radius();
        } else if (const Handle(Geom_ToroidalSurface) t = Handle(Geom_ToroidalSurface)::DownCast(basis); !t.IsNull()) {
            if (!(t->MajorRadius() > t->MinorRadius())) return f;
            take(t->Position());
            f.kind = AnalyticFrame::torus, f.a = t->MajorRadius(), f.b = t->MinorRadius();
        } else if (const Handle(Geom_ConicalSurface) k = Handle(Geom_ConicalSurface)::DownCast(basis); !k.IsNull()) {
            // Open CASCADE's point: O + (R + v sin a)(cos u X + sin u Y) + v cos a Z, the apex at
            // v* = -R / sin a; with w = |v - v*| it is apex + w (|sin a| s (cos u X + sin u Y) +
            // cos a n Z), n the side of v* the face lies on and s = n sign(a).
            take(k->Position());
            const double angle = k->SemiAngle(), apexAt = -k->RefRadius() / std::sin(angle);
            const double n = (v0 + v1) / 2 >= apexAt ? 1.0 : -1.0, s = angle > 0 ? n : -n;
            f.kind = AnalyticFrame::cone;
            f.origin = ours(k->Apex().XYZ());
            f.e1 = f.e1 * s, f.e2 = f.e2 * s, f.axis = f.axis * n;
            f.a = std::abs(angle);
            f.b = std::max(std::abs(v0 - apexAt), std::abs(v1 - apexAt));
        }
        return f;
    }

    // The manifold of the frame over the box (u the angle; a cylinder's axis along v).
    static std::shared_ptr<GeomSurf> analyticOver(const AnalyticFrame& f, const std::array<double, 4>& box) {
        switch (f.kind) {
        case AnalyticFrame::cylinder:
            return std::make_shared<TavrelCylinder>(f.origin, f.e1, f.e2, f.axis, f.a, box[0], box[1], box[2], box[3], true);
        case AnalyticFrame::sphere:
            return std::make_shared<TavrelSphere>(f.origin, f.e1, f.e2, f.axis, f.a, box[0], box[1], box[2], box[3]);
        case AnalyticFrame::cone:
            return std::make_shared<TavrelCone>(f.origin, f.e1, f.e2, f.axis, f.a, box[0], box[1], box[2], box[3]);
        case AnalyticFrame::torus:
            return std::make_shared<TavrelTorus>(f.origin, f.e1, f.e2, f.axis, f.a, f.b, box[0], box[1], box[2], box[3]);
        case AnalyticFrame::none:
            break;
        }
        return nullptr;
    }

    // +1 where Su x Sv of s points along Open CASCADE's normal of the face as built (compared at
    // the middle of an edge away from a collapsed side), -1 against it, 0 where nothing decides.
    int normalSignOn(const TopoDS_Face& face, const GeomSurf& s) const {
        const Handle(Geom_Surface) g = BRep_Tool::Surface(face);
        for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
            const TopoDS_Edge& e = TopoDS::Edge(x.Current());
            if (BRep_Tool::Degenerated(e)) continue;
            double f, l;
            const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, face, f, l);
            if (pc.IsNull()) continue;
            const gp_Pnt2d q = pc->Value((f + l) / 2);
            gp_Pnt P;
            gp_Vec U, V;
            g->D1(q.X(), q.Y(), P, U, V);
            DVec3 p, su, sv;
            s.surfEval1(onSurface(s, P), p, su, sv);
            const double dot = qnvec::dot(qnvec::cross(su, sv), ours(U.Crossed(V).XYZ()));
            if (dot != 0) return dot > 0 ? 1 : -1;
        }
        return 0;
    }

    // A face of no input, or off its input's manifold, on an Open CASCADE cylinder, sphere, cone
    // or torus: the stand-in's class over the face's box (by projection onto the full manifold,
    // as for merged faces), the sense and normal sign from comparing normals, so that the face's
    // normal is Open CASCADE's of the face as built. False for another surface or a face that
    // does not lie on the manifold (a cone's face across its apex).
    bool onNewAnalyticSurface(const TopoDS_Face& face, const Handle(Geom_Surface)& surface, Part3Table::Face& row,
                              int& normalSign) const {
        double u0, u1, v0, v1;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        const AnalyticFrame f = analyticFrameOf(surface, v0, v1);
        std::array<double, 4> box{0.0, 2 * M_PI, 0.0, 2 * M_PI};
        if (f.kind == AnalyticFrame::none) return false;
        if (f.kind == AnalyticFrame::cylinder) box[2] = v0, box[3] = v1;
        if (f.kind == AnalyticFrame::sphere) box[2] = -M_PI / 2, box[3] = M_PI / 2;
        if (f.kind == AnalyticFrame::cone) box[2] = 0.0, box[3] = f.b;
        const std::shared_ptr<GeomSurf> full = analyticOver(f, box);
        const double tol = 2 * std::max(BRep_Tool::Tolerance(face), t_.gtol * scale_);
        if (!boxOn(*full, face, 2 * tol, box)) return false;
        if (f.kind == AnalyticFrame::sphere) box[2] = std::max(box[2], -M_PI / 2), box[3] = std::min(box[3], M_PI / 2);
        if (f.kind == AnalyticFrame::cone) box[2] = std::max(box[2], 0.0);
        std::shared_ptr<GeomSurf> made = analyticOver(f, box);
        const int sign = normalSignOn(face, *made);
        if (sign == 0) return false;
        row.surface = std::move(made);
        row.sense = sign;
        row.parBox = box;
        normalSign = sign;
        return true;
    }

    // A face of no input on a surface whose B-spline form has other parameters (a surface of
    // revolution, an extrusion of an ellipse): the wrapper over that form, the box by projection of
    // the boundary onto it, the sense and normal sign from comparing normals, as for the analytic
    // classes. False where the face does not lie on the form within its bounds.
    bool onOtherParameters(const TopoDS_Face& face, const std::shared_ptr<TavrelOcctSurf>& wrapped, Part3Table::Face& row,
                           int& normalSign) const {
        const double tol = 2 * std::max(BRep_Tool::Tolerance(face), t_.gtol * scale_);
        std::array<double, 4> box;
        if (!boxOn(*wrapped, face, 2 * tol, box)) return false;
        if (!withinRange(*wrapped, 0, box[0], box[1], paramEps()) || !withinRange(*wrapped, 1, box[2], box[3], paramEps()))
            return false;
        const int sign = normalSignOn(face, *wrapped);
        if (sign == 0) return false;
        row.surface = wrapped;
        row.sense = sign;
        row.parBox = box;
        normalSign = sign;
        return true;
    }

    // Labels: the side of a face inside a solid takes its domain; of the remaining sides, those
    // of closed sets of faces that face inward bound voids.
    void label() {
        TopTools_IndexedMapOfShape solids;
        TopExp::MapShapes(shape_, TopAbs_SOLID, solids);
        // Domains numbered by their first face's place (the first origin).
        std::vector<std::pair<int, int>> byFirst;
        for (int i = 1; i <= solids.Extent(); ++i) {
            int first = std::numeric_limits<int>::max();
            for (TopExp_Explorer x(solids(i), TopAbs_FACE); x.More(); x.Next())
                first = std::min(first, faceIndex_.Find(x.Current()));
            byFirst.emplace_back(first, i);
        }
        std::sort(byFirst.begin(), byFirst.end());
        t_.numDomains = static_cast<int>(byFirst.size());
        std::vector<std::array<bool, 2>> set(t_.faces.size(), {false, false});  // up, down
        for (std::size_t d = 0; d < byFirst.size(); ++d) {
            const TopoDS_Shape& solid = solids(byFirst[d].second);
            const int label = static_cast<int>(d) + 1;
            domainIndex_.Bind(solid, static_cast<int>(d));
            for (TopExp_Explorer x(solid, TopAbs_FACE); x.More(); x.Next()) {
                const std::size_t f = static_cast<std::size_t>(faceIndex_.Find(x.Current()));
                Part3Table::Face& row = t_.faces[f];
                const TopAbs_Orientation o = x.Current().Orientation();
                if (o == TopAbs_INTERNAL || o == TopAbs_EXTERNAL) {
                    row.up = row.down = label;
                    set[f] = {true, true};
                    continue;
                }
                // The placed normal points out of the solid: the side behind it is inside.
                const int s = (o == TopAbs_FORWARD ? 1 : -1) * placed_[f];
                if (s > 0) row.down = label, set[f][1] = true;
                else row.up = label, set[f][0] = true;
            }
            for (TopoDS_Iterator it(solid); it.More(); it.Next()) {
                const TopoDS_Shape& sub = it.Value();
                if (sub.ShapeType() == TopAbs_EDGE) {
                    Part3Table::Edge& e = t_.edges[static_cast<std::size_t>(edgeIndex_.Find(sub))];
                    e.isolated = true, e.domain = label;
                } else if (sub.ShapeType() == TopAbs_VERTEX) {
                    Part3Table::Vertex& v = t_.vertices[static_cast<std::size_t>(vertexIndex_.Find(sub))];
                    v.isolated = true, v.domain = label;
                }
            }
        }
        if (t_.numDomains == 0) return;
        // Free sides: sets of faces connected through edges; a set whose faces, turned towards
        // their free sides, enclose a negative volume is a void.
        std::vector<int> freeFaces;
        for (std::size_t f = 0; f < t_.faces.size(); ++f)
            if (!set[f][0] || !set[f][1]) freeFaces.push_back(static_cast<int>(f));
        std::map<int, int> parent;
        for (int f : freeFaces) parent[f] = f;
        auto root = [&](int f) {
            while (parent[f] != f) f = parent[f] = parent[parent[f]];
            return f;
        };
        std::map<int, int> faceOfEdge;
        for (int f : freeFaces)
            for (const auto& [e, value] : t_.faces[static_cast<std::size_t>(f)].edges) {
                const auto [it, fresh] = faceOfEdge.emplace(e, f);
                if (!fresh) parent[root(f)] = root(it->second);
            }
        std::map<int, std::vector<int>> sets;
        for (int f : freeFaces) sets[root(f)].push_back(f);
        // The volume-sign rule suffices where every set is one closed manifold shell and the
        // sets do not both face inward and outward (an outward set may lie inside a void).
        std::vector<std::vector<int>> voids;
        bool manifold = true, inward = false, outward = false;
        for (auto& [r, faces] : sets) {
            TopoDS_Shell shell;
            BRep_Builder b;
            b.MakeShell(shell);
            std::map<int, int> uses;
            for (int f : faces) {
                const std::size_t fi = static_cast<std::size_t>(f);
                for (const auto& [e, value] : t_.faces[fi].edges) uses[e] += value == 2 ? 2 : 1;
                if (set[fi][0] == set[fi][1]) {
                    manifold = false;  // both sides free: no enclosure
                    continue;
                }
                // Towards the free side: the up side is free when only down is set.
                const bool upFree = !set[fi][0];
                const TopoDS_Face& face = TopoDS::Face(faces_[fi].first);
                b.Add(shell, (upFree ? placed_[fi] : -placed_[fi]) > 0 ? face : TopoDS::Face(face.Reversed()));
            }
            for (const auto& [e, n] : uses) manifold = manifold && n == 2;
            // The solids' outer boundary faces outward: a lone closed set is that boundary.
            if (sets.size() == 1 && manifold) {
                outward = true;
            } else if (volume(shell) < 0) {
                voids.push_back(faces);
                inward = true;
            } else {
                outward = true;
            }
        }
        std::vector<std::vector<std::pair<int, bool>>> sides;  // per void: (face, up side)
        if (manifold && !(inward && outward)) {
            for (const std::vector<int>& faces : voids) {
                sides.emplace_back();
                for (int f : faces) {
                    const std::size_t fi = static_cast<std::size_t>(f);
                    if (!set[fi][0]) sides.back().emplace_back(f, true);
                    if (!set[fi][1]) sides.back().emplace_back(f, false);
                }
            }
        } else {
            sides = voidCells(solids, set);
        }
        std::sort(sides.begin(), sides.end());
        t_.numVoids = static_cast<int>(sides.size());
        for (std::size_t k = 0; k < sides.size(); ++k)
            for (const auto& [f, up] : sides[k]) {
                Part3Table::Face& row = t_.faces[static_cast<std::size_t>(f)];
                (up ? row.up : row.down) = -static_cast<int>(k) - 1;
            }
    }

    // The finite voids as the closed cells of all faces (BOPAlgo_MakerVolume without
    // intersection) whose inner point lies in no result solid: per void its free face sides
    // towards the cell, (face, up side), ascending.
    std::vector<std::vector<std::pair<int, bool>>> voidCells(const TopTools_IndexedMapOfShape& solids,
                                                              const std::vector<std::array<bool, 2>>& set) const {
        BOPAlgo_MakerVolume maker;
        TopTools_ListOfShape faces;
        for (const auto& [face, o] : faces_) faces.Append(face);
        maker.SetArguments(faces);
        maker.SetIntersect(false);
        maker.SetRunParallel(false);
        maker.Perform();
        if (maker.HasErrors()) {
            std::string names;
            for (Message_ListOfAlert::Iterator it(maker.GetReport()->GetAlerts(Message_Fail)); it.More(); it.Next())
                names += std::string(names.empty() ? "" : ", ") + it.Value()->DynamicType()->Name();
            QN_THROW("Internal_error_geometry_decomposition", "Closed cells: " + names);
        }
        // The faces of the cells as our faces: themselves, or the faces they are images of.
        TopTools_DataMapOfShapeInteger index = faceIndex_;
        for (TopTools_DataMapOfShapeListOfShape::Iterator it(maker.Images()); it.More(); it.Next())
            if (faceIndex_.IsBound(it.Key()))
                for (TopTools_ListOfShape::Iterator im(it.Value()); im.More(); im.Next())
                    if (!index.IsBound(im.Value())) index.Bind(im.Value(), faceIndex_.Find(it.Key()));
        const double tol = t_.gtol * scale_;
        std::vector<std::vector<std::pair<int, bool>>> out;
        for (TopExp_Explorer cell(maker.Shape(), TopAbs_SOLID); cell.More(); cell.Next()) {
            gp_Pnt inner;
            if (!innerPoint(TopoDS::Solid(cell.Current()), inner)) continue;
            bool inSolid = false;
            for (int i = 1; i <= solids.Extent() && !inSolid; ++i)
                inSolid = BRepClass3d_SolidClassifier(solids(i), inner, tol).State() == TopAbs_IN;
            if (inSolid) continue;
            std::vector<std::pair<int, bool>> sides;
            for (TopExp_Explorer x(cell.Current(), TopAbs_FACE); x.More(); x.Next()) {
                if (!index.IsBound(x.Current())) continue;
                const int f = index.Find(x.Current());
                const std::size_t fi = static_cast<std::size_t>(f);
                const TopAbs_Orientation o = x.Current().Orientation();
                // The cell lies behind the face as it bounds the cell, on both sides of an
                // internal one.
                const bool both = o == TopAbs_INTERNAL || o == TopAbs_EXTERNAL;
                const bool upInside = (o == TopAbs_FORWARD ? 1 : -1) * placed_[fi] < 0;
                if ((both || upInside) && !set[fi][0]) sides.emplace_back(f, true);
                if ((both || !upInside) && !set[fi][1]) sides.emplace_back(f, false);
            }
            std::sort(sides.begin(), sides.end());
            sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
            if (!sides.empty()) out.push_back(std::move(sides));
        }
        return out;
    }

    // A point inside the solid: a point inside one of its faces moved inwards along the normal,
    // at shrinking distances, until the classifier puts it inside.
    bool innerPoint(const TopoDS_Solid& solid, gp_Pnt& out) const {
        Bnd_Box bounds;
        BRepBndLib::Add(solid, bounds);
        const double size = std::sqrt(bounds.SquareExtent());
        const double tol = t_.gtol * scale_;
        const Handle(IntTools_Context) context = new IntTools_Context;
        for (TopExp_Explorer x(solid, TopAbs_FACE); x.More(); x.Next()) {
            const TopoDS_Face& face = TopoDS::Face(x.Current());
            if (face.Orientation() != TopAbs_FORWARD && face.Orientation() != TopAbs_REVERSED) continue;
            gp_Pnt p;
            gp_Pnt2d uv;
            if (BOPTools_AlgoTools3D::PointInFace(face, p, uv, context) != 0) continue;
            gp_Pnt q;
            gp_Vec du, dv;
            BRep_Tool::Surface(face)->D1(uv.X(), uv.Y(), q, du, dv);
            gp_Vec n = du.Crossed(dv);
            if (n.Magnitude() < 1e-300) continue;
            n.Normalize();
            if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
            for (double d = 1e-2 * size; d > 10 * tol; d /= 4) {
                const gp_Pnt inside = p.Translated(-d * n);
                if (BRepClass3d_SolidClassifier(solid, inside, tol).State() == TopAbs_IN) {
                    out = inside;
                    return true;
                }
            }
        }
        return false;
    }

    std::vector<TopoDS_Shape> imagesOf(const ShapeInput& in, const TopoDS_Shape& s,
                                       const TopTools_DataMapOfShapeInteger& index) const {
        std::vector<TopoDS_Shape> images = in.images ? in.images(s) : std::vector<TopoDS_Shape>();
        if (images.empty() && index.IsBound(s)) images.push_back(s);
        return images;
    }

    // The direction of edge k of the table (start to end) at the point p on it, and of the input
    // edge there.
    static gp_Vec tangentAt(const TopoDS_Edge& e, int sense, const gp_Pnt& p) {
        double a, b;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
        GeomAPI_ProjectPointOnCurve proj(p, c, a, b);
        const double t = proj.NbPoints() > 0 ? proj.LowerDistanceParameter() : (a + b) / 2;
        gp_Pnt q;
        gp_Vec d;
        c->D1(t, q, d);
        return d * sense;
    }

    // The up normal of a face (Open CASCADE's normal times upSign) at the point p near it.
    static gp_Vec normalAt(const TopoDS_Face& f, int upSign, const gp_Pnt& p) {
        const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
        GeomAPI_ProjectPointOnSurf proj(p, s);
        double u = 0, v = 0;
        if (proj.NbPoints() > 0) proj.LowerDistanceParameters(u, v);
        gp_Pnt q;
        gp_Vec du, dv;
        s->D1(u, v, q, du, dv);
        return du.Crossed(dv) * upSign;
    }

    void makeHistory(std::vector<EntityHistory>& out) const {
        out.assign(inputs_.size(), EntityHistory());
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            const ShapeInput& in = inputs_[i];
            EntityHistory& h = out[i];
            h[0].resize(in.shape->vertices.size());
            for (std::size_t v = 0; v < in.shape->vertices.size(); ++v)
                for (const TopoDS_Shape& s : imagesOf(in, in.shape->vertices[v], vertexIndex_))
                    if (vertexIndex_.IsBound(s)) h[0][v].emplace_back(vertexIndex_.Find(s), 1);
            h[1].resize(in.shape->edges.size());
            for (std::size_t e = 0; e < in.shape->edges.size(); ++e) {
                const Part3Table::Edge& from = in.table->edges[e];
                const int fromSense = from.curve ? from.sense : 1;
                for (const TopoDS_Shape& s : imagesOf(in, in.shape->edges[e], edgeIndex_)) {
                    if (!edgeIndex_.IsBound(s)) continue;
                    const int r = edgeIndex_.Find(s);
                    const int rowSense = turn_[static_cast<std::size_t>(r)];
                    double a, b, a0, b0;
                    const TopoDS_Edge& re = TopoDS::Edge(edges_[static_cast<std::size_t>(r)].first);
                    const Handle(Geom_Curve) c = BRep_Tool::Curve(re, a, b);
                    // On the input's own curve the tangents are one; elsewhere compared at a point.
                    if (c == BRep_Tool::Curve(in.shape->edges[e], a0, b0)) {
                        h[1][e].emplace_back(r, rowSense * fromSense);
                        continue;
                    }
                    const gp_Pnt p = c->Value((a + b) / 2);
                    const double dot = tangentAt(re, rowSense, p).Dot(tangentAt(in.shape->edges[e], fromSense, p));
                    h[1][e].emplace_back(r, dot < 0 ? -1 : 1);
                }
            }
            h[2].resize(in.shape->faces.size());
            // A result face merged from many input faces is sampled once: its inner point and
            // its normal there.
            std::vector<std::optional<std::pair<gp_Pnt, gp_Vec>>> sampled(faces_.size());
            for (std::size_t f = 0; f < in.shape->faces.size(); ++f) {
                const int fromUp = in.table->faces[f].sense * in.shape->normalSign[f];
                for (const TopoDS_Shape& s : imagesOf(in, in.shape->faces[f], faceIndex_)) {
                    if (!faceIndex_.IsBound(s)) continue;
                    const int r = faceIndex_.Find(s);
                    const TopoDS_Face& rf = TopoDS::Face(faces_[static_cast<std::size_t>(r)].first);
                    // On the input's own surface the normals are one; elsewhere compared at a point.
                    if (BRep_Tool::Surface(rf) == BRep_Tool::Surface(in.shape->faces[f])) {
                        h[2][f].emplace_back(r, placed_[static_cast<std::size_t>(r)] * fromUp);
                        continue;
                    }
                    std::optional<std::pair<gp_Pnt, gp_Vec>>& at = sampled[static_cast<std::size_t>(r)];
                    if (!at) {
                        const gp_Pnt p = innerPoint(rf);
                        at.emplace(p, normalAt(rf, placed_[static_cast<std::size_t>(r)], p));
                    }
                    const double dot = at->second.Dot(normalAt(in.shape->faces[f], fromUp, at->first));
                    h[2][f].emplace_back(r, dot < 0 ? -1 : 1);
                }
            }
            h[3].resize(in.shape->solids.size());
            for (std::size_t d = 0; d < in.shape->solids.size(); ++d)
                for (const TopoDS_Shape& s : imagesOf(in, in.shape->solids[d], domainIndex_))
                    if (domainIndex_.IsBound(s)) h[3][d].emplace_back(domainIndex_.Find(s) + 1, 1);
        }
    }

    // A point inside a face: the middle of its parameter box moved onto the face when it
    // lies outside (the face's first edge's middle pulled inwards otherwise).
    static gp_Pnt innerPoint(const TopoDS_Face& f) {
        double u0, u1, v0, v1;
        BRepTools::UVBounds(f, u0, u1, v0, v1);
        const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
        BRepClass_FaceClassifier classifier;
        for (int i = 1; i < 8; ++i)
            for (int j = 1; j < 8; ++j) {
                const gp_Pnt2d uv(u0 + (u1 - u0) * i / 8, v0 + (v1 - v0) * j / 8);
                classifier.Perform(f, uv, 1e-9);
                if (classifier.State() == TopAbs_IN) return s->Value(uv.X(), uv.Y());
            }
        return s->Value((u0 + u1) / 2, (v0 + v1) / 2);
    }

    // Edges on no face and vertices on no edge and inside no face, outside the solids: isolated
    // in the finite void holding them, else in the exterior.
    void placeFree() {
        std::vector<bool> onFace(t_.edges.size(), false), onEdge(t_.vertices.size(), false);
        for (const Part3Table::Face& f : t_.faces)
            for (const auto& [e, value] : f.edges) onFace[static_cast<std::size_t>(e)] = true;
        for (std::size_t e = 0; e < t_.edges.size(); ++e) {
            Part3Table::Edge& row = t_.edges[e];
            if (!onFace[e]) row.isolated = true;
            for (int v : {row.start, row.end})
                if (v >= 0) onEdge[static_cast<std::size_t>(v)] = true;
        }
        for (std::size_t v = 0; v < t_.vertices.size(); ++v)
            if (!onEdge[v] && t_.vertices[v].faces.empty()) t_.vertices[v].isolated = true;
        if (t_.numVoids == 0) return;
        // Each void as a solid of its faces, normals out of it.
        std::vector<TopoDS_Solid> voids(static_cast<std::size_t>(t_.numVoids));
        std::vector<TopoDS_Shell> shells(voids.size());
        BRep_Builder b;
        for (TopoDS_Shell& shell : shells) b.MakeShell(shell);
        for (std::size_t f = 0; f < t_.faces.size(); ++f) {
            const Part3Table::Face& row = t_.faces[f];
            if (row.up == row.down) continue;
            const TopoDS_Face& face = TopoDS::Face(faces_[f].first);
            for (const int label : {row.up, row.down}) {
                if (label >= 0) continue;
                // The up normal leaves a void below the face.
                const bool upOut = label == row.down;
                b.Add(shells[static_cast<std::size_t>(-label - 1)],
                      (placed_[f] > 0) == upOut ? face : TopoDS::Face(face.Reversed()));
            }
        }
        for (std::size_t k = 0; k < voids.size(); ++k) {
            b.MakeSolid(voids[k]);
            b.Add(voids[k], shells[k]);
        }
        const double tol = t_.gtol * scale_;
        auto voidAt = [&](const gp_Pnt& p) {
            for (std::size_t k = 0; k < voids.size(); ++k)
                if (BRepClass3d_SolidClassifier(voids[k], p, tol).State() == TopAbs_IN) return -static_cast<int>(k) - 1;
            return 0;
        };
        for (std::size_t e = 0; e < t_.edges.size(); ++e)
            if (t_.edges[e].isolated && t_.edges[e].domain == 0) {
                double a, c;
                const Handle(Geom_Curve) g = BRep_Tool::Curve(TopoDS::Edge(edges_[e].first), a, c);
                if (!g.IsNull()) t_.edges[e].domain = voidAt(g->Value((a + c) / 2));
            }
        for (std::size_t v = 0; v < t_.vertices.size(); ++v)
            if (t_.vertices[v].isolated && t_.vertices[v].domain == 0)
                t_.vertices[v].domain = voidAt(BRep_Tool::Pnt(TopoDS::Vertex(vertices_[v].first)));
    }

    static double volume(const TopoDS_Shape& s) {
        GProp_GProps props;
        BRepGProp::VolumeProperties(s, props);
        return props.Mass();
    }

    const TopoDS_Shape& shape_;
    const std::vector<ShapeInput>& inputs_;
    double scale_;
    Part3Table t_;
    std::vector<std::pair<TopoDS_Shape, Origin>> vertices_, edges_, faces_;
    TopTools_DataMapOfShapeInteger vertexIndex_, edgeIndex_, faceIndex_, domainIndex_;
    NCollection_DataMap<TopoDS_Shape, Origin, TopTools_ShapeMapHasher> imageOrigin_, entityOrigin_;
    TopTools_MapOfShape madeVertices_;
    std::vector<int> placed_;  // per face: +1 where Open CASCADE's FORWARD normal is the up normal
    std::vector<int> turn_;    // per edge: +1 where the row runs (start to end) as the FORWARD edge
};

}  // namespace

Part3Table shapeToTable(const TopoDS_Shape& shape, const std::vector<ShapeInput>& inputs, int type, double gtol,
                        double scale, std::array<std::vector<std::pair<int, int>>, 3>* origins,
                        std::vector<EntityHistory>* history, std::array<std::vector<TopoDS_Shape>, 3>* shapes) {
    return guarded(QN_HERE, "Internal_error_geometry_decomposition", [&] {
        return BackConverter(shape, inputs, type, gtol, scale).run(origins, history, shapes);
    });
}

}  // namespace qntavrel::occt
