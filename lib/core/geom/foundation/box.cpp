// Axis-aligned boxes of any dimension and of three dimensions.
#include "box.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "dvecutil.h"
#include "exception.h"
#include "tvboolvector.h"

namespace qngeom {

namespace {

// Copies column 0 only, so a wider array is accepted and its other columns are ignored. If there
// are rows, there must also be a column to read, which the two-corner constructor checks before
// calling.
void copyColumn(const Array<double, 2>& from, Array<double, 2>& to) {
    const auto rows = static_cast<std::int64_t>(from.extent(0));
    to.resize(rows, 1);
    for (std::int64_t j = 0; j < rows; ++j) to(j, 0) = from(j, 0);
}

}  // namespace

// A box keeps its corners as two arrays with one row per axis and a single column. The default box
// has no axes; intersect returns it when nothing is left, and extend treats it as neutral.
// Point-array queries answer 0 when the dimensions differ, while the operations that combine two
// boxes throw.
Box::Box() = default;

Box::Box(double a, double b) : lower_(1, 1), upper_(1, 1) {
    lower_(0, 0) = a;
    upper_(0, 0) = b;
}

Box::Box(const qnvec::DVec2& lo, const qnvec::DVec2& hi) : lower_(2, 1), upper_(2, 1) {
    lower_(0, 0) = lo.x;
    lower_(1, 0) = lo.y;
    upper_(0, 0) = hi.x;
    upper_(1, 0) = hi.y;
}

Box::Box(const qnvec::DVec3& lo, const qnvec::DVec3& hi) : lower_(3, 1), upper_(3, 1) {
    for (int j = 0; j < 3; ++j) {
        lower_(j, 0) = lo[j];
        upper_(j, 0) = hi[j];
    }
}

// Corners without rows are accepted whatever their column counts. Otherwise the lengths must agree
// and each array needs a first column.
Box::Box(const Array<double, 2>& lo, const Array<double, 2>& hi) {
    if (lo.extent(0) != hi.extent(0) || (lo.extent(0) > 0 && (lo.extent(1) == 0 || hi.extent(1) == 0)))
        QN_THROW("Internal_error_geometry_decomposition", "box corners of different lengths");
    copyColumn(lo, lower_);
    copyColumn(hi, upper_);
}

// Takes the bounds of a set with one point per column. The first column seeds both bounds, so an
// empty set throws. Points (1,5) and (4,2) give the lower corner (1,2) and the upper corner (4,5).
Box::Box(const Array<double, 2>& points) {
    const auto rows = static_cast<std::int64_t>(points.extent(0));
    const auto n = static_cast<std::int64_t>(points.extent(1));
    if (n == 0) QN_THROW("Internal_error_geometry_decomposition", "box from no points");
    lower_.resize(rows, 1);
    upper_.resize(rows, 1);
    for (std::int64_t j = 0; j < rows; ++j) {
        double lo = points(j, 0), hi = lo;
        for (std::int64_t i = 1; i < n; ++i) {
            lo = std::min(lo, points(j, i));
            hi = std::max(hi, points(j, i));
        }
        lower_(j, 0) = lo;
        upper_(j, 0) = hi;
    }
}

Box::Box(const Box& other) = default;
Box& Box::operator=(const Box& other) = default;
Box::~Box() = default;

void Box::checkAxis(int axis) const {
    if (axis < 0 || axis >= getSdim()) throwAxisOutside(axis);
}

void Box::throwAxisOutside(int axis) const {
    QN_THROW("Internal_error_geometry_decomposition", "Axis", axis, "axis outside the box");
}

// Shared loop behind the point-array queries: at(j, i) supplies coordinate j of point i, and
// onInside runs for each point that passes. Bounds are inclusive and widened by the absolute
// distance t: with [0,2] and t = 0.5, 2.5 passes and 2.6 does not. A NaN coordinate fails the
// comparison, so its point counts as outside. When rows differs from the dimension of the box, at
// is never called.
template <class PointAt, class OnInside>
int Box::visitInside(std::int64_t rows, std::int64_t n, double t, PointAt at, OnInside onInside) const {
    const int d = getSdim();
    if (d == 0 || rows != d) return 0;
    int count = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        bool in = true;
        for (int j = 0; j < d && in; ++j) {
            const double x = at(j, i);
            in = x >= lower_(j, 0) - t && x <= upper_(j, 0) + t;
        }
        if (in) {
            onInside(i);
            ++count;
        }
    }
    return count;
}

template <class PointAt>
int Box::countInside(std::int64_t rows, std::int64_t n, double t, PointAt at) const {
    return visitInside(rows, n, t, at, [](std::int64_t) {});
}

