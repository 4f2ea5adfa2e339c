// Tests of B-spline interpolation and evaluation and of the Bezier spline interpolators,
// with scipy.interpolate as the reference.
#include "commongeomutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "catchexception.h"
#include "exception.h"
#include "pyoracle.h"

namespace {

using BC = BSplineInterpolator::BndCond;
using Doubles = qnvec::Vector<double>;
using qnvec::DVec2;

// Gathers the outputs of one interpolation call. The degree of -1 stands until the interpolator
// writes a real one.
struct Interpolated {
    int degree = -1;
    Doubles params, knots;
    std::vector<double> controls;
};

// Expects the points one after another with dim coordinates each, so {0, 0, 3, 4} with dim 2 is
// two points. The arguments 1 and dim give the interpolator the step between coordinates and the
// step between points. A tangent pointer may be null when its end condition does not need it.
Interpolated interpolate(int dim, const std::vector<double>& pts, BC start, const double* ts, BC end,
                         const double* te) {
    const int n = static_cast<int>(pts.size()) / dim;
    Interpolated r;
    // The interpolator gets the controls as a bare pointer, so they must have their full size
    // beforehand, while params and knots are passed as vectors. The NAN fill makes a control that
    // was never written fail any later comparison.
    r.controls.assign(static_cast<size_t>(BSplineInterpolator::getNumControls(n, start, end)) * dim, NAN);
    BSplineInterpolator bi;
    bi.interpolate(dim, n, pts.data(), 1, dim, start, ts, end, te, r.degree, r.params, r.knots, r.controls.data());
    return r;
}

// Writes one line of the oracle's input. The number of digits comes from the stream, so callers
// set precision 17 first; with fewer digits the oracle would work on slightly different numbers.
template <class C>
void put(std::ostringstream& os, const C& c) {
    for (double x : c) os << x << ' ';
    os << '\n';
}

// The end derivative that the oracle takes for tangent t: the unit tangent times the total
// chord length of the n points of dimension dim.
std::vector<double> oracleDerivative(int dim, int n, const std::vector<double>& pts, const double* t) {
    // For the points (0, 0), (3, 4) and the tangent (0, 2), the total is 5, nn is 4 and the result
    // is (0, 5). A zero tangent would divide by zero, so t must have some length.
    double total = 0;
    for (int i = 1; i < n; ++i) {
        double d2 = 0;
        for (int k = 0; k < dim; ++k) d2 += std::pow(pts[i * dim + k] - pts[(i - 1) * dim + k], 2);
        total += std::sqrt(d2);
    }
    // Squared length of the tangent; dividing by its root makes the result independent of how long
    // t is.
    double nn = 0;
    for (int k = 0; k < dim; ++k) nn += t[k] * t[k];
    std::vector<double> d(dim);
    for (int k = 0; k < dim; ++k) d[k] = total * t[k] / std::sqrt(nn);
    return d;
}

}  // namespace

// In these cases the degree is the number of controls minus one, capped at 3, and a tangent adds
// one control. Two free points give degree 1, two points with a tangent or three free points give
// degree 2, and five points give degree 3.
TEST(BSplineInterpolator, DegreesAndKnots) {
    const double tan[2] = {0, 1};
    Interpolated r = interpolate(2, {0, 0, 3, 4}, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr);
    EXPECT_EQ(r.degree, 1);
    EXPECT_EQ(r.knots, (Doubles{0, 0, 1, 1}));
    EXPECT_EQ(r.controls, (std::vector<double>{0, 0, 3, 4}));

    r = interpolate(2, {0, 0, 3, 4}, BC::BND_TANGENT, tan, BC::BND_NONE, nullptr);
    EXPECT_EQ(r.degree, 2);
    EXPECT_EQ(r.knots, (Doubles{0, 0, 0, 1, 1, 1}));

    r = interpolate(2, {0, 0, 1, 1, 2, 0}, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr);
    EXPECT_EQ(r.degree, 2);

    r = interpolate(3, {0, 0, 0, 1, 0, 0, 3, 0, 0, 3, 2, 0, 3, 2, 5}, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr);
    EXPECT_EQ(r.degree, 3);
    // Five controls of degree 3 need 5 + 3 + 1 = 9 knots. The size is asserted first because the
    // next check indexes into the knots.
    ASSERT_EQ(r.knots.size(), 9u);
    // The chords are 1, 2, 2 and 5, ten in all, so the parameters are 0, 0.1, 0.3, 0.5 and 1. The
    // one inner knot is the mean of the three inner parameters, 0.9 / 3 = 0.3.
    EXPECT_DOUBLE_EQ(r.knots[4], (r.params[1] + r.params[2] + r.params[3]) / 3);
    EXPECT_DOUBLE_EQ(r.params[1], 0.1);
    EXPECT_DOUBLE_EQ(r.params[3], 0.5);
}

