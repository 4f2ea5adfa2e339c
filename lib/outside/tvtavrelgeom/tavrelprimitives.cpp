// The kernel's primitives and the embedding of 2-D parts into a work plane.
#include "tavrelprimitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "box.h"
#include "exception.h"
#include "geomassoc.h"
#include "geommesh.h"
#include "prop.h"
#include "tablerows.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace qntavrel {

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

constexpr double c_twoPi = 2.0 * std::numbers::pi;

// The name goes into the exception beside the value, so a refused input can be traced to its
// argument. The creators call this before their order tests, so those tests compare ordinary
// numbers.
void checkFinite(const char* name, double value) {
    if (!std::isfinite(value)) QN_THROW("Internal_geometry_error", name, value, "Not finite");
}

// The name is checked and then dropped: the creators in this file that take it build the same part
// for either of the two accepted names.
void checkRep(const std::string& rep) {
    if (rep != "bezier" && rep != "analyticmfd")
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Representation", rep);
}

// Both bounds are inclusive. The planar creators allow 1 to 2 (curves or region), the sphere 2 to
// 3.
void checkObjDim(int objDim, int lo, int hi) {
    if (objDim < lo || objDim > hi) QN_THROW("Unsupported_operation_on_this_type_of_object", "objDim", objDim);
}

// Start and end are vertex indices from 0, while up is a domain label from 1 with 0 for no domain.
// Fields not set here keep the defaults of Part2Table::Edge.
Part2Table::Edge edge2(int start, int end, std::shared_ptr<GeomCurve2> curve, double t0, double t1, int up) {
    Part2Table::Edge e;
    e.start = start;
    e.end = end;
    e.curve = std::move(curve);
    e.t0 = t0;
    e.t1 = t1;
    e.up = up;
    return e;
}

// A closed curve object (objDim 1) or the region it bounds on its left (objDim 2).
void setRegion(Part2Table& t, int objDim) {
    // Call this after all edges have been pushed: it overwrites their up labels, which is why the
    // creators pass 0 to edge2. With objDim 2 the edges must run counterclockwise, otherwise label
    // 1 would name the outer side.
    t.type = objDim;
    t.numDomains = objDim == 2 ? 1 : 0;
    for (Part2Table::Edge& e : t.edges) e.up = objDim == 2 ? 1 : 0;
}

// The frame of a work plane: its origin, the unit first axis u, the unit second axis v made
// orthogonal to u, and the normal u x v.
struct PlaneFrame {
    // The defaults are the xy-plane, which workPlaneFrame returns untouched when the option is
    // missing.
    DVec3 origin;
    DVec3 u{1, 0, 0};
    DVec3 v{0, 1, 0};
    DVec3 n{0, 0, 1};

    // Positions take the origin, directions do not. As u and v are orthonormal, lengths in the
    // plane are kept, so a line's or circle's parameter has the same meaning after embedding.
    DVec3 point(const DVec2& p) const { return origin + u * p.x + v * p.y; }
    DVec3 direction(const DVec2& d) const { return u * d.x + v * d.y; }
};

