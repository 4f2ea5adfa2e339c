// RenderDrawGeom3DAlgo's closest points, line hits, plane sections and point-in-solid test.
#include "renderdrawgeom3dalgo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "postdataobject.h"
#include "qnnan.h"
#include "renderalgocheck.h"
#include "renderdrawgeom.h"
#include "renderpicking.h"

// Split off renderdrawgeom3dalgo.cpp: failures name the class's unit.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom3dalgo"))

using qndatacarrier::RenderDrawGeom3D;
using qndatacarrier::Sheet3D;
using qndatacarrier::Vertex2D;
using renderpicking::Point3;

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

template <class V>
Point3 point3(const V& v) {
    return {v[0], v[1], v[2]};
}

// The closest point of the listed sheets, all inside the carrier; best is the squared
// distance (+inf when no valid sheet was listed).
int closestOnSheets(const RenderDrawGeom3D& rd, const Point3& x, const std::vector<int>& sheets, Point3& closest,
                    double& best) {
    int result = -1;
    for (int s : sheets)
        if (renderpicking::findClosestPointOnSheet(rd.getSheet(s), x, closest, best, -1.0)) result = s;
    return result;
}

// Hits of the line P + t (Q - P) with every valid sheet, sorted by (t, order found).
void lineHits(const RenderDrawGeom3D& rd, const Point3& P, const Point3& Q, std::vector<std::vector<double>>& hits,
              std::vector<int>& sheetOfHit) {
    std::vector<std::pair<double, int>> records;
    std::vector<double> normals;
    std::vector<int> sheetOfRecord;
    const int ns = rd.getNumberOfSheets();
    for (int s = 0; s < ns; ++s) {
        renderpicking::findLineIntersectionsOnSheet(rd.getSheet(s), P, Q, records, normals);
        sheetOfRecord.resize(records.size(), s);
    }
    std::sort(records.begin(), records.end());
    hits.assign(records.size(), {});
    sheetOfHit.resize(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::size_t i = at(records[k].second);
        hits[k] = {records[k].first, normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]};
        sheetOfHit[k] = sheetOfRecord[i];
    }
}

// The group of an entity that gives no section: empty vertex, element and data blocks.
void emptyGroup(qndatacarrier::PostDataObject& data) {
    data.addVertices(std::make_shared<std::vector<std::vector<double>>>(3));
    data.addElementIndices(std::make_shared<std::vector<std::vector<int>>>(2));
    data.addData(std::make_shared<std::vector<std::vector<double>>>());
}

// The boundary sheets of a solid in adjacency order, numbers outside the sheets left out.
std::vector<int> boundarySheets(const RenderDrawGeom3D& rd, int solid) {
    const auto& adj = rd.getSolidToSheetAdjacent();
    const int n = adj.getNumberOfAdjacents(solid);
    const int* s = adj.getAdjacents(solid);
    std::vector<int> out;
    out.reserve(at(std::max(n, 0)));
    for (int k = 0; k < n; ++k)
        if (s[k] >= 0 && s[k] < rd.getNumberOfSheets()) out.push_back(s[k]);
    return out;
}

struct Segment2 {
    Vertex2D p, q;
};

