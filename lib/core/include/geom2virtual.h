// Geom2Virtual, the virtual 2-D geometry laid over a real 2-D geometry through a virtual
// topology, and its casts geom2virtual_cast and geom2virtual_const_ptr_cast.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "direction.h"
#include "geom2.h"
#include "geomvirtual.h"
#include "tvgeom_export.h"

class Geom2Real;
class EdgePolygon;

namespace qngeom {
class VirtualEdit;
class VirtualTopo;
struct VirtualPolygonCache;
} // namespace qngeom

// A Geom2 whose vertices, edges and domains are the entities of a qngeom::VirtualTopo over a
// real 2-D geometry (Geom2Real). Every query translates virtual indices into real ones through
// the topology and asks the real geometry; over an identity topology the object answers as its
// real geometry.
//
// An edge whose arc-length flag is set (useArcLengthParameters: every edge that is not a plain
// real entity, and every mesh-control edge) is its edge polygon, parametrised by arc length
// from 0 at its start to its length at its end; any other edge is its representative real
// edge with that edge's own parameters.
//
// Copies made by the copy constructor share the real geometry, the topology and the edge
// polygons built so far with the source; duplicate owns a private real geometry, duplicateVirt
// shares the real geometry and copies the topology. A real geometry that another object holds
// is never changed in place: an orientation swap first gives this object a private real
// geometry, and a private topology when another object holds it.
//
// Const queries may run on several threads while nothing changes the object; the edge-polygon
// cache is filled under the rules of getEdgePolygon. Operations of the virtual layer that are
// not available on this object throw "Unsupported_operation_on_virtual_geometry" (file
// geom2virtual) with a detail naming them.
class TVGEOM_API Geom2Virtual : public Geom2, public GeomVirtual, public std::enable_shared_from_this<Geom2Virtual> {
public:
    using Geom::scale;
    using Geom::transform;

    static constexpr int sDim = 2;

    // Empty: no real geometry and no topology until initVirtual; voids not labelled.
    Geom2Virtual();
    explicit Geom2Virtual(int type);
    // Shares the real geometry, the topology and the polygons; copies the arc-length flags.
    Geom2Virtual(const Geom2Virtual& other);
    Geom2Virtual& operator=(const Geom2Virtual& other);
    ~Geom2Virtual() override;

    static std::string getStaticClassID() { return "Geom2Virtual"; }
    static bool isStaticClassID(const std::string& id) { return id == "Geom2Virtual"; }

    // --- Slots of Serializable ---
    // The one record version.
    static constexpr int VERSION = 0;
    // Writes the record: version, type, the boundary-labelling flag, gtol, resTol, the real
    // geometry and the topology, both written with prop; no attribute block.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Reads it into an object made empty: another version throws
    // "Incompatible_native_file_version"; a real geometry that is no Geom2Real throws its
    // cast's failure; the topology's own failures pass on. A failed read leaves the object to
    // discard.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override { return getStaticClassID(); }
    // The topology checksum of this object and of its mesh geometry, seeded with the real
    // geometry's checksum.
    std::uint64_t calculateCheckSum() const override;

    // --- Slots of GeomMesh ---
    bool isEntityLinear(int dim, int ent) const override;
    // The cached polygon of an edge, built on demand: a forward single real edge shares the
    // real polygon. An index outside the edges throws "Edge_index_not_valid" ("Index"); inside
    // a parallel region the cache never grows and an empty slot is built only when forced
    // ("Tavrel_assertion_failure").
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool force) const override;
    // The real polygons, then every slot (in an OpenMP loop from 50 edges).
    void computeEdgePolygons() const override;
    // 2 x vertices: the representative real vertex's coordinates, NaN for a vertex without one.
    void getVtxCoord(Array<double, 2>& coords) const override;

    // --- Slots of Geom ---
    std::shared_ptr<Geom> duplicate() const override;
    std::shared_ptr<Geom> duplicateVirt() const override;
    bool isVirtual(int dim, int ent) const override;
    bool isVirtual() const override { return true; }
    bool isAssembly() const override;
    // The real assembly's part count; "Internal_geometry_error" over a real geometry that is
    // not an assembly.
    int getNumParts() const override;
    // The real geometry's answer for each representative real entity, -1 for an entity
    // without one; domains keep the real vector's leading entry.
    void getEntityPartID(int dim, std::vector<int>& v) const override;
    void getEntityIndicesInPart(int dim, std::vector<int>& v) const override;
    bool hasCadRep() const override;
    int getNumFreeIsolEnt(int dim) const override;
    int getNumVtx() const override;
    int getNumEdg() const override;
    int getNumDom() const override;
    int getNumFiniteVoids() const override { return 0; }
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override;
    void getEdgVtx(Array<int, 2>& edgVtx) const override;
    void getUpDownExt(Array<int, 2>& upDown) const override;
    // The adjacency of the full mesh view, from a temporary copy; this object is unchanged.
    std::shared_ptr<qngeom::DomAdj> getDomAdjMeshGeom() const override;
    // Plain edges only, else "Unsupported_operation_on_virtual_edge".
    int getEdgCrvSense(int edge) const override;
    int getBndMfdSense(int edge) const override;
    // Does nothing.
    void setUseSurfaceNormal(bool use) override;
    void orientBnd(qnbase::Prop& prop) override;
    std::shared_ptr<qngeom::Box> getCoordBox(BoxType type) const override;

