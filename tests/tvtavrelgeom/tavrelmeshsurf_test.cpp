// Tests of the kernel's mesh surface: evaluation in and beyond the parameter triangles, the
// normal's direction, closest points against dense sampling, surfaces without parameters,
// boxes and transforms.
#include "tavrelmeshsurf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kerneltestutil.h"
#include "transform.h"

namespace {

using kerneltest::keyOf;
using qntavrel::TavrelMeshSurf;
using qnvec::DVec2;
using qnvec::DVec3;

// The bound is strict, so a tolerance of 0 would fail even for equal points, and a NaN coordinate
// fails too because no comparison with NaN holds.
void near(const DVec3& a, const DVec3& b, double tol) { EXPECT_LT((a - b).norm(), tol) << a << " vs " << b; }

// The unit square, bent along its diagonal: corner 3 lifted to z = 1.
TavrelMeshSurf bent(bool withParams, bool clockwise = false) {
    qnvec::Vector<TavrelMeshSurf::CornerParams> params;
    if (withParams) {
        // The parameters of each triangle are u, v pairs in the order of its corners, and here
        // they equal the corner's x and y, so expected points can be read off the parameters.
        params = {{0, 0, 1, 0, 1, 1}, {0, 0, 1, 1, 0, 1}};
        // Exchanging u and v mirrors each parameter triangle: {0, 0, 1, 0, 1, 1} becomes {0, 0, 0,
        // 1, 1, 1}, while the points in space stay.
        if (clockwise)
            for (auto& q : params)
                for (int k = 0; k < 3; ++k) std::swap(q[2 * k], q[2 * k + 1]);
    }
    // The first triangle lies in z = 0, the second in the plane z = y - x with normal (1, -1, 1).
    // The empty params of the bare variant are passed on as they are.
    return TavrelMeshSurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, {{0, 1, 2}, {0, 2, 3}}, params);
}

TEST(TavrelMeshSurfTest, EvaluatesLinearlyInTheTriangleHoldingTheParameters) {
    const TavrelMeshSurf s = bent(true);
    EXPECT_DOUBLE_EQ(s.getParMin(0), 0.0);
    EXPECT_DOUBLE_EQ(s.getParMax(1), 1.0);
    // The normals are given without unit length, as the loop normalizes both sides. At (0.25,
    // 0.75) the second triangle gives z = 0.75 - 0.25 = 0.5, and its extension to (-0.5, 1.5)
    // gives z = 2.
    const struct {
        DVec2 uv;
        DVec3 p;
        DVec3 normal;
    } cases[] = {
        {{0.75, 0.25}, {0.75, 0.25, 0}, {0, 0, 1}},
        {{0.25, 0.75}, {0.25, 0.75, 0.5}, {1, -1, 1}},
        {{1, 1}, {1, 1, 0}, {0, 0, 1}},
        // Beyond the triangles: extended linearly in the nearest one.
        {{2, 0.5}, {2, 0.5, 0}, {0, 0, 1}},
        {{-0.5, 1.5}, {-0.5, 1.5, 2}, {1, -1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uv);
        // The start value of 9 shows that suu is really written, since a linear triangle must give
        // zero.
        DVec3 p, su, sv, suu(9, 9, 9), suv, svv;
        s.surfEval2(c.uv, p, su, sv, suu, suv, svv);
        near(p, c.p, 1e-14);
        const DVec3 n = qnvec::cross(su, sv);
        near(n / n.norm(), c.normal / c.normal.norm(), 1e-14);
        EXPECT_EQ(suu.norm2(), 0.0);
    }
    // Clockwise parameter triangles turn Su x Sv against the triangles' normal.
    DVec3 p, su, sv;
    // With u and v exchanged, (0.25, 0.75) means x = 0.75, y = 0.25, which lies in the flat
    // triangle. There Su = (0, 1, 0) and Sv = (1, 0, 0), so the cross product points to -z.
    bent(true, true).surfEval1(DVec2(0.25, 0.75), p, su, sv);
    EXPECT_LT(qnvec::cross(su, sv).z, 0.0);
    near(p, DVec3(0.75, 0.25, 0), 1e-14);
}

TEST(TavrelMeshSurfTest, ClosestPointsAgreeWithDenseSampling) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> uni(-1, 2);
    qnvec::Vector<DVec3> pts;
    for (int i = 0; i < 6; ++i) pts.push_back(DVec3(uni(gen), uni(gen), uni(gen)));
    // Neighbours share edges and corners here, so a foot may belong to several triangles; tri is
    // therefore not compared.
    const TavrelMeshSurf s(pts, {{0, 1, 2}, {1, 2, 3}, {3, 4, 5}, {0, 2, 5}}, {});
    for (int j = 0; j < 40; ++j) {
        const DVec3 q(uni(gen), uni(gen), uni(gen));
        DVec3 foot, normal;
        int tri = -1;
        const double d = s.closestPoint(q, foot, tri, normal);
        EXPECT_NEAR((foot - q).norm(), d, 1e-12);
        double sampled = 1e300;
        for (const auto& c : s.triangles())
            for (int a = 0; a <= 100; ++a)
                for (int b = 0; a + b <= 100; ++b) {
                    // The weights a / 100 and b / 100 with a + b <= 100 cover the triangle with
                    // its edges and corners.
                    const DVec3 x = pts[c[0]] + (pts[c[1]] - pts[c[0]]) * (a / 100.0) + (pts[c[2]] - pts[c[0]]) * (b / 100.0);
                    sampled = std::min(sampled, (x - q).norm());
                }
        // Samples are points of the surface, so none can be nearer than the true foot. The other
        // bound allows for the grid: edges are at most 3 * sqrt(3), about 5.2, so a grid point
        // lies within about 0.03 of any foot.
        EXPECT_LE(d, sampled + 1e-12);
        EXPECT_GT(d, sampled - 0.05);
    }
}

