// The rule by which the kernel finds a face's parameter box and vertex parameters from its
// boundary projected onto its surface: shared by the conversion from shapes and the creators
// from row tables. Private to the kernel.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "dvec.h"
#include "geomsurf.h"
#include "tavrel3part.h"

namespace qntavrel::parbox {

// The parameters of the foot of q on the plane s, in closed form (the normal equations of
// o + u du + v dv), and its distance when dist is given.
inline qnvec::DVec2 planeFoot(const GeomSurf& s, const qnvec::DVec3& q, double* dist) {
    qnvec::DVec3 o, du, dv;
    s.surfEval1(qnvec::DVec2(0.0, 0.0), o, du, dv);
    const qnvec::DVec3 r = q - o;
    const double a = qnvec::dot(du, du), b = qnvec::dot(du, dv), c = qnvec::dot(dv, dv);
    const double x = qnvec::dot(r, du), y = qnvec::dot(r, dv), det = a * c - b * b;
    const qnvec::DVec2 uv((c * x - b * y) / det, (a * y - b * x) / det);
    if (dist) *dist = (r - du * uv.x - dv * uv.y).norm();
    return uv;
}

// Whether each parameter counts at uv: not the one a collapsed side (a pole, an apex) leaves
// free there.
inline std::array<bool, 2> freeAt(const GeomSurf& s, const qnvec::DVec2& uv) {
    qnvec::DVec3 p, su, sv;
    s.surfEval1(uv, p, su, sv);
    const double speed = std::max(su.norm(), sv.norm());
    return {su.norm() > 1e-9 * speed, sv.norm() > 1e-9 * speed};
}

// The samples along[i] of one boundary curve at parameters a + (b - a) i / n (n + 1 of them,
// free[i] their freeAt) can miss the curve's extremes between them: each interior sample at
// which a counting parameter turns gets the extreme along the curve over its two spans, found by
// golden sections, appended to values (at(t, i) the curve point's parameters at t, taken near
// sample i).
template <class At>
void refineTurns(const std::vector<qnvec::DVec2>& along, const std::vector<std::array<bool, 2>>& free, double a,
                 double b, At&& at, std::array<std::vector<double>, 2>& values) {
    const std::size_t samples = along.size() - 1;
    for (int d = 0; d < 2; ++d)
        for (std::size_t i = 1; i < samples; ++i) {
            if (!(free[i - 1][d] && free[i][d] && free[i + 1][d])) continue;
            const double prev = along[i - 1][d], here = along[i][d], next = along[i + 1][d];
            const double sense = here > prev && here >= next ? 1.0 : here < prev && here <= next ? -1.0 : 0.0;
            if (sense == 0.0) continue;
            auto value = [&](double t) { return sense * at(t, i)[d]; };
            constexpr double ratio = 0.6180339887498949;
            double lo = a + (b - a) * static_cast<double>(i - 1) / static_cast<double>(samples);
            double hi = a + (b - a) * static_cast<double>(i + 1) / static_cast<double>(samples);
            double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
            double f1 = value(x1), f2 = value(x2);
            for (int k = 0; k < 40; ++k) {
                if (f1 < f2)
                    lo = x1, x1 = x2, f1 = f2, x2 = lo + ratio * (hi - lo), f2 = value(x2);
                else
                    hi = x2, x2 = x1, f2 = f1, x1 = hi - ratio * (hi - lo), f1 = value(x1);
            }
            const double best = sense * std::max({f1, f2, sense * here});
            if (std::isfinite(best)) values[static_cast<std::size_t>(d)].push_back(best);
        }
}

// A seam's samples: full[d] set for each periodic direction d in which they are all one value
// (up to whole periods), the direction the seam closes.
inline void noteSeam(const GeomSurf& s, const std::vector<qnvec::DVec2>& along, std::array<bool, 2>& full) {
    for (int d = 0; d < 2; ++d) {
        if (!s.isPeriodic(d)) continue;
        const double period = s.getPeriod(d);
        bool constant = true;
        for (const qnvec::DVec2& uv : along) {
            const double diff = uv[d] - along[0][d];
            constant = constant && std::abs(diff - period * std::round(diff / period)) < 1e-9 * period;
        }
        full[static_cast<std::size_t>(d)] = full[static_cast<std::size_t>(d)] || constant;
    }
}

// The box of a face on s from values[d], the boundary samples' parameter d where it counts:
// a direction that is not periodic over the values' range; a periodic one joined across the
// period at the widest gap between the values, or the whole period from the surface's lower
// bound when full[d] (a seam of the face closes that direction). False when a direction has
// no values. The values of periodic directions are reduced into the period.
inline bool fromSamples(const GeomSurf& s, std::array<std::vector<double>, 2>& values, const std::array<bool, 2>& full,
                        std::array<double, 4>& box) {
    for (int d = 0; d < 2; ++d) {
        std::vector<double>& v = values[static_cast<std::size_t>(d)];
        const std::size_t lo = static_cast<std::size_t>(2 * d), hi = lo + 1;
        if (v.empty()) return false;
        if (!s.isPeriodic(d)) {
            box[lo] = *std::min_element(v.begin(), v.end());
            box[hi] = *std::max_element(v.begin(), v.end());
            continue;
        }
        const double period = s.getPeriod(d), start = s.getParMin(d);
        if (full[static_cast<std::size_t>(d)]) {
            box[lo] = start, box[hi] = start + period;
            continue;
        }
        for (double& x : v) x -= period * std::floor((x - start + 1e-9 * period) / period);
        std::sort(v.begin(), v.end());
        double gap = v.front() + period - v.back(), from = v.front();
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i] - v[i - 1] > gap) gap = v[i] - v[i - 1], from = v[i];
        box[lo] = from, box[hi] = from + period - gap;
    }
    return true;
}

