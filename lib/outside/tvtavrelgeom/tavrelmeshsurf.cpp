// TavrelMeshSurf: evaluation in parameter triangles, closest points, boxes, transforms and records.
#include "tavrelmeshsurf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exception.h"
#include "transform.h"

namespace qntavrel {

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

[[noreturn]] void badRecord(const std::string& what) { QN_THROW("Internal_geometry_error", what); }

// The closest point of triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5).
DVec3 closestOnTriangle(const DVec3& p, const DVec3& a, const DVec3& b, const DVec3& c) {
    // The six dot products place p against the corners and sides. Corners are tested before the
    // sides that meet there, and the inside is reached last, so the order of the returns matters.
    const DVec3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab * ap, d2 = ac * ap;
    if (d1 <= 0 && d2 <= 0) return a;
    const DVec3 bp = p - b;
    const double d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0 && d4 <= d3) return b;
    // vc, vb and va are the unnormalised weights of c, b and a. A weight at or below zero puts p
    // beyond the opposite side. With a=(0,0), b=(2,0), c=(0,2), p=(1,-1): d1=2, d2=-2, d3=-2,
    // d4=-2, so vc=-8 and the foot is a + ab*(2/4) = (1,0).
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const DVec3 cp = p - c;
    const double d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double sum = va + vb + vc;
    // In exact arithmetic the sum is the squared length of ab x ac, and the last return divides by
    // it. The negated test also sends a NaN sum to the sides.
    if (!(sum > 0)) {
        // A degenerate triangle: the closest of its three sides.
        const DVec3 sides[3][2] = {{a, b}, {b, c}, {c, a}};
        DVec3 best = a;
        double bestD = std::numeric_limits<double>::infinity();
        for (const auto& s : sides) {
            const DVec3 e = s[1] - s[0];
            const double l2 = e.norm2();
            // A side of zero length takes t = 0, which stands for its start point and avoids
            // dividing by zero.
            const double t = l2 > 0 ? std::clamp(((p - s[0]) * e) / l2, 0.0, 1.0) : 0.0;
            const DVec3 q = s[0] + e * t;
            if ((q - p).norm2() < bestD) {
                bestD = (q - p).norm2();
                best = q;
            }
        }
        return best;
    }
    return a + ab * (vb / sum) + ac * (vc / sum);
}

// Barycentric coordinates of q in the plane triangle abc (area2 its doubled signed area).
void barycentric(const DVec2& q, const DVec2& a, const DVec2& b, const DVec2& c, double area2, double l[3]) {
    // Dividing by the signed area makes the weights positive inside the triangle for either
    // orientation; area2 must not be zero. With a=(0,0), b=(2,0), c=(0,2), q=(0.5,0.5), area2 is 4
    // and the weights l are 0.5, 0.25, 0.25.
    l[1] = ((q.x - a.x) * (c.y - a.y) - (q.y - a.y) * (c.x - a.x)) / area2;
    l[2] = ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / area2;
    l[0] = 1.0 - l[1] - l[2];
}

// Projects q on the line through a and b and clamps to the segment. When a and b coincide the
// distance to a is returned.
double distToSegment(const DVec2& q, const DVec2& a, const DVec2& b) {
    const DVec2 e = b - a;
    const double l2 = e * e;
    const double t = l2 > 0 ? std::clamp(((q - a) * e) / l2, 0.0, 1.0) : 0.0;
    const DVec2 d = a + e * t - q;
    return std::sqrt(d * d);
}

// A triangle's parameters are stored as u0, v0, u1, v1, u2, v2, so k must be 0, 1 or 2.
DVec2 corner(const TavrelMeshSurf::CornerParams& p, int k) { return DVec2(p[2 * k], p[2 * k + 1]); }

// The doubled signed area, negative for clockwise corners. Exactly zero is the mark by which both
// the grid and the lookup leave a triangle out, so the two must keep the same test.
double area2(const TavrelMeshSurf::CornerParams& p) {
    return (p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0]);
}

}  // namespace

// One point and one triangle with all corners on it, so that closestPoint can read triangle 0 even
// on a default surface. Without parameters, evaluate refuses it.
TavrelMeshSurf::TavrelMeshSurf() : points_(1), triangles_(1, Corners{0, 0, 0}) { buildIndex(); }

