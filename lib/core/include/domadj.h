// qngeom::DomAdj, the adjacency of the entities of one geometry, with its per-entity lists,
// directions, connected components, isolated entities, checksum and edge chains and loops.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "adjacencygraph.h"
#include "direction.h"
#include "qnvecalloc.h"
#include "smallset.h"
#include "tvgeom_export.h"

namespace qngeom {


// How a derived list treats the exterior (label 0) and the finite voids (labels -1..-V) when
// one of its dimensions is the space dimension:
//   DropVoids   domains d become d - 1, labels below 1 are left out;
//   MergeVoids  domains keep their labels, every label below 1 is the void region 0;
//   KeepVoids   as list index label + V, as adjacent entity the label as stored.
enum VoidRegionHandling : int { DropVoids = 0, MergeVoids = 1, KeepVoids = 2 };

// Class of an edge that a face uses from both sides.
enum IsolEdgType : int { IsolEdgConnected = 0, IsolEdgDangling = 1, IsolEdgMixed = 2 };

// (adjacent entity, value): value 1 or -1 for the two sides or ends, 2 for both.
using AdjItem = std::pair<int, int>;
using AdjSet = qnvec::SmallSet<AdjItem, 4>;
using AdjList = std::vector<AdjSet>;
using AdjGraphPtr = std::shared_ptr<AdjacencyGraph<int>>;
using DimPairs = std::vector<std::vector<int>>;
using EdgeChain = std::vector<std::pair<int, Direction>>;

// The adjacency of one geometry: a raw AdjacencyGraph<int> per built dimension pair and the
// per-entity lists derived from them on first request, once per (pair, void handling), kept
// for the life of the object. Dimensions are 0 vertices, 1 edges, 2 faces and sdim domains;
// domains carry labels 1..N, the exterior 0 and finite voids -1..-V.
//
// Every const query may run on many threads at once: a list is published once, lock-free to
// read, and a graph is sorted once under a process-wide lock. Copies share the graphs and the
// lists derived before the copy. Failures are qnbase::Exception with source "domadj" unless
// said otherwise. Entity indices, dimensions, masks and dimension lists come from the
// geometry's builders and are trusted.
class TVGEOM_API DomAdj {
public:
    // Column i of dimPairs (rows 0 and 1) is the pair of graphs[i]; when a pair occurs twice
    // the first graph is kept.
    DomAdj(int sdim, const std::vector<int>& numEnt, const DimPairs& dimPairs, const std::vector<AdjGraphPtr>& graphs,
           int numFiniteVoids);
    DomAdj(const DomAdj& other);
    DomAdj& operator=(const DomAdj&) = delete;
    virtual ~DomAdj() = 0;

    int getSdim() const { return sdim_; }
    // The entity count of a dimension; for sdim the number of domains.
    int getNumEnt(int dim) const { return numEnt_[dim]; }
    int getNumFiniteVoids() const { return numFiniteVoids_; }

    // The list of (d1, d2) under h: one set per entity of d1, items (entity of d2, value) in
    // ascending order of the stored entity. Derived from the graph of (d1, d2), or of (d2, d1)
    // read reversed, on first request. The reference lives as long as this object or a copy
    // made after the call. A pair built in neither order throws "Internal_geometry_error".
    virtual const AdjList& getAdjForDimPair(int d1, int d2, VoidRegionHandling h) const;

    // out[j] becomes the graph of exactly (row0[j], row1[j]), shared and as it is (sorted or
    // not). A pair not built in that order throws "Internal_geometry_error".
    void getAdjGraphs(const DimPairs& dimPairs, std::vector<AdjGraphPtr>& out) const;

    // Sorts the graph's records once, under the process-wide graph-sorting lock. Every reader
    // of raw records that needs them sorted calls it.
    static void sortGraph(AdjacencyGraph<int>& graph);

    // Renumbers lists after entities were removed or merged: for every row i with
    // rowMap[i] >= 0, appends (colMap[e], value) for each item (e, value) of x[i] with
    // colMap[e] >= 0 to y[rowMap[i]]. y has its final length; rows mapped to one target are
    // concatenated in row order after the items already there.
    static void compactify(const AdjList& x, const std::vector<int>& rowMap, const std::vector<int>& colMap, AdjList& y);

