// GeomManager, the versioned associativity graph of one model's geometry sequence, with its
// assoc objects, its undo records and the sketch association builders.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "geomattrib.h"
#include "idhashtable.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "tvgeom_export.h"

class Geom;
class AssocGraph;

// What one object inherits from one meeting point of an entity-map computation along one kind
// of path. Records order by meetingPoint, then path (lexicographically, a proper prefix first);
// objectIndex is not compared.
struct TVGEOM_API AncestorMap {
    // The meeting point's number (its work value).
    int meetingPoint = 0;
    // The object's index in the list being processed; -1 inside an ancestor cache.
    int objectIndex = -1;
    // The kept objects passed on the way down.
    std::vector<std::pair<int, int>> path;
    // From the meeting point's entities (inputs) to this object's entities (outputs).
    std::shared_ptr<qngeom::GeomAssoc> map;
};

// One geometry of the sequence as the graph keeps it. A plain record: the graph, the
// association builders and the entity-map computation read and write its fields by name.
struct TVGEOM_API AssocObject {
    // References held by child objects (one per parent link) plus those taken by callers.
    int refCount = 1;
    // Maps from the parents' entities to this object's; null for a root.
    std::shared_ptr<AssocHistory> history;
    // Parent i is the object that history entry i maps from.
    qnvec::Vector<qnvec::Vector<int>> parents;
    // Flags read by the entity-map computation.
    int keepInfo = 0;
    // Entities per dimension, from 0 up.
    std::vector<int> entityCounts;
    // Optional adjacency information.
    std::shared_ptr<AssocAdjInfo> adjInfo;
    // The traversal counter value with which a walk last marked the object.
    int stamp = 0;
    // Scratch value of the walk that set stamp.
    int work = -1;
    // Owned by the entity-map computation; never copied or written.
    std::shared_ptr<std::vector<AncestorMap>> ancestorCache;
};

// An undo record: a change made to the graph while more than one version was stored. redo
// makes the change again, undo takes it back; a record that does not fit the graph throws
// "Tavrel_assertion_failure" (source "geommanager").
class TVGEOM_API AssocOperation {
public:
    virtual ~AssocOperation();
    virtual void redo(AssocGraph& graph) = 0;
    virtual void undo(AssocGraph& graph) = 0;
};

// Stores (sign +1) or detaches (sign -1) an object under an ID. Storing needs an entry without
// a live object; detaching needs the entry to hold exactly this record's object.
class TVGEOM_API AssocOpCreate : public AssocOperation {
public:
    AssocOpCreate(qnvec::Vector<int> id, std::shared_ptr<AssocObject> object, int sign);
    ~AssocOpCreate() override;
    void redo(AssocGraph& graph) override;
    void undo(AssocGraph& graph) override;

private:
    void apply(AssocGraph& graph, int sign);

    qnvec::Vector<int> id_;
    std::shared_ptr<AssocObject> object_;
    int sign_;
};

// Adds delta to the reference count of a live object (redo) or subtracts it (undo).
class TVGEOM_API AssocOpRefCount : public AssocOperation {
public:
    AssocOpRefCount(qnvec::Vector<int> id, int delta);
    ~AssocOpRefCount() override;
    void redo(AssocGraph& graph) override;
    void undo(AssocGraph& graph) override;

private:
    qnvec::Vector<int> id_;
    int delta_;
};

// Appends a parent link with its map (sign +1) or drops the last one (sign -1).
class TVGEOM_API AssocOpAddParent : public AssocOperation {
public:
    AssocOpAddParent(qnvec::Vector<int> id, qnvec::Vector<int> parentId, std::shared_ptr<qngeom::GeomAssoc> map,
                     int sign);
    ~AssocOpAddParent() override;
    void redo(AssocGraph& graph) override;
    void undo(AssocGraph& graph) override;

private:
    void apply(AssocGraph& graph, int sign);

    qnvec::Vector<int> id_;
    qnvec::Vector<int> parentId_;
    std::shared_ptr<qngeom::GeomAssoc> map_;
    int sign_;
};

