// EdgePolygon: arc-length evaluation and projection along chains of curves, the cached end
// tangents, shape queries and the joining of plane cubic pieces into one spline.
#include "edgepolygon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>

#include "geomutil.h"
#include "ibsplinecurve.h"
#include "itavrelgeomutil.h"
#include "tavrelassert.h"

namespace {

// Treats a chain of plane or space curves as one path measured by arc length. Construction stacks
// the curves' upper parameter limits into arcLenCum_, and evaluation and projection use that table
// with the directions to pass between a length along the chain and a parameter on one curve.
// Queries on a polygon built from an exception throw that error again through checkError. The end
// tangents are computed on first request and kept behind an atomic flag and one shared lock.
// Space-point calls also accept a plane polygon, whose results get z = 0.
constexpr double c_inf = std::numeric_limits<double>::infinity();

// The one lock of every tangent-cache fill.
std::mutex& tangentMutex() {
    // A function-local static is built on first use, even when several threads arrive together.
    // Sharing one lock between polygons means a copy has a single lock to take, so no lock order
    // can arise.
    static std::mutex m;
    return m;
}

qnvec::DVec3 as3(const qnvec::DVec2& p) { return qnvec::DVec3(p.x, p.y, 0.0); }

// The monotonicity hint of a projection of the arc lengths s onto a curve: 0 for a periodic
// curve, fewer than two values or values that turn; else +1 rising, -1 falling.
template <class Curve> int getMonotoneDirection(int n, const double* s, const Curve& curve) {
    if (curve.isPeriodic() || n < 2)
        return 0;
    // The first pair sets the expected sense and equal neighbours do not break it: 3, 2, 2 gives
    // -1, 1, 1, 2 gives +1, and 1, 3, 2 gives 0.
    if (s[0] > s[1]) {
        for (int i = 2; i < n; ++i)
            if (s[i] > s[i - 1])
                return 0;
        return -1;
    }
    for (int i = 2; i < n; ++i)
        if (s[i] < s[i - 1])
            return 0;
    return 1;
}

// Entry i of an output array that may be null.
template <class P> P* entry(P* out, int i) { return out ? out + i : nullptr; }
void negate(qnvec::DVec2& v) {
    v.x = -v.x;
    v.y = -v.y;
}
void negate(qnvec::DVec3& v) {
    v.x = -v.x;
    v.y = -v.y;
    v.z = -v.z;
}

// The curve's point and derivatives up to nDeriv at t (outputs above nDeriv untouched, so they
// may point anywhere); against the curve the odd derivatives change sign.
template <class Curve, class P>
void evalOnCurve(const Curve& c, bool reverse, double t, int nDeriv, P* p, P* d1, P* d2, P* d3) {
    P* o1 = nDeriv >= 1 ? d1 : nullptr;
    P* o2 = nDeriv >= 2 ? d2 : nullptr;
    P* o3 = nDeriv >= 3 ? d3 : nullptr;
    c.evaluate(t, nDeriv, p, o1, o2, o3);
    // Against the curve the parameter is a constant minus s, so each differentiation brings a
    // factor of -1; it cancels in the second derivative and stays in the first and third.
    if (reverse) {
        if (o1)
            negate(*o1);
        if (o3)
            negate(*o3);
    }
}

} // namespace

EdgePolygon::EdgePolygon(const Curve2Set& curves, const DirectionSet& directions, double resTol, double gTol)
    : sdim_(2), curves2_(curves), directions_(directions), resTol_(resTol), gTol_(gTol) {
    // Curves and directions are matched by index throughout, so the two sets must be equally long.
    TAVREL_ASSERT(curves.size() == directions.size());
    setSentinels();
    init();
}

EdgePolygon::EdgePolygon(const Curve3Set& curves, const DirectionSet& directions, double resTol, double gTol)
    : sdim_(3), curves3_(curves), directions_(directions), resTol_(resTol), gTol_(gTol) {
    TAVREL_ASSERT(curves.size() == directions.size());
    setSentinels();
    init();
}

