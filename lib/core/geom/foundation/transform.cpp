// qngeom::Transform: composition, application, inversion, decomposition and its record.
#include "transform.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "exception.h"
#include "qnarray.h"
#include "serialstream.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

constexpr double c_pi = 3.141592653589793;

[[noreturn]] void badInputs(int line) { throw qnbase::Exception("transform", line, "Bad_transformation_inputs"); }
// This has to be a macro: __LINE__ then expands where the check failed, not inside badInputs.
#define TV_BAD() badInputs(__LINE__)

// Matrices in plain buffers are stored column by column, with entry (i, j) at i + j * n. The
// buffer must hold n * n values.
void identity(double* E, int n) {
    std::fill_n(E, n * n, 0.0);
    for (int i = 0; i < n; ++i)
        E[i + i * n] = 1.0;
}

bool allFinite(const double* v, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

Transform::Transform() = default;

// The dimension must be set before reset, which sizes the matrix from it.
Transform::Transform(int sdim) {
    if (sdim < 0 || sdim > 3)
        TV_BAD();
    sdim_ = sdim;
    reset();
}

// The matrix is built as A with t as its last column and a last row of zeros ending in 1. Only the
// number of entries of t is checked, so a row or a column will do. The flags are derived last
// because linearFlags reads the finished matrix.
Transform::Transform(const Array<double, 2>& A, const Array<double, 2>& t, bool allowSingular) {
    const std::uint64_t sdim = A.extent(0);
    if (sdim > 3 || A.extent(1) != sdim || t.size() != sdim)
        TV_BAD();
    // NaN has to be caught here, since the comparisons in linearFlags are false for NaN and would
    // let it through.
    if (!allFinite(A.data(), A.size()) || !allFinite(t.data(), t.size()))
        TV_BAD();
    sdim_ = static_cast<int>(sdim);
    m_.resize(n(), n());
    m_.fill(0.0);
    for (int j = 0; j < sdim_; ++j) {
        for (int i = 0; i < sdim_; ++i)
            m_(i, j) = A(i, j);
        m_(j, sdim_) = t.data()[j];
    }
    m_(sdim_, sdim_) = 1.0;
    linearFlags(allowSingular);
}

// The matrix is one larger than the space, so a 3 x 3 H gives dimension 2 and a 1 x 1 H gives
// dimension 0.
Transform::Transform(const Array<double, 2>& H, bool allowSingular) {
    if (H.extent(0) < 1 || H.extent(0) > 4 || H.extent(1) != H.extent(0))
        TV_BAD();
    if (!allFinite(H.data(), H.size()))
        TV_BAD();
    sdim_ = static_cast<int>(H.extent(0)) - 1;
    m_ = H;
    linearFlags(allowSingular);
}

Transform::Transform(const Transform& other)
    : qnbase::Serializable(other), sdim_(other.sdim_), m_(other.m_), detPositive_(other.detPositive_),
      isotropic_(other.isotropic_) {}

Transform& Transform::operator=(const Transform& other) {
    if (this != &other) {
        sdim_ = other.sdim_;
        m_ = other.m_;
        detPositive_ = other.detPositive_;
        isotropic_ = other.isotropic_;
    }
    return *this;
}

Transform::~Transform() = default;

// Derives both flags from the matrix itself, where the add methods only update them step by step.
// Isotropic means that all singular values agree within tol relative to the first. For diag(2, -2)
// they are 2 and 2, so it is isotropic, and the determinant -4 makes detPositive_ false.
void Transform::linearFlags(bool allowSingular) {
    detPositive_ = getDet() > 0.0;
    if (sdim_ == 0) {
        isotropic_ = true;
        return;
    }
    // Only the linear block goes into the decomposition; the translation column would distort the
    // singular values.
    Array<double, 2> A(sdim_, sdim_);
    for (int j = 0; j < sdim_; ++j)
        for (int i = 0; i < sdim_; ++i)
            A(i, j) = m_(i, j);
    Array<double, 1> s(sdim_);
    qnarray::svd(A, s, 3);
    const double first = s(0);
    // A linear part that is entirely zero passes the relative test (nothing is below 0).
    if (!allowSingular && (first == 0.0 || s(sdim_ - 1) < first * tol))
        TV_BAD();
    isotropic_ = true;
    // The negated comparison treats equality as a mismatch. An all-zero linear part, possible with
    // allowSingular, therefore ends up not isotropic from dimension 2 on, because 0 < 0 is false.
    for (int i = 1; i < sdim_; ++i)
        if (!(std::fabs(s(i) - first) < first * tol))
            isotropic_ = false;
}

// Ensures that the dimension and the matrix size agree before elements are read. The upper limit
// of 3 also keeps n() within 4, which the fixed buffers of 16 values rely on.
void Transform::requireMatrix() const {
    if (sdim_ < 0 || sdim_ > 3 || m_.extent(0) != static_cast<std::uint64_t>(n()) ||
        m_.extent(1) != static_cast<std::uint64_t>(n()))
        TV_BAD();
}

void Transform::requireSdim(int sdim) const {
    requireMatrix();
    if (sdim_ != sdim)
        TV_BAD();
}

// Replaces the matrix by E times the matrix, so each added step acts after those already present.
// Adding a translation by 1 and then a scale by 2 maps 3 to 8; the opposite order gives 7. E is
// column by column and n() wide. The flags are not touched here, so a caller whose E changes
// orientation or isotropy must update them.
void Transform::compose(const double* E) {
    const int k = n();
    double R[16];
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
            double sum = 0.0;
            for (int l = 0; l < k; ++l)
                sum += E[i + l * k] * m_(l, j);
            R[i + j * k] = sum;
        }
    // The copy back waits until R is complete, because each sum still reads old entries of the
    // matrix.
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i)
            m_(i, j) = R[i + j * k];
}

