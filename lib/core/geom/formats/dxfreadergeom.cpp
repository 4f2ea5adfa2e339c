// The geometry of the DXF entities: each kind's 2-D curve, solid and point objects through the
// native kernel, the extrusion mirror, and the expansion of blocks by INSERT.
#include "dxfreader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "array.h"
#include "box.h"
#include "dxfreaderfail.h"
#include "exception.h"
#include "geom.h"
#include "geomcurve2.h"
#include "geomutil.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrelcurve2.h"
#include "transform.h"

namespace qngeom {

namespace {

using GeomList = std::vector<std::shared_ptr<Geom>>;

// Degrees become radians with c_pi / 180 throughout, and angles are reduced to one turn with
// c_twoPi.
constexpr double c_pi = 3.14159265358979323846;
constexpr double c_twoPi = 2 * c_pi;
// Relative, not absolute: makeBezierCurve multiplies it by the size of the curve's box.
constexpr double c_bezierTol = 1e-6;
// Bounds two recursions alike: the blocks being expanded in DxfInsert::addToLayer and the depth of
// DxfReader::countCopies.
constexpr int c_maxNesting = 100;

// A control polygon: x, y and weight per control point (coordinates not multiplied by the
// weight).
struct ControlPolygon {
    // Parallel vectors: push appends to all three, so index i is one control point in each.
    std::vector<double> x, y, w;
    size_t size() const { return x.size(); }
    void push(double px, double py, double pw) {
        x.push_back(px);
        y.push_back(py);
        w.push_back(pw);
    }
};

// The rational Bezier curve of degree d through the kernel; above degree 3 its spline
// approximation within rho times the largest side of its box.
std::shared_ptr<GeomCurve2> makeBezierCurve(int d, const double* x, const double* y, const double* w, double rho) {
    // Degrees 1 to 3 come back as the kernel made them. For a higher degree the tolerance follows
    // the curve's size: with rho 1e-6, a box of 200 by 50 gives 2e-4. An empty box leaves side at
    // 0 and so asks for tolerance 0.
    std::shared_ptr<GeomCurve2> curve;
    tavrelGeomUtil().createBezierCurve2(curve, d, x, y, w);
    if (d <= 3)
        return curve;
    const auto box = curve->getFullCoordBox();
    double side = 0;
    for (int k = 0; k < 2 && !box->isEmpty(); ++k)
        side = std::max(side, box->getMaxCoord(k) - box->getMinCoord(k));
    auto approx = curve->approxSplineCurveKeep(0.0, 1.0, 5, rho * side);
    // The edges of a part must be TavrelCurve2 objects, so another type stops the conversion here
    // rather than inside createPart2FromDxf.
    if (!dynamic_cast<const TavrelCurve2*>(approx.get()))
        dxfreader::fail("Internal_geometry_error", "The spline approximation is no TavrelCurve2");
    return approx;
}

// Makes one kernel object and appends it, so callers find it as list.back(). type is 0 for a
// point, 1 for a curve and 2 for a solid. The arrays are stored by column: vtx has all x, then all
// y; edgeVtx and edgePar have the values of all edge starts, then of all edge ends; edgeUpDown has
// the domain left of each edge, then the domain right of it. vtxDomain is -1 for a vertex on an
// edge and 0 for a free point.
void appendPart(GeomList& list, int type, const std::vector<double>& vtx, const std::vector<int>& vtxDomain,
                const std::vector<int>& edgeVtx, const std::vector<double>& edgePar, const std::vector<int>& edgeCurve,
                const std::vector<int>& edgeUpDown, const std::vector<std::shared_ptr<GeomCurve2>>& curves,
                double tol) {
    std::shared_ptr<Geom> part;
    tavrelGeomUtil().createPart2FromDxf(part, type, true, vtx.data(), static_cast<int>(vtx.size()), vtxDomain.data(),
                                        static_cast<int>(vtxDomain.size()), edgeVtx.data(),
                                        static_cast<int>(edgeVtx.size()), edgePar.data(),
                                        static_cast<int>(edgePar.size()), edgeCurve.data(),
                                        static_cast<int>(edgeCurve.size()), edgeUpDown.data(),
                                        static_cast<int>(edgeUpDown.size()), curves, tol);
    list.push_back(std::move(part));
}

// One curve object of one edge along the polygon's Bezier curve, from its first to its last
// control point.
void makeBezierEdgeObject(const ControlPolygon& p, double tol, GeomList& list) {
    // The polygon needs at least two points, since its degree is n - 1; DxfSpline::convert skips
    // smaller ones before calling.
    const size_t n = p.size();
    std::vector<std::shared_ptr<GeomCurve2>> curves{
        makeBezierCurve(static_cast<int>(n) - 1, p.x.data(), p.y.data(), p.w.data(), c_bezierTol)};
    // Both sides of the edge are domain 0, which makes this a curve that bounds nothing.
    appendPart(list, 1, {p.x[0], p.x[n - 1], p.y[0], p.y[n - 1]}, {-1, -1}, {0, 1}, {0.0, 1.0}, {0}, {0, 0}, curves,
               tol);
}

// A straight piece unless its ends coincide within tol relative to their coordinates.
bool isShortSegment(double x0, double x1, double y0, double y1, double tol) {
    // The limit grows with the distance from the origin: with tol 1e-6, ends at (1000, 0) and
    // (1000.0005, 0) have a limit of about 0.001 and count as one point. The comparison is <= so
    // that two ends at the origin, where the limit is 0, are still found equal.
    const double lim = tol * (std::max(std::fabs(y0), std::fabs(y1)) + std::max(std::fabs(x0), std::fabs(x1)));
    return std::fabs(x0 - x1) <= lim && std::fabs(y0 - y1) <= lim;
}

// The arguments are both x values, then both y values, not two points. A segment that is too short
// adds nothing to the list, so callers can't count on one object per call.
void addStraightSegment(double x0, double x1, double y0, double y1, double tol, GeomList& list) {
    if (isShortSegment(x0, x1, y0, y1, tol))
        return;
    ControlPolygon p;
    p.push(x0, y0, 1.0);
    p.push(x1, y1, 1.0);
    makeBezierEdgeObject(p, tol, list);
}

// Turns g in place by psi radians. The steps take effect in the order they are added: the centre
// goes to the origin, the turn is made there, and the centre goes back.
void rotateAbout(Geom& g, double cx, double cy, double psi) {
    Transform t(2);
    t.addTranslation(qnvec::DVec2(-cx, -cy));
    t.addRotation(psi, Array<double, 2>());
    t.addTranslation(qnvec::DVec2(cx, cy));
    qnbase::Prop in, out;
    g.transform(t, in, out);
}

// The solid of the ellipse: four rational quadratic quarters, domain 1 inside.
void makeFullEllipse(double cx, double cy, double rx, double ry, double psi, double tol, GeomList& list) {
    // The vertices are the ends of the axes, counter-clockwise from the positive x side, for an
    // ellipse not yet rotated.
    const double vx[4] = {cx + rx, cx, cx - rx, cx};
    const double vy[4] = {cy, cy + ry, cy, cy - ry};
    const double w[3] = {1.0, 1.0 / std::sqrt(2.0), 1.0};
    std::vector<std::shared_ptr<GeomCurve2>> curves;
    std::vector<int> edgeVtx(8), edgeCurve(4), edgeUpDown(8);
    std::vector<double> edgePar(8);
    for (int j = 0; j < 4; ++j) {
        const int k = (j + 1) % 4;
        // The middle control point is the corner where the tangents at both ends meet: for j = 0
        // it is (cx + rx, cy + ry). With the weight 1/sqrt(2), the cosine of half a quarter turn,
        // the quadratic is an exact quarter and not an approximation.
        const double x[3] = {vx[j], vx[j] + vx[k] - cx, vx[k]};
        const double y[3] = {vy[j], vy[j] + vy[k] - cy, vy[k]};
        curves.push_back(makeBezierCurve(2, x, y, w, c_bezierTol));
        edgeVtx[j] = j;
        // k wraps to 0 for the last quarter, so the four edges share their vertices and close the
        // loop that bounds the solid.
        edgeVtx[4 + j] = k;
        edgePar[j] = 0.0;
        edgePar[4 + j] = 1.0;
        edgeCurve[j] = j;
        // The edges run counter-clockwise, so the inside (domain 1) is on their left and the
        // outside (domain 0) on their right.
        edgeUpDown[j] = 1;
        edgeUpDown[4 + j] = 0;
    }
    appendPart(list, 2, {vx[0], vx[1], vx[2], vx[3], vy[0], vy[1], vy[2], vy[3]}, {-1, -1, -1, -1}, edgeVtx, edgePar,
               edgeCurve, edgeUpDown, curves, tol);
    // The object just appended is turned about its own centre; a psi within tol of 0 is left out,
    // as for circles.
    if (std::fabs(psi) > tol)
        rotateAbout(*list.back(), cx, cy, psi);
}

// The curve object of the arc from angle s to e (e > s), in pieces of at most a quarter turn.
void makeEllipticArc(double cx, double cy, double rx, double ry, double s, double e, double psi, double tol,
                     GeomList& list) {
    // Angles are radians and belong to the unrotated ellipse; psi is applied to the finished
    // object at the end.
    const double sweep = e - s;
    // Written as !(sweep > 0) so that a NaN sweep is refused as well.
    if (!(sweep > 0) || sweep > 4 * c_pi)
        dxfreader::fail("Internal_geometry_error", "An arc sweeps more than two turns or none");
    // The division may round to either side of a whole number, so the two loops settle k at the
    // smallest count whose pieces are no longer than a quarter turn. A sweep of 2 radians gives
    // ceil(1.27) = 2 pieces of 1 radian each.
    int k = std::max(1, static_cast<int>(std::ceil(sweep / (c_pi / 2))));
    while (k > 1 && sweep <= (k - 1) * (c_pi / 2))
        --k;
    while (sweep > k * (c_pi / 2))
        ++k;
    const double h = sweep / k;
    // With h at most a quarter turn, c is at least about 0.707, so the divisions by c below stay
    // far from zero.
    const double c = std::cos(h / 2);
    // The k pieces share k + 1 vertices: x at index j, y at index k + 1 + j.
    std::vector<double> vtx(2 * (k + 1));
    for (int j = 0; j <= k; ++j) {
        vtx[j] = cx + rx * std::cos(s + j * h);
        vtx[k + 1 + j] = cy + ry * std::sin(s + j * h);
    }
    std::vector<std::shared_ptr<GeomCurve2>> curves;
    std::vector<int> edgeVtx(2 * k), edgeCurve(k), edgeUpDown(2 * k, 0);
    std::vector<double> edgePar(2 * k);
    const double w[3] = {1.0, c, 1.0};
    for (int n = 0; n < k; ++n) {
        // As in the full ellipse, the middle control point is where the end tangents meet: at the
        // middle angle m, pushed outwards by 1 / c, with weight c.
        const double m = s + (n + 0.5) * h;
        const double x[3] = {vtx[n], cx + rx * std::cos(m) / c, vtx[n + 1]};
        const double y[3] = {vtx[k + 1 + n], cy + ry * std::sin(m) / c, vtx[k + 2 + n]};
        curves.push_back(makeBezierCurve(2, x, y, w, c_bezierTol));
        edgeVtx[n] = n;
        edgeVtx[k + n] = n + 1;
        edgePar[n] = 0.0;
        edgePar[k + n] = 1.0;
        edgeCurve[n] = n;
    }
    appendPart(list, 1, vtx, std::vector<int>(k + 1, -1), edgeVtx, edgePar, edgeCurve, edgeUpDown, curves, tol);
    if (std::fabs(psi) > tol)
        rotateAbout(*list.back(), cx, cy, psi);
}

// A part with one vertex and no edges, the vertex lying in domain 0.
void makePointObject(double x, double y, double tol, GeomList& list) {
    appendPart(list, 0, {x, y}, {0}, {}, {}, {}, {}, {}, tol);
}

// Brings an angle into [0, 2 pi). fmod keeps the sign of a, so negative results get one turn
// added. A tiny negative value such as -1e-20 rounds to exactly 2 pi in that sum, which the last
// line turns into 0.
double reduceAngle(double a) {
    a = std::fmod(a, c_twoPi);
    if (a < 0)
        a += c_twoPi;
    return a >= c_twoPi ? 0.0 : a;
}

// Into [0, 2 pi), a value within tol of 2 pi becoming 0.
double reduceAngleSnapped(double a, double tol) {
    // Without the snap, an end angle a rounding error below 360 degrees would differ from a start
    // at 0, and an arc of nearly one turn would replace the closed circle.
    a = reduceAngle(a);
    return std::fabs(a - c_twoPi) < tol ? 0.0 : a;
}

// Turns each segment into a straight piece or an arc. ys and bulges must be as long as xs. A bulge
// is the tangent of a quarter of the arc's angle and belongs to the vertex its segment starts
// from; a positive one runs counter-clockwise from that vertex to the next.
void convertPolyline(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& bulges,
                     bool closed, double gtol, double repairtol, int coercionMode, GeomList& list) {
    const size_t n = xs.size();
    // Must come before the count below, where n - 1 would wrap round for an unsigned zero.
    if (n == 0)
        return;
    // A closed polyline has one more segment, from the last vertex back to the first; the modulo
    // below finds its end.
    const size_t segments = closed ? n : n - 1;
    GeomList pieces;
    for (size_t i = 0; i < segments; ++i) {
        const size_t j = (i + 1) % n;
        const double px = xs[i], py = ys[i], qx = xs[j], qy = ys[j];
        const double bulge = bulges[i];
        // A nearly flat arc would have a huge radius, so it becomes a straight piece.
        if (std::fabs(bulge) < gtol) {
            addStraightSegment(px, qx, py, qy, gtol, pieces);
            continue;
        }
        if (isShortSegment(px, qx, py, qy, gtol))
            continue;
        // Take bulge 0.41421 from (0, 0) to (2, 0): theta is pi / 2, the chord is 2 and r is 2 /
        // (2 * 0.7071) = 1.4142. gamma is pi / 4, which puts the centre at (1, 1). alpha is then
        // -3 pi / 4 and the arc runs to -pi / 4, passing below the chord.
        const double theta = reduceAngle(4 * std::atan(std::fabs(bulge)));
        const double chord = std::hypot(qx - px, qy - py);
        const double delta = reduceAngle(std::atan2(qy - py, qx - px));
        const double r = chord / (2 * std::fabs(std::sin(theta / 2)));
        // The direction from p to the centre: the chord's direction turned by the base angle of
        // the triangle p, q, centre, to the left for a positive bulge. Beyond a half turn the
        // angle is negative and the centre falls on the other side of the chord.
        const double gamma = delta + (bulge > 0 ? 1 : -1) * (c_pi - theta) / 2;
        const double ox = px + r * std::cos(gamma), oy = py + r * std::sin(gamma);
        // makeEllipticArc needs an increasing angle, so an arc with a negative bulge is built
        // backwards, starting from q.
        const double alpha = bulge > 0 ? std::atan2(py - oy, px - ox) : std::atan2(qy - oy, qx - ox);
        // A bulge so large that atan gives pi / 2 has theta reduced to 0, and the division by its
        // sine makes r infinite; such a segment is left out.
        if (!std::isfinite(r) || !std::isfinite(ox) || !std::isfinite(oy))
            continue;
        makeEllipticArc(ox, oy, r, r, alpha, alpha + theta, 0.0, gtol, pieces);
    }
    // In mode 2 the layer is not composed later, so the pieces are joined here to keep the
    // polyline one object. In the other modes composeLayer joins them, and a single piece needs no
    // joining.
    if (coercionMode == 2 && pieces.size() >= 2) {
        qnbase::Prop in, out;
        in.initDouble("repairtol", repairtol);
        qnutil::RunInfo own;
        list.push_back(Geom::comp(pieces, 2, in, out, own));
        return;
    }
    list.insert(list.end(), pieces.begin(), pieces.end());
}

// Compares exactly and includes the weight, so points at the same place with different weights are
// distinct.
bool samePoint(const Array<double, 2>& p, int64_t i, int64_t j) {
    return p(i, 0) == p(j, 0) && p(i, 1) == p(j, 1) && p(i, 2) == p(j, 2);
}

// Overwrites row i with the point a fraction b of the way to row j, the weight included; row j
// stays as it is.
void moveTowards(Array<double, 2>& p, int64_t i, int64_t j, double b) {
    for (int c = 0; c < 3; ++c)
        p(i, c) = (1 - b) * p(i, c) + b * p(j, c);
}

// Repeated control points of a Bezier piece: an all-equal polygon goes, a polygon of two
// distinct points becomes a straight piece, and a repeated end point is pulled apart so that
// the curve keeps a tangent there. Rows are control points (x, y, weight).
void reduceDegenerateBezier(Array<double, 2>& p) {
    const int64_t n = static_cast<int64_t>(p.extent(0));
    if (n <= 2)
        return;
    // Each point is compared with the next one round the polygon, the last with the first, and
    // dropped if equal. n - 1 equalities mean that all points are equal, so the loop can stop
    // there.
    int64_t equal = 0;
    std::vector<char> kept(static_cast<size_t>(n), 1);
    for (int64_t i = 0; i < n && equal < n - 1; ++i)
        if (samePoint(p, i, (i + 1) % n)) {
            kept[i] = 0;
            ++equal;
        }
    if (equal == 0)
        return;
    if (equal >= n - 1) {
        p.resize(0, 3);
        return;
    }
    // n - 2 equalities round the polygon leave two runs of equal points, and the last point of
    // each run is kept: A A B B gives A, B.
    if (equal == n - 2) {
        // When the last point equals the first, the curve goes out towards B and returns to A, and
        // the straight piece must end where the curve turns.
        const bool returns = samePoint(p, n - 1, 0);
        Array<double, 2> two(2, 3);
        int64_t row = 0;
        for (int64_t i = 0; i < n && row < 2; ++i)
            if (kept[i]) {
                for (int c = 0; c < 3; ++c)
                    two(row, c) = p(i, c);
                ++row;
            }
        if (returns) {
            // With equal weights these are the largest shares of B on the curve: A B A reaches 1/2
            // of the way, A B A A reaches 4/9 (at a third of the parameter), and A B B A reaches
            // 3/4. moveTowards takes the remainder as the step back towards A.
            const double b = n == 3 ? 0.5 : !samePoint(p, 1, 2) ? 4.0 / 9.0 : 0.75;
            moveTowards(two, 1, 0, 1 - b);
        }
        p = two;
        return;
    }
    // At least four points are left here, as with three a single equality already falls into the
    // case above. Repeats in the interior alone are kept.
    const bool startRepeats = samePoint(p, 0, 1);
    const bool endRepeats = samePoint(p, n - 2, n - 1);
    if (!startRepeats && !endRepeats)
        return;
    if (startRepeats) {
        // The order matters for four points, where row 2 is also row n - 2: row 1 must move
        // towards row 2 before row 2 itself is moved. The else branch mirrors this from the other
        // end.
        moveTowards(p, 1, 2, 0.02);
        moveTowards(p, n - 2, n - 1, 0.01);
    } else {
        moveTowards(p, n - 2, n - 3, 0.02);
        moveTowards(p, 1, 0, 0.01);
    }
}

}  // namespace

// ---- DxfEntity

double DxfEntity::gtol() const { return reader->gtol_; }

double DxfEntity::repairtol() const { return reader->repairtol_; }

// 0 forms solids, 1 forms curve objects and 2 leaves the objects uncombined;
// DxfReader::convertToGeoms sets it from the option "coercion".
int DxfEntity::coercionMode() const { return reader->coercionMode_; }

// The map's keys are the selected layers, so an entity on another layer makes nothing and reports
// no progress. No key is ever added here, which expandBlock relies on.
void DxfEntity::addToLayer(DxfRunner& runner, DxfLayerGeomsMap& map) {
    auto it = map.find(layer);
    if (it != map.end())
        convert(runner, it->second);
}

// Works on the objects from first up to but not including end, normally those the calling entity
// has just added. The direction is checked even when the range is empty. (0, 0, 1) leaves the
// objects as they are, (0, 0, -1) mirrors them in the y axis, and any other direction throws.
void DxfEntity::applyExtrusion(std::vector<std::shared_ptr<Geom>>& list, size_t first, size_t end) {
    const double tol = repairtol();
    if (std::fabs(extrusionX) > tol || std::fabs(extrusionY) > tol)
        dxfreader::fail("Only_dxf_files_describing_2d_geometries_can_be_imported", nullptr);
    if (std::fabs(extrusionZ + 1) < tol) {
        Array<double, 2> a(2, 2), t(2, 1);
        // The matrix negates x and keeps y: a point (3, 2) goes to (-3, 2).
        a(0, 0) = -1;
        a(1, 0) = 0;
        a(0, 1) = 0;
        a(1, 1) = 1;
        t(0, 0) = 0;
        t(1, 0) = 0;
        const Transform mirror(a, t, false);
        for (size_t i = first; i < end; ++i) {
            qnbase::Prop in, out;
            list[i]->transform(mirror, in, out);
        }
    } else if (std::fabs(extrusionZ - 1) > tol) {
        dxfreader::fail("Only_dxf_files_describing_2d_geometries_can_be_imported", nullptr);
    }
}

void DxfEntity::reportProgress(DxfRunner& runner) {
    // An entity of a block is converted once per INSERT that reaches it but counted only the first
    // time, since totalEntities also has it once. This keeps the progress within its span.
    if (!counted) {
        ++reader->processedEntities_;
        counted = true;
    }
    const bool active = runner.runInfo.isActive();
    if (active && runner.runInfo.isCancelled())
        dxfreader::failCancel("DXF_import_cancelled");
    // With start 0, span 0.5 and 50 of 200 entities done, the progress is 0.125.
    runner.doneEntities = reader->processedEntities_;
    if (active)
        runner.runLog.setProgress(runner.totalEntities == 0
                                      ? runner.progressStart + runner.progressSpan
                                      : runner.progressStart + runner.doneEntities * runner.progressSpan /
                                                                   runner.totalEntities);
}

// DXF gives the ends of a LINE in world coordinates, so no extrusion is applied; the same holds
// for POINT and SPLINE.
void DxfLine::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    addStraightSegment(startX, endX, startY, endY, gtol(), list);
    reportProgress(runner);
}

