// FreeDEInterpolationCurve, the free curve through a list of points: an interpolating
// B-spline, open with optional end conditions or closed and periodic.
#pragma once

#include "dvec.h"
#include "freedraweditfeature.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

// Inbound block (56 + 16 n bytes): int closed, int n, n points (x, y), double interior lock,
// int start condition, start tangent (x, y), int end condition, end tangent (x, y); the
// conditions are BSplineInterpolator::BndCond values and act on open curves only. Outbound
// block (4 + 16 n bytes): int n and the points. A closed list ends with a repetition of its
// first point; one that leaves fewer than 2 vertices, or has fewer than 3 points, is refused
// when read ("Error_reading_file", parameter "Count").
//
// One render object: open, vertex 0 at the first point, vertex 1 at the last and the interior
// points as auxiliary vertices 2, 3, ...; closed, vertex v at point v (the repeated last point
// has no vertex) with only vertex 0 primary. Edge 0 is the whole spline, registered from
// vertex 0 to vertex 1. Auxiliary vertices are draggable and pickable only while the interior
// lock is 0. The spline is computed before anything is drawn: points the interpolator refuses
// ("Coincident_interpolation_points", "Zero_tangent_vector", "Tavrel_assertion_failure" for an
// open curve of fewer than 2 points) leave the drawing as it was, and a drag step that makes
// it refuse them, or that leaves a point not finite, is taken back.
class TVDRAWEDIT_API FreeDEInterpolationCurve : public FreeDECurveComponent {
public:
    FreeDEInterpolationCurve(FreeDrawEditManager& manager, int featureId);
    // Take over the other curve's points only.
    FreeDEInterpolationCurve(FreeDEInterpolationCurve&& other) noexcept;
    FreeDEInterpolationCurve& operator=(FreeDEInterpolationCurve&& other) noexcept;

    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override;
    void setProperties(ISerialBinaryByteStream& is) override;
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // The whole curve once an edge is selected; selected points alone are dragged one by one.
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    // Only vertices snap.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    // Vertex 0, null for a placeholder.
    const DEVertex* getStartVertex() const override;
    // Vertex 1 of an open curve; a closed one throws "Tavrel_assertion_failure".
    const DEVertex* getEndVertex() const override;
    // Snapshot point 0 and the last snapshot point (point 0 again for a closed curve); (0, 0)
    // before a snapshot holds points.
    qnvec::DVec2 getOrigStartVertexCoord() const override;
    qnvec::DVec2 getOrigEndVertexCoord() const override;

    // The index of the point behind a vertex.
    int convertVertexIndexToTableIndex(int vertexId) const;

    bool isClosed() const { return closed_ != 0; }
    const qnvec::Vector<qnvec::DVec2>& getPoints() const { return points_; }

private:
    // The number of vertices the points give.
    int vertexCount() const;
    void drawOpen(FreeDERenderObject& o);
    void drawClosed(FreeDERenderObject& o);
    void setVertices(FreeDERenderObject& o) const;

    int closed_ = 0;
    qnvec::Vector<qnvec::DVec2> points_;
    qnvec::Vector<qnvec::DVec2> snapshotPoints_;
    double interiorLock_ = 0;
    int startCondition_ = 0;
    int endCondition_ = 0;
    qnvec::DVec2 startTangent_{0, 0};
    qnvec::DVec2 endTangent_{0, 0};
};
