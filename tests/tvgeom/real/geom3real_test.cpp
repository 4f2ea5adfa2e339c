// Tests of Geom3Real's face evaluation, normals, second fundamental form, singular faces, shape
// recognition, face checksums, work planes and projections on the kernel's table parts, with
// closed forms and Open CASCADE's local properties and projections as oracles.
#include "geom3real.h"

#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_SphericalSurface.hxx>
#include <gp_Ax3.hxx>

#include <cmath>
#include <random>

#include "faceshapedata.h"
#include "foundation/kerneltestutil.h"
#include "geominfo.h"
#include "geomutil.h"
#include "real/curvedtables.h"
#include "real/parttables.h"
#include "tvboolvector.h"

namespace {

using namespace parttest;
using adjtest::thrown;
using qngeom::Param2d;
using qnvec::DVec2;

constexpr double kPi = M_PI;
constexpr double kHalf = M_PI / 2;

// A tolerance of 0 asks for equal components, and a NaN fails at any tolerance. Expected NaNs
// therefore need a check of their own.
void expectNear(const DVec3& a, const DVec3& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Builds the layout that the evaluation methods take: one column per point, u in row 0 and v in
// row 1.
Array<double, 2> paramArray(const std::vector<DVec2>& uv) {
    Array<double, 2> a(2, static_cast<std::int64_t>(uv.size()));
    for (std::size_t j = 0; j < uv.size(); ++j) {
        a(0, j) = uv[j].x;
        a(1, j) = uv[j].y;
    }
    return a;
}

// The value of the named parameter of the top message, "none" without it.
std::string param(const qnbase::Exception& e, const std::string& name) {
    // Searches the parameters of message 0, the top one; parameters of messages further down are
    // not seen.
    for (int j = 0; j < e.nParams(0); ++j)
        if (e.getParamFirst(0, j) == name) return e.getParamSecond(0, j);
    return "none";
}

DVec3 col(const Array<double, 2>& a, std::uint64_t j) { return {a(0, j), a(1, j), a(2, j)}; }
// Here j is the point and k the slot, such as a derivative of faceDeriv or a tangent of faceFF2.
DVec3 col(const Array<double, 3>& a, std::uint64_t j, std::uint64_t k) { return {a(0, j, k), a(1, j, k), a(2, j, k)}; }

// A sphere of radius 2 about (1, 2, 3): faces 0-3 north of the equator with the pole vertex 4
// at (u, pi/2), faces 4-7 south with the pole vertex 5 at (u, -pi/2).
const DVec3 kCentre(1, 2, 3);
constexpr double kR = 2.0;

std::shared_ptr<Tavrel3Part> sphere() { return part(qntavrel::makeSphere(kCentre, kR)); }

// u is the longitude and v the latitude. At v = pi/2 the cosine vanishes, so any u gives the pole
// (1, 2, 5).
DVec3 spherePoint(double u, double v) {
    return kCentre + DVec3(std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)) * kR;
}

// The table with vertices and edges renumbered: new index of vertex v is vperm[v], of edge e
// eperm[e].
Part3Table renumbered(const Part3Table& t, const std::vector<int>& vperm, const std::vector<int>& eperm) {
    // Starts from a copy so that the fields left alone carry over; both permutations must be
    // complete, or a slot would keep its old entry. With vperm[0] = 3 the old vertex 0 ends up in
    // slot 3.
    Part3Table out = t;
    for (std::size_t v = 0; v < t.vertices.size(); ++v) out.vertices[static_cast<std::size_t>(vperm[v])] = t.vertices[v];
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        Part3Table::Edge edge = t.edges[e];
        if (edge.start >= 0) edge.start = vperm[static_cast<std::size_t>(edge.start)];
        if (edge.end >= 0) edge.end = vperm[static_cast<std::size_t>(edge.end)];
        out.edges[static_cast<std::size_t>(eperm[e])] = edge;
    }
    for (auto& f : out.faces) {
        // Numbers inside the faces are translated but keep their order in the lists, so the faces
        // differ in the indices alone.
        for (auto& [e, value] : f.edges) e = eperm[static_cast<std::size_t>(e)];
        for (auto& p : f.vertexParams) p.vertex = vperm[static_cast<std::size_t>(p.vertex)];
    }
    return out;
}

// A single planar face without edges or vertices.
Part3Table bareFace(int sense) {
    Part3Table t;
    t.type = 2;
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 1, 0, 1);
    f.sense = sense;
    f.parBox = {0, 1, 0, 1};
    t.faces.push_back(f);
    return t;
}

// --- Face evaluation ---

TEST(Geom3RealEval, FaceEvalMatchesTheSphereInEveryForm) {
    auto g = sphere();
    const double u = 0.4, v = 0.3;
    DVec3 p0, p1, du1, dv1, p2, du, dv, duu, duv, dvv;
    g->faceEval0(0, u, v, p0);
    g->faceEval1(0, u, v, p1, du1, dv1);
    g->faceEval2(0, u, v, p2, du, dv, duu, duv, dvv);
    expectNear(p0, spherePoint(u, v), 1e-12);
    // The three forms are compared with tolerance 0: asking for derivatives must not change the
    // point in the last digit.
    expectNear(p1, p0, 0);
    expectNear(p2, p0, 0);
    // At latitude v the parallel circle has radius R cos v, which is the length of the u
    // derivative; it shrinks to 0 towards the poles.
    expectNear(du, DVec3(-std::sin(u), std::cos(u), 0) * (kR * std::cos(v)), 1e-12);
    expectNear(dv, DVec3(-std::sin(v) * std::cos(u), -std::sin(v) * std::sin(u), std::cos(v)) * kR, 1e-12);
    expectNear(duu, DVec3(-std::cos(u), -std::sin(u), 0) * (kR * std::cos(v)), 1e-12);
    DVec3 q;
    g->evalCoordFac(Param2d{u, v, 0}, q);
    expectNear(q, p0, 0);
    // The sphere has faces 0 to 7, so -1 and 8 are the nearest numbers outside. The exception must
    // carry the refused number.
    for (int face : {-1, 8}) {
        const auto e = thrown("Face_index_not_valid", "geom3real", [&] { g->faceEval0(face, u, v, p0); });
        EXPECT_EQ(param(e, "Face"), std::to_string(face));
    }
}

TEST(Geom3RealEval, FaceDerivSlotsAndRefusals) {
    auto g = sphere();
    const std::vector<int> faces = {0, 0, 5};
    const Array<double, 2> params = paramArray({{0.2, 0.1}, {1.0, 1.2}, {3.5, -0.7}});
    Array<double, 3> d0, d2;
    g->faceDeriv(faces, params, 0, d0);
    // The result is laid out as coordinate, point, slot. Order 0 has one slot, the point; order 2
    // has six: point, du, dv, duu, duv, dvv.
    ASSERT_EQ(d0.extent(0), 3u);
    ASSERT_EQ(d0.extent(1), 3u);
    ASSERT_EQ(d0.extent(2), 1u);
    g->faceDeriv(faces, params, 2, d2);
    ASSERT_EQ(d2.extent(2), 6u);
    for (std::uint64_t j = 0; j < 3; ++j) {
        DVec3 d[6];
        g->faceEval2(faces[j], params(0, j), params(1, j), d[0], d[1], d[2], d[3], d[4], d[5]);
        expectNear(col(d0, j, 0), d[0], 0);
        for (int k = 0; k < 6; ++k) expectNear(col(d2, j, k), d[k], 0);
    }
    // Central differences of the points agree with the first and second derivative slots.
    const double h = 1e-5;
    for (std::uint64_t j = 0; j < 3; ++j) {
        const double u = params(0, j), v = params(1, j);
        auto P = [&](double a, double b) {
            DVec3 p;
            g->faceEval0(faces[j], a, b, p);
            return p;
        };
        expectNear(col(d2, j, 1), (P(u + h, v) - P(u - h, v)) / (2 * h), 1e-8);
        expectNear(col(d2, j, 2), (P(u, v + h) - P(u, v - h)) / (2 * h), 1e-8);
        // Second differences need a larger step, because rounding is divided by its square: an
        // error of 1e-16 grows to 1e-6 with a step of 1e-5, but just to 1e-8 with 1e-4.
        const double k = 1e-4;
        expectNear(col(d2, j, 3), (P(u + k, v) - P(u, v) * 2 + P(u - k, v)) / (k * k), 1e-5);
        expectNear(col(d2, j, 4), (P(u + k, v + k) - P(u + k, v - k) - P(u - k, v + k) + P(u - k, v - k)) / (4 * k * k),
                   1e-5);
        expectNear(col(d2, j, 5), (P(u, v + k) - P(u, v) * 2 + P(u, v - k)) / (k * k), 1e-5);
    }
    // The first call has 4 points for 3 faces; the second has matching counts but 3 rows instead
    // of 2. Each must be told apart by its message.
    Array<double, 3> out;
    thrown("Number_of_faces_and_parameter_values_disagree", "geom3real",
           [&] { g->faceDeriv({0, 0, 0}, Array<double, 2>(2, 4), 1, out); });
    thrown("There_must_be_two_rows_in_parameter_data", "geom3real",
           [&] { g->faceDeriv({0, 0, 0}, Array<double, 2>(3, 3), 1, out); });
    // Both shape tests come first, then the order.
    thrown("Number_of_faces_and_parameter_values_disagree", "geom3real",
           [&] { g->faceDeriv({0}, Array<double, 2>(3, 3), 7, out); });
    // Orders 0 to 2 are valid, so both neighbours of the range are tried with otherwise good
    // input.
    for (int order : {-1, 3}) thrown("Internal_geometry_error", "geom3real", [&] { g->faceDeriv(faces, params, order, out); });
    // A bad face stops at its point; the points before it are written.
    Array<double, 3> partial;
    const auto e = thrown("Face_index_not_valid", "geom3real", [&] { g->faceDeriv({1, 9, 1}, params, 0, partial); });
    EXPECT_EQ(param(e, "Face"), "9");
    DVec3 p;
    g->faceEval0(1, params(0, 0), params(1, 0), p);
    expectNear(col(partial, 0, 0), p, 0);
}

