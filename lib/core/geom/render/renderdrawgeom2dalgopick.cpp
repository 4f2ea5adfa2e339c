// RenderDrawGeom2DAlgo: picking curves and faces of 2-D render data by disk, box and annular
// sector, inside or touching.
#include "renderdrawgeom2dalgo.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "renderalgocheck.h"
#include "renderdrawgeom.h"
#include "renderpicking.h"
#include "rendersector.h"

// Split off renderdrawgeom2dalgo.cpp: failures name the source unit renderdrawgeom2dalgo.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom2dalgo"))

using qndatacarrier::Curve2D;
using qndatacarrier::Face2D;
using qndatacarrier::RenderDrawGeom2D;
using renderpicking::Box2;
using renderpicking::Point2;

namespace {

void checkDimension(int dim, const char* key = "Invalid entity dimension") {
    if (dim != 1 && dim != 2) QN_THROW(key, "dim", dim);
}

Point2 point2(const std::vector<double>& v) {
    renderalgo::checkLength(v, 2, "centre", QN_SRC, __LINE__);
    return {v[0], v[1]};
}

// Appends the listed curves (dim 1) or faces (2) that pass to out; without out, whether all
// (inside) or any (touch) pass.
template <class CurvePass, class FacePass>
bool run(const RenderDrawGeom2D& rd, int dim, bool inside, const std::vector<int>& entities, std::vector<int>* out,
         CurvePass curvePass, FacePass facePass) {
    for (const int n : entities) {
        bool pass;
        if (dim == 1) {
            renderalgo::checkEntityNumber(n, rd.getNumberOfCurves(), "Tavrel_assertion_failure", "curve", QN_SRC,
                                          __LINE__);
            pass = curvePass(rd.getCurve(n));
        } else {
            renderalgo::checkEntityNumber(n, rd.getNumberOfFaces(), "Tavrel_assertion_failure", "face", QN_SRC,
                                          __LINE__);
            pass = facePass(rd.getFace(n));
        }
        if (out) {
            if (pass) out->push_back(n);
        } else if (pass != inside) {
            return pass;
        }
    }
    return inside;
}

bool ball(const RenderDrawGeom2D& rd, const std::vector<double>& centre, double r, int dim, bool inside,
          const std::vector<int>& entities, std::vector<int>* out) {
    const Point2 c = point2(centre);
    checkDimension(dim);
    if (inside)
        return run(
            rd, dim, true, entities, out, [&](const Curve2D& e) { return renderpicking::curve2DInsideBall(e, c, r); },
            [&](const Face2D& e) { return renderpicking::face2DInsideBall(e, c, r); });
    return run(
        rd, dim, false, entities, out, [&](const Curve2D& e) { return renderpicking::curve2DTouchesBall(e, c, r); },
        [&](const Face2D& e) { return renderpicking::face2DTouchesBall(e, c, r); });
}

bool box(const RenderDrawGeom2D& rd, const std::vector<double>& given, int dim, bool inside,
         const std::vector<int>& entities, std::vector<int>* out, const char* dimKey) {
    renderalgo::checkLength(given, 4, "box", QN_SRC, __LINE__);
    checkDimension(dim, dimKey);
    Box2 b;
    std::copy_n(given.begin(), 4, b.begin());
    if (inside)
        return run(
            rd, dim, true, entities, out, [&](const Curve2D& e) { return renderpicking::curve2DInsideBox(e, b); },
            [&](const Face2D& e) { return renderpicking::face2DInsideBox(e, b); });
    // Pulled in to the carrier's box widened by a tenth of its larger side.
    const auto& g = rd.getBoundingBox2D();
    const double lo[2] = {g.getMinX(), g.getMinY()}, hi[2] = {g.getMaxX(), g.getMaxY()};
    const double m = 0.1 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
    for (int k = 0; k < 2; ++k) {
        b[2 * k] = std::max(b[2 * k], lo[k] - m);
        b[2 * k + 1] = std::min(b[2 * k + 1], hi[k] + m);
    }
    return run(
        rd, dim, false, entities, out, [&](const Curve2D& e) { return renderpicking::curve2DTouchesBox(e, b); },
        [&](const Face2D& e) { return renderpicking::face2DTouchesBox(e, b); });
}

bool disk(const RenderDrawGeom2D& rd, const std::vector<double>& centre, double outer, double inner, double start,
          double end, int dim, bool inside, const std::vector<int>& entities, std::vector<int>* out) {
    const Point2 c = point2(centre);
    checkDimension(dim);
    const AnnularSector sector(c, outer, inner, start, end);
    if (inside)
        return run(
            rd, dim, true, entities, out,
            [&](const Curve2D& e) { return renderpicking::curve2DInsideSector(e, sector); },
            [&](const Face2D& e) { return renderpicking::face2DInsideSector(e, sector); });
    return run(
        rd, dim, false, entities, out,
        [&](const Curve2D& e) { return renderpicking::curve2DTouchesSector(e, sector); },
        [&](const Face2D& e) { return renderpicking::face2DTouchesSector(e, sector); });
}

}  // namespace

void RenderDrawGeom2DAlgo::findEntitiesInBall(const RenderDrawGeom2D& rd, const std::vector<double>& centre,
                                              double radius, int dim, bool inside, const std::vector<int>& entities,
                                              std::vector<int>& out) {
    ball(rd, centre, radius, dim, inside, entities, &out);
}

bool RenderDrawGeom2DAlgo::isInBall(const RenderDrawGeom2D& rd, const std::vector<double>& centre, double radius,
                                    int dim, bool inside, const std::vector<int>& entities) {
    return ball(rd, centre, radius, dim, inside, entities, nullptr);
}

void RenderDrawGeom2DAlgo::findEntitiesInBox(const RenderDrawGeom2D& rd, const std::vector<double>& box, int dim,
                                             bool inside, const std::vector<int>& entities, std::vector<int>& out) {
    ::box(rd, box, dim, inside, entities, &out, "Invalid entity dimension");
}

bool RenderDrawGeom2DAlgo::isInBox(const RenderDrawGeom2D& rd, const std::vector<double>& box, int dim, bool inside,
                                   const std::vector<int>& entities) {
    return ::box(rd, box, dim, inside, entities, nullptr,
                 inside ? "Invalid entity dimension" : "Invalid_entity_dimension");
}

void RenderDrawGeom2DAlgo::findEntitiesInDisk(const RenderDrawGeom2D& rd, const std::vector<double>& centre,
                                              double outerRadius, double innerRadius, double startAngle,
                                              double endAngle, int dim, bool inside,
                                              const std::vector<int>& entities, std::vector<int>& out) {
    disk(rd, centre, outerRadius, innerRadius, startAngle, endAngle, dim, inside, entities, &out);
}

bool RenderDrawGeom2DAlgo::isInDisk(const RenderDrawGeom2D& rd, const std::vector<double>& centre,
                                    double outerRadius, double innerRadius, double startAngle, double endAngle,
                                    int dim, bool inside, const std::vector<int>& entities) {
    return disk(rd, centre, outerRadius, innerRadius, startAngle, endAngle, dim, inside, entities, nullptr);
}
