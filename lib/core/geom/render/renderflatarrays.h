// The pieces that the flat render arrays of every dimension share: list checks, segment and
// triangle counts, the per-entity arrays and the end points of a curve read from the
// curve-to-point adjacency. Each failure carries the
// file of the class that calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "exception.h"
#include "renderalgocheck.h"
#include "renderentities.h"

namespace renderflat {

inline std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Every listed number lies in [0, count), else "Invalid_function_argument" with the number.
inline void checkEntities(const std::vector<int>& entities, int count, const std::string& file, int line) {
    for (int n : entities) renderalgo::checkEntityNumber(n, count, "Invalid_function_argument", "Entity", file, line);
}

// The segments of a polyline of k vertices.
inline int segments(int k) { return std::max(k - 1, 0); }

// The local vertex pairs (0, 1, 1, 2, ..., k - 2, k - 1) of a polyline of k vertices.
inline std::vector<int> segmentPairs(int k) {
    std::vector<int> pairs;
    pairs.reserve(2 * at(segments(k)));
    for (int j = 0; j + 1 < k; ++j) {
        pairs.push_back(j);
        pairs.push_back(j + 1);
    }
    return pairs;
}

struct CurveEnds {
    int start = -1, end = -1;
};

// The points at the start and the end of curve c: the start is the first adjacent point when
// the first orientation is 1, else the second; the end the first when the first orientation is
// -1, else the second. Entries outside the points are skipped; a curve with one adjacent point
// (a closed curve) starts and ends there. Without any, "Tavrel_assertion_failure".
inline CurveEnds curveEnds(const qndatacarrier::Adjacent& adj, int c, int numPoints, const std::string& file,
                           int line) {
    int found[2] = {-1, -1}, orientation = 0, k = 0;
    const int n = adj.getNumberOfAdjacents(c);
    const int* points = adj.getAdjacents(c);
    const int* orientations = adj.getAdjacentOrientations(c);
    for (int i = 0; i < n && k < 2; ++i) {
        if (points[i] < 0 || points[i] >= numPoints) continue;
        if (k == 0) orientation = orientations[i];
        found[k++] = points[i];
    }
    if (k == 0) throw qnbase::Exception(file, line, "Tavrel_assertion_failure", "Curve", c);
    if (k == 1) return {found[0], found[0]};
    return {orientation == 1 ? found[0] : found[1], orientation == -1 ? found[0] : found[1]};
}

// Writes the segments of a valid curve of k >= 2 vertices at position seg of lists 2, 3 and 4:
// from ends.start through the interior points first, first + 1, ... to ends.end, curve + 1 in
// list 4. Returns the next position.
inline std::size_t writeSegments(std::vector<std::vector<int>>& lists, std::size_t seg, int k, CurveEnds ends,
                                 int first, int curve) {
    for (int j = 0; j + 1 < k; ++j, ++seg) {
        lists[2][seg] = j == 0 ? ends.start : first + j - 1;
        lists[3][seg] = j == k - 2 ? ends.end : first + j;
        lists[4][seg] = curve + 1;
    }
    return seg;
}

// The segments of the valid curves of a carrier of any dimension.
template <class Carrier>
int validCurveSegments(const Carrier& rd) {
    int size = 0;
    for (int c = 0; c < rd.getNumberOfCurves(); ++c)
        if (rd.getCurve(c).isValid()) size += segments(rd.getCurve(c).getNumberOfVertices());
    return size;
}

// The triangles of the count faces (sheets) that face(i) gives.
template <class Face>
int triangles(int count, Face face) {
    int size = 0;
    for (int i = 0; i < count; ++i) size += face(i).getNumberOfTriangles();
    return size;
}

// For each listed number (checked against count): fill(entity, out[j]) when entity(number) is
// valid, out[j] left empty otherwise.
template <class Entity, class Fill, class T>
void perValidEntity(const std::vector<int>& entities, int count, Entity entity, Fill fill,
                    std::vector<std::vector<T>>& out, const std::string& file, int line) {
    checkEntities(entities, count, file, line);
    for (std::size_t j = 0; j < entities.size(); ++j) {
        const auto& e = entity(entities[j]);
        if (e.isValid()) fill(e, out[j]);
    }
}

// The fillers of perValidEntity: a curve's local vertex pairs, a face's (sheet's) corner
// triples, and the first dim coordinates of each vertex of a curve or 2-D face.
inline auto curvePairs = [](const auto& curve, std::vector<int>& out) { out = segmentPairs(curve.getNumberOfVertices()); };
inline auto triangleCorners = [](const auto& face, std::vector<int>& out) {
    const int* t = face.getTriangleArray();
    out.assign(t, t + 3 * at(face.getNumberOfTriangles()));
};
template <int Dim>
inline auto vertexCoordinates = [](const auto& entity, std::vector<float>& out) {
    const float* v = entity.getVertexArray();
    out.assign(v, v + Dim * at(entity.getNumberOfVertices()));
};

// getRenderElements of a 2-D or 3-D carrier: for dimension 0 one 0 per listed point (the
// numbers are not read), for 1 each valid curve's vertex pairs, for 2 each valid face's
// (sheet's) corner triples; another dimension is "Unsupported_dimension".
template <class Carrier, class Curve, class Face>
void renderElements(const Carrier& rd, int dim, const std::vector<int>& entities, int numFaces, Curve curve,
                    Face face, std::vector<std::vector<int>>& out, const std::string& file, int line) {
    out.assign(entities.size(), {});
    switch (dim) {
    case 0:
        for (auto& e : out) e = {0};
        return;
    case 1:
        perValidEntity(entities, rd.getNumberOfCurves(), curve, curvePairs, out, file, line);
        return;
    case 2:
        perValidEntity(entities, numFaces, face, triangleCorners, out, file, line);
        return;
    default:
        throw qnbase::Exception(file, line, "Unsupported_dimension", "Dimension", dim);
    }
}

}  // namespace renderflat
