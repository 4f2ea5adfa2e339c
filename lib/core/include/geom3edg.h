// Geom3Edg, the interface of an edge of a real 3-D geometry, with its once-built edge polygon.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tvgeom_export.h"

class EdgePolygon;
class Geom2Edg;
class Geom3Vtx;
class GeomCurve3;

// An edge of a 3-D part: its vertices, its curve over an interval with a sense, whether it lies
// isolated inside a domain, and its edge polygon. The part kernel supplies the concrete edges
// and implements the pure slots; computeEdgePolygon makes the polygon and hands it to
// setEdgePolygon.
//
// The polygon is built at most once between resetEdgePolygon calls, behind a per-edge
// once-flag that every writer goes through (ensureEdgePolygon, getApproxCurve), and is then
// read without a lock by any number of threads. resetEdgePolygon runs only while no other
// thread reads the edge. Copies share the polygon built so far and take a flag of their own.
//
// The virtual table is, in this order: destructor, getStartVtx, getEndVtx, getStartVtxIndex,
// getEndVtxIndex, getCurve, hasPolyline, getStartParam, getEndParam, getSense, isIsolated,
// getDomain, computeEdgePolygon, getGeom2Edges, getRelTol, calculateChecksum.
class TVGEOM_API Geom3Edg {
public:
    Geom3Edg();
    Geom3Edg(const Geom3Edg& other);
    Geom3Edg& operator=(const Geom3Edg&) = delete;
    virtual ~Geom3Edg();

    // The start and end vertex; only for an edge whose index is not -1.
    virtual const Geom3Vtx& getStartVtx() const = 0;
    virtual const Geom3Vtx& getEndVtx() const = 0;
    // -1 for an edge without vertex.
    virtual int getStartVtxIndex() const = 0;
    virtual int getEndVtxIndex() const = 0;
    // out gets the curve, empty when the edge has none.
    virtual void getCurve(std::shared_ptr<GeomCurve3>& out) const = 0;
    // Whether the edge is a polyline of points instead of a curve. The geometry does not ask.
    virtual bool hasPolyline() const = 0;
    // The interval on the curve.
    virtual double getStartParam() const = 0;
    virtual double getEndParam() const = 0;
    // +1 when the edge runs with its curve.
    virtual int getSense() const = 0;
    virtual bool isIsolated() const = 0;
    virtual int getDomain() const = 0;
    // Makes the polygon (absolute tolerance tol x scale) and stores it with setEdgePolygon.
    // Called through ensureEdgePolygon only.
    virtual void computeEdgePolygon(double tol, double scale, bool flag) const = 0;
    // "Unsupported_operation_on_this_type_of_object" here (file geom3edg).
    virtual void getGeom2Edges(std::vector<std::shared_ptr<Geom2Edg>>& out) const;
    // "Unsupported_operation_on_this_type_of_object" here (file geom3edg).
    virtual double getRelTol() const;
    // a x 529 + b x 23 + c with a, b the vertex checksums (0 for a missing vertex) and c the
    // curve's; an edge without curve throws "Unsupported_operation_on_this_type_of_object".
    virtual std::uint64_t calculateChecksum() const;

    // The polygon as built so far (empty before).
    const std::shared_ptr<EdgePolygon>& getEdgePolygon() const { return polygon_; }
    // The polygon, built first (computeEdgePolygon) when it is not yet.
    const std::shared_ptr<EdgePolygon>& ensureEdgePolygon(double tol, double scale, bool flag) const;
    // Drops the polygon; the next request builds it anew.
    void resetEdgePolygon();
    // Whether the polygon is built and has not failed; then length gets its total arc length
    // (0 for an edge without polygon), read from the edge without touching the polygon.
    bool getBuiltPolygonLength(double& length) const;
    // Starts fetching what getBuiltPolygonLength reads, for loops that walk many edges.
    void prefetchBuiltPolygonLength() const {
        __builtin_prefetch(&polygonLength_);
        __builtin_prefetch(&polygonBuilt_);
    }
    // The polygon's approximating curve, the polygon built with (tol, scale, false) when it is
    // not yet; a failure recorded in the polygon is thrown.
    const std::shared_ptr<GeomCurve3>& getApproxCurve(double tol, double scale) const;
    // With a curve its mesh resolution points, without 20.
    int getNumMeshResPoints() const;

protected:
    // Stores the polygon made by computeEdgePolygon.
    void setEdgePolygon(const std::shared_ptr<EdgePolygon>& polygon) const;

private:
    mutable std::shared_ptr<EdgePolygon> polygon_;
    // The total arc length of polygon_, NaN for a failed one; set and dropped with it.
    mutable double polygonLength_ = 0.0;
    mutable std::atomic<bool> polygonBuilt_{false};
    mutable std::mutex polygonLock_;
};
