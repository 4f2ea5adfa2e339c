// Tests of the differential-geometry functions: entity derivatives of table parts against their
// evaluations and finite differences, curvatures and normals against closed forms, principal
// curvatures against Open CASCADE's local properties of a torus.
#include "geominfo.h"

#include <gtest/gtest.h>

#include <GeomLProp_SLProps.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include <cmath>
#include <random>

#include "foundation/kerneltestutil.h"
#include "geom2.h"
#include "real/geom2parts.h"
#include "real/parttables.h"

namespace {

using kerneltest::keyOf;
using qnvec::DVec2;
using qnvec::DVec3;

// Derivative arrays of n points with the given slots, filled by f(i, k) -> DVec3.
template <class F> Array<double, 3> derivs(int rows, int n, int slots, F f) {
    // D is indexed (component, point, slot). With rows = 2 the z of each DVec3 is dropped, so one
    // lambda can serve both the planar and the spatial form of a curve.
    Array<double, 3> D(rows, n, slots);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < slots; ++k) {
            const DVec3 x = f(i, k);
            for (int c = 0; c < rows; ++c) D(c, i, k) = x[c];
        }
    return D;
}

// Lets the tests write entity lists in braces where calcGeometryDeriv takes an integer Array.
Array<int, 1> ints(const std::vector<int>& v) {
    Array<int, 1> a(static_cast<std::int64_t>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a(i) = v[i];
    return a;
}

TEST(GeomInfo, DerivativesOfVerticesEdgesAndFaces) {
    // Base centre (1, 2, 3), axis z, radius 2 and height 5. The vertex, edge and face numbers
    // below depend on the order in which the part tables list this solid's entities.
    std::shared_ptr<Geom> g = parttest::part(qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(0, 0, 1), 2.0, 5.0));
    Array<double, 3> out;
    // Vertices: one slot, parameters and order ignored.
    calcGeometryDeriv(g, 3, 0, 2, ints({3, 0}), Array<double, 2>(), out);
    ASSERT_EQ(out.extent(2), 1u);
    ASSERT_EQ(out.extent(1), 2u);
    // Vertex 3 comes first in the list, so it fills column 0. It lies on the top rim: y = 2 - 2 =
    // 0 and z = 3 + 5 = 8.
    EXPECT_NEAR(out(0, 0, 0), 1.0, 1e-12);
    EXPECT_NEAR(out(1, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(out(2, 0, 0), 8.0, 1e-12);
    // Faces: the face evaluation, order 2 gives six slots.
    Array<double, 2> pars(2, 2);
    // Column i is the (u, v) pair of the i-th face in the list, so the columns must stay in step
    // with ints({0, 1}).
    pars(0, 0) = 0.4;
    pars(1, 0) = 1.5;
    pars(0, 1) = 4.0;
    pars(1, 1) = 2.5;
    calcGeometryDeriv(g, 3, 2, 2, ints({0, 1}), pars, out);
    ASSERT_EQ(out.extent(2), 6u);
    auto g3 = std::dynamic_pointer_cast<Geom3>(g);
    for (int i = 0; i < 2; ++i) {
        DVec3 d[6];
        g3->faceEval2(i, pars(0, i), pars(1, i), d[0], d[1], d[2], d[3], d[4], d[5]);
        // Exact equality, with no tolerance: the slots must carry the very values of faceEval2 in
        // its argument order, which is the point, the two first derivatives, then the three second
        // ones.
        for (int k = 0; k < 6; ++k)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(out(c, i, k), d[k][c]);
    }
    // Edges by arc length of their polygons' approximating splines: unit first derivatives and
    // the curvature of the circle of radius 2, within the splines' accuracy.
    Array<double, 2> s(1, 3);
    // One row, since an edge has a single parameter. Edges 0 and 2 are circular and edge 4 is
    // straight, as the curvatures expected at the end show.
    s(0, 0) = 0.5;
    s(0, 1) = 2.0;
    s(0, 2) = 1.0;
    calcGeometryDeriv(g, 3, 1, 2, ints({0, 2, 4}), s, out);
    ASSERT_EQ(out.extent(2), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(DVec3(out(0, i, 1), out(1, i, 1), out(2, i, 1)).norm(), 1.0, 1e-4);
    // Central differences of the points by arc length give the first derivative.
    Array<double, 3> lo, hi;
    Array<double, 2> sl = s, sh = s;
    // The error of a central difference is about h^2 / 6 times the third derivative. On a circle
    // of radius 2 by arc length that derivative is 1 / 4, giving some 4e-10, far below the 1e-5
    // allowed. A much smaller h would let rounding in the subtraction grow instead.
    const double h = 1e-4;
    for (int i = 0; i < 3; ++i) {
        sl(0, i) -= h;
        sh(0, i) += h;
    }
    // Order 0 is enough because only the points in slot 0 are differenced. The results go to lo
    // and hi so that out keeps its order 2 derivatives for the comparison and for evalCurv.
    calcGeometryDeriv(g, 3, 1, 0, ints({0, 2, 4}), sl, lo);
    calcGeometryDeriv(g, 3, 1, 0, ints({0, 2, 4}), sh, hi);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR((hi(c, i, 0) - lo(c, i, 0)) / (2 * h), out(c, i, 1), 1e-5);
    Array<double, 1> k;
    // Curvature needs the second derivative, so out must come from the order 2 call: slot 1 is the
    // first derivative and slot 2 the second.
    evalCurv(out, k);
    // The bound is much wider than for the first derivatives, because a spline fitted to a polygon
    // reproduces second derivatives less closely. The straight edge has none, hence its tight
    // bound.
    EXPECT_NEAR(k(0), 0.5, 1e-2);
    EXPECT_NEAR(k(1), 0.5, 1e-2);
    EXPECT_NEAR(k(2), 0.0, 1e-9);
}

TEST(GeomInfo, TwoDimensionalEdgesTakeTheirOwnParameter) {
    std::shared_ptr<Geom> g = geom2test::part(geom2test::square());
    auto g2 = std::dynamic_pointer_cast<Geom2>(g);
    ASSERT_TRUE(g2);
    Array<double, 2> t(1, 1);
    t(0, 0) = 0.75;
    Array<double, 3> out;
    // In two dimensions 0.75 goes to the edge evaluation unchanged. It is not turned into an arc
    // length first, as happens for the edges of a solid.
    calcGeometryDeriv(g, 2, 1, 1, ints({0}), t, out);
    ASSERT_EQ(out.extent(0), 2u);
    ASSERT_EQ(out.extent(2), 2u);
    DVec2 p, d1;
    g2->edgeEval1(0, t(0, 0), p, d1);
    EXPECT_EQ(out(0, 0, 0), p.x);
    EXPECT_EQ(out(1, 0, 1), d1.y);
    // The two refusals have different keys: an entity dimension of 2 in a planar geometry is a
    // geometry error, while a space dimension that disagrees with the geometry is a failed
    // assertion.
    EXPECT_EQ(keyOf([&] { calcGeometryDeriv(g, 2, 2, 1, ints({0}), t, out); }), "Internal_geometry_error@geominfo");
    EXPECT_EQ(keyOf([&] { calcGeometryDeriv(g, 3, 1, 1, ints({0}), t, out); }), "Tavrel_assertion_failure@geominfo");
}

TEST(GeomInfo, RefusalsOfCalcGeometryDeriv) {
    std::shared_ptr<Geom> g = parttest::part(parttest::cube());
    Array<double, 3> out(1, 1, 1);
    out(0, 0, 0) = 7.0;
    Array<double, 2> pars(2, 1);
    // A cube has 8 vertices, 12 edges and 6 faces, so 8, 12 and 6 are the first numbers out of
    // range. Bad vertex numbers are refused under the geominfo key, but bad face and edge numbers
    // surface with the keys of the geometry classes, so moving those checks would change the
    // messages seen by callers.
    const struct {
        int sdim, entDim, order;
        std::vector<int> ents;
        const char* key;
    } cases[] = {
        {3, 2, 3, {0}, "Internal_geometry_error@geominfo"},
        {3, 2, -1, {0}, "Internal_geometry_error@geominfo"},
        {2, 1, 1, {0}, "Tavrel_assertion_failure@geominfo"},
        {3, 3, 1, {0}, "Internal_geometry_errror@geominfo"},
        {4, 1, 1, {0}, "Internal_geometry_error@geominfo"},
        {3, 0, 0, {0, 8}, "Internal_geometry_error@geominfo"},
        {3, 0, 0, {-1}, "Internal_geometry_error@geominfo"},
        {3, 2, 0, {6}, "Face_index_not_valid@geom3real"},
        {3, 1, 0, {12}, "Edge_index_not_valid@geom3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sdim << " " << c.entDim << " " << c.order);
        EXPECT_EQ(keyOf([&] { calcGeometryDeriv(g, c.sdim, c.entDim, c.order, ints(c.ents), pars, out); }), c.key);
    }
    // A bad vertex number is refused before anything is written.
    calcGeometryDeriv(g, 3, 0, 0, ints({0}), pars, out);
    // The next list puts the valid vertex 1 before the bad 99. A function that wrote as it went
    // would have resized out to two columns or replaced this coordinate, so the checks must cover
    // the whole list first.
    const double kept = out(0, 0, 0);
    EXPECT_NE(keyOf([&] { calcGeometryDeriv(g, 3, 0, 0, ints({1, 99}), pars, out); }), "none");
    EXPECT_EQ(out.extent(1), 1u);
    EXPECT_EQ(out(0, 0, 0), kept);
}

TEST(GeomInfo, CurvatureOfCirclesAndLinesInAnyParametrisation) {
    // A circle of radius 2 at angle t^3 (not by arc length): chain rule for both derivatives.
    const int n = 5;
    auto circle = [](int rows) {
        return derivs(rows, n, 3, [](int i, int k) {
            // With a = t^3 the speed varies from point to point, so a formula that wrongly assumed
            // arc length would not return 0.5 at all five points.
            const double t = 0.3 + 0.2 * i, a = t * t * t, da = 3 * t * t, dda = 6 * t;
            const DVec3 r(2 * std::cos(a), 2 * std::sin(a), 0), r1(-2 * std::sin(a), 2 * std::cos(a), 0);
            if (k == 0) return r;
            if (k == 1) return r1 * da;
            // The chain rule gives x'' = x_aa a'^2 + x_a a''. For a circle about the origin x_aa =
            // -r, which gives the first term.
            return r * (-da * da) + r1 * dda;
        });
    };
    for (int rows : {2, 3}) {
        Array<double, 1> k;
        evalCurv(circle(rows), k);
        ASSERT_EQ(k.extent(0), static_cast<std::uint64_t>(n));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(k(i), 0.5, 1e-12);
        // The second derivative is parallel to the first, for example (2, 4) and (3, 6) at i = 1.
        // Their cross product 2 * 6 - 4 * 3 is exactly 0, so the checks below need no tolerance
        // even though the point accelerates along the line.
        const auto line = derivs(rows, 2, 3, [](int i, int k) {
            return k == 0 ? DVec3(i, 2.0 * i, 0) : k == 1 ? DVec3(1, 2, 0) * (1.0 + i) : DVec3(1, 2, 0) * 3.0;
        });
        evalCurv(line, k);
        EXPECT_EQ(k(0), 0.0);
        EXPECT_EQ(k(1), 0.0);
    }
    Array<double, 1> k;
    // Four components are refused, and so are two slots, because the second derivative would be
    // missing.
    EXPECT_EQ(keyOf([&] { evalCurv(Array<double, 3>(4, 1, 3), k); }), "Incorrect_size_of_input_argument@geominfo");
    EXPECT_EQ(keyOf([&] { evalCurv(Array<double, 3>(3, 1, 2), k); }), "Incorrect_size_of_input_argument@geominfo");
}

TEST(GeomInfo, EdgeFaceAndVertexNormals) {
    // A counter-clockwise circle about (1, 1): sense +1 points to the centre.
    const auto D = derivs(2, 4, 2, [](int i, int k) {
        const double a = 0.7 * i;
        return k == 0 ? DVec3(1 + 3 * std::cos(a), 1 + 3 * std::sin(a), 0) : DVec3(-3 * std::sin(a), 3 * std::cos(a), 0);
    });
    Array<double, 2> normals;
    evalEdgeNormal(D, qnvec::Vector<int>{1, 1, -1, 1}, normals);
    for (int i = 0; i < 4; ++i) {
        // The tangent 3 (-sin a, cos a) turned a quarter to the left is -3 (cos a, sin a), which
        // points to the centre. Scaled to unit length the radius drops out, and the sense -1 of
        // the third point reverses it.
        const double a = 0.7 * i, s = i == 2 ? -1 : 1;
        EXPECT_NEAR(normals(0, i), -s * std::cos(a), 1e-12);
        EXPECT_NEAR(normals(1, i), -s * std::sin(a), 1e-12);
    }
    const auto F = derivs(3, 3, 3, [](int i, int k) {
        if (k == 0) return DVec3(i, 0, 0);
        if (i == 2) return DVec3(1, 1, 0);  // parallel derivatives: the zero normal stays
        return k == 1 ? DVec3(2, 0, 0) : DVec3(0, 3, 0);
    });
    qnvec::Vector<DVec3> nv;
    // The normal is the unit vector along the cross product of slots 1 and 2: (2, 0, 0) x (0, 3,
    // 0) = (0, 0, 6) becomes (0, 0, 1), times the sense. For the third point the product is zero
    // and must not be divided by its length, since a NaN would fail the norm check.
    evalFaceNormal(F, qnvec::Vector<int>{1, -1, 1}, nv);
    ASSERT_EQ(nv.size(), 3u);
    EXPECT_EQ(nv[0].z, 1.0);
    EXPECT_EQ(nv[1].z, -1.0);
    EXPECT_EQ(nv[2].norm(), 0.0);
    // The array form has to resize its output: normals still holds the two-row result of the edge
    // test.
    evalFaceNormal(F, qnvec::Vector<int>{1, -1, 1}, normals);
    ASSERT_EQ(normals.extent(0), 3u);
    EXPECT_EQ(normals(2, 1), -1.0);
    // On a one-dimensional geometry there is no direction to derive, so each vertex gets the
    // normal 1 and no senses are passed.
    evalVertexNormal(Array<double, 3>(1, 3, 1), normals);
    ASSERT_EQ(normals.extent(1), 3u);
    EXPECT_EQ(normals(0, 2), 1.0);
    const std::string bad = "Incorrect_size_of_input_argument@geominfo";
    // Edge normals are refused for spatial points and for arrays without a tangent slot, face
    // normals for a missing second tangent or planar points, and vertex normals for more than one
    // row.
    EXPECT_EQ(keyOf([&] { evalEdgeNormal(Array<double, 3>(3, 1, 2), qnvec::Vector<int>{1}, normals); }), bad);
    EXPECT_EQ(keyOf([&] { evalEdgeNormal(Array<double, 3>(2, 1, 1), qnvec::Vector<int>{1}, normals); }), bad);
    EXPECT_EQ(keyOf([&] { evalFaceNormal(Array<double, 3>(3, 1, 2), qnvec::Vector<int>{1}, nv); }), bad);
    EXPECT_EQ(keyOf([&] { evalFaceNormal(Array<double, 3>(2, 1, 3), qnvec::Vector<int>{1}, normals); }), bad);
    EXPECT_EQ(keyOf([&] { evalVertexNormal(Array<double, 3>(2, 1, 1), normals); }), bad);
}

TEST(GeomInfo, FundamentalFormsAndPrincipalCurvatures) {
    // The sphere of radius 2 at (u, v) = (0.3, 0.4): E = 4 cos^2 v, G = 4, L = -2 cos^2 v, N = -2.
    const double u = 0.3, v = 0.4, R = 2;
    // The derivatives are those of R (cos v cos u, cos v sin u, sin v), written out by hand. The
    // product su x sv points outwards, which makes L and N negative.
    const DVec3 su = DVec3(-std::sin(u), std::cos(u), 0) * (R * std::cos(v));
    const DVec3 sv = DVec3(-std::sin(v) * std::cos(u), -std::sin(v) * std::sin(u), std::cos(v)) * R;
    const DVec3 suu = DVec3(-std::cos(u), -std::sin(u), 0) * (R * std::cos(v));
    const DVec3 suv = DVec3(std::sin(u), -std::cos(u), 0) * (R * std::sin(v));
    const DVec3 svv = DVec3(-std::cos(v) * std::cos(u), -std::cos(v) * std::sin(u), -std::sin(v)) * R;
    // A saddle z = x y at the origin: off-diagonal shape operator.
    const DVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), zero;
    Array<double, 3> I, II;
    evalFirstFundamentalForm({su, x}, {sv, y}, I);
    evalSecondFundamentalForm({su, x}, {sv, y}, {suu, zero}, {suv, z}, {svv, zero}, II);
    EXPECT_NEAR(I(0, 0, 0), R * R * std::cos(v) * std::cos(v), 1e-12);
    EXPECT_NEAR(I(0, 1, 0), 0.0, 1e-12);
    EXPECT_EQ(I(0, 1, 0), I(1, 0, 0));
    EXPECT_NEAR(I(1, 1, 0), R * R, 1e-12);
    EXPECT_NEAR(II(0, 0, 0), -R * std::cos(v) * std::cos(v), 1e-12);
    EXPECT_NEAR(II(1, 1, 0), -R, 1e-12);
    // The saddle's normal is x cross y = z, so the mixed term is z . z = 1, with no rounding.
    EXPECT_EQ(II(0, 1, 1), 1.0);
    qnvec::Vector<std::pair<double, double>> k;
    qnvec::Vector<Array<double, 2>> dirs;
    evalPrincipalCurvatures(I, II, true, k, dirs);
    ASSERT_EQ(k.size(), 2u);
    ASSERT_EQ(dirs.size(), 2u);
    // L / E = N / G = -1 / 2 on the sphere, and the result is a magnitude, hence 0.5 twice.
    EXPECT_NEAR(k[0].first, 0.5, 1e-12);
    EXPECT_NEAR(k[0].second, 0.5, 1e-12);
    // Both curvatures agree here, so each tangent direction is principal and there is no unique
    // eigenvector. The function must settle on the parameter axes themselves.
    EXPECT_EQ(dirs[0](0, 0), 1.0);
    EXPECT_EQ(dirs[0](1, 0), 0.0);
    EXPECT_EQ(dirs[0](0, 1), 0.0);
    EXPECT_EQ(dirs[0](1, 1), 1.0);
    // Both saddle curvatures as magnitudes; the directions are unit eigenvectors of W = -II.
    EXPECT_NEAR(k[1].first, 1.0, 1e-12);
    EXPECT_NEAR(k[1].second, 1.0, 1e-12);
    for (int c = 0; c < 2; ++c) {
        // W d = (-d1, -d0) must equal lambda d. Column 0 belongs to +1 and column 1 to -1, so the
        // order of the columns still tells apart two curvatures whose magnitudes are equal.
        // Checking the eigenvalue equation leaves the sign of d free.
        const double d0 = dirs[1](0, c), d1 = dirs[1](1, c), lambda = c == 0 ? 1.0 : -1.0;
        EXPECT_NEAR(std::hypot(d0, d1), 1.0, 1e-12);
        EXPECT_NEAR(-d1, lambda * d0, 1e-12);
        EXPECT_NEAR(-d0, lambda * d1, 1e-12);
    }
    const std::string bad = "Incorrect_size_of_input_argument@geominfo";
    // Lists of unequal length are refused, as are forms for different numbers of points.
    EXPECT_EQ(keyOf([&] { evalFirstFundamentalForm({su}, {}, I); }), bad);
    EXPECT_EQ(keyOf([&] { evalSecondFundamentalForm({su}, {sv}, {suu}, {}, {svv}, II); }), bad);
    EXPECT_EQ(keyOf([&] { evalPrincipalCurvatures(Array<double, 3>(2, 2, 3), II, false, k, dirs); }), bad);
}

// A torus has curvatures of both signs and an off-diagonal-free but unequal shape operator;
// Open CASCADE's minimum and maximum curvatures are the oracle.
TEST(GeomInfo, PrincipalCurvaturesOfATorusAgreeWithOpenCascade) {
    const double R = 3, r = 1;
    // The tilted axis makes all three coordinates take part in the derivatives, while the
    // curvatures stay those of an upright torus.
    Handle(Geom_ToroidalSurface) torus = new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0.3, 0.4, 1.0)), R, r);
    // A fixed seed repeats the same 50 points on each run with a given standard library.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> angle(0.0, 2 * M_PI);
    qnvec::Vector<DVec3> su, sv, suu, suv, svv;
    std::vector<std::pair<double, double>> uv;
    auto toVec = [](const gp_Vec& w) { return DVec3(w.X(), w.Y(), w.Z()); };
    for (int i = 0; i < 50; ++i) {
        const double a = angle(rng), b = angle(rng);
        gp_Pnt p;
        gp_Vec d1u, d1v, d2u, d2v, d2uv;
        // D2 returns the mixed derivative last, after both pure second ones, whereas
        // evalSecondFundamentalForm expects it between them. The pushes below do that reordering.
        torus->D2(a, b, p, d1u, d1v, d2u, d2v, d2uv);
        su.push_back(toVec(d1u));
        sv.push_back(toVec(d1v));
        suu.push_back(toVec(d2u));
        suv.push_back(toVec(d2uv));
        svv.push_back(toVec(d2v));
        uv.emplace_back(a, b);
    }
    Array<double, 3> I, II;
    evalFirstFundamentalForm(su, sv, I);
    evalSecondFundamentalForm(su, sv, suu, suv, svv, II);
    qnvec::Vector<std::pair<double, double>> k;
    qnvec::Vector<Array<double, 2>> dirs;
    evalPrincipalCurvatures(I, II, false, k, dirs);
    for (std::size_t i = 0; i < uv.size(); ++i) {
        GeomLProp_SLProps props(torus, uv[i].first, uv[i].second, 2, 1e-9);
        // Open CASCADE raises an exception if curvatures are requested where they are undefined,
        // so this must be asked first.
        ASSERT_TRUE(props.IsCurvatureDefined());
        // The results under test are magnitudes, so the signed reference values are folded before
        // being ordered. At v = pi the second curvature is -1 / (3 - 1) = -0.5 and counts as 0.5.
        // It does not exceed that size anywhere on this torus, so the larger value is 1 / r = 1.
        const double a = std::abs(props.MaxCurvature()), b = std::abs(props.MinCurvature());
        const double lo = std::min(k[i].first, k[i].second), hi = std::max(k[i].first, k[i].second);
        EXPECT_NEAR(lo, std::min(a, b), 1e-9);
        EXPECT_NEAR(hi, std::max(a, b), 1e-9);
        // The closed forms 1 / r and cos v / (R + r cos v).
        EXPECT_NEAR(hi, std::max(1 / r, std::abs(std::cos(uv[i].second) / (R + r * std::cos(uv[i].second)))), 1e-9);
    }
}

}  // namespace
