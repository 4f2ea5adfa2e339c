// qngeom::VirtualTopo, the per-dimension lists of virtual entities that a virtual geometry lays
// over its real geometry, with their queries, index maps and editing primitives.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "array.h"
#include "domadj.h"
#include "qnvecalloc.h"
#include "realtovirtmap.h"
#include "serializable.h"
#include "tvgeom_export.h"
#include "virtualentity.h"

class EdgePolygon;
class Geom;
class Geom3;
class GeomReal;
class Geom3Virtual;
class GeomVirtual;
class Sparse;

namespace qnvec {
class TvBoolVector;
}

namespace qnbase {
class Prop;
}

namespace qngeom {

class DomAdj;
class GeomAssoc;
struct VirtualOpData;

// The topology of a virtual geometry: per dimension d = 0..sdim the physics list ent[d] (what
// selections, physics and queries see) and the full mesh list meshEnt[d] (the physics
// entities first, then the mesh-control entities, then a tail of ignored entities). After
// initialisation both lists hold the same entity objects; realToVirt[d] maps a real entity to
// the index in ent[d] of the first entity holding it.
//
// The fields are plain public records that the virtual operations read and write by name. A
// topology belongs to one geometry and is changed by one thread at a time; its const queries
// insert nothing and may run on several threads at once. The copy constructor makes an
// independent copy that keeps the source's sharing of entity objects among its own lists.
//
// Failures are qnbase::Exception with source "virtualtopo": "Internal_geometry_error" (an
// addEnt kind other than 0, 1, 2), "Tavrel_assertion_failure" (a lookup of a real entity that
// no entity holds, indices outside the real counts or the lists), "Unsupported_dimension".
class TVGEOM_API VirtualTopo : public qnbase::Serializable {
public:
    using IndexMap = std::map<int, qnvec::Vector<int>>;
    using EntLists = std::vector<VirtualEntList>;
    // (entity index, direction) pairs of one new entity.
    using Group = std::vector<std::pair<int, int>>;
    // Real edge -> (edge entity index or -1 in the ignored tail, first real edge of its part,
    // direction relative to that edge).
    using RealEdgPartMap = std::map<int, std::tuple<int, int, int>>;

    // sdim -1, all vectors empty, version 1.
    VirtualTopo();
    // Vectors sized for sdim: realToVirt, ent, meshEnt, numRealEnt, numPhysicsEnt (zeros) and
    // geomToMeshGeom sdim + 1, collapsedEnt sdim, fullMeshMap empty; version 1.
    explicit VirtualTopo(int sdim);
    // Clones every distinct entity object of other once (sharing inside the copy kept, nothing
    // shared with other); fullMeshMap empty, changed false, version -1.
    VirtualTopo(const VirtualTopo& other);
    VirtualTopo& operator=(const VirtualTopo&) = delete;
    ~VirtualTopo() override;

    // --- Slots of Serializable ---
    // Writes the record of the current version (5): meshEnt as entity texts, collapsedEnt and
    // numPhysicsEnt. prop's "compat" (checked with its default) of the program versions that
    // cannot hold this record, "3.5a", "4.0", "4.0a", "4.2a" and "4.3b" (whole strings),
    // throws "Internal_geometry_error" before anything is written.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Reads a record of versions 0 to 5 into meshEnt, collapsedEnt and numPhysicsEnt; version
    // becomes the stored one. Needs sdim and numRealEnt of the real geometry first (init, or
    // the sized constructor and updateNumRealEnt). The data is checked before anything is sized or kept: a version outside 0..5 throws
    // "Incompatible_native_file_version"; counts beyond what the stream holds the stream's
    // count failures; texts the entity reader's failures; physics counts that are not sdim + 1
    // or exceed a list's non-ignored length, an ignored entity before a non-ignored one, a real
    // index that is neither -1 nor below the real count, or a collapsed index outside the real
    // count "Error_parsing_file". A failed read leaves the object to discard.
    void deserializeRaw(ISerialStream& is) override;
    // Finishes a topology just read for geom, which owns it (its topology already): edges of
    // an old 3-D record that have no parts throw "Unsupported_virtual_geometry"; the physics
    // lists are rebuilt (buildPhysicsEnt); for a version-0 3-D record the collapsed sets are
    // derived: every real face (domain) that no entity holds, the collapsed real edges of the
    // edge entities and every real edge next to a collapsed face.
    void convertOldVersion(GeomVirtual& geom);
    std::string getClassID() const override { return "VirtualTopo"; }

    // --- Life cycle ---
    // One RealEnt per real entity of every dimension, in both lists. geomToMeshGeom and
    // fullMeshMap are left empty, as after the empty constructor: they are made by the first
    // physics rebuild (buildPhysicsEnt), and until then getGeomToMeshGeom and getFullMeshMap
    // answer an empty map for every dimension. A record kept from before, or a vector sized
    // by VirtualTopo(int) for another dimension, would describe lists that no longer exist.
    void init(const Geom& real);
    bool isEmpty() const { return realToVirt.empty() && ent.empty(); }
    // numRealEnt[d] = the real geometry's entity count, for every existing entry.
    void updateNumRealEnt(const GeomReal& real);

