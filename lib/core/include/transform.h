// qngeom::Transform, the affine map of 1-, 2- and 3-dimensional space, and matMul.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "array.h"
#include "dvec.h"
#include "serializable.h"
#include "tvgeom_export.h"

namespace qngeom {

// An affine map x -> A x + t of space dimension sdim (0 to 3), held as the homogeneous
// (sdim + 1) x (sdim + 1) matrix M, column-major, with an orientation flag (det A > 0) and an
// isotropy flag (A is a multiple of an orthogonal matrix within tol). A value: copies own
// their matrix. Composition operations put their step after the steps added before (M
// becomes E M) and return the transform. Every failure throws "Bad_transformation_inputs",
// except the record version check of deserializeRaw ("Incompatible_native_file_version").
// A default-constructed transform is empty and serves only as the target of an assignment or
// of deserializeRaw; other operations on it throw. Const operations write only their
// arguments, so several threads may read one transform.
class TVGEOM_API Transform : public qnbase::Serializable {
public:
    static constexpr double tol = 2.220446049250313e-14;
    static constexpr unsigned VERSION = 0;

    Transform();
    // The identity; sdim outside 0 to 3 throws.
    explicit Transform(int sdim);
    // A (sdim x sdim) with the translation t (sdim elements, any shape).
    Transform(const Array<double, 2>& A, const Array<double, 2>& t, bool allowSingular);
    // H: the whole homogeneous matrix, square, 1 x 1 to 4 x 4; its last row is not inspected.
    Transform(const Array<double, 2>& H, bool allowSingular);
    Transform(const Transform& other);
    Transform& operator=(const Transform& other);
    ~Transform() override;

    Transform& addTranslation(const Array<double, 2>& v);
    Transform& addTranslation(const qnvec::DVec2& v);
    Transform& addTranslation(const qnvec::DVec3& v);
    Transform& addNegTranslation(const Array<double, 2>& v);
    // Mirror in the plane (line) through the origin with normal n; a zero normal throws.
    Transform& addMirror(const Array<double, 2>& n);
    Transform& addMirror(const qnvec::DVec2& n);
    Transform& addMirror(const qnvec::DVec3& n);
    // Scaling about the origin, one factor per axis: a factor below tol times the largest
    // magnitude, an all-zero list or a non-finite factor throws.
    Transform& addScale(const Array<double, 2>& f);
    Transform& addScale(const qnvec::DVec3& f);
    // Uniform scaling; 0 or a non-finite s throws.
    Transform& addScale(double s);
    // Counter-clockwise by angle (radians) in 2-D (axis not read); in 3-D right-handed about
    // the axis through the origin: 3 elements (a direction, not of length 0) or 2 (theta from
    // the z axis, phi in the xy plane from the x axis). Other space dimensions throw.
    Transform& addRotation(double angle, const Array<double, 2>& axis);
    Transform& addRotation(double angle, const qnvec::DVec3& axis);
    // Rotation (after a mirror in y when mirrored) taking (0, 0, 1) to zDir and (1, 0, 0) to
    // xDir (unit vectors, perpendicular); space dimension 3.
    Transform& addRotation(const Array<double, 2>& xDir, const Array<double, 2>& zDir, bool mirrored);
    Transform& addRotation(const qnvec::DVec3& xDir, const qnvec::DVec3& zDir, bool mirrored);
    // This becomes other after this; space dimensions must agree.
    Transform& leftMultiplication(const Transform& other);
    // x -> A^-1 (x - t); a determinant of exactly 0 throws.
    Transform& invert();
    // A 2-D transform becomes 3-D, z passing unchanged.
    Transform& embed();
    Transform& reset();

    int getSdim() const { return sdim_; }
    double getDet() const;
    bool isDetPositive() const { return detPositive_; }
    bool isIsotropic() const { return isotropic_; }
    const Array<double, 2>& ref() const { return m_; }
    // Singular values of A (s) and r with the linear part Vt (rows the right singular
    // vectors); r must have this space dimension.
    void decompose(Array<double, 1>& s, Transform& r) const;
    std::ostream& toStream(std::ostream& os) const;

    // The first sdim coordinates as a point; the others are left alone.
    void transformPoint(qnvec::DVec3& p) const;
    // Each column (sdim rows) as a point.
    void transformPoints(Array<double, 2>& P) const;
    void transformPoints(int n, qnvec::DVec2* p) const;
    void transformPoints(int n, qnvec::DVec3* p) const;
    // By the upper-left 2 x 2 block; space dimension at least 2.
    void transformVector(qnvec::DVec2& v) const;
    void transformVector(qnvec::DVec3& v) const;
    void transformVectors(Array<double, 2>& V) const;
    void transformVectors(int n, qnvec::DVec3* v) const;
    // As transformVector, negated when the orientation flag is false.
    void transformPseudoVector(qnvec::DVec3& v) const;
    void transformPseudoVectors(Array<double, 2>& V) const;
    // Homogeneous points (x, y, w) in 2-D and (x, y, z, w) in 3-D: A x + w t, w unchanged.
    void transformHomCoords(int n, qnvec::DVec3* p) const;
    void transformHomCoords(int n, qnvec::DVec4* p) const;
    // d becomes (d == orientation flag).
    void transformRevolutionDirection(bool& d) const;

    // Record: version, sdim, identity flag, then unless identity M row by row and both flags.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Reads into a fresh state and keeps it only when the whole record was read.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override { return "Transform"; }

private:
    int n() const { return sdim_ + 1; }
    void requireMatrix() const;
    void requireSdim(int sdim) const;
    // M = E M for the n x n column-major E.
    void compose(const double* E);
    void linearFlags(bool allowSingular);
    bool isIdentity() const;
    void mirrorUnit(const double* unit, int len);
    void rotate3(double angle, const double* k);

    int sdim_ = 0;
    Array<double, 2> m_;
    bool detPositive_ = false;
    bool isotropic_ = false;
};

// P = A B for column-major matrices; P is sized by the caller (rows of A x columns of B).
// Mismatched shapes throw "Tavrel_assertion_failure".
TVGEOM_API void matMul(const Array<double, 2>& A, const Array<double, 2>& B, Array<double, 2>& P);

} // namespace qngeom
