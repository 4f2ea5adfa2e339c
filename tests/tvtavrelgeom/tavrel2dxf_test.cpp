// Tests of the stand-in's DXF operations: Bezier curves up to degree 25, parts from flat row
// tables, the per-index objects, and the clean-up and split after the import's union.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geom2part.h"
#include "ibsplinecurve.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using kerneltest::keyOf;
using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;
using Curves = std::vector<std::shared_ptr<GeomCurve2>>;

// Multiplies and divides in step, so after pass i the value is the binomial of n - k + i over i,
// and no division leaves a remainder: for n = 4, k = 2 it runs 1, 3, 6. With k = 0 the loop is
// skipped and the result is 1.
double binom(int n, int k) {
    double b = 1;
    for (int i = 1; i <= k; ++i) b = b * (n - k + i) / i;
    return b;
}

// Derivative d of the polynomial Bezier curve of controls p at s, by the differences of the
// control points.
DVec2 bezier(std::vector<DVec2> p, double s, int d) {
    // The degree, which drops by one with each derivative; p is a by-value copy, so the
    // differences can overwrite it.
    int n = static_cast<int>(p.size()) - 1;
    double f = 1;
    // The derivative of a degree n Bezier curve is n times the curve of degree n - 1 on the
    // control differences. Beyond the degree, f picks up a factor 0 and n turns negative, so the
    // sum below is empty and the result is zero, as for the third derivative of a line.
    for (int k = 0; k < d; ++k, --n) {
        f *= n;
        // Ascending order matters: p[i + 1] must still hold its old value when p[i] is replaced.
        for (int i = 0; i < n; ++i) p[i] = p[i + 1] - p[i];
    }
    DVec2 q(0, 0);
    // At s = 0 and s = 1 this relies on std::pow(0, 0) being 1, which leaves just the first or the
    // last control point.
    for (int i = 0; i <= n; ++i) q += p[i] * (binom(n, i) * std::pow(s, i) * std::pow(1 - s, n - i));
    return q * f;
}

// The kernel call takes bare pointers without lengths, so p and w must each hold degree + 1
// entries. Coordinates go in as separate x and y arrays.
std::shared_ptr<GeomCurve2> bezierCurve(int degree, const std::vector<DVec2>& p, const std::vector<double>& w) {
    std::vector<double> x, y;
    for (const DVec2& c : p) {
        x.push_back(c.x);
        y.push_back(c.y);
    }
    std::shared_ptr<GeomCurve2> out;
    tavrelGeomUtil().createBezierCurve2(out, degree, x.data(), y.data(), w.data());
    return out;
}

// Equal weights make this the plain line (1 - s) a + s b, so parameter 0 is at a and 1 at b; the
// edge tables below count on that.
std::shared_ptr<GeomCurve2> segment(DVec2 a, DVec2 b) { return bezierCurve(1, {a, b}, {1, 1}); }

// createPart2FromDxf with flat two-row tables.
std::shared_ptr<Geom> fromDxf(int type, const std::vector<double>& vtx, const std::vector<int>& vtxDomain,
                              const std::vector<int>& edgeVtx, const std::vector<double>& edgePar,
                              const std::vector<int>& edgeCurve, const std::vector<int>& edgeUpDown,
                              const Curves& curves, double tol = 1e-10) {
    // Each length comes from its own vector, not from a common count, so a test can pass tables
    // that contradict each other. An exception leaves through here to the caller's keyOf.
    std::shared_ptr<Geom> out;
    tavrelGeomUtil().createPart2FromDxf(out, type, true, vtx.data(), static_cast<int>(vtx.size()), vtxDomain.data(),
                                        static_cast<int>(vtxDomain.size()), edgeVtx.data(),
                                        static_cast<int>(edgeVtx.size()), edgePar.data(),
                                        static_cast<int>(edgePar.size()), edgeCurve.data(),
                                        static_cast<int>(edgeCurve.size()), edgeUpDown.data(),
                                        static_cast<int>(edgeUpDown.size()), curves, tol);
    return out;
}

// The reference cast throws std::bad_cast for another kind of part. The table returned belongs to
// the part, so it must not be used once the part is gone.
const Part2Table& tableOf(const std::shared_ptr<Geom>& g) { return dynamic_cast<const Tavrel2Part&>(*g).table(); }

class TavrelDxf : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test.
    static void SetUpTestSuite() { initializeTavrelGeom(); }
};

