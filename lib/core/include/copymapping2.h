// qngeom::CopyMapping2, the copy mapping of 2-D geometries: edge chains, user maps, two-point
// similarities and the scored candidate search for domains and for several entities.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "array.h"
#include "copymapping.h"
#include "qnvecalloc.h"
#include "tnvncopydata.h"
#include "tvgeom_export.h"

namespace qngeom {

class Dom2Adj;

// The 2-D copy mapping. Used in one of three orders: a given matrix (checkTransformation,
// setHomMatrix, then the edge map); domains or several entities (user maps, then deduceMapping
// or mapMultipleEntities); a chain of source edges onto one destination edge (checkInput,
// initPointMap, deduceTransformation). Failures are qnbase::Exception with source
// "copymapping2"; those of single candidates are caught inside the searches.
class TVGEOM_API CopyMapping2 : public CopyMapping {
public:
    // A source boundary vertex as scored.
    struct VertexPoint {
        double x;
        double y;
        int vertex;
    };
    // A destination boundary vertex with its key x + y.
    struct VertexKey {
        double key;
        double x;
        int vertex;
    };

    CopyMapping2(const GeomMesh& src, const GeomMesh& dst, bool sameMeshWanted, const qnvec::Vector<int>& srcEnt,
                 const qnvec::Vector<int>& dstEnt, const EdgeMap& edgMapInit);
    ~CopyMapping2() override;

    // Slot 0: the similarity of the first two mapped destination vertices; 0 with fewer than
    // two or when it cannot be computed.
    int deduceTransformation() override;
    // Slot 1: the rotation and uniform scale (never a mirror) carrying the first two packed
    // (x, y, z) source points onto the destination points; 0 when the source points coincide
    // or the result is not finite. flag is not used.
    int computeTransformation(const double* srcPoints, const double* dstPoints, int flag) override;

    // Takes the adjacency lists of both geometries, once.
    void setAdjacency(const std::shared_ptr<Dom2Adj>& srcAdjacency, const std::shared_ptr<Dom2Adj>& dstAdjacency);
    // The checks of a chain of source edges onto one destination edge ("Failed_to_copy_mesh").
    void checkInput(const std::shared_ptr<Dom2Adj>& srcAdjacency);
    // One user edge pair; "opposite" reverses, "auto" keeps the edge pair for the search.
    void setEdgeMapFromProp(int srcEdge, int dstEdge, const std::string& direction);
    // User vertex pairs.
    void setVertexMapFromProp(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices);
    // Along the chain of source edges of the caller's edge map: the vertex map of the destination
    // edge's ends and its edge map. direction 1 follows the smallest source edge, -1 runs against
    // it, 0 takes its code from the map (a code of 0 runs as 1).
    void initPointMap(int direction);
    // Whether (m, t) puts a sample of the middle mapped source edge onto the destination edge.
    bool checkEdgeMapping(const Matrix& m, const qnvec::Vector<double>& t) const;

    // One destination domain: the first candidate under which every destination vertex is
    // matched and an edge map follows; with collectAll data is emptied and receives every
    // acceptable candidate, and the members end at the first.
    void deduceMapping(TnVnCopyData& data, bool collectAll);
    // Several entities of copyDim (1 edges, 2 domains): one transformation for all, tgtMapSrc_
    // per source entity its destination's position. The vertex and edge maps are those of the
    // pair placed last; the other pairs follow from the transformation and tgtMapSrc_.
    void mapMultipleEntities(int copyDim);
    void generateCandidates(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices,
                            double minScale2, double maxScale2, double tol, bool checkCommon,
                            const qnvec::Vector<int>& commonVertices);
    // The similarity of two point pairs (packed (x, y, z)), mirrored on request; sets the
    // transformation and curInfo_. Returns 1.
    int computeCandidate(const double* src0, const double* src1, const double* dst0, const double* dst1, bool mirror);
    // How many scored source vertices the transformation puts onto scored destination vertices.
    int scoreCandidate();
    void prepareScoring(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices);
    void prepareScoringAllVertices();
    // Largest squared (x, y) distance between two listed vertices; 0 for fewer than two.
    static double getSquaredDiameter(const Array<double, 2>& coords, const qnvec::Vector<int>& vertices);

    const qnvec::Vector<std::pair<int, int>>& getPointPairs() const { return pointPairs_; }
    const qnvec::Vector<std::pair<int, int>>& getUserEdgePair() const { return userEdgePair_; }
    bool getHasEdgePair() const { return hasEdgePair_; }
    bool getHasPointPairs() const { return hasPointPairs_; }
    bool getHasEdgeMidpoints() const { return hasEdgeMidpoints_; }
    const Array<double, 1>& getSrcEdgeMidpoint() const { return srcEdgeMidpoint_; }
    const Array<double, 1>& getDstEdgeMidpoint() const { return dstEdgeMidpoint_; }

protected:
    // The domain (entity + 1) lists of the user maps, range-checked ("Internal_geometry_error").
    void checkUserMapRanges() const;
    bool isSourceEntity(int edge) const;

    qnvec::Vector<std::pair<int, int>> userEdgePair_;
    qnvec::Vector<std::pair<int, int>> pointPairs_;
    qnvec::Vector<VertexKey> dstVertexKeys_;
    qnvec::Vector<VertexPoint> srcVertexPoints_;
    bool scoringReady_ = false;
    bool hasEdgePair_ = false;
    bool hasPointPairs_ = false;
    Array<double, 1> srcEdgeMidpoint_;
    Array<double, 1> dstEdgeMidpoint_;
    bool hasEdgeMidpoints_ = false;

private:
    // scoreCandidate, exact when the score reaches need; below need it may stop early with a
    // smaller count.
    int scoreAtLeast(int need);
};

}  // namespace qngeom
