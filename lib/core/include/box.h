// Axis-aligned boxes: qngeom::Box of any dimension and the fixed three-dimensional qngeom::Box3.
#pragma once

#include <iosfwd>

#include "array.h"
#include "dvec.h"
#include "tvgeom_export.h"

namespace qnvec {
class TvBoolVector;
}

namespace qngeom {

// An axis-aligned box of any dimension d, the length of its lower corner (d rows, one column
// each corner). Dimension 0 is the empty box; no other state counts as empty (a box with
// lower > upper on an axis is not treated as empty). Copies are independent.
//
// Point sets are d x n arrays, coordinate j of point i at (j, i) (or (j, i, 0) for rank 3).
// Where an operation takes relTol, the margin added on every side is relTol times the box's
// largest side (0 when relTol is 0); absolute tolerances are used as given. Closed tests count
// points on a face as inside and touching boxes as intersecting.
//
// Failures are qnbase::Exception "Internal_error_geometry_decomposition" from "box": boxes of
// different dimensions in intersects, projectTo, extend(Box) and intersect; a point query of
// the wrong dimension in getDistanceTo and containsWithAbsTol(DVec2); an axis outside the box;
// a box from no points or from corners of different lengths.
class TVGEOM_API Box {
public:
    Box();
    Box(double a, double b);
    // The corners are taken in the order passed, not sorted.
    Box(const qnvec::DVec2& lo, const qnvec::DVec2& hi);
    Box(const qnvec::DVec3& lo, const qnvec::DVec3& hi);
    // Column 0 of lo and of hi, which have the same number of rows.
    Box(const Array<double, 2>& lo, const Array<double, 2>& hi);
    // The componentwise minimum and maximum over at least one point (a column each).
    explicit Box(const Array<double, 2>& points);
    Box(const Box& other);
    Box& operator=(const Box& other);
    ~Box();

    int getSdim() const { return static_cast<int>(lower_.extent(0)); }
    bool isEmpty() const { return getSdim() == 0; }
    double getMinCoord(int axis) const {
        if (axis < 0 || axis >= getSdim()) throwAxisOutside(axis);
        return lower_(axis, 0);
    }
    double getMaxCoord(int axis) const {
        if (axis < 0 || axis >= getSdim()) throwAxisOutside(axis);
        return upper_(axis, 0);
    }

    // inside gets one bit per point, set for points in the closed box; returns their count.
    // A point set of another dimension (or an empty box) clears every bit and gives 0.
    int contains(const Array<double, 2>& points, qnvec::TvBoolVector& inside) const;
    int contains(const Array<double, 3>& points, qnvec::TvBoolVector& inside) const;
    // The same for n planar points (dimension 2 required) or n spatial ones (dimension 3).
    int contains(int n, const qnvec::DVec2* p, qnvec::TvBoolVector& inside) const;
    int contains(int n, const qnvec::DVec3* p, qnvec::TvBoolVector& inside) const;
    // The number of points in the box enlarged by the relative margin; 0 for another dimension.
    int contains(const Array<double, 2>& points, double relTol) const;
    // As above with relTol 1e-4 when withTol, else 0.
    int contains(const Array<double, 2>& points, bool withTol) const;
    // The number of points with lower - tol <= x <= upper + tol on every axis.
    int containsWithAbsTol(const Array<double, 2>& points, double tol) const;
    // True for an empty other; false for another dimension; else other lies in the enlarged box.
    bool contains(const Box& other, double relTol) const;
    // False unless the box is two-dimensional and p lies in the enlarged box.
    bool contains(const qnvec::DVec2& p, double relTol) const;
    // p within the box enlarged by tol; the box must be two-dimensional.
    bool containsWithAbsTol(const qnvec::DVec2& p, double tol) const;
    // False when either box is empty; else the closed intervals meet on every axis.
    bool intersects(const Box& other) const;

    // The largest side; 0 when empty.
    double getMaxLength() const;
    // The largest absolute coordinate reached, max(-(smallest lower), largest upper); 0 when empty.
    double getScale() const;
    // Euclidean distance from p, 0 inside; the box must be three-dimensional.
    double getDistanceTo(const qnvec::DVec3& p) const;
    // d rows, 2^d columns (none when empty): coordinate i of corner j is upper[i] when bit i of
    // j is set, else lower[i].
    void getCorners(Array<double, 2>& out) const;
    // "Box ", "(empty) " when empty, then "(lower,upper) " per axis.
    std::ostream& toStream(std::ostream& os) const;

