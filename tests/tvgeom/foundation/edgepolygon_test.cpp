// Tests of EdgePolygon on stand-in curves: chains by arc length, orientation, projection, the
// tangent cache under sixteen threads, stored failures and the joined spline against scipy.
#include "edgepolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <sstream>
#include <thread>
#include <vector>

#include "kerneltestutil.h"
#include "pyoracle.h"
#include "tvtavrelgeom.h"
#include "tavrelmanifolds.h"

namespace {

using namespace kerneltest;
using qnvec::DVec2;
using qnvec::DVec3;
constexpr double pi = M_PI;

// The parameter runs from 0 to len. It equals arc length when dir is a unit vector, which the
// expected lengths in the planar tests below rely on.
std::shared_ptr<GeomCurve2> line2(DVec2 o, DVec2 dir, double len) {
    return std::make_shared<qntavrel::TavrelLine2>(o, dir, 0.0, len);
}
std::shared_ptr<GeomCurve3> line3(DVec3 o, DVec3 dir, double len) {
    return std::make_shared<qntavrel::TavrelLine3>(o, dir, 0.0, len);
}

// Builds a polygon from parallel lists of curves and directions. The lists are deliberately not
// compared here, so that a mismatch reaches the constructor, which has to refuse it.
template <class C> EdgePolygon chain(std::initializer_list<std::shared_ptr<C>> curves,
                                     std::initializer_list<qngeom::Direction> dirs, double resTol = 1e-3) {
    // The tests need insert to keep order and repeated entries despite the set's name: two curves
    // both entered Forward must give two directions, or the lists would differ in length.
    qnvec::SmallSet<std::shared_ptr<C>, 1> cs;
    for (const auto& c : curves)
        cs.insert(c);
    EdgePolygon::DirectionSet ds;
    for (auto d : dirs)
        ds.insert(d);
    return EdgePolygon(cs, ds, resTol, 1e-6);
}

// Reversal evaluates the curve at L - s, so by the chain rule each derivative picks up a factor of
// -1 per order: first and third change sign, the point and second derivative do not. The circle
// has radius 1, so its angle is also its arc length.
TEST(EdgePolygonTest, AReversedCurveNegatesTheOddDerivatives) {
    auto circle = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0, 0.0, 1.5);
    const EdgePolygon poly = chain<GeomCurve2>({circle}, {qngeom::Reverse});
    EXPECT_DOUBLE_EQ(poly.getTotArcLen(), 1.5);
    const double s[2] = {0.25, 1.0};
    DVec2 p[2], d1[2], d2[2], d3[2];
    // The third argument is the highest derivative order wanted; calls that ask for less pass null
    // for the outputs above it.
    poly.edgeChainEval(2, s, 3, p, d1, d2, d3);
    for (int i = 0; i < 2; ++i) {
        DVec2 q, e1, e2, e3;
        // With L = 1.5 the samples 0.25 and 1.0 map to 1.25 and 0.5. These values are exact in
        // binary, so the polygon must reach the very same parameters and the comparisons below can
        // be exact.
        circle->curveEval3(1.5 - s[i], q, e1, e2, e3);
        EXPECT_EQ(p[i].x, q.x);
        EXPECT_EQ(p[i].y, q.y);
        EXPECT_EQ(d1[i].x, -e1.x);
        EXPECT_EQ(d1[i].y, -e1.y);
        EXPECT_EQ(d2[i].x, e2.x);
        EXPECT_EQ(d2[i].y, e2.y);
        EXPECT_EQ(d3[i].x, -e3.x);
        EXPECT_EQ(d3[i].y, -e3.y);
    }
    // The spatial form of a plane polygon gives z = 0, and the curvature is 1.
    DVec3 p3, q3;
    poly.edgeChainEval(1, s, 1, &p3, &q3, static_cast<DVec3*>(nullptr), nullptr);
    EXPECT_EQ(p3.x, p[0].x);
    EXPECT_EQ(p3.z, 0.0);
    Array<double, 1> at(2), curvature;
    at(0) = 0.1;
    at(1) = 1.4;
    poly.evalCurvature(at, curvature);
    ASSERT_EQ(curvature.extent(0), 2u);
    EXPECT_NEAR(curvature(0), 1.0, 1e-14);
    EXPECT_NEAR(curvature(1), 1.0, 1e-14);
}