// The frame of "wrkpln" (the xy-plane without it), interpreted as the geometry model does
// (Geom3Part::interpretWorkPlane) with the relative tolerance 1e-10, after a check that every
// entry is finite.
PlaneFrame workPlaneFrame(qnbase::Prop& opts) {
    PlaneFrame f;
    if (!opts.got("wrkpln")) return f;
    opts.check("wrkpln", false);
    const auto wp = opts.getArray2DDouble("wrkpln");
    if (!wp || wp->extent(0) != 3 || wp->extent(1) != 3) QN_THROW("Work_plane_must_be_3x3");
    for (std::uint64_t i = 0; i < 3; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            if (!std::isfinite((*wp)(i, j))) QN_THROW("Internal_geometry_error", "wrkpln", (*wp)(i, j), "Not finite");
    Array<double, 2> r;
    Geom3Part::interpretWorkPlane(*wp, r, f.origin, 1e-10);
    // The axes are the columns of r, not its rows: v, for example, is r(0, 1), r(1, 1), r(2, 1).
    f.u = DVec3(r(0, 0), r(1, 0), r(2, 0));
    f.v = DVec3(r(0, 1), r(1, 1), r(2, 1));
    f.n = DVec3(r(0, 2), r(1, 2), r(2, 2));
    return f;
}

// Two orthonormal directions from the images of two orthonormal plane directions (the frame's
// rounding taken out).
std::pair<DVec3, DVec3> orthonormal(DVec3 a, DVec3 b) {
    // One Gram-Schmidt step: a keeps its direction and b takes the whole correction. The order
    // matters, as the projection a * (a * b) assumes that a already has unit length. For a = (2,
    // 0, 0) and b = (1, 1, 0), a becomes (1, 0, 0), the product is 1 and b becomes (0, 1, 0).
    // Parallel or zero inputs have no valid result.
    a.normalize();
    b = b - a * (a * b);
    b.normalize();
    return {a, b};
}

// Being noreturn, it lets embedCurve end without a return value and use the spline pointer after
// its null test.
[[noreturn]] void unsupportedCurve(std::size_t edge, const std::string& why) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", static_cast<int>(edge), why);
}

// A B-spline, rational or not, follows its control points under an affine map, so moving the
// points places the curve exactly. Degree, knots and weights stay as they are and with them the
// parameter. For a non-rational curve the weight vector stays empty.
std::shared_ptr<GeomCurve3> embedBSpline(const IBSplineCurve& s, const PlaneFrame& f) {
    qnvec::Vector<DVec3> ctrl;
    qnvec::Vector<double> weights;
    for (int j = 0; j < s.getNumCtrlPoints(); ++j) {
        ctrl.push_back(f.point(DVec2(s.getCtrlCoord(j, 0), s.getCtrlCoord(j, 1))));
        if (s.isRational()) weights.push_back(s.getWeight(j));
    }
    return std::make_shared<TavrelBSplineCurve3>(s.getDegree(), s.getKnots(), ctrl, weights);
}

// The 3-D curve of a 2-D edge's curve over [t0, t1]; the interval on the new curve replaces t0
// and t1 (the ellipse's spline form has its own parameter, equal to the ellipse's at its ends).
std::shared_ptr<GeomCurve3> embedCurve(const GeomCurve2& curve, std::size_t edge, const PlaneFrame& f, double& t0,
                                       double& t1) {
    // The numbers are read by position. A line gives point, direction and range (n[0] to n[5]); a
    // circle gives centre, two axis directions, radius, range and a flag (n[0] to n[9]). A change
    // of that order in the 2-D classes must be repeated here.
    qnvec::Vector<double> n;
    if (const auto* line = dynamic_cast<const TavrelLine2*>(&curve)) {
        line->getDefiningNumbers(n);
        return std::make_shared<TavrelLine3>(f.point(DVec2(n[0], n[1])), f.direction(DVec2(n[2], n[3])), n[4], n[5]);
    }
    if (const auto* circle = dynamic_cast<const TavrelCircle2*>(&curve)) {
        circle->getDefiningNumbers(n);
        const DVec3 c = f.point(DVec2(n[0], n[1]));
        const auto [e1, e2] = orthonormal(f.direction(DVec2(n[2], n[3])), f.direction(DVec2(n[4], n[5])));
        // A nonzero flag selects the constructor without a range; otherwise the circle's own range
        // n[7] to n[8] is carried over, which need not be the edge's interval.
        if (n[9] != 0.0) return std::make_shared<TavrelCircle3>(c, e1, e2, n[6]);
        return std::make_shared<TavrelCircle3>(c, e1, e2, n[6], n[7], n[8]);
    }
    if (const auto* ellipse = dynamic_cast<const TavrelEllipse2*>(&curve)) {
        // When the edge covers part of the ellipse, the ellipse is cut to [t0, t1] first. The
        // spline form then spans just that edge, and its full parameter range can replace t0 and
        // t1 below.
        const bool whole = ellipse->getParMin(0) == t0 && ellipse->getParMax(0) == t1;
        const std::shared_ptr<TavrelCurve2> form =
            whole ? ellipse->getSplineForm() : ellipse->subRange(t0, t1)->getSplineForm();
        const auto* s = dynamic_cast<const TavrelBSplineCurve2*>(form.get());
        if (!s) unsupportedCurve(edge, "Ellipse without spline form");
        t0 = s->getParMin(0);
        t1 = s->getParMax(0);
        return embedBSpline(*s, f);
    }
    if (const auto* spline = dynamic_cast<const TavrelBSplineCurve2*>(&curve)) return embedBSpline(*spline, f);
    if (const auto* poly = dynamic_cast<const TavrelPolyline2*>(&curve)) {
        qnvec::Vector<DVec3> points;
        // The parameters are passed on with the mapped points, so t0 and t1 remain valid on the
        // new polyline.
        for (const DVec2& p : poly->points()) points.push_back(f.point(p));
        return std::make_shared<TavrelPolyline3>(points, poly->params());
    }
    unsupportedCurve(edge, "Curve the kernel cannot place in a work plane");
}

