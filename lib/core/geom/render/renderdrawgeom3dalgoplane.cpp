// RenderDrawGeom3DAlgo's display of 3-D render data in a work plane: points and curves in the
// plane, the section with it and the projection onto it, and the projected extent.
#include "renderdrawgeom3dalgo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "geom3part.h"
#include "renderdrawgeom.h"
#include "transform.h"

// Split off renderdrawgeom3dalgo.cpp: failures name the class's unit.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom3dalgo"))

using qndatacarrier::BoundingBox3D;
using qndatacarrier::RenderDrawGeom3D;
using qnvec::DVec2;
using qnvec::DVec3;

namespace {

// These values are written to the output as point and curve types, so renumbering them changes
// what readers of the result see.
constexpr int kCoincident = 1, kIntersection = 2, kProjection = 3;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Model to plane coordinates: x and y in the plane, z the signed distance from it. The work
// plane's shape is checked here, before its contents are read.
qngeom::Transform toPlane(const Array<double, 2>& workPlane) {
    if (workPlane.extent(0) != 3 || workPlane.extent(1) != 3) QN_THROW("Work_plane_must_be_3x3");
    Array<double, 2> rotation;
    DVec3 origin;
    Geom3Part::interpretWorkPlane(workPlane, rotation, origin, 1e-10);
    Array<double, 2> t(3, 1);
    for (int i = 0; i < 3; ++i) t(i, 0) = origin[i];
    // Rotation and origin carry plane coordinates to the model; the inversion turns that into
    // model to plane, which the callers need.
    qngeom::Transform T(rotation, t, false);
    T.invert();
    return T;
}

// Works on a copy because transformPoint changes its argument in place. Any vertex type with x, y
// and z will do.
template <class V>
DVec3 mapped(const qngeom::Transform& T, const V& v) {
    DVec3 p(v.x, v.y, v.z);
    T.transformPoint(p);
    return p;
}

// Membership in a caller's list; every number belongs when the list does not select.
class Selection {
public:
    // Duplicates in the list collapse in the set. Numbers that match no entity have no effect,
    // since has is asked only about loop indices.
    Selection(bool on, const std::vector<int>& list) : on_(on) {
        if (on) set_.insert(list.begin(), list.end());
    }
    // A selection that is on with an empty list admits nothing.
    bool has(int n) const { return !on_ || set_.count(n) != 0; }

private:
    bool on_;
    std::set<int> set_;
};

// A bounding rectangle gathered in double precision.
struct Rect {
    // The inverted infinite bounds let the first added point set both ends. A NaN coordinate loses
    // each comparison in add and leaves the bounds alone.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -std::numeric_limits<double>::infinity();
    double y0 = std::numeric_limits<double>::infinity(), y1 = -std::numeric_limits<double>::infinity();
    void add(double x, double y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    bool empty() const { return !(x0 <= x1 && y0 <= y1); }
};

struct Polyline2 {
    std::vector<DVec2> vertices;
    // One of the kCoincident, kIntersection and kProjection values.
    int type;
};

struct PointEntry {
    double x, y;
    int type;
};

// Fills one output curve and widens the common rectangle all on the way.
void writeCurve(qndatacarrier::Curve2D& curve, const std::vector<DVec2>& vertices, Rect& all) {
    curve.reserve(static_cast<int>(vertices.size()));
    Rect box;
    for (const DVec2& v : vertices) {
        const float x = static_cast<float>(v.x), y = static_cast<float>(v.y);
        curve.appendVertex(x, y);
        // The curve's own box takes the rounded float values, so it encloses the vertices as
        // passed to the curve, while all gathers the double values.
        box.add(x, y);
        all.add(v.x, v.y);
    }
    // A curve without vertices is given no box here but is still marked valid.
    if (!box.empty()) curve.setBoundingBox(qndatacarrier::BoundingBox2D(box.x0, box.x1, box.y0, box.y1));
    curve.setValid(true);
}

}  // namespace

// Maps the eight corners to plane coordinates and compares the signs of z. Corners at z = 2, 3 and
// -1 give true at the third. A box is convex, so with all corners on one side it cannot reach the
// plane.
bool RenderDrawGeom3DAlgo::boundingBoxIntersectsWorkPlane(const BoundingBox3D& box, const qngeom::Transform& T,
                                                          double tol) {
    const float xs[2] = {box.getMinX(), box.getMaxX()}, ys[2] = {box.getMinY(), box.getMaxY()},
                zs[2] = {box.getMinZ(), box.getMaxZ()};
    int reference = 0;
    for (float x : xs)
        for (float y : ys)
            for (float z : zs) {
                DVec3 p(x, y, z);
                T.transformPoint(p);
                // Tested before the side is taken, so a corner within tol counts as contact
                // whichever side it is on.
                if (std::fabs(p.z) < tol) return true;
                const int side = p.z > 0 ? 1 : -1;
                if (reference == 0)
                    reference = side;
                else if (side != reference)
                    return true;
            }
    return false;
}

// Cuts sheets into segments and curves into crossing points, both in plane coordinates, and
// appends them to the caller's lists.
void RenderDrawGeom3DAlgo::createRenderPlaneIntersection(const RenderDrawGeom3D& rd, const qngeom::Transform& T,
                                                         std::vector<std::pair<DVec2, DVec2>>& segments,
                                                         std::vector<DVec2>& crossings) {
    const BoundingBox3D& gbox = rd.getBoundingBox3D();
    // Scales with the largest side of the carrier's box, whereas createRenderPlane scales with the
    // largest absolute coordinate. A box spanning 100..110 on each axis gives 0.001 here and 0.011
    // there.
    const double tol = 1e-4 * std::max({static_cast<double>(gbox.getMaxX()) - gbox.getMinX(),
                                        static_cast<double>(gbox.getMaxY()) - gbox.getMinY(),
                                        static_cast<double>(gbox.getMaxZ()) - gbox.getMinZ()});
    if (!boundingBoxIntersectsWorkPlane(gbox, T, tol)) return;
    const auto xy = [](const DVec3& p) { return DVec2(p.x, p.y); };
    // The (x, y) where the edge from a to b crosses z = 0.
    const auto cross = [](const DVec3& a, const DVec3& b) {
        // Callers pass ends of opposite sign, so the divisor is not zero. From z = 3 at (0, 0) to
        // z = -1 at (4, 8), f is 0.75 and the crossing is (3, 6).
        const double f = a.z / (a.z - b.z);
        return DVec2(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
    };
    std::vector<DVec3> plane;
    for (int s = 0; s < rd.getNumberOfSheets(); ++s) {
        const auto& sheet = rd.getSheet(s);
        if (!sheet.isValid() || !boundingBoxIntersectsWorkPlane(sheet.getBoundingBox(), T, tol)) continue;
        const int nv = sheet.getNumberOfVertices(), nt = sheet.getNumberOfTriangles();
        plane.resize(at(nv));
        // Vertices are mapped once for each sheet, as its triangles can share them; the buffer is
        // reused from sheet to sheet.
        for (int i = 0; i < nv; ++i) plane[at(i)] = mapped(T, sheet.getVertex(i));
        const int* tri = sheet.getTriangleArray();
        for (int t = 0; t < nt; ++t) {
            const int* c = tri + 3 * at(t);
            // The corner numbers index plane directly, so a triangle with one out of range is
            // skipped.
            if (c[0] < 0 || c[0] >= nv || c[1] < 0 || c[1] >= nv || c[2] < 0 || c[2] >= nv) continue;
            const DVec3* P[3] = {&plane[at(c[0])], &plane[at(c[1])], &plane[at(c[2])]};
            int side[3], on = 0, above = 0, below = 0;
            for (int k = 0; k < 3; ++k) {
                // Sorts the corners into on, above and below. Triangles wholly on one side,
                // meeting the plane at a single corner only, or lying in it with all three corners
                // give no segment.
                side[k] = std::fabs(P[k]->z) < tol ? 0 : (P[k]->z > 0 ? 1 : -1);
                (side[k] == 0 ? on : (side[k] > 0 ? above : below))++;
            }
            if (on == 0 && above > 0 && below > 0) {
                // The lone corner is the one whose side the other two do not share.
                const int lone = side[0] != side[1] && side[0] != side[2] ? 0 : (side[1] != side[0] ? 1 : 2);
                const DVec3& L = *P[lone];
                // L lies opposite both other corners, so each of these edges has a crossing. Sides
                // 1, -1, 1 make corner 1 the lone one and cut edges 1-2 and 1-0.
                segments.emplace_back(cross(L, *P[(lone + 1) % 3]), cross(L, *P[(lone + 2) % 3]));
            } else if (on == 1 && above == 1) {
                int o = 0, a = 0, b = 0;
                // The nested conditional picks the variable that receives k: sides 0, 1, -1 give o
                // = 0, a = 1, b = 2. The segment then runs from the corner on the plane to the
                // crossing of the opposite edge.
                for (int k = 0; k < 3; ++k) (side[k] == 0 ? o : (side[k] > 0 ? a : b)) = k;
                segments.emplace_back(xy(*P[o]), cross(*P[a], *P[b]));
            } else if (on == 2) {
                int first = -1, second = -1;
                for (int k = 0; k < 3; ++k)
                    if (side[k] == 0) (first < 0 ? first : second) = k;
                // The edge itself lies in the plane. If two triangles share it and each has its
                // third corner off the plane, it is added twice.
                segments.emplace_back(xy(*P[first]), xy(*P[second]));
            }
        }
    }
    for (int c = 0; c < rd.getNumberOfCurves(); ++c) {
        const auto& curve = rd.getCurve(c);
        if (!curve.isValid() || !boundingBoxIntersectsWorkPlane(curve.getBoundingBox(), T, tol)) continue;
        const int n = curve.getNumberOfVertices();
        if (n == 0) continue;
        DVec3 u = mapped(T, curve.getVertex(0));
        for (int i = 1; i < n; ++i) {
            const DVec3 w = mapped(T, curve.getVertex(i));
            // An edge with both ends within tol counts as running along the plane and gives no
            // crossing. With tol = 0.01, z from 0.005 to -0.005 is passed over, but 0.005 to -3 is
            // recorded.
            if (u.z * w.z < 0 && !(std::fabs(u.z) < tol && std::fabs(w.z) < tol)) crossings.push_back(cross(u, w));
            u = w;
        }
    }
}

// Gathers points, curves and section first, because the output must be allocated with the final
// counts before it is filled.
void RenderDrawGeom3DAlgo::createRenderPlane(const RenderDrawGeom3D& rd, const Array<double, 2>& workPlane,
                                             bool coincident, bool intersection, bool projection, bool selection,
                                             const std::vector<int>& points, const std::vector<int>& curves,
                                             qndatacarrier::RenderDrawProj2D& out) {
    if (!coincident && !intersection && !projection)
        QN_THROW("At least one of coincident, intersection, and projection must be true");
    const qngeom::Transform T = toPlane(workPlane);
    const BoundingBox3D& gbox = rd.getBoundingBox3D();
    double extent = 0.0;
    for (float b : {gbox.getMinX(), gbox.getMaxX(), gbox.getMinY(), gbox.getMaxY(), gbox.getMinZ(), gbox.getMaxZ()})
        extent = std::max(extent, std::fabs(static_cast<double>(b)));
    const double tol = 1e-4 * extent;
    // In-plane entities take the first mode that is on: with intersection and projection but not
    // coincident, they are typed as intersection.
    const int inPlaneType = coincident ? kCoincident : (intersection ? kIntersection : kProjection);

    const Selection pointSel(selection, points), curveSel(selection, curves);
    std::vector<PointEntry> pointEntries;
    for (int j = 0; j < rd.getNumberOfPoints(); ++j) {
        // Entities left out take no slot, so output numbers are not model numbers: selected points
        // 4 and 7 become 0 and 1.
        if (!pointSel.has(j)) continue;
        const DVec3 p = mapped(T, rd.getPoint(j));
        const bool off = std::fabs(p.z) > tol;
        if (off && !projection) continue;
        pointEntries.push_back({p.x, p.y, off ? kProjection : inPlaneType});
    }
    std::vector<Polyline2> curveEntries;
    for (int k = 0; k < rd.getNumberOfCurves(); ++k) {
        const auto& curve = rd.getCurve(k);
        if (!curveSel.has(k) || !curve.isValid()) continue;
        Polyline2 entry{{}, inPlaneType};
        bool off = false;
        entry.vertices.reserve(at(curve.getNumberOfVertices()));
        for (int i = 0; i < curve.getNumberOfVertices(); ++i) {
            const DVec3 p = mapped(T, curve.getVertex(i));
            // One vertex off the plane makes the whole curve a projection; the remaining vertices
            // are still gathered for drawing.
            off = off || std::fabs(p.z) > tol;
            entry.vertices.emplace_back(p.x, p.y);
        }
        if (off && !projection) continue;
        if (off) entry.type = kProjection;
        curveEntries.push_back(std::move(entry));
    }
    std::vector<std::pair<DVec2, DVec2>> segments;
    std::vector<DVec2> crossings;
    // The selection is not passed on, so the section covers all valid sheets and curves.
    if (intersection) createRenderPlaneIntersection(rd, T, segments, crossings);

    const int np = static_cast<int>(pointEntries.size()), nc = static_cast<int>(curveEntries.size());
    // Selected entities come first and section results follow: crossings start at point np,
    // segments at curve nc.
    out.allocate(nc + static_cast<int>(segments.size()), np + static_cast<int>(crossings.size()));
    Rect all;
    // Snap coordinates hold x in the first row and y in the second, in double precision, for the
    // entity points only and not for crossings.
    std::vector<std::vector<double>> snap(2);
    snap[0].reserve(at(np));
    snap[1].reserve(at(np));
    for (int j = 0; j < np; ++j) {
        const PointEntry& e = pointEntries[at(j)];
        out.point(j) = {static_cast<float>(e.x), static_cast<float>(e.y)};
        out.setPointType(j, e.type);
        snap[0].push_back(e.x);
        snap[1].push_back(e.y);
        all.add(e.x, e.y);
    }
    out.setSnapCoord(snap);
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const int j = np + static_cast<int>(i);
        out.point(j) = {static_cast<float>(crossings[i].x), static_cast<float>(crossings[i].y)};
        out.setPointType(j, kIntersection);
        all.add(crossings[i].x, crossings[i].y);
    }
    for (int k = 0; k < nc; ++k) {
        writeCurve(out.curve(k), curveEntries[at(k)].vertices, all);
        out.setCurveType(k, curveEntries[at(k)].type);
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const int k = nc + static_cast<int>(i);
        writeCurve(out.curve(k), {segments[i].first, segments[i].second}, all);
        out.setCurveType(k, kIntersection);
    }
    // With nothing to show, the infinite bounds of the empty rectangle are replaced by a zero box.
    out.setBoundingBox2D(all.empty() ? qndatacarrier::BoundingBox2D(0.0f, 0.0f, 0.0f, 0.0f)
                                     : qndatacarrier::BoundingBox2D(all.x0, all.x1, all.y0, all.y1));
}

// Appends min x, max x, min y and max y to out without clearing it.
void RenderDrawGeom3DAlgo::calcProjectedBox(const RenderDrawGeom3D& rd, const Array<double, 2>& workPlane,
                                            bool selection, const std::vector<int>& points,
                                            const std::vector<int>& curves, std::vector<float>& out) {
    const qngeom::Transform T = toPlane(workPlane);
    const Selection pointSel(selection, points), curveSel(selection, curves);
    Rect r;
    for (int j = 0; j < rd.getNumberOfPoints(); ++j) {
        if (!pointSel.has(j)) continue;
        const DVec3 p = mapped(T, rd.getPoint(j));
        r.add(p.x, p.y);
    }
    for (int k = 0; k < rd.getNumberOfCurves(); ++k) {
        if (!curveSel.has(k)) continue;
        const auto& curve = rd.getCurve(k);
        for (int i = 0; i < curve.getNumberOfVertices(); ++i) {
            const DVec3 p = mapped(T, curve.getVertex(i));
            r.add(p.x, p.y);
        }
    }
    // Depends on the carrier having no curves at all, not on the selection. The corners of its box
    // then stand in for the curves and join the selected points.
    if (rd.getNumberOfCurves() == 0) {
        const BoundingBox3D& b = rd.getBoundingBox3D();
        for (float x : {b.getMinX(), b.getMaxX()})
            for (float y : {b.getMinY(), b.getMaxY()})
                for (float z : {b.getMinZ(), b.getMaxZ()}) {
                    DVec3 p(x, y, z);
                    T.transformPoint(p);
                    r.add(p.x, p.y);
                }
    }
    // If curves exist but no point or curve vertex was added, these values are still the starting
    // infinities, with min above max.
    out.push_back(static_cast<float>(r.x0));
    out.push_back(static_cast<float>(r.x1));
    out.push_back(static_cast<float>(r.y0));
    out.push_back(static_cast<float>(r.y1));
}
