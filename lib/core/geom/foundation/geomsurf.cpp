// GeomSurf: sampling, closedness per direction and the detection of degenerate parameter sides.
#include "geomsurf.h"

#include <algorithm>
#include <cmath>

#include "curvealgo.h"
#include "exception.h"
#include "geomcurveutil.h"
#include "geomutil.h"
#include "newtproject.h"

// Answers questions about a surface by evaluating it at chosen parameters: random samples for the
// flatness test, opposite sides for closedness, and three points per side to find sides that
// shrink to a point. The singularity queries differ in how they choose the parameter tolerance and
// then meet in singularEdgeAux. Projection, grids and overlap are handed to the shared templates
// in geomcurveutil, with this surface as the argument. Distances are compared as squares, so
// tolerances are squared too.
void GeomSurf::getCoordForSpannedDim(Array<double, 2>& coords) const {
    Array<double, 2> pars;
    getSampleCoord(coords, pars);
}

std::shared_ptr<NewtSurfProject> GeomSurf::getPointProjectFunctor(const qnvec::DVec3& pt, double tol, bool) const {
    return std::make_shared<NewtSurfProject>(*this, pt, tol);
}

bool GeomSurf::isClosed(int dir, double tol) const {
    if (dir < 0 || dir > 1)
        QN_THROW("Internal_geometry_error", "Direction", dir);
    // The order matters: an infinite direction has no end points to compare and is reported open
    // before periodicity is considered.
    if (isInfinite(dir))
        return false;
    if (isPeriodic(dir))
        return true;
    const int o = 1 - dir;
    // Closedness is judged from one pair of points, halfway along the other direction, or at 0
    // where that direction is infinite and has no middle.
    const double m = isInfinite(o) ? 0.0 : (getParMin(o) + getParMax(o)) / 2.0;
    qnvec::DVec2 a, b;
    a[dir] = getParMax(dir);
    b[dir] = getParMin(dir);
    a[o] = m;
    b[o] = m;
    qnvec::DVec3 A, B;
    surfEval0(a, A);
    surfEval0(b, B);
    // norm2 is the squared length, hence tol * tol. The comparison is strict, so a tol of 0 gives
    // false even for ends that coincide.
    return (A - B).norm2() < tol * tol;
}

void GeomSurf::getSampleCoord(Array<double, 2>& coords, Array<double, 2>& pars) const {
    // The sequence starts from the global seed without advancing it, so repeated calls sample the
    // same parameters until that seed changes.
    qngeom::GeomRandSequence rand(geomGetRandSeed());
    pars.resize(2, 4);
    coords.resize(3, 4);
    for (int i = 0; i < 2; ++i) {
        double lo, hi;
        // The range comes from samplingRange instead of the raw bounds, since both ends must be
        // finite for the interpolation below.
        curvealgo::samplingRange(*this, i, lo, hi);
        // Draws are scaled to 0.1 to 0.9 of the range, which keeps samples away from sides where
        // the surface may be degenerate. On 0 to 10, a draw of 0 gives 1 and a draw of 1 gives 9.
        // The four values of the first direction are drawn before those of the second.
        for (int k = 0; k < 4; ++k)
            pars(i, k) = (0.8 * rand.next() + 0.1) * (hi - lo) + lo;
    }
    for (int k = 0; k < 4; ++k) {
        qnvec::DVec3 p;
        surfEval0(qnvec::DVec2(pars(0, k), pars(1, k)), p);
        coords(0, k) = p.x;
        coords(1, k) = p.y;
        coords(2, k) = p.z;
    }
}

double GeomSurf::surfEuclideanDistSquare(const qnvec::DVec2& a, const qnvec::DVec2& b) const {
    qnvec::DVec3 A, B;
    surfEval0(a, A);
    surfEval0(b, B);
    return (A - B).norm2();
}

bool GeomSurf::isSingular(const qnvec::DVec2& uv, double gtol) const {
    qnvec::Vector<qngeom::SingularVertexType> types;
    // The distance from a side is measured in parameter space, so gtol is converted first; one
    // hundredth of that counts as lying on the side.
    const double tol = 0.01 * getParTol(gtol);
    singularEdgeAux(1, &uv, gtol, tol, tol, types);
    return types[0] != qngeom::NotSingular;
}

void GeomSurf::singularEdge(const qnvec::Vector<qnvec::DVec2>& pts, double gtol,
                            qnvec::Vector<qngeom::SingularVertexType>& types) const {
    const double tol = 0.01 * getParTol(gtol);
    singularEdgeAux(static_cast<int>(pts.size()), pts.data(), gtol, tol, tol, types);
}

// Takes the side tolerances relative to the spread of the given points instead of deriving them
// from gtol. Points with u from 2 to 6 and a relTol of 0.01 give 0.04 in u. gtol still decides
// whether a side has collapsed.
void GeomSurf::singularEdge(const qnvec::Vector<qnvec::DVec2>& pts, double gtol, double relTol,
                            qnvec::Vector<qngeom::SingularVertexType>& types) const {
    double ext[2] = {1.0, 1.0};
    if (!pts.empty()) {
        for (int i = 0; i < 2; ++i) {
            double lo = pts[0][i], hi = pts[0][i];
            for (const auto& p : pts) {
                lo = std::min(lo, p[i]);
                hi = std::max(hi, p[i]);
            }
            const double e = hi - lo;
            // A single point, or points on a line of constant parameter, have no spread; 1 then
            // makes relTol an absolute tolerance instead of 0.
            ext[i] = (e == 0.0 || !std::isfinite(e)) ? 1.0 : e;
        }
    }
    singularEdgeAux(static_cast<int>(pts.size()), pts.data(), gtol, relTol * ext[0], relTol * ext[1], types);
}