    // --- Directions ---
    // The value stored for the entity (first matching item); none: "Internal_geometry_error".
    static Direction getDirection(const AdjSet& list, int entity);
    // Minus the product of the values of every common entity, when there is one and all
    // products agree; otherwise "Normal_directions_are_inconsistent".
    static Direction getRelativeDirection(const AdjSet& a, const AdjSet& b);
    // The entity of the item with value 1 goes to positive, that of -1 to negative; any other
    // pair of values throws "Internal_geometry_error".
    static void getAdjPosNeg(const AdjItem& a, const AdjItem& b, int& positive, int& negative);
    // out becomes the entities of a (in a's order) that also occur in b; whether any did.
    static bool getCommonEntities(const AdjSet& a, const AdjSet& b, std::vector<int>& out);

    // --- Connected components of a set of entities of one dimension ---
    // Each form writes map[entity] = component for the set's entities only, components
    // numbered 1, 2, ... by their smallest entity, and returns their number. A domain is
    // entity label - 1.
    //
    // Connected when adjacent in (dim, dim), or, for n = dim - 2 down to 0 with lowerDims[n]
    // == 1, when sharing an entity of dimension n. lowerDims is empty or has dim - 1 entries.
    virtual int getAdjConComp(int dim, const std::set<int>& set, std::map<int, int>& map,
                              const std::vector<int>& lowerDims) const;
    // Connected when both are adjacent to one entity i of a dimension b < dim with
    // mask[b][i] != 0; mask has dim rows of one entry per entity.
    virtual int getAdjConComp(int dim, const std::set<int>& set, std::map<int, int>& map,
                              const std::vector<std::vector<int>>& mask) const;
    // Connected when an entity of dim - 1 touches exactly these two of the set (manifold
    // pieces). Clears map first. dim is below sdim.
    int getMfdConComp(int dim, const std::set<int>& set, std::map<int, int>& map) const;
    // The components of the set under the pairs (consumed); a set of k < N / 100 of the N
    // entities is renumbered compactly first.
    int getAdjConCompResult(int dim, const std::set<int>& set, qnvec::Vector<std::pair<int, int>>& pairs,
                            std::map<int, int>& map) const;

    // --- Components of the incidence graph of all dimensions ---
    // The selected entities are those whose mask entry is exactly 1; mask has sdim + 1 rows of
    // numEnt entries ("Tavrel_assertion_failure" otherwise) and is rewritten with the running
    // number of each selected entity in its row (0 for the others). ids[d] gets the component
    // (from 0) of every entity, -1 when unselected; ids[sdim] has N + 1 entries, entry 0 being
    // 0 and entry j + 1 domain label j + 1. A missing pair graph: "Internal_geometry_error".
    int getEntityConCompID(std::vector<std::vector<int>>& mask, std::vector<std::vector<int>>& ids) const;
    // The same for all entities.
    int getEntityConCompID(std::vector<std::vector<int>>& ids) const;
    int getNumConComp() const;

    // --- Entities lying inside others ---
    // Whether an edge of the domain (label) touches no face.
    bool checkIsolEdgInDom3(int domain) const;
    // Whether a vertex of the domain (label) touches no edge and no face.
    bool checkIsolVtxInDom3(int domain) const;
    // Whether the entity of dimension 2 (face in 3-D, domain label in 2-D) uses an edge from
    // both sides.
    bool checkIsolEdgInEnt2(int entity) const;
    // Whether a vertex of the entity of dimension 2 touches no edge, or in 3-D none of the
    // entity's edges.
    bool checkIsolVtxInEnt2(int entity) const;

    // Classifies the edges of twoSided (used from both sides) given the face's one-sided
    // edges; adds only edges not yet in out. Broken counts: "Tavrel_assertion_failure".
    void determineIsolEdgTypeFacAux(const std::set<int>& twoSided, const std::set<int>& oneSided,
                                    std::map<int, IsolEdgType>& out) const;
    // The same for the two-sided edges of one face.
    void determineIsolEdgTypeFac(int face, std::map<int, IsolEdgType>& out) const;
    // Clears out and classifies the two-sided edges of every face; an edge classified
    // differently in two faces, or one-sided in some face, is IsolEdgMixed.
    void determineIsolEdgType(std::map<int, IsolEdgType>& out) const;

