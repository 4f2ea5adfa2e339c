// Geom3Virtual, the virtual 3-D geometry laid over a real 3-D geometry through a virtual
// topology, and its casts geom3virtual_cast and geom3virtual_const_ptr_cast.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "direction.h"
#include "geom3.h"
#include "geomvirtual.h"
#include "smallset.h"
#include "tvgeom_export.h"

class CoordHashMap;
class Geom3Real;
class Geom3Vtx;
class EdgePolygon;

namespace qndatacarrier {
class RenderDrawGeom;
class RenderDrawGeom3D;
} // namespace qndatacarrier

namespace qngeom {
class Geom3VirtualRenderCache;
class GeomAssoc;
class NarrowFaceRegions;
class GeomVirtualSubOp;
class VirtualEdit;
class VirtCollapseFacTopo;
class VirtualTopo;
} // namespace qngeom

// A Geom3 whose vertices, edges, faces and domains are the entities of a qngeom::VirtualTopo
// over a real 3-D geometry (Geom3Real). Every query translates virtual indices into real ones
// through the topology and asks the real geometry; over an identity topology the object
// answers as its real geometry.
//
// Copies made by the copy constructor share the real geometry, the topology, the edge
// polygons and the render cache with the source; duplicate owns a private real geometry,
// duplicateVirt shares the real geometry and copies the topology. A real geometry that
// another object holds is never changed in place: the orientation swaps first give this
// object a private real geometry, and a private topology when another object holds it.
// The compositing and collapse operations append their records to the render cache; every
// other operation that changes the entities, their orientation or their coordinates drops it.
//
// Const queries may run on several threads while nothing changes the object; the edge-polygon
// cache is filled under the rules of getEdgePolygon. Operations of the virtual layer that are
// not available on this object throw "Unsupported_operation_on_virtual_geometry" (file
// geom3virtual) with a detail naming them.
class TVGEOM_API Geom3Virtual : public Geom3, public GeomVirtual, public std::enable_shared_from_this<Geom3Virtual> {
public:
    using Geom3::getVtxCoord;
    using Geom3::faceNormal;
    using Geom3::edgProjectFac;
    using Geom::scale;
    using Geom::transform;

    // The newest record version.
    static constexpr int VERSION = 2;

    // Empty: no real geometry and no topology until initVirtual; voids not labelled.
    Geom3Virtual();
    explicit Geom3Virtual(int type);
    // Shares the real geometry, the topology, the polygons and the render cache.
    Geom3Virtual(const Geom3Virtual& other);
    Geom3Virtual& operator=(const Geom3Virtual& other);
    ~Geom3Virtual() override;

    static std::string getStaticClassID() { return "Geom3Virtual"; }
    static bool isStaticClassID(const std::string& id) { return id == "Geom3Virtual"; }

    // --- Slots of Serializable ---
    // Writes the record of the version prop's "compat" (checked with its default, compared as
    // a whole string) chooses: "3.5a", "4.0", "4.0a" version 0 (without the flag), "4.2a",
    // "4.3b" version 1, else VERSION with the attribute block. The topology refuses the old
    // values, so those writes fail with "Internal_geometry_error" after the real geometry.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Reads a record of versions 0 to 2 into an object made empty: another version throws
    // "Incompatible_native_file_version"; a real geometry that is no Geom3Real its cast's
    // failure; the topology's and the attribute block's failures pass on. A failed read
    // leaves the object to discard.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override { return getStaticClassID(); }
    // The topology checksum of this object and of its mesh geometry, seeded with the real
    // geometry's checksum.
    std::uint64_t calculateCheckSum() const override;

    // --- Slots of GeomMesh ---
    bool isEntityLinear(int dim, int ent) const override;
    // The cached polygon of an edge, built on demand; a built slot is read here without a call
    // or a lock.
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool inParallel) const final {
        const qngeom::VirtualPolygonBlock* block = edgePolygons_->block();
        if (block && edge >= 0 && edge < block->size &&
            block->built[static_cast<std::size_t>(edge)].load(std::memory_order_acquire))
            return block->polygons[static_cast<std::size_t>(edge)];
        return fillEdgePolygon(edge, inParallel);
    }
    void computeEdgePolygons() const override;
    // 3 x vertices: the representative real vertex's coordinates, NaN for a vertex without one.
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
    // without one.
    void getEntityPartID(int dim, std::vector<int>& v) const override;
    void getEntityIndicesInPart(int dim, std::vector<int>& v) const override;
    bool hasCadRep() const override;
    std::uint64_t getSizeInMemory() const override;
    std::vector<int> isEdgeCircular() const override;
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
    int getBndMfdSense(int bnd) const override;
    void orientBnd(qnbase::Prop& prop) override;
    std::shared_ptr<qngeom::Box> getCoordBox(BoxType type) const override;