TEST_F(TavrelDxf, BezierCurvesUpToDegree25) {
    for (int degree : {1, 2, 3, 4, 7, 25}) {
        SCOPED_TRACE(degree);
        std::vector<DVec2> p;
        // Evenly spaced x makes x(s) = degree * s, so derivatives above the first test y alone,
        // where the sine keeps the controls uneven.
        for (int i = 0; i <= degree; ++i) p.push_back(DVec2(i, std::sin(1.7 * i) * 3));
        // With unit weights the denominator is 1 throughout, which is what lets the polynomial
        // reference above apply.
        const auto c = bezierCurve(degree, p, std::vector<double>(degree + 1, 1.0));
        EXPECT_EQ(dynamic_cast<const IBSplineCurve&>(*c).getDegree(), degree);
        for (double s : {0.0, 0.1, 0.5, 0.93, 1.0}) {
            DVec2 q[4];
            c->curveEval3(s, q[0], q[1], q[2], q[3]);
            for (int d = 0; d < 4; ++d) {
                // The error is relative for derivatives longer than 1 and absolute below that. At
                // degree 25 the third derivative carries the factor 25 * 24 * 23 = 13800, so a
                // purely absolute bound would not fit.
                const double scale = std::max(1.0, bezier(p, s, d).norm());
                EXPECT_NEAR((q[d] - bezier(p, s, d)).norm() / scale, 0, 1e-11) << "derivative " << d << " at " << s;
            }
        }
        // The box holds dense samples.
        const auto box = c->getFullCoordBox();
        for (int i = 0; i <= 200; ++i) {
            const DVec2 q = bezier(p, i / 200.0, 0);
            EXPECT_GE(q.y, box->getMinCoord(1) - 1e-12);
            EXPECT_LE(q.y, box->getMaxCoord(1) + 1e-12);
        }
    }
    // 27 entries are the controls a degree of 26 would need, so the arrays are long enough for
    // both refused degrees.
    const std::vector<double> w(27, 1.0), x(27, 0.0);
    std::shared_ptr<GeomCurve2> out;
    for (int degree : {0, 26})
        EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createBezierCurve2(out, degree, x.data(), x.data(), w.data()); }),
                  "Unsupported_operation_on_this_type_of_manifold@tavrelgeomutil");
}

TEST_F(TavrelDxf, RationalHighDegreeMatchesItsHomogeneousForm) {
    // A degree-6 rational curve: the point is the ratio of the weighted sums.
    const std::vector<DVec2> p{{0, 0}, {1, 3}, {2, -1}, {3, 4}, {4, 0}, {5, 2}, {6, 1}};
    // Unequal weights keep the denominator from cancelling, so dropping or misplacing a weight
    // would move the point.
    const std::vector<double> w{1, 2, 0.5, 3, 1, 0.7, 1};
    const auto c = bezierCurve(6, p, w);
    for (double s : {0.2, 0.6}) {
        DVec2 num(0, 0);
        double den = 0;
        for (int i = 0; i <= 6; ++i) {
            // One weighted Bernstein term, shared by numerator and denominator.
            const double b = binom(6, i) * std::pow(s, i) * std::pow(1 - s, 6 - i) * w[i];
            num += p[i] * b;
            den += b;
        }
        DVec2 q;
        c->curveEval0(s, q);
        EXPECT_NEAR((q - num / den).norm(), 0, 1e-13);
    }
}

TEST_F(TavrelDxf, PartsFromFlatRowTables) {
    // The line of a DXF file: vtx {x0, x1, y0, y1}.
    const auto line = segment({1, 2}, {4, 6});
    // One edge from vertex 0 to vertex 1 on curve 0, with 0 on both sides; the domain entry -1
    // marks a vertex that is not isolated.
    auto g = fromDxf(1, {1, 4, 2, 6}, {-1, -1}, {0, 1}, {0.0, 1.0}, {0}, {0, 0}, {line}, 1e-7);
    EXPECT_EQ(g->getType(), 1);
    EXPECT_EQ(g->getGTol(), 1e-7);
    const Part2Table& t = tableOf(g);
    ASSERT_EQ(t.vertices.size(), 2u);
    // With two columns, vertex 1 takes entries 1 and 3 of the flat table: (4, 6).
    EXPECT_EQ(t.vertices[1].point.x, 4.0);
    EXPECT_EQ(t.vertices[1].point.y, 6.0);
    EXPECT_FALSE(t.vertices[0].isolated);
    ASSERT_EQ(t.edges.size(), 1u);
    EXPECT_EQ(t.edges[0].sense, 1);

    // A start parameter above the end one: the reversed interval with sense -1.
    g = fromDxf(1, {4, 1, 6, 2}, {-1, -1}, {0, 1}, {1.0, 0.0}, {0}, {0, 0}, {line});
    // The table is fetched anew because t refers to the part g held before the assignment. The
    // vertices are swapped along with the parameters, so vertex 0 at (4, 6) still matches the line
    // at parameter 1.
    EXPECT_EQ(tableOf(g).edges[0].sense, -1);
    EXPECT_EQ(tableOf(g).edges[0].t0, 0.0);

    // A point: one vertex isolated in the domain its entry names; tolerance 0 gives 1e-10.
    g = fromDxf(0, {3, 5}, {0}, {}, {}, {}, {}, {}, 0.0);
    EXPECT_EQ(g->getType(), 0);
    EXPECT_TRUE(tableOf(g).vertices[0].isolated);
    EXPECT_EQ(g->getGTol(), 1e-10);
}