    // Nothing for an empty other; a copy of other when this is empty; else the union.
    Box& extend(const Box& other);
    // Every lower bound decreases and every upper bound increases by s; an empty box stays empty.
    Box& extend(double s);
    // Moves lower[axis] down to x or upper[axis] up to x, whichever x lies beyond.
    Box& extend(double x, int axis);
    // The intersection of both boxes each enlarged by its relative margin; empty when it is.
    // Nothing happens to an empty box; an empty other empties this.
    Box& intersect(const Box& other, double relTol);
    // Moves each interval into other's; a disjoint interval collapses onto the nearer end.
    Box& projectTo(const Box& other);
    // Both corners multiplied by s.
    Box& scale(double s);

private:
    double margin(double relTol) const { return relTol == 0 ? 0.0 : relTol * getMaxLength(); }
    void checkAxis(int axis) const;
    [[noreturn]] void throwAxisOutside(int axis) const;
    template <class PointAt, class OnInside>
    int visitInside(std::int64_t rows, std::int64_t n, double t, PointAt at, OnInside onInside) const;
    template <class PointAt>
    int countInside(std::int64_t rows, std::int64_t n, double t, PointAt at) const;
    template <class PointAt>
    int markInside(std::int64_t rows, std::int64_t n, qnvec::TvBoolVector& inside, PointAt at) const;

    Array<double, 2> lower_;
    Array<double, 2> upper_;
};

// A three-dimensional box of six doubles without heap storage. The empty box is min (0, 0, 0),
// max (-1, -1, -1); isEmpty tests the first axis only. Tolerances as for Box, with the margin
// relTol * max(0, side x, side y, side z). Point sets are arrays of three rows; another row
// count answers 0 or clears the bits. Axes are 0 to 2 (not checked).
class TVGEOM_API Box3 {
public:
    Box3() = default;
    // Each corner from the first three values of its column 0; a shorter column throws
    // "Internal_error_geometry_decomposition".
    Box3(const Array<double, 2>& lo, const Array<double, 2>& hi);
    // The bounds of the points; without points the point box at the origin.
    explicit Box3(const Array<double, 2>& points);
    Box3(int n, const qnvec::DVec3* points);

    // The bounds of the points (at least three rows, else "Internal_error_geometry_decomposition");
    // nothing happens without points.
    void set(const Array<double, 2>& points);
    void set(int n, const qnvec::DVec3* points);
    void setEmpty() {
        min_ = {0, 0, 0};
        max_ = {-1, -1, -1};
    }
    bool isEmpty() const { return min_.x > max_.x; }

    int contains(const Array<double, 2>& points, qnvec::TvBoolVector& inside) const;
    int contains(const Array<double, 3>& points, qnvec::TvBoolVector& inside) const;
    int contains(const Array<double, 2>& points, double relTol) const;
    int contains(const Array<double, 2>& points, bool withTol) const;
    bool contains(const Box3& other, double relTol) const;
    bool intersects(const Box3& other) const {
        if (isEmpty() || other.isEmpty()) return false;
        return min_.x <= other.max_.x && other.min_.x <= max_.x && min_.y <= other.max_.y &&
               other.min_.y <= max_.y && min_.z <= other.max_.z && other.min_.z <= max_.z;
    }
    // As Box::intersect over the three axes; an empty result is setEmpty.
    Box3& intersect(const Box3& other, double relTol);
    Box3& extend(const Box3& other);
    // min decreases and max increases by s; an empty box stays empty.
    Box3& extend(double s);
    Box3& scale(double s);

    double getLength(int i) const { return max_[i] - min_[i]; }
    double getMinCoord(int i) const { return min_[i]; }
    double getMaxCoord(int i) const { return max_[i]; }
    void getMinCoord(qnvec::DVec3& out) const { out = min_; }
    void getMaxCoord(qnvec::DVec3& out) const { out = max_; }
    double getMaxLength() const;
    double getScale() const;
    double getDistanceTo(const qnvec::DVec3& p) const;
    // 3 rows, 8 columns by the corner rule of Box.
    void getCorners(Array<double, 2>& out) const;
    // "Box3 ", "(empty) " when empty, then "(min,max) " for each of the three axes.
    std::ostream& toStream(std::ostream& os) const;

private:
    bool inside(double x, double y, double z, double t) const {
        return x >= min_.x - t && x <= max_.x + t && y >= min_.y - t && y <= max_.y + t && z >= min_.z - t &&
               z <= max_.z + t;
    }
    double margin(double relTol) const { return relTol == 0 ? 0.0 : relTol * getMaxLength(); }

    qnvec::DVec3 min_{0, 0, 0};
    qnvec::DVec3 max_{-1, -1, -1};
};

}  // namespace qngeom