template <class PointAt>
int Box::markInside(std::int64_t rows, std::int64_t n, qnvec::TvBoolVector& inside, PointAt at) const {
    // The marks are reset before the visit, so a reused vector keeps nothing from an earlier
    // query, even when visitInside returns early on a dimension mismatch.
    inside.resize(n, false);
    inside.clearAll();
    return visitInside(rows, n, 0.0, at, [&](std::int64_t i) { inside.set(i); });
}

int Box::contains(const Array<double, 2>& points, qnvec::TvBoolVector& inside) const {
    return markInside(points.extent(0), points.extent(1), inside,
                      [&](int j, std::int64_t i) { return points(j, i); });
}

int Box::contains(const Array<double, 3>& points, qnvec::TvBoolVector& inside) const {
    // The accessor below reads index 0 of the third dimension, which does not exist here, so all
    // points are reported as outside. When there are several such layers, only the first is
    // tested.
    if (points.extent(2) == 0) {
        inside.resize(points.extent(1), false);
        inside.clearAll();
        return 0;
    }
    return markInside(points.extent(0), points.extent(1), inside,
                      [&](int j, std::int64_t i) { return points(j, i, 0); });
}

int Box::contains(int n, const qnvec::DVec2* p, qnvec::TvBoolVector& inside) const {
    // A negative n is treated as zero, so p is not read.
    return markInside(2, std::max(n, 0), inside, [&](int j, std::int64_t i) { return p[i][j]; });
}

int Box::contains(int n, const qnvec::DVec3* p, qnvec::TvBoolVector& inside) const {
    return markInside(3, std::max(n, 0), inside, [&](int j, std::int64_t i) { return p[i][j]; });
}

// margin turns relTol into the absolute distance that the shared loop expects; containsWithAbsTol
// passes its distance straight through.
int Box::contains(const Array<double, 2>& points, double relTol) const {
    return countInside(points.extent(0), points.extent(1), margin(relTol),
                       [&](int j, std::int64_t i) { return points(j, i); });
}

int Box::contains(const Array<double, 2>& points, bool withTol) const {
    // Both alternatives are doubles, so overload resolution picks the relTol version and the call
    // does not come back here.
    return contains(points, withTol ? 1e-4 : 0.0);
}

int Box::containsWithAbsTol(const Array<double, 2>& points, double tol) const {
    return countInside(points.extent(0), points.extent(1), tol, [&](int j, std::int64_t i) { return points(j, i); });
}

bool Box::contains(const Box& other, double relTol) const {
    // An empty box lies in every box, whatever its dimension, so this test has to come before the
    // dimension check. Any other mismatch of dimensions answers false, where intersects throws.
    if (other.isEmpty()) return true;
    const int d = getSdim();
    if (other.getSdim() != d) return false;
    const double t = margin(relTol);
    for (int j = 0; j < d; ++j) {
        if (other.lower_(j, 0) < lower_(j, 0) - t || other.upper_(j, 0) > upper_(j, 0) + t) return false;
    }
    return true;
}

bool Box::contains(const qnvec::DVec2& p, double relTol) const {
    if (getSdim() != 2) return false;
    const double t = margin(relTol);
    return p.x >= lower_(0, 0) - t && p.x <= upper_(0, 0) + t && p.y >= lower_(1, 0) - t && p.y <= upper_(1, 0) + t;
}

bool Box::containsWithAbsTol(const qnvec::DVec2& p, double tol) const {
    // Unlike the relTol version for a planar point, which answers false, this one throws when the
    // box is not planar.
    if (getSdim() != 2) QN_THROW("Internal_error_geometry_decomposition", "Dimension", getSdim(), "planar point query");
    return p.x >= lower_(0, 0) - tol && p.x <= upper_(0, 0) + tol && p.y >= lower_(1, 0) - tol &&
           p.y <= upper_(1, 0) + tol;
}

bool Box::intersects(const Box& other) const {
    // Empty boxes are settled first, so they give false instead of reaching the dimension check
    // that throws.
    if (isEmpty() || other.isEmpty()) return false;
    const int d = getSdim();
    if (other.getSdim() != d) QN_THROW("Internal_error_geometry_decomposition", "boxes of different dimensions");
    for (int j = 0; j < d; ++j) {
        // The comparisons are strict, so boxes that merely touch do intersect: [0,1] and [1,2]
        // share the point 1.
        if (upper_(j, 0) < other.lower_(j, 0) || other.upper_(j, 0) < lower_(j, 0)) return false;
    }
    return true;
}