// Writes the input out as a record and hands it to setNumbers, so that constructed surfaces pass
// the same checks as records that are read.
TavrelMeshSurf::TavrelMeshSurf(const qnvec::Vector<DVec3>& points, const qnvec::Vector<Corners>& triangles,
                               const qnvec::Vector<CornerParams>& params) {
    // The record holds just a flag for parameters and no count of them, so a mismatch has to be
    // caught here, while both sizes are known.
    if (!params.empty() && params.size() != triangles.size())
        badRecord("Mesh surface parameters: " + std::to_string(params.size()) + " for " +
                  std::to_string(triangles.size()) + " triangles");
    // The order must match definingNumbers and what setNumbers reads: two counts, the flag,
    // points, corners, parameters.
    qnvec::Vector<double> numbers;
    numbers.push_back(static_cast<double>(points.size()));
    numbers.push_back(static_cast<double>(triangles.size()));
    numbers.push_back(params.empty() ? 0.0 : 1.0);
    for (const DVec3& p : points) numbers.insert(numbers.end(), {p.x, p.y, p.z});
    for (const Corners& t : triangles)
        for (int c : t) numbers.push_back(c);
    for (const CornerParams& q : params) numbers.insert(numbers.end(), q.begin(), q.end());
    setNumbers(numbers);
}

// Derives the triangle boxes and the parameter grid from points_, triangles_ and params_. It must
// run after each change to them, and it indexes points_ unchecked, so the corners must have been
// validated before.
void TavrelMeshSurf::buildIndex() {
    triBoxes_.resize(triangles_.size());
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
        DVec3 lo = points_[triangles_[t][0]], hi = lo;
        for (int k = 1; k < 3; ++k) {
            const DVec3& p = points_[triangles_[t][k]];
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
        }
        triBoxes_[t] = {lo, hi};
    }
    // Reset ahead of the early return, so that a surface which has lost its parameters keeps no
    // old grid. gridN_ = 0 tells the lookup that there is none.
    parBox_ = {0.0, 0.0, 0.0, 0.0};
    gridN_ = 0;
    cellStart_.clear();
    cellTris_.clear();
    if (params_.empty()) return;
    // The order is u minimum, u maximum, v minimum, v maximum.
    parBox_ = {params_[0][0], params_[0][0], params_[0][1], params_[0][1]};
    for (const CornerParams& q : params_)
        for (int k = 0; k < 3; ++k) {
            parBox_[0] = std::min(parBox_[0], q[2 * k]);
            parBox_[1] = std::max(parBox_[1], q[2 * k]);
            parBox_[2] = std::min(parBox_[2], q[2 * k + 1]);
            parBox_[3] = std::max(parBox_[3], q[2 * k + 1]);
        }
    // Aims at about one cell per triangle: 100 triangles give a 10 by 10 grid. The cap of 1024 per
    // direction bounds the size of cellStart_.
    gridN_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(params_.size()))), 1, 1024);
    const double du = (parBox_[1] - parBox_[0]) / gridN_, dv = (parBox_[3] - parBox_[2]) / gridN_;
    auto cell = [&](double x, double lo, double step) {
        // The upper end of the range computes to gridN_ and is clamped into the last cell. A
        // direction without width has step 0 and uses cell 0. parameterTriangle has to compute
        // cells in the same way, or it would search the wrong list.
        return step > 0 ? std::clamp(static_cast<int>((x - lo) / step), 0, gridN_ - 1) : 0;
    };
    // The cells each triangle meets, summed first: triangles spanning many cells (overlapping
    // parameter triangles, as a record may give) would make the lists quadratic, and the
    // lookups then scan every triangle instead.
    std::uint64_t entries = 0;
    for (const CornerParams& q : params_) {
        if (area2(q) == 0.0) continue;
        const int i0 = cell(std::min({q[0], q[2], q[4]}), parBox_[0], du), i1 = cell(std::max({q[0], q[2], q[4]}), parBox_[0], du);
        const int j0 = cell(std::min({q[1], q[3], q[5]}), parBox_[2], dv), j1 = cell(std::max({q[1], q[3], q[5]}), parBox_[2], dv);
        // Counted in 64 bits, since one triangle alone may cover up to 1024 * 1024 cells and many
        // such triangles add up.
        entries += static_cast<std::uint64_t>(i1 - i0 + 1) * static_cast<std::uint64_t>(j1 - j0 + 1);
    }
    // For 100 triangles the limit is 16 * 100 + 1024 = 2624 entries. Above it the grid is dropped
    // before any list is allocated.
    if (entries > 16 * static_cast<std::uint64_t>(params_.size()) + 1024) {
        gridN_ = 0;
        return;
    }
    // Two passes: counts, then the lists.
    cellStart_.assign(static_cast<std::size_t>(gridN_) * gridN_ + 1, 0);
    // The first pass counts the entries of cell c in cellStart_[c + 1]. The running sum then turns
    // counts into starts: counts 2, 0, 3 become 0, 2, 2, 5, so cell 2 owns entries 2 to 4.
    for (int pass = 0; pass < 2; ++pass) {
        qnvec::Vector<int> fill;
        if (pass == 1) {
            for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
            cellTris_.assign(static_cast<std::size_t>(cellStart_.back()), 0);
            // The write positions advance in a copy, because cellStart_ must keep the list starts
            // for the lookup.
            fill.assign(cellStart_.begin(), cellStart_.end() - 1);
        }
        for (std::size_t t = 0; t < params_.size(); ++t) {
            const CornerParams& q = params_[t];
            // Both passes must skip the same triangles, or the second would write past the counted
            // room.
            if (area2(q) == 0.0) continue;
            const double u0 = std::min({q[0], q[2], q[4]}), u1 = std::max({q[0], q[2], q[4]});
            const double v0 = std::min({q[1], q[3], q[5]}), v1 = std::max({q[1], q[3], q[5]});
            // Enters the triangle in each cell its bounding rectangle touches, which may include
            // cells it misses. Lists are filled in rising triangle order.
            for (int i = cell(u0, parBox_[0], du); i <= cell(u1, parBox_[0], du); ++i)
                for (int j = cell(v0, parBox_[2], dv); j <= cell(v1, parBox_[2], dv); ++j) {
                    const std::size_t c = static_cast<std::size_t>(i) * gridN_ + j;
                    if (pass == 0)
                        ++cellStart_[c + 1];
                    else
                        cellTris_[static_cast<std::size_t>(fill[c]++)] = static_cast<int>(t);
                }
        }
    }
}

