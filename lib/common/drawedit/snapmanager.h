// SnapManager, which pulls a pointer position onto sketch geometry, the grid and client points
// and reports what it snapped to, with its result records and the client's snapper interfaces.
#pragma once

#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DEEdge;
class DERenderObject;
class DEVertex;
class DrawEditManager;

// What the position stands for; snapPos picks its procedure by it. Other values snap nothing.
enum SnapMode : int {
    SnapModeFreePoint = 0,
    SnapModeLineSegment = 1,
    SnapModeLineSegmentPlain = 2,
    SnapModeCornerRectangle = 3,
    SnapModeCenterRectangle = 4,
    SnapModeCornerSquare = 5,
    SnapModeCenterSquare = 6,
    SnapModeAlignedPoint = 7,
    SnapModeCenterCircle = 8,
    SnapModeDraggedEdge = 9
};

// What a result refers to.
enum SnapSource : int {
    SnapSourceStartPoint = 0,
    SnapSourcePreviousDirection = 1,
    SnapSourceVertex = 2,
    SnapSourceVertexX = 3,
    SnapSourceVertexY = 4,
    SnapSourceClientPoint = 5,
    SnapSourceEdge = 6,
    SnapSourceVerticalAxis = 7,
    SnapSourceHorizontalAxis = 8,
    SnapSourceGridX = 9,
    SnapSourceGridY = 10
};

// The relation a snap establishes.
enum SnapConstraint : int {
    // The snapped point lies on the source.
    SnapOnSource = 0,
    // The source vertex lies on the curve being drawn or dragged.
    SnapSourceOnCurve = 1,
    // The curve touches the source or continues its direction without a kink.
    SnapTangent = 2,
    SnapPerpendicular = 3,
    SnapParallel = 4,
    // A side of the square passes through the source vertex or grid line.
    SnapSideThrough = 5,
    // A side of the rectangle or square touches the source edge.
    SnapSideTangent = 6
};

// One relation found by snapPos. Fields a constructor does not take are -1 (ints), null
// (pointers) and (0, 0) (position).
struct TVDRAWEDIT_API SnapResult {
    SnapConstraint constraint = SnapOnSource;
    // The side of a rectangle or square (0, 1 parallel to y, 0 through the dragged corner; 2, 3
    // parallel to x, 2 through the dragged corner) or the circle quadrant; -1 when not used.
    int shapeIndex = -1;
    SnapSource source = SnapSourceGridX;
    // From the DirectionData that produced the result.
    int refId = -1;
    int refIndex = -1;
    // Not owned; they point into the manager's objects.
    const DEVertex* vertex = nullptr;
    const DEEdge* edge = nullptr;
    // The point of contact; for constraint 0 the final snapped position.
    qnvec::DVec2 position;

    SnapResult() = default;
    SnapResult(SnapConstraint c, int shape, SnapSource s);
    SnapResult(SnapConstraint c, int shape, SnapSource s, const DEEdge* e);
    SnapResult(SnapConstraint c, int shape, SnapSource s, const DEVertex* v);
    SnapResult(SnapConstraint c, SnapSource s);
    SnapResult(SnapConstraint c, SnapSource s, int ref, int index, const DEVertex* v, const DEEdge* e);
    SnapResult(SnapConstraint c, SnapSource s, const DEEdge* e);
    SnapResult(SnapConstraint c, SnapSource s, const DEVertex* v);
};

// One direction in which the previous drawing step may be continued.
struct TVDRAWEDIT_API DirectionData {
    // Unit length.
    qnvec::DVec2 direction;
    // 1 the direction of the previously drawn segment, 6 the continuation of an edge that ends
    // at the previous vertex.
    int source = 0;
    // -1 for edges.
    int refId = -1;
    int refIndex = -1;
    // The continued edge for source 6, else null.
    const DEEdge* edge = nullptr;
};

// The client's points: snap moves position onto one of them within tolerance and says so.
class TVDRAWEDIT_API IPointSnapper {
public:
    IPointSnapper() = default;
    IPointSnapper(const IPointSnapper&) {}
    IPointSnapper& operator=(const IPointSnapper&) { return *this; }
    virtual bool snap(qnvec::DVec2& position, double tolerance) const = 0;
    virtual ~IPointSnapper();
};

// The client's grid: snapX and snapY move a coordinate onto a grid line within tolerance and
// say so.
class TVDRAWEDIT_API IGridSnapper {
public:
    IGridSnapper() = default;
    IGridSnapper(const IGridSnapper&) {}
    IGridSnapper& operator=(const IGridSnapper&) { return *this; }
    virtual bool snapX(double& x, double tolerance) const = 0;
    virtual bool snapY(double& y, double tolerance) const = 0;
    virtual ~IGridSnapper();
};