// The offset goes into the last column of E, which for dimension 2 means entries 6 and 7. The
// linear part stays as it was, so both flags remain valid.
Transform& Transform::addTranslation(const Array<double, 2>& v) {
    requireMatrix();
    if (v.size() != static_cast<std::uint64_t>(sdim_))
        TV_BAD();
    double E[16];
    identity(E, n());
    for (int i = 0; i < sdim_; ++i)
        E[i + sdim_ * n()] = v.data()[i];
    compose(E);
    return *this;
}

Transform& Transform::addTranslation(const qnvec::DVec2& v) {
    requireSdim(2);
    Array<double, 2> a(2, 1);
    a(0, 0) = v.x;
    a(1, 0) = v.y;
    return addTranslation(a);
}

Transform& Transform::addTranslation(const qnvec::DVec3& v) {
    requireSdim(3);
    Array<double, 2> a(3, 1);
    for (int i = 0; i < 3; ++i)
        a(i, 0) = v[i];
    return addTranslation(a);
}

// Negates a copy, so the caller's vector is unchanged; the size check is left to addTranslation.
Transform& Transform::addNegTranslation(const Array<double, 2>& v) {
    Array<double, 2> neg(v);
    for (std::uint64_t i = 0; i < neg.size(); ++i)
        neg.data()[i] = -neg.data()[i];
    return addTranslation(neg);
}

// Reflects at the plane, or line in 2D, through the origin with the given normal, using I - 2 u
// u^T. The argument may have any positive finite length because it is normalised here: (0, 2, 0)
// becomes (0, 1, 0) and E becomes diag(1, -1, 1). A reflection keeps lengths, so isotropic_ stands
// and only the orientation flips.
void Transform::mirrorUnit(const double* unit, int len) {
    const double length = qnarray::norm(unit, len);
    // Written as a negated comparison so that a NaN length is refused as well as zero.
    if (!(length > 0.0) || !std::isfinite(length))
        TV_BAD();
    double u[3];
    for (int i = 0; i < len; ++i)
        u[i] = unit[i] / length;
    double E[16];
    identity(E, n());
    for (int j = 0; j < sdim_; ++j)
        for (int i = 0; i < sdim_; ++i)
            E[i + j * n()] -= 2.0 * u[i] * u[j];
    compose(E);
    detPositive_ = !detPositive_;
}

Transform& Transform::addMirror(const Array<double, 2>& nrm) {
    requireMatrix();
    if (nrm.size() != static_cast<std::uint64_t>(sdim_) || sdim_ == 0)
        TV_BAD();
    mirrorUnit(nrm.data(), sdim_);
    return *this;
}

Transform& Transform::addMirror(const qnvec::DVec2& nrm) {
    requireSdim(2);
    const double u[2] = {nrm.x, nrm.y};
    mirrorUnit(u, 2);
    return *this;
}

