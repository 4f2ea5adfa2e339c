// DEUtil: shared plane-geometry rules of the sketch code.
#include "deutil.h"

#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>

#include "desymboldata.h"

namespace {
constexpr double c_twoPi = 2 * std::numbers::pi;
}

double DEUtil::angleInPeriod(double x, double y, double s) {
    if (!std::isfinite(s)) return std::numeric_limits<double>::quiet_NaN();
    double a = std::atan2(y, x);
    if (std::fabs(a - s) < 1e-14) a = s;
    // A period start many turns away is reached in one jump; turn by turn it would not end.
    if (std::fabs(s - a) > 4 * c_twoPi) a += std::floor((s - a) / c_twoPi) * c_twoPi;
    if (s > a) {
        do {
            const double next = a + c_twoPi;
            if (next == a) break;
            a = next;
        } while (a < s);
    } else {
        while (a >= s + c_twoPi && a - c_twoPi != a) a -= c_twoPi;
    }
    return a;
}

void DEUtil::moveToCircleInterval(double a, double b, double& angle) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    auto dist = [&](double x) { return x < lo ? lo - x : (x > hi ? x - hi : 0.0); };
    double best = dist(angle);
    // An angle many turns away is brought near in jumps of whole turns; turn by turn it would
    // take as many steps as turns. One jump can leave the rounding error of its product, which
    // for a huge angle is itself many turns: each further jump shrinks it by the precision of a
    // double, until no jump gets nearer.
    while (best > 4 * c_twoPi) {
        const double c = angle + std::trunc(((angle < lo ? lo : hi) - angle) / c_twoPi) * c_twoPi;
        const double dc = dist(c);
        if (!(dc < best)) break;
        angle = c;
        best = dc;
    }
    for (double k : {-1.0, 1.0}) {
        for (;;) {
            const double c = angle + k * c_twoPi;
            const double dc = dist(c);
            if (!(dc < best)) break;
            angle = c;
            best = dc;
        }
    }
}

void DEUtil::computeStartEndCirclePars(double& start, double& end, bool counterClockwise) {
    end = std::fmod(end - start, c_twoPi) + start;
    // After fmod one turn suffices; the bound keeps huge angles, where a turn is below the
    // spacing of doubles, from looping.
    for (int i = 0; i < 2; ++i) {
        if (counterClockwise && start > end) end += c_twoPi;
        if (!counterClockwise && end > start) end -= c_twoPi;
    }
}

double DEUtil::calculateMidAngleAfterDisplacement(const DESymbolDataUtil::CircleArc& arc, double t) {
    return (arc.sa + arc.ea) / 2 + t * (arc.ea - arc.sa);
}

bool DEUtil::isAxisAligned(double angle) {
    const double q = std::numbers::pi / 2;
    return std::fabs(std::floor(angle / q + 0.5) * q - angle) < 1e-11;
}

bool DEUtil::almostParallel(const qnvec::DVec2& u, const qnvec::DVec2& v) {
    static const double c_sinOneDegree = std::sin(std::numbers::pi / 180);
    if (u.norm2() == 0 || v.norm2() == 0) return true;
    const qnvec::DVec2 a = u / u.norm();
    const qnvec::DVec2 b = v / v.norm();
    return std::fabs(a.x * b.y - a.y * b.x) < c_sinOneDegree;
}

bool DEUtil::linesAreParallel(const qnvec::DVec2& p1, const qnvec::DVec2& p2, const qnvec::DVec2& p3,
                              const qnvec::DVec2& p4, double tolerance) {
    qnvec::DVec2 u = p2 - p1;
    qnvec::DVec2 v = p4 - p3;
    u.normalize();
    v.normalize();
    return std::fabs(u.x * v.y - u.y * v.x) < tolerance;
}

bool DEUtil::lineIntersect(const qnvec::DVec2& p1, const qnvec::DVec2& p2, const qnvec::DVec2& p3,
                           const qnvec::DVec2& p4, qnvec::DVec2& result) {
    const double d = (p3.y - p4.y) * (p1.x - p2.x) - (p1.y - p2.y) * (p3.x - p4.x);
    if (d == 0) {
        result = qnvec::DVec2(0, 0);
        return false;
    }
    const double c12 = p1.x * p2.y - p1.y * p2.x;
    const double c34 = p3.x * p4.y - p3.y * p4.x;
    result.x = (c12 * (p3.x - p4.x) - c34 * (p1.x - p2.x)) / d;
    result.y = (c12 * (p3.y - p4.y) - c34 * (p1.y - p2.y)) / d;
    return true;
}

bool DEUtil::circularEdgeIntersectsLineSegment(qnvec::DVec2 c, double r, double s, double e, const qnvec::DVec2& p,
                                               const qnvec::DVec2& d) {
    const qnvec::DVec2 w = c - p;
    const double dd = d * d;
    const double t0 = (d * w) / dd;
    const double disc = (r * r - w * w) / dd + t0 * t0;
    if (disc < 0) return false;
    const double q = std::sqrt(disc);
    for (double t : {t0 + q, t0 - q}) {
        if (t >= 0 && t <= 1) {
            const qnvec::DVec2 x = d * t - w;
            if (angleInPeriod(x.x, x.y, s) <= e) return true;
        }
    }
    return false;
}

bool DEUtil::circularEdgeIntersectsCircularEdge(qnvec::DVec2 c1, double r1, double s1, double e1,
                                                const qnvec::DVec2&, const qnvec::DVec2&, qnvec::DVec2 c2,
                                                double r2, double s2, double e2, const qnvec::DVec2&,
                                                const qnvec::DVec2&) {
    const qnvec::DVec2 delta = c2 - c1;
    const double d = delta.norm();
    if (d < 1e-10 * (r1 + r2) || d > r1 + r2) return false;
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const double h = std::sqrt(r1 * r1 - a * a);
    const qnvec::DVec2 u = delta / d;
    const qnvec::DVec2 m = c1 + u * a;
    const qnvec::DVec2 n(u.y, -u.x);
    for (const qnvec::DVec2& pt : {m + n * h, m - n * h}) {
        const qnvec::DVec2 v1 = pt - c1;
        const qnvec::DVec2 v2 = pt - c2;
        if (angleInPeriod(v1.x, v1.y, s1) <= e1 && angleInPeriod(v2.x, v2.y, s2) <= e2) return true;
    }
    return false;
}

std::string DEUtil::formatDimensionValue(double value) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(5);
    os << value;
    return os.str();
}