TEST(BSplineInterpolator, EndParametersAreExact) {
    // Chord sums that do not round to the total on division.
    const std::vector<double> pts{0.1, 0.7, 0.3, 0.2, 0.9, 0.13, 0.11, 0.5, 0.77, 0.01};
    const Interpolated r = interpolate(2, pts, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr);
    // These comparisons are exact on purpose. A last parameter a rounding step away from 1 would
    // no longer coincide with the end knot.
    EXPECT_EQ(r.params.front(), 0.0);
    EXPECT_EQ(r.params.back(), 1.0);
    EXPECT_EQ(r.knots.back(), 1.0);
    // Neighbouring points differ here, so each chord has positive length and the parameters must
    // rise strictly.
    for (size_t i = 1; i < r.params.size(); ++i) EXPECT_LT(r.params[i - 1], r.params[i]);
}

// The second start tangent is 50 times the first and the second end tangent a thousandth of the
// first, with directions unchanged. The small tolerance allows for rounding when the tangents are
// normalised.
TEST(BSplineInterpolator, TangentLengthDoesNotMatter) {
    const std::vector<double> pts{0, 0, 1, 2, 3, 1, 4, 4};
    const double unit[2] = {0.6, 0.8}, longer[2] = {30, 40}, e[2] = {1, 0}, e2[2] = {1e-3, 0};
    const Interpolated a = interpolate(2, pts, BC::BND_TANGENT, unit, BC::BND_TANGENT, e);
    const Interpolated b = interpolate(2, pts, BC::BND_TANGENT, longer, BC::BND_TANGENT, e2);
    ASSERT_EQ(a.controls.size(), b.controls.size());
    for (size_t i = 0; i < a.controls.size(); ++i) EXPECT_NEAR(a.controls[i], b.controls[i], 1e-12);
}

// Collects the cases for both dimensions, five point counts and nine pairs of end conditions into
// one input text, so the oracle process is started once for all 90. Names and results are kept in
// the same order as the records, which is what lets the flat answer be matched up afterwards.
TEST(BSplineInterpolator, MatchesScipyInterpolation) {
    // The fixed seed makes a failing case reproducible.
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> dist(-2, 2);
    const BC conds[] = {BC::BND_NONE, BC::BND_TANGENT, BC::BND_ZERO_SECOND_DERIV};
    std::ostringstream in;
    // Seventeen significant digits are enough for a double to survive the trip through text
    // unchanged.
    in.precision(17);
    std::vector<std::string> names;
    std::vector<std::vector<double>> results;
    for (int dim : {2, 3}) {
        for (int n : {2, 3, 4, 5, 9}) {
            for (BC s : conds) {
                for (BC e : conds) {
                    std::ostringstream name;
                    name << "dim " << dim << " n " << n << " start " << s << " end " << e;
                    std::vector<double> pts(static_cast<size_t>(n) * dim);
                    for (double& p : pts) p = dist(gen);
                    // Three components are drawn whatever the dimension; with dim 2 the third is
                    // ignored. Tangents are also passed for end conditions other than BND_TANGENT,
                    // so the interpolator must go by the condition and not by the pointer being
                    // set.
                    double ts[3], te[3];
                    for (int k = 0; k < 3; ++k) {
                        ts[k] = dist(gen);
                        te[k] = dist(gen);
                    }
                    const Interpolated r = interpolate(dim, pts, s, ts, e, te);
                    // A derivative is written for both ends under each condition, which keeps the
                    // records in one shape; the condition number in front of it tells the oracle
                    // which kind of end it is.
                    auto deriv = [&](const double* t) { return oracleDerivative(dim, n, pts, t); };
                    in << "1 " << dim << ' ' << n << ' ' << r.degree << ' ' << r.knots.size() << '\n';
                    put(in, r.knots);
                    put(in, r.params);
                    put(in, pts);
                    in << static_cast<int>(s) << ' ';
                    put(in, deriv(ts));
                    in << static_cast<int>(e) << ' ';
                    put(in, deriv(te));
                    names.push_back(name.str());
                    results.push_back(r.controls);
                }
            }
        }
    }
    const std::vector<double> expected = pyoracle::run("splines.py", in.str());
    size_t total = 0;
    for (const auto& r : results) total += r.size();
    // The answer is one flat list, so a wrong length would shift the comparisons or read past its
    // end.
    ASSERT_EQ(expected.size(), total);
    // Runs on across cases and is not reset: after a case with 6 control coordinates the next one
    // starts at 6.
    size_t pos = 0;
    for (size_t c = 0; c < results.size(); ++c) {
        SCOPED_TRACE(names[c]);
        for (size_t i = 0; i < results[c].size(); ++i, ++pos) EXPECT_NEAR(results[c][i], expected[pos], 1e-9) << i;
    }
}

