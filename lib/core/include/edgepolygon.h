// EdgePolygon: the arc-length form of an edge or of a chain of edges.
#pragma once

#include <atomic>
#include <memory>

#include "array.h"
#include "dvec.h"
#include "exception.h"
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "qnvecalloc.h"
#include "smallset.h"
#include "tvgeom_export.h"

// The curves of an edge, each parametrized by arc length from 0 to its length (its getParMax),
// with the orientation of each within the chain and the cumulative lengths; evaluation and
// projection run by arc length s along the whole chain. The curves are shared with the
// polygon's builder; copies share them and the stored failure. A polygon whose construction
// failed stores the failure and re-raises it on every use with "Failed_to_generate_edge_polygon"
// on top. After construction only the tangent cache changes, once, so any number of threads
// may use a polygon at once.
class TVGEOM_API EdgePolygon {
public:
    using Curve2Set = qnvec::SmallSet<std::shared_ptr<GeomCurve2>, 1>;
    using Curve3Set = qnvec::SmallSet<std::shared_ptr<GeomCurve3>, 1>;
    using DirectionSet = qnvec::SmallSet<qngeom::Direction, 1>;

    // A chain of curves with one orientation each; lists of different lengths throw
    // "Tavrel_assertion_failure". resTol is the slack of the arc-length range checks, gTol the
    // tolerance of closedness and of projections onto other curves (both absolute).
    EdgePolygon(const Curve2Set& curves, const DirectionSet& directions, double resTol, double gTol);
    EdgePolygon(const Curve3Set& curves, const DirectionSet& directions, double resTol, double gTol);
    // One curve with orientation +1.
    EdgePolygon(const std::shared_ptr<GeomCurve2>& curve, double resTol, double gTol);
    EdgePolygon(const std::shared_ptr<GeomCurve3>& curve, double resTol, double gTol);
    // A failed polygon holding a copy of e (sharing its message stack).
    explicit EdgePolygon(const qnbase::Exception& e);
    // An empty polygon: no curves, no failure.
    EdgePolygon();
    EdgePolygon(const EdgePolygon& other);
    EdgePolygon(EdgePolygon&& other) noexcept;
    EdgePolygon& operator=(const EdgePolygon&) = delete;
    ~EdgePolygon();

    // 2 or 3; -1 for an empty or failed polygon.
    int getSdim() const { return sdim_; }
    bool isValid() const { return !error_; }
    // The stored failure; meaningful only when isValid() is false.
    const qnbase::Exception& getError() const { return *error_; }
    // Throws a copy of the stored failure with "Failed_to_generate_edge_polygon" on top.
    void checkError() const;

    // The first curve of the polygon's dimension: the approximating curve of a one-curve edge.
    std::shared_ptr<GeomCurve2>& getApproxCurve2();
    std::shared_ptr<GeomCurve3>& getApproxCurve3();
    // Cumulative lengths, one entry more than there are curves, from 0.
    const qnvec::SmallSet<double, 1>& getArcLenCum() const;
    // The last cumulative length; 0 without entries.
    double getTotArcLen() const;

    // Points and derivatives by arc length at the n values s (non-decreasing for speed; any
    // order is evaluated correctly): derivative arrays are written up to order nDeriv and may
    // be null above it. A value outside [-resTol, L + resTol], or above L other than the last
    // value of a chain of several curves, throws "Arc-length_value_not_valid" (parameter
    // "Arc-length") before anything is written; a polygon without curves throws
    // "Internal_geometry_error". The DVec2 form needs a plane polygon
    // ("Tavrel_assertion_failure"); the DVec3 form gives z = 0 for one.
    void edgeChainEval(int n, const double* s, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                       qnvec::DVec2* d3) const;
    void edgeChainEval(int n, const double* s, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* d1, qnvec::DVec3* d2,
                       qnvec::DVec3* d3) const;
    // The length of the second derivative at each value: the curvature. curvature is resized.
    void evalCurvature(const Array<double, 1>& s, Array<double, 1>& curvature) const;

    // Arc length and distance of each point's nearest chain point (ties to the earlier curve).
    // The DVec3 form projects x and y onto a plane polygon.
    void edgeProject(int n, const qnvec::DVec2* x, double* s, double* dist, double tol) const;
    void edgeProject(int n, const qnvec::DVec3* x, double* s, double* dist, double tol) const;
    // The same for points that follow each other along a one-curve chain, the first from the
    // arc length start; on longer chains as edgeProject.
    void edgeChainProject(int n, const qnvec::DVec2* x, double start, double* s, double* dist, double tol) const;
    void edgeChainProject(int n, const qnvec::DVec3* x, double start, double* s, double* dist, double tol) const;
    // The chain points at the arc lengths s projected onto another curve of the polygon's
    // dimension, parameters into t; dir says whether the curve runs with (+1) or against (-1)
    // the chain.
    void edgeChainProject(int n, const double* s, const GeomCurve2& curve, qngeom::Direction dir, double start,
                          double* t) const;
    void edgeChainProject(int n, const double* s, const GeomCurve3& curve, qngeom::Direction dir, double start,
                          double* t) const;

    // Unit tangents at both ends, each pointing out of the edge (a zero derivative gives a zero
    // tangent); computed on the first call.
    void getTangents(qnvec::DVec3& atStart, qnvec::DVec3& atEnd) const;
    // The normal (not normalised) of the plane through the points at 0, L/2 and L of a space
    // chain; false for a plane polygon or collinear points (even after one retry).
    bool getNormal(qnvec::DVec3& normal, double tol) const;
    // Dimension (0 to 3) spanned by the curves' sample points.
    int getSpannedDimension(double tol) const;
    // Whether the sample points lie on one circle.
    bool isCircular() const;
    // One cubic B-spline for the whole plane chain (the curve itself for one curve): the
    // clamped cubic pieces joined with triple knots, reversed ones mirrored. Curves of another
    // form throw "Tavrel_assertion_failure".
    std::shared_ptr<GeomCurve2> getSingleSplineApprox2();

private:
    int getNEdgPol() const { return sdim_ == 2 ? curves2_.size() : curves3_.size(); }
    void init();
    void setSentinels();
    void getSamplePoints(qnvec::Vector<qnvec::DVec3>& out) const;
    // The parameter of chain arc length s on the given curve.
    double localPar(int curve, double s) const;
    void curveEval(int curve, int i, const double* s, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                   qnvec::DVec2* d3) const;
    void curveEval(int curve, int i, const double* s, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* d1, qnvec::DVec3* d2,
                   qnvec::DVec3* d3) const;
    template <class P> void chainEval(int n, const double* s, int nDeriv, P* p, P* d1, P* d2, P* d3) const;
    template <class P> void projectAll(int n, const P* x, double* s, double* dist, double tol) const;

    int sdim_;
    Curve2Set curves2_;
    Curve3Set curves3_;
    DirectionSet directions_;
    qnvec::SmallSet<double, 1> arcLenCum_;
    double resTol_;
    double gTol_;
    std::shared_ptr<qnbase::Exception> error_;
    mutable qnvec::DVec3 startTangent_;
    mutable qnvec::DVec3 endTangent_;
    // Set with release once both tangents are written.
    mutable std::atomic<bool> tangentsValid_{false};
};
