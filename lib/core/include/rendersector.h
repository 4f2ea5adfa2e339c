// The sector regions of the disk and cylinder picking queries (AnnularSector,
// CylindricalSector) and the segment, triangle and polygon tests against them and against a
// full cylinder.
#pragma once

#include <array>
#include <vector>

#include "dvec.h"
#include "renderentities.h"
#include "tvgeom_export.h"

// The part of a ring about a 2-D centre between an inner radius and an outer radius (which may
// be +infinity) that runs counter-clockwise from a start angle to an end angle (radians from
// the +x axis). A span above 6.283185307178586 is a full circle: every direction belongs to it
// and it has no radial sides. A plain value, built once and then only read.
class TVGEOM_API AnnularSector {
public:
    AnnularSector(const std::array<double, 2>& centre, double outerRadius, double innerRadius, double startAngle,
                  double endAngle);

    // Covers the sector and always its centre, widened by 1e-12 and stored in single precision.
    const qndatacarrier::BoundingBox2D& getBoundingBox() const { return boundingBox_; }
    // The point at the middle angle and the middle radius (radius inner + 1 when the outer
    // radius is infinite).
    qnvec::DVec2 getMidPoint() const;
    // The angular test of a point, with a tolerance of 1e-6 on the sine of its angle to a
    // radial side; the centre passes.
    bool containsDirection(double x, double y) const;
    // Whether the segment p-q meets the sector (angle and radius).
    bool intersectsSegment(const qndatacarrier::Vertex2D& p, const qndatacarrier::Vertex2D& q) const;

    const qnvec::DVec2& getCentre() const { return centre_; }
    double getOuterRadius() const { return outerRadius_; }
    double getInnerRadius() const { return innerRadius_; }
    double getStartAngle() const { return startAngle_; }
    double getEndAngle() const { return endAngle_; }
    double getSpan() const { return span_; }
    bool isFullCircle() const { return fullCircle_; }
    // The ends of the radial sides: at the end or start angle, at the outer or inner radius.
    const qnvec::DVec2& getEndOuter() const { return endOuter_; }
    const qnvec::DVec2& getStartOuter() const { return startOuter_; }
    const qnvec::DVec2& getEndInner() const { return endInner_; }
    const qnvec::DVec2& getStartInner() const { return startInner_; }

private:
    bool arcCounts(const qndatacarrier::Vertex2D& p, const qndatacarrier::Vertex2D& q, double a, double b,
                   double L, double D, double e) const;

    qnvec::DVec2 centre_;
    double outerRadius_;
    double innerRadius_;
    double startAngle_;
    double endAngle_;
    qnvec::DVec2 endOuter_, startOuter_, endInner_, startInner_;
    qndatacarrier::BoundingBox2D boundingBox_;
    double cosStart_, sinStart_, cosEnd_, sinEnd_;
    bool fullCircle_;
    double span_;
};

// An annular sector swept along an axis between a lower and an upper axial bound (either may be
// infinite; the axial coordinate is (p - centre) . axis), its angles measured about the axis by
// the right-hand rule from the reference direction. The axis is normalised; a reference with a
// component along the axis is replaced by its projection onto the plane across the axis,
// normalised. A zero axis, or a reference parallel to it, gives a sector that contains and
// meets nothing (isDegenerate). A plain value, built once and then only read.
class TVGEOM_API CylindricalSector {
public:
    CylindricalSector(const std::array<double, 3>& centre, const std::array<double, 3>& axis,
                      const std::array<double, 3>& reference, double outerRadius, double innerRadius, double upper,
                      double lower, double startAngle, double endAngle);

    // Covers the sector, widened by 1e-12, in single precision; unbounded on every axis when
    // the outer radius or an axial bound is infinite; empty for a degenerate sector.
    const qndatacarrier::BoundingBox3D& getBoundingBox() const { return boundingBox_; }
    // The point at the middle angle, the middle radius and the middle axial coordinate.
    qnvec::DVec3 getMidPoint() const;
    // The eight corners (upper/lower, outer/inner, start/end direction); none for a full
    // circle, an infinite radius or bound, or a degenerate sector.
    std::vector<qnvec::DVec3> getCornerPoints() const;
    // Whether the angle, shifted by whole turns into [start, start + 2 pi), is at most the end
    // angle. An angle that is not finite is not contained.
    bool containsAngle(double angle) const;
    // The angular test of a point as AnnularSector's, in space; the centre passes.
    bool containsDirection(double x, double y, double z) const;
    // Whether p lies within radius R of the line through the centre along axis (a unit vector)
    // and between the axial bounds.
    bool pointInCylinder(const qnvec::DVec3& axis, double R, double upper, double lower, const qnvec::DVec3& p) const;

