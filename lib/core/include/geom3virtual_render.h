// The records and tables of the render update of a virtual 3-D geometry: RenderTriUpdate,
// RenderFaceUpdate, the sorted int pair tables SortedIntPairHash and SortedIntPairHashMap,
// DirectLevelMap and qnvec::SparseIndexSet.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "direction.h"
#include "dvec.h"
#include "exception.h"
#include "hashutil.h"
#include "qnvecalloc.h"
#include "smallset.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "tvgeom_export.h"

namespace qngeom {
class VirtualTopo;
}
namespace qndatacarrier {
class RenderDrawGeom3D;
}

// Element i: (position, unit normal) of render vertex i.
using RenderVertexArray = std::vector<std::pair<qnvec::DVec3, qnvec::DVec3>, qnvec::QnVecAlloc<std::pair<qnvec::DVec3, qnvec::DVec3>>>;

namespace renderpairhash {

// The unordered pair (a, b) as one word: the smaller int in the low 32 bits, the larger in
// the high 32 bits.
inline std::uint64_t sortedKey(int a, int b) {
    if (b < a) std::swap(a, b);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(b)) << 32) | static_cast<std::uint32_t>(a);
}

inline std::pair<int, int> keyPair(std::uint64_t key) {
    return {static_cast<int>(static_cast<std::uint32_t>(key)), static_cast<int>(static_cast<std::uint32_t>(key >> 32))};
}

// The 31-bit hash of a key; its first slot is hash & mask, its probe step (hash | 0x20) >> 5.
inline std::uint32_t hashKey(std::uint64_t k) {
    std::uint64_t h = k * 4097u;
    h ^= h >> 22;
    h *= 17u;
    h ^= h >> 9;
    h *= 1025u;
    h ^= h >> 2;
    h *= 129u;
    return static_cast<std::uint32_t>((h >> 12) ^ h) & 0x7fffffffu;
}

// Bit 5 of the hash becomes bit 0 of the step: the step is odd.
inline unsigned probeStep(std::uint32_t hash) { return (hash | 0x20u) >> 5; }

struct NoValue {};

template <class V>
struct Entry {
    std::uint64_t key = 0;
    V value{};
    std::uint16_t used = 0;
};

template <>
struct Entry<NoValue> {
    std::uint64_t key = 0;
    std::uint16_t used = 0;
};

// The open-addressing table behind the pair set and the pair maps: a power-of-two number of
// slots, probed from hash & mask by the step of the hash, which is odd and so visits every
// slot before it comes back to the first; a probe of a full table ends there. One thread at a
// time.
template <class V>
class PairTable {
public:
    // A table for n entries (n = 0 as for 1); with autoResize it grows before the load
    // reaches 0.71 of the slots, without it an insert into a full table throws
    // "Hash_table_full".
    explicit PairTable(unsigned n = 1, bool autoResize = true) : autoResize_(autoResize) { grow(n > 0 ? n : 1); }
    // Copies are independent; a move copies too, so no table is ever left without slots.
    PairTable(const PairTable& other) = default;
    PairTable& operator=(const PairTable& other) = default;

    // (slot, true) when the pair is new and stored there with the zero value, (its slot,
    // false) when present. Nothing changes on a throw.
    std::pair<int, bool> insert(int a, int b) {
        if (autoResize_ && count_ >= threshold_) grow(count_ ? 2 * count_ : 2);
        const std::uint64_t key = sortedKey(a, b);
        int slot = -1;
        if (probe(key, slot)) return {slot, false};
        if (slot < 0) QN_THROW("Hash_table_full", "Size", size_);
        Entry<V>& e = entries_[static_cast<std::size_t>(slot)];
        e.key = key;
        e.used = 1;
        ++count_;
        return {slot, true};
    }
    std::pair<int, bool> insert(const std::pair<int, int>& p) { return insert(p.first, p.second); }

    // (slot, false) for a stored pair, (-1, true) for one that is not.
    std::pair<int, bool> find(int a, int b) const {
        int slot = -1;
        if (probe(sortedKey(a, b), slot)) return {slot, false};
        return {-1, true};
    }
    std::pair<int, bool> find(const std::pair<int, int>& p) const { return find(p.first, p.second); }
    bool contains(int a, int b) const { return !find(a, b).second; }
    bool contains(const std::pair<int, int>& p) const { return contains(p.first, p.second); }

