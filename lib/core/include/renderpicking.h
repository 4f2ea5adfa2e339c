// The picking, measuring and intersection primitives applied to one render entity at a time:
// containment and contact of curves, faces and sheets with intervals, boxes, disks, balls and
// sectors; segment-box and triangle-box overlap, boundary edges and point-in-face; lengths and
// areas; the closest point, line hits and plane sections of render sheets and curves.
//
// All of them are pure functions of their arguments: they read the render data, keep no state
// and may run in parallel on the same render data; none throws. Coordinates are single
// precision and widened to double before any arithmetic (the measures state their own
// precision). The "Inside" tests ask whether the whole entity lies in the region, the
// "Touches" tests whether some part of it meets the region; an entity whose valid flag is
// clear is neither, and every test first compares the entity's box with the region's box. A
// triangle with a vertex index outside its entity's vertices is skipped.
#pragma once

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "postdataobject.h"
#include "renderentities.h"
#include "rendersector.h"
#include "tvgeom_export.h"

namespace renderpicking {

// Regions: an interval (low, high); a 2-D box (xmin, xmax, ymin, ymax); a 3-D box (xmin, xmax,
// ymin, ymax, zmin, zmax); a disk or ball by its centre and radius.
using Interval = std::array<double, 2>;
using Box2 = std::array<double, 4>;
using Box3 = std::array<double, 6>;
using Point2 = std::array<double, 2>;
using Point3 = std::array<double, 3>;

TVGEOM_API bool curve1DTouchesInterval(const qndatacarrier::Curve1D& curve, const Interval& interval);

TVGEOM_API bool curve2DInsideBox(const qndatacarrier::Curve2D& curve, const Box2& box);
TVGEOM_API bool curve2DTouchesBox(const qndatacarrier::Curve2D& curve, const Box2& box);
// Inside: every vertex within distance r (inclusive); touches: some segment closer than r
// (a segment at exactly r does not touch).
TVGEOM_API bool curve2DInsideBall(const qndatacarrier::Curve2D& curve, const Point2& centre, double r);
TVGEOM_API bool curve2DTouchesBall(const qndatacarrier::Curve2D& curve, const Point2& centre, double r);
TVGEOM_API bool curve2DInsideSector(const qndatacarrier::Curve2D& curve, const AnnularSector& sector);
TVGEOM_API bool curve2DTouchesSector(const qndatacarrier::Curve2D& curve, const AnnularSector& sector);

// A face is inside when all its vertices are; it touches when a boundary edge does or when
// the face contains the region's reference point (box centre, disk centre, sector mid point).
// A boundary edge at exactly r touches the disk.
TVGEOM_API bool face2DInsideBox(const qndatacarrier::Face2D& face, const Box2& box);
TVGEOM_API bool face2DTouchesBox(const qndatacarrier::Face2D& face, const Box2& box);
TVGEOM_API bool face2DInsideBall(const qndatacarrier::Face2D& face, const Point2& centre, double r);
TVGEOM_API bool face2DTouchesBall(const qndatacarrier::Face2D& face, const Point2& centre, double r);
TVGEOM_API bool face2DInsideSector(const qndatacarrier::Face2D& face, const AnnularSector& sector);
TVGEOM_API bool face2DTouchesSector(const qndatacarrier::Face2D& face, const AnnularSector& sector);

TVGEOM_API bool curve3DInsideBox(const qndatacarrier::Curve3D& curve, const Box3& box);
TVGEOM_API bool curve3DTouchesBox(const qndatacarrier::Curve3D& curve, const Box3& box);
TVGEOM_API bool curve3DInsideBall(const qndatacarrier::Curve3D& curve, const Point3& centre, double r);
TVGEOM_API bool curve3DTouchesBall(const qndatacarrier::Curve3D& curve, const Point3& centre, double r);
TVGEOM_API bool curve3DInsideCylinder(const qndatacarrier::Curve3D& curve, const CylindricalSector& sector);
TVGEOM_API bool curve3DTouchesCylinder(const qndatacarrier::Curve3D& curve, const CylindricalSector& sector);

// A sheet at exactly r touches the ball.
TVGEOM_API bool sheet3DInsideBox(const qndatacarrier::Sheet3D& sheet, const Box3& box);
TVGEOM_API bool sheet3DTouchesBox(const qndatacarrier::Sheet3D& sheet, const Box3& box);
TVGEOM_API bool sheet3DInsideBall(const qndatacarrier::Sheet3D& sheet, const Point3& centre, double r);
TVGEOM_API bool sheet3DTouchesBall(const qndatacarrier::Sheet3D& sheet, const Point3& centre, double r);
TVGEOM_API bool sheet3DInsideCylinder(const qndatacarrier::Sheet3D& sheet, const CylindricalSector& sector);
TVGEOM_API bool sheet3DTouchesCylinder(const qndatacarrier::Sheet3D& sheet, const CylindricalSector& sector);

// Measures, 0 for an entity whose valid flag is clear (a sheet: whose complete flag is clear).
// The 1-D length is the box's extent in single precision; curve lengths are summed in double
// from segment lengths computed in single precision; areas take coordinate differences in
// single precision and the rest in double. A face's area is signed: negative for clockwise
// triangles.
TVGEOM_API double curve1DLength(const qndatacarrier::Curve1D& curve);
TVGEOM_API double curve2DLength(const qndatacarrier::Curve2D& curve);
TVGEOM_API double curve3DLength(const qndatacarrier::Curve3D& curve);
TVGEOM_API double face2DArea(const qndatacarrier::Face2D& face);
TVGEOM_API double sheet3DArea(const qndatacarrier::Sheet3D& sheet);

// Separating-axis tests; touching counts as overlap.
TVGEOM_API bool segmentBoxOverlap2D(const Box2& box, const qndatacarrier::Vertex2D& p,
                                    const qndatacarrier::Vertex2D& q);
TVGEOM_API bool segmentBoxOverlap3D(const Box3& box, const qndatacarrier::Vertex3D& p,
                                    const qndatacarrier::Vertex3D& q);
TVGEOM_API bool triangleBoxOverlap(const Box3& box, const qndatacarrier::Vertex3D& P0,
                                   const qndatacarrier::Vertex3D& P1, const qndatacarrier::Vertex3D& P2);

// Fills edges with the (smaller, larger) vertex-index pairs used by an odd number of the
// face's triangles; what edges held before is kept.
TVGEOM_API void getBoundaryEdges(const qndatacarrier::Face2D& face, std::set<std::pair<int, int>>& edges);
// Whether (x, y) lies in a counter-clockwise triangle of the face (with a relative tolerance
// of 1e-8); clockwise triangles contain nothing. The valid flag is not consulted.
TVGEOM_API bool pointInFace(const qndatacarrier::Face2D& face, double x, double y);

// Improves closest and best (a squared distance, in and out) with the sheet's point nearest to
// X when it is strictly closer than best; returns whether it did at least once. Stops at the
// first improvement whose squared distance is at most threshold (-1 never stops). False for a
// sheet whose valid flag is clear.
TVGEOM_API bool findClosestPointOnSheet(const qndatacarrier::Sheet3D& sheet, const Point3& X, Point3& closest,
                                        double& best, double threshold);
// Appends the hits of the infinite line P + t (Q - P) with the sheet's triangles (tolerance
// 1e-5 in barycentric terms): (t, number of hits before) to hits and the hit's interpolated
// unit normal (three components) to normals. A triangle parallel to the line gives no hit;
// hits are not sorted. Nothing for a sheet whose valid flag is clear.
TVGEOM_API void findLineIntersectionsOnSheet(const qndatacarrier::Sheet3D& sheet, const Point3& P, const Point3& Q,
                                             std::vector<std::pair<double, int>>& hits,
                                             std::vector<double>& normals);
// Appends one group to post: the line elements where the plane (point, normal; the normal of
// any non-zero length) cuts the sheet's triangles, vertices within 1e-7 times the entity's
// extent counting as on the plane. Triangles with an edge or a face in the plane add nothing.
// The group is added, possibly empty, whatever the valid flag.
TVGEOM_API void findPlaneIntersectionsOfSheet(const qndatacarrier::Sheet3D& sheet, const Point3& point,
                                              const Point3& normal, qndatacarrier::PostDataObject& post);
// The same for a curve: only segments lying in the plane give elements.
TVGEOM_API void findPlaneIntersectionsOfCurve(const qndatacarrier::Curve3D& curve, const Point3& point,
                                              const Point3& normal, qndatacarrier::PostDataObject& post);

}  // namespace renderpicking
