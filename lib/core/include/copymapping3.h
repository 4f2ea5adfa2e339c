// qngeom::CopyMapping3, the copy mapping of source faces or domains of a 3-D geometry onto
// destination ones: input checks, boundary edge components, the three-point similarity, its
// verification, the boundary-matching strategies, the entity-map deduction from candidate
// triangles, several entities under one transformation and the face map on domain boundaries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "array.h"
#include "copymapping.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tnvncopydata.h"
#include "tvboolvector.h"
#include "tvgeom_export.h"

namespace qnutil {
class SimpleProgress;
}

namespace qngeom {

class Dom3Adj;

// The 3-D copy mapping. The fast face path uses it in this order: construct,
// setShowMappingHint, setAdjacency, collectBoundaryEntities, checkInput; then either (destination
// without vertices) setIdentity, checkCurrentTransformation, verifyTransformation, setOutput, or
// setEdgeComponents, the strategies, verifyTransformation, setOutput. The one-geometry form only
// serves computeTransformation and getHomMatrix. The general deduction runs: construct,
// setShowMappingHint, setAdjacency, the user edge and vertex pairs, setFaceInnerPoints, then
// deduceMapping or mapMultipleEntities, and setOutput or setFacMapProp. Failures of the fast
// path's request are qnbase::Exception with source "copymapping3" and key
// "Failed_to_deduce_transformation" with an English detail;
// the strategies report failure by their results and undo their tentative maps.
class TVGEOM_API CopyMapping3 : public CopyMapping {
public:
    // One connected chain or loop of boundary edges. Position k: vertex k, then edge k leaving
    // it in direction k (1, -1, 0 otherwise); an open chain ends with edge -1, direction 0 and
    // the far end vertex; a loop wraps from its last position to 0.
    struct EdgeComponent {
        qnvec::Vector<int> edges;
        qnvec::Vector<int> directions;
        qnvec::Vector<int> vertices;
        bool closed = false;
    };
    // A point inside a source face, when given.
    struct FacInnerPoint {
        bool given = false;
        qnvec::Vector<double> point;
    };
    // A boundary face of the face map's group matching, and whether it has found its match.
    struct FaceRecord {
        int face = 0;
        bool mapped = false;
    };
    // Ordering keys of a vertex of the main deduction path.
    struct VertexKey {
        double key0 = 0.0;
        double key1 = 0.0;
        double key2 = 0.0;
        int position = 0;
    };

    // One geometry: the frames sized, every list empty, no fixed edge pair.
    explicit CopyMapping3(const GeomMesh& mesh);
    CopyMapping3(const GeomMesh& src, const GeomMesh& dst, bool sameMeshWanted, const qnvec::Vector<int>& srcEnt,
                 const qnvec::Vector<int>& dstEnt, const EdgeMap& edgMapInit);
    ~CopyMapping3() override;

    // Slot 0: 1 when three independent mapped vertex pairs give the similarity, 2 when two
    // mapped vertices were handed to deduceTransformationFromVertices (its failures pass), 0
    // otherwise.
    int deduceTransformation() override;
    // Slot 1: the similarity (uniform scale, rotation, mirrored when flag is non-zero) carrying
    // the three packed (x, y, z) source points onto the destination points, exact on p1 - p0 and
    // p2 - p0. 0 when the edge ratios or the angles disagree, the source points are collinear,
    // or a point or the result is not finite. Never throws.
    int computeTransformation(const double* srcPoints, const double* dstPoints, int flag) override;

