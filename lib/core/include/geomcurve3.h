// GeomCurve3, the abstract space curve manifold, and CircularEdgeData.
#pragma once

#include <memory>

#include "dvec.h"
#include "geommfd.h"
#include "projectiondata.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class NewtCurve3Project;

// Centre (z = 0 for plane curves) and radius of a circular curve.
struct TVGEOM_API CircularEdgeData {
    CircularEdgeData(const qnvec::DVec3& c, double r) : center(c), radius(r) {}
    qnvec::DVec3 center;
    double radius;
};

// A curve in space: one parameter direction, three coordinates. All members are const and keep
// no state; sampling draws from a private copy of the geomRand sequence, so the process-wide
// seed stays untouched and concurrent calls do not interfere.
class TVGEOM_API GeomCurve3 : public GeomMfd {
public:
    int getDim() const override { return 1; }
    int getSdim() const override { return 3; }
    // The coordinates of getSampleCoord.
    void getCoordForSpannedDim(Array<double, 2>& coords) const override;

    // Point and the first nDeriv (0 to 3) derivatives at t; outputs not asked for are null.
    virtual void evaluate(double t, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* d1, qnvec::DVec3* d2,
                          qnvec::DVec3* d3) const = 0;
    // Projects the points of d; subclasses may replace it.
    virtual void curveProjectImpl(const ProjectionData<GeomCurve3>& d, double* t, double* dist) const;
    // A Newton projector of pt onto this curve (tolerance tol).
    virtual std::shared_ptr<NewtCurve3Project> getPointProjectFunctor(const qnvec::DVec3& pt, double tol,
                                                                      bool fine) const;
    // A new start-guess grid on every call, filled by calculateGrid.
    virtual std::shared_ptr<const ProjectionGrid> getGrid(bool fine) const;
    // Appends a regular grid over the parameter range (fine: more points over the range
    // widened by its length on both sides).
    virtual void calculateGrid(ProjectionGrid& grid, bool fine) const;
    // False when infinite, true when periodic, else the ends are closer than tol.
    virtual bool isClosed(double tol) const;

    void curveEval0(double t, qnvec::DVec3& p) const { evaluate(t, 0, &p, nullptr, nullptr, nullptr); }
    void curveEval1(double t, qnvec::DVec3& p, qnvec::DVec3& d1) const { evaluate(t, 1, &p, &d1, nullptr, nullptr); }
    void curveEval2(double t, qnvec::DVec3& p, qnvec::DVec3& d1, qnvec::DVec3& d2) const {
        evaluate(t, 2, &p, &d1, &d2, nullptr);
    }
    void curveEval3(double t, qnvec::DVec3& p, qnvec::DVec3& d1, qnvec::DVec3& d2, qnvec::DVec3& d3) const {
        evaluate(t, 3, &p, &d1, &d2, &d3);
    }
    // Projects n points independently: parameters into t, distances into dist. A result closer
    // than tol ends the search for its point; with a finite maxDist, points farther than that
    // outside the coordinate box get NaN and +infinity unprojected. boundedOnly keeps every
    // result within the parameter range; fineGrid starts from more guesses. A point without any
    // result throws "Internal_geometry_error" (file geomcurveutil).
    void curveProjectMany(int n, const qnvec::DVec3* pts, double* t, double* dist, double tol, double maxDist,
                          bool boundedOnly, bool fineGrid) const;
    void curveProject(const qnvec::DVec3& pt, double& t, double& dist, double tol, double maxDist, bool boundedOnly,
                      bool fineGrid) const;
    // Projects points that follow each other along the curve, the first from start unless it
    // is NaN; direction +1 (-1) keeps the parameters non-decreasing (non-increasing).
    void curveChainProject(int n, const qnvec::DVec3* pts, double* t, double* dist, double start, double tol,
                           double maxDist, int direction) const;
    // Whether all but maxMisses of the points lie closer than tol to the curve; maxDistOut gets
    // the largest distance of those that do. Straight curves that are not linearly
    // parametrized (within linTol) are tested by a rank test instead of projection.
    bool pointOverlap(int n, const qnvec::DVec3* pts, double linTol, double tol, int maxMisses,
                      double& maxDistOut) const;
    // The native kernel's spline of this curve between a and b parametrized by arc length.
    std::shared_ptr<GeomCurve3> approxArcLengthSplineCurve(double a, double b, int n, double tol, bool flag) const;
    // The same with the tolerance min(tol, box size) times factor (tol when the box has no
    // size), which usedTol receives; the curve made keeps factor as its approximation factor.
    std::shared_ptr<GeomCurve3> calcArcLengthApproxCurve(double a, double b, int n, double factor, double tol,
                                                   double& usedTol) const;
    // Four samples in the middle 80 % of the parameter range ([0, 1] when a bound is infinite):
    // pars 1 x 4, coords 3 x 4.
    void getSampleCoord(Array<double, 2>& coords, Array<double, 2>& pars) const;
    // 1 straight, 2 planar, 3 twisted (0 when the samples coincide).
    int getSpannedDimension(double tol) const;
    double curveEuclideanDistSquare(double t1, double t2) const;
    // A C1 cubic spline through points and derivatives at adaptive parameters, keeping this
    // curve's parametrization; made by the native kernel. 2000 parameters without reaching the
    // end throw "Internal_error_geometry_decomposition".
    std::shared_ptr<GeomCurve3> approxSplineCurveKeep(double a, double b, int n, double tol) const;
    // Centre and radius when the curve is a circular arc within tol, else null.
    std::shared_ptr<CircularEdgeData> getCircularData(double tol) const;
    // The normal (not normalised) of the plane through the points at a, (a + b) / 2 and b;
    // false when they are collinear, even after one retry nearer a.
    bool getNormal(qnvec::DVec3& n, double a, double b, double tol) const;

    // Centres of the circles through consecutive triples agreeing within tol relative to the
    // points' largest distance from the origin give the mean centre and radius; fewer than
    // three points, non-finite centres or disagreement give null.
    static std::shared_ptr<CircularEdgeData> isCircularPoints(const qnvec::Vector<qnvec::DVec3>& pts, double tol);
    // Centre and unit normal of the circle through exactly three points; false otherwise, when
    // the centre is not finite, or when they are collinear within tol.
    static bool getCircle(const qnvec::Vector<qnvec::DVec3>& pts, qnvec::DVec3& center, qnvec::DVec3& normal,
                          double tol);
    // The circumcentre of a, b, c; not finite for collinear points.
    static void getCircleCenter(const qnvec::DVec3& a, const qnvec::DVec3& b, const qnvec::DVec3& c,
                                qnvec::DVec3& center);
};
