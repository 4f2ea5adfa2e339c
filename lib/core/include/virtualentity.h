// qngeom::VirtualEnt and its seven kinds: the entities of a virtual topology, each naming the
// real entities it stands for, with their text form and partitioning.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "array.h"
#include "direction.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class Geom3;
class GeomReal;
class GeomRealCopyWrapper;

namespace qngeom {

class DomAdj;
class VirtualEnt;

// (real entity index, direction) pairs; index -1 stands for a real entity that no longer exists.
using RealEntList = std::vector<std::pair<int, Direction>>;
// An edge as parts along it: each part's first pair is the real edge of that stretch, the
// further pairs the real edges merged with it.
using RealEntParts = std::vector<RealEntList>;
using VirtualEntPtr = std::shared_ptr<VirtualEnt>;
using VirtualEntList = std::vector<VirtualEntPtr>;
// Per real edge the relative arc-length positions at which it is split.
using RealSplitMap = std::map<int, std::vector<double>>;

// A virtual entity: one or several real entities of one dimension presented as one entity.
// Entities are held through shared pointers (made by std::make_shared) and may be shared by
// several holders; in-place changes (collapse of containers, orientation swaps, renumbering,
// updates after a real partition) act on every holder. Entities have no locks: const queries
// may run on several threads at once, changes on one thread.
//
// Failures are qnbase::Exception with source "virtualentity": operations a kind lacks throw
// "Unsupported_operation_on_this_type_of_object"; inconsistencies "Internal_geometry_error";
// the partitioning checks "Tavrel_assertion_failure"; the text reader "Error_parsing_file".
class TVGEOM_API VirtualEnt {
public:
    VirtualEnt() = default;
    VirtualEnt(const VirtualEnt&) = delete;
    VirtualEnt& operator=(const VirtualEnt&) = delete;