// Clears the parents and the history of a live object (redo) or puts the former ones back
// (undo).
class TVGEOM_API AssocOpClearParents : public AssocOperation {
public:
    AssocOpClearParents(qnvec::Vector<int> id, qnvec::Vector<qnvec::Vector<int>> parents,
                        std::shared_ptr<AssocHistory> history);
    ~AssocOpClearParents() override;
    void redo(AssocGraph& graph) override;
    void undo(AssocGraph& graph) override;

private:
    qnvec::Vector<int> id_;
    qnvec::Vector<qnvec::Vector<int>> parents_;
    std::shared_ptr<AssocHistory> history_;
};

// The undo records made while one version was current, in the order they were made.
struct TVGEOM_API VersionRecord {
    std::vector<std::shared_ptr<AssocOperation>> operations;
    bool released = false;
};

// The graph a GeomManager forwards to: the object table (a removed object leaves its key with a
// null value), the traversal counter, the stored versions and the current one. The primitives
// record their changes in the current version while more than one version is stored; every
// violated precondition throws "Tavrel_assertion_failure" (source "geommanager"), and changes
// made before a failing step stay, recorded.
class TVGEOM_API AssocGraph {
public:
    using ID = qnvec::Vector<int>;
    using IDList = qnvec::Vector<ID>;
    using Table = IdHashTable<ID, std::shared_ptr<AssocObject>>;

    // An empty table of 2048 slots, counter 0, versions {0}, current version 0.
    AssocGraph();
    // Member-wise: objects and undo records are shared.
    AssocGraph(const AssocGraph&);
    AssocGraph& operator=(const AssocGraph&);
    ~AssocGraph();

    // The live object of id, or null when id is not in the table or was removed.
    AssocObject* findLive(const ID& id) const;
    AssocObject& getAssocObject(const ID& id) const;
    bool isRecording() const { return versions.size() > 1; }
    void recordOperation(const std::shared_ptr<AssocOperation>& op);

    void addAssocObject(const ID& id, const std::shared_ptr<AssocHistory>& history, const IDList& inputIds,
                        int keepInfo, const std::vector<int>& entityCounts);
    void addReference(const ID& id, int n);
    void releaseAssoc(const ID& id);
    void addParent(const ID& id, const ID& parentId, const std::shared_ptr<qngeom::GeomAssoc>& map);
    static void removeLastParent(AssocObject& object);
    void dropForeignLastParent(const ID& id);

    void createNewVersion(int v);
    void setVersion(int v);
    void releaseVersion(int v);
    void purgeVersions();

    void cleanupGraph();
    std::uint64_t calculateCheckSum() const;

    Table objects;
    std::uint32_t stamp = 0;
    std::map<int, VersionRecord> versions;
    int currentVersion = 0;

private:
    bool isNeeded(AssocObject& object, std::uint32_t s2);
};

// The associativity graph of one model's geometry sequence (class identifier "GeomManager"):
// reference-counted assoc objects under caller-chosen IDs, each with its parents, the history
// mapping the parents' entities to its own, its entity counts and optional adjacency
// information. While more than one version is stored every change is kept as an undo record
// of the current version, so that setVersion steps back and forth between states.
//
// The copy constructor copies the live objects deeply (histories and adjacency information
// too) and starts a fresh version history at version 0. Assignment is member-wise and shares:
// the target holds the very objects and undo records of the source afterwards, so a change
// made through either manager is seen by both; nothing in the system assigns managers.
//
// Failures are qnbase::Exception with source "geommanager": "Tavrel_assertion_failure" for
// every violated precondition (IDs that name no live object, negative reference additions,
// reference counts that are not positive on release, versions that are not stored, undo records
// that do not fit), "Internal_geometry_error" for a new version not above the current one.
// Not thread safe: one thread at a time, the mapping operations included (they write the
// traversal counter and the objects' scratch fields).
class TVGEOM_API GeomManager : public qnbase::Serializable {
public:
    using ID = AssocGraph::ID;
    using IDList = AssocGraph::IDList;

    GeomManager();
    GeomManager(const GeomManager& other);
    GeomManager& operator=(const GeomManager& other);
    ~GeomManager() override;

    // Writes the live objects in table slot order (record version 5); the property list is not
    // consulted.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Reads a record of version 0 to 5 into a freshly constructed manager.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override { return getStaticClassID(); }
    static std::string getStaticClassID() { return "GeomManager"; }
    static bool isStaticClassID(const std::string& id) { return id == "GeomManager"; }
    // Independent of the table order; histories, adjacency contents, stamps and work values do
    // not enter it. An empty graph gives 0.
    std::uint64_t calculateCheckSum() const override;