    // --- Queries (d dimension, e index in ent[d], r real entity index) ---
    int getNumEnt(int d) const { return static_cast<int>(ent[static_cast<std::size_t>(d)].size()); }
    // meshEnt[d] without its trailing ignored entities.
    int getNEntMesh(int d) const;
    void getAllRealEnt(int d, int e, RealEntList& out, bool withCollapsed) const;
    void getRealEnt(int d, int e, RealEntList& out, bool withCollapsed) const;
    int getNumAllRealEnt(int d, int e, bool withCollapsed) const;
    int getNumRealEnt(int d, int e, bool withCollapsed) const;
    // The representative real entity of ent[0..2][e] or ent[sdim][e]; -1 outside the list.
    int getRealVtxIx(int e) const { return realIx(0, e); }
    int getRealEdgIx(int e) const { return realIx(1, e); }
    int getRealFacIx(int e) const { return realIx(2, e); }
    int getRealDomIx(int e) const { return realIx(sdim, e); }
    // The direction of real edge (face) r in the entity of ent holding it.
    int getRealEdgDirection(int r) const;
    int getRealFacDirection(int r) const;
    // realToVirt[d][r], -1 when r has no key.
    int getVirtEntIx(int d, int r) const;
    // As getVirtEntIx; else with searchIgnored the meshEnt index of the first ignored entity
    // at or after ent[d].size() whose getAllRealEnt(flag) holds r; else -1.
    int findVirtEntIx(int d, int r, bool searchIgnored, bool flag) const;
    // Per real entity its entity index (-1 for none); withIgnored, the ignored entities of the
    // meshEnt tail give their position (later ones win).
    void getVirtEntIxVec(int d, bool withIgnored, qnvec::Vector<int>& out) const;
    bool isRemoved(int d, int r) const { return getVirtEntIx(d, r) == -1; }
    // True when r has no key, except for an edge (or, in 3-D, a face) in collapsedEnt[d - 1]:
    // a vertex or a domain of dimension sdim without a key is ignored, collapsed or not.
    bool isIgnored(int d, int r) const;
    bool isVirtual(int d, int e) const;
    // The parts of isIdentity: the list, the keys of the map, the map with its values.
    enum IdentityPart : int { IdentityEntities = 1, IdentityKeys = 2, IdentityMap = 6 };
    // Whether, for the parts asked, ent[d] holds exactly n plain entities, entity i of real
    // entity i; realToVirt[d] has exactly the keys 0 to n - 1; and it maps each of them to
    // itself. Queries that read only those parts then answer as the real geometry does. A
    // dimension outside the lists gives false.
    //
    // The verdict of a dimension is worked out once and kept until an editing primitive of
    // this class runs or forgetIdentity is called; the sizes of ent[d] and realToVirt[d] are
    // compared on every call. Code that changes entities, the entity objects they hold or map
    // values in the fields directly without changing their sizes calls forgetIdentity afterwards.
    bool isIdentity(int d, int n, int parts) const {
        const std::size_t i = static_cast<std::size_t>(d), size = static_cast<std::size_t>(n);
        if (d < 0 || d >= kVerdictDims || i >= ent.size() || i >= realToVirt.size() || n < 0) return false;
        if ((parts & IdentityEntities) && ent[i].size() != size) return false;
        if ((parts & IdentityKeys) && realToVirt[i].size() != size) return false;
        std::uint64_t v = verdicts_[i].load(std::memory_order_acquire);
        if ((v & kVerdictKnown) == 0 || static_cast<int>(v >> 32) != n) v = identityVerdict(d, n);
        return (static_cast<int>(v) & parts) == parts;
    }
    // Drops the kept identity verdicts.
    void forgetIdentity() const {
        for (auto& v : verdicts_) v.store(0, std::memory_order_relaxed);
    }
    // Appends the real entities without an entity, ascending.
    void getUnusedRealEnt(int d, qnvec::Vector<int>& out) const;
    // Sets the bit of every real entity with an entity.
    void markUsedRealEnt(int d, qnvec::TvBoolVector& bits) const;
    // Per real vertex the kept real vertex of its merged vertex; -1 where none.
    void getMergedVtxMap(bool withIgnored, qnvec::Vector<int>& out) const;
    // Full-mesh entities (rows) by real entities (columns), entries +1.0 or -1.0 by direction;
    // for domains row and column 0 stand for the exterior.
    void getRealToVirtMap(int d, Sparse& out) const;
    // Per dimension the real entities the full mesh list uses, ascending (domains plus one).
    void getUsedRealEnt(const DomAdj& realAdj, std::vector<qnvec::Vector<int>>& out) const;
    // As getUsedRealEnt for the topology whose full mesh lists hold the entities of meshEnt set
    // in marked (cloneSelected with fullMesh), counts being its real entity counts.
    void getUsedRealEnt(const std::vector<qnvec::TvBoolVector>& marked, const qnvec::Vector<int>& counts,
                        const DomAdj& realAdj, std::vector<qnvec::Vector<int>>& out) const;
    void getRealEdgParts(RealEdgPartMap& out) const;
    // The part of the edge entity holding real edge r, oriented so that r runs forward.
    void getRealEdgPartIx(int r, RealEntList& out) const;
    // The end vertices of the real edges of every part of two or more real edges, over
    // meshEnt[1] (addFacEdgData) or meshEnt[1][e].
    void addFacEdgData(const Array<int, 2>& edgVtx, std::set<int>& out) const;
    void addEdgPartVtx(int e, const Array<int, 2>& edgVtx, std::set<int>& out) const;

    // --- Vertex identification for rendering (real indices only; realAdj is the real
    // geometry's adjacency; keys already in a map keep their values) ---
    // edgPart gets, for every real edge that a part of an edge entity of meshEnt lays along the
    // part's first real edge r0, r0 and the direction relative to it (entries -1 left out).
    // vtxRep gets the real vertices drawn as one point: the corresponding ends of the real edges
    // of every edgPart entry and the members of every merged vertex (ignored ones included),
    // each mapped to the representative of its class, which is not itself a key: the highest
    // vertex of the class that only receives (a merged vertex's kept vertex, or an end of a
    // first real edge that never gives way), else the lowest. A real edge outside realAdj or a
    // vertex outside numRealEnt[0] throws "Tavrel_assertion_failure"; the maps then keep what
    // was filled before.
    void getRenderFaceData(const DomAdj& realAdj, std::map<int, int>& vtxRep,
                           std::map<int, std::pair<int, int>>& edgPart) const;
    // collVtx gets the real vertex each collapsed real edge (collapsedEnt[0]) is drawn as, the
    // same for every edge of a group connected through shared vertices: a value of vtxRep at an
    // end of the first edge (ascending) that has one, else the value of the first end that is a
    // key of vtxRep; a group touching neither gets no entry. A collapsed edge walked that has
    // not exactly two vertices in realAdj throws "Tavrel_assertion_failure"; collVtx then keeps
    // what was filled before.
    void getRenderEdgeData(const DomAdj& realAdj, const std::map<int, int>& vtxRep, std::map<int, int>& collVtx) const;