    // --- Slots, in the order of the virtual table ---
    virtual ~VirtualEnt();
    // A deep copy: members and wrapped entities are cloned too, visited marks are false.
    virtual VirtualEntPtr clone() const = 0;
    // The number of pairs fillAllRealEnt (getNumAllRealEnt) or fillRealEnt (getNumRealEnt)
    // writes; withCollapsed includes the real entities inside collapsed entities.
    virtual int getNumAllRealEnt(bool withCollapsed) const = 0;
    virtual int getNumRealEnt(bool withCollapsed) const = 0;
    // Writes the pairs of every real entity, merged members included, into out from pos on
    // (out sized by the caller), advancing pos by one per pair.
    virtual void fillAllRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const = 0;
    // out becomes exactly the pairs fillAllRealEnt writes.
    virtual void getAllRealEnt(bool withCollapsed, RealEntList& out) const;
    // As fillAllRealEnt, listing merged entities by their kept member only.
    virtual void fillRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const = 0;
    virtual void getRealEnt(bool withCollapsed, RealEntList& out) const;
    // The parts of an edge entity (parts empty on entry); true when a collapsed member was
    // left out.
    virtual bool getRealEntParts(RealEntParts& parts) const;
    // For a merged vertex holding real vertex real: target = its kept real vertex, true.
    virtual bool getMergeTarget(int real, int& target) const;
    // The representative real entity, -1 for none.
    virtual int getRealEntIx() const = 0;
    // The direction of real entity real within this entity; 1 when it is not held.
    virtual int getRealEntDirection(int real) const;
    // Appends the text form (one blank after every token).
    virtual void writeText(std::string& out) const = 0;
    // Replaces every real index through map (-1 when missing), each RealEnt object once
    // between setVisited(false) calls.
    virtual void renumberRealEnt(const std::map<int, int>& map) = 0;
    // Follows a partition of the real geometry: pieces[old real entity] lists the new real
    // entities it became.
    virtual void updateRealEntFromParts(const RealEntParts& pieces) = 0;
    virtual bool isVirtual() const { return true; }
    virtual bool isComposite() const { return false; }
    virtual bool isCollapsed() const { return false; }
    virtual bool isMerged() const { return false; }
    virtual bool isIgnored() const { return false; }
    virtual bool isMeshKeep() const { return false; }
    // Inserts the real entities inside collapsed entities (merged entities) reached.
    virtual void addCollapsedRealEnt(std::set<int>& out) const;
    virtual void addMergedRealEnt(std::set<int>& out) const;
    // Splits an edge entity at ascending relative arc-length positions (0..1). The real edges
    // are split in real's private copy; atStart (atEnd) allows the first (last) position to
    // be taken as the start (end) vertex within tol and answers whether it was. newVtx gets one
    // vertex entity per position, newEdg the entities replacing this one; every new real
    // vertex appends -1 to vtxMap, and every real edge k that a split real edge became (the
    // kept one included) sets edgMap[k] to that edge. A real edge without vertices (a closed
    // ring) has no end vertex to take: K positions make K vertices and K pieces, the first the
    // one across its ends, and both flags answer false. An entity of arc length 0 throws
    // "Internal_geometry_error".
    virtual void partitionEdgAtParam(const std::vector<double>& params, GeomRealCopyWrapper& real,
                                     const Array<int, 2>& edgVtx, double tol, bool& atStart, bool& atEnd,
                                     VirtualEntList& newVtx, VirtualEntList& newEdg, qnvec::Vector<int>& vtxMap,
                                     qnvec::Vector<int>& edgMap) const;
    // Splits the real edges listed in splitMap (perMember false: those of a merged edge's kept
    // member only); result takes this entity's place, newVtx gets the new vertex entities;
    // vtxMap and edgMap as for partitionEdgAtParam.
    virtual void partitionFromRealMap(const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                                      VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                                      qnvec::Vector<int>& edgMap) const;
    // Regroups an edge entity over already split real edges at the real vertices of splitVtx;
    // splitDone gets the vertices at which a composite was split.
    virtual void partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                              qnvec::Vector<int>& splitDone) const;
    // Regroups a face (dim 2) or domain entity over already split real entities into the
    // groups connected across entities of dim - 1 not in cut.
    virtual void partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const;
    // The entity taking this one's place once the real entities of set are collapsed.
    virtual VirtualEntPtr collapse(const std::set<int>& set);
    // Reverses an edge entity; a RealEnt swaps the real edge in the given geometry.
    virtual void swapEdgOrient(GeomReal& real);
    virtual void swapFacOrient(Geom3& real);
    // The arc length of an edge entity in the given geometry.
    virtual double getArcLength(const GeomReal& real) const;
    virtual void setVisited(bool visited) = 0;
    // Fills an empty entity from the text after its tag; pos ends after what was read.
    virtual void readText(const std::string& text, std::size_t& pos) = 0;

    // Whether addCollapsedRealEnt (addMergedRealEnt) inserts anything.
    bool hasCollapsedRealEnt() const;
    bool hasMergedRealEnt() const;
    // Extends splitVtx by the parallel members' vertices at the kept member's split vertices
    // (mergeMap: per real vertex its kept vertex, -1 when not merged), then partitionEdg.
    void partitionEdgAtVtx(std::set<int>& splitVtx, const Array<int, 2>& edgVtx, const qnvec::Vector<int>& mergeMap,
                           VirtualEntList& pieces, qnvec::Vector<int>& splitDone) const;

    // Whether this is a RealEnt: containers read such members without virtual calls.
    bool isRealEnt() const noexcept { return realEnt_; }

protected:
    explicit VirtualEnt(bool realEnt) : realEnt_(realEnt) {}

private:
    bool realEnt_ = false;
};

// One real entity unchanged.
class TVGEOM_API RealEnt final : public VirtualEnt, public std::enable_shared_from_this<RealEnt> {
public:
    RealEnt() : VirtualEnt(true) {}
    explicit RealEnt(int real) : VirtualEnt(true), realEnt(real) {}