// Covers the lookup from arc length to curve: which curve owns a join, how far a value may
// overshoot the ends, and what happens when the values are not ascending.
TEST(EdgePolygonTest, ChainValuesFallOnTheirCurves) {
    // Two separate segments, so that each point tells its curve: cumulative lengths 0, 1, 3.
    const double r = 1e-3;
    const EdgePolygon poly =
        chain<GeomCurve2>({line2({0, 0}, {1, 0}, 1.0), line2({5, 5}, {0, 1}, 2.0)}, {qngeom::Forward, qngeom::Forward}, r);
    // Two curves give three entries: the leading 0 and the running total after each curve.
    ASSERT_EQ(poly.getArcLenCum().size(), 3);
    EXPECT_EQ(poly.getArcLenCum()[2], 3.0);
    struct Case {
        std::vector<double> s;
        std::vector<DVec2> points;  // empty: "Arc-length_value_not_valid"
    };
    // At s = 1 the expected point is (1, 0), the end of the first segment, not (5, 5), so a join
    // belongs to the earlier curve. With r = 0.001, an overshoot of r / 2 is accepted and
    // extrapolated along the end segment, while 2r is refused. The value 3 + r / 2 passes as the
    // last entry but is refused when the smaller 1.0 follows it.
    const Case cases[] = {
        {{0.0, 1.0, 2.0}, {{0, 0}, {1, 0}, {5, 6}}},
        {{-r / 2, 0.5}, {{-r / 2, 0}, {0.5, 0}}},
        {{2.0, 3 + r / 2}, {{5, 6}, {5, 5 + 2 + r / 2}}},
        {{3 + r / 2, 1.0}, {}},
        {{3 + 2 * r}, {}},
        {{-2 * r}, {}},
        // A value below the previous one's curve is searched again from the first curve.
        {{2.5, 0.5, 1.5, 0.25}, {{5, 6.5}, {0.5, 0}, {5, 5.5}, {0.25, 0}}},
    };
    for (const Case& c : cases) {
        std::ostringstream name;
        for (double v : c.s)
            name << v << " ";
        SCOPED_TRACE(name.str());
        // Prefilled with a point that no case expects, so an output left unwritten shows up as a
        // mismatch.
        std::vector<DVec2> out(c.s.size(), DVec2(-7, -7));
        const int n = static_cast<int>(c.s.size());
        if (c.points.empty()) {
            // keyOf gives the raised error as message@file, so both the reason and the module that
            // raised it are checked.
            EXPECT_EQ(keyOf([&] { poly.edgeChainEval(n, c.s.data(), 0, out.data(), nullptr, nullptr, nullptr); }),
                      "Arc-length_value_not_valid@edgepolygon");
            continue;
        }
        poly.edgeChainEval(n, c.s.data(), 0, out.data(), nullptr, nullptr, nullptr);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(out[i].x, c.points[i].x, 1e-15) << i;
            EXPECT_NEAR(out[i].y, c.points[i].y, 1e-15) << i;
        }
    }
    const double bad = 3 + 2 * r;
    try {
        DVec2 p;
        poly.edgeChainEval(1, &bad, 0, &p, nullptr, nullptr, nullptr);
        // Reached only when the call above did not throw; otherwise control goes straight to the
        // handler, which checks that the error carries one parameter, named Arc-length.
        ADD_FAILURE();
    } catch (const qnbase::Exception& e) {
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "Arc-length");
    }
    // A polygon without curves has length 0, yet even s = 0 cannot be evaluated, because there is
    // no curve to place it on. Asking for the length is still allowed.
    const EdgePolygon empty;
    const double zero = 0.0;
    DVec3 p;
    EXPECT_EQ(keyOf([&] { empty.edgeChainEval(1, &zero, 0, &p, static_cast<DVec3*>(nullptr), nullptr, nullptr); }),
              "Internal_geometry_error@edgepolygon");
    EXPECT_EQ(empty.getTotArcLen(), 0.0);
}