    // A 32-bit checksum of the counts and of the (1,0), (1,2) and (sdim-1, sdim) lists, values
    // left out, folded with wrap-around.
    int calcAdjChecksum() const;

    // --- Edge chains and loops (lists (0,1), (1,0), (2,1) with MergeVoids) ---
    // Orders the edges into one closed loop (true) or one open chain (false; also for an empty
    // set, outputs untouched). vertices[j] is where edge j is entered; a chain has one vertex
    // more, where it ends. Loops start at their smallest edge forwards, chains traverse their
    // smallest edge forwards. A vertex count fitting neither: "Internal_geometry_error"; a walk
    // that cannot go on or reuses an edge: "Edges_do_not_form_one_chain_or_loop" with "Edge"
    // (the edges + 1, comma-separated).
    bool getConsecutiveEdges(const std::set<int>& edges, EdgeChain& chain, std::vector<int>& vertices) const;
    // The closed loops that the edges form, removed from edges; unless closedOnly, the edges of
    // chains hanging free at both ends are removed too. Passes repeat while they find loops.
    std::vector<EdgeChain> getEdgeLoops(std::set<int>& edges, bool closedOnly) const;
    // The loops of the boundary of the union of the faces (edges used by one of them only).
    std::vector<EdgeChain> getEdgeLoops(const std::vector<int>& faces) const;
    // The boundary loops of one face, one per connected part in the order of its smallest
    // edge. Two-sided edges are walked in both directions when connected, or always with
    // includeDangling. A self-touching boundary the walk cannot resolve:
    // "Unsupported_topology_at_vertex" with "Vertex" (vertex + 1).
    std::vector<EdgeChain> getEdgeLoops(int face, bool includeDangling) const;
    // Rows: the edges, their directions, and the vertex at which each is entered.
    std::vector<std::vector<int>> getEdgeLoopWithVertex(const EdgeChain& loop) const;
    // Reverses the chain and negates its directions; the vertex list of an open chain is
    // reversed whole, that of a loop (same length) keeps entry 0 and reverses the rest.
    static void reverseOrdering(EdgeChain& chain, std::vector<int>& vertices);
    // Rotates a loop and its vertex list (same length) to start at the vertex's first
    // occurrence; a vertex not in the list: "Tavrel_assertion_failure".
    static void rotateEdgeLoop(int vertex, EdgeChain& loop, std::vector<int>& vertices);

protected:
    // Appends the boundary entities (dimension sdim - 1) lying inside the domain (label).
    virtual void getIsolBndSub(int domain, std::vector<int>& out) const;

private:
    // A list slot: the owning pointer is set once, under the publication lock, before the raw
    // pointer is stored with release; readers load the raw pointer with acquire.
    struct Slot {
        std::atomic<const AdjList*> list{nullptr};
        std::shared_ptr<const AdjList> owner;
    };

    int slotIndex(int d1, int d2, int h) const { return ((d1 * (sdim_ + 1)) + d2) * 3 + h; }
    AdjGraphPtr findGraph(int d1, int d2, bool& reversed) const;
    std::shared_ptr<const AdjList> deriveList(int d1, int d2, int h) const;
    int getEntityConCompIDAux(std::vector<std::vector<int>>* mask, qnvec::Vector<int>& comp,
                              std::vector<int>& offset) const;
    std::uint32_t addChecksumForDimPair(std::uint32_t checksum, int d1, int d2) const;
    std::vector<EdgeChain> edgeLoopsPass(std::set<int>& edges, bool closedOnly) const;

    int sdim_;
    std::vector<int> numEnt_;
    int numFiniteVoids_;
    std::vector<AdjGraphPtr> graphs_;
    std::map<std::pair<int, int>, int> dimPairIndex_;
    std::unique_ptr<Slot[]> adjListCache_;
    int numSlots_;
};

}  // namespace qngeom