    VirtualEntPtr clone() const override;
    int getNumAllRealEnt(bool) const override { return 1; }
    int getNumRealEnt(bool) const override { return 1; }
    void fillAllRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    void getAllRealEnt(bool withCollapsed, RealEntList& out) const override;
    void fillRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    void getRealEnt(bool withCollapsed, RealEntList& out) const override;
    bool getRealEntParts(RealEntParts& parts) const override;
    int getRealEntIx() const override { return realEnt; }
    int getRealEntDirection(int) const override { return 1; }
    void writeText(std::string& out) const override;
    void renumberRealEnt(const std::map<int, int>& map) override;
    void updateRealEntFromParts(const RealEntParts& pieces) override;
    bool isVirtual() const override { return false; }
    void partitionEdgAtParam(const std::vector<double>& params, GeomRealCopyWrapper& real, const Array<int, 2>& edgVtx,
                             double tol, bool& atStart, bool& atEnd, VirtualEntList& newVtx, VirtualEntList& newEdg,
                             qnvec::Vector<int>& vtxMap, qnvec::Vector<int>& edgMap) const override;
    void partitionFromRealMap(const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                              VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                              qnvec::Vector<int>& edgMap) const override;
    void partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                      qnvec::Vector<int>& splitDone) const override;
    void partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const override;
    VirtualEntPtr collapse(const std::set<int>& set) override;
    void swapEdgOrient(GeomReal& real) override;
    void swapFacOrient(Geom3& real) override;
    double getArcLength(const GeomReal& real) const override;
    void setVisited(bool v) override { visited = v; }
    void readText(const std::string& text, std::size_t& pos) override;

    int realEnt = 0;
    // Renumbering mark: false at construction and in every clone.
    bool visited = false;
};

// Abstract base of the merged kinds: members[0] is the kept member.
class TVGEOM_API MergedEnt : public VirtualEnt {
public:
    MergedEnt() = default;
    explicit MergedEnt(const VirtualEntList& m) : members(m) {}

    int getNumAllRealEnt(bool withCollapsed) const override;
    int getNumRealEnt(bool withCollapsed) const override;
    void fillRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    int getRealEntIx() const override;
    void renumberRealEnt(const std::map<int, int>& map) override;
    bool isMerged() const override { return true; }
    void addMergedRealEnt(std::set<int>& out) const override;
    void setVisited(bool v) override;

    VirtualEntList members;
};

// Several real vertices merged into one.
class TVGEOM_API MergedVtx : public MergedEnt, public std::enable_shared_from_this<MergedVtx> {
public:
    MergedVtx() = default;
    explicit MergedVtx(const VirtualEntList& m) : MergedEnt(m) {}

    VirtualEntPtr clone() const override;
    void fillAllRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    bool getRealEntParts(RealEntParts& parts) const override;
    bool getMergeTarget(int real, int& target) const override;
    int getRealEntDirection(int) const override { return 1; }
    void writeText(std::string& out) const override;
    void updateRealEntFromParts(const RealEntParts& pieces) override;
    VirtualEntPtr collapse(const std::set<int>& set) override;
    void readText(const std::string& text, std::size_t& pos) override;
};

// Several edges merged into one; directions[i] is member i's direction, directions[0] the
// reference.
class TVGEOM_API MergedEdg : public MergedEnt, public std::enable_shared_from_this<MergedEdg> {
public:
    MergedEdg() = default;
    MergedEdg(const VirtualEntList& m, const std::vector<int>& d) : MergedEnt(m), directions(d) {}

    VirtualEntPtr clone() const override;
    void fillAllRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    bool getRealEntParts(RealEntParts& parts) const override;
    void writeText(std::string& out) const override;
    void updateRealEntFromParts(const RealEntParts& pieces) override;
    void addCollapsedRealEnt(std::set<int>& out) const override;
    void partitionEdgAtParam(const std::vector<double>& params, GeomRealCopyWrapper& real, const Array<int, 2>& edgVtx,
                             double tol, bool& atStart, bool& atEnd, VirtualEntList& newVtx, VirtualEntList& newEdg,
                             qnvec::Vector<int>& vtxMap, qnvec::Vector<int>& edgMap) const override;
    void partitionFromRealMap(const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                              VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                              qnvec::Vector<int>& edgMap) const override;
    void partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                      qnvec::Vector<int>& splitDone) const override;
    VirtualEntPtr collapse(const std::set<int>& set) override;
    void swapEdgOrient(GeomReal& real) override;
    double getArcLength(const GeomReal& real) const override;
    void readText(const std::string& text, std::size_t& pos) override;

    std::vector<int> directions;
};