// The triangle edges of the boundary sheets that reach the top face z = p.z + r of the cube of
// half-side r around p, mapped into that face relative to p: an end below the face to the
// edge's crossing, an end at or above it by central projection from p.
std::vector<Segment2> projectedEdges(const RenderDrawGeom3D& rd, const std::vector<int>& sheets, const Point3& p,
                                     double r) {
    const double top = p[2] + r;
    std::vector<Segment2> out;
    const auto map = [&](const qndatacarrier::VertexN3D& e, const qndatacarrier::VertexN3D& o) {
        const double ex = e.x, ey = e.y, ez = e.z;
        if (ez < top) {
            const double f = (top - ez) / (static_cast<double>(o.z) - ez);
            return Vertex2D{static_cast<float>(ex + (o.x - ex) * f - p[0]), static_cast<float>(ey + (o.y - ey) * f - p[1])};
        }
        const double f = r / (ez - p[2]);
        return Vertex2D{static_cast<float>((ex - p[0]) * f), static_cast<float>((ey - p[1]) * f)};
    };
    for (int s : sheets) {
        const Sheet3D& sheet = rd.getSheet(s);
        if (!sheet.isValid() || !(sheet.getBoundingBox().getMaxZ() >= top)) continue;
        const int nv = sheet.getNumberOfVertices(), nt = sheet.getNumberOfTriangles();
        const int* tri = sheet.getTriangleArray();
        for (int t = 0; t < nt; ++t) {
            const int* c = tri + 3 * at(t);
            if (c[0] < 0 || c[0] >= nv || c[1] < 0 || c[1] >= nv || c[2] < 0 || c[2] >= nv) continue;
            for (int k = 0; k < 3; ++k) {
                const auto& g = sheet.getVertex(c[k]);
                const auto& h = sheet.getVertex(c[(k + 1) % 3]);
                if (g.z < top && h.z < top) continue;
                out.push_back({map(g, h), map(h, g)});
            }
        }
    }
    return out;
}

// The centre of a square of [-r, r]^2 that no segment crosses, found by choosing the quadrant
// with the fewest segments, at most 30 times.
std::array<double, 2> freeDirection(const std::vector<Segment2>& segments, double r) {
    double x0 = -r, x1 = r, y0 = -r, y1 = r;
    std::vector<int> list(segments.size()), quadrant[4];
    for (std::size_t k = 0; k < list.size(); ++k) list[k] = static_cast<int>(k);
    for (int step = 0; step < 30; ++step) {
        const double K = 1e-4 * (x1 - x0), mx = 0.5 * (x0 + x1), my = 0.5 * (y0 + y1);
        const renderpicking::Box2 boxes[4] = {{mx + K, x1, my + K, y1},
                                              {x0, mx - K, my + K, y1},
                                              {x0, mx - K, y0, my - K},
                                              {mx + K, x1, y0, my - K}};
        for (int q = 0; q < 4; ++q) {
            quadrant[q].clear();
            for (int k : list)
                if (renderpicking::segmentBoxOverlap2D(boxes[q], segments[at(k)].p, segments[at(k)].q))
                    quadrant[q].push_back(k);
        }
        int best = 0;
        for (int q = 1; q < 4; ++q)
            if (quadrant[q].size() < quadrant[best].size()) best = q;
        x0 = boxes[best][0];
        x1 = boxes[best][1];
        y0 = boxes[best][2];
        y1 = boxes[best][3];
        if (quadrant[best].empty()) break;
        list.swap(quadrant[best]);
    }
    return {0.5 * (x0 + x1), 0.5 * (y0 + y1)};
}

}  // namespace

int RenderDrawGeom3DAlgo::findClosestPoint(const RenderDrawGeom3D& rd, const std::vector<double>& x,
                                           const std::vector<int>& sheets, std::vector<double>& closest) {
    renderalgo::checkLength(x, 3, "point", QN_SRC, __LINE__);
    const Point3 X = point3(x);
    Point3 best3 = {qnGetNaN(), qnGetNaN(), qnGetNaN()};
    closest.assign(best3.begin(), best3.end());
    double best = qnGetInf();
    int result = -1;
    for (int s : sheets) {
        renderalgo::checkEntityNumber(s, rd.getNumberOfSheets(), "Invalid_face_number", "face", QN_SRC, __LINE__);
        if (renderpicking::findClosestPointOnSheet(rd.getSheet(s), X, best3, best, -1.0)) {
            result = s;
            closest.assign(best3.begin(), best3.end());
        }
    }
    return result;
}

void RenderDrawGeom3DAlgo::findLineIntersections(const RenderDrawGeom3D& rd, const std::vector<double>& a,
                                                 const std::vector<double>& b, std::vector<std::vector<double>>& hits) {
    std::vector<int> sheetOfHit;
    findLineIntersections(rd, a, b, hits, sheetOfHit);
}