TEST(Geom3RealEval, NormalsAreOutwardOnTheSphereAndNaNOnlyWhenAskedAtThePole) {
    auto g = sphere();
    std::vector<Param2d> pars = {{0.3, 0.2, 0}, {1.1, 1.0, 0}, {0.5, kHalf, 0}};
    // The third point is the north pole, where the u derivative collapses and no normal can be
    // formed from the two derivatives.
    std::vector<DVec3> normals;
    g->faceNormal(0, pars, normals);
    ASSERT_EQ(normals.size(), 3u);
    for (int j = 0; j < 2; ++j)
        expectNear(normals[static_cast<std::size_t>(j)], (spherePoint(pars[static_cast<std::size_t>(j)].u, pars[static_cast<std::size_t>(j)].v) - kCentre) * (1 / kR), 1e-12);
    EXPECT_TRUE(std::isnan(normals[2].x));
    DVec3 n;
    g->faceNormal(0, pars[2], n, true);
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
    // Without the request: the plain formula of the degenerate derivatives.
    g->faceNormal(0, pars[2], n, false);
    DVec3 p, du, dv;
    g->faceEval1(0, pars[2].u, pars[2].v, p, du, dv);
    DVec3 plain = cross(du, dv);
    plain.normalize();
    // cos(pi/2) is about 6e-17 in doubles and not 0, so the plain cross product may come out
    // finite or as NaN. The test takes over whichever the same formula gives here, component by
    // component.
    for (int c = 0; c < 3; ++c) {
        if (std::isnan(plain[c]))
            EXPECT_TRUE(std::isnan(n[c]));
        else
            EXPECT_EQ(n[c], plain[c]);
    }
    // At a regular point the flag makes no difference, and the single-point form returns the same
    // value as the list form.
    g->faceNormal(0, pars[0], n, false);
    expectNear(n, normals[0], 0);
}

TEST(Geom3RealEval, ReversedFacesTurnTheirNormals) {
    auto g = part(qntavrel::makeSphere(kCentre, kR));
    Part3Table flipped = qntavrel::makeSphere(kCentre, kR, 2);
    // The sense is turned together with the up and down labels, so that the table stays consistent
    // in itself.
    for (auto& f : flipped.faces) {
        f.sense = -1;
        std::swap(f.up, f.down);
    }
    auto r = part(flipped);
    DVec3 a, b;
    g->faceNormal(2, Param2d{2.0, 0.5, 2}, a, false);
    r->faceNormal(2, Param2d{2.0, 0.5, 2}, b, false);
    expectNear(a, -b, 1e-15);
    Array<double, 2> na, nb;
    g->evalNormal({2}, paramArray({{2.0, 0.5}}), na);
    r->evalNormal({2}, paramArray({{2.0, 0.5}}), nb);
    // evalNormal must apply the sense in the same way as faceNormal: each part's result is
    // compared with that part's own normal.
    expectNear(col(na, 0), a, 1e-15);
    expectNear(col(nb, 0), b, 1e-15);
}

TEST(Geom3RealEval, EvalNormalExtrapolatesAtThePolesForRunsAndSinglePoints) {
    auto g = sphere();
    // A run over face 1 with its pole in the middle, and single points at both poles.
    const std::vector<int> faces = {1, 1, 1, 6, 2};
    const Array<double, 2> params = paramArray({{2.0, 0.5}, {2.2, kHalf}, {2.3, 1.2}, {3.9, -kHalf}, {3.5, kHalf}});
    Array<double, 2> normals;
    g->evalNormal(faces, params, normals);
    ASSERT_EQ(normals.extent(0), 3u);
    ASSERT_EQ(normals.extent(1), 5u);
    expectNear(col(normals, 0), (spherePoint(2.0, 0.5) - kCentre) * (1 / kR), 1e-12);
    expectNear(col(normals, 2), (spherePoint(2.3, 1.2) - kCentre) * (1 / kR), 1e-12);
    // Regular points are exact to 1e-12. At a pole the normal is extrapolated from points nearby,
    // so the tolerance is looser; the neighbours in the run must not be disturbed by it.
    expectNear(col(normals, 1), DVec3(0, 0, 1), 1e-6);
    expectNear(col(normals, 3), DVec3(0, 0, -1), 1e-6);
    expectNear(col(normals, 4), DVec3(0, 0, 1), 1e-6);
    thrown("Number_of_faces_and_parameter_values_disagree", "geom3real", [&] { g->evalNormal({1, 1}, params, normals); });
    thrown("There_must_be_two_rows_in_parameter_data", "geom3real",
           [&] { g->evalNormal({1, 1, 1}, Array<double, 2>(1, 3), normals); });
}

TEST(Geom3RealEval, VertexNormalsAtPolesAndCorners) {
    auto g = sphere();
    DVec3 n;
    // The four northern faces share pole vertex 4 and the four southern ones vertex 5. Each face
    // has to reach the same normal from its own side.
    for (int f = 0; f < 4; ++f) {
        g->getFacNormalInVtx(f, 4, n);
        expectNear(n, DVec3(0, 0, 1), 1e-6);
        g->getFacNormalInVtx(f + 4, 5, n);
        expectNear(n, DVec3(0, 0, -1), 1e-6);
    }
    // Vertex 1 is a regular corner on the equator at u = pi/2, so its normal needs no
    // extrapolation and the tight tolerance holds.
    g->getFacNormalInVtx(0, 1, n);
    expectNear(n, DVec3(0, 1, 0), 1e-12);
    // The base's linear data of a face: its first vertex and the normal there.
    auto block = part(cube());
    for (int f = 0; f < 6; ++f) {
        LinearEntityData data;
        block->getLinearEntityData(2, f, data);
        // Face f of the cube lies across axis f / 2, on the high side when f is odd: face 3 gives
        // axis 1 and the normal (0, 1, 0). The other components rely on a zero default vector.
        DVec3 outward;
        outward[f / 2] = f % 2 ? 1 : -1;
        expectNear(data.direction, outward, 1e-12);
        EXPECT_NEAR(data.point[f / 2], f % 2 ? 1 : 0, 1e-12);
    }
    LinearEntityData data;
    g->getLinearEntityData(2, 0, data);
    EXPECT_NEAR(data.direction.norm(), 1.0, 1e-9);
    // Face 6 is the first number past the end. The refusal comes from the module geom3 and not
    // from geom3real as elsewhere in this file.
    thrown("Failed_to_compute_normal_on_face.", "geom3", [&] { block->getLinearEntityData(2, 6, data); });
}