// Finds the triangle holding (u, v) through the grid, else the nearest one by a full scan. For
// finite input the result is -1 when no parameter triangle has area.
int TavrelMeshSurf::parameterTriangle(double u, double v) const {
    const DVec2 q(u, v);
    const double du = gridN_ > 0 ? (parBox_[1] - parBox_[0]) / gridN_ : 0.0;
    const double dv = gridN_ > 0 ? (parBox_[3] - parBox_[2]) / gridN_ : 0.0;
    if (gridN_ > 0 && u >= parBox_[0] && u <= parBox_[1] && v >= parBox_[2] && v <= parBox_[3]) {
        const int i = du > 0 ? std::clamp(static_cast<int>((u - parBox_[0]) / du), 0, gridN_ - 1) : 0;
        const int j = dv > 0 ? std::clamp(static_cast<int>((v - parBox_[2]) / dv), 0, gridN_ - 1) : 0;
        const std::size_t c = static_cast<std::size_t>(i) * gridN_ + j;
        int best = -1;
        double bestMin = -std::numeric_limits<double>::infinity();
        for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
            const int t = cellTris_[static_cast<std::size_t>(k)];
            const CornerParams& p = params_[static_cast<std::size_t>(t)];
            double l[3];
            barycentric(q, corner(p, 0), corner(p, 1), corner(p, 2), area2(p), l);
            const double m = std::min({l[0], l[1], l[2]});
            // No negative weight means inside or on a side. The first such triangle is taken, so a
            // point on a shared side goes to the lower index of its cell's list.
            if (m >= 0) return t;
            // Rounding may leave q just outside every triangle of its cell.
            if (m > bestMin) {
                bestMin = m;
                best = t;
            }
        }
        // The slack is in barycentric weight, so it scales with the triangle. A point that misses
        // by more, as in a hole of the parameter mesh, goes on to the scan.
        if (best >= 0 && bestMin > -1e-9) return best;
    }
    // Reached without a grid, outside parBox_, or when the cell held no match. Distance is
    // measured in the parameter plane and is zero for a triangle that holds q; the strict
    // comparison keeps the first of equals.
    int best = -1;
    double bestD = std::numeric_limits<double>::infinity();
    for (std::size_t t = 0; t < params_.size(); ++t) {
        const CornerParams& p = params_[t];
        const double a = area2(p);
        if (a == 0.0) continue;
        double l[3];
        barycentric(q, corner(p, 0), corner(p, 1), corner(p, 2), a, l);
        double d = 0.0;
        if (std::min({l[0], l[1], l[2]}) < 0)
            d = std::min({distToSegment(q, corner(p, 0), corner(p, 1)), distToSegment(q, corner(p, 1), corner(p, 2)),
                          distToSegment(q, corner(p, 2), corner(p, 0))});
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(t);
        }
    }
    return best;
}