void DxfPoint::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    makePointObject(x, y, gtol(), list);
    reportProgress(runner);
}

void DxfSolid::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    const size_t first = list.size();
    // A DXF SOLID stores its corners in zigzag order, so the outline visits the fourth before the
    // third. The result is up to four straight curve objects; a side whose corners coincide, as in
    // a triangle, is left out.
    static constexpr int order[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 4; ++i)
        addStraightSegment(xs[order[i]], xs[order[i + 1]], ys[order[i]], ys[order[i + 1]], gtol(), list);
    applyExtrusion(list, first, list.size());
    reportProgress(runner);
}

namespace {

// NaN fails the first test and infinity the second.
bool validRadius(double r) {
    return r > 0 && std::isfinite(r);
}

}  // namespace

void DxfCircle::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    if (!validRadius(radius)) {
        reader->addWarning("Ignored_degenerate_entity_X#CIRCLE", runner);
    } else {
        const size_t first = list.size();
        makeFullEllipse(centerX, centerY, radius, radius, 0.0, gtol(), list);
        applyExtrusion(list, first, list.size());
    }
    reportProgress(runner);
}

void DxfArc::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    if (!validRadius(radius) || !std::isfinite(startAngle * (c_pi / 180)) || !std::isfinite(endAngle * (c_pi / 180))) {
        reader->addWarning("Ignored_degenerate_entity_X#ARC", runner);
        reportProgress(runner);
        return;
    }
    const size_t first = list.size();
    const double tol = gtol();
    double a = startAngle * (c_pi / 180), b = endAngle * (c_pi / 180);
    // 0 and 360 degrees differ here but both reduce to 0, which gives the full circle. From 350 to
    // 10 degrees the start is larger after reduction, so the end gets one turn added and the arc
    // spans 20 degrees.
    if (a != b) {
        a = reduceAngleSnapped(a, tol);
        b = reduceAngleSnapped(b, tol);
    }
    // Equal angles, before or after reduction, give the full circle.
    if (a == b)
        makeFullEllipse(centerX, centerY, radius, radius, 0.0, tol, list);
    else
        makeEllipticArc(centerX, centerY, radius, radius, a, a > b ? b + c_twoPi : b, 0.0, tol, list);
    applyExtrusion(list, first, list.size());
    reportProgress(runner);
}