TEST_F(TavrelDxf, RowTablesAreCheckedBeforeUse) {
    const auto line = segment({0, 0}, {1, 0});
    const auto foreign = std::make_shared<kerneltest::FuncCurve2>(kerneltest::circle2(DVec2(0, 0), 1, 1, 0, 1));
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each case spoils one argument of an otherwise consistent one-segment call, so a refusal can
    // be traced to that argument. Keep this when adding cases.
    const std::vector<Case> cases{
        {"odd vtx", [&] { fromDxf(1, {0, 1, 0}, {-1, -1}, {0, 1}, {0, 1}, {0}, {0, 0}, {line}); }},
        {"vtx and domains", [&] { fromDxf(1, {0, 1, 0, 0}, {-1}, {0, 1}, {0, 1}, {0}, {0, 0}, {line}); }},
        {"edge lengths", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {line}); }},
        {"objDim", [&] { fromDxf(3, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, 1}, {0}, {0, 0}, {line}); }},
        {"vertex index", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 2}, {0, 1}, {0}, {0, 0}, {line}); }},
        {"one end -1", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, -1}, {0, 1}, {0}, {0, 0}, {line}); }},
        {"curve index", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, 1}, {1}, {0, 0}, {line}); }},
        {"empty curve", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, 1}, {0}, {0, 0}, {nullptr}); }},
        {"foreign curve", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, 1}, {0}, {0, 0}, {foreign}); }},
        {"equal parameters", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {1, 1}, {0}, {0, 0}, {line}); }},
        {"NaN parameter", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, nan}, {0}, {0, 0}, {line}); }},
        {"negative tolerance", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, 1}, {0}, {0, 0}, {line}, -1); }},
        {"NaN tolerance", [&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, 1}, {0}, {0, 0}, {line}, nan); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = keyOf(c.call);
        // Just the key before '@' is compared, not the place that raised it. Without an '@', find
        // gives npos and the whole string is compared.
        EXPECT_EQ(key.substr(0, key.find('@')), "Internal_geometry_error");
    }
    // A curve object whose edge bounds a domain fails the type check.
    EXPECT_NE(keyOf([&] { fromDxf(1, {0, 1, 0, 0}, {-1, -1}, {0, 1}, {0, 1}, {0}, {1, 0}, {line}); }), "none");
}

TEST_F(TavrelDxf, DxfObjectsAreNewEmptyPartsOfTheirType) {
    std::shared_ptr<Geom2> a, b;
    for (int k = 0; k < 3; ++k) {
        tavrelGeomUtil().getDxfObject(a, k);
        // Both objects are alive when their addresses are compared, so different addresses prove
        // different objects.
        tavrelGeomUtil().getDxfObject(b, k);
        EXPECT_EQ(a->getType(), k);
        EXPECT_TRUE(a->empty());
        EXPECT_NE(a.get(), b.get());
    }
    // The indices just outside the valid range 0 to 2.
    for (int k : {-1, 3})
        EXPECT_EQ(keyOf([&] { tavrelGeomUtil().getDxfObject(a, k); }), "Internal_geometry_error@tavrelgeomutil");
}

// Two segments meeting within 1e-12, a segment of length 1e-13 and an isolated vertex at
// (5, 5), in one table.
std::shared_ptr<Tavrel2Part> looseCurves() {
    Part2Table t;
    t.type = -1;
    // Larger than both the 1e-12 gap and the 1e-13 edge built below.
    t.gtol = 1e-10;
    for (DVec2 p : {DVec2(0, 0), DVec2(1, 0), DVec2(1, 1e-12), DVec2(1, 1), DVec2(2, 2), DVec2(2, 2 + 1e-13),
                    DVec2(5, 5)})
        t.vertices.push_back({p, false, 0});
    t.vertices[6].isolated = true;
    // Reads the end points from t, so the vertices must be filled in before it is called.
    auto edge = [&](int a, int b) {
        Part2Table::Edge e;
        e.start = a;
        e.end = b;
        e.curve = segment(t.vertices[a].point, t.vertices[b].point);
        return e;
    };
    // No two edges share a vertex index: the first two meet just by position, at vertices 1 and 2.
    t.edges = {edge(0, 1), edge(2, 3), edge(4, 5)};
    return std::make_shared<Tavrel2Part>(t);
}

