// The native kernel's manifolds: evaluation, exact coordinate boxes, transforms, records and
// checksums.
#include "tavrelmanifolds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "commongeomutil.h"
#include "exception.h"
#include "filehash.h"
#include "geomutil.h"
#include "serialstream.h"

namespace qntavrel {

namespace {

// The constructors and check() methods compare the upper bound of a full turn with this value by
// ==, and records store the bound as written. Changing even the last digit would make stored full
// circles, cylinders, spheres and the like fail to load.
constexpr double c_twoPi = 6.283185307179586;
constexpr double c_halfPi = 1.5707963267948966;

// The angle a moved by whole turns into [lo, hi]: into [0, 2 pi) on a full turn, as the
// projection leaves periodic parameters; false when no turn of a lies within the bounds.
bool angleWithin(double& a, double lo, double hi, bool full) {
    // On a full turn the angle is first brought to its representative in the base period and then
    // tested as it stands, so no other turn of it is tried.
    if (full) {
        a = qngeom::getInPeriod(a, c_twoPi, 0.0);
        return a >= lo && a <= hi;
    }
    // On an arc the angle moves by the smallest number of turns that brings it past the bound it
    // misses. With bounds [3, 6] and a = -1.5708, (3 + 1.5708) / 2 pi is 0.73, so one turn is
    // added and a = 4.712 is accepted.
    if (a < lo)
        a += c_twoPi * std::ceil((lo - a) / c_twoPi);
    else if (a > hi)
        a -= c_twoPi * std::ceil((a - hi) / c_twoPi);
    // The move can overshoot the opposite bound when the arc is shorter than a turn, so both
    // bounds are tested again. A NaN angle fails here too.
    return a >= lo && a <= hi;
}

// Below this fraction of the radius from the axis the angle of a point is left to the Newton
// projection.
constexpr double c_axisFraction = 1e-9;

[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_manifold"); }

// Serves constructor arguments as well as stored records, because both pass through the same
// checks.
[[noreturn]] void badRecord(const std::string& what) { QN_THROW("Internal_geometry_error", what); }

// True for an empty vector, so callers that need entries test the size themselves.
bool finite(const qnvec::Vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// Lifts a 2D or 3D point to the 3D type that Transform works on. The number of coordinates comes
// from sizeof, so P must hold nothing but its doubles; for a 2D point q[2] keeps its default
// value.
template <class P> qnvec::DVec3 to3(const P& p) {
    qnvec::DVec3 q;
    for (int i = 0; i < static_cast<int>(sizeof(P) / sizeof(double)); ++i)
        q[i] = p[i];
    return q;
}

// Reverse of to3: for a 2D point the third coordinate of q is dropped.
template <class P> P from3(const qnvec::DVec3& q) {
    P p;
    for (int i = 0; i < static_cast<int>(sizeof(P) / sizeof(double)); ++i)
        p[i] = q[i];
    return p;
}

// Used for positions. Directions, axes and derivatives must go through mapVector instead, which
// calls transformVector.
template <class P> void mapPoint(const qngeom::Transform& t, P& p) {
    qnvec::DVec3 q = to3(p);
    t.transformPoint(q);
    p = from3<P>(q);
}

template <class P> void mapVector(const qngeom::Transform& t, P& v) {
    qnvec::DVec3 q = to3(v);
    t.transformVector(q);
    v = from3<P>(q);
}

// Needed because to3 lifts a 2D point without complaint: a transform of the wrong dimension would
// otherwise be applied to it unnoticed.
void requireSdim(const qngeom::Transform& t, int sdim) {
    if (t.getSdim() != sdim)
        QN_THROW("Bad_transformation_inputs", "Sdim", t.getSdim());
}

// The factor of a similarity transform; other transforms are refused.
double similarityFactor(const qngeom::Transform& t, int sdim) {
    requireSdim(t, sdim);
    if (!t.isIsotropic())
        unsupported();
    // A uniform scaling by s has determinant s to the power sdim, so a 3D determinant of 8 gives
    // 2. The absolute value admits reflections, whose determinant is negative.
    return std::pow(std::fabs(t.getDet()), 1.0 / sdim);
}

// Parameters beyond this magnitude lie a whole unit or more apart, a sixth of a period: no
// position within the period can be told from them.
const double c_largestPeriodicParameter = std::ldexp(1.0, 52);

// The range of A cos t + B sin t over [a, b]. The interval is first moved by whole periods to
// start in [0, 2 pi), so that the cost does not depend on the magnitude of the parameters.
// Throws "Internal_geometry_error" for a non-finite interval, and for one shorter than a period
// whose ends are too large to place within the period.
void sinusoidRange(double A, double B, double a, double b, double& lo, double& hi) {
    // Infinite or NaN ends would make the fmod and the loop over critical points below
    // meaningless.
    if (!std::isfinite(a) || !std::isfinite(b))
        QN_THROW("Internal_geometry_error", "Parameter interval is not finite");
    // A cos t + B sin t equals R cos(t - phi) with phi = atan2(B, A), so R is the largest value it
    // can take and -R the smallest.
    const double R = std::hypot(A, B);
    // Tested before the magnitude check, so an interval of a full period or more gets its answer
    // however large its ends are.
    if (b - a >= c_twoPi) {
        lo = -R;
        hi = R;
        return;
    }
    if (std::fabs(a) > c_largestPeriodicParameter || std::fabs(b) > c_largestPeriodicParameter)
        QN_THROW("Internal_geometry_error", "Parameter interval too large to place within a period");
    auto f = [&](double t) { return A * std::cos(t) + B * std::sin(t); };
    // The ends are evaluated at the parameters as given, before any shift, so they carry no error
    // from moving the interval.
    lo = std::min(f(a), f(b));
    hi = std::max(f(a), f(b));
    // fmod keeps the sign of a, so a negative a needs one more period to become positive. For a =
    // -1 the remainder is -1, shift is -2 pi and a0 is 5.283.
    const double shift = a - std::fmod(a, c_twoPi) + (a < 0.0 ? -c_twoPi : 0.0);
    const double a0 = a - shift, b0 = b - shift;
    const double phi = std::atan2(B, A);
    // Critical points phi + k pi inside [a0, b0]: at most three, as b0 - a0 < 2 pi; whole
    // periods moved keep the parity of k.
    for (double k = std::ceil((a0 - phi) / M_PI); phi + k * M_PI <= b0; k += 1.0) {
        // At even k the cosine is 1 and at odd k it is -1, so R is used directly instead of
        // evaluating f. With A = 1, B = 0 on [1, 4], phi is 0, k starts at 1 and pi lies inside,
        // so lo = -1; k = 2 gives 6.28 > 4 and ends the loop, leaving hi = cos 1 = 0.54.
        const double v = std::fmod(k, 2.0) == 0.0 ? R : -R;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Layout of a record: version, number of values, then the values as doubles. readRecord must take
// them in the same order.
void writeRecord(OSerialStream& os, int version, const qnvec::Vector<double>& numbers) {
    os.write(version);
    os.write(static_cast<int>(numbers.size()));
    for (double x : numbers)
        os.write(x);
}

// Reads what writeRecord wrote. The version is compared before anything else is read, so a record
// of another layout is refused before its count is interpreted.
void readRecord(ISerialStream& is, int version, qnvec::Vector<double>& numbers) {
    int v = 0;
    is.read(v);
    if (v != version)
        QN_THROW("Incompatible_native_file_version", "Version", v);
    // The element size goes along with the count so that a count too large for the stream comes
    // back as a status, which is turned into an exception below before values are read.
    const qnserial::CountRead c = qnserial::readCheckedCount(is, sizeof(double));
    if (c.status == qnserial::CountStatus::negative)
        badRecord("Negative count of defining numbers");
    if (c.status == qnserial::CountStatus::tooLarge)
        QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    // The values arrive in runs: the callback fills the n slots that start at index first, so it
    // must index from first and not from 0.
    qnserial::readCounted(numbers, c, [&](std::size_t first, int n) {
        for (int i = 0; i < n; ++i)
            is.read(numbers[first + static_cast<std::size_t>(i)]);
    });
}

std::uint64_t foldChecksum(const std::string& classId, const qnvec::Vector<double>& numbers) {
    // The identifier padded with zero bytes to whole words, then the numbers' bytes.
    std::string id = classId;
    // Adds one to four zero bytes, at least one even when the length is a multiple of 4 already.
    // The 11 characters of "TavrelLine2" become 12, and 12 characters would become 16.
    id.resize((id.size() + 4) / 4 * 4, '\0');
    // The identifier enters the hash first, so two classes with the same defining numbers still
    // start from different hash states.
    std::uint64_t h = qnutil::processHash(0, id.data(), static_cast<std::int32_t>(id.size()));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        double x = numbers[i] == 0.0 ? 0.0 : numbers[i];  // -0 and 0 agree
        // Each value is chained into the running hash, so the checksum depends on the order of the
        // numbers and on their exact bits, not on values within a tolerance.
        h = qnutil::processHash(h, &x, sizeof x);
    }
    return h;
}

// Appends the coordinates one after another; getPoint takes them back in the same order.
template <class P> void putPoint(qnvec::Vector<double>& out, const P& p) {
    for (int i = 0; i < static_cast<int>(sizeof(P) / sizeof(double)); ++i)
        out.push_back(p[i]);
}

// Moves at forward by the dimension of P, so consecutive calls walk through a record. There is no
// bounds check here: the length must have been verified beforehand, by requireCount or by the
// caller's own count test.
template <class P> P getPoint(const qnvec::Vector<double>& in, std::size_t& at) {
    P p;
    for (int i = 0; i < static_cast<int>(sizeof(P) / sizeof(double)); ++i)
        p[i] = in[at++];
    return p;
}

// Exact length and finite values together. Checks that run after this one need no tests for NaN or
// infinity of their own.
void requireCount(const qnvec::Vector<double>& numbers, std::size_t n) {
    if (numbers.size() != n || !finite(numbers))
        badRecord("Expected " + std::to_string(n) + " finite defining numbers, got " + std::to_string(numbers.size()));
}

// The first parameter interval of parBox; false for an empty box. A box of another dimension
// than the manifold's parameters throws "Internal_geometry_error".
template <class M> bool parInterval(const M& m, const qngeom::Box& parBox, double& a, double& b) {
    // The empty test comes before the dimension test, so an empty box is accepted whatever its
    // dimension.
    if (parBox.isEmpty())
        return false;
    if (parBox.getSdim() != m.getDim())
        QN_THROW("Internal_geometry_error", "Parameter box of dimension " + std::to_string(m.getDim()) + " expected");
    // Only the first parameter direction is returned; surfaces read coordinate 1 of the box
    // themselves once this has confirmed two dimensions.
    a = parBox.getMinCoord(0);
    b = parBox.getMaxCoord(0);
    return true;
}

using DVec3Six = qnvec::DVec3[6];

// Hands the point and the derivatives up to nDeriv in d (p, su, sv, suu, suv, svv) to the
// outputs asked for.
void putSurfDerivs(int nDeriv, const DVec3Six& d, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                   qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) {
    // The order must match the order of d: position, the two first derivatives, then the three
    // second ones.
    qnvec::DVec3* out[6] = {p, su, sv, suu, suv, svv};
    // Only whole orders are delivered: 1 value for order 0, 3 for order 1, 6 from order 2 on. A
    // negative nDeriv still gives the position.
    const int count = nDeriv >= 2 ? 6 : nDeriv >= 1 ? 3 : 1;
    for (int i = 0; i < count; ++i)
        if (out[i])
            *out[i] = d[i];
}

// Whether a, b and c are orthonormal within the kernel's frame tolerance.
bool orthonormal(const qnvec::DVec3& a, const qnvec::DVec3& b, const qnvec::DVec3& c) {
    // The tolerance applies to squared lengths and dot products. The handedness of the frame is
    // not tested, so a mirrored frame passes, as transforms with a reflection need.
    const double tol = 1e-12;
    return std::fabs(a.norm2() - 1.0) <= tol && std::fabs(b.norm2() - 1.0) <= tol &&
           std::fabs(c.norm2() - 1.0) <= tol && std::fabs(a * b) <= tol && std::fabs(a * c) <= tol &&
           std::fabs(b * c) <= tol;
}

// The common length of a, b and c when they are orthogonal and of one length within the
// kernel's frame tolerance (relative to that length), else 0.
double scaledFrame(const qnvec::DVec3& a, const qnvec::DVec3& b, const qnvec::DVec3& c) {
    const double k2 = a.norm2();
    // Written as a negated comparison so that a NaN length is refused together with zero.
    if (!(k2 > 0.0) || !std::isfinite(k2))
        return 0.0;
    // All three are divided by the length of a, so b and c pass only if they share it. Lengths 2,
    // 2, 2 return 2; lengths 2, 2, 1 leave c with a squared length of 0.25 and return 0.
    const qnvec::DVec3 ua = a / std::sqrt(k2), ub = b / std::sqrt(k2), uc = c / std::sqrt(k2);
    return orthonormal(ua, ub, uc) ? std::sqrt(k2) : 0.0;
}

// Maps the frame vectors of a similarity transform's factor s back to unit length.
void mapFrame(const qngeom::Transform& t, double s, qnvec::DVec3& a, qnvec::DVec3& b, qnvec::DVec3& c) {
    // The factor s must come from similarityFactor of the same transform. Since the scale is taken
    // out of the frame here, the caller has to put it into its radii and other lengths.
    t.transformVector(a);
    t.transformVector(b);
    t.transformVector(c);
    a /= s;
    b /= s;
    c /= s;
}

// The range of v (A + w B) over v in [v0, v1] and w in [w0, w1]: bilinear, so at the corners.
void bilinearRange(double A, double B, double v0, double v1, double w0, double w1, double& lo, double& hi) {
    // Starts from an inverted range, so the first corner sets both ends.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (double v : {v0, v1})
        for (double w : {w0, w1}) {
            // With A = 0, B = 1, v in [1, 2] and w in [-1, 0.5] the corners give -1, 0.5, -2 and
            // 1, so the range is [-2, 1]. The lower end pairs the largest v with the smallest w,
            // which is why no corner can be left out.
            lo = std::min(lo, v * (A + w * B));
            hi = std::max(hi, v * (A + w * B));
        }
}

// The projection of a surface with a closed-form nearest point: each point of an independent,
// bounded job (or an unbounded one on the whole surface) in closed form where nearest answers,
// by the Newton projection of the base where it does not; chains go to the base whole.
template <class S, class Nearest>
void projectClosedForm(const S& s, bool whole, const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist,
                       Nearest nearest) {
    // An unbounded job on a partial surface is left to the base, since the closed form knows only
    // the foot on the whole surface and not what lies beyond its edges.
    if (d.chain || (!d.boundedOnly && !whole)) {
        // The qualified name calls the base version directly. A plain call would dispatch back to
        // the override that called this function and recurse without end.
        s.KernelSurf::surfProjectImpl(d, uv, dist);
        return;
    }
    // A copy of the job cut down to one point, so that a single failing point can go to the base
    // with the same bounds and options.
    ProjectionData<GeomSurf> one = d;
    one.numPoints = 1;
    for (int j = 0; j < d.numPoints; ++j) {
        // nearest writes uv[j] and dist[j] only when it returns true; otherwise the base fills
        // both slots below.
        if (nearest(d.points[j], d.lower, d.upper, uv[j], dist[j]))
            continue;
        one.points = d.points + j;
        s.KernelSurf::surfProjectImpl(one, uv + j, dist + j);
    }
}

} // namespace

// ---- KernelCurve

#define TV_RESERVED(Cls, n)                                                                                  \
    void Cls::kernelReserved##n() { QN_THROW("Unsupported_operation_on_this_type_of_manifold", "kernelReserved" #n); }

// Members of a class template need the template header in front of their definition, hence a
// second macro beside TV_RESERVED. The #n puts the number of the slot into the message, so the
// exception tells which one was called.
#define TV_RESERVED_T(n)                                                                                     \
    template <int D> void KernelCurve<D>::kernelReserved##n() {                                               \
        QN_THROW("Unsupported_operation_on_this_type_of_manifold", "kernelReserved" #n);                       \
    }
// A call to any of the eight slots throws; none of them has a default behavior.
TV_RESERVED_T(1)
TV_RESERVED_T(2)
TV_RESERVED_T(3)
TV_RESERVED_T(4)
TV_RESERVED_T(5)
TV_RESERVED_T(6)
TV_RESERVED_T(7)
TV_RESERVED_T(8)

template <int D> std::uint64_t KernelCurve<D>::calculateCheckSum() const {
    // The checksum is built from the same numbers that serializeRaw stores, so an object and its
    // reloaded copy agree. A new member that affects the geometry must be added to
    // definingNumbers, or two different curves would share a checksum.
    qnvec::Vector<double> numbers;
    definingNumbers(numbers);
    return foldChecksum(this->getClassID(), numbers);
}

// The Prop argument is not used: the record is complete with the version and the defining numbers.
template <int D> void KernelCurve<D>::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    qnvec::Vector<double> numbers;
    definingNumbers(numbers);
    writeRecord(os, VERSION, numbers);
}

// setNumbers validates before it changes any member, so a bad record throws and leaves the curve
// as it was. The caches are reset only after that, because they may describe the former shape.
template <int D> void KernelCurve<D>::deserializeRaw(ISerialStream& is) {
    qnvec::Vector<double> numbers;
    readRecord(is, VERSION, numbers);
    setNumbers(numbers);
    this->resetCaches();
}

// ---- TavrelLine

template <int D> TavrelLine<D>::TavrelLine() { dir_[0] = 1.0; }

// The members are written out as a record and read back through setNumbers, so constructor
// arguments meet the same tests as stored data: finite values, a nonzero direction and t0 <= t1.
template <int D>
TavrelLine<D>::TavrelLine(const Point& origin, const Point& dir, double t0, double t1)
    : origin_(origin), dir_(dir), t0_(t0), t1_(t1) {
    qnvec::Vector<double> numbers;
    definingNumbers(numbers);
    setNumbers(numbers);
}

// dir_ need not have unit length; it is the derivative with respect to t, so the speed along the
// line is its norm. An output is written only if its pointer is set and nDeriv reaches its order.
template <int D> void TavrelLine<D>::evaluate(double t, int nDeriv, Point* p, Point* d1, Point* d2, Point* d3) const {
    if (p)
        *p = origin_ + dir_ * t;
    if (d1 && nDeriv >= 1)
        *d1 = dir_;
    if (d2 && nDeriv >= 2)
        *d2 = Point();
    if (d3 && nDeriv >= 3)
        *d3 = Point();
}

// Each coordinate is linear in t, so its extremes lie at the two ends of the interval. The points
// are the columns of pts and the coordinates its rows.
template <int D> std::shared_ptr<qngeom::Box> TavrelLine<D>::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double a, b;
    if (!parInterval(*this, parBox, a, b))
        return std::make_shared<qngeom::Box>();
    Array<double, 2> pts(D, 2);
    for (int i = 0; i < D; ++i) {
        pts(i, 0) = origin_[i] + a * dir_[i];
        pts(i, 1) = origin_[i] + b * dir_[i];
    }
    return std::make_shared<qngeom::Box>(pts);
}

// Works for transforms that are not similarities too. The image of origin + t dir is the mapped
// origin plus t times the mapped direction, so t0_ and t1_ keep their values.
template <int D> void TavrelLine<D>::transform(const qngeom::Transform& t) {
    requireSdim(t, D);
    mapPoint(t, origin_);
    mapVector(t, dir_);
    this->resetCaches();
}

// The identifier feeds the checksum, so renaming it changes the checksum of every line; the digit
// keeps the 2D and 3D kinds apart.
template <int D> std::string TavrelLine<D>::getClassID() const { return D == 2 ? "TavrelLine2" : "TavrelLine3"; }

// Order: origin, direction, t0, t1, which makes 2 D + 2 numbers, 6 in the plane and 8 in space.
// setNumbers reads by position, so both must change together.
template <int D> void TavrelLine<D>::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, origin_);
    putPoint(out, dir_);
    out.push_back(t0_);
    out.push_back(t1_);
}

