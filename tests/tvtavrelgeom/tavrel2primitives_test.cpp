// Tests of the kernel's 2-D primitives (arcs and sectors, ellipses, rectangles, empty virtual
// geometry) and of the straight partitioning curves through vertex pairs: validity, areas and
// end points against their closed forms, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "array.h"
#include "geom2.h"
#include "geom2real.h"
#include "geomprim.h"
#include "kerneltestutil.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "tavrel2part.h"

namespace {

using kerneltest::keyOf;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;

constexpr double pi = std::numbers::pi;

// The cast is to a reference, so a geometry of another class throws std::bad_cast instead of
// giving a null pointer. The result refers to g and must not outlive it.
const Geom2Real& real(const Geom& g) { return dynamic_cast<const Geom2Real&>(g); }

// The area that domain dom encloses on the left of its boundary, from the edges sampled at
// n points each in their own direction (edges with dom on the right taken backwards).
double areaOnLeft(const Geom2Real& g, int dom, int n = 4000) {
    // Uses the shoelace sum over chords. Walking with the domain on the left makes outer
    // boundaries count positive and holes negative, so the result is the net area. A wrong up or
    // down label shows as a wrong sign or a missing part.
    double area = 0;
    for (int e = 0; e < g.getNumEdg(); ++e) {
        const auto edg = g.getEdg(e);
        // Up is the left side of an edge: 1 walks it forwards, -1 backwards, and 0 marks an edge
        // that does not bound dom.
        const int dir = edg->getUp() == dom ? 1 : edg->getDown() == dom ? -1 : 0;
        if (dir == 0) continue;
        const double ta = edg->getStartParam(), tb = edg->getEndParam();
        DVec2 prev;
        g.edgeEval(e, dir > 0 ? ta : tb, 0, &prev, nullptr, nullptr, nullptr);
        for (int k = 1; k <= n; ++k) {
            const double s = static_cast<double>(k) / n;
            // Computed from k each time instead of by adding a step, so rounding does not build up
            // and k = n lands on the far end to within rounding.
            const double t = dir > 0 ? ta + s * (tb - ta) : tb + s * (ta - tb);
            DVec2 p;
            g.edgeEval(e, t, 0, &p, nullptr, nullptr, nullptr);
            // The signed area of the triangle formed by the origin and the chord; from (1, 0) to
            // (0, 1) it is 0.5 * (1 * 1 - 0 * 0) = 0.5.
            area += 0.5 * (prev.x * p.y - p.x * prev.y);
            prev = p;
        }
    }
    return area;
}

DVec2 vertexOf(const Geom2Real& g, int v) { return {g.getVtx(v)->getCoord(0), g.getVtx(v)->getCoord(1)}; }

void expectNear(const DVec2& a, const DVec2& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Each edge's ends on its vertices: curve(start parameter) at the start vertex, curve(end
// parameter) at the end vertex.
void expectEdgeEndsOnVertices(const Geom2Real& g) {
    // Needs edges that have vertices at both ends, since the vertex indices are used unchecked. On
    // a full circle both ends are the single vertex 0.
    for (int e = 0; e < g.getNumEdg(); ++e) {
        const auto edg = g.getEdg(e);
        DVec2 a, b;
        g.edgeEval(e, edg->getStartParam(), 0, &a, nullptr, nullptr, nullptr);
        g.edgeEval(e, edg->getEndParam(), 0, &b, nullptr, nullptr, nullptr);
        expectNear(a, vertexOf(g, edg->getStartVtx()), 1e-12);
        expectNear(b, vertexOf(g, edg->getEndVtx()), 1e-12);
    }
}

TEST(Tavrel2Primitives, ArcsAndSectorsHaveTheirClosedForms) {
    table2test::init();
    struct Case {
        const char* name;
        double a0, a1;
        bool ccw, solid;
        double span;  // the angle swept, 2 pi for the full turn
    };
    // The span is what remains after going the given way round: from 5.0 counter-clockwise to 1.0
    // the arc ends at 1 + 2 pi, a sweep of 2 pi - 4, about 2.28. From 1.0 clockwise to 2.0 it is 2
    // pi - 1, about 5.28. A difference beyond one turn, such as 0 to -7, is cut to a single turn.
    const std::vector<Case> cases = {
        {"quarter ccw", 0.25, 0.25 + pi / 2, true, false, pi / 2},
        {"quarter cw", 0.25, 0.25 - pi / 2, false, false, pi / 2},
        {"ccw past the turn's end", 5.0, 1.0, true, false, 2 * pi - 4.0},
        {"cw the long way", 1.0, 2.0, false, false, 2 * pi - 1.0},
        {"three quarters sector ccw", -1.0, -1.0 + 1.5 * pi, true, true, 1.5 * pi},
        {"sector cw", 2.0, 0.5, false, true, 1.5},
        {"full circle", 0.3, 0.3 + 2 * pi, true, false, 2 * pi},
        {"full circle cw, more than a turn", 0.0, -7.0, false, false, 2 * pi},
        {"disc", 0.0, 2 * pi, true, true, 2 * pi},
        {"disc cw", 1.0, 1.0 - 2 * pi, false, true, 2 * pi},
    };
    const double cx = 1.5, cy = -2.0, r = 2.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = qngeom::GeomPrim::createCircularArc(cx, cy, r, c.a0, c.a1, c.ccw, c.solid);
        g->checkValidity();
        // The exact comparison is sound because the full-turn cases store this very expression in
        // span; a span computed from the angles could differ in the last bit.
        const bool full = c.span == 2 * pi;
        // A full turn closes on one vertex with one edge, solid or not. An open arc has its two
        // ends, and a sector adds the centre as vertex 2 and two straight edges.
        EXPECT_EQ(g->getNumVtx(), full ? 1 : c.solid ? 3 : 2);
        EXPECT_EQ(g->getNumEdg(), full || !c.solid ? 1 : 3);
        EXPECT_EQ(g->getNumDom(), c.solid ? 1 : 0);
        EXPECT_EQ(g->getType(), c.solid ? 2 : 1);
        expectEdgeEndsOnVertices(real(*g));
        const DVec2 center(cx, cy);
        expectNear(vertexOf(real(*g), 0), center + DVec2(std::cos(c.a0), std::sin(c.a0)) * r, 1e-12);
        // The arc runs the given way round: its tangent at the start turns counter-clockwise
        // (left of the radius) exactly when ccw.
        const auto arc = real(*g).getEdg(0);
        DVec2 p, d;
        g->edgeEval(0, arc->getStartParam(), 1, &p, &d, nullptr, nullptr);
        const DVec2 radial = p - center;
        // The derivative points towards increasing parameter, so its sign is turned when the edge
        // runs from the larger to the smaller value. The cross product with the radius is then
        // positive exactly for counter-clockwise travel, whichever way the circle itself is
        // parametrised.
        const double turn = (radial.x * d.y - radial.y * d.x) * (arc->getEndParam() > arc->getStartParam() ? 1 : -1);
        EXPECT_EQ(turn > 0, c.ccw);
        // Arc length r |span| in angle parametrisation.
        EXPECT_NEAR(std::abs(arc->getEndParam() - arc->getStartParam()) * r, r * c.span, 1e-12);
        if (!full) {
            // May lie outside one turn, which cosine and sine absorb: for 5.0 to 1.0 the end is 1
            // + 2 pi, the same point as angle 1.
            const double end = c.ccw ? c.a0 + c.span : c.a0 - c.span;
            expectNear(vertexOf(real(*g), 1), center + DVec2(std::cos(end), std::sin(end)) * r, 1e-12);
        }
        if (c.solid) {
            // Tolerance 0, as the centre is expected to be passed through without any arithmetic.
            if (!full) expectNear(vertexOf(real(*g), 2), center, 0);
            // The sector area is r^2 span / 2, for the clockwise one 0.5 * 4 * 1.5 = 3. The
            // tolerance fits the 4000 chords: on the whole disc of radius 2 they lose about
            // 5.2e-6. Half as many would lose four times that and fail.
            EXPECT_NEAR(areaOnLeft(real(*g), 1), 0.5 * r * r * c.span, 1e-5);
        }
    }
}

TEST(Tavrel2Primitives, EllipseAndRectangleTakeTheObjectDimension) {
    table2test::init();
    const auto disc = qngeom::GeomPrim::createEllip(2, "analyticmfd", 1, 2, 3, 1, 2 * pi);
    disc->checkValidity();
    EXPECT_EQ(disc->getType(), 2);
    // The semi-axes are 3 and 1, so the area is 3 pi. Object dimension 2 gives a solid with a
    // domain, dimension 1 below just the curve with none.
    EXPECT_NEAR(areaOnLeft(real(*disc), 1), pi * 3 * 1, 1e-5);
    const auto curve = qngeom::GeomPrim::createEllip(1, "bezier", 1, 2, 3, 1, 2 * pi);
    curve->checkValidity();
    EXPECT_EQ(curve->getType(), 1);
    EXPECT_EQ(curve->getNumDom(), 0);

    const auto rect = qngeom::GeomPrim::createRect(2, "analyticmfd", -1, 2, 0.5, 1.5);
    rect->checkValidity();
    expectEdgeEndsOnVertices(real(*rect));
    // The corners run counter-clockwise from the lower left, and their order is part of what is
    // checked. Chords on straight edges lose no area, so 3 * 1 = 3 is held to rounding.
    const std::vector<DVec2> corners = {{-1, 0.5}, {2, 0.5}, {2, 1.5}, {-1, 1.5}};
    for (int v = 0; v < 4; ++v) expectNear(vertexOf(real(*rect), v), corners[static_cast<std::size_t>(v)], 0);
    EXPECT_NEAR(areaOnLeft(real(*rect), 1), 3.0, 1e-12);
    const auto frame = qngeom::GeomPrim::createRect(1, "analyticmfd", -1, 2, 0.5, 1.5);
    frame->checkValidity();
    EXPECT_EQ(frame->getType(), 1);
}

TEST(Tavrel2Primitives, RefusalsNameTheirArgument) {
    table2test::init();
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::function<void()> f;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"radius 0", [] { qngeom::GeomPrim::createCircularArc(0, 0, 0, 0, 1, true, false); }, "Internal_geometry_error"},
        {"negative radius", [] { qngeom::GeomPrim::createCircularArc(0, 0, -1, 0, 1, true, true); },
         "Internal_geometry_error"},
        {"centre NaN", [&] { qngeom::GeomPrim::createCircularArc(nan, 0, 1, 0, 1, true, false); },
         "Internal_geometry_error"},
        {"angle infinite", [] { qngeom::GeomPrim::createCircularArc(0, 0, 1, 0, INFINITY, true, false); },
         "Internal_geometry_error"},
        {"equal angles", [] { qngeom::GeomPrim::createCircularArc(0, 0, 1, 0.5, 0.5, false, false); },
         "Internal_geometry_error"},
        {"ellipse of dimension 0", [] { qngeom::GeomPrim::createEllip(0, "analyticmfd", 0, 0, 2, 1, 2 * pi); },
         "Unsupported_operation_on_this_type_of_object"},
        {"ellipse of dimension 3", [] { qngeom::GeomPrim::createEllip(3, "analyticmfd", 0, 0, 2, 1, 2 * pi); },
         "Unsupported_operation_on_this_type_of_object"},
        {"rectangle of dimension 0", [] { qngeom::GeomPrim::createRect(0, "analyticmfd", 0, 1, 0, 1); },
         "Unsupported_operation_on_this_type_of_object"},
        {"rectangle without width", [] { qngeom::GeomPrim::createRect(2, "analyticmfd", 1, 1, 0, 1); },
         "Internal_geometry_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key comes back as key@file. Only the part before the @ is compared here, so the
        // table does not fix which source file refuses; without an @ the whole string is used.
        const std::string got = keyOf(c.f);
        EXPECT_EQ(got.substr(0, got.find('@')), c.key);
    }
    // The table above compares keys alone, so one refusal is caught directly to see that its first
    // parameter names the offending argument.
    try {
        qngeom::GeomPrim::createCircularArc(0, 0, -1, 0, 1, true, false);
        ADD_FAILURE() << "no failure";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getParamFirst(0, 0), "r");
    }
}

