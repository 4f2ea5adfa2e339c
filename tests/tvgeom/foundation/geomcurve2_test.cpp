// Tests of GeomCurve2 on curves given by functions, and of its spline through the stand-in kernel.
#include "geomcurve2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "freshprocess.h"
#include "geomutil.h"
#include "ibsplinecurve.h"
#include "kerneltestutil.h"
#include "tvtavrelgeom.h"

namespace {

using namespace kerneltest;

// Being straight is reported as a null result, not as a circle of huge radius.
TEST(GeomCurve2Test, StraightCurvesAreNotCircular) {
    const FuncCurve2 line = straight<FuncCurve2>(qnvec::DVec2(1, 2), qnvec::DVec2(3, -1), 0.0, 1.0);
    EXPECT_EQ(line.getSpannedDimension(1e-8), 1);
    qngeom::Direction sense = qngeom::Forward;
    EXPECT_EQ(line.getCircularData(sense, 1e-6), nullptr);
}

TEST(GeomCurve2Test, SamplesComeFromTheCurrentSeedAndLeaveIt) {
    const FuncCurve2 line = straight<FuncCurve2>(qnvec::DVec2(), qnvec::DVec2(1, 0), 2.0, 4.0);
    // The call must start its draws at the current seed, so the seed is set just before it; the
    // later check of 5 shows that it is put back.
    geomSRand(5);
    Array<double, 2> coords, pars;
    line.getSampleCoord(coords, pars);
    EXPECT_EQ(geomGetRandSeed(), 5u);
    qngeom::GeomRandSequence seq(5);
    for (int k = 0; k < 4; ++k) {
        // The draws are replayed from the same seed and mapped to the middle 80 percent of the
        // range: a draw of 0.5 gives 0.5 * 2 + 2 = 3. The comparison is exact, so the order of
        // operations matters.
        const double t = (0.8 * seq.next() + 0.1) * 2.0 + 2.0;
        EXPECT_EQ(pars(0, k), t);
        // The line starts at the origin with direction (1, 0), so x equals the parameter.
        EXPECT_EQ(coords(0, k), t);
        EXPECT_GE(t, 2.2);
        EXPECT_LE(t, 3.8);
    }
    // An infinite length cannot scale the draws. The samples then stay in 0.1 to 0.9, and a NaN
    // would fail both comparisons.
    const FuncCurve2 unbounded = straight<FuncCurve2>(qnvec::DVec2(), qnvec::DVec2(1, 0), -inf, inf);
    unbounded.getSampleCoord(coords, pars);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(pars(0, k) >= 0.1 && pars(0, k) <= 0.9);
}

TEST(GeomCurve2Test, ClosednessAndSense) {
    const FuncCurve2 full = circle2({0, 0}, 1.0, 1.0, 0.0, 2 * M_PI, 2 * M_PI);
    EXPECT_TRUE(full.isClosed(0.0));
    // A range as long as the period is closed by definition, so no point is evaluated.
    EXPECT_EQ(full.evals, 0);
    // Without a period the ends are compared. They lie about 1e-9 apart, between the two
    // tolerances below.
    const FuncCurve2 arc = circle2({0, 0}, 1.0, 1.0, 0.0, 2 * M_PI - 1e-9);
    EXPECT_TRUE(arc.isClosed(1e-8));
    EXPECT_FALSE(arc.isClosed(1e-10));
    EXPECT_FALSE(straight<FuncCurve2>(qnvec::DVec2(), qnvec::DVec2(1, 0), 0.0, inf).isClosed(1e9));
    for (double s : {1.0, -1.0}) {
        SCOPED_TRACE(s);
        const FuncCurve2 c = circle2({3, -2}, 2.0, s, 0.2, 2.5);
        // Preset to Reverse, so the pass with s = 1 shows that the call writes the sense.
        qngeom::Direction sense = qngeom::Reverse;
        auto data = c.getCircularData(sense, 1e-6);
        ASSERT_NE(data, nullptr);
        EXPECT_NEAR(data->center.x, 3.0, 1e-9);
        EXPECT_NEAR(data->center.y, -2.0, 1e-9);
        EXPECT_EQ(data->center.z, 0.0);
        EXPECT_NEAR(data->radius, 2.0, 1e-9);
        EXPECT_EQ(sense, s > 0 ? qngeom::Forward : qngeom::Reverse);
    }
    // A parabola is planar but not circular.
    const FuncCurve2 parabola(
        [](double t, qnvec::DVec2* d) {
            d[0] = {t, t * t};
            d[1] = {1, 2 * t};
            d[2] = {0, 2};
            d[3] = {0, 0};
        },
        -1.0, 1.0);
    qngeom::Direction sense;
    EXPECT_EQ(parabola.getCircularData(sense, 1e-6), nullptr);
    // The square of the chord between the end points, not of the arc length: (-1, 1) and (1, 1)
    // differ by (2, 0).
    EXPECT_DOUBLE_EQ(parabola.curveEuclideanDistSquare(-1.0, 1.0), 4.0);
}

TEST(GeomCurve2Test, SplineKeepingTheParametrization) {
    initializeTavrelGeom();
    const FuncCurve2 line = straight<FuncCurve2>(qnvec::DVec2(1, 1), qnvec::DVec2(2, 0), 0.0, 1.0);
    auto s = line.approxSplineCurveKeep(0.0, 1.0, 4, 1e-6);
    auto* b = dynamic_cast<const IBSplineCurve*>(s.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getDegree(), 3);
    EXPECT_EQ(b->getKnots().size(), 14u);
    EXPECT_EQ(b->getNumCtrlPoints(), 10);
    // Four pieces of degree 3 have end knots of multiplicity 4 and three double inner knots: 4 + 6
    // + 4 = 14 knots and 14 - 3 - 1 = 10 control points.
    EXPECT_EQ(b->getKnots(), (qnvec::Vector<double>{0, 0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1, 1}));
    // Swapped ends are put in order and give the same knots; only an empty range is an error.
    auto swapped = line.approxSplineCurveKeep(1.0, 0.0, 4, 1e-6);
    EXPECT_EQ(dynamic_cast<const IBSplineCurve*>(swapped.get())->getKnots(), b->getKnots());
    EXPECT_EQ(keyOf([&] { line.approxSplineCurveKeep(0.5, 0.5, 4, 1e-6); }),
              "Internal_error_geometry_decomposition@geomcurve2");

    const double tol = 1e-5;
    const FuncCurve2 circle = circle2({1, 0}, 3.0, 1.0, 0.0, 4.0);
    // Three pieces of length 4/3 cannot hold 1e-5 on radius 3: even the best cubic misses by about
    // 3 * (4/3)^4 / 3072 = 0.003. The count passed therefore has to grow.
    auto approx = circle.approxSplineCurveKeep(0.0, 4.0, 3, tol);
    geomSRand(3);
    for (int i = 0; i < 200; ++i) {
        const double t = 4.0 * geomRand();
        qnvec::DVec2 p, q;
        circle.curveEval0(t, p);
        approx->curveEval0(t, q);
        // Both curves are compared at the same t, so a spline of the right shape but another
        // parametrization would fail.
        EXPECT_LT((p - q).norm(), tol) << t;
    }
}

TEST(GeomCurve2Test, SplineWithoutKernel) {
    // A kernel set up by another test would still be in effect in this process, so the error needs
    // one where initializeTavrelGeom has not run.
    IN_FRESH_PROCESS({
        const FuncCurve2 line = straight<FuncCurve2>(qnvec::DVec2(), qnvec::DVec2(1, 0), 0.0, 1.0);
        EXPECT_EQ(keyOf([&] { line.approxSplineCurveKeep(0.0, 1.0, 2, 1e-3); }),
                  "Internal_geometry_error@itavrelgeomutil");
        EXPECT_EQ(detailOf([&] { line.approxSplineCurveKeep(0.0, 1.0, 2, 1e-3); }), "TavrelGeomUtil not available");
    });
}

} // namespace
