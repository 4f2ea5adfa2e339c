// Tests of collapsing edges and merging vertices on virtual geometries: the keep scores of the
// vertices, the collapse through virtualize in 2-D and 3-D against other geometry and against
// a brute force over random requests, and the failures that leave the geometry as it was.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom2real.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "gridbox.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "sparse.h"
#include "virtualfixtures.h"
#include "virtualsnapshot.h"
#include "virtualtopo.h"

namespace {

using qnbase::VecInt;
using qnvec::DVec3;
using virtualtest::keyOf;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The vertex of g at p (-1 when none lies within 1e-9).
int vertexAt(const Geom& g, const DVec3& p) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    for (int v = 0; v < g.getNumVtx(); ++v) {
        double dist = 0.0;
        for (std::uint64_t k = 0; k < c.extent(0); ++k) {
            const double q = k == 0 ? p.x : k == 1 ? p.y : p.z;
            dist = std::max(dist, std::fabs(c(k, static_cast<std::uint64_t>(v)) - q));
        }
        if (dist <= 1e-9) return v;
    }
    return -1;
}

std::shared_ptr<Geom2Virtual> virtual2Over(const std::shared_ptr<Geom2Real>& real) {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    return g;
}

std::vector<std::pair<double, int>> scoresOf(const Geom& g, const std::vector<int>& vertices) {
    std::vector<std::pair<double, int>> scores = {{7.0, 99}};
    qngeom::computeEdgAngleData(geomvirtual_cast(g), vertices, *g.getDomAdj(), scores);
    return scores;
}

// --- Keep scores ---

TEST(VirtualCollapse, ScoresOnTheGridBox) {
    // A corner has three sharp edges (0.1), a vertex inside a block edge two (0.5), one inside a
    // side none (1.0); the valence term is 0.1 (m - valence) / m with m the largest valence of the
    // list, at least 0.01; every vertex has more than two edges, so the turn term is 0.001.
    parttest::init();
    const auto g = virtualtest::virtualOver(virtualtest::gridBox(4));
    const int corner = vertexAt(*g, DVec3(0, 0, 0)), onEdge = vertexAt(*g, DVec3(1, 0, 0)),
              onSide = vertexAt(*g, DVec3(1, 1, 0));
    ASSERT_GE(corner, 0);
    ASSERT_GE(onEdge, 0);
    ASSERT_GE(onSide, 0);
    struct Case {
        const char* name;
        std::vector<int> vertices;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"a corner alone", {corner}, {0.1 + 0.01 + 0.001}},
        {"on a block edge alone", {onEdge}, {0.5 + 0.01 + 0.001}},
        {"on a side alone", {onSide}, {1.0 + 0.01 + 0.001}},
        {"all three: the corner has one edge less than four",
         {onSide, corner, onEdge},
         {1.0 + 0.01 + 0.001, 0.1 + 0.025 + 0.001, 0.5 + 0.01 + 0.001}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scores = scoresOf(*g, c.vertices);
        ASSERT_EQ(scores.size(), c.expected.size());
        for (std::size_t i = 0; i < scores.size(); ++i) {
            EXPECT_EQ(scores[i].second, c.vertices[i]);
            EXPECT_NEAR(scores[i].first, c.expected[i], 1e-12);
        }
    }
}

TEST(VirtualCollapse, ScoresOfTurnsAndLoneVertices) {
    // Two edges at a vertex: (t0 . t1 + 1) / 2 x 0.01, at least 0.001, with both tangents taken
    // along the way through the vertex: 0.01 straight on, 0.005 at a right angle, 0.001 back.
    struct Case {
        const char* name;
        std::shared_ptr<Geom> g;
        DVec3 point;
        double expected;
    };
    const std::vector<Case> cases = {
        {"a corner of the rectangle", virtual2Over(virtualtest::rectangle()), DVec3(0, 0, 0), 0.01 + 0.005},
        {"inside a straight chain", virtual2Over(virtualtest::rectangleWithSplitBottom()), DVec3(3, 0, 0),
         0.01 + 0.01},
        {"on a circle between two arcs", virtual2Over(virtualtest::disc()), DVec3(0, 1, 0), 0.01 + 0.01},
        {"the tip of a slit", virtual2Over(virtualtest::slitSquare()), DVec3(1, 1, 0), 0.01 + 0.001},
        // An isolated vertex in a face: no edge at any listed vertex, so the valence term is its
        // floor; no edge is sharp (1.0) and fewer than two edges turn (0.01).
        {"a vertex alone in a face", virtualtest::virtualOver(virtualtest::boxWithFaceVertex()),
         DVec3(0.5, 0.5, 1.0), 1.0 + 0.01 + 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int v = vertexAt(*c.g, c.point);
        ASSERT_GE(v, 0);
        const auto scores = scoresOf(*c.g, {v});
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].second, v);
        EXPECT_NEAR(scores[0].first, c.expected, 1e-12);
    }
}

} // namespace