void DxfEllipse::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    // r is the length of the larger half axis and r * ratio that of the other; the checks refuse
    // NaN, infinity and zero for both.
    const double r = std::hypot(majorX, majorY);
    if (!(ratio > 0) || !std::isfinite(ratio) || !(r > 0) || !std::isfinite(r * ratio)) {
        reader->addWarning("Ignored_degenerate_entity_X#ELLIPSE", runner);
        reportProgress(runner);
        return;
    }
    double phi = std::atan2(majorY, majorX);
    if (phi < 0)
        phi += c_twoPi;
    // The empty range only checks the direction, before anything is made. DXF gives an ellipse's
    // centre and axis in world coordinates, so nothing is mirrored.
    applyExtrusion(list, list.size(), list.size());
    const double tol = gtol();
    double s = startParam, e = endParam;
    // Seen against a reversed normal the parameter runs the other way, so the range is negated and
    // its ends swapped: 0 to pi / 2 becomes -pi / 2 to 0.
    if (std::fabs(extrusionZ + 1) < repairtol()) {
        s = -endParam;
        e = -startParam;
    }
    // A span within tol of a full turn, or beyond it, is the whole ellipse; it must be tested
    // before the reduction, which loses whole turns.
    if (std::fabs(e - s) < c_twoPi - tol) {
        s = reduceAngleSnapped(s, tol);
        e = reduceAngleSnapped(e, tol);
        if (s == e)
            makeFullEllipse(centerX, centerY, r, r * ratio, phi, tol, list);
        else
            makeEllipticArc(centerX, centerY, r, r * ratio, s, s > e ? e + c_twoPi : e, phi, tol, list);
    } else {
        makeFullEllipse(centerX, centerY, r, r * ratio, phi, tol, list);
    }
    reportProgress(runner);
}