// Sides are numbered 0 for low v, 1 for high u, 2 for high v and 3 for low u. The number is cast
// straight to SingularVertexType, so the two numberings must stay in step.
void GeomSurf::singularEdgeAux(int n, const qnvec::DVec2* pts, double gtol, double tolU, double tolV,
                               qnvec::Vector<qngeom::SingularVertexType>& types) const {
    types.assign(static_cast<std::size_t>(std::max(n, 0)), qngeom::NotSingular);
    if (!isContinuous())
        return;
    // A periodic direction is taken as 0 to its period, so points are expected in that interval,
    // not in one shifted by whole periods.
    const double uLo = isPeriodic(0) ? 0.0 : getParMin(0);
    const double uHi = isPeriodic(0) ? getPeriod(0) : getParMax(0);
    const double vLo = isPeriodic(1) ? 0.0 : getParMin(1);
    const double vHi = isPeriodic(1) ? getPeriod(1) : getParMax(1);
    const double uMid = (uLo + uHi) / 2.0;
    const double vMid = (vLo + vHi) / 2.0;
    bool tested[4] = {false, false, false, false};
    bool singular[4] = {false, false, false, false};
    const double gtol2 = gtol * gtol;
    auto test = [&](int side) {
        // Each side costs three evaluations, so it is tested when the first point lands near it
        // and the answer is reused for the rest.
        if (tested[side])
            return singular[side];
        tested[side] = true;
        qnvec::DVec2 x, y, z;
        switch (side) {
        case 0:
            x = {uHi, vLo}, y = {uMid, vLo}, z = {uLo, vLo};
            break;
        case 2:
            x = {uLo, vHi}, y = {uMid, vHi}, z = {uHi, vHi};
            break;
        case 1:
            x = {uHi, vHi}, y = {uHi, vMid}, z = {uHi, vLo};
            break;
        default:
            x = {uLo, vLo}, y = {uLo, vMid}, z = {uLo, vHi};
            break;
        }
        qnvec::DVec3 X, Y, Z;
        surfEval0(x, X);
        surfEval0(y, Y);
        surfEval0(z, Z);
        // The middle must be compared as well as the ends. On a full circle of latitude the two
        // ends coincide but the middle lies opposite; at a pole all three images meet.
        singular[side] = (X - Y).norm2() < gtol2 && (Z - Y).norm2() < gtol2;
        return singular[side];
    };
    for (int k = 0; k < n; ++k) {
        const double u = pts[k].x;
        const double v = pts[k].y;
        int bt = -1;
        int lr = -1;
        // The sides of low and high v run along u, and testing them evaluates at both u bounds, so
        // u must be finite. The block for the other two sides needs the same of v.
        if (!isInfinite(0)) {
            if (v < vLo + tolV)
                bt = 0;
            else if (v > vHi - tolV)
                bt = 2;
        }
        if (!isInfinite(1)) {
            if (u > uHi - tolU)
                lr = 1;
            else if (u < uLo + tolU)
                lr = 3;
        }
        if (bt >= 0 && test(bt))
            types[k] = static_cast<qngeom::SingularVertexType>(bt);
        // At a corner the v side wins: the u side is consulted just when the first test left the
        // point unmarked.
        if (lr >= 0 && types[k] == qngeom::NotSingular && test(lr))
            types[k] = static_cast<qngeom::SingularVertexType>(lr);
    }
}

void GeomSurf::surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const {
    geomcurveutil::projectImpl(*this, d, uv, dist, "geomsurf", 220);
}

// Builds a new grid on each call and keeps no copy, so a caller with many projections should hold
// on to the result.
std::shared_ptr<const ProjectionGrid> GeomSurf::getGrid(bool fine) const {
    auto grid = std::make_shared<ProjectionGrid>();
    calculateGrid(*grid, fine);
    return grid;
}

void GeomSurf::calculateGrid(ProjectionGrid& grid, bool fine) const { geomcurveutil::calculateGrid(*this, grid, fine); }

void GeomSurf::surfProjectMany(int n, const qnvec::DVec3* pts, qnvec::DVec2* uv, double* dist, double tol,
                               double maxDist, bool boundedOnly, bool fineGrid) const {
    geomcurveutil::projectMany(*this, n, pts, uv, dist, tol, maxDist, boundedOnly, fineGrid);
}

void GeomSurf::surfProject(const qnvec::DVec3& pt, qnvec::DVec2& uv, double& dist, double tol, double maxDist,
                           bool boundedOnly, bool fineGrid) const {
    // The single point goes through the batch version as an array of length 1, so both give
    // results by the same route.
    surfProjectMany(1, &pt, &uv, &dist, tol, maxDist, boundedOnly, fineGrid);
}

void GeomSurf::surfChainProject(int n, const qnvec::DVec3* pts, qnvec::DVec2* uv, double* dist,
                                const qnvec::DVec2& start, double tol, double maxDist, int direction) const {
    geomcurveutil::chainProject(*this, n, pts, uv, dist, start, tol, maxDist, direction);
}

bool GeomSurf::pointOverlap(int n, const qnvec::DVec3* pts, double linTol, double tol, int maxMisses,
                            double& maxDistOut) const {
    return geomcurveutil::pointOverlap(*this, n, pts, linTol, tol, maxMisses, maxDistOut,
                                       [this](const qnvec::DVec2& m, qnvec::DVec3& p, qnvec::DVec3* du) {
                                           // du must have room for two vectors, as a surface has a
                                           // derivative in each of its two directions.
                                           surfEval1(m, p, du[0], du[1]);
                                       });
}
