// The sketch operations of 2-D parts: tangents, vertex editing and removal, and the sketch
// carrier.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomutil.h"
#include "ibsplinecurve.h"
#include "prop.h"
#include "renderdrawedit2d.h"
#include "tavrel2part.h"
#include "tavrelgeomutil.h"
#include "tavrelmanifolds.h"

namespace qntavrel {

namespace {

using qnvec::DVec2;
constexpr double pi = std::numbers::pi;

DVec2 perp(const DVec2& v) { return {-v.y, v.x}; }
double norm(const DVec2& v) { return std::hypot(v.x, v.y); }

// The circle under a TavrelCircle2: centre, frame and radius.
struct Circle {
    DVec2 center;
    DVec2 e1;
    DVec2 e2;
    double radius = 0.0;
};

const TavrelCircle2* circleCurve(const Part2Table::Edge& e) { return dynamic_cast<const TavrelCircle2*>(e.curve.get()); }

Circle circleOf(const TavrelCircle2& c) {
    qnvec::Vector<double> n;
    c.getDefiningNumbers(n);
    return {{n[0], n[1]}, {n[2], n[3]}, {n[4], n[5]}, n[6]};
}

bool straight(const Part2Table::Edge& e) { return dynamic_cast<const IStraight*>(e.curve.get()) != nullptr; }

double scaleOf(const Tavrel2Part& part) {
    const std::shared_ptr<qngeom::Box> b = part.getCoordBox(GeomMesh::BOX0);
    const double s = b && !b->isEmpty() ? b->getScale() : 0.0;
    return s > 0 && std::isfinite(s) ? s : 1.0;
}

double startParam(const Part2Table::Edge& e) { return e.sense > 0 ? e.t0 : e.t1; }
double endParam(const Part2Table::Edge& e) { return e.sense > 0 ? e.t1 : e.t0; }

DVec2 at(const Part2Table::Edge& e, double t) {
    DVec2 p;
    e.curve->curveEval0(t, p);
    return p;
}

// The one edge index of option name ("edge" or "edge2"), 0 when absent, checked against the
// part's edges.
int edgeOption(qnbase::Prop& in, const char* name, const Tavrel2Part& part) {
    in.check(name, false);
    if (!in.got(name)) return 0;
    if (!in.isVectorInt(name) || in.getVectorInt(name).size() != 1)
        QN_THROW("Internal_geometry_error", "Option", name, "One edge index expected");
    const int e = in.getVectorInt(name)[0];
    if (e < 0 || e >= part.getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", e);
    return e;
}

Circle edgeCircle(const Tavrel2Part& part, int edge) {
    const TavrelCircle2* c = circleCurve(part.table().edges[static_cast<std::size_t>(edge)]);
    if (!c) QN_THROW("Internal_geometry_error", "Edge", edge, "Edge is not circular");
    return circleOf(*c);
}

// The tangents from p to c: each as the pair (p, touching point).
void pointTangents(const DVec2& p, const Circle& c, double tol, std::vector<DVec2>& out) {
    const DVec2 d = p - c.center;
    const double dist = norm(d);
    if (std::abs(dist - c.radius) <= tol) {
        out.insert(out.end(), {p, p});
        return;
    }
    if (dist < c.radius) return;
    const double phi = std::atan2(d.y, d.x), alpha = std::acos(c.radius / dist);
    for (double s : {1.0, -1.0}) {
        const double a = phi + s * alpha;
        out.insert(out.end(), {p, c.center + DVec2(std::cos(a), std::sin(a)) * c.radius});
    }
}

// The common tangents of a and b, outer ones first: each as the pair (touching point on a, on
// b). A line n.x = q touches a at a.center - ra n and b at b.center - s rb n, with s = 1 for
// an outer tangent and -1 for an inner one, so that n.(b - a) = s rb - ra.
void commonTangents(const Circle& a, const Circle& b, double tol, std::vector<DVec2>& out) {
    const DVec2 d = b.center - a.center;
    const double dist = norm(d);
    if (dist <= tol) return;
    const DVec2 u = d / dist, w = perp(u);
    for (double s : {1.0, -1.0}) {
        const double k = s * b.radius - a.radius;
        if (std::abs(k) > dist + tol) continue;
        const double c = std::clamp(k / dist, -1.0, 1.0);
        const bool single = std::abs(std::abs(k) - dist) <= tol;
        const double sn = single ? 0.0 : std::sqrt(1.0 - c * c);
        for (double sign : single ? std::vector<double>{1.0} : std::vector<double>{1.0, -1.0}) {
            const DVec2 n = u * c + w * (sign * sn);
            out.insert(out.end(), {a.center - n * a.radius, b.center - n * (s * b.radius)});
        }
    }
}

// A straight line from a at parameter ta to b at parameter tb, over [lo, hi].
std::shared_ptr<TavrelLine2> lineThrough(const DVec2& a, double ta, const DVec2& b, double tb, double lo, double hi) {
    const DVec2 dir = (b - a) / (tb - ta);
    return std::make_shared<TavrelLine2>(a - dir * ta, dir, lo, hi);
}

// --- Vertex removal ---

// One edge at a vertex v, seen from its other ("far") end through v.
struct Run {
    int edge;
    bool toward;  // v is the edge's end vertex
};

DVec2 farPoint(const Part2Table& t, const Run& r) {
    const Part2Table::Edge& e = t.edges[static_cast<std::size_t>(r.edge)];
    return t.vertices[static_cast<std::size_t>(r.toward ? e.start : e.end)].point;
}

int farVertex(const Part2Table& t, const Run& r) {
    const Part2Table::Edge& e = t.edges[static_cast<std::size_t>(r.edge)];
    return r.toward ? e.start : e.end;
}

// The labels (left, right) of a run seen in the direction from its far end through v.
std::pair<int, int> sidesIn(const Part2Table& t, const Run& r) {
    const Part2Table::Edge& e = t.edges[static_cast<std::size_t>(r.edge)];
    return r.toward ? std::pair{e.up, e.down} : std::pair{e.down, e.up};
}

// Direction of travel at v of a run continued from its far end through v.
DVec2 travelAt(const Part2Table& t, const Run& r) {
    const Part2Table::Edge& e = t.edges[static_cast<std::size_t>(r.edge)];
    DVec2 p, d1;
    e.curve->curveEval1(r.toward ? endParam(e) : startParam(e), p, d1);
    const double senseAtV = e.sense * (r.toward ? 1.0 : -1.0);
    return d1 * senseAtV;
}

// Whether a (entering v from its far end A) and b (leaving v toward its far end B) form one
// straight run or one arc through v within tol, with the same regions on either side; out gets
// the merged edge from A to B, a new line or circle arc (a full circle when A is B) with sense 1.
bool mergeRuns(const Part2Table& t, int v, const Run& a, const Run& b, double tol, Part2Table::Edge& out) {
    const Part2Table::Edge& ea = t.edges[static_cast<std::size_t>(a.edge)];
    const Part2Table::Edge& eb = t.edges[static_cast<std::size_t>(b.edge)];
    const std::pair<int, int> sa = sidesIn(t, a);
    // b is entered from v: its sides seen from v toward B are those seen from B, swapped.
    const std::pair<int, int> sbFromFar = sidesIn(t, b);
    if (sa.first != sbFromFar.second || sa.second != sbFromFar.first) return false;
    const DVec2 A = farPoint(t, a), B = farPoint(t, b), V = t.vertices[static_cast<std::size_t>(v)].point;
    out = Part2Table::Edge{};
    out.start = farVertex(t, a);
    out.end = farVertex(t, b);
    out.up = sa.first;
    out.down = sa.second;
    if (straight(ea) && straight(eb)) {
        const DVec2 ab = B - A;
        const double len = norm(ab);
        if (out.start == out.end || len <= tol) return false;
        if (std::abs(cross(ab, V - A)) / len > tol || (V - A) * ab <= 0 || (B - V) * ab <= 0) return false;
        out.curve = lineThrough(A, 0.0, B, 1.0, 0.0, 1.0);
        return true;
    }
    const TavrelCircle2* ca = circleCurve(ea);
    const TavrelCircle2* cb = circleCurve(eb);
    if (!ca || !cb) return false;
    const Circle c = circleOf(*ca), d = circleOf(*cb);
    if (norm(c.center - d.center) > tol || std::abs(c.radius - d.radius) > tol) return false;
    const DVec2 ta = travelAt(t, a), tb = travelAt(t, b) * -1.0;
    // Both runs must turn the same way around the centre through v (no fold back).
    const double ccwA = cross(V - c.center, ta), ccwB = cross(V - c.center, tb);
    if (ccwA == 0 || (ccwA > 0) != (ccwB > 0)) return false;
    const bool ccw = ccwA > 0;
    auto angle = [&](const DVec2& p) { return std::atan2(p.y - c.center.y, p.x - c.center.x); };
    auto sweep = [&](const DVec2& from, const DVec2& to) {
        double s = ccw ? angle(to) - angle(from) : angle(from) - angle(to);
        while (s <= 0) s += 2 * pi;
        while (s > 2 * pi) s -= 2 * pi;
        return s;
    };
    const double total = sweep(A, V) + sweep(V, B);
    if (total > 2 * pi * (1 + 1e-12)) return false;
    const DVec2 e1 = (A - c.center) / norm(A - c.center);
    const DVec2 e2 = ccw ? perp(e1) : perp(e1) * -1.0;
    out.sense = 1;
    if (out.start == out.end) {
        out.curve = std::make_shared<TavrelCircle2>(c.center, e1, e2, c.radius);
        out.t0 = 0.0;
        out.t1 = 2 * pi;
    } else {
        out.curve = std::make_shared<TavrelCircle2>(c.center, e1, e2, c.radius, 0.0, total);
        out.t0 = 0.0;
        out.t1 = total;
    }
    return true;
}

// --- The sketch carrier ---

using Points = std::vector<qndatacarrier::RenderDrawEdit2D::CtrlPoint>;

// The Bezier piece rows (x, y, w) appended to out as control points, the first dropped when it
// is the last of out.
void appendPiece(const Array<double, 2>& seg, Points& out) {
    for (std::uint64_t i = out.empty() ? 0 : 1; i < seg.extent(0); ++i) out.push_back({seg(i, 0), seg(i, 1), seg(i, 2)});
}

// The part [a, b] (0 <= a < b <= 1) of the rational Bezier piece seg (rows x, y, w), by de
// Casteljau's algorithm on the homogeneous points.
Array<double, 2> subPiece(const Array<double, 2>& seg, double a, double b) {
    const std::uint64_t n = seg.extent(0);
    std::vector<std::array<double, 3>> h(n);
    for (std::uint64_t i = 0; i < n; ++i) h[i] = {seg(i, 0) * seg(i, 2), seg(i, 1) * seg(i, 2), seg(i, 2)};
    // Right part from s: after the split the points run from the split point to the end.
    auto right = [&](double s) {
        for (std::uint64_t r = 1; r < n; ++r)
            for (std::uint64_t i = 0; i + r < n; ++i)
                for (int k = 0; k < 3; ++k) h[i][k] = (1 - s) * h[i][k] + s * h[i + 1][k];
    };
    auto left = [&](double s) {
        for (std::uint64_t r = 1; r < n; ++r)
            for (std::uint64_t i = n - 1; i >= r; --i)
                for (int k = 0; k < 3; ++k) h[i][k] = (1 - s) * h[i - 1][k] + s * h[i][k];
    };
    if (a > 0) right(a);
    if (b < 1) left((b - a) / (1 - a));
    Array<double, 2> out(n, 3);
    for (std::uint64_t i = 0; i < n; ++i) {
        out(i, 0) = h[i][0] / h[i][2];
        out(i, 1) = h[i][1] / h[i][2];
        out(i, 2) = h[i][2];
    }
    return out;
}

// The rational Bezier pieces of the B-spline over [lo, hi], in increasing parameter.
int splinePieces(const IBSplineCurve& s, double lo, double hi, int edge, Points& out) {
    const int p = s.getDegree(), n = s.getNumCtrlPoints();
    const qnvec::Vector<double>& U = s.getKnots();
    Array<double, 2> W(static_cast<std::uint64_t>(n), 3);
    for (int j = 0; j < n; ++j) {
        const double w = s.getWeight(j);
        W(j, 0) = s.getCtrlCoord(j, 0) * w;
        W(j, 1) = s.getCtrlCoord(j, 1) * w;
        W(j, 2) = w;
    }
    std::vector<Array<double, 2>> segments;
    if (!qngeom::nurbsToBezier(W, U, p, segments))
        QN_THROW("Internal_geometry_error", "Edge", edge, "B-spline knots and control points disagree");
    std::vector<double> breaks;
    for (int i = p; i <= n; ++i)
        if (breaks.empty() || U[i] > breaks.back()) breaks.push_back(U[i]);
    if (breaks.size() != segments.size() + 1)
        QN_THROW("Internal_geometry_error", "Edge", edge, "B-spline pieces do not match its knots");
    const double span = hi - lo, eps = 1e-14 * std::max(1.0, std::abs(span));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const double u0 = breaks[i], u1 = breaks[i + 1];
        if (u1 <= lo + eps || u0 >= hi - eps) continue;
        const double a = lo > u0 + eps ? (lo - u0) / (u1 - u0) : 0.0;
        const double b = hi < u1 - eps ? (hi - u0) / (u1 - u0) : 1.0;
        appendPiece(a > 0 || b < 1 ? subPiece(segments[i], a, b) : segments[i], out);
    }
    return p;
}

// The circular arc from angle a to b in pieces of at most a quarter turn.
void arcPieces(const Circle& c, double a, double b, Points& out) {
    const int k = std::max(1, static_cast<int>(std::ceil(std::abs(b - a) / (pi / 2) - 1e-9)));
    auto point = [&](double t, double r) { return c.center + (c.e1 * std::cos(t) + c.e2 * std::sin(t)) * r; };
    for (int i = 0; i < k; ++i) {
        const double t0 = a + (b - a) * i / k, t1 = a + (b - a) * (i + 1) / k, h = std::abs(t1 - t0) / 2;
        if (out.empty()) {
            const DVec2 p0 = point(t0, c.radius);
            out.push_back({p0.x, p0.y, 1.0});
        }
        const DVec2 p1 = point((t0 + t1) / 2, c.radius / std::cos(h)), p2 = point(t1, c.radius);
        out.push_back({p1.x, p1.y, std::cos(h)});
        out.push_back({p2.x, p2.y, 1.0});
    }
}

// The control polygon of edge i from its start vertex to its end vertex, and its degree.
qndatacarrier::RenderDrawEdit2D::Edge carrierEdge(const Part2Table::Edge& e, int i) {
    if (!e.curve) QN_THROW("Internal_geometry_error", "Edge", i, "Edge without curve");
    Points pts;
    int degree = 1;
    if (straight(e)) {
        for (double t : {startParam(e), endParam(e)}) {
            const DVec2 p = at(e, t);
            pts.push_back({p.x, p.y, 1.0});
        }
    } else if (const TavrelCircle2* c = circleCurve(e)) {
        arcPieces(circleOf(*c), startParam(e), endParam(e), pts);
        degree = 2;
    } else if (const auto* poly = dynamic_cast<const TavrelPolyline2*>(e.curve.get())) {
        pts.push_back({at(e, e.t0).x, at(e, e.t0).y, 1.0});
        for (double t : poly->params())
            if (t > e.t0 && t < e.t1) pts.push_back({at(e, t).x, at(e, t).y, 1.0});
        pts.push_back({at(e, e.t1).x, at(e, e.t1).y, 1.0});
        if (e.sense < 0) std::reverse(pts.begin(), pts.end());
    } else {
        // A B-spline as it is; an ellipse through the exact spline form of its interval (the
        // knots in the ellipse's own parameter); another curve through its spline form.
        std::shared_ptr<TavrelCurve2> form;
        const auto* spline = dynamic_cast<const IBSplineCurve*>(e.curve.get());
        double lo = e.t0, hi = e.t1;
        if (const auto* ell = dynamic_cast<const TavrelEllipse2*>(e.curve.get())) {
            const bool whole = e.t0 == ell->getParMin(0) && e.t1 == ell->getParMax(0);
            form = whole ? ell->getSplineForm() : ell->subRange(e.t0, e.t1)->getSplineForm();
            spline = dynamic_cast<const IBSplineCurve*>(form.get());
            if (spline) {
                lo = spline->getKnots()[static_cast<std::size_t>(spline->getDegree())];
                hi = spline->getKnots()[static_cast<std::size_t>(spline->getNumCtrlPoints())];
            }
        } else if (!spline) {
            if (const auto* tc = dynamic_cast<const TavrelCurve2*>(e.curve.get())) form = tc->getSplineForm();
            spline = dynamic_cast<const IBSplineCurve*>(form.get());
        }
        if (!spline)
            QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", i, "Curve without a spline form");
        degree = splinePieces(*spline, lo, hi, i, pts);
        if (e.sense < 0) std::reverse(pts.begin(), pts.end());
    }
    return {std::move(pts), degree, false, false};
}

}  // namespace

void registerSketchOptions() {
    qnbase::VecStr known;
    qnbase::Prop::getAllPropNames(known);
    auto registered = [&](const char* name) { return std::binary_search(known.begin(), known.end(), name); };
    if (!registered("edge2")) {
        qnbase::Prop::setCheckGlobal("edge2", new qnbase::ChkString(qnbase::VecStr{"all", "none", "auto"}));
        qnbase::Prop::appendCheckGlobal("edge2", new qnbase::ChkVectorInt());
    }
    if (!registered("editvtx")) qnbase::Prop::setCheckGlobal("editvtx", new qnbase::ChkVectorInt());
    if (!registered("editcoord")) qnbase::Prop::setCheckGlobal("editcoord", new qnbase::ChkArray<double, 2>());
    // The interpolation curves' options (GeomPrim::createInterpolationCurve2D and 3D check
    // their values themselves).
    if (!registered("ipolpoints")) qnbase::Prop::setCheckGlobal("ipolpoints", new qnbase::ChkArray<double, 2>());
    if (!registered("ipoltangents")) qnbase::Prop::setCheckGlobal("ipoltangents", new qnbase::ChkArray<double, 2>());
    if (!registered("ipolclosed")) qnbase::Prop::setCheckGlobal("ipolclosed", new qnbase::ChkInt(0));
}

void Tavrel2Part::calcTangent(const std::shared_ptr<Tavrel2Part>& other, const Array<double, 1>& values,
                              qnbase::Prop& in, qnbase::Prop& out) const {
    const Circle c = edgeCircle(*this, edgeOption(in, "edge", *this));
    std::vector<DVec2> pts;
    if (!other) in.check("edge2", false);
    if (other) {
        const Circle d = edgeCircle(*other, edgeOption(in, "edge2", *other));
        commonTangents(c, d, getAbsTol(), pts);
    } else {
        if (values.size() != 2 || !std::isfinite(values(0)) || !std::isfinite(values(1)))
            QN_THROW("Internal_geometry_error", "Values", static_cast<int>(values.size()), "A finite point (x, y) expected");
        pointTangents(DVec2(values(0), values(1)), c, getAbsTol(), pts);
    }
    in.assertChecked();
    auto points = std::make_shared<Array<double, 2>>(2, pts.size());
    for (std::size_t j = 0; j < pts.size(); ++j) {
        (*points)(0, j) = pts[j].x;
        (*points)(1, j) = pts[j].y;
    }
    out.setArray2DDouble("tangentpoints", points);
    out.setInt("tangentcount", static_cast<int>(pts.size() / 2));
}

void Tavrel2Part::editObject(qnbase::Prop& in, qnbase::Prop& out) {
    in.check("editvtx", false);
    in.check("editcoord", false);
    in.assertChecked();
    if (!in.got("editvtx") || !in.got("editcoord"))
        QN_THROW("Internal_geometry_error", "Option", "editvtx", "editvtx and editcoord must both be given");
    const qnbase::VecInt vtx = in.getVectorInt("editvtx");
    const qnbase::Array2DDoublePtr coord = in.getArray2DDouble("editcoord");
    if (!coord || coord->extent(0) != 2 || coord->extent(1) != vtx.size())
        QN_THROW("Internal_geometry_error", "Option", "editcoord", "2 rows and one column per vertex of editvtx expected");
    Part2Table t = table_;
    std::vector<char> moved(t.vertices.size(), 0);
    for (std::size_t k = 0; k < vtx.size(); ++k) {
        const int v = vtx[k];
        if (v < 0 || v >= getNumVtx()) QN_THROW("Vertex_index_not_valid", "Vertex", v);
        if (moved[static_cast<std::size_t>(v)]) QN_THROW("Internal_geometry_error", "Vertex", v, "Vertex listed twice");
        const DVec2 p((*coord)(0, k), (*coord)(1, k));
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            QN_THROW("Internal_geometry_error", "Option", "editcoord", "Not finite");
        moved[static_cast<std::size_t>(v)] = 1;
        t.vertices[static_cast<std::size_t>(v)].point = p;
    }
    qnbase::VecInt edited;
    const double tol = getAbsTol();
    for (std::size_t i = 0; i < t.edges.size(); ++i) {
        Part2Table::Edge& e = t.edges[i];
        if (e.start < 0 || (!moved[static_cast<std::size_t>(e.start)] && !moved[static_cast<std::size_t>(e.end)]))
            continue;
        const int index = static_cast<int>(i);
        if (!e.curve || !straight(e) || e.start == e.end)
            QN_THROW("Internal_geometry_error", "Edge", index, "Only straight edges follow a moved vertex");
        const DVec2 a = t.vertices[static_cast<std::size_t>(e.start)].point;
        const DVec2 b = t.vertices[static_cast<std::size_t>(e.end)].point;
        if (norm(b - a) <= tol) QN_THROW("Internal_geometry_error", "Edge", index, "The edge would collapse");
        e.curve = lineThrough(a, startParam(e), b, endParam(e), e.t0, e.t1);
        e.alt0 = e.alt1 = Part2Table::none;
        edited.push_back(index);
    }
    keepEdited(std::move(t), false, getAssocHistory());
    out.setVectorInt("editededges", edited);
}

void Tavrel2Part::removeVertices(double tol) {
    if (!(tol >= 0) || !std::isfinite(tol)) QN_THROW("Internal_geometry_error", "Tolerance", tol, "Not finite and non-negative");
    const double absTol = tol * scaleOf(*this);
    Part2Table t = table_;
    const std::size_t nV = t.vertices.size(), nE = t.edges.size();
    std::vector<std::vector<Run>> around(nV);
    for (std::size_t i = 0; i < nE; ++i) {
        const Part2Table::Edge& e = t.edges[i];
        if (e.start < 0) continue;
        around[static_cast<std::size_t>(e.start)].push_back({static_cast<int>(i), false});
        around[static_cast<std::size_t>(e.end)].push_back({static_cast<int>(i), true});
    }
    // newEdge[i]: the edge that edge i became (itself until merged).
    std::vector<int> newEdge(nE), newVertex(nV, 0);
    for (std::size_t i = 0; i < nE; ++i) newEdge[i] = static_cast<int>(i);
    std::vector<char> deadE(nE, 0), deadV(nV, 0);
    auto replaceRun = [&](int v, int oldEdge, int edge, bool toward) {
        for (Run& r : around[static_cast<std::size_t>(v)])
            if (r.edge == oldEdge) {
                r = {edge, toward};
                return;
            }
    };
    for (std::size_t v = 0; v < nV; ++v) {
        const std::vector<Run>& runs = around[v];
        if (runs.size() != 2 || runs[0].edge == runs[1].edge) continue;
        // runs[0] is read as entering v, runs[1] as leaving it.
        Part2Table::Edge merged;
        if (!mergeRuns(t, static_cast<int>(v), runs[0], runs[1], absTol, merged)) continue;
        const Run a = runs[0], b = runs[1];
        const int farA = farVertex(t, a), farB = farVertex(t, b);
        t.edges[static_cast<std::size_t>(a.edge)] = merged;
        deadE[static_cast<std::size_t>(b.edge)] = 1;
        for (std::size_t i = 0; i < nE; ++i)
            if (newEdge[i] == b.edge) newEdge[i] = a.edge;
        deadV[v] = 1;
        around[v].clear();
        // The far ends now meet the merged edge, which starts at A and ends at B.
        if (farA == farB) {
            std::vector<Run>& r = around[static_cast<std::size_t>(farA)];
            r.erase(std::remove_if(r.begin(), r.end(), [&](const Run& x) { return x.edge == a.edge || x.edge == b.edge; }),
                    r.end());
            r.push_back({a.edge, false});
            r.push_back({a.edge, true});
        } else {
            replaceRun(farA, a.edge, a.edge, false);
            replaceRun(farB, b.edge, a.edge, true);
        }
    }
    if (std::none_of(deadV.begin(), deadV.end(), [](char d) { return d != 0; })) return;

    std::vector<std::vector<int>> newIndex(2);
    std::vector<int> counts(2, 0);
    newIndex[0].assign(nV, -1);
    for (std::size_t v = 0; v < nV; ++v)
        if (!deadV[v]) newIndex[0][v] = counts[0]++;
    std::vector<int> edgeSlot(nE, -1);
    for (std::size_t i = 0; i < nE; ++i)
        if (!deadE[i]) edgeSlot[i] = counts[1]++;
    newIndex[1].assign(nE, -1);
    for (std::size_t i = 0; i < nE; ++i) newIndex[1][i] = edgeSlot[static_cast<std::size_t>(newEdge[i])];

    Part2Table next = t;
    next.vertices.clear();
    next.edges.clear();
    for (std::size_t v = 0; v < nV; ++v)
        if (!deadV[v]) next.vertices.push_back(t.vertices[v]);
    for (std::size_t i = 0; i < nE; ++i) {
        if (deadE[i]) continue;
        Part2Table::Edge e = t.edges[i];
        if (e.start >= 0) {
            e.start = newIndex[0][static_cast<std::size_t>(e.start)];
            e.end = newIndex[0][static_cast<std::size_t>(e.end)];
        }
        next.edges.push_back(e);
    }
    auto assoc = std::make_shared<qngeom::GeomAssoc>(2);
    for (int d = 0; d < 2; ++d) assoc->setAssocMap(d, newIndex[static_cast<std::size_t>(d)], counts[static_cast<std::size_t>(d)]);
    std::vector<int> labels;
    for (int l = -t.numVoids; l <= t.numDomains; ++l) labels.push_back(l);
    assoc->setDomainAssocMap(labels, t.numDomains + 1, t.numVoids);
    keepEdited(std::move(next), false, std::make_shared<AssocHistory>(assoc));
}

void Tavrel2Part::createRenderDrawEdit(qndatacarrier::RenderDrawEdit2D& render) const {
    std::vector<qndatacarrier::RenderDrawEdit2D::Edge> edges;
    edges.reserve(table_.edges.size());
    for (std::size_t i = 0; i < table_.edges.size(); ++i) edges.push_back(carrierEdge(table_.edges[i], static_cast<int>(i)));
    render.clear();
    for (const Part2Table::Vertex& v : table_.vertices) render.addVertex({false, v.point.x, v.point.y});
    for (auto& e : edges) render.addEdge(e);
}

}  // namespace qntavrel