TEST(Geom3RealEval, SecondFundamentalFormOnPlaneSphereAndPoles) {
    auto block = part(cube());
    Array<double, 3> tangents, ff2;
    // ff2 holds the three coefficients L, M and N in rows 0 to 2, with one column per point. The
    // tangents hold du in slot 0 and dv in slot 1.
    block->faceFF2({1, 1}, paramArray({{0.2, 0.3}, {0.7, 0.9}}), tangents, ff2);
    ASSERT_EQ(ff2.extent(0), 3u);
    ASSERT_EQ(ff2.extent(1), 2u);
    for (std::uint64_t j = 0; j < 2; ++j) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ff2(c, j, 0), 0.0);
        DVec3 p, du, dv;
        block->faceEval1(1, j ? 0.7 : 0.2, j ? 0.9 : 0.3, p, du, dv);
        // At regular points the tangents are the raw derivatives, not unit vectors, so lengths
        // must be divided out before a curvature can be read off, as done with E and G below.
        expectNear(col(tangents, j, 0), du, 0);
        expectNear(col(tangents, j, 1), dv, 0);
    }
    auto g = sphere();
    const std::vector<int> faces = {0, 0, 4};
    g->faceFF2(faces, paramArray({{0.5, 0.4}, {0.8, kHalf}, {0.8, -kHalf}}), tangents, ff2);
    // Regular point: L / E = N / G = -1 / R against the unoriented normal, M = 0.
    const double E = col(tangents, 0, 0).norm2(), G = col(tangents, 0, 1).norm2();
    // With the outward normal L = -R cos^2 v and E = R^2 cos^2 v, so the ratio is -1 / R = -0.5 at
    // any latitude.
    EXPECT_NEAR(ff2(0, 0, 0) / E, -1 / kR, 1e-12);
    EXPECT_NEAR(ff2(1, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(ff2(2, 0, 0) / G, -1 / kR, 1e-12);
    // Poles: unit tangents and the scaled coefficients, finite and of magnitude 1 / R.
    for (std::uint64_t j = 1; j < 3; ++j) {
        EXPECT_NEAR(col(tangents, j, 0).norm(), 1.0, 1e-2);
        EXPECT_NEAR(col(tangents, j, 1).norm(), 1.0, 1e-6);
        // The tangents have unit length here, so the coefficients are curvatures themselves, 0.5
        // for radius 2. The sign is left open.
        EXPECT_NEAR(std::abs(ff2(0, j, 0)), 1 / kR, 1e-6);
        EXPECT_NEAR(ff2(1, j, 0), 0.0, 1e-6);
        EXPECT_NEAR(std::abs(ff2(2, j, 0)), 1 / kR, 1e-6);
    }
    thrown("There_must_be_two_rows_in_parameter_data", "geom3real",
           [&] { g->faceFF2({0}, Array<double, 2>(3, 1), tangents, ff2); });
}

// The curvatures from the second fundamental form agree with Open CASCADE's local properties
// of the same sphere, and its normals with ours.
TEST(Geom3RealEval, CurvaturesAndNormalsAgreeWithOpenCascade) {
    auto g = sphere();
    // The same centre, axis and x direction give both spheres the same longitude and latitude, so
    // u and v can be passed on without conversion.
    Handle(Geom_SphericalSurface) occ =
        new Geom_SphericalSurface(gp_Ax3(gp_Pnt(kCentre.x, kCentre.y, kCentre.z), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), kR);
    std::mt19937 rng(7);
    // The margin of 0.05 keeps the points inside face 0, which covers a quarter turn in both
    // parameters, and away from the pole, where curvatures are not defined this way.
    std::uniform_real_distribution<double> ud(0.05, kHalf - 0.05), vd(0.05, kHalf - 0.05);
    std::vector<int> faces;
    std::vector<DVec2> uv;
    for (int i = 0; i < 20; ++i) {
        faces.push_back(0);
        uv.emplace_back(ud(rng), vd(rng));
    }
    const Array<double, 2> params = paramArray(uv);
    Array<double, 2> normals;
    g->evalNormal(faces, params, normals);
    Array<double, 3> D;
    g->faceDeriv(faces, params, 2, D);
    qnvec::Vector<DVec3> su, sv, suu, suv, svv;
    for (std::uint64_t j = 0; j < uv.size(); ++j) {
        su.push_back(col(D, j, 1));
        sv.push_back(col(D, j, 2));
        suu.push_back(col(D, j, 3));
        suv.push_back(col(D, j, 4));
        svv.push_back(col(D, j, 5));
    }
    Array<double, 3> I, II;
    // Curvatures are taken from the raw derivatives and not from faceFF2, so this path does not
    // depend on its treatment of singular points.
    evalFirstFundamentalForm(su, sv, I);
    evalSecondFundamentalForm(su, sv, suu, suv, svv, II);
    qnvec::Vector<std::pair<double, double>> k;
    qnvec::Vector<Array<double, 2>> dirs;
    evalPrincipalCurvatures(I, II, false, k, dirs);
    for (std::size_t j = 0; j < uv.size(); ++j) {
        GeomLProp_SLProps props(occ, uv[j].x, uv[j].y, 2, 1e-9);
        ASSERT_TRUE(props.IsNormalDefined() && props.IsCurvatureDefined());
        const gp_Dir& on = props.Normal();
        // The two libraries may orient the normal differently; s turns the reference to our side,
        // so the direction is checked but not the sign.
        const double s = DVec3(on.X(), on.Y(), on.Z()) * col(normals, j) > 0 ? 1 : -1;
        expectNear(col(normals, j), DVec3(on.X(), on.Y(), on.Z()) * s, 1e-9);
        // On a sphere both principal curvatures have magnitude 0.5, so it does not matter in which
        // order the pair comes.
        EXPECT_NEAR(k[j].first, std::abs(props.MaxCurvature()), 1e-9);
        EXPECT_NEAR(k[j].second, std::abs(props.MinCurvature()), 1e-9);
    }
}

// --- Singular points and faces ---

TEST(Geom3RealSingular, PolesAreSingularSidesAndFacesWithPolesAreSingular) {
    auto g = sphere();
    EXPECT_TRUE(g->isSingularFac(Param2d{0.3, kHalf, 0}));
    EXPECT_FALSE(g->isSingularFac(Param2d{0.3, 0.2, 0}));
    EXPECT_EQ(g->singularParamFac(Param2d{0.3, kHalf, 0}), qngeom::SingularVMax);
    EXPECT_EQ(g->singularParamFac(Param2d{0.3, -kHalf, 5}), qngeom::SingularVMin);
    EXPECT_EQ(g->singularParamFac(Param2d{0.3, 0.2, 5}), qngeom::NotSingular);
    qnvec::TvBoolVector bits;
    g->getSingularFaces(bits);
    ASSERT_EQ(bits.size(), 8u);
    // Each of the eight faces touches one pole, so each is singular.
    for (std::size_t f = 0; f < 8; ++f) EXPECT_TRUE(bits(f));
    auto block = part(cube());
    // The vector starts with the wrong size and set bits: getSingularFaces has to resize it to 6
    // and clear what was there.
    qnvec::TvBoolVector none(3, true);
    block->getSingularFaces(none);
    ASSERT_EQ(none.size(), 6u);
    for (std::size_t f = 0; f < 6; ++f) EXPECT_FALSE(none(f));
    EXPECT_FALSE(part(bareFace(1))->isSingularFac(0));
    thrown("Face_index_not_valid", "geom3real", [&] { g->isSingularFac(Param2d{0, 0, 8}); });
}

TEST(Geom3RealSingular, NeighbourParamsOfEachSide) {
    auto g = sphere();
    const GeomSurf& s = *g->getFacMfd(0);
    const double n0 = s.getMeshResPoints(0), n1 = s.getMeshResPoints(1);
    const double u = 1.0;
    // Marker values: for NotSingular the method must leave both results unwritten.
    DVec2 lo(7, 7), hi(8, 8);
    Geom3Real::singularNeighbourParams(s, u, 0.3, qngeom::NotSingular, lo, hi);
    EXPECT_EQ(lo.x, 7);
    EXPECT_EQ(hi.y, 8);
    // u is periodic: half a period on both sides; v runs over [-pi/2, pi/2].
    const double down = u - kPi / n0, up = u + kPi / n0;
    Geom3Real::singularNeighbourParams(s, u, kHalf, qngeom::SingularVMax, lo, hi);
    EXPECT_NEAR(lo.x, down, 1e-15);
    EXPECT_NEAR(hi.x, up, 1e-15);
    EXPECT_NEAR(lo.y, kHalf - kPi / n1, 1e-15);
    // On a v side the two neighbours share one v, moved inwards from the edge, and lie on either
    // side of u. Without the shift they would still be singular.
    EXPECT_EQ(lo.y, hi.y);
    Geom3Real::singularNeighbourParams(s, u, -kHalf, qngeom::SingularVMin, lo, hi);
    EXPECT_NEAR(lo.y, -kHalf + kPi / n1, 1e-15);
    EXPECT_EQ(lo.y, hi.y);
    EXPECT_NEAR(lo.x, down, 1e-15);
    Geom3Real::singularNeighbourParams(s, u, 0.0, qngeom::SingularUMin, lo, hi);
    EXPECT_NEAR(lo.x, up, 1e-15);
    // On a u side the roles swap: both neighbours share one u, moved inwards, and differ in v.
    // From UMin the shift goes up, from UMax down.
    EXPECT_EQ(lo.x, hi.x);
    EXPECT_LT(lo.y, hi.y);
    Geom3Real::singularNeighbourParams(s, u, 0.0, qngeom::SingularUMax, lo, hi);
    EXPECT_NEAR(lo.x, down, 1e-15);
    EXPECT_EQ(lo.x, hi.x);
    EXPECT_LT(lo.y, hi.y);
}

// --- Shape recognition ---

struct ShapeCase {
    const char* name;
    Part3Table table;
    int face;
    qngeom::FaceShape shape;  // the shape recognised for NoShape
};

// The table with every face's sense reversed (and its sides swapped).
Part3Table reversedFaces(Part3Table t) {
    for (auto& f : t.faces) {
        f.sense = -f.sense;
        std::swap(f.up, f.down);
        // The edge values turn their sign with the face. The value 2 is no direction and stays as
        // it is.
        for (auto& [e, value] : f.edges)
            if (value != 2) value = -value;
    }
    return t;
}

TEST(Geom3RealShape, EveryWantedShapeOnEveryFixtureInBothSenses) {
    using namespace qngeom;
    // The cylinder's side with its axis along v (the builder) and along u (a hand table).
    Part3Table alongU = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 2.0, 3.0, 2);
    // On this surface u is the height from 0 to 3 and v the angle from 0 to 2 pi, the reverse of
    // the builder's parameters. The face data below must be exchanged to match.
    auto turned = std::make_shared<qntavrel::TavrelCylinder>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0),
                                                             DVec3(0, 0, 1), 2.0, 0.0, 2 * kPi, 0.0, 3.0, false);
    for (auto& f : alongU.faces) {
        f.surface = turned;
        f.parBox = {0.0, 3.0, f.parBox[0], f.parBox[1]};
        for (auto& p : f.vertexParams) std::swap(p.u, p.v);
        // Exchanging u and v reverses the cross product of the derivatives, so the sense turns too
        // and the oriented normal stays the same.
        f.sense = -f.sense;
    }
    // A cylinder whose vertices lie off its surface.
    Part3Table off = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 2.0, 3.0, 2);
    // The vertices move to radius 3 while the surface keeps radius 2. The surface alone would pass
    // as a cylinder; the boundary points must make the recognition fail.
    for (auto& v : off.vertices) v.point = DVec3(v.point.x * 1.5, v.point.y * 1.5, v.point.z);
    const std::vector<ShapeCase> cases = {
        {"block face", cube(2), 1, PlaneShape},
        {"cylinder along v", qntavrel::makeCylinder(DVec3(1, 0, 0), DVec3(0, 1, 0), 2.0, 3.0, 2), 0, CylinderShape},
        {"cylinder along u", alongU, 1, CylinderShape},
        {"sphere patch", qntavrel::makeSphere(kCentre, kR, 2), 2, SphereShape},
        {"torus patch", torusPatch(), 0, NoShape},
        {"cylinder off its boundary", off, 0, NoShape},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Direction found[2] = {Forward, Forward};
        for (int reversed = 0; reversed < 2; ++reversed) {
            SCOPED_TRACE(reversed ? "reversed" : "as built");
            auto g = part(reversed ? reversedFaces(c.table) : c.table);
            for (int wanted = 0; wanted <= 3; ++wanted) {
                SCOPED_TRACE(wanted);
                // Preset to Reverse, so that a call without a match can be seen to set Forward
                // itself.
                Direction dir = Reverse;
                const auto data = g->getFaceShapeData(c.face, dir, static_cast<FaceShape>(wanted));
                // Asking for NoShape accepts whatever is recognised and returns an object even for
                // the torus, with the shape NoShape. Asking for a particular shape that does not
                // match returns null.
                const bool hit = wanted == c.shape || (wanted == NoShape && c.shape != NoShape);
                if (hit) {
                    ASSERT_TRUE(data);
                    EXPECT_EQ(data->getShape(), c.shape);
                    if (wanted == c.shape) found[reversed] = dir;
                } else if (wanted == NoShape) {
                    ASSERT_TRUE(data);
                    EXPECT_EQ(data->getShape(), NoShape);
                } else {
                    EXPECT_FALSE(data);
                }
                if (!hit) {
                    EXPECT_EQ(dir, Forward);
                }
            }
        }
        // Reversing the face flips the direction of a curved shape; a plane flips its normal.
        if (c.shape == CylinderShape || c.shape == SphereShape) {
            // The direction tells on which side of the curved surface the normal points, so two
            // opposite senses must give opposite values.
            EXPECT_EQ(found[1], -found[0]);
        } else if (c.shape == PlaneShape) {
            EXPECT_EQ(found[1], found[0]);
        }
    }
    const std::vector<std::shared_ptr<Tavrel3Part>> parts = {part(cases[0].table), part(cases[1].table),
                                                              part(cases[2].table), part(cases[3].table)};
    qngeom::Direction dir;
    auto cyl = std::dynamic_pointer_cast<CylinderData>(parts[1]->getFaceShapeData(0, dir, NoShape));
    ASSERT_TRUE(cyl);
    EXPECT_NEAR(cyl->radius, 2.0, 1e-9);
    expectNear(cyl->axis, DVec3(0, 1, 0), 1e-12);
    // The axis runs along y through (1, 0, 0). The stored point may lie anywhere on it, so just x
    // and z are compared.
    EXPECT_NEAR(cyl->point.x, 1.0, 1e-9);
    EXPECT_NEAR(cyl->point.z, 0.0, 1e-9);
    auto cylU = std::dynamic_pointer_cast<CylinderData>(parts[2]->getFaceShapeData(1, dir, CylinderShape));
    ASSERT_TRUE(cylU);
    EXPECT_NEAR(cylU->radius, 2.0, 1e-9);
    // The sign of the axis is left open for the table with the exchanged parameters; it has to be
    // parallel to z.
    EXPECT_NEAR(std::abs(cylU->axis.z), 1.0, 1e-12);
    auto sph = std::dynamic_pointer_cast<SphereData>(parts[3]->getFaceShapeData(2, dir, SphereShape));
    ASSERT_TRUE(sph);
    expectNear(sph->center, kCentre, 1e-9);
    EXPECT_NEAR(sph->radius, kR, 1e-9);
    EXPECT_TRUE(parts[1]->isCylindrical(0));
    EXPECT_FALSE(parts[1]->isSpherical(0));
    EXPECT_TRUE(parts[3]->isSpherical(2));
    EXPECT_FALSE(parts[3]->isCylindrical(2));
    EXPECT_FALSE(parts[0]->isCylindrical(1));
}