void DxfLWPolyLine::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    const size_t first = list.size();
    convertPolyline(xs, ys, bulges, (flags & 1) != 0, gtol(), repairtol(), coercionMode(), list);
    applyExtrusion(list, first, list.size());
    reportProgress(runner);
}

void DxfPolyLine::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    const size_t first = list.size();
    if (!xs.empty())
        convertPolyline(xs, ys, bulges, (flags & 1) != 0, gtol(), repairtol(), coercionMode(),
                        list);
    applyExtrusion(list, first, list.size());
    reportProgress(runner);
}

void DxfSpline::convert(DxfRunner& runner, std::vector<std::shared_ptr<Geom>>& list) {
    const size_t n = controlX.size();
    std::vector<Array<double, 2>> pieces;
    // The lengths must agree before the loop below indexes all three vectors by the same i.
    bool ok = degree >= 1 && degree <= 25 && weights.size() == n && controlY.size() == n;
    if (ok) {
        Array<double, 2> w(static_cast<int64_t>(n), 3);
        for (size_t i = 0; i < n; ++i) {
            // nurbsToBezier takes coordinates multiplied by the weight: (2, 3) with weight 0.5 is
            // passed as (1, 1.5, 0.5).
            w(i, 0) = controlX[i] * weights[i];
            w(i, 1) = controlY[i] * weights[i];
            w(i, 2) = weights[i];
        }
        qnvec::Vector<double> u(knots.begin(), knots.end());
        ok = nurbsToBezier(w, u, degree, pieces);
    }
    if (!ok) {
        reader->addWarning("Failed_to_convert_NURBS_curve_to_Bezier_curve", runner);
    } else {
        for (Array<double, 2>& piece : pieces) {
            reduceDegenerateBezier(piece);
            const int64_t m = static_cast<int64_t>(piece.extent(0));
            // reduceDegenerateBezier empties a piece whose points are all equal; there is no curve
            // to make from it.
            if (m <= 1)
                continue;
            ControlPolygon p;
            for (int64_t i = 0; i < m; ++i)
                p.push(piece(i, 0), piece(i, 1), piece(i, 2));
            makeBezierEdgeObject(p, gtol(), list);
        }
    }
    reportProgress(runner);
}

