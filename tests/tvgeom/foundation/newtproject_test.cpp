// Tests of the Newton projectors on curves and surfaces given by functions.
#include "newtproject.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kerneltestutil.h"

namespace {

using namespace kerneltest;

NLSQVector vec(std::initializer_list<double> v) {
    NLSQVector a(static_cast<int>(v.size()));
    int i = 0;
    for (double x : v)
        a[i++] = x;
    return a;
}

TEST(NewtCurveProjectTest, WorkedValuesOnTheUnitSpeedLine) {
    const FuncCurve2 line = straight<FuncCurve2>(qnvec::DVec2(0, 0), qnvec::DVec2(1, 0), 0.0, 1.0);
    auto f = line.getPointProjectFunctor(qnvec::DVec2(0.3, 1), 0.01, false);
    EXPECT_EQ(f->getParameterDim(), 1);
    EXPECT_EQ(f->getFunctionDim(), 2);
    EXPECT_DOUBLE_EQ(f->getResTol(), 1e-5);
    ASSERT_TRUE(f->eval(vec({0.0})));
    NLSQVector r, g, step;
    f->getResidual(r);
    EXPECT_EQ(r.size(), 2);
    EXPECT_DOUBLE_EQ(r[0], -0.3);
    EXPECT_DOUBLE_EQ(r[1], -1.0);
    EXPECT_DOUBLE_EQ(f->getObjective(), 0.5 * 1.09);
    f->getObjGrad(g);
    EXPECT_DOUBLE_EQ(g[0], -0.3);
    ASSERT_TRUE(f->getStep(step, 1.0));
    EXPECT_DOUBLE_EQ(step[0], 0.3);
    f->getStepLocked(step, 1.0, vec({1.0}));
    EXPECT_EQ(step[0], 0.0);
    f->getStepLocked(step, 1.0, vec({NAN}));
    EXPECT_EQ(step[0], 0.0) << "NaN locks";
    f->getStepLocked(step, 1.0, vec({0.0}));
    EXPECT_DOUBLE_EQ(step[0], 0.3);

    // Far targets: the step is the bound, downhill; on the target's foot it is 0.
    f->setPoint(qnvec::DVec2(5, 0));
    ASSERT_TRUE(f->eval(vec({0.0})));
    f->getStep(step, 1.0);
    EXPECT_EQ(step[0], 1.0);
    f->setPoint(qnvec::DVec2(-5, 0));
    f->eval(vec({0.0}));
    f->getStep(step, 1.0);
    EXPECT_EQ(step[0], -1.0);
    f->setPoint(qnvec::DVec2(0, 3));
    f->eval(vec({0.0}));
    f->getStep(step, 0.5);
    EXPECT_EQ(step[0], 0.0);
}

TEST(NewtCurveProjectTest, NonFiniteStartAndStepBounds) {
    FuncCurve3 line = straight<FuncCurve3>(qnvec::DVec3(), qnvec::DVec3(1, 0, 0), 0.0, 2.0);
    NewtCurve3Project f(line, qnvec::DVec3(1, 1, 1), 1.0);
    EXPECT_FALSE(f.eval(vec({NAN})));
    EXPECT_FALSE(f.eval(vec({INFINITY})));
    EXPECT_EQ(line.evals, 0);
    EXPECT_EQ(f.getInitialMaxStep(), 2.0);
    FuncCurve3 unbounded = straight<FuncCurve3>(qnvec::DVec3(), qnvec::DVec3(1, 0, 0), -inf, inf);
    EXPECT_EQ(NewtCurve3Project(unbounded, {}, 1.0).getInitialMaxStep(), 1.0);
    FuncCurve3 empty = straight<FuncCurve3>(qnvec::DVec3(), qnvec::DVec3(1, 0, 0), 1.0, 1.0);
    EXPECT_EQ(NewtCurve3Project(empty, {}, 1.0).getInitialMaxStep(), 0.0);
    FuncCurve3 reversed = straight<FuncCurve3>(qnvec::DVec3(), qnvec::DVec3(1, 0, 0), 1.0, 0.0);
    EXPECT_EQ(NewtCurve3Project(reversed, {}, 1.0).getInitialMaxStep(), 0.0);
}

TEST(NewtSurfProjectTest, PlaneNewtonStep) {
    const FuncSurf p = plane(Range());
    auto f = p.getPointProjectFunctor(qnvec::DVec3(0.2, 0.3, 1), 0.5, false);
    ASSERT_TRUE(f->eval(vec({0.0, 0.0})));
    NLSQVector g, step;
    f->getObjGrad(g);
    EXPECT_DOUBLE_EQ(g[0], -0.2);
    EXPECT_DOUBLE_EQ(g[1], -0.3);
    ASSERT_TRUE(f->getStep(step, 1.0));
    EXPECT_DOUBLE_EQ(step[0], 0.2);
    EXPECT_DOUBLE_EQ(step[1], 0.3);
    f->getStepLocked(step, 1.0, vec({1.0, 0.0}));
    EXPECT_EQ(step[0], 0.0);
    EXPECT_DOUBLE_EQ(step[1], 0.3);
    f->getStepLocked(step, 1.0, vec({0.0, 1.0}));
    EXPECT_DOUBLE_EQ(step[0], 0.2);
    EXPECT_EQ(step[1], 0.0);
    f->getStepLocked(step, 1.0, vec({1.0, 1.0}));
    EXPECT_EQ(step[0], 0.0);
    EXPECT_EQ(step[1], 0.0);
    EXPECT_EQ(f->getInitialMaxStep(), 1.0);
    EXPECT_FALSE(f->eval(vec({0.0, NAN})));
}

TEST(NewtSurfProjectTest, SaddleStepStaysWithinTheBound) {
    // (u, v, u^2 - v^2) seen from above: the objective has a saddle at the origin.
    const FuncSurf saddle([](double u, double v, qnvec::DVec3* d) {
        d[0] = {u, v, u * u - v * v};
        d[1] = {1, 0, 2 * u};
        d[2] = {0, 1, -2 * v};
        d[3] = {0, 0, 2};
        d[4] = {0, 0, 0};
        d[5] = {0, 0, -2};
    }, Range());
    NewtSurfProject f(saddle, qnvec::DVec3(0.5, 0.5, 1), 0.1);
    ASSERT_TRUE(f.eval(vec({0.0, 0.0})));
    for (double s : {0.1, 1.0, 10.0}) {
        SCOPED_TRACE(s);
        NLSQVector step;
        ASSERT_TRUE(f.getStep(step, s));
        // The Hessian is diagonal: its eigenvectors are the axes.
        EXPECT_LE(std::fabs(step[0]), s * (1 + 1e-12));
        EXPECT_LE(std::fabs(step[1]), s * (1 + 1e-12));
        NLSQVector g;
        f.getObjGrad(g);
        EXPECT_LT(g[0] * step[0] + g[1] * step[1], 0.0) << "downhill";
    }
}

} // namespace