Transform& Transform::addMirror(const qnvec::DVec3& nrm) {
    requireSdim(3);
    const double u[3] = {nrm.x, nrm.y, nrm.z};
    mirrorUnit(u, 3);
    return *this;
}

// Scales each axis by its own factor, which may be negative. Factors (2, -2, 2) flip the
// orientation once and keep isotropy because only magnitudes are compared; (2, 3, 2) clears it.
// The isotropy flag can only be cleared here, not regained.
Transform& Transform::addScale(const Array<double, 2>& f) {
    requireMatrix();
    if (f.size() != static_cast<std::uint64_t>(sdim_) || !allFinite(f.data(), f.size()))
        TV_BAD();
    double largest = 0.0;
    for (int i = 0; i < sdim_; ++i)
        largest = std::max(largest, std::fabs(f.data()[i]));
    if (sdim_ > 0 && largest == 0.0)
        TV_BAD();
    const double m = tol * largest;
    // The new flags are held in locals until all factors have passed, so a refused factor leaves
    // the transform unchanged.
    bool positive = detPositive_;
    bool iso = isotropic_;
    for (int i = 0; i < sdim_; ++i) {
        const double fi = f.data()[i];
        // The limit is relative to the largest factor, so uniformly tiny factors pass while one
        // that nearly flattens an axis beside the others is refused.
        if (std::fabs(fi) < m)
            TV_BAD();
        if (fi < 0.0)
            positive = !positive;
        if (i > 0 && !(std::fabs(std::fabs(fi) - std::fabs(f.data()[0])) < m))
            iso = false;
    }
    double E[16];
    identity(E, n());
    for (int i = 0; i < sdim_; ++i)
        E[i + i * n()] = f.data()[i];
    compose(E);
    detPositive_ = positive;
    isotropic_ = iso;
    return *this;
}

Transform& Transform::addScale(const qnvec::DVec3& f) {
    requireSdim(3);
    Array<double, 2> a(3, 1);
    for (int i = 0; i < 3; ++i)
        a(i, 0) = f[i];
    return addScale(a);
}

// The translation already present is scaled too, since E multiplies from the left.
Transform& Transform::addScale(double s) {
    requireMatrix();
    if (s == 0.0 || !std::isfinite(s))
        TV_BAD();
    double E[16];
    identity(E, n());
    for (int i = 0; i < sdim_; ++i)
        E[i + i * n()] = s;
    compose(E);
    // A negative factor changes the sign of the determinant only in odd dimensions: -1 in 2D is a
    // half turn with determinant 1, in 3D the determinant is -1.
    if (s < 0.0 && sdim_ % 2 == 1)
        detPositive_ = !detPositive_;
    return *this;
}

// Uses Rodrigues' formula, c I + s K + (1 - c) k k^T, where K is the cross product matrix of k.
// The axis must have unit length, which both callers ensure, or the result would not be a
// rotation. A quarter turn about (0, 0, 1) takes x to y. Rotations change neither flag.
void Transform::rotate3(double angle, const double* k) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double K[3][3] = {{0.0, -k[2], k[1]}, {k[2], 0.0, -k[0]}, {-k[1], k[0], 0.0}};
    double E[16];
    identity(E, 4);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            E[i + j * 4] = (i == j ? c : 0.0) + s * K[i][j] + (1.0 - c) * k[i] * k[j];
    compose(E);
}

Transform& Transform::addRotation(double angle, const Array<double, 2>& axis) {
    requireMatrix();
    // In the plane the axis argument is ignored, and a positive angle turns x towards y. E[3] is
    // row 0, column 1 of the column-wise buffer.
    if (sdim_ == 2) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        double E[9];
        identity(E, 3);
        E[0] = c;
        E[3] = -s;
        E[1] = s;
        E[4] = c;
        compose(E);
        return *this;
    }
    if (sdim_ != 3)
        TV_BAD();
    double k[3];
    if (axis.size() == 3) {
        const double length = qnarray::norm(axis.data(), 3);
        if (length == 0.0 || !std::isfinite(length))
            TV_BAD();
        for (int i = 0; i < 3; ++i)
            k[i] = axis.data()[i] / length;
    } else if (axis.size() == 2) {
        const double theta = axis.data()[0];
        const double phi = axis.data()[1];
        k[0] = std::sin(theta) * std::cos(phi);
        k[1] = std::sin(theta) * std::sin(phi);
        k[2] = std::cos(theta);
    } else {
        TV_BAD();
    }
    rotate3(angle, k);
    return *this;
}

