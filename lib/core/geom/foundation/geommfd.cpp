// The manifold base: parameter-space defaults, tolerance caches, sampling and normals.
#include "geommfd.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "exception.h"
#include "qnarray.h"
#include "tavrelassert.h"

// Gives a parametrised geometry its shared behaviour: tests against the parameter range, boxes,
// interior sampling, unscaled normals and counts of start guesses. Most of it is built on a few
// queries, such as getDim, getParMin and getParMax. Two costlier numbers, the parameter tolerance
// factor and the linearity limit, are computed on first demand and cached in atomics. The value is
// stored before its valid flag is released, so a reader that sees the flag also sees the value.
// The lock keeps two threads from filling a cache at once, and resetCaches makes the next query
// compute again.
GeomMfd::GeomMfd() : lock_(std::make_shared<qnbase::SimpleLock>()) {}

// The copy shares the lock object of its source and takes over the cached values, so it need not
// compute them again.
GeomMfd::GeomMfd(const GeomMfd& other) : lock_(other.lock_) { copyCaches(other); }

GeomMfd& GeomMfd::operator=(const GeomMfd& other) {
    if (this == &other) return *this;
    copyCaches(other);
    lock_ = other.lock_;
    return *this;
}

// Each flag is read before its value, so a valid flag never comes with a value older than it.
void GeomMfd::copyCaches(const GeomMfd& other) {
    const bool parValid = other.parTolFactorValid_.load(std::memory_order_acquire);
    parTolFactor_.store(other.parTolFactor_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    parTolFactorValid_.store(parValid, std::memory_order_release);
    const bool linValid = other.linearTolLimitValid_.load(std::memory_order_acquire);
    linearTolLimit_.store(other.linearTolLimit_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    linearTolLimitValid_.store(linValid, std::memory_order_release);
}

GeomMfd::~GeomMfd() = default;

bool GeomMfd::isContinuous() const { return true; }

bool GeomMfd::singlePointInside(const qnvec::DVec2& par, double tol) const {
    // A DVec2 holds two parameters, so at most two directions are compared. Both bounds are
    // inclusive after widening by tol: with range 0 to 1 and tol 0.1, the value 1.05 is inside.
    const int dim = std::min(getDim(), 2);
    for (int j = 0; j < dim; ++j) {
        if (getParMin(j) - tol > par[j] || par[j] > getParMax(j) + tol) return false;
    }
    return true;
}

void GeomMfd::pointInside(const Array<double, 2>& pars, qnvec::Vector<int>& inside, double tol) const {
    const auto n = static_cast<std::int64_t>(pars.extent(1));
    // Points are columns and directions are rows. Taking the smaller count keeps the loop inside
    // the array when it has fewer rows than the geometry has dimensions, and ignores surplus rows.
    const int rows = static_cast<int>(std::min<std::uint64_t>(pars.extent(0), std::max(getDim(), 0)));
    inside.assign(n, 1);
    for (int j = 0; j < rows; ++j) {
        const double lo = getParMin(j) - tol, hi = getParMax(j) + tol;
        for (std::int64_t i = 0; i < n; ++i) {
            // Flags start at 1 and are just cleared here, so one direction out of range is enough
            // to reject a point, whatever the later directions say.
            if (lo > pars(j, i) || pars(j, i) > hi) inside[i] = 0;
        }
    }
}

int GeomMfd::getMeshResPoints(int) const { return 20; }

std::size_t GeomMfd::getSizeInMemory() const { return 1024; }

void GeomMfd::resetTransientData(bool) {}

// The limit is the smallest relative tolerance at which the sampled points still count as flat, so
// one cached number answers the question for every tol.
bool GeomMfd::isLinear(double tol) const { return tol >= getLinearTolLimit(); }

bool GeomMfd::isLinearlyParametrized() const { return false; }

int GeomMfd::getMaxNumberOfStartGuesses(bool fine) const {
    int sum = 0;
    // With the default of 2 points per direction, a two-dimensional geometry gives 4 guesses, or
    // 12 when fine is set.
    for (int i = 0; i < getDim(); ++i) sum += getResPoints(i);
    return fine ? 3 * sum : sum;
}

int GeomMfd::getMaxMeshAdaptionLevels() const { return 10; }

int GeomMfd::getResPoints(int) const { return 2; }

std::shared_ptr<qngeom::Box> GeomMfd::getParBox() const {
    const int dim = getDim();
    Array<double, 2> lo(dim, 1), hi(dim, 1);
    for (int i = 0; i < dim; ++i) {
        lo(i, 0) = getParMin(i);
        hi(i, 0) = getParMax(i);
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

std::shared_ptr<qngeom::Box> GeomMfd::getFullCoordBox() const { return getCoordBoxFromParBox(*getParBox()); }

double GeomMfd::calcGTolToParTolFactor() const {
    const auto box = getFullCoordBox();
    double len = box ? box->getMaxLength() : 1.0;
    // A point-like or unbounded geometry has no usable length to divide by, so it is treated as
    // having length 1, as is one without a box.
    if (len == 0 || std::isinf(len)) len = 1.0;
    double extent = 0;
    for (int i = 0; i < getDim(); ++i) {
        const double e = isPeriodic(i) ? getPeriod(i) : std::fabs(getParMax(i) - getParMin(i));
        extent = std::max(e, extent);
    }
    // Ten times the widest parameter range per unit of box length. A range of 2 over a box of
    // length 4 gives 10 * 2 / 4 = 5.
    return 10.0 * extent / len;
}

double GeomMfd::fillParTolFactor() const {
    qnbase::LockHandler hold(lock_);
    // Checked again under the lock, because another thread may have filled the value while this
    // one waited. The calculation itself runs with the lock held.
    if (!parTolFactorValid_.load(std::memory_order_acquire)) {
        parTolFactor_.store(calcGTolToParTolFactor(), std::memory_order_relaxed);
        parTolFactorValid_.store(true, std::memory_order_release);
    }
    return parTolFactor_.load(std::memory_order_relaxed);
}

double GeomMfd::getLinearTolLimit() const {
    if (linearTolLimitValid_.load(std::memory_order_acquire)) return linearTolLimit_.load(std::memory_order_relaxed);
    qnbase::LockHandler hold(lock_);
    // The first test avoids the lock once the value exists; this second one catches a thread that
    // filled it between that test and the lock.
    if (linearTolLimitValid_.load(std::memory_order_acquire)) return linearTolLimit_.load(std::memory_order_relaxed);
    double limit = 0;
    if (!isLinearlyParametrized()) {
        Array<double, 2> m;
        getCoordForSpannedDim(m);
        const auto rows = static_cast<std::int64_t>(m.extent(0));
        const auto cols = static_cast<std::int64_t>(m.extent(1));
        const int k = getDim();
        // s(k) is read below, so there must be at least k + 1 singular values, which needs that
        // many rows and columns.
        TAVREL_ASSERT(cols >= k + 1 && rows >= k + 1);
        // Makes the columns differences from the first point. Running backwards keeps column 0
        // intact until it is subtracted from itself last.
        for (std::int64_t i = cols - 1; i >= 0; --i) {
            for (std::int64_t r = 0; r < rows; ++r) m(r, i) -= m(r, 0);
        }
        Array<double, 1> s;
        qnarray::svd(m, s, 3);
        // Largest first: s(k) is the (k+1)-th largest.
        const double largest = s(0);
        if (largest > 0) {
            const double eps = std::numeric_limits<double>::epsilon();
            // A flat k-dimensional set has no extent beyond its first k directions, so s(k)
            // measures the departure from flatness. For a surface with singular values 4, 2 and
            // 0.04 the limit is about 0.04 / 4 = 0.01. The last divisor lowers it by a rounding
            // margin. If all points coincide, the limit stays 0.
            limit = s(k) / largest / (1.0 + std::sqrt(static_cast<double>(getSdim() * cols)) * eps);
        }
    }
    linearTolLimit_.store(limit, std::memory_order_relaxed);
    linearTolLimitValid_.store(true, std::memory_order_release);
    return limit;
}

// Overwrites coords with the differences from its first column, so a caller that still needs the
// points must keep a copy. The rank of those differences is the spanned dimension: three distinct
// points on a line give 1.
int GeomMfd::getSpannedDimensionFromPoints(Array<double, 2>& coords, double tol) {
    const auto rows = static_cast<std::int64_t>(coords.extent(0));
    for (auto i = static_cast<std::int64_t>(coords.extent(1)) - 1; i >= 0; --i) {
        for (std::int64_t r = 0; r < rows; ++r) coords(r, i) -= coords(r, 0);
    }
    return qnarray::rank(coords, tol);
}

void GeomMfd::sampleParameterSpace(int n, const Array<double, 2>& box, Array<double, 2>& out) const {
    const int dim = getDim(), sdim = getSdim();
    if (!(1 <= dim && dim < sdim && sdim <= 3)) QN_THROW("Unsupported_operation_on_this_type_of_object");
    if (!isContinuous()) QN_THROW("Unsupported_operation_on_this_type_of_object");
    TAVREL_ASSERT(box.extent(0) >= 2 && box.extent(1) >= static_cast<std::uint64_t>(dim));
    if (n < 1) {
        out.resize(dim, 0);
        return;
    }
    // Rounds up so that at least n points result. For a surface, n = 5 gives d = 3 and so 9
    // points.
    const int d = static_cast<int>(std::ceil(dim == 1 ? static_cast<double>(n) : std::sqrt(static_cast<double>(n))));
    const int count = dim == 2 ? d * d : d;
    out.resize(dim, count);
    // Row 0 of box holds the lower bounds and row 1 the upper ones. Dividing by d + 1 keeps the
    // samples off the boundary: d = 3 on 0 to 1 gives 0.25, 0.5 and 0.75.
    const double step0 = (box(1, 0) - box(0, 0)) / (d + 1);
    if (dim == 1) {
        for (int j = 0; j < count; ++j) out(0, j) = box(0, 0) + (j + 1) * step0;
        return;
    }
    const double step1 = (box(1, 1) - box(0, 1)) / (d + 1);
    for (int a = 1; a <= d; ++a) {
        const double v = box(0, 1) + a * step1;
        for (int b = 1; b <= d; ++b) {
            // The first parameter runs fastest, so each block of d columns shares one value of the
            // second.
            out(0, (a - 1) * d + (b - 1)) = box(0, 0) + b * step0;
            out(1, (a - 1) * d + (b - 1)) = v;
        }
    }
}

void GeomMfd::evalNormal(const Array<double, 3>& derivs, Array<double, 2>& normals) const {
    const auto rows = static_cast<std::int64_t>(derivs.extent(0));
    const auto n = static_cast<std::int64_t>(derivs.extent(1));
    const auto slots = derivs.extent(2);
    normals.resize(rows, n);
    switch (getSdim()) {
    case 2:
        if (slots < 2 || rows < 2) QN_THROW("Internal_error_geometry_decomposition", "too few derivatives for a normal");
        for (std::int64_t i = 0; i < n; ++i) {
            // Slot 1 of the last index holds the first derivative. The tangent is turned a quarter
            // turn to the left, so (1, 0) gives (0, 1); its length is kept, not scaled to 1.
            normals(0, i) = -derivs(1, i, 1);
            normals(1, i) = derivs(0, i, 1);
        }
        break;
    case 3:
        if (slots < 3 || rows < 3) QN_THROW("Internal_error_geometry_decomposition", "too few derivatives for a normal");
        for (std::int64_t i = 0; i < n; ++i) {
            const qnvec::DVec3 su(derivs(0, i, 1), derivs(1, i, 1), derivs(2, i, 1));
            const qnvec::DVec3 sv(derivs(0, i, 2), derivs(1, i, 2), derivs(2, i, 2));
            // The order of the factors fixes the side the normal points to. Where the two
            // derivatives are parallel or one vanishes, the result is the zero vector.
            const qnvec::DVec3 nv = qnvec::cross(su, sv);
            normals(0, i) = nv.x;
            normals(1, i) = nv.y;
            normals(2, i) = nv.z;
        }
        break;
    default:
        break;
    }
}

void GeomMfd::resetCaches() {
    qnbase::LockHandler hold(lock_);
    // Clearing the flags is enough, since a value is used just when its flag is set. The lock
    // keeps a fill in progress from setting a flag between these two stores.
    parTolFactorValid_.store(false, std::memory_order_release);
    linearTolLimitValid_.store(false, std::memory_order_release);
}
