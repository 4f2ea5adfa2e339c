// RenderDrawGeom3DAlgo: picking curves, sheets and solids of 3-D render data by ball, box and
// cylindrical sector, inside or touching, and the carrier's box seen along an axis.
#include "renderdrawgeom3dalgo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "qnnan.h"
#include "renderalgocheck.h"
#include "renderdrawgeom.h"
#include "renderpicking.h"
#include "rendersector.h"

// Split off renderdrawgeom3dalgo.cpp: failures name the source unit renderdrawgeom3dalgo.
#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom3dalgo"))

using qndatacarrier::BoundingBox3D;
using qndatacarrier::Curve3D;
using qndatacarrier::RenderDrawGeom3D;
using qndatacarrier::Sheet3D;
using renderpicking::Box3;
using renderpicking::Point3;

namespace {

// Dimension 1 means curves, 2 sheets and 3 solids. The check has to run before a query, because
// Query::passes sends every value other than 1 and 2 to the solid branch.
void checkDimension(int dim) {
    if (dim < 1 || dim > 3) QN_THROW("Invalid entity dimension", "dim", dim);
}

// The length is checked first because the three element reads have no bounds check of their own.
Point3 point3(const std::vector<double>& v, const char* name) {
    renderalgo::checkLength(v, 3, name, QN_SRC, __LINE__);
    return {v[0], v[1], v[2]};
}

// What a query asks of one entity of each dimension, and where the solid test looks.
template <class CurvePass, class SheetPass>
struct Query {
    // A reference, as are the captures in the query lambdas, so a Query may not outlive the call
    // that built it.
    const RenderDrawGeom3D& rd;
    int dim;
    bool inside;
    CurvePass curvePass;
    SheetPass sheetPass;
    // Read only by solidPasses, as a quick rejection; curves and sheets go straight to their own
    // tests.
    BoundingBox3D shapeBox;
    // In touch mode: the point whose containment makes a solid pass, when usePoint.
    bool usePoint = false;
    Point3 point{};

    // Decides a solid by its boundary sheets: inside mode needs every sheet to pass, touch mode
    // needs one. Sheet numbers outside the carrier are skipped, so they neither fail nor pass the
    // solid.
    bool solidPasses(int s) const {
        // Boxes that do not meet rule out both containment and contact, which saves testing the
        // sheets.
        if (!rd.getBoundingBoxSolid(s).intersects(shapeBox)) return false;
        const qndatacarrier::Adjacent& adj = rd.getSolidToSheetAdjacent();
        const int n = adj.getNumberOfAdjacents(s), count = rd.getNumberOfSheets();
        const int* sheets = adj.getAdjacents(s);
        for (int k = 0; k < n; ++k) {
            const int t = sheets[k];
            if (t < 0 || t >= count) continue;
            const bool pass = sheetPass(rd.getSheet(t));
            if (inside && !pass) return false;
            if (!inside && pass) return true;
        }
        // In inside mode no sheet has failed by now. In touch mode none has passed, which leaves
        // the case of a shape lying wholly within the solid without reaching its boundary; one
        // point of the shape then settles it. The ray test comes last because it visits all sheets
        // of the carrier.
        if (inside) return true;
        return usePoint && RenderDrawGeom3DAlgo::pointInSolid(rd, {point[0], point[1], point[2]}, s);
    }

    // Each number is checked against the count of its own kind just before use. A yes/no query
    // that stops early therefore leaves the later numbers unchecked.
    bool passes(int n) const {
        switch (dim) {
            case 1:
                renderalgo::checkEntityNumber(n, rd.getNumberOfCurves(), "Tavrel_assertion_failure", "curve", QN_SRC,
                                              __LINE__);
                return curvePass(rd.getCurve(n));
            case 2:
                renderalgo::checkEntityNumber(n, rd.getNumberOfSheets(), "Tavrel_assertion_failure", "sheet", QN_SRC,
                                              __LINE__);
                return sheetPass(rd.getSheet(n));
            default:
                renderalgo::checkEntityNumber(n, rd.getNumberOfSolids(), "Tavrel_assertion_failure", "solid", QN_SRC,
                                              __LINE__);
                return solidPasses(n);
        }
    }