TEST(Geom3RealShape, ThePlaneIsTheBoxMiddleAndReversingFlipsNormalAndDirection) {
    using namespace qngeom;
    Part3Table t = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 2.0, 3.0, 2);
    Part3Table r = t;
    // Just the sense is turned here, without exchanging the sides, which shows that the direction
    // follows the sense alone.
    for (auto& f : r.faces) f.sense = -f.sense;
    Direction d1, d2;
    auto a = std::dynamic_pointer_cast<CylinderData>(part(t)->getFaceShapeData(0, d1, CylinderShape));
    auto b = std::dynamic_pointer_cast<CylinderData>(part(r)->getFaceShapeData(0, d2, CylinderShape));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(d1, -d2);
    Part3Table block = cube(2);
    auto g = part(block);
    for (auto& f : block.faces) f.sense = -f.sense;
    auto gr = part(block);
    for (int f = 0; f < 6; ++f) {
        Direction dir;
        auto p = std::dynamic_pointer_cast<PlaneData>(g->getFaceShapeData(f, dir, NoShape));
        auto q = std::dynamic_pointer_cast<PlaneData>(gr->getFaceShapeData(f, dir, PlaneShape));
        ASSERT_TRUE(p && q);
        EXPECT_EQ(dir, Forward);
        DVec3 outward;
        outward[f / 2] = f % 2 ? 1 : -1;
        expectNear(p->normal, outward, 1e-12);
        expectNear(q->normal, -outward, 1e-12);
        // The point is the middle of the face's parameter box: for face 3 it is (0.5, 1, 0.5). It
        // is the same for both senses.
        DVec3 middle(0.5, 0.5, 0.5);
        middle[f / 2] = f % 2;
        expectNear(p->point, middle, 1e-12);
    }
    // A face without boundary points passes the boundary test.
    EXPECT_TRUE(CylinderData(DVec3(), 1.0, DVec3(0, 0, 1)).checkPoints({}, 0.0));
    // Points are judged by their distance from the axis, so the height 5 of the first does not
    // count. The second lies at 1.1 and is refused at 0.1.
    EXPECT_FALSE(CylinderData(DVec3(), 1.0, DVec3(0, 0, 1)).checkPoints({DVec3(1, 0, 5), DVec3(1.1, 0, 0)}, 0.1));
    EXPECT_TRUE(CylinderData(DVec3(), 1.0, DVec3(0, 0, 1)).checkPoints({DVec3(1, 0, 5), DVec3(0, -1, 9)}, 1e-9));
    // The tolerance is not a plain bound on the radial distance: the point is 0.2 off the sphere,
    // yet 0.5 refuses it and 0.7 accepts it. Its squares differ by 1.44 - 1 = 0.44, between 0.5^2
    // = 0.25 and 0.7^2 = 0.49.
    EXPECT_FALSE(SphereData(DVec3(), 1.0).checkPoints({DVec3(0, 0, 1), DVec3(0, 0, 1.2)}, 0.5));
    EXPECT_TRUE(SphereData(DVec3(), 1.0).checkPoints({DVec3(0, 0, 1), DVec3(0, 0, 1.2)}, 0.7));
    // A point 5 above the plane passes with tolerance 0, so for a plane this check does not
    // measure the distance. Do not rely on it to tell whether points lie in the plane.
    EXPECT_TRUE(PlaneData(DVec3(), DVec3(0, 0, 1)).checkPoints({DVec3(5, 5, 5)}, 0.0));
    std::shared_ptr<FaceShapeData> base = std::make_shared<SphereData>(DVec3(), 1.0);
    EXPECT_EQ(base->getShape(), SphereShape);
    EXPECT_EQ(FaceShapeData().getShape(), NoShape);
}

