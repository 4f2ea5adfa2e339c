// Tests of the static creators of qngeom::GeomPrim: interpolation curves through given points,
// checked on the curves they return (passing points, end tangents, the closing join, straight and
// circular point sets) and for the refusal of bad options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "exception.h"
#include "geom1.h"
#include "geom1part.h"
#include "geomprim.h"
#include "prop.h"
#include "serialtestutil.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using qngeom::GeomPrim;
using qnvec::DVec2;
using qnvec::DVec3;
using serialtest::thrown;

constexpr double pi = std::numbers::pi;
// Feeds the refusal cases for points and tangents that are not finite.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using Points = std::vector<DVec3>;

// Each point becomes one column and its first `rows` coordinates the rows, so 2 rows drop z and an
// empty list gives a matrix with no columns. The row count is the caller's choice, which lets the
// refusal test build matrices that do not fit the creator's dimension.
qnbase::Array2DDoublePtr columns(int rows, const Points& pts) {
    auto a = std::make_shared<Array<double, 2>>(rows, static_cast<std::int64_t>(pts.size()));
    for (std::size_t j = 0; j < pts.size(); ++j)
        for (int k = 0; k < rows; ++k) (*a)(static_cast<std::uint64_t>(k), j) = pts[j][k];
    return a;
}

// A negative `closed` and an empty `tangents` leave their options unset, so a call with the
// defaults also tests how the creators treat absent options. Any other `closed` goes through
// unchecked, such as the bad value 2 in the refusal test.
qnbase::Prop options(int sdim, const Points& pts, int closed = -1, const Points& tangents = {}) {
    qnbase::Prop p;
    p.setArray2DDouble("ipolpoints", columns(sdim, pts));
    if (closed >= 0) p.setInt("ipolclosed", closed);
    if (!tangents.empty()) p.setArray2DDouble("ipoltangents", columns(sdim, tangents));
    return p;
}

// The one edge of a created curve object, seen in 3-D (z = 0 in 2-D), with its topology.
struct Curve {
    int vertices = 0;
    int edges = 0;
    // Indices into the part's vertex table; equal for a closed curve, whose single vertex serves
    // both ends.
    int start = -1;
    int end = -1;
    DVec3 startPoint;
    DVec3 endPoint;
    double t0 = 0.0;
    double t1 = 0.0;
    int degree = 0;
    bool rational = true;
    // Writes position, first and second derivative at a parameter. The callable holds the spline
    // itself, so a Curve stays usable after the part it came from is gone.
    std::function<void(double, DVec3&, DVec3&, DVec3&)> eval;

    DVec3 at(double t) const {
        DVec3 p, d1, d2;
        eval(t, p, d1, d2);
        return p;
    }
};

// Also applied to derivatives: with z = 0, lengths and dot products are the same as in 2-D, so the
// tests need one set of checks for both dimensions.
DVec3 lift(const DVec2& p) { return {p.x, p.y, 0.0}; }