    // Appends the passing numbers to out; without out, the all (inside) or any (touch) answer.
    bool run(const std::vector<int>& entities, std::vector<int>* out) const {
        for (const int n : entities) {
            const bool pass = passes(n);
            if (out) {
                // Numbers keep the order of the list, a number listed twice is appended twice, and
                // what out held before stays.
                if (pass) out->push_back(n);
            } else if (pass != inside) {
                // One result settles the answer here. With inside set, passes of true, false stop
                // at the second entity and return false; in touch mode the first true stops the
                // loop.
                return pass;
            }
        }
        // An empty list gives true for inside and false for touch. With out the value says nothing
        // about the entities, and the find methods drop it.
        return inside;
    }
};

// Lambda types cannot be spelled out, so this function lets the compiler deduce both template
// arguments.
template <class CurvePass, class SheetPass>
Query<CurvePass, SheetPass> makeQuery(const RenderDrawGeom3D& rd, int dim, bool inside, CurvePass curvePass,
                                      SheetPass sheetPass, const BoundingBox3D& shapeBox) {
    // The values fill the fields in declaration order, so reordering Query means changing this
    // line too. The point test stays off until a caller sets usePoint.
    return Query<CurvePass, SheetPass>{rd, dim, inside, curvePass, sheetPass, shapeBox};
}

bool ball(const RenderDrawGeom3D& rd, const std::vector<double>& centre, double r, int dim, bool inside,
          const std::vector<int>& entities, std::vector<int>* out) {
    const Point3 c = point3(centre, "centre");
    checkDimension(dim);
    // Bounds come as min, max for each axis: centre (1, 2, 3) with radius 2 gives -1..3, 0..4 and
    // 1..5.
    const BoundingBox3D box(c[0] - r, c[0] + r, c[1] - r, c[1] + r, c[2] - r, c[2] + r);
    if (inside) {
        return makeQuery(
                   rd, dim, true, [&](const Curve3D& e) { return renderpicking::curve3DInsideBall(e, c, r); },
                   [&](const Sheet3D& e) { return renderpicking::sheet3DInsideBall(e, c, r); }, box)
            .run(entities, out);
    }
    auto q = makeQuery(
        rd, dim, false, [&](const Curve3D& e) { return renderpicking::curve3DTouchesBall(e, c, r); },
        [&](const Sheet3D& e) { return renderpicking::sheet3DTouchesBall(e, c, r); }, box);
    // If no boundary sheet touches the ball, the ball is wholly inside or wholly outside the
    // solid, so its centre decides.
    q.usePoint = true;
    q.point = c;
    return q.run(entities, out);
}

// The box pulled in to the carrier's box widened by a tenth of its largest side.
Box3 clampBox(const RenderDrawGeom3D& rd, const Box3& b) {
    const BoundingBox3D& g = rd.getBoundingBox3D();
    const double lo[3] = {g.getMinX(), g.getMinY(), g.getMinZ()}, hi[3] = {g.getMaxX(), g.getMaxY(), g.getMaxZ()};
    // For a carrier of 0..10 by 0..4 by 0..2 the margin m is 1, and an asked x range of -1000..5
    // becomes -1..5.
    const double m = 0.1 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    Box3 c;
    for (int k = 0; k < 3; ++k) {
        c[2 * k] = std::max(b[2 * k], lo[k] - m);
        c[2 * k + 1] = std::min(b[2 * k + 1], hi[k] + m);
    }
    return c;
}

bool box(const RenderDrawGeom3D& rd, const std::vector<double>& given, int dim, bool inside,
         const std::vector<int>& entities, std::vector<int>* out) {
    renderalgo::checkLength(given, 6, "box", QN_SRC, __LINE__);
    checkDimension(dim);
    Box3 b;
    std::copy_n(given.begin(), 6, b.begin());
    // Only touch mode clamps; inside mode compares with the box as given. Clamping also makes
    // infinite bounds finite, without which the midpoint taken below would be NaN for a range of
    // -inf..inf.
    if (!inside) b = clampBox(rd, b);
    const BoundingBox3D shapeBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    if (inside) {
        return makeQuery(
                   rd, dim, true, [&](const Curve3D& e) { return renderpicking::curve3DInsideBox(e, b); },
                   [&](const Sheet3D& e) { return renderpicking::sheet3DInsideBox(e, b); }, shapeBox)
            .run(entities, out);
    }
    auto q = makeQuery(
        rd, dim, false, [&](const Curve3D& e) { return renderpicking::curve3DTouchesBox(e, b); },
        [&](const Sheet3D& e) { return renderpicking::sheet3DTouchesBox(e, b); }, shapeBox);
    q.usePoint = true;
    q.point = {0.5 * (b[0] + b[1]), 0.5 * (b[2] + b[3]), 0.5 * (b[4] + b[5])};
    return q.run(entities, out);
}

// Holds references to the caller's vectors, so it is good only for the duration of the call. Both
// callers fill it by position: outer before inner, top before bottom.
struct CylinderArgs {
    const std::vector<double>& origin;
    const std::vector<double>& axis;
    const std::vector<double>& reference;
    double outer, inner, top, bottom, start, end;
};

// A find query in touch mode returns nothing at once when the inner radius exceeds the clamped
// outer radius (earlyExit).
bool cylinder(const RenderDrawGeom3D& rd, const CylinderArgs& a, int dim, bool inside,
              const std::vector<int>& entities, std::vector<int>* out, bool earlyExit) {
    const Point3 o = point3(a.origin, "origin"), x = point3(a.axis, "axis"), r = point3(a.reference, "reference");
    checkDimension(dim);
    const CylindricalSector given(o, x, r, a.outer, a.inner, a.top, a.bottom, a.start, a.end);
    if (inside) {
        return makeQuery(
                   rd, dim, true,
                   [&](const Curve3D& e) { return renderpicking::curve3DInsideCylinder(e, given); },
                   [&](const Sheet3D& e) { return renderpicking::sheet3DInsideCylinder(e, given); },
                   given.getBoundingBox())
            .run(entities, out);
    }
    // In this box z runs along the axis from the sector's centre, and x and y run from -R to R,
    // where R is the largest distance of a carrier corner from the axis.
    const BoundingBox3D B = RenderDrawGeom3DAlgo::getRotatedBoundingBox(rd, given.getCentre(), given.getAxis());
    const double R = B.getMaxX();
    const double G = 0.1 * std::max({double(B.getMaxZ()) - B.getMinZ(), double(B.getMaxX()) - B.getMinX(),
                                     double(B.getMaxY()) - B.getMinY()});
    // With R = 5 and an axial range of 0..20 the margin G is 2, so outer is at most 7.07 + 2 =
    // 9.07, top at most 22 and bottom at least -2.
    const double outer = std::min(std::sqrt(2.0) * R + G, a.outer);
    const double top = std::min(B.getMaxZ() + G, a.top);
    const double bottom = std::max(B.getMinZ() - G, a.bottom);
    // Leaves out as it was, and the entity numbers are not checked on this path.
    if (earlyExit && a.inner > outer) return false;
    const CylindricalSector clamped(o, x, r, outer, a.inner, top, bottom, a.start, a.end);
    auto q = makeQuery(
        rd, dim, false, [&](const Curve3D& e) { return renderpicking::curve3DTouchesCylinder(e, clamped); },
        [&](const Sheet3D& e) { return renderpicking::sheet3DTouchesCylinder(e, clamped); },
        clamped.getBoundingBox());
    // Looks at the ends as asked, not as clamped. If either is infinite the point test is off and
    // a solid passes only through a sheet that touches the sector.
    q.usePoint = !qnIsInf(a.top) && !qnIsInf(a.bottom);
    const qnvec::DVec3 mid = clamped.getMidPoint();
    q.point = {mid.x, mid.y, mid.z};
    return q.run(entities, out);
}

}  // namespace