template <int D> void TavrelLine<D>::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 2 * D + 2);
    std::size_t at = 0;
    const Point o = getPoint<Point>(numbers, at);
    const Point d = getPoint<Point>(numbers, at);
    // After two points have been read, at stands on t0. Equal bounds are allowed; a direction of
    // zero length is not, as it would give a single point for every t.
    if (!(numbers[at] <= numbers[at + 1]) || d.norm2() == 0.0)
        badRecord("A line needs a direction and t0 <= t1");
    origin_ = o;
    dir_ = d;
    t0_ = numbers[at];
    t1_ = numbers[at + 1];
}

// ---- TavrelCircle

template <int D> TavrelCircle<D>::TavrelCircle() : t1_(c_twoPi) {
    // The default axes are the first two coordinate axes; together with the upper bound of 2 pi
    // set above they describe one whole turn.
    e1_[0] = 1.0;
    e2_[1] = 1.0;
}

// Makes an arc. It counts as not periodic even if t0 and t1 are a whole turn apart; only the
// constructor without bounds makes a full circle.
template <int D>
TavrelCircle<D>::TavrelCircle(const Point& center, const Point& e1, const Point& e2, double radius, double t0, double t1)
    : center_(center), e1_(e1), e2_(e2), radius_(radius), t0_(t0), t1_(t1), full_(false) {
    check();
}

// Sets the bounds to exactly 0 and 2 pi, the only values that setNumbers accepts together with the
// full flag.
template <int D>
TavrelCircle<D>::TavrelCircle(const Point& center, const Point& e1, const Point& e2, double radius)
    : center_(center), e1_(e1), e2_(e2), radius_(radius), t0_(0.0), t1_(c_twoPi), full_(true) {
    check();
}

// Comparisons are negated, as in !(radius_ > 0.0), so that NaN is refused. The axes have to be
// unit vectors because nearest reads coordinates off them by plain dot products.
template <int D> void TavrelCircle<D>::check() const {
    const double tol = 1e-12;
    if (!(radius_ > 0.0) || !std::isfinite(radius_) || !(t0_ <= t1_) || std::fabs(e1_.norm2() - 1.0) > tol ||
        std::fabs(e2_.norm2() - 1.0) > tol || std::fabs(e1_ * e2_) > tol)
        badRecord("A circle needs a positive radius, orthonormal axes and t0 <= t1");
}

// An infinite period is how a curve that does not repeat reports itself.
template <int D> double TavrelCircle<D>::getPeriod(int) const {
    return full_ ? c_twoPi : std::numeric_limits<double>::infinity();
}

// The radius is folded into c and s once. The second derivative is the offset from the center
// reversed, and the third is the first derivative reversed.
template <int D>
void TavrelCircle<D>::evaluate(double t, int nDeriv, Point* p, Point* d1, Point* d2, Point* d3) const {
    const double c = std::cos(t) * radius_;
    const double s = std::sin(t) * radius_;
    if (p)
        *p = center_ + e1_ * c + e2_ * s;
    if (d1 && nDeriv >= 1)
        *d1 = e2_ * c - e1_ * s;
    if (d2 && nDeriv >= 2)
        *d2 = -(e1_ * c + e2_ * s);
    if (d3 && nDeriv >= 3)
        *d3 = e1_ * s - e2_ * c;
}

// Projects onto the plane of the circle and takes the angle there. Returns false, with t and dist
// untouched, if the angle is undefined or lies outside the bounds; curveProjectImpl then uses the
// Newton projection for that point.
template <int D>
bool TavrelCircle<D>::nearest(const Point& pt, double lo, double hi, double& t, double& dist) const {
    const Point q = pt - center_;
    const double x = q * e1_, y = q * e2_;
    const double rho = std::hypot(x, y);
    // Near the center every point of the circle is almost equally far and atan2 would return
    // noise. The negated form also sends NaN coordinates to the fallback.
    if (!(rho > c_axisFraction * radius_) || !std::isfinite(rho))
        return false;
    double a = std::atan2(y, x);
    if (!angleWithin(a, lo, hi, full_))
        return false;
    t = a;
    // The vector from the foot to the point keeps the part of q perpendicular to the plane, so the
    // distance is right in space as well. With radius 2 about the z axis and q = (3, 4, 4), rho is
    // 5, the foot is (1.2, 1.6, 0) and the distance is |(1.8, 2.4, 4)| = 5.
    dist = (q - (e1_ * x + e2_ * y) * (radius_ / rho)).norm();
    return true;
}

// The curve counterpart of projectClosedForm: chains and unbounded jobs on an arc go to the base
// as a whole, and other jobs point by point with the base as fallback.
template <int D>
void TavrelCircle<D>::curveProjectImpl(const ProjectionData<typename CurveKind<D>::Geom>& d, double* t,
                                       double* dist) const {
    if (d.chain || (!d.boundedOnly && !full_)) {
        // The class name in front avoids virtual dispatch, which would lead straight back into
        // this method.
        KernelCurve<D>::curveProjectImpl(d, t, dist);
        return;
    }
    auto one = d;
    one.numPoints = 1;
    for (int j = 0; j < d.numPoints; ++j) {
        if (nearest(d.points[j], d.lower, d.upper, t[j], dist[j]))
            continue;
        one.points = d.points + j;
        KernelCurve<D>::curveProjectImpl(one, t + j, dist + j);
    }
}