// One curve with two directions: the mismatch must be reported when the polygon is constructed,
// before anything is evaluated.
TEST(EdgePolygonTest, ListsOfDifferentLengthsAreRefused) {
    EXPECT_EQ(keyOf([] { chain<GeomCurve2>({line2({0, 0}, {1, 0}, 1.0)}, {qngeom::Forward, qngeom::Reverse}); }),
              "Tavrel_assertion_failure@edgepolygon");
}

// Each point is projected onto the whole chain and the nearest curve wins; at equal distance the
// earlier curve is kept, which makes the result independent of rounding in the caller's choice of
// points.
TEST(EdgePolygonTest, ProjectionKeepsTheEarlierCurveOnTies) {
    const EdgePolygon poly =
        chain<GeomCurve2>({line2({0, 0}, {1, 0}, 1.0), line2({1, 2}, {-1, 0}, 1.0)}, {qngeom::Forward, qngeom::Reverse});
    // The second segment runs from (1, 2) to (0, 2) and is entered against it: s = 1 + x there.
    const DVec2 pts[3] = {{0.5, 1.0}, {0.25, 1.9}, {0.75, -0.5}};
    // The point (0.5, 1) lies at distance 1 from both segments; the second would give s = 1.5, so
    // 0.5 shows that the first was kept. The point (0.25, 1.9) is nearest to the second, at line
    // parameter 0.75, which reversal turns into 1 + (1 - 0.75) = 1.25.
    double s[3], dist[3];
    poly.edgeProject(3, pts, s, dist, 1e-8);
    EXPECT_NEAR(s[0], 0.5, 1e-12);
    EXPECT_NEAR(dist[0], 1.0, 1e-12);
    EXPECT_NEAR(s[1], 2.0 - 0.75, 1e-12);
    EXPECT_NEAR(dist[1], 0.1, 1e-12);
    EXPECT_NEAR(s[2], 0.75, 1e-12);
    // Chain projection on a one-curve reversed polygon maps start and results.
    const EdgePolygon one = chain<GeomCurve2>({line2({0, 0}, {1, 0}, 2.0)}, {qngeom::Reverse});
    // Against a reversed line of length 2, arc length is 2 - x, so x = 1.8, 1.5 and 1.0 become
    // 0.2, 0.5 and 1.0. The start value 0.2 is likewise an arc length of the chain and stands for
    // line parameter 1.8.
    const DVec3 along[3] = {{1.8, 0.1, 0}, {1.5, 0, 0}, {1.0, -0.1, 0}};
    one.edgeChainProject(3, along, 0.2, s, dist, 1e-8);
    EXPECT_NEAR(s[0], 0.2, 1e-12);
    EXPECT_NEAR(s[1], 0.5, 1e-12);
    EXPECT_NEAR(s[2], 1.0, 1e-12);
}

// A line that records the direction hint of each projection job.
class HintLine : public qntavrel::TavrelLine3 {
public:
    using TavrelLine::TavrelLine;
    // Notes the hint, then calls the GeomCurve3 version by its qualified name, so that the
    // projection still runs and the parameters can be checked too.
    void curveProjectImpl(const ProjectionData<GeomCurve3>& d, double* t, double* dist) const override {
        hint = d.direction;
        GeomCurve3::curveProjectImpl(d, t, dist);
    }
    // Mutable because the override that sets it is const. The initial 99 is none of the expected
    // hints -1, 0 and 1.
    mutable int hint = 99;
};