    // Takes the adjacency lists of both geometries, once.
    void setAdjacency(const std::shared_ptr<Dom3Adj>& srcAdjacency, const std::shared_ptr<Dom3Adj>& dstAdjacency);
    // The edges and vertices of the source faces (face by face, ascending, repeats kept) and of
    // the first destination face.
    void collectBoundaryEntities();
    // Checks the request, in order: one destination face, a source face, the
    // user edge pair on the boundaries and alone, no source edge on three source faces, the
    // source faces connected through edges.
    void checkInput() const;
    bool destinationHasNoVertices() const { return dstBndVtx_.empty(); }
    // The components from the chains of DomAdj::getConsecutiveEdges (edges, directions and the
    // entry vertex of each edge; the closed field is taken from the flag vectors). Fewer source
    // than destination chains, or another number of closed ones: "Source and destination are
    // not compatible.".
    void setEdgeComponents(const qnvec::Vector<EdgeComponent>& srcChains, const qnvec::Vector<EdgeComponent>& dstChains,
                           const qnvec::TvBoolVector& srcClosed, const qnvec::TvBoolVector& dstClosed);
    void setIdentity();
    // Up to three mapped destination boundary vertices (the third not collinear with the first
    // two) with their source points, packed (x, y, z); true with three.
    bool pickIndependentPointPairs(qnvec::Vector<double>& srcPts, qnvec::Vector<double>& dstPts) const;
    // Checks the current transformation on the boundary vertices (writing the vertex map) and
    // deduces the edge map; the base's failures pass.
    void checkCurrentTransformation();
    // Every destination boundary edge carries a chain whose middle source edge no other edge
    // carries and whose samples lie on it, and every destination boundary vertex is mapped onto
    // its source vertex within the tolerance.
    bool verifyTransformation();
    // Whether the transformed chain mapped onto dstEdge lies along it; false too when the walk
    // from the mapped start vertex leaves source edges of the entry untaken.
    bool checkEdgeChainShape(int dstEdge) const;
    // The (source edge, direction) pairs of the entry of dstEdge in walking order from the source
    // vertex of its start; the walk ends where no edge of the entry continues it.
    void getMappedSourceChain(int dstEdge, qnvec::Vector<std::pair<int, int>>& pairs) const;
    bool honoursFixedEdgePair() const;

    // --- Boundary-matching strategies ---
    bool matchVerticesByDistance();
    bool mapCommonEdge();
    bool matchVerticesByConnectingEdges();
    bool mapEdgesAcrossSideFaces();
    void chooseFixedEdgePair();
    int fitAndCheckTransformation(int skipComponent);
    void collectMappedComponentEdges(qnvec::Vector<int>& out) const;
    int mapEdgeComponents(int direction);
    // The transformation from user vertex pairs on the boundary components; failures throw.
    void deduceTransformationFromVertices(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices);
    bool matchComponents(const EdgeComponent& srcComp, const EdgeComponent& dstComp, double scale, double tol,
                         int direction, qnvec::Vector<int>& srcVertices, qnvec::Vector<int>& dstVertices,
                         qnvec::Vector<double>& srcSamples, qnvec::Vector<double>& dstSamples) const;
    static int findComponentOfVertex(const qnvec::Vector<EdgeComponent>& components, int vertex);
    bool fitTransformationToPointMap(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices,
                                     const qnvec::Vector<double>& srcSamples, const qnvec::Vector<double>& dstSamples,
                                     std::string& message);

    // --- Entity-map deduction ---
    // The mapping of the source faces (copyDimension 2) or domains (3) onto the one destination
    // entity: candidate similarities from vertex triangles, each checked on every vertex and
    // turned into an edge map and, for domains, a face map; the first that passes wins. With
    // collectAll every passing candidate is appended to copyData (which is not emptied first)
    // and the mapping ends at the first one it appended. progress may be empty. Failures
    // "Failed_to_copy_mesh" or "Transformation_does_not_map_source_onto_destination" with the
    // detail "Source and destination are not compatible."; those of single candidates are
    // caught.
    void deduceMapping(TnVnCopyData& copyData, bool collectAll, int copyDimension,
                       std::shared_ptr<qnutil::SimpleProgress>& progress);
    // Largest squared distance between two listed vertices (columns of coords); 0 for fewer than
    // two.
    static double getSquaredDiameter(const Array<double, 2>& coords, const qnvec::Vector<int>& vertices);
    // Whether the listed vertices lie on one line within tol: false for none, true for one or
    // two; "Internal_mesh_error" when the first distinct pair has no axis longer than tol.
    static bool areCollinear(const Array<double, 2>& coords, const qnvec::Vector<int>& vertices, double tol);

