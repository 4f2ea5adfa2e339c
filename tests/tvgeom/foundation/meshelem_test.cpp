// Tests of the mesh element types: local tables, neighbour queries, common faces, text forms,
// the auxiliary values and the smallest eigenvalue against Eigen.
#include "meshelem.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <random>
#include <sstream>
#include <type_traits>

#include "geom3.h"
#include "kerneltestutil.h"

namespace {

using kerneltest::keyOf;
using qnvec::DVec2;
using qnvec::DVec3;

template <class... T> constexpr bool allPlain() {
    return ((std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>) && ...);
}
static_assert(allPlain<MeshEdg, MeshTri, MeshQuad, MeshTetCompact, MeshTet, MeshPyr, MeshPrism, MeshHex,
                       qngeom::Param2d, MeshPointV, MeshProjection, LocalMetric, SymMatrix3>());

// The face-parameter record of the 3-D geometries is the mesh's own: a mesh point passes where
// a geometry takes one, in a unit that sees both headers.
static_assert(std::is_same_v<decltype(&Geom3::evalCoordFac),
                             void (Geom3::*)(const qngeom::Param2d&, qnvec::DVec3&) const>);
static_assert(std::is_convertible_v<MeshPointV, qngeom::Param2d>);

template <class E> std::string text(const E& e) {
    std::ostringstream os;
    os << e;
    return os.str();
}

TEST(MeshElemTest, TrianglesAndQuadrilaterals) {
    MeshTri t(4, 7, 9);
    EXPECT_EQ(t.getNext(9), 4);
    EXPECT_EQ(t.getNext(4), 7);
    EXPECT_EQ(t.getPrev(4), 9);
    EXPECT_EQ(t.getPrev(7), 4);
    EXPECT_EQ(t.getOpposite(9, 4), 7);
    EXPECT_EQ(t.getOpposite(7, 9), 4);
    EXPECT_EQ(t.getIndex(9), 2);
    EXPECT_EQ(t.getIndex(5), 2);
    EXPECT_EQ(t.getIndex(7), 1);
    t.getNext(4) = 8;
    EXPECT_EQ(t[1], 8);
    t.setExtraWord(3);
    EXPECT_EQ(t, MeshTri(4, 8, 9));
    EXPECT_EQ(t.getExtraWord(), 3);
    EXPECT_EQ(text(t), "(4 8 9)");
    EXPECT_EQ(MeshTri()[2], 0);
    const MeshQuad q(1, 2, 3, 4);
    EXPECT_EQ(q.getOpposite(2), 4);
    EXPECT_EQ(q.getNext(4), 1);
    EXPECT_EQ(q.getPrev(1), 4);
    EXPECT_EQ(q.getNext(99), 1);
    EXPECT_EQ(text(q), "(1 2 3 4)");
    MeshEdg e(5, 6);
    EXPECT_EQ(e.getOpposite(5), 6);
    EXPECT_EQ(e.getOpposite(1), 5);
    EXPECT_FALSE(e.isRemoved());
    e.remove();
    EXPECT_TRUE(e.isRemoved());
    EXPECT_EQ(e[0], -1);
    EXPECT_EQ(MeshTri::triRot[3], 1);
}

TEST(MeshElemTest, GetIndexComparesInItsOwnOrder) {
    // Two equal vertices show which one is compared first.
    struct Case {
        const char* name;
        int got, expected;
    };
    const MeshPyr pyr(1, 2, 3, 4, 1);
    const MeshPrism prism(1, 2, 3, 4, 1, 1);
    const MeshHex hex(1, 2, 3, 4, 5, 6, 7, 1);
    const MeshTet tet(1, 2, 3, 4);
    const Case cases[] = {
        {"pyramid apex first", pyr.getIndex(1), 4},   {"pyramid otherwise 3", pyr.getIndex(9), 3},
        {"prism 5 first", prism.getIndex(1), 5},      {"prism otherwise 3", prism.getIndex(9), 3},
        {"hexahedron 7 first", hex.getIndex(1), 7},   {"hexahedron 5", hex.getIndex(6), 5},
        {"hexahedron otherwise 3", hex.getIndex(9), 3}, {"tetrahedron otherwise 3", tet.getIndex(9), 3},
        {"tetrahedron 2", tet.getIndex(3), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
    EXPECT_TRUE(hex.hasVertex(7));
    EXPECT_FALSE(prism.hasVertex(5));
}

TEST(MeshElemTest, TetrahedraShareFaces) {
    const MeshTet a(10, 11, 12, 13), b(10, 12, 11, 14), same(13, 12, 11, 10), apart(10, 20, 21, 22);
    EXPECT_TRUE(a.hasCommonFace(b));
    MeshTri face;
    a.getCommonFace(b, face);
    EXPECT_EQ(face, MeshTri(10, 12, 11));
    EXPECT_TRUE(a.hasCommonFace(same));
    EXPECT_EQ(keyOf([&] { a.getCommonFace(same, face); }), "Tavrel_assertion_failure@meshelem");
    EXPECT_FALSE(a.hasCommonFace(apart));
    EXPECT_EQ(a.getOpposite(MeshTri(11, 12, 13)), 10);
    EXPECT_EQ(a.getOpposite(MeshTri(10, 11, 12)), 13);
    EXPECT_EQ(a.getOpposite(MeshTri(10, 12, 13)), 11);
    EXPECT_EQ(a.getOpposite(MeshTri(10, 11, 13)), 12);
    const MeshTetCompact c(MeshTri(1, 2, 3), 4);
    MeshTet t(c);
    EXPECT_EQ(t[3], 4);
    t.setExtraWord(8);
    t = MeshTetCompact(5, 6, 7, 8);
    EXPECT_EQ(t[0], 5);
    EXPECT_EQ(t.getExtraWord(), 8);
    c.getCommonFace(MeshTetCompact(1, 3, 2, 9), face);
    EXPECT_EQ(face, MeshTri(1, 3, 2));
    EXPECT_EQ(text(t), "(5 6 7 8)");
    EXPECT_EQ(MeshTetTables::triSides[1][3], 1);
    EXPECT_EQ(MeshTet::edges[5][0], 2);
    EXPECT_EQ(MeshTet::edges[5][1], 3);
}

TEST(MeshElemTest, PyramidsPrismsAndHexahedra) {
    const MeshPyr pyr(MeshTri(0, 1, 2), MeshTri(0, 2, 3), 9);
    EXPECT_EQ(text(pyr), "(1 2 3 0 9)");
    MeshTri side;
    pyr.getTriangle(3, side);
    EXPECT_EQ(side, MeshTri(0, 1, 9));
    EXPECT_EQ(MeshPyr(MeshQuad(1, 2, 3, 4), 5)[4], 5);
    const MeshPrism prism(MeshTri(0, 1, 2), MeshTri(3, 4, 5));
    EXPECT_EQ(text(prism), "(0 1 2; 3 4 5)");
    const MeshPrism p10(10, 11, 12, 13, 14, 15);
    MeshQuad q;
    const int prismQuads[3][4] = {{11, 14, 13, 10}, {15, 14, 11, 12}, {13, 15, 12, 10}};
    for (int i = 0; i < 3; ++i) {
        p10.getQuad(i, q);
        EXPECT_EQ(q[0], prismQuads[i][0]);
        EXPECT_EQ(q[3], prismQuads[i][3]);
    }
    MeshTri top;
    p10.getTri(1, top);
    EXPECT_EQ(top, MeshTri(3, 4, 5));
    p10.getTri(0, top);
    EXPECT_EQ(top, MeshTri(2, 1, 0));
    const MeshHex hex(10, 11, 12, 13, 14, 15, 16, 17);
    hex.getQuad(0, q);
    EXPECT_EQ(text(q), "(10 13 12 11)");
    hex.getQuad(3, q);
    EXPECT_EQ(text(q), "(13 17 16 12)");
    EXPECT_EQ(text(hex), "(10 11 12 13; 14 15 16 17)");
    EXPECT_EQ(MeshHex(MeshQuad(1, 2, 3, 4), MeshQuad(5, 6, 7, 8))[7], 8);
    EXPECT_EQ(MeshPrism::edges[8][0], 5);
    EXPECT_EQ(MeshHex::edges[11][1], 4);
    EXPECT_EQ(MeshPyr::edges[7][0], 3);
    EXPECT_EQ(MeshHex::numNodes + MeshPrism::numNodes + MeshPyr::numNodes, 19);
}

TEST(MeshElemTest, AuxiliaryValues) {
    const qngeom::Param2d unset;
    EXPECT_EQ(unset[2], -1.0);
    const qngeom::Param2d p(0.5, 0.25, 3);
    const MeshPointV pv(p, DVec3(1, 2, 3));
    const qngeom::Param2d back = pv;
    EXPECT_EQ(back[1], 0.25);
    EXPECT_EQ(back[7], 3.0);
    const DVec2& par = pv;
    EXPECT_EQ(par.x, 0.5);
    const MeshProjection proj(DVec3(0, 0, 1));
    EXPECT_EQ(proj.a.x, -1.0);
    EXPECT_EQ(proj.b.y, -1.0);
    const DVec2 q = proj(DVec3(2, 3, 4));
    EXPECT_EQ(q.x, -2.0);
    EXPECT_EQ(q.y, -3.0);
    const DVec3 inv = proj.invert(q);
    EXPECT_EQ(inv.x, 2.0);
    EXPECT_EQ(inv.z, 0.0);
    const MeshProjection tilted(DVec3(1, 2, 3));
    EXPECT_NEAR(tilted.a * DVec3(1, 2, 3), 0.0, 1e-15);
    EXPECT_NEAR(qnvec::cross(tilted.a, tilted.b) * DVec3(1, 2, 3), std::sqrt(14.0), 1e-14);

    LocalMetric m(2, 0, 8);
    EXPECT_DOUBLE_EQ(m.getLength(DVec2(1, 1)), std::sqrt(68.0));
    LocalMetric inverse;
    EXPECT_EQ(&m.getInverse(inverse), &inverse);
    EXPECT_EQ(inverse.a, 0.5);
    EXPECT_EQ(inverse.b, 0.0);
    EXPECT_EQ(inverse.c, 0.125);
    EXPECT_FALSE(m.isIdentity());
    const LocalMetric sum = m * 0.5 + LocalMetric(0, 1, 0);
    EXPECT_EQ(sum.ptr()[1], 1.0);
    DVec2 v[2] = {{1, 0}, {0, 1}};
    sum.transform(v, 2);
    EXPECT_EQ(v[1].x, 1.0);
    EXPECT_EQ(v[1].y, 4.0);
    m.setIdentity();
    EXPECT_TRUE(m.isIdentity());

    const SymMatrix3 diag(DVec3(1, 2, 3), DVec3(0, 0, 0));
    EXPECT_EQ(diag.det(), 6.0);
    EXPECT_NEAR(diag.eig(), 1.0, 1e-14);
    const SymMatrix3 s(DVec3(4, 5, 6), DVec3(1, 2, 0.5));
    DVec3 x;
    s.solve(DVec3(1, 2, 3), x);
    EXPECT_NEAR(4 * x.x + 1 * x.y + 2 * x.z, 1.0, 1e-14);
    EXPECT_NEAR(1 * x.x + 5 * x.y + 0.5 * x.z, 2.0, 1e-14);
    EXPECT_NEAR(2 * x.x + 0.5 * x.y + 6 * x.z, 3.0, 1e-14);
}

TEST(MeshElemTest, SmallestEigenvalueMatchesEigen) {
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    auto check = [](const Eigen::Matrix3d& A, double tol = 1e-9) {
        const SymMatrix3 s(DVec3(A(0, 0), A(1, 1), A(2, 2)), DVec3(A(0, 1), A(0, 2), A(1, 2)));
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(A);
        EXPECT_NEAR(s.eig(), solver.eigenvalues()(0), tol * std::max(1.0, A.norm()));
    };
    for (int k = 0; k < 500; ++k) {
        Eigen::Matrix3d A;
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                A(i, j) = A(j, i) = u(gen);
        check(A);
    }
    // Repeated eigenvalues: rotations of diag(a, a, b), and of a multiple of the identity. The
    // closed form is ill-conditioned at a double root (errors of the square root of the
    // rounding error); the smallest root of diag(a, a, b) with b < a used to come out as the
    // mean of the others.
    for (int k = 0; k < 100; ++k) {
        const Eigen::Matrix3d Q = Eigen::Quaterniond::UnitRandom().toRotationMatrix();
        const double a = u(gen), b = u(gen);
        for (const Eigen::Vector3d& d : {Eigen::Vector3d(a, a, b), Eigen::Vector3d(b, a, a), Eigen::Vector3d(a, a, a)})
            check(Q * d.asDiagonal() * Q.transpose(), 1e-7);
    }
    const SymMatrix3 twice(DVec3(2, 2, 1), DVec3(0, 0, 0));
    EXPECT_NEAR(twice.eig(), 1.0, 1e-14);
}

} // namespace
