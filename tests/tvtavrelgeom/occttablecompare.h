// The comparison of two 3-D tables that the round trips through Open CASCADE must keep equal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tavrel3part.h"

namespace parttest {

using qntavrel::Part3Table;

// Two NaNs count as equal, because NaN compares unequal to itself and would fail the second test.
// Otherwise the allowance is relative to b alone: for b = 0 only a = 0 passes.
inline bool sameTol(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= 1e-12 * std::abs(b); }

// Table to shape to table is the identity: numbering, labels, incidences and manifold objects
// equal, coordinates and parameters within gtol x scale.
inline void expectSameTable(const Part3Table& a, const Part3Table& b, double tol) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.numDomains, b.numDomains);
    EXPECT_EQ(a.numVoids, b.numVoids);
    // A size mismatch ends the comparison here, since the loops below index b with a's positions.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    ASSERT_EQ(a.edges.size(), b.edges.size());
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t v = 0; v < a.vertices.size(); ++v) {
        SCOPED_TRACE("vertex " + std::to_string(v));
        const Part3Table::Vertex &x = a.vertices[v], &y = b.vertices[v];
        EXPECT_LE((x.point - y.point).norm(), tol);
        EXPECT_EQ(x.isolated, y.isolated);
        EXPECT_EQ(x.domain, y.domain);
        EXPECT_EQ(x.faces, y.faces);
        EXPECT_TRUE(sameTol(x.relTol, y.relTol)) << x.relTol << " " << y.relTol;
    }
    for (std::size_t e = 0; e < a.edges.size(); ++e) {
        SCOPED_TRACE("edge " + std::to_string(e));
        const Part3Table::Edge &x = a.edges[e], &y = b.edges[e];
        EXPECT_EQ(x.start, y.start);
        EXPECT_EQ(x.end, y.end);
        // This compares pointers, so both tables must hold the same curve object; an equal copy
        // fails.
        EXPECT_EQ(x.curve, y.curve);
        // Interval and sense are compared only where there is a curve.
        if (x.curve) {
            EXPECT_NEAR(x.t0, y.t0, tol);
            EXPECT_NEAR(x.t1, y.t1, tol);
            EXPECT_EQ(x.sense, y.sense);
        }
        ASSERT_EQ(x.points.size(), y.points.size());
        for (std::size_t i = 0; i < x.points.size(); ++i) EXPECT_LE((x.points[i] - y.points[i]).norm(), tol);
        EXPECT_EQ(x.isolated, y.isolated);
        EXPECT_EQ(x.domain, y.domain);
    }
    for (std::size_t f = 0; f < a.faces.size(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const Part3Table::Face &x = a.faces[f], &y = b.faces[f];
        EXPECT_EQ(x.surface, y.surface);
        EXPECT_EQ(x.sense, y.sense);
        EXPECT_EQ(x.up, y.up);
        EXPECT_EQ(x.down, y.down);
        // The entries are the u bounds, then the v bounds, held to the same absolute tol as the
        // points.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(x.parBox[i], y.parBox[i], tol) << i;
        // The order of a face's edges is free, but repeats count: (5,1),(3,-1) matches
        // (3,-1),(5,1), while (3,1),(3,1) does not match a single (3,1). The lambda sorts a copy,
        // leaving the tables unchanged.
        auto sorted = [](std::vector<std::pair<int, int>> l) {
            std::sort(l.begin(), l.end());
            return l;
        };
        EXPECT_EQ(sorted(x.edges), sorted(y.edges));
        ASSERT_EQ(x.vertexParams.size(), y.vertexParams.size());
        for (const Part3Table::VertexParam& p : x.vertexParams) {
            SCOPED_TRACE("vertex " + std::to_string(p.vertex));
            // Parameters are paired by vertex number, so their order may differ too.
            const auto q = std::find_if(y.vertexParams.begin(), y.vertexParams.end(),
                                        [&](const Part3Table::VertexParam& r) { return r.vertex == p.vertex; });
            // Must stop here on a missing vertex, as q is dereferenced next.
            ASSERT_NE(q, y.vertexParams.end());
            EXPECT_NEAR(p.u, q->u, tol);
            EXPECT_NEAR(p.v, q->v, tol);
        }
    }
}

}  // namespace parttest