TEST_F(TavrelDxf, CleanMergesCloseVerticesAndDropsTinyEdges) {
    auto part = looseCurves();
    part->cleanDxfImport();
    const Part2Table& t = part->table();
    ASSERT_EQ(t.edges.size(), 2u);
    // Of 7 vertices, 1 and 2 become one, and 4 and 5 go with the tiny edge, leaving 4. The
    // isolated vertex thereby moves from index 6 to 3.
    ASSERT_EQ(t.vertices.size(), 4u);
    EXPECT_EQ(t.edges[0].end, t.edges[1].start);
    EXPECT_TRUE(t.vertices[3].isolated);
    EXPECT_EQ(t.vertices[3].point.x, 5.0);

    // A closed edge keeps its vertex however short its chord.
    Part2Table c;
    c.type = 2;
    c.numDomains = 1;
    c.vertices.push_back({DVec2(1, 0), false, 0});
    Part2Table::Edge e;
    // Start and end are the same vertex, so the chord is zero although the edge is a full circle;
    // a test on chord length alone would drop it.
    e.start = e.end = 0;
    e.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    e.t0 = 0;
    e.t1 = 2 * M_PI;
    e.up = 1;
    c.edges.push_back(e);
    auto disk = std::make_shared<Tavrel2Part>(c);
    disk->cleanDxfImport();
    EXPECT_EQ(disk->table().edges.size(), 1u);
}

TEST_F(TavrelDxf, SplitSeparatesSolidsCurvesAndPoints) {
    // A unit-square solid, a free segment and an isolated vertex outside, one inside.
    Part2Table t;
    t.type = -1;
    t.numDomains = 1;
    for (DVec2 p : {DVec2(0, 0), DVec2(1, 0), DVec2(1, 1), DVec2(0, 1), DVec2(3, 0), DVec2(4, 0)})
        t.vertices.push_back({p, false, 0});
    t.vertices.push_back({DVec2(9, 9), true, 0});
    t.vertices.push_back({DVec2(0.5, 0.5), true, 1});
    auto edge = [&](int a, int b, int up) {
        Part2Table::Edge e;
        e.start = a;
        e.end = b;
        e.curve = segment(t.vertices[a].point, t.vertices[b].point);
        e.up = up;
        return e;
    };
    // The square runs counter-clockwise, so domain 1 lies to the left of its four edges; the free
    // segment bounds nothing.
    t.edges = {edge(0, 1, 1), edge(1, 2, 1), edge(2, 3, 1), edge(3, 0, 1), edge(4, 5, 0)};
    const auto part = std::make_shared<Tavrel2Part>(t);
    std::shared_ptr<Geom2> solids, curves, points;
    // Here points already holds an object while solids and curves are still null; the split must
    // deliver results in either case.
    tavrelGeomUtil().getDxfObject(points, 0);
    part->splitDxfImport(solids, curves, points);
    EXPECT_EQ(solids->getType(), 2);
    EXPECT_EQ(solids->getNumEdg(), 4);
    EXPECT_EQ(solids->getNumDom(), 1);
    EXPECT_EQ(curves->getType(), 1);
    EXPECT_EQ(curves->getNumEdg(), 1);
    EXPECT_EQ(points->getType(), 0);
    // Two vertices are isolated, but the one at (0.5, 0.5) lies in domain 1 and does not count as
    // a free point.
    EXPECT_EQ(points->getNumVtx(), 1);
    // The split leaves its source part with all five edges.
    EXPECT_EQ(part->table().edges.size(), 5u);

    // Kinds without entities give empty objects of their type.
    Part2Table sq = t;
    // Keeps the square's four vertices and edges; the remaining edges use indices 0 to 3, so the
    // cut leaves none dangling.
    sq.vertices.resize(4);
    sq.edges.resize(4);
    sq.type = 2;
    // curves and points still hold the results of the first split, so finding them empty
    // afterwards shows that they were replaced.
    Tavrel2Part(sq).splitDxfImport(solids, curves, points);
    EXPECT_TRUE(curves->empty());
    EXPECT_EQ(curves->getType(), 1);
    EXPECT_TRUE(points->empty());
}

}  // namespace