// --- Face checksums ---

TEST(Geom3RealChecksum, RenumberingKeepsAndMovingChangesOnlyTheFacesOfTheVertex) {
    const Part3Table t = cube();
    auto g = part(t);
    // Both lists are complete permutations of the 8 vertices and 12 edges. The checksum may depend
    // on the geometry and the order in the face, but not on the numbers.
    auto renum = part(renumbered(t, {3, 7, 0, 5, 1, 6, 2, 4}, {11, 0, 10, 1, 9, 2, 8, 3, 7, 4, 6, 5}));
    for (int f = 0; f < 6; ++f) EXPECT_EQ(g->calculateFaceChecksum(f), renum->calculateFaceChecksum(f)) << f;
    Part3Table moved = t;
    // Vertex 7 is the corner (1, 1, 1) and moves up by 0.25. Its edges keep their curves, so the
    // change has to enter through the vertex's coordinates.
    moved.vertices[7].point = DVec3(1.0, 1.0, 1.25);
    auto m = part(moved);
    for (int f = 0; f < 6; ++f) {
        const bool touches = f % 2 == 1;  // the faces at the high side of an axis hold vertex 7
        EXPECT_EQ(g->calculateFaceChecksum(f) != m->calculateFaceChecksum(f), touches) << f;
    }
}

TEST(Geom3RealChecksum, BareFaceSenseAndEdgesWithoutCurves) {
    for (int sense : {1, -1}) {
        auto g = part(bareFace(sense));
        const std::uint64_t s = g->getFacMfd(0)->calculateCheckSum();
        // Without edges and vertices just the surface's checksum and the sense enter, and the two
        // multiplications still take place. The arithmetic is unsigned with 64 bits, so an
        // overflow wraps.
        EXPECT_EQ(g->calculateFaceChecksum(0), (s + (sense == 1 ? 1982u : 673u)) * 23 * 23);
    }
    Part3Table poly = cube(2);
    poly.edges[0].points = {poly.vertices[static_cast<std::size_t>(poly.edges[0].start)].point,
                            poly.vertices[static_cast<std::size_t>(poly.edges[0].end)].point};
    // Edge 0 keeps its two end points as a polyline but has no curve left, which
    // calculateFaceChecksum does not support.
    poly.edges[0].curve.reset();
    auto g = part(poly);
    int thrownCount = 0;
    for (int f = 0; f < 6; ++f) {
        try {
            g->calculateFaceChecksum(f);
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Unsupported_operation_on_this_type_of_object")) << e.toString();
            ++thrownCount;
        }
    }
    // An edge of the block borders two faces. Those two must throw and the other four must still
    // get a checksum.
    EXPECT_EQ(thrownCount, 2);
}

// --- Work planes ---

TEST(Geom3RealWorkPlane, FaceWorkPlanesByModeAndTheirRefusals) {
    auto block = part(cube());
    for (bool flag : {true, false}) {
        const Array<double, 2> w = block->faceParallelWorkPlane(1, "boxcorner", flag);
        // The three columns are points, not vectors: the origin and one point along each axis. The
        // axes come from subtracting the first column.
        const DVec3 o = col(w, 0), a = col(w, 1) - o, b = col(w, 2) - o;
        expectNear(o, DVec3(1, 0, 0), 1e-12);
        EXPECT_NEAR(a.norm(), 1.0, 1e-12);
        EXPECT_NEAR(a * b, 0.0, 1e-12);
        // Both choices describe the same oriented plane.
        expectNear(cross(a, b), DVec3(1, 0, 0), 1e-12);
        Array<double, 2> c;
        // getFaceWorkPlane counts faces from 1 while faceParallelWorkPlane counts from 0, so {2}
        // is the face x = 1 that the lines above use as face 1.
        block->getFaceWorkPlane({2}, "facecenter", flag, c);
        expectNear(col(c, 0), DVec3(1, 0.5, 0.5), 1e-12);
    }
    Array<double, 2> out;
    thrown("Face_index_not_valid", "geom3real", [&] { block->faceParallelWorkPlane(-1, "boxcorner", true); });
    // With numbering from 1 the block has faces 1 to 6, so both 0 and 7 are outside. An empty list
    // is refused with the same message.
    for (const std::vector<int>& faces : std::vector<std::vector<int>>{{}, {0}, {7}})
        thrown("Face_index_not_valid", "geom3real", [&] { block->getFaceWorkPlane(faces, "boxcorner", true, out); });
    // The mode must match exactly, including lower case; there is no default for an empty one.
    for (const char* mode : {"", "center", "BOXCORNER"})
        thrown("Internal_geometry_error", "geom3real", [&] { block->getFaceWorkPlane({1}, mode, true, out); });
    auto cyl = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
    thrown("You_must_specify_a_planar_face", "geom3real", [&] { cyl->faceParallelWorkPlane(0, "boxcorner", true); });
    // A corner where the parametrisation collapses (the south pole) still gives two axes.
    auto g = sphere();
    // Number 5 counted from 1 is face 4, the first of the southern faces, whose box corner is the
    // pole.
    g->getFaceWorkPlane({5}, "boxcorner", true, out);
    const DVec3 o = col(out, 0), a = col(out, 1) - o, b = col(out, 2) - o;
    expectNear(o, kCentre - DVec3(0, 0, kR), 1e-12);
    EXPECT_NEAR(a.norm(), 1.0, 1e-9);
    EXPECT_NEAR(b.norm(), 1.0, 1e-9);
    // The axes need not be perpendicular at a collapsed corner, but the cross product shows that
    // they are far from parallel.
    EXPECT_GT(cross(a, b).norm(), 0.5);
}

TEST(Geom3RealWorkPlane, EdgePlanesOfCircularAndStraightEdges) {
    auto cyl = part(qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(0, 0, 1), 2.0, 5.0));
    // Edge 0 is the lower half circle from vertex 0 to 1, edge 4 a straight side line.
    const Array<double, 2> w = cyl->planarEdgeWorkPlane(0, true);
    // Row 2 holds the z coordinates of the three points; all equal to 3 means that the plane is
    // that of the lower circle.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w(2, k), 3.0, 1e-9);
    // The origin is the start vertex of the edge: centre (1, 2, 3) plus the radius 2 along y.
    expectNear(col(w, 0), DVec3(1, 4, 3), 1e-12);
    thrown("You_must_specify_a_planar_curved_edge", "geom3real", [&] { cyl->planarEdgeWorkPlane(4, true); });
    thrown("Edge_index_not_valid", "geom3real", [&] { cyl->planarEdgeWorkPlane(6, true); });
    Array<double, 2> c(3, 3);
    // Filled beforehand to show that a false return leaves the caller's array untouched. A
    // straight edge is no exception here, unlike in planarEdgeWorkPlane.
    c.fill(42.0);
    EXPECT_FALSE(cyl->getWorkPlaneFromCircularEdge(4, c, true));
    for (std::uint64_t i = 0; i < 9; ++i) EXPECT_EQ(c.data()[i], 42.0);
    for (bool flag : {true, false}) {
        ASSERT_TRUE(cyl->getWorkPlaneFromCircularEdge(2, c, flag));
        // The upper circle lies at z = 3 + 5 = 8 and the origin is its centre, not a vertex.
        expectNear(col(c, 0), DVec3(1, 2, 8), 1e-9);
        // The flag picks one end of the half circle for the first axis: y = 2 + 2 or y = 2 - 2.
        expectNear(col(c, 1), flag ? DVec3(1, 4, 8) : DVec3(1, 0, 8), 1e-9);
        // The third point lies one unit above or below the circle, so this plane stands upright on
        // the circle's plane instead of containing it.
        EXPECT_NEAR(std::abs(col(c, 2).z - 8.0), 1.0, 1e-9);
    }
}