// A box (u0, u1, v0, v1) in the parameters of a plane, grown by the boxes added.
struct ParBox {
    // The zeros in b mean nothing while empty is true. Without the flag, a first box [2, 3] x [4,
    // 5] would be merged with them into [0, 3] x [0, 5].
    std::array<double, 4> b{};
    bool empty = true;

    void add(const qngeom::Box& box) {
        if (box.isEmpty()) return;
        const std::array<double, 4> c{box.getMinCoord(0), box.getMaxCoord(0), box.getMinCoord(1), box.getMaxCoord(1)};
        if (empty) {
            b = c;
            empty = false;
            return;
        }
        b = {std::min(b[0], c[0]), std::max(b[1], c[1]), std::min(b[2], c[2]), std::max(b[3], c[3])};
    }
};

}  // namespace

// A closed curve gets one vertex at a, where its edge both starts and ends, and b is ignored. The
// edge is marked isolated because the part has no faces. The interval [t0, t1] must run from a to
// b on the curve.
std::shared_ptr<Tavrel3Part> curveObject3(const DVec3& a, const DVec3& b, std::shared_ptr<GeomCurve3> curve, double t0,
                                          double t1, bool closed) {
    Part3Table t;
    t.type = 1;
    t.vertices.resize(closed ? 1 : 2);
    t.vertices[0].point = a;
    if (!closed) t.vertices[1].point = b;
    Part3Table::Edge e;
    e.start = 0;
    e.end = closed ? 0 : 1;
    e.curve = std::move(curve);
    e.t0 = t0;
    e.t1 = t1;
    e.isolated = true;
    t.edges.push_back(std::move(e));
    return std::make_shared<Tavrel3Part>(std::move(t));
}

// The planar counterpart of curveObject3: one vertex when closed, and up label 0 because there is
// no domain.
std::shared_ptr<Tavrel2Part> curveObject2(const DVec2& a, const DVec2& b, std::shared_ptr<GeomCurve2> curve, double t0,
                                          double t1, bool closed) {
    Part2Table t;
    t.type = 1;
    t.vertices.push_back(vertexAt(a));
    if (!closed) t.vertices.push_back(vertexAt(b));
    t.edges.push_back(edge2(0, closed ? 0 : 1, std::move(curve), t0, t1, 0));
    return std::make_shared<Tavrel2Part>(std::move(t));
}

