// Face-collapse plans of a virtual 3-D geometry (qngeom::VirtCollapseFacTopo and its two kinds),
// the collapse data that classifies a face before it is planned (qngeom::FaceCollData and its
// kinds), the planners of merge-edges and collapse-faces requests, collapse components whose
// chains agree on partition points (qngeom::VirtCollapseFacTopoCC) and the edge splits that line
// the chains up vertex by vertex.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "direction.h"
#include "domadj.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class EdgePolygon;
class Geom3;
class Geom3Virtual;
class GeomRealCopyWrapper;

namespace qngeom {

class VirtualTopo;
class VirtCollapseFacTopo;

// Conventions: an edge chain is a vector of (edge, Direction) pairs, Forward where the chain runs
// along the edge; its vertex chain lists the start vertex of each edge and then the end vertex of
// the last edge, a closed chain repeating its first vertex at the end. All entity numbers are
// those of the geometry's physics view (adj, useFullMeshGeometry(false)); adjFull is the same
// geometry's adjacency with the mesh-control entities kept apart (useFullMeshGeometry(true)),
// read for edge valences and vertex weights. Removal weights: when a group of vertices or edges
// merges, the member of least weight survives. Failures are qnbase::Exception with the file
// virtcollapsefactopo: "Internal_geometry_error" with the parameter "Face" (index + 1) where
// stated, "Tavrel_assertion_failure" for broken invariants; failures of the services called pass
// through. Nothing here changes the geometry except partitionEdgesForCollapse and
// getCollapseEdgeChains.

using CollapsePlanPtr = std::shared_ptr<VirtCollapseFacTopo>;
using CollapsePlanList = std::vector<CollapsePlanPtr>;
using CollapsePolygons = qnvec::Vector<std::shared_ptr<EdgePolygon>>;

// The vertex chain of an ordered edge chain, from the edge-to-vertex adjacency (1, 0) of adj. An
// edge at one vertex (its single item of value 2) gives that vertex as both its ends; an edge
// without vertex items throws "Tavrel_assertion_failure".
TVGEOM_API std::vector<int> getChainVertices(const DomAdj& adj, const EdgeChain& edges);

// How one face disappears in a collapse: onto one vertex or onto an edge chain. Always held by
// std::shared_ptr.
class TVGEOM_API VirtCollapseFacTopo {
public:
    explicit VirtCollapseFacTopo(int face);
    virtual ~VirtCollapseFacTopo();
    VirtCollapseFacTopo(const VirtCollapseFacTopo&) = default;
    VirtCollapseFacTopo& operator=(const VirtCollapseFacTopo&) = default;

    // True for a collapse onto a vertex.
    virtual bool collapsesToVtx() const = 0;
    // Records the plan: vertex pairs to merge go into mergeFrom / mergeTo by position, each pair
    // in both orders; vertexWeights gets the weights of the vertices named, keeping the smaller
    // one of a vertex already present; the face is appended to edgeFaces[edge] of every edge that
    // shrinks (without looking for an earlier entry).
    virtual void addToMergeLists(std::vector<int>& mergeFrom, std::vector<int>& mergeTo,
                                 std::map<int, double>& vertexWeights,
                                 std::map<int, std::vector<int>>& edgeFaces) const = 0;

    // Renumbers an edge-collapse plan after its caller merged vertices and removed edges: the
    // vertex chains through oldToNewVtx (repeats dropped, a closed chain stays closed), the chain
    // edges through oldToNewEdg (negative: gone), and each non-empty cap becomes the one merged
    // vertex it shrank to. "Tavrel_assertion_failure" for a vertex plan or chains that disagree on
    // being closed.
    void gatherChainVertices(const std::vector<int>& oldToNewVtx, const std::vector<int>& oldToNewEdg);

    // Plans for merging the edges to remove onto the edges to keep (ascending lists), appended
    // to plans, every one an edge-collapse plan of a distinct face. Throws
    // "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities"
    // ("Edge" = index + 1), "Edge_selected_to_be_both_kept_and_removed",
    // "This_type_of_multiple_face_collapse_is_not_supported_by_this_operation_Use_the_Collapse_Faces_operation_instead"
    // ("Face"), "Failed_to_collapse_face" ("Edge", "Edge becomes closed.") and the failures of
    // buildFaceCollData.
    static void planCollapse(const std::vector<int>& keepEdges, const std::vector<int>& removeEdges,
                             const Geom3Virtual& geom, const VirtualTopo& topo, const DomAdj& adj,
                             const DomAdj& adjFull, CollapsePlanList& plans);
    // Plans for the faces of a collapse-faces request that can collapse in this pass, appended
    // to plans; faces that conflict with an earlier face of the list go to postponed (ascending,
    // appended). tol is the collapse-to-vertex length: a negative one is replaced by 0.001 of the
    // geometry's largest extent and written back. With force, undecidable faces fail and a face
    // that would close an edge fails with "Failed_to_collapse_face"; without it both are left out.
    static void planCollapseTol(const std::vector<int>& faces, bool force, const Geom3Virtual& geom,
                                const VirtualTopo& topo, const DomAdj& adj, const DomAdj& adjFull, double& tol,
                                CollapsePlanList& plans, std::vector<int>& postponed);