TEST(Geom3RealWorkPlane, EdgeFacePlanesAtZeroAndRightAngles) {
    auto block = part(cube());
    // The random seed is global state, so it is saved here and put back after the loop that
    // changes it.
    const unsigned seed = geomGetRandSeed();
    // Edge 0 runs from vertex 0 to 1 along x; face 2 (y = 0) and face 4 (z = 0) hold it.
    Geom3::EdgAdjFac adjacent;
    block->getEdgAdjFac(0, adjacent);
    int yFace = -1;
    for (const auto& [f, value] : adjacent)
        if (f == 2) yFace = f;
    ASSERT_EQ(yFace, 2);
    // Here the face is counted from 0 again. The first axis follows the edge and the second lies
    // in the face at angle 0.
    const Array<double, 2> flat = block->edgeFaceWorkPlane(0, 2, 0.0, true);
    expectNear(col(flat, 0), DVec3(0, 0, 0), 1e-12);
    expectNear(col(flat, 1), DVec3(1, 0, 0), 1e-12);
    // Tangent to the face, pointing into it.
    expectNear(col(flat, 2), DVec3(0, 0, 1), 1e-9);
    // An angle of pi/2 turns the second axis out of the face y = 0, so its z part vanishes; to
    // which side it turns is left open.
    const Array<double, 2> up = block->edgeFaceWorkPlane(0, 2, kHalf, true);
    EXPECT_NEAR(std::abs(col(up, 2).y), 1.0, 1e-9);
    EXPECT_NEAR(col(up, 2).z, 0.0, 1e-9);
    const Array<double, 2> back = block->edgeFaceWorkPlane(0, 2, 0.0, false);
    // With the flag false the plane starts at the other end of the edge, vertex 1, but the second
    // axis still points into the face.
    expectNear(col(back, 0), DVec3(1, 0, 0), 1e-12);
    expectNear(col(back, 2), DVec3(1, 0, 1), 1e-9);
    const Array<double, 2> again = block->edgeFaceWorkPlane(0, 2, 0.3, true);
    for (int i = 0; i < 5; ++i) {
        // The result must not depend on the seed, and the call must leave the seed as it found it.
        // The nine numbers are compared for equality, without a tolerance.
        geomSRand(1234u + static_cast<unsigned>(i));
        const Array<double, 2> same = block->edgeFaceWorkPlane(0, 2, 0.3, true);
        for (std::uint64_t k = 0; k < 9; ++k) EXPECT_EQ(same.data()[k], again.data()[k]);
        EXPECT_EQ(geomGetRandSeed(), 1234u + static_cast<unsigned>(i));
    }
    geomSRand(seed);
    // Face 1 is a valid face at x = 1, but edge 0 does not bound it, which is a different refusal
    // from a bad number.
    thrown("Face_not_adjacent_to_edge", "geom3real", [&] { block->edgeFaceWorkPlane(0, 1, 0.0, true); });
    thrown("Edge_index_not_valid", "geom3real", [&] { block->edgeFaceWorkPlane(12, 1, 0.0, true); });
    thrown("Face_index_not_valid", "geom3real", [&] { block->edgeFaceWorkPlane(0, -1, 0.0, true); });
    auto cyl = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
    thrown("Edge_not_straight", "geom3real", [&] { cyl->edgeFaceWorkPlane(0, 0, 0.0, true); });
}

// --- Projections ---

// A plane that records every point it is asked to project, in order.
class RecordingPlane : public qntavrel::TavrelPlane {
public:
    using TavrelPlane::TavrelPlane;
    // The hook is const, hence the mutable vectors. Each point adds its x to seen and each call
    // adds one entry to starts, so the size of starts counts the calls.
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, DVec2* uv, double* dist) const override {
        for (int i = 0; i < d.numPoints; ++i) seen.push_back(d.points[i].x);
        // Mode 1 means that a start guess comes with the call; otherwise a NaN is stored, which
        // keeps the two lists of a test in step.
        starts.push_back(d.mode == 1 ? d.startGuesses->x : std::nan(""));
        TavrelPlane::surfProjectImpl(d, uv, dist);
    }
    mutable std::vector<double> seen;
    mutable std::vector<double> starts;
};

// Hands the plane back through the argument, so that the test can read what the part's own surface
// recorded. The box of 20 x 20 holds the points used in the tests.
std::shared_ptr<Tavrel3Part> recordingPart(std::shared_ptr<RecordingPlane>& plane) {
    Part3Table t = bareFace(1);
    plane = std::make_shared<RecordingPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -10, 10, -10, 10);
    t.faces[0].surface = plane;
    t.faces[0].parBox = {-10, 10, -10, 10};
    return part(t);
}

TEST(Geom3RealProject, EdgeNodesFollowTheirStartRules) {
    std::shared_ptr<RecordingPlane> plane;
    auto g = recordingPart(plane);
    std::vector<DVec3> pts;
    // Each node has its index as x, so the recorded x values show directly in which order the
    // nodes were projected.
    for (int i = 0; i < 5; ++i) pts.emplace_back(i, 0.5 * i, 0.25);
    struct Case {
        bool startSingular, endSingular;
        std::vector<double> order;
        std::vector<double> starts;
    };
    const double none = std::nan("");
    // The march begins at a regular end with that end's guess, -7 or 9. With both ends singular it
    // begins at the middle node 5 / 2 = 2 without a guess, then runs 1, 0 and 3, 4, both from the
    // result of node 2.
    const std::vector<Case> cases = {
        {false, false, {0, 1, 2, 3, 4}, {-7}},
        {false, true, {0, 1, 2, 3, 4}, {-7}},
        {true, false, {4, 3, 2, 1, 0}, {9}},
        {true, true, {2, 1, 0, 3, 4}, {none, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startSingular << c.endSingular);
        plane->seen.clear();
        plane->starts.clear();
        std::vector<DVec2> out;
        g->edgProjectFac(0, pts, c.startSingular, c.endSingular, DVec2(-7, 0), DVec2(9, 0), out);
        ASSERT_EQ(out.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(out[static_cast<std::size_t>(i)].x, i, 1e-9);
            EXPECT_NEAR(out[static_cast<std::size_t>(i)].y, 0.5 * i, 1e-9);
        }
        EXPECT_EQ(plane->seen, c.order);
        ASSERT_EQ(plane->starts.size(), c.starts.size());
        for (std::size_t k = 0; k < c.starts.size(); ++k) {
            // A NaN equals nothing, not even itself, so a missing guess has to be tested apart.
            if (std::isnan(c.starts[k]))
                EXPECT_TRUE(std::isnan(plane->starts[k]));
            else
                EXPECT_NEAR(plane->starts[k], c.starts[k], 1e-9);
        }
    }
    // Both ends singular and a single node: projected alone without start guess.
    plane->seen.clear();
    plane->starts.clear();
    std::vector<DVec2> one;
    g->edgProjectFac(0, {DVec3(3, 4, 1)}, true, true, DVec2(-7, 0), DVec2(9, 0), one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].x, 3, 1e-9);
    EXPECT_NEAR(one[0].y, 4, 1e-9);
    ASSERT_EQ(plane->starts.size(), 1u);
    EXPECT_TRUE(std::isnan(plane->starts[0]));
    // The vector holds three old entries, which an empty input must clear.
    std::vector<DVec2> empty(3);
    g->edgProjectFac(0, {}, true, true, DVec2(), DVec2(), empty);
    EXPECT_TRUE(empty.empty());
    std::vector<Param2d> pars;
    // This overload takes no singularity flags or guesses and also writes the face number into
    // each result.
    g->edgProjectFac(0, pts, pars);
    ASSERT_EQ(pars.size(), 5u);
    EXPECT_EQ(pars[3].face, 0);
    EXPECT_NEAR(pars[3].u, 3, 1e-9);
    Param2d p;
    // The return value is the distance: the point is 4 above the plane z = 0. The guess (1, 1)
    // just starts the search.
    EXPECT_NEAR(g->pointProjectFac(0, Param2d{1, 1, 0}, DVec3(2, 3, 4), p), 4.0, 1e-9);
    EXPECT_NEAR(p.u, 2, 1e-9);
    EXPECT_EQ(p.face, 0);
}

TEST(Geom3RealProject, ProjectionsOnTheSphereAgreeWithOpenCascade) {
    auto g = sphere();
    Handle(Geom_SphericalSurface) occ =
        new Geom_SphericalSurface(gp_Ax3(gp_Pnt(kCentre.x, kCentre.y, kCentre.z), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), kR);
    GeomAPI_ProjectPointOnSurf projector;
    projector.Init(occ, 0, 2 * kPi, -kHalf, kHalf);
    std::vector<DVec3> pts;
    for (int i = 0; i < 12; ++i) {
        const double t = 0.1 + 0.1 * i;
        // The points lie up to 0.01 off the sphere, so there is something to project. With u from
        // 0.3 to 1.4 and v from 0.11 to 0.22 they stay inside face 0.
        pts.push_back(spherePoint(0.2 + t, 0.1 + 0.1 * t) * 1.0 + DVec3(0.01 * std::sin(i), 0, 0.01 * std::cos(i)));
    }
    std::vector<Param2d> pars;
    g->edgProjectFac(0, pts, pars);
    for (std::size_t j = 0; j < pts.size(); ++j) {
        projector.Perform(gp_Pnt(pts[j].x, pts[j].y, pts[j].z));
        ASSERT_GT(projector.NbPoints(), 0);
        const gp_Pnt q = projector.NearestPoint();
        DVec3 ours;
        g->evalCoordFac(pars[j], ours);
        // Points in space are compared and not parameters, so the two libraries need not return
        // the same u and v.
        expectNear(ours, DVec3(q.X(), q.Y(), q.Z()), 1e-8);
    }
}

