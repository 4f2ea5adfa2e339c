// Geom2, the abstract base of every geometry of space dimension 2, and the casts geom2_cast and
// geom2_const_ptr_cast.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "array.h"
#include "direction.h"
#include "domadjcache.h"
#include "dvec.h"
#include "geom.h"
#include "tvgeom_export.h"

class GeomCurve2;
class EdgePolygon;
class EdgeWrapper;
struct CircularEdgeData;
namespace qnutil {
class FreeDrawEditGenericRep;
}

// The geometry of space dimension 2: vertices, edges and domains (dimensions 0 to 2); the edges
// are the boundary entities, with an up domain on their left and a down domain on their right.
// Type codes: -1 none imposed, 0 point, 1 curve, 2 solid object.
//
// The complete adjacency is cached in a qngeom::DomAdjCache that copies start sharing;
// resetAdjCache on a copy leaves the source's cache. Every operation that changes the topology
// calls resetAdjCache; a cache whose vertex or edge count no longer matches the geometry
// throws "Tavrel_assertion_failure" and stays as it is.
//
// The slots introduced here are the 2-D edge queries that the real geometry, the part, the
// assembly and the virtual geometry answer.
class TVGEOM_API Geom2 : public Geom {
public:
    Geom2();
    explicit Geom2(int type);
    Geom2(int type, double gtol);
    Geom2(const Geom2& other);
    Geom2& operator=(const Geom2& other);
    ~Geom2() override;

    // --- Slots of GeomMesh and Geom answered here ---
    int getSdim() const override { return 2; }
    // Edges only (the point at parameter 0 of the edge's polygon and the unit tangent); another
    // dimension throws "Internal_geometry_error".
    void getLinearEntityData(int dim, int ent, LinearEntityData& data) const override;
    // Vertices, edges, domains; 0 for another dimension.
    int getNumEnt(int dim) const override;
    // The cached complete adjacency, built outside the cache's lock on first use; the first
    // object stored is the one every caller gets.
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override;
    void resetAdjCache() override;
    // "Unsupported_operation_on_this_type_of_object": only assemblies answer.
    int getNumParts() const override;
    bool hasCadRep() const override;
    // Per edge 1 when getCircularData with the relative tolerance 0.001 finds a circle, else 0.
    std::vector<int> isEdgeCircular() const override;
    // "Unsupported_operation_on_this_type_of_object".
    bool isSolid() const override;
    // The cached adjacency when there is one (the pairs are then ignored), else a new Dom2Adj
    // of the pairs, not cached.
    std::shared_ptr<qngeom::DomAdj> getDomAdjPartial(const DimPairs& pairs) const override;

protected:
    // The builder of the 2-D adjacency lists; a dimension outside 0..2 throws
    // "Illegal_domain_type_in_adjacency_algorithm" when its column is reached, the graphs of
    // the earlier columns staying in graphs.
    void adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const override;

public:
    void setUseSurfaceNormal(bool use) override;
    // Reverses every edge in index order, then regenerateMfds; a history on the geometry gets
    // every edge marked reversed.
    void swapBndOrient() override;
    bool isParallelEdgeEvalBuggy(int edge) const override;
    // resetAdjCache, then Geom::canonize (whose failure passes on).
    void canonize(qnbase::Prop& prop) override;

protected:
    // The object-type rules of 2-D geometries; every violation throws "Internal_geometry_error",
    // the first one found in index order: type 0 with edges ("Point objects must not contain
    // edges"), or an isolated vertex in a domain ("Point objects must not contain domains:
    // Vertex" = index); type 1 with an edge bounding a domain ("Curve objects must not contain
    // domains: Edge") or an isolated vertex ("Curve objects must not contain isolated
    // vertices: Vertex"); type 2 with an edge bounding no domain ("Solid objects must not
    // contain isolated edges: Edge") or an isolated vertex outside the domains ("Solid objects
    // must not contain isolated vertices: Vertex"); another type than -1..2 ("Invalid geometry
    // object type" = type).
    void checkType(int type) const override;

public:
    // --- Slots introduced by Geom2, in this order ---
    // A geometry of the given domains; edges and vertices get the numbers of this geometry's
    // entities that belong to it.
    virtual void getSubReps(const std::vector<int>& doms, std::shared_ptr<Geom2>& out, std::vector<int>& edges,
                            std::vector<int>& vertices) const = 0;
    virtual void getVertexCoord(int vertex, qnvec::DVec2& out) const = 0;
    // 2 x edges: per edge its alternative start and end value.
    virtual void getAltEdgParam(Array<double, 2>& params) const = 0;
    // The edge's curve (shared, never changed in place).
    virtual std::shared_ptr<GeomCurve2> getEdgMfd(int edge) const = 0;
    // The edge's curve and its parameters at the start and at the end vertex.
    virtual void getEdgeCurve(int edge, std::shared_ptr<GeomCurve2>& curve, double& start, double& end) const = 0;
    // An object that projects onto the edge.
    virtual std::shared_ptr<EdgeWrapper> getEdgeWrapper(int edge, const std::shared_ptr<EdgePolygon>& polygon) const = 0;
    virtual std::shared_ptr<EdgeWrapper> getEdgeWrapper(int edge) const = 0;
    virtual int getEdgNumMeshResPoints(int edge) const = 0;
    // The circle of a circular edge within relTol (empty otherwise); direction gets +1 when the
    // edge turns counter-clockwise from its start to its end vertex, -1 when clockwise.
    virtual std::shared_ptr<CircularEdgeData> getCircularData(int edge, qngeom::Direction& direction,
                                                              double relTol) const = 0;
    // Point and derivatives up to nDeriv (0..3) at curve parameter t; outputs beyond nDeriv may
    // be null.
    virtual void edgeEval(int edge, double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                          qnvec::DVec2* d3) const = 0;
    // Projects n points independently onto the edge: curve parameters and distances.
    virtual void edgeProject(int edge, int n, const qnvec::DVec2* points, double* t, double* dist) const = 0;
    // Projects n points that follow each other along the edge, the first from start.
    virtual void edgeChainProject(int edge, int n, const qnvec::DVec2* points, double start, double* t,
                                  double* dist) const = 0;
    virtual void partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) = 0;
    // Reverses one edge: its vertices, its up and down sides and its sense.
    virtual void swapEdgOrient(int edge) = 0;
    // Rebuilds what depends on the edges' orientation after edges were reversed.
    virtual void regenerateMfds() = 0;

    // --- Members ---
    // Copy mappings onto this geometry, the destination, through GeomMesh::getCopyMapping2d.
    // The forms without source map this geometry onto itself; those without a record use a
    // fresh one and do not collect. source is the geometry the mesh is copied from.
    void getCopyMapping(qnbase::Prop& in, qnbase::Prop& out) const;
    void getCopyMapping(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qnutil::SimpleProgress>& progress,
                        TnVnCopyData& copyData, bool collect) const;
    void getCopyMapping(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                        std::shared_ptr<qnutil::SimpleProgress>& progress) const;
    void getCopyMapping(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                        std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                        bool collect) const;
    void edgeEval0(int edge, double t, qnvec::DVec2& p) const { edgeEval(edge, t, 0, &p, nullptr, nullptr, nullptr); }
    void edgeEval1(int edge, double t, qnvec::DVec2& p, qnvec::DVec2& d1) const {
        edgeEval(edge, t, 1, &p, &d1, nullptr, nullptr);
    }
    void edgeEval2(int edge, double t, qnvec::DVec2& p, qnvec::DVec2& d1, qnvec::DVec2& d2) const {
        edgeEval(edge, t, 2, &p, &d1, &d2, nullptr);
    }
    void edgeEval3(int edge, double t, qnvec::DVec2& p, qnvec::DVec2& d1, qnvec::DVec2& d2, qnvec::DVec2& d3) const {
        edgeEval(edge, t, 3, &p, &d1, &d2, &d3);
    }
    // Sets "center" (two doubles) and "radius" in prop from the edge's circle (relative
    // tolerance 0.001); an edge that is not circular throws "Internal_geometry_error".
    void getCircularEdgeData(int edge, qnbase::Prop& prop) const;
    // The geometry as one generic sketch object: the vertices, and per edge a straight
    // segment (interval 0..1), a circular arc or a B-spline with its knots, control points and
    // weights; an edge without curve or spline form keeps kind 0, degree -1 and its own
    // interval. Every edge record is made afresh, so a reused record keeps nothing of before.
    void generateDrawEditRep(qnutil::FreeDrawEditGenericRep& rep) const;

    // --- Partitioning tools ---
    // Curves that cut the selected domains (domains[k] of objects[k]) along the selected edges
    // (edges[i] of tools[i]). "partitionwith" "edges": out is resized to the tool objects and
    // entry i is the extraction of edges[i], its history (i, the extraction's association).
    // Any other string: per tool object, in this order, one straight line per distinct line of
    // its straight edges, reaching across the selected domains' box enlarged by 1.2, then one
    // full circle per distinct circle of its circular edges (reversed for an edge running
    // clockwise), each appended to out with a one-parent history (i, the edge's association).
    // An edge neither straight nor circular throws "Internal_geometry_error" ("Edge neither
    // straight nor circular."), the tools made so far staying in out. Before any tool is made:
    // lists that do not correspond throw "Internal_geometry_error" naming them, an edge outside
    // its tool object "Edge_index_not_valid" ("Edge"), an absent or non-string "partitionwith"
    // the property list's key. Kernel failures pass through.
    static void createPartitioningCurvesFromEdg(const std::vector<std::shared_ptr<Geom>>& objects,
                                                const std::vector<std::vector<int>>& domains,
                                                const std::vector<std::shared_ptr<Geom2>>& tools,
                                                const std::vector<std::vector<int>>& edges,
                                                std::vector<std::shared_ptr<Geom2>>& out, const qnbase::Prop& prop);