Transform& Transform::addRotation(double angle, const qnvec::DVec3& axis) {
    requireSdim(3);
    const double length = axis.norm();
    if (length == 0.0 || !std::isfinite(length))
        TV_BAD();
    const double k[3] = {axis.x / length, axis.y / length, axis.z / length};
    rotate3(angle, k);
    return *this;
}

Transform& Transform::addRotation(const Array<double, 2>& xDir, const Array<double, 2>& zDir, bool mirrored) {
    requireSdim(3);
    if (xDir.size() != 3 || zDir.size() != 3)
        TV_BAD();
    return addRotation(qnvec::DVec3(xDir.data()[0], xDir.data()[1], xDir.data()[2]),
                       qnvec::DVec3(zDir.data()[0], zDir.data()[1], zDir.data()[2]), mirrored);
}

// Builds a separate R that takes the z axis to zDir and the x axis to xDir, then applies it after
// the present steps. Both directions should be perpendicular unit vectors, because their
// components and dot product go straight into acos.
Transform& Transform::addRotation(const qnvec::DVec3& xDir, const qnvec::DVec3& zDir, bool mirrored) {
    requireSdim(3);
    Transform R(3);
    // Mirroring y first leaves x and z in place, so the two target directions are met in either
    // case and only the handedness differs.
    if (mirrored)
        R.addMirror(qnvec::DVec3(0.0, 1.0, 0.0));
    // The cross product is the axis that turns z to zDir: for zDir = (1, 0, 0) it is (0, 1, 0)
    // with a quarter turn. When zDir is parallel to z the axis vanishes and can't be normalised,
    // so the opposite direction gets a half turn about x instead. The clamp keeps a rounded value
    // just above 1 from making acos return NaN.
    const qnvec::DVec3 c = qnvec::cross(qnvec::DVec3(0.0, 0.0, 1.0), zDir);
    if (c.norm() > tol)
        R.addRotation(std::acos(std::clamp(zDir.z, -1.0, 1.0)), c);
    else if (zDir.z < 0.0)
        R.addRotation(c_pi, qnvec::DVec3(1.0, 0.0, 0.0));
    // Finds where x has landed so far, to work out the remaining turn about zDir.
    qnvec::DVec3 u(1.0, 0.0, 0.0);
    R.transformVector(u);
    // This is the signed sine of that turn. Since acos gives only angles from 0 to pi, the sign is
    // carried by the axis zDir * s. With zDir along z and xDir = (0, -1, 0), s is -1 and d is 0: a
    // quarter turn about -z, which takes x to -y.
    const double s = zDir * qnvec::cross(u, xDir);
    const double d = xDir * u;
    if ((zDir * s).norm() > tol)
        R.addRotation(std::acos(std::clamp(d, -1.0, 1.0)), zDir * s);
    else if (d < 0.0)
        R.addRotation(c_pi, zDir);
    return leftMultiplication(R);
}

// The matrix becomes other times this one, so other acts last. Its entries are copied first, which
// lets a transform be multiplied by itself.
Transform& Transform::leftMultiplication(const Transform& other) {
    requireMatrix();
    other.requireSdim(sdim_);
    double E[16];
    for (int j = 0; j < n(); ++j)
        for (int i = 0; i < n(); ++i)
            E[i + j * n()] = other.m_(i, j);
    compose(E);
    return *this;
}

// Covers the linear part only; the translation plays no role. Dimension 0 counts as 1, so
// linearFlags marks it as positively oriented.
double Transform::getDet() const {
    const Array<double, 2>& a = m_;
    switch (sdim_) {
    case 0:
        return 1.0;
    case 1:
        requireMatrix();
        return a(0, 0);
    case 2:
        requireMatrix();
        return a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    case 3:
        requireMatrix();
        return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
               a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
    default:
        TV_BAD();
    }
}