TEST(Geom3RealProject, GraphsAreLiftedFromTheirAnchors) {
    std::shared_ptr<RecordingPlane> plane;
    auto g = recordingPart(plane);
    // A chain 0-1-2-3 and a branch 1-4; point 0 is already on the face.
    std::vector<DVec3> pts = {DVec3(0, 0, 1), DVec3(1, 0, 1), DVec3(2, 0, 1), DVec3(3, 0, 1), DVec3(1, 1, 1)};
    std::vector<qnvec::SmallSet<int, 8>> graph(5);
    // Both directions are entered, so the walk can follow a link from either end.
    auto link = [&](int a, int b) {
        graph[static_cast<std::size_t>(a)].insert(b);
        graph[static_cast<std::size_t>(b)].insert(a);
    };
    link(0, 1);
    link(1, 2);
    link(2, 3);
    link(1, 4);
    // The parameters given at the start are the anchors: here just point 0 has one, and the rest
    // of the list is to be filled in.
    std::vector<Param2d> pars = {Param2d{0.25, 0.5, 0}};
    std::vector<DVec3> out;
    g->graphProjectFac(0, pts, graph, pars, out);
    ASSERT_EQ(pars.size(), 5u);
    // Projecting point 0 would give u = 0, so the value 0.25 shows that the anchor was left alone.
    // Its output point also stays at z = 1 instead of dropping to the plane.
    EXPECT_EQ(pars[0].u, 0.25);
    expectNear(out[0], pts[0], 0);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(pars[i].face, 0);
        EXPECT_NEAR(pars[i].u, pts[i].x, 1e-9);
        expectNear(out[i], DVec3(pts[i].x, pts[i].y, 0), 1e-9);
    }
    // The path 1, 2, 3 from the anchor 0, then 4 from path point 1.
    EXPECT_EQ(plane->seen, (std::vector<double>{1, 2, 3, 1}));
    ASSERT_EQ(plane->starts.size(), 2u);
    // Two paths mean two calls: the first starts from the anchor's u, the second from the u found
    // for point 1, where the branch leaves.
    EXPECT_EQ(plane->starts[0], 0.25);
    EXPECT_NEAR(plane->starts[1], 1.0, 1e-9);
    // A neighbour outside the points is refused before anything is projected.
    graph[2].insert(5);
    std::vector<Param2d> untouched = {Param2d{0.25, 0.5, 0}};
    plane->seen.clear();
    thrown("Internal_geometry_error", "geom3real", [&] { g->graphProjectFac(0, pts, graph, untouched, out); });
    EXPECT_EQ(untouched.size(), 1u);
    EXPECT_TRUE(plane->seen.empty());
    // A graph of 4 entries for 5 points is refused as well; the sizes have to agree.
    thrown("Internal_geometry_error", "geom3real",
           [&] { g->graphProjectFac(0, pts, std::vector<qnvec::SmallSet<int, 8>>(4), untouched, out); });
}

TEST(Geom3RealProject, EdgeProjectionByCurveAndPolyline) {
    auto cyl = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 2.0, 5.0));
    std::vector<double> t, dist;
    // Edge 0 is a half circle of radius 2 in z = 0. The first point is 1 outside it and the second
    // 1 above its end (-2, 0, 0).
    cyl->edgeProject(0, {DVec3(0, 3, 0), DVec3(-2, 0, 1)}, t, dist);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(dist[0], 1.0, 1e-9);
    EXPECT_NEAR(dist[1], 1.0, 1e-9);
    DVec3 p;
    // The parameter is checked by evaluating the curve there, so the test does not depend on how
    // the curve is parametrised.
    cyl->getEdgeCurve(0)->curveEval0(t[0], p);
    expectNear(p, DVec3(0, 2, 0), 1e-9);
    Part3Table poly = cube(2);
    poly.edges[0].points = {DVec3(0, 0, 0), DVec3(1, 0, 0)};
    poly.edges[0].curve.reset();
    auto g = part(poly);
    g->edgeProject(0, {DVec3(0.25, 1, 0)}, t, dist);
    // Without a curve the parameter comes from the polyline. On this one segment of length 1 the
    // foot (0.25, 0, 0) has the parameter 0.25.
    EXPECT_NEAR(t[0], 0.25, 1e-9);
    EXPECT_NEAR(dist[0], 1.0, 1e-9);
    // The edge number is checked even though there are no points to project.
    const auto e = thrown("Edge_index_not_valid", "geom3real", [&] { g->edgeProject(-1, {}, t, dist); });
    EXPECT_EQ(param(e, "Edge"), "-1");
}

// --- Cones, polar discs, tori and helices ---

// Principal curvature magnitudes at regular points from faceFF2's tangents and coefficients.
qnvec::Vector<std::pair<double, double>> curvaturesFromFF2(const Array<double, 3>& tangents, const Array<double, 3>& ff2) {
    qnvec::Vector<DVec3> su, sv;
    const std::uint64_t n = ff2.extent(1);
    for (std::uint64_t j = 0; j < n; ++j) {
        su.push_back(col(tangents, j, 0));
        sv.push_back(col(tangents, j, 1));
    }
    // The three rows of ff2 are spread into symmetric 2 x 2 matrices, one per point. Tangents and
    // coefficients must come from the same call, because the curvatures depend on their common
    // scale.
    Array<double, 3> I, II(2, 2, static_cast<std::int64_t>(n));
    evalFirstFundamentalForm(su, sv, I);
    for (std::uint64_t j = 0; j < n; ++j) {
        II(0, 0, j) = ff2(0, j, 0);
        II(0, 1, j) = II(1, 0, j) = ff2(1, j, 0);
        II(1, 1, j) = ff2(2, j, 0);
    }
    qnvec::Vector<std::pair<double, double>> k;
    qnvec::Vector<Array<double, 2>> dirs;
    evalPrincipalCurvatures(I, II, false, k, dirs);
    return k;
}

TEST(Geom3RealCurved, ConeApexNormalsFollowTheGeneratorThroughTheVertex) {
    auto g = part(unitCone());
    // The apex is vertex 2 at (pi/2, 0) on face 0 and (3 pi/2, 0) on face 1. On a cone the normal
    // is constant along a generator: (radial + z) / sqrt 2 for this unit cone.
    auto closedForm = [&](int face, double u) {
        // Any point of the generator away from the apex will do; v = 0.7 is taken because at the
        // apex x and y are 0 and the radial direction could not be normalised.
        DVec3 p;
        g->faceEval0(face, u, 0.7, p);
        DVec3 radial(p.x, p.y, 0);
        radial.normalize();
        return (radial + DVec3(0, 0, 1)) * (1 / std::sqrt(2.0));
    };
    DVec3 n;
    g->getFacNormalInVtx(0, 2, n);
    expectNear(n, closedForm(0, kPi / 2), 1e-6);
    g->getFacNormalInVtx(1, 2, n);
    expectNear(n, closedForm(1, 3 * kPi / 2), 1e-6);
    const std::vector<int> faces = {0, 0, 0, 1};
    Array<double, 2> normals;
    // The first three points form a run on face 0 with the apex at both ends and a regular point
    // between them; the last is a single apex point on face 1. Each u must give the normal of its
    // own generator.
    g->evalNormal(faces, paramArray({{0.4, 0.0}, {0.4, 0.5}, {2.5, 0.0}, {4.0, 0.0}}), normals);
    expectNear(col(normals, 0), closedForm(0, 0.4), 1e-6);
    expectNear(col(normals, 1), closedForm(0, 0.4), 1e-12);
    expectNear(col(normals, 2), closedForm(0, 2.5), 1e-6);
    expectNear(col(normals, 3), closedForm(1, 4.0), 1e-6);
    EXPECT_TRUE(g->isSingularFac(0));
    EXPECT_EQ(g->singularParamFac(Param2d{1.0, 0.0, 0}), qngeom::SingularVMin);
    // The base disc's normal points down, away from the cone.
    g->getFacNormalInVtx(2, 0, n);
    expectNear(n, DVec3(0, 0, -1), 1e-12);
}

