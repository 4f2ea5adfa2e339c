// Tests of GeomCurve3: circle recognition from points, circle planes, piece normals and the spline.
#include "geomcurve3.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ibsplinecurve.h"
#include "kerneltestutil.h"
#include "tvtavrelgeom.h"

namespace {

using namespace kerneltest;

// The circle lies in the plane z = c.z, with angles in radians from the x axis.
qnvec::Vector<qnvec::DVec3> onCircle(qnvec::DVec3 c, double r, std::initializer_list<double> angles) {
    qnvec::Vector<qnvec::DVec3> pts;
    for (double a : angles)
        pts.push_back(c + qnvec::DVec3(std::cos(a), std::sin(a), 0) * r);
    return pts;
}

TEST(GeomCurve3Test, CircularPointsToleranceIsRelativeToTheOrigin) {
    auto near = onCircle({0, 0, 0}, 1.0, {0.0, 0.5, 1.0, 1.5});
    auto far = onCircle({1000, 0, 0}, 1.0, {0.0, 0.5, 1.0, 1.5});
    // Moves one point out by 0.01. At a distance of about 1 from the origin the tolerance 1e-3
    // allows about 0.001, so the circle is refused; at a distance of about 1000 it allows about 1.
    near[1] *= 1.01;
    // Scaled about the circle's own centre to get the same 0.01; scaling the point itself would
    // move it by about 10.
    far[1] = qnvec::DVec3(1000, 0, 0) + (far[1] - qnvec::DVec3(1000, 0, 0)) * 1.01;
    EXPECT_EQ(GeomCurve3::isCircularPoints(near, 1e-3), nullptr);
    auto data = GeomCurve3::isCircularPoints(far, 1e-3);
    ASSERT_NE(data, nullptr);
    // The displaced point pulls the centre, hence the wide margin.
    EXPECT_NEAR(data->center.x, 1000.0, 0.05);
    auto exact = GeomCurve3::isCircularPoints(onCircle({1, 2, 3}, 2.0, {0.1, 1.0, 2.0, 3.0, 4.0}), 1e-9);
    ASSERT_NE(exact, nullptr);
    EXPECT_NEAR(exact->radius, 2.0, 1e-12);
    EXPECT_NEAR(exact->center.z, 3.0, 1e-12);
    // Too few points and collinear points give no circle.
    EXPECT_EQ(GeomCurve3::isCircularPoints(onCircle({}, 1.0, {0.0, 1.0}), 1e-3), nullptr);
    EXPECT_EQ(GeomCurve3::isCircularPoints({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 1e-3), nullptr);
}

TEST(GeomCurve3Test, CircleThroughThreePoints) {
    qnvec::DVec3 c, n;
    ASSERT_TRUE(GeomCurve3::getCircle(onCircle({1, 1, 5}, 2.0, {0.0, 1.0, 2.5}), c, n, 1e-10));
    EXPECT_LT((c - qnvec::DVec3(1, 1, 5)).norm(), 1e-12);
    // The sign of the normal is left open; only its axis is checked.
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-12);
    EXPECT_FALSE(GeomCurve3::getCircle({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, c, n, 1e-10));
    // Exactly three points are accepted: four are refused even though they lie on one circle.
    EXPECT_FALSE(GeomCurve3::getCircle(onCircle({}, 1.0, {0.0, 1.0, 2.0, 3.0}), c, n, 1e-10));
    // This helper returns no status. Collinear points show only as a centre that is not finite,
    // which the caller has to test.
    GeomCurve3::getCircleCenter({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, c);
    EXPECT_FALSE(std::isfinite(c.x));
}

TEST(GeomCurve3Test, NormalOfACurvePiece) {
    // With z fixed at 0 this is an arc of the unit circle, so it is planar and has circular data.
    const FuncCurve3 helix(
        [](double t, qnvec::DVec3* d) {
            d[0] = {std::cos(t), std::sin(t), 0.0};
            d[1] = {-std::sin(t), std::cos(t), 0.0};
            d[2] = {-std::cos(t), -std::sin(t), 0.0};
            d[3] = {std::sin(t), -std::cos(t), 0.0};
        },
        0.0, 3.0);
    qnvec::DVec3 n;
    ASSERT_TRUE(helix.getNormal(n, 0.0, 2.0, 1e-6));
    EXPECT_NEAR(n.x, 0.0, 1e-15);
    // The curve runs counterclockwise, and its first derivative crossed with its second is (0, 0,
    // 1), so the normal points up.
    EXPECT_GT(n.z, 0.0);
    EXPECT_EQ(helix.getSpannedDimension(1e-8), 2);
    ASSERT_NE(helix.getCircularData(1e-6), nullptr);
    const FuncCurve3 line = straight<FuncCurve3>(qnvec::DVec3(), qnvec::DVec3(1, 2, 3), 0.0, 1.0);
    // A straight piece lies in infinitely many planes, so it has no normal.
    EXPECT_FALSE(line.getNormal(n, 0.0, 1.0, 1e-6));
    EXPECT_EQ(line.getCircularData(1e-6), nullptr);
}

TEST(GeomCurve3Test, SplineKeepingTheParametrizationAndItsFailure) {
    // The spline is built through the kernel, which must be set up before the first call.
    initializeTavrelGeom();
    const FuncCurve3 line = straight<FuncCurve3>(qnvec::DVec3(0, 1, 2), qnvec::DVec3(1, 1, 1), 0.0, 1.0);
    auto s = line.approxSplineCurveKeep(0.0, 1.0, 4, 1e-6);
    auto* b = dynamic_cast<const IBSplineCurve*>(s.get());
    ASSERT_NE(b, nullptr);
    // As in the plane: 14 knots less degree 3 less 1.
    EXPECT_EQ(b->getNumCtrlPoints(), 10);
    qnvec::DVec3 p;
    s->curveEval0(0.3, p);
    // The parametrization is kept, so y = 1 + 0.3 at t = 0.3.
    EXPECT_NEAR(p.y, 1.3, 1e-14);
    EXPECT_EQ(keyOf([&] { line.approxSplineCurveKeep(1.0, 1.0, 4, 1e-6); }),
              "Internal_error_geometry_decomposition@geomcurve3");
}

} // namespace
