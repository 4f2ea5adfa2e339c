// The per-entity picking, measuring and intersection primitives over render data.
#include "renderpicking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using qndatacarrier::BoundingBox1D;
using qndatacarrier::BoundingBox2D;
using qndatacarrier::BoundingBox3D;
using qndatacarrier::Curve1D;
using qndatacarrier::Curve2D;
using qndatacarrier::Curve3D;
using qndatacarrier::Face2D;
using qndatacarrier::Sheet3D;
using qndatacarrier::Vertex2D;
using qndatacarrier::Vertex3D;
using qnvec::DVec2;
using qnvec::DVec3;

namespace renderpicking {

namespace {

// The corners of triangle t, false when one lies outside the entity's vertices.
template <class T>
bool triangleCorners(const T& e, int t, int& i0, int& i1, int& i2) {
    // The offset is computed in size_t, so 3 * t cannot overflow an int on a large mesh. Casting
    // the corners to unsigned turns a negative index into a huge one, so one comparison each
    // covers both ends of the range. The corners are written even when the result is false.
    const int* c = e.getTriangleArray() + 3 * static_cast<std::size_t>(t);
    const unsigned n = static_cast<unsigned>(e.getNumberOfVertices());
    i0 = c[0];
    i1 = c[1];
    i2 = c[2];
    return static_cast<unsigned>(i0) < n && static_cast<unsigned>(i1) < n && static_cast<unsigned>(i2) < n;
}

// Drops the normal, so that sheet vertices can go to the predicates that take plain positions.
Vertex3D position(const qndatacarrier::VertexN3D& v) { return {v.x, v.y, v.z}; }
template <class V>
DVec3 toDVec3(const V& v) {
    return {v.x, v.y, v.z};
}

// Box2 and Box3 store a minimum and maximum per axis in turn: {0, 2, 1, 5} spans x from 0 to 2 and
// y from 1 to 5.
BoundingBox2D boxOf(const Box2& b) { return BoundingBox2D(b[0], b[1], b[2], b[3]); }
BoundingBox3D boxOf(const Box3& b) { return BoundingBox3D(b[0], b[1], b[2], b[3], b[4], b[5]); }
BoundingBox2D boxAround(const DVec2& c, double r) { return BoundingBox2D(c.x - r, c.x + r, c.y - r, c.y + r); }
BoundingBox3D boxAround(const DVec3& c, double r) {
    return BoundingBox3D(c.x - r, c.x + r, c.y - r, c.y + r, c.z - r, c.z + r);
}

bool inBox(const Box2& b, const Vertex2D& v) {
    const double x = v.x, y = v.y;
    return b[0] <= x && x <= b[1] && b[2] <= y && y <= b[3];
}
template <class V>
bool inBox(const Box3& b, const V& v) {
    const double x = v.x, y = v.y, z = v.z;
    return b[0] <= x && x <= b[1] && b[2] <= y && y <= b[3] && b[4] <= z && z <= b[5];
}

double dist2(const DVec2& c, const Vertex2D& v) { return (DVec2(v.x, v.y) - c).norm2(); }
template <class V>
double dist2(const DVec3& c, const V& v) {
    return (toDVec3(v) - c).norm2();
}

// pointSegmentDistance2 in space.
double pointSegmentDistance2(const DVec3& c, const Vertex3D& a, const Vertex3D& b) {
    const DVec3 A = toDVec3(a);
    const DVec3 d = toDVec3(b) - A;
    const double dd = d.norm2();
    double t = 0.0;
    // A segment of zero length keeps t = 0 and gives the distance to a, which avoids dividing by
    // zero. Otherwise t is clamped to the segment: for c = (5, 1, 0), a at the origin and b = (2,
    // 0, 0), t = 2.5 becomes 1 and the squared distance is 10.
    if (dd > 0) {
        t = ((c - A) * d) / dd;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    return (c - A - d * t).norm2();
}

// Every vertex of the entity passes pred.
template <class E, class Pred>
bool allVertices(const E& e, Pred pred) {
    // For a convex region such as a box, a ball or a full cylinder, testing vertices is enough:
    // the segments and triangles between them cannot leave it. A hole breaks that, so the sector
    // tests check it separately. An entity without vertices passes.
    const int n = e.getNumberOfVertices();
    for (int i = 0; i < n; ++i)
        if (!pred(e.getVertex(i))) return false;
    return true;
}

// Some segment (i, i + 1) of the curve passes pred.
template <class C, class Pred>
bool someSegment(const C& c, Pred pred) {
    // The curve is an open polyline: n vertices give n - 1 segments, with no closing one from last
    // to first. A single vertex gives no segment, hence false.
    const int n = c.getNumberOfVertices();
    for (int i = 0; i + 1 < n; ++i)
        if (pred(c.getVertex(i), c.getVertex(i + 1))) return true;
    return false;
}

// Some boundary edge of the face passes pred, in ascending pair order.
template <class Pred>
bool someBoundaryEdge(const Face2D& face, Pred pred) {
    std::set<std::pair<int, int>> edges;
    getBoundaryEdges(face, edges);
    // getBoundaryEdges has already dropped pairs with indices outside the face, so both vertices
    // can be fetched without another check.
    for (const auto& [a, b] : edges)
        if (pred(face.getVertex(a), face.getVertex(b))) return true;
    return false;
}

// Some triangle of the sheet passes pred (positions only).
template <class Pred>
bool someTriangle(const Sheet3D& sheet, Pred pred) {
    const int n = sheet.getNumberOfTriangles();
    for (int t = 0; t < n; ++t) {
        int i0, i1, i2;
        // A triangle with a bad corner index is passed over, and the rest of the sheet is still
        // tested.
        if (!triangleCorners(sheet, t, i0, i1, i2)) continue;
        if (pred(position(sheet.getVertex(i0)), position(sheet.getVertex(i1)), position(sheet.getVertex(i2))))
            return true;
    }
    return false;
}

// The half extent E of the box [c - E, c + E] that holds the cylinder of radius R over the
// sector's axial bounds.
double cylinderReach(const CylindricalSector& s, double R) {
    // The farthest points of the cylinder from its centre lie on a rim, at radius R and at the
    // larger axial bound. With R = 3, upper 4 and lower -2 the reach is 5. The cube of that half
    // extent holds the cylinder whichever way the axis points.
    return std::sqrt(R * R + std::max(s.getUpper() * s.getUpper(), s.getLower() * s.getLower()));
}

// The frame of the cylinder-containment tests: validity, the sector's box, the outer
// cylinder's box and every vertex in the outer cylinder.
template <class E>
bool insideOuterCylinder(const E& e, const CylindricalSector& s) {
    // The box tests come first because they reject a distant entity without a walk over its
    // vertices. The inner radius and the sector's directions are not looked at here; callers test
    // those afterwards.
    if (!e.isValid() || !e.getBoundingBox().intersects(s.getBoundingBox())) return false;
    if (!e.getBoundingBox().intersects(boxAround(s.getCentre(), cylinderReach(s, s.getOuterRadius())))) return false;
    return allVertices(e, [&](const auto& v) {
        return s.pointInCylinder(s.getAxis(), s.getOuterRadius(), s.getUpper(), s.getLower(), toDVec3(v));
    });
}

template <class E>
bool allDirections(const E& e, const CylindricalSector& s) {
    return allVertices(e, [&](const auto& v) { return s.containsDirection(v.x, v.y, v.z); });
}

// The frame of the annular containment tests: validity, both boxes and every vertex within
// the outer radius.
template <class E>
bool insideOuterDisk(const E& e, const AnnularSector& s) {
    if (!e.isValid() || !e.getBoundingBox().intersects(s.getBoundingBox())) return false;
    if (!e.getBoundingBox().intersects(boxAround(s.getCentre(), s.getOuterRadius()))) return false;
    // Squared distances are compared to spare a root per vertex. A vertex exactly on the outer
    // circle counts as inside.
    const double R2 = s.getOuterRadius() * s.getOuterRadius();
    return allVertices(e, [&](const Vertex2D& v) { return dist2(s.getCentre(), v) <= R2; });
}

template <class E>
bool allDirections(const E& e, const AnnularSector& s) {
    return allVertices(e, [&](const Vertex2D& v) { return s.containsDirection(v.x, v.y); });
}

}  // namespace

bool curve1DTouchesInterval(const Curve1D& curve, const Interval& interval) {
    if (!curve.isValid() || !curve.getBoundingBox().intersects(BoundingBox1D(interval[0], interval[1]))) return false;
    const double lo = interval[0], hi = interval[1];
    return someSegment(curve, [&](const qndatacarrier::Vertex1D& a, const qndatacarrier::Vertex1D& b) {
        const double x = a.x, y = b.x;
        // Closed ranges are compared, so a shared end point counts. A segment may run downwards,
        // hence min and max: from 5 to 1 it covers [1, 5] and touches the interval [2, 3].
        return hi >= std::min(x, y) && lo <= std::max(x, y);
    });
}

bool curve2DInsideBox(const Curve2D& curve, const Box2& box) {
    if (!curve.isValid() || !curve.getBoundingBox().intersects(boxOf(box))) return false;
    return allVertices(curve, [&](const Vertex2D& v) { return inBox(box, v); });
}

bool curve2DTouchesBox(const Curve2D& curve, const Box2& box) {
    if (!curve.isValid() || !curve.getBoundingBox().intersects(boxOf(box))) return false;
    return someSegment(curve, [&](const Vertex2D& p, const Vertex2D& q) { return segmentBoxOverlap2D(box, p, q); });
}

bool curve2DInsideBall(const Curve2D& curve, const Point2& centre, double r) {
    const DVec2 c(centre[0], centre[1]);
    if (!curve.isValid() || !curve.getBoundingBox().intersects(boxAround(c, r))) return false;
    // Vertices are enough because a disk is convex, and a vertex exactly at distance r is still
    // inside.
    return allVertices(curve, [&](const Vertex2D& v) { return dist2(c, v) <= r * r; });
}

bool curve2DTouchesBall(const Curve2D& curve, const Point2& centre, double r) {
    const DVec2 c(centre[0], centre[1]);
    if (!curve.isValid() || !curve.getBoundingBox().intersects(boxAround(c, r))) return false;
    // The comparison is strict: a curve that only grazes the circle at distance r does not touch
    // it. face2DTouchesBall uses <= and does count that contact.
    return someSegment(curve,
                       [&](const Vertex2D& p, const Vertex2D& q) { return pointSegmentDistance2(c, p, q) < r * r; });
}

bool curve2DInsideSector(const Curve2D& curve, const AnnularSector& sector) {
    if (!insideOuterDisk(curve, sector)) return false;
    const double rho = sector.getInnerRadius();
    // The hole needs the segments, not just the vertices. With rho = 1, a segment from (-2, 0) to
    // (2, 0) has both ends outside the hole yet passes through its centre. The box test skips this
    // walk when the curve is nowhere near the hole, and rho = 0 means there is no hole.
    if (rho > 0 && curve.getBoundingBox().intersects(boxAround(sector.getCentre(), rho))) {
        const bool inHole = someSegment(curve, [&](const Vertex2D& p, const Vertex2D& q) {
            return rho * rho > pointSegmentDistance2(sector.getCentre(), p, q);
        });
        if (inHole) return false;
    }
    return allDirections(curve, sector);
}

bool curve2DTouchesSector(const Curve2D& curve, const AnnularSector& sector) {
    if (!curve.isValid() || !curve.getBoundingBox().intersects(sector.getBoundingBox())) return false;
    return someSegment(curve, [&](const Vertex2D& p, const Vertex2D& q) { return sector.intersectsSegment(p, q); });
}

bool face2DInsideBox(const Face2D& face, const Box2& box) {
    if (!face.isValid() || !face.getBoundingBox().intersects(boxOf(box))) return false;
    return allVertices(face, [&](const Vertex2D& v) { return inBox(box, v); });
}

bool face2DTouchesBox(const Face2D& face, const Box2& box) {
    if (!face.isValid() || !face.getBoundingBox().intersects(boxOf(box))) return false;
    if (someBoundaryEdge(face, [&](const Vertex2D& p, const Vertex2D& q) { return segmentBoxOverlap2D(box, p, q); }))
        return true;
    // With no boundary edge meeting the box, the box lies either wholly within the face or wholly
    // off it, so one point of it decides. A face lying inside the box was already caught by its
    // boundary edges.
    return pointInFace(face, 0.5 * (box[0] + box[1]), 0.5 * (box[2] + box[3]));
}

bool face2DInsideBall(const Face2D& face, const Point2& centre, double r) {
    const DVec2 c(centre[0], centre[1]);
    if (!face.isValid() || !face.getBoundingBox().intersects(boxAround(c, r))) return false;
    return allVertices(face, [&](const Vertex2D& v) { return dist2(c, v) <= r * r; });
}

bool face2DTouchesBall(const Face2D& face, const Point2& centre, double r) {
    const DVec2 c(centre[0], centre[1]);
    if (!face.isValid() || !face.getBoundingBox().intersects(boxAround(c, r))) return false;
    if (someBoundaryEdge(face,
                         [&](const Vertex2D& p, const Vertex2D& q) { return pointSegmentDistance2(c, p, q) <= r * r; }))
        return true;
    // Reached only when the boundary stays farther than r from the centre. The disk is then
    // entirely in the face or entirely outside it, and its centre tells which.
    return pointInFace(face, c.x, c.y);
}

bool face2DInsideSector(const Face2D& face, const AnnularSector& sector) {
    if (!insideOuterDisk(face, sector)) return false;
    const double rho = sector.getInnerRadius();
    // The hole is tested as a full disk against the face, which also finds a hole lying in the
    // interior of a triangle, away from any boundary edge. Contact with the inner circle counts as
    // touching, so such a face is rejected.
    if (rho > 0 && face2DTouchesBall(face, {sector.getCentre().x, sector.getCentre().y}, rho)) return false;
    return allDirections(face, sector);
}

bool face2DTouchesSector(const Face2D& face, const AnnularSector& sector) {
    if (!face.isValid() || !face.getBoundingBox().intersects(sector.getBoundingBox())) return false;
    if (someBoundaryEdge(face, [&](const Vertex2D& p, const Vertex2D& q) { return sector.intersectsSegment(p, q); }))
        return true;
    // Same reasoning as for the box: once no boundary edge meets the sector, a single point of the
    // sector stands for all of it.
    const DVec2 mid = sector.getMidPoint();
    return pointInFace(face, mid.x, mid.y);
}

bool curve3DInsideBox(const Curve3D& curve, const Box3& box) {
    if (!curve.isValid() || !curve.getBoundingBox().intersects(boxOf(box))) return false;
    return allVertices(curve, [&](const Vertex3D& v) { return inBox(box, v); });
}

bool curve3DTouchesBox(const Curve3D& curve, const Box3& box) {
    if (!curve.isValid() || !curve.getBoundingBox().intersects(boxOf(box))) return false;
    return someSegment(curve, [&](const Vertex3D& p, const Vertex3D& q) { return segmentBoxOverlap3D(box, p, q); });
}

bool curve3DInsideBall(const Curve3D& curve, const Point3& centre, double r) {
    const DVec3 c(centre[0], centre[1], centre[2]);
    if (!curve.isValid() || !curve.getBoundingBox().intersects(boxAround(c, r))) return false;
    return allVertices(curve, [&](const Vertex3D& v) { return dist2(c, v) <= r * r; });
}

bool curve3DTouchesBall(const Curve3D& curve, const Point3& centre, double r) {
    const DVec3 c(centre[0], centre[1], centre[2]);
    if (!curve.isValid() || !curve.getBoundingBox().intersects(boxAround(c, r))) return false;
    return someSegment(curve,
                       [&](const Vertex3D& p, const Vertex3D& q) { return pointSegmentDistance2(c, p, q) < r * r; });
}

bool curve3DInsideCylinder(const Curve3D& curve, const CylindricalSector& sector) {
    if (!insideOuterCylinder(curve, sector)) return false;
    const double rho = sector.getInnerRadius();
    if (rho > 0 && curve.getBoundingBox().intersects(boxAround(sector.getCentre(), cylinderReach(sector, rho)))) {
        const DVec3& n = sector.getAxis();
        // Builds a direction across the axis by swapping two components and negating one, which
        // makes the dot product with n zero. Choosing by the larger of |n.x| and |n.z| keeps u
        // from being zero for a nonzero axis, so it can be normalised. For n = (0, 0, 1), u is (0,
        // 1, 0) and v is (-1, 0, 0).
        DVec3 u = std::fabs(n.x) > std::fabs(n.z) ? DVec3(n.y, -n.x, 0) : DVec3(0, n.z, -n.y);
        u *= 1.0 / u.norm();
        const DVec3 v = qnvec::cross(n, u);
        const bool inHole = someSegment(curve, [&](const Vertex3D& p, const Vertex3D& q) {
            return segmentIntersectsCylinder(sector, u, v, n, rho, sector.getUpper(), sector.getLower(), p, q);
        });
        if (inHole) return false;
    }
    return allDirections(curve, sector);
}

bool curve3DTouchesCylinder(const Curve3D& curve, const CylindricalSector& sector) {
    if (!curve.isValid() || !curve.getBoundingBox().intersects(sector.getBoundingBox())) return false;
    return someSegment(curve,
                       [&](const Vertex3D& p, const Vertex3D& q) { return segmentIntersectsSector(sector, p, q); });
}

bool sheet3DInsideBox(const Sheet3D& sheet, const Box3& box) {
    if (!sheet.isValid() || !sheet.getBoundingBox().intersects(boxOf(box))) return false;
    return allVertices(sheet, [&](const qndatacarrier::VertexN3D& v) { return inBox(box, v); });
}

bool sheet3DTouchesBox(const Sheet3D& sheet, const Box3& box) {
    if (!sheet.isValid() || !sheet.getBoundingBox().intersects(boxOf(box))) return false;
    // Triangles are tested rather than vertices, so a box pierced by the middle of a large
    // triangle is found even when no vertex or edge comes near it.
    return someTriangle(sheet, [&](const Vertex3D& a, const Vertex3D& b, const Vertex3D& c) {
        return triangleBoxOverlap(box, a, b, c);
    });
}

bool sheet3DInsideBall(const Sheet3D& sheet, const Point3& centre, double r) {
    const DVec3 c(centre[0], centre[1], centre[2]);
    if (!sheet.isValid() || !sheet.getBoundingBox().intersects(boxAround(c, r))) return false;
    return allVertices(sheet, [&](const qndatacarrier::VertexN3D& v) { return dist2(c, v) <= r * r; });
}

bool sheet3DTouchesBall(const Sheet3D& sheet, const Point3& centre, double r) {
    const DVec3 c(centre[0], centre[1], centre[2]);
    if (!sheet.isValid() || !sheet.getBoundingBox().intersects(boxAround(c, r))) return false;
    Point3 closest{};
    double best = std::numeric_limits<double>::infinity();
    // The search returns true for any point closer than infinity, even one far outside the ball,
    // so best has to be compared with r * r as well. Passing r * r as the threshold ends the
    // search at the first point within reach.
    return findClosestPointOnSheet(sheet, centre, closest, best, r * r) && best <= r * r;
}

bool sheet3DInsideCylinder(const Sheet3D& sheet, const CylindricalSector& sector) {
    if (!insideOuterCylinder(sheet, sector)) return false;
    const double rho = sector.getInnerRadius();
    if (rho > 0 && sheet.getBoundingBox().intersects(boxAround(sector.getCentre(), cylinderReach(sector, rho)))) {
        // The sector's reference direction serves as u here, and v completes the frame with the
        // axis. The box test before it spares the walk over the triangles when the sheet is clear
        // of the inner cylinder.
        const DVec3& u = sector.getReference();
        const DVec3 v = qnvec::cross(sector.getAxis(), u);
        const bool inHole = someTriangle(sheet, [&](const Vertex3D& a, const Vertex3D& b, const Vertex3D& c) {
            return triangleIntersectsCylinder(sector, u, v, sector.getAxis(), rho, sector.getUpper(),
                                              sector.getLower(), a, b, c);
        });
        if (inHole) return false;
    }
    return allDirections(sheet, sector);
}

bool sheet3DTouchesCylinder(const Sheet3D& sheet, const CylindricalSector& sector) {
    if (!sheet.isValid() || !sheet.getBoundingBox().intersects(sector.getBoundingBox())) return false;
    return someTriangle(sheet, [&](const Vertex3D& a, const Vertex3D& b, const Vertex3D& c) {
        return triangleIntersectsSector(sector, a, b, c);
    });
}

double curve1DLength(const Curve1D& curve) {
    if (!curve.isValid()) return 0.0;
    // The length is the extent of the bounding box, not a sum over segments, so a stretch covered
    // twice counts once. This differs from the 2D and 3D lengths, which add up each segment.
    const float len = curve.getBoundingBox().getMaxX() - curve.getBoundingBox().getMinX();
    return len;
}

double curve2DLength(const Curve2D& curve) {
    if (!curve.isValid()) return 0.0;
    double sum = 0.0;
    const int n = curve.getNumberOfVertices();
    for (int i = 0; i + 1 < n; ++i) {
        const Vertex2D& a = curve.getVertex(i);
        const Vertex2D& b = curve.getVertex(i + 1);
        // Each segment is measured in float and the results are summed in double, so that rounding
        // does not build up over a long curve.
        const float dx = b.x - a.x, dy = b.y - a.y;
        sum += std::sqrt(dx * dx + dy * dy);
    }
    return sum;
}

double curve3DLength(const Curve3D& curve) {
    if (!curve.isValid()) return 0.0;
    double sum = 0.0;
    const int n = curve.getNumberOfVertices();
    for (int i = 0; i + 1 < n; ++i) {
        const Vertex3D& a = curve.getVertex(i);
        const Vertex3D& b = curve.getVertex(i + 1);
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return sum;
}

double face2DArea(const Face2D& face) {
    if (!face.isValid()) return 0.0;
    double sum = 0.0;
    const int n = face.getNumberOfTriangles();
    for (int t = 0; t < n; ++t) {
        int i0, i1, i2;
        if (!triangleCorners(face, t, i0, i1, i2)) continue;
        const Vertex2D& p0 = face.getVertex(i0);
        const Vertex2D& p1 = face.getVertex(i1);
        const Vertex2D& p2 = face.getVertex(i2);
        const double dy2 = p2.y - p0.y, dx1 = p1.x - p0.x, dy1 = p1.y - p0.y, dx2 = p2.x - p0.x;
        // The area is signed: counterclockwise triangles add and clockwise ones subtract. (0, 0),
        // (1, 0), (0, 1) gives 0.5, and the same corners with the last two exchanged give -0.5.
        sum += (dy2 * dx1 - dy1 * dx2) / 2;
    }
    return sum;
}

double sheet3DArea(const Sheet3D& sheet) {
    // Asks for isComplete, where the other measures ask for isValid.
    if (!sheet.isComplete()) return 0.0;
    double sum = 0.0;
    const int n = sheet.getNumberOfTriangles();
    for (int t = 0; t < n; ++t) {
        int i0, i1, i2;
        if (!triangleCorners(sheet, t, i0, i1, i2)) continue;
        const auto& p0 = sheet.getVertex(i0);
        const auto& p1 = sheet.getVertex(i1);
        const auto& p2 = sheet.getVertex(i2);
        const DVec3 e1(float(p1.x - p0.x), float(p1.y - p0.y), float(p1.z - p0.z));
        const DVec3 e2(float(p2.x - p0.x), float(p2.y - p0.y), float(p2.z - p0.z));
        // Half the length of the cross product is never negative, so unlike face2DArea the winding
        // of a triangle does not matter.
        sum += qnvec::cross(e1, e2).norm() / 2;
    }
    return sum;
}

// Separating axis test relative to the box centre: the two box axes first, then the normal of the
// segment. Mere contact counts as overlap. When p equals q the last test reads 0 > 0 and the first
// two alone decide whether the point is in the box.
bool segmentBoxOverlap2D(const Box2& box, const Vertex2D& p, const Vertex2D& q) {
    const double cx = 0.5 * (box[0] + box[1]), cy = 0.5 * (box[2] + box[3]);
    const double hx = 0.5 * (box[1] - box[0]), hy = 0.5 * (box[3] - box[2]);
    const double ax = p.x - cx, ay = p.y - cy, bx = q.x - cx, by = q.y - cy;
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    if (std::min(ax, bx) > hx || std::max(ax, bx) < -hx) return false;
    if (std::min(ay, by) > hy || std::max(ay, by) < -hy) return false;
    // Left is the centre's distance to the segment's line, right the reach of the box along the
    // same normal, both scaled by the segment length. For the box [0, 2] x [0, 2] and the segment
    // (1.5, 4) to (4, 1.5), the axis tests pass but 8.75 > 5 separates them.
    return !(std::fabs(ay * dx - ax * dy) > hx * std::fabs(dy) + hy * std::fabs(dx));
}

bool segmentBoxOverlap3D(const Box3& box, const Vertex3D& p, const Vertex3D& q) {
    const double c[3] = {0.5 * (box[0] + box[1]), 0.5 * (box[2] + box[3]), 0.5 * (box[4] + box[5])};
    const double h[3] = {0.5 * (box[1] - box[0]), 0.5 * (box[3] - box[2]), 0.5 * (box[5] - box[4])};
    const double a[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
    const double b[3] = {q.x - c[0], q.y - c[1], q.z - c[2]};
    for (int k = 0; k < 3; ++k)
        if (std::min(a[k], b[k]) > h[k] || std::max(a[k], b[k]) < -h[k]) return false;
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, dz = double(q.z) - p.z;
    const double adx = std::fabs(dx), ady = std::fabs(dy), adz = std::fabs(dz);
    // The remaining candidate axes are the cross products of the segment with x, y and z. Together
    // with the three box axes above they settle the question for a segment and a box.
    if (std::fabs(a[1] * dz - a[2] * dy) > h[1] * adz + h[2] * ady) return false;
    if (std::fabs(a[2] * dx - a[0] * dz) > h[0] * adz + h[2] * adx) return false;
    if (std::fabs(a[0] * dy - a[1] * dx) > h[0] * ady + h[1] * adx) return false;
    return true;
}

// Separating axis test over 13 directions: the three box axes, the triangle's normal, and the nine
// cross products of a triangle edge with a box axis. The shapes overlap when none of them
// separates the two. The cheap box axes go first, and contact counts as overlap.
bool triangleBoxOverlap(const Box3& box, const Vertex3D& P0, const Vertex3D& P1, const Vertex3D& P2) {
    const double c[3] = {0.5 * (box[0] + box[1]), 0.5 * (box[2] + box[3]), 0.5 * (box[4] + box[5])};
    const double hx = 0.5 * (box[1] - box[0]), hy = 0.5 * (box[3] - box[2]), hz = 0.5 * (box[5] - box[4]);
    const DVec3 a[3] = {DVec3(P0.x - c[0], P0.y - c[1], P0.z - c[2]), DVec3(P1.x - c[0], P1.y - c[1], P1.z - c[2]),
                        DVec3(P2.x - c[0], P2.y - c[1], P2.z - c[2])};
    const double h[3] = {hx, hy, hz};
    for (int k = 0; k < 3; ++k) {
        const double lo = std::min({a[0][k], a[1][k], a[2][k]});
        const double hi = std::max({a[0][k], a[1][k], a[2][k]});
        if (lo > h[k] || hi < -h[k]) return false;
    }
    const DVec3 p0 = toDVec3(P0), p1 = toDVec3(P1), p2 = toDVec3(P2);
    const DVec3 n = qnvec::cross(p1 - p0, p2 - p0);
    // All three corners have the same projection on the normal, so one is enough. A triangle
    // without area has a zero normal, which never separates, and leaves the answer to the other
    // axes.
    if (std::fabs(n * a[0]) > std::fabs(n.x) * hx + std::fabs(n.y) * hy + std::fabs(n.z) * hz) return false;
    // Each edge with a vertex on it and the opposite vertex.
    const DVec3 edges[3] = {p1 - p0, p2 - p1, p0 - p2};
    // Both ends of an edge project to the same value on an axis perpendicular to it. One of them
    // and the opposite corner therefore give the triangle's whole range, for example corners 1 and
    // 0 for the edge from p1 to p2.
    static constexpr int kOnEdge[3] = {0, 1, 2};
    static constexpr int kOpposite[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const DVec3& e = edges[i];
        const DVec3& s = a[kOnEdge[i]];
        const DVec3& o = a[kOpposite[i]];
        const double ex = std::fabs(e.x), ey = std::fabs(e.y), ez = std::fabs(e.z);
        auto separated = [](double ps, double po, double rad) {
            // The triangle covers the range from the smaller to the larger projection and the box
            // covers [-rad, rad]; they are separated when those ranges do not meet.
            return std::min(ps, po) > rad || std::max(ps, po) < -rad;
        };
        if (separated(-e.z * s.y + e.y * s.z, -e.z * o.y + e.y * o.z, hy * ez + hz * ey)) return false;
        if (separated(e.z * s.x - e.x * s.z, e.z * o.x - e.x * o.z, hx * ez + hz * ex)) return false;
        if (separated(-e.y * s.x + e.x * s.y, -e.y * o.x + e.x * o.y, hx * ey + hy * ex)) return false;
    }
    return true;
}

void getBoundaryEdges(const Face2D& face, std::set<std::pair<int, int>>& edges) {
    const int n = face.getNumberOfTriangles();
    const int* tri = face.getTriangleArray();
    for (int t = 0; t < n; ++t) {
        const int* c = tri + 3 * static_cast<std::size_t>(t);
        for (int k = 0; k < 3; ++k) {
            const int a = c[k], b = c[(k + 1) % 3];
            // The smaller index goes first, so that two triangles running along the edge in
            // opposite directions produce the same key.
            const std::pair<int, int> e(std::min(a, b), std::max(a, b));
            auto [it, inserted] = edges.insert(e);
            // Inserting and erasing in turn leaves the edges met an odd number of times. For
            // triangles (0, 1, 2) and (0, 2, 3) the shared edge (0, 2) cancels and the outline 01,
            // 12, 23, 03 remains. The set must come in empty, since earlier entries would be
            // toggled too.
            if (!inserted) edges.erase(it);
        }
    }
    // An edge whose vertex the face lacks cannot be walked.
    const int nv = face.getNumberOfVertices();
    for (auto it = edges.begin(); it != edges.end();)
        it = (it->first < 0 || it->second >= nv) ? edges.erase(it) : std::next(it);
}

bool pointInFace(const Face2D& face, double x, double y) {
    const int n = face.getNumberOfTriangles();
    const float* v = face.getVertexArray();
    for (int t = 0; t < n; ++t) {
        int i0, i1, i2;
        if (!triangleCorners(face, t, i0, i1, i2)) continue;
        const double x0 = v[2 * i0], y0 = v[2 * i0 + 1];
        const double x1 = v[2 * i1], y1 = v[2 * i1 + 1];
        const double x2 = v[2 * i2], y2 = v[2 * i2 + 1];
        // The bounding range skips most of the work for distant triangles. It also has no
        // tolerance, so the slack granted below cannot accept a point outside it.
        if (x < std::min({x0, x1, x2}) || x > std::max({x0, x1, x2})) continue;
        if (y < std::min({y0, y1, y2}) || y > std::max({y0, y1, y2})) continue;
        // W is twice the signed area, and s, tt and W - s - tt are the point's barycentric weights
        // times W, which avoids a division. The tolerance scales with W, so a point on an edge
        // shared by two triangles is not lost to rounding. For (0, 0), (4, 0), (0, 4) and the
        // point (1, 1), W = 16 and the weights are 4, 4 and 8.
        const double W = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
        const double eps = -1e-8 * W;
        const double s = (x - x0) * (y2 - y0) - (y - y0) * (x2 - x0);
        const double tt = (y - y0) * (x1 - x0) - (x - x0) * (y1 - y0);
        if (s >= eps && tt >= eps && W - s - tt >= eps) return true;
    }
    return false;
}

// best is a squared distance, read as well as written: only points strictly closer than the
// incoming value are taken. A caller can thus carry closest and best from sheet to sheet, and both
// stay untouched when the result is false. The search ends early once best is at or below
// threshold.
bool findClosestPointOnSheet(const Sheet3D& sheet, const Point3& X, Point3& closest, double& best,
                             double threshold) {
    if (!sheet.isValid()) return false;
    const DVec3 x(X[0], X[1], X[2]);
    bool improved = false;
    // Takes Y when it is strictly closer; true when the search may stop.
    auto take = [&](const DVec3& Y) {
        const double d2 = (Y - x).norm2();
        // Written as a negation so that a NaN distance is turned away too. A triangle with a zero
        // edge can produce one, since its parameters divide zero by zero and clamp01 lets NaN
        // through.
        if (!(d2 < best)) return false;
        closest = {Y.x, Y.y, Y.z};
        best = d2;
        improved = true;
        return threshold >= d2;
    };
    auto clamp01 = [](double s) { return s < 0 ? 0.0 : (s > 1 ? 1.0 : s); };
    const int n = sheet.getNumberOfTriangles();
    for (int tr = 0; tr < n; ++tr) {
        int i0, i1, i2;
        if (!triangleCorners(sheet, tr, i0, i1, i2)) continue;
        const DVec3 P0 = toDVec3(sheet.getVertex(i0));
        const DVec3 P1 = toDVec3(sheet.getVertex(i1));
        const DVec3 P2 = toDVec3(sheet.getVertex(i2));
        const DVec3 e1 = P1 - P0, e2 = P2 - P0, d = x - P0;
        const double w = e1 * e1, t = e2 * e2, v = e1 * e2, h = d * e1, u = d * e2;
        // Solves for the foot of the perpendicular from x, as P0 + beta * e1 + alpha * e2. With P0
        // at the origin, e1 = (2, 0, 0), e2 = (0, 2, 0) and x = (0.5, 0.5, 3), both weights are
        // 0.25 and the squared distance is 9. For a triangle without area the range test below can
        // fail, which leaves it to the edges.
        const double k = 1.0 / (t * w - v * v);
        const double beta = (h * t - u * v) * k;
        const double alpha = (u * w - h * v) * k;
        if (beta >= 0 && beta <= 1 && alpha >= 0 && alpha + beta <= 1) {
            if (take(P0 + e2 * alpha + e1 * beta)) return true;
            continue;
        }
        // The foot lies outside the triangle, so its nearest point is on an edge. All three edges
        // are tried, each with its parameter clamped to the edge, and take keeps the best.
        if (take(P0 + e1 * clamp01(h / w))) return true;
        if (take(P0 + e2 * clamp01(u / t))) return true;
        if (take(P1 + (P2 - P1) * clamp01((u - h - v + w) / (t - 2 * v + w)))) return true;
    }
    return improved;
}

void findLineIntersectionsOnSheet(const Sheet3D& sheet, const Point3& P, const Point3& Q,
                                  std::vector<std::pair<double, int>>& hits, std::vector<double>& normals) {
    if (!sheet.isValid()) return;
    const DVec3 p(P[0], P[1], P[2]);
    // D is not normalised, so t counts in lengths of PQ: 0 at P, 1 at Q. Nothing limits t, so hits
    // before P (negative) and beyond Q (above 1) are reported as well.
    const DVec3 D = DVec3(Q[0], Q[1], Q[2]) - p;
    const int n = sheet.getNumberOfTriangles();
    for (int tr = 0; tr < n; ++tr) {
        int i0, i1, i2;
        if (!triangleCorners(sheet, tr, i0, i1, i2)) continue;
        const auto& V0 = sheet.getVertex(i0);
        const auto& V1 = sheet.getVertex(i1);
        const auto& V2 = sheet.getVertex(i2);
        const DVec3 P0 = toDVec3(V0);
        const DVec3 e1 = toDVec3(V1) - P0, e2 = toDVec3(V2) - P0, T = p - P0;
        const DVec3 pv = qnvec::cross(D, e2);
        const double det = e1 * pv;
        // The line is parallel to the triangle, or the triangle has no area, and dividing by det
        // would be meaningless. The sign of det is not tested, so both sides of the sheet can be
        // hit.
        if (det == 0.0) continue;
        const double k = 1.0 / det;
        const double u = (T * pv) * k;
        // The small margin keeps a line through an edge shared by two triangles from slipping
        // between them. The price is that such a line can be reported once for each triangle.
        if (!(u > -1e-5 && u < 1.00001)) continue;
        const DVec3 q = qnvec::cross(T, e1);
        const double v = (D * q) * k;
        if (!(v > -1e-5 && u + v < 1.00001)) continue;
        const double t = (e2 * q) * k;
        // The second value is the hit's position in the list, so a caller can sort by t and still
        // find the normal at normals[3 * i]. That holds when both lists are in step on entry; they
        // are appended to, not cleared.
        hits.emplace_back(t, static_cast<int>(hits.size()));
        DVec3 N = DVec3(V0.nx, V0.ny, V0.nz) * (1 - u - v) + DVec3(V1.nx, V1.ny, V1.nz) * u +
                  DVec3(V2.nx, V2.ny, V2.nz) * v;
        // A weighted mean of unit normals is shorter than 1 when they differ, so it is normalised
        // again. A zero sum is left as it is.
        const double len = N.norm();
        if (len > 0) N *= 1.0 / len;
        normals.push_back(N.x);
        normals.push_back(N.y);
        normals.push_back(N.z);
    }
}

namespace {

// One group of a plane section: the blocks as handed to the post object, and the plane.
struct PlaneGroup {
    PlaneGroup(qndatacarrier::PostDataObject& post, const Point3& point, const Point3& normal)
        : vertices(std::make_shared<std::vector<std::vector<double>>>(3)),
          elements(std::make_shared<std::vector<std::vector<int>>>(2)),
          n(normal[0], normal[1], normal[2]),
          c(point[0] * normal[0] + point[1] * normal[1] + point[2] * normal[2]) {
        // The blocks are added while still empty and filled later through the shared pointers. A
        // section that finds nothing therefore still adds its group.
        post.addVertices(vertices);
        post.addElementIndices(elements);
        post.addData(std::make_shared<std::vector<std::vector<double>>>());
    }
    // The sign tells the side of the plane. The normal is not normalised here, so the value is a
    // distance only when the caller passes a unit normal.
    double offset(const DVec3& X) const { return X * n - c; }
    void point(const DVec3& X) {
        (*vertices)[0].push_back(X.x);
        (*vertices)[1].push_back(X.y);
        (*vertices)[2].push_back(X.z);
    }
    // The element of the two points appended last.
    void element() {
        // Needs two points to have been appended just before. Indices count within this group:
        // with four points stored, the element is (2, 3).
        const int k = static_cast<int>((*vertices)[0].size()) - 2;
        (*elements)[0].push_back(k);
        (*elements)[1].push_back(k + 1);
    }

    qndatacarrier::PostDataObject::Vertices vertices;
    qndatacarrier::PostDataObject::ElementIndices elements;
    DVec3 n;
    double c;
};

// 1e-7 times the largest extent of the vertices (1 when there are none or all coincide).
template <class E>
double planeTolerance(const E& e) {
    const int nv = e.getNumberOfVertices();
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int i = 0; i < nv; ++i) {
        const DVec3 X = toDVec3(e.getVertex(i));
        for (int k = 0; k < 3; ++k) {
            // The first vertex sets both bounds, so the initial zeros do not stretch the extent of
            // an entity that lies away from the origin.
            if (i == 0 || X[k] < lo[k]) lo[k] = X[k];
            if (i == 0 || X[k] > hi[k]) hi[k] = X[k];
        }
    }
    double S = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    if (!(S > 0)) S = 1.0;
    return 1e-7 * S;
}

}  // namespace

void findPlaneIntersectionsOfSheet(const Sheet3D& sheet, const Point3& point, const Point3& normal,
                                   qndatacarrier::PostDataObject& post) {
    PlaneGroup g(post, point, normal);
    const double tau = planeTolerance(sheet);
    const int n = sheet.getNumberOfTriangles();
    for (int tr = 0; tr < n; ++tr) {
        int idx[3];
        if (!triangleCorners(sheet, tr, idx[0], idx[1], idx[2])) continue;
        DVec3 X[3];
        double d[3];
        int cls[3];
        int pos = 0, zero = 0, neg = 0;
        for (int k = 0; k < 3; ++k) {
            X[k] = toDVec3(sheet.getVertex(idx[k]));
            d[k] = g.offset(X[k]);
            // Vertices within tau of the plane count as on it. Without that band, rounding could
            // place a vertex on either side and produce tiny or stray segments.
            cls[k] = d[k] > tau ? 1 : (d[k] < -tau ? -1 : 0);
            (cls[k] > 0 ? pos : (cls[k] < 0 ? neg : zero))++;
        }
        // Interpolates linearly to where the offset is zero: with d[i] = 1 and d[j] = -3 the point
        // lies a quarter of the way from i to j. It is used only for corners on opposite sides, so
        // the divisor is not zero.
        auto crossing = [&](int i, int j) { return X[i] + (X[j] - X[i]) * (d[i] / (d[i] - d[j])); };
        // One corner is alone on its side, so exactly two of the three edges change sign. They add
        // the two points that element then joins.
        if (zero == 0 && ((pos == 1 && neg == 2) || (pos == 2 && neg == 1))) {
            static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
            for (const auto& pr : kPairs)
                if (cls[pr[0]] * cls[pr[1]] < 0) g.point(crossing(pr[0], pr[1]));
            g.element();
        } else if (pos == 1 && zero == 1 && neg == 1) {
            const int k = cls[0] == 0 ? 0 : (cls[1] == 0 ? 1 : 2);
            g.point(X[k]);
            g.point(crossing((k + 1) % 3, (k + 2) % 3));
            g.element();
        }
    }
}

void findPlaneIntersectionsOfCurve(const Curve3D& curve, const Point3& point, const Point3& normal,
                                   qndatacarrier::PostDataObject& post) {
    PlaneGroup g(post, point, normal);
    const double tau = planeTolerance(curve);
    const int n = curve.getNumberOfVertices();
    for (int i = 0; i + 1 < n; ++i) {
        const DVec3 A = toDVec3(curve.getVertex(i));
        const DVec3 B = toDVec3(curve.getVertex(i + 1));
        // Reports the stretches of the curve that lie in the plane, with both ends closer than
        // tau; a segment that merely crosses it adds nothing. Each segment stores its own two
        // points, so three consecutive segments in the plane give six points and three elements.
        if (std::fabs(g.offset(A)) < tau && std::fabs(g.offset(B)) < tau) {
            g.point(A);
            g.point(B);
            g.element();
        }
    }
}

}  // namespace renderpicking
