// GeomCurve2: sampling, closedness, circle recognition with sense and the spline that keeps the
// parametrization.
#include "geomcurve2.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "curvealgo.h"
#include "geomcurveutil.h"
#include "itavrelgeomutil.h"
#include "newtproject.h"
#include "tavrelcurve2.h"

// Gives plane curves their sampling, closedness, projection and spline fitting by passing the
// curve itself to helpers written over the curve type, which call back into its evaluation
// methods. Projection of one point goes through the version for many, so both follow the same
// path. Circle recognition is put together here: it samples the curve, lets the space-curve test
// find the circle, and then reads the sense of travel from the samples in parameter order.
void GeomCurve2::getCoordForSpannedDim(Array<double, 2>& coords) const {
    Array<double, 2> pars;
    getSampleCoord(coords, pars);
}

std::shared_ptr<NewtCurve2Project> GeomCurve2::getPointProjectFunctor(const qnvec::DVec2& pt, double tol, bool) const {
    return std::make_shared<NewtCurve2Project>(*this, pt, tol);
}

bool GeomCurve2::isClosed(double tol) const { return curvealgo::isClosed<qnvec::DVec2>(*this, tol); }

void GeomCurve2::getSampleCoord(Array<double, 2>& coords, Array<double, 2>& pars) const {
    curvealgo::sampleCoord<qnvec::DVec2>(*this, coords, pars);
}

int GeomCurve2::getSpannedDimension(double tol) const {
    Array<double, 2> coords;
    // The points come through getCoordForSpannedDim, which here yields the four samples of
    // getSampleCoord.
    getCoordForSpannedDim(coords);
    return getSpannedDimensionFromPoints(coords, tol);
}

// Returns the square of the distance, so it must be compared with a squared tolerance.
double GeomCurve2::curveEuclideanDistSquare(double t1, double t2) const {
    qnvec::DVec2 a, b;
    curveEval0(t1, a);
    curveEval0(t2, b);
    return (a - b).norm2();
}

std::shared_ptr<GeomCurve2> GeomCurve2::approxSplineCurveKeep(double a, double b, int n, double tol) const {
    // The string and number are the position reported if the fit reaches its limit of nodes before
    // the end of the range. The ends a and b may come in either order.
    return curvealgo::approxSplineKeep<qnvec::DVec2>(
        *this, a, b, n, tol, "geomcurve2", 450, [](const qnvec::Vector<double>& knots, const qnvec::Vector<double>& ctrl) {
            std::shared_ptr<GeomCurve2> out;
            tavrelGeomUtil().createBSplineCurve2(out, 3, static_cast<int>(knots.size()), knots.data(), ctrl.data(),
                                                 false);
            return out;
        });
}

std::shared_ptr<CircularEdgeData> GeomCurve2::getCircularData(qngeom::Direction& sense, double tol) const {
    // Samples that do not span a plane, as on a straight line, are turned away before the circle
    // test. On a null result sense is not written.
    if (getSpannedDimension(tol) != 2)
        return nullptr;
    Array<double, 2> coords, pars;
    getSampleCoord(coords, pars);
    // The circle test works on space points, so the samples are lifted to z = 0. Four columns are
    // expected from getSampleCoord.
    qnvec::Vector<qnvec::DVec3> pts(4);
    for (int k = 0; k < 4; ++k)
        pts[k] = qnvec::DVec3(coords(0, k), coords(1, k), 0.0);
    std::shared_ptr<CircularEdgeData> data = GeomCurve3::isCircularPoints(pts, tol);
    if (!data)
        return data;
    // The samples were drawn in random parameter order, so their sequence says nothing about the
    // sense until sorted. Sorting indices leaves coords and pars as they are.
    std::array<int, 4> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return pars(0, i) < pars(0, j); });
    auto at = [&](int k) { return qnvec::DVec2(coords(0, order[k]), coords(1, order[k])); };
    qnvec::DVec2 e = at(0) - at(1);
    qnvec::DVec2 g = at(2) - at(1);
    e.normalize();
    g.normalize();
    // The sign of the cross product of g and e tells the turn at the middle point. For (1, 0), (0,
    // 1), (-1, 0), before scaling, e = (1, -1) and g = (-1, -1) give 1 + 1 = 2, so a
    // counter-clockwise curve is Forward. Scaling to unit length does not change the sign.
    sense = e.y * g.x - e.x * g.y > 0.0 ? qngeom::Forward : qngeom::Reverse;
    return data;
}

void GeomCurve2::curveProjectImpl(const ProjectionData<GeomCurve2>& d, double* t, double* dist) const {
    geomcurveutil::projectImpl(*this, d, t, dist, "geomcurveutil", 184);
}

std::shared_ptr<const ProjectionGrid> GeomCurve2::getGrid(bool fine) const { return geomcurveutil::makeGrid(*this, fine); }

void GeomCurve2::calculateGrid(ProjectionGrid& grid, bool fine) const { geomcurveutil::calculateGrid(*this, grid, fine); }

void GeomCurve2::curveProjectMany(int n, const qnvec::DVec2* pts, double* t, double* dist, double tol, double maxDist,
                                  bool boundedOnly, bool fineGrid) const {
    geomcurveutil::projectMany(*this, n, pts, t, dist, tol, maxDist, boundedOnly, fineGrid);
}

void GeomCurve2::curveProject(const qnvec::DVec2& pt, double& t, double& dist, double tol, double maxDist, bool boundedOnly,
                              bool fineGrid) const {
    // The single point, parameter and distance serve as arrays of length one.
    curveProjectMany(1, &pt, &t, &dist, tol, maxDist, boundedOnly, fineGrid);
}

void GeomCurve2::curveChainProject(int n, const qnvec::DVec2* pts, double* t, double* dist, double start, double tol,
                                   double maxDist, int direction) const {
    geomcurveutil::chainProject(*this, n, pts, t, dist, start, tol, maxDist, direction);
}

bool GeomCurve2::pointOverlap(int n, const qnvec::DVec2* pts, double linTol, double tol, int maxMisses,
                              double& maxDistOut) const {
    // The callback receives its parameter as a plane point, but a curve has only one, so m.x is
    // used and just du[0] is written.
    return geomcurveutil::pointOverlap(*this, n, pts, linTol, tol, maxMisses, maxDistOut,
                                       [this](const qnvec::DVec2& m, qnvec::DVec2& p, qnvec::DVec2* du) { curveEval1(m.x, p, du[0]); });
}

std::shared_ptr<GeomCurve2> GeomCurve2::approxArcLengthSplineCurve(double a, double b, int n, double tol, bool flag) const {
    std::shared_ptr<GeomCurve2> out;
    tavrelGeomUtil().approxArcLengthSplineCurve2(out, *this, a, b, n, tol, flag);
    return out;
}

std::shared_ptr<GeomCurve2> GeomCurve2::calcArcLengthApproxCurve(double a, double b, int n, double factor, double tol,
                                                           double& usedTol) const {
    // The helper chooses the tolerance t of each fit it asks for, while a, b and n stay as given
    // by the caller.
    return geomcurveutil::calcArcLengthApprox<TavrelCurve2>(
        *this, a, b, factor, tol, usedTol, [&](double t) { return approxArcLengthSplineCurve(a, b, n, t, false); });
}
