// RenderDrawGeom3DAlgo: the flat arrays of 3-D render data handed to the Java side.
#include "renderdrawgeom3dalgo.h"

#include <cstddef>
#include <string>
#include <vector>

#include "dvec.h"
#include "exception.h"
#include "renderdrawgeom.h"
#include "renderflatarrays.h"
#include "tavrelassert.h"
#include "tvboolvector.h"

// Split off renderdrawgeom3dalgo.cpp: failures name the source unit renderdrawgeom3dalgo.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom3dalgo"))

using qndatacarrier::RenderDrawGeom3D;
using renderflat::at;

namespace {

// The entity accessors that the shared per-entity arrays take.
auto curveOf(const qndatacarrier::RenderDrawGeom3D& rd) {
    return [&rd](int n) -> const qndatacarrier::Curve3D& { return rd.getCurve(n); };
}
auto sheetOf(const qndatacarrier::RenderDrawGeom3D& rd) {
    return [&rd](int n) -> const qndatacarrier::Sheet3D& { return rd.getSheet(n); };
}

void checkNumbers(const std::vector<int>& numbers) {
    for (int v : numbers) TAVREL_ASSERT(v >= 0);
}

// The vertex-number tables that the flat arrays read: one entry per point, one list per curve
// and per sheet, and in each valid curve's and sheet's list one entry per vertex, none negative.
void checkVertexTables(const RenderDrawGeom3D& rd) {
    const int np = rd.getNumberOfPoints(), nc = rd.getNumberOfCurves(), ns = rd.getNumberOfSheets();
    if (np > 0) {
        TAVREL_ASSERT(rd.pointVertexNumbers.size() == at(np));
        checkNumbers(rd.pointVertexNumbers);
    }
    if (nc > 0) {
        TAVREL_ASSERT(rd.curveVertexNumbers.size() == at(nc));
        for (int c = 0; c < nc; ++c) {
            if (!rd.getCurve(c).isValid()) continue;
            TAVREL_ASSERT(rd.curveVertexNumbers[at(c)].size() == at(rd.getCurve(c).getNumberOfVertices()));
            checkNumbers(rd.curveVertexNumbers[at(c)]);
        }
    }
    if (ns > 0) {
        TAVREL_ASSERT(rd.sheetVertexNumbers.size() == at(ns));
        for (int s = 0; s < ns; ++s) {
            if (!rd.getSheet(s).isValid()) continue;
            TAVREL_ASSERT(rd.sheetVertexNumbers[at(s)].size() == at(rd.getSheet(s).getNumberOfVertices()));
            checkNumbers(rd.sheetVertexNumbers[at(s)]);
        }
    }
}

}  // namespace

void RenderDrawGeom3DAlgo::getMLRenderData(const RenderDrawGeom3D& rd, std::vector<std::vector<float>>& coords,
                                           std::vector<std::vector<int>>& lists) {
    lists.assign(9, {});
    checkVertexTables(rd);
    const int np = rd.getNumberOfPoints(), nc = rd.getNumberOfCurves(), ns = rd.getNumberOfSheets();

    if (np > 0) lists[0] = rd.pointVertexNumbers;
    lists[1].resize(at(np));
    for (int i = 0; i < np; ++i) lists[1][at(i)] = i + 1;

    const std::size_t numSegments = at(getMLRenderEdgSize(rd));
    for (int l = 2; l <= 4; ++l) lists[at(l)].reserve(numSegments);
    for (int c = 0; c < nc; ++c) {
        if (!rd.getCurve(c).isValid()) continue;
        const std::vector<int>& numbers = rd.curveVertexNumbers[at(c)];
        for (std::size_t j = 0; j + 1 < numbers.size(); ++j) {
            lists[2].push_back(numbers[j]);
            lists[3].push_back(numbers[j + 1]);
            lists[4].push_back(c + 1);
        }
    }

    const std::size_t numTriangles = at(getMLRenderTriSize(rd));
    for (int l = 5; l <= 8; ++l) lists[at(l)].reserve(numTriangles);
    for (int s = 0; s < ns; ++s) {
        const qndatacarrier::Sheet3D& sheet = rd.getSheet(s);
        if (!sheet.isValid()) continue;
        const int* numbers = rd.sheetVertexNumbers[at(s)].data();
        const int nv = sheet.getNumberOfVertices(), nt = sheet.getNumberOfTriangles();
        const int* t = sheet.getTriangleArray();
        for (int i = 0; i < nt; ++i, t += 3) {
            if (t[0] < 0 || t[0] >= nv || t[1] < 0 || t[1] >= nv || t[2] < 0 || t[2] >= nv) continue;
            lists[5].push_back(numbers[t[0]]);
            lists[6].push_back(numbers[t[1]]);
            lists[7].push_back(numbers[t[2]]);
            lists[8].push_back(s + 1);
        }
    }

    // Only the vertices that the lists use, in ascending number. getAllVertices covers every
    // number of the tables, so each number read from them indexes its result.
    const std::vector<qnvec::DVec3> all = rd.getAllVertices();
    qnvec::TvBoolVector used(all.size());
    static constexpr int kVertexLists[] = {0, 2, 3, 5, 6, 7};
    for (int l : kVertexLists)
        for (int v : lists[at(l)]) {
            TAVREL_ASSERT(at(v) < all.size());
            used.set(at(v));
        }
    const std::size_t numUsed = used.count();
    coords.assign(3, {});
    for (auto& row : coords) row.reserve(numUsed);
    std::vector<int> renumber;
    if (numUsed < all.size()) renumber.assign(all.size(), -1);
    for (std::size_t v = 0; v < all.size(); ++v) {
        if (!used(v)) continue;
        if (!renumber.empty()) renumber[v] = static_cast<int>(coords[0].size());
        coords[0].push_back(static_cast<float>(all[v].x));
        coords[1].push_back(static_cast<float>(all[v].y));
        coords[2].push_back(static_cast<float>(all[v].z));
    }
    if (renumber.empty()) return;
    for (int l : kVertexLists)
        for (int& v : lists[at(l)]) v = renumber[at(v)];
}