    // --- Editing primitives (each sets changed unless said otherwise) ---
    // Rebuilds realToVirt[d] from meshEnt[d] (fromMesh) or ent[d]; first holder wins. changed
    // is not touched.
    void updateRealToVirtMap(int d, bool fromMesh, bool flag);
    // kind 0: a new physics entity, 1: a new mesh-control entity (before the ignored tail),
    // 2: appended to the ignored tail (wrapped in an IgnoEnt unless ignored already).
    void addEnt(int d, const VirtualEntPtr& entity, int kind);
    // map[i]: the new index of entity i, or -1 to remove it.
    void applyEntMap(int d, const qnvec::Vector<int>& map, bool onEnt, bool shrink);
    void compositeEntGroups(int d, const std::vector<Group>& groups, bool onEnt);
    void renumberRealEnt(const std::vector<std::map<int, int>>& maps);
    // renumberRealEnt through dense maps: real entity r of dimension d becomes newOf[d][r], -1
    // where newOf[d] has no such entry or holds -1 (for domains old domain - 1 -> new domain - 1).
    void renumberRealEntDense(const std::vector<std::vector<int>>& newOf);
    // Entity orientation swaps of meshEnt[1][e] (meshEnt[2][e]); changed is not touched, nor
    // the identity verdicts (an entity keeps its kind and its real entities).
    void swapEdgOrient(int e, GeomReal& real);
    void swapFacOrient(int e, Geom3& real);

    // --- Compositing primitives ---
    // Lists of groups: group g holds the (old entity, direction) members of new entity g.
    using Groups = std::vector<Group>;
    // Whether vertex vtx of the full mesh adjacency may be ignored, joining its two edges.
    bool canIgnoreVtx(int vtx, bool keepForMesh, const DomAdj& meshAdj, const DomAdj& physAdj) const;
    // Chains of edges joined through the vertices flagged in ignoVtx (closed chains are split
    // in two, their start vertices unflagged); keepEdg and edgRole may be empty.
    static void compositeEdgChains(std::vector<int>& ignoVtx, const std::vector<int>& keepEdg,
                                   const std::vector<int>& edgRole, const AdjList& vtxEdg, const AdjList& edgVtx,
                                   Groups& chains, bool keepPositions);
    // The topology change of ignoring vertices between edges.
    void compositeEdg(const DomAdj& meshAdj, DomAdj& physAdj, const std::vector<int>& compEdg,
                      std::vector<int>& ignoVtx, std::vector<int>& edgOld2New, qnvec::Vector<int>& vtxOld2New,
                      Groups& edgGroups, bool keepForMesh);
    // The old-to-new numbering of the full mesh entities of dimension dim by flags (mode 0:
    // flagged removed; 1: flagged numbered after the others; else flagged removed, the others
    // in place); returns the new count.
    int getOld2NewMap(int dim, const std::vector<int>& flags, qnvec::Vector<int>& old2new, int mode) const;
    // The flagged entities of meshEnt[dim] become mesh-keep entities.
    void keepEntForMesh(int dim, const std::vector<int>& flags);
    // Groups of the full mesh numbering in the order of the physics groups.
    void alignMeshEntGroups(int dim, const Groups& physGroups, Groups& groups, int mode) const;
    // Upper entities joined through the lower entities flagged 1; false when none is flagged.
    static bool getCompositeGroups(const AdjList& lowToUp, const AdjList& upToLow, const std::vector<int>& exclUp,
                                   const std::vector<int>& lowFlags, bool perEntity, std::vector<int>& groupOf,
                                   std::vector<std::vector<int>>& groups);
    bool determineCompositeDom(const DomAdj& adj, const std::vector<int>& ignoFac, Groups& domGroups,
                               bool perEntity) const;
    bool determineCompositeEnt2D(const DomAdj& adj, const std::vector<int>& exclEnt, const std::vector<int>& ignoEdg,
                                 Groups& entGroups, bool perEntity) const;
    // Clear the flags of edges (faces) that must stay.
    void filterIgnoEdg(const AdjList& edgEnt2, const AdjList& edgTop, const std::vector<int>& exclEnt,
                       std::vector<int>& ignoEdg, bool keepForMesh, bool checkRecords) const;
    void filterIgnoFac(const AdjList& facDom, std::vector<int>& ignoFac, bool keepForMesh, bool checkRecords) const;

    // --- Composite faces and domains ---
    // Ignores the edges between the dimension-2 entities flagged in compEnt (faces in 3-D,
    // domains in 2-D) and those flagged in ignoEdg that may go, joining their entities into
    // composite entities. physAdj is the physics view's adjacency, meshAdj the full mesh view's;
    // polygons (by full mesh edge) are read only with ignoAdj, which also marks in ignoVtx the
    // vertices whose remaining edges may be joined. The flag lists grow to the full mesh counts,
    // entries past the physics entities cleared. edgOld2New gets the new place of every old full
    // mesh edge (-1 for an ignored one; with keepForMesh the ignored ones numbered after the
    // others), entGroups the members of every new entity. False, with the entity lists
    // unchanged, when no edge is left to ignore.
    bool compositeEnt2D(const std::vector<int>& compEnt, bool ignoAdj,
                        const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons, const DomAdj& meshAdj,
                        DomAdj& physAdj, std::vector<int>& ignoVtx, std::vector<int>& ignoEdg,
                        std::vector<int>& edgOld2New, Groups& entGroups, bool keepForMesh);
    // The same for 3-D domains through the faces between flagged domains and those flagged in
    // ignoFac; with ignoAdj the edges and vertices that the ignored faces leave inside a
    // composite face or without a neighbour are marked in ignoEdg and ignoVtx (geom answers the
    // face angles along edges). facOld2New gets the new place of every old full mesh face,
    // domGroups the members of every new domain (numbered from 0, without the exterior).
    bool compositeDom(const std::vector<int>& compDom, bool ignoAdj, const Geom3Virtual& geom, const DomAdj& meshAdj,
                      DomAdj& physAdj, std::vector<int>& ignoVtx, std::vector<int>& ignoEdg,
                      std::vector<int>& ignoFac, std::vector<int>& facOld2New, Groups& domGroups, bool keepForMesh);

