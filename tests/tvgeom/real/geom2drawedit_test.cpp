// Tests of Geom2::generateDrawEditRep: the record of every curve kind, rebuilt into a curve and
// sampled against the geometry's edges, handed through a serial stream to the sketch's generic
// shape and drawn there, and a reused record.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "draweditmanagerupdatedata.h"
#include "drawedittestutil.h"
#include "freedeedge.h"
#include "freedegeneral.h"
#include "geom2.h"
#include "prop.h"
#include "real/geom2parts.h"
#include "serialroundtrip.h"
#include "serialstream.h"

namespace {

using namespace geom2test;
using Rep = qnutil::FreeDrawEditGenericRep;
constexpr double pi = std::numbers::pi;

// An empty list gives an empty vector, which spline() relies on to pass "no weights".
qnvec::Vector<double> vec(std::initializer_list<double> v) { return qnvec::Vector<double>(v.begin(), v.end()); }

// Builds a non-rational curve when the weights are left out. The knots must number controls +
// degree + 1: the cubic with 5 controls in kinds() takes 9.
std::shared_ptr<GeomCurve2> spline(int degree, std::initializer_list<double> knots, std::vector<DVec2> ctrl,
                                   std::initializer_list<double> weights = {}) {
    return std::make_shared<qntavrel::TavrelBSplineCurve2>(
        degree, vec(knots), qnvec::Vector<DVec2>(ctrl.begin(), ctrl.end()), vec(weights));
}

// One edge per curve kind, each between its own two vertices at the curve's ends.
struct KindCase {
    // Also the key by which the tests pick out the curve without spline form, so renaming that
    // case means changing both comparisons.
    const char* name;
    std::shared_ptr<GeomCurve2> curve;
    // Kept ascending for either direction; sense alone tells which end the edge starts from.
    double t0, t1;
    int sense;
    // What the record must report, not what the curve was built from: kind 0 or 1 goes with degree
    // -1, kind 2 with the spline's degree.
    int kind, degree;
};

// The position in this list is the key of the tests: case e becomes edge e with vertices 2e and 2e
// + 1. A degree 1 spline with 2 controls is expected as a straight edge (kind 0), with 3 controls
// as a spline of degree 1, and an ellipse arc as a spline of degree 2.
std::vector<KindCase> kinds() {
    return {
        {"line", line({0, 0}, {3, 1}), 0, 1, 1, 0, -1},
        {"arc counter-clockwise", arc({1, 1}, 2, 0.5, 2.0), 0.5, 2.0, 1, 1, -1},
        {"arc clockwise", arc({1, 1}, 2, 0.5, 2.0), 0.5, 2.0, -1, 1, -1},
        {"cubic spline, 5 controls", spline(3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, {{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}}), 0, 2,
         1, 2, 3},
        {"rational quadratic", spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}, {1, 3, 1}), 0, 1, -1, 2, 2},
        {"degree 1, 2 controls", spline(1, {0, 0, 1, 1}, {{0, 0}, {2, 1}}), 0, 1, 1, 0, -1},
        {"degree 1, 3 controls", spline(1, {0, 0, 1, 2, 2}, {{0, 0}, {2, 1}, {3, 3}}), 0, 2, 1, 2, 1},
        {"ellipse arc", std::make_shared<qntavrel::TavrelEllipse2>(DVec2(1, -1), DVec2(2, 0.5), DVec2(-0.3, 1), 0.4, 4.0),
         0.4, 4.0, 1, 2, 2},
        {"ellipse arc reversed",
         std::make_shared<qntavrel::TavrelEllipse2>(DVec2(1, -1), DVec2(2, 0.5), DVec2(-0.3, 1), 0.4, 4.0), 0.4, 4.0, -1,
         2, 2},
        {"curve without spline form", std::make_shared<Parabola>(-1, 2), -1, 2, 1, 0, -1},
    };
}