// Inverts the linear part as adjugate over determinant and sets the translation to -A^-1 t. In 1D,
// x -> 2x + 6 becomes x -> 0.5x - 3. Only an exactly zero determinant is refused. Both flags stay
// valid, since an inverse keeps the determinant's sign and the isotropy.
Transform& Transform::invert() {
    requireMatrix();
    const double d = getDet();
    if (d == 0.0)
        TV_BAD();
    if (sdim_ == 0)
        return *this;
    const Array<double, 2>& a = m_;
    double inv[3][3] = {};
    if (sdim_ == 1) {
        inv[0][0] = 1.0 / d;
    } else if (sdim_ == 2) {
        inv[0][0] = a(1, 1) / d;
        inv[0][1] = -a(0, 1) / d;
        inv[1][0] = -a(1, 0) / d;
        inv[1][1] = a(0, 0) / d;
    } else {
        inv[0][0] = (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) / d;
        inv[0][1] = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) / d;
        inv[0][2] = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) / d;
        inv[1][0] = (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) / d;
        inv[1][1] = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) / d;
        inv[1][2] = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) / d;
        inv[2][0] = (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) / d;
        inv[2][1] = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) / d;
        inv[2][2] = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) / d;
    }
    // The old translation must be saved, because the loop below overwrites the last column row by
    // row while later rows still need all of it.
    double t[3];
    for (int i = 0; i < sdim_; ++i)
        t[i] = m_(i, sdim_);
    for (int i = 0; i < sdim_; ++i) {
        double sum = 0.0;
        for (int j = 0; j < sdim_; ++j) {
            m_(i, j) = inv[i][j];
            sum += inv[i][j] * t[j];
        }
        m_(i, sdim_) = -sum;
    }
    return *this;
}

// Turns a plane transform into a space one that leaves z alone. The translation moves from column
// 2 to column 3, because column 2 now belongs to z.
Transform& Transform::embed() {
    requireSdim(2);
    Array<double, 2> h(4, 4);
    h.fill(0.0);
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i)
            h(i, j) = m_(i, j);
        h(j, 3) = m_(j, 2);
    }
    h(2, 2) = 1.0;
    h(3, 3) = 1.0;
    m_ = std::move(h);
    sdim_ = 3;
    return *this;
}

// Returns to the identity while keeping the dimension. The resize must come first because identity
// writes straight into the storage.
Transform& Transform::reset() {
    if (sdim_ < 0 || sdim_ > 3)
        TV_BAD();
    m_.resize(n(), n());
    identity(m_.data(), n());
    detPositive_ = true;
    isotropic_ = true;
    return *this;
}

// Writes the singular values of the linear part to s and the factor V^T to r, which must already
// have the same dimension. The left factor isn't requested. The translation is dropped, since r
// starts from the identity.
void Transform::decompose(Array<double, 1>& s, Transform& r) const {
    requireMatrix();
    r.requireSdim(sdim_);
    Array<double, 2> A(sdim_, sdim_);
    for (int j = 0; j < sdim_; ++j)
        for (int i = 0; i < sdim_; ++i)
            A(i, j) = m_(i, j);
    Array<double, 2> U;
    Array<double, 2> Vt;
    if (qnarray::svd('N', 'S', A, U, s, Vt, 0) != 0)
        TV_BAD();
    identity(r.m_.data(), n());
    for (int j = 0; j < sdim_; ++j)
        for (int i = 0; i < sdim_; ++i)
            r.m_(i, j) = Vt(i, j);
    // V^T is orthogonal, so it is isotropic, but it may contain a reflection, and its orientation
    // has to be computed.
    r.detPositive_ = r.getDet() > 0.0;
    r.isotropic_ = true;
}

std::ostream& Transform::toStream(std::ostream& os) const {
    os << "Transform in dim " << sdim_ << "dim: " << m_.extent(0) << " " << m_.extent(1) << " " << '\n' << "val: ";
    for (std::uint64_t i = 0; i < m_.size(); ++i)
        os << m_.data()[i] << " ";
    os << '\n';
    return os;
}

// Only the first sdim_ components change, so a 2D transform leaves z as it is. The results are
// gathered in r because each row needs all the old coordinates.
void Transform::transformPoint(qnvec::DVec3& p) const {
    requireMatrix();
    double r[3];
    for (int i = 0; i < sdim_; ++i) {
        double sum = m_(i, sdim_);
        for (int j = 0; j < sdim_; ++j)
            sum += m_(i, j) * p[j];
        r[i] = sum;
    }
    for (int i = 0; i < sdim_; ++i)
        p[i] = r[i];
}