// The hint tells the target curve whether the projected parameters should rise or fall. It is
// derived from the order of the arc lengths and from the relative direction of the two curves.
TEST(EdgePolygonTest, ProjectionOntoAnotherCurvePassesTheMonotonyHint) {
    const EdgePolygon poly(line3({0, 0, 0}, {1, 0, 0}, 2.0), 1e-6, 1e-6);
    // Parallel to the polygon at a small offset, with the same origin in x and a wider range, so
    // each arc length s must project to parameter t = s.
    const HintLine open(DVec3(0, 1e-3, 0), DVec3(1, 0, 0), -1.0, 3.0);
    const auto closedCircle = std::make_shared<qntavrel::TavrelCircle3>(DVec3(1, 0, 0), DVec3(1, 0, 0),
                                                                       DVec3(0, 1, 0), 1.0);
    struct Case {
        std::vector<double> s;
        qngeom::Direction dir;
        int hint;
    };
    // Equal neighbours do not spoil monotony: 0, 0, 1 counts as rising and 2, 1, 1 as falling, and
    // Reverse flips the sign. A sequence that turns back, or a single value, gives 0.
    const Case cases[] = {{{0, 0, 1}, qngeom::Forward, 1},  {{0, 0, 1}, qngeom::Reverse, -1},
                          {{2, 1, 1}, qngeom::Forward, -1}, {{2, 1, 1}, qngeom::Reverse, 1},
                          {{0, 1, 0.5}, qngeom::Forward, 0}, {{1}, qngeom::Forward, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s.size() * 10 + c.dir);
        std::vector<double> t(c.s.size());
        poly.edgeChainProject(static_cast<int>(c.s.size()), c.s.data(), open, c.dir, std::nan(""), t.data());
        EXPECT_EQ(open.hint, c.hint);
        if (c.dir == qngeom::Forward) {
            for (std::size_t i = 0; i < c.s.size(); ++i)
                EXPECT_NEAR(t[i], c.s[i], 1e-9);
        }
    }
    // A closed target gets 0 whatever dir says.
    const double s[3] = {0, 0, 1};
    double t[3];
    const EdgePolygon circlePoly(std::make_shared<qntavrel::TavrelCircle3>(DVec3(1, 0, 0), DVec3(1, 0, 0),
                                                                          DVec3(0, 1, 0), 1.0, 0.0, 2.0),
                                 1e-6, 1e-6);
    // The polygon covers the angles 0 to 2 of this same unit circle, so s = 1 has to come back as
    // parameter 1.
    circlePoly.edgeChainProject(3, s, *closedCircle, qngeom::Forward, std::nan(""), t);
    EXPECT_NEAR(t[2], 1.0, 1e-9);
    // A spatial polygon cannot be projected onto a plane curve; the dimensions have to agree.
    EXPECT_EQ(keyOf([&] { poly.edgeChainProject(3, s, *line2({0, 0}, {1, 0}, 1.0), qngeom::Forward, 0.0, t); }),
              "Tavrel_assertion_failure@edgepolygon");
}

// The outward tangent is the negated derivative at the start and the plain derivative at the end.
// Here b - a = (3, -4, 0) has length 5, so the factor 0.2 gives a unit vector u, and the expected
// pair is -u and u.
TEST(EdgePolygonTest, TangentsPointOutOfTheEdgeAndAreComputedOnce) {
    const DVec3 a(1, 2, 3), b(4, -2, 3);
    auto seg = std::make_shared<FuncCurve3>(straight<FuncCurve3>(a, (b - a) * 0.2, 0.0, 5.0));
    const EdgePolygon poly(std::static_pointer_cast<GeomCurve3>(seg), 1e-6, 1e-6);
    DVec3 t0, t1;
    poly.getTangents(t0, t1);
    const DVec3 u = (b - a) * 0.2;
    EXPECT_NEAR((t0 + u).norm(), 0.0, 1e-15);
    EXPECT_NEAR((t1 - u).norm(), 0.0, 1e-15);
    // The count after the first call is the reference. Neither a second call nor a call on a copy
    // may evaluate the curve again, so copying has to carry the filled cache along.
    const int evals = seg->evals;
    poly.getTangents(t0, t1);
    const EdgePolygon copy(poly);
    copy.getTangents(t0, t1);
    EXPECT_EQ(seg->evals, evals);
    EXPECT_NEAR((t1 - u).norm(), 0.0, 1e-15);
    // A zero end derivative gives a zero tangent.
    auto still = std::make_shared<FuncCurve3>(straight<FuncCurve3>(a, DVec3(), 0.0, 1.0));
    const EdgePolygon point(std::static_pointer_cast<GeomCurve3>(still), 1e-6, 1e-6);
    // Normalising a zero vector by plain division would give NaN, which would fail the exact
    // comparisons with 0 below.
    point.getTangents(t0, t1);
    EXPECT_EQ(t0.norm(), 0.0);
    EXPECT_EQ(t1.norm(), 0.0);
}