// ---- INSERT and blocks

void DxfInsert::convert(DxfRunner&, std::vector<std::shared_ptr<Geom>>&) {
    // addToLayer is overridden and never comes here: an INSERT can add to several layers, while
    // convert has only one list.
    dxfreader::fail("Internal_geometry_error", "An INSERT is expanded, not converted");
}

namespace {

// Compares with the cap divided by b before multiplying, so the product can't overflow. Zero or
// negative factors give 0.
int64_t saturatingProduct(int64_t a, int64_t b) {
    if (a <= 0 || b <= 0)
        return 0;
    return a > dxfreader::c_countCap / b ? dxfreader::c_countCap : a * b;
}

// Columns times rows times perCopy; a negative count is taken as 0.
int64_t copiesOf(const DxfInsert& insert, int64_t perCopy) {
    return saturatingProduct(saturatingProduct(std::max(insert.columnCount, 0), std::max(insert.rowCount, 0)),
                             perCopy);
}

// Removes the block from the expansion stack however the expansion ends.
struct ExpansionGuard {
    std::vector<const DxfBlock*>& stack;
    ExpansionGuard(std::vector<const DxfBlock*>& s, const DxfBlock* b) : stack(s) { stack.push_back(b); }
    ~ExpansionGuard() { stack.pop_back(); }
};

}  // namespace

