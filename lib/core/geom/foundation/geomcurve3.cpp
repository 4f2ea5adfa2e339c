// GeomCurve3: sampling, closedness, circle recognition, planes of curve pieces and the spline
// that keeps the parametrization.
#include "geomcurve3.h"

#include <cmath>

#include "curvealgo.h"
#include "geomcurveutil.h"
#include "itavrelgeomutil.h"
#include "newtproject.h"
#include "tavrelcurve3.h"

// The sample parameters are thrown away, since getSpannedDimension needs only the points.
void GeomCurve3::getCoordForSpannedDim(Array<double, 2>& coords) const {
    Array<double, 2> pars;
    getSampleCoord(coords, pars);
}

// The unnamed flag is ignored, so coarse and fine searches get the same functor. projectImpl
// builds it for the first point and moves it to the others with setPoint.
std::shared_ptr<NewtCurve3Project> GeomCurve3::getPointProjectFunctor(const qnvec::DVec3& pt, double tol, bool) const {
    return std::make_shared<NewtCurve3Project>(*this, pt, tol);
}

bool GeomCurve3::isClosed(double tol) const { return curvealgo::isClosed<qnvec::DVec3>(*this, tol); }

void GeomCurve3::getSampleCoord(Array<double, 2>& coords, Array<double, 2>& pars) const {
    curvealgo::sampleCoord<qnvec::DVec3>(*this, coords, pars);
}

int GeomCurve3::getSpannedDimension(double tol) const {
    Array<double, 2> coords;
    getCoordForSpannedDim(coords);
    return getSpannedDimensionFromPoints(coords, tol);
}

// This is the squared straight chord, not arc length, so compare it with a squared tolerance.
double GeomCurve3::curveEuclideanDistSquare(double t1, double t2) const {
    qnvec::DVec3 a, b;
    curveEval0(t1, a);
    curveEval0(t2, b);
    return (a - b).norm2();
}

std::shared_ptr<GeomCurve3> GeomCurve3::approxSplineCurveKeep(double a, double b, int n, double tol) const {
    return curvealgo::approxSplineKeep<qnvec::DVec3>(
        *this, a, b, n, tol, "geomcurve3", 458, [](const qnvec::Vector<double>& knots, const qnvec::Vector<double>& ctrl) {
            std::shared_ptr<GeomCurve3> out;
            tavrelGeomUtil().createBSplineCurve3(out, 3, static_cast<int>(knots.size()), knots.data(), ctrl.data(),
                                                 false);
            return out;
        });
}

std::shared_ptr<CircularEdgeData> GeomCurve3::getCircularData(double tol) const {
    // isCircularPoints does not test that its points share a plane, so curves that do not span
    // exactly two dimensions are turned away first.
    if (getSpannedDimension(tol) != 2)
        return nullptr;
    Array<double, 2> coords, pars;
    getSampleCoord(coords, pars);
    qnvec::Vector<qnvec::DVec3> pts(4);
    // Points lie in columns, and the sampling must deliver at least four. Four points make two
    // overlapping triples and so two centres to compare.
    for (int k = 0; k < 4; ++k)
        pts[k] = qnvec::DVec3(coords(0, k), coords(1, k), coords(2, k));
    return isCircularPoints(pts, tol);
}

// The normal comes from the chords start-middle and start-end. It is not scaled to unit length,
// and n keeps its old value when false is returned.
bool GeomCurve3::getNormal(qnvec::DVec3& n, double a, double b, double tol) const {
    qnvec::DVec3 A, M, B;
    curveEval0(a, A);
    curveEval0((a + b) / 2.0, M);
    curveEval0(b, B);
    const qnvec::DVec3 w = B - A;
    qnvec::DVec3 u = M - A;
    qnvec::DVec3 c = qnvec::cross(u, w);
    // The squared cross product is |u|^2 |w|^2 sin^2 of the angle, so for nonzero chords this asks
    // whether the sine is below tol, whatever the curve's size.
    if (c.norm2() < tol * tol * u.norm2() * w.norm2()) {
        // An S-shaped piece can cross its own chord at the middle, so a point off the middle gets
        // a second try: a = 0, b = 1 gives 0.49 * 0.5 = 0.245.
        curveEval0(0.51 * a + 0.49 * (a + b) / 2.0, M);
        u = M - A;
        c = qnvec::cross(u, w);
        if (c.norm2() < tol * tol * u.norm2() * w.norm2())
            return false;
    }
    n = c;
    return true;
}

std::shared_ptr<CircularEdgeData> GeomCurve3::isCircularPoints(const qnvec::Vector<qnvec::DVec3>& pts, double tol) {
    const std::size_t N = pts.size();
    if (N < 3)
        return nullptr;
    qnvec::Vector<qnvec::DVec3> centers(N - 2);
    for (std::size_t i = 0; i + 2 < N; ++i) {
        getCircleCenter(pts[i], pts[i + 1], pts[i + 2], centers[i]);
        if (!std::isfinite(centers[i].x) || !std::isfinite(centers[i].y) || !std::isfinite(centers[i].z))
            return nullptr;
    }
    // The tolerance grows with the largest distance of a point from the origin, not with the
    // radius: at distance 100 and tol 1e-6, neighbouring centres may differ by 1e-4. Three points
    // give a single centre and skip the comparison.
    double s = 0.0;
    for (const auto& p : pts)
        s = std::max(s, p.norm2());
    for (std::size_t i = 0; i + 3 < N; ++i)
        if ((centers[i] - centers[i + 1]).norm2() > tol * tol * s)
            return nullptr;
    qnvec::DVec3 center;
    for (const auto& c : centers)
        center += c;
    center /= static_cast<double>(centers.size());
    double radius = 0.0;
    for (const auto& p : pts)
        radius += (p - center).norm();
    radius /= static_cast<double>(N);
    return std::make_shared<CircularEdgeData>(center, radius);
}

