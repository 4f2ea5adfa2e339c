// Geom2Real, the 2-D geometry whose vertices and edges are entity objects, and the casts
// geom2real_cast and geom2real_const_ptr_cast.
#pragma once

#include <memory>
#include <vector>

#include "geom2.h"
#include "geomreal.h"
#include "tvgeom_export.h"

namespace qnbase {
class Exception;
}  // namespace qnbase

class Geom2Vtx;
class Geom2Edg;

// A 2-D geometry whose vertices and edges are entity objects (getVtx, getEdg, possibly empty)
// backed by coordinates and curves. It answers the edge and vertex queries of the bases through
// them. Each edge's polygon is built at most once between the changes that drop it, behind the
// edge's once-flag, so polygons may be asked for by many threads at once.
//
// Failures (file geom2real): "Edge_index_not_valid" ("Edge") from evaluation and projection,
// with "Failed_evaluate_derivative_edge" ("Edge") on top of a failed evaluation;
// "Vertex_index_not_valid" ("Vertex") and, for an empty vertex, "Internal_geometry_error" from
// getVertexCoord; "Internal_geometry_error" from getAltEdgParam for an empty edge;
// "Tavrel_assertion_failure" from getEdgePolygon for an empty edge.
class TVGEOM_API Geom2Real : public Geom2, public GeomReal {
public:
    Geom2Real();
    explicit Geom2Real(int type);
    Geom2Real(int type, double gtol);
    Geom2Real(const Geom2Real& other);
    Geom2Real& operator=(const Geom2Real& other);
    ~Geom2Real() override;

    // --- Slots of the bases answered here ---
    // Edges: the curve's linearity with gtol, false without a curve. Others: true.
    bool isEntityLinear(int dim, int ent) const override;
    // The edge's polygon, built first (resTol, gScale, inParallel) when it has none.
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool inParallel) const override;
    // Asks for gScale once, then the base's loop over the edges.
    void computeEdgePolygons() const override;
    // 2 x vertices; NaN for an empty vertex.
    void getVtxCoord(Array<double, 2>& coords) const override;
    bool isVirtual(int dim, int ent) const override;
    bool isVirtual() const override;
    bool hasCadRep() const override;
    int getEdgCrvSense(int edge) const override;
    int getBndMfdSense(int edge) const override;
    // Boundary orientation, then resetAdjCache.
    void orientBnd(qnbase::Prop& prop) override;
    // 2 x edges: start and end parameter; NaN in both rows for an empty edge.
    void getEdgParam(Array<double, 2>& params) const override;
    // Builds the edge's polygon behind its once-flag (resTol, gScale, true); nothing for an
    // empty edge.
    void computeEdgePolygon(int edge) const override;
    void getVertexCoord(int vertex, qnvec::DVec2& out) const override;
    void getAltEdgParam(Array<double, 2>& params) const override;
    std::shared_ptr<GeomCurve2> getEdgMfd(int edge) const override;
    void getEdgeCurve(int edge, std::shared_ptr<GeomCurve2>& curve, double& start, double& end) const override;
    // An EdgeWrapperCurve of the edge's curve and sense; an EdgeWrapperPoly over the edge's
    // polygon for an edge without curve. The polygon argument is not used.
    std::shared_ptr<EdgeWrapper> getEdgeWrapper(int edge, const std::shared_ptr<EdgePolygon>& polygon) const override;
    std::shared_ptr<EdgeWrapper> getEdgeWrapper(int edge) const override;
    int getEdgNumMeshResPoints(int edge) const override;
    // The curve's circle; the direction is the curve's turning sense, reversed for an edge of
    // sense -1. None for an edge without curve.
    std::shared_ptr<CircularEdgeData> getCircularData(int edge, qngeom::Direction& direction,
                                                      double relTol) const override;
    void edgeEval(int edge, double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                  qnvec::DVec2* d3) const override;
    // With tolerance gtol.
    void edgeProject(int edge, int n, const qnvec::DVec2* points, double* t, double* dist) const override;
    void edgeChainProject(int edge, int n, const qnvec::DVec2* points, double start, double* t,
                          double* dist) const override;
    void swapEdgOrient(int edge) override;

    // --- Slots of GeomReal ---
    Geom& geomReal() override { return *this; }
    const Geom& geomReal() const override { return *this; }
    // Forwards to partitionEdgeFromParam.
    void partitionEdgeFromParamReal(int edge, const std::vector<double>& parameters, bool flag,
                                    std::vector<int>& newVertices, std::vector<int>& newEdges) override;

    // --- Slots introduced by Geom2Real, in this order ---
    virtual std::shared_ptr<Geom2Vtx> getVtx(int vertex) const = 0;
    virtual std::shared_ptr<Geom2Edg> getEdg(int edge) const = 0;
    // Splits the edge at parameters relative to its arc length; the lists as in
    // GeomReal::partitionEdgeFromParamReal (the kernel's header states the flag's meaning).
    virtual void partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool flag,
                                        std::vector<int>& newVertices, std::vector<int>& newEdges) = 0;
    // Splits the edge at points (2 coordinates per point).
    virtual void partitionEdgeFromCoord(int edge, const std::vector<double>& coords, bool flag,
                                        std::vector<int>& newVertices, std::vector<int>& newEdges) = 0;

protected:
    // Adds "Failed_evaluate_derivative_edge" ("Edge" = edge) on top of a failed evaluation of the
    // edge, as edgeEval does; for kernels that answer edgeEval themselves.
    static void addEdgeEvalFailure(qnbase::Exception& failure, int edge);

private:
    // The edge, "Edge_index_not_valid" ("Edge") outside the edges.
    const Geom2Edg& checkedEdge(int edge) const;
};

// Casts refusing with "Internal_geometry_error" ("Geom2Real object expected"): a 2-D geometry
// that is not virtual is a Geom2Real.
TVGEOM_API std::shared_ptr<Geom2Real> geom2real_cast(const std::shared_ptr<Geom2>& g);
TVGEOM_API std::shared_ptr<Geom2Real> geom2real_cast(const std::shared_ptr<Geom>& g);
TVGEOM_API std::shared_ptr<Geom2Real> geom2real_cast(const std::shared_ptr<GeomReal>& g);
TVGEOM_API Geom2Real& geom2real_cast(Geom& g);
TVGEOM_API const Geom2Real& geom2real_cast(const Geom& g);
TVGEOM_API std::shared_ptr<const Geom2Real> geom2real_const_ptr_cast(const std::shared_ptr<const Geom>& g);
// The real mixin of a real 2-D geometry.
inline GeomReal& geomreal_cast(Geom2Real& g) { return g; }