// Expands the block into lists of its own, then places one copy per array cell in the target
// lists. The INSERT's own layer decides whether it is expanded at all; the layer of each entity in
// the block decides where its objects go.
void DxfInsert::addToLayer(DxfRunner& runner, DxfLayerGeomsMap& map) {
    if (map.find(layer) == map.end()) {
        reader->addWarning("No_insert_of_block_Layer_X_not_included_in_import#" + layer, runner);
        return;
    }
    const DxfBlock* block = reader->findBlock(blockName);
    if (block) {
        // A block already on the stack is being expanded further out. If A inserts B and B inserts
        // A, the inner INSERT of A is skipped with a warning and the rest goes on.
        if (std::find(runner.expanding.begin(), runner.expanding.end(), block) != runner.expanding.end()) {
            reader->addWarning("Cyclic_insert_of_block_X#" + blockName, runner);
            reportProgress(runner);
            return;
        }
        if (runner.expanding.size() >= static_cast<size_t>(c_maxNesting)) {
            reader->addWarning("Too_deeply_nested_block_X#" + blockName, runner);
            reportProgress(runner);
            return;
        }
        // Checked before any object is made. With the normal limit of 1000000, 100 columns by 200
        // rows of a block of 60 entities would be 1200000 and are refused.
        if (copiesOf(*this, reader->countCopies(*block, runner, static_cast<int>(runner.expanding.size()))) >
            dxfreader::c_maxInsertCopies) {
            reader->addWarning("Too_many_copies_of_block_X#" + blockName, runner);
            reportProgress(runner);
            return;
        }
    }
    // A rotation or an array offset beyond the doubles makes nothing.
    const double turn = rotation * (c_pi / 180);
    const double lastX = x + std::max(columnCount - 1, 0) * columnSpacing;
    const double lastY = y + std::max(rowCount - 1, 0) * rowSpacing;
    if (!std::isfinite(turn) || !std::isfinite(lastX) || !std::isfinite(lastY)) {
        reader->addWarning("Ignored_degenerate_entity_X#INSERT", runner);
        reportProgress(runner);
        return;
    }
    // The same keys with empty lists: nested entities see the same layer selection, and the new
    // objects stay apart from those already in map, which must not be transformed again.
    DxfLayerGeomsMap own;
    for (const auto& [name, list] : map)
        own.emplace_hint(own.end(), name, GeomList());
    reader->expandBlock(blockName, runner, own);

    // Scale comes first, then rotation, then each copy's translation; expandBlock has already
    // moved the block's base point to the origin. With scale 2, a turn of 90 degrees and insertion
    // at (5, 5), the point (1, 0) ends at (5, 7).
    Transform base(2);
    Array<double, 2> factors(2, 1);
    factors(0, 0) = xScale;
    factors(1, 0) = yScale;
    base.addScale(factors);
    base.addRotation(turn, Array<double, 2>());
    const bool single = columnCount == 1 && rowCount == 1;
    for (auto& [name, objects] : own) {
        if (objects.empty())
            continue;
        GeomList& target = map[name];
        const size_t first = target.size();
        for (const std::shared_ptr<Geom>& object : objects)
            for (int k = 0; k < columnCount; ++k)
                for (int l = 0; l < rowCount; ++l) {
                    // Asked for each copy, as one INSERT may make very many before it next reports
                    // progress.
                    if (runner.runInfo.isActive() && runner.runInfo.isCancelled())
                        dxfreader::failCancel("DXF_import_cancelled");
                    // transform changes the object in place, so each cell of an array needs its
                    // own duplicate; a single copy can use the original, which nothing else needs
                    // afterwards.
                    std::shared_ptr<Geom> copy = single ? object : object->duplicate();
                    Transform t(base);
                    t.addTranslation(qnvec::DVec2(x + k * columnSpacing, y + l * rowSpacing));
                    qnbase::Prop in, out;
                    copy->transform(t, in, out);
                    target.push_back(std::move(copy));
                }
        applyExtrusion(target, first, target.size());
    }
    reportProgress(runner);
}

