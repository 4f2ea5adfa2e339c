// The geometric brute force that the sweep tests hold histories against: the images an input
// entity's copies must have, found by position in the output table.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geomassoc.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "tavrel3part.h"

namespace parttest {

using qntavrel::Part3Table;
using qnvec::DVec3;

// The images of input entity col in the association's map of dimension d, as (output, sign).
inline std::set<std::pair<int, int>> imagesOf(const qngeom::GeomAssoc& a, int d, int col) {
    const Sparse& m = a.getAssocMapRef(d);
    std::set<std::pair<int, int>> out;
    for (std::uint64_t k = m.getColPtr()[col]; k < m.getColPtr()[col + 1]; ++k)
        out.emplace(m.getRow()[k], m.getDoubleVal()[k] > 0 ? 1 : -1);
    return out;
}

inline bool near(const DVec3& a, const DVec3& b) { return (a - b).norm() < 1e-9; }

inline DVec3 middleNormal(const Part3Table::Face& f, DVec3& p) {
    DVec3 su, sv;
    f.surface->surfEval1(qnvec::DVec2((f.parBox[0] + f.parBox[1]) / 2, (f.parBox[2] + f.parBox[3]) / 2), p, su, sv);
    const DVec3 n = qnvec::cross(su, sv) * static_cast<double>(f.sense);
    return n * (1.0 / n.norm());
}

// The middle of an edge's interval (the edge's own middle point), or its start without a curve.
inline DVec3 edgeMiddle(const Part3Table& t, const Part3Table::Edge& e) {
    if (!e.curve) return t.vertices[static_cast<std::size_t>(e.start)].point;
    DVec3 p;
    e.curve->curveEval0((e.t0 + e.t1) / 2, p);
    return p;
}

// Whether p lies on the edge: on its curve within [t0, t1] (a periodic curve's parameter taken
// from t0 on), or at its start without a curve. The projection starts from the edge's middle, as a
// circle's range may hold its points more than once.
inline bool onEdge(const Part3Table& t, const Part3Table::Edge& e, const DVec3& p) {
    if (!e.curve) return near(t.vertices[static_cast<std::size_t>(e.start)].point, p);
    const double inf = std::numeric_limits<double>::infinity();
    double at = 0.0, dist = inf;
    e.curve->curveChainProject(1, &p, &at, &dist, (e.t0 + e.t1) / 2, 1e-12, inf, 0);
    if (!(dist < 1e-9)) e.curve->curveProject(p, at, dist, 1e-12, inf, false, true);
    if (!(dist < 1e-9)) return false;
    if (e.curve->isPeriodic(0)) {
        const double period = e.curve->getPeriod(0);
        at -= period * std::floor((at - e.t0 + 1e-9 * period) / period);
    }
    return at >= e.t0 - 1e-9 && at <= e.t1 + 1e-9;
}

// The history of a sweep of a planar profile against brute force: each input vertex goes to
// the output vertices at its copies, each edge to the output edges between its ends' copies
// that hold its middle's copy (sign +1 where the start goes to the start), each face to the
// output faces lying in its plane's copies (all vertices and the middle on it, normals parallel;
// sign from the normals). motions are the point and vector maps to the copies. With faces false
// (a full turn) input faces have none, and an edge may have none (a seam on a plane is not kept).
inline void expectBruteForceHistory(const Part3Table& in, const Part3Table& out, const qngeom::GeomAssoc& a,
                                    const std::vector<std::pair<std::function<DVec3(DVec3)>, std::function<DVec3(DVec3)>>>& motions,
                                    bool faces) {
    for (std::size_t v = 0; v < in.vertices.size(); ++v) {
        SCOPED_TRACE("vertex " + std::to_string(v));
        std::set<std::pair<int, int>> expected;
        for (const auto& [move, turn] : motions)
            for (std::size_t w = 0; w < out.vertices.size(); ++w)
                if (near(out.vertices[w].point, move(in.vertices[v].point))) expected.emplace(static_cast<int>(w), 1);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(imagesOf(a, 0, static_cast<int>(v)), expected);
    }
    for (std::size_t e = 0; e < in.edges.size(); ++e) {
        SCOPED_TRACE("edge " + std::to_string(e));
        const DVec3 s = in.vertices[static_cast<std::size_t>(in.edges[e].start)].point;
        const DVec3 t = in.vertices[static_cast<std::size_t>(in.edges[e].end)].point;
        const DVec3 m = edgeMiddle(in, in.edges[e]);
        std::set<std::pair<int, int>> expected;
        for (const auto& [move, turn] : motions)
            for (std::size_t g = 0; g < out.edges.size(); ++g) {
                const DVec3 s2 = out.vertices[static_cast<std::size_t>(out.edges[g].start)].point;
                const DVec3 t2 = out.vertices[static_cast<std::size_t>(out.edges[g].end)].point;
                if (!onEdge(out, out.edges[g], move(m))) continue;
                if (near(s2, move(s)) && near(t2, move(t))) expected.emplace(static_cast<int>(g), 1);
                else if (near(s2, move(t)) && near(t2, move(s))) expected.emplace(static_cast<int>(g), -1);
            }
        EXPECT_TRUE(!faces || !expected.empty());
        EXPECT_EQ(imagesOf(a, 1, static_cast<int>(e)), expected);
    }
    for (std::size_t f = 0; f < in.faces.size(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        DVec3 p;
        const DVec3 n = middleNormal(in.faces[f], p);
        std::set<std::pair<int, int>> expected;
        for (const auto& [move, turn] : motions) {
            const DVec3 q = move(p), m = turn(n);
            const auto onPlane = [&](const DVec3& x) { return std::abs(qnvec::dot(x - q, m)) < 1e-9; };
            for (std::size_t g = 0; g < out.faces.size(); ++g) {
                DVec3 mid;
                const DVec3 n2 = middleNormal(out.faces[g], mid);
                bool on = onPlane(mid) && qnvec::cross(n2, m).norm() < 1e-9;
                for (const auto& vp : out.faces[g].vertexParams) on = on && onPlane(out.vertices[static_cast<std::size_t>(vp.vertex)].point);
                if (on) expected.emplace(static_cast<int>(g), qnvec::dot(n2, m) > 0 ? 1 : -1);
            }
        }
        if (!faces) expected.clear();
        EXPECT_EQ(imagesOf(a, 2, static_cast<int>(f)), expected);
    }
}

// Output entities of dimension d that no input entity maps to.
inline int generated(const qngeom::GeomAssoc& a, int d) {
    const Sparse& m = a.getAssocMapRef(d);
    std::vector<bool> hit(static_cast<std::size_t>(m.getM()), false);
    for (std::uint64_t k = 0; k < m.getNnz(); ++k) hit[static_cast<std::size_t>(m.getRow()[k])] = true;
    return static_cast<int>(std::count(hit.begin(), hit.end(), false));
}

}  // namespace parttest