    // Slot access for iteration in slot order: slots 0 .. getHashSize() - 1, those with
    // isUsed set hold a pair. Slot numbers stay valid until the next growth.
    unsigned getHashSize() const { return size_; }
    bool isUsed(int slot) const { return entries_[static_cast<std::size_t>(slot)].used != 0; }
    // The stored pair of a used slot, smaller int first.
    std::pair<int, int> getKey(int slot) const { return keyPair(entries_[static_cast<std::size_t>(slot)].key); }

    unsigned getNInserted() const { return count_; }
    unsigned getThreshold() const { return threshold_; }
    unsigned getCollisions() const { return collisions_; }
    bool getAutoResize() const { return autoResize_; }

protected:
    // A table of getHashSize(r) slots holding every stored entry, inserted again in old slot
    // order; nothing happens to an empty table that has that size already.
    void grow(unsigned r) {
        const unsigned newSize = hashutil::getHashSize(r);
        if (count_ == 0 && newSize == size_) return;
        qnvec::Vector<Entry<V>> old = std::move(entries_);
        entries_ = qnvec::Vector<Entry<V>>(newSize);
        size_ = newSize;
        mask_ = newSize - 1;
        threshold_ = static_cast<unsigned>(newSize * 0.71);
        count_ = 0;
        for (Entry<V>& e : old) {
            if (!e.used) continue;
            int slot = -1;
            probe(e.key, slot);
            Entry<V>& dst = entries_[static_cast<std::size_t>(slot)];
            dst = std::move(e);
            ++count_;
        }
    }

    // True with the slot of key when stored; else false with the free slot it would take
    // (-1 when every slot is used).
    bool probe(std::uint64_t key, int& slot) const {
        slot = -1;
        if (size_ == 0) return false;
        const std::uint32_t hash = hashKey(key);
        const unsigned step = probeStep(hash);
        const unsigned start = hash & mask_;
        unsigned s = start;
        for (;;) {
            const Entry<V>& e = entries_[s];
            if (!e.used) {
                slot = static_cast<int>(s);
                return false;
            }
            if (e.key == key) {
                slot = static_cast<int>(s);
                return true;
            }
            ++collisions_;
            s = (s + step) & mask_;
            if (s == start) return false;
        }
    }

    qnvec::Vector<Entry<V>> entries_;
    bool autoResize_ = true;
    unsigned size_ = 0;
    unsigned mask_ = 0;
    unsigned threshold_ = 0;
    unsigned count_ = 0;
    mutable unsigned collisions_ = 0;
};

}  // namespace renderpairhash

// A set of unordered pairs of I (int), stored sorted: (5, 2) and (2, 5) are one entry.
template <class I>
class SortedIntPairHash : public renderpairhash::PairTable<renderpairhash::NoValue> {
    static_assert(sizeof(I) == 4, "pairs of 32-bit ints");

public:
    using renderpairhash::PairTable<renderpairhash::NoValue>::PairTable;
};

// A map from unordered pairs of ints, stored sorted, to values of T; a new entry holds T{}
// (false, an empty set) until the caller sets it. Value references stay valid until the next
// growth.
template <class T>
class SortedIntPairHashMap : public renderpairhash::PairTable<T> {
public:
    using renderpairhash::PairTable<T>::PairTable;

    T& getValue(int slot) { return this->entries_[static_cast<std::size_t>(slot)].value; }
    const T& getValue(int slot) const { return this->entries_[static_cast<std::size_t>(slot)].value; }
};

// A map from indices 0 .. n-1 to values whose entries are valid only at the level they were
// written at: raising the current level invalidates every entry at once. Indices are not
// range-checked.
template <class T>
class DirectLevelMap {
public:
    struct Entry {
        T value;
        int level;
    };

    // n entries (T{}, level), current level level.
    DirectLevelMap(int n, int level)
        : entries_(static_cast<std::size_t>(n > 0 ? n : 0), Entry{T{}, level}), level_(level) {}