// Coordinate i is center_[i] plus a sinusoid with coefficients radius_ * e1_[i] and radius_ *
// e2_[i], so sinusoidRange gives its range without sampling. The arc [0, pi/2] of a unit circle in
// the plane gives [0, 1] in both coordinates.
template <int D>
std::shared_ptr<qngeom::Box> TavrelCircle<D>::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double a, b;
    if (!parInterval(*this, parBox, a, b))
        return std::make_shared<qngeom::Box>();
    Array<double, 2> lo(D, 1), hi(D, 1);
    for (int i = 0; i < D; ++i) {
        double l, h;
        sinusoidRange(radius_ * e1_[i], radius_ * e2_[i], a, b, l, h);
        lo(i, 0) = center_[i] + l;
        hi(i, 0) = center_[i] + h;
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

template <int D> void TavrelCircle<D>::transform(const qngeom::Transform& t) {
    // Called before any member changes, so a transform that would turn the circle into an ellipse
    // throws and leaves it intact.
    const double s = similarityFactor(t, D);
    mapPoint(t, center_);
    mapVector(t, e1_);
    mapVector(t, e2_);
    // The mapped axes have length s. Moving that factor into radius_ restores the unit axes that
    // check and nearest rely on, while angles, and so t0_ and t1_, stay the same.
    e1_ /= s;
    e2_ /= s;
    radius_ *= s;
    this->resetCaches();
}

// Returns a new full circle over the same points whose parameter 0 lies at t; the point at t + x
// here is at x there. The new axes are the unit radial and tangent directions at t, so t = pi/2
// gives e2 and -e1.
template <int D> std::shared_ptr<TavrelCircle<D>> TavrelCircle<D>::startingAt(double t) const {
    if (!full_) QN_THROW("Unsupported_operation_on_this_type_of_manifold", "Only a full circle starts anywhere");
    if (!std::isfinite(t)) QN_THROW("Internal_geometry_error", "Start parameter not finite");
    const double c = std::cos(t), s = std::sin(t);
    return std::make_shared<TavrelCircle<D>>(center_, e1_ * c + e2_ * s, e2_ * c - e1_ * s, radius_);
}

template <int D> std::string TavrelCircle<D>::getClassID() const {
    return D == 2 ? "TavrelCircle2" : "TavrelCircle3";
}

// Order: center, e1, e2, radius, t0, t1, full flag, in all 3 D + 4 numbers. The flag is stored
// because the bounds alone do not tell a full circle from an arc over [0, 2 pi].
template <int D> void TavrelCircle<D>::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, center_);
    putPoint(out, e1_);
    putPoint(out, e2_);
    out.push_back(radius_);
    out.push_back(t0_);
    out.push_back(t1_);
    out.push_back(full_ ? 1.0 : 0.0);
}

// Everything is read into a local circle and checked there; the members are assigned only once
// nothing can fail any more. Caches are left alone here, which is why deserializeRaw resets them.
template <int D> void TavrelCircle<D>::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 3 * D + 4);
    TavrelCircle<D> c;
    std::size_t at = 0;
    c.center_ = getPoint<Point>(numbers, at);
    c.e1_ = getPoint<Point>(numbers, at);
    c.e2_ = getPoint<Point>(numbers, at);
    c.radius_ = numbers[at++];
    c.t0_ = numbers[at++];
    c.t1_ = numbers[at++];
    c.full_ = numbers[at] != 0.0;
    c.check();
    // Compared without tolerance, as wrapping by a whole period assumes that the curve covers
    // exactly one.
    if (c.full_ && (c.t0_ != 0.0 || c.t1_ != c_twoPi))
        badRecord("A full circle runs over [0, 2 pi]");
    center_ = c.center_;
    e1_ = c.e1_;
    e2_ = c.e2_;
    radius_ = c.radius_;
    t0_ = c.t0_;
    t1_ = c.t1_;
    full_ = c.full_;
}

// ---- TavrelBSplineCurve

template <int D> TavrelBSplineCurve<D>::TavrelBSplineCurve() : knots_{0.0, 0.0, 1.0, 1.0}, ctrl_(2) {
    // Two control points on the knots 0, 0, 1, 1 make a straight unit segment along the first
    // axis.
    ctrl_[1][0] = 1.0;
}

template <int D>
TavrelBSplineCurve<D>::TavrelBSplineCurve(int degree, const qnvec::Vector<double>& knots,
                                          const qnvec::Vector<Point>& ctrl, const qnvec::Vector<double>& weights) {
    // check is given the arguments and not the members, so it runs before anything is stored.
    check(degree, knots, ctrl, weights);
    degree_ = degree;
    knots_ = knots;
    ctrl_ = ctrl;
    weights_ = weights;
}

template <int D>
void TavrelBSplineCurve<D>::check(int degree, const qnvec::Vector<double>& knots, const qnvec::Vector<Point>& ctrl,
                                  const qnvec::Vector<double>& weights) {
    // The upper limit also protects HighDegreeBasis, whose tables are fixed arrays sized by
    // maxDegree.
    if (degree < 1 || degree > maxDegree)
        QN_THROW("Unsupported_operation_on_this_type_of_manifold", "Degree", degree);
    const std::size_t n = ctrl.size();
    const std::size_t p = static_cast<std::size_t>(degree);
    // A curve of degree 2 with 3 control points needs 3 + 2 + 1 = 6 knots.
    if (n < p + 1 || knots.size() != n + p + 1)
        badRecord("A B-spline of n control points and degree p needs n > p and n + p + 1 knots");
    if (!finite(knots) || !std::is_sorted(knots.begin(), knots.end()))
        badRecord("B-spline knots must be finite and non-decreasing");
    // The first p + 1 knots must be equal and likewise the last p + 1, which makes the curve start
    // and end at its outer control points. The comparison is exact, so knots that differ by
    // rounding are refused.
    for (std::size_t i = 1; i <= p; ++i)
        if (knots[i] != knots[0] || knots[n + p - i] != knots[n + p])
            badRecord("B-spline knots must be clamped");
    // The curve is defined from knots[p] to knots[n]; equal values would leave no knot span to
    // evaluate in.
    if (!(knots[p] < knots[n]))
        badRecord("B-spline parameter range is empty");
    for (const Point& c : ctrl)
        for (int k = 0; k < D; ++k)
            if (!std::isfinite(c[k]))
                badRecord("B-spline control points must be finite");
    // An empty weight vector marks a polynomial curve; evaluate tests for this to skip the
    // division by the weight function.
    if (!weights.empty() && weights.size() != n)
        badRecord("A rational B-spline needs one weight per control point");
    // With positive weights the weight function is positive over the parameter range, so evaluate
    // can divide by it.
    for (double w : weights)
        if (!(w > 0.0) || !std::isfinite(w))
            badRecord("B-spline weights must be positive");
}

namespace {

// The nonzero basis functions of a degree above BSplineEvaluator's and their derivatives up to
// the third, by the triangular tables of the Cox-de Boor recursion.
class HighDegreeBasis {
public:
    // The stack tables below have this size, so a degree may reach eval only after
    // TavrelBSplineCurve::check has bounded it.
    static constexpr int maxP = TavrelBSplineCurve<2>::maxDegree;

