// GeomCurve2, the abstract plane curve manifold, and the parameter direction qngeom::Direction.
#pragma once

#include <memory>

#include "direction.h"
#include "dvec.h"
#include "geomcurve3.h"
#include "geommfd.h"
#include "projectiondata.h"
#include "tvgeom_export.h"

class NewtCurve2Project;


// A curve in the plane: one parameter direction, two coordinates. All members are const and
// keep no state; sampling draws from a private copy of the geomRand sequence.
class TVGEOM_API GeomCurve2 : public GeomMfd {
public:
    int getDim() const override { return 1; }
    int getSdim() const override { return 2; }
    // The coordinates of getSampleCoord.
    void getCoordForSpannedDim(Array<double, 2>& coords) const override;

    // Point and the first nDeriv (0 to 3) derivatives at t; outputs not asked for are null.
    virtual void evaluate(double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                          qnvec::DVec2* d3) const = 0;
    // Projects the points of d; subclasses may replace it.
    virtual void curveProjectImpl(const ProjectionData<GeomCurve2>& d, double* t, double* dist) const;
    // A Newton projector of pt onto this curve (tolerance tol).
    virtual std::shared_ptr<NewtCurve2Project> getPointProjectFunctor(const qnvec::DVec2& pt, double tol,
                                                                      bool fine) const;
    // A new start-guess grid on every call, filled by calculateGrid.
    virtual std::shared_ptr<const ProjectionGrid> getGrid(bool fine) const;
    // Appends a regular grid over the parameter range (fine: more points over the range
    // widened by its length on both sides).
    virtual void calculateGrid(ProjectionGrid& grid, bool fine) const;
    // False when infinite, true when periodic, else the ends are closer than tol.
    virtual bool isClosed(double tol) const;

    void curveEval0(double t, qnvec::DVec2& p) const { evaluate(t, 0, &p, nullptr, nullptr, nullptr); }
    void curveEval1(double t, qnvec::DVec2& p, qnvec::DVec2& d1) const { evaluate(t, 1, &p, &d1, nullptr, nullptr); }
    void curveEval2(double t, qnvec::DVec2& p, qnvec::DVec2& d1, qnvec::DVec2& d2) const {
        evaluate(t, 2, &p, &d1, &d2, nullptr);
    }
    void curveEval3(double t, qnvec::DVec2& p, qnvec::DVec2& d1, qnvec::DVec2& d2, qnvec::DVec2& d3) const {
        evaluate(t, 3, &p, &d1, &d2, &d3);
    }
    // Projects n points independently: parameters into t, distances into dist. A result closer
    // than tol ends the search for its point; with a finite maxDist, points farther than that
    // outside the coordinate box get NaN and +infinity unprojected. boundedOnly keeps every
    // result within the parameter range; fineGrid starts from more guesses. A point without any
    // result throws "Internal_geometry_error" (file geomcurveutil).
    void curveProjectMany(int n, const qnvec::DVec2* pts, double* t, double* dist, double tol, double maxDist,
                          bool boundedOnly, bool fineGrid) const;
    void curveProject(const qnvec::DVec2& pt, double& t, double& dist, double tol, double maxDist, bool boundedOnly,
                      bool fineGrid) const;
    // Projects points that follow each other along the curve, the first from start unless it
    // is NaN; direction +1 (-1) keeps the parameters non-decreasing (non-increasing).
    void curveChainProject(int n, const qnvec::DVec2* pts, double* t, double* dist, double start, double tol,
                           double maxDist, int direction) const;
    // Whether all but maxMisses of the points lie closer than tol to the curve; maxDistOut gets
    // the largest distance of those that do. Straight curves that are not linearly
    // parametrized (within linTol) are tested by a rank test instead of projection.
    bool pointOverlap(int n, const qnvec::DVec2* pts, double linTol, double tol, int maxMisses,
                      double& maxDistOut) const;
    // The native kernel's spline of this curve between a and b parametrized by arc length.
    std::shared_ptr<GeomCurve2> approxArcLengthSplineCurve(double a, double b, int n, double tol, bool flag) const;
    // The same with the tolerance min(tol, box size) times factor (tol when the box has no
    // size), which usedTol receives; the curve made keeps factor as its approximation factor.
    std::shared_ptr<GeomCurve2> calcArcLengthApproxCurve(double a, double b, int n, double factor, double tol,
                                                   double& usedTol) const;
    // Four samples in the middle 80 % of the parameter range: pars 1 x 4, coords 2 x 4.
    void getSampleCoord(Array<double, 2>& coords, Array<double, 2>& pars) const;
    // 1 straight, 2 curved (0 when the samples coincide).
    int getSpannedDimension(double tol) const;
    double curveEuclideanDistSquare(double t1, double t2) const;
    // As GeomCurve3::approxSplineCurveKeep, in the plane.
    std::shared_ptr<GeomCurve2> approxSplineCurveKeep(double a, double b, int n, double tol) const;
    // Centre (z = 0) and radius when the curve is a circular arc within tol, else null; sense
    // gets +1 when the circle runs counter-clockwise for increasing parameter, else -1.
    std::shared_ptr<CircularEdgeData> getCircularData(qngeom::Direction& sense, double tol) const;
};