    // --- Partitioning edges ---
    // Splits meshEnt[1][edge] at ascending relative arc lengths through real (the entity's
    // partitionEdgAtParam, both end flags starting at flag, tol a length): the first piece
    // takes the edge's place, the others and the new vertices are inserted behind the physics
    // entities (numPhysicsEnt grows by each), ahead of the mesh-control entities; a hidden
    // vertex at a split point becomes a physics vertex again. Empty origin lists are first
    // sized to the real counts (zeros). numRealEnt follows the real geometry; ent and
    // realToVirt are left to the caller's view switch. A piece count other than the
    // positions plus one, less one per end vertex taken (a closed edge without vertex: as many
    // pieces as positions), or a split point without vertex entity throws
    // "Tavrel_assertion_failure"; the entity operation's failures pass on.
    void partitionEdgeFromParam(int edge, const std::vector<double>& params, bool flag, double tol,
                                GeomRealCopyWrapper& real, qnvec::Vector<int>& vtxMap, qnvec::Vector<int>& edgMap);
    // Splits the real edges of meshEnt[1][edge] at the positions of splitMap (perMember as for
    // the entity's partitionFromRealMap): the entity answered takes the edge's place and the
    // new vertices are appended to the ignored tail, so that the vertex count does not change.
    // Empty origin lists are first sized to the real counts (-1). numRealEnt follows the real
    // geometry.
    void partitionFromRealMap(int edge, const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                              qnvec::Vector<int>& vtxMap, qnvec::Vector<int>& edgMap);

    // --- Composing the topology after a Boolean operation ---
    // One dimension of an operation's entity map: per old real entity the real entities of
    // the result it went into (empty: gone; two or more: split).
    using EntityMap = std::vector<RealEntList>;
    // One input's maps, per dimension 0..sdim (an empty dimension is not applied).
    using EntityMaps = std::vector<EntityMap>;
    // Per input its maps (the layout of GeomReal::MultipleImages).
    using InputEntityMaps = std::vector<EntityMaps>;
    // Real entity -> kind: 0 physics, 1 mesh-control, 2 ignored (the codes of addEnt).
    using KindMap = std::map<int, int>;
    // Per dimension, per real entity of the result: the (input, input real entity) pairs
    // whose entity map reaches it.
    using ReverseMaps = std::vector<std::vector<std::vector<std::pair<int, int>>>>;
    // Per dimension the component number of every real entity, and the real entities of each
    // component; empty unless grouping with imprint.
    using CompIx = std::vector<qnvec::Vector<int>>;
    using CompEnts = std::vector<std::vector<std::vector<int>>>;