    // Auxiliary points off the line of a collinear vertex set, where the entity's edges leave
    // it. out is cleared first. The line through vertices a and b; a and b closer than the
    // tolerance along every axis throw "Failed_to_deduce_transformation".
    void addAuxPointsForPair(const GeomMesh& mesh, const Array<double, 2>& coords, const CopyAdjTable& table,
                             const qnvec::Vector<int>& vertices, const qnvec::Vector<int>& edges, int a, int b,
                             qnvec::Vector<qnvec::DVec3>& out) const;
    // Every line found among the vertices.
    void addAuxPointsForLines(const GeomMesh& mesh, const Array<double, 2>& coords, const CopyAdjTable& table,
                              const qnvec::Vector<int>& vertices, const qnvec::Vector<int>& edges,
                              qnvec::Vector<qnvec::DVec3>& out) const;
    // The points of the segment a-b (longer than the tolerance along axis), appended to out: one
    // per sampled edge that leaves the line, else one default point.
    void addAuxPointsForSegment(const GeomMesh& mesh, const CopyAdjTable& table, const qnvec::DVec3& a,
                                const qnvec::DVec3& b, int axis, const qnvec::Vector<int>& lineVertices,
                                const qnvec::Vector<int>& edges, qnvec::Vector<qnvec::DVec3>& out) const;

    // The candidate list in the order to try: the best-scoring similarities carrying a source
    // triangle onto a reference triangle of the destination, without duplicates, sorted.
    // lowScale2 and highScale2 are squared scale estimates (destination over source). A
    // destination without vertices gets the identity alone (no candidate record). Failures
    // "Failed_to_copy_mesh" ("Target vertex mapping failed.") and "Internal_mesh_error"
    // ("Scaling factor is too small.").
    void generateCandidates(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices,
                            double lowScale2, double highScale2, double tol10, bool hasCommonFaces,
                            const qnvec::Vector<int>& commonVertices, const qnvec::Vector<qnvec::DVec3>& srcAuxPoints,
                            const qnvec::Vector<qnvec::DVec3>& dstAuxPoints,
                            const std::shared_ptr<qnutil::SimpleProgress>& progress);
    // 1 when it set the transformation and curInfo_ to the similarity carrying s1, s2, s3 onto
    // p1, p2, p3 (mirrored on request); 0 when the triangles do not fit. Never throws.
    int transformationFromTriangles(const qnvec::DVec3& s1, const qnvec::DVec3& s2, const qnvec::DVec3& s3,
                                    const qnvec::DVec3& p1, const qnvec::DVec3& p2, const qnvec::DVec3& p3,
                                    bool mirrored);
    // Whether the transformed box of the 8 corners reaches every one of the six destination
    // extremes (smallest x, y, z, then largest x, y, z; three coordinates each).
    bool boxCoversDestination(const qnvec::Vector<qnvec::DVec3>& corners, const double* extremes) const;
    // How many destination auxiliary points a transformed source auxiliary point hits.
    int countMatchedAuxPoints(const qnvec::Vector<qnvec::DVec3>& srcAuxPoints,
                              const qnvec::Vector<qnvec::DVec3>& dstAuxPoints) const;
    void prepareVertexKeys(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices);
    // How many transformed source vertices land on a destination vertex; 0 early once fewer than
    // required - 1 can be reached, and 0 before prepareVertexKeys or for a singular matrix.
    int countMatchedVertices(int required) const;

    // --- Several entities and user point maps ---
    // The user edge pair as point pairs (and the two edges' midpoints): "opposite" pairs the
    // ends crosswise, "auto" both ways, anything else straight. Unless skipChecks, a copy
    // dimension other than 2 or 3 or an entity index outside its geometry throws
    // "Internal_error_accessing_mesh_fields", an edge off the entities "Failed_to_copy_mesh".
    void setEdgeMapFromProp(int srcEdge, int dstEdge, const std::string& direction, int copyDimension,
                            bool skipChecks);
    // The user vertex pairs; the same checks, and lists of different length
    // ("Source and destination vertex mapping failed.").
    void setVertexMapFromProp(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices,
                              int copyDimension);
    // Several source entities onto as many destination entities under one transformation, found
    // from one pair of entities or from the whole sets; tgtMapSrc_ holds per source position the
    // destination position. The vertex, edge and face maps are those of the pair placed last; the
    // other pairs follow from the transformation and tgtMapSrc_. Failures "Failed_to_copy_mesh"
    // and "Internal_mesh_error".
    void mapMultipleEntities(int copyDimension, std::shared_ptr<qnutil::SimpleProgress>& progress);
    // Appends to out every entry of second that occurs in first, in the order of second.
    static void intersectLists(const qnvec::Vector<int>& first, const qnvec::Vector<int>& second,
                               qnvec::Vector<int>& out);

