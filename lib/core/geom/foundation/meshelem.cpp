// The mesh element types: edge tables, common faces, pyramid bases, text forms, the plane
// projection from a normal and the closed-form smallest eigenvalue.
#include "meshelem.h"

#include <cmath>
#include <ostream>

#include "tavrelassert.h"

// Supplies the vertex-level logic of the mesh elements and two small pieces of linear algebra. The
// two tetrahedron types share templates that reach a tetrahedron only through operator[] and
// hasVertex, so both follow the same rules. Vertices are compared as integer ids. MeshProjection
// and SymMatrix3 stand apart from the elements and work on plain coordinates.
const MeshEdg MeshTetTables::edges[6] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
const MeshEdg MeshPyr::edges[8] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}};
const MeshEdg MeshPrism::edges[9] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 4}, {2, 5}, {3, 4}, {4, 5}, {5, 3}};
const MeshEdg MeshHex::edges[12] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                    {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};

namespace {

// Position 2 is returned untested, so tri must be a face of t: for (5, 6, 7, 8) and face (5, 6, 8)
// the tests all fail and 7 comes back.
template <class Tet> int oppositeOf(const Tet& t, const MeshTri& tri) {
    for (int i : {0, 3, 1})
        if (!tri.hasVertex(t[i]))
            return t[i];
    return t[2];
}

// The first corner that other lacks picks the shared face, the side opposite it. The remaining
// three corners are not checked, so hasCommon has to hold first; equal vertex sets pass hasCommon
// but end in the assertion.
template <class Tet> void commonFace(const Tet& t, const Tet& other, MeshTri& out) {
    for (const auto& side : MeshTetTables::triSides)
        if (!other.hasVertex(t[side[3]])) {
            out = MeshTri(t[side[0]], t[side[1]], t[side[2]]);
            return;
        }
    TAVREL_ASSERT(!"the tetrahedra share all four vertices");
}

template <class Tet> bool hasCommon(const Tet& t, const Tet& other) {
    int missing = 0;
    for (int i = 0; i < 4; ++i)
        if (!other.hasVertex(t[i]) && ++missing == 2)
            return false;
    return true;
}

template <class E> bool anyVertex(const E& e, int a) {
    for (int i = 0; i < E::numNodes; ++i)
        if (e[i] == a)
            return true;
    return false;
}

// Compares the vertices of `order` in turn; 3 when none matches.
template <class E, std::size_t N> int indexIn(const E& e, int a, const int (&order)[N]) {
    for (int i : order)
        if (e[i] == a)
            return i;
    // Both callers leave position 3 out of their order, so 3 means either a match there or a
    // vertex the element lacks; hasVertex tells the two apart.
    return 3;
}

template <class E> std::ostream& write(std::ostream& os, const E& e, int split) {
    os << "(";
    for (int i = 0; i < E::numNodes; ++i) {
        if (i > 0)
            os << (i == split ? "; " : " ");
        os << e[i];
    }
    return os << ")";
}

} // namespace

int MeshTetCompact::getOpposite(const MeshTri& t) const { return oppositeOf(*this, t); }
void MeshTetCompact::getCommonFace(const MeshTetCompact& other, MeshTri& out) const { commonFace(*this, other, out); }
bool MeshTetCompact::hasCommonFace(const MeshTetCompact& other) const { return hasCommon(*this, other); }
int MeshTet::getOpposite(const MeshTri& t) const { return oppositeOf(*this, t); }
void MeshTet::getCommonFace(const MeshTet& other, MeshTri& out) const { commonFace(*this, other, out); }
bool MeshTet::hasCommonFace(const MeshTet& other) const { return hasCommon(*this, other); }

// The triangles must share one edge, which becomes a diagonal of the base. For t1 (0, 1, 2) and t2
// (2, 1, 3), corner 0 is the one t2 lacks, and going round from it gives the base 0, 1, 3, 2.
MeshPyr::MeshPyr(const MeshTri& t1, const MeshTri& t2, int apex) {
    v[4] = apex;
    for (int i = 0; i < 3; ++i)
        if (!t2.hasVertex(t1[i])) {
            v[0] = t1[i];
            v[1] = t1[MeshTri::triRot[i]];
            v[2] = t2.getNext(t1[MeshTri::triRot[i]]);
            v[3] = t1[MeshTri::triRot[i + 1]];
            return;
        }
}