// Reads the created part back through its table. Wrong values are reported by EXPECT and reading
// goes on, while a wrong part or curve type throws, as nothing after it could be read.
Curve create(int sdim, qnbase::Prop prop) {
    Curve c;
    if (sdim == 2) {
        const auto g = GeomPrim::createInterpolationCurve2D(prop);
        const auto part = std::dynamic_pointer_cast<qntavrel::Tavrel2Part>(g);
        // A throw rather than an ASSERT, because ASSERT macros return without a value and this
        // function has to return a Curve.
        if (!part) throw std::runtime_error("Tavrel2Part expected");
        const auto& t = part->table();
        EXPECT_EQ(t.type, 1);
        c.vertices = static_cast<int>(t.vertices.size());
        c.edges = static_cast<int>(t.edges.size());
        const auto& e = t.edges.at(0);
        // Both sides carry 0, so the curve bounds no domain, even when it is closed.
        EXPECT_EQ(e.up, 0);
        EXPECT_EQ(e.down, 0);
        EXPECT_EQ(e.sense, 1);
        c.start = e.start, c.end = e.end, c.t0 = e.t0, c.t1 = e.t1;
        // The end points come from the vertex table, not from the spline, so that the tests can
        // compare the vertices with the given points separately. at() throws on an index outside
        // the table.
        c.startPoint = lift(t.vertices.at(static_cast<std::size_t>(e.start)).point);
        c.endPoint = lift(t.vertices.at(static_cast<std::size_t>(e.end)).point);
        const auto spline = std::dynamic_pointer_cast<qntavrel::TavrelBSplineCurve2>(e.curve);
        if (!spline) throw std::runtime_error("TavrelBSplineCurve2 expected");
        c.degree = spline->getDegree();
        c.rational = spline->isRational();
        // Capturing the pointer by value shares ownership; `g` and `part` are released when this
        // function returns.
        c.eval = [spline](double s, DVec3& p, DVec3& d1, DVec3& d2) {
            DVec2 q, q1, q2;
            spline->curveEval2(s, q, q1, q2);
            p = lift(q), d1 = lift(q1), d2 = lift(q2);
        };
    } else {
        const auto g = GeomPrim::createInterpolationCurve3D(prop);
        const auto part = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(g);
        if (!part) throw std::runtime_error("Tavrel3Part expected");
        const auto& t = part->table();
        EXPECT_EQ(t.type, 1);
        EXPECT_TRUE(t.faces.empty());
        c.vertices = static_cast<int>(t.vertices.size());
        c.edges = static_cast<int>(t.edges.size());
        const auto& e = t.edges.at(0);
        // In 3-D the edge belongs to no face, hence the empty face table, the isolated flag and
        // domain 0.
        EXPECT_TRUE(e.isolated);
        EXPECT_EQ(e.domain, 0);
        EXPECT_EQ(e.sense, 1);
        c.start = e.start, c.end = e.end, c.t0 = e.t0, c.t1 = e.t1;
        c.startPoint = t.vertices.at(static_cast<std::size_t>(e.start)).point;
        c.endPoint = t.vertices.at(static_cast<std::size_t>(e.end)).point;
        const auto spline = std::dynamic_pointer_cast<qntavrel::TavrelBSplineCurve3>(e.curve);
        if (!spline) throw std::runtime_error("TavrelBSplineCurve3 expected");
        c.degree = spline->getDegree();
        c.rational = spline->isRational();
        c.eval = [spline](double s, DVec3& p, DVec3& d1, DVec3& d2) { spline->curveEval2(s, p, d1, d2); };
    }
    return c;
}