    // Fills the basis at u and returns the index of the first nonzero function.
    int eval(int p, const qnvec::Vector<double>& U, double u, int nDeriv) {
        // The span is the knot interval that holds u. Only p + 1 basis functions are nonzero
        // there, those with index span - p to span.
        const int span = BSplineEvaluator::findKnotSpan(p, U, u);
        // ndu holds two triangles. ndu[r][j] with r <= j is the r-th nonzero function of degree j,
        // and ndu[j][r] with r < j is the knot difference that function was divided by. The
        // derivatives below need both, so neither can be dropped after the first loop.
        double left[maxP + 1], right[maxP + 1], ndu[maxP + 1][maxP + 1], a[2][maxP + 1];
        ndu[0][0] = 1.0;
        for (int j = 1; j <= p; ++j) {
            // Distances from u back to the knots on its left and forward to those on its right;
            // their sums give the knot differences without reading U again.
            left[j] = u - U[span + 1 - j];
            right[j] = U[span + j] - u;
            double saved = 0.0;
            for (int r = 0; r < j; ++r) {
                ndu[j][r] = right[r + 1] + left[j - r];
                // One quotient serves two neighboring functions: the right distance times it
                // completes entry r, and the left distance times it is carried in saved to entry r
                // + 1. With knots 0, 0, 1, 1, degree 1 and u = 0.25 this gives 0.75 and 0.25.
                const double temp = ndu[r][j - 1] / ndu[j][r];
                ndu[r][j] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            ndu[j][j] = saved;
        }
        // The last column holds the functions of the full degree p, which are the derivatives of
        // order 0.
        for (int j = 0; j <= p; ++j)
            ders_[0][j] = ndu[j][p];
        for (int r = 0; r <= p; ++r) {
            // The coefficients of order k are built from those of order k - 1 alone, so a keeps
            // two rows, and s1 and s2 swap the roles of old and new.
            int s1 = 0, s2 = 1;
            a[0][0] = 1.0;
            for (int k = 1; k <= nDeriv; ++k) {
                double d = 0.0;
                const int rk = r - k, pk = p - k;
                // The first and last coefficients of a row have a single predecessor, so they are
                // handled outside the inner loop, and only if the function of lower degree they
                // refer to exists.
                if (r >= k) {
                    a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                    d = a[s2][0] * ndu[rk][pk];
                }
                // Limits j to functions of degree p - k that are nonzero on this span; without the
                // limits the indices rk + j would leave the triangle of ndu.
                const int j1 = rk >= -1 ? 1 : -rk;
                const int j2 = r - 1 <= pk ? k - 1 : p - r;
                for (int j = j1; j <= j2; ++j) {
                    a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                    d += a[s2][j] * ndu[rk + j][pk];
                }
                if (r <= pk) {
                    a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                    d += a[s2][k] * ndu[r][pk];
                }
                ders_[k][r] = d;
                std::swap(s1, s2);
            }
        }
        // The differences above lack the factor p (p - 1) ... (p - k + 1). For degree 5 the
        // factors are 5, 20 and 60. nDeriv may exceed neither p nor 3, the last row of ders_; the
        // caller clamps it.
        double f = p;
        for (int k = 1; k <= nDeriv; ++k) {
            for (int j = 0; j <= p; ++j)
                ders_[k][j] *= f;
            f *= p - k;
        }
        return span - p;
    }
    // Valid only after eval, and for orders k up to the nDeriv given there; j counts from the
    // function whose index eval returned.
    double deriv(int k, int j) const { return ders_[k][j]; }

private:
    // Rows are derivative orders 0 to 3, columns the p + 1 nonzero functions.
    double ders_[4][maxP + 1];
};

}  // namespace

// Sums the control points with the basis functions and, for a rational curve, divides by the
// weight function afterwards. Both basis evaluators return the index of the first control point
// involved, so the summation is the same for every degree.
template <int D>
void TavrelBSplineCurve<D>::evaluate(double t, int nDeriv, Point* p, Point* d1, Point* d2, Point* d3) const {
    BSplineEvaluator ev;
    HighDegreeBasis high;
    const bool isHigh = degree_ > BSplineEvaluator::MAX_DEGREE;
    const int nd = std::clamp(nDeriv, 0, 3);
    // Basis derivatives of an order above the degree are zero, so they are not computed; the
    // matching entries of A and W keep their initial zeros.
    const int nb = std::min(nd, degree_);
    const int first = isHigh ? high.eval(degree_, knots_, t, nb) : ev.evalBasis(degree_, knots_, -1, t, nb);
    Point A[4];
    double W[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k <= nb; ++k)
        for (int j = 0; j <= degree_; ++j) {
            const double N = isHigh ? high.deriv(k, j) : ev.getBasisDeriv(k, j);
            const double w = weights_.empty() ? 1.0 : weights_[first + j];
            // A is the curve with each control point multiplied by its weight, and W the weight
            // function; both come from the same basis values. Without weights, w is 1 and W is not
            // used.
            A[k] += ctrl_[first + j] * (N * w);
            W[k] += N * w;
        }
    Point C[4];
    // Entries of C beyond the degree stay zero, which is the right derivative of a polynomial
    // curve.
    if (weights_.empty()) {
        for (int k = 0; k <= nb; ++k)
            C[k] = A[k];
    } else {
        // C^(k) = (A^(k) - sum_{i=1..k} binom(k, i) W^(i) C^(k-i)) / W
        static const double bin[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
        // Runs to nd and not to nb: a quotient of polynomials has derivatives above the degree. A
        // straight rational segment of degree 1 can have a nonzero second derivative.
        for (int k = 0; k <= nd; ++k) {
            Point v = A[k];
            // C[k - i] for i >= 1 has been computed in earlier rounds, so k must increase. For k =
            // 1 this is C' = (A' - W' C) / W.
            for (int i = 1; i <= k; ++i)
                v -= C[k - i] * (bin[k][i] * W[i]);
            C[k] = v / W[0];
        }
    }
    if (p)
        *p = C[0];
    if (d1 && nd >= 1)
        *d1 = C[1];
    if (d2 && nd >= 2)
        *d2 = C[2];
    if (d3 && nd >= 3)
        *d3 = C[3];
}

template <int D>
std::shared_ptr<qngeom::Box> TavrelBSplineCurve<D>::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double a, b;
    if (!parInterval(*this, parBox, a, b))
        return std::make_shared<qngeom::Box>();
    // Extremes of each coordinate lie at the ends or where its derivative changes sign; each
    // knot span is scanned at 16 points and every sign change is bisected.
    Array<double, 2> lo(D, 1), hi(D, 1);
    Point pa, pb;
    // The ends go in first, which covers coordinates that only rise or only fall over the
    // interval.
    evaluate(a, 0, &pa, nullptr, nullptr, nullptr);
    evaluate(b, 0, &pb, nullptr, nullptr, nullptr);
    for (int i = 0; i < D; ++i) {
        lo(i, 0) = std::min(pa[i], pb[i]);
        hi(i, 0) = std::max(pa[i], pb[i]);
    }
    // The interval is cut at the knots strictly inside it, because the curve is smooth only
    // between knots. The knots are sorted, so comparing with the last entry is enough to skip
    // repeated ones.
    qnvec::Vector<double> breaks{a};
    for (double k : knots_)
        if (k > a && k < b && k != breaks.back())
            breaks.push_back(k);
    breaks.push_back(b);
    auto deriv = [&](double t) {
        Point q, d;
        evaluate(t, 1, &q, &d, nullptr, nullptr);
        return d;
    };
    for (std::size_t s = 0; s + 1 < breaks.size(); ++s) {
        const double s0 = breaks[s], s1 = breaks[s + 1];
        constexpr int samples = 16;
        double tPrev = s0;
        // Starts slightly inside the span. Exactly at a knot the derivative may jump, and the
        // value wanted is the one that belongs to this span.
        Point dPrev = deriv(s0 + (s1 - s0) * 1e-12);
        for (int k = 1; k <= samples; ++k) {
            // The last sample is drawn in from the far knot for the same reason; the others are
            // evenly spaced.
            const double t = k == samples ? s1 - (s1 - s0) * 1e-12 : s0 + (s1 - s0) * k / samples;
            const Point d = deriv(t);
            for (int i = 0; i < D; ++i) {
                // Nothing to do while the derivative keeps its sign. A zero at either sample is
                // examined as well, since it may itself mark an extreme.
                if ((dPrev[i] > 0.0) == (d[i] > 0.0) && dPrev[i] != 0.0 && d[i] != 0.0)
                    continue;
                double l = tPrev, r = t;
                const bool risingAtLeft = dPrev[i] > 0.0;
                // Sixty halvings shrink the bracket by 2^60, more than the 53 bits of a double can
                // tell apart.
                for (int it = 0; it < 60; ++it) {
                    const double m = 0.5 * (l + r);
                    // The left end moves as long as the sign agrees with the one at the left
                    // sample, so the sign change stays between l and r.
                    if ((deriv(m)[i] > 0.0) == risingAtLeft)
                        l = m;
                    else
                        r = m;
                }
                Point q;
                evaluate(0.5 * (l + r), 0, &q, nullptr, nullptr, nullptr);
                // The candidate is a point of the curve within the interval, so one that is no
                // true extreme cannot make the box too large.
                lo(i, 0) = std::min(lo(i, 0), q[i]);
                hi(i, 0) = std::max(hi(i, 0), q[i]);
            }
            tPrev = t;
            dPrev = d;
        }
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

// An affine map of the control points maps the whole curve, also with weights, so knots and
// weights stay as they are and no similarity is required.
template <int D> void TavrelBSplineCurve<D>::transform(const qngeom::Transform& t) {
    requireSdim(t, D);
    for (Point& c : ctrl_)
        mapPoint(t, c);
    this->resetCaches();
}

template <int D> std::string TavrelBSplineCurve<D>::getClassID() const {
    return D == 2 ? "TavrelBSplineCurve2" : "TavrelBSplineCurve3";
}

// The curve is in spline form already, so the caller gets an independent copy.
template <int D> std::shared_ptr<typename TavrelBSplineCurve<D>::Base> TavrelBSplineCurve<D>::getSplineForm() const {
    return std::make_shared<TavrelBSplineCurve<D>>(*this);
}

// Order: degree, numbers of knots, control points and weights, then the three lists. The counts
// come first because setNumbers needs them to find where a list ends; zero weights means a
// polynomial curve.
template <int D> void TavrelBSplineCurve<D>::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    out.push_back(degree_);
    out.push_back(static_cast<double>(knots_.size()));
    out.push_back(static_cast<double>(ctrl_.size()));
    out.push_back(static_cast<double>(weights_.size()));
    out.insert(out.end(), knots_.begin(), knots_.end());
    for (const Point& c : ctrl_)
        putPoint(out, c);
    out.insert(out.end(), weights_.begin(), weights_.end());
}

// The length of this record varies, so its counts have to be validated before they are used as
// sizes.
template <int D> void TavrelBSplineCurve<D>::setNumbers(const qnvec::Vector<double>& numbers) {
    if (numbers.size() < 4 || !finite(numbers))
        badRecord("A B-spline record starts with degree and three counts");
    double counts[4];
    for (int i = 0; i < 4; ++i) {
        counts[i] = numbers[i];
        // Bounding a count by the record length before the cast keeps the conversion defined and
        // the sums below small. Fractions are refused, not truncated.
        if (counts[i] < 0.0 || counts[i] > static_cast<double>(numbers.size()) || counts[i] != std::floor(counts[i]))
            badRecord("B-spline degree and counts must be whole numbers within the record");
    }
    const std::size_t nk = static_cast<std::size_t>(counts[1]);
    const std::size_t nc = static_cast<std::size_t>(counts[2]);
    const std::size_t nw = static_cast<std::size_t>(counts[3]);
    // Three points in the plane, 6 knots and 3 weights need 4 + 6 + 2 * 3 + 3 = 19 numbers. Once
    // this holds, the reads below stay within the record.
    if (numbers.size() != 4 + nk + D * nc + nw)
        badRecord("B-spline counts disagree with the record length");
    std::size_t at = 4;
    qnvec::Vector<double> knots(numbers.begin() + at, numbers.begin() + at + nk);
    at += nk;
    qnvec::Vector<Point> ctrl(nc);
    for (std::size_t j = 0; j < nc; ++j)
        ctrl[j] = getPoint<Point>(numbers, at);
    qnvec::Vector<double> weights(numbers.begin() + at, numbers.end());
    const int degree = static_cast<int>(counts[0]);
    // The geometric rules are tested on the local vectors; the members are swapped in only after
    // that, so a failure changes nothing.
    check(degree, knots, ctrl, weights);
    degree_ = degree;
    knots_.swap(knots);
    ctrl_.swap(ctrl);
    weights_.swap(weights);
}

// ---- TavrelEllipse2

using qnvec::DVec2;

TavrelEllipse2::TavrelEllipse2() = default;

// Makes an arc that is not treated as periodic, even if it spans a whole turn.
TavrelEllipse2::TavrelEllipse2(const DVec2& center, const DVec2& u, const DVec2& v, double t0, double t1)
    : center_(center), u_(u), v_(v), t0_(t0), t1_(t1), full_(false) {
    check();
}

// A whole ellipse over [0, 2 pi]. u and v may have different lengths and need not be
// perpendicular; any two that are not parallel span an ellipse.
TavrelEllipse2::TavrelEllipse2(const DVec2& center, const DVec2& u, const DVec2& v)
    : center_(center), u_(u), v_(v), t0_(0.0), t1_(c_twoPi), full_(true) {
    check();
}

// The cross product is compared with the product of the lengths, so the test measures the angle
// between u_ and v_ and not the size of the ellipse. The span may exceed a turn by a relative
// 1e-15, which leaves room for rounding in t1_ - t0_.
void TavrelEllipse2::check() const {
    const double cross = u_.x * v_.y - u_.y * v_.x;
    const double scale = std::sqrt(u_.norm2() * v_.norm2());
    if (!std::isfinite(center_.x) || !std::isfinite(center_.y) || !std::isfinite(cross) || !(scale > 0) ||
        !(std::fabs(cross) > 1e-12 * scale) || !std::isfinite(t0_) || !std::isfinite(t1_) || !(t0_ <= t1_) ||
        t1_ - t0_ > c_twoPi * (1 + 1e-15))
        badRecord("An ellipse needs two finite, non-parallel semi-diameters and t0 <= t1 within a turn");
}

double TavrelEllipse2::getPeriod(int) const { return full_ ? c_twoPi : std::numeric_limits<double>::infinity(); }

// The same formulas as for the circle, except that u_ and v_ carry their own lengths and no radius
// is applied.
void TavrelEllipse2::evaluate(double t, int nDeriv, DVec2* p, DVec2* d1, DVec2* d2, DVec2* d3) const {
    const double c = std::cos(t), s = std::sin(t);
    if (p) *p = center_ + u_ * c + v_ * s;
    if (d1 && nDeriv >= 1) *d1 = v_ * c - u_ * s;
    if (d2 && nDeriv >= 2) *d2 = -(u_ * c + v_ * s);
    if (d3 && nDeriv >= 3) *d3 = u_ * s - v_ * c;
}

std::shared_ptr<qngeom::Box> TavrelEllipse2::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double a, b;
    if (!parInterval(*this, parBox, a, b)) return std::make_shared<qngeom::Box>();
    Array<double, 2> lo(2, 1), hi(2, 1);
    for (int i = 0; i < 2; ++i) {
        double l, h;
        // The coordinates of u_ and v_ are directly the cosine and sine coefficients, so slanted
        // or unequal semi-diameters need no special case.
        sinusoidRange(u_[i], v_[i], a, b, l, h);
        lo(i, 0) = center_[i] + l;
        hi(i, 0) = center_[i] + h;
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

// An affine image of an ellipse is an ellipse, so no similarity is demanded. A transform that
// flattens it makes u_ and v_ parallel and is caught by check on the copy, before this object
// changes.
void TavrelEllipse2::transform(const qngeom::Transform& t) {
    requireSdim(t, 2);
    TavrelEllipse2 next(*this);
    mapPoint(t, next.center_);
    mapVector(t, next.u_);
    mapVector(t, next.v_);
    next.check();
    center_ = next.center_;
    u_ = next.u_;
    v_ = next.v_;
    this->resetCaches();
}

// Converts the arc to a rational quadratic spline of pieces of at most a quarter turn. It covers
// the same points over the same range, but within a piece its parameter is not the angle: the two
// agree at the ends and the middle of a piece.
std::shared_ptr<TavrelCurve2> TavrelEllipse2::getSplineForm() const {
    const double span = t1_ - t0_;
    // The small deduction keeps rounding from adding a piece: a span of 2 pi gives 4 and not 5.
    // Short pieces also keep cos h, by which the middle control point is divided, well away from
    // zero.
    const int n = std::max(1, static_cast<int>(std::ceil(span / c_halfPi - 1e-12)));
    qnvec::Vector<double> knots;
    qnvec::Vector<DVec2> ctrl;
    qnvec::Vector<double> weights;
    knots.insert(knots.end(), 3, t0_);
    for (int k = 0; k < n; ++k) {
        // The last piece ends at t1_ itself and not at a computed value, so its end matches the
        // final knots exactly.
        const double a = t0_ + span * k / n, b = k + 1 == n ? t1_ : t0_ + span * (k + 1) / n;
        const double h = 0.5 * (b - a), m = 0.5 * (a + b);
        DVec2 pa;
        evaluate(a, 0, &pa, nullptr, nullptr, nullptr);
        // Neighboring pieces share their end point, so only the first piece adds its start.
        if (k == 0) {
            ctrl.push_back(pa);
            weights.push_back(1.0);
        }
        // The middle control point is where the tangents at both ends meet, and cos h is the
        // weight that makes the piece an exact arc. For a quarter of the unit circle, h = pi/4,
        // the point is (1, 1) and the weight 0.7071.
        ctrl.push_back(center_ + (u_ * std::cos(m) + v_ * std::sin(m)) * (1.0 / std::cos(h)));
        weights.push_back(std::cos(h));
        DVec2 pb;
        evaluate(b, 0, &pb, nullptr, nullptr, nullptr);
        ctrl.push_back(pb);
        weights.push_back(1.0);
        // A double interior knot joins two quadratic pieces. A full ellipse has 9 control points
        // and 3 + 3 * 2 + 3 = 12 knots, which is the n + p + 1 that the spline's check demands.
        if (k + 1 < n) knots.insert(knots.end(), 2, b);
    }
    knots.insert(knots.end(), 3, t1_);
    return std::make_shared<TavrelBSplineCurve2>(2, knots, ctrl, weights);
}

// The bounds are not compared with t0_ and t1_, so a range outside this arc, or across the seam of
// a full ellipse, is possible. The constructor still demands a <= b and at most one turn.
std::shared_ptr<TavrelEllipse2> TavrelEllipse2::subRange(double a, double b) const {
    return std::make_shared<TavrelEllipse2>(center_, u_, v_, a, b);
}

// Order: center, u, v, t0, t1, full flag, which makes the 9 numbers that setNumbers expects.
void TavrelEllipse2::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, center_);
    putPoint(out, u_);
    putPoint(out, v_);
    out.push_back(t0_);
    out.push_back(t1_);
    out.push_back(full_ ? 1.0 : 0.0);
}

// Fills and checks a local ellipse first, so a refused record leaves this one unchanged.
void TavrelEllipse2::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 9);
    TavrelEllipse2 e;
    std::size_t at = 0;
    e.center_ = getPoint<DVec2>(numbers, at);
    e.u_ = getPoint<DVec2>(numbers, at);
    e.v_ = getPoint<DVec2>(numbers, at);
    e.t0_ = numbers[at++];
    e.t1_ = numbers[at++];
    e.full_ = numbers[at] != 0.0;
    e.check();
    if (e.full_ && (e.t0_ != 0.0 || e.t1_ != c_twoPi)) badRecord("A full ellipse runs over [0, 2 pi]");
    center_ = e.center_;
    u_ = e.u_;
    v_ = e.v_;
    t0_ = e.t0_;
    t1_ = e.t1_;
    full_ = e.full_;
}