// Returns the first block of that name, or null. The pointer also identifies the block in
// runner.expanding and runner.copyCounts, so blocks_ must not change during a run.
const DxfBlock* DxfReader::findBlock(const std::string& name) const {
    for (const DxfBlock& b : blocks_)
        if (b.name == name)
            return &b;
    return nullptr;
}

// The number of entities one copy of the block expands to, with nested INSERTs multiplied out and
// layers disregarded. A block of 3 lines and a 2 by 5 INSERT of a block of 4 entities counts 3 +
// 10 * 4 = 43. Results are kept in the runner, so a block used in many places is counted once.
int64_t DxfReader::countCopies(const DxfBlock& block, DxfRunner& runner, int depth) const {
    auto found = runner.copyCounts.find(&block);
    if (found != runner.copyCounts.end())
        return std::max<int64_t>(found->second, 0);
    if (depth >= c_maxNesting)
        return 0;
    // -1 marks a block being counted: a cycle through it counts nothing.
    runner.copyCounts[&block] = -1;
    int64_t total = 0;
    for (const auto& e : block.entities) {
        int64_t n = 1;
        if (const auto* insert = dynamic_cast<const DxfInsert*>(e.get())) {
            const DxfBlock* inner = findBlock(insert->blockName);
            // An INSERT of an unknown block makes nothing and counts 0.
            n = inner ? copiesOf(*insert, countCopies(*inner, runner, depth + 1)) : 0;
        }
        // Both terms are at most the cap of 2^60, so the sum fits before min cuts it.
        total = std::min(dxfreader::c_countCap, total + n);
    }
    runner.copyCounts[&block] = total;
    return total;
}