    Entry& operator[](int i) { return entries_[static_cast<std::size_t>(i)]; }
    const Entry& operator[](int i) const { return entries_[static_cast<std::size_t>(i)]; }
    // True when entry i was written at the current level.
    bool isValid(int i) const { return entries_[static_cast<std::size_t>(i)].level == level_; }
    // Writes value and the current level into entry i.
    void set(int i, const T& value) { entries_[static_cast<std::size_t>(i)] = Entry{value, level_}; }

    int getLevel() const { return level_; }
    void setLevel(int level) { level_ = level; }
    int size() const { return static_cast<int>(entries_.size()); }

private:
    qnvec::Vector<Entry> entries_;
    int level_;
};

namespace qnvec {

// Distinct non-negative indices in insertion order (inline room for N) with a membership bit
// per index; the bits grow to the largest index inserted.
template <int N>
class SparseIndexSet {
public:
    // Membership bits for indices 0 .. n-1 to start with.
    explicit SparseIndexSet(std::size_t n = 0) : member_(n) {}

    // Appends i unless it is present; true when it was appended. A negative i throws
    // "Tavrel_assertion_failure".
    bool insert(int i) {
        TAVREL_ASSERT(i >= 0);
        const std::size_t u = static_cast<std::size_t>(i);
        if (u >= member_.size()) member_.resize(u + 1);
        if (member_(u)) return false;
        member_.set(u);
        items_.insert(i);
        return true;
    }
    bool contains(int i) const {
        const std::size_t u = static_cast<std::size_t>(i);
        return u < member_.size() && member_(u);
    }
    // Empties the list and clears its bits; the bit count stays.
    void clear() {
        for (int i : items_) member_.clear(static_cast<std::size_t>(i));
        items_.clear();
    }

    int size() const { return items_.size(); }
    int operator[](int k) const { return items_[k]; }
    const int* begin() const { return items_.begin(); }
    const int* end() const { return items_.end(); }

private:
    SmallSet<int, N> items_;
    TvBoolVector member_;
};

}  // namespace qnvec

// A triangle under update: three vertex indices counter-clockwise seen from the side its
// normal points to, its current unit normal (zero when degenerate), the normal it had when
// the update started, and per corner a flag set when moving that corner turned the triangle
// over or made it degenerate. Copies are plain member copies.
class TVGEOM_API RenderTriUpdate {
public:
    // Zero normals; vertices and flags not set.
    RenderTriUpdate();
    // Vertices (a, b, c) with the normal of their positions in verts, which is also the
    // original normal; no flag set.
    RenderTriUpdate(int a, int b, int c, const RenderVertexArray& verts);
    // As above with the given original normal.
    RenderTriUpdate(int a, int b, int c, const qnvec::DVec3& normalOrig, const RenderVertexArray& verts);
    RenderTriUpdate(const RenderTriUpdate& other) = default;
    RenderTriUpdate& operator=(const RenderTriUpdate& other) = default;

    const int* getVertices() const { return vtx_; }
    const qnvec::DVec3& getNormal() const { return normal_; }
    const qnvec::DVec3& getNormalOrig() const { return normalOrig_; }

    // Sets corner pos to vertex v, nothing else.
    void setVtx(int pos, int v) { vtx_[pos] = v; }
    // Sets corner pos to vertex v and updates the normal; when the triangle turned over or
    // became degenerate the flag of corner pos is set (flags are never cleared).
    void setVtx(int pos, int v, const RenderVertexArray& verts);
    // The vertex after p in cyclic corner order: corner 1 after corner 0, corner 2 after
    // corner 1, corner 0 for anything else.
    int getNextP(int p) const;

    // For each flagged corner, the two edges meeting there, as sorted pairs, go into swapEdges
    // unless constr holds them with value true; true when swapEdges grew.
    bool addSwapEdges(const SortedIntPairHashMap<bool>& constr, std::set<std::pair<int, int>>& swapEdges) const;
    // The same for the corners whose vertex's vtxOrig entry is in movedPts.
    bool addSwapEdges(const std::set<int>& movedPts, const std::vector<int>& vtxOrig,
                      const SortedIntPairHashMap<bool>& constr, std::set<std::pair<int, int>>& swapEdges) const;

private:
    friend class RenderFaceUpdate;

