// The conversion of the kernel's 2-D table into planar Open CASCADE shapes and back.
#include "occtbridge2.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include <BRepCheck_Analyzer.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax22d.hxx>
#include <gp_Pln.hxx>

#include "tavrelmanifolds.h"

namespace qntavrel::occt {

namespace {

using qnvec::DVec2;

// Points and tangents here are plain 2-D kernel vectors; gp_Pnt2d is built only where a value is
// handed to Open CASCADE.
gp_Pnt2d pnt2(const DVec2& p) { return gp_Pnt2d(p.x, p.y); }
// Positive where b points to the left of a; chain and loopArea both rest on this sign.
double cross2(const DVec2& a, const DVec2& b) { return a.x * b.y - a.y * b.x; }
double dot2(const DVec2& a, const DVec2& b) { return a.x * b.x + a.y * b.y; }
double norm2(const DVec2& a) { return std::hypot(a.x, a.y); }

// A 2-D edge curve: Open CASCADE's parameter is scale x ours + shift.
struct Curve2Of {
    // A kernel parameter t maps to scale * t + shift on this curve; makeEdge applies the map and
    // readEdge inverts it.
    Handle(Geom2d_Curve) curve;
    double scale = 1.0;
    double shift = 0.0;
};

// Picks the Open CASCADE form by the dynamic type of the curve and returns it with the linear map
// between the two parameters. Shape and running direction are both kept, so a domain on the left
// of the kernel curve stays on the left of the result.
Curve2Of convertCurve2(const GeomCurve2& c) {
    if (dynamic_cast<const TavrelLine2*>(&c)) {
        DVec2 p, d;
        c.curveEval1(0.0, p, d);
        // gp_Dir2d normalises the direction, so the new line is parametrised by length and the
        // lost speed goes into scale. With d = (3, 4) the scale is 5 and our t = 2 becomes
        // parameter 10.
        return {new Geom2d_Line(pnt2(p), gp_Dir2d(d.x, d.y)), norm2(d), 0.0};
    }
    if (dynamic_cast<const TavrelCircle2*>(&c)) {
        DVec2 p0, d0, p1;
        c.curveEval1(0.0, p0, d0);
        // The points at parameters 0 and pi are opposite each other, so their midpoint is the
        // centre: (3, 0) and (1, 0) give centre (2, 0) and radius 1.
        c.curveEval0(std::numbers::pi, p1);
        const DVec2 center((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
        const DVec2 e1(p0.x - center.x, p0.y - center.y);
        const double r = norm2(e1);
        // The tangent at 0 serves as the Y direction, so a clockwise circle gets a left-handed
        // axis system and its parameter still grows the same way as ours. That is why scale stays
        // 1 and shift 0.
        return {new Geom2d_Circle(gp_Ax22d(pnt2(center), gp_Dir2d(e1.x, e1.y), gp_Dir2d(d0.x, d0.y)), r), 1.0, 0.0};
    }
    if (auto* ellipse = dynamic_cast<const TavrelEllipse2*>(&c)) {
        // u cos t + v sin t = a X cos(t - t*) + b Y sin(t - t*) with t* the angle of the major
        // semi-axis: Open CASCADE's parameter is ours shifted by -t*.
        const DVec2 u = ellipse->u(), v = ellipse->v();
        // The squared length of u cos t + v sin t is extreme where tan 2t = 2 u.v / (u.u - v.v),
        // and atan2 selects the maximum. For u = (1, 0), v = (0, 2) it gives atan2(0, -3) = pi, so
        // ts = pi / 2, major = (0, 2) and minor = (-1, 0).
        const double ts = 0.5 * std::atan2(2 * dot2(u, v), dot2(u, u) - dot2(v, v));
        const DVec2 major(u.x * std::cos(ts) + v.x * std::sin(ts), u.y * std::cos(ts) + v.y * std::sin(ts));
        const DVec2 minor(-u.x * std::sin(ts) + v.x * std::cos(ts), -u.y * std::sin(ts) + v.y * std::cos(ts));
        // For a nearly circular ellipse rounding can make the minor length exceed the major one,
        // and the Open CASCADE ellipse refuses such radii; the min keeps a >= b.
        const double a = norm2(major), b = std::min(a, norm2(minor));
        return {new Geom2d_Ellipse(gp_Ax22d(pnt2(ellipse->center()), gp_Dir2d(major.x, major.y),
                                            gp_Dir2d(minor.x, minor.y)),
                                   a, b),
                1.0, -ts};
    }
    if (auto* spline = dynamic_cast<const TavrelBSplineCurve2*>(&c)) {
        const int nc = spline->getNumCtrlPoints();
        // Open CASCADE arrays are given the bounds 1 to nc here, hence the j + 1 for the kernel's
        // 0-based control points.
        TColgp_Array1OfPnt2d poles(1, nc);
        std::vector<double> weights;
        for (int j = 0; j < nc; ++j) {
            poles(j + 1) = gp_Pnt2d(spline->getCtrlCoord(j, 0), spline->getCtrlCoord(j, 1));
            // The weights stay empty for a non-rational spline; otherwise there is one per pole,
            // in pole order.
            if (spline->isRational()) weights.push_back(spline->getWeight(j));
        }
        const qnvec::Vector<double>& k = spline->getKnots();
        return {clampedBSpline<Geom2d_BSplineCurve>(spline->getDegree(), std::vector<double>(k.begin(), k.end()),
                                                     poles, weights),
                1.0, 0.0};
    }
    if (auto* poly = dynamic_cast<const TavrelPolyline2*>(&c)) {
        // The B-spline of degree 1 through the points at their parameters, as the 3-D bridge
        // converts polylines.
        const std::size_t n = poly->points().size();
        TColgp_Array1OfPnt2d poles(1, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) poles(static_cast<int>(i) + 1) = pnt2(poly->points()[i]);
        // A degree 1 spline with n poles needs n + 2 flat knots, so the first and last parameters
        // are doubled: parameters 0, 1, 3 give the knots 0, 0, 1, 3, 3. The parameter thus stays
        // ours, and the map is the identity.
        std::vector<double> knots{poly->params().front()};
        knots.insert(knots.end(), poly->params().begin(), poly->params().end());
        knots.push_back(poly->params().back());
        return {clampedBSpline<Geom2d_BSplineCurve>(1, knots, poles, {}), 1.0, 0.0};
    }
    // Reached by a curve type that none of the casts above recognised; nothing is approximated.
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Curve without an Open CASCADE form");
}

// One use of an edge in a domain's boundary, run with the domain on its left.
struct Use2 {
    // Row of the edge in the table. One edge gives two uses when it separates two domains, one in
    // each domain's list.
    int edge = 0;
    // FORWARD where the use runs with growing curve parameter, which need not be the table's start
    // to end direction.
    TopAbs_Orientation orientation = TopAbs_FORWARD;
    // Vertices the use leaves and reaches, in its own running direction. They stay -1 for a closed
    // edge without vertices.
    int from = -1, to = -1;
    // Tangents at the beginning and at the end of the use, both pointing the way it runs. They are
    // not normalised, since only their angles matter.
    DVec2 outTangent, inTangent;
    // Set once the use belongs to a loop, so that no use enters two loops.
    bool used = false;
};

class Converter2 {
public:
    // The scale widens only the tolerance given to the shapes; coordinates are passed on unscaled.
    // The table is held by reference and must outlive the converter.
    Converter2(const Part2Table& t, double scale) : t_(t), tol_(t.gtol * scale) {}

    // The stages depend on each other: edges take the vertices, faces take the edges, and
    // placeInner searches the finished faces. The result is moved out at the end, so a converter
    // can run only once.
    TableShape2 run(bool checked) {
        // This one plane is shared by the 2-D curves of the edges and by the faces. Open CASCADE
        // files a 2-D curve under its surface, so a face on another plane object would not find
        // the curve stored on its edges.
        out_.plane = new Geom_Plane(gp_Pln(gp::XOY()));
        out_.vertices.resize(t_.vertices.size());
        for (std::size_t v = 0; v < t_.vertices.size(); ++v) {
            const DVec2& p = t_.vertices[v].point;
            builder_.MakeVertex(out_.vertices[v], gp_Pnt(p.x, p.y, 0.0), tol_);
            // Vertices, edges and faces are each bound to an index counted from 0 within their own
            // kind, so the number means something only together with the shape's type.
            out_.entityOf.Bind(out_.vertices[v], static_cast<int>(v));
        }
        out_.edges.resize(t_.edges.size());
        out_.curveScale.resize(t_.edges.size(), 1.0);
        out_.curveShift.resize(t_.edges.size(), 0.0);
        for (std::size_t e = 0; e < t_.edges.size(); ++e) makeEdge(static_cast<int>(e));
        // Domains are numbered from 1; 0 and negative labels stand for sides without a domain and
        // get no face.
        for (int d = 1; d <= t_.numDomains; ++d) makeFaces(d);
        placeInner();
        // The compound comes last because Open CASCADE freezes a shape once it is part of another:
        // placeInner could no longer add edges or vertices to a face that is already in it.
        builder_.MakeCompound(out_.shape);
        for (const TopoDS_Face& f : out_.faces) builder_.Add(out_.shape, f);
        // An edge with a domain on either side, or on both, reaches the compound through its face.
        // Only those with none are added directly, and the isolated vertices below follow the same
        // rule.
        for (std::size_t e = 0; e < t_.edges.size(); ++e)
            if (t_.edges[e].up <= 0 && t_.edges[e].down <= 0) builder_.Add(out_.shape, out_.edges[e]);
        for (std::size_t v = 0; v < t_.vertices.size(); ++v)
            if (t_.vertices[v].isolated && t_.vertices[v].domain <= 0) builder_.Add(out_.shape, out_.vertices[v]);
        if (checked) check();
        return std::move(out_);
    }

private:
    // Builds one edge from its 3-D curve, its 2-D curve on the shared plane, its range and its two
    // end vertices, and records the parameter map for the way back.
    void makeEdge(int e) {
        const Part2Table::Edge& row = t_.edges[static_cast<std::size_t>(e)];
        if (!row.curve) QN_THROW("Internal_geometry_error", "Edge", e, "Edge without curve");
        const Curve2Of c = convertCurve2(*row.curve);
        // The scale is positive, so the order of t0 and t1 is kept.
        const double a = c.scale * row.t0 + c.shift, b = c.scale * row.t1 + c.shift;
        // The lifted curve has the same parametrisation as the 2-D one, so a single range and a
        // single parameter per vertex serve both.
        const Handle(Geom_Curve) c3 = GeomAPI::To3d(c.curve, gp_Pln(gp::XOY()));
        TopoDS_Edge& edge = out_.edges[static_cast<std::size_t>(e)];
        builder_.MakeEdge(edge, c3, tol_);
        builder_.UpdateEdge(edge, c.curve, out_.plane, TopLoc_Location(), tol_);
        // Set after both curves are on the edge, so that the range applies to the two of them.
        builder_.Range(edge, a, b);
        out_.curveScale[static_cast<std::size_t>(e)] = c.scale;
        out_.curveShift[static_cast<std::size_t>(e)] = c.shift;
        const bool forward = row.sense > 0;
        TopoDS_Vertex first, last;
        if (row.start < 0) {
            // A closed edge without a vertex in the table still needs one here, so it gets one at
            // its starting point, used at both ends. Recording it in madeVertices lets
            // Reader2::madeOnly drop it again.
            builder_.MakeVertex(first, c3->Value(a), tol_);
            last = first;
            out_.madeVertices.Add(first);
        } else {
            // Open CASCADE wants the FORWARD vertex at the lower parameter, while a negative sense
            // puts the table's start at the upper one. With start 4, end 7 and sense -1, first is
            // vertex 7 and last is vertex 4.
            first = out_.vertices[static_cast<std::size_t>(forward ? row.start : row.end)];
            last = out_.vertices[static_cast<std::size_t>(forward ? row.end : row.start)];
        }
        builder_.Add(edge, first.Oriented(TopAbs_FORWARD));
        builder_.Add(edge, last.Oriented(TopAbs_REVERSED));
        // On a closed edge both ends are the same vertex, and only the orientation tells which end
        // a parameter belongs to; hence the oriented copies.
        builder_.UpdateVertex(TopoDS::Vertex(first.Oriented(TopAbs_FORWARD)), a, edge, tol_);
        builder_.UpdateVertex(TopoDS::Vertex(last.Oriented(TopAbs_REVERSED)), b, edge, tol_);
        out_.entityOf.Bind(edge, e);
    }

    // Describes edge e as run with the domain on its left: start to end for the domain on its up
    // side, and end to start for the one on its down side.
    Use2 use(int e, bool along) const {
        const Part2Table::Edge& row = t_.edges[static_cast<std::size_t>(e)];
        Use2 u;
        u.edge = e;
        // Along the table direction (start to end) when the domain is up.
        u.from = along ? row.start : row.end;
        u.to = along ? row.end : row.start;
        // The curve parameter grows along the use when both flips agree. For sense -1 and along
        // false the use leaves the table's end, which lies at t0, so it runs forward on the curve.
        const bool increasing = along == (row.sense > 0);
        u.orientation = increasing ? TopAbs_FORWARD : TopAbs_REVERSED;
        DVec2 p, d0, d1;
        row.curve->curveEval1(row.t0, p, d0);
        row.curve->curveEval1(row.t1, p, d1);
        // Run backwards, the use begins at t1 and ends at t0, so the two tangents swap places as
        // well as signs.
        u.outTangent = increasing ? d0 : DVec2(-d1.x, -d1.y);
        u.inTangent = increasing ? d1 : DVec2(-d0.x, -d0.y);
        return u;
    }

    // The boundary loops of domain d, each turning at a vertex of several uses to the one next
    // clockwise from where it came, so that regions touching at a vertex keep loops of their own.
    std::vector<std::vector<Use2*>> chain(std::vector<Use2>& uses) const {
        // The loops hold pointers into uses, so that vector must not grow or move while they are
        // in use; makeFaces fills it completely beforehand.
        std::vector<std::vector<Use2*>> loops;
        for (Use2& first : uses) {
            if (first.used) continue;
            first.used = true;
            std::vector<Use2*> loop{&first};
            while (true) {
                Use2* cur = loop.back();
                // A closed edge without vertices is a loop by itself, and there is nothing to
                // match at its end.
                if (cur->from < 0) break;
                Use2* best = nullptr;
                double bestAngle = 0;
                // Points back along the way the current use arrived; the clockwise angles are
                // measured from it.
                const DVec2 ref(-cur->inTangent.x, -cur->inTangent.y);
                for (Use2& cand : uses) {
                    // The first use is already marked but stays a candidate, since reaching it is
                    // what closes the loop.
                    if (cand.from != cur->to || (cand.used && &cand != &first)) continue;
                    // Arriving eastwards, ref points west. A candidate going north gets pi / 2 and
                    // one going south 3 pi / 2, so north wins: the sharpest left turn, which keeps
                    // to the region on the left.
                    double cw = -std::atan2(cross2(ref, cand.outTangent), dot2(ref, cand.outTangent));
                    // An angle of 0 means turning straight back; it becomes 2 pi, so that it is
                    // taken only when nothing else leaves the vertex.
                    if (cw <= 0) cw += 2 * std::numbers::pi;
                    if (!best || cw < bestAngle) best = &cand, bestAngle = cw;
                }
                if (!best) QN_THROW("Internal_geometry_error", "Edge", cur->edge, "Open domain boundary");
                if (best == &first) break;
                // Each round marks one more use, so the search ends after at most as many rounds
                // as there are uses.
                best->used = true;
                loop.push_back(best);
            }
            loops.push_back(std::move(loop));
        }
        return loops;
    }

    // Twice the signed area of a loop, from samples of its edges.
    double loopArea(const std::vector<Use2*>& loop) const {
        std::vector<DVec2> pts;
        for (const Use2* u : loop) {
            const Part2Table::Edge& row = t_.edges[static_cast<std::size_t>(u->edge)];
            constexpr int n = 64;
            // The end point of each edge is left out because the next edge begins there. The
            // samples follow the running direction, without which the sign of the area would be
            // meaningless.
            for (int i = 0; i < n; ++i) {
                const double s = static_cast<double>(i) / n;
                const double t = u->orientation == TopAbs_FORWARD ? row.t0 + s * (row.t1 - row.t0)
                                                                  : row.t1 - s * (row.t1 - row.t0);
                DVec2 p;
                row.curve->curveEval0(t, p);
                pts.push_back(p);
            }
        }
        double area = 0;
        // The shoelace sum, closed by the modulo: a counter-clockwise unit square gives 2. With
        // the domain on the left, an outer loop comes out positive and a hole negative.
        for (std::size_t i = 0; i < pts.size(); ++i) area += cross2(pts[i], pts[(i + 1) % pts.size()]);
        return area;
    }

    // The point at the middle parameter, not at half the length. It serves as a test point away
    // from the end vertices.
    DVec2 midpoint(int e) const {
        const Part2Table::Edge& row = t_.edges[static_cast<std::size_t>(e)];
        DVec2 p;
        row.curve->curveEval0((row.t0 + row.t1) / 2, p);
        return p;
    }

    TopoDS_Wire wireOf(const std::vector<Use2*>& loop) {
        TopoDS_Wire wire;
        builder_.MakeWire(wire);
        // Oriented makes a copy that shares the underlying edge, so the faces on both sides of an
        // edge refer to the same one.
        for (const Use2* u : loop) builder_.Add(wire, out_.edges[static_cast<std::size_t>(u->edge)].Oriented(u->orientation));
        return wire;
    }

    // A point on the boundary within the tolerance is reported as ON and counts as not inside.
    bool inside(const TopoDS_Face& face, const DVec2& p) const {
        BRepClass_FaceClassifier classifier(face, pnt2(p), tol_);
        return classifier.State() == TopAbs_IN;
    }

    // One face per outer loop of domain d (counter-clockwise), each hole in the smallest outer
    // loop holding it.
    void makeFaces(int d) {
        std::vector<Use2> uses;
        for (std::size_t e = 0; e < t_.edges.size(); ++e) {
            const Part2Table::Edge& row = t_.edges[e];
            // Equal labels mean the edge bounds nothing: it lies within one domain, where
            // placeInner takes it up, or outside them all. An edge with up 2 and down 3 is run
            // along for domain 2 and against for domain 3.
            if (row.up == row.down) continue;
            if (row.up == d) uses.push_back(use(static_cast<int>(e), true));
            if (row.down == d) uses.push_back(use(static_cast<int>(e), false));
        }
        std::vector<std::vector<Use2*>> loops = chain(uses);
        struct Outer {
            // A trial face with the outer wire alone, used only to test where the holes lie.
            TopoDS_Face face;
            double area;
            std::vector<TopoDS_Wire> holes;
            TopoDS_Wire wire;
        };
        std::vector<Outer> outers;
        std::vector<std::size_t> holes;
        for (std::size_t k = 0; k < loops.size(); ++k) {
            const double area = loopArea(loops[k]);
            if (area < 0) {
                holes.push_back(k);
                continue;
            }
            Outer o{TopoDS_Face(), area, {}, wireOf(loops[k])};
            builder_.MakeFace(o.face, out_.plane, tol_);
            builder_.Add(o.face, o.wire);
            outers.push_back(o);
        }
        // Holes wait until the outer loops are all known, because a loop may be found after a hole
        // that lies in it.
        for (std::size_t k : holes) {
            const DVec2 p = midpoint(loops[k].front()->edge);
            // Trial faces have no holes, so nested outer loops can both hold the point. If their
            // doubled areas are 200 and 20, the one of 20 is the region the hole borders on. The
            // pointer stays valid because outers no longer grows.
            Outer* best = nullptr;
            for (Outer& o : outers)
                if ((!best || o.area < best->area) && inside(o.face, p)) best = &o;
            if (!best) QN_THROW("Internal_geometry_error", "Domain", d, "Inner boundary outside every outer one");
            best->holes.push_back(wireOf(loops[k]));
        }
        // The faces are made anew, with the outer wire first and then the holes.
        for (Outer& o : outers) {
            TopoDS_Face face;
            builder_.MakeFace(face, out_.plane, tol_);
            builder_.Add(face, o.wire);
            for (const TopoDS_Wire& w : o.holes) builder_.Add(face, w);
            // Bound to the index the face is about to get, not to its domain, since a domain in
            // two pieces yields two faces. faceDomain, filled in step with faces, leads from one
            // to the other.
            out_.entityOf.Bind(face, static_cast<int>(out_.faces.size()));
            out_.faces.push_back(face);
            out_.faceDomain.push_back(d);
        }
    }

    // Returns the first face of domain d that has p strictly inside; what and index only name the
    // entity in the error thrown when there is none.
    int faceHolding(int d, const DVec2& p, const char* what, int index) const {
        for (std::size_t f = 0; f < out_.faces.size(); ++f)
            if (out_.faceDomain[f] == d && inside(out_.faces[f], p)) return static_cast<int>(f);
        QN_THROW("Internal_geometry_error", what, index, "Not inside its domain");
    }

    // Edges inside a domain and vertices isolated in it, INTERNAL in the face of their region;
    // the edges in a wire of their own outside the boundary loops.
    void placeInner() {
        // At most one wire per face, made when the first inner edge for that face turns up.
        std::vector<TopoDS_Wire> slits(out_.faces.size());
        for (std::size_t e = 0; e < t_.edges.size(); ++e) {
            const Part2Table::Edge& row = t_.edges[e];
            if (row.up != row.down || row.up <= 0) continue;
            const std::size_t f =
                static_cast<std::size_t>(faceHolding(row.up, midpoint(static_cast<int>(e)), "Edge", static_cast<int>(e)));
            if (slits[f].IsNull()) builder_.MakeWire(slits[f]);
            // INTERNAL means that the face lies on both sides; Reader2::label turns it back into
            // equal labels.
            builder_.Add(slits[f], out_.edges[e].Oriented(TopAbs_INTERNAL));
        }
        // The wires go into their faces only once filled, since a wire that is already part of a
        // face accepts no more edges.
        for (std::size_t f = 0; f < slits.size(); ++f)
            if (!slits[f].IsNull()) builder_.Add(out_.faces[f], slits[f]);
        for (std::size_t v = 0; v < t_.vertices.size(); ++v) {
            const Part2Table::Vertex& row = t_.vertices[v];
            if (!row.isolated || row.domain <= 0) continue;
            const std::size_t f = static_cast<std::size_t>(faceHolding(row.domain, row.point, "Vertex", static_cast<int>(v)));
            // The plane is XOY with its origin at zero, so the surface parameters of the vertex
            // are simply x and y.
            builder_.UpdateVertex(out_.vertices[v], row.point.x, row.point.y, out_.faces[f], tol_);
            builder_.Add(out_.faces[f], out_.vertices[v].Oriented(TopAbs_INTERNAL));
        }
    }

    void check() const {
        BRepCheck_Analyzer analyzer(out_.shape);
        if (analyzer.IsValid()) return;
        // The whole shape has failed already; the faces are tested one by one only to name the
        // culprit. If each passes on its own, the general error below is thrown.
        for (std::size_t f = 0; f < out_.faces.size(); ++f) {
            const BRepCheck_Analyzer own(out_.faces[f]);
            if (!own.IsValid())
                QN_THROW("Internal_error_geometry_decomposition", "Face", static_cast<int>(f),
                         "Refused by BRepCheck:" + refusedChecks(own, out_.faces[f]));
        }
        QN_THROW("Internal_error_geometry_decomposition", "Shape refused by BRepCheck");
    }

    const Part2Table& t_;
    double tol_;
    BRep_Builder builder_;
    TableShape2 out_;
};

// The kernel curve of an Open CASCADE edge curve on the plane over [f, l]: t0, t1 receive our
// interval.
std::shared_ptr<GeomCurve2> newCurve(Handle(Geom_Curve) c, double f, double l, double& t0, double& t1, int edge) {
    while (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(c)) c = trimmed->BasisCurve();
    // Turns the axes by f so that the curve starts at 0: a cos(s + f) + b sin(s + f) = a2 cos s +
    // b2 sin s. For f = pi / 2 this gives a2 = b and b2 = -a.
    auto rotated = [&](const DVec2& a, const DVec2& b, DVec2& a2, DVec2& b2) {
        a2 = DVec2(a.x * std::cos(f) + b.x * std::sin(f), a.y * std::cos(f) + b.y * std::sin(f));
        b2 = DVec2(-a.x * std::sin(f) + b.x * std::cos(f), -a.y * std::sin(f) + b.y * std::cos(f));
    };
    // A range this close to a whole turn counts as closed and gets exactly 2 pi as its end, using
    // the constructor without an interval.
    const bool full = std::abs(l - f - 2 * std::numbers::pi) < 1e-12;
    if (auto line = Handle(Geom_Line)::DownCast(c)) {
        // The direction is a unit vector, so the parameter is a length and the interval can be
        // taken over as it is.
        t0 = f, t1 = l;
        const gp_Pnt& o = line->Position().Location();
        const gp_Dir& d = line->Position().Direction();
        return std::make_shared<TavrelLine2>(DVec2(o.X(), o.Y()), DVec2(d.X(), d.Y()), f, l);
    }
    if (auto circle = Handle(Geom_Circle)::DownCast(c)) {
        const gp_Ax2& ax = circle->Position();
        DVec2 e1, e2;
        // The Y direction is passed on along with X, so a circle whose normal points down keeps
        // running clockwise.
        rotated(DVec2(ax.XDirection().X(), ax.XDirection().Y()), DVec2(ax.YDirection().X(), ax.YDirection().Y()), e1, e2);
        const DVec2 center(ax.Location().X(), ax.Location().Y());
        t0 = 0, t1 = full ? 2 * std::numbers::pi : l - f;
        if (full) return std::make_shared<TavrelCircle2>(center, e1, e2, circle->Radius());
        return std::make_shared<TavrelCircle2>(center, e1, e2, circle->Radius(), t0, t1);
    }
    if (auto ellipse = Handle(Geom_Ellipse)::DownCast(c)) {
        const gp_Ax2& ax = ellipse->Position();
        // The radii go into the two vectors themselves, after which the turn by f works as for the
        // circle. The rotated pair is in general no longer perpendicular, and the kernel ellipse
        // is built from it directly.
        const DVec2 u(ellipse->MajorRadius() * ax.XDirection().X(), ellipse->MajorRadius() * ax.XDirection().Y());
        const DVec2 v(ellipse->MinorRadius() * ax.YDirection().X(), ellipse->MinorRadius() * ax.YDirection().Y());
        DVec2 u2, v2;
        rotated(u, v, u2, v2);
        const DVec2 center(ax.Location().X(), ax.Location().Y());
        t0 = 0, t1 = full ? 2 * std::numbers::pi : l - f;
        if (full) return std::make_shared<TavrelEllipse2>(center, u2, v2);
        return std::make_shared<TavrelEllipse2>(center, u2, v2, t0, t1);
    }
    if (auto spline = Handle(Geom_BSplineCurve)::DownCast(c)) {
        // A spline of a higher degree falls through to the error at the end.
        if (spline->Degree() <= 3) {
            // A copy, because SetNotPeriodic changes the curve in place and the shape still refers
            // to the original.
            Handle(Geom_BSplineCurve) s = Handle(Geom_BSplineCurve)::DownCast(spline->Copy());
            if (s->IsPeriodic()) s->SetNotPeriodic();
            // Counted after the periodicity is removed, as that changes the number of poles. Four
            // poles of degree 3 give 8 flat knots.
            TColStd_Array1OfReal flat(1, s->NbPoles() + s->Degree() + 1);
            s->KnotSequence(flat);
            qnvec::Vector<double> knots;
            for (int j = flat.Lower(); j <= flat.Upper(); ++j) knots.push_back(flat(j));
            qnvec::Vector<DVec2> ctrl;
            qnvec::Vector<double> weights;
            for (int j = 1; j <= s->NbPoles(); ++j) {
                ctrl.push_back(DVec2(s->Pole(j).X(), s->Pole(j).Y()));
                if (s->IsRational()) weights.push_back(s->Weight(j));
            }
            // Unlike the arcs, a spline keeps its parameter, and the edge's range is only clipped
            // to that of the curve.
            t0 = std::max(f, s->FirstParameter()), t1 = std::min(l, s->LastParameter());
            return std::make_shared<TavrelBSplineCurve2>(s->Degree(), knots, ctrl, weights);
        }
    }
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", edge, "Curve without a kernel form");
}

// Where a result sub-shape came from: input, entity and place among the entity's images.
struct Origin {
    // An input of -1 marks a sub-shape that comes from no input. When an edge is cut into three
    // pieces, their places are 0, 1 and 2.
    int input = -1, entity = -1, place = 0;
    bool operator<(const Origin& o) const {
        return std::tie(input, entity, place) < std::tie(o.input, o.entity, o.place);
    }
};

class Reader2 {
public:
    // Shape and inputs are kept by reference and must outlive the reader.
    Reader2(const TopoDS_Shape& shape, const std::vector<ShapeInput2>& inputs, int type, double gtol)
        : shape_(shape), inputs_(inputs) {
        out_.type = type;
        out_.gtol = gtol;
    }

    Part2Table run(std::array<std::vector<std::pair<int, int>>, 3>* origins, std::vector<EntityHistory>* history,
                   std::array<std::vector<TopoDS_Shape>, 2>* shapes) {
        TopExp::MapShapes(shape_, TopAbs_VERTEX, vmap_);
        TopExp::MapShapes(shape_, TopAbs_EDGE, emap_);
        TopExp::MapShapes(shape_, TopAbs_FACE, fmap_);
        // Unique ancestors list a closed edge once at its vertex although it meets it twice;
        // madeOnly relies on that count.
        TopExp::MapShapesAndUniqueAncestors(shape_, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges_);
        vorig_ = originsOf(vmap_, 0);
        eorig_ = originsOf(emap_, 1);
        forig_ = originsOf(fmap_, 2);
        // Rows follow the inputs' numbering rather than the order of the shape maps, so entities
        // that survive keep their relative order.
        const std::vector<int> vorder = order(vorig_), eorder = order(eorig_);

        // Vertices: those made for a closed edge that still bound only it have no row.
        vrow_.assign(static_cast<std::size_t>(vmap_.Extent()) + 1, -1);
        // Vertices come before edges because readEdge looks up vrow_, and label comes after both
        // because it works on finished rows.
        for (int k : vorder) {
            const TopoDS_Shape& v = vmap_(k);
            if (madeOnly(v)) continue;
            vrow_[static_cast<std::size_t>(k)] = static_cast<int>(out_.vertices.size());
            Part2Table::Vertex row;
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v));
            row.point = DVec2(p.X(), p.Y());
            out_.vertices.push_back(row);
            vshape_.push_back(v);
            vfrom_.push_back(vorig_[static_cast<std::size_t>(k)]);
        }
        for (int k : eorder) readEdge(k);
        label();
        checkTable(out_);

        if (origins) {
            for (auto& o : *origins) o.clear();
            // Entries run parallel to the result's rows, with -1, -1 for new entities. Domains are
            // given as the input and its domain number, which counts from 1.
            for (const Origin& o : vfrom_) (*origins)[0].emplace_back(o.input, o.entity);
            for (const Origin& o : efrom_) (*origins)[1].emplace_back(o.input, o.entity);
            for (const auto& d : domainKeys_) (*origins)[2].push_back(d);
        }
        if (history) {
            // The same relation read the other way: for an input entity, the result entities it
            // became, each with a sign. An entity that left no trace keeps an empty list.
            history->assign(inputs_.size(), EntityHistory());
            for (std::size_t i = 0; i < inputs_.size(); ++i) {
                (*history)[i][0].resize(inputs_[i].table->vertices.size());
                (*history)[i][1].resize(inputs_[i].table->edges.size());
                (*history)[i][2].resize(static_cast<std::size_t>(inputs_[i].table->numDomains));
            }
            for (std::size_t v = 0; v < vfrom_.size(); ++v)
                if (vfrom_[v].input >= 0)
                    (*history)[static_cast<std::size_t>(vfrom_[v].input)][0][static_cast<std::size_t>(vfrom_[v].entity)]
                        .emplace_back(static_cast<int>(v), 1);
            for (std::size_t e = 0; e < efrom_.size(); ++e)
                if (efrom_[e].input >= 0)
                    (*history)[static_cast<std::size_t>(efrom_[e].input)][1][static_cast<std::size_t>(efrom_[e].entity)]
                        .emplace_back(static_cast<int>(e), esign_[e]);
            // Domain numbers count from 1 on both sides while the lists count from 0. If
            // domainKeys_[0] is (1, 3), then entry 2 of input 1 receives domain 1.
            for (std::size_t d = 0; d < domainKeys_.size(); ++d)
                if (domainKeys_[d].first >= 0)
                    (*history)[static_cast<std::size_t>(domainKeys_[d].first)][2]
                              [static_cast<std::size_t>(domainKeys_[d].second - 1)]
                                  .emplace_back(static_cast<int>(d) + 1, 1);
        }
        if (shapes) {
            (*shapes)[0] = vshape_;
            (*shapes)[1] = eshape_;
        }
        return std::move(out_);
    }

private:
    // Per result sub-shape (1-based map index) its origin among the inputs' entities of
    // dimension dim (faces by their index in the input shape), the first one met.
    std::vector<Origin> originsOf(const TopTools_IndexedMapOfShape& map, int dim) const {
        std::vector<Origin> out(static_cast<std::size_t>(map.Extent()) + 1);
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            const TableShape2& s = *inputs_[i].shape;
            const std::size_t n = dim == 0 ? s.vertices.size() : dim == 1 ? s.edges.size() : s.faces.size();
            for (std::size_t k = 0; k < n; ++k) {
                const TopoDS_Shape& sub = dim == 0   ? TopoDS_Shape(s.vertices[k])
                                          : dim == 1 ? TopoDS_Shape(s.edges[k])
                                                     : TopoDS_Shape(s.faces[k]);
                std::vector<TopoDS_Shape> images;
                if (inputs_[i].images) images = inputs_[i].images(sub);
                // Without recorded images the sub-shape is taken to stand for itself. If it is
                // gone from the result, FindIndex returns 0 and nothing is noted.
                if (images.empty()) images.push_back(sub);
                for (std::size_t p = 0; p < images.size(); ++p) {
                    const int index = map.FindIndex(images[p]);
                    // The first origin wins: where edge 5 of input 0 and edge 2 of input 1 became
                    // one edge, that edge counts as coming from input 0.
                    if (index > 0 && out[static_cast<std::size_t>(index)].input < 0)
                        out[static_cast<std::size_t>(index)] = {static_cast<int>(i), static_cast<int>(k), static_cast<int>(p)};
                }
            }
        }
        return out;
    }