// The largest absolute coordinate, used to make tolerances relative. The shape far from the origin
// reaches x = 5 * 1e3 + 2e4 = 25000, so a factor of 1e-10 allows 2.5e-6 there.
double scaleOf(const Points& pts) {
    double s = 0.0;
    for (const DVec3& p : pts) s = std::max({s, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    return s;
}

// Chord-length parameters: point k at the summed distances from point 0; closed, the first
// point once more at the end, after the closing chord.
std::vector<double> chordParams(const Points& pts, bool closed) {
    // Gives n values for an open curve and n + 1 for a closed one. The points (1, 2) and (4, -2)
    // are 5 apart and give {0, 5}. For 2-D the points must be flattened first, or z would lengthen
    // the chords.
    std::vector<double> t{0.0};
    for (std::size_t j = 1; j < pts.size(); ++j) t.push_back(t.back() + (pts[j] - pts[j - 1]).norm());
    if (closed) t.push_back(t.back() + (pts.front() - pts.back()).norm());
    return t;
}

Points flat(const Points& pts) {
    Points out = pts;
    for (DVec3& p : out) p.z = 0.0;
    return out;
}

// The z values differ, so the 3-D runs use curves that leave the plane; 2-D runs take the same
// points through flat().
const Points wave = {{0, 0, 0}, {1, 0.5, 0.2}, {2.5, -0.3, 0.4}, {3, 1, -0.1}, {4.2, 1.4, 0.3}, {5, 0, 0}};
const Points star = {{2, 0, 0}, {0.5, 0.4, 0.3}, {0, 1.5, -0.2}, {-0.6, 0.3, 0.1}, {-1.8, -0.2, 0.4},
                     {-0.2, -0.5, 0}, {0.4, -1.7, -0.3}};

struct Shape {
    const char* name;
    int sdim;
    Points points;
    // Passed on as "ipolclosed"; -1 leaves the option out, and the test then expects an open
    // curve.
    int closed;
};

std::vector<Shape> shapes() {
    // Scaled and moved well away from the origin, to show that the accuracy holds relative to the
    // size of the coordinates.
    Points far = wave;
    for (DVec3& p : far) p = p * 1e3 + DVec3(2e4, -1e4, 5e3);
    return {
        {"2-D open", 2, flat(wave), 0},
        {"2-D closed", 2, flat(star), 1},
        {"3-D open", 3, wave, 0},
        {"3-D closed", 3, star, 1},
        {"3-D open far from the origin", 3, far, -1},
        {"2-D two points", 2, flat({{1, 2, 0}, {4, -2, 0}}), 0},
        {"3-D closed triangle", 3, {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}}, 1},
    };
}

TEST(GeomPrimInterpolation, PassesThroughEveryPointAtItsChordLengthParameter) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const bool closed = s.closed == 1;
        const Curve c = create(s.sdim, options(s.sdim, s.points, s.closed));
        EXPECT_EQ(c.edges, 1);
        EXPECT_EQ(c.vertices, closed ? 1 : 2);
        EXPECT_EQ(c.start, 0);
        EXPECT_EQ(c.end, closed ? 0 : 1);
        EXPECT_EQ(c.degree, 3);
        EXPECT_FALSE(c.rational);
        const double tol = 1e-10 * scaleOf(s.points);
        // Computed here independently of the creator, so the test fixes the parametrization as
        // well as the shape.
        const std::vector<double> t = chordParams(s.points, closed);
        EXPECT_NEAR(c.t0, 0.0, tol);
        EXPECT_NEAR(c.t1, t.back(), tol);
        for (std::size_t j = 0; j < t.size(); ++j) {
            // The index wraps for the extra closing parameter: the triangle has four parameters,
            // and j = 3 is compared with point 3 % 3 = 0.
            const DVec3& want = s.points[j % s.points.size()];
            EXPECT_LE((c.at(t[j]) - want).norm(), tol) << "point " << j;
        }
        EXPECT_LE((c.startPoint - s.points.front()).norm(), tol);
        EXPECT_LE((c.endPoint - (closed ? s.points.front() : s.points.back())).norm(), tol);
    }
}

TEST(GeomPrimInterpolation, MeetsGivenTangentsInDirection) {
    // Deliberately not of unit length: only the direction is compared, so the creator may scale
    // the end derivatives. Both vectors stay nonzero when flattened for 2-D.
    const Points tangents = {{0, 3, 1}, {-2, -2, 0.5}};
    for (int sdim : {2, 3}) {
        SCOPED_TRACE(sdim);
        const Points pts = sdim == 2 ? flat(wave) : wave;
        const Points tan = sdim == 2 ? flat(tangents) : tangents;
        const Curve c = create(sdim, options(sdim, pts, 0, tan));
        const std::vector<double> t = chordParams(pts, false);
        // The end conditions must not cost any accuracy at the given points.
        for (std::size_t j = 0; j < t.size(); ++j) EXPECT_LE((c.at(t[j]) - pts[j]).norm(), 1e-10 * scaleOf(pts));
        for (int end = 0; end < 2; ++end) {
            DVec3 p, d1, d2;
            c.eval(end == 0 ? c.t0 : c.t1, p, d1, d2);
            const DVec3 want = tan[static_cast<std::size_t>(end)] / tan[static_cast<std::size_t>(end)].norm();
            const DVec3 got = d1 / d1.norm();
            // The product of two unit vectors is the cosine of the angle between them, so a
            // tangent of reversed sense gives -1 and fails too.
            EXPECT_NEAR(got * want, 1.0, 1e-12) << "end " << end;
        }
        // Without tangents the ends take other directions: the condition is what sets them.
        const Curve free = create(sdim, options(sdim, pts, 0));
        DVec3 p, d1, d2;
        free.eval(free.t0, p, d1, d2);
        // A cosine below 0.99 means more than about 8 degrees between the free start direction and
        // the prescribed one.
        EXPECT_LT(d1 / d1.norm() * (tan[0] / tan[0].norm()), 0.99);
    }
}