// Takes the vertices from the curves themselves, so that a record's ends can be held against them.
// No vertex is shared, even where two cases meet at the same point.
Table kindTable() {
    Table t;
    for (const KindCase& k : kinds()) {
        DVec2 a, b;
        k.curve->curveEval0(k.t0, a);
        k.curve->curveEval0(k.t1, b);
        // A reversed edge starts at curve(t1): the clockwise arc, case 2, has vertex 4 at angle
        // 2.0 and vertex 5 at angle 0.5.
        if (k.sense < 0) std::swap(a, b);
        const int v = static_cast<int>(t.vertices.size());
        t.vertices.push_back({a.x, a.y});
        t.vertices.push_back({b.x, b.y});
        Edg e;
        e.start = v, e.end = v + 1, e.curve = k.curve, e.t0 = k.t0, e.t1 = k.t1, e.sense = k.sense;
        t.edges.push_back(e);
    }
    return t;
}

// The point of a record's edge at the fraction u of its interval, from the record alone.
DVec2 recordPoint(const Rep& rep, const Rep::Edge& r, double u) {
    // A straight record is drawn from its two vertices alone. The interval must be exactly 0 to 1;
    // the parabola, also kind 0 but over -1 to 2, does not get this far because its test skips the
    // sampling.
    if (r.kind == 0 && r.degree == -1 && r.startParam == 0 && r.endParam == 1) {
        const DVec2 a = rep.vertexCoords[static_cast<std::size_t>(r.startVertex)];
        const DVec2 b = rep.vertexCoords[static_cast<std::size_t>(r.endVertex)];
        return DVec2(a.x + u * (b.x - a.x), a.y + u * (b.y - a.y));
    }
    // Works for a falling interval too: from 2.0 to 0.5 the fraction 0.5 gives 1.25.
    const double t = r.startParam + u * (r.endParam - r.startParam);
    if (r.kind == 1) return DVec2(r.center.x + r.radius * std::cos(t), r.center.y + r.radius * std::sin(t));
    // Weights that are all 1 are dropped so that the curve is rebuilt as non-rational; the weights
    // 1, 3, 1 of the rational quadratic are passed on.
    qntavrel::TavrelBSplineCurve2 c(r.degree, r.knots, r.controlPoints,
                                    std::all_of(r.weights.begin(), r.weights.end(), [](double w) { return w == 1.0; })
                                        ? qnvec::Vector<double>()
                                        : r.weights);
    DVec2 p;
    c.curveEval0(t, p);
    return p;
}

// Checks the record's fields first, then its shape: each sample is projected onto the curve of the
// same case, and the two ends are compared with the table's vertices, which also fixes the
// direction.
TEST(Geom2DrawEdit, EveryCurveKindLiesOnItsEdge) {
    const Table t = kindTable();
    auto p = part(t);
    Rep rep;
    p->generateDrawEditRep(rep);
    ASSERT_EQ(rep.numVertices, p->getNumVtx());
    ASSERT_EQ(rep.numEdges, p->getNumEdg());
    const auto ks = kinds();
    for (std::size_t e = 0; e < ks.size(); ++e) {
        const KindCase& k = ks[e];
        SCOPED_TRACE(k.name);
        const Rep::Edge& r = rep.edges[e];
        EXPECT_EQ(r.kind, k.kind);
        EXPECT_EQ(r.degree, k.degree);
        // kindTable adds two vertices per edge, start first, so edge 3 runs from vertex 6 to
        // vertex 7.
        EXPECT_EQ(r.startVertex, 2 * static_cast<int>(e));
        EXPECT_EQ(r.endVertex, 2 * static_cast<int>(e) + 1);
        if (r.kind == 1) {
            EXPECT_NEAR(r.radius, 2.0, 1e-12);
            EXPECT_EQ(r.counterClockwise, k.sense > 0);
        }
        if (r.kind == 2) {
            // The record carries one weight per control point even for the splines built without
            // weights.
            EXPECT_EQ(r.controlPoints.size(), r.weights.size());
            EXPECT_EQ(r.knots.size(), r.controlPoints.size() + static_cast<std::size_t>(r.degree) + 1);
        }
        // Compared as a std::string because == on two char pointers would compare addresses.
        if (std::string(k.name) == "curve without spline form") {
            // Only the edge's own interval and its vertices: there is no shape to draw.
            EXPECT_EQ(r.startParam, -1.0);
            EXPECT_EQ(r.endParam, 2.0);
            continue;
        }
        // Samples of the record lie on the edge; the ends on the edge's vertices.
        const double scale = p->getGScale(GeomMesh::BOX0);
        // 21 samples, with both ends among them: i = 0 gives fraction 0 and i = 20 gives exactly
        // 1.
        for (int i = 0; i <= 20; ++i) {
            const DVec2 q = recordPoint(rep, r, i / 20.0);
            double tt, dist;
            k.curve->curveProject(q, tt, dist, 1e-12, std::numeric_limits<double>::infinity(), true, false);
            EXPECT_LT(dist, 1e-9 * scale) << "sample " << i;
        }
        const DVec2 a = recordPoint(rep, r, 0), b = recordPoint(rep, r, 1);
        const auto& va = t.vertices[2 * e];
        const auto& vb = t.vertices[2 * e + 1];
        EXPECT_NEAR(std::hypot(a.x - va.x, a.y - va.y), 0, 1e-9 * scale);
        EXPECT_NEAR(std::hypot(b.x - vb.x, b.y - vb.y), 0, 1e-9 * scale);
    }
}