// The cache of one polygon can be filled from empty only once, so every round builds a new polygon
// to give the threads another chance to collide.
TEST(EdgePolygonTangentRace, SixteenThreadsFillOneCache) {
    for (int round = 0; round < 20; ++round) {
        const EdgePolygon poly(std::make_shared<qntavrel::TavrelCircle3>(DVec3(), DVec3(1, 0, 0), DVec3(0, 1, 0),
                                                                        1.0, 0.0, pi / 2),
                               1e-6, 1e-6);
        constexpr int n = 16;
        // Holds the threads until all sixteen have arrived, so that they ask for the tangents at
        // nearly the same moment instead of one after the other.
        std::latch start(n);
        std::vector<DVec3> first(n), last(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // Each thread writes only its own slots of vectors sized beforehand, so the
                // polygon's cache is the only state they contend for.
                poly.getTangents(first[i], last[i]);
            });
        for (auto& t : threads)
            t.join();
        // Read only after all threads are joined. The quarter circle starts at (1, 0) moving along
        // +y, which points outward as (0, -1, 0), and ends at (0, 1) moving along -x.
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR((first[i] - DVec3(0, -1, 0)).norm(), 0.0, 1e-15);
            EXPECT_NEAR((last[i] - DVec3(-1, 0, 0)).norm(), 0.0, 1e-15);
        }
    }
}

TEST(EdgePolygonTest, NormalsOfStraightPlaneAndCircularChains) {
    DVec3 n(7, 7, 7);
    const EdgePolygon straightChain(line3({0, 0, 0}, {1, 1, 0}, 1.0), 1e-6, 1e-6);
    // A straight chain spans no plane, so there is no normal; the 7 checked next shows that the
    // output is left untouched on failure.
    EXPECT_FALSE(straightChain.getNormal(n, 1e-6));
    EXPECT_EQ(n.x, 7.0);
    auto flat = std::make_shared<FuncCurve2>(straight<FuncCurve2>(DVec2(0, 0), DVec2(1, 0), 0.0, 1.0));
    const EdgePolygon plane(std::static_pointer_cast<GeomCurve2>(flat), 1e-6, 1e-6);
    EXPECT_FALSE(plane.getNormal(n, 1e-6));
    // A plane polygon is turned down without evaluating its curve at all.
    EXPECT_EQ(flat->evals, 0);
    const double r = 2.0;
    // The circle's parameter is an angle, so its range ends at pi / 2 whatever the radius; the
    // polygon's arc length is then r times that.
    const EdgePolygon quarter(std::make_shared<qntavrel::TavrelCircle3>(DVec3(), DVec3(r, 0, 0) * (1 / r),
                                                                       DVec3(0, 1, 0), r, 0.0, pi / 2 * r / r),
                              1e-6, 1e-6);
    ASSERT_TRUE(quarter.getNormal(n, 1e-6));
    const DVec3 p0(r, 0, 0), pm(r * std::cos(pi / 4), r * std::sin(pi / 4), 0), p1(0, r, 0);
    // The normal is the cross product of the chords from the start to the middle and to the end,
    // and is not normalised: for r = 2 its z component is about 1.66.
    const DVec3 expected = qnvec::cross(pm - p0, p1 - p0);
    EXPECT_NEAR((n - expected).norm(), 0.0, 1e-12);
    EXPECT_EQ(quarter.getSpannedDimension(1e-8), 2);
    EXPECT_TRUE(quarter.isCircular());
    // Two segments at a right angle span a plane just as an arc does, so spanning two dimensions
    // must not be taken for being circular.
    const EdgePolygon corner = chain<GeomCurve3>({line3({0, 0, 0}, {1, 0, 0}, 1.0), line3({1, 0, 0}, {0, 1, 0}, 1.0)},
                                                 {qngeom::Forward, qngeom::Forward});
    EXPECT_FALSE(corner.isCircular());
    EXPECT_EQ(corner.getSpannedDimension(1e-8), 2);
}

