// GeomVirtual, the data-free mixin of every virtual geometry, the casts geomvirtual_cast and
// geom_cast of a mixin pointer, and qngeom::VirtualPolygonCache, the edge-polygon cache the
// virtual geometries hold.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "array.h"
#include "direction.h"
#include "geom.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class EdgePolygon;
class Geom3Virtual;
class GeomReal;
class GeomRealCopyWrapper;
struct CircularEdgeData;

namespace qnbase {
class Prop;
}
namespace qnutil {
class RunInfo;
}
namespace qnvec {
class TvBoolVector;
}
namespace qngeom {
class DomAdj;
class GeomAssoc;
class VirtualTopo;
} // namespace qngeom

// The interface through which the virtual operations, the Boolean operations and the Java
// layer reach the real geometry, the topology and the operation driver of a virtual geometry
// without knowing its dimension. The 2-D and 3-D virtual geometries implement it beside their
// Geom base. Operations that other parts of the virtual layer provide throw
// "Unsupported_operation_on_virtual_geometry" until then (file geomvirtual).
class TVGEOM_API GeomVirtual {
public:
    GeomVirtual() = default;
    GeomVirtual(const GeomVirtual&) = default;
    GeomVirtual& operator=(const GeomVirtual&) = default;

    // --- Slots, in the order of the virtual table ---
    virtual ~GeomVirtual();
    // Lays an identity topology (one plain entity per real entity) over real, which becomes
    // the real geometry (shared); the type becomes real's. A geometry of another kind or
    // dimension throws the real cast's failure.
    virtual void initVirtual(const std::shared_ptr<GeomReal>& real) = 0;
    // The geometry that carries this mixin.
    virtual Geom& geomVirtual() = 0;
    virtual const Geom& geomVirtual() const = 0;
    // The real-geometry mixin of the real geometry.
    virtual GeomReal& geomRealRef() = 0;
    virtual const GeomReal& geomRealConstRef() const = 0;
    // The real geometry, sharing ownership.
    virtual std::shared_ptr<GeomReal> geomRealPtr() = 0;
    virtual std::shared_ptr<const GeomReal> geomRealConstPtr() const = 0;
    virtual std::shared_ptr<qngeom::VirtualTopo>& virtualTopo() = 0;
    virtual const qngeom::VirtualTopo& virtualTopoConstRef() const = 0;
    // Gives the object a private duplicate of its real geometry.
    virtual void copyGeomReal() = 0;
    // The Boolean operation on virtual inputs, run on a fresh empty virtual geometry, which
    // becomes the result: the operation runs on the inputs' real geometries through Geom::csg
    // (assembly: group, else compose into one part), and the inputs' topologies are composed
    // over the real result, with a history from the inputs' virtual entities to the result's.
    // Options of in: "solidify" (1: full composition even for one input), and when grouping
    // "imprint" and "createpairs" (a bit per dimension). With imprint, in's "createpairs"
    // becomes 7 before the kernel runs and stays so; the lists "pairs" + k of out are then
    // translated only for the dimensions the caller asked, the others keep the kernel's real
    // numbering. A pair list must hold four lists, offsets from 0 and non-decreasing, the last
    // within its entity list (with imprint list 2 equal to list 0); otherwise
    // "Internal_geometry_error" naming the key, before out changes. The kernel's failures pass
    // on; the composition's refusals are "Unsupported_operation_on_virtual_geometry". Before
    // the kernel runs, an input that is null or of another space dimension throws
    // "Tavrel_assertion_failure", and inputs without a virtual one
    // "Unsupported_operation_on_virtual_geometry". The inputs never change; after a failure the
    // caller drops this object.
    virtual void csgVirtual(std::vector<std::shared_ptr<Geom>>& inputs, bool assembly, qnbase::Prop& in,
                            qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // Runs the ordered virtual operations of one virtualize call.
    virtual void virtualizeAux(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qngeom::DomAdj>& adj) = 0;
    // Builds the per-edge arc-length flags (2-D); nothing in 3-D.
    virtual void setupArcLengthParameters() = 0;
    // Replaces the topology (shared).
    virtual void setVirtualTopo(const std::shared_ptr<qngeom::VirtualTopo>& topo) = 0;
    // Replaces the real geometry (shared).
    virtual void setGeomReal(const std::shared_ptr<GeomReal>& real) = 0;
    // Ignores the entities of dimension sdim - 1 flagged in flags (faces in 3-D, edges in 2-D)
    // that may go, joining the domains on their two sides into composite domains; adj is the
    // physics view's adjacency. flag is "ignoadj" (its marks are discarded here), flag2
    // "keepformesh". Leaves the full mesh view on and extends the association history, unless
    // nothing was left to ignore.
    virtual void compositeDom(std::vector<int>& flags, bool flag, qngeom::DomAdj& adj, bool flag2) = 0;
    // Empties the edge-polygon cache.
    virtual void resetEdgePolygons() = 0;
    // Switches between the physics view (false) and the full mesh view (true). Nothing
    // happens when the topology reports no mesh-control entities and no pending change;
    // otherwise the adjacency and edge-polygon caches are dropped first.
    virtual void useFullMeshGeometry(bool full) = 0;

    // --- Services ---
    // Applies the virtual operations of ops in place, in their fixed order, leaving a history
    // of one parent, the geometry before the call, and the type recomputed; output keys go to
    // out. The options are checked first (an unknown key throws
    // "Unknown_or_unsupported_property"), then the lists (VirtualTopo::readOperationProps). All
    // or nothing: on any failure the geometry keeps its real geometry, topology, type,
    // attributes and history, and the failure passes on unchanged; a copy-constructed sibling
    // keeps the topology and history it shared.
    void virtualizeVirtual(qnbase::Prop& ops, qnbase::Prop& out);
    // Solidifies the geometry in place: a duplicate of the real geometry is solidified (the
    // kernel's selfCsg with "solidify" on) and the topology composed again over it, so that
    // ignored, composite, merged and collapsed entities survive; the history runs from the
    // entities before the call, the type is recomputed. All or nothing: on any failure the
    // object keeps its real geometry (never changed, whoever else holds it), topology, type
    // and history, and the failure passes on.
    void solidifyVirtual();
    // Composes part `part` of assembly with inputs into this new, empty object: the real
    // assembly (the assembly itself when real, which must be an assembly, else its cast's
    // failure) and the inputs' real geometries go through GeomAssembly::compAssemblyPartReal,
    // and the topologies of the assembly and the inputs are composed over its result. The
    // history has one parent for the assembly and one per input. The inputs never change;
    // after a failure the caller drops this object.
    void compAssemblyPartVirtual(std::shared_ptr<Geom>& assembly, int part, std::vector<std::shared_ptr<Geom>>& inputs,
                                 qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // A new virtual geometry of the entities ents of dimension d and what bounds them (the
    // shared extraction of extractEntities and getSubReps): ents are physics indices from 0,
    // domains from 1; with fullMesh they are taken to the full mesh numbering and the result
    // owns a real geometry cut down to what it uses, else it shares this one's. The selection
    // is sorted and freed of repeats first, and maps gets per dimension the source of each new
    // entity in order (VirtualTopo::extractEntities; full mesh indices with fullMesh). The type
    // of the result is d. This object does not change. A dimension outside 0..sdim or an entity
    // outside its dimension throws "Internal_geometry_error" ("Dimension", "Entity" counted
    // from 1; file geomvirtual) before anything is made.
    std::shared_ptr<GeomVirtual> extractEntitiesVirtual(int d, const std::vector<int>& ents, bool fullMesh,
                                                        std::vector<std::vector<int>>& maps) const;
    // For sdim 2 a new Geom2Virtual, for any other value a new Geom3Virtual, laid over a new
    // empty part of dimension sdim made by the native kernel.
    static std::shared_ptr<GeomVirtual> createGeomVirtual(int sdim);
    // Per dimension the full mesh entities (rows) by real entities (columns), entries +1 or -1
    // by direction; in the top dimension row and column 0 stand for the exterior.
    std::shared_ptr<qngeom::GeomAssoc> getRealToVirtAssoc() const;
    // The geometry that meshers mesh: this object when the topology has no mesh-control
    // entities (holder untouched); else a duplicate sharing the real geometry, in the full mesh
    // view (empty keep) or with the physics lists rebuilt keeping the listed entities, owned
    // by holder.
    const GeomVirtual& getMeshGeometryVirtual(const std::vector<std::vector<int>>& keep,
                                              std::shared_ptr<Geom>& holder) const;
    // The box of virtual domain dom (from 1): the union of its real domains' boxes; min and
    // max are left untouched for a domain without real domains.
    void getSubMinMaxCoordVirtual(int dom, Array<double, 2>& min, Array<double, 2>& max,
                                  GeomMesh::BoxType type) const;
    // The circle shared by every real part of a virtual edge (relative tolerance relTol), with
    // the averaged centre and radius; empty when a part is no arc, the parts lie on different
    // circles or the edge has no real parts. In 2-D dir gets the first part's sense around the
    // circle, reversed when that part runs backwards in the edge; in 3-D it is not written.
    std::shared_ptr<CircularEdgeData> getCircularDataVirtual(int edge, qngeom::Direction& dir, double relTol) const;
    // Puts the virtual entities into canonical order (the real geometry first when
    // realChanged) and answers the map from the old entities to the new ones; ends in the full
    // mesh view. With realChanged the real geometry is canonized in place, so the caller must
    // hold it privately; a canonization that reverses an entity or leaves no history throws
    // "Internal_geometry_error" (file geomvirtual), the real geometry's own failures pass on.
    std::shared_ptr<qngeom::GeomAssoc> canonizeVirtual(bool realChanged);
    // The map from the virtual entities before an edit of the real geometry to those after it:
    // per dimension, newReal the real entities of every new entity, realToOld the real entity
    // each new real entity came from (-1 for none), oldRealToVirt the old real-to-virtual map
    // and oldCounts the old entity counts. An old entity that labels no new entity maps to
    // none. Lists too short for the dimension, or indices outside them, throw
    // "Tavrel_assertion_failure".
    std::shared_ptr<qngeom::GeomAssoc> createAssoc(const std::vector<std::vector<std::set<int>>>& newReal,
                                                   const std::vector<std::vector<int>>& realToOld,
                                                   const std::vector<std::map<int, int>>& oldRealToVirt,
                                                   const std::vector<int>& oldCounts) const;

    // --- Partitioning edges at arc-length parameters ---
    // Splits the listed edges (physics numbering, from 0) at the relative arc lengths of
    // props's "arclenparam" (a list of doubles, each finite and strictly between 0 and 1):
    // every edge at all of them, or, when "vtxcoordproj" is given (its value is not read) and
    // several edges are listed, edge i at value i only. The real geometry is split in a
    // private copy, the entities are put into canonical order and the history is replaced by
    // the map from the entities before. All or nothing: every check runs before anything
    // changes, and a later failure leaves the geometry as it was. Failures (file geomvirtual
    // unless said): "Internal_geometry_error" for a missing "arclenparam", a value outside
    // (0, 1) or, with "vtxcoordproj" and several edges, a value count other than the edge
    // count; "Edge_index_not_valid" ("Edge" = index + 1) for an edge outside the edges;
    // "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities"
    // ("Edge" = index + 1) for a mesh-control edge; those of partitionEdgeFromParam; the
    // option list's own.
    void partitionEdgesVirtual(const std::vector<int>& edges, qnbase::Prop& props);
    // Splits edge edges[i] at params[i] (ascending relative arc lengths) in the full mesh
    // numbering through real, then shows the full mesh view, and answers the map from the
    // entities before to those after. Edits in place: after a failure the edges processed so
    // far stay split.
    std::shared_ptr<qngeom::GeomAssoc> partitionEdgesFromParam(const std::vector<int>& edges,
                                                               const std::vector<std::vector<double>>& params,
                                                               bool flag, GeomRealCopyWrapper& real);
    // Splits one edge of the full mesh list at ascending relative arc lengths: the topology
    // step (qngeom::VirtualTopo::partitionEdgeFromParam, with flag allowing the first and last
    // position to be taken as the edge's own end vertices within tol), after which this object
    // takes real's private copy as its real geometry. tol is a length; NaN stands for the
    // resolution tolerance times the edge's arc length. vtxMap and edgMap are the origin lists
    // of the real vertices and edges (qngeom::VirtualEnt::partitionEdgAtParam). The physics and
    // real-to-virtual lists are left to the caller's view switch. Two positions less than
    // tol / 2 apart throw "Partitioning_vertices_coincide" ("Edge" = edge + 1), and so do, on an
    // edge of one real edge, positions that the real split would drop: within the real
    // geometry's resolution tolerance (relative) of one another or of an end of the real edge.
    // The edge polygon's and the topology's failures pass on.
    void partitionEdgeFromParam(int edge, const std::vector<double>& params, bool flag, GeomRealCopyWrapper& real,
                                qnvec::Vector<int>& vtxMap, qnvec::Vector<int>& edgMap, double tol);

    // --- Deleting entities ---
    // Deletes and ignores the entities of the masks (del: dimensions 0..sdim, ign: 0..sdim - 1,
    // in the physics numbering over the full mesh counts getNEntMesh, domain n at bit n - 1);
    // both are changed in place (mapped to the full mesh numbering and extended). Deleted
    // entities leave the topology with what only they bound; the ignored ones that remain are
    // composited into their neighbours (faces into composite domains, edges into composite
    // faces, 2-D domains, vertices into composite edges). The history is replaced by the map of
    // the deletion (the identity without deleted entities) extended by the compositing steps;
    // real entities that no entity uses any more are cut out of the real geometry
    // (deleteUnusedRealGeom), and the type is recomputed. Nothing happens but the identity
    // history when both masks are empty. An entity to delete or ignore that touches a
    // mesh-control entity throws "Unsupported_operation_on_virtual_geometry" ("Entity to delete
    // is adjacent to a mesh control entity.", file geomvirtual) before the topology changes.
    // Not all or nothing by itself: callers run it inside their own frame.
    void deleteEntitiesVirtual(std::vector<qnvec::TvBoolVector>& del, std::vector<qnvec::TvBoolVector>& ign);
    // When some real entity is used by no entity of the full mesh lists: a new real geometry of
    // the used ones (extractEntitiesExplicit of the real geometry, which is not changed) becomes
    // the real geometry, and the topology is renumbered over it (entities of the ignored tail
    // whose real entities are all gone dropped, domain entities naming a merged real domain
    // twice rebuilt); answers true. Otherwise nothing changes and the answer is false.
    bool deleteUnusedRealGeom();

protected:
    friend class GeomVirtualTest;

private:
    // Builds the topology and history of a Boolean result (csgVirtual), of a solidify (no
    // inputs, solidify) or of an assembly part: this object holds the real result (real wraps
    // it) and an empty topology of its dimension, or for solidify its own. One input without
    // solidify copies its topology and carries it over through the entity maps only. The
    // history runs from the inputs' virtual entities through their real entities, the real
    // result and the composition's own partitioning to the result's canonical entities.
    void composeVirtTopo(GeomRealCopyWrapper& real, const qnbase::Prop& outProp,
                         const std::vector<std::shared_ptr<Geom>>& inputs, bool group, bool imprint, bool solidify);

protected:
    // The 3-D geometry g when it holds a render cache, which the recording operations append
    // to; null otherwise. With a render cache keepForMesh throws "Tavrel_assertion_failure"
    // (file geomvirtual): the operations call it before anything changes.
    static Geom3Virtual* renderCacheHolder(Geom& g, bool keepForMesh);

    // Ignores the vertices flagged in ignoVtx (and those between edges flagged in compEdg),
    // joining their edges into composite edges; edgOld2New receives the new edge of every old
    // full mesh edge. Leaves the full mesh view on and extends the association history.
    void compositeEdg(const std::vector<int>& compEdg, qngeom::DomAdj& adj, std::vector<int>& ignoVtx,
                      std::vector<int>& edgOld2New, bool keepForMesh);
    // Ignores the edges between the dimension-2 entities flagged in compEnt (faces in 3-D,
    // domains in 2-D) and those flagged in ignoEdg that may go, joining their entities into
    // composite ones; adj is the physics view's adjacency. With ignoAdj ignoVtx receives the
    // vertices whose remaining edges may be joined; edgOld2New receives the new edge of every
    // old full mesh edge (-1 for an ignored one). Leaves the full mesh view on and extends the
    // association history, in which the exterior domain maps to itself; when no edge is left to
    // ignore, neither the entities nor the history change. keepForMesh keeps the ignored edges
    // as mesh-control edges.
    void compositeEnt2D(const std::vector<int>& compEnt, bool ignoAdj, qngeom::DomAdj& adj, std::vector<int>& ignoVtx,
                        std::vector<int>& ignoEdg, std::vector<int>& edgOld2New, bool keepForMesh);
    // The selection sel of dimension d in the full mesh numbering (from 0), with the mesh
    // geometry's adjacency.
    std::shared_ptr<qngeom::DomAdj> mapSelectionToFullMesh(int d, const std::vector<int>& sel, std::vector<int>& out);
    // Sets the bits of the full mesh pieces of every entity set in mask on entry; a mask not of
    // adj's entity count of dimension d, or a piece outside it, throws "Tavrel_assertion_failure".
    void mapSelectionToFullMesh(int d, qnvec::TvBoolVector& mask, std::shared_ptr<qngeom::DomAdj>& adj) const;
};

// g as a GeomVirtual sharing ownership with g: a geometry of space dimension above 1 that
// isVirtual(); otherwise "Internal_geometry_error" ("Virtual geometry object expected").
TVGEOM_API std::shared_ptr<GeomVirtual> geomvirtual_cast(std::shared_ptr<Geom>& g);
TVGEOM_API GeomVirtual& geomvirtual_cast(Geom& g);
TVGEOM_API const GeomVirtual& geomvirtual_cast(const Geom& g);
// The Geom of a virtual geometry, sharing ownership; an empty pointer throws
// "Internal_geometry_error" ("Geom object expected").
TVGEOM_API std::shared_ptr<Geom> geom_cast(const std::shared_ptr<GeomVirtual>& g);

namespace qngeom {

// --- Collapsing edges ---
// The keep scores of the listed vertices of geom, adj the adjacency of its current view:
// scores is cleared and gets one (score, vertex) pair per listed vertex, in list order; the
// lowest (score, vertex) keeps its position when the vertices merge. In 3-D a vertex on an
// edge of more than two faces, or with three or more edges whose face angle exceeds 0.2,
// starts at 0.1, one with one or two such edges at 0.5, any other at 1.0; in both dimensions
// a valence term (higher valence is better) and a turn term (a sharp turn between two edges
// is better) follow. The face angles are read through one cache per call.
TVGEOM_API void computeEdgAngleData(const GeomVirtual& geom, const std::vector<int>& vertices, const DomAdj& adj,
                                    std::vector<std::pair<double, int>>& scores);

// The slots of one size: the polygons side by side for cheap reads, a built flag each and a
// few locks shared by the edges.
struct VirtualPolygonBlock {
    explicit VirtualPolygonBlock(int n)
        : size(n), polygons(new std::shared_ptr<EdgePolygon>[slots(n)]), built(new std::atomic<bool>[slots(n)]) {
        for (std::size_t i = 0; i < slots(n); ++i) built[i].store(false, std::memory_order_relaxed);
    }
    static std::size_t slots(int n) { return static_cast<std::size_t>(std::max(n, 0)); }
    std::mutex& lockOf(int e) { return locks[static_cast<std::size_t>(e) % 64]; }
    // Empties slot e (0 <= e < size); only while no other thread reads the cache.
    void drop(int e) {
        polygons[static_cast<std::size_t>(e)].reset();
        built[static_cast<std::size_t>(e)].store(false, std::memory_order_release);
    }
    // The polygon of slot e, built by build(out) the first time.
    template <class Build> const std::shared_ptr<EdgePolygon>& get(int e, Build&& build) {
        const std::size_t i = static_cast<std::size_t>(e);
        if (built[i].load(std::memory_order_acquire)) return polygons[i];
        std::lock_guard<std::mutex> guard(lockOf(e));
        if (!built[i].load(std::memory_order_relaxed)) {
            build(polygons[i]);
            built[i].store(true, std::memory_order_release);
        }
        return polygons[i];
    }

    int size;
    std::unique_ptr<std::shared_ptr<EdgePolygon>[]> polygons;
    std::unique_ptr<std::atomic<bool>[]> built;
    std::mutex locks[64];
};

// One polygon slot per edge. Each slot is built at most once behind its own flag and then read
// without a lock; the slots never move while the cache lives (a grown cache keeps its old
// blocks), and growth runs under the cache's lock. Emptying the cache means replacing it.
struct VirtualPolygonCache {
    using Block = VirtualPolygonBlock;

    // The current block, or null before the first growth.
    Block* block() const { return current.load(std::memory_order_acquire); }

    // The current block grown to at least n slots, the built slots carried over.
    Block& grow(int n) {
        std::lock_guard<std::mutex> guard(growLock);
        Block* old = current.load(std::memory_order_acquire);
        if (old && old->size >= n) return *old;
        auto fresh = std::make_unique<Block>(n);
        if (old) copyBuilt(*old, *fresh);
        Block* raw = fresh.get();
        blocks.push_back(std::move(fresh));
        current.store(raw, std::memory_order_release);
        return *raw;
    }

    // A new cache holding the polygons built in this one.
    std::shared_ptr<VirtualPolygonCache> copy() const {
        auto out = std::make_shared<VirtualPolygonCache>();
        if (Block* b = block()) copyBuilt(*b, out->grow(b->size));
        return out;
    }

    static void copyBuilt(Block& from, Block& to) {
        for (int i = 0; i < from.size && i < to.size; ++i) {
            std::lock_guard<std::mutex> slotGuard(from.lockOf(i));
            const std::size_t s = static_cast<std::size_t>(i);
            if (!from.built[s].load(std::memory_order_acquire)) continue;
            to.polygons[s] = from.polygons[s];
            to.built[s].store(true, std::memory_order_release);
        }
    }

    std::mutex growLock;
    std::atomic<Block*> current{nullptr};
    // Every block made, so that a polygon reference handed out stays valid while the cache lives.
    std::vector<std::unique_ptr<Block>> blocks;
};

} // namespace qngeom