std::shared_ptr<Geom2> createRectangle(int objDim, const std::string& rep, double xMin, double xMax, double yMin,
                                       double yMax) {
    checkObjDim(objDim, 1, 2);
    checkRep(rep);
    checkFinite("xMin", xMin);
    checkFinite("xMax", xMax);
    checkFinite("yMin", yMin);
    checkFinite("yMax", yMax);
    if (!(xMin < xMax)) QN_THROW("Internal_geometry_error", "xMax", xMax, "Rectangle without width (xMin >= xMax)");
    if (!(yMin < yMax)) QN_THROW("Internal_geometry_error", "yMax", yMax, "Rectangle without height (yMin >= yMax)");
    Part2Table t;
    // The corners run counterclockwise from the lower left, as setRegion needs for the interior to
    // lie on the left.
    const DVec2 corner[4] = {{xMin, yMin}, {xMax, yMin}, {xMax, yMax}, {xMin, yMax}};
    for (const DVec2& p : corner) t.vertices.push_back(vertexAt(p));
    for (int k = 0; k < 4; ++k) {
        const DVec2 a = corner[k], d = corner[(k + 1) % 4] - a;
        // Dividing by the length makes the edge's parameter its arc length. For [0, 2] x [0, 1],
        // edge 1 starts at (2, 0) with direction (0, 1) and runs over [0, 1].
        const double len = d.norm();
        t.edges.push_back(edge2(k, (k + 1) % 4, std::make_shared<TavrelLine2>(a, d / len, 0.0, len), 0.0, len, 0));
    }
    setRegion(t, objDim);
    return std::make_shared<Tavrel2Part>(t);
}

std::shared_ptr<Geom2> createEllipse(int objDim, const std::string& rep, double cx, double cy, double a, double b,
                                     double angle) {
    checkObjDim(objDim, 1, 2);
    checkRep(rep);
    checkFinite("cx", cx);
    checkFinite("cy", cy);
    checkFinite("a", a);
    checkFinite("b", b);
    checkFinite("angle", angle);
    if (!(a > 0)) QN_THROW("Internal_geometry_error", "a", a, "Semi-axis not positive");
    if (!(b > 0)) QN_THROW("Internal_geometry_error", "b", b, "Semi-axis not positive");
    // Only the full turn is offered; callers compute 2 pi in their own way.
    if (std::abs(angle - c_twoPi) > 1e-12 * c_twoPi)
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Angle", angle, "Only the full ellipse is offered");
    const DVec2 c(cx, cy);
    std::shared_ptr<GeomCurve2> curve;
    // The comparison is exact, so nearly equal semi-axes still give an ellipse. The choice carries
    // through to embed, which keeps a circle as a circle but turns an ellipse into splines.
    if (a == b)
        curve = std::make_shared<TavrelCircle2>(c, DVec2(1, 0), DVec2(0, 1), a);
    else
        curve = std::make_shared<TavrelEllipse2>(c, DVec2(a, 0), DVec2(0, b));
    Part2Table t;
    // The vertices lie at parameters 0 and pi, so the two edges are the upper and the lower half,
    // run counterclockwise. Both share one curve object and differ in their intervals.
    t.vertices = {vertexAt(c + DVec2(a, 0)), vertexAt(c - DVec2(a, 0))};
    t.edges.push_back(edge2(0, 1, curve, 0.0, std::numbers::pi, 0));
    t.edges.push_back(edge2(1, 0, curve, std::numbers::pi, c_twoPi, 0));
    setRegion(t, objDim);
    return std::make_shared<Tavrel2Part>(t);
}

std::shared_ptr<Geom3> createSphere(int objDim, const std::string& rep) {
    checkObjDim(objDim, 2, 3);
    checkRep(rep);
    return std::make_shared<Tavrel3Part>(makeSphere(DVec3(0, 0, 0), 1.0, objDim));
}