void RenderDrawGeom3DAlgo::findEntitiesInBall(const RenderDrawGeom3D& rd, const std::vector<double>& centre,
                                              double radius, int dim, bool inside, const std::vector<int>& entities,
                                              std::vector<int>& out) {
    ball(rd, centre, radius, dim, inside, entities, &out);
}

bool RenderDrawGeom3DAlgo::isInBall(const RenderDrawGeom3D& rd, const std::vector<double>& centre, double radius,
                                    int dim, bool inside, const std::vector<int>& entities) {
    // The null list selects the yes/no answer of Query::run.
    return ball(rd, centre, radius, dim, inside, entities, nullptr);
}

void RenderDrawGeom3DAlgo::findEntitiesInBox(const RenderDrawGeom3D& rd, const std::vector<double>& box, int dim,
                                             bool inside, const std::vector<int>& entities, std::vector<int>& out) {
    ::box(rd, box, dim, inside, entities, &out);
}

bool RenderDrawGeom3DAlgo::isInBox(const RenderDrawGeom3D& rd, const std::vector<double>& box, int dim, bool inside,
                                   const std::vector<int>& entities) {
    // The leading :: is needed because the parameter box hides the function of the same name.
    return ::box(rd, box, dim, inside, entities, nullptr);
}

void RenderDrawGeom3DAlgo::findEntitiesInCylinder(const RenderDrawGeom3D& rd, const std::vector<double>& origin,
                                                  const std::vector<double>& axis,
                                                  const std::vector<double>& reference, double outerRadius,
                                                  double innerRadius, double top, double bottom, double startAngle,
                                                  double endAngle, int dim, bool inside,
                                                  const std::vector<int>& entities, std::vector<int>& out) {
    cylinder(rd, {origin, axis, reference, outerRadius, innerRadius, top, bottom, startAngle, endAngle}, dim, inside,
             entities, &out, true);
}