// A polygon can be built from an exception in place of curves. Validity, dimension and the stored
// error can still be asked for, while geometric queries raise a new error on top of the stored
// cause.
TEST(EdgePolygonTest, AFailedPolygonRaisesTheSameStackEachTime) {
    qnbase::Exception cause("kernel", 12, "Some_kernel_failure");
    const EdgePolygon failed(cause);
    EXPECT_FALSE(failed.isValid());
    EXPECT_EQ(failed.getSdim(), -1);
    EXPECT_EQ(failed.getError().getMessage(0), "Some_kernel_failure");
    // The second round would find a depth of 3 if raising the error added to the stored stack
    // instead of to a copy.
    for (int round = 0; round < 2; ++round) {
        try {
            failed.getTotArcLen();
            ADD_FAILURE();
        } catch (const qnbase::Exception& e) {
            ASSERT_EQ(e.getDepth(), 2);
            EXPECT_EQ(e.getMessage(0), "Failed_to_generate_edge_polygon");
            EXPECT_EQ(e.getFile(0), "edgepolygon");
            EXPECT_EQ(e.getMessage(1), "Some_kernel_failure");
        }
    }
    EXPECT_EQ(failed.getError().getDepth(), 1);
    DVec3 t0, t1;
    // Asked twice because this call goes through the tangent cache: a first failure must not leave
    // a state in which the second call returns normally.
    EXPECT_EQ(keyOf([&] { failed.getTangents(t0, t1); }), "Failed_to_generate_edge_polygon@edgepolygon");
    EXPECT_EQ(keyOf([&] { failed.getTangents(t0, t1); }), "Failed_to_generate_edge_polygon@edgepolygon");
    const double s = 0.0;
    DVec2 p;
    // Planar evaluation of a failed polygon reports an assertion failure, not the stored cause.
    EXPECT_EQ(keyOf([&] { failed.edgeChainEval(1, &s, 0, &p, nullptr, nullptr, nullptr); }),
              "Tavrel_assertion_failure@edgepolygon");
    const EdgePolygon cancelled(qnbase::CancelException("geomutil", 3, "CSG_operation_cancelled"));
    try {
        cancelled.getArcLenCum();
        ADD_FAILURE();
    } catch (const qnbase::Exception& e) {
        // The wrapping error must keep the cancel property of its cause, so that callers can still
        // tell a cancelled operation from a real failure.
        EXPECT_TRUE(e.isCancel());
        EXPECT_EQ(e.getMessage(0), "Failed_to_generate_edge_polygon");
    }
}

// A cubic with four equal knots at each end and none between is a single Bezier segment from a to
// d. L fixes the parameter range, which the polygon takes as arc length; it is not computed from
// the control points.
std::shared_ptr<qntavrel::TavrelBSplineCurve2> bezier(DVec2 a, DVec2 b, DVec2 c, DVec2 d, double L) {
    return std::make_shared<qntavrel::TavrelBSplineCurve2>(3, qnvec::Vector<double>{0, 0, 0, 0, L, L, L, L},
                                                          qnvec::Vector<DVec2>{a, b, c, d}, qnvec::Vector<double>());
}