protected:
    // Makes the boundary orientation consistent: an edge with a domain on its up side only is
    // reversed; edges with domains on both sides or on neither are oriented chain by chain
    // through the vertices of exactly two edges. Then regenerateMfds; "edgswap" in prop gets
    // the reversal flags, and a history on the geometry gets the reversed edges. The body of
    // orientBnd of the real and the virtual geometries, which reset the adjacency cache after.
    void orientBndAux(qnbase::Prop& prop);

    // The cached adjacency as it is (empty when none).
    std::shared_ptr<qngeom::DomAdj> getCachedDomAdj() const { return domAdjCache_.get(); }
    // From now on this geometry and other keep one cached adjacency: a drop or a fill through
    // either is seen by both (geometries that share the entities they are answered from).
    void shareAdjCache(const Geom2& other) { domAdjCache_.share(other.domAdjCache_); }
    // An empty cached adjacency of its own, no longer shared with anyone.
    void detachAdjCache() { domAdjCache_ = qngeom::DomAdjCache(); }

private:
    qngeom::DomAdjCache domAdjCache_;
};

// g as a Geom2, sharing ownership, when its space dimension is 2; otherwise
// "Internal_geometry_error" ("Geom2 object expected"). g must hold an object.
TVGEOM_API std::shared_ptr<Geom2> geom2_cast(const std::shared_ptr<Geom>& g);
TVGEOM_API const Geom2& geom2_cast(const Geom& g);
TVGEOM_API std::shared_ptr<const Geom2> geom2_const_ptr_cast(const std::shared_ptr<const Geom>& g);