// ---- TavrelPolyline

template <int D> TavrelPolyline<D>::TavrelPolyline() : points_(2), params_{0.0, 1.0} { points_[1][0] = 1.0; }

// Packs the arguments like a stored record and leaves validation to setNumbers. A parameter list
// of the wrong length shows up there as a wrong total count.
template <int D>
TavrelPolyline<D>::TavrelPolyline(const qnvec::Vector<Point>& points, const qnvec::Vector<double>& params) {
    qnvec::Vector<double> numbers;
    numbers.push_back(static_cast<double>(points.size()));
    for (const Point& p : points)
        putPoint(numbers, p);
    numbers.insert(numbers.end(), params.begin(), params.end());
    setNumbers(numbers);
}

// closed_ is derived from the points, so a polyline whose first and last points coincide is
// periodic without being declared so.
template <int D> double TavrelPolyline<D>::getPeriod(int) const {
    return closed_ ? params_.back() - params_.front() : std::numeric_limits<double>::infinity();
}

// Finds the segment that holds t. On a closed polyline it also replaces t by its value in the base
// period, and the caller must go on with that changed t.
template <int D> std::size_t TavrelPolyline<D>::segmentOf(double& t) const {
    if (closed_)
        t = qngeom::getInPeriod(t, params_.back() - params_.front(), params_.front());
    // upper_bound finds the first parameter beyond t, so a t on a vertex belongs to the segment
    // that starts there. With parameters 0, 1, 3 on an open polyline, t = 1 gives segment 1, t = 3
    // is clamped to segment 1 and t = -1 to segment 0.
    const auto it = std::upper_bound(params_.begin(), params_.end(), t);
    const std::size_t k = static_cast<std::size_t>(it - params_.begin());
    return std::clamp<std::size_t>(k == 0 ? 0 : k - 1, 0, params_.size() - 2);
}

template <int D>
void TavrelPolyline<D>::evaluate(double t, int nDeriv, Point* p, Point* d1, Point* d2, Point* d3) const {
    const std::size_t k = segmentOf(t);
    // The derivative is per unit of parameter, not a unit vector. Parameters increase strictly, so
    // the divisor is positive. Beyond the ends of an open polyline the first or last segment is
    // simply extended.
    const Point dir = (points_[k + 1] - points_[k]) * (1.0 / (params_[k + 1] - params_[k]));
    if (p)
        *p = points_[k] + dir * (t - params_[k]);
    if (d1 && nDeriv >= 1)
        *d1 = dir;
    if (d2 && nDeriv >= 2)
        *d2 = Point();
    if (d3 && nDeriv >= 3)
        *d3 = Point();
}

// Without bounds or chaining, the nearest point is found by trying every segment, which needs no
// starting guess and copes with the corners.
template <int D>
void TavrelPolyline<D>::curveProjectImpl(const ProjectionData<typename CurveKind<D>::Geom>& d, double* t,
                                         double* dist) const {
    if (d.chain || d.boundedOnly) {
        KernelCurve<D>::curveProjectImpl(d, t, dist);
        return;
    }
    for (int j = 0; j < d.numPoints; ++j) {
        const Point& q = d.points[j];
        double best = std::numeric_limits<double>::infinity(), bestT = params_.front();
        for (std::size_t k = 0; k + 1 < points_.size(); ++k) {
            const Point a = points_[k], ab = points_[k + 1] - a;
            const double len2 = ab.norm2();
            // The foot is limited to the segment; a segment between two equal points has no
            // direction, and its start is used.
            const double s = len2 > 0.0 ? std::clamp(((q - a) * ab) / len2, 0.0, 1.0) : 0.0;
            const double e = (a + ab * s - q).norm();
            // Strictly smaller, so among equal distances the first segment wins. A point with NaN
            // coordinates never satisfies this and ends up with the first parameter and an
            // infinite distance.
            if (e < best) {
                best = e;
                bestT = params_[k] + s * (params_[k + 1] - params_[k]);
            }
        }
        t[j] = bestT;
        dist[j] = best;
    }
}

template <int D>
std::shared_ptr<qngeom::Box> TavrelPolyline<D>::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double a, b;
    if (!parInterval(*this, parBox, a, b))
        return std::make_shared<qngeom::Box>();
    if (!std::isfinite(a) || !std::isfinite(b))
        QN_THROW("Internal_geometry_error", "Parameter interval is not finite");
    const double period = params_.back() - params_.front();
    // A whole period or more covers the complete polyline, so the interval is replaced by one
    // period. What remains is shorter than a period and can cross the seam only once.
    if (closed_ && b - a >= period) {
        a = params_.front();
        b = params_.back();
    }
    // The ends and every point between them; on a closed polyline the interval may run over
    // its end into the next period.
    qnvec::Vector<Point> pts(2);
    this->curveEval0(a, pts[0]);
    this->curveEval0(b, pts[1]);
    // The whole periods between a and its value in the base period; adding them to params_ brings
    // the vertices next to the interval.
    const double shift = closed_ ? a - qngeom::getInPeriod(a, period, params_.front()) : 0.0;
    // The second turn catches vertices beyond the seam. With parameters running from 0 to 4 and
    // the interval [3, 5.5], a vertex at 1 is found as 1 + 4 = 5. The seam vertex may be added
    // twice, which does not alter the box.
    for (int turn = 0; turn < (closed_ ? 2 : 1); ++turn)
        for (std::size_t k = 0; k < params_.size(); ++k) {
            const double s = params_[k] + shift + turn * period;
            if (s > a && s < b)
                pts.push_back(points_[k]);
        }
    Array<double, 2> box(D, static_cast<int64_t>(pts.size()));
    for (std::size_t j = 0; j < pts.size(); ++j)
        for (int i = 0; i < D; ++i)
            box(i, j) = pts[j][i];
    return std::make_shared<qngeom::Box>(box);
}

// Segments stay straight under an affine map, so mapping the points is enough. closed_ needs no
// update: equal end points have equal images.
template <int D> void TavrelPolyline<D>::transform(const qngeom::Transform& t) {
    requireSdim(t, D);
    for (Point& p : points_)
        mapPoint(t, p);
    this->resetCaches();
}

template <int D> std::string TavrelPolyline<D>::getClassID() const {
    return D == 2 ? "TavrelPolyline2" : "TavrelPolyline3";
}

// Order: number of points, the points, then one parameter per point. closed_ is not stored;
// setNumbers finds it again.
template <int D> void TavrelPolyline<D>::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    out.push_back(static_cast<double>(points_.size()));
    for (const Point& p : points_)
        putPoint(out, p);
    out.insert(out.end(), params_.begin(), params_.end());
}

template <int D> void TavrelPolyline<D>::setNumbers(const qnvec::Vector<double>& numbers) {
    if (numbers.empty() || !finite(numbers))
        badRecord("A polyline needs finite defining numbers");
    const double count = numbers[0];
    // A point and its parameter take D + 1 numbers. In the plane 3 points make 1 + 9 = 10 numbers,
    // and 9 / 3 = 3 matches; a leftover number gives a fraction and is refused.
    if (!(count >= 2) || count != std::floor(count) ||
        (static_cast<double>(numbers.size()) - 1) / (D + 1) != count)
        badRecord("A polyline needs at least 2 points, each with one parameter");
    const std::size_t n = static_cast<std::size_t>(count);
    std::size_t at = 1;
    qnvec::Vector<Point> pts(n);
    for (Point& p : pts)
        p = getPoint<Point>(numbers, at);
    qnvec::Vector<double> params(numbers.begin() + static_cast<std::ptrdiff_t>(at), numbers.end());
    // Equal parameters are refused as well as decreasing ones, because evaluate divides by their
    // difference.
    for (std::size_t k = 1; k < n; ++k)
        if (!(params[k] > params[k - 1]))
            badRecord("Polyline parameters not increasing at point " + std::to_string(k));
    points_.swap(pts);
    params_.swap(params);
    // Closed means that the first and last points agree exactly in every coordinate; points that
    // are merely close leave the polyline open.
    closed_ = true;
    for (int i = 0; i < D; ++i)
        closed_ = closed_ && points_.front()[i] == points_.back()[i];
}

// The member templates are defined in this source file, so other units can link only to the
// dimensions instantiated here, 2 and 3.
template class KernelCurve<2>;
template class KernelCurve<3>;
template class TavrelLine<2>;
template class TavrelLine<3>;
template class TavrelCircle<2>;
template class TavrelCircle<3>;
template class TavrelBSplineCurve<2>;
template class TavrelBSplineCurve<3>;
template class TavrelPolyline<2>;
template class TavrelPolyline<3>;

// ---- KernelSurf

TV_RESERVED(KernelSurf, 1)
TV_RESERVED(KernelSurf, 2)
TV_RESERVED(KernelSurf, 3)
TV_RESERVED(KernelSurf, 4)
TV_RESERVED(KernelSurf, 5)
TV_RESERVED(KernelSurf, 6)
TV_RESERVED(KernelSurf, 7)

std::uint64_t KernelSurf::calculateCheckSum() const {
    // Works as for curves: class identifier and stored numbers together, so equal surfaces of one
    // class agree.
    qnvec::Vector<double> numbers;
    definingNumbers(numbers);
    return foldChecksum(getClassID(), numbers);
}

void KernelSurf::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    qnvec::Vector<double> numbers;
    definingNumbers(numbers);
    writeRecord(os, VERSION, numbers);
}

// Same order as for curves: read, validate and assign in setNumbers, then drop the caches of the
// former shape.
void KernelSurf::deserializeRaw(ISerialStream& is) {
    qnvec::Vector<double> numbers;
    readRecord(is, VERSION, numbers);
    setNumbers(numbers);
    resetCaches();
}

// ---- TavrelPlane

TavrelPlane::TavrelPlane() = default;

// Builds the 13 numbers of a plane record and hands them to setNumbers, which does all validation.
TavrelPlane::TavrelPlane(const qnvec::DVec3& origin, const qnvec::DVec3& du, const qnvec::DVec3& dv, double u0,
                         double u1, double v0, double v1) {
    qnvec::Vector<double> numbers;
    putPoint(numbers, origin);
    putPoint(numbers, du);
    putPoint(numbers, dv);
    numbers.insert(numbers.end(), {u0, u1, v0, v1});
    setNumbers(numbers);
}

// du_ and dv_ are the first derivatives everywhere and need be neither unit nor perpendicular; the
// second derivatives are zero vectors.
void TavrelPlane::evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                           qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const {
    const DVec3Six d = {origin_ + du_ * u + dv_ * v, du_, dv_, {}, {}, {}};
    putSurfDerivs(nDeriv, d, p, su, sv, suu, suv, svv);
}

std::shared_ptr<qngeom::Box> TavrelPlane::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double u0, u1, v0, v1;
    if (!parInterval(*this, parBox, u0, u1))
        return std::make_shared<qngeom::Box>();
    v0 = parBox.getMinCoord(1);
    v1 = parBox.getMaxCoord(1);
    Array<double, 2> pts(3, 4);
    const double us[2] = {u0, u1}, vs[2] = {v0, v1};
    // The position is linear in u and v, so the extremes lie at the four corners. The low bit of k
    // picks the u bound and the high bit the v bound.
    for (int k = 0; k < 4; ++k) {
        qnvec::DVec3 q;
        evaluate(us[k & 1], vs[k >> 1], 0, &q, nullptr, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            pts(i, k) = q[i];
    }
    return std::make_shared<qngeom::Box>(pts);
}

// An affine map keeps the form origin + u du + v dv, so the parameter bounds remain valid and no
// similarity is required.
void TavrelPlane::transform(const qngeom::Transform& t) {
    requireSdim(t, 3);
    t.transformPoint(origin_);
    t.transformVector(du_);
    t.transformVector(dv_);
    resetCaches();
}

void TavrelPlane::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, origin_);
    putPoint(out, du_);
    putPoint(out, dv_);
    out.insert(out.end(), {u0_, u1_, v0_, v1_});
}

void TavrelPlane::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 13);
    std::size_t at = 0;
    const qnvec::DVec3 o = getPoint<qnvec::DVec3>(numbers, at);
    const qnvec::DVec3 du = getPoint<qnvec::DVec3>(numbers, at);
    const qnvec::DVec3 dv = getPoint<qnvec::DVec3>(numbers, at);
    // A cross product of zero means that the directions are parallel or one of them vanishes. The
    // bounds sit at fixed places 9 to 12, after the three vectors.
    if (qnvec::cross(du, dv).norm2() == 0.0 || !(numbers[9] <= numbers[10]) || !(numbers[11] <= numbers[12]))
        badRecord("A plane needs independent directions and ordered bounds");
    origin_ = o;
    du_ = du;
    dv_ = dv;
    u0_ = numbers[9];
    u1_ = numbers[10];
    v0_ = numbers[11];
    v1_ = numbers[12];
}

// ---- TavrelCylinder

TavrelCylinder::TavrelCylinder() : a1_(c_twoPi) {}