TEST(Tavrel2Primitives, EmptyVirtualGeometryOfTheType) {
    table2test::init();
    // The requested type has to be reported back although there are no entities from which it
    // could be derived.
    for (int type : {-1, 1, 2}) {
        SCOPED_TRACE(type);
        const auto g = qngeom::GeomPrim::createVirtual2D(type);
        EXPECT_EQ(g->getSdim(), 2);
        EXPECT_TRUE(g->isVirtual());
        EXPECT_EQ(g->getType(), type);
        EXPECT_EQ(g->getNumVtx(), 0);
    }
}

// The unit square [0, 1]^2 (domain 1) and the square [1, 3] x [0, 2] (its vertex 0 on vertex 1
// of the first, its vertex 2 at (3, 2)).
struct Squares {
    // The same two geometries supply both the domains that set the box and the vertices that the
    // rows refer to.
    std::vector<std::shared_ptr<Geom>> geoms{table2test::part(table2test::square()),
                                             table2test::part(table2test::square({1, 0}, {3, 2}))};
    qnbase::Prop prop;

    // Entry i of doms lists the chosen domains of geometry i. A row holds geometry, vertex,
    // geometry, vertex: the two points that its line passes through, in the line's direction.
    std::vector<std::shared_ptr<Geom2>> curves(const std::vector<std::vector<int>>& doms,
                                               const std::vector<std::vector<int>>& rows) {
        // The width is taken from the first row, so no later row may be longer. Without rows the
        // table is 0 by 0, and rows of three entries give the malformed table that a later test
        // needs.
        Array<int, 2> table(rows.size(), rows.empty() ? 0 : rows[0].size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < rows[i].size(); ++j) table(i, j) = rows[i][j];
        std::vector<std::shared_ptr<Geom2>> out;
        Tavrel2Part::createPartitioningCurvesFromVtx(geoms, doms, geoms, table, out, prop);
        return out;
    }
};