private:
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;

public:
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;
    // Per edge (0, length) for an arc-length edge, the real edge's range for any other.
    void getEdgParam(Array<double, 2>& params) const override;
    void computeEdgePolygon(int edge) const override;
    bool isParallelEdgeEvalBuggy(int) const override { return false; }
    // The real geometry is duplicated and the copy transformed; the edge polygons are dropped.
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    // Converts the geometry in place to points (0), curves (1) or a solid (2 or -1,
    // solidified first) by deleting what the type does not hold (del with "deladjent" 0); out
    // gets del's keys, in is not read. The history runs from the entities at the call, over the
    // solidification. A type outside -1..2 throws "Internal_error_geometry_decomposition"
    // ("Invalid from/to range in coercion") before anything. All or nothing: on any failure
    // the real geometry, topology, type and history stay as they were.
    void coerce(int type, qnbase::Prop& in, qnbase::Prop& out) override;
    // Deletes the entities that in selects ("subdomain", "edge", "point": "all", "none" or index
    // lists, domains from 1, the others from 0; "edge" "all" ignores every edge between two
    // domains; "deladjent" and "deladjvtx", default 1, also delete the edges and the vertices
    // that bound only deleted entities): what can no longer exist is deleted, what still
    // separates remaining entities is ignored, and the real entities no entity uses any more
    // are cut out of a new real geometry, the old one left as it is
    // (GeomVirtual::deleteEntitiesVirtual); the arc-length flags are made anew for the new
    // edges. out gets "warningvertices". All or nothing; every index is checked first:
    // "Domain_index_out_of_range" ("Domain" = the number given), "Edge_index_not_valid" and
    // "Vertex_index_out_of_range" ("Edge", "Vertex" = index + 1), "Internal_geometry_error" for
    // "point" given as "all".
    void del(qnbase::Prop& in, qnbase::Prop& out) override;
    // GeomVirtual::extractEntitiesVirtual in the full mesh numbering: a new Geom2Virtual of type
    // dim with a real geometry of its own; labels are full mesh indices of this object. Each new
    // edge keeps the arc-length flag of the edge it came from.
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override;
    void getNEntMesh(std::vector<int>& n) const override;
    void getNEntPhysics(std::vector<int>& n) const override;
    const Geom2Virtual& getMeshGeometry(const std::vector<std::vector<int>>& sel,
                                        std::shared_ptr<Geom>& holder) const override;
    void getGeomToMeshGeom(int dim, std::map<int, std::vector<int>>& map) const override;
    void checkValidityImpl(double scale) const override;

private:
    // Every type code is accepted.
    void checkType(int type) const override;