void Transform::transformPoints(Array<double, 2>& P) const {
    requireMatrix();
    if (P.extent(0) != static_cast<std::uint64_t>(sdim_))
        TV_BAD();
    const std::uint64_t cols = P.extent(1);
    // Columns are stepped by stride, so they needn't be adjacent in memory, while the coordinates
    // within a column are read as consecutive values.
    const std::uint64_t stride = P.stride(1);
    double* d = P.data();
    if (sdim_ == 3) {
        const double a00 = m_(0, 0), a01 = m_(0, 1), a02 = m_(0, 2), t0 = m_(0, 3);
        const double a10 = m_(1, 0), a11 = m_(1, 1), a12 = m_(1, 2), t1 = m_(1, 3);
        const double a20 = m_(2, 0), a21 = m_(2, 1), a22 = m_(2, 2), t2 = m_(2, 3);
        for (std::uint64_t c = 0; c < cols; ++c) {
            double* p = d + c * stride;
            const double x = p[0], y = p[1], z = p[2];
            p[0] = a00 * x + a01 * y + a02 * z + t0;
            p[1] = a10 * x + a11 * y + a12 * z + t1;
            p[2] = a20 * x + a21 * y + a22 * z + t2;
        }
        return;
    }
    // Dimensions below 3 go through a DVec3, of which only the first sdim_ components are used.
    for (std::uint64_t c = 0; c < cols; ++c) {
        qnvec::DVec3 p;
        for (int i = 0; i < sdim_; ++i)
            p[i] = d[i + c * stride];
        transformPoint(p);
        for (int i = 0; i < sdim_; ++i)
            d[i + c * stride] = p[i];
    }
}

void Transform::transformPoints(int n, qnvec::DVec2* p) const {
    requireSdim(2);
    for (int k = 0; k < n; ++k) {
        const qnvec::DVec2 q = p[k];
        p[k].x = m_(0, 0) * q.x + m_(0, 1) * q.y + m_(0, 2);
        p[k].y = m_(1, 0) * q.x + m_(1, 1) * q.y + m_(1, 2);
    }
}

void Transform::transformPoints(int n, qnvec::DVec3* p) const {
    requireSdim(3);
    for (int k = 0; k < n; ++k)
        transformPoint(p[k]);
}

// Directions take no translation. A 3D transform is accepted too and then applies its upper left 2
// x 2 block.
void Transform::transformVector(qnvec::DVec2& v) const {
    requireMatrix();
    if (sdim_ < 2)
        TV_BAD();
    const qnvec::DVec2 q = v;
    v.x = m_(0, 0) * q.x + m_(0, 1) * q.y;
    v.y = m_(1, 0) * q.x + m_(1, 1) * q.y;
}

void Transform::transformVector(qnvec::DVec3& v) const {
    requireMatrix();
    double r[3];
    for (int i = 0; i < sdim_; ++i) {
        double sum = 0.0;
        for (int j = 0; j < sdim_; ++j)
            sum += m_(i, j) * v[j];
        r[i] = sum;
    }
    for (int i = 0; i < sdim_; ++i)
        v[i] = r[i];
}

void Transform::transformVectors(Array<double, 2>& V) const {
    requireMatrix();
    if (V.extent(0) != static_cast<std::uint64_t>(sdim_))
        TV_BAD();
    for (std::uint64_t c = 0; c < V.extent(1); ++c) {
        qnvec::DVec3 v;
        for (int i = 0; i < sdim_; ++i)
            v[i] = V(i, c);
        transformVector(v);
        for (int i = 0; i < sdim_; ++i)
            V(i, c) = v[i];
    }
}

void Transform::transformVectors(int n, qnvec::DVec3* v) const {
    requireSdim(3);
    for (int k = 0; k < n; ++k)
        transformVector(v[k]);
}

// Vectors that come from a cross product need an extra sign under a mirror. Mirroring y turns x
// and y into x and -y, whose product is -z; transforming z alone would leave it at z, and the
// negation corrects this.
void Transform::transformPseudoVector(qnvec::DVec3& v) const {
    transformVector(v);
    if (!detPositive_)
        v = -v;
}

void Transform::transformPseudoVectors(Array<double, 2>& V) const {
    transformVectors(V);
    if (!detPositive_)
        for (std::uint64_t i = 0; i < V.size(); ++i)
            V.data()[i] = -V.data()[i];
}

