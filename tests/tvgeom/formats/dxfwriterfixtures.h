// Parts for the DXF writer tests, as tables of the kernel stand-in: a unit square, a square with
// a circular hole, an arc, an ellipse arc, a rational spline, a polyline, an isolated vertex,
// a square at negative coordinates, segments in a given order, and a curve without DXF export.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "box.h"
#include "initializegeom.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "utilserialfactory.h"

namespace dxfwritertest {

using qntavrel::Part2Table;
using qnvec::DVec2;

inline void init() {
    static const bool once = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

inline std::shared_ptr<qntavrel::Tavrel2Part> part(const Part2Table& t) {
    init();
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// An edge over [t0, t1] of curve from vertex s to vertex e (sense +1).
inline Part2Table::Edge edge(std::shared_ptr<GeomCurve2> curve, double t0, double t1, int s, int e,
                             int up = 0, int down = 0) {
    Part2Table::Edge out;
    out.start = s, out.end = e, out.up = up, out.down = down;
    out.curve = std::move(curve);
    out.t0 = t0, out.t1 = t1;
    return out;
}

inline std::shared_ptr<qntavrel::TavrelLine2> line(DVec2 a, DVec2 b) {
    return std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
}

// The closed polygon pts (counterclockwise) bounding domain 1, appended to t.
inline void addPolygon(Part2Table& t, const std::vector<DVec2>& pts) {
    const int base = static_cast<int>(t.vertices.size()), n = static_cast<int>(pts.size());
    for (const DVec2& p : pts)
        t.vertices.push_back({p});
    for (int i = 0; i < n; ++i)
        t.edges.push_back(edge(line(pts[i], pts[(i + 1) % n]), 0, 1, base + i, base + (i + 1) % n, 1, 0));
    t.numDomains = 1;
}

inline Part2Table rectangle(DVec2 lo, DVec2 hi) {
    Part2Table t;
    t.type = 2;
    addPolygon(t, {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}});
    return t;
}

inline Part2Table unitSquare() {
    return rectangle({0, 0}, {1, 1});
}

// [-5, -3] x [-4, -2].
inline Part2Table negativeSquare() {
    return rectangle({-5, -4}, {-3, -2});
}

// [0, 4]^2 with the hole of radius 1 about (2, 2): a full circle without vertices.
inline Part2Table squareWithHole() {
    Part2Table t = rectangle({0, 0}, {4, 4});
    Part2Table::Edge c =
        edge(std::make_shared<qntavrel::TavrelCircle2>(DVec2(2, 2), DVec2(1, 0), DVec2(0, 1), 1.0), 0,
             2 * std::numbers::pi, -1, -1, 0, 1);
    t.edges.push_back(c);
    return t;
}

// A curve object of one edge over [t0, t1] of curve, sense as given, its vertices at the ends.
inline Part2Table curveObject(const std::shared_ptr<GeomCurve2>& curve, double t0, double t1, int sense = 1) {
    Part2Table t;
    t.type = 1;
    DVec2 a, b;
    curve->curveEval0(t0, a);
    curve->curveEval0(t1, b);
    t.vertices = {{sense > 0 ? a : b}, {sense > 0 ? b : a}};
    t.edges.push_back(edge(curve, t0, t1, 0, 1));
    t.edges.back().sense = sense;
    return t;
}

// The circle about (1, 2) of radius 3, counterclockwise or clockwise in its parameter.
inline std::shared_ptr<qntavrel::TavrelCircle2> circle(bool counterclockwise) {
    return std::make_shared<qntavrel::TavrelCircle2>(DVec2(1, 2), DVec2(1, 0),
                                                     DVec2(0, counterclockwise ? 1 : -1), 3.0);
}

// 30 to 120 degrees of the counterclockwise circle.
inline Part2Table arc() {
    return curveObject(circle(true), std::numbers::pi / 6, 2 * std::numbers::pi / 3);
}

// An ellipse given by conjugate semi-diameters that are not its axes, over [0.3, 2.0].
inline std::shared_ptr<qntavrel::TavrelEllipse2> ellipse() {
    return std::make_shared<qntavrel::TavrelEllipse2>(DVec2(1, 1), DVec2(2, 0.5), DVec2(-0.3, 1));
}
inline Part2Table ellipseArc() {
    return curveObject(ellipse(), 0.3, 2.0);
}

// The half circle of radius 2 about the origin from (2, 0) to (-2, 0) as two rational quarter
// pieces (weights 1, 1/sqrt 2, 1), knots 0, 1, 2.
inline std::shared_ptr<qntavrel::TavrelBSplineCurve2> halfCircleSpline() {
    const double w = std::sqrt(0.5);
    return std::make_shared<qntavrel::TavrelBSplineCurve2>(
        2, qnvec::Vector<double>{0, 0, 0, 1, 1, 2, 2, 2},
        qnvec::Vector<DVec2>{{2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}}, qnvec::Vector<double>{1, w, 1, w, 1});
}
// The spline over [0.5, 1.5], across its inner knot.
inline Part2Table rationalSpline() {
    return curveObject(halfCircleSpline(), 0.5, 1.5);
}

// The open polyline (0, 0), (1, 0), (1, 1), (2, 1) at 0, 1, 2, 3.
inline std::shared_ptr<qntavrel::TavrelPolyline2> polylineCurve() {
    return std::make_shared<qntavrel::TavrelPolyline2>(qnvec::Vector<DVec2>{{0, 0}, {1, 0}, {1, 1}, {2, 1}},
                                                       qnvec::Vector<double>{0, 1, 2, 3});
}
// The polyline over [0.5, 2.5]: three pieces from (0.5, 0) to (1.5, 1).
inline Part2Table polyline() {
    return curveObject(polylineCurve(), 0.5, 2.5);
}

// A point object of one vertex at (2, 3).
inline Part2Table isolatedVertex() {
    Part2Table t;
    t.type = 0;
    t.vertices = {{{2, 3}, true, 0}};
    return t;
}

// A curve object of the segments in the order given, each with two vertices of its own.
inline Part2Table segments(const std::vector<std::pair<DVec2, DVec2>>& s) {
    Part2Table t;
    t.type = 1;
    for (const auto& [a, b] : s) {
        const int v = static_cast<int>(t.vertices.size());
        t.vertices.push_back({a});
        t.vertices.push_back({b});
        t.edges.push_back(edge(line(a, b), 0, 1, v, v + 1));
    }
    return t;
}

// A straight kernel curve that keeps TavrelCurve2's DXF export (which throws).
class PlainCurve2 : public qntavrel::KernelCurve<2> {
public:
    double getParMin(int) const override { return 0.0; }
    double getParMax(int) const override { return 1.0; }
    void evaluate(double t, int, DVec2* p, DVec2* d1, DVec2* d2, DVec2* d3) const override {
        if (p)
            *p = DVec2(t, 0);
        if (d1)
            *d1 = DVec2(1, 0);
        if (d2)
            *d2 = DVec2();
        if (d3)
            *d3 = DVec2();
    }
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& b) const override {
        return std::make_shared<qngeom::Box>(DVec2(b.getMinCoord(0), 0), DVec2(b.getMaxCoord(0), 0));
    }
    void transform(const qngeom::Transform&) override {}
    std::string getClassID() const override { return "PlainCurve2"; }

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override { out.clear(); }
    void setNumbers(const qnvec::Vector<double>&) override {}
};

} // namespace dxfwritertest