    int face;
};

// A face that shrinks to one vertex: all vertices of its shrinking edges merge into one.
class TVGEOM_API VirtCollapseFacTopoVtx : public VirtCollapseFacTopo {
public:
    // Copies vertices (ascending) and edges; the weights come from computeEdgAngleData over
    // vertices on adjFull.
    VirtCollapseFacTopoVtx(int face, const std::vector<int>& vertices, const std::set<int>& edges,
                           const Geom3Virtual& geom, const DomAdj& adjFull);

    bool collapsesToVtx() const override { return true; }
    void addToMergeLists(std::vector<int>& mergeFrom, std::vector<int>& mergeTo, std::map<int, double>& vertexWeights,
                         std::map<int, std::vector<int>>& edgeFaces) const override;

    std::vector<int> vertices;
    std::vector<double> vertexWeights;
    std::set<int> edges;
};

// A face that shrinks onto an edge chain: chain 2 merges onto chain 1, which survives, and the
// start and end caps between their ends shrink to one vertex each. Both caps run from the
// chain-2 side to the chain-1 side; the start cap ends at chain 1's first vertex, the end cap at
// its last; an open chain 2 starts where the start cap starts (at chain 1's first vertex without
// a start cap). Closed chains (a ring) keep the start vertices they were given.
class TVGEOM_API VirtCollapseFacTopoEdg : public VirtCollapseFacTopo {
public:
    // Splits capEdges (the face's shrinking edges) into at most two caps and orients them and
    // chain 2; more than two cap components throw "Internal_geometry_error" ("Face").
    VirtCollapseFacTopoEdg(int face, const EdgeChain& chain1Edges, const std::vector<int>& chain1Vertices,
                           double chain1Weight, const EdgeChain& chain2Edges, const std::vector<int>& chain2Vertices,
                           double chain2Weight, const std::set<int>& capEdges, const DomAdj& adj);
    // Member-wise: every list as given, already oriented.
    VirtCollapseFacTopoEdg(int face, const EdgeChain& chain1Edges, const std::vector<int>& chain1Vertices,
                           double chain1Weight, const EdgeChain& chain2Edges, const std::vector<int>& chain2Vertices,
                           double chain2Weight, const EdgeChain& startCapEdges,
                           const std::vector<int>& startCapVertices, const EdgeChain& endCapEdges,
                           const std::vector<int>& endCapVertices);

    bool collapsesToVtx() const override { return false; }
    void addToMergeLists(std::vector<int>& mergeFrom, std::vector<int>& mergeTo, std::map<int, double>& vertexWeights,
                         std::map<int, std::vector<int>>& edgeFaces) const override;

    EdgeChain chain1Edges;
    std::vector<int> chain1Vertices;
    double chain1Weight;
    EdgeChain chain2Edges;
    std::vector<int> chain2Vertices;
    double chain2Weight;
    EdgeChain startCapEdges;
    std::vector<int> startCapVertices;
    EdgeChain endCapEdges;
    std::vector<int> endCapVertices;
};

// What a face to collapse looks like: edgesA and edgesB are the two chains that merge, edgesC
// the edges that shrink to vertices; with A and B empty the face collapses to a vertex. Held by
// std::shared_ptr.
class TVGEOM_API FaceCollData {
public:
    FaceCollData(int face, bool hasSelection, std::set<int> edgesA, std::set<int> edgesB, std::set<int> edgesC);
    virtual ~FaceCollData();
    FaceCollData(const FaceCollData&) = default;
    FaceCollData& operator=(const FaceCollData&) = default;

    // Fills the three sets from the face's shape (a one-loop face without a selection) and
    // answers true, or false when the face is to be left alone; boundaryVertices gets the loop's
    // vertices. A ring answers true and changes nothing.
    virtual bool decide(const Geom3Virtual& geom, const DomAdj& adj, const std::set<int>& faceEdges, double tol,
                        bool throwOnFail, std::vector<int>& boundaryVertices) = 0;
    // The first and last vertex of chain A (B); a ring's cut vertex twice.
    virtual std::pair<int, int> getEndsA(const DomAdj& adj) const = 0;
    virtual std::pair<int, int> getEndsB(const DomAdj& adj) const = 0;
    virtual CollapsePlanPtr makePlan(const Geom3Virtual& geom, const DomAdj& adj, const DomAdj& adjFull) const = 0;