// The record as the sketch receives it: written to a serial stream of either kind and read back.
Rep throughStream(const Rep& rep, bool binary) {
    Rep back;
    serialtest::roundTrip(rep, back, binary);
    return back;
}

// The sketch's generic shape draws every edge on the geometry's edge, from its start vertex to
// its end vertex; the curve without spline form only as its record says (a straight edge
// between its vertices, with its own interval).
TEST(Geom2DrawEdit, SketchDrawsEveryCurveKindOnItsEdge) {
    const Table t = kindTable();
    auto p = part(t);
    Rep rep;
    p->generateDrawEditRep(rep);
    const double scale = p->getGScale(GeomMesh::BOX0);
    const auto ks = kinds();
    // The whole comparison runs once per stream format, each time on a record read back from that
    // format.
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const Rep received = throughStream(rep, binary);
        detest::Managers m;
        FreeDEGeneral shape(m.impl, 1, qnvec::Vector<Rep>{received}, {4});
        const FreeDERenderObject* object = shape.getObjectByIndex(0);
        ASSERT_TRUE(object);
        ASSERT_EQ(object->getNumberOfDrawVertices(), p->getNumVtx());
        ASSERT_EQ(object->getNumberOfDrawEdges(), p->getNumEdg());
        for (std::size_t e = 0; e < ks.size(); ++e) {
            const KindCase& k = ks[e];
            SCOPED_TRACE(k.name);
            const auto& drawn = static_cast<const FreeDEEdge&>(object->getDrawEdge(static_cast<int>(e)));
            EXPECT_EQ(drawn.getCurveType(), k.kind);
            EXPECT_EQ(drawn.getStartVertex(), 2 * static_cast<int>(e));
            EXPECT_EQ(drawn.getEndVertex(), 2 * static_cast<int>(e) + 1);
            const auto& va = t.vertices[2 * e];
            const auto& vb = t.vertices[2 * e + 1];
            DVec2 a, b, dir;
            // The drawn edge is evaluated by fraction, 0 at its start vertex and 1 at its end
            // vertex, not by the curve's parameter. The direction is not checked.
            drawn.evalPosDir(0, a, dir);
            drawn.evalPosDir(1, b, dir);
            EXPECT_NEAR(std::hypot(a.x - va.x, a.y - va.y), 0, 1e-9 * scale);
            EXPECT_NEAR(std::hypot(b.x - vb.x, b.y - vb.y), 0, 1e-9 * scale);
            const Rep::Edge& r = received.edges[e];
            // Sampling would fail here by design: the straight edge from (-1, 1) to (2, 4) has its
            // middle at (0.5, 2.5), while the parabola is at (0.5, 0.25).
            if (std::string(k.name) == "curve without spline form") {
                EXPECT_EQ(r.degree, -1);
                EXPECT_EQ(r.startParam, -1.0);
                EXPECT_EQ(r.endParam, 2.0);
                continue;
            }
            for (int i = 0; i <= 40; ++i) {
                DVec2 q;
                drawn.evalPosDir(i / 40.0, q, dir);
                double tt, dist;
                k.curve->curveProject(q, tt, dist, 1e-12, std::numeric_limits<double>::infinity(), true, false);
                EXPECT_LT(dist, 1e-9 * scale) << "sample " << i;
                // The foot must also stay within the edge's interval, so a drawing that follows
                // the curve past the edge's ends fails. Since t0 < t1 for both senses, the bounds
                // need no swap.
                EXPECT_GE(tt, k.t0 - 1e-9) << "sample " << i;
                EXPECT_LE(tt, k.t1 + 1e-9) << "sample " << i;
            }
        }
    }
    // A geometry without edges: the vertices alone.
    Table pts;
    pts.vertices = {{1, 2, true, 0}, {3, 4, true, 0}};
    Rep none;
    part(pts)->generateDrawEditRep(none);
    detest::Managers m;
    FreeDEGeneral shape(m.impl, 1, qnvec::Vector<Rep>{throughStream(none, true)}, {2});
    const FreeDERenderObject* object = shape.getObjectByIndex(0);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getNumberOfDrawEdges(), 0);
    ASSERT_EQ(object->getNumberOfDrawVertices(), 2);
    EXPECT_EQ(object->getDrawVertex(1).getCoord().x, 3.0);
}