// The cylinder counts as full only if the angles are exactly 0 and 2 pi. A whole turn that starts
// elsewhere is accepted as a partial surface without a period.
TavrelCylinder::TavrelCylinder(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2,
                               const qnvec::DVec3& axis, double radius, double a0, double a1, double h0, double h1,
                               bool axisAlongV) {
    qnvec::Vector<double> numbers;
    putPoint(numbers, center);
    putPoint(numbers, e1);
    putPoint(numbers, e2);
    putPoint(numbers, axis);
    const bool full = a0 == 0.0 && a1 == c_twoPi;
    numbers.insert(numbers.end(), {radius, a0, a1, h0, h1, axisAlongV ? 1.0 : 0.0, full ? 1.0 : 0.0});
    setNumbers(numbers);
}

// isPeriodic decides by direction, so the angle can have a period while the height reports
// infinity.
double TavrelCylinder::getPeriod(int dir) const {
    return isPeriodic(dir) ? c_twoPi : std::numeric_limits<double>::infinity();
}

void TavrelCylinder::evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                              qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const {
    // axisAlongV_ tells which parameter is the height. The derivatives with respect to angle and
    // height are computed once and then placed in the u or v slots to match.
    const double a = axisAlongV_ ? u : v;
    const double h = axisAlongV_ ? v : u;
    const double c = std::cos(a) * radius_;
    const double s = std::sin(a) * radius_;
    const qnvec::DVec3 pt = center_ + e1_ * c + e2_ * s + axis_ * h;
    const qnvec::DVec3 da = e2_ * c - e1_ * s;
    const qnvec::DVec3 daa = -(e1_ * c + e2_ * s);
    const qnvec::DVec3 zero;
    const DVec3Six d = {pt,  axisAlongV_ ? da : axis_,  axisAlongV_ ? axis_ : da, axisAlongV_ ? daa : zero,
                        zero, axisAlongV_ ? zero : daa};
    putSurfDerivs(nDeriv, d, p, su, sv, suu, suv, svv);
}

bool TavrelCylinder::nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec2& uv,
                             double& dist) const {
    // The foot lies on the generator at the point's own angle and height.
    const qnvec::DVec3 q = pt - center_;
    const double x = q * e1_, y = q * e2_, h = q * axis_;
    const double rho = std::hypot(x, y);
    if (!(rho > c_axisFraction * radius_) || !std::isfinite(rho) || !std::isfinite(h))
        return false;
    double a = std::atan2(y, x);
    // Bounds and result are indexed by direction, so one piece of code serves both parameter
    // layouts.
    const int ad = angleDir(), hd = 1 - ad;
    if (!angleWithin(a, lo[ad], hi[ad], full_) || !(h >= lo[hd] && h <= hi[hd]))
        return false;
    uv[ad] = a;
    uv[hd] = h;
    dist = std::fabs(rho - radius_);
    return true;
}

void TavrelCylinder::surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const {
    projectClosedForm(*this, full_, d, uv, dist, std::bind_front(&TavrelCylinder::nearest, this));
}

std::shared_ptr<qngeom::Box> TavrelCylinder::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double u0, u1;
    if (!parInterval(*this, parBox, u0, u1))
        return std::make_shared<qngeom::Box>();
    const double v0 = parBox.getMinCoord(1), v1 = parBox.getMaxCoord(1);
    const double a0 = axisAlongV_ ? u0 : v0, a1 = axisAlongV_ ? u1 : v1;
    const double h0 = axisAlongV_ ? v0 : u0, h1 = axisAlongV_ ? v1 : u1;
    // The circle and the axis offset vary independently: their ranges add.
    Array<double, 2> lo(3, 1), hi(3, 1);
    for (int i = 0; i < 3; ++i) {
        double l, h;
        sinusoidRange(radius_ * e1_[i], radius_ * e2_[i], a0, a1, l, h);
        // The axis component can be negative, which swaps the roles of h0 and h1, hence min and
        // max.
        lo(i, 0) = center_[i] + l + std::min(h0 * axis_[i], h1 * axis_[i]);
        hi(i, 0) = center_[i] + h + std::max(h0 * axis_[i], h1 * axis_[i]);
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

void TavrelCylinder::transform(const qngeom::Transform& t) {
    const double s = similarityFactor(t, 3);
    t.transformPoint(center_);
    t.transformVector(e1_);
    t.transformVector(e2_);
    t.transformVector(axis_);
    // e1_ and e2_ return to unit length and the scale goes into radius_. axis_ keeps its mapped
    // length, since evaluate multiplies it by the height, so h0_ and h1_ go on naming the images
    // of the same points.
    e1_ /= s;
    e2_ /= s;
    radius_ *= s;
    resetCaches();
}

// Has no tests for infinite values: the constructor and loading both pass through setNumbers,
// where requireCount has refused them.
void TavrelCylinder::check() const {
    const double tol = 1e-12;
    if (!(radius_ > 0.0) || !(a0_ <= a1_) || !(h0_ <= h1_) || std::fabs(e1_.norm2() - 1.0) > tol ||
        std::fabs(e2_.norm2() - 1.0) > tol || std::fabs(e1_ * e2_) > tol || axis_.norm2() == 0.0)
        badRecord("A cylinder needs a positive radius, orthonormal axes, an axis and ordered bounds");
    if (full_ && (a0_ != 0.0 || a1_ != c_twoPi))
        badRecord("A full cylinder runs over angles [0, 2 pi]");
}

// Order: center, e1, e2, axis, radius, angle bounds, height bounds, axisAlongV flag, full flag, in
// all 12 + 7 = 19 numbers.
void TavrelCylinder::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, center_);
    putPoint(out, e1_);
    putPoint(out, e2_);
    putPoint(out, axis_);
    out.insert(out.end(), {radius_, a0_, a1_, h0_, h1_, axisAlongV_ ? 1.0 : 0.0, full_ ? 1.0 : 0.0});
}

// Any nonzero value reads as a set flag. The local cylinder is checked before the members are
// overwritten.
void TavrelCylinder::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 19);
    TavrelCylinder c;
    std::size_t at = 0;
    c.center_ = getPoint<qnvec::DVec3>(numbers, at);
    c.e1_ = getPoint<qnvec::DVec3>(numbers, at);
    c.e2_ = getPoint<qnvec::DVec3>(numbers, at);
    c.axis_ = getPoint<qnvec::DVec3>(numbers, at);
    c.radius_ = numbers[at++];
    c.a0_ = numbers[at++];
    c.a1_ = numbers[at++];
    c.h0_ = numbers[at++];
    c.h1_ = numbers[at++];
    c.axisAlongV_ = numbers[at++] != 0.0;
    c.full_ = numbers[at] != 0.0;
    c.check();
    center_ = c.center_;
    e1_ = c.e1_;
    e2_ = c.e2_;
    axis_ = c.axis_;
    radius_ = c.radius_;
    a0_ = c.a0_;
    a1_ = c.a1_;
    h0_ = c.h0_;
    h1_ = c.h1_;
    axisAlongV_ = c.axisAlongV_;
    full_ = c.full_;
}

// ---- TavrelSphere

TavrelSphere::TavrelSphere() : u1_(c_twoPi), v0_(-c_halfPi), v1_(c_halfPi) {}

// full is worked out from exact bounds and concerns u alone; the latitude v does not repeat.
TavrelSphere::TavrelSphere(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2,
                           const qnvec::DVec3& e3, double radius, double u0, double u1, double v0, double v1) {
    qnvec::Vector<double> numbers;
    putPoint(numbers, center);
    putPoint(numbers, e1);
    putPoint(numbers, e2);
    putPoint(numbers, e3);
    const bool full = u0 == 0.0 && u1 == c_twoPi;
    numbers.insert(numbers.end(), {radius, u0, u1, v0, v1, full ? 1.0 : 0.0});
    setNumbers(numbers);
}

double TavrelSphere::getPeriod(int dir) const {
    return isPeriodic(dir) ? c_twoPi : std::numeric_limits<double>::infinity();
}

// u is the longitude and v the latitude. The u derivative carries the factor cos v and vanishes at
// the poles, where all longitudes meet.
void TavrelSphere::evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                            qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const {
    const double cu = std::cos(u), sn = std::sin(u), cv = std::cos(v), svn = std::sin(v);
    const qnvec::DVec3 radial = e1_ * cu + e2_ * sn;   // in the equator plane
    const qnvec::DVec3 tangent = e2_ * cu - e1_ * sn;  // its u derivative
    const DVec3Six d = {center_ + (radial * cv + e3_ * svn) * radius_,
                        tangent * (radius_ * cv),
                        (e3_ * cv - radial * svn) * radius_,
                        radial * (-radius_ * cv),
                        tangent * (-radius_ * svn),
                        -(radial * cv + e3_ * svn) * radius_};
    putSurfDerivs(nDeriv, d, p, su, sv, suu, suv, svv);
}

// The nearest point lies on the ray from the center through pt, so its longitude and latitude are
// those of pt itself. If they fall outside the bounds, the answer would lie on an edge and the
// fallback has to find it.
bool TavrelSphere::nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi,
                           qnvec::DVec2& uv, double& dist) const {
    const qnvec::DVec3 q = pt - center_;
    const double x = q * e1_, y = q * e2_, z = q * e3_;
    const double rho = std::hypot(x, y);
    // Close to the polar axis the longitude is undefined, so such points, the center among them,
    // are refused.
    if (!(rho > c_axisFraction * radius_) || !std::isfinite(rho) || !std::isfinite(z))
        return false;
    double u = std::atan2(y, x);
    // rho is positive here, so the latitude falls within [-pi/2, pi/2] without any wrapping.
    const double v = std::atan2(z, rho);
    if (!angleWithin(u, lo.x, hi.x, full_) || !(v >= lo.y && v <= hi.y))
        return false;
    uv = qnvec::DVec2(u, v);
    // For radius 2 and q with rho = 3 and z = 4 the distance from the center is 5 and the result
    // 3; a point inside gives a positive distance too.
    dist = std::fabs(std::hypot(rho, z) - radius_);
    return true;
}

void TavrelSphere::surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const {
    projectClosedForm(*this, full_, d, uv, dist, std::bind_front(&TavrelSphere::nearest, this));
}

std::shared_ptr<qngeom::Box> TavrelSphere::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double u0, u1;
    if (!parInterval(*this, parBox, u0, u1))
        return std::make_shared<qngeom::Box>();
    // Latitudes are cut to [-pi/2, pi/2], because the argument below needs cos v >= 0.
    const double v0 = std::max(parBox.getMinCoord(1), -c_halfPi);
    const double v1 = std::min(parBox.getMaxCoord(1), c_halfPi);
    // With cos v >= 0 the extreme over u for every v is at the extreme g of the equator
    // circle; what remains is a sinusoid in v.
    Array<double, 2> lo(3, 1), hi(3, 1);
    for (int i = 0; i < 3; ++i) {
        double gLo, gHi, l, h, dummy;
        sinusoidRange(e1_[i], e2_[i], u0, u1, gLo, gHi);
        // The upper end comes from the largest equator coordinate and the lower end from the
        // smallest. The other half of either result bounds nothing useful and goes to dummy.
        sinusoidRange(gHi, e3_[i], v0, v1, dummy, h);
        sinusoidRange(gLo, e3_[i], v0, v1, l, dummy);
        lo(i, 0) = center_[i] + radius_ * l;
        hi(i, 0) = center_[i] + radius_ * h;
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

void TavrelSphere::transform(const qngeom::Transform& t) {
    // Refuses transforms that would turn the sphere into an ellipsoid, before any member is
    // touched.
    const double s = similarityFactor(t, 3);
    t.transformPoint(center_);
    t.transformVector(e1_);
    t.transformVector(e2_);
    t.transformVector(e3_);
    e1_ /= s;
    e2_ /= s;
    e3_ /= s;
    radius_ *= s;
    resetCaches();
}

void TavrelSphere::check() const {
    const double tol = 1e-12;
    const bool ortho = std::fabs(e1_.norm2() - 1.0) <= tol && std::fabs(e2_.norm2() - 1.0) <= tol &&
                       std::fabs(e3_.norm2() - 1.0) <= tol && std::fabs(e1_ * e2_) <= tol &&
                       std::fabs(e1_ * e3_) <= tol && std::fabs(e2_ * e3_) <= tol;
    // The latitude limits are exact, with no tolerance: a bound that exceeds pi/2 by rounding is
    // refused.
    if (!(radius_ > 0.0) || !ortho || !(u0_ <= u1_) || !(v0_ <= v1_) || v0_ < -c_halfPi || v1_ > c_halfPi)
        badRecord("A sphere needs a positive radius, orthonormal axes and latitudes within [-pi/2, pi/2]");
    if (full_ && (u0_ != 0.0 || u1_ != c_twoPi))
        badRecord("A full sphere runs over longitudes [0, 2 pi]");
}

// Order: center, e1, e2, e3, radius, u bounds, v bounds, full flag, in all 12 + 6 = 18 numbers.
void TavrelSphere::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, center_);
    putPoint(out, e1_);
    putPoint(out, e2_);
    putPoint(out, e3_);
    out.insert(out.end(), {radius_, u0_, u1_, v0_, v1_, full_ ? 1.0 : 0.0});
}