    // Which of A and B survives (chain 1) and both ordered into edge and vertex chains with their
    // weights; true when A is chain 1.
    bool orderChains(const Geom3Virtual& geom, const DomAdj& adj, const DomAdj& adjFull, EdgeChain& chain1Edges,
                     std::vector<int>& chain1Vertices, double& chain1Weight, EdgeChain& chain2Edges,
                     std::vector<int>& chain2Vertices, double& chain2Weight) const;

    int face;
    bool hasSelection;
    std::set<int> edgesA;
    std::set<int> edgesB;
    std::set<int> edgesC;
};

// A face with one boundary loop.
class TVGEOM_API FaceCollDataOneEdgeComp : public FaceCollData {
public:
    // Without a selection: every set empty until decide.
    explicit FaceCollDataOneEdgeComp(int face);
    // With a selection: A the kept edges, B the removed ones, C the face's other edges.
    FaceCollDataOneEdgeComp(int face, const std::set<int>& keepEdges, const std::set<int>& removeEdges,
                            const std::set<int>& otherEdges);

    // Throws "Failed_to_determine_how_to_collapse_this_face_Use_the_Merge_Edges_or_Collapse_Edges_operation_instead"
    // ("Face") for an undecidable shape when throwOnFail is set. Without throwOnFail a false
    // answer changes no set beyond the shrinking end pieces of a strip.
    bool decide(const Geom3Virtual& geom, const DomAdj& adj, const std::set<int>& faceEdges, double tol,
                bool throwOnFail, std::vector<int>& boundaryVertices) override;
    std::pair<int, int> getEndsA(const DomAdj& adj) const override;
    std::pair<int, int> getEndsB(const DomAdj& adj) const override;
    CollapsePlanPtr makePlan(const Geom3Virtual& geom, const DomAdj& adj, const DomAdj& adjFull) const override;
};

// A face with two boundary loops (a ring), or two loops joined by a slit of isolated edges
// (edgesC); the ring is cut open along the line from vtxA (on loop A) to vtxB (on loop B).
class TVGEOM_API FaceCollDataAnnulus : public FaceCollData {
public:
    FaceCollDataAnnulus(int face, bool hasSelection, std::set<int> edgesA, std::set<int> edgesB,
                        std::set<int> edgesC, int vtxA, int vtxB);

    bool decide(const Geom3Virtual& geom, const DomAdj& adj, const std::set<int>& faceEdges, double tol,
                bool throwOnFail, std::vector<int>& boundaryVertices) override;
    std::pair<int, int> getEndsA(const DomAdj& adj) const override;
    std::pair<int, int> getEndsB(const DomAdj& adj) const override;
    CollapsePlanPtr makePlan(const Geom3Virtual& geom, const DomAdj& adj, const DomAdj& adjFull) const override;

    int vtxA;
    int vtxB;
};

// One FaceCollData per face it can handle, appended to out in the order of faces;
// faceEdgeSets[i] holds the boundary edges of faces[i]; keepEdges and removeEdges are the edge
// selection (both empty without one). With report, the faces it could not take are reported
// after the loop, in this order, each message naming every face of its kind ("Face"):
// "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities",
// then (without a selection or an accepted face) "Unsupported_face_topology" and
// "Isolated_vertices_are_not_allowed". singleLoopOnly refuses every face of more than one loop.
TVGEOM_API void buildFaceCollData(const std::vector<int>& faces, const std::set<int>& keepEdges,
                                  const std::set<int>& removeEdges, const std::vector<std::set<int>>& faceEdgeSets,
                                  const Geom3Virtual& geom, const VirtualTopo& topo, const DomAdj& adj,
                                  const DomAdj& adjFull, bool singleLoopOnly, bool report,
                                  std::vector<std::shared_ptr<FaceCollData>>& out);

// Removal weights of chains A and B (ends as (first, last) vertex); never equal for different
// edge sets (the smallest edge index breaks ties below 0.0001).
TVGEOM_API void computeChainWeights(const Geom3Virtual& geom, const DomAdj& adjFull, const DomAdj& adj,
                                    std::pair<int, int> endsA, const std::set<int>& edgesA,
                                    std::pair<int, int> endsB, const std::set<int>& edgesB, double& weightA,
                                    double& weightB);

// The strip recogniser: for an ordered loop split into pieceCount >= 4 tangent-continuous pieces
// (pieceIds from 1 per loop edge, cornerAngles per piece boundary, edgePolygons per loop edge),
// answers whether it is two matching sides between at most two short end pieces; on success
// pieceCount becomes 2 and pieceIds 0 (end pieces), 1 (side 1) or 2 (side 2).
TVGEOM_API bool splitIntoTwoSides(const EdgeChain& loopEdges, const CollapsePolygons& edgePolygons,
                                  const std::vector<double>& cornerAngles, int& pieceCount,
                                  std::vector<int>& pieceIds);

// The faces to drop because shrinking the edges of capFaces (edge -> faces whose collapse shrinks
// it) would turn another edge into a closed one; with throwOnClose such an edge throws
// "Failed_to_collapse_face" ("Edge" = index + 1, "Edge becomes closed."). Edges already closed
// are skipped.
TVGEOM_API void findFacesClosingEdges(const std::map<int, std::vector<int>>& capFaces, const DomAdj& adj,
                                      bool throwOnClose, std::set<int>& faces);

// Inserts every edge of the face's face-to-edge adjacency into edges.
TVGEOM_API void getFaceEdgeSet(int face, const DomAdj& adj, std::set<int>& edges);

// A point where a chain edge must be split: param in [0, 1] along the edge in its own direction
// (a fraction of its arc length) and the vertices of other chains that meet the edge there.
struct PartitionPointRecord {
    double param = 0.0;
    std::vector<int> vertices;
};
// Per edge its split points in the edge's direction; shared by the components of one group.
using PartitionPointMap = std::map<int, std::vector<PartitionPointRecord>>;

// One component of linked edge-collapse plans: the distinct chains of its plans, all running the
// same way, measured by arc length. Made with std::make_shared; its fields do not change after
// construction.
class TVGEOM_API VirtCollapseFacTopoCC {
public:
    // planIndices name the component's plans in plans (all edge-collapse plans). Empty or shared
    // chain edges and chains of length 0 throw "Internal_geometry_error" ("Face").
    VirtCollapseFacTopoCC(const Geom3Virtual& geom, const CollapsePlanList& plans, const std::vector<int>& planIndices);