TEST(GeomPrimInterpolation, ClosedCurvesAreC2AtTheJoin) {
    for (int sdim : {2, 3}) {
        SCOPED_TRACE(sdim);
        const Points pts = sdim == 2 ? flat(star) : star;
        // A closed curve may be given with or without its first point repeated; both forms must
        // lead to the same join and the same parameter length.
        Points repeated = pts;
        repeated.push_back(pts.front());
        // The cast gives both list elements the type `const Points*`; without it the braced list
        // has no common type to deduce.
        for (const Points* given : {&pts, static_cast<const Points*>(&repeated)}) {
            SCOPED_TRACE(given == &pts ? "first point once" : "first point repeated at the end");
            const Curve c = create(sdim, options(sdim, *given, 1));
            EXPECT_EQ(c.vertices, 1);
            DVec3 p0, a1, a2, p1, b1, b2;
            c.eval(c.t0, p0, a1, a2);
            c.eval(c.t1, p1, b1, b2);
            EXPECT_LE((p0 - p1).norm(), 1e-12 * scaleOf(pts));
            // Whole vectors are compared, not only directions, so the speed along the curve has to
            // agree across the join as well.
            EXPECT_LE((a1 - b1).norm(), 1e-9 * a1.norm());
            // The floor of 1.0 keeps the tolerance from shrinking to nothing when the second
            // derivative is small.
            EXPECT_LE((a2 - b2).norm(), 1e-8 * std::max(a2.norm(), 1.0));
            EXPECT_NEAR(c.t1, chordParams(pts, true).back(), 1e-10 * scaleOf(pts));
        }
    }
}

TEST(GeomPrimInterpolation, CollinearPointsGiveAStraightCurve) {
    const DVec3 a(1, -2, 0.5), d = DVec3(2, 1, -2) / 3.0;
    // Unevenly spaced, with gaps of 0.3, 1.7, 0.2 and 2.8 along the unit vector d. Dropping z for
    // 2-D shortens the gaps but keeps the points on one line.
    const Points pts = {a, a + d * 0.3, a + d * 2.0, a + d * 2.2, a + d * 5.0};
    for (int sdim : {2, 3}) {
        for (std::size_t n : {std::size_t{2}, pts.size()}) {
            SCOPED_TRACE(std::to_string(sdim) + "-D, " + std::to_string(n) + " points");
            Points p(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(n));
            if (sdim == 2) p = flat(p);
            const DVec3 dir = (p.back() - p.front()) / (p.back() - p.front()).norm();
            const Curve c = create(sdim, options(sdim, p));
            EXPECT_EQ(c.degree, 3);
            for (int k = 0; k <= 200; ++k) {
                const DVec3 q = c.at(c.t0 + (c.t1 - c.t0) * k / 200.0) - p.front();
                // Subtracting the projection on `dir` leaves the distance from the line. Sampling
                // between the points matters, since passing through them does not rule out a
                // bulge.
                EXPECT_LE((q - dir * (q * dir)).norm(), 1e-10 * scaleOf(p)) << "sample " << k;
            }
        }
    }
}