TEST(Tavrel2Primitives, PartitioningCurvesReachAcrossTheWidenedDomainBox) {
    Squares s;
    // Domain 1 of the unit square alone: the box [-0.05, 1.05]^2.
    auto out = s.curves({{1}, {}}, {{0, 0, 0, 2}, {0, 1, 0, 0}});
    ASSERT_EQ(out.size(), 2u);
    for (const auto& c : out) {
        c->checkValidity();
        EXPECT_EQ(c->getType(), 1);
        EXPECT_EQ(c->getNumVtx(), 2);
        EXPECT_EQ(c->getNumEdg(), 1);
        expectEdgeEndsOnVertices(real(*c));
    }
    // The box is widened by 5 percent of its side at each end, here 0.05. The line through (0, 0)
    // and (1, 1) leaves it exactly at two corners, so the curve reaches beyond the vertices that
    // define it.
    expectNear(vertexOf(real(*out[0]), 0), {-0.05, -0.05}, 1e-12);
    expectNear(vertexOf(real(*out[0]), 1), {1.05, 1.05}, 1e-12);
    // From (1, 0) to (0, 0): the line's direction kept.
    expectNear(vertexOf(real(*out[1]), 0), {1.05, 0}, 1e-12);
    expectNear(vertexOf(real(*out[1]), 1), {-0.05, 0}, 1e-12);

    // Both domains ([0, 3] x [0, 2] widened to [-0.15, 3.15] x [-0.1, 2.1]); the pair spans the
    // two vertex geometries: (0, 0) of the first to (3, 2) of the second.
    out = s.curves({{1}, {1}}, {{0, 0, 1, 2}});
    ASSERT_EQ(out.size(), 1u);
    // The sides 3 and 2 widen by 0.15 and 0.1. The line has slope 2/3, so at x = -0.15 it is at y
    // = -0.1 and at x = 3.15 at y = 2.1, again both corners.
    expectNear(vertexOf(real(*out[0]), 0), {-0.15, -0.1}, 1e-12);
    expectNear(vertexOf(real(*out[0]), 1), {3.15, 2.1}, 1e-12);

    // No rows is a valid request with an empty result, although the table then lacks the four
    // columns.
    EXPECT_TRUE(s.curves({{1}, {}}, {}).empty());
}