// Entities of one dimension joined along one another, members in order along the entity.
class TVGEOM_API CompositeEnt : public VirtualEnt, public std::enable_shared_from_this<CompositeEnt> {
public:
    CompositeEnt() = default;
    CompositeEnt(const VirtualEntList& m, const std::vector<int>& d) : members(m), directions(d) {}
    // One new RealEnt member per pair, directions from the pairs.
    explicit CompositeEnt(const RealEntList& reals);

    VirtualEntPtr clone() const override;
    int getNumAllRealEnt(bool withCollapsed) const override;
    int getNumRealEnt(bool withCollapsed) const override;
    void fillAllRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    void getAllRealEnt(bool withCollapsed, RealEntList& out) const override;
    void fillRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    void getRealEnt(bool withCollapsed, RealEntList& out) const override;
    bool getRealEntParts(RealEntParts& parts) const override;
    int getRealEntIx() const override;
    void writeText(std::string& out) const override;
    void renumberRealEnt(const std::map<int, int>& map) override;
    void updateRealEntFromParts(const RealEntParts& pieces) override;
    bool isComposite() const override { return true; }
    void addCollapsedRealEnt(std::set<int>& out) const override;
    void addMergedRealEnt(std::set<int>& out) const override;
    void partitionEdgAtParam(const std::vector<double>& params, GeomRealCopyWrapper& real, const Array<int, 2>& edgVtx,
                             double tol, bool& atStart, bool& atEnd, VirtualEntList& newVtx, VirtualEntList& newEdg,
                             qnvec::Vector<int>& vtxMap, qnvec::Vector<int>& edgMap) const override;
    void partitionFromRealMap(const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                              VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                              qnvec::Vector<int>& edgMap) const override;
    void partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                      qnvec::Vector<int>& splitDone) const override;
    void partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const override;
    VirtualEntPtr collapse(const std::set<int>& set) override;
    void swapEdgOrient(GeomReal& real) override;
    void swapFacOrient(Geom3& real) override;
    double getArcLength(const GeomReal& real) const override;
    void setVisited(bool v) override;
    void readText(const std::string& text, std::size_t& pos) override;
    // "Comp", or "Mesh" for a MeshKeepEnt.
    virtual std::string getTag() const { return "Comp"; }

    VirtualEntList members;
    std::vector<int> directions;
};

// One entity kept as a separate entity for meshing only.
class TVGEOM_API MeshKeepEnt : public CompositeEnt {
public:
    MeshKeepEnt() = default;
    // members = [entity], directions = [+1].
    explicit MeshKeepEnt(const VirtualEntPtr& entity) : CompositeEnt(VirtualEntList{entity}, std::vector<int>{1}) {}

    // Clones the first member and keeps its direction.
    VirtualEntPtr clone() const override;
    bool getMergeTarget(int real, int& target) const override;
    bool isMeshKeep() const override { return true; }
    void partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                      qnvec::Vector<int>& splitDone) const override;
    void partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const override;
    std::string getTag() const override { return "Mesh"; }
};

// An entity collapsed to a lower dimension; wrappedEnt is never empty.
class TVGEOM_API CollapsedEnt : public VirtualEnt {
public:
    CollapsedEnt() = default;
    explicit CollapsedEnt(const VirtualEntPtr& wrapped) : wrappedEnt(wrapped) {}