// Each triangle carries an affine map, so first derivatives are constant on it and jump across
// sides. Outside the parameter mesh the map of the nearest triangle is continued. Null outputs are
// skipped.
void TavrelMeshSurf::evaluate(double u, double v, int nDeriv, DVec3* p, DVec3* su, DVec3* sv, DVec3* suu,
                              DVec3* suv, DVec3* svv) const {
    if (params_.empty()) QN_THROW("Unsupported_operation_on_this_type_of_manifold", "Mesh surface without parameters");
    if (!std::isfinite(u) || !std::isfinite(v)) QN_THROW("Internal_geometry_error", "Parameters not finite");
    const int t = parameterTriangle(u, v);
    if (t < 0) QN_THROW("Internal_geometry_error", "Every parameter triangle has zero area");
    const CornerParams& q = params_[static_cast<std::size_t>(t)];
    const Corners& c = triangles_[static_cast<std::size_t>(t)];
    const DVec3 &p0 = points_[c[0]], &p1 = points_[c[1]], &p2 = points_[c[2]];
    // The affine map with (u_k, v_k) -> p_k: [Su Sv] = [p1 - p0, p2 - p0] [q1 - q0, q2 - q0]^-1.
    const double a = q[2] - q[0], b = q[4] - q[0], cc = q[3] - q[1], d = q[5] - q[1];
    // The same expression as area2, which is not zero here because parameterTriangle passes over
    // triangles without area.
    const double det = a * d - b * cc;
    const DVec3 e1 = p1 - p0, e2 = p2 - p0;
    // With parameter corners (0,0), (2,0), (0,4): a=2, d=4, b=cc=0 and det=8, so dU = e1/2 and dV
    // = e2/4.
    const DVec3 dU = (e1 * d - e2 * cc) * (1.0 / det);
    const DVec3 dV = (e2 * a - e1 * b) * (1.0 / det);
    if (p) *p = p0 + dU * (u - q[0]) + dV * (v - q[1]);
    if (nDeriv >= 1) {
        if (su) *su = dU;
        if (sv) *sv = dV;
    }
    if (nDeriv >= 2) {
        if (suu) *suu = DVec3();
        if (suv) *suv = DVec3();
        if (svv) *svv = DVec3();
    }
}

// Scans the triangles in order and skips those whose box is no nearer than the best foot so far.
// Returns the unsigned distance; among equally near triangles the lowest index wins, which also
// decides the normal on a shared side.
double TavrelMeshSurf::closestPoint(const DVec3& pt, DVec3& foot, int& triangle, DVec3& normal) const {
    double best2 = std::numeric_limits<double>::infinity();
    triangle = 0;
    foot = points_[triangles_[0][0]];
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
        // The distance to the triangle's box bounds the distance to the triangle from below.
        double box2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            // The gap along one axis: for a box from 0 to 1, coordinate 3 gives 2 and coordinate
            // 0.5 gives 0.
            const double g = std::max({triBoxes_[t][0][i] - pt[i], pt[i] - triBoxes_[t][1][i], 0.0});
            box2 += g * g;
        }
        if (box2 >= best2) continue;
        const Corners& c = triangles_[t];
        const DVec3 q = closestOnTriangle(pt, points_[c[0]], points_[c[1]], points_[c[2]]);
        const double d2 = (q - pt).norm2();
        if (d2 < best2) {
            best2 = d2;
            foot = q;
            triangle = static_cast<int>(t);
        }
    }
    const Corners& c = triangles_[static_cast<std::size_t>(triangle)];
    // The direction follows the corner order of the triangle. One without area has no direction
    // and yields a default vector in place of a division by zero.
    normal = qnvec::cross(points_[c[1]] - points_[c[0]], points_[c[2]] - points_[c[0]]);
    const double len = normal.norm();
    normal = len > 0 ? normal * (1.0 / len) : DVec3();
    return std::sqrt(best2);
}