// Points are stored multiplied by their weight, so the translation is multiplied by it too and the
// weight stays the same. Point (3, 4) with weight 2 is (6, 8, 2); a shift by (1, 0) gives (8, 8,
// 2), which is (4, 4).
void Transform::transformHomCoords(int n, qnvec::DVec3* p) const {
    requireSdim(2);
    for (int k = 0; k < n; ++k) {
        const qnvec::DVec3 q = p[k];
        p[k].x = m_(0, 0) * q.x + m_(0, 1) * q.y + q.z * m_(0, 2);
        p[k].y = m_(1, 0) * q.x + m_(1, 1) * q.y + q.z * m_(1, 2);
    }
}

void Transform::transformHomCoords(int n, qnvec::DVec4* p) const {
    requireSdim(3);
    for (int k = 0; k < n; ++k) {
        const qnvec::DVec4 q = p[k];
        const double in[3] = {q.x, q.y, q.z};
        double out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = m_(i, 0) * in[0] + m_(i, 1) * in[1] + m_(i, 2) * in[2] + q.w * m_(i, 3);
        p[k].x = out[0];
        p[k].y = out[1];
        p[k].z = out[2];
    }
}

// Keeps d when the orientation is preserved and toggles it otherwise: false with a negative
// determinant becomes true.
void Transform::transformRevolutionDirection(bool& d) const { d = (d == detPositive_); }

// The comparison is exact on purpose of serializeRaw, which leaves out the matrix when this
// returns true; a matrix with rounding residue must therefore not count as identity.
bool Transform::isIdentity() const {
    if (!detPositive_ || !isotropic_)
        return false;
    for (int j = 0; j < n(); ++j)
        for (int i = 0; i < n(); ++i)
            if (m_(i, j) != (i == j ? 1.0 : 0.0))
                return false;
    return true;
}

// The order is version, dimension, identity flag, then the matrix row by row and the two flags.
// deserializeRaw reads in the same order, so the two must change together.
void Transform::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    requireMatrix();
    os.write(static_cast<std::uint32_t>(VERSION));
    os.write(sdim_);
    const bool ident = isIdentity();
    os.write(ident);
    if (ident)
        return;
    for (int i = 0; i < n(); ++i)
        for (int j = 0; j < n(); ++j)
            os.write(m_(i, j));
    os.write(detPositive_);
    os.write(isotropic_);
}

void Transform::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is.read(version);
    if (version != static_cast<int>(VERSION))
        QN_THROW("Incompatible_native_file_version", "Version", version);
    // Everything is read into a separate object and assigned at the end, so an exception on the
    // way leaves this transform as it was.
    Transform fresh;
    is.read(fresh.sdim_);
    // The matrix size follows from the space dimension: it is checked before anything is sized.
    if (fresh.sdim_ < 0 || fresh.sdim_ > 3)
        TV_BAD();
    bool ident = false;
    is.read(ident);
    // Sizes the matrix for the element reads below, and is already the full result when the record
    // holds only the identity mark.
    fresh.reset();
    if (!ident) {
        for (int i = 0; i < fresh.n(); ++i)
            for (int j = 0; j < fresh.n(); ++j)
                is.read(fresh.m_(i, j));
        is.read(fresh.detPositive_);
        is.read(fresh.isotropic_);
    }
    *this = fresh;
}

// P must already have the size of the product and must not share storage with A or B, because it
// is cleared and summed up while they are still being read. If the inner dimension is 0, P becomes
// all zeros.
void matMul(const Array<double, 2>& A, const Array<double, 2>& B, Array<double, 2>& P) {
    const std::uint64_t rows = A.extent(0);
    const std::uint64_t inner = A.extent(1);
    const std::uint64_t cols = B.extent(1);
    TAVREL_ASSERT(B.extent(0) == inner);
    TAVREL_ASSERT(P.extent(0) == rows && P.extent(1) == cols);
    // An empty P is exempt, since nothing is written to it and its pointer may equal that of
    // another empty array.
    TAVREL_ASSERT(P.size() == 0 || (P.data() != A.data() && P.data() != B.data()));
    for (std::uint64_t j = 0; j < cols; ++j) {
        for (std::uint64_t i = 0; i < rows; ++i)
            P(i, j) = 0.0;
        for (std::uint64_t l = 0; l < inner; ++l) {
            const double b = B(l, j);
            for (std::uint64_t i = 0; i < rows; ++i)
                P(i, j) += A(i, l) * b;
        }
    }
}

} // namespace qngeom