void RenderDrawGeom3DAlgo::findLineIntersections(const RenderDrawGeom3D& rd, const std::vector<double>& a,
                                                 const std::vector<double>& b, std::vector<std::vector<double>>& hits,
                                                 std::vector<int>& sheetOfHit) {
    renderalgo::checkLength(a, 3, "line point a", QN_SRC, __LINE__);
    renderalgo::checkLength(b, 3, "line point b", QN_SRC, __LINE__);
    lineHits(rd, point3(a), point3(b), hits, sheetOfHit);
}

void RenderDrawGeom3DAlgo::findPlaneIntersections(const RenderDrawGeom3D& rd, const Array<double, 1>& point,
                                                  const Array<double, 1>& normal, qndatacarrier::PostDataObject& data) {
    renderalgo::checkLength(point, 3, "plane point", QN_SRC, __LINE__);
    renderalgo::checkLength(normal, 3, "plane normal", QN_SRC, __LINE__);
    const Point3 P = {point(0), point(1), point(2)}, N = {normal(0), normal(1), normal(2)};
    for (int s = 0; s < rd.getNumberOfSheets(); ++s) {
        if (rd.getSheet(s).isValid())
            renderpicking::findPlaneIntersectionsOfSheet(rd.getSheet(s), P, N, data);
        else
            emptyGroup(data);
    }
    for (int c = 0; c < rd.getNumberOfCurves(); ++c) {
        if (rd.getCurve(c).isValid())
            renderpicking::findPlaneIntersectionsOfCurve(rd.getCurve(c), P, N, data);
        else
            emptyGroup(data);
    }
}

bool RenderDrawGeom3DAlgo::pointInSolid(const RenderDrawGeom3D& rd, const std::vector<double>& point, int solid) {
    renderalgo::checkLength(point, 3, "point", QN_SRC, __LINE__);
    renderalgo::checkEntityNumber(solid, rd.getNumberOfSolids(), "Tavrel_assertion_failure", "solid", QN_SRC,
                                  __LINE__);
    const Point3 p = point3(point);
    const std::vector<int> sheets = boundarySheets(rd, solid);
    Point3 closest = {0, 0, 0};
    double best = qnGetInf();
    // Without a valid sheet (or with a point of NaNs) the distance is unknown and nothing is
    // inside.
    if (closestOnSheets(rd, p, sheets, closest, best) < 0) return false;
    const double v = std::sqrt(best);
    if (v <= 0) return true;
    // The cube of half-side r around p lies in the ball of radius v that no boundary sheet
    // enters; a ray through its top face away from every projected edge crosses no triangle
    // edge near p.
    const double r = 0.95 * v / std::sqrt(3.0);
    const auto c = freeDirection(projectedEdges(rd, sheets, p, r), r);
    const Point3 d = {c[0], c[1], r};
    std::vector<std::vector<double>> hits;
    std::vector<int> sheetOfHit;
    lineHits(rd, p, {p[0] + d[0], p[1] + d[1], p[2] + d[2]}, hits, sheetOfHit);
    const auto& sides = rd.getSheetToSolidAdjacent();
    for (std::size_t k = 0; k < hits.size(); ++k) {
        if (!(hits[k][0] > 0)) continue;
        const int s = sheetOfHit[k];
        const int n = sides.getNumberOfAdjacents(s);
        const int* solids = sides.getAdjacents(s);
        const int* orient = sides.getAdjacentOrientations(s);
        bool up = false, down = false;
        for (int j = 0; j < n; ++j) {
            if (solids[j] != solid) continue;
            // An orientation other than +1 or -1 marks both sides.
            up = up || orient[j] != -1;
            down = down || orient[j] != 1;
        }
        if (up == down) continue;
        const double dn = d[0] * hits[k][1] + d[1] * hits[k][2] + d[2] * hits[k][3];
        return up ? dn < 0 : dn > 0;
    }
    return false;
}