TEST(Geom3RealCurved, ConeAndTorusAgreeWithOpenCascadeAtRandomRegularPoints) {
    auto cone = part(unitCone());
    auto torus = part(torusPatch());
    // Radius 1 at z = 0 and a half angle of -45 degrees let the radius shrink upwards, so the apex
    // lies at z = 1 as on our cone.
    Handle(Geom_ConicalSurface) occCone =
        new Geom_ConicalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), -M_PI / 4, 1.0);
    Handle(Geom_ToroidalSurface) occTorus = new Geom_ToroidalSurface(
        gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), c_torusMajor, c_torusMinor);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> r01(0.05, 0.95);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which ? "torus" : "cone");
        const auto& g = which ? torus : cone;
        Handle(Geom_Surface) occ = which ? Handle(Geom_Surface)(occTorus) : Handle(Geom_Surface)(occCone);
        Array<double, 2> box;
        // Column 0 of the box is the range of u and column 1 that of v, each with the minimum in
        // row 0. The factor from 0.05 to 0.95 keeps the points off the sides and so off the apex.
        g->getFacParBox(box, 0);
        std::vector<DVec2> uv;
        for (int i = 0; i < 25; ++i)
            uv.emplace_back(box(0, 0) + r01(rng) * (box(1, 0) - box(0, 0)), box(0, 1) + r01(rng) * (box(1, 1) - box(0, 1)));
        const std::vector<int> faces(uv.size(), 0);
        const Array<double, 2> params = paramArray(uv);
        Array<double, 2> normals;
        Array<double, 3> tangents, ff2;
        g->evalNormal(faces, params, normals);
        g->faceFF2(faces, params, tangents, ff2);
        const auto k = curvaturesFromFF2(tangents, ff2);
        GeomAPI_ProjectPointOnSurf projector;
        projector.Init(occ, -10, 10, -10, 10);
        for (std::size_t j = 0; j < uv.size(); ++j) {
            DVec3 p;
            g->evalCoordFac(Param2d{uv[j].x, uv[j].y, 0}, p);
            double ou = uv[j].x, ov = uv[j].y;
            // The two cones are parametrised differently, so the reference parameters are found by
            // projecting our point. The torus uses the same parameters in both.
            if (!which) {
                projector.Perform(gp_Pnt(p.x, p.y, p.z));
                ASSERT_GT(projector.NbPoints(), 0);
                // A distance near 0 proves that the reference is the same surface; otherwise
                // curvatures of a different point would be compared.
                ASSERT_LT(projector.LowerDistance(), 1e-9);
                projector.LowerDistanceParameters(ou, ov);
            }
            GeomLProp_SLProps props(occ, ou, ov, 2, 1e-9);
            ASSERT_TRUE(props.IsNormalDefined() && props.IsCurvatureDefined());
            const DVec3 on(props.Normal().X(), props.Normal().Y(), props.Normal().Z());
            const DVec3 ours = col(normals, j);
            expectNear(ours, on * (ours * on > 0 ? 1.0 : -1.0), 1e-9);
            const double a = std::abs(props.MaxCurvature()), b = std::abs(props.MinCurvature());
            // Larger is compared with larger and smaller with smaller, since the order of the pair
            // may differ. On the cone the smaller one is 0.
            EXPECT_NEAR(std::max(k[j].first, k[j].second), std::max(a, b), 1e-9);
            EXPECT_NEAR(std::min(k[j].first, k[j].second), std::min(a, b), 1e-9);
            if (which) {
                const double cv = std::cos(uv[j].y);
                // The torus also has a closed form: 1 / minor around the tube and cos v / (major +
                // minor cos v) around the axis. With major 3 and minor 1 this would be 1 and 1/4
                // at v = 0.
                EXPECT_NEAR(std::max(k[j].first, k[j].second), 1 / c_torusMinor, 1e-9);
                EXPECT_NEAR(std::min(k[j].first, k[j].second), std::abs(cv / (c_torusMajor + c_torusMinor * cv)), 1e-9);
            }
        }
    }
}

TEST(Geom3RealCurved, PolarDiscCentreAndSphereWithPoles) {
    auto disc = part(quarterPolarDisc());
    // The centre: normal +z from the neighbours, a zero second fundamental form.
    Array<double, 2> normals;
    Array<double, 3> tangents, ff2;
    disc->evalNormal({0, 0}, paramArray({{0.3, 0.0}, {0.3, 0.5}}), normals);
    expectNear(col(normals, 0), DVec3(0, 0, 1), 1e-6);
    expectNear(col(normals, 1), DVec3(0, 0, 1), 1e-12);
    disc->faceFF2({0}, paramArray({{0.3, 0.0}}), tangents, ff2);
    // The disc is flat, so its coefficients stay 0 at the centre too, where the u derivative
    // vanishes and the tangents have to be scaled.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ff2(c, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(col(tangents, 0, 0).norm(), 1.0, 1e-2);
    DVec3 n;
    disc->getFacNormalInVtx(0, 0, n);
    expectNear(n, DVec3(0, 0, 1), 1e-6);
    // The collapsed corner still gives two independent axes of a plane in z = 0.
    for (bool flag : {true, false}) {
        const Array<double, 2> w = disc->faceParallelWorkPlane(0, "boxcorner", flag);
        const DVec3 o = col(w, 0), a = col(w, 1) - o, b = col(w, 2) - o;
        expectNear(o, DVec3(0, 0, 0), 1e-12);
        EXPECT_NEAR(a.norm(), 1.0, 1e-9);
        EXPECT_NEAR(b.norm(), 1.0, 1e-9);
        // The u direction has no length at the centre, so the second axis cannot be taken from the
        // derivative there; it must still be clearly independent of the first.
        EXPECT_GT(cross(a, b).norm(), 0.5);
        EXPECT_NEAR(a.z, 0.0, 1e-12);
        EXPECT_NEAR(b.z, 0.0, 1e-12);
    }
    qngeom::Direction dir;
    auto plane = std::dynamic_pointer_cast<qngeom::PlaneData>(disc->getFaceShapeData(0, dir, qngeom::NoShape));
    ASSERT_TRUE(plane);
    expectNear(plane->normal, DVec3(0, 0, 1), 1e-12);

    auto ball = part(sphereWithPoles());
    // Both faces meet at both poles, vertex 0 in the north and vertex 1 in the south, and must
    // agree on the normals there.
    for (int f = 0; f < 2; ++f) {
        ball->getFacNormalInVtx(f, 0, n);
        expectNear(n, DVec3(0, 0, 1), 1e-6);
        ball->getFacNormalInVtx(f, 1, n);
        expectNear(n, DVec3(0, 0, -1), 1e-6);
    }
    ball->faceFF2({1, 1}, paramArray({{4.0, kHalf}, {4.0, -kHalf}}), tangents, ff2);
    for (std::uint64_t j = 0; j < 2; ++j) {
        // The sphere has radius 1, so the curvatures at the poles have magnitude 1; the sign is
        // left open as on the larger sphere.
        EXPECT_NEAR(std::abs(ff2(0, j, 0)), 1.0, 1e-6);
        EXPECT_NEAR(std::abs(ff2(2, j, 0)), 1.0, 1e-6);
        EXPECT_NEAR(ff2(1, j, 0), 0.0, 1e-6);
    }
    auto sph = std::dynamic_pointer_cast<qngeom::SphereData>(ball->getFaceShapeData(0, dir, qngeom::SphereShape));
    ASSERT_TRUE(sph);
    EXPECT_NEAR(sph->radius, 1.0, 1e-9);
}

TEST(Geom3RealCurved, TorusIsNoShapeAndTheHelixNoPlanarEdge) {
    auto torus = part(torusPatch());
    qngeom::Direction dir;
    // With NoShape as the wish the torus returns an object that says NoShape, and not null; the
    // particular shapes below return null.
    auto any = torus->getFaceShapeData(0, dir, qngeom::NoShape);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->getShape(), qngeom::NoShape);
    EXPECT_FALSE(torus->getFaceShapeData(0, dir, qngeom::SphereShape));
    EXPECT_FALSE(torus->getFaceShapeData(0, dir, qngeom::CylinderShape));
    EXPECT_FALSE(torus->isSpherical(0));
    auto helix = part(helixOnCylinder());
    // The helix lies in no plane, so one method throws while getWorkPlaneFromCircularEdge just
    // returns false for the same edge.
    thrown("You_must_specify_a_planar_curved_edge", "geom3real", [&] { helix->planarEdgeWorkPlane(2, true); });
    Array<double, 2> w(3, 3);
    EXPECT_FALSE(helix->getWorkPlaneFromCircularEdge(2, w, true));
    thrown("Edge_not_straight", "geom3real", [&] { helix->edgeFaceWorkPlane(2, 0, 0.0, true); });
    // The arc at the top: a plane through it.
    const Array<double, 2> top = helix->planarEdgeWorkPlane(4, true);
    // Row 2 is the height of the three points; 0.5 for each means that the plane is horizontal at
    // the arc's height.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(top(2, k), 0.5, 1e-9);
    // A straight side line on a curved face: tangent plane along it.
    const Array<double, 2> side = helix->edgeFaceWorkPlane(3, 1, 0.0, true);
    expectNear(col(side, 0), DVec3(1, 0, 0), 1e-12);
    // The second axis is tangent to the cylinder at (1, 0, 0), where the face runs in the y
    // direction. The offset is 0.5 long here, so this column must not be taken for a unit step.
    expectNear(col(side, 2) - col(side, 0), DVec3(0, 0.5, 0), 1e-6);
}

}  // namespace