    // Builds this topology, empty and of the result's space dimension, from the input
    // topologies (only read) over the real result held by real: every input entity is
    // carried over through maps, the entities the operation created, split or made coincide
    // are classified, and the lost and duplicate entities removed. Merged edges split in part
    // are partitioned in real's private copy (made then), and maps is rewritten for them.
    // Answers the association from the real result to the real result after that
    // partitioning (the identity when nothing is partitioned, and in 2-D). Refusals are
    // "Unsupported_operation_on_virtual_geometry" with a detail (file "virtualtopo_csg", or
    // "virtualtopo" for the entity maps); a real entity outside a map, a reverse map, a kind
    // map or an adjacency row "Tavrel_assertion_failure". The first failure ends the
    // composition and leaves this topology to discard; the inputs never change. With no
    // inputs (solidify) this topology is the geometry's own and maps[0] describes how its
    // real entities changed.
    std::shared_ptr<GeomAssoc> composeVirtTopo(const std::vector<std::shared_ptr<VirtualTopo>>& inputs,
                                               GeomRealCopyWrapper& real, bool group, bool imprint, bool solidify,
                                               const qnbase::Prop& outProp, InputEntityMaps& maps);
    // Appends the entities of other (same space dimension) segment by segment, sharing them,
    // and its collapsed sets; realToVirt is left to the caller.
    void appendTopo(const VirtualTopo& other);
    // meshEnt[d] becomes: its physics entities, list[0..P), its mesh-control entities,
    // list[P..M), its ignored entities, list[M..); numPhysicsEnt[d] grows by P.
    void appendEntList(int d, int P, int M, const VirtualEntList& list);
    // Carries meshEnt[d] over through map (map[r]: the real entities old real entity r went
    // into): a plain entity whose image is one reversed entity or, above dimension 0, several
    // entities becomes a composite of them; the collapsed set of d follows its members' images.
    // Checked before anything changes: a real entity of an entity or of the collapsed set
    // outside map, or an image index below 0, throws "Tavrel_assertion_failure"; a collapsed
    // edge with two or more images "Unsupported_operation_on_virtual_geometry" ("Partitioning
    // of collapsed edge."). A vertex with several images throws "Internal_geometry_error"
    // (file "virtualentity") part way: callers apply maps to a copy.
    void applyEntityMap(int d, const EntityMap& map);
    // applyEntityMap for every dimension whose map is not empty, every dimension checked first.
    void applyEntityMaps(const EntityMaps& maps);
    // 3-D: the members of merged edges that the operation left whole while it split another
    // member are partitioned at the same relative places (in real's private copy); the edge
    // maps of every input are rewritten to the pieces. Answers the association of the
    // partitioning (the identity over numRealEnt when nothing is split).
    std::shared_ptr<GeomAssoc> partitionMergedEdges(const std::vector<std::shared_ptr<VirtualTopo>>& inputs,
                                                    GeomRealCopyWrapper& real, InputEntityMaps& maps);
    // Per dimension and result real entity the (input, input real entity) pairs reaching it.
    void buildReverseMaps(const InputEntityMaps& maps, ReverseMaps& out) const;
    // 3-D: refuses collapsed faces that the operation touched with another input's entities
    // (except an edge joining two vertices that collapse together) or that two inputs share.
    void checkCollapsedFaces(const DomAdj& realAdj, const ReverseMaps& reverse);
    // The kind of every real entity of dimension d held by meshEnt[d] (first holder wins),
    // made uniform over each imprint component; refuses merged-away vertices and edges that
    // an entity holds on its own.
    void getEntKinds(int d, const std::vector<std::vector<int>>& components, KindMap& out);
    // Gives the domains that no input contributes their place: collapsed when their boundary
    // is, joined into one composite across ignored boundaries, none when open to the
    // exterior through them, else a new physics domain. With noInputs, first carries this
    // topology over through maps[0].
    void composeDomains(bool noInputs, const GeomReal& real, const InputEntityMaps& maps);
    // The imprint steps of grouping into an assembly. getImprintComponents links the real
    // entities of dimension k (n of them) by the kernel's pair list "pairs" + k of outProp into
    // components (answering their number); a missing or malformed list (not four lists,
    // offsets not from 0, decreasing or past their lists, the sides not one to one, an entity
    // outside 0 to n - 1) throws "Internal_geometry_error" naming the key before anything is
    // linked. addImprintedEnt (k below sdim - 1) gives the imprinted real entities without an
    // entity copies of their partner's entity in their own part, physics when a partner is,
    // else ignored; refusals "Unsupported_operation_on_virtual_geometry" for a mesh-control
    // partner and a partner holding collapsed or merged entities. promoteImprintedEnt makes
    // the ignored copies of a component physics when another copy is, or when they separate
    // distinct physics neighbours, and splits the faces (edges) at them.
    int getImprintComponents(int k, int n, const qnbase::Prop& outProp, qnvec::Vector<int>& compIx,
                             std::vector<std::vector<int>>& compEnts);
    void addImprintedEnt(int k, const GeomReal& real, const CompIx& compIx, const std::vector<std::vector<int>>& compEnts);
    void promoteImprintedEnt(const std::vector<KindMap>& kinds, const CompIx& compIx, const CompEnts& compEnts,
                             const DomAdj& realAdj, const Array<int, 2>& edgVtx);
    // The number of full compositions run in this process (the steps after the merge of the
    // inputs), for tests that a shortcut ran none.
    static long fullCompositionCount();

    // --- Collapse and merge ---
    // Groups of one new entity each: (old entity, direction) members, the first of several
    // members the kept one. Vertex groups (members +1) and edge groups of merged edges.
    using DirGroup = std::vector<std::pair<int, Direction>>;
    using DirGroups = std::vector<DirGroup>;
    // Flags are int vectors over the entities of one dimension, 1 for a flagged entity; in 2-D
    // the flags of the dimension-2 entities (the domains) hold domain n at index n - 1. physAdj
    // is the physics view's adjacency, meshAdj the full mesh view's.
    //
    // Whether edge may collapse: false for an edge without two distinct end vertices and for
    // one whose ends another edge not flagged 1 also joins. An edge next to a mesh-control
    // entity throws "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities"
    // ("Edge" = edge + 1) with throwOnMeshControl and answers false without it.
    bool checkCollapseEdgAllowed(int edge, const std::vector<int>& edgeFlags, const DomAdj& physAdj,
                                 const DomAdj& meshAdj, bool throwOnMeshControl) const;
    // Whether detail removal may use edge: meshFaces are its faces in the full mesh view, faces
    // in the physics view; false next to a mesh-control face or for an edge made of mesh-control
    // pieces.
    bool checkMeshControlEdg(int edge, const AdjSet& meshFaces, const AdjSet& faces) const;
    // Flags in facFlags the dimension-2 entities whose whole boundary collapses with the edges
    // flagged 1 (less excludedEdges) and checks the result; true when one was flagged. strict
    // throws "The_operation_resulted_in_an_invalid_geometry" for an entity with interior
    // entities, one left bounded by one edge, and an edge that would become closed ("Edge
    // becomes closed."); loose adds the edges concerned to excludedEdges instead, for the caller
    // to run again. An entity next to a mesh-control entity throws the mesh-control key ("Face"
    // or "Domain") in both modes; an edge without two vertices "Tavrel_assertion_failure".
    // Nothing of the topology changes; facFlags and excludedEdges may hold partial results
    // after a failure.
    bool collapseEnt(const std::vector<int>& edgeFlags, const DomAdj& physAdj, const DomAdj& meshAdj, bool strict,
                     std::vector<int>& facFlags, std::set<int>& excludedEdges) const;
    // Appends (ascending, +1) to every vertex group of several members the ignored vertices of
    // the full mesh list that end real edges of the edges at its vertices (edges flagged 1
    // excepted); realAdj is the real geometry's adjacency.
    void updateAdjAfterCollapse(const DomAdj& physAdj, const DomAdj& realAdj, const std::vector<int>& edgeFlags,
                                DirGroups& groups) const;
    // Rebuild meshEnt[0] (meshEnt[1]) with one entity per group, then the ignored tail: a group
    // of one member keeps that entity object, one of several becomes a MergedVtx (MergedEdg with
    // the members' directions). numPhysicsEnt drops by the distinct members after the first
    // ones (mergeVtx counts only those that are not ignored; an ignored member leaves the tail).
    // A member outside the list or an empty group throws "Tavrel_assertion_failure" before
    // anything changes.
    void mergeVtx(const DirGroups& groups);
    void mergeEdg(const DirGroups& groups);
    // Every entity i < ent[d].size() flagged 1 becomes a CollapsedEnt wrapping meshEnt[d][i];
    // its real entities join collapsedEnt[d - 1] and numPhysicsEnt[d] drops by one each.
    void collapseFlaggedEnt(int d, const std::vector<int>& flags);
    // Inserts the real entities of meshEnt[d][e] (collapsed parts left out) into
    // collapsedEnt[d - 1].
    void recordCollapsedRealEnt(int d, int e);
    // Applies an edge collapse: vertex groups, collapsed edges, edge chains (edgeChains as
    // compositeEdgChains makes them), then the flagged faces (3-D) and domains removed into the
    // ignored tail. facFlags and domFlags may be empty.
    void applyCollapseEdg(const DirGroups& vtxGroups, const Groups& edgeChains, const std::vector<int>& edgeFlags,
                          const std::vector<int>& facFlags, const std::vector<int>& domFlags);
    // Applies a face collapse: merged edges, collapsed faces, face groups, removed domains.
    // edgVtx (the real edge-vertex table) is not read.
    void applyCollapseFac(const DirGroups& edgeGroups, const Groups& facGroups, const std::vector<int>& facFlags,
                          const std::vector<int>& domFlags, const Array<int, 2>& edgVtx);
    // The topology's part of collapsing the edges flagged in edgeFlags (in and out: on return
    // they name the edges that collapse) or of merging removeVtx into keepVtx (both -1 for
    // none): checks every flagged edge (dropping the ones that may not collapse), forms the
    // vertex groups (kept vertex by geom's vertex scores, or keepVtx), extends them by the
    // hidden vertices around them, makes the edge chains and flags the collapsing faces
    // (domains in 2-D) in facFlags, sized by the caller. False, with nothing changed, when no
    // edge is left to collapse. Failures are those of checkCollapseEdgAllowed and strict
    // collapseEnt; the topology itself is not changed (applyCollapseEdg does that).
    bool collapseEdg(int keepVtx, int removeVtx, GeomVirtual& geom, const DomAdj& physAdj, const DomAdj& meshAdj,
                     const DomAdj& realAdj, std::vector<int>& edgeFlags, std::vector<int>& facFlags,
                     bool& facCollapsed, DirGroups& vtxGroups, Groups& edgeChains) const;