// The segment covers the box's projection onto the line; it is not clipped where the line leaves
// the box. For the unit square and the line through (0, 0) along (1, 1), the corners project to 0,
// 0.707, 0.707 and 1.414, so the ends are (0, 0) and (1, 1). A line that misses the box still
// gives a segment.
std::shared_ptr<Geom> createLine(const Array<double, 2>& box, const LinearEntityData& line) {
    const int sdim = static_cast<int>(box.extent(0));
    if ((sdim != 2 && sdim != 3) || box.extent(1) != 2)
        QN_THROW("Internal_geometry_error", "box", static_cast<int>(box.extent(0)), "Box must be 2 x 2 or 3 x 2");
    for (int i = 0; i < sdim; ++i)
        for (int j = 0; j < 2; ++j) checkFinite("box", box(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j)));
    DVec3 p = line.point, d = line.direction;
    // In 2-D the z entries are cleared before the length is taken, since the loop below checks x
    // and y alone and a stray z would distort both the norm and the projections.
    if (sdim == 2) p.z = d.z = 0.0;
    for (int k = 0; k < sdim; ++k) {
        checkFinite("point", p[k]);
        checkFinite("direction", d[k]);
    }
    const double len = d.norm();
    // The length can overflow although every component is finite, hence the second test.
    if (!(len > 0) || !std::isfinite(len)) QN_THROW("Internal_geometry_error", "direction", len, "Zero direction");
    d = d / len;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int corner = 0; corner < 1 << sdim; ++corner) {
        DVec3 c;
        for (int k = 0; k < sdim; ++k) {
            const auto row = static_cast<std::uint64_t>(k);
            // Column 0 of the box is a corner and column 1 the extent from it, not the opposite
            // corner: a row (1, 3) spans 1 to 4. Bit k of corner chooses the far end in coordinate
            // k, so corner 5 in 3-D is far in x and z.
            c[k] = box(row, 0) + (corner >> k & 1 ? box(row, 1) : 0.0);
        }
        const double t = (c - p) * d;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    // Equality arises when the box has no extent along the line, for example when all its extents
    // are zero; the edge would then have no length.
    if (!(lo < hi)) QN_THROW("Internal_geometry_error", "box", hi - lo, "The line crosses the box in a single point");
    const DVec3 a = p + d * lo, b = p + d * hi;
    if (sdim == 3) return curveObject3(a, b, std::make_shared<TavrelLine3>(p, d, lo, hi), lo, hi);
    return curveObject2(DVec2(a.x, a.y), DVec2(b.x, b.y),
                        std::make_shared<TavrelLine2>(DVec2(p.x, p.y), DVec2(d.x, d.y), lo, hi), lo, hi);
}

std::shared_ptr<Geom3> createBezierGeom(int degree, const Array<double, 2>& ctrl) {
    if (degree < 1 || degree > 3) QN_THROW("Unsupported_operation_on_this_type_of_manifold", "Degree", degree);
    const auto rows = static_cast<std::uint64_t>(degree + 1);
    if (ctrl.extent(0) != rows || ctrl.extent(1) != 4)
        QN_THROW("Internal_geometry_error", "ctrl", static_cast<int>(ctrl.extent(0)),
                 "Control points must be degree + 1 rows of x, y, z and weight");
    qnvec::Vector<DVec3> points;
    qnvec::Vector<double> weights;
    double scale = 0.0;
    for (std::uint64_t j = 0; j < rows; ++j) {
        for (std::uint64_t k = 0; k < 4; ++k) checkFinite("ctrl", ctrl(j, k));
        if (!(ctrl(j, 3) > 0)) QN_THROW("Internal_geometry_error", "ctrl", ctrl(j, 3), "Weight not positive");
        points.push_back(DVec3(ctrl(j, 0), ctrl(j, 1), ctrl(j, 2)));
        weights.push_back(ctrl(j, 3));
        scale = std::max({scale, std::abs(ctrl(j, 0)), std::abs(ctrl(j, 1)), std::abs(ctrl(j, 2))});
    }
    const DVec3 a = points.front(), b = points.back();
    // A Bezier curve starts and ends at its outer control points, so this refuses closed curves,
    // which the two-vertex object below could not represent. The tolerance grows with the largest
    // coordinate but not below 1e-10: coordinates up to 1000 give 1e-7. It also keeps len below
    // from being zero.
    if (!((b - a).norm() > 1e-10 * std::max(scale, 1.0)))
        QN_THROW("Internal_geometry_error", "ctrl", degree, "The curve's ends coincide");
    // Equal weights cancel in the rational form, whatever their common value, so the curve is
    // polynomial.
    const bool equal = std::all_of(weights.begin(), weights.end(), [&](double w) { return w == weights.front(); });
    // A straight segment becomes a line with arc length as parameter, over [0, len] instead of [0,
    // 1]. With unequal weights the points are the same but run at uneven speed, so that case stays
    // a rational spline.
    if (degree == 1 && equal) {
        const double len = (b - a).norm();
        return curveObject3(a, b, std::make_shared<TavrelLine3>(a, (b - a) / len, 0.0, len), 0.0, len);
    }
    // Clamped knots without interior ones make the B-spline a single Bezier piece: degree 2 gives
    // 0, 0, 0, 1, 1, 1.
    qnvec::Vector<double> knots(rows, 0.0);
    knots.insert(knots.end(), rows, 1.0);
    if (equal) weights.clear();
    return curveObject3(a, b, std::make_shared<TavrelBSplineCurve3>(degree, knots, points, weights), 0.0, 1.0);
}