    // The work of the last candidate search: triangle fits tried and candidates scored.
    std::int64_t getTriangleFits() const { return triangleFits_; }
    std::int64_t getScorings() const { return scorings_; }
    const qnvec::Vector<std::pair<int, int>>& getPointPairs() const { return pointPairs_; }
    bool getHasEdgeMidpoints() const { return hasEdgeMidpoints_; }
    bool getOppositeEdgePair() const { return oppositeEdgePair_; }
    const Array<double, 1>& getSrcEdgeMidpoint() const { return srcEdgeMidpoint_; }
    const Array<double, 1>& getDstEdgeMidpoint() const { return dstEdgeMidpoint_; }

    // --- Face map on domain boundaries ---
    // Fills the face map (per source face its destination face, -1 for none) of the boundaries
    // of the source domains on those of the first destination domain, under the current
    // transformation, vertex map and edge map. A destination domain with vertices is matched
    // through the edge map, groups of source faces joined along edges without image as a whole,
    // remaining choices by projecting a transformed point of the group onto the candidate faces;
    // one without vertices through the inner points alone (mapFacesByInnerPoints). Failures:
    // "Failed_to_copy_mesh" "Could not find a map on boundaries." when a group keeps no usable
    // candidate or a source face that bounds one source domain only is left without a match;
    // those of findClosestCandidateFace and mapFacesByInnerPoints. The domains must exist.
    void mapBoundaries(const qnvec::Vector<int>& srcDomains, const qnvec::Vector<int>& dstDomains);
    // The topological matching: true when every boundary face found its destination face (a
    // face two source domains share never does and stays -1; one a domain uses on both sides
    // may stay -1). candidates gets per group the destination faces it could take, groups the
    // source faces of each group.
    bool mapBoundaryFaceGroups(const qnvec::Vector<int>& srcDomains, const qnvec::Vector<int>& dstDomains,
                               qnvec::Vector<qnvec::Vector<int>>& candidates, qnvec::Vector<qnvec::Vector<int>>& groups);
    // Joins the faces of a (sorted by face, no repeats) into groups along their edges without
    // image in the edge map; shared faces stay alone. groupOf gets the group of each record.
    void groupSourceFaces(const qnvec::Vector<FaceRecord>& a, const qnvec::TvBoolVector& shared,
                          qnvec::Vector<int>& groupOf, qnvec::Vector<qnvec::Vector<int>>& groups) const;
    // The one unmatched face of b next to the images of all edges of the group: appended to
    // candidates and returned; -1 with several, all of them in candidates; -2 with none.
    int findFaceForGroup(const qnvec::Vector<FaceRecord>& b, const qnvec::Vector<int>& group,
                         qnvec::Vector<int>& candidates) const;
    // Of the candidates no source face maps onto yet, the one nearest to the transformed
    // reference point of srcFace (its first vertex without image, else its inner point); -1
    // when none is left. "Internal_mesh_error" "Face mapping error." when the inner point is
    // needed and was not given.
    int findClosestCandidateFace(int srcFace, const qnvec::Vector<int>& candidates) const;
    // Each source face onto the first face of destination row dstDomainRow (domain + 1) that its
    // transformed inner point lies on within 10 x resTol. "Internal_mesh_error": "Adjacency matrix
    // was not found.", "Array with inner point coordinates for each face was not specified.",
    // "Face mapping error." (a source face without inner point), "Unmapped destination face was
    // found.", "Unmapped boundary source face was found.".
    void mapFacesByInnerPoints(const qnvec::Vector<int>& srcDomains, const qnvec::Vector<int>& dstDomains,
                               int dstDomainRow);
    // Appends one inner-point record per source face: given when isSet is 1, the first sdim
    // values of the point. Lists shorter than the source's face count, or a given point with
    // fewer than sdim coordinates, are refused with "Internal_mesh_error" and a detail naming the
    // list; nothing is changed then.
    void setFaceInnerPoints(const qnvec::Vector<qnvec::Vector<double>>& innerPoints, const qnvec::Vector<int>& isSet);
    // setOutput, then the face map under "facmap".
    void setFacMapProp(qnbase::Prop& out) const;
    const qnvec::Vector<FacInnerPoint>& getFacInnerPoints() const { return facInnerPoints_; }

