// qngeom::CopyMapping, the base of the copy mappings: point matching, edge-map deduction,
// candidate ordering and output, with its adjacency table and candidate records.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "array.h"
#include "domadj.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class EdgePolygon;
class GeomMesh;
namespace qnbase {
class Prop;
}

namespace qngeom {

// The adjacency lists of one geometry by dimension pair, (sdim + 1) x (sdim + 1): views of the
// lists getAdjForDimPair(d1, d2, MergeVoids) of a DomAdj, which the table keeps alive. Lists of
// a pair that was not assigned, the diagonal among them, are empty.
class TVGEOM_API CopyAdjTable {
public:
    CopyAdjTable() = default;
    // Empties the table and sizes it to n x n unassigned pairs.
    void resize(int n);
    // Every ordered pair (i, j), i != j, of dimensions 0 .. size() - 1 from adj.
    void assign(const std::shared_ptr<const DomAdj>& adj);
    int size() const { return n_; }
    // Lists indexed by entity (by domain + 1 when d1 is the space dimension).
    const AdjList& operator()(int d1, int d2) const;

private:
    std::shared_ptr<const DomAdj> owner_;
    std::vector<const AdjList*> lists_;
    int n_ = 0;
};

// Ordering data of one candidate transformation.
struct CandidateInfo {
    double scale = 0.0;
    int handedness = 0;
    double trace = 0.0;
    int orientationCode = 0;
    int origIndex = 0;
};

// One entity of a group search: its vertices and the edges that carry it.
struct EntityGroup {
    int entity = 0;
    qnvec::Vector<int> vertices;
    qnvec::Vector<int> edges;
};

// The edges of an entity that an edge map must cover.
struct EntityEdges {
    int entity = 0;
    qnvec::Vector<int> edges;
};

// The abstract base of the computation that maps source entities of a geometry onto destination
// entities: vertex coordinates and adjacency of both geometries, the vertex map (per destination
// vertex its source vertex, -1 for none), the edge map (per destination edge the flat list
// source edge, direction, ... in walking order from its start vertex; direction 1 same way, -1
// opposite, 0 not fixed), the transformation p -> transfMatr_ p + translVect_ and the candidate
// lists. The geometries are not owned and must outlive the object. An object serves one request
// on one thread. Failures are qnbase::Exception with source "copymapping"; members keep what was
// written before a throw.
class TVGEOM_API CopyMapping {
public:
    using Matrix = qnvec::Vector<qnvec::Vector<double>>;
    using EdgeMap = qnvec::Vector<qnvec::Vector<int>>;

    // One geometry as source and destination, nothing initialised.
    explicit CopyMapping(const GeomMesh& mesh);
    // Copies the lists and the initial edge map, reads both geometries' coordinates; the
    // same-mesh mark is set when src and dst are one object and sameMeshWanted.
    CopyMapping(const GeomMesh& src, const GeomMesh& dst, bool sameMeshWanted, const qnvec::Vector<int>& srcEnt,
                const qnvec::Vector<int>& dstEnt, const EdgeMap& edgMapInit);
    CopyMapping(const CopyMapping&) = delete;
    CopyMapping& operator=(const CopyMapping&) = delete;

    // Slot 0: the transformation from the current vertex map; non-zero on success.
    virtual int deduceTransformation() = 0;
    // Slot 1: the transformation carrying the packed (x, y, z) source points onto the
    // destination points; non-zero on success.
    virtual int computeTransformation(const double* srcPoints, const double* dstPoints, int flag) = 0;
    virtual ~CopyMapping() = 0;
    // edgMap_ = map.
    virtual void setEdgeMap(const EdgeMap& map);
    // Writes "transfMatr", "translVect", "vtxmap", "edgmap" and "matrixhom" (a new homogeneous
    // matrix; "Tavrel_assertion_failure" without a transformation).
    virtual void setOutput(qnbase::Prop& out) const;
    // Empties every edge-map entry, sets the vertex map to -1 and drops the transformation.
    virtual void resetMaps();

    bool isSameMesh() const { return sameMesh_; }
    void setShowMappingHint(bool on) { showMappingHint_ = on; }

    // Smallest total arc length of the listed edges' polygons; +infinity for none.
    static double getShortestEdgeLength(const GeomMesh& mesh, const qnvec::Vector<int>& edges);
    // 0.001 x the shorter of the shortest destination and source edge.
    double getPointTol(const qnvec::Vector<int>& srcEdges, const qnvec::Vector<int>& dstEdges) const;

    // The (sdim + 1) x (sdim + 1) homogeneous matrix of the transformation; a mapping without
    // one throws "Tavrel_assertion_failure".
    void getHomMatrix(Array<double, 2>& h) const;
    // The transformation from the first sdim rows of h ("Tavrel_assertion_failure" when h is
    // smaller than (sdim + 1) x (sdim + 1)).
    void setHomMatrix(const Array<double, 2>& h);