// Vertices and edges keep their indices, and domain k becomes face k - 1. The history set at the
// end relies on this, so nothing may be dropped or reordered on the way. The 2-D coordinates serve
// directly as the parameters of the faces' plane.
std::shared_ptr<Geom3> embed(const std::shared_ptr<const Geom>& geom2, qnbase::Prop& opts) {
    const auto* part = dynamic_cast<const Tavrel2Part*>(geom2.get());
    if (!part) QN_THROW("Unsupported_operation_on_this_type_of_object", "Tavrel2Part object expected");
    const PlaneFrame f = workPlaneFrame(opts);
    const Part2Table& in = part->table();

    Part3Table t;
    t.type = in.type;
    t.gtol = in.gtol;
    const std::size_t nF = static_cast<std::size_t>(in.numDomains);
    t.faces.resize(nF);
    // Per face the vertices inside it and the box of its boundary in the plane's parameters.
    std::vector<std::vector<int>> inside(nF);
    std::vector<ParBox> box(nF);

    for (std::size_t i = 0; i < in.vertices.size(); ++i) {
        const Part2Table::Vertex& v = in.vertices[i];
        Part3Table::Vertex w;
        w.point = f.point(v.point);
        // Domain labels start at 1. An isolated vertex inside a domain is attached to that face
        // and not marked isolated; outside all domains it is marked. Other vertices reach their
        // faces through their edges.
        if (v.isolated && v.domain > 0) {
            const auto face = static_cast<std::size_t>(v.domain - 1);
            w.faces = {v.domain - 1};
            inside[face].push_back(static_cast<int>(i));
            box[face].add(qngeom::Box(v.point, v.point));
        } else if (v.isolated) {
            w.isolated = true;
        }
        t.vertices.push_back(std::move(w));
    }

    // Curves shared by edges stay shared; an ellipse's spline form is one per interval, with its
    // own interval.
    struct Made {
        std::shared_ptr<GeomCurve3> curve;
        double t0 = 0.0, t1 = 0.0;
    };
    // The key holds a raw pointer, which stays valid because the input table owns the curves
    // throughout. Curves other than ellipses use the interval 0, 0 and so have one entry each. The
    // two halves from createEllipse give one entry for a circle but two for an ellipse.
    std::map<std::tuple<const GeomCurve2*, double, double>, Made> made;
    for (std::size_t i = 0; i < in.edges.size(); ++i) {
        const Part2Table::Edge& e = in.edges[i];
        if (!e.curve) QN_THROW("Internal_geometry_error", "Edge", static_cast<int>(i), "Edge without curve");
        const bool perInterval = dynamic_cast<const TavrelEllipse2*>(e.curve.get()) != nullptr;
        Made& slot = made[{e.curve.get(), perInterval ? e.t0 : 0.0, perInterval ? e.t1 : 0.0}];
        if (!slot.curve) {
            slot.t0 = e.t0;
            slot.t1 = e.t1;
            slot.curve = embedCurve(*e.curve, i, f, slot.t0, slot.t1);
        }
        Part3Table::Edge r;
        // A shared curve must take the interval from the edge, since the slot holds that of the
        // first edge that used it: for the second half of a circle the slot says 0 to pi, the edge
        // pi to 2 pi.
        r.t0 = perInterval ? slot.t0 : e.t0;
        r.t1 = perInterval ? slot.t1 : e.t1;
        r.curve = slot.curve;
        r.start = e.start;
        r.end = e.end;
        r.sense = e.sense;
        const int up = e.up > 0 ? e.up : 0, down = e.down > 0 ? e.down : 0;
        r.isolated = up == 0 && down == 0;
        // The box comes from the 2-D curve over its original interval, because face boxes are in
        // plane parameters and slot.t0 and slot.t1 may belong to a spline form.
        const qngeom::Box edgeBox = *e.curve->getCoordBoxFromParBox(qngeom::Box(e.t0, e.t1));
        auto onFace = [&](int label, int value) {
            const auto face = static_cast<std::size_t>(label - 1);
            t.faces[face].edges.emplace_back(static_cast<int>(i), value);
            box[face].add(edgeBox);
        };
        // An edge with the same domain on both sides is listed once with value 2. Otherwise the up
        // side gets 1 and the down side -1: with up 1 and down 2, face 0 receives 1 and face 1
        // receives -1.
        if (up > 0 && up == down) {
            onFace(up, 2);
        } else {
            if (up > 0) onFace(up, 1);
            if (down > 0) onFace(down, -1);
        }
        t.edges.push_back(std::move(r));
    }

    if (nF > 0) {
        ParBox all;
        for (std::size_t k = 0; k < nF; ++k) {
            // An isolated vertex can fill the box by itself, so the edge list is tested as well.
            if (box[k].empty || t.faces[k].edges.empty())
                QN_THROW("Internal_geometry_error", "Domain", static_cast<int>(k + 1), "Domain bounded by no edge");
            all.add(qngeom::Box(DVec2(box[k].b[0], box[k].b[2]), DVec2(box[k].b[1], box[k].b[3])));
        }
        // All faces share one plane, sized to the union of their boxes, while each keeps its own
        // box in parBox. Its origin and axes are those used by PlaneFrame::point, so parameters
        // (x, y) meet the embedded vertices.
        const auto plane = std::make_shared<TavrelPlane>(f.origin, f.u, f.v, all.b[0], all.b[1], all.b[2], all.b[3]);
        for (std::size_t k = 0; k < nF; ++k) {
            Part3Table::Face& face = t.faces[k];
            face.surface = plane;
            face.parBox = box[k].b;
            std::vector<int> needed = inside[k];
            for (const auto& [edge, value] : face.edges) {
                const Part2Table::Edge& e = in.edges[static_cast<std::size_t>(edge)];
                // A negative start means that the edge has no vertices to list.
                if (e.start < 0) continue;
                needed.push_back(e.start);
                needed.push_back(e.end);
            }
            // Neighbouring edges name their common vertex twice: a rectangle collects 0, 1, 1, 2,
            // 2, 3, 3, 0, which becomes 0, 1, 2, 3.
            std::sort(needed.begin(), needed.end());
            needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
            for (int v : needed) {
                const DVec2& p = in.vertices[static_cast<std::size_t>(v)].point;
                face.vertexParams.push_back({v, p.x, p.y});
            }
        }
    }

    // The counts are taken from the input table, as t is moved into the new part next.
    const int nV = static_cast<int>(in.vertices.size()), nE = static_cast<int>(in.edges.size());
    auto out = std::make_shared<Tavrel3Part>(std::move(t));
    // The identity over the 2-D entities is the starting point because the numbering was kept;
    // createEmbedMap then derives from it the map that is stored as the part's history.
    const auto identity = qngeom::GeomAssoc::createIdentity({nV, nE, in.numDomains}, false);
    out->setAssocHistory(std::make_shared<AssocHistory>(identity->createEmbedMap()));
    return out;
}

}  // namespace qntavrel