double Box::getMaxLength() const {
    if (isEmpty()) return 0;
    double len = upper_(0, 0) - lower_(0, 0);
    for (int j = 1; j < getSdim(); ++j) len = std::max(len, upper_(j, 0) - lower_(j, 0));
    return len;
}

double Box::getScale() const {
    const int d = getSdim();
    // Without an axis there is no first entry to seed lo and hi from.
    if (d == 0) return 0;
    double lo = lower_(0, 0), hi = upper_(0, 0);
    for (int j = 1; j < d; ++j) {
        lo = std::min(lo, lower_(j, 0));
        hi = std::max(hi, upper_(j, 0));
    }
    // With lo <= hi this is the largest absolute coordinate over all axes: lo = -5 and hi = 3 give
    // 5, lo = -7 and hi = -2 give 7.
    return std::max(-lo, hi);
}

namespace {

// Distance from x to the interval, zero inside it: 7 against [2,5] gives 2.
double axisGap(double x, double lo, double hi) { return x < lo ? lo - x : (x > hi ? x - hi : 0.0); }

}  // namespace

// The gaps along the axes form the vector from the nearest point of the box to p, so their root of
// squares is the distance. Gaps of 3, 4 and 0 give 5, and a point inside or on the boundary gives
// 0.
double Box::getDistanceTo(const qnvec::DVec3& p) const {
    if (getSdim() != 3) QN_THROW("Internal_error_geometry_decomposition", "Dimension", getSdim(), "spatial point query");
    double sum = 0;
    for (int j = 0; j < 3; ++j) {
        const double g = axisGap(p[j], lower_(j, 0), upper_(j, 0));
        sum += g * g;
    }
    return std::sqrt(sum);
}

void Box::getCorners(Array<double, 2>& out) const {
    const int d = getSdim();
    // The shift alone would give one corner for d = 0, so that case is set to none.
    const std::int64_t count = d == 0 ? 0 : std::int64_t{1} << d;
    out.resize(d, count);
    for (std::int64_t c = 0; c < count; ++c) {
        // Bit j of the corner number picks the upper bound on axis j. Corner 5 is binary 101, so
        // it takes the upper bound on axes 0 and 2 and the lower one on axis 1.
        for (int j = 0; j < d; ++j) out(j, c) = (c >> j) & 1 ? upper_(j, 0) : lower_(j, 0);
    }
}

std::ostream& Box::toStream(std::ostream& os) const {
    os << "Box ";
    if (isEmpty()) os << "(empty) ";
    for (int j = 0; j < getSdim(); ++j) os << "(" << lower_(j, 0) << "," << upper_(j, 0) << ") ";
    return os;
}

Box& Box::extend(const Box& other) {
    if (other.isEmpty()) return *this;
    // An empty box takes over the other one whole, including its dimension, so a union can be
    // accumulated starting from a default box.
    if (isEmpty()) return *this = other;
    const int d = getSdim();
    if (other.getSdim() != d) QN_THROW("Internal_error_geometry_decomposition", "boxes of different dimensions");
    for (int j = 0; j < d; ++j) {
        lower_(j, 0) = std::min(lower_(j, 0), other.lower_(j, 0));
        upper_(j, 0) = std::max(upper_(j, 0), other.upper_(j, 0));
    }
    return *this;
}

// Moves both bounds outwards, so each length grows by twice s: [0,4] with s = 1 becomes [-1,5].
Box& Box::extend(double s) {
    for (int j = 0; j < getSdim(); ++j) {
        lower_(j, 0) -= s;
        upper_(j, 0) += s;
    }
    return *this;
}

// Widens one axis just enough to reach x; a value already between the bounds changes nothing. A
// box without axes throws for every axis number.
Box& Box::extend(double x, int axis) {
    checkAxis(axis);
    if (x < lower_(axis, 0))
        lower_(axis, 0) = x;
    else if (x > upper_(axis, 0))
        upper_(axis, 0) = x;
    return *this;
}

// Each box is widened by its own margin before the overlap is taken, so the result can reach
// beyond both originals: [0,10] with itself and margins of 1 gives [-1,11].
Box& Box::intersect(const Box& other, double relTol) {
    if (isEmpty()) return *this;
    if (other.isEmpty()) return *this = Box();
    const int d = getSdim();
    if (other.getSdim() != d) QN_THROW("Internal_error_geometry_decomposition", "boxes of different dimensions");
    // Both margins are fixed here, before the loop starts to overwrite the bounds of this box.
    const double tA = margin(relTol), tB = other.margin(relTol);
    for (int j = 0; j < d; ++j) {
        lower_(j, 0) = std::max(other.lower_(j, 0) - tB, lower_(j, 0) - tA);
        upper_(j, 0) = std::min(upper_(j, 0) + tA, other.upper_(j, 0) + tB);
        // Only a strict inversion empties the box. With zero margins, [0,1] and [1,2] leave the
        // flat interval [1,1]. Resetting also drops the dimension, so later axes must not be
        // visited.
        if (lower_(j, 0) > upper_(j, 0)) return *this = Box();
    }
    return *this;
}