// For an INSERT this call leads back through DxfInsert::addToLayer and expandBlock, which is how
// nested blocks are reached.
void DxfReader::expandEntities(const std::vector<std::shared_ptr<DxfEntity>>& list, DxfRunner& runner,
                               DxfLayerGeomsMap& map) {
    for (const auto& e : list)
        e->addToLayer(runner, map);
}

// Adds the block's objects to the lists and moves its base point to the origin: with base (10, 0),
// a line from (10, 0) to (12, 0) becomes (0, 0) to (2, 0). An unknown name adds nothing and gives
// no warning.
void DxfReader::expandBlock(const std::string& name, DxfRunner& runner, DxfLayerGeomsMap& map) {
    const DxfBlock* block = findBlock(name);
    if (!block)
        return;
    // The old lengths separate the new objects from those already there. They are matched to the
    // lists by position, which works because the expansion adds no keys.
    std::vector<size_t> sizes;
    sizes.reserve(map.size());
    for (const auto& [key, list] : map)
        sizes.push_back(list.size());
    {
        ExpansionGuard guard(runner.expanding, block);
        expandEntities(block->entities, runner, map);
    }
    bool grew = false;
    const bool moved = block->baseX != 0 || block->baseY != 0;
    Transform shift(2);
    shift.addTranslation(qnvec::DVec2(-block->baseX, -block->baseY));
    size_t k = 0;
    for (auto& [key, list] : map) {
        for (size_t i = sizes[k]; i < list.size(); ++i) {
            grew = true;
            if (moved) {
                qnbase::Prop in, out;
                list[i]->transform(shift, in, out);
            }
        }
        ++k;
    }
    // Also reached when the block has entities but none on a selected layer.
    if (!grew)
        addWarning("No_inserted_entities_for_block_X#" + name, runner);
}

}  // namespace qngeom