// uv moved by whole periods into [lo, lo + period) of each periodic direction of the box,
// within 1e-9 of the period below lo (so that a point at the upper end of a full period
// takes the lower one).
inline qnvec::DVec2 inBox(const GeomSurf& s, const std::array<double, 4>& box, qnvec::DVec2 uv) {
    double* c[2] = {&uv.x, &uv.y};
    for (int d = 0; d < 2; ++d) {
        if (!s.isPeriodic(d)) continue;
        const double period = s.getPeriod(d), lo = box[static_cast<std::size_t>(2 * d)];
        *c[d] -= period * std::floor((*c[d] - lo + 1e-9 * period) / period);
    }
    return uv;
}

// The table format's rules: a vertex on a seam at the box's lower end, a vertex on a
// collapsed side in its middle.
inline void snap(const GeomSurf& s, const std::array<double, 4>& box, Part3Table::VertexParam& p) {
    double* c[2] = {&p.u, &p.v};
    for (int d = 0; d < 2; ++d) {
        const double lo = box[static_cast<std::size_t>(2 * d)], hi = box[static_cast<std::size_t>(2 * d + 1)];
        if (s.isPeriodic(d) && std::abs(hi - lo - s.getPeriod(d)) < 1e-9 * s.getPeriod(d) &&
            std::abs(*c[d] - hi) < 1e-9 * (1 + std::abs(hi)))
            *c[d] = lo;
    }
    for (int d = 0; d < 2; ++d) {
        const int o = 1 - d;
        for (int side = 0; side < 2; ++side) {
            const double at = box[static_cast<std::size_t>(2 * o + side)];
            if (std::abs(*c[o] - at) > 1e-9 * (1 + std::abs(at))) continue;
            qnvec::DVec3 p0, p1;
            qnvec::DVec2 a, b;
            (d == 0 ? a.x : a.y) = box[static_cast<std::size_t>(2 * d)];
            (d == 0 ? b.x : b.y) = box[static_cast<std::size_t>(2 * d + 1)];
            (o == 0 ? a.x : a.y) = (o == 0 ? b.x : b.y) = at;
            s.surfEval0(a, p0);
            s.surfEval0(b, p1);
            const qnvec::DVec3 pm = [&] {
                qnvec::DVec2 m = a;
                (d == 0 ? m.x : m.y) = (box[static_cast<std::size_t>(2 * d)] + box[static_cast<std::size_t>(2 * d + 1)]) / 2;
                qnvec::DVec3 q;
                s.surfEval0(m, q);
                return q;
            }();
            if ((p1 - p0).norm() < 1e-12 && (pm - p0).norm() < 1e-12)
                *c[d] = (box[static_cast<std::size_t>(2 * d)] + box[static_cast<std::size_t>(2 * d + 1)]) / 2;
        }
    }
}

}  // namespace qntavrel::parbox