    // --- Versions ---
    // v must be above the current version ("Internal_geometry_error", graph unchanged), and the
    // current version the highest stored one.
    void createNewVersion(int v);
    // Redoes or undoes the records of the versions between the current one and v (a stored
    // version); v equal to the current version does nothing.
    void setVersion(int v);
    // Marks a stored version released; released versions are forgotten once they are not
    // current and lie at an end of the stored range.
    void releaseVersion(int v);

    // --- Queries and adjacency information ---
    // releaseAssoc of id.
    void removeAssoc(const ID& id);
    // Entries with a live object.
    int getNAssocObjects() const;
    // The entity counts of id's live object.
    const std::vector<int>& getNEntities(const ID& id) const;
    // The adjacency information of id's live object; null when none was set.
    std::shared_ptr<AssocAdjInfo> getAdjInfo(const ID& id) const;
    // When id's live object has no adjacency information yet, builds it from geom (a virtual
    // geometry shows its full mesh view for the duration, restored on every exit) and keeps it;
    // failures of the construction pass on and leave none. Otherwise geom is not examined.
    void setAdjInfo(const ID& id, Geom& geom);
    // Keeps info when id's live object has none yet; otherwise nothing.
    void setAdjInfo(const ID& id, const std::shared_ptr<AssocAdjInfo>& info);

    // --- Graph primitives ---
    // Registers id with a reference count of 1, or adds a reference to its live object (the new
    // history and parents are then ignored). Parent i is inputIds[parent index of history entry
    // i] (none for an empty list); an index outside inputIds throws "Tavrel_assertion_failure"
    // before anything changes. Live parents gain a reference; unknown or removed ones become
    // placeholder roots with the map's input entity counts.
    void addAssocObject(const ID& id, const std::shared_ptr<AssocHistory>& history, const IDList& inputIds,
                        int keepInfo, const std::vector<int>& entityCounts);
    // Adds n >= 0 references to id's live object.
    void addReference(const ID& id, int n);
    // Drops one reference; an object losing its last one is detached (its key stays with a null
    // value) and releases its parents in turn. Unknown or removed IDs are ignored; a cycle of
    // parent links met on the way throws "Tavrel_assertion_failure".
    void releaseAssoc(const ID& id);
    // The live object of id.
    AssocObject& getAssocObject(const ID& id);
    const AssocObject& getAssocObject(const ID& id) const;
    // Appends a parent link with its map (the history is rebuilt, maps shared); reference counts
    // are not touched.
    void addParent(const ID& id, const ID& parentId, const std::shared_ptr<qngeom::GeomAssoc>& map);
    // Drops the last parent link of an object that has a history.
    static void removeLastParent(AssocObject& object);
    // Drops the last parent of id when that parent's ID starts with another first element (see
    // the source); an object already marked with the traversal counter is left alone.
    void dropForeignLastParent(const ID& id);
    // Appends op to the undo records of the current version.
    void recordOperation(const std::shared_ptr<AssocOperation>& op);

    // --- Cleanup ---
    // Cuts the parent links of every object for which neither it nor an ancestor holds a
    // reference taken by a caller, releasing the parents' references; recorded like any change.
    void cleanupGraph();

    // --- Dump ---
    // The nodes, the edges and the cycles of the graph on the standard error stream; sets the
    // work value of every live object.
    void printAssocGraph();

    // --- Sketch builders ---
    // Each registers the output object of one sketch operation with keepInfo 0 and the maps
    // its kind fixes. Counts that cannot be numbered (a negative count, a polygon with segments
    // and no vertex, a closed composite without chain edges, per-component lists of another
    // length than the components) throw "Tavrel_assertion_failure" before anything changes;
    // an input that must be read and names no live object throws it too.
    void addSketchAuxEntAssoc(const ID& outId, const ID& inId, int addedVertices, int addedEdges);
    void addSketchAuxPointAssoc(const ID& outId, const ID& inId, const IDList& points);
    void addSketchCircleSectorAssoc(const ID& outId, const ID& curveId, const ID& secondId);
    void addSketchCompositeCurveAssoc(const ID& outId, const IDList& components, const qnvec::Vector<int>& chainEdges,
                                      const qnvec::Vector<int>& extraVertices, const qnvec::Vector<int>& extraEdges,
                                      bool closed);
    void addSketchIpolCurveAssoc(const ID& outId, const ID& inId, const IDList& points, int inputEdges,
                                 int leadingVertices);
    void addSketchPolygonAssoc(const ID& outId, const IDList& segments, int nVertices);