// Clamps this box into the other, axis by axis. Where the two are apart, the interval collapses
// onto the nearest bound instead of becoming empty: onto [3,5], [0,1] becomes [3,3] and [7,9]
// becomes [5,5].
Box& Box::projectTo(const Box& other) {
    const int d = getSdim();
    if (other.getSdim() != d) QN_THROW("Internal_error_geometry_decomposition", "boxes of different dimensions");
    for (int j = 0; j < d; ++j) {
        double& lo = lower_(j, 0);
        double& hi = upper_(j, 0);
        if (lo < other.lower_(j, 0)) {
            lo = other.lower_(j, 0);
            if (hi < lo) hi = lo;
        }
        if (other.upper_(j, 0) < hi) {
            hi = other.upper_(j, 0);
            if (hi < lo) lo = hi;
        }
    }
    return *this;
}

// Scales about the origin, not about the centre, so the box moves as well: [1,3] times 2 is [2,6].
// A non-negative s keeps the bounds in order.
Box& Box::scale(double s) {
    for (int j = 0; j < getSdim(); ++j) {
        lower_(j, 0) *= s;
        upper_(j, 0) *= s;
    }
    return *this;
}

namespace {

// Accepts longer arrays but insists on three rows and one column, so a planar corner throws.
qnvec::DVec3 firstThree(const Array<double, 2>& a) {
    if (a.extent(0) < 3 || a.extent(1) < 1)
        QN_THROW("Internal_error_geometry_decomposition", "three-dimensional box from a shorter array");
    return dvecutil::createDVec3(a, 0);
}

}  // namespace

Box3::Box3(const Array<double, 2>& lo, const Array<double, 2>& hi) : min_(firstThree(lo)), max_(firstThree(hi)) {}

// The zeros matter when there are no points: set then returns without touching the corners, and
// both stay at the origin.
Box3::Box3(const Array<double, 2>& points) : min_{0, 0, 0}, max_{0, 0, 0} { set(points); }

Box3::Box3(int n, const qnvec::DVec3* points) : min_{0, 0, 0}, max_{0, 0, 0} { set(n, points); }

// Replaces the bounds and does not merge with the old ones. Without points the old bounds stay,
// and the row count is not checked. Rows after the third are ignored.
void Box3::set(const Array<double, 2>& points) {
    const auto n = static_cast<std::int64_t>(points.extent(1));
    if (n == 0) return;
    if (points.extent(0) < 3)
        QN_THROW("Internal_error_geometry_decomposition", "three-dimensional box from a shorter array");
    min_ = max_ = {points(0, 0), points(1, 0), points(2, 0)};
    for (std::int64_t i = 1; i < n; ++i) {
        for (int j = 0; j < 3; ++j) {
            min_[j] = std::min(min_[j], points(j, i));
            max_[j] = std::max(max_[j], points(j, i));
        }
    }
}

void Box3::set(int n, const qnvec::DVec3* points) {
    if (n <= 0) return;
    min_ = max_ = points[0];
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < 3; ++j) {
            min_[j] = std::min(min_[j], points[i][j]);
            max_[j] = std::max(max_[j], points[i][j]);
        }
    }
}

int Box3::contains(const Array<double, 2>& points, qnvec::TvBoolVector& inside) const {
    const auto n = static_cast<std::int64_t>(points.extent(1));
    inside.resize(n, false);
    inside.clearAll();
    if (points.extent(0) != 3) return 0;
    int count = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // The parameter named inside hides the method of that name, hence the explicit this. The
        // zero tolerance makes the test exact.
        if (this->inside(points(0, i), points(1, i), points(2, i), 0.0)) {
            inside.set(i);
            ++count;
        }
    }
    return count;
}

int Box3::contains(const Array<double, 3>& points, qnvec::TvBoolVector& inside) const {
    const auto n = static_cast<std::int64_t>(points.extent(1));
    inside.resize(n, false);
    inside.clearAll();
    if (points.extent(0) != 3 || points.extent(2) == 0) return 0;
    int count = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (this->inside(points(0, i, 0), points(1, i, 0), points(2, i, 0), 0.0)) {
            inside.set(i);
            ++count;
        }
    }
    return count;
}

