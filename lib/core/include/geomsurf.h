// GeomSurf, the abstract surface manifold, and qngeom::SingularVertexType.
#pragma once

#include <memory>

#include "dvec.h"
#include "geommfd.h"
#include "projectiondata.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class NewtSurfProject;

namespace qngeom {
// Which side of the parameter box, mapped by the surface to one point, a parameter point lies on.
enum SingularVertexType : int {
    NotSingular = -1,
    SingularVMin = 0,
    SingularUMax = 1,
    SingularVMax = 2,
    SingularUMin = 3,
};
} // namespace qngeom

// A surface in space: parameters (u, v) as directions 0 and 1. All members are const and keep
// no state; sampling draws from a private copy of the geomRand sequence.
class TVGEOM_API GeomSurf : public GeomMfd {
public:
    int getDim() const override { return 2; }
    int getSdim() const override { return 3; }
    // The coordinates of getSampleCoord.
    void getCoordForSpannedDim(Array<double, 2>& coords) const override;

    // Point, first derivatives (nDeriv >= 1) and second derivatives (nDeriv 2) at (u, v);
    // outputs not asked for are null.
    virtual void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                          qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const = 0;
    // Projects the points of d; subclasses may replace it.
    virtual void surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const;
    // A Newton projector of pt onto this surface (tolerance tol).
    virtual std::shared_ptr<NewtSurfProject> getPointProjectFunctor(const qnvec::DVec3& pt, double tol,
                                                                    bool fine) const;
    // A new start-guess grid on every call, filled by calculateGrid.
    virtual std::shared_ptr<const ProjectionGrid> getGrid(bool fine) const;
    // Appends a regular grid over the parameter range (fine: more points over the range
    // widened by its length on both sides).
    virtual void calculateGrid(ProjectionGrid& grid, bool fine) const;
    // Whether the surface closes on itself in direction dir (0 or 1; another throws
    // "Internal_geometry_error"): false when infinite, true when periodic, else the two
    // opposite sides meet within tol at the middle of the other direction.
    virtual bool isClosed(int dir, double tol) const;

    void surfEval0(const qnvec::DVec2& uv, qnvec::DVec3& p) const {
        evaluate(uv.x, uv.y, 0, &p, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void surfEval1(const qnvec::DVec2& uv, qnvec::DVec3& p, qnvec::DVec3& su, qnvec::DVec3& sv) const {
        evaluate(uv.x, uv.y, 1, &p, &su, &sv, nullptr, nullptr, nullptr);
    }
    void surfEval2(const qnvec::DVec2& uv, qnvec::DVec3& p, qnvec::DVec3& su, qnvec::DVec3& sv, qnvec::DVec3& suu,
                   qnvec::DVec3& suv, qnvec::DVec3& svv) const {
        evaluate(uv.x, uv.y, 2, &p, &su, &sv, &suu, &suv, &svv);
    }
    // Projects n points independently: parameters into uv, distances into dist; the rules of
    // GeomCurve3::curveProjectMany, failures from file geomsurf.
    void surfProjectMany(int n, const qnvec::DVec3* pts, qnvec::DVec2* uv, double* dist, double tol, double maxDist,
                         bool boundedOnly, bool fineGrid) const;
    void surfProject(const qnvec::DVec3& pt, qnvec::DVec2& uv, double& dist, double tol, double maxDist,
                     bool boundedOnly, bool fineGrid) const;
    // Projects points that follow each other over the surface, the first from start unless its
    // u is NaN; direction +1 (-1) moves the lower (upper) bounds to each result.
    void surfChainProject(int n, const qnvec::DVec3* pts, qnvec::DVec2* uv, double* dist, const qnvec::DVec2& start,
                          double tol, double maxDist, int direction) const;
    // As GeomCurve3::pointOverlap, planes standing for straight curves.
    bool pointOverlap(int n, const qnvec::DVec3* pts, double linTol, double tol, int maxMisses,
                      double& maxDistOut) const;
    // Four samples in the middle 80 % of each parameter range: pars 2 x 4, coords 3 x 4.
    void getSampleCoord(Array<double, 2>& coords, Array<double, 2>& pars) const;
    double surfEuclideanDistSquare(const qnvec::DVec2& a, const qnvec::DVec2& b) const;
    // Whether uv lies on a degenerate side (within 0.01 getParTol(gtol) in parameters).
    bool isSingular(const qnvec::DVec2& uv, double gtol) const;
    // The singular side of each point, with parameter tolerance 0.01 getParTol(gtol), or
    // relTol times the points' extent per direction. Each side is evaluated at most once.
    void singularEdge(const qnvec::Vector<qnvec::DVec2>& pts, double gtol,
                      qnvec::Vector<qngeom::SingularVertexType>& types) const;
    void singularEdge(const qnvec::Vector<qnvec::DVec2>& pts, double gtol, double relTol,
                      qnvec::Vector<qngeom::SingularVertexType>& types) const;

private:
    void singularEdgeAux(int n, const qnvec::DVec2* pts, double gtol, double tolU, double tolV,
                         qnvec::Vector<qngeom::SingularVertexType>& types) const;
};