    // The normal of the current corners: true when the triangle is degenerate or its new
    // normal makes an angle of 90 degrees or more with the previous one.
    bool updateNormal(const RenderVertexArray& verts);
    // The corners selected by mask (bit k for corner k) as in addSwapEdges.
    bool addCornerEdges(unsigned mask, const SortedIntPairHashMap<bool>& constr,
                        std::set<std::pair<int, int>>& swapEdges) const;

    int vtx_[3];
    qnvec::DVec3 normal_;
    qnvec::DVec3 normalOrig_;
    bool flipped_[3];
};

// The context of the retriangulation of one virtual face: references to data owned by the
// caller, valid while the record is used; it owns nothing.
class TVGEOM_API RenderFaceUpdate {
public:
    RenderFaceUpdate(const qngeom::VirtualTopo& topo, const std::vector<std::pair<int, qngeom::Direction>>& faces,
                     const qndatacarrier::RenderDrawGeom3D& renderReal, const SortedIntPairHash<int>& curveSegs,
                     const std::set<int>& swapVtx, const std::map<int, int>& collapseEdgeMap,
                     const std::set<int>& faceEdges,
                     const std::vector<qnvec::SmallSet<std::pair<int, int>, 4>>& edgeFaceAdj,
                     const std::vector<std::vector<int>>& edgePoints, const std::vector<std::vector<int>>& sheetPoints,
                     const qnvec::TvBoolVector& faceUsed, const std::map<int, int>& pointMerge,
                     const std::map<int, int>& pointRenumber);

    // --- retriangulation ---
    // The real points inside a merged segment (key: its two real points, smaller first): the
    // segment's direction and the common edge-mesh points inside it in the target's direction.
    using MergedSegMap = std::map<std::pair<int, int>, std::pair<qngeom::Direction, qnvec::SmallSet<int, 2>>>;
    using VertexTriangles = std::vector<qnvec::SmallSet<int, 6>>;

    // Assembles the sheets of faces into one triangulation of the virtual face and repairs
    // it: non-manifold and spanning edges bisected, merged segments partitioned, collapsed
    // components merged, turned-over triangles swapped. pts holds the position of every
    // (extended) real point, keepPts the real points carrying a virtual vertex; pointVtx maps
    // real points to vertices at its current level. On return verts, vtxOrig and tris hold the
    // face's triangulation, only kept triangles. Throws "Internal_geometry_error" or
    // "Tavrel_assertion_failure" (file geom3virtual_render) on inconsistent data; the arrays
    // are then in whatever state the failing step reached.
    void updateTriangulation(const QnIntHashSet& keepPts, const std::vector<qnvec::DVec3>& pts, RenderVertexArray& verts,
                             DirectLevelMap<int>& pointVtx, std::vector<int>& vtxOrig, std::vector<RenderTriUpdate>& tris,
                             std::vector<int>& triFace, const MergedSegMap& mergedSegs) const;

