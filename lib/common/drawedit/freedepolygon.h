// FreeDEPolygon, the free chain of straight edges, open or closed.
#pragma once

#include "freedraweditfeature.h"
#include "tvdrawedit_export.h"

// One render object. A closed polygon whose last point repeats its first draws it once, so
// its n points give V = n - 1 vertices; otherwise V = n. Vertex i stands at point i; edge i is
// straight from vertex i to vertex i + 1, and the last edge of a closed polygon returns to
// vertex 0 (a closed polygon of two vertices has the single edge 0 to 1). An open polygon has
// V - 1 edges, a closed one V. Edge drags keep the edge's direction and move its ends along
// their neighbours (fixed angle) or perpendicular to the edge where there is no neighbour or
// it is parallel (fixed length). A drag or move step that would leave a point infinite or NaN
// is taken back: the polygon keeps and shows its points from before the step.
class TVDRAWEDIT_API FreeDEPolygon : public FreeDECurveComponent {
public:
    FreeDEPolygon(FreeDrawEditManager& manager, int featureId);

    // Outbound: int n, then n points (x, y); 4 + 16 n bytes, without the closed flag.
    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override {
        return 4 + 16 * static_cast<std::uint64_t>(points_.size());
    }
    // Inbound: int closed, int n, then n points. Fewer than 2 points, or a closed polygon
    // that leaves fewer than 2 vertices, throws "Error_reading_file" (parameter "Count"); the
    // polygon keeps its points then.
    void setProperties(ISerialBinaryByteStream& is) override;
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // The whole polygon once the selected edges' ends and vertices cover every vertex.
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    // Only vertices snap.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    // Vertex 0 and the last vertex; null for a placeholder.
    const DEVertex* getStartVertex() const override;
    const DEVertex* getEndVertex() const override;
    // The first snapshot point; the last one, or the first again when closed; (0, 0) before
    // any snapshot.
    qnvec::DVec2 getOrigStartVertexCoord() const override;
    qnvec::DVec2 getOrigEndVertexCoord() const override;

    // Moves vertex v of edge c perpendicular to the edge's snapshot line by the pointer's
    // signed distance from that line.
    void fixedLengthDragEdge(int edgeId, int vertexId, const qnvec::DVec2& position);
    // Puts vertex v of edge c where the line through the pointer along the edge's snapshot
    // direction meets the current line of edge k (the pointer plus that direction when the
    // lines are parallel).
    void fixedAngleDragEdge(int edgeId, int vertexId, int adjacentEdgeId, const qnvec::DVec2& position);
    int getStartVertexIdForEdge(int edgeId) const { return edgeId; }
    int getEndVertexIdForEdge(int edgeId) const;

    int isClosed() const { return closed_; }
    const qnvec::Vector<qnvec::DVec2>& getPoints() const { return points_; }
    // The drawn object's counts; without one, the counts that the points give.
    int getNumVertices() const;
    int getNumEdges() const;

private:
    int vertexCount(const qnvec::Vector<qnvec::DVec2>& points) const;
    int edgeCount(int vertices) const;
    void dragEdge(int edgeId, const qnvec::DVec2& position, const qnvec::DVec2& start);
    void setPoint(int vertexId, const qnvec::DVec2& p);
    qnvec::DVec2 snapshotDirection(int edgeId) const;

    int closed_ = 0;
    qnvec::Vector<qnvec::DVec2> points_;
    qnvec::Vector<qnvec::DVec2> snapshotPoints_;
};