    // --- Canonical order ---
    // Sorts the physics entities of meshEnt[d] by their smallest real entity (stable; entities
    // without a real entity last); the mesh-control entities and the ignored tail keep their
    // places. oldToNew gets the new place of each entity up to the ignored tail.
    void canonizeEnt(int d, std::vector<int>& oldToNew);

    // --- Steps of composing a topology after a Boolean operation ---
    // These run on the result's topology after the inputs' entities were carried over. maps
    // are the entity maps: per input, per dimension, per real entity of the input its images
    // among the result's real entities. Kind maps (real entity -> 0 physics, 1 mesh-control,
    // 2 ignored) are those of the composition. realAdj is the real result's adjacency and
    // edgVtx its edge-vertex array (two vertices per real edge, in edge direction). Every real
    // index looked up in a map, a kind map or an adjacency row is checked first: one outside
    // throws "Tavrel_assertion_failure" naming it. Refusals are
    // "Unsupported_operation_on_virtual_geometry" with a one-sentence detail; failures name
    // the source "virtualtopo_csg", except removeLostEnt and removeLostEntDim ("virtualtopo").
    // Index sets are compared as sets; their hashes (unsigned 64-bit) only select candidates.
    using EntityKinds = std::map<int, int>;
    using InputSets = std::map<int, std::set<int>>;
    using CsgEntityMaps = std::vector<std::vector<std::vector<RealEntList>>>;

    // mask = numRealEnt[d] bits, set for every real entity of d that no map of d reaches.
    void getNewEntMask(int d, const CsgEntityMaps& maps, qnvec::TvBoolVector& mask) const;
    // 3-D: gives the real edges no input reached an edge entity each, physics between two or
    // more physics faces, else ignored; refuses an edge on a collapsed or mesh-control face.
    void addIntersectionEdges(const DomAdj& realAdj, const CsgEntityMaps& maps);
    // Gives the real vertices no input reached a vertex entity each: physics, mesh-control or
    // ignored as mustKeepVertex decides over the edges (and faces) around it.
    void addNewVertices(const DomAdj& realAdj, const CsgEntityMaps& maps, const EntityKinds& edgeKinds,
                        const EntityKinds& faceKinds);
    // Sorts the entities of one adjacency row of dimension d (1 or 2) by their kind: those not
    // ignored into nonIgnored, the physics ones also into physics, each with its input set
    // (inputs[entity]); entities without a kind are left out. For faces, a collapsed face that
    // no entity holds counts as physics.
    void collectAdjByKind(int d, const AdjSet& row, const EntityKinds& kinds, const std::vector<std::set<int>>& inputs,
                          std::set<int>& physics, InputSets& physicsInputs, std::set<int>& nonIgnored,
                          InputSets& nonIgnoredInputs) const;
    // Whether real vertex v must be a vertex of its class (mode 0 physics, 1 mesh-control)
    // given the edges and faces of that class around it.
    bool mustKeepVertex(int v, const std::set<int>& edges, const std::set<int>& faces, const InputSets& edgeInputs,
                        const InputSets& faceInputs, const DomAdj& realAdj, int mode) const;
    // Moves the ignored entity at meshEnt[d][a] to the end of the physics entities, unwrapped;
    // an entity that is not ignored stays. a outside the list: "Tavrel_assertion_failure".
    void unignoreEnt(int d, int a);
    // 3-D: non-physics edges that border more than two physics faces (two along a seam) become
    // physics (edgeKinds updated) and the faces are split at the physics edges.
    void unignoreNonManifoldEdges(const DomAdj& realAdj, const EntityKinds& faceKinds, EntityKinds& edgeKinds);
    // Non-physics vertices that must now be physics vertices become physics and the edges are
    // split at them; a removed member of a merged vertex is refused.
    void promoteVertices(const DomAdj& realAdj, const Array<int, 2>& edgVtx, const EntityKinds& edgeKinds,
                         const EntityKinds& faceKinds, const CsgEntityMaps& maps);

