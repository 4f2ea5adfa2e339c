// Geom2Edg, the interface of an edge of a real 2-D geometry, with its once-built edge polygon.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "dvec.h"
#include "tvgeom_export.h"

class EdgePolygon;
class GeomCurve2;

// An edge of a 2-D part: its up and down domain, its vertices, its curve over an interval with
// a sense, an alternative interval and its edge polygon. The part kernel supplies the concrete
// edges and implements the pure slots; computeEdgePolygon makes the polygon and hands it to
// setEdgePolygon.
//
// The polygon is built at most once between resetEdgePolygon calls, behind a per-edge
// once-flag that every writer goes through (ensureEdgePolygon, getApproxCurve), and is then
// read without a lock by any number of threads (plain threads and OpenMP workers alike).
// resetEdgePolygon runs only while no other thread reads the edge. Copies share the polygon
// built so far and take a flag of their own.
//
// The virtual table is, in this order: destructor, getUp, getDown, getStartVtx, getEndVtx,
// getCurve, getStartParam, getEndParam, getAltStartParam, getAltEndParam, getSense,
// getRelTol, getChecksum, getEdgePolygon, getApproxCurve, computeEdgePolygon,
// getNumMeshResPoints, edgeEval, edgeProject, edgeChainProject, swapOrient.
class TVGEOM_API Geom2Edg {
public:
    Geom2Edg();
    Geom2Edg(const Geom2Edg& other);
    Geom2Edg& operator=(const Geom2Edg&) = delete;
    virtual ~Geom2Edg();

    // The label left of the edge's direction (up) and right of it (down).
    virtual int getUp() const = 0;
    virtual int getDown() const = 0;
    // -1 for a closed edge without vertex.
    virtual int getStartVtx() const = 0;
    virtual int getEndVtx() const = 0;
    // The curve, empty when the edge has none.
    virtual const std::shared_ptr<GeomCurve2>& getCurve() const = 0;
    // The curve parameters at the start and at the end vertex.
    virtual double getStartParam() const = 0;
    virtual double getEndParam() const = 0;
    virtual double getAltStartParam() const = 0;
    virtual double getAltEndParam() const = 0;
    // +1 when the edge runs with its curve, -1 against it.
    virtual int getSense() const = 0;
    // Kernel slots; "Unsupported_operation_on_this_type_of_object" here (file geom2edg).
    virtual double getRelTol() const;
    virtual unsigned long long getChecksum() const;
    // The polygon as built so far (empty before).
    virtual const std::shared_ptr<EdgePolygon>& getEdgePolygon() const;
    // The polygon's arc-length curve, the polygon built with (resTol, gScale, false) when it is
    // not yet; a failure recorded in the polygon is thrown.
    virtual const std::shared_ptr<GeomCurve2>& getApproxCurve(double resTol, double gScale) const;
    // Makes the polygon and stores it with setEdgePolygon. Called through ensureEdgePolygon only.
    virtual void computeEdgePolygon(double resTol, double gScale, bool flag) const = 0;
    // With a curve its mesh resolution points, without 20.
    virtual int getNumMeshResPoints() const;
    // Point and derivatives up to nDeriv at curve parameter t; outputs beyond nDeriv may be null.
    virtual void edgeEval(double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                          qnvec::DVec2* d3) const = 0;
    virtual void edgeProject(int n, const qnvec::DVec2* points, double* t, double* dist, double tol) const = 0;
    virtual void edgeChainProject(int n, const qnvec::DVec2* points, double start, double* t, double* dist,
                                  double tol) const = 0;
    // Exchanges the vertices, up and down and the alternative values, and flips the sense.
    virtual void swapOrient() = 0;

    void edgeEval0(double t, qnvec::DVec2& p) const { edgeEval(t, 0, &p, nullptr, nullptr, nullptr); }
    void edgeEval1(double t, qnvec::DVec2& p, qnvec::DVec2& d1) const { edgeEval(t, 1, &p, &d1, nullptr, nullptr); }
    void edgeEval2(double t, qnvec::DVec2& p, qnvec::DVec2& d1, qnvec::DVec2& d2) const {
        edgeEval(t, 2, &p, &d1, &d2, nullptr);
    }
    void edgeEval3(double t, qnvec::DVec2& p, qnvec::DVec2& d1, qnvec::DVec2& d2, qnvec::DVec2& d3) const {
        edgeEval(t, 3, &p, &d1, &d2, &d3);
    }
    // The polygon, built first (computeEdgePolygon) when it is not yet.
    const std::shared_ptr<EdgePolygon>& ensureEdgePolygon(double resTol, double gScale, bool flag) const;
    // Drops the polygon; the next request builds it anew.
    void resetEdgePolygon();

protected:
    // Stores the polygon made by computeEdgePolygon.
    void setEdgePolygon(const std::shared_ptr<EdgePolygon>& polygon) const { polygon_ = polygon; }

private:
    mutable std::shared_ptr<EdgePolygon> polygon_;
    mutable std::mutex polygonLock_;
    mutable std::atomic<bool> polygonBuilt_{false};
};