TEST(Tavrel2Primitives, PartitioningCurveRefusalsNameTheRowBeforeAnyCurve) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rows;
        int row;
    };
    // Several cases put valid rows before the bad one, so the reported index must be that of the
    // failing row. Vertex 1 of the first square and vertex 0 of the second both lie at (1, 0),
    // which shows that points are compared by position and not by index. Vertex 4 and geometry 2
    // are each one past the end.
    const std::vector<Case> cases = {
        {"equal points", {{0, 0, 0, 1}, {0, 1, 0, 1}}, 1},
        {"coinciding vertices of two geometries", {{0, 1, 1, 0}, {0, 0, 0, 2}}, 0},
        {"vertex past the end", {{0, 0, 0, 2}, {0, 0, 1, 4}}, 1},
        {"negative vertex", {{0, -1, 0, 2}}, 0},
        {"geometry past the end", {{0, 0, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}}, 2},
        {"negative geometry", {{0, 0, -1, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Squares s;
        std::vector<std::shared_ptr<Geom2>> out;
        Array<int, 2> table(c.rows.size(), 4);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            for (std::size_t j = 0; j < 4; ++j) table(i, j) = c.rows[i][j];
        try {
            Tavrel2Part::createPartitioningCurvesFromVtx(s.geoms, {{1}, {1}}, s.geoms, table, out, s.prop);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
            EXPECT_EQ(e.getParamFirst(0, 0), "Row");
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.row));
        }
        // Must hold even where row 0 is valid, as with the equal points in row 1: all rows have to
        // be checked before the first curve is stored.
        EXPECT_TRUE(out.empty());
    }
    Squares s;
    // A table of three columns is refused as a whole. Here the full key@file is compared, so the
    // refusal must come from the primitives' own check.
    EXPECT_EQ(keyOf([&] { s.curves({{1}, {}}, {{0, 0, 0}}); }), "Internal_geometry_error@tavrel2primitives");
    // An empty entry among the vertex geometries is refused as out of range.
    std::vector<std::shared_ptr<Geom>> holes{s.geoms[0], nullptr};
    Array<int, 2> table(1, 4);
    // Geometry index 1 is within the list's length but its entry is null, so a check of the index
    // against the size alone would let it through to be dereferenced.
    table(0, 0) = 0, table(0, 1) = 0, table(0, 2) = 1, table(0, 3) = 0;
    std::vector<std::shared_ptr<Geom2>> out;
    EXPECT_EQ(keyOf([&] { Tavrel2Part::createPartitioningCurvesFromVtx(s.geoms, {{1}, {}}, holes, table, out, s.prop); }),
              "Internal_geometry_error@tavrel2primitives");
}

}  // namespace