    // --- builders: arrays, lofts, cross sections ---
    // Each relates the new objects to the previous run of the same operation through the raw
    // entity maps, so that selections follow the rebuild. Parallel lists that do not fit, IDs
    // that must name live objects and do not, and geometries without the histories they need
    // throw "Tavrel_assertion_failure"; the list checks come before anything is added, later
    // failures leave the objects added so far (recorded like any change).
    //
    // An array: outputs hold d = outputs / inputs copies per input (output h d + i is copy i of
    // input h), the previous outputs e per previous input alike. copyIndices holds one entry per
    // copy, the previous copy it continues (below e) or a negative value for a new copy; one
    // output geometry per output, the first copy's history of exactly one parent giving the map
    // from the input. Each copy descends from the matching previous copies and from its input;
    // previous copies whose IDs are not reused at their index lose their link to the input.
    void addArrayAssoc(const IDList& outputs, const IDList& inputs, const IDList& prevOutputs,
                       const IDList& prevInputs, const qnvec::Vector<int>& copyIndices,
                       const std::vector<std::shared_ptr<Geom>>& geometries);
    // The placeholder parents of extruded outputs (output f from input f) get histories from the
    // parents of the previous outputs, aligned by element 2 of their IDs, and the base parent
    // (byInstance: those whose element 2 is 0) a link to the input. A parent ID without element
    // 2 where one is read fails. Nothing happens when the previous outputs equal the outputs.
    void addExtrudeBaseAssoc(const IDList& outputs, const IDList& inputs, const IDList& prevOutputs,
                             const IDList& prevInputs, bool byInstance);
    // A loft between two sections: aux holds the IDs of the product grid and of the two section
    // objects, prevAux those of the previous run (three) or none. The section objects come from
    // the sections' histories over inputs; the grid (p0 p1 vertices, twice as many edges, p0 p1
    // faces, no domains) maps from the previous grid when prevAux is given. The grid's ID is
    // appended to inputs, and the loft's object takes the extended list as its parents.
    void addLoftAssoc(const std::shared_ptr<Geom>& loft, const ID& output, IDList& inputs,
                      const std::vector<std::shared_ptr<Geom>>& sections, const IDList& aux,
                      const IDList& prevAux);
    // Cross sections: per cut input f (sections, outputs, inputs, sectionIds and shiftedIds,
    // one length) the section geometry's history of at least two entries gives a section object
    // (its entities in their own dimensions) and a shifted object (one dimension up) from input
    // f; per candidate parent (parentGeometries, parentIds, parentSectionIds, parentShiftedIds,
    // one length) the previous run. Output f maps from the parents its section and shifted
    // objects relate to, refined against the geometries, and keeps adjacency information of its
    // section geometry.
    void addCrossSectionAssoc(const std::vector<std::shared_ptr<Geom>>& sections, const IDList& outputs,
                              const IDList& inputs, const IDList& sectionIds, const IDList& shiftedIds,
                              const std::vector<std::shared_ptr<Geom>>& parentGeometries, const IDList& parentIds,
                              const IDList& parentSectionIds, const IDList& parentShiftedIds);