    // Read-only views for drivers and tests.
    const qnvec::Vector<EdgeComponent>& getSrcEdgeComponents() const { return srcEdgeComponents_; }
    const qnvec::Vector<EdgeComponent>& getDstEdgeComponents() const { return dstEdgeComponents_; }
    const qnvec::Vector<int>& getSrcBndEdg() const { return srcBndEdg_; }
    const qnvec::Vector<int>& getDstBndEdg() const { return dstBndEdg_; }
    const qnvec::Vector<int>& getSrcBndVtx() const { return srcBndVtx_; }
    const qnvec::Vector<int>& getDstBndVtx() const { return dstBndVtx_; }
    const qnvec::Vector<int>& getFacMap() const { return facMap_; }
    int getFixedSrcEdg() const { return fixedSrcEdg_; }
    int getFixedDstEdg() const { return fixedDstEdg_; }
    int getFixedDir() const { return fixedDir_; }

protected:
    // Arc length of an edge of mesh.
    static double arcLength(const GeomMesh& mesh, int edge);
    // The other end of an edge from vertex v (v itself for a closed edge); -1 without vertices.
    static int otherEnd(const AdjSet& edgeVtx, int v);
    // The point of an edge of mesh at arc length s from its start.
    static void pointAt(const GeomMesh& mesh, int edge, double s, double* p);
    // Auxiliary points of both sides for a collinear destination: from the first two point
    // pairs when there are two, else from every line of each side.
    void addAuxPointsForBothSides(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& srcEdges,
                                  const qnvec::Vector<int>& dstVertices, const qnvec::Vector<int>& dstEdges,
                                  qnvec::Vector<qnvec::DVec3>& srcAuxPoints,
                                  qnvec::Vector<qnvec::DVec3>& dstAuxPoints) const;
    // The word of the user-map messages for a copy dimension ("face", "domain"); any other
    // dimension throws "Internal_error_accessing_mesh_fields".
    static const char* entityWord(int copyDimension);
    // Every source and destination entity index within its geometry's count of copyDimension
    // ("Internal_error_accessing_mesh_fields").
    void checkEntityIndices(int copyDimension) const;
    // The entities of dimension toDim on the listed entities of copyDimension, from adj.
    bool touchesEntities(const CopyAdjTable& adj, const qnvec::Vector<int>& entities, int copyDimension, int toDim,
                         int entity) const;
    qnvec::DVec3 srcPoint(int v) const { return {srcVtxCoords_(0, v), srcVtxCoords_(1, v), srcVtxCoords_(2, v)}; }
    qnvec::DVec3 dstPoint(int v) const { return {dstVtxCoords_(0, v), dstVtxCoords_(1, v), dstVtxCoords_(2, v)}; }
    // The reset of the side-face strategy: vtxMap_ all -1, one empty edge-map entry per
    // destination edge.
    void resetSideFaceMaps();

    qnvec::Vector<EdgeComponent> srcEdgeComponents_;
    qnvec::Vector<EdgeComponent> dstEdgeComponents_;
    EdgeMap savedEdgMap_;
    std::shared_ptr<Dom3Adj> srcDomAdj_;
    std::shared_ptr<Dom3Adj> dstDomAdj_;
    qnvec::Vector<int> srcBndEdg_;
    qnvec::Vector<int> dstBndEdg_;
    qnvec::Vector<int> srcBndVtx_;
    qnvec::Vector<int> dstBndVtx_;
    qnvec::Vector<int> facMap_;
    qnvec::Vector<FacInnerPoint> facInnerPoints_;
    bool facInnerPointsSet_ = false;
    Array<double, 2> srcFrame_;
    Array<double, 2> dstFrame_;
    Array<double, 2> srcFrameAdj_;
    Array<double, 2> srcFrameInv_;
    int fixedSrcEdg_ = -1;
    int fixedDstEdg_ = -1;
    int fixedDir_ = 0;
    bool vertexKeysReady_ = false;
    bool hasPointPairs_ = false;
    bool hasEdgeMidpoints_ = false;
    bool oppositeEdgePair_ = false;
    Array<double, 1> srcEdgeMidpoint_;
    Array<double, 1> dstEdgeMidpoint_;
    qnvec::Vector<std::pair<int, int>> pointPairs_;
    qnvec::Vector<VertexKey> dstVertexKeys_;
    qnvec::Vector<VertexKey> srcVertexKeys_;
    // Per bucket of width keyWidth_ from keyBase_ along key0, the first destination key in it.
    qnvec::Vector<std::uint32_t> keyBuckets_;
    double keyBase_ = 0.0;
    double keyWidth_ = 1.0;
    std::int64_t triangleFits_ = 0;
    std::int64_t scorings_ = 0;
};

}  // namespace qngeom