TEST(GeomPrimInterpolation, SixteenPointsOnACircleStayOnIt) {
    const double r = 2.5;
    // u and v are orthogonal unit vectors, so the 3-D circle lies in a tilted plane and involves
    // all three coordinates.
    const DVec3 centre(1, -3, 2), u = DVec3(1, 1, 0) / std::sqrt(2.0), v = DVec3(-1, 1, 2) / std::sqrt(6.0);
    for (int sdim : {2, 3}) {
        SCOPED_TRACE(sdim);
        const DVec3 cu = sdim == 2 ? DVec3(1, 0, 0) : u, cv = sdim == 2 ? DVec3(0, 1, 0) : v;
        const DVec3 c0 = sdim == 2 ? DVec3(centre.x, centre.y, 0) : centre;
        Points pts;
        // Angles run from 0 to 15 pi / 8; the first point is not repeated, and the closed option
        // supplies the last arc.
        for (int k = 0; k < 16; ++k) pts.push_back(c0 + (cu * std::cos(k * pi / 8) + cv * std::sin(k * pi / 8)) * r);
        const Curve c = create(sdim, options(sdim, pts, 1));
        double worst = 0.0;
        // Equal chords give equal parameter spans, so 1600 steps put 100 on each of the 16 arcs.
        for (int k = 0; k <= 1600; ++k) {
            const DVec3 q = c.at(c.t0 + (c.t1 - c.t0) * k / 1600.0) - c0;
            // What remains after removing both in-plane components is the distance from the
            // circle's plane.
            const double off = (q - cu * (q * cu) - cv * (q * cv)).norm();
            const double radial = std::abs(std::hypot(q * cu, q * cv) - r);
            worst = std::max({worst, off, radial});
        }
        // A non-rational cubic only approximates a circle, hence a tolerance of 2.5e-3 for r = 2.5
        // instead of one near rounding.
        EXPECT_LE(worst, 1e-3 * r);
    }
}

TEST(GeomPrimInterpolation, BadOptionsFailNamingTheOption) {
    struct Case {
        const char* name;
        // Selects the creator to call; the row count of the matrix is set separately inside
        // `prop`, so the two can disagree.
        int sdim;
        std::function<qnbase::Prop()> prop;
        const char* key;
        // A parameter the error has to carry; its presence is checked, not its value.
        const char* param;
    };
    const Points two = {{0, 0, 0}, {1, 1, 1}};
    // Distinct in their first two coordinates as well, so these points are valid for 2-D and 3-D
    // and only the option under test is wrong.
    const Points three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Repeating the first point does not count towards the minimum: a closed curve given as three
    // points with the last equal to the first has two distinct ones and is refused like two
    // points.
    const std::vector<Case> cases = {
        {"no points", 3, [] { return qnbase::Prop(); }, "Property_not_given", "Property"},
        {"one point", 3, [] { return options(3, {{1, 2, 3}}); }, "Internal_geometry_error", "ipolpoints"},
        {"no columns", 2, [] { return options(2, {}); }, "Internal_geometry_error", "ipolpoints"},
        {"closed with two points", 3, [&] { return options(3, two, 1); }, "Internal_geometry_error", "ipolpoints"},
        {"closed with three points, the last the first", 2,
         [] { return options(2, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 1); }, "Internal_geometry_error", "ipolpoints"},
        {"three rows for 2-D", 2, [&] { return options(3, three); }, "Internal_geometry_error", "ipolpoints"},
        {"two rows for 3-D", 3, [&] { return options(2, three); }, "Internal_geometry_error", "ipolpoints"},
        {"coincident neighbours", 3, [] { return options(3, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}}); },
         "Internal_geometry_error", "ipolpoints"},
        {"not a number", 2, [] { return options(2, {{0, 0, 0}, {nan, 1, 0}, {2, 0, 0}}); }, "Internal_geometry_error",
         "ipolpoints"},
        {"infinite", 3, [] { return options(3, {{0, 0, 0}, {1, 1, HUGE_VAL}}); }, "Internal_geometry_error",
         "ipolpoints"},
        {"ipolclosed 2", 2, [&] { return options(2, three, 2); }, "Internal_geometry_error", "ipolclosed"},
        {"one tangent", 3, [&] { return options(3, three, 0, {{1, 0, 0}}); }, "Internal_geometry_error",
         "ipoltangents"},
        {"three tangents", 2, [&] { return options(2, three, 0, {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}}); },
         "Internal_geometry_error", "ipoltangents"},
        {"tangents of three rows for 2-D", 2,
         [&] {
             // options() uses one row count for points and tangents, so the mismatched tangent
             // matrix is set by hand.
             qnbase::Prop p = options(2, three);
             p.setArray2DDouble("ipoltangents", columns(3, {{1, 0, 0}, {0, 1, 0}}));
             return p;
         },
         "Internal_geometry_error", "ipoltangents"},
        {"zero tangent", 3, [&] { return options(3, three, 0, {{1, 0, 0}, {0, 0, 0}}); }, "Internal_geometry_error",
         "ipoltangents"},
        {"tangent not finite", 2, [&] { return options(2, three, 0, {{nan, 0, 0}, {1, 0, 0}}); },
         "Internal_geometry_error", "ipoltangents"},
        {"tangents on a closed curve", 3, [&] { return options(3, three, 1, {{1, 0, 0}, {0, 1, 0}}); },
         "Internal_geometry_error", "ipoltangents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built outside thrown(), so an error while making the options is not mistaken for the
        // creator's refusal.
        qnbase::Prop prop = c.prop();
        const serialtest::Thrown t = thrown([&] {
            if (c.sdim == 2)
                GeomPrim::createInterpolationCurve2D(prop);
            else
                GeomPrim::createInterpolationCurve3D(prop);
        });
        EXPECT_EQ(t.key, c.key) << t.detail;
        EXPECT_NE(t.param(c.param), "<none>") << t.detail;
        if (std::string(c.key) == "Internal_geometry_error") {
            EXPECT_EQ(t.file, "geomprim");
        }
    }
}