    // --- Entity maps between objects ---
    // Objects relate through their common ancestors (meeting points): the maps of the
    // operations are composed upward from them and the two sides paired. IDs that name no live
    // object, parallel lists of different lengths, entities or dimensions outside the maps and
    // negative counts throw "Tavrel_assertion_failure"; failures of the associations read pass
    // through. Each call advances the traversal counter and leaves no ancestor cache behind.
    // The maps from id's entities to its parents' entities: parentIds gets the parents in history
    // order and maps, per parent, a copy of the map (dim1, dim2) of its history entry. An unknown
    // or removed id leaves parentIds empty and maps untouched; a negative dimension fills
    // parentIds only. The first form reads dim1 = dim2 = dim.
    void getParentMaps(const ID& id, int dim, IDList& parentIds, std::vector<Sparse>& maps) const;
    void getParentMaps(const ID& id, int dim1, int dim2, IDList& parentIds, std::vector<Sparse>& maps) const;
    // For every entity of the from object, per dimension 0..sdim, the entity of the to object it
    // became, or -1; the domain vector holds from voids + domains + 1 elements, element
    // fromVoids + x for label x, unmapped ones -(to voids) - 1 (see GeomAssoc::getEntityMaps).
    // An empty from or to ID maps by index up to the smaller counts; an empty from ID needs
    // fromGeom. The geometries may be null otherwise and complete missing adjacency information.
    void calcEntityMaps(const ID& from, const ID& to, const std::shared_ptr<Geom>& fromGeom,
                        const std::shared_ptr<Geom>& toGeom, IDList& maps);
    // The same per dimension 0..sdim-1 from the stored adjacency information only; an unknown or
    // removed to ID leaves every entity unmapped (-1). The from object must exist.
    void calcEntityMapsNoDomain(const ID& from, const ID& to, IDList& maps);
    // Per target the sorted entities of dimension dim reached from the listed entities of the
    // sources (one list per source), the exterior excluded; no path passes a blocked object.
    void mapEntities(const IDList& sources, const IDList& sourceEntities, int dim, const IDList& blocked,
                     const IDList& targets, IDList& out);
    // Per from object the index of at most one matching to object, -1 when none; hints holds per
    // to object a suggested from index or a negative value (one hint per to object).
    void mapIndividualObjects(const IDList& from, const IDList& to, const qnvec::Vector<int>& hints,
                              qnvec::Vector<int>& out);
    // The indices of the targets mapped from the sources, ascending: with strict, every entity
    // of the target's top dimension is reached; otherwise any, or every path ends in a source.
    void mapObjects(const IDList& sources, const IDList& blocked, const IDList& targets, qnvec::Vector<int>& out,
                    bool strict);
    // out[k][d], d = 0..maxDim: the sorted entities of dimension d of target k reached from any
    // source entity; entity 0 of dimension maxDim is never listed.
    void mapObjectsToEntities(const IDList& sources, int maxDim, const IDList& blocked, const IDList& targets,
                              qnvec::Vector<IDList>& out);

