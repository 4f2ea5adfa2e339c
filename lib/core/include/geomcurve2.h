// GeomCurve2, the abstract plane curve manifold, and the parameter direction qngeom::Direction.
#pragma once

#include <memory>

#include "dvec.h"
#include "geomcurve3.h"
#include "geommfd.h"
#include "tvgeom_export.h"

class NewtCurve2Project;

namespace qngeom {
// +1 along an entity's own parameter, -1 against it.
enum Direction : int { Reverse = -1, Forward = 1 };
} // namespace qngeom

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
    // A Newton projector of pt onto this curve (tolerance tol).
    virtual std::shared_ptr<NewtCurve2Project> getPointProjectFunctor(const qnvec::DVec2& pt, double tol,
                                                                      bool fine) const;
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