TEST(GeomPrimCreators, EmptyPartsAndAssembliesOfTheType) {
    initializeTavrelGeom();
    struct Case {
        int sdim;
        int type;
        bool assembly;
        // Compared for parts only; for assemblies it just labels the trace.
        std::string classId;
    };
    for (const Case& c : std::vector<Case>{{2, 1, false, "Tavrel2Part"},
                                           {2, 2, false, "Tavrel2Part"},
                                           {3, 2, false, "Tavrel3Part"},
                                           {3, 3, false, "Tavrel3Part"},
                                           {1, 1, true, "Geom1Assembly"},
                                           {2, 2, true, "Geom2Assembly"},
                                           {3, 3, true, "Geom3Assembly"}}) {
        SCOPED_TRACE(testing::Message() << c.classId << " type " << c.type);
        const auto g = c.assembly ? GeomPrim::createGeomAssembly(c.sdim, c.type)
                                  : GeomPrim::createTavrelPart(c.sdim, c.type);
        ASSERT_TRUE(g);
        // The caller must be the sole owner: the creator keeps no shared reference to the new
        // object.
        EXPECT_EQ(g.use_count(), 1);
        EXPECT_EQ(g->getSdim(), c.sdim);
        EXPECT_EQ(g->getType(), c.type);
        EXPECT_EQ(g->isAssembly(), c.assembly);
        EXPECT_EQ(g->getNumVtx(), 0);
        // Entities one dimension below the space: vertices again in 1-D, edges in 2-D, faces in
        // 3-D.
        EXPECT_EQ(g->getNumEnt(c.sdim - 1), 0);
        if (!c.assembly) {
            EXPECT_EQ(g->getClassID(), c.classId);
        }
    }
}