    // Splits the virtual edge entities (pieces added at the end are visited too) at their end
    // vertices of a kind other than 2; pieces keep the entity's segment.
    void splitEdgesAtVertices(const EntityKinds& vertexKinds, const Array<int, 2>& edgVtx);
    // Splits the virtual entities of dimension d (2 or 3) across the real entities of cut; the
    // entities present at the start are split, each in its own place, and the further pieces
    // added (with the entity's segment) after all of them.
    void splitEntAtBoundary(int d, const std::set<int>& cut, const DomAdj& realAdj);
    // Splits ignored edge entities where the faces (domains) beside them change; compIx and
    // compEnts are the edge imprint components (empty when none).
    void splitIgnoredEdges(const DomAdj& realAdj, const Array<int, 2>& edgVtx, const EntityKinds& faceKinds,
                           const qnvec::Vector<int>& compIx, const std::vector<std::vector<int>>& compEnts);
    // 3-D: splits ignored face entities where the domains beside them change.
    void splitIgnoredFaces(const DomAdj& realAdj);
    // 3-D: merges the corresponding vertices of the members of merged edges; vertexGroups gets
    // the group number of every vertex in a group.
    void mergeVerticesOfMergedEdges(std::map<int, int>& vertexGroups, const Array<int, 2>& edgVtx);
    // 3-D: collapses the real edges whose two vertices lie in one vertex group.
    void collapseEdgesAtMergedVtx(const Array<int, 2>& edgVtx, const std::map<int, int>& vertexGroups);
    // Drops the entities whose real entities all vanished (-1), every dimension; oldToNew[d]
    // gets the new index of every old entity up to the old ignored tail (-1 for dropped). An
    // entity below the top dimension that lost only some of its real entities throws
    // "Internal_geometry_error".
    void removeLostEnt(std::vector<qnvec::Vector<int>>& oldToNew);
    void removeLostEntDim(int d, qnvec::Vector<int>& oldToNew);
    // Reduces entities that hold the same real entities (two inputs contributing one real
    // entity) to one, and drops those holding none outside the collapsed sets.
    void removeOverlappingEnt();

    // --- Support of single operations ---
    // Extends deletion (loose) or extraction masks over meshEnt to hidden lower entities.
    void expandDeleteMasks(std::vector<qnvec::TvBoolVector>& masks, const DomAdj& realAdj, bool loose) const;

    // --- Extraction ---
    // A new topology of the entities sel of dimension d (indices from 0 into meshEnt[d] up to
    // its ignored tail with fullMesh, else into ent[d]) and of every lower entity adjacent to
    // one of them in adj (the adjacency of that view); realAdj is the real geometry's. sel is
    // sorted and freed of repeats first. maps gets one list per dimension 0..sdim naming, for
    // each entity of the new topology in order, the entity it came from (domains from 1, after
    // a leading 0 for the exterior). An entity outside its list, or d outside 0..sdim, throws
    // "Internal_geometry_error" with "Dimension" and "Entity" (the index plus one) before
    // anything is made. The new topology holds clones only; ent, realToVirt and numRealEnt are
    // left to the caller.
    std::shared_ptr<VirtualTopo> extractEntities(int d, const std::vector<int>& sel, bool fullMesh, const DomAdj& adj,
                                                 const DomAdj& realAdj, std::vector<std::vector<int>>& maps) const;
    // A new topology of clones of the entities set in masks (one mask per dimension from 0,
    // over meshEnt with fullMesh, else over ent), in ascending order; with fullMesh the ignored
    // lower entities hidden in the marked ones come along (expandDeleteMasks). numPhysicsEnt
    // counts the marked physics entities (fullMesh) or every copied one; collapsedEnt is
    // rebuilt from the copied edges (and faces). adj is not read.
    std::shared_ptr<VirtualTopo> copySelectedEnt(const std::vector<qnvec::TvBoolVector>& masks, bool fullMesh,
                                                 const DomAdj& adj, const DomAdj& realAdj) const;
    // The two halves of extractEntities. selectForExtraction answers the masks of the entities
    // the new topology holds (over meshEnt with fullMesh, else over ent), hidden ignored ones
    // included, and fills maps; it fails as extractEntities does.
    std::vector<qnvec::TvBoolVector> selectForExtraction(int d, const std::vector<int>& sel, bool fullMesh,
                                                         const DomAdj& adj, const DomAdj& realAdj,
                                                         std::vector<std::vector<int>>& maps) const;
    // copySelectedEnt of masks already expanded; with newOf the clones come renumbered as by
    // renumberRealEntDense(*newOf) (the collapsed sets included).
    std::shared_ptr<VirtualTopo> cloneSelected(const std::vector<qnvec::TvBoolVector>& marked, bool fullMesh,
                                               const std::vector<std::vector<int>>* newOf) const;
    // The assembly-to-part lists of a real assembly: per dimension, per assembly entity (domains
    // after the exterior and the finite voids) the part and the index in that part.
    using AssemblyToPartLists = std::vector<qnvec::Vector<std::pair<int, int>>>;
    // A copy of this topology over part `part` of its real assembly, which has numFiniteVoids
    // finite voids: real entities of other parts become -1 and the entities left without real
    // entities are dropped. maps[k] gets, per full mesh entity of this topology up to its
    // ignored tail, its index in the part or -1 (domains from 1). An entity below the top
    // dimension that lies partly in the part throws "Internal_geometry_error"; lists that do
    // not cover the real entities throw "Tavrel_assertion_failure". ent and realToVirt are left
    // to the caller's view switch; geomToMeshGeom and fullMeshMap are emptied.
    std::shared_ptr<VirtualTopo> extractPart(int part, int numFiniteVoids, const AssemblyToPartLists& ass2Part,
                                             std::vector<std::vector<int>>& maps) const;