    VirtualEntPtr clone() const override;
    int getNumAllRealEnt(bool withCollapsed) const override;
    int getNumRealEnt(bool withCollapsed) const override;
    void fillAllRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    // Without withCollapsed the entity holds nothing: out is emptied.
    void getAllRealEnt(bool withCollapsed, RealEntList& out) const override;
    void fillRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    void getRealEnt(bool withCollapsed, RealEntList& out) const override;
    bool getRealEntParts(RealEntParts& parts) const override;
    int getRealEntIx() const override;
    void writeText(std::string& out) const override;
    void renumberRealEnt(const std::map<int, int>& map) override;
    void updateRealEntFromParts(const RealEntParts& pieces) override;
    bool isCollapsed() const override { return true; }
    void addCollapsedRealEnt(std::set<int>& out) const override;
    void addMergedRealEnt(std::set<int>& out) const override;
    void partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                      qnvec::Vector<int>& splitDone) const override;
    void partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const override;
    VirtualEntPtr collapse(const std::set<int>& set) override;
    void setVisited(bool v) override;
    void readText(const std::string& text, std::size_t& pos) override;

    VirtualEntPtr wrappedEnt;
};

// An ignored entity, remembering the entity it replaced when wrappedEnt is set. Without a
// wrapped entity it holds nothing: counts 0, nothing filled, forwarding operations do nothing.
class TVGEOM_API IgnoEnt : public VirtualEnt {
public:
    IgnoEnt() = default;
    explicit IgnoEnt(const VirtualEntPtr& wrapped) : wrappedEnt(wrapped) {}

    VirtualEntPtr clone() const override;
    int getNumAllRealEnt(bool withCollapsed) const override;
    int getNumRealEnt(bool withCollapsed) const override;
    void fillAllRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    void fillRealEnt(bool withCollapsed, RealEntList& out, std::size_t& pos) const override;
    bool getRealEntParts(RealEntParts& parts) const override;
    bool getMergeTarget(int real, int& target) const override;
    int getRealEntIx() const override { return -1; }
    void writeText(std::string& out) const override;
    void renumberRealEnt(const std::map<int, int>& map) override;
    void updateRealEntFromParts(const RealEntParts& pieces) override;
    bool isIgnored() const override { return true; }
    void addCollapsedRealEnt(std::set<int>& out) const override;
    void addMergedRealEnt(std::set<int>& out) const override;
    void partitionFromRealMap(const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                              VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                              qnvec::Vector<int>& edgMap) const override;
    void partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                      qnvec::Vector<int>& splitDone) const override;
    void partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const override;
    VirtualEntPtr collapse(const std::set<int>& set) override;
    void setVisited(bool v) override;
    void readText(const std::string& text, std::size_t& pos) override;

    VirtualEntPtr wrappedEnt;
};

// Reads one entity from text at pos (pos ends after it). A pos beyond the end throws
// std::out_of_range; an unknown tag, a text ending early, a number outside int, a member count
// the rest of the text cannot hold and nesting deeper than 256 throw "Error_parsing_file".
TVGEOM_API VirtualEntPtr readVirtualEnt(const std::string& text, std::size_t& pos);

// Per boundary between the parts (P parts give P + 1 lists) the vertex of each parallel
// member there: list 0 the start, list P the end; -1 where a member's real edge is -1.
TVGEOM_API std::vector<std::vector<int>> getPartBoundaryVtx(const RealEntParts& parts, const Array<int, 2>& edgVtx,
                                                            const qnvec::Vector<int>& mergeMap);

// renumberRealEnt through a dense map: real entity r becomes newOf[r], and -1 when r is negative
// or lies past newOf. Each RealEnt object is renumbered once between setVisited(false) calls,
// as by the member.
TVGEOM_API void renumberRealEntDense(VirtualEnt& entity, const std::vector<int>& newOf);

// Objects already cloned, keyed by their source.
using VirtualEntCloneMemo = std::unordered_map<const VirtualEnt*, VirtualEntPtr>;
// A deep clone of entity that clones every object reachable from it once across all calls
// with one memo, so that objects shared in the source stay shared (and only shared) in the
// clones. holders is the number of owners of entity that the caller accounts for itself (it
// hands the one clone to each); an object with no more owners is cloned without the memo.
// The source must not change meanwhile. An empty entity gives an empty pointer.
TVGEOM_API VirtualEntPtr cloneShared(const VirtualEntPtr& entity, VirtualEntCloneMemo& memo, long holders = 1);

} // namespace qngeom