    // Splits the triangles at edges used by three or more triangles (triFace: per triangle
    // its real face) at their midpoints, for every face beyond the first two.
    static void bisectNonMfdTriEdg(const SortedIntPairHash<int>& collapse, const SortedIntPairHashMap<bool>& constr,
                                   RenderVertexArray& verts, DirectLevelMap<int>& pointVtx, std::vector<int>& vtxOrig,
                                   std::vector<RenderTriUpdate>& tris, std::vector<int>& triFace);
    // Splits the triangle edges joining two collapse end points of one chain of constrained
    // and collapsed pairs without being a pair of it.
    static void bisectSpanningTriEdg(const SortedIntPairHash<int>& collapse, const SortedIntPairHashMap<bool>& constr,
                                     RenderVertexArray& verts, DirectLevelMap<int>& pointVtx, std::vector<int>& vtxOrig,
                                     std::vector<RenderTriUpdate>& tris);
    // Subdivides the triangle edges lying on merged segments at the segments' inner points.
    static void partitionMergedTriEdg(const MergedSegMap& mergedSegs, const std::vector<qnvec::DVec3>& pts,
                                      RenderVertexArray& verts, DirectLevelMap<int>& pointVtx, std::vector<int>& vtxOrig,
                                      std::vector<RenderTriUpdate>& tris, SortedIntPairHashMap<bool>& constr);
    // Merges the vertices of each collapsed component (pointMerge: real point to its target)
    // into one and clears alive of the triangles that vanish.
    static void removedCollapsedComponents(const QnIntHashSet& keepPts, const SortedIntPairHash<int>& collapse,
                                           const std::map<int, int>& pointMerge, SortedIntPairHashMap<bool>& constr,
                                           RenderVertexArray& verts, const DirectLevelMap<int>& pointVtx,
                                           std::vector<int>& vtxOrig, std::vector<RenderTriUpdate>& tris,
                                           qnvec::TvBoolVector& alive);
    // Merges the vertices of one open chain into its first (survivorFirst) or last vertex,
    // removing the triangles between; twoSided: the chain has triangles on both sides.
    // "Internal_geometry_error" when the bisections needed exceed four per triangle.
    static void mergePointsAndRemoveTris(const QnIntHashSet& keepPts, const SortedIntPairHash<int>& collapse,
                                         const qnvec::SmallSet<int, 4>& chain, bool twoSided, bool survivorFirst,
                                         SortedIntPairHashMap<bool>& constr, RenderVertexArray& verts,
                                         std::vector<int>& vtxOrig, VertexTriangles& vtxTris,
                                         std::vector<RenderTriUpdate>& tris, qnvec::TvBoolVector& alive);
    // The same for a chain closing on itself; the survivor is its first vertex.
    static void mergePointsAndRemoveTrisLoop(const qnvec::SmallSet<int, 4>& chain, RenderVertexArray& verts,
                                             SortedIntPairHashMap<bool>& constr, VertexTriangles& vtxTris,
                                             std::vector<RenderTriUpdate>& tris, qnvec::TvBoolVector& alive);
    // The triangles vanishing when chain[k] .. chain[m] merge in the given pass: m is lowered
    // to the window's end, commonNbrs gets the window's common neighbours. nbrs holds per
    // chain position the neighbours of its vertex (filled for positions k .. m); a non-empty
    // sideMap (triangle to side 0 or 1) marks a two-sided chain.
    static void determineTrisToRemove(const qnvec::SmallSet<int, 4>& chain, int k, int pass,
                                      const std::map<int, int>& sideMap, const std::vector<qnvec::SmallSet<int, 4>>& nbrs,
                                      const RenderVertexArray& verts, const VertexTriangles& vtxTris,
                                      const std::vector<RenderTriUpdate>& tris, qnvec::SparseIndexSet<4>& toRemove,
                                      int& m, qnvec::SmallSet<int, 2>& commonNbrs,
                                      const std::set<std::pair<int, int>>& refused);
    // True when the window chain[k] .. chain[m] may vanish; false with edge naming the
    // vertex pair to bisect first, or (-1, -1) with the refused pair added to refused.
    static bool checkTrisToRemove(const qnvec::SmallSet<int, 4>& chain, int k, int m,
                                  const qnvec::SparseIndexSet<4>& toRemove, const qnvec::SmallSet<int, 2>& commonNbrs,
                                  const QnIntHashSet& keepPts, const SortedIntPairHashMap<bool>& constr,
                                  const SortedIntPairHash<int>& collapse, const std::vector<RenderTriUpdate>& tris,
                                  const std::vector<int>& vtxOrig, const VertexTriangles& vtxTris,
                                  const qnvec::TvBoolVector& alive, std::pair<int, int>& edge,
                                  std::set<std::pair<int, int>>& refused);
    // True when the edge (a, b) is free (neither constrained nor collapsed) with an alive
    // triangle on each side; tris gets the triangles of a to b and of b to a found.
    static bool checkEdgPartition(int a, int b, const SortedIntPairHashMap<bool>& constr,
                                  const SortedIntPairHash<int>& collapse, const std::vector<RenderTriUpdate>& tris,
                                  const VertexTriangles& vtxTris, const qnvec::TvBoolVector& alive,
                                  std::pair<int, int>& triPair);
    // Splits the triangles on both sides of the edge at its midpoint, whose normal is the
    // normalised mean of the two end normals (zero when they cancel).
    static void bisectTriEdg(const std::pair<int, int>& edge, RenderVertexArray& verts, std::vector<int>& vtxOrig,
                             VertexTriangles& vtxTris, std::vector<RenderTriUpdate>& tris, qnvec::TvBoolVector& alive,
                             std::map<int, int>& sideMap);
    // The triangle holding the directed edge a to b, or -1.
    static int getAdjTri(int a, int b, const VertexTriangles& vtxTris, const std::vector<RenderTriUpdate>& tris);
    // True when the triangle of a to b exists and has c as a corner.
    static bool isTriangle(int a, int b, int c, const VertexTriangles& vtxTris, const std::vector<RenderTriUpdate>& tris);
    // Repairs turned-over triangles by swapping diagonals not constrained in constr; the
    // passes end once a strict and the relaxed pass after it both swapped nothing.
    static void swapTriEdg(const std::set<int>& swapVtx, const SortedIntPairHashMap<bool>& constr,
                           RenderVertexArray& verts, const std::vector<int>& vtxOrig, std::vector<RenderTriUpdate>& tris);