// Checks the error key and also that a refused call leaves its outputs as they were, which
// requires the interpolator to validate before it writes.
TEST(BSplineInterpolator, RefusesBadInput) {
    const double zero[2] = {0, 0};
    struct Case {
        const char* name;
        int dim;
        std::vector<double> pts;
        BC s;
        const double* ts;
        BC e;
        const double* te;
        const char* key;
    };
    // Each row breaks one rule. The rows with dim 1 and dim 4 still hold three and two distinct
    // points, so the dimension alone is refused. In the coincident row just the two middle points
    // are equal, while in the all equal row the whole chord length is zero.
    const Case cases[] = {
        {"dim 1", 1, {0, 1, 2}, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr, "Tavrel_assertion_failure"},
        {"dim 4", 4, {0, 1, 2, 3, 4, 5, 6, 7}, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr, "Tavrel_assertion_failure"},
        {"one point", 2, {0, 1}, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr, "Tavrel_assertion_failure"},
        {"missing tangent", 2, {0, 0, 1, 1}, BC::BND_TANGENT, nullptr, BC::BND_NONE, nullptr,
         "Tavrel_assertion_failure"},
        {"coincident", 2, {0, 0, 1, 1, 1, 1, 2, 0}, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr,
         "Coincident_interpolation_points"},
        {"all equal", 2, {1, 1, 1, 1}, BC::BND_NONE, nullptr, BC::BND_NONE, nullptr, "Coincident_interpolation_points"},
        {"zero start", 2, {0, 0, 1, 1}, BC::BND_TANGENT, zero, BC::BND_NONE, nullptr, "Zero_tangent_vector"},
        {"zero end", 2, {0, 0, 1, 1}, BC::BND_NONE, nullptr, BC::BND_TANGENT, zero, "Zero_tangent_vector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BSplineInterpolator bi;
        // Recognisable starting values for the outputs; the checks at the end of the loop look for
        // the same values.
        int degree = -7;
        Doubles params{5}, knots{6};
        std::vector<double> controls(40, 3.0);
        const int n = static_cast<int>(c.pts.size()) / c.dim;
        const qnbase::Exception ex = catchException([&] {
            bi.interpolate(c.dim, n, c.pts.data(), 1, c.dim, c.s, c.ts, c.e, c.te, degree, params, knots,
                           controls.data());
        });
        // The message and file of entry 0 can be read only if something was thrown, hence the
        // assertion before them.
        ASSERT_FALSE(ex.empty());
        EXPECT_EQ(ex.getMessage(0), c.key);
        EXPECT_EQ(ex.getFile(0), "commongeomutil");
        EXPECT_EQ(degree, -7);
        EXPECT_EQ(params, Doubles{5});
        EXPECT_EQ(knots, Doubles{6});
        EXPECT_EQ(controls[0], 3.0);
    }
}

// A span i satisfies knots[i] <= u < knots[i + 1], so 0.3 belongs to span 4 and 0.59 still does.
// Values outside the knot range are clamped: -1 gives the first non-empty span, 3, and 2 gives the
// last, 5.
TEST(BSplineEvaluator, FindKnotSpan) {
    const Doubles knots{0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    struct Case {
        double u;
        int span;
    };
    const Case cases[] = {{-1, 3}, {0, 3}, {0.2, 3}, {0.3, 4}, {0.59, 4}, {0.6, 5}, {1, 5}, {2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        EXPECT_EQ(BSplineEvaluator::findKnotSpan(3, knots, c.u), c.span);
    }
    // No half-open span contains the end value 1, so it is assigned to the last non-empty one: 10
    // - 3 - 2 = 5.
    EXPECT_EQ(BSplineEvaluator::findKnotSpan(3, knots, 1.0), static_cast<int>(knots.size()) - 3 - 2);
}

// The basis functions add up to 1 at each parameter, so the sums of their derivatives must be 0.
// The repeated knot 0.5 creates a span of zero length, and u = 0.5 samples right at it.
TEST(BSplineEvaluator, BasisIsPartitionOfUnity) {
    const Doubles knots{0, 0, 0, 0, 0.25, 0.5, 0.5, 0.8, 1, 1, 1, 1};
    BSplineEvaluator ev;
    for (double u : {0.0, 0.1, 0.25, 0.49, 0.5, 0.7, 0.99, 1.0}) {
        SCOPED_TRACE(u);
        // Passing -1 as the span leaves the search to the evaluator, and the check below confirms
        // that it finds the same span as findKnotSpan. The returned index is that of the first of
        // the four basis functions that can be non-zero there.
        const int first = ev.evalBasis(3, knots, -1, u, 3);
        EXPECT_EQ(first, BSplineEvaluator::findKnotSpan(3, knots, u) - 3);
        for (int k = 0; k <= 3; ++k) {
            double s = 0;
            // Reads the values that the preceding evalBasis call left in ev, so another evaluation
            // must not come in between. Here k is the order of the derivative and j the function,
            // counted from first.
            for (int j = 0; j <= 3; ++j) s += ev.getBasisDeriv(k, j);
            EXPECT_NEAR(s, k == 0 ? 1.0 : 0.0, 1e-9) << k;
        }
    }
}

TEST(BSplineEvaluator, CurvesMatchScipy) {
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> dist(-3, 3), wdist(0.3, 3);
    for (int degree : {1, 2, 3}) {
        for (bool rational : {false, true}) {
            SCOPED_TRACE(testing::Message() << "degree " << degree << (rational ? " rational" : ""));
            // With 7 controls the knot vector needs 7 + degree + 1 entries. Degree 3 gives four
            // zeros, the inner knots 0.25, 0.5 and 0.75, and four ones, 11 in all.
            const int nc = 7;
            Doubles knots(degree + 1, 0.0);
            for (int i = 1; i < nc - degree; ++i) knots.push_back(static_cast<double>(i) / (nc - degree));
            knots.insert(knots.end(), degree + 1, 1.0);
            qnvec::Vector<DVec2> controls(nc);
            // With all weights 1 a rational curve equals the polynomial one, so a single record
            // format serves both kinds. The random weights are positive, which keeps the rational
            // denominator away from zero.
            Doubles weights(nc, 1.0);
            for (int i = 0; i < nc; ++i) {
                controls[i] = DVec2(dist(gen), dist(gen));
                if (rational) weights[i] = wdist(gen);
            }
            // Both ends are included. For degree 1 there is a knot exactly at 0.5 (3 / 6), where
            // the slope jumps, so evaluator and oracle have to take the same side.
            const std::vector<double> us{0, 0.05, 0.3, 0.5, 0.77, 0.999, 1};
            std::ostringstream in;
            in.precision(17);
            in << "2 " << degree << ' ' << knots.size() << '\n';
            put(in, knots);
            in << nc << '\n';
            for (const DVec2& c : controls) in << c.x << ' ' << c.y << ' ';
            in << '\n';
            put(in, weights);
            in << us.size() << '\n';
            put(in, us);
            const std::vector<double> expected = pyoracle::run("splines.py", in.str());
            // Six numbers per parameter: x and y of the point, of the first derivative and of the
            // second.
            ASSERT_EQ(expected.size(), us.size() * 6);
            BSplineEvaluator ev;
            // The evaluator refuses derivatives of higher order than the degree, so degree 1 asks
            // for just the first.
            const int nDeriv = std::min(degree, 2);
            for (size_t i = 0; i < us.size(); ++i) {
                // The value -99 shows whether d2 was written. For degree 1 it has to survive,
                // although its pointer is passed.
                DVec2 p, d1, d2(-99, -99);
                if (rational)
                    ev.evalCurveRat2(degree, knots, controls, weights, -1, us[i], nDeriv, &p, &d1, &d2);
                else
                    ev.evalCurvePol2(degree, knots, controls, -1, us[i], nDeriv, &p, &d1, &d2);
                const double* e = &expected[i * 6];
                // Second derivatives can be much larger than the points, and their absolute
                // rounding error grows with them, so the tolerance is scaled by their size.
                const double tol = 1e-9 * (1 + std::abs(e[4]) + std::abs(e[5]));
                EXPECT_NEAR(p.x, e[0], tol) << us[i];
                EXPECT_NEAR(p.y, e[1], tol) << us[i];
                EXPECT_NEAR(d1.x, e[2], tol) << us[i];
                EXPECT_NEAR(d1.y, e[3], tol) << us[i];
                if (nDeriv >= 2) {
                    EXPECT_NEAR(d2.x, e[4], tol) << us[i];
                    EXPECT_NEAR(d2.y, e[5], tol) << us[i];
                } else {
                    EXPECT_EQ(d2.x, -99);
                }
            }
        }
    }
}

// Each call breaks one precondition of the evaluator. The quartic knots, for instance, suit degree
// 4 perfectly, which leaves the degree above MAX_DEGREE as the reason for refusal.
TEST(BSplineEvaluator, RefusesWhatItCannotEvaluate) {
    const Doubles cubic{0, 0, 0, 0, 1, 1, 1, 1};
    const Doubles quartic{0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    const qnvec::Vector<DVec2> four(4), three(3);
    const Doubles w(4, 1.0);
    BSplineEvaluator ev;
    DVec2 p;
    struct Case {
        const char* name;
        // The calls capture the locals by reference and run only in the loop below, so the
        // evaluator, knots and controls must stay alive and unchanged until then.
        std::function<void()> call;
    };
    const Case cases[] = {
        {"degree 4", [&] { ev.evalBasis(4, quartic, -1, 0.5, 0); }},
        {"more derivatives than degree", [&] { ev.evalCurvePol2(1, Doubles{0, 0, 1, 1}, four, -1, 0.5, 2, &p, &p, &p); }},
        {"span beyond knots", [&] { ev.evalBasis(3, cubic, 6, 0.5, 0); }},
        {"too few knots", [&] { ev.evalBasis(3, Doubles{0, 1}, -1, 0.5, 0); }},
        {"too few controls", [&] { ev.evalCurvePol2(3, cubic, three, -1, 0.5, 0, &p, nullptr, nullptr); }},
        {"too few weights", [&] { ev.evalCurveRat2(3, cubic, four, Doubles(2, 1.0), -1, 0.5, 0, &p, nullptr, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception e = catchException(c.call);
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "commongeomutil");
    }
    EXPECT_EQ(BSplineEvaluator::MAX_DEGREE, 3);
    // A valid call on the same evaluator must still succeed after the refusals; an exception here
    // would fail the test.
    ev.evalCurveRat2(3, cubic, four, w, -1, 0.5, 0, &p, nullptr, nullptr);
}

namespace {

// Results with the stride removed: coordinate k of segment j is at j * dim + k in both c1 and c2.
struct BezierRun {
    std::vector<double> params, c1, c2;
};

// Coordinates stored interleaved with the given stride so that strided access is exercised.
BezierRun runBezier(int dim, int n, const std::vector<double>& pts, const double* ts, const double* te,
                    bool periodic) {
    // The slots between the used ones stay NAN, so an interpolator that ignored the stride would
    // read NAN and spoil its results.
    const int stride = 2;
    // A periodic run needs its first point repeated at the end, so pts must then hold n + 1
    // points.
    const int stored = periodic ? n + 1 : n;
    std::vector<std::vector<double>> coords(dim, std::vector<double>(static_cast<size_t>(stored) * stride, NAN));
    std::vector<std::vector<double>> c1(dim, std::vector<double>(static_cast<size_t>(stored) * stride, NAN));
    std::vector<std::vector<double>> c2 = c1;
    // Bezier coordinates are passed as one array per dimension. These pointers lead into the
    // vectors above, which therefore must not be resized before the call.
    std::vector<const double*> cp(dim);
    std::vector<double*> p1(dim), p2(dim);
    for (int k = 0; k < dim; ++k) {
        for (int i = 0; i < stored; ++i) coords[k][i * stride] = pts[i * dim + k];
        cp[k] = coords[k].data();
        p1[k] = c1[k].data();
        p2[k] = c2[k].data();
    }
    BezierRun r;
    r.params.assign(stored, NAN);
    // One block cut into separate work arrays of n values. The periodic solver takes five of them,
    // the open one the first four.
    std::vector<double> w(5 * static_cast<size_t>(n));
    if (periodic)
        qnutil::bezierSplineInterpolatePeriodic(dim, n, stride, cp.data(), r.params.data(), p1.data(), p2.data(),
                                                &w[0], &w[n], &w[2 * n], &w[3 * n], &w[4 * n]);
    else
        qnutil::bezierSplineInterpolate(dim, n, stride, cp.data(), ts, te, r.params.data(), p1.data(), p2.data(),
                                        &w[0], &w[n], &w[2 * n], &w[3 * n]);
    // A closed curve has one more segment, from the last point back to the first: 4 points give 4
    // segments closed and 3 open.
    const int segments = periodic ? n : n - 1;
    for (int j = 0; j < segments; ++j)
        for (int k = 0; k < dim; ++k) {
            r.c1.push_back(c1[k][j * stride]);
            r.c2.push_back(c2[k][j * stride]);
        }
    return r;
}

// Compares each run's control points with the oracle's answer, which lists c1 and then c2 of
// each run in turn.
void expectBezierMatches(const std::vector<BezierRun>& runs, const std::vector<std::string>& names,
                         const std::vector<double>& expected) {
    // The order matters: all of a run's c1 comes before any of its c2. An open run of 3 points in
    // 2 dimensions has m = 4, so c1 is at pos to pos + 3 and c2 at pos + 4 to pos + 7. A failed
    // size assertion returns from this helper before anything is indexed.
    size_t total = 0;
    for (const auto& r : runs) total += 2 * r.c1.size();
    ASSERT_EQ(expected.size(), total);
    size_t pos = 0;
    for (size_t c = 0; c < runs.size(); ++c) {
        SCOPED_TRACE(names[c]);
        const size_t m = runs[c].c1.size();
        for (size_t i = 0; i < m; ++i) {
            EXPECT_NEAR(runs[c].c1[i], expected[pos + i], 1e-9) << i;
            EXPECT_NEAR(runs[c].c2[i], expected[pos + m + i], 1e-9) << i;
        }
        pos += 2 * m;
    }
}

}  // namespace

TEST(BezierSpline, MatchesScipyCubicSpline) {
    std::mt19937 gen(29);
    std::uniform_real_distribution<double> dist(-2, 2);
    std::ostringstream in;
    in.precision(17);
    std::vector<std::string> names;
    std::vector<BezierRun> runs;
    for (int dim : {1, 2, 3}) {
        for (int n : {2, 3, 6}) {
            // The two bits of ends choose the tangents: 0 leaves both ends free, 1 fixes the
            // start, 2 the end and 3 both.
            for (int ends = 0; ends < 4; ++ends) {
                std::vector<double> pts(static_cast<size_t>(n) * dim);
                for (double& p : pts) p = dist(gen);
                // The fixed third components keep the 3D tangents from being zero. One and two
                // dimensions use just the leading random ones.
                double ts[3] = {dist(gen), dist(gen), 1}, te[3] = {dist(gen), dist(gen), -1};
                const bool hasStart = ends & 1, hasEnd = ends & 2;
                // A null tangent means a free end. The oracle gets a derivative all the same,
                // preceded by a 0 that marks the end as free.
                const BezierRun r = runBezier(dim, n, pts, hasStart ? ts : nullptr, hasEnd ? te : nullptr, false);
                EXPECT_EQ(r.params.front(), 0.0);
                EXPECT_EQ(r.params.back(), 1.0);
                auto deriv = [&](const double* t) { return oracleDerivative(dim, n, pts, t); };
                in << "3 " << dim << ' ' << n << '\n';
                put(in, r.params);
                put(in, pts);
                in << (hasStart ? 1 : 0) << ' ';
                put(in, deriv(ts));
                in << (hasEnd ? 1 : 0) << ' ';
                put(in, deriv(te));
                names.push_back(testing::PrintToString(dim) + " dims, " + testing::PrintToString(n) + " points, ends " +
                                testing::PrintToString(ends));
                runs.push_back(r);
            }
        }
    }
    expectBezierMatches(runs, names, pyoracle::run("splines.py", in.str()));
}

// Without tangents two points are joined by a straight line, whose control points lie at one and
// two thirds: (1, 2) and (2, 4) between (0, 0) and (3, 6).
TEST(BezierSpline, TwoFreePointsGiveTheSegment) {
    const BezierRun r = runBezier(2, 2, {0, 0, 3, 6}, nullptr, nullptr, false);
    EXPECT_DOUBLE_EQ(r.c1[0], 1);
    EXPECT_DOUBLE_EQ(r.c1[1], 2);
    EXPECT_DOUBLE_EQ(r.c2[0], 2);
    EXPECT_DOUBLE_EQ(r.c2[1], 4);
}

TEST(BezierSpline, PeriodicSquareIsSmoothAtTheSeam) {
    const BezierRun r = runBezier(2, 4, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, nullptr, nullptr, true);
    ASSERT_EQ(r.c1.size(), 8u);
    EXPECT_EQ(r.params.back(), 1.0);
    // Derivative at point 0 leaving along segment 0 and arriving along segment 3.
    const double h0 = r.params[1] - r.params[0], h3 = r.params[4] - r.params[3];
    for (int k = 0; k < 2; ++k) {
        const double out = 3 * (r.c1[k] - 0.0) / h0;
        const double in = 3 * (0.0 - r.c2[6 + k]) / h3;
        EXPECT_NEAR(out, in, 1e-12) << k;
    }
}

TEST(BezierSpline, PeriodicMatchesScipy) {
    std::mt19937 gen(31);
    std::uniform_real_distribution<double> dist(-2, 2);
    std::ostringstream in;
    in.precision(17);
    std::vector<std::string> names;
    std::vector<BezierRun> runs;
    for (int dim : {2, 3}) {
        for (int n : {2, 3, 7}) {
            std::vector<double> pts(static_cast<size_t>(n + 1) * dim);
            // Random values go to the first n points only; the closing point is then copied from
            // point 0, so that the curve closes exactly.
            for (int i = 0; i < n * dim; ++i) pts[i] = dist(gen);
            for (int k = 0; k < dim; ++k) pts[n * dim + k] = pts[k];
            names.push_back(testing::PrintToString(dim) + " dims, " + testing::PrintToString(n) + " points");
            runs.push_back(runBezier(dim, n, pts, nullptr, nullptr, true));
            in << "4 " << dim << ' ' << n << '\n';
            put(in, runs.back().params);
            put(in, pts);
        }
    }
    expectBezierMatches(runs, names, pyoracle::run("splines.py", in.str()));
}

// Covers open and periodic runs. In the row with the closing chord the points 0, 1 and 2 differ
// from their neighbours, and just the step from point 2 to the repeated first point has length
// zero.
TEST(BezierSpline, RefusesDegenerateInput) {
    const double zero[2] = {0, 0};
    struct Case {
        const char* name;
        int n;
        std::vector<double> pts;
        const double* ts;
        bool periodic;
        const char* key;
    };
    const Case cases[] = {
        {"one point", 1, {0, 0, 0, 0}, nullptr, false, "Tavrel_assertion_failure"},
        {"coincident", 3, {0, 0, 1, 1, 1, 1}, nullptr, false, "Coincident_interpolation_points"},
        {"zero tangent", 2, {0, 0, 1, 1}, zero, false, "Zero_tangent_vector"},
        {"closing chord zero", 3, {0, 0, 1, 0, 0, 0, 0, 0}, nullptr, true, "Coincident_interpolation_points"},
        {"periodic one point", 1, {0, 0, 0, 0}, nullptr, true, "Tavrel_assertion_failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The end tangent is null throughout, so the zero tangent is tested at the start.
        const qnbase::Exception e = catchException([&] { runBezier(2, c.n, c.pts, c.ts, nullptr, c.periodic); });
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.getMessage(0), c.key);
        EXPECT_EQ(e.getFile(0), "commongeomutil");
    }
}