TEST(EdgePolygonTest, TwoCubicPiecesJoinIntoOneSpline) {
    initializeTavrelGeom();
    auto first = bezier({0, 0}, {0.3, 0.4}, {0.7, 0.4}, {1, 0}, 1.2);
    auto second = bezier({1, 0}, {1.5, -0.5}, {2, 0.5}, {2.5, 0}, 1.7);
    EdgePolygon single(std::static_pointer_cast<GeomCurve2>(first), 1e-6, 1e-6);
    // A chain of one spline returns that very object, not a copy.
    EXPECT_EQ(single.getSingleSplineApprox2(), first);
    for (qngeom::Direction dir : {qngeom::Forward, qngeom::Reverse}) {
        SCOPED_TRACE(dir);
        // The reversed second piece is entered from (2.5, 0) towards (1, 0): mirror it so that
        // the chain stays connected.
        auto second2 = dir == qngeom::Forward ? second : bezier({2.5, 0}, {2, 0.5}, {1.5, -0.5}, {1, 0}, 1.7);
        EdgePolygon poly = chain<GeomCurve2>({first, second2}, {qngeom::Forward, dir});
        const auto joined = poly.getSingleSplineApprox2();
        const auto* spline = dynamic_cast<const IBSplineCurve*>(joined.get());
        ASSERT_NE(spline, nullptr);
        // Joining shifts the second piece by 1.2, so its end 1.7 becomes 2.9. The inner knot
        // appears three times, the degree of the spline, which lets the curve have a corner there
        // and makes it pass through the shared control point.
        const qnvec::Vector<double> knots = {0, 0, 0, 0, 1.2, 1.2, 1.2, 2.9, 2.9, 2.9, 2.9};
        ASSERT_EQ(spline->getKnots().size(), knots.size());
        for (std::size_t i = 0; i < knots.size(); ++i)
            EXPECT_NEAR(spline->getKnots()[i], knots[i], 1e-15);
        // Four and four control points with the one at the join shared: 4 + 4 - 1 = 7, which also
        // equals 11 knots - 3 - 1. Index 3 is the shared point (1, 0).
        ASSERT_EQ(spline->getNumCtrlPoints(), 7);
        EXPECT_EQ(spline->getCtrlCoord(3, 0), 1.0);
        EXPECT_EQ(spline->getCtrlCoord(3, 1), 0.0);
        // The joined spline is the chain itself, and scipy's BSpline agrees with it.
        std::ostringstream in;
        // Seventeen digits let a double survive the trip through text; the default six would be
        // far too coarse for the 1e-12 comparison with scipy.
        in.precision(17);
        in << "2 3 " << knots.size();
        for (double k : knots)
            in << " " << k;
        in << " 7";
        for (int j = 0; j < 7; ++j)
            in << " " << spline->getCtrlCoord(j, 0) << " " << spline->getCtrlCoord(j, 1);
        // One unit weight per control point, since both pieces were built without weights.
        for (int j = 0; j < 7; ++j)
            in << " 1";
        const int m = 9;
        in << " " << m;
        std::vector<double> s(m);
        for (int i = 0; i < m; ++i) {
            // The step is 0.3625, so samples 0 to 3 fall on the first piece and 4 to 8 on the
            // second, with both ends of the chain included.
            s[i] = 2.9 * i / (m - 1);
            in << " " << s[i];
        }
        const std::vector<double> oracle = pyoracle::run("splines.py", in.str());
        // The script answers with six numbers per sample, of which the first two are the point.
        ASSERT_EQ(oracle.size(), 6u * m);
        std::vector<DVec2> p(m);
        poly.edgeChainEval(m, s.data(), 0, p.data(), nullptr, nullptr, nullptr);
        for (int i = 0; i < m; ++i) {
            DVec2 q;
            joined->curveEval0(s[i], q);
            EXPECT_NEAR((q - p[i]).norm(), 0.0, 1e-14) << s[i];
            EXPECT_NEAR(q.x, oracle[6 * i], 1e-12);
            EXPECT_NEAR(q.y, oracle[6 * i + 1], 1e-12);
        }
    }
    auto line = line2({0, 0}, {1, 0}, 1.0);
    // A line among the pieces is not a spline, so no joined spline can be made and the request is
    // refused.
    EdgePolygon mixed = chain<GeomCurve2>({first, line}, {qngeom::Forward, qngeom::Forward});
    EXPECT_EQ(keyOf([&] { mixed.getSingleSplineApprox2(); }), "Tavrel_assertion_failure@edgepolygon");
}

