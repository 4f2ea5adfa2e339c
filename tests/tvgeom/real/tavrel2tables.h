// 2-D tables of the kernel's table part for tests: the fixtures, and the brute-force adjacency
// topology of a table.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "assoc/adjfixture.h"
#include "initializegeom.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace table2test {

using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;

inline void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

inline std::shared_ptr<Tavrel2Part> part(const Part2Table& t) {
    init();
    return std::make_shared<Tavrel2Part>(t);
}

// A straight edge between two vertices of the table (parameter 0 to 1).
inline Part2Table::Edge segment(const Part2Table& t, int s, int e, int up, int down) {
    const DVec2 a = t.vertices[static_cast<std::size_t>(s)].point, b = t.vertices[static_cast<std::size_t>(e)].point;
    Part2Table::Edge out;
    out.start = s, out.end = e, out.up = up, out.down = down;
    out.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
    return out;
}

// A curve object of straight segments between the point pairs, each its own two vertices.
inline Part2Table segments(const std::vector<std::pair<DVec2, DVec2>>& s) {
    Part2Table t;
    t.type = 1;
    for (const auto& [a, b] : s) {
        const int v = static_cast<int>(t.vertices.size());
        t.vertices.push_back({a});
        t.vertices.push_back({b});
        t.edges.push_back(segment(t, v, v + 1, 0, 0));
    }
    return t;
}

// The table of a geometry that is a Tavrel2Part.
inline const Part2Table& tableOf(const Geom& g) { return dynamic_cast<const Tavrel2Part&>(g).table(); }

// The axis-parallel square, edges counter-clockwise, the domain on their left (up).
inline Part2Table square(DVec2 lo = {0, 0}, DVec2 hi = {1, 1}) {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{lo.x, lo.y}}, {{hi.x, lo.y}}, {{hi.x, hi.y}}, {{lo.x, hi.y}}};
    for (int i = 0; i < 4; ++i) t.edges.push_back(segment(t, i, (i + 1) % 4, 1, 0));
    return t;
}

// The square [0, 4]^2 with a hole of radius 1 about (2, 2): a closed edge without vertices.
inline Part2Table squareWithHole() {
    Part2Table t = square({0, 0}, {4, 4});
    Part2Table::Edge c;
    c.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(2, 2), DVec2(1, 0), DVec2(0, 1), 1.0);
    c.t0 = 0, c.t1 = 2 * std::numbers::pi;
    c.up = 0, c.down = 1;
    t.edges.push_back(c);
    return t;
}

// Two unit squares sharing the edge x = 1 (edge 3: domain 1 up, domain 2 down).
inline Part2Table twoSquares() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 2;
    t.vertices = {{{0, 0}}, {{1, 0}}, {{2, 0}}, {{2, 1}}, {{1, 1}}, {{0, 1}}};
    t.edges = {segment(t, 0, 1, 1, 0), segment(t, 1, 2, 2, 0), segment(t, 2, 3, 2, 0), segment(t, 1, 4, 1, 2),
               segment(t, 3, 4, 2, 0), segment(t, 4, 5, 1, 0), segment(t, 5, 0, 1, 0)};
    return t;
}

// The square [0, 3]^2 with the square [1, 2]^2 inside as the finite void -1.
inline Part2Table squareWithVoid() {
    Part2Table t = square({0, 0}, {3, 3});
    t.numVoids = 1;
    const Part2Table in = square({1, 1}, {2, 2});
    for (const auto& v : in.vertices) t.vertices.push_back(v);
    for (auto e : in.edges) {
        e.start += 4, e.end += 4;
        e.up = -1, e.down = 1;
        t.edges.push_back(e);
    }
    return t;
}

// An open polyline of three edges (a curve object).
inline Part2Table curveObject() {
    Part2Table t;
    t.type = 1;
    t.vertices = {{{0, 0}}, {{1, 0}}, {{2, 1}}, {{3, 1}}};
    t.edges = {segment(t, 0, 1, 0, 0), segment(t, 1, 2, 0, 0), segment(t, 2, 3, 0, 0)};
    return t;
}

// Two free points (a point object).
inline Part2Table pointObject() {
    Part2Table t;
    t.type = 0;
    t.vertices = {{{5, 5}, true, 0}, {{6, 5}, true, 0}};
    return t;
}

// The square [0, 4]^2 with an isolated vertex and an edge lying inside the domain.
inline Part2Table squareWithInnerEntities() {
    Part2Table t = square({0, 0}, {4, 4});
    t.vertices.push_back({{2, 2}, true, 1});
    t.vertices.push_back({{1, 1}});
    t.vertices.push_back({{1, 3}});
    t.edges.push_back(segment(t, 5, 6, 1, 1));
    return t;
}

// A domain bounded below by a cubic B-spline from (0, 0) to (4, 0) and above by the half circle
// about (2, 0) of radius 2 back to (0, 0).
inline Part2Table splineBounded() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{0, 0}}, {{4, 0}}};
    const std::vector<DVec2> ctrl = {{0, 0}, {1, -1}, {2, 0.5}, {3, -1}, {4, 0}};
    Part2Table::Edge low;
    low.start = 0, low.end = 1, low.up = 1, low.down = 0, low.t0 = 0, low.t1 = 2;
    low.curve = std::make_shared<qntavrel::TavrelBSplineCurve2>(
        3, qnvec::Vector<double>{0, 0, 0, 0, 1, 2, 2, 2, 2}, qnvec::Vector<DVec2>(ctrl.begin(), ctrl.end()),
        qnvec::Vector<double>());
    Part2Table::Edge high;
    high.start = 1, high.end = 0, high.up = 1, high.down = 0, high.t0 = 0, high.t1 = std::numbers::pi;
    high.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(2, 0), DVec2(1, 0), DVec2(0, 1), 2.0, 0.0,
                                                           std::numbers::pi);
    t.edges = {low, high};
    return t;
}

// A domain bounded by the ellipse about (1, 1) with conjugate semi-diameters (2, 0.5) and
// (-0.5, 1), counter-clockwise in two halves between the vertices at parameters 0 and pi, each
// half on an ellipse of its own interval.
inline Part2Table ellipseBounded() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    const qntavrel::TavrelEllipse2 full(DVec2(1, 1), DVec2(2, 0.5), DVec2(-0.5, 1));
    DVec2 a, b;
    full.curveEval0(0, a);
    full.curveEval0(std::numbers::pi, b);
    t.vertices = {{a}, {b}};
    for (int k = 0; k < 2; ++k) {
        Part2Table::Edge e;
        e.start = k, e.end = 1 - k, e.up = 1, e.down = 0;
        e.t0 = k * std::numbers::pi, e.t1 = (k + 1) * std::numbers::pi;
        e.curve = full.subRange(e.t0, e.t1);
        t.edges.push_back(e);
    }
    return t;
}

struct Named {
    const char* name;
    Part2Table table;
};

inline std::vector<Named> fixtures() {
    return {{"unit square", square()},          {"square with hole", squareWithHole()},
            {"two squares", twoSquares()},      {"square with void", squareWithVoid()},
            {"curve object", curveObject()},    {"point object", pointObject()},
            {"inner entities", squareWithInnerEntities()}, {"spline bounded", splineBounded()},
            {"ellipse bounded", ellipseBounded()}};
}

// The topology of a table as the brute-force adjacency fixture takes it.
inline adjtest::Topo topoOf(const Part2Table& t) {
    return adjtest::topoOf2d(t);
}

}  // namespace table2test
