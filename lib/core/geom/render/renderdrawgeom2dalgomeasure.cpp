// RenderDrawGeom2DAlgo: lengths and areas of 2-D render data and the length of the boundary of
// a set of faces.
#include "renderdrawgeom2dalgo.h"

#include <set>
#include <string>
#include <vector>

#include "renderalgocheck.h"
#include "renderdrawgeom.h"
#include "renderpicking.h"

// Split off renderdrawgeom2dalgo.cpp: failures name the source unit renderdrawgeom2dalgo.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom2dalgo"))

using qndatacarrier::RenderDrawGeom2D;

namespace {

void checkNumber(int n, int count, int line) {
    renderalgo::checkEntityNumber(n, count, "Tavrel_assertion_failure", "entity", QN_SRC, line);
}

}  // namespace

double RenderDrawGeom2DAlgo::getMeasure(const RenderDrawGeom2D& rd, int dim, const std::vector<int>& entities) {
    double result = 0.0;
    if (dim == 1) {
        const int count = rd.getNumberOfCurves();
        for (const int c : entities) {
            checkNumber(c, count, __LINE__);
            const auto& curve = rd.getCurve(c);
            if (!curve.isValid()) return 0.0;
            result += renderpicking::curve2DLength(curve);
        }
    } else if (dim == 2) {
        const int count = rd.getNumberOfFaces();
        for (const int f : entities) {
            checkNumber(f, count, __LINE__);
            const auto& face = rd.getFace(f);
            if (!face.isValid()) return 0.0;
            result += renderpicking::face2DArea(face);
        }
    }
    return result;
}

double RenderDrawGeom2DAlgo::getBndMeasure(const RenderDrawGeom2D& rd, int dim, const std::vector<int>& entities) {
    if (dim != 2) return 0.0;
    const int count = rd.getNumberOfFaces(), curves = rd.getNumberOfCurves();
    const qndatacarrier::Adjacent& adj = rd.getFaceToCurveAdjacent();
    std::set<int> bounding;  // curves met an odd number of times
    for (const int f : entities) {
        checkNumber(f, count, __LINE__);
        const int n = adj.getNumberOfAdjacents(f);
        const int* c = adj.getAdjacents(f);
        for (int k = 0; k < n; ++k) {
            if (c[k] < 0 || c[k] >= curves) continue;
            const auto& curve = rd.getCurve(c[k]);
            if (curve.getUpFace() == curve.getDownFace()) continue;
            const auto [it, added] = bounding.insert(c[k]);
            if (!added) bounding.erase(it);
        }
    }
    double result = 0.0;
    for (const int c : bounding) {
        const auto& curve = rd.getCurve(c);
        if (!curve.isValid()) return 0.0;
        result += renderpicking::curve2DLength(curve);
    }
    return result;
}
