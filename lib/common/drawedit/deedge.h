// DEEdge, the draw edge of a render object: its box, render points and shape queries, and the
// intersection, projection and snapping queries built on them.
#pragma once

#include "deentity.h"
#include "dvec.h"
#include "tvdrawedit_export.h"

// A draw edge. Concrete edges give its shape: straight (start to end), circular (the arc
// counter-clockwise from the first to the second of getCircleAngles) or neither (a spline),
// which answers every query below with false and leaves the outputs alone. Output arguments
// are written only when a query returns true. Tolerances are sketch-plane distances; nothing
// throws (a zero-length edge or a point at a circle's centre gives non-number results).
class TVDRAWEDIT_API DEEdge : public DESketchPart {
public:
    static const int nCircleRenderPoints = 100;

    DEEdge(int id, bool auxiliary, bool draggable, bool pickable, bool fixed, bool flag5, bool flag6);

    DEBoundingBox getBoundingBox() const override { return boundingBox_; }
    virtual bool isStraight() const = 0;
    virtual bool isCircular() const = 0;
    virtual void getStartEnd(qnvec::DVec2& start, qnvec::DVec2& end) const = 0;
    // Meaningful for a circular edge only.
    virtual void getCircleData(qnvec::DVec2& center, double& radius) const = 0;
    // The arc runs counter-clockwise from startAngle to endAngle (not below startAngle).
    virtual void getCircleAngles(double& startAngle, double& endAngle) const = 0;
    // Position and unit tangent (pointing from start to end) at t in [0, 1].
    virtual void evalPosDir(double t, qnvec::DVec2& position, qnvec::DVec2& direction) const = 0;
    // Position and the first two derivatives with respect to t.
    virtual void evalEdge2(double t, qnvec::DVec2& position, qnvec::DVec2& firstDerivative,
                           qnvec::DVec2& secondDerivative) const = 0;

    int getDrawEdgeID() const { return getEntityId(); }
    // The box of the render vertices; an edge without render vertices gets an invalid box.
    void computeBoundingBox();
    // Start and end point, as floats.
    void fillRenderEdgePoints(DERenderVerticesCollector& collector) const;
    int getNumberOfRenderEdgePoints() const { return 2; }
    // Segments for a spline with n / 2 control points: 1 below 3, 25 h - 1 up to 50, h + 1199
    // above.
    static int nSplineRenderSegments(int n);

    // Where the line through p along direction crosses the edge: the unbounded line of a
    // straight edge, the whole circle of a circular one (direction of unit length; result's
    // incoming value picks the crossing on its side).
    bool intersectLine(const qnvec::DVec2& p, const qnvec::DVec2& direction, qnvec::DVec2& result) const;
    // Where the circle crosses the edge's line or whole circle; result's incoming value picks
    // the crossing on its side of the chord's midpoint.
    bool intersectCircle(const qnvec::DVec2& center, double radius, qnvec::DVec2& result) const;
    bool intersectsBox(double minX, double maxX, double minY, double maxY) const;
    // The nearest point of the unbounded line or the whole circle; others leave it.
    void projectPoint(qnvec::DVec2& point) const;
    // The point lies within tolerance of the edge: the tangent there and the squared distance.
    bool snapPoint(const qnvec::DVec2& point, double tolerance, qnvec::DVec2& direction,
                   double& squaredDistance) const;
    // The line a-b is parallel to a straight edge within tolerance (a sine): the edge's unit
    // direction along b - a and the squared distance from a to the edge.
    bool snapParallelLineSegment(const qnvec::DVec2& a, const qnvec::DVec2& b, double tolerance,
                                 qnvec::DVec2& direction, double& squaredDistance) const;
    // The line from a towards b is nearly tangent to a circular edge: the touching point.
    bool snapTangentLineSegment(const qnvec::DVec2& a, const qnvec::DVec2& b, double tolerance,
                                qnvec::DVec2& tangentPoint) const;
    // The circle about center is nearly tangent to the edge: radius becomes the exact one and
    // point the place where the two touch.
    bool snapTangentCircle(const qnvec::DVec2& center, double& radius, qnvec::DVec2& point, double tolerance) const;
    // The horizontal segment x1-x2 at height y nearly touches the top or bottom of a circular
    // edge: y and xOut become the touching point.
    bool snapTangentHorizontalSegment(double x1, double x2, double& y, double& xOut, double tolerance) const;
    // The same for a vertical segment and the right or left side.
    bool snapTangentVerticalSegment(double y1, double y2, double& x, double& yOut, double tolerance) const;

private:
    DEBoundingBox boundingBox_;
};