// Fills one record from two geometries in turn and expects the same as a record filled only from
// the second.
TEST(Geom2DrawEdit, ReusedRecordKeepsNothingOfBefore) {
    auto p = part(kindTable());
    Rep rep;
    p->generateDrawEditRep(rep);
    // Reverse the order of the curves: every record lands on another edge's old slot.
    Table t = kindTable();
    // With ten cases no edge keeps its slot: slot 1 goes from an arc to the reversed ellipse, slot
    // 8 from that ellipse to an arc. The vertices stay in place, as the edges carry their indices
    // with them.
    std::reverse(t.edges.begin(), t.edges.end());
    auto q = part(t);
    q->generateDrawEditRep(rep);
    Rep fresh;
    q->generateDrawEditRep(fresh);
    ASSERT_EQ(rep.edges.size(), fresh.edges.size());
    for (std::size_t e = 0; e < rep.edges.size(); ++e) {
        SCOPED_TRACE(e);
        // Exact comparison is right here, since both records come from the same geometry by the
        // same call. Slot 4 shows leftovers best: it held the rational quadratic's knots and now
        // gets a straight edge.
        EXPECT_EQ(rep.edges[e].knots, fresh.edges[e].knots);
        EXPECT_EQ(rep.edges[e].controlPoints.size(), fresh.edges[e].controlPoints.size());
        EXPECT_EQ(rep.edges[e].center.x, fresh.edges[e].center.x);
        EXPECT_EQ(rep.edges[e].radius, fresh.edges[e].radius);
    }
}

TEST(Geom2DrawEdit, GeometryWithoutEdges) {
    Table pts;
    pts.vertices = {{1, 2, true, 0}, {3, 4, true, 0}};
    auto q = part(pts);
    Rep rep;
    q->generateDrawEditRep(rep);
    EXPECT_EQ(rep.numEdges, 0);
    EXPECT_TRUE(rep.edges.empty());
    // Must stop the test on failure, because the next line reads the second vertex.
    ASSERT_EQ(rep.numVertices, 2);
    EXPECT_EQ(rep.vertexCoords[1].y, 4.0);
}

}  // namespace