EdgePolygon::EdgePolygon(const std::shared_ptr<GeomCurve2>& curve, double resTol, double gTol)
    : sdim_(2), resTol_(resTol), gTol_(gTol) {
    curves2_.insert(curve);
    // A polygon made from one curve runs in the curve's own sense, so arc length and curve
    // parameter coincide.
    directions_.insert(qngeom::Forward);
    setSentinels();
    init();
}

EdgePolygon::EdgePolygon(const std::shared_ptr<GeomCurve3>& curve, double resTol, double gTol)
    : sdim_(3), resTol_(resTol), gTol_(gTol) {
    curves3_.insert(curve);
    directions_.insert(qngeom::Forward);
    setSentinels();
    init();
}

// Stores a failure instead of a chain. init is not run, so arcLenCum_ stays empty, and the error
// surfaces when a query calls checkError.
EdgePolygon::EdgePolygon(const qnbase::Exception& e)
    : sdim_(-1), resTol_(-1.0), gTol_(-1.0), error_(std::make_shared<qnbase::Exception>(e)) {
    setSentinels();
}

// An empty polygon without an error: its total length is 0, while evaluating it throws.
EdgePolygon::EdgePolygon() : sdim_(-1), resTol_(0.0), gTol_(0.0) { setSentinels(); }

