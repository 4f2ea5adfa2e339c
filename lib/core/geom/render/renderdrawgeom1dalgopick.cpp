// RenderDrawGeom1DAlgo: picking 1-D render curves that touch an interval.
#include "renderdrawgeom1dalgo.h"

#include <string>
#include <vector>

#include "renderalgocheck.h"
#include "renderdrawgeom.h"
#include "renderpicking.h"

// Split off renderdrawgeom1dalgo.cpp: failures name the source unit renderdrawgeom1dalgo.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom1dalgo"))

namespace {

// Appends the listed curves that touch the interval to out; without out, whether one does.
bool touching(const qndatacarrier::RenderDrawGeom1D& rd, const renderpicking::Interval& interval, int dim,
              bool inside, const std::vector<int>& entities, std::vector<int>* out) {
    if (dim != 1 || inside) QN_THROW("Invalid entity dimension", "dim", dim);
    const int count = rd.getNumberOfCurves();
    for (const int c : entities) {
        renderalgo::checkEntityNumber(c, count, "Tavrel_assertion_failure", "curve", QN_SRC, __LINE__);
        if (!renderpicking::curve1DTouchesInterval(rd.getCurve(c), interval)) continue;
        if (!out) return true;
        out->push_back(c);
    }
    return false;
}

renderpicking::Interval interval(const std::vector<double>& box) {
    renderalgo::checkLength(box, 2, "box", QN_SRC, __LINE__);
    return {box[0], box[1]};
}

renderpicking::Interval interval(const std::vector<double>& centre, double radius) {
    renderalgo::checkLength(centre, 1, "centre", QN_SRC, __LINE__);
    return {centre[0] - radius, centre[0] + radius};
}

}  // namespace

void RenderDrawGeom1DAlgo::findEntitiesInBall(const qndatacarrier::RenderDrawGeom1D& rd,
                                              const std::vector<double>& centre, double radius, int dim, bool inside,
                                              const std::vector<int>& entities, std::vector<int>& out) {
    touching(rd, interval(centre, radius), dim, inside, entities, &out);
}

void RenderDrawGeom1DAlgo::findEntitiesInBox(const qndatacarrier::RenderDrawGeom1D& rd, const std::vector<double>& box,
                                             int dim, bool inside, const std::vector<int>& entities,
                                             std::vector<int>& out) {
    touching(rd, interval(box), dim, inside, entities, &out);
}

bool RenderDrawGeom1DAlgo::isInBall(const qndatacarrier::RenderDrawGeom1D& rd, const std::vector<double>& centre,
                                    double radius, int dim, bool inside, const std::vector<int>& entities) {
    return touching(rd, interval(centre, radius), dim, inside, entities, nullptr);
}

bool RenderDrawGeom1DAlgo::isInBox(const qndatacarrier::RenderDrawGeom1D& rd, const std::vector<double>& box, int dim,
                                   bool inside, const std::vector<int>& entities) {
    return touching(rd, interval(box), dim, inside, entities, nullptr);
}