    const qnvec::DVec3& getCentre() const { return centre_; }
    const qnvec::DVec3& getAxis() const { return axis_; }
    const qnvec::DVec3& getReference() const { return reference_; }
    double getOuterRadius() const { return outerRadius_; }
    double getInnerRadius() const { return innerRadius_; }
    double getUpper() const { return upper_; }
    double getLower() const { return lower_; }
    double getStartAngle() const { return startAngle_; }
    double getEndAngle() const { return endAngle_; }
    double getSpan() const { return span_; }
    bool isFullCircle() const { return fullCircle_; }
    bool isDegenerate() const { return degenerate_; }
    const qnvec::DVec3& getStartDirection() const { return startDirection_; }
    const qnvec::DVec3& getEndDirection() const { return endDirection_; }
    const qnvec::DVec3& getStartNormal() const { return startNormal_; }
    const qnvec::DVec3& getEndNormal() const { return endNormal_; }
    // The sector in the plane across the axis: centre (0, 0) in the basis (reference,
    // axis x reference), with this sector's radii and angles.
    const AnnularSector& getPlaneSector() const { return planeSector_; }

private:
    qnvec::DVec3 centre_;
    qnvec::DVec3 axis_;
    qnvec::DVec3 reference_;
    double outerRadius_;
    double innerRadius_;
    double upper_;
    double lower_;
    double startAngle_;
    double endAngle_;
    qndatacarrier::BoundingBox3D boundingBox_;
    qnvec::DVec3 startDirection_, endDirection_;
    qnvec::DVec3 startNormal_, endNormal_;
    bool fullCircle_;
    double span_;
    bool degenerate_;
    AnnularSector planeSector_;
};

namespace renderpicking {

// v rotated by angle (radians, right-hand rule) about axis, which need not be of unit length.
TVGEOM_API qnvec::DVec3 rotateAboutAxis(const qnvec::DVec3& axis, const qnvec::DVec3& v, double angle);
// The squared distance of c from the segment a-b (a point when a = b).
TVGEOM_API double pointSegmentDistance2(const qnvec::DVec2& c, const qndatacarrier::Vertex2D& a,
                                        const qndatacarrier::Vertex2D& b);
// Crossing-number test of (x, y) against the closed polygon; an empty polygon contains nothing.
TVGEOM_API bool pointInPolygon(const std::vector<qndatacarrier::Vertex2D>& polygon, double x, double y);
// Whether the segment p-q meets the cylinder of radius R about the line through the sector's
// centre along axis (unit), between the axial bounds; u and v span the plane across the axis.
TVGEOM_API bool segmentIntersectsCylinder(const CylindricalSector& sector, const qnvec::DVec3& u,
                                          const qnvec::DVec3& v, const qnvec::DVec3& axis, double R, double upper,
                                          double lower, const qndatacarrier::Vertex3D& p,
                                          const qndatacarrier::Vertex3D& q);
// The same for the triangle P0, P1, P2 (its inside included).
TVGEOM_API bool triangleIntersectsCylinder(const CylindricalSector& sector, const qnvec::DVec3& u,
                                           const qnvec::DVec3& v, const qnvec::DVec3& axis, double R, double upper,
                                           double lower, const qndatacarrier::Vertex3D& P0,
                                           const qndatacarrier::Vertex3D& P1, const qndatacarrier::Vertex3D& P2);
// Whether the segment p-q meets the sector; false for a degenerate sector.
TVGEOM_API bool segmentIntersectsSector(const CylindricalSector& sector, const qndatacarrier::Vertex3D& p,
                                        const qndatacarrier::Vertex3D& q);
// Whether the triangle P0, P1, P2 (its inside included) meets the sector; false for a
// degenerate sector.
TVGEOM_API bool triangleIntersectsSector(const CylindricalSector& sector, const qndatacarrier::Vertex3D& P0,
                                         const qndatacarrier::Vertex3D& P1, const qndatacarrier::Vertex3D& P2);

}  // namespace renderpicking
