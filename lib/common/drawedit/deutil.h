// DEUtil: the plane-geometry rules that the sketch code shares (angle periods, parallelism,
// line crossings, arc intersections) and the text form of dimension values.
#pragma once

#include <string>

#include "dvec.h"
#include "tvdrawedit_export.h"

namespace DESymbolDataUtil {
struct CircleArc;
}

// Angles are radians, counter-clockwise from the positive x axis. An arc (center, radius,
// startAngle, endAngle) holds the points whose angleInPeriod with period start startAngle is
// at most endAngle. Nothing throws; degenerate input follows the arithmetic.
class TVDRAWEDIT_API DEUtil {
public:
    DEUtil() = delete;

    // The angle of (x, y) in [periodStart, periodStart + 2 pi); within 1e-14 of the start it
    // is the start itself.
    static double angleInPeriod(double x, double y, double periodStart);
    // Shifts angle by whole turns while that strictly brings it closer to the interval
    // between a and b, first downward, then upward; an angle more than four turns away first
    // jumps by the whole turns between it and the interval.
    static void moveToCircleInterval(double a, double b, double& angle);
    // Brings endAngle within one turn of startAngle in the given sense; equal angles stay
    // equal.
    static void computeStartEndCirclePars(double& startAngle, double& endAngle, bool counterClockwise);
    // (s + e) / 2 + t (e - s) for the arc's start and end angles.
    static double calculateMidAngleAfterDisplacement(const DESymbolDataUtil::CircleArc& arc, double t);
    // The angle is a multiple of pi / 2 within 1e-11.
    static bool isAxisAligned(double angle);
    // The directions differ by less than one degree, either sense; a zero vector is parallel
    // to everything.
    static bool almostParallel(const qnvec::DVec2& u, const qnvec::DVec2& v);
    // |sin| of the angle between p2 - p1 and p4 - p3 is below tolerance.
    static bool linesAreParallel(const qnvec::DVec2& p1, const qnvec::DVec2& p2, const qnvec::DVec2& p3,
                                 const qnvec::DVec2& p4, double tolerance);
    // The crossing of the unbounded lines p1-p2 and p3-p4; false and (0, 0) when parallel.
    static bool lineIntersect(const qnvec::DVec2& p1, const qnvec::DVec2& p2, const qnvec::DVec2& p3,
                              const qnvec::DVec2& p4, qnvec::DVec2& result);
    // The arc meets the segment from p to p + d (a tangent segment counts).
    static bool circularEdgeIntersectsLineSegment(qnvec::DVec2 center, double radius, double startAngle,
                                                  double endAngle, const qnvec::DVec2& p, const qnvec::DVec2& d);
    // The two arcs meet; the end points are not used. Concentric arcs never meet.
    static bool circularEdgeIntersectsCircularEdge(qnvec::DVec2 center1, double radius1, double startAngle1,
                                                   double endAngle1, const qnvec::DVec2& start1,
                                                   const qnvec::DVec2& end1, qnvec::DVec2 center2, double radius2,
                                                   double startAngle2, double endAngle2,
                                                   const qnvec::DVec2& start2, const qnvec::DVec2& end2);
    // Five significant digits in the default notation ("%.5g"), in the classic locale whatever
    // the global locale is.
    static std::string formatDimensionValue(double value);
};