    // Writes verts (positions only) and the triangles of tris to fileName (UTF-8) in the
    // text mesh layout, with the comment in its first line, numbers in the classic locale.
    // A file that cannot be opened or written is silently left alone.
    static void saveToTextFile(const RenderVertexArray& verts, const std::vector<RenderTriUpdate>& tris,
                               const std::string& fileName, const std::string& comment);

    // The virtual geometry's topology.
    const qngeom::VirtualTopo& topo;
    // The real faces (render sheets) of the virtual face, each with its direction in it.
    const std::vector<std::pair<int, qngeom::Direction>>& faces;
    // The render data of the real geometry.
    const qndatacarrier::RenderDrawGeom3D& renderReal;
    // Points added to the all-vertices array by the merge steps (swap candidates).
    const std::set<int>& swapVtx;
    // Real edges collapsed or merged away, by real edge index.
    const std::map<int, int>& collapseEdgeMap;
    // The real edges adjacent to the real faces of faces.
    const std::set<int>& faceEdges;
    // Per real edge its (face, side) pairs in the real geometry.
    const std::vector<qnvec::SmallSet<std::pair<int, int>, 4>>& edgeFaceAdj;
    // Per real render curve, per real render sheet: their point indices into the all-vertices
    // array.
    const std::vector<std::vector<int>>& edgePoints;
    const std::vector<std::vector<int>>& sheetPoints;
    // Per real face: it belongs to the virtual face and its sheet is valid.
    const qnvec::TvBoolVector& faceUsed;
    // Real point to the real point replacing it, and a second map of that kind.
    const std::map<int, int>& pointMerge;
    const std::map<int, int>& pointRenumber;
    // The point pairs of the curve segments written for the virtual edges.
    const SortedIntPairHash<int>& curveSegs;

    // --- edge meshes ---
    // Lays the curves of the real edges merged into the real edge `edge` (merged: each with its
    // direction relative to it) onto one common edge mesh: the inner common points are appended
    // to pts (their indices also to swapVtx), and every segment of these curves that holds
    // common points gets a mergedSegs entry under its two point indices (smaller first): the
    // direction in which it runs along the common mesh from the smaller to the larger index,
    // and the inner common points in the order of the common mesh. edgePoints gives per real
    // curve its point indices into pts. moveTo and copyOf are the caller's merge maps, passed
    // along unchanged.
    static void mergeEdgeMesh(int edge, const std::vector<std::pair<int, qngeom::Direction>>& merged,
                              const std::vector<std::vector<int>>& edgePoints, std::vector<qnvec::DVec3>& pts,
                              const std::map<int, int>& moveTo, const std::map<int, int>& copyOf,
                              std::set<int>& swapVtx, MergedSegMap& mergedSegs);
    // The common mesh of polylines that run along one edge from one end to the other: each is
    // parametrized by arc length over [0, 1]; the points of the first and the inner points of
    // the others whose parameters lie within 0.2 a / c of each other (a the shortest segment of
    // non-zero length, c the longest total length) become one common point, placed at the point
    // of the lowest polyline holding it. common gets the common points in parameter order, the
    // first polyline's ends first and last; match[i] gets for polyline i, in point order, the
    // pairs (point index, common point index), its end points matched to the first and last
    // common point. When every polyline has length 0 the common points are the first
    // polyline's two end points.
    static void getCommonEdgeMesh(const std::vector<std::vector<qnvec::DVec3>>& polylines,
                                  std::vector<std::vector<std::pair<int, int>>>& match,
                                  std::vector<qnvec::DVec3>& common);
};