// This is the flat normal of the nearest triangle, not blended with its neighbours, so it jumps
// where pt passes from one to the next.
DVec3 TavrelMeshSurf::normalAt(const DVec3& pt) const {
    DVec3 foot, normal;
    int t = 0;
    closestPoint(pt, foot, t, normal);
    return normal;
}

void TavrelMeshSurf::surfProjectImpl(const ProjectionData<GeomSurf>& d, DVec2* uv, double* dist) const {
    for (int j = 0; j < d.numPoints; ++j) {
        DVec3 foot, normal;
        int t = 0;
        dist[j] = closestPoint(d.points[j], foot, t, normal);
        if (params_.empty()) {
            // Distances are still delivered for a mesh without parameters; NaN marks that there is
            // no uv to give.
            uv[j] = DVec2(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        // The foot's barycentric coordinates in its space triangle carry over to the parameters.
        const Corners& c = triangles_[static_cast<std::size_t>(t)];
        const DVec3 &p0 = points_[c[0]], e1 = points_[c[1]] - p0, e2 = points_[c[2]] - p0, w = foot - p0;
        // Solves foot = p0 + l1*e1 + l2*e2 through dot products. With e1=(2,0,0), e2=(0,3,0),
        // w=(1,1,0): a=4, cc=9, r=2, s=3, det=36, so l1=1/2 and l2=1/3.
        const double a = e1 * e1, b = e1 * e2, cc = e2 * e2, r = w * e1, s = w * e2;
        const double det = a * cc - b * b;
        // A space triangle without area leaves both at zero, and the point gets the parameters of
        // the first corner.
        double l1 = 0, l2 = 0;
        if (det > 0) {
            l1 = (cc * r - b * s) / det;
            l2 = (a * s - b * r) / det;
        }
        const CornerParams& q = params_[static_cast<std::size_t>(t)];
        uv[j] = DVec2(q[0] + l1 * (q[2] - q[0]) + l2 * (q[4] - q[0]), q[1] + l1 * (q[3] - q[1]) + l2 * (q[5] - q[1]));
    }
}

// The result may be larger than the exact image: it encloses the whole of each triangle whose
// parameter rectangle meets the box. A flat triangle lies within the box of its corners, so the
// corners suffice. Without parameters the whole mesh is enclosed.
std::shared_ptr<qngeom::Box> TavrelMeshSurf::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    if (parBox.isEmpty()) return std::make_shared<qngeom::Box>();
    if (parBox.getSdim() != 2) QN_THROW("Internal_geometry_error", "Parameter box of dimension 2 expected");
    qnvec::Vector<DVec3> pts;
    if (params_.empty()) {
        pts = points_;
    } else {
        const double u0 = parBox.getMinCoord(0), u1 = parBox.getMaxCoord(0), v0 = parBox.getMinCoord(1),
                     v1 = parBox.getMaxCoord(1);
        for (std::size_t t = 0; t < params_.size(); ++t) {
            const CornerParams& q = params_[t];
            if (std::max({q[0], q[2], q[4]}) < u0 || std::min({q[0], q[2], q[4]}) > u1 ||
                std::max({q[1], q[3], q[5]}) < v0 || std::min({q[1], q[3], q[5]}) > v1)
                continue;
            for (int c : triangles_[t]) pts.push_back(points_[c]);
        }
        // A box that meets no triangle is answered by its four corners on the continued maps. Bit
        // 0 of k picks u and bit 1 picks v.
        if (pts.empty())
            for (int k = 0; k < 4; ++k) {
                DVec3 p;
                evaluate(k & 1 ? u1 : u0, k & 2 ? v1 : v0, 0, &p, nullptr, nullptr, nullptr, nullptr, nullptr);
                pts.push_back(p);
            }
    }
    Array<double, 2> box(3, static_cast<int64_t>(pts.size()));
    for (std::size_t j = 0; j < pts.size(); ++j)
        for (int i = 0; i < 3; ++i) box(i, j) = pts[j][i];
    return std::make_shared<qngeom::Box>(box);
}

void TavrelMeshSurf::getCoordForSpannedDim(Array<double, 2>& coords) const {
    const std::size_t n = std::min<std::size_t>(16, points_.size());
    coords.resize(3, static_cast<int64_t>(n));
    for (std::size_t j = 0; j < n; ++j) {
        // Spreads up to 16 picks over the list: with 40 points, j = 0, 1, 2, 15 give 0, 2, 5, 37.
        // With 16 points or fewer each one is taken once.
        const DVec3& p = points_[j * points_.size() / n];
        for (int i = 0; i < 3; ++i) coords(i, j) = p[i];
    }
}

// The parameters stay as they are, so (u, v) keeps naming the same spot of the moved mesh. The
// index is rebuilt because the triangle boxes hold the old coordinates.
void TavrelMeshSurf::transform(const qngeom::Transform& t) {
    if (t.getSdim() != 3) QN_THROW("Bad_transformation_inputs", "Sdim", t.getSdim());
    for (DVec3& p : points_) t.transformPoint(p);
    buildIndex();
    resetCaches();
}

// One triangle on three points gives 3 + 9 + 3 = 15 numbers, or 21 with parameters. setNumbers
// reads them back by position.
void TavrelMeshSurf::definingNumbers(qnvec::Vector<double>& out) const {
    out.clear();
    out.push_back(static_cast<double>(points_.size()));
    out.push_back(static_cast<double>(triangles_.size()));
    out.push_back(params_.empty() ? 0.0 : 1.0);
    for (const DVec3& p : points_) out.insert(out.end(), {p.x, p.y, p.z});
    for (const Corners& t : triangles_)
        for (int c : t) out.push_back(c);
    for (const CornerParams& q : params_) out.insert(out.end(), q.begin(), q.end());
}

// Parses into locals and swaps them in at the end, so a refused record leaves the surface as it
// was.
void TavrelMeshSurf::setNumbers(const qnvec::Vector<double>& numbers) {
    if (numbers.size() < 3 || !std::all_of(numbers.begin(), numbers.end(), [](double x) { return std::isfinite(x); }))
        badRecord("A mesh surface needs finite defining numbers");
    const double np = numbers[0], nt = numbers[1], withPar = numbers[2];
    // The bound is checked before any cast, so that counts and corner indices fit an int.
    auto whole = [](double x) { return x >= 0 && x == std::floor(x) && x < 2147483647.0; };
    if (!whole(np) || !whole(nt) || !(withPar == 0 || withPar == 1) || np < 1 || nt < 1)
        badRecord("A mesh surface needs points, triangles and a parameter flag 0 or 1");
    // Computed in double, where large counts cannot wrap round. Since it must equal the record's
    // length before anything is allocated, a short record cannot ask for huge arrays or be read
    // past its end.
    const double expected = 3 + 3 * np + (withPar == 1 ? 9 : 3) * nt;
    if (static_cast<double>(numbers.size()) != expected)
        badRecord("Mesh surface: expected " + std::to_string(static_cast<std::uint64_t>(expected)) +
                  " defining numbers, got " + std::to_string(numbers.size()));
    const std::size_t nP = static_cast<std::size_t>(np), nT = static_cast<std::size_t>(nt);
    qnvec::Vector<DVec3> pts(nP);
    std::size_t at = 3;
    for (DVec3& p : pts) {
        p = DVec3(numbers[at], numbers[at + 1], numbers[at + 2]);
        at += 3;
    }
    qnvec::Vector<Corners> tris(nT);
    for (std::size_t t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k) {
            const double c = numbers[at++];
            // buildIndex and the evaluation index points_ with these values without checking
            // again.
            if (!whole(c) || c >= np)
                badRecord("Mesh surface triangle " + std::to_string(t) + ": corner index out of range");
            tris[t][k] = static_cast<int>(c);
        }
    qnvec::Vector<CornerParams> params(withPar == 1 ? nT : 0);
    // Parameter triangles of zero area are accepted here; the lookups pass over them.
    for (CornerParams& q : params)
        for (double& x : q) x = numbers[at++];
    points_.swap(pts);
    triangles_.swap(tris);
    params_.swap(params);
    buildIndex();
}

}  // namespace qntavrel
