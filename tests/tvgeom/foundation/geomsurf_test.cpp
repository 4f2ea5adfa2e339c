// Tests of GeomSurf: sampling, closedness and the singular sides, on surfaces given by functions.
#include "geomsurf.h"

#include <gtest/gtest.h>

#include "geomutil.h"
#include "kerneltestutil.h"

namespace {

using namespace kerneltest;

TEST(GeomSurfTest, SphereSidesAtThePolesWithinTwelveEvaluations) {
    const FuncSurf s = sphere();
    const double pi = M_PI;
    // The first three points lie at the poles v = -pi / 2 and pi / 2, the second one off by 1e-9
    // and so within the parameter tolerance 1e-3. The others have ordinary v, two of them on the
    // seam u = 0 and u = 2 pi.
    qnvec::Vector<qnvec::DVec2> pts{{1.0, -pi / 2}, {2.0, -pi / 2 + 1e-9}, {3.0, pi / 2}, {0.0, 0.3},
                                    {2 * pi, 0.2}, {1.0, 0.0}};
    qnvec::Vector<qngeom::SingularVertexType> types;
    s.evals = 0;
    s.singularEdge(pts, 1e-6, 1e-3, types);
    EXPECT_EQ(types, (qnvec::Vector<qngeom::SingularVertexType>{qngeom::SingularVMin, qngeom::SingularVMin,
                                                                qngeom::SingularVMax, qngeom::NotSingular,
                                                                qngeom::NotSingular, qngeom::NotSingular}));
    // The bound covers the whole call with its six points.
    EXPECT_LE(s.evals, 12);
    EXPECT_TRUE(s.isSingular({0.5, pi / 2}, 1e-6));
    EXPECT_FALSE(s.isSingular({0.5, 0.0}, 1e-6));
    s.evals = 0;
    s.singularEdge(pts, 1e-6, types);
    EXPECT_EQ(types[0], qngeom::SingularVMin);
    EXPECT_LE(s.evals, 12 + 1);  // getParTol may evaluate once for its box
}

TEST(GeomSurfTest, NotContinuousAndSameU) {
    Range r;
    r.continuous = false;
    const FuncSurf p = plane(r);
    qnvec::Vector<qngeom::SingularVertexType> types;
    p.singularEdge({{0, 0}, {1, 1}}, 1e-3, 0.1, types);
    EXPECT_EQ(types, (qnvec::Vector<qngeom::SingularVertexType>{qngeom::NotSingular, qngeom::NotSingular}));
    // A surface that is not continuous is answered without a single evaluation.
    EXPECT_EQ(p.evals, 0);
}

TEST(GeomSurfTest, Closedness) {
    Range cyl;
    cyl.hi[0] = 2 * M_PI;
    cyl.period[0] = 2 * M_PI;
    cyl.hi[1] = 3.0;
    const FuncSurf c([](double u, double v, qnvec::DVec3* d) {
        d[0] = {std::cos(u), std::sin(u), v};
        d[1] = {-std::sin(u), std::cos(u), 0};
        d[2] = {0, 0, 1};
        d[3] = {-std::cos(u), -std::sin(u), 0};
        d[4] = d[5] = {0, 0, 0};
    }, cyl);
    EXPECT_TRUE(c.isClosed(0, 1e-9));
    // The range in u equals the period, which settles the question with no need to compare points.
    EXPECT_EQ(c.evals, 0);
    EXPECT_FALSE(c.isClosed(1, 1e-9));
    Range rect;
    rect.hi[0] = 2.0;
    const FuncSurf p = plane(rect);
    // The sides u = 0 and u = 2 are 2 apart, so they count as closed only once the tolerance
    // exceeds that distance.
    EXPECT_FALSE(p.isClosed(0, 1.9));
    EXPECT_TRUE(p.isClosed(0, 2.1));
    // The nearest values outside the valid directions 0 and 1.
    for (int dir : {-1, 2}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(keyOf([&] { p.isClosed(dir, 1.0); }), "Internal_geometry_error@geomsurf");
    }
}

TEST(GeomSurfTest, SamplesDrawUThenV) {
    Range r;
    r.lo[0] = -1.0;
    r.hi[0] = 1.0;
    // With an infinite upper bound the range has no length to scale by, and v is drawn as if it
    // had length 1.
    r.hi[1] = inf;
    const FuncSurf p = plane(r);
    geomSRand(11);
    Array<double, 2> coords, pars;
    p.getSampleCoord(coords, pars);
    // Sampling leaves the global seed as it was, so the sequence below can replay the same draws.
    EXPECT_EQ(geomGetRandSeed(), 11u);
    // The four u values use the first four draws and the four v values the next four. Drawing in
    // pairs would change the samples. A draw of 0.5 gives u = 0.5 * 2 - 1 = 0.
    qngeom::GeomRandSequence seq(11);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(pars(0, k), (0.8 * seq.next() + 0.1) * 2.0 - 1.0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(pars(1, k), 0.8 * seq.next() + 0.1);
        EXPECT_EQ(coords(1, k), pars(1, k));
    }
    EXPECT_DOUBLE_EQ(p.surfEuclideanDistSquare({0, 0}, {1, 1}), 2.0);
}

} // namespace