int RenderDrawGeom3DAlgo::getMLRenderVtxSize(const RenderDrawGeom3D& rd) { return rd.getNumberOfPoints(); }

int RenderDrawGeom3DAlgo::getMLRenderEdgSize(const RenderDrawGeom3D& rd) {
    return renderflat::validCurveSegments(rd);
}

int RenderDrawGeom3DAlgo::getMLRenderTriSize(const RenderDrawGeom3D& rd) {
    return renderflat::triangles(rd.getNumberOfSheets(), sheetOf(rd));
}

void RenderDrawGeom3DAlgo::getRenderElements(const RenderDrawGeom3D& rd, int dim, const std::vector<int>& entities,
                                             std::vector<std::vector<int>>& out) {
    renderflat::renderElements(rd, dim, entities, rd.getNumberOfSheets(), curveOf(rd), sheetOf(rd), out, QN_SRC, __LINE__);
}

void RenderDrawGeom3DAlgo::getRenderVertices(const RenderDrawGeom3D& rd, int dim, const std::vector<int>& entities,
                                             std::vector<std::vector<float>>& out) {
    out.assign(entities.size(), {});
    switch (dim) {
    case 0:
        renderflat::checkEntities(entities, rd.getNumberOfPoints(), QN_SRC, __LINE__);
        for (std::size_t j = 0; j < entities.size(); ++j) {
            const qndatacarrier::Point3D& p = rd.getPoint(entities[j]);
            out[j] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
        }
        return;
    case 1:
        renderflat::perValidEntity(entities, rd.getNumberOfCurves(), curveOf(rd), renderflat::vertexCoordinates<3>,
                                   out, QN_SRC, __LINE__);
        return;
    case 2:
        renderflat::checkEntities(entities, rd.getNumberOfSheets(), QN_SRC, __LINE__);
        for (std::size_t j = 0; j < entities.size(); ++j) {
            const qndatacarrier::Sheet3D& sheet = rd.getSheet(entities[j]);
            if (!sheet.isValid()) continue;
            const int nv = sheet.getNumberOfVertices();
            out[j].reserve(3 * at(nv));
            for (int i = 0; i < nv; ++i) {
                const qndatacarrier::VertexN3D& v = sheet.getVertex(i);
                out[j].insert(out[j].end(), {v.x, v.y, v.z});
            }
        }
        return;
    default:
        QN_THROW("Unsupported_dimension", "Dimension", dim);
    }
}

void RenderDrawGeom3DAlgo::getRenderNormals(const RenderDrawGeom3D& rd, const std::vector<int>& sheets,
                                            std::vector<std::vector<float>>& out) {
    out.assign(sheets.size(), {});
    renderflat::checkEntities(sheets, rd.getNumberOfSheets(), QN_SRC, __LINE__);
    for (std::size_t j = 0; j < sheets.size(); ++j) {
        const qndatacarrier::Sheet3D& sheet = rd.getSheet(sheets[j]);
        if (!sheet.isValid()) continue;
        const int nv = sheet.getNumberOfVertices();
        out[j].reserve(3 * at(nv));
        for (int i = 0; i < nv; ++i) {
            const qndatacarrier::VertexN3D& v = sheet.getVertex(i);
            out[j].insert(out[j].end(), {v.nx, v.ny, v.nz});
        }
    }
}