    // --- builders: references, imports, CAD links, intervals ---
    // Each records the outputs of one feature: per output ID an object with the output's entity
    // counts, the parents and maps its kind gives (an ID already live only gains a reference),
    // parents unknown to the graph becoming placeholder roots. Lists that run parallel are
    // checked first ("Tavrel_assertion_failure", nothing added); a failure after that leaves the
    // objects added so far, recorded. IDs that name no live object where one must exist throw
    // "Tavrel_assertion_failure"; failures of the associations pass through.
    using GeomList = std::vector<std::shared_ptr<Geom>>;
    // Per output i, from the history of geoms[i] (at least one geometry per output); with no
    // inputs every object is a root. Parents are the inputs at the history's parent indices.
    void addAssoc(const GeomList& geoms, const IDList& outputs, const IDList& inputs, int keep);
    void addAssocRef(const ID& id);
    void addAssocRef(const IDList& ids);
    // Per index of the shorter list: sign 1 adds a reference to ids[i], -1 releases one, any
    // other value does nothing.
    void addRemoveRefs(const IDList& ids, const qnvec::Vector<int>& signs);
    // One object with the single parent parent (which must be live), whose map of dimension d
    // takes pairs[d] = (parent entity, output entity, ...); index 0 of the top listed dimension
    // is the exterior. Between 1 and sdim + 1 lists, no more than the parent's counts, of even
    // lengths, with every pair inside the counts, else "Internal_geometry_error" naming the list
    // and the pair, nothing added.
    void addExplicitAssoc(const Geom& geom, const IDList& pairs, const ID& output, const ID& parent);
    // The embedding of lower-dimensional inputs one space dimension up: output i relates to
    // parents[k] through the raw entity map from references[k] to inputs[i] (refined when
    // reference k's object has adjacency information or parentGeoms[k] is given), seen one
    // dimension higher. One input and output geometry per output, one parent per reference,
    // one parent geometry per reference or none (null entries: not given).
    void addEmbedAssoc(const IDList& outputs, const IDList& inputs, const IDList& parents, const IDList& references,
                       const GeomList& outGeoms, const GeomList& parentGeoms);
    // A subsequence call: output i relates to inputs[k] through the raw entity map that sub
    // computes from subInputs[k] to subOutputs[i] (refined when inGeoms[k] is given). sub's
    // traversal counter and scratch fields are written.
    void addSubsequenceAssoc(const GeomList& outGeoms, const GeomList& inGeoms, const IDList& outputs,
                             const IDList& inputs, GeomManager& sub, const IDList& subOutputs, const IDList& subInputs);
    // A re-import: identity maps to the previous objects when the lists have one length and each
    // previous object is live with the counts of its geometry, else root objects (addAssoc with
    // no inputs).
    void addImportAssoc(const GeomList& geoms, const IDList& outputs, const IDList& previous);
    // The histories of the CAD kernel (cadGeomUtil, whose absence throws before anything is
    // added), parent indices into previous; without any, addImportAssoc. A history list of
    // another length than geoms, or with a null entry, is "Tavrel_assertion_failure".
    void addCADImportAssoc(const GeomList& geoms, const GeomList& prevGeoms, const IDList& outputs,
                           const IDList& previous);
    // A CAD link: outputs sharing a tag are related to the inputs of that tag, by body ID
    // (byBody[h] not 0: an identity map to the first input part with the output part's body ID,
    // else "Unknown body ID: " and the ID, narrowed, as the key) or by the output geometry's
    // calcCADLinkAssoc. inputIndices gets per output the index among all inputs of its one
    // parent, else of the one input of its tag, else -1. flag goes to calcCADLinkAssoc.
    void addCADLinkAssoc(const GeomList& outGeoms, const GeomList& inGeoms, const IDList& outputs,
                         const IDList& inputs, const std::vector<std::string>& outTags,
                         const std::vector<std::string>& inTags, const std::vector<unsigned char>& byBody,
                         qnvec::Vector<int>& inputIndices, bool flag);
    // A rebuilt 1-D interval geometry against the previous one (vertices sorted ascending):
    // equal vertex counts relate by index; otherwise coinciding vertices (relative to the
    // largest absolute coordinate of both) and overlapping intervals, the exterior always.
    void addIntervalAssoc(const Geom& geom, const Geom& previous, const ID& output, const ID& parent);

private:
    // One object from geom's calcCADLinkAssoc over inputs; parentIndices gets the parent index
    // of each history entry.
    void addCADLinkAssoc(const std::shared_ptr<Geom>& geom, const GeomList& inputs, const ID& output,
                         const IDList& inputIds, qnvec::Vector<int>& parentIndices, bool flag);
    // addParent behind its own undo record (while recording), as the builders link parents.
    void addParentRecorded(const ID& id, const ID& parentId, const std::shared_ptr<qngeom::GeomAssoc>& map);

public:

private:
    friend struct GeomManagerTestAccess;

    // Per object of the first list, the pairs (index in the second list, association from that
    // object's entities to the first-list object's entities), none practically empty.
    using RawEntry = std::vector<std::pair<int, std::shared_ptr<qngeom::GeomAssoc>>>;
    using RawEntityMap = std::vector<RawEntry>;

    // Relates the objects of the first list to those of the second through their common
    // ancestors; no path passes a blocked object. Advances the traversal counter and uses the
    // scratch fields of the objects visited; the ancestor caches are null afterwards.
    void getRawEntityMap(const IDList& first, const IDList& second, const IDList& blocked, RawEntityMap& out,
                         bool includeExtraDomain, bool keepPathValues);
    void getRawEntityMap2(const IDList& first, const IDList& second, RawEntityMap& out, bool includeExtraDomain);

    // Depth-first search for cycles from id along parent links, reporting each on the standard
    // error stream.
    void findCycles(const ID& id, IDList& path);


    // --- builders: arrays, lofts, cross sections ---
    friend struct GeomManagerGridTestAccess;

    // For each vertex of the section object s the vertex of the previous section r it continues
    // (monotone, the ends anchored) or -1 in columns, and in rows the previous segment that
    // follows it; p and q are the vertex counts of s and r.
    void computeLoftColRowMap(const ID& s, const ID& r, std::vector<int>& columns,
                              std::vector<std::vector<int>>& rows, int& p, int& q);
    // Gives the placeholder root id (live, without parents and history) the history and the
    // parents; writes no undo record.
    void setRootHistory(const ID& id, const std::shared_ptr<AssocHistory>& history, const IDList& parents);

    AssocGraph graph_;
};