bool GeomCurve3::getCircle(const qnvec::Vector<qnvec::DVec3>& pts, qnvec::DVec3& center, qnvec::DVec3& normal,
                           double tol) {
    if (pts.size() != 3)
        return false;
    getCircleCenter(pts[0], pts[1], pts[2], center);
    // Collinear points have no finite centre, and no circle.
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
        return false;
    const qnvec::DVec3 u = pts[0] - center;
    // A point opposite pts[0] makes w parallel to u and gives no normal, so the other one is
    // tried. For (1,0,0), (0,1,0), (-1,0,0), k = 2 fails and k = 1 yields (0,0,1).
    for (int k = 2; k >= 1; --k) {
        const qnvec::DVec3 w = pts[k] - pts[0];
        const qnvec::DVec3 n = qnvec::cross(u, w);
        if (!(n.norm2() < tol * u.norm2() * w.norm2())) {
            normal = n / n.norm();
            return true;
        }
    }
    return false;
}

void GeomCurve3::getCircleCenter(const qnvec::DVec3& a, const qnvec::DVec3& b, const qnvec::DVec3& c,
                                 qnvec::DVec3& center) {
    const double o = (a - b).norm2();
    const double r = (b - c).norm2();
    const double m = (a - c).norm2();
    // The centre is a weighted mean of the corners, and den is the sum of the weights. For (0,0),
    // (2,0), (0,2): o = 4, r = 8, m = 4, weights 0, 32, 32, den 64, centre (1,1). Exactly
    // collinear points make den 0, which callers catch with isfinite.
    const double den = 2.0 * (o * r + m * r + o * m) - (m * m + r * r + o * o);
    center = (a * ((o + m - r) * r) + b * ((o + r - m) * m) + c * ((m + r - o) * o)) / den;
}

void GeomCurve3::curveProjectImpl(const ProjectionData<GeomCurve3>& d, double* t, double* dist) const {
    // projectMany and chainProject come back here through runImpl. The last two arguments label
    // the exception thrown when a point gets no result.
    geomcurveutil::projectImpl(*this, d, t, dist, "geomcurveutil", 184);
}

std::shared_ptr<const ProjectionGrid> GeomCurve3::getGrid(bool fine) const { return geomcurveutil::makeGrid(*this, fine); }

// Points are appended without clearing grid. Coarse and fine grids usually share one step: 5
// points on [0, 1] become 13 on [-1, 2], both 0.25 apart.
void GeomCurve3::calculateGrid(ProjectionGrid& grid, bool fine) const { geomcurveutil::calculateGrid(*this, grid, fine); }

// With a finite maxDist, check t for NaN before using it, as far points are skipped. For n <= 0
// the outputs stay untouched.
void GeomCurve3::curveProjectMany(int n, const qnvec::DVec3* pts, double* t, double* dist, double tol, double maxDist,
                                  bool boundedOnly, bool fineGrid) const {
    geomcurveutil::projectMany(*this, n, pts, t, dist, tol, maxDist, boundedOnly, fineGrid);
}

void GeomCurve3::curveProject(const qnvec::DVec3& pt, double& t, double& dist, double tol, double maxDist, bool boundedOnly,
                              bool fineGrid) const {
    curveProjectMany(1, &pt, &t, &dist, tol, maxDist, boundedOnly, fineGrid);
}

void GeomCurve3::curveChainProject(int n, const qnvec::DVec3* pts, double* t, double* dist, double start, double tol,
                                   double maxDist, int direction) const {
    geomcurveutil::chainProject(*this, n, pts, t, dist, start, tol, maxDist, direction);
}

bool GeomCurve3::pointOverlap(int n, const qnvec::DVec3* pts, double linTol, double tol, int maxMisses,
                              double& maxDistOut) const {
    // A curve has one parameter, so only m.x is read and du[0] filled. The lambda serves the
    // branch for straight curves that are not linearly parametrized.
    return geomcurveutil::pointOverlap(*this, n, pts, linTol, tol, maxMisses, maxDistOut,
                                       [this](const qnvec::DVec2& m, qnvec::DVec3& p, qnvec::DVec3* du) { curveEval1(m.x, p, du[0]); });
}

std::shared_ptr<GeomCurve3> GeomCurve3::approxArcLengthSplineCurve(double a, double b, int n, double tol, bool flag) const {
    std::shared_ptr<GeomCurve3> out;
    tavrelGeomUtil().approxArcLengthSplineCurve3(out, *this, a, b, n, tol, flag);
    return out;
}

std::shared_ptr<GeomCurve3> GeomCurve3::calcArcLengthApproxCurve(double a, double b, int n, double factor, double tol,
                                                           double& usedTol) const {
    // The lambda receives the final tolerance: tol 1, largest box side 0.5 and factor 0.01 give
    // 0.005, also stored in usedTol. A result that is no TavrelCurve3 throws.
    return geomcurveutil::calcArcLengthApprox<TavrelCurve3>(
        *this, a, b, factor, tol, usedTol, [&](double t) { return approxArcLengthSplineCurve(a, b, n, t, false); });
}