private:
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;

public:
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;
    void computeEdgePolygon(int edge) const override;
    std::shared_ptr<Geom> scale(const Array<double, 2>& factors, const Array<double, 2>& point) const override;
    // The real geometry is duplicated and the copy transformed; the edge polygons are dropped.
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    // Converts the geometry in place to points (0), curves (1), surfaces (2) or a solid (3 or -1,
    // solidified first) by deleting what the type does not hold (del with "deladjent" 0); out
    // gets del's keys, in is not read. The history runs from the entities at the call, over the
    // solidification. A type outside -1..3 throws "Internal_error_geometry_decomposition"
    // ("Invalid from/to range in coercion") before anything. All or nothing: on any failure
    // the real geometry, topology, type and history stay as they were.
    void coerce(int type, qnbase::Prop& in, qnbase::Prop& out) override;
    // Deletes the entities that in selects ("subdomain", "face", "edge", "point": "all", "none"
    // or index lists, domains from 1, the others from 0; "deladjent", default 1, also deletes
    // what bounds only deleted entities): what can no longer exist is deleted, what still
    // separates remaining entities is ignored (composited into its neighbours), and the real
    // entities no entity uses any more are cut out of a new real geometry, the old one left as
    // it is (GeomVirtual::deleteEntitiesVirtual). out gets "warningedges" and "warningvertices",
    // the listed edges and vertices that could be neither. All or nothing; every index is
    // checked first: "Domain_index_out_of_range" ("Domain" = the number given),
    // "Face_index_not_valid", "Edge_index_not_valid" and "Vertex_index_out_of_range" ("Face",
    // "Edge", "Vertex" = index + 1), "Internal_geometry_error" for "edge" or "point" given as
    // "all".
    void del(qnbase::Prop& in, qnbase::Prop& out) override;
    // GeomVirtual::extractEntitiesVirtual in the full mesh numbering: a new Geom3Virtual of type
    // dim with a real geometry of its own; labels are full mesh indices of this object.
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override;
    void getNEntMesh(std::vector<int>& n) const override;
    void getNEntPhysics(std::vector<int>& n) const override;
    const Geom3Virtual& getMeshGeometry(const std::vector<std::vector<int>>& sel,
                                        std::shared_ptr<Geom>& holder) const override;
    void getGeomToMeshGeom(int dim, std::map<int, std::vector<int>>& map) const override;
    void checkValidityImpl(double scale) const override;

private:
    // Every type code is accepted.
    void checkType(int type) const override;