    // First and last vertex of the first vertex chain.
    std::pair<int, int> getChainEnds() const;
    // One pass: adds the split points every chain edge needs so that each chain has a vertex
    // wherever another has one; true when it added or extended an entry of partitionPoints.
    bool propagate(const Geom3Virtual& geom, PartitionPointMap& partitionPoints) const;

    std::vector<int> faces;
    bool closed = false;
    std::vector<EdgeChain> edgeChains;
    std::vector<double> chainWeights;
    std::vector<std::vector<int>> vertexChains;
    std::vector<std::vector<double>> chainParams;
    double relTol = 0.0;
    double absTol = 0.0;
    std::vector<double> chainLengths;
};

// The pieces of an edge split for a collapse, in the edge's direction (the first keeps the
// edge's number, all Forward), and the new vertices between them. Made with std::make_shared.
struct EdgePartitionInfo {
    double value = 0.0;
    EdgeChain edges;
    std::vector<int> vertices;
};
using EdgePartitionMap = std::map<int, std::shared_ptr<EdgePartitionInfo>>;

// Splits the chain edges of cc at their partition points (edges met before are reused from
// partitions) and lines the chains up: appends the vertex and edge pairs to merge, lowers the
// weights, and appends for every new edge, in order of creation, the edge it was split from. New
// vertices and edges are numbered consecutively from the geometry's physics counts at entry; a
// split numbered otherwise throws "Internal_geometry_error" naming the edge. True when this call
// split an edge. A failure leaves the splits made before it.
TVGEOM_API bool partitionEdgesForCollapse(const VirtCollapseFacTopoCC& cc, const PartitionPointMap& partitionPoints,
                                          Geom3Virtual& geom, GeomRealCopyWrapper& wrapper,
                                          EdgePartitionMap& partitions, std::vector<std::pair<int, int>>& vertexPairs,
                                          std::vector<std::pair<int, int>>& edgePairs,
                                          std::map<int, double>& vertexWeights, std::map<int, double>& edgeWeights,
                                          std::vector<int>& newEdgeToOld);

// Lines up the real edge chains of the virtual edges of edgeGroup (being merged into one, the
// first Forward) by splitting real edges where a chain lacks a vertex.
TVGEOM_API void getCollapseEdgeChains(const EdgeChain& edgeGroup, GeomRealCopyWrapper& wrapper, VirtualTopo& topo);

// Common relative positions of the vertices of real edge chains of geom3: mergedParams ascending
// from 0 to 1, chainParams per chain the relative arc-length position of each vertex,
// chainIndices per chain and vertex its index into mergedParams. Answers the matching length
// tolerance.
TVGEOM_API double matchChainParameters(const Geom3& geom3, const std::vector<EdgeChain>& chains,
                                       std::vector<double>& mergedParams,
                                       std::vector<std::vector<double>>& chainParams,
                                       std::vector<std::vector<int>>& chainIndices);

} // namespace qngeom