bool MeshPyr::hasVertex(int a) const { return anyVertex(*this, a); }
bool MeshPrism::hasVertex(int a) const { return anyVertex(*this, a); }
bool MeshHex::hasVertex(int a) const { return anyVertex(*this, a); }
int MeshPrism::getIndex(int a) const { return indexIn(*this, a, {5, 4, 0, 1, 2}); }
int MeshHex::getIndex(int a) const { return indexIn(*this, a, {7, 6, 5, 4, 0, 1, 2}); }

std::ostream& operator<<(std::ostream& os, const MeshTri& e) { return write(os, e, -1); }
std::ostream& operator<<(std::ostream& os, const MeshQuad& e) { return write(os, e, -1); }
std::ostream& operator<<(std::ostream& os, const MeshTet& e) { return write(os, e, -1); }
std::ostream& operator<<(std::ostream& os, const MeshPyr& e) { return write(os, e, -1); }
std::ostream& operator<<(std::ostream& os, const MeshPrism& e) { return write(os, e, 3); }
std::ostream& operator<<(std::ostream& os, const MeshHex& e) { return write(os, e, 4); }

// k is the axis of n's smallest component, which keeps the cross product away from zero for a
// nonzero n. a, b and n form a right-handed frame: n = (0, 0, 2) gives a = (-1, 0, 0) and b = (0,
// -1, 0).
MeshProjection::MeshProjection(const qnvec::DVec3& n) {
    const double x2 = n.x * n.x, y2 = n.y * n.y, z2 = n.z * n.z;
    qnvec::DVec3 k;
    if (y2 > x2)
        k = x2 > z2 ? qnvec::DVec3(0.0, 0.0, 1.0) : qnvec::DVec3(1.0, 0.0, 0.0);
    else
        k = y2 > z2 ? qnvec::DVec3(0.0, 0.0, 1.0) : qnvec::DVec3(0.0, 1.0, 0.0);
    a = qnvec::cross(n, k);
    a.normalize();
    b = qnvec::cross(n, a);
    b.normalize();
}

// For the diagonal matrix 1, 2, 3: d = 2, g = 1/3 and q = 0, so h is infinite, phi is pi/6 and the
// result is 2 - sqrt(3) * sqrt(1/3) = 1.
double SymMatrix3::eig() const {
    const double d = (m00 + m11 + m22) / 3.0;
    const double a = m00 - d, b = m11 - d, c = m22 - d;
    const double g = (a * a + b * b + c * c) / 6.0 + (m01 * m01 + m02 * m02 + m12 * m12) / 3.0;
    const double q = 0.5 * (a * b * c + 2.0 * m01 * m02 * m12 - a * m12 * m12 - b * m02 * m02 - c * m01 * m01);
    double h = g * g * g / (q * q);
    // Three equal eigenvalues make h 0/0, and rounding can push h just under 1; either would put
    // NaN through the square root below.
    if (!(std::fabs(g) > 1e-10) || h < 1.0)
        h = 1.0;
    // For q <= 0 the angle is pi/3 - atan(sqrt(h - 1)) / 3, also where h is 1: the signed
    // zero of atan(-0) would otherwise keep the angle of the largest double root.
    const double phi0 = std::atan(std::sqrt(h - 1.0)) / 3.0;
    const double phi = q > 0.0 ? phi0 : 1.0471975511965976 - phi0;
    return d - (1.7320508075688772 * std::sin(phi) + std::cos(phi)) * std::sqrt(g);
}

void SymMatrix3::solve(const qnvec::DVec3& r, qnvec::DVec3& x) const {
    const double c00 = m11 * m22 - m12 * m12;
    const double c01 = m02 * m12 - m01 * m22;
    const double c02 = m01 * m12 - m02 * m11;
    const double c11 = m00 * m22 - m02 * m02;
    const double c12 = m01 * m02 - m00 * m12;
    const double c22 = m00 * m11 - m01 * m01;
    // The cofactors are divided by the determinant, which must be nonzero. r and x may be one
    // object, since the new vector is complete before it is assigned.
    const double inv = 1.0 / det();
    x = qnvec::DVec3((c00 * r.x + c01 * r.y + c02 * r.z) * inv, (c01 * r.x + c11 * r.y + c12 * r.z) * inv,
                     (c02 * r.x + c12 * r.y + c22 * r.z) * inv);
}