TEST(TavrelMeshSurfTest, ProjectionGivesDistanceAndInterpolatedParameters) {
    const DVec3 q(0.6, 0.2, 0.5);
    DVec2 uv;
    double dist = 0;
    // The flat triangle wins with distance 0.5; the plane of the slanted one is (0.6 - 0.2 + 0.5)
    // / sqrt(3), about 0.52, away.
    bent(true).surfProject(q, uv, dist, 1e-12, 1e9, false, false);
    EXPECT_DOUBLE_EQ(dist, 0.5);
    EXPECT_NEAR(uv.x, 0.6, 1e-14);
    EXPECT_NEAR(uv.y, 0.2, 1e-14);
    // Without parameters the distance and the normal still answer.
    const TavrelMeshSurf bare = bent(false);
    bare.surfProject(q, uv, dist, 1e-12, 1e9, false, false);
    EXPECT_DOUBLE_EQ(dist, 0.5);
    EXPECT_TRUE(std::isnan(uv.x));
    near(bare.normalAt(q), DVec3(0, 0, 1), 1e-15);
    // The nearest point is corner 3 at (0, 1, 1), yet the answer is the normal of its triangle and
    // not the direction from the foot to the point.
    near(bare.normalAt(DVec3(0, 1, 2)), DVec3(1, -1, 1) / std::sqrt(3.0), 1e-15);
    DVec3 out;
    EXPECT_EQ(keyOf([&] { bare.surfEval0(DVec2(0, 0), out); }),
              "Unsupported_operation_on_this_type_of_manifold@tavrelmeshsurf");
}

TEST(TavrelMeshSurfTest, BoxesAndTransforms) {
    const TavrelMeshSurf bare = bent(false);
    auto all = bare.getCoordBoxFromParBox(qngeom::Box(DVec2(0, 0), DVec2(0, 0)));
    EXPECT_DOUBLE_EQ(all->getMaxCoord(2), 1.0);
    EXPECT_DOUBLE_EQ(all->getMaxCoord(0), 1.0);
    EXPECT_TRUE(bare.getCoordBoxFromParBox(qngeom::Box())->isEmpty());
    // With parameters: the triangles meeting the box, else the evaluated corners of the box.
    auto beyond = bent(true).getCoordBoxFromParBox(qngeom::Box(DVec2(2, -1), DVec2(3, -0.5)));
    EXPECT_DOUBLE_EQ(beyond->getMinCoord(0), 2.0);
    EXPECT_DOUBLE_EQ(beyond->getMaxCoord(1), -0.5);
    EXPECT_DOUBLE_EQ(beyond->getMaxCoord(2), 0.0);

    TavrelMeshSurf moved = bent(true);
    Array<double, 2> h(4, 4);
    h.fill(0.0);
    // The rows read x' = 2x + y, y' = y, z' = 4 - z, so the point (0.25, 0.75, 0.5) moves to
    // (1.25, 0.75, 3.5) while the parameters stay.
    h(0, 0) = 2, h(0, 1) = 1, h(1, 1) = 1, h(2, 2) = -1, h(2, 3) = 4, h(3, 3) = 1;
    moved.transform(qngeom::Transform(h, false));
    DVec3 p;
    moved.surfEval0(DVec2(0.25, 0.75), p);
    near(p, DVec3(2 * 0.25 + 0.75, 0.75, 4 - 0.5), 1e-14);
    EXPECT_DOUBLE_EQ(moved.getParMax(0), 1.0);
}

// Parameter triangles that all cover the whole box (a record may give them) are still found,
// without an index of one entry per triangle and cell.
TEST(TavrelMeshSurfTest, OverlappingParameterTriangles) {
    qnvec::Vector<DVec3> pts;
    qnvec::Vector<TavrelMeshSurf::Corners> tris;
    qnvec::Vector<TavrelMeshSurf::CornerParams> params;
    for (int k = 0; k < 400; ++k) {
        const double z = k;
        // Layer k has three corners of its own at z = k, so only the parameter triangles coincide.
        pts.insert(pts.end(), {DVec3(0, 0, z), DVec3(1, 0, z), DVec3(0, 1, z)});
        tris.push_back({3 * k, 3 * k + 1, 3 * k + 2});
        params.push_back({0, 0, 1, 0, 0, 1});
    }
    const TavrelMeshSurf s(pts, tris, params);
    DVec3 p;
    s.surfEval0(DVec2(0.25, 0.5), p);
    // Any of the 400 layers may answer, so z is left out; x = u and y = v hold in each of them,
    // also in the extension to (2, 2).
    EXPECT_DOUBLE_EQ(p.x, 0.25);
    EXPECT_DOUBLE_EQ(p.y, 0.5);
    s.surfEval0(DVec2(2, 2), p);
    EXPECT_DOUBLE_EQ(p.x + p.y, 4.0);
}

}  // namespace
