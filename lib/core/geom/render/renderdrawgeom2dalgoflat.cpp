// RenderDrawGeom2DAlgo: the flat arrays of 2-D render data handed to the Java side.
#include "renderdrawgeom2dalgo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "exception.h"
#include "hashutil.h"
#include "renderdrawgeom.h"
#include "renderflatarrays.h"
#include "tavrelassert.h"

// Split off renderdrawgeom2dalgo.cpp: failures name the source unit renderdrawgeom2dalgo.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom2dalgo"))

using qndatacarrier::RenderDrawGeom2D;
using renderflat::at;

namespace {

// The entity accessors that the shared per-entity arrays take.
auto curveOf(const qndatacarrier::RenderDrawGeom2D& rd) {
    return [&rd](int n) -> const qndatacarrier::Curve2D& { return rd.getCurve(n); };
}
auto faceOf(const qndatacarrier::RenderDrawGeom2D& rd) {
    return [&rd](int n) -> const qndatacarrier::Face2D& { return rd.getFace(n); };
}

struct Rows {
    std::vector<std::vector<float>>& coords;
    int append(float x, float y) {
        coords[0].push_back(x);
        coords[1].push_back(y);
        return static_cast<int>(coords[0].size()) - 1;
    }
};

// The valid entries of entity i of adj (those below count).
template <class F>
void forAdjacent(const qndatacarrier::Adjacent& adj, int i, int count, F&& f) {
    const int n = adj.getNumberOfAdjacents(i);
    const int* e = adj.getAdjacents(i);
    for (int k = 0; k < n; ++k)
        if (e[k] >= 0 && e[k] < count) f(e[k]);
}

}  // namespace

void RenderDrawGeom2DAlgo::getMLRenderData(const RenderDrawGeom2D& rd, std::vector<std::vector<float>>& coords,
                                           std::vector<std::vector<int>>& lists) {
    coords.assign(2, {});
    lists.assign(9, {});
    Rows rows{coords};
    const int np = rd.getNumberOfPoints(), nc = rd.getNumberOfCurves(), nf = rd.getNumberOfFaces();

    lists[0].resize(at(np));
    lists[1].resize(at(np));
    for (int i = 0; i < np; ++i) {
        rows.append(rd.getPoint(i).x, rd.getPoint(i).y);
        lists[0][at(i)] = i;
        lists[1][at(i)] = i + 1;
    }

    // Each valid curve's interior vertices become the points firstInterior[c], ... in order.
    const std::size_t numSegments = at(getMLRenderEdgSize(rd));
    for (int l = 2; l <= 4; ++l) lists[at(l)].assign(numSegments, 0);
    std::vector<int> firstInterior(at(nc), 0), numInterior(at(nc), 0);
    std::size_t seg = 0;
    for (int c = 0; c < nc; ++c) {
        const qndatacarrier::Curve2D& curve = rd.getCurve(c);
        const int k = curve.getNumberOfVertices();
        if (!curve.isValid() || k < 2) continue;
        const renderflat::CurveEnds ends = renderflat::curveEnds(rd.getCurveToPointAdjacent(), c, np, QN_SRC, __LINE__);
        firstInterior[at(c)] = static_cast<int>(coords[0].size());
        numInterior[at(c)] = k - 2;
        for (int j = 1; j + 1 < k; ++j) rows.append(curve.getVertex(j).x, curve.getVertex(j).y);
        seg = renderflat::writeSegments(lists, seg, k, ends, firstInterior[at(c)], c);
    }

    const std::size_t numTriangles = at(getMLRenderTriSize(rd));
    for (int l = 5; l <= 8; ++l) lists[at(l)].assign(numTriangles, 0);
    std::size_t tri = 0;
    std::vector<int> number;
    for (int f = 0; f < nf; ++f) {
        const qndatacarrier::Face2D& face = rd.getFace(f);
        const int nv = face.getNumberOfVertices();
        if (nv < 1) continue;
        // A face whose vertices all lie at the origin still needs cells of nonzero size.
        double scale = 0;
        for (int i = 0; i < nv; ++i)
            scale = std::max({scale, std::fabs(double(face.getVertex(i).x)), std::fabs(double(face.getVertex(i).y))});
        if (scale == 0) scale = 1;

        unsigned size = 0;
        forAdjacent(rd.getFaceToPointAdjacent(), f, np, [&](int) { ++size; });
        forAdjacent(rd.getFaceToCurveAdjacent(), f, nc, [&](int c) { size += static_cast<unsigned>(numInterior[at(c)]); });
        CoordHashMap map(2, scale, size, false, 1e-9, 0.001);
        // A point listed twice is one point; two different points in one place are a fault.
        auto insert = [&](int point) {
            const double xy[2] = {coords[0][at(point)], coords[1][at(point)]};
            const auto [value, added] = map.insert(xy, point, true);
            TAVREL_ASSERT(added || *value == point);
        };
        forAdjacent(rd.getFaceToPointAdjacent(), f, np, insert);
        forAdjacent(rd.getFaceToCurveAdjacent(), f, nc, [&](int c) {
            for (int j = 0; j < numInterior[at(c)]; ++j) insert(firstInterior[at(c)] + j);
        });

        number.resize(at(nv));
        for (int i = 0; i < nv; ++i) {
            const qndatacarrier::Vertex2D& v = face.getVertex(i);
            const double xy[2] = {v.x, v.y};
            const int* found = map.find(xy);
            number[at(i)] = found ? *found : rows.append(v.x, v.y);
        }
        const int* t = face.getTriangleArray();
        for (int i = 0; i < face.getNumberOfTriangles(); ++i, t += 3) {
            if (t[0] < 0 || t[0] >= nv || t[1] < 0 || t[1] >= nv || t[2] < 0 || t[2] >= nv) continue;
            lists[5][tri] = number[at(t[0])];
            lists[6][tri] = number[at(t[1])];
            lists[7][tri] = number[at(t[2])];
            lists[8][tri] = f + 1;
            ++tri;
        }
    }
}