TEST(GeomPrimCreators, OtherSpaceDimensionsAndTypesAreRefused) {
    initializeTavrelGeom();
    // 1 is refused here but not by createGeomAssembly, which also makes 1-D assemblies; the list
    // below therefore leaves it out.
    for (int sdim : {-1, 0, 1, 4}) {
        SCOPED_TRACE(sdim);
        const auto t = thrown([&] { GeomPrim::createTavrelPart(sdim, 1); });
        EXPECT_EQ(t.key, "Internal_geometry_error");
        EXPECT_EQ(t.param("sdim"), std::to_string(sdim));
        EXPECT_EQ(t.file, "geomprim");
    }
    for (int sdim : {0, 4}) {
        SCOPED_TRACE(sdim);
        const auto t = thrown([&] { GeomPrim::createGeomAssembly(sdim, 1); });
        EXPECT_EQ(t.key, "Internal_geometry_error");
        EXPECT_EQ(t.param("sdim"), std::to_string(sdim));
    }
    // The type check of the part answers a code it does not know.
    EXPECT_THROW(GeomPrim::createTavrelPart(2, 7), qnbase::Exception);
    // The dimension is valid in both calls, so the type 7 alone causes the refusal; only the
    // exception class is required, not its key.
    EXPECT_THROW(GeomPrim::createTavrelPart(3, 7), qnbase::Exception);
}

TEST(GeomPrimCreators, OneDimensionalPartsFromCoordinatesAndLabelRows) {
    initializeTavrelGeom();
    const double x[] = {2.0, 0.0, 1.0};
    {
        SCOPED_TRACE("coordinates sorted, gaps as domains");
        // Without label rows the coordinates 2, 0, 1 come back sorted, and three vertices leave
        // two gaps, hence two domains.
        const auto g = GeomPrim::createGeom1Part(1, x, 3);
        EXPECT_EQ(g->getNumVtx(), 3);
        EXPECT_EQ(g->getNumDom(), 2);
        EXPECT_DOUBLE_EQ(g->getGTol(), 1e-10);
        Array<double, 2> c;
        // getVtxDbl is reached through Geom1Part; a cast to a reference throws if the object is of
        // another class.
        dynamic_cast<const Geom1Part&>(*g).getVtxDbl(c);
        EXPECT_EQ(c(0, 0), 0.0);
        EXPECT_EQ(c(0, 2), 2.0);
    }
    const int up[] = {0, 1, 2};
    const int down[] = {1, 2, 0};
    // The order matters: the first row holds the up labels and the second the down labels, one
    // entry per coordinate.
    const std::vector<const int*> labels = {up, down};
    // The negative value only tells the loop to omit the argument, which must then give the
    // default of 1e-10.
    for (double gtol : {-1.0, 1e-6}) {
        SCOPED_TRACE(testing::Message() << "label rows, gtol " << gtol);
        const auto g = gtol < 0 ? GeomPrim::createGeom1Part(1, x, 3, labels, 3)
                                : GeomPrim::createGeom1Part(1, x, 3, labels, 3, gtol);
        EXPECT_DOUBLE_EQ(g->getGTol(), gtol < 0 ? 1e-10 : gtol);
        Array<double, 2> c;
        Array<int, 2> ud;
        dynamic_cast<const Geom1Part&>(*g).getVtxDbl(c);
        g->getUpDownExt(ud);
        for (int i = 0; i < 3; ++i) {
            // With label rows the given order is kept, so 2.0 stays first; sorting would separate
            // the coordinates from their labels.
            EXPECT_EQ(c(0, i), x[i]);
            EXPECT_EQ(ud(0, i), up[i]);
            EXPECT_EQ(ud(1, i), down[i]);
        }
    }
    // The length given for the label rows has to match the number of coordinates; here it is 2
    // against 3.
    EXPECT_EQ(thrown([&] { GeomPrim::createGeom1Part(1, x, 3, labels, 2); }).key,
              "Input_parameters_has_incompatible_sizes");
    // A label length without any label rows is refused in the same way.
    EXPECT_EQ(thrown([&] { GeomPrim::createGeom1Part(1, x, 3, {}, 3, 0.0); }).key,
              "Input_parameters_has_incompatible_sizes");
}

}  // namespace
