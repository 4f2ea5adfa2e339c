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
#include "real/parttables.h"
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

// --- Domains that collapse with their faces ---

// The unit box with a square face inside at z = 0.5 ([0.25, 0.75]^2, vertices 8 to 11, edges
// 12 to 15, face 6) that domain 1 holds on both sides.
std::shared_ptr<Geom3Real> boxWithEmbeddedFace() {
    qntavrel::Part3Table t = parttest::cube();
    const DVec3 corners[4] = {DVec3(0.25, 0.25, 0.5), DVec3(0.75, 0.25, 0.5), DVec3(0.75, 0.75, 0.5),
                              DVec3(0.25, 0.75, 0.5)};
    qntavrel::Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(corners[0], DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 0.5, 0, 0.5);
    f.parBox = {0.0, 0.5, 0.0, 0.5};
    f.up = 1;
    f.down = 1;
    for (int k = 0; k < 4; ++k) {
        qntavrel::Part3Table::Vertex v;
        v.point = corners[k];
        t.vertices.push_back(v);
        qntavrel::Part3Table::Edge e;
        e.start = 8 + k;
        e.end = 8 + (k + 1) % 4;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(corners[k], corners[(k + 1) % 4] - corners[k], 0.0, 1.0);
        t.edges.push_back(e);
        f.edges.emplace_back(12 + k, 1);
        f.vertexParams.push_back({8 + k, corners[k].x - 0.25, corners[k].y - 0.25});
    }
    t.faces.push_back(f);
    return parttest::part(t);
}

// The unit box with one more vertex (the first one past the box's) isolated in the domain.
std::shared_ptr<Geom3Real> boxWithInnerVertex() {
    qntavrel::Part3Table t = parttest::cube();
    qntavrel::Part3Table::Vertex v;
    v.point = DVec3(0.5, 0.5, 0.5);
    v.isolated = true;
    v.domain = 1;
    t.vertices.push_back(v);
    return parttest::part(t);
}

// The unit box with an isolated edge inside the domain.
std::shared_ptr<Geom3Real> boxWithInnerEdge() {
    qntavrel::Part3Table t = parttest::cube();
    qntavrel::Part3Table::Vertex a, b;
    a.point = DVec3(0.2, 0.5, 0.5);
    b.point = DVec3(0.8, 0.5, 0.5);
    t.vertices.push_back(a);
    t.vertices.push_back(b);
    qntavrel::Part3Table::Edge e;
    e.start = 8;
    e.end = 9;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(a.point, b.point - a.point, 0.0, 1.0);
    e.isolated = true;
    e.domain = 1;
    t.edges.push_back(e);
    return parttest::part(t);
}

std::vector<int> firstFaces(int n, int count) {
    std::vector<int> flags(at(n), 0);
    for (int f = 0; f < count && f < n; ++f) flags[at(f)] = 1;
    return flags;
}

TEST(VirtualCollapse, DomainsThatCollapseWithTheirFaces) {
    parttest::init();
    // The mesh-control block: the two inner vertices of its long edge kept for meshing, so its
    // domain touches mesh-control entities.
    const auto meshControl = virtualtest::virtualOver(virtualtest::longEdgeBlock());
    {
        qnbase::Prop in, out;
        in.init("ignovtx", VecInt{8, 9});
        in.initInt("keepformesh", 1);
        meshControl->virtualize(in, out);
    }
    const std::string interior = "A collapsed domain contains interior entities.";
    const std::string meshKey =
        "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities";
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Virtual> g;
        std::vector<int> facFlags;  // empty: every face
        std::vector<int> domFlags;
        std::string key, detail;
        int domain;
    };
    const auto two = virtualtest::virtualOver(virtualtest::twoBoxes());
    const auto twoAdj = two->getDomAdj();
    // The faces of domain 2 of the two boxes.
    std::vector<int> second(at(two->getNumFac()), 0);
    for (const auto& [f, code] : twoAdj->getAdjForDimPair(3, 2, qngeom::MergeVoids)[2]) second[at(f)] = 1;
    const std::vector<Case> cases = {
        {"every face of the box", virtualtest::virtualOver(virtualtest::unitBox()), {}, {1}, "", "", 0},
        {"five faces of the box", virtualtest::virtualOver(virtualtest::unitBox()), firstFaces(6, 5), {0}, "", "", 0},
        {"no face", virtualtest::virtualOver(virtualtest::unitBox()), firstFaces(6, 0), {0}, "", "", 0},
        {"the faces of the second box", two, second, {0, 1}, "", "", 0},
        {"every face of both boxes", virtualtest::virtualOver(virtualtest::twoBoxes()), {}, {1, 1}, "", "", 0},
        {"an embedded face", virtualtest::virtualOver(boxWithEmbeddedFace()), firstFaces(7, 6), {},
         "The_operation_resulted_in_an_invalid_geometry", interior, 1},
        {"the embedded face too", virtualtest::virtualOver(boxWithEmbeddedFace()), {}, {},
         "The_operation_resulted_in_an_invalid_geometry", interior, 1},
        {"an isolated vertex", virtualtest::virtualOver(boxWithInnerVertex()), {}, {},
         "The_operation_resulted_in_an_invalid_geometry", interior, 1},
        {"an isolated edge", virtualtest::virtualOver(boxWithInnerEdge()), {}, {},
         "The_operation_resulted_in_an_invalid_geometry", interior, 1},
        {"a vertex inside a face", virtualtest::virtualOver(virtualtest::boxWithFaceVertex()), {}, {},
         "The_operation_resulted_in_an_invalid_geometry", interior, 1},
        {"mesh-control vertices", meshControl, {}, {}, meshKey, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.g->useFullMeshGeometry(false);
        const auto physAdj = c.g->getDomAdj();
        const auto meshAdj = c.g->getDomAdjMeshGeom();
        const std::vector<int> facFlags = c.facFlags.empty() ? std::vector<int>(at(c.g->getNumFac()), 1) : c.facFlags;
        std::vector<int> domFlags = {7, 7, 7};
        std::string file, detail;
        bool answer = true;
        const std::string key =
            keyOf([&] { answer = c.g->determineCollDomFromFac(facFlags, *physAdj, *meshAdj, domFlags); }, &file, &detail);
        EXPECT_EQ(key, c.key);
        if (c.key.empty()) {
            EXPECT_FALSE(answer);
            EXPECT_EQ(domFlags, c.domFlags);
            continue;
        }
        EXPECT_EQ(file, "geom3virtual");
        if (!c.detail.empty()) {
            EXPECT_EQ(detail, c.detail);
        }
        try {
            c.g->determineCollDomFromFac(facFlags, *physAdj, *meshAdj, domFlags);
        } catch (const qnbase::Exception& e) {
            ASSERT_GE(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), "Domain");
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.domain));
        }
    }
}

} // namespace