public:
    // --- Slots of Geom2 ---
    // The sub-geometry of the domains doms (from 1) in the physics numbering, sharing the real
    // geometry (GeomVirtual::extractEntitiesVirtual without the full mesh); edges and vertices
    // name the source of each new one, whose arc-length flag it keeps.
    void getSubReps(const std::vector<int>& doms, std::shared_ptr<Geom2>& out, std::vector<int>& edges,
                    std::vector<int>& vertices) const override;
    // NaN for a vertex without a representative real vertex.
    void getVertexCoord(int vertex, qnvec::DVec2& out) const override;
    void getAltEdgParam(Array<double, 2>& params) const override;
    // Plain edges only, else "Unsupported_operation_on_virtual_edge".
    std::shared_ptr<GeomCurve2> getEdgMfd(int edge) const override;
    // An arc-length edge: one spline over its polygon, from 0 to its upper bound.
    void getEdgeCurve(int edge, std::shared_ptr<GeomCurve2>& curve, double& start, double& end) const override;
    // An arc-length edge: a wrapper over polygon; a real edge: the real edge's wrapper.
    std::shared_ptr<EdgeWrapper> getEdgeWrapper(int edge, const std::shared_ptr<EdgePolygon>& polygon) const override;
    std::shared_ptr<EdgeWrapper> getEdgeWrapper(int edge) const override;
    // The densest real part decides, parts shorter than 0.5 % of the edge counting as 0.5 %.
    int getEdgNumMeshResPoints(int edge) const override;
    std::shared_ptr<CircularEdgeData> getCircularData(int edge, qngeom::Direction& direction,
                                                      double relTol) const override;
    // By arc length on the polygon for an arc-length edge, on the real edge otherwise;
    // "Edge_index_not_valid" ("Index") outside the edges, and a failed evaluation gets
    // "Failed_evaluate_derivative_edge" ("Edge" = edge + 1) on top.
    void edgeEval(int edge, double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                  qnvec::DVec2* d3) const override;
    // With tolerance gscale x gtol; "Edge_index_not_valid" ("Index", for the chain form "Edge").
    void edgeProject(int edge, int n, const qnvec::DVec2* points, double* t, double* dist) const override;
    void edgeChainProject(int edge, int n, const qnvec::DVec2* points, double start, double* t,
                          double* dist) const override;
    // GeomVirtual::partitionEdgesVirtual, all or nothing.
    void partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) override;
    // Reverses an edge through the topology. A real geometry or topology held elsewhere is
    // first replaced by a private copy; the adjacency cache and the edge's polygon slot are
    // dropped.
    void swapEdgOrient(int edge) override;
    void regenerateMfds() override;

    // The virtual form of composing one part of an assembly (GeomVirtual::compAssemblyPartVirtual),
    // called by the dispatch on the new object.
    void compAssemblyPartVirtual(std::shared_ptr<Geom>& assembly, int part, std::vector<std::shared_ptr<Geom>>& inputs,
                                 qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // A new virtual geometry (type recomputed) of part `part` of the real assembly, over the
    // duplicate of that part that the assembly makes, with this topology cut down to the part;
    // maps gets per dimension, for every full mesh entity, its index in the part or -1 (domains
    // from 1). In the physics view, the arc-length flags set up. A real geometry that is no assembly throws
    // "Internal_geometry_error" (file geom2virtual); a part outside 0..getNumParts() - 1 the
    // real assembly's refusal, before the topology is copied; an entity partly in the part
    // "Internal_geometry_error" (file virtualtopo). This object does not change.
    std::shared_ptr<Geom> extractPart(int part, std::vector<std::vector<int>>& maps) const;

    // --- Slots of GeomVirtual ---
    void initVirtual(const std::shared_ptr<GeomReal>& real) override;
    Geom& geomVirtual() override { return *this; }
    const Geom& geomVirtual() const override { return *this; }
    GeomReal& geomRealRef() override;
    const GeomReal& geomRealConstRef() const override;
    std::shared_ptr<GeomReal> geomRealPtr() override;
    std::shared_ptr<const GeomReal> geomRealConstPtr() const override;
    std::shared_ptr<qngeom::VirtualTopo>& virtualTopo() override { return virtTopo_; }
    const qngeom::VirtualTopo& virtualTopoConstRef() const override { return *virtTopo_; }
    void copyGeomReal() override;
    void csgVirtual(std::vector<std::shared_ptr<Geom>>& inputs, bool assembly, qnbase::Prop& in, qnbase::Prop& out,
                    qnutil::RunInfo& runInfo) override;
    void virtualizeAux(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qngeom::DomAdj>& adj) override;
    // The flags grow to the full mesh edges; virtual and mesh-control edges get 1. A flag is
    // never cleared.
    void setupArcLengthParameters() override;
    // A new topology numbers the entities anew: the cached adjacency and polygons go with the old.
    void setVirtualTopo(const std::shared_ptr<qngeom::VirtualTopo>& topo) override {
        virtTopo_ = topo;
        resetEdgePolygons();
        resetAdjCache();
    }
    // A geometry that is not a real 2-D geometry throws geom2real_cast's failure; the edge
    // polygons are dropped.
    void setGeomReal(const std::shared_ptr<GeomReal>& real) override;
    void compositeDom(std::vector<int>& flags, bool flag, qngeom::DomAdj& adj, bool flag2) override;
    void resetEdgePolygons() override;
    void useFullMeshGeometry(bool full) override;

    // --- Own operations ---
    const std::shared_ptr<Geom2Real>& getGeomReal() const { return realGeom_; }
    // true when edge is evaluated by arc length on its polygon; false at or beyond the flags.
    bool useArcLengthParameters(int edge) const;
    // target gets this object's real geometry (shareReal) or a private duplicate, a copy of
    // the topology and of the arc-length flags and the Geom base state; its caches are not
    // touched.
    void duplicateTo(Geom2Virtual& target, bool shareReal) const;
    // Per dimension a compact numbering of the full mesh entities with a representative real
    // entity (-1 for the others), and the counts given; domains from 1 after the exterior 0.
    void getCompactMaps(std::vector<std::vector<int>>& maps, std::vector<int>& counts) const;
    // The representative of dimension 0 to 2 (-1 for none); another dimension throws
    // "Internal geometry error.".
    int getRealEntIx(int dim, int ent) const;
    // The topology's answers for real entity r.
    bool isIgnored(int dim, int r) const;
    bool isRemoved(int dim, int r) const;
    // --- The virtualize driver ---
    // Applies the virtual operations of in (GeomVirtual::virtualizeVirtual); all or nothing: a
    // failure leaves the geometry as it was.
    void virtualize(qnbase::Prop& in, qnbase::Prop& out);
    // Collapses the flagged edges (collEdg in and out: on return the flags name the edges that
    // collapsed; an edge that cannot collapse is dropped without a message) and, with keep and
    // remove both >= 0, merges vertex remove into keep through the one edge joining them.
    // physAdj is the adjacency of the physics view, meshAdj of the full mesh view, in which the
    // geometry must be; both need the vertex-edge, edge-domain and vertex-domain pairs.
    // mergedVertices gets the new merged vertices; domains whose whole boundary collapsed
    // disappear; the geometry ends in the full mesh view with the step's map composed after the
    // history. Failures (a mesh-control neighbour, an edge that would become closed, a domain
    // with interior entities or bounded by one edge) leave the topology unchanged.
    void collapseEdg(int keep, int remove, std::vector<int>& collEdg, qngeom::DomAdj& physAdj,
                     qngeom::DomAdj& meshAdj, std::vector<int>& mergedVertices);

private:
    // The all-or-nothing frame of in-place edits keeps and restores the private state.
    friend class qngeom::VirtualEdit;

    int getRealVtxIx(int vertex) const;
    int getRealEdgIx(int edge) const;
    // A new empty topology when there is none; an empty one is laid over the real geometry.
    void init();
    // Gives the object a private real geometry and topology before a swap when others hold them.
    void makeSwapPrivate();
    // "Edge_index_not_valid" ("Index") outside the edges.
    void checkEdge(int edge) const;

    std::shared_ptr<Geom2Real> realGeom_;
    std::shared_ptr<qngeom::VirtualTopo> virtTopo_;
    // The edge-polygon cache (virtualpolygoncache.h): each slot built at most once behind its
    // own flag and published for lock-free reads.
    std::shared_ptr<qngeom::VirtualPolygonCache> edgePolygons_;
    std::vector<char> arcLengthParam_;
};

// g as a Geom2Virtual when its space dimension is 2 and it isVirtual(); otherwise
// "Internal_geometry_error" ("Geom2Virtual object expected").
TVGEOM_API std::shared_ptr<Geom2Virtual> geom2virtual_cast(const std::shared_ptr<Geom>& g);
TVGEOM_API std::shared_ptr<const Geom2Virtual> geom2virtual_const_ptr_cast(const std::shared_ptr<const Geom>& g);
TVGEOM_API Geom2Virtual& geom2virtual_cast(Geom& g);
TVGEOM_API const Geom2Virtual& geom2virtual_cast(const Geom& g);
// The mixin's geometry when its space dimension is 2; otherwise "Internal_geometry_error"
// ("2D geometry expected").
TVGEOM_API const Geom2Virtual& geom2virtual_cast(const GeomVirtual& g);