TEST(EdgePolygonTest, ArcLengthApproximationsOfEveryStandInCurve) {
    initializeTavrelGeom();
    const double r = 1.5, tol = 1e-6;
    const qntavrel::TavrelCircle2 quarter(DVec2(1, 1), DVec2(1, 0), DVec2(0, 1), r, 0.0, pi / 2);
    double used = 0;
    // The last argument returns the tolerance actually applied. The requested one is far below the
    // size of the arc, so it must come back unchanged.
    const auto approx = quarter.calcArcLengthApproxCurve(0.0, pi / 2, 4, 1.0, tol, used);
    EXPECT_EQ(used, tol);
    const EdgePolygon poly(approx, 1e-9, tol);
    EXPECT_NEAR(poly.getTotArcLen(), pi * r / 2, tol);
    // A tolerance above the box's size is cut to it, times the factor.
    const auto coarse = quarter.calcArcLengthApproxCurve(0.0, pi / 2, 4, 0.5, 100.0, used);
    // The quarter circle's box measures 1.5 by 1.5, so the request of 100 is cut to 1.5 and then
    // multiplied by the factor 0.5, giving 0.75.
    EXPECT_NEAR(used, r * 0.5, 1e-12);
    EXPECT_EQ(std::dynamic_pointer_cast<qntavrel::TavrelBSplineCurve2>(coarse)->getApproxFactor(), 0.5);

    // Line, circle and B-spline, in the plane and in space, alone and as one chain.
    const qntavrel::TavrelLine3 line(DVec3(0, 0, 0), DVec3(1, 2, 2), 0.0, 1.0);
    const qntavrel::TavrelCircle3 circle(DVec3(1, 2, 2), DVec3(0, 0, 1), DVec3(1, 0, 0), 1.0, 0.0, 2.0);
    // A rational cubic: five control points need 5 + 3 + 1 = 9 knots, and the weight 2 pulls the
    // curve towards the second point.
    const qntavrel::TavrelBSplineCurve3 spline(
        3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
        {DVec3(1, 2, 3), DVec3(2, 2, 4), DVec3(3, 3, 3), DVec3(3, 4, 2), DVec3(4, 4, 2)}, {1, 2, 1, 1, 1});
    const GeomCurve3* curves[3] = {&line, &circle, &spline};
    EdgePolygon::Curve3Set set;
    EdgePolygon::DirectionSet dirs;
    for (const GeomCurve3* c : curves) {
        auto a = c->approxArcLengthSplineCurve(c->getParMin(0), c->getParMax(0), 2, tol, false);
        set.insert(a);
        // One direction is added per curve, because the polygon refuses lists of different
        // lengths.
        dirs.insert(qngeom::Forward);
        const EdgePolygon one(a, 1e-9, tol);
        const double L = one.getTotArcLen();
        std::vector<double> s = {0.0, 0.3 * L, 0.71 * L, L};
        std::vector<DVec3> p(4), d1(4);
        one.edgeChainEval(4, s.data(), 1, p.data(), d1.data(), static_cast<DVec3*>(nullptr), nullptr);
        std::vector<double> back(4), dist(4), t(4), distOn(4);
        // Points of the approximation are projected onto the original curve to measure how far it
        // strays, which must stay below tol. Projecting them onto the polygon instead has to
        // recover the arc lengths they came from.
        c->curveProjectMany(4, p.data(), t.data(), distOn.data(), 1e-9, inf, true, true);
        one.edgeProject(4, p.data(), back.data(), dist.data(), 1e-9);
        for (int i = 0; i < 4; ++i) {
            EXPECT_LT(distOn[i], tol);
            // A curve parametrised by arc length has a derivative of length 1; the approximation
            // may miss this slightly.
            EXPECT_NEAR(d1[i].norm(), 1.0, 1e-3);
            EXPECT_NEAR(back[i], s[i], 1e-7);
        }
    }
    const EdgePolygon all(set, dirs, 1e-9, tol);
    const double L = all.getTotArcLen();
    std::vector<double> s(31);
    for (int i = 0; i <= 30; ++i)
        s[i] = L * i / 30;
    std::vector<DVec3> p(31);
    all.edgeChainEval(31, s.data(), 0, p.data(), static_cast<DVec3*>(nullptr), nullptr, nullptr);
    std::vector<double> back(31), dist(31);
    // A round trip through the whole chain: each sampled point must find its own curve again and
    // return the arc length counted from the start of the chain, not of that curve.
    all.edgeProject(31, p.data(), back.data(), dist.data(), 1e-9);
    for (int i = 0; i <= 30; ++i) {
        EXPECT_NEAR(back[i], s[i], 1e-7) << i;
        EXPECT_LT(dist[i], 1e-9);
    }
    const DVec2 flat[2] = {{1, 1}, {2, 2}};
    // A range of zero length has nothing to approximate. The error comes from the arc length
    // module, as the part after the @ shows.
    EXPECT_EQ(keyOf([&] { qntavrel::TavrelLine2(DVec2(), DVec2(1, 0), 0, 1).approxArcLengthSplineCurve(0.5, 0.5, 1, tol, false); }),
              "Internal_error_geometry_decomposition@arclengthspline");
    (void)flat;
}

} // namespace