int RenderDrawGeom2DAlgo::getMLRenderVtxSize(const RenderDrawGeom2D& rd) { return rd.getNumberOfPoints(); }

int RenderDrawGeom2DAlgo::getMLRenderEdgSize(const RenderDrawGeom2D& rd) {
    return renderflat::validCurveSegments(rd);
}

int RenderDrawGeom2DAlgo::getMLRenderTriSize(const RenderDrawGeom2D& rd) {
    return renderflat::triangles(rd.getNumberOfFaces(), faceOf(rd));
}

void RenderDrawGeom2DAlgo::getRenderElements(const RenderDrawGeom2D& rd, int dim, const std::vector<int>& entities,
                                             std::vector<std::vector<int>>& out) {
    renderflat::renderElements(rd, dim, entities, rd.getNumberOfFaces(), curveOf(rd), faceOf(rd), out, QN_SRC, __LINE__);
}

void RenderDrawGeom2DAlgo::getRenderVertices(const RenderDrawGeom2D& rd, int dim, const std::vector<int>& entities,
                                             std::vector<std::vector<float>>& out) {
    out.assign(entities.size(), {});
    switch (dim) {
    case 0:
        renderflat::checkEntities(entities, rd.getNumberOfPoints(), QN_SRC, __LINE__);
        for (std::size_t j = 0; j < entities.size(); ++j)
            out[j] = {rd.getPoint(entities[j]).x, rd.getPoint(entities[j]).y};
        return;
    case 1:
        renderflat::perValidEntity(entities, rd.getNumberOfCurves(), curveOf(rd), renderflat::vertexCoordinates<2>,
                                   out, QN_SRC, __LINE__);
        return;
    case 2:
        renderflat::perValidEntity(entities, rd.getNumberOfFaces(), faceOf(rd), renderflat::vertexCoordinates<2>, out,
                                   QN_SRC, __LINE__);
        return;
    default:
        QN_THROW("Unsupported_dimension", "Dimension", dim);
    }
}