// Snaps positions for the display client, which owns it: the client sets mode, flags, distance
// and the previous point or dragged part before each drawing or drag step, then calls snapPos.
// The manager and the snappers are not owned and must outlive it. The dragged pointers and the
// results point into the manager's objects: the client resets them (reset, or new dragged parts)
// before a record replaces those objects. Positions and distances are sketch-plane values.
// A new manager has geometry and grid snapping off and a snap distance of 0. The snapped
// position is always finite: a step whose value would not be is not taken. Copyable; not
// thread-safe.
class TVDRAWEDIT_API SnapManager {
public:
    SnapManager(const DrawEditManager& manager, const IGridSnapper& gridSnapper, const IPointSnapper& pointSnapper);

    void setSnapMode(SnapMode mode) { snapMode_ = mode; }
    void setSnapToGeom(bool on) { snapToGeom_ = on; }
    void setSnapToGrid(bool on) { snapToGrid_ = on; }
    void setSnapDistance(double d) {
        snapDistance_ = d;
        snapDistance2_ = d * d;
    }
    void setStartPoint(const qnvec::DVec2& p) {
        startPoint_ = p;
        hasStartPoint_ = true;
    }
    // Snapping to the start point needs both this and setStartPoint.
    void enableStartPoint() { startPointEnabled_ = true; }
    // Also forgets the previous directions.
    void setPreviousPoint(const qnvec::DVec2& p);
    // The vertex's position, and one direction per edge ending there that continues the edge.
    void setPreviousVertex(const DEVertex& vertex);
    // A refIndex below 0 throws "Tavrel_assertion_failure" and changes nothing.
    void setPreviousNewVertex(const qnvec::DVec2& p, const qnvec::DVec2& direction, int refId, int refIndex);
    // An object that does not exist, or an index outside its vertex (edge) list, throws
    // "Tavrel_assertion_failure" and changes nothing.
    void setDraggedVertex(int objectId, int vertexIndex);
    void setDraggedEdge(int objectId, int edgeIndex);
    // Mode 0, both start-point flags off, nothing dragged; distance, flags and the previous
    // point stay.
    void reset();

    // Snaps pos by the current mode; true when at least one result was recorded.
    bool snapPos(const qnvec::DVec2& pos);
    // pos itself when nothing snapped.
    const qnvec::DVec2& getSnappedPos() const { return snappedPos_; }
    const qnvec::Vector<SnapResult>& getSnapResult() const { return results_; }
    const DrawEditManager& getDrawEditManager() const { return *manager_; }

private:
    void record(const SnapResult& r) { results_.push_back(r); }
    void dropSecond();
    bool vertexCandidate(const DEVertex& v) const;
    bool draggedObjectPart(const DERenderObject& object) const;
    void snapPointInternal(const qnvec::DVec2& pos);
    void solvePoint();
    void solveLine(const qnvec::DVec2& p, const qnvec::DVec2& u);
    void solveCircle(const qnvec::DVec2& c, double r);
    // Takes the value solved for the coordinate (axis 0 x, 1 y) when it is finite and within the
    // snap distance; otherwise the second result goes.
    void takeOrDrop(int axis, double value);
    // Takes the crossing of the first result's edge with the second's line or circle when one
    // was found, is finite and lies within the snap distance; otherwise the second result goes
    // and the position is projected onto the edge.
    void takeEdgeCrossingOrProject(const DEEdge& edge, bool found, const qnvec::DVec2& hit);
    void snapPoint(const qnvec::DVec2& pos);
    void snapLineSegment(const qnvec::DVec2& pos);
    void snapRectangle(const qnvec::DVec2& pos, bool fromCenter);
    void snapSquare(const qnvec::DVec2& pos, bool fromCenter);
    void snapCenterCircle(const qnvec::DVec2& pos);
    void snapDraggedEdge();

    const DrawEditManager* manager_;
    const IGridSnapper* gridSnapper_;
    const IPointSnapper* pointSnapper_;
    bool snapToGeom_ = false;
    bool snapToGrid_ = false;
    double snapDistance_ = 0;
    double snapDistance2_ = 0;
    double axisTolerance_ = 0.08;
    double crossTolerance_ = 0.01;
    SnapMode snapMode_ = SnapModeFreePoint;
    qnvec::DVec2 startPoint_;
    bool hasStartPoint_ = false;
    bool startPointEnabled_ = false;
    qnvec::DVec2 previousPoint_;
    qnvec::Vector<DirectionData> previousDirections_;
    const DERenderObject* draggedObject_ = nullptr;
    const DEVertex* draggedVertex_ = nullptr;
    const DEEdge* draggedEdge_ = nullptr;
    qnvec::DVec2 snappedPos_;
    int constraintCount_ = 0;
    qnvec::DVec2 snapDirection_;
    qnvec::Vector<SnapResult> results_;
};