bool RenderDrawGeom3DAlgo::isInCylinder(const RenderDrawGeom3D& rd, const std::vector<double>& origin,
                                        const std::vector<double>& axis, const std::vector<double>& reference,
                                        double outerRadius, double innerRadius, double top, double bottom,
                                        double startAngle, double endAngle, int dim, bool inside,
                                        const std::vector<int>& entities) {
    return cylinder(rd, {origin, axis, reference, outerRadius, innerRadius, top, bottom, startAngle, endAngle}, dim,
                    inside, entities, nullptr, false);
}

// Measures the eight corners of the carrier's box against the axis. The axis must have unit
// length, or d - axis * a would not be perpendicular to it.
BoundingBox3D RenderDrawGeom3DAlgo::getRotatedBoundingBox(const RenderDrawGeom3D& rd, const qnvec::DVec3& origin,
                                                          const qnvec::DVec3& axis) {
    const BoundingBox3D& g = rd.getBoundingBox3D();
    const double xs[2] = {g.getMinX(), g.getMaxX()}, ys[2] = {g.getMinY(), g.getMaxY()},
                 zs[2] = {g.getMinZ(), g.getMaxZ()};
    // Starting at zero keeps the origin within the axial range: a carrier lying at 5..8 along the
    // axis gives 0..8.
    double R = 0.0, amin = 0.0, amax = 0.0;
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the corner: k = 5 is binary 101 and takes the maximum x, minimum y
        // and maximum z.
        const qnvec::DVec3 d = qnvec::DVec3(xs[k & 1], ys[(k >> 1) & 1], zs[k >> 2]) - origin;
        const double a = d * axis;
        // The point of a box farthest from a line is one of its corners, so R bounds the whole
        // box.
        R = std::max(R, (d - axis * a).norm());
        amin = std::min(amin, a);
        amax = std::max(amax, a);
    }
    return BoundingBox3D(-R, R, -R, R, amin, amax);
}