int Box3::contains(const Array<double, 2>& points, double relTol) const {
    // The loop below steps through the raw data three values at a time, so exactly three rows are
    // required, with the coordinates of each point adjacent in memory.
    if (points.extent(0) != 3) return 0;
    const double t = margin(relTol);
    const qnvec::DVec3 lo = min_ - qnvec::DVec3(t, t, t), hi = max_ + qnvec::DVec3(t, t, t);
    const auto n = static_cast<std::int64_t>(points.extent(1));
    const double* p = points.data();
    int count = 0;
    for (std::int64_t i = 0; i < n; ++i, p += 3) {
        // The whole condition is a bool that adds 1 or 0 to the count.
        count += p[0] >= lo.x && p[0] <= hi.x && p[1] >= lo.y && p[1] <= hi.y && p[2] >= lo.z && p[2] <= hi.z;
    }
    return count;
}

int Box3::contains(const Array<double, 2>& points, bool withTol) const {
    return contains(points, withTol ? 1e-4 : 0.0);
}

bool Box3::contains(const Box3& other, double relTol) const {
    if (other.isEmpty()) return true;
    const double t = margin(relTol);
    // The boxes are axis-aligned, so testing the two extreme corners is enough: the other six are
    // made of the same coordinates.
    return inside(other.min_.x, other.min_.y, other.min_.z, t) && inside(other.max_.x, other.max_.y, other.max_.z, t);
}

Box3& Box3::intersect(const Box3& other, double relTol) {
    if (isEmpty()) return *this;
    if (other.isEmpty()) {
        setEmpty();
        return *this;
    }
    const double tA = margin(relTol), tB = other.margin(relTol);
    for (int j = 0; j < 3; ++j) {
        min_[j] = std::max(other.min_[j] - tB, min_[j] - tA);
        max_[j] = std::min(max_[j] + tA, other.max_[j] + tB);
        // Returning at once keeps the remaining axes from writing into the box that was just
        // emptied. Equal bounds are kept as a flat box.
        if (min_[j] > max_[j]) {
            setEmpty();
            return *this;
        }
    }
    return *this;
}

Box3& Box3::extend(const Box3& other) {
    if (other.isEmpty()) return *this;
    if (isEmpty()) return *this = other;
    for (int j = 0; j < 3; ++j) {
        min_[j] = std::min(min_[j], other.min_[j]);
        max_[j] = std::max(max_[j], other.max_[j]);
    }
    return *this;
}

Box3& Box3::extend(double s) {
    // An empty box is left as it is, whatever s is.
    if (isEmpty()) return *this;
    min_ -= qnvec::DVec3(s, s, s);
    max_ += qnvec::DVec3(s, s, s);
    return *this;
}

Box3& Box3::scale(double s) {
    min_ *= s;
    max_ *= s;
    return *this;
}

double Box3::getMaxLength() const {
    // The 0.0 entry is a floor: bounds that are inverted on all axes give 0, not a negative
    // length.
    return std::max({0.0, max_.x - min_.x, max_.y - min_.y, max_.z - min_.z});
}

double Box3::getScale() const {
    if (isEmpty()) return 0;
    // Listing each bound with both signs where it matters gives the largest absolute coordinate: x
    // from -4 to 1, with the other axes within [-2,2], gives 4.
    return std::max({0.0, max_.x, -min_.x, max_.y, -min_.y, max_.z, -min_.z});
}

double Box3::getDistanceTo(const qnvec::DVec3& p) const {
    const double gx = axisGap(p.x, min_.x, max_.x);
    const double gy = axisGap(p.y, min_.y, max_.y);
    const double gz = axisGap(p.z, min_.z, max_.z);
    return std::sqrt(gx * gx + gy * gy + gz * gz);
}

// Uses the same bit order as Box::getCorners, but writes eight columns in every case, with no
// exception for an empty box.
void Box3::getCorners(Array<double, 2>& out) const {
    out.resize(3, 8);
    for (int c = 0; c < 8; ++c) {
        for (int j = 0; j < 3; ++j) out(j, c) = (c >> j) & 1 ? max_[j] : min_[j];
    }
}

std::ostream& Box3::toStream(std::ostream& os) const {
    os << "Box3 ";
    // The three intervals are printed after the marker even when the box is empty.
    if (isEmpty()) os << "(empty) ";
    for (int j = 0; j < 3; ++j) os << "(" << min_[j] << "," << max_[j] << ") ";
    return os;
}

}  // namespace qngeom
