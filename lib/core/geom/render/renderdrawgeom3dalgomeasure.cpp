// RenderDrawGeom3DAlgo: lengths, areas and union volumes of 3-D render data and the measures of
// their boundaries.
#include "renderdrawgeom3dalgo.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "renderalgocheck.h"
#include "renderdrawgeom.h"
#include "renderpicking.h"

// Split off renderdrawgeom3dalgo.cpp: failures name the source unit renderdrawgeom3dalgo.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom3dalgo"))

using qndatacarrier::RenderDrawGeom3D;
using qndatacarrier::Sheet3D;

namespace {

void checkNumber(int n, int count, int line) {
    renderalgo::checkEntityNumber(n, count, "Tavrel_assertion_failure", "entity", QN_SRC, line);
}

// Calls f(sheet) for each boundary sheet of solid s whose up and down solids differ; adjacency
// entries outside the sheets are skipped.
template <class F>
void forEachSeparatingSheet(const RenderDrawGeom3D& rd, int s, F&& f) {
    const qndatacarrier::Adjacent& adj = rd.getSolidToSheetAdjacent();
    const int n = adj.getNumberOfAdjacents(s);
    const int* sheets = adj.getAdjacents(s);
    const int count = rd.getNumberOfSheets();
    for (int k = 0; k < n; ++k) {
        const int t = sheets[k];
        if (t < 0 || t >= count) continue;
        const Sheet3D& sheet = rd.getSheet(t);
        if (sheet.getUpSolid() != sheet.getDownSolid()) f(t, sheet);
    }
}

template <class Key>
void toggle(std::set<Key>& set, const Key& key) {
    const auto [it, added] = set.insert(key);
    if (!added) set.erase(it);
}

// sign x the sum over the sheet's triangles of the volume of the tetrahedron (m, P, Q, R) with
// its orientation: positive when (Q - P) x (R - P) points away from m.
double signedVolume(const Sheet3D& sheet, const double m[3]) {
    const int nt = sheet.getNumberOfTriangles();
    const unsigned nv = static_cast<unsigned>(sheet.getNumberOfVertices());
    const int* tri = sheet.getTriangleArray();
    const float* v = sheet.getVertexArray();  // six floats per vertex: position and normal
    double sum = 0.0;
    for (int t = 0; t < nt; ++t, tri += 3) {
        const unsigned a = static_cast<unsigned>(tri[0]), b = static_cast<unsigned>(tri[1]),
                       c = static_cast<unsigned>(tri[2]);
        if (a >= nv || b >= nv || c >= nv) continue;
        const float *P = v + 6 * std::size_t{a}, *Q = v + 6 * std::size_t{b}, *R = v + 6 * std::size_t{c};
        const double px = P[0], py = P[1], pz = P[2];
        const double ux = Q[0] - px, uy = Q[1] - py, uz = Q[2] - pz;
        const double wx = R[0] - px, wy = R[1] - py, wz = R[2] - pz;
        const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        sum += nx * (m[0] - px) + ny * (m[1] - py) + nz * (m[2] - pz);
    }
    return sum / 6.0;
}

}  // namespace

double RenderDrawGeom3DAlgo::getMeasure(const RenderDrawGeom3D& rd, int dim, const std::vector<int>& entities,
                                        bool& valid) {
    valid = true;
    double result = 0.0;
    if (dim == 1) {
        const int count = rd.getNumberOfCurves();
        for (const int c : entities) {
            checkNumber(c, count, __LINE__);
            const auto& curve = rd.getCurve(c);
            if (!curve.isValid()) {
                valid = false;
                return 0.0;
            }
            result += renderpicking::curve3DLength(curve);
        }
    } else if (dim == 2) {
        const int count = rd.getNumberOfSheets();
        for (const int t : entities) {
            checkNumber(t, count, __LINE__);
            const Sheet3D& sheet = rd.getSheet(t);
            if (!sheet.isComplete()) {
                valid = false;
                return 0.0;
            }
            result += renderpicking::sheet3DArea(sheet);
        }
    } else if (dim == 3) {
        const int count = rd.getNumberOfSolids();
        std::map<int, int> signs;  // sheet -> +1 when the listed solid is on its up side
        for (const int s : entities) {
            checkNumber(s, count, __LINE__);
            forEachSeparatingSheet(rd, s, [&](int t, const Sheet3D& sheet) {
                const auto [it, added] = signs.emplace(t, sheet.getUpSolid() == s ? 1 : -1);
                if (!added) signs.erase(it);
            });
        }
        const auto& box = rd.getBoundingBox3D();
        const double m[3] = {(box.getMaxX() + box.getMinX()) * 0.5f, (box.getMaxY() + box.getMinY()) * 0.5f,
                             (box.getMaxZ() + box.getMinZ()) * 0.5f};
        for (const auto& [t, sign] : signs) {
            const Sheet3D& sheet = rd.getSheet(t);
            if (!sheet.isComplete()) {
                valid = false;
                return 0.0;
            }
            result += sign * signedVolume(sheet, m);
        }
    }
    return result;
}

double RenderDrawGeom3DAlgo::getBndMeasure(const RenderDrawGeom3D& rd, int dim, const std::vector<int>& entities) {
    double result = 0.0;
    if (dim == 2) {
        const int count = rd.getNumberOfSheets(), curves = rd.getNumberOfCurves();
        const qndatacarrier::Adjacent& adj = rd.getSheetToCurveAdjacent();
        std::set<int> bounding;
        for (const int t : entities) {
            checkNumber(t, count, __LINE__);
            const int n = adj.getNumberOfAdjacents(t);
            const int* c = adj.getAdjacents(t);
            const int* o = adj.getAdjacentOrientations(t);
            for (int k = 0; k < n; ++k)
                if (o[k] != 2 && c[k] >= 0 && c[k] < curves) toggle(bounding, c[k]);
        }
        for (const int c : bounding) {
            const auto& curve = rd.getCurve(c);
            if (!curve.isValid()) return 0.0;
            result += renderpicking::curve3DLength(curve);
        }
    } else if (dim == 3) {
        const int count = rd.getNumberOfSolids();
        std::set<int> bounding;
        for (const int s : entities) {
            checkNumber(s, count, __LINE__);
            forEachSeparatingSheet(rd, s, [&](int t, const Sheet3D&) { toggle(bounding, t); });
        }
        for (const int t : bounding) {
            const Sheet3D& sheet = rd.getSheet(t);
            if (!sheet.isValid()) return 0.0;
            result += renderpicking::sheet3DArea(sheet);
        }
    }
    return result;
}
