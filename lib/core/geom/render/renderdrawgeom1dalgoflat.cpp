// RenderDrawGeom1DAlgo: the flat arrays of 1-D render data handed to the Java side.
#include "renderdrawgeom1dalgo.h"

#include <cstddef>
#include <string>
#include <vector>

#include "exception.h"
#include "renderdrawgeom.h"
#include "renderflatarrays.h"

// Split off renderdrawgeom1dalgo.cpp: failures name the source unit renderdrawgeom1dalgo.
#undef QN_SRC
// Flattens 1-D render data into one coordinate array and five index lists, and gives elements and
// coordinates for single points. getMLRenderData writes the points first and the inner curve
// vertices after them, so point i is also coordinate i and curve ends can refer to the points. The
// segment lists take their length from getMLRenderEdgSize. Errors are reported under the name
// given here.
#define QN_SRC (std::string("renderdrawgeom1dalgo"))

using qndatacarrier::RenderDrawGeom1D;
using renderflat::at;

void RenderDrawGeom1DAlgo::getMLRenderData(const RenderDrawGeom1D& rd, std::vector<std::vector<float>>& coords,
                                           std::vector<std::vector<int>>& lists) {
    coords.assign(1, {});
    lists.assign(5, {});
    std::vector<float>& x = coords[0];
    const int np = rd.getNumberOfPoints(), nc = rd.getNumberOfCurves();

    lists[0].resize(at(np));
    lists[1].resize(at(np));
    for (int i = 0; i < np; ++i) {
        x.push_back(rd.getPoint(i).x);
        lists[0][at(i)] = i;
        lists[1][at(i)] = i + 1;
    }

    const std::size_t numSegments = at(getMLRenderEdgSize(rd));
    // The length covers the curves skipped below too; they do not advance seg, so entries that are
    // never written stay 0.
    for (int l = 2; l <= 4; ++l) lists[at(l)].assign(numSegments, 0);
    std::size_t seg = 0;
    for (int c = 0; c < nc; ++c) {
        const qndatacarrier::Curve1D& curve = rd.getCurve(c);
        const int k = curve.getNumberOfVertices();
        if (!curve.isValid() || k < 2) continue;
        const renderflat::CurveEnds ends = renderflat::curveEnds(rd.getCurveToPointAdjacent(), c, np, QN_SRC, __LINE__);
        // Must be read before the inner vertices are appended, as it is the index of the first of
        // them. With 3 points and a first curve of 4 vertices, first is 3, vertices 1 and 2 are
        // added, and the next curve starts at 5.
        const int first = static_cast<int>(x.size());
        for (int j = 1; j + 1 < k; ++j) x.push_back(curve.getVertex(j).x);
        seg = renderflat::writeSegments(lists, seg, k, ends, first, c);
    }
}

int RenderDrawGeom1DAlgo::getMLRenderVtxSize(const RenderDrawGeom1D& rd) { return rd.getNumberOfPoints(); }

int RenderDrawGeom1DAlgo::getMLRenderEdgSize(const RenderDrawGeom1D& rd) {
    int size = 0;
    for (int c = 0; c < rd.getNumberOfCurves(); ++c) size += renderflat::segments(rd.getCurve(c).getNumberOfVertices());
    return size;
}

// Each entity gets the single index 0, which fits the one coordinate per entity from
// getRenderVertices.
void RenderDrawGeom1DAlgo::getRenderElements(const RenderDrawGeom1D&, int dim, const std::vector<int>& entities,
                                             std::vector<std::vector<int>>& out) {
    out.assign(entities.size(), {});
    if (dim != 0) QN_THROW("Unsupported_dimension", "Dimension", dim);
    for (auto& e : out) e = {0};
}

void RenderDrawGeom1DAlgo::getRenderVertices(const RenderDrawGeom1D& rd, int dim, const std::vector<int>& entities,
                                             std::vector<std::vector<float>>& out) {
    out.assign(entities.size(), {});
    // Entities are checked before the dimension, and out has already been resized when either
    // check throws.
    renderflat::checkEntities(entities, rd.getNumberOfPoints(), QN_SRC, __LINE__);
    if (dim != 0) QN_THROW("Unsupported_dimension", "Dimension", dim);
    for (std::size_t j = 0; j < entities.size(); ++j) out[j] = {rd.getPoint(entities[j]).x};
}