EdgePolygon::EdgePolygon(const EdgePolygon& other)
    : sdim_(other.sdim_), curves2_(other.curves2_), curves3_(other.curves3_), directions_(other.directions_),
      arcLenCum_(other.arcLenCum_), resTol_(other.resTol_), gTol_(other.gTol_), error_(other.error_) {
    // Another thread may be filling the cache of other at this moment. Under the lock the two
    // tangents and the flag are copied as one consistent set, which is why relaxed order is enough
    // for the flag. The curves are held by shared pointers, so both polygons refer to the same
    // curve objects.
    std::lock_guard<std::mutex> hold(tangentMutex());
    startTangent_ = other.startTangent_;
    endTangent_ = other.endTangent_;
    tangentsValid_.store(other.tangentsValid_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// Takes no lock, so other must not be in use by another thread during the move.
EdgePolygon::EdgePolygon(EdgePolygon&& other) noexcept
    : sdim_(other.sdim_), curves2_(std::move(other.curves2_)), curves3_(std::move(other.curves3_)),
      directions_(std::move(other.directions_)), arcLenCum_(std::move(other.arcLenCum_)), resTol_(other.resTol_),
      gTol_(other.gTol_), error_(std::move(other.error_)), startTangent_(other.startTangent_),
      endTangent_(other.endTangent_), tangentsValid_(other.tangentsValid_.load(std::memory_order_acquire)) {}

EdgePolygon::~EdgePolygon() = default;

void EdgePolygon::setSentinels() {
    // No unit tangent has length 8, so an unfilled value is easy to recognise. The flag
    // tangentsValid_, not this value, decides whether the cache is filled.
    startTangent_ = qnvec::DVec3(8.0, 0.0, 0.0);
    endTangent_ = qnvec::DVec3(8.0, 0.0, 0.0);
}

// Builds the table of curve starts with the total length as its last entry: lengths 2 and 3 give
// 0, 2, 5. It relies on each curve being parametrized by arc length from 0, so that its upper
// limit is its length.
void EdgePolygon::init() {
    const int n = getNEdgPol();
    arcLenCum_.clear();
    arcLenCum_.insert(0.0);
    for (int i = 0; i < n; ++i)
        arcLenCum_.insert(arcLenCum_[i] + (sdim_ == 2 ? curves2_[i]->getParMax(0) : curves3_[i]->getParMax(0)));
}

double EdgePolygon::localPar(int curve, double s) const {
    // With the table 0, 2, 5 and curve 1 reversed, s = 2 maps to parameter 3, the curve's far end,
    // and s = 5 maps to 0. In the forward sense s = 2 maps to 0.
    return directions_[curve] == qngeom::Reverse ? arcLenCum_[curve + 1] - s : s - arcLenCum_[curve];
}

void EdgePolygon::checkError() const {
    if (!error_)
        return;
    // The context entry goes onto a copy, so the stored error does not gain one more entry with
    // each failing query.
    qnbase::Exception e = error_->copy();
    e.add(QN_HERE, "Failed_to_generate_edge_polygon");
    throw e;
}

std::shared_ptr<GeomCurve2>& EdgePolygon::getApproxCurve2() {
    checkError();
    TAVREL_ASSERT(curves2_.size() > 0);
    // This is a reference to the stored pointer itself. Assigning through it changes the chain,
    // but arcLenCum_ and cached tangents keep their old values.
    return curves2_[0];
}

std::shared_ptr<GeomCurve3>& EdgePolygon::getApproxCurve3() {
    checkError();
    TAVREL_ASSERT(curves3_.size() > 0);
    return curves3_[0];
}

const qnvec::SmallSet<double, 1>& EdgePolygon::getArcLenCum() const {
    checkError();
    return arcLenCum_;
}

double EdgePolygon::getTotArcLen() const {
    checkError();
    // The table is empty when init has not run, hence the test before reading its last entry.
    return arcLenCum_.size() == 0 ? 0.0 : arcLenCum_[arcLenCum_.size() - 1];
}

void EdgePolygon::curveEval(int curve, int i, const double* s, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1,
                            qnvec::DVec2* d2, qnvec::DVec2* d3) const {
    evalOnCurve(*curves2_[curve], directions_[curve] == qngeom::Reverse, localPar(curve, s[i]), nDeriv,
                entry(p, i), entry(d1, i), entry(d2, i), entry(d3, i));
}

void EdgePolygon::curveEval(int curve, int i, const double* s, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* d1,
                            qnvec::DVec3* d2, qnvec::DVec3* d3) const {
    if (sdim_ == 3) {
        evalOnCurve(*curves3_[curve], directions_[curve] == qngeom::Reverse, localPar(curve, s[i]), nDeriv,
                    entry(p, i), entry(d1, i), entry(d2, i), entry(d3, i));
        return;
    }
    // A plane curve writes plane points, so they land in this buffer first and are then lifted to
    // z = 0.
    qnvec::DVec2 q[4];
    // Passing s + i with index 0 selects the same arc length but makes the outputs start at q[0]
    // rather than q[i].
    curveEval(curve, 0, s + i, nDeriv, &q[0], &q[1], &q[2], &q[3]);
    if (p)
        p[i] = as3(q[0]);
    // Unlike p, the derivative outputs are not tested for null here: for a plane polygon, each one
    // up to nDeriv must be supplied.
    if (nDeriv >= 1)
        d1[i] = as3(q[1]);
    if (nDeriv >= 2)
        d2[i] = as3(q[2]);
    if (nDeriv >= 3)
        d3[i] = as3(q[3]);
}

template <class P> void EdgePolygon::chainEval(int n, const double* s, int nDeriv, P* p, P* d1, P* d2, P* d3) const {
    checkError();
    const int nCurves = getNEdgPol();
    if (nCurves == 0)
        QN_THROW("Internal_geometry_error", "Accessing invalid edge polygon.");
    const double L = arcLenCum_[nCurves];
    // The whole input is checked before the first output is written. NaN needs its own test
    // because both comparisons are false for it. Values outside by at most resTol_ pass unclamped,
    // so a curve may be evaluated slightly beyond its range.
    for (int i = 0; i < n; ++i)
        if (s[i] < -resTol_ || s[i] > L + resTol_ || std::isnan(s[i]))
            QN_THROW("Arc-length_value_not_valid", "Arc-length", s[i]);
    // Values i0 .. i1 - 1 on one curve: its pointer, sense and arc-length offset read once.
    auto run = [&](int curve, int i0, int i1) {
        const bool reverse = directions_[curve] == qngeom::Reverse;
        const double lo = arcLenCum_[curve], hi = arcLenCum_[curve + 1];
        // As evalOnCurve, with the outputs above nDeriv dropped once for the run.
        auto each = [&](const auto& c, P* q, P* q1, P* q2, P* q3) {
            q1 = nDeriv >= 1 ? q1 : nullptr;
            q2 = nDeriv >= 2 ? q2 : nullptr;
            q3 = nDeriv >= 3 ? q3 : nullptr;
            // The outputs advance by one value each; a null one stays null (a step of 0).
            P* o = entry(q, i0);
            P* o1 = entry(q1, i0);
            P* o2 = entry(q2, i0);
            P* o3 = entry(q3, i0);
            const int k = q ? 1 : 0, k1 = q1 ? 1 : 0, k2 = q2 ? 1 : 0, k3 = q3 ? 1 : 0;
            if (!reverse) {
                for (int i = i0; i < i1; ++i, o += k, o1 += k1, o2 += k2, o3 += k3)
                    c.evaluate(s[i] - lo, nDeriv, o, o1, o2, o3);
                return;
            }
            // Against the curve's sense odd derivatives change sign (exactly: the sign bit).
            for (int i = i0; i < i1; ++i, o += k, o1 += k1, o2 += k2, o3 += k3) {
                // The same mirrored parameter as in localPar, with the table entry already read.
                c.evaluate(hi - s[i], nDeriv, o, o1, o2, o3);
                if (o1)
                    negate(*o1);
                if (o3)
                    negate(*o3);
            }
        };
        if constexpr (std::is_same_v<P, qnvec::DVec2>) {
            each(*curves2_[curve], p, d1, d2, d3);
        } else {
            if (sdim_ == 3) {
                each(*curves3_[curve], p, d1, d2, d3);
            } else {
                // Space points on a plane polygon need the lift in curveEval, which works value by
                // value.
                for (int i = i0; i < i1; ++i)
                    curveEval(curve, i, s, nDeriv, p, d1, d2, d3);
            }
        }
    };
    // With one curve there is nothing to search, and values within resTol_ beyond either end go to
    // it as well.
    if (nCurves == 1) {
        run(0, 0, n);
        return;
    }
    const double* cum = arcLenCum_.begin();
    const double* end = arcLenCum_.end();
    int from = 0;
    // The interval is open below and closed above, so a value on a joint belongs to the earlier
    // curve: in the table 0, 2, 5 the length 2 lies on curve 0.
    auto inFrom = [&](double v) { return cum[from] < v && v <= cum[from + 1]; };
    for (int i = 0; i < n;) {
        // A value inside the previous value's curve needs no search; one below it searches
        // again from the first curve.
        int curve = from;
        if (!inFrom(s[i])) {
            if (s[i] < cum[from])
                from = 0;
            // Finds the first table entry not below s[i], and the curve is the one ending there.
            // In the table 0, 2, 5 the length 3 finds index 2, hence curve 1. Rising input keeps
            // the search short, because it starts at the current curve.
            const int k = static_cast<int>(std::lower_bound(cum + from, end, s[i]) - cum);
            // Index 0 means s[i] is at or just below the chain's start, which no half-open
            // interval covers; from is 0 here too.
            if (k == 0) {
                curve = 0;
            } else if (k > nCurves) {
                // A value past the total length, within resTol_, is accepted on the last curve
                // only as the final entry of the input; earlier in the array it throws.
                if (i != n - 1)
                    QN_THROW("Arc-length_value_not_valid", "Arc-length", s[i]);
                curve = nCurves - 1;
            } else {
                curve = k - 1;
                from = k - 1;
            }
        }
        int j = i + 1;
        // inFrom tests the interval of from, so the run may be extended only when that is the
        // curve just chosen. The lengths 0, 0.5, 1 on a first curve of length 2 become one run.
        if (curve == from)
            while (j < n && inFrom(s[j]))
                ++j;
        run(curve, i, j);
        i = j;
    }
}

void EdgePolygon::edgeChainEval(int n, const double* s, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1,
                                qnvec::DVec2* d2, qnvec::DVec2* d3) const {
    TAVREL_ASSERT(sdim_ == 2);
    chainEval(n, s, nDeriv, p, d1, d2, d3);
}

void EdgePolygon::edgeChainEval(int n, const double* s, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* d1,
                                qnvec::DVec3* d2, qnvec::DVec3* d3) const {
    chainEval(n, s, nDeriv, p, d1, d2, d3);
}

void EdgePolygon::evalCurvature(const Array<double, 1>& s, Array<double, 1>& curvature) const {
    const int n = static_cast<int>(s.extent(0));
    // d1 is not used in the result but must exist, since the lift of a plane polygon writes the
    // first derivative.
    qnvec::Vector<qnvec::DVec3> p(n), d1(n), d2(n);
    edgeChainEval(n, s.data(), 2, p.data(), d1.data(), d2.data(), static_cast<qnvec::DVec3*>(nullptr));
    curvature.resize(n);
    // The length of the second derivative is the curvature only because the curves are
    // parametrized by arc length.
    for (int i = 0; i < n; ++i)
        curvature(i) = d2[i].norm();
}

// Projects each point onto each curve in turn and keeps the nearest hit, with s returned as a
// length along the whole chain.
template <class P> void EdgePolygon::projectAll(int n, const P* x, double* s, double* dist, double tol) const {
    const int nCurves = getNEdgPol();
    auto project = [&](int i, const P* pts, double* t, double* d) {
        if constexpr (std::is_same_v<P, qnvec::DVec2>) {
            curves2_[i]->curveProjectMany(n, pts, t, d, tol, c_inf, true, false);
        } else if (sdim_ == 2) {
            // For space points on a plane polygon z is dropped, so the distance is measured within
            // the plane and ignores the height.
            qnvec::Vector<qnvec::DVec2> flat(n);
            for (int j = 0; j < n; ++j)
                flat[j] = qnvec::DVec2(pts[j].x, pts[j].y);
            curves2_[i]->curveProjectMany(n, flat.data(), t, d, tol, c_inf, true, false);
        } else {
            curves3_[i]->curveProjectMany(n, pts, t, d, tol, c_inf, true, false);
        }
    };
    // The inverse of localPar: with the table 0, 2, 5 and curve 1 reversed, t = 3 gives s = 2.
    auto toChain = [&](int i, double t) {
        return directions_[i] == qngeom::Reverse ? arcLenCum_[i + 1] - t : arcLenCum_[i] + t;
    };
    if (nCurves == 1) {
        project(0, x, s, dist);
        for (int j = 0; j < n; ++j)
            s[j] = toChain(0, s[j]);
        return;
    }
    // The strict comparison below keeps the earlier curve on a tie. If no curve yields a finite
    // distance, dist stays infinite and s is not written, so dist has to be looked at before s.
    std::fill(dist, dist + n, c_inf);
    qnvec::Vector<double> t(n), d(n);
    for (int i = 0; i < nCurves; ++i) {
        project(i, x, t.data(), d.data());
        for (int j = 0; j < n; ++j)
            if (d[j] < dist[j]) {
                dist[j] = d[j];
                s[j] = toChain(i, t[j]);
            }
    }
}

void EdgePolygon::edgeProject(int n, const qnvec::DVec2* x, double* s, double* dist, double tol) const {
    TAVREL_ASSERT(sdim_ == 2);
    checkError();
    projectAll(n, x, s, dist, tol);
}

void EdgePolygon::edgeProject(int n, const qnvec::DVec3* x, double* s, double* dist, double tol) const {
    checkError();
    projectAll(n, x, s, dist, tol);
}

void EdgePolygon::edgeChainProject(int n, const qnvec::DVec2* x, double start, double* s, double* dist,
                                   double tol) const {
    TAVREL_ASSERT(sdim_ == 2);
    checkError();
    // With several curves the points are projected independently and start has no effect;
    // following the chain from start is done on a single curve only.
    if (getNEdgPol() != 1) {
        projectAll(n, x, s, dist, tol);
        return;
    }
    const bool reverse = directions_[0] == qngeom::Reverse;
    // The curve expects its own parameter, so start is mirrored going in and the results are
    // mirrored coming out: on a length of 5, start 1 becomes 4. A forward curve needs no shift, as
    // its offset is 0.
    if (reverse)
        start = arcLenCum_[1] - start;
    curves2_[0]->curveChainProject(n, x, s, dist, start, tol, c_inf, 0);
    if (reverse)
        for (int j = 0; j < n; ++j)
            s[j] = arcLenCum_[1] - s[j];
}

void EdgePolygon::edgeChainProject(int n, const qnvec::DVec3* x, double start, double* s, double* dist,
                                   double tol) const {
    checkError();
    if (getNEdgPol() != 1) {
        projectAll(n, x, s, dist, tol);
        return;
    }
    const bool reverse = directions_[0] == qngeom::Reverse;
    if (reverse)
        start = arcLenCum_[1] - start;
    if (sdim_ == 2) {
        // The curve takes plane points, so z is left out here as in projectAll.
        qnvec::Vector<qnvec::DVec2> flat(n);
        for (int j = 0; j < n; ++j)
            flat[j] = qnvec::DVec2(x[j].x, x[j].y);
        curves2_[0]->curveChainProject(n, flat.data(), s, dist, start, tol, c_inf, 0);
    } else {
        curves3_[0]->curveChainProject(n, x, s, dist, start, tol, c_inf, 0);
    }
    if (reverse)
        for (int j = 0; j < n; ++j)
            s[j] = arcLenCum_[1] - s[j];
}

void EdgePolygon::edgeChainProject(int n, const double* s, const GeomCurve2& curve, qngeom::Direction dir,
                                   double start, double* t) const {
    TAVREL_ASSERT(sdim_ == 2);
    qnvec::Vector<qnvec::DVec2> pts(n);
    edgeChainEval(n, s, 0, pts.data(), nullptr, nullptr, nullptr);
    // On a closed curve the parameter can jump at the seam even while s rises steadily, so no hint
    // is given. Otherwise dir multiplies the sense of s to give the sense expected on the other
    // curve.
    const int hint = curve.isClosed(gTol_) ? 0 : dir * getMonotoneDirection(n, s, curve);
    // The projection needs room for distances, but they are not handed back, so a poor fit is not
    // visible to the caller.
    qnvec::Vector<double> dist(n);
    curve.curveChainProject(n, pts.data(), t, dist.data(), start, gTol_, c_inf, hint);
}

void EdgePolygon::edgeChainProject(int n, const double* s, const GeomCurve3& curve, qngeom::Direction dir,
                                   double start, double* t) const {
    TAVREL_ASSERT(sdim_ == 3);
    qnvec::Vector<qnvec::DVec3> pts(n);
    edgeChainEval(n, s, 0, pts.data(), nullptr, nullptr, nullptr);
    // As for plane curves, a closed target gets no hint because of its seam.
    const int hint = curve.isClosed(gTol_) ? 0 : dir * getMonotoneDirection(n, s, curve);
    qnvec::Vector<double> dist(n);
    curve.curveChainProject(n, pts.data(), t, dist.data(), start, gTol_, c_inf, hint);
}

void EdgePolygon::getTangents(qnvec::DVec3& atStart, qnvec::DVec3& atEnd) const {
    // The acquire load pairs with the release store below: a thread that sees the flag set also
    // sees both finished tangents, and skips the lock.
    if (!tangentsValid_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(tangentMutex());
        // Another thread may have filled the cache while this one waited for the lock. If an
        // evaluation below throws, the flag stays false and the next call tries again.
        if (!tangentsValid_.load(std::memory_order_relaxed)) {
            const double zero = 0.0;
            qnvec::DVec3 p, first, last;
            edgeChainEval(1, &zero, 1, &p, &first, static_cast<qnvec::DVec3*>(nullptr), nullptr);
            checkError();
            const double L = arcLenCum_.size() == 0 ? 0.0 : arcLenCum_[arcLenCum_.size() - 1];
            edgeChainEval(1, &L, 1, &p, &last, static_cast<qnvec::DVec3*>(nullptr), nullptr);
            // Both tangents point out of the chain, so the start one is turned round: a segment
            // from (0, 0, 0) to (1, 0, 0) gives (-1, 0, 0) and (1, 0, 0).
            first = first * -1.0;
            auto unit = [](const qnvec::DVec3& v) {
                const double len = v.norm();
                // A vanishing derivative gives a default vector instead of a division by zero.
                return len > 0.0 ? v * (1.0 / len) : qnvec::DVec3();
            };
            startTangent_ = unit(first);
            endTangent_ = unit(last);
            // This must follow both assignments, because readers without the lock rely on the flag
            // alone.
            tangentsValid_.store(true, std::memory_order_release);
        }
    }
    atStart = startTangent_;
    atEnd = endTangent_;
}

bool EdgePolygon::getNormal(qnvec::DVec3& normal, double tol) const {
    checkError();
    if (sdim_ != 3)
        return false;
    const double L = getTotArcLen();
    const double s[3] = {0.0, L / 2.0, L};
    qnvec::DVec3 p[3];
    edgeChainEval(3, s, 0, p, static_cast<qnvec::DVec3*>(nullptr), nullptr, nullptr);
    qnvec::DVec3 u = p[1] - p[0];
    const qnvec::DVec3 v = p[2] - p[0];
    qnvec::DVec3 n = qnvec::cross(u, v);
    const double tol2 = tol * tol;
    // The cross product has length |u| |v| sin(angle), so this rejects directions whose sine is
    // below tol, without dividing or taking roots. With tol = 0.01 a sine of 0.005 is rejected.
    if (u.norm2() * v.norm2() * tol2 > n.norm2()) {
        // An S-shaped chain can cross its own chord at the middle and look straight there, so a
        // second point off the middle is tried: for L = 10 it lies at 2.45.
        const double again = 0.49 * (L / 2.0);
        qnvec::DVec3 pm;
        edgeChainEval(1, &again, 0, &pm, static_cast<qnvec::DVec3*>(nullptr), nullptr, nullptr);
        u = pm - p[0];
        n = qnvec::cross(u, v);
        if (u.norm2() * v.norm2() * tol2 > n.norm2())
            return false;
    }
    // The vector is not scaled to unit length, and it is left untouched when the result is false.
    normal = n;
    return true;
}

void EdgePolygon::getSamplePoints(qnvec::Vector<qnvec::DVec3>& out) const {
    checkError();
    const int nCurves = getNEdgPol();
    // Points are appended to whatever out already holds, with room for four samples per curve.
    out.reserve(out.size() + 4 * static_cast<std::size_t>(nCurves));
    Array<double, 2> coords, pars;
    for (int i = 0; i < nCurves; ++i) {
        if (sdim_ == 2)
            curves2_[i]->getSampleCoord(coords, pars);
        else
            curves3_[i]->getSampleCoord(coords, pars);
        for (std::int64_t k = 0; k < static_cast<std::int64_t>(coords.extent(1)); ++k)
            out.push_back(qnvec::DVec3(coords(0, k), coords(1, k), sdim_ == 2 ? 0.0 : coords(2, k)));
    }
}

int EdgePolygon::getSpannedDimension(double tol) const {
    qnvec::Vector<qnvec::DVec3> pts;
    getSamplePoints(pts);
    Array<double, 2> coords(3, static_cast<std::int64_t>(pts.size()));
    for (std::size_t k = 0; k < pts.size(); ++k)
        for (int c = 0; c < 3; ++c)
            coords(c, static_cast<std::int64_t>(k)) = pts[k][c];
    // The samples of the whole chain are judged together, so two straight pieces meeting at an
    // angle count as a plane figure.
    return GeomMfd::getSpannedDimensionFromPoints(coords, tol);
}

bool EdgePolygon::isCircular() const {
    qnvec::Vector<qnvec::DVec3> pts;
    getSamplePoints(pts);
    // The pooled samples have to fit one common circle; arcs of different circles are not enough.
    return GeomCurve3::isCircularPoints(pts, qngeom::getCircularEdgeRelTol()) != nullptr;
}

std::shared_ptr<GeomCurve2> EdgePolygon::getSingleSplineApprox2() {
    TAVREL_ASSERT(sdim_ == 2);
    checkError();
    const int nCurves = curves2_.size();
    TAVREL_ASSERT(nCurves > 0);
    if (nCurves == 1)
        return curves2_[0];
    qnvec::Vector<double> knots;
    qnvec::Vector<qnvec::DVec2> ctrl;
    double offset = 0.0;
    qnvec::DVec2 previousLast;
    for (int i = 0; i < nCurves; ++i) {
        const auto* spline = dynamic_cast<const IBSplineCurve*>(curves2_[i].get());
        TAVREL_ASSERT(spline != nullptr);
        TAVREL_ASSERT(spline->getDegree() == 3);
        TAVREL_ASSERT(!spline->isRational());
        const qnvec::Vector<double>& k = spline->getKnots();
        const int m = static_cast<int>(k.size());
        TAVREL_ASSERT(m >= 8);
        const int P = spline->getNumCtrlPoints();
        TAVREL_ASSERT(P == m - 4);
        // The joining below counts on clamped pieces that start at exactly 0, since it drops end
        // knots by position and shifts the rest by offset.
        TAVREL_ASSERT(k[0] == 0.0 && k[1] == 0.0 && k[2] == 0.0 && k[3] == 0.0);
        TAVREL_ASSERT(k[m - 4] == k[m - 1] && k[m - 3] == k[m - 1] && k[m - 2] == k[m - 1]);
        // A reversed curve enters mirrored: knots L - k in reverse order, controls reversed.
        const bool reverse = directions_[i] == qngeom::Reverse;
        const double L = k[m - 1];
        // For example, the knots 0 0 0 0 1 3 3 3 3 read in reverse become 0 0 0 0 2 3 3 3 3, again
        // rising from 0.
        auto knot = [&](int j) { return reverse ? L - k[m - 1 - j] : k[j]; };
        auto point = [&](int j) {
            const int at = reverse ? P - 1 - j : j;
            return qnvec::DVec2(spline->getCtrlCoord(at, 0), spline->getCtrlCoord(at, 1));
        };
        // A later piece drops its four start knots and each piece but the last drops one end knot,
        // so a joint appears three times. Lengths 2 and 3 without inner knots give 0 0 0 0 2 2 2 5
        // 5 5 5.
        const int firstKnot = i == 0 ? 0 : 4;
        const int lastKnot = i == nCurves - 1 ? m - 1 : m - 2;
        for (int j = firstKnot; j <= lastKnot; ++j)
            knots.push_back(knot(j) + offset);
        // The last knot pushed equals the piece's end even when one copy was dropped, so the next
        // piece starts there.
        offset = knots.back();
        // Neighbouring pieces share one control at the joint. Taking the mean closes a small gap
        // evenly: ends at x = 1 and x = 1.002 meet at 1.001.
        if (i > 0)
            ctrl.push_back((previousLast + point(0)) * 0.5);
        // The first control of a later piece is already in the joint, and the last is held back in
        // previousLast until the next joint or the end of the chain.
        for (int j = i == 0 ? 0 : 1; j <= P - 2; ++j)
            ctrl.push_back(point(j));
        previousLast = point(P - 1);
    }
    ctrl.push_back(previousLast);
    // A cubic needs four more knots than controls: two pieces of four controls each give 7
    // controls and 11 knots.
    TAVREL_ASSERT(knots.size() == ctrl.size() + 4);
    qnvec::Vector<double> xy;
    xy.reserve(2 * ctrl.size());
    for (const auto& c : ctrl) {
        xy.push_back(c.x);
        xy.push_back(c.y);
    }
    std::shared_ptr<GeomCurve2> out;
    tavrelGeomUtil().createBSplineCurve2(out, 3, static_cast<int>(knots.size()), knots.data(), xy.data(), false);
    return out;
}