// Same pattern as the other loaders: exact count, local object, check, then assignment.
void TavrelSphere::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 18);
    TavrelSphere s;
    std::size_t at = 0;
    s.center_ = getPoint<qnvec::DVec3>(numbers, at);
    s.e1_ = getPoint<qnvec::DVec3>(numbers, at);
    s.e2_ = getPoint<qnvec::DVec3>(numbers, at);
    s.e3_ = getPoint<qnvec::DVec3>(numbers, at);
    s.radius_ = numbers[at++];
    s.u0_ = numbers[at++];
    s.u1_ = numbers[at++];
    s.v0_ = numbers[at++];
    s.v1_ = numbers[at++];
    s.full_ = numbers[at] != 0.0;
    s.check();
    center_ = s.center_;
    e1_ = s.e1_;
    e2_ = s.e2_;
    e3_ = s.e3_;
    radius_ = s.radius_;
    u0_ = s.u0_;
    u1_ = s.u1_;
    v0_ = s.v0_;
    v1_ = s.v1_;
    full_ = s.full_;
}

// ---- TavrelHelix

TavrelHelix::TavrelHelix() = default;

TavrelHelix::TavrelHelix(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2,
                         const qnvec::DVec3& axis, double radius, double pitch, double t0, double t1)
    : center_(center), e1_(e1), e2_(e2), axis_(axis), radius_(radius), pitch_(pitch), t0_(t0), t1_(t1) {
    check();
}

// This constructor calls check directly and not setNumbers, so radius and pitch are tested for
// finiteness here. A negative pitch is valid and makes the curve advance against the axis.
void TavrelHelix::check() const {
    if (!(radius_ > 0.0) || !std::isfinite(radius_) || pitch_ == 0.0 || !std::isfinite(pitch_) || !(t0_ <= t1_) ||
        !orthonormal(e1_, e2_, axis_))
        badRecord("A helix needs a positive radius, a nonzero pitch, orthonormal axes and t0 <= t1");
}

// One point per quarter turn, so [0, 4 pi] gives 8. The limits are applied while the value is
// still a double, so a very long helix cannot overflow the conversion to int.
int TavrelHelix::getResPoints(int) const {
    const double quarters = std::ceil((t1_ - t0_) / c_halfPi);
    return static_cast<int>(std::clamp(quarters, 2.0, 4096.0));
}

void TavrelHelix::evaluate(double t, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* d1, qnvec::DVec3* d2,
                           qnvec::DVec3* d3) const {
    const double c = std::cos(t) * radius_;
    const double s = std::sin(t) * radius_;
    // The pitch is the advance along the axis per turn, so one radian advances by pitch / 2 pi.
    // This part is linear in t and therefore drops out of the second and third derivatives.
    const double rise = pitch_ / c_twoPi;
    if (p)
        *p = center_ + e1_ * c + e2_ * s + axis_ * (rise * t);
    if (d1 && nDeriv >= 1)
        *d1 = e2_ * c - e1_ * s + axis_ * rise;
    if (d2 && nDeriv >= 2)
        *d2 = -(e1_ * c + e2_ * s);
    if (d3 && nDeriv >= 3)
        *d3 = e1_ * s - e2_ * c;
}

std::shared_ptr<qngeom::Box> TavrelHelix::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double a, b;
    if (!parInterval(*this, parBox, a, b))
        return std::make_shared<qngeom::Box>();
    const double rise = pitch_ / c_twoPi;
    Array<double, 2> lo(3, 1), hi(3, 1);
    for (int i = 0; i < 3; ++i) {
        double l, h;
        sinusoidRange(radius_ * e1_[i], radius_ * e2_[i], a, b, l, h);
        // The ranges of the circular and the axial part are found separately and added, so the box
        // contains the curve. If the axis is parallel to a coordinate axis, one of the two parts
        // is zero in every coordinate and the box is tight.
        lo(i, 0) = center_[i] + l + std::min(a * rise * axis_[i], b * rise * axis_[i]);
        hi(i, 0) = center_[i] + h + std::max(a * rise * axis_[i], b * rise * axis_[i]);
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

// The pitch is a length and scales with the radius, while the angles stay the same. A reflection
// leaves a frame of opposite handedness, which orthonormal accepts, so mirrored helices need no
// extra flag.
void TavrelHelix::transform(const qngeom::Transform& t) {
    const double s = similarityFactor(t, 3);
    t.transformPoint(center_);
    mapFrame(t, s, e1_, e2_, axis_);
    radius_ *= s;
    pitch_ *= s;
    resetCaches();
}

void TavrelHelix::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, center_);
    putPoint(out, e1_);
    putPoint(out, e2_);
    putPoint(out, axis_);
    out.insert(out.end(), {radius_, pitch_, t0_, t1_});
}

// Takes 12 frame numbers, then radius, pitch, t0 and t1, in the order of definingNumbers.
void TavrelHelix::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 16);
    TavrelHelix h;
    std::size_t at = 0;
    h.center_ = getPoint<qnvec::DVec3>(numbers, at);
    h.e1_ = getPoint<qnvec::DVec3>(numbers, at);
    h.e2_ = getPoint<qnvec::DVec3>(numbers, at);
    h.axis_ = getPoint<qnvec::DVec3>(numbers, at);
    h.radius_ = numbers[at++];
    h.pitch_ = numbers[at++];
    h.t0_ = numbers[at++];
    h.t1_ = numbers[at];
    h.check();
    center_ = h.center_;
    e1_ = h.e1_;
    e2_ = h.e2_;
    axis_ = h.axis_;
    radius_ = h.radius_;
    pitch_ = h.pitch_;
    t0_ = h.t0_;
    t1_ = h.t1_;
}

// ---- TavrelPolarPlane

TavrelPolarPlane::TavrelPolarPlane() = default;

// Unlike most frames here, e1 and e2 may have any common length k. The parameter v is then the
// distance from the center divided by k.
TavrelPolarPlane::TavrelPolarPlane(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2,
                                   double u0, double u1, double v0, double v1) {
    qnvec::Vector<double> numbers;
    putPoint(numbers, center);
    putPoint(numbers, e1);
    putPoint(numbers, e2);
    const bool full = u0 == 0.0 && u1 == c_twoPi;
    numbers.insert(numbers.end(), {u0, u1, v0, v1, full ? 1.0 : 0.0});
    setNumbers(numbers);
}

double TavrelPolarPlane::getPeriod(int dir) const {
    return isPeriodic(dir) ? c_twoPi : std::numeric_limits<double>::infinity();
}

// radial has the length of e1_, so v is not multiplied by a radius. At v = 0 the u derivative
// vanishes, as the whole u range falls on the center.
void TavrelPolarPlane::evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                                qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const {
    const double cu = std::cos(u), sn = std::sin(u);
    const qnvec::DVec3 radial = e1_ * cu + e2_ * sn;
    const qnvec::DVec3 tangent = e2_ * cu - e1_ * sn;
    const DVec3Six d = {center_ + radial * v, tangent * v, radial, radial * -v, tangent, {}};
    putSurfDerivs(nDeriv, d, p, su, sv, suu, suv, svv);
}

bool TavrelPolarPlane::nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi,
                               qnvec::DVec2& uv, double& dist) const {
    // Coordinates in the frame of length k: the radius parameter is the distance over k.
    const double k2 = e1_.norm2();
    const qnvec::DVec3 q = pt - center_;
    // x and y are distances multiplied by k, so dividing by k2 gives distance over k, which is v.
    // With k = 2 and a point 6 away in the plane, x = 12, k2 = 4 and v = 3. The cross product has
    // length k2, so z is a true distance.
    const double x = q * e1_, y = q * e2_, z = q * qnvec::cross(e1_, e2_) / k2;
    const double v = std::hypot(x, y) / k2;
    if (!std::isfinite(v) || !std::isfinite(z))
        return false;
    // At the center every angle gives the same point.
    double u = v > c_axisFraction * std::max(v1_, 1.0) ? std::atan2(y, x) : lo.x;
    // At the center u was set to the lower bound, so the angle test does not reject it for a
    // meaningless angle.
    if (!angleWithin(u, lo.x, hi.x, full_) || !(v >= lo.y && v <= hi.y))
        return false;
    uv = qnvec::DVec2(u, v);
    // The foot is the perpendicular projection and within the bounds, so only the height above the
    // plane remains.
    dist = std::fabs(z);
    return true;
}

void TavrelPolarPlane::surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const {
    projectClosedForm(*this, full_, d, uv, dist, std::bind_front(&TavrelPolarPlane::nearest, this));
}

std::shared_ptr<qngeom::Box> TavrelPolarPlane::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double u0, u1;
    if (!parInterval(*this, parBox, u0, u1))
        return std::make_shared<qngeom::Box>();
    const double v0 = parBox.getMinCoord(1), v1 = parBox.getMaxCoord(1);
    Array<double, 2> lo(3, 1), hi(3, 1);
    for (int i = 0; i < 3; ++i) {
        double gLo, gHi, l, h;
        sinusoidRange(e1_[i], e2_[i], u0, u1, gLo, gHi);
        // Relative to the center a coordinate is v times g, with g the coordinate on the circle; A
        // = 0 and B = 1 reduce the bilinear form to that.
        bilinearRange(0.0, 1.0, v0, v1, gLo, gHi, l, h);
        lo(i, 0) = center_[i] + l;
        hi(i, 0) = center_[i] + h;
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

void TavrelPolarPlane::transform(const qngeom::Transform& t) {
    // Called only to refuse transforms that are not similarities; its value is not needed. The
    // scale stays in the lengths of e1_ and e2_, so the radius bounds v0_ and v1_ keep their
    // values.
    similarityFactor(t, 3);
    t.transformPoint(center_);
    t.transformVector(e1_);
    t.transformVector(e2_);
    resetCaches();
}

void TavrelPolarPlane::check() const {
    const qnvec::DVec3 normal = qnvec::cross(e1_, e2_);
    // The normal has length |e1| |e2| and is brought to the length of e1_, so that scaledFrame can
    // judge it as a third axis. For axes of length 2 it has length 4 and is divided by 2. Parallel
    // axes give a division of zero by zero, and the NaN fails the test.
    if (!(scaledFrame(e1_, e2_, normal / std::sqrt(normal.norm2() / e1_.norm2())) > 0.0) || !(u0_ <= u1_) ||
        !(v0_ <= v1_) || v0_ < 0.0)
        badRecord("A polar plane needs orthogonal axes of one length, ordered bounds and radii >= 0");
    if (full_ && (u0_ != 0.0 || u1_ != c_twoPi))
        badRecord("A full polar plane runs over angles [0, 2 pi]");
}

// Order: center, e1, e2, u bounds, v bounds, full flag, in all 9 + 5 = 14 numbers.
void TavrelPolarPlane::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, center_);
    putPoint(out, e1_);
    putPoint(out, e2_);
    out.insert(out.end(), {u0_, u1_, v0_, v1_, full_ ? 1.0 : 0.0});
}

void TavrelPolarPlane::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 14);
    TavrelPolarPlane q;
    std::size_t at = 0;
    q.center_ = getPoint<qnvec::DVec3>(numbers, at);
    q.e1_ = getPoint<qnvec::DVec3>(numbers, at);
    q.e2_ = getPoint<qnvec::DVec3>(numbers, at);
    q.u0_ = numbers[at++];
    q.u1_ = numbers[at++];
    q.v0_ = numbers[at++];
    q.v1_ = numbers[at++];
    q.full_ = numbers[at] != 0.0;
    q.check();
    center_ = q.center_;
    e1_ = q.e1_;
    e2_ = q.e2_;
    u0_ = q.u0_;
    u1_ = q.u1_;
    v0_ = q.v0_;
    v1_ = q.v1_;
    full_ = q.full_;
}

// ---- TavrelCone

TavrelCone::TavrelCone() = default;

// The three axes share a common length, which scales the distance parameter v; full is again
// decided by the exact u bounds.
TavrelCone::TavrelCone(const qnvec::DVec3& apex, const qnvec::DVec3& e1, const qnvec::DVec3& e2,
                       const qnvec::DVec3& axis, double halfAngle, double u0, double u1, double v0, double v1) {
    qnvec::Vector<double> numbers;
    putPoint(numbers, apex);
    putPoint(numbers, e1);
    putPoint(numbers, e2);
    putPoint(numbers, axis);
    const bool full = u0 == 0.0 && u1 == c_twoPi;
    numbers.insert(numbers.end(), {halfAngle, u0, u1, v0, v1, full ? 1.0 : 0.0});
    setNumbers(numbers);
}

double TavrelCone::getPeriod(int dir) const {
    return isPeriodic(dir) ? c_twoPi : std::numeric_limits<double>::infinity();
}

