// RenderDrawGeom1DAlgo: the lengths of 1-D render curves.
#include "renderdrawgeom1dalgo.h"

#include <string>
#include <vector>

#include "renderalgocheck.h"
#include "renderdrawgeom.h"
#include "renderpicking.h"

// Split off renderdrawgeom1dalgo.cpp: failures name the source unit renderdrawgeom1dalgo.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom1dalgo"))

double RenderDrawGeom1DAlgo::getMeasure(const qndatacarrier::RenderDrawGeom1D& rd, int dim,
                                        const std::vector<int>& entities) {
    if (dim == 0) return 0.0;
    const int count = rd.getNumberOfCurves();
    double result = 0.0;
    for (const int c : entities) {
        renderalgo::checkEntityNumber(c, count, "Tavrel_assertion_failure", "curve", QN_SRC, __LINE__);
        result += renderpicking::curve1DLength(rd.getCurve(c));
    }
    return result;
}

double RenderDrawGeom1DAlgo::getBndMeasure(const qndatacarrier::RenderDrawGeom1D&, int, const std::vector<int>&) {
    return 0.0;
}
