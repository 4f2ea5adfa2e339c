// GeomCurve3, the abstract space curve manifold, and CircularEdgeData.
#pragma once

#include <memory>

#include "dvec.h"
#include "geommfd.h"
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
    // A Newton projector of pt onto this curve (tolerance tol).
    virtual std::shared_ptr<NewtCurve3Project> getPointProjectFunctor(const qnvec::DVec3& pt, double tol,
                                                                      bool fine) const;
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