    // Map indices in table order: by origin, then the new ones in map order.
    static std::vector<int> order(const std::vector<Origin>& origins) {
        std::vector<int> out;
        for (std::size_t k = 1; k < origins.size(); ++k) out.push_back(static_cast<int>(k));
        // New entities compare as equal to each other, so it takes the stable sort to leave them
        // in map order behind those with an origin.
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
            const Origin& oa = origins[static_cast<std::size_t>(a)];
            const Origin& ob = origins[static_cast<std::size_t>(b)];
            if ((oa.input < 0) != (ob.input < 0)) return ob.input < 0;
            return oa.input >= 0 && oa < ob;
        });
        return out;
    }

    // The Contains test is needed because FindFromKey raises an error for an unknown key; 0 means
    // an isolated vertex.
    int edgeCount(const TopoDS_Shape& v) const {
        return vertexEdges_.Contains(v) ? vertexEdges_.FindFromKey(v).Extent() : 0;
    }

    // True for a vertex that makeEdge invented and that still only closes a single edge. Once
    // another cut has split that edge, the vertex joins two edges and gets a row of its own.
    bool madeOnly(const TopoDS_Shape& v) const {
        bool made = false;
        for (const ShapeInput2& in : inputs_) made = made || in.shape->madeVertices.Contains(v);
        if (!made || edgeCount(v) != 1) return false;
        const TopTools_ListOfShape& edges = vertexEdges_.FindFromKey(v);
        TopoDS_Vertex a, b;
        TopExp::Vertices(TopoDS::Edge(edges.First()), a, b);
        return a.IsSame(b);
    }

    void readEdge(int k) {
        // Taken FORWARD whatever orientation the map met first, so the row does not depend on
        // which face came first.
        const TopoDS_Edge edge = TopoDS::Edge(emap_(k).Oriented(TopAbs_FORWARD));
        const Origin o = eorig_[static_cast<std::size_t>(k)];
        const int e = static_cast<int>(out_.edges.size());
        TopLoc_Location loc;
        double f, l;
        Handle(Geom_Curve) c = BRep_Tool::Curve(edge, loc, f, l);
        if (c.IsNull()) QN_THROW("Internal_geometry_error", "Edge", e, "Edge without curve");
        // The location is worked into the curve here because newCurve looks at the geometry alone.
        if (!loc.IsIdentity()) c = Handle(Geom_Curve)::DownCast(c->Transformed(loc.Transformation()));
        TopoDS_Vertex vf, vl;
        TopExp::Vertices(edge, vf, vl);
        Part2Table::Edge row;
        int sign = 1;
        bool kept = false;
        if (o.input >= 0) {
            const ShapeInput2& in = inputs_[static_cast<std::size_t>(o.input)];
            const Part2Table::Edge& irow = in.table->edges[static_cast<std::size_t>(o.entity)];
            TopLoc_Location iloc;
            double fi, li;
            const Handle(Geom_Curve) ic =
                BRep_Tool::Curve(in.shape->edges[static_cast<std::size_t>(o.entity)], iloc, fi, li);
            const Handle(Geom_Curve) rc = BRep_Tool::Curve(edge, iloc, f, l);
            // Compares handles, not geometry: the edge must still carry the very curve object of
            // its input. Only then is the parameter map recorded for that input edge valid.
            if (ic == rc) {
                // The input's curve: the interval mapped back, ends near the input's its own.
                const double sc = in.shape->curveScale[static_cast<std::size_t>(o.entity)];
                const double sh = in.shape->curveShift[static_cast<std::size_t>(o.entity)];
                // Inverts the map of makeEdge: with a line of scale 5 and shift 0, parameter 10
                // goes back to 2.
                double a = (f - sh) / sc, b = (l - sh) / sc;
                if (irow.curve->isPeriodic(0)) {
                    const double period = irow.curve->getPeriod(0);
                    // Brings the interval back into the input's turn. For t0 = 0, period 2 pi and
                    // a = 5, n is 1, but 5 - 2 pi is negative, so a period is added first and a
                    // stays 5. The small margin lets a value just under t0 remain there instead of
                    // jumping a turn.
                    const double n = std::round((a - irow.t0) / period);
                    if (a - n * period < irow.t0 - 1e-9 * period) a += period, b += period;
                    a -= n * period, b -= n * period;
                }
                // Returns the input's own number when x differs from it by rounding only, so an
                // uncut edge passes through a round trip with its interval unchanged and the exact
                // comparison below succeeds.
                auto snap = [&](double x) {
                    for (double y : {irow.t0, irow.t1})
                        if (std::abs(x - y) <= 1e-12 * (1 + std::abs(y))) return y;
                    return x;
                };
                row.curve = irow.curve;
                row.t0 = snap(a), row.t1 = snap(b);
                row.sense = irow.sense;
                if (row.t0 == irow.t0 && row.t1 == irow.t1) row.alt0 = irow.alt0, row.alt1 = irow.alt1;
                kept = true;
            }
        }
        if (!kept) {
            row.curve = newCurve(c, f, l, row.t0, row.t1, e);
            // A new curve is described in the direction of its growing parameter, which may be
            // against the input edge; directionSign finds that out. A kept curve also keeps the
            // sense, so its sign stays 1.
            row.sense = 1;
            if (o.input >= 0) sign = directionSign(row, *inputs_[static_cast<std::size_t>(o.input)].table, o.entity);
        }
        // A vertex dropped by madeOnly has -1 in vrow_, which gives a closed edge the same row
        // without vertices that it had in its table.
        const int first = vrow_[static_cast<std::size_t>(vmap_.FindIndex(vf))];
        const int last = vrow_[static_cast<std::size_t>(vmap_.FindIndex(vl))];
        // The counterpart of the swap in makeEdge: a negative sense puts the start at the upper
        // parameter.
        row.start = row.sense > 0 ? first : last;
        row.end = row.sense > 0 ? last : first;
        out_.edges.push_back(row);
        eshape_.push_back(edge);
        efrom_.push_back(o);
        esign_.push_back(sign);
    }

    // +1 where an edge runs the way of input edge k at its middle, else -1.
    static int directionSign(const Part2Table::Edge& row, const Part2Table& input, int k) {
        const Part2Table::Edge& irow = input.edges[static_cast<std::size_t>(k)];
        DVec2 p, d, q, di;
        // The middle point is projected onto the input curve and the tangents are compared there.
        // Each sense can turn its edge round: a dot product of -2 with senses 1 and -1 gives +2,
        // hence +1.
        row.curve->curveEval1((row.t0 + row.t1) / 2, p, d);
        double t, dist;
        irow.curve->curveProject(p, t, dist, 0.0, std::numeric_limits<double>::infinity(), true, false);
        irow.curve->curveEval1(t, q, di);
        return dot2(d, di) * row.sense * irow.sense < 0 ? -1 : 1;
    }

    // Labels from the faces' origins, voids from the input edges' sides in no face.
    void label() {
        std::map<std::pair<int, int>, int> domainOf;
        std::vector<std::pair<int, int>> faceKey(static_cast<std::size_t>(fmap_.Extent()) + 1);
        int fresh = 0;
        for (int k = 1; k <= fmap_.Extent(); ++k) {
            const Origin& o = forig_[static_cast<std::size_t>(k)];
            // Faces of the same input domain share a key and so become one domain, even where it
            // was cut apart. A new face gets a key with the input number one past the last, which
            // sorts behind the real ones.
            faceKey[static_cast<std::size_t>(k)] =
                o.input >= 0 ? std::make_pair(o.input, inputs_[static_cast<std::size_t>(o.input)].shape->faceDomain[static_cast<std::size_t>(o.entity)])
                             : std::make_pair(static_cast<int>(inputs_.size()), ++fresh);
            domainOf[faceKey[static_cast<std::size_t>(k)]] = 0;
        }
        // The map runs in key order, which fixes the numbering: with two inputs the keys (0, 2),
        // (1, 1) and (2, 1) become domains 1, 2 and 3, the last of them new.
        for (auto& [key, d] : domainOf) {
            d = static_cast<int>(domainKeys_.size()) + 1;
            domainKeys_.push_back(key.first < static_cast<int>(inputs_.size()) ? key : std::make_pair(-1, -1));
        }
        out_.numDomains = static_cast<int>(domainKeys_.size());

        // Per edge the domain on its left and right along its curve (0: none).
        const std::size_t ne = out_.edges.size();
        std::vector<int> left(ne, 0), right(ne, 0);
        // Rows were reordered by origin, so a map index has to be translated before it can address
        // left and right.
        std::map<int, int> rowOfEdge;
        for (std::size_t e = 0; e < ne; ++e) rowOfEdge[emap_.FindIndex(eshape_[e])] = static_cast<int>(e);
        std::vector<int> vertexDomain(out_.vertices.size(), 0);
        for (int k = 1; k <= fmap_.Extent(); ++k) {
            const TopoDS_Face face = TopoDS::Face(fmap_(k).Oriented(TopAbs_FORWARD));
            const int d = domainOf[faceKey[static_cast<std::size_t>(k)]];
            Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face));
            if (plane.IsNull()) QN_THROW("Internal_geometry_error", "Face", k - 1, "Face off the plane");
            // Edge orientations are relative to the plane's normal. Where it points down, the face
            // lies on the right of a FORWARD edge as seen from above, so the sides are exchanged.
            const bool up = plane->Position().Direction().Z() > 0;
            for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
                const std::size_t e = static_cast<std::size_t>(rowOfEdge[emap_.FindIndex(x.Current())]);
                const TopAbs_Orientation o = x.Current().Orientation();
                if (o == TopAbs_INTERNAL) left[e] = right[e] = d;
                else if (o == TopAbs_FORWARD || o == TopAbs_REVERSED) ((o == TopAbs_FORWARD) == up ? left[e] : right[e]) = d;
            }
            // Boundary vertices are visited too, but the entry is read only for isolated ones,
            // which a face holds as INTERNAL.
            for (TopExp_Explorer x(face, TopAbs_VERTEX); x.More(); x.Next()) {
                const int row = vrow_[static_cast<std::size_t>(vmap_.FindIndex(x.Current()))];
                if (row >= 0) vertexDomain[static_cast<std::size_t>(row)] = d;
            }
        }
        std::map<std::pair<int, int>, int> voidOf;
        auto voidKey = [&](const Origin& o, int label) {
            // The label is negated so that the inputs' voids -1, -2, -3 sort in that order.
            return std::make_pair(o.input, -label);
        };
        // The label the input had on the matching side; an esign_ of -1 exchanges up and down. A
        // new edge has no such side and gives 0.
        auto inputSide = [&](std::size_t e, bool upSide) {
            const Origin& o = efrom_[e];
            if (o.input < 0) return 0;
            const Part2Table::Edge& irow = inputs_[static_cast<std::size_t>(o.input)].table->edges[static_cast<std::size_t>(o.entity)];
            return (upSide == (esign_[e] > 0)) ? irow.up : irow.down;
        };
        // Sides are first set from the faces, and the void keys that are needed are only
        // collected. Numbers can be given once the set is complete, hence a second pass.
        for (std::size_t e = 0; e < ne; ++e) {
            Part2Table::Edge& row = out_.edges[e];
            row.up = row.sense > 0 ? left[e] : right[e];
            row.down = row.sense > 0 ? right[e] : left[e];
            for (bool upSide : {true, false}) {
                int& side = upSide ? row.up : row.down;
                if (side != 0) continue;
                const int label = inputSide(e, upSide);
                if (label < 0) voidOf[voidKey(efrom_[e], label)] = 0;
            }
        }
        for (std::size_t v = 0; v < out_.vertices.size(); ++v)
            if (vfrom_[v].input >= 0 && edgeCount(vshape_[v]) == 0) {
                // An isolated vertex may be the only entity left that mentions a void, so it has
                // to contribute its key as well.
                const int label = inputs_[static_cast<std::size_t>(vfrom_[v].input)].table->vertices[static_cast<std::size_t>(vfrom_[v].entity)].domain;
                if (label < 0 && vertexDomain[v] == 0) voidOf[voidKey(vfrom_[v], label)] = 0;
            }
        int nv = 0;
        // Numbers the voids without gaps: the keys (0, 1), (0, 3) and (1, 1) become -1, -2 and -3.
        for (auto& [key, label] : voidOf) label = -++nv;
        out_.numVoids = nv;
        for (std::size_t e = 0; e < ne; ++e) {
            Part2Table::Edge& row = out_.edges[e];
            for (bool upSide : {true, false}) {
                int& side = upSide ? row.up : row.down;
                if (side != 0) continue;
                // Only void labels are carried over. Where the input had a domain on this side but
                // no face remains there, the side stays 0.
                const int label = inputSide(e, upSide);
                if (label < 0) side = voidOf[voidKey(efrom_[e], label)];
            }
        }
        for (std::size_t v = 0; v < out_.vertices.size(); ++v) {
            Part2Table::Vertex& row = out_.vertices[v];
            row.isolated = edgeCount(vshape_[v]) == 0;
            if (!row.isolated) continue;
            // The face holding the vertex takes precedence; the input's void is used only when
            // there is none.
            row.domain = vertexDomain[v];
            if (row.domain == 0 && vfrom_[v].input >= 0) {
                const int label = inputs_[static_cast<std::size_t>(vfrom_[v].input)].table->vertices[static_cast<std::size_t>(vfrom_[v].entity)].domain;
                if (label < 0) row.domain = voidOf[voidKey(vfrom_[v], label)];
            }
        }
    }

    const TopoDS_Shape& shape_;
    const std::vector<ShapeInput2>& inputs_;
    TopTools_IndexedMapOfShape vmap_, emap_, fmap_;
    TopTools_IndexedDataMapOfShapeListOfShape vertexEdges_;
    // Indexed like the shape maps, from 1, with slot 0 unused.
    std::vector<Origin> vorig_, eorig_, forig_;
    // Table row for a vertex's map index, or -1 for a vertex without a row.
    std::vector<int> vrow_;
    // These and the vectors vfrom_, efrom_ and esign_ run parallel to the rows of the result and
    // must be extended together with them.
    std::vector<TopoDS_Shape> vshape_, eshape_;
    std::vector<Origin> vfrom_, efrom_;
    std::vector<int> esign_;
    // Key of domain d at d - 1, with (-1, -1) for a domain that comes from no input.
    std::vector<std::pair<int, int>> domainKeys_;
    Part2Table out_;
};

}  // namespace

// Makes a new converter for each call, since run gives its result away.
TableShape2 tableToShape2(const Part2Table& table, double scale, bool check) {
    return guarded(QN_HERE, "Internal_error_geometry_decomposition",
                   [&] { return Converter2(table, scale).run(check); });
}

// The inputs must be the tables and shapes the result was made from, as origins are found by shape
// identity. Null pointers for origins, history or shapes skip that output.
Part2Table shapeToTable2(const TopoDS_Shape& shape, const std::vector<ShapeInput2>& inputs, int type, double gtol,
                         std::array<std::vector<std::pair<int, int>>, 3>* origins,
                         std::vector<EntityHistory>* history, std::array<std::vector<TopoDS_Shape>, 2>* shapes) {
    return guarded(QN_HERE, "Internal_error_geometry_decomposition", [&] {
        return Reader2(shape, inputs, type, gtol).run(origins, history, shapes);
    });
}

}  // namespace qntavrel::occt