    // Matches every listed destination vertex, in order, to the nearest source vertex under h
    // (ties to the earlier listed), writing vtxMap_ anew; one farther than tol throws
    // "Transformation_does_not_map_source_onto_destination".
    void checkTransformation(const Array<double, 2>& h, const qnvec::Vector<int>& srcVertices,
                             const qnvec::Vector<int>& dstVertices, double tol);
    // The same test without writing anything.
    bool allPointsMatched(const Array<double, 2>& h, const qnvec::Vector<int>& srcVertices,
                          const qnvec::Vector<int>& dstVertices, double tol) const;
    // Whether the transformation carries srcPoint to within tol of dstPoint (sdim entries each).
    bool mapsPointWithin(const Array<double, 1>& srcPoint, const Array<double, 1>& dstPoint, double tol) const;
    // Unless vertexMapGiven, checks h on the edges' end vertices; then deduces the edge map,
    // which must give every destination edge a chain and use every source edge
    // ("Failed_to_deduce_edge_mapping").
    void checkEdgeTransformation(const Array<double, 2>& h, const qnvec::Vector<int>& srcEdges,
                                 const qnvec::Vector<int>& dstEdges, bool vertexMapGiven);
    // The edge map from the vertex map and the transformation: per destination edge the chain
    // of given source edges from its start's source vertex to its end's, each source edge used
    // once; every required source edge must be used. Failures "Failed_to_deduce_edge_mapping"
    // ("Edge" = destination or required source edge + 1 where one is named).
    void deduceEdgeMap(const qnvec::Vector<int>& srcEdges, const qnvec::Vector<int>& dstEdges,
                       const qnvec::Vector<int>& requiredSrcEdges, const AdjList& srcEdgeVtx, const AdjList& dstEdgeVtx,
                       const AdjList& srcVtxEdge);
    // Larger of the distances of two transformed samples of the source edge from the destination
    // edge at the arc lengths they should land on.
    double edgeMatchDistance(int srcEdge, int dstEdge, int srcFarVertex, double offset, int sideAtStart,
                             double scale) const;
    // |dst(a) - dst(b)| / |src(a') - src(b')| of the first two mapped destination vertices;
    // +infinity with fewer.
    double getScaleFromVtxMap() const;
    // The integer code of the sign pattern of transfMatr_.
    int getOrientationCode() const;
    // Orders the candidates by scale, handedness (descending), trace (descending) and
    // orientation code (descending), after snapping nearly equal scales and traces.
    void sortCandidates();

    // Sorted distinct entities of toDim adjacent to the listed entities of dim.
    static void collectAdjacent(const CopyAdjTable& adj, const qnvec::Vector<int>& entities, int dim,
                                qnvec::Vector<int>& out, int toDim);
    // Per listed entity of dim its vertices and edges, and the edges an edge map must cover.
    static void collectEntityGroups(const CopyAdjTable& adj, const qnvec::Vector<int>& entities, int dim,
                                    qnvec::Vector<EntityGroup>& groups, qnvec::Vector<EntityEdges>& boundaries);
    // Total length of the edges bounding exactly one of the listed faces; 3-D only
    // ("Not_implemnted" otherwise).
    double getBoundaryLength(const GeomMesh& mesh, const CopyAdjTable& adj, const qnvec::Vector<int>& faces) const;
    double getBoundaryLengthRatio(const CopyAdjTable& srcAdjacency, const CopyAdjTable& dstAdjacency,
                                  const qnvec::Vector<int>& srcFaces, const qnvec::Vector<int>& dstFaces) const;
    // Writes tgtMapSrc_ under "tgtmapsrc".
    void setTgtMapSrcProp(qnbase::Prop& out) const;

    // Read-only views for drivers and tests.
    int getSdim() const { return sdim_; }
    double getResTol() const { return resTol_; }
    const qnvec::Vector<int>& getVtxMap() const { return vtxMap_; }
    const EdgeMap& getEdgMap() const { return edgMap_; }
    const Matrix& getTransfMatr() const { return transfMatr_; }
    const qnvec::Vector<double>& getTranslVect() const { return translVect_; }
    const qnvec::Vector<int>& getTgtMapSrc() const { return tgtMapSrc_; }
    const qnvec::Vector<Matrix>& getCandTransfMatr() const { return candTransfMatr_; }
    const qnvec::Vector<qnvec::Vector<double>>& getCandTranslVect() const { return candTranslVect_; }
    const qnvec::Vector<CandidateInfo>& getCandInfo() const { return candInfo_; }
    const CandidateInfo& getCurInfo() const { return curInfo_; }
    const CopyAdjTable& getSrcAdj() const { return srcAdj_; }
    const CopyAdjTable& getDstAdj() const { return dstAdj_; }

protected:
    void initMapping();
    // The two ends of an edge from its edge-to-vertex list: the vertex of value 1 starts it and
    // that of -1 ends it; a closed edge's one vertex (value 2) is both ends. False, and both -1,
    // for an edge without vertices.
    static bool getEdgeEnds(const AdjSet& edgeVtx, int& start, int& end);
    // The polygon of an edge of mesh, its stored failure re-raised.
    static const std::shared_ptr<EdgePolygon>& checkedPolygon(const GeomMesh& mesh, int edge);
    // Whether transfMatr_ and translVect_ hold an sdim x sdim transformation.
    bool hasTransformation() const;
    // Applies h to the listed source vertices: sdim rows per vertex, packed.
    void transformVertices(const Array<double, 2>& h, const qnvec::Vector<int>& srcVertices,
                           qnvec::Vector<double>& out) const;

    const GeomMesh* srcMesh_;
    const GeomMesh* dstMesh_;
    bool sameMesh_;
    int sdim_;
    qnvec::Vector<int> srcEntities_;
    qnvec::Vector<int> dstEntities_;
    Array<double, 2> srcVtxCoords_;
    Array<double, 2> dstVtxCoords_;
    CopyAdjTable srcAdj_;
    CopyAdjTable dstAdj_;
    bool adjacencySet_ = false;
    qnvec::Vector<int> tgtMapSrc_;
    qnvec::Vector<Matrix> candTransfMatr_;
    qnvec::Vector<qnvec::Vector<double>> candTranslVect_;
    qnvec::Vector<CandidateInfo> candInfo_;
    qnvec::Vector<int> vtxMap_;
    EdgeMap edgMap_;
    Matrix transfMatr_;
    qnvec::Vector<double> translVect_;
    CandidateInfo curInfo_;
    double resTol_ = 0.0;
    bool showMappingHint_ = true;
};

}  // namespace qngeom