public:
    // --- Slots of Geom3 ---
    int getNumFac() const override;
    void getIsolVtxFac(std::vector<std::vector<int>>& out) const override;
    void getEdgAdjFac(int edge, EdgAdjFac& out) const override;
    // Every edge's getEdgAdjFac; without a cached adjacency over composite faces, the direction
    // of each real face in its face is looked up once for all edges.
    void getEdgFac(std::vector<EdgAdjFac>& out) const override;
    void getEdgIsolDomExt(std::vector<std::pair<bool, int>>& out) const override;
    void faceEval(int face, double u, double v, int order, qnvec::DVec3* p, qnvec::DVec3* du, qnvec::DVec3* dv,
                  qnvec::DVec3* duu, qnvec::DVec3* duv, qnvec::DVec3* dvv) const override;
    void faceDeriv(const std::vector<int>& faces, const Array<double, 2>& params, int order,
                   Array<double, 3>& out) const override;
    void evalCoordFac(const qngeom::Param2d& par, qnvec::DVec3& out) const override;
    void faceNormal(int face, const std::vector<qngeom::Param2d>& pars,
                    std::vector<qnvec::DVec3>& normals) const override;
    void faceNormal(int face, const qngeom::Param2d& par, qnvec::DVec3& normal, bool flag) const override;
    void getFacNormalInVtx(int face, int vertex, qnvec::DVec3& normal) const override;
    void evalNormal(const std::vector<int>& faces, const Array<double, 2>& params,
                    Array<double, 2>& normals) const override;
    void faceFF2(const std::vector<int>& faces, const Array<double, 2>& params, Array<double, 3>& tangents,
                 Array<double, 3>& ff2) const override;
    double pointProjectFac(int face, const qngeom::Param2d& start, const qnvec::DVec3& point,
                           qngeom::Param2d& out) const override;
    void edgProjectFac(int face, const std::vector<qnvec::DVec3>& points, bool startSingular, bool endSingular,
                       const qnvec::DVec2& startParam, const qnvec::DVec2& endParam,
                       std::vector<qnvec::DVec2>& out) const override;
    void edgProjectFac(int face, const std::vector<qnvec::DVec3>& points,
                       std::vector<qngeom::Param2d>& out) const override;
    void graphProjectFac(int face, const std::vector<qnvec::DVec3>& points,
                         const std::vector<qnvec::SmallSet<int, 8>>& graph, std::vector<qngeom::Param2d>& pars,
                         std::vector<qnvec::DVec3>& out) const override;
    // The representative real vertex's coordinates; a vertex without one throws
    // "Vertex_index_is_not_valid" ("Point" = vertex + 1).
    void getVtxCoord(Array<double, 1>& out, int vertex) const override;
    void getVtxParFac(int face, int vertex, qnvec::DVec2& out) const override;
    int getEdgNumMeshResPoints(int edge) const override;
    std::shared_ptr<GeomSurf> getFacMfd(int face) const override;
    bool isSingularFac(const qngeom::Param2d& par) const override;
    bool isSingularFac(int face) const override;
    qngeom::SingularVertexType singularParamFac(const qngeom::Param2d& par) const override;
    std::shared_ptr<qngeom::Box> getFacBox(int face) const override;
    void getFacParBox(Array<double, 2>& out, int face) const override;
    void edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1,
                          const std::vector<int>& faces2, std::vector<double>& angles, bool flag) const override;
    std::shared_ptr<qngeom::FaceShapeData> getFaceShapeData(int face, qngeom::Direction& dir,
                                                            qngeom::FaceShape wanted) const override;
    std::shared_ptr<CircularEdgeData> getCircularData(int edge, double relTol) const override;
    Array<double, 2> faceParallelWorkPlane(int face, const std::string& text, bool flag) const override;
    std::vector<int> getEdgeSpannedDimension() const override;
    Array<double, 2> planarEdgeWorkPlane(int edge, bool flag) const override;
    bool getWorkPlaneFromCircularEdge(int edge, Array<double, 2>& workPlane, bool flag) const override;
    Array<double, 2> edgeFaceWorkPlane(int edge, int face, double angle, bool flag) const override;
    // GeomVirtual::partitionEdgesVirtual, all or nothing.
    void partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) override;
    // Builds one record per face (polygons: one per edge, indexed by edge number) under the
    // lock shared by the copies. Once built, later calls do nothing while the face count is
    // unchanged; every change of the entities empties the records, a record list of another
    // length throws "Internal_geometry_error" ("The geometry has been modified"). A failure
    // leaves the records as they were; one on face j carries
    // "Failed_to_analyze_local_face_topology" ("Face" = j + 1); three boundary edges at a
    // hidden vertex throw "Internal_geometry_error" ("Face", "The outer edges of a face does
    // not form a 1-manifold."). Must not run while another thread reads the records.
    void setupVirtFacTopo(const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons) const override;
    // Per dimension, per real entity of the real geometry, its entity in the mesh geometry
    // of the lists, -1 for none.
    void getRealToVirtualMap(const std::vector<std::vector<int>>& real,
                             std::vector<std::vector<int>>& virt) const override;
    // A copy over the real geometry's native-kernel form, with an identity history.
    std::shared_ptr<Geom3> convertToTavrel() const override;
    void preSwapOrient() override;
    void postSwapOrient(bool flag) override;
    // Reverses an edge (face) through the topology. A real geometry or topology held elsewhere
    // is first replaced by a private copy; the adjacency cache is dropped, and for an edge its
    // polygon slot.
    void swapEdgOrient(int edge) override;
    void swapFacOrient(int face) override;
    // One surface per real face of the face, in the face's own sense.
    void getSurfacesForFace(int face, std::vector<std::shared_ptr<GeomSurf>>& out) const override;
    // params and singular from the representative real vertex of each of globalVertices on the
    // real face record.realFac, parBox the real face's parameter box.
    void fillParRepData(VirtualFacFac& record, const std::vector<int>& globalVertices) const override;

    // The virtual form of composing one part of an assembly (GeomVirtual::compAssemblyPartVirtual),
    // called by the dispatch on the new object.
    void compAssemblyPartVirtual(std::shared_ptr<Geom>& assembly, int part, std::vector<std::shared_ptr<Geom>>& inputs,
                                 qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // A new virtual geometry (type recomputed) of part `part` of the real assembly, over the
    // duplicate of that part that the assembly makes, with this topology cut down to the part;
    // maps gets per dimension, for every full mesh entity, its index in the part or -1 (domains
    // from 1). In the physics view, the adjacency cache reset. A real geometry that is no assembly throws
    // "Internal_geometry_error" (file geom3virtual); a part outside 0..getNumParts() - 1 the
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
    // GeomVirtual's Boolean operation, then the adjacency cache and the edge polygons dropped.
    void csgVirtual(std::vector<std::shared_ptr<Geom>>& inputs, bool assembly, qnbase::Prop& in, qnbase::Prop& out,
                    qnutil::RunInfo& runInfo) override;
    void virtualizeAux(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qngeom::DomAdj>& adj) override;
    void setupArcLengthParameters() override {}
    // A new topology numbers the entities anew: the cached adjacency, the polygons and the face
    // topology records go with the old.
    void setVirtualTopo(const std::shared_ptr<qngeom::VirtualTopo>& topo) override {
        virtTopo_ = topo;
        dropRenderCache();
        resetEdgePolygons();
        resetAdjCache();
        dropFacTopo();
    }
    // A geometry that is not a real 3-D geometry throws geom3real_cast's failure.
    void setGeomReal(const std::shared_ptr<GeomReal>& real) override;
    void compositeDom(std::vector<int>& flags, bool flag, qngeom::DomAdj& adj, bool flag2) override;
    void resetEdgePolygons() override;
    void useFullMeshGeometry(bool full) override;

    // --- Own operations ---
    const std::shared_ptr<Geom3Real>& getGeomReal() const { return realGeom_; }
    // Replaces a real geometry without CAD representation by cad, one with one and with the
    // same entity counts; otherwise "Internal_geometry_error", the old geometry kept.
    void setCadGeometry(const std::shared_ptr<Geom3Real>& cad);
    // target gets this object's real geometry (shareReal) or a private duplicate, a copy of
    // the topology and the Geom base state; its caches are not touched.
    void duplicateTo(Geom3Virtual& target, bool shareReal) const;
    qngeom::Geom3VirtualRenderCache* getVirtRenderCache() const { return renderCache_.get(); }
    // Does nothing: no cache is made here.
    void setVirtRenderCache(int level, bool flag, const qndatacarrier::RenderDrawGeom3D& rd) const;
    // Writes the render cache's mesh of (level, flag), built on demand from the ancestors'
    // meshes, into target, and sizes the four maps of a RenderGeom3D target to the entity
    // counts; true when it did. False without a render cache, when the slot cannot be had or
    // when mesh-control entities make the full mesh counts differ from the entity counts. A
    // target that is no RenderDrawGeom3D throws "Internal_geometry_error" ("RenderDrawGeom3D
    // object expected"); the failure of a replay passes on.
    bool getRenderDrawGeomFromRenderingMeshCache(qndatacarrier::RenderDrawGeom* target, int level, bool flag) const;
    // Writes into out the render data of this geometry made from real, the render data of its
    // real geometry, without triangulating again: points of the vertices, the real curves of
    // each edge joined, sheets of the real faces of each face joined and repaired, solid boxes
    // and the twelve adjacency lists. meshNumbering numbers the output by the full mesh list
    // (leaving out entities without a real entity), else by the entities of this geometry.
    // real is checked first: its point, curve and sheet counts must be the real geometry's
    // entity counts, the vertex number lists of the points and of every valid curve and sheet
    // must match them and hold no negative number, and every triangle corner must lie in its
    // sheet; a violation throws "Tavrel_assertion_failure" (file geom3virtual_render) naming
    // the entity, out untouched. A face whose repair fails gets a sheet that is not valid with
    // the box of its real sheets, and a trace line. out may be real itself. Const and thread-safe
    // for distinct outputs.
    void updateRenderVirtual(const qndatacarrier::RenderDrawGeom3D& real, bool meshNumbering,
                             qndatacarrier::RenderDrawGeom3D& out) const;
    // Runs the remove-details process of in's "virtopprocess" (an empty process without one) until
    // one operation has changed this geometry (true, its record in out), the next operation
    // needs render data not supplied ("VirtOpContinue" 1: render what the process's
    // getNextRenderLevel names, whose sheet and solid counts must be this geometry's face and
    // domain counts, and call again), the process is finished (0) or the run is cancelled (-1).
    // A cancel right after an applied operation answers false with -1 and keeps the record:
    // a caller must take the record whenever out holds "VirtOpName".
    bool automaticVirtualProcessing(qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo) override;
    // --- The virtualize driver ---
    // Applies the virtual operations of in (GeomVirtual::virtualizeVirtual), writing the output
    // keys to out; all or nothing: a failure leaves the geometry as it was.
    void virtualize(qnbase::Prop& in, qnbase::Prop& out);
    // Collapses the faces of collFac (without any, those between the edges to merge) onto vertices or
    // curves in passes, retrying a face a pass left in the next one's numbering unless its neighbours
    // removed it, then canonizes; each pass and the canonization add history. tol (in and out): the
    // tolerance of a collapse to a vertex. vertices, edges: the merged ones; faces: each collapsed
    // face in its pass's numbering. Bad list entries: "Face_index_not_valid", "Edge_index_is_not_valid".
    void collapseFac(const std::vector<int>& mergEdgKeep, const std::vector<int>& mergEdgRemove,
                     const std::vector<int>& collFac, bool forceCollapse, double& tol, std::vector<int>& vertices,
                     std::vector<int>& edges, std::vector<int>& faces);
    // One pass of collapseFac over plans (in the numbering of this geometry, physAdj and
    // meshAdj its physics and full mesh adjacency): collapses the plans' edges, merges their
    // vertices, collapses the faces of the edge plans that still agree, merging their long
    // sides, and drops the domains left without boundary. strict passes the failures of the
    // edge checks on; without it plans whose edges would break the geometry are dropped, and a
    // failed check answers false with nothing changed. sel gets the plans whose faces
    // collapsed; vtxSet and edgSet (merged vertices and edges) are renumbered and extended;
    // stepAssoc maps the entities before the pass to those after it. True when the topology
    // changed. Throws "Failed_to_collapse_face" ("Edge", "Edge becomes closed."), the domain
    // failures of determineCollDomFromFac and "Tavrel_assertion_failure" on broken plans.
    bool collapseFacImpl(const std::vector<std::shared_ptr<qngeom::VirtCollapseFacTopo>>& plans, bool strict,
                         GeomRealCopyWrapper& wrapper, qngeom::DomAdj& physAdj, qngeom::DomAdj& meshAdj,
                         std::set<int>& vtxSet, std::set<int>& edgSet, qnvec::TvBoolVector& sel,
                         std::shared_ptr<qngeom::GeomAssoc>& stepAssoc);
    // Collapses the narrow regions of the listed faces of width up to width (in and out).
    void collapseFacNarrowRegions(const std::vector<int>& faces,
                                  const std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& render, bool forceCollapse,
                                  const std::shared_ptr<GeomMesh>& meshRender, double& width, int& found,
                                  int& collapsed, std::vector<int>& processed);
    // The narrow regions (parts of a face where its boundary comes closer to itself than
    // width, model units) of the listed faces, one list per face that has some, in face order.
    // render is a render of this geometry (one curve per edge, one sheet per face) and points
    // its points (getAllVertices); edges are read through their curves' point lists. A face
    // outside the faces throws "Face_index_not_valid" ("Face" = index + 1), render data that
    // disagree with the geometry "Internal_geometry_error" naming what disagrees, both before
    // any detection. The faces are detected in parallel from 20 on, the arc lengths from 50
    // listed edges on; the result does not depend on it. The first failure of a parallel loop
    // reaches this caller alone. Only reads the geometry: concurrent calls are safe.
    std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>>
    determineNarrowFaceRegions(const std::vector<int>& faces, const qndatacarrier::RenderDrawGeom3D& render,
                               const std::vector<qnvec::DVec3>& points, double width) const;
    // --- Collapsing edges and merging vertices ---
    // Collapses the flagged edges (collEdg in and out: on return the flags name the edges that
    // collapsed; an edge that cannot collapse is dropped without a message) and, with keep and
    // remove both >= 0, merges vertex remove into keep through the one edge joining them.
    // physAdj is the adjacency of the physics view, meshAdj of the full mesh view, in which the
    // geometry must be. mergedVertices gets the new merged vertices; faces whose whole boundary
    // collapsed and domains whose whole boundary collapsed disappear. The step's map is composed
    // after the history. True when something collapsed. Failures (a mesh-control neighbour, an
    // edge that would become closed, a face or domain with interior entities, a face bounded by
    // one edge) leave the topology unchanged.
    bool collapseEdg(int keep, int remove, std::vector<int>& collEdg, const qngeom::DomAdj& physAdj,
                     const qngeom::DomAdj& meshAdj, std::vector<int>& mergedVertices);
    // Sizes domFlags to getNumDom() and flags (domain n at index n - 1) every domain all of whose
    // non-embedded faces are flagged in facFlags. Such a domain with an embedded face, an edge
    // not on one of its faces or a vertex not on one of its edges throws
    // "The_operation_resulted_in_an_invalid_geometry" ("Domain" = n, "A collapsed domain contains
    // interior entities."); one next to a mesh-control entity throws
    // "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities"
    // ("Domain" = n). physAdj and meshAdj as for collapseEdg. Always answers false.
    bool determineCollDomFromFac(const std::vector<int>& facFlags, const qngeom::DomAdj& physAdj,
                                 const qngeom::DomAdj& meshAdj, std::vector<int>& domFlags) const;
    // The maps of a collapse (rows new entities, columns old ones, +1.0 or -1.0 by direction),
    // read in the full mesh view, which they switch on. Edge collapse: each new vertex from the
    // first member of its group, the flagged edges (faces, domains) without image and the
    // others renumbered in order; a count that did not change gives the identity. Face
    // collapse: vertices the identity, each new edge from the first member of its group, each
    // new face from every member of its group, domains as for the edge collapse. Vertex merge:
    // each new vertex from the first member of its group, the rest the identity. Domain maps
    // carry the exterior at row and column 0.
    std::shared_ptr<qngeom::GeomAssoc> setCollapseEdgAssoc(int nVtxOld, int nFacOld, int nDomOld,
                                                           const std::vector<std::vector<std::pair<int, qngeom::Direction>>>& vtxGroups,
                                                           const std::vector<int>& edgeFlags,
                                                           const std::vector<int>& facFlags,
                                                           const std::vector<int>& domFlags);
    std::shared_ptr<qngeom::GeomAssoc> setCollapseFacAssoc(int nVtx, int nEdgOld, int nFacOld, int nDomOld,
                                                           const std::vector<std::vector<std::pair<int, qngeom::Direction>>>& edgeGroups,
                                                           const std::vector<std::vector<std::pair<int, int>>>& facGroups,
                                                           const std::vector<int>& domFlags);
    std::shared_ptr<qngeom::GeomAssoc> setMergeVtxAssoc(int nVtxOld,
                                                        const std::vector<std::vector<std::pair<int, qngeom::Direction>>>& vtxGroups);
    // The sub-geometry of the domains (from 1) in the physics numbering, sharing the real
    // geometry (GeomVirtual::extractEntitiesVirtual without the full mesh); the maps name the
    // source face, edge and vertex of each new one.
    void getSubReps(const std::vector<int>& domains, std::shared_ptr<Geom3>& sub, std::vector<int>& faceMap,
                    std::vector<int>& edgeMap, std::vector<int>& vertexMap) const;

    // --- Partitioning edges ---
    // The map of an edge partitioning done inside another operation, from the counts before
    // it (nPhysVtx physics vertices, nVtx vertices and nEdg edges) to the entities now, shown
    // in the full mesh view: old vertex i stays i below nPhysVtx and moves up by the number of
    // new vertices otherwise; new edge j comes from old edge edgLabels[j] (~label: reversed);
    // faces and domains keep their numbers. No new vertex, counts that do not fit or a label
    // outside the old edges throw "Tavrel_assertion_failure".
    std::shared_ptr<qngeom::GeomAssoc> setPartitionEdgAssoc(int nPhysVtx, int nVtx, int nEdg,
                                                            const std::vector<int>& edgLabels);

    // --- Tangent chains and face angles ---
    // Per real edge the set of real faces adjacent to it, filled on first use.
    using FaceAngleCache = std::map<int, std::set<int>>;
    // The edge set ordered along the face's boundary and split into tangent-continuous
    // components: inserts (edge, component - 1) for every edge; answers the number of
    // components. polygons are by edge.
    int getContinuousTangentEdgeCC(int face, const std::set<int>& edges,
                                   const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons,
                                   std::map<int, int>& componentOfEdge, double cosTol) const;
    // The components (from 1) of an ordered loop or chain, the turning angle at every kink and
    // the position where a component of a closed loop starts (-1 for none); polygons are by
    // loop position.
    int getContinuousTangentEdgeCC(int face, const std::vector<std::pair<int, qngeom::Direction>>& loop,
                                   const std::vector<int>& vertices,
                                   const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons,
                                   std::vector<int>& components, std::vector<double>& angles, int& startIx,
                                   double cosTol) const;
    // The largest angle between face1 and face2 along the real edges of a virtual edge.
    double edgeMaxFacAngleCalc(int edge, int face1, int face2, bool flag,
                               const std::vector<qnvec::SmallSet<std::pair<int, int>, 4>>& edgFac,
                               FaceAngleCache& cache) const;

    // The projection context of one composite face, built once per call and used for all its
    // points by one thread.
    struct ProjCompData {
        // A real face of the composite face with its parameter box and the coordinate box of
        // its surface over that box; the flat corners are the ones the walk reads, the
        // parameter box enlarged by 1e-4 of its largest side.
        struct Candidate {
            int face = -1;
            std::shared_ptr<qngeom::Box> parBox;
            std::shared_ptr<qngeom::Box> coordBox;
            qnvec::DVec2 parLo, parHi;
            qnvec::DVec3 coordLo, coordHi;
        };
        std::vector<Candidate> candidates;
        double tol = 0.0;
        // (real face, candidate position), ascending.
        std::vector<std::pair<int, int>> byFace;
        // Per candidate, scratch of one point's walk: its ordering key and whether it was tried;
        // the positions of the candidates on the start guesses' faces.
        std::vector<double> keys;
        std::vector<unsigned char> taken;
        std::vector<int> onStart;
    };

    // --- Representative entities ---
    // Plain faces only, else "Unsupported_operation_on_virtual_face".
    int getRealFacIx(int face) const;
    // The topology's representative of dimension 0 to 3 without a plainness check; another
    // dimension throws "Internal geometry error.".
    int getRealEntIx(int dim, int ent) const;
    // The direction of a real face inside the face holding it.
    qngeom::Direction getRealFacDirection(int realFace) const;
    double getVtxAbsTol(int vertex, double x) const;
    // The start (end) vertex of an edge's real chain; null for an edge without real edges.
    const Geom3Vtx* getRealVtx1(int edge) const;
    const Geom3Vtx* getRealVtx2(int edge) const;

protected:
    // One record per face into out (resized to the face count), before the post-processing of
    // setupVirtFacTopo: vertices, edges and real-face records numbered locally over an
    // auxiliary geometry whose faces are the real faces.
    void getVirtFacTopoAux(const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons,
                           std::vector<std::shared_ptr<const VirtualFacTopo>>& out) const;

private:
    friend class Geom3VirtualTest;
    // The recording operations of the mixin reach the render cache.
    friend class GeomVirtual;
    // Appends op to the render cache, which must exist. A cache that another object holds (a
    // copy, a child cache) or that has a built slot is first replaced by a new empty cache whose
    // parent it is, so that no other holder and no built slot sees a record it did not see made.
    void pushRenderSubOp(std::shared_ptr<qngeom::GeomVirtualSubOp>&& op);
    // Forgets the render cache: its slots describe the entities as they were before a change
    // that left no record.
    void dropRenderCache() { renderCache_.reset(); }
    // The records of a collapse: the merge of vertices and collapse of edges, then, when faces
    // collapsed, their removal. nV, nF and nD are the counts before the collapse.
    void recordCollapseEdg(int nV, int nF, int nD, const std::vector<std::vector<std::pair<int, qngeom::Direction>>>& vtxGroups,
                           const std::vector<std::vector<std::pair<int, int>>>& edgeChains,
                           const std::vector<int>& edgeFlags, bool facCollapsed, const std::vector<int>& facFlags);
    // The geometry over the same real geometry whose faces are the real faces and whose edges
    // are the chains of real edges between the vertices the face records need.
    std::shared_ptr<Geom3Virtual> makeFacTopoAuxGeometry() const;
    // Empties the face topology records; every operation that changes the entities calls it.
    void dropFacTopo();
    // The all-or-nothing frame of in-place edits keeps and restores the private state.
    friend class qngeom::VirtualEdit;

    // Projects point onto the composite face of ctx, trying the start guesses' faces first.
    double pointProjectFacComp(const qnvec::SmallSet<qngeom::Param2d, 4>& starts, const qnvec::DVec3& point,
                               ProjCompData& ctx, qngeom::Param2d& out) const;

    int getRealVtxIx(int vertex) const;
    int getRealEdgIx(int edge) const;
    // The topology's isIdentity of dimension dim over the real geometry's count.
    bool isIdentity(int dim, int parts) const;
    // getEdgAdjFac from the cached adjacency or through the topology, kept apart from the
    // identity shortcut so that the shortcut stays a short call.
    void edgAdjFacThroughTopology(int edge, EdgAdjFac& out) const;
    // A new empty topology when there is none; an empty one is laid over the real geometry.
    void init();
    // Gives the object a private real geometry and topology before a swap when others hold them.
    void makeSwapPrivate();

    // Arc lengths along edge polygon of the points list names in coords (the edge's start
    // first, its end last): out[k] for point k + 1, the last entry the total length; an empty
    // list gives nothing, a list of one point an empty result.
    static void computeEdgVtxArcLen(const EdgePolygon& polygon, const std::vector<int>& points,
                                    const std::vector<qnvec::DVec3>& coords, double tol, std::vector<double>& out,
                                    std::vector<qnvec::DVec3>& scratchPoints, std::vector<double>& scratchDist);
    // computeEdgVtxArcLen of positions [50 block, 50 block + 50) of edges; lists by edge number.
    void computeEdgVtxArcLenBlock(int block, const std::vector<int>& edges, const std::vector<std::vector<int>>& points,
                                  const std::vector<qnvec::DVec3>& coords, double tol,
                                  std::vector<std::vector<double>>& out, std::vector<qnvec::DVec3>& scratchPoints,
                                  std::vector<double>& scratchDist) const;
    // The same for every edge of the list, in blocks of 50 over a team (edge by edge on the
    // caller below 50 edges); the polygons must be built. The first failure of this call's
    // workers is thrown to the caller.
    void computeEdgVtxArcLenPar(const std::vector<int>& edges, const std::vector<std::vector<int>>& points,
                                const std::vector<qnvec::DVec3>& coords, double tol,
                                std::vector<std::vector<double>>& out) const;

    // --- Narrow face regions ---
    // Detects faces[p] into slots[p] for every position p, one face at a time over a team;
    // a failure (converted as worker failures are) ends the work and is thrown to this caller.
    void determineNarrowFaceRegionsPar(const std::vector<int>& faces, const qndatacarrier::RenderDrawGeom3D& render,
                                       const std::vector<qnvec::DVec3>& points, double width,
                                       const std::vector<std::vector<double>>& arcLen,
                                       std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>>& slots) const;
    // The partition positions (arc lengths on an edge of length total, ascending) that stay
    // once positions in a kept one's cell of tol x total are dropped, as fractions of total;
    // map receives the hash of the kept arc lengths that later passes look positions up in.
    static std::vector<double> thinEdgePositions(const std::vector<double>& positions, double total, double relTol,
                                                 std::shared_ptr<CoordHashMap>& map);
    // One pass of the narrow-region step: splits edges where regions end inside them, cuts
    // the regions out of their faces through the real kernel, collapses the pieces and the
    // short edges the regions mark. nEnt are the entity counts and adj the adjacency before the
    // pass. Answers the association of the pass, or null when some region failed (failed then
    // names them: face to region indices, an empty set for the whole face). nextFaces gets the
    // pieces kept, in the final numbering.
    std::shared_ptr<qngeom::GeomAssoc>
    cutOutAndCollapseNarrowFaceRegions(const std::vector<int>& nEnt, const qngeom::DomAdj& adj,
                                       std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>>& regions,
                                       GeomRealCopyWrapper& wrapper, bool force,
                                       std::map<int, qnvec::SmallSet<int, 4>>& failed, std::vector<int>& nextFaces);

    // --- Composite faces and domains ---
    // Ignores the faces between the domains flagged in compDom and those flagged in ignoFac
    // that may go, joining the domains on their sides; adj is the physics view's adjacency.
    // With ignoAdj, ignoEdg and ignoVtx receive the edges and vertices left inside a composite
    // face or without a neighbour; facOld2New receives the new face of every old full mesh
    // face. Leaves the full mesh view on and extends the association history (the exterior
    // maps to itself); when no face is left to ignore nothing changes.
    void compositeDom3D(const std::vector<int>& compDom, bool ignoAdj, qngeom::DomAdj& adj, std::vector<int>& ignoVtx,
                        std::vector<int>& ignoEdg, std::vector<int>& ignoFac, std::vector<int>& facOld2New,
                        bool keepForMesh);
    // Groups of faces joined through the edges flagged in edgFlags (qngeom::VirtualTopo::Groups):
    // every face of role 0 seeds one group, led by it with direction +1, that takes in the faces
    // of role other than 0 reached through flagged edges (a face of role 1 seeds none and may
    // join several groups). An orientation conflict at a face of role 0 throws
    // "Tavrel_assertion_failure".
    static void determineCompositeFac(const std::vector<int>& edgFlags, const std::vector<int>& facRole,
                                      const qngeom::AdjList& edgFac, const qngeom::AdjList& facEdg,
                                      std::vector<std::vector<std::pair<int, int>>>& facGroups);
    // Whether an edge inside one composite face has a real edge that meets more than two real
    // faces of it, or two with one of them on both sides.
    bool selfIntersectingFac() const;

    static void determineOld2NewEnt(int n, const std::vector<std::vector<std::pair<int, qngeom::Direction>>>& groups,
                                    std::vector<int>& old2new);
    static void updateEntSet(const std::vector<int>& old2new, bool allowRemoved, std::set<int>& ents);

    // getEdgePolygon past its read of a built slot: the index check, growth and the build.
    const std::shared_ptr<EdgePolygon>& fillEdgePolygon(int edge, bool force) const;

    std::shared_ptr<Geom3Real> realGeom_;
    std::shared_ptr<qngeom::VirtualTopo> virtTopo_;
    // The edge-polygon cache (geomvirtual.h): each slot built at most once behind its own flag
    // and published for lock-free reads.
    std::shared_ptr<qngeom::VirtualPolygonCache> edgePolygons_;
    std::shared_ptr<qngeom::Geom3VirtualRenderCache> renderCache_;
};

// g as a Geom3Virtual when its space dimension is 3 and it isVirtual(); otherwise
// "Internal_geometry_error" ("Geom3Virtual object expected").
TVGEOM_API std::shared_ptr<Geom3Virtual> geom3virtual_cast(const std::shared_ptr<Geom>& g);
TVGEOM_API std::shared_ptr<const Geom3Virtual> geom3virtual_const_ptr_cast(const std::shared_ptr<const Geom>& g);
TVGEOM_API Geom3Virtual& geom3virtual_cast(Geom& g);
TVGEOM_API const Geom3Virtual& geom3virtual_cast(const Geom& g);
// The mixin's geometry when its space dimension is 3; otherwise "Internal_geometry_error"
// ("3D geometry expected").
TVGEOM_API const Geom3Virtual& geom3virtual_cast(const GeomVirtual& g);