// generator is the direction from the apex at angle u, of the same length as the axes. The u
// derivatives carry the factor v and vanish at the apex.
void TavrelCone::evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                          qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const {
    const double cu = std::cos(u), sn = std::sin(u);
    const double sa = std::sin(halfAngle_), ca = std::cos(halfAngle_);
    const qnvec::DVec3 radial = e1_ * cu + e2_ * sn;
    const qnvec::DVec3 tangent = e2_ * cu - e1_ * sn;
    const qnvec::DVec3 generator = radial * sa + axis_ * ca;
    const DVec3Six d = {apex_ + generator * v, tangent * (v * sa), generator, radial * (-v * sa), tangent * sa, {}};
    putSurfDerivs(nDeriv, d, p, su, sv, suu, suv, svv);
}

bool TavrelCone::nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec2& uv,
                         double& dist) const {
    // Distances from the apex and the axis in the frame of length k; the distance parameter
    // is the distance along the generator over k.
    const double k = std::sqrt(e1_.norm2());
    const qnvec::DVec3 q = pt - apex_;
    const double x = q * e1_ / k, y = q * e2_ / k, z = q * axis_ / k;
    const double rho = std::hypot(x, y);
    // Only non-finite input is refused here. Points on the axis are handled below, unlike on the
    // cylinder and the sphere.
    if (!std::isfinite(rho) || !std::isfinite(z))
        return false;
    // Every parallel circle is nearest at the point's own angle, so the answer lies on that
    // generator; on the axis every angle gives the same distance.
    double u = rho > c_axisFraction * k * std::max(v1_, 1.0) ? std::atan2(y, x) : lo.x;
    const double sa = std::sin(halfAngle_), ca = std::cos(halfAngle_);
    // Length of the projection onto the generator. A negative value means that the nearest point
    // is the apex, so it is cut to 0.
    const double along = std::max(0.0, rho * sa + z * ca);
    const double v = along / k;
    if (!angleWithin(u, lo.x, hi.x, full_) || !(v >= lo.y && v <= hi.y))
        return false;
    uv = qnvec::DVec2(u, v);
    // With a half angle of pi/4, a point on the axis at z = 2 has along = 1.414 and distance
    // 1.414. At z = -2 along is cut to 0, and the distance is the full 2 to the apex.
    dist = along > 0.0 ? std::fabs(rho * ca - z * sa) : std::hypot(rho, z);
    return true;
}

void TavrelCone::surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const {
    projectClosedForm(*this, full_, d, uv, dist, std::bind_front(&TavrelCone::nearest, this));
}

std::shared_ptr<qngeom::Box> TavrelCone::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double u0, u1;
    if (!parInterval(*this, parBox, u0, u1))
        return std::make_shared<qngeom::Box>();
    const double v0 = parBox.getMinCoord(1), v1 = parBox.getMaxCoord(1);
    const double sa = std::sin(halfAngle_), ca = std::cos(halfAngle_);
    // v (sin a g(u) + cos a axis): bilinear in v and the circle's coordinate g.
    Array<double, 2> lo(3, 1), hi(3, 1);
    for (int i = 0; i < 3; ++i) {
        double gLo, gHi, l, h;
        sinusoidRange(e1_[i], e2_[i], u0, u1, gLo, gHi);
        // The fixed part of the coordinate, cos a times the axis, goes in as A and the factor sin
        // a of the circle as B.
        bilinearRange(ca * axis_[i], sa, v0, v1, gLo, gHi, l, h);
        lo(i, 0) = apex_[i] + l;
        hi(i, 0) = apex_[i] + h;
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

void TavrelCone::transform(const qngeom::Transform& t) {
    // The factor itself is not used: the frame keeps the scale, so the half angle and the distance
    // bounds v0_ and v1_ remain valid.
    similarityFactor(t, 3);
    t.transformPoint(apex_);
    t.transformVector(e1_);
    t.transformVector(e2_);
    t.transformVector(axis_);
    resetCaches();
}

// The half angle is strictly between 0 and pi/2, since at the ends the cone would shrink to a line
// or flatten to a plane. Distances below 0 would reach the opposite nappe, which nearest does not
// consider.
void TavrelCone::check() const {
    if (!(scaledFrame(e1_, e2_, axis_) > 0.0) || !(halfAngle_ > 0.0) || !(halfAngle_ < c_halfPi) ||
        !(u0_ <= u1_) || !(v0_ <= v1_) || v0_ < 0.0)
        badRecord("A cone needs orthogonal axes of one length, a half angle within (0, pi/2), ordered bounds and "
                  "distances >= 0");
    if (full_ && (u0_ != 0.0 || u1_ != c_twoPi))
        badRecord("A full cone runs over angles [0, 2 pi]");
}

// Order: apex, e1, e2, axis, half angle, u bounds, v bounds, full flag, in all 12 + 6 = 18
// numbers.
void TavrelCone::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, apex_);
    putPoint(out, e1_);
    putPoint(out, e2_);
    putPoint(out, axis_);
    out.insert(out.end(), {halfAngle_, u0_, u1_, v0_, v1_, full_ ? 1.0 : 0.0});
}

// Reads in that order and assigns only after check has passed on the local cone.
void TavrelCone::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 18);
    TavrelCone c;
    std::size_t at = 0;
    c.apex_ = getPoint<qnvec::DVec3>(numbers, at);
    c.e1_ = getPoint<qnvec::DVec3>(numbers, at);
    c.e2_ = getPoint<qnvec::DVec3>(numbers, at);
    c.axis_ = getPoint<qnvec::DVec3>(numbers, at);
    c.halfAngle_ = numbers[at++];
    c.u0_ = numbers[at++];
    c.u1_ = numbers[at++];
    c.v0_ = numbers[at++];
    c.v1_ = numbers[at++];
    c.full_ = numbers[at] != 0.0;
    c.check();
    apex_ = c.apex_;
    e1_ = c.e1_;
    e2_ = c.e2_;
    axis_ = c.axis_;
    halfAngle_ = c.halfAngle_;
    u0_ = c.u0_;
    u1_ = c.u1_;
    v0_ = c.v0_;
    v1_ = c.v1_;
    full_ = c.full_;
}

// ---- TavrelTorus

TavrelTorus::TavrelTorus() = default;

// Both directions are angles and are judged apart, so a torus can be full around the axis and
// partial around the tube, or the other way round.
TavrelTorus::TavrelTorus(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2,
                         const qnvec::DVec3& axis, double majorRadius, double minorRadius, double u0, double u1,
                         double v0, double v1) {
    qnvec::Vector<double> numbers;
    putPoint(numbers, center);
    putPoint(numbers, e1);
    putPoint(numbers, e2);
    putPoint(numbers, axis);
    const bool fullU = u0 == 0.0 && u1 == c_twoPi;
    const bool fullV = v0 == 0.0 && v1 == c_twoPi;
    numbers.insert(numbers.end(), {majorRadius, minorRadius, u0, u1, v0, v1, fullU ? 1.0 : 0.0, fullV ? 1.0 : 0.0});
    setNumbers(numbers);
}

double TavrelTorus::getPeriod(int dir) const {
    return isPeriodic(dir) ? c_twoPi : std::numeric_limits<double>::infinity();
}

void TavrelTorus::evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                           qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const {
    const double cu = std::cos(u), sn = std::sin(u), cv = std::cos(v), svn = std::sin(v);
    const qnvec::DVec3 radial = e1_ * cu + e2_ * sn;
    const qnvec::DVec3 tangent = e2_ * cu - e1_ * sn;
    // Distance of the surface point from the axis. major_ > minor_ keeps it positive, so the u
    // derivative never vanishes.
    const double w = major_ + minor_ * cv;
    const DVec3Six d = {center_ + radial * w + axis_ * (minor_ * svn),
                        tangent * w,
                        (axis_ * cv - radial * svn) * minor_,
                        radial * -w,
                        tangent * (-minor_ * svn),
                        -(radial * cv + axis_ * svn) * minor_};
    putSurfDerivs(nDeriv, d, p, su, sv, suu, suv, svv);
}

bool TavrelTorus::nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec2& uv,
                          double& dist) const {
    const qnvec::DVec3 q = pt - center_;
    const double x = q * e1_, y = q * e2_, z = q * axis_;
    const double rho = std::hypot(x, y);
    // Distance from the circle at the middle of the tube. With radii 5 and 1, rho = 8 and z = 4,
    // this is hypot(3, 4) = 5 and the distance to the surface 4.
    const double tube = std::hypot(rho - major_, z);
    // On the axis u is undefined and on the middle circle v is, so both neighborhoods go to the
    // fallback.
    if (!(rho > c_axisFraction * major_) || !(tube > c_axisFraction * minor_) || !std::isfinite(rho) ||
        !std::isfinite(tube))
        return false;
    double u = std::atan2(y, x);
    double v = std::atan2(z, rho - major_);
    // Each angle is moved by turns on its own, by the rule of its own full flag.
    if (!angleWithin(u, lo.x, hi.x, fullU_) || !angleWithin(v, lo.y, hi.y, fullV_))
        return false;
    uv = qnvec::DVec2(u, v);
    dist = std::fabs(tube - minor_);
    return true;
}

void TavrelTorus::surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const {
    // Unbounded jobs use the closed form only if both directions are full; one open direction
    // already gives the surface an edge.
    projectClosedForm(*this, fullU_ && fullV_, d, uv, dist, std::bind_front(&TavrelTorus::nearest, this));
}

std::shared_ptr<qngeom::Box> TavrelTorus::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double u0, u1;
    if (!parInterval(*this, parBox, u0, u1))
        return std::make_shared<qngeom::Box>();
    const double v0 = parBox.getMinCoord(1), v1 = parBox.getMaxCoord(1);
    // With R + r cos v > 0 the extreme over u for every v is at the extreme g of the circle
    // about the axis; what remains is R g plus a sinusoid in v.
    Array<double, 2> lo(3, 1), hi(3, 1);
    for (int i = 0; i < 3; ++i) {
        double gLo, gHi, l, h, dummy;
        sinusoidRange(e1_[i], e2_[i], u0, u1, gLo, gHi);
        // The radius is folded into both coefficients. Since major_ * g is largest at the same u,
        // its extreme can be added afterwards without loosening the range.
        sinusoidRange(minor_ * gHi, minor_ * axis_[i], v0, v1, dummy, h);
        sinusoidRange(minor_ * gLo, minor_ * axis_[i], v0, v1, l, dummy);
        lo(i, 0) = center_[i] + major_ * gLo + l;
        hi(i, 0) = center_[i] + major_ * gHi + h;
    }
    return std::make_shared<qngeom::Box>(lo, hi);
}

// Both radii take the factor s, while the frame returns to unit length in mapFrame.
void TavrelTorus::transform(const qngeom::Transform& t) {
    const double s = similarityFactor(t, 3);
    t.transformPoint(center_);
    mapFrame(t, s, e1_, e2_, axis_);
    major_ *= s;
    minor_ *= s;
    resetCaches();
}

// Testing major_ for finiteness covers minor_ as well, which is smaller. A radius of the tube
// equal to or above major_ would make the surface meet itself and break the positive distance that
// the box relies on.
void TavrelTorus::check() const {
    if (!orthonormal(e1_, e2_, axis_) || !(minor_ > 0.0) || !(major_ > minor_) || !std::isfinite(major_) ||
        !(u0_ <= u1_) || !(v0_ <= v1_))
        badRecord("A torus needs orthonormal axes, radii R > r > 0 and ordered bounds");
    if ((fullU_ && (u0_ != 0.0 || u1_ != c_twoPi)) || (fullV_ && (v0_ != 0.0 || v1_ != c_twoPi)))
        badRecord("A full torus direction runs over angles [0, 2 pi]");
}

// Order: center, e1, e2, axis, both radii, u bounds, v bounds, the two full flags, in all 12 + 8 =
// 20 numbers.
void TavrelTorus::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    putPoint(out, center_);
    putPoint(out, e1_);
    putPoint(out, e2_);
    putPoint(out, axis_);
    out.insert(out.end(), {major_, minor_, u0_, u1_, v0_, v1_, fullU_ ? 1.0 : 0.0, fullV_ ? 1.0 : 0.0});
}

// The two flags are read last and tested together with the bounds by check, before any member of
// this torus is replaced.
void TavrelTorus::setNumbers(const qnvec::Vector<double>& numbers) {
    requireCount(numbers, 20);
    TavrelTorus c;
    std::size_t at = 0;
    c.center_ = getPoint<qnvec::DVec3>(numbers, at);
    c.e1_ = getPoint<qnvec::DVec3>(numbers, at);
    c.e2_ = getPoint<qnvec::DVec3>(numbers, at);
    c.axis_ = getPoint<qnvec::DVec3>(numbers, at);
    c.major_ = numbers[at++];
    c.minor_ = numbers[at++];
    c.u0_ = numbers[at++];
    c.u1_ = numbers[at++];
    c.v0_ = numbers[at++];
    c.v1_ = numbers[at++];
    c.fullU_ = numbers[at++] != 0.0;
    c.fullV_ = numbers[at] != 0.0;
    c.check();
    center_ = c.center_;
    e1_ = c.e1_;
    e2_ = c.e2_;
    axis_ = c.axis_;
    major_ = c.major_;
    minor_ = c.minor_;
    u0_ = c.u0_;
    u1_ = c.u1_;
    v0_ = c.v0_;
    v1_ = c.v1_;
    fullU_ = c.fullU_;
    fullV_ = c.fullV_;
}

} // namespace qntavrel