    // --- Deleting entities ---
    // Removes from meshEnt[d] the entities set in del[d] (d = 0..sdim, domain n at bit n - 1;
    // each mask is first sized to its list), together with the hidden lower entities that only
    // bound deleted ones (expandDeleteMasks, loose). labels[d] gets, for every remaining entity
    // before the ignored tail, its index before the deletion; labels[sdim] begins with 0 (the
    // exterior) and holds domain numbers. numPhysicsEnt drops by the deleted physics entities,
    // and collapsedEnt is rebuilt from the remaining entities. As the other primitives on
    // meshEnt, it leaves ent and realToVirt to the next view switch, which changed (set here)
    // makes rebuild them. adjB is not read. Masks of another count than sdim + 1 throw
    // "Tavrel_assertion_failure".
    void deleteEntities(std::vector<qnvec::TvBoolVector>& del, const DomAdj& adjB, const DomAdj& realAdj,
                        std::vector<std::vector<int>>& labels);
    // Whether the unflagged edges at vertex v may be joined into one.
    bool canJoinEdgesAtVtx(const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons, int v,
                           const std::vector<int>& edgeFlags, const AdjSet& row, int nOther, int nEdges,
                           bool noTolerance) const;
    // Per item, per dimension, its parts as groups: out[entity] = the items whose parts of
    // dimension d hold the entity (n sets).
    static void mapEntToItems(int d, int n, const std::vector<std::vector<std::vector<Group>>>& items,
                              std::vector<std::set<int>>& out);
    // "Vertex", "Edge", "Face" (3-D), "Domain"; lower-cased first letter with lower.
    static std::string getEntTypeName(int sdim, int d, bool lower);

    // --- Options of virtualize ---
    // Fills op from the checked options of in (the physics numbering of physAdj, the full mesh
    // numbering of meshAdj), validating every list before anything else uses it; keys are read
    // in a fixed order and the first invalid one is reported: "Edge_index_is_not_valid",
    // "Face_index_not_valid", "Face_index_is_not_valid", "Vertex_index_is_not_valid" and
    // "Domain_index_not_valid" with the entity name and the index counted from 1,
    // "Invalid_property_value" ("mergvtx" not two entries),
    // "Vertex_is_selected_to_be_both_kept_and_removed", and the mesh-control message with
    // "Edge", "Face" or "Point" and the entity numbers counted from 1. The strings "all" and
    // "none" of a selection key stand for every index that key accepts and for no key.
    void readOperationProps(qnbase::Prop& in, const DomAdj& meshAdj, const DomAdj& physAdj, VirtualOpData& op) const;

    // --- Mesh-control entities and physics lists ---
    // Rebuilds ent from meshEnt, removing the mesh-control entities not kept and joining the
    // entities they split.
    void buildPhysicsEnt(const std::vector<qnvec::Vector<int>>& keep, bool shrink, GeomVirtual& geom);
    void updatePhysicsEnt(GeomVirtual& geom);
    // ent[d] = meshEnt[d] up to its first ignored entity (the same objects).
    void copyFullMeshEnt();
    void useFullMeshEnt();
    bool meshEntCountsDiffer() const;
    // Reads and clears changed: true once after a change, else whether mesh-control entities
    // exist.
    bool hasMeshControlEnt();
    bool isMeshControlEnt(int d, int e) const;
    // "Unsupported_dimension" for d outside the stored vector; an empty vector gives an empty map.
    void getGeomToMeshGeom(int d, IndexMap& out) const;
    void getFullMeshMap(int d, IndexMap& out) const;
    // Whether entity e of dimension d touches a mesh-control entity (physAdj the physics view's
    // adjacency, meshAdj the full mesh view's).
    bool isAdjToMeshControlEnt(int d, int e, const DomAdj& physAdj, const DomAdj& meshAdj) const;
    void buildFullMeshMap(int d, const DomAdj& adj);
    // Drops the tail entities whose real entities were all deleted (negative).
    void removeDeletedMeshEnt(int d);
    // Domain entities that name a real domain twice are rebuilt over their distinct ones.
    void rebuildDomEnt();

    int sdim = -1;
    std::vector<RealToVirtMap> realToVirt;
    EntLists ent;
    EntLists meshEnt;
    int version = 1;
    std::vector<std::set<int>> collapsedEnt;
    qnvec::Vector<int> numRealEnt;
    qnvec::Vector<int> numPhysicsEnt;
    std::vector<IndexMap> geomToMeshGeom;
    std::vector<IndexMap> fullMeshMap;
    bool changed = false;

private:
    // A verdict word: the parts that hold (the IdentityPart bits), kVerdictKnown, and n in
    // the upper half.
    static constexpr int kVerdictDims = 4;
    static constexpr std::uint64_t kVerdictKnown = 8;
    // Works out and keeps the verdict of dimension d over n real entities.
    std::uint64_t identityVerdict(int d, int n) const;

    int realIx(int d, int e) const;
    // With fullMesh, widens extraction masks over meshEnt by the hidden ignored entities.
    void expandForExtraction(std::vector<qnvec::TvBoolVector>& marked, bool fullMesh, const DomAdj& realAdj) const;
    int realDirection(int d, int r) const;

    // One verdict word per dimension; written by const queries, so atomic. Copies start empty.
    mutable std::atomic<std::uint64_t> verdicts_[kVerdictDims] = {};
};

} // namespace qngeom
