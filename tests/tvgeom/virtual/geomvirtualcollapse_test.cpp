// Tests of collapsing edges and merging vertices on virtual geometries: the keep scores of the
// vertices, the collapse through virtualize in 2-D and 3-D against other geometry and against
// a brute force over random requests, and the failures that leave the geometry as it was.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "detail/collapsetableparts.h"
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
#include "virtualcollapsemaps.h"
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

std::vector<int> countsOf(const Geom& g) {
    std::vector<int> out;
    for (int d = 0; d <= 3; ++d) out.push_back(d <= g.getSdim() ? g.getNumEnt(d) : 0);
    return out;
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
        {"an embedded face", virtualtest::virtualOver(collapsetest::cubeWithEmbeddedFace()), firstFaces(7, 6), {},
         "The_operation_resulted_in_an_invalid_geometry", interior, 1},
        {"the embedded face too", virtualtest::virtualOver(collapsetest::cubeWithEmbeddedFace()), {}, {},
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

// --- Collapsing through virtualize ---

const std::string kInvalid = "The_operation_resulted_in_an_invalid_geometry";
const std::string kMeshControl =
    "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities";

void virtualize(Geom& g, const std::function<void(qnbase::Prop&)>& request) {
    qnbase::Prop in, out;
    request(in);
    geomvirtual_cast(g).virtualizeVirtual(in, out);
}

std::function<void(qnbase::Prop&)> collapse(const std::vector<int>& edges) {
    return [edges](qnbase::Prop& p) { p.init("colledg", VecInt(edges.begin(), edges.end())); };
}

std::function<void(qnbase::Prop&)> merge(int keep, int remove) {
    return [keep, remove](qnbase::Prop& p) { p.init("mergvtx", VecInt{keep, remove}); };
}

// The edge of g between vertices a and b (-1 for none).
int edgeJoining(const Geom& g, int a, int b) {
    std::vector<qngeom::StartEnd> ends;
    g.getEdgVtxVec(ends);
    for (std::size_t e = 0; e < ends.size(); ++e)
        if ((ends[e].start == a && ends[e].end == b) || (ends[e].start == b && ends[e].end == a)) return static_cast<int>(e);
    return -1;
}

DVec3 coordsOf(const Geom& g, int v) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    const auto i = static_cast<std::uint64_t>(v);
    return DVec3(c(0, i), c(1, i), c.extent(0) > 2 ? c(2, i) : 0.0);
}

// The real vertices of every vertex entity of the physics list, in order.
std::vector<std::set<int>> realVertices(const qngeom::VirtualTopo& t) {
    std::vector<std::set<int>> out;
    qngeom::RealEntList list;
    for (const auto& entity : t.ent[0]) {
        entity->getAllRealEnt(false, list);
        std::set<int> reals;
        for (const auto& [r, dir] : list) reals.insert(r);
        out.push_back(reals);
    }
    return out;
}

// The real entities (collapsed parts left out) of every entity of dimension d, sorted.
std::vector<std::set<int>> realSets(const Geom& g, int d) {
    const qngeom::VirtualTopo& t = geomvirtual_cast(g).virtualTopoConstRef();
    std::vector<std::set<int>> out;
    qngeom::RealEntList list;
    for (const auto& entity : t.ent[at(d)]) {
        entity->getAllRealEnt(false, list);
        std::set<int> reals;
        for (const auto& [r, dir] : list) reals.insert(r);
        out.push_back(reals);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The step's map of the last virtualize call (a history of one parent).
std::shared_ptr<qngeom::GeomAssoc> lastMap(const Geom& g) {
    const auto h = g.getAssocHistory();
    if (!h || h->getNParents() != 1) return nullptr;
    return h->getParentMap(0);
}

TEST(VirtualCollapse, TruncatedCornerGivesTheBox) {
    // The three short edges collapse into one vertex at (eps, 0, 0), vertex 0: its three
    // neighbours score alike (0.1 and equal terms), so the lowest index stays.
    const double eps = 1e-3;
    const auto real = virtualtest::truncatedCornerBox(eps);
    const auto g = virtualtest::virtualOver(real);
    const std::uint64_t realSum = real->calculateCheckSum();
    const std::vector<int> shortEdges = {edgeJoining(*g, 0, 1), edgeJoining(*g, 0, 2), edgeJoining(*g, 1, 2)};
    for (int e : shortEdges) ASSERT_GE(e, 0);
    const qngeom::VirtualTopo before(*g->virtualTopo());
    virtualize(*g, collapse(shortEdges));
    EXPECT_EQ(countsOf(*g), (std::vector<int>{8, 12, 6, 1}));
    virtualtest::expectSameTopology(*g, *parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1))), 1e-2);
    const int merged = vertexAt(*g, DVec3(eps, 0, 0));
    ASSERT_GE(merged, 0);
    EXPECT_EQ(realVertices(*g->virtualTopo())[at(merged)], (std::set<int>{0, 1, 2}));
    EXPECT_EQ(real->calculateCheckSum(), realSum);
    const auto map = lastMap(*g);
    ASSERT_TRUE(map);
    virtualtest::expectMapsFromRealEntities(before, *g->virtualTopo(), *map);

    // "mergvtx" of the ends of one short edge is that edge's collapse with the given vertex
    // kept, whatever the scores say (vertex 0 would win the tie).
    const auto merged10 = virtualtest::virtualOver(real);
    virtualize(*merged10, merge(1, 0));
    const auto collapsed01 = virtualtest::virtualOver(real);
    virtualize(*collapsed01, collapse({edgeJoining(*collapsed01, 0, 1)}));
    EXPECT_EQ(countsOf(*merged10), (std::vector<int>{9, 14, 7, 1}));
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(realSets(*merged10, d), realSets(*collapsed01, d)) << "dimension " << d;
    EXPECT_GE(vertexAt(*merged10, DVec3(0, eps, 0)), 0);
    EXPECT_LT(vertexAt(*merged10, DVec3(eps, 0, 0)), 0);
    EXPECT_GE(vertexAt(*collapsed01, DVec3(eps, 0, 0)), 0);
}

TEST(VirtualCollapse, ChainAlongABlockEdgeKeepsTheCorner) {
    // Three edges from the corner along x: four vertices merge into the corner (0.1 against 0.5).
    parttest::init();
    const auto g = virtualtest::virtualOver(virtualtest::gridBox(4));
    std::vector<int> chain;
    for (int x = 0; x < 3; ++x)
        chain.push_back(edgeJoining(*g, vertexAt(*g, DVec3(x, 0, 0)), vertexAt(*g, DVec3(x + 1, 0, 0))));
    const int corner = vertexAt(*g, DVec3(0, 0, 0));
    const std::vector<int> before = countsOf(*g);
    virtualize(*g, collapse(chain));
    EXPECT_EQ(countsOf(*g), (std::vector<int>{before[0] - 3, before[1] - 3, before[2], 1}));
    const int kept = vertexAt(*g, DVec3(0, 0, 0));
    ASSERT_GE(kept, 0);
    EXPECT_LT(vertexAt(*g, DVec3(1, 0, 0)), 0);
    std::set<int> members;
    for (int x = 0; x <= 3; ++x) members.insert(vertexAt(*virtualtest::virtualOver(virtualtest::gridBox(4)), DVec3(x, 0, 0)));
    EXPECT_EQ(realVertices(*g->virtualTopo())[at(kept)], members);
    EXPECT_EQ(g->virtualTopo()->ent[0][at(kept)]->getRealEntIx(), corner);
}

TEST(VirtualCollapse, MergeCases) {
    // Vertices sharing no edge, or two, merge nothing: false, flags and geometry unchanged.
    parttest::init();
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Virtual> g;
        int keep, remove;
    };
    const std::vector<Case> cases = {
        {"no shared edge", virtualtest::virtualOver(virtualtest::unitBox()), 0, 7},
        {"two shared edges", virtualtest::virtualOver(parttest::part(qntavrel::makeCylinder(DVec3(0, 0, 0),
                                                                                         DVec3(0, 0, 1), 1.0, 2.0))),
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const virtualtest::VirtualSnapshot before = virtualtest::VirtualSnapshot::of(*c.g);
        std::vector<int> flags(at(c.g->getNumEdg()), 0), merged = {5};
        const auto adj = c.g->getDomAdj();
        EXPECT_FALSE(c.g->collapseEdg(c.keep, c.remove, flags, *adj, *adj, merged));
        EXPECT_EQ(flags, std::vector<int>(at(c.g->getNumEdg()), 0));
        EXPECT_TRUE(merged.empty());
        virtualtest::expectUnchanged(*c.g, before);
    }

    // Vertices 3 and 7 of the box, 3 kept: the new vertex maps from 3 only, 7 has no image.
    const auto box = virtualtest::virtualOver(virtualtest::unitBox());
    std::vector<int> flags(12, 0), merged;
    const auto adj = box->getDomAdj();
    EXPECT_TRUE(box->collapseEdg(3, 7, flags, *adj, *adj, merged));
    EXPECT_EQ(flags[at(edgeJoining(*virtualtest::virtualOver(virtualtest::unitBox()), 3, 7))], 1);
    EXPECT_EQ(merged, std::vector<int>{3});
    const virtualtest::Entries vertices = virtualtest::entries(lastMap(*box)->getAssocMapRef(0));
    for (const auto& [rc, value] : vertices) EXPECT_NE(rc.second, 7);
    EXPECT_EQ(vertices.at({3, 3}), 1.0);
    EXPECT_EQ(virtualtest::entries(lastMap(*box)->getAssocMapRef(2)).size(), 6u);
    EXPECT_EQ(virtualtest::entries(lastMap(*box)->getAssocMapRef(3)), (virtualtest::Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}}));
}

TEST(VirtualCollapse, FailuresLeaveTheGeometryAsItWas) {
    parttest::init();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom>()> make;
        std::vector<std::pair<int, int>> edges;  // by end vertices
        std::string key, file, detail, param;
        int value;
    };
    const auto corner = [] { return std::shared_ptr<Geom>(virtualtest::virtualOver(virtualtest::truncatedCornerBox(1e-3))); };
    const auto wire = [] { return std::shared_ptr<Geom>(virtualtest::virtualOver(virtualtest::wireTriangle3())); };
    const auto three = [] { return std::shared_ptr<Geom>(virtual2Over(virtualtest::threeDomains2())); };
    const auto faceVertex = [] { return std::shared_ptr<Geom>(virtualtest::virtualOver(virtualtest::boxWithFaceVertex())); };
    const auto innerVertex = [] { return std::shared_ptr<Geom>(virtualtest::virtualOver(boxWithInnerVertex())); };
    const auto meshControl = [] {
        const auto g = virtualtest::virtualOver(virtualtest::longEdgeBlock());
        virtualize(*g, [](qnbase::Prop& p) {
            p.init("ignovtx", VecInt{8, 9});
            p.initInt("keepformesh", 1);
        });
        return std::shared_ptr<Geom>(g);
    };
    std::vector<std::pair<int, int>> allEdges;
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                                                {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}})
        allEdges.emplace_back(a, b);
    const std::vector<Case> cases = {
        {"two of the small triangle's edges", corner, {{0, 1}, {1, 2}}, kInvalid, "virtualtopo",
         "The face boundary was degenerated.", "Face", 7},
        {"two edges of the wire triangle", wire, {{0, 1}, {1, 2}}, kInvalid, "virtualtopo", "Edge becomes closed.",
         "Edge", 3},
        {"two edges of the 2-D triangle", three, {{6, 7}, {7, 8}}, kInvalid, "virtualtopo",
         "The domain boundary was degenerated.", "Domain", 3},
        {"the top of the box around its inner vertex", faceVertex, {{4, 5}, {5, 7}, {6, 7}, {4, 6}}, kInvalid,
         "virtualtopo", "A collapsed face contains interior entities.", "Face", 6},
        {"every edge of the box around an isolated vertex", innerVertex, allEdges, kInvalid, "geom3virtual",
         "A collapsed domain contains interior entities.", "Domain", 1},
        {"the edge of the kept vertices", meshControl, {{0, 1}}, kMeshControl, "virtualtopo", "", "Edge", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = c.make();
        std::vector<int> edges;
        for (const auto& [a, b] : c.edges) edges.push_back(edgeJoining(*g, a, b));
        const virtualtest::VirtualSnapshot before = virtualtest::VirtualSnapshot::of(*g);
        try {
            virtualize(*g, collapse(edges));
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), c.key);
            EXPECT_EQ(e.getFile(0), c.file);
            if (!c.detail.empty()) {
                EXPECT_EQ(e.getDetail(0), c.detail);
            }
            ASSERT_GE(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), c.param);
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.value));
        }
        virtualtest::expectUnchanged(*g, before);

        // The step alone, outside the driver's frame, fails the same way before it changes the
        // topology or the history.
        if (before.physics != before.mesh) continue;
        const qngeom::VirtualTopo::EntLists entities = geomvirtual_cast(*g).virtualTopoConstRef().meshEnt;
        std::vector<int> flags(at(g->getNumEdg()), 0), merged;
        for (int e : edges) flags[at(e)] = 1;
        const auto adj = g->getDomAdj();
        const std::string key = keyOf([&] {
            if (g->getSdim() == 3)
                geom3virtual_cast(*g).collapseEdg(-1, -1, flags, *adj, *adj, merged);
            else
                geom2virtual_cast(*g).collapseEdg(-1, -1, flags, *adj, *adj, merged);
        });
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(geomvirtual_cast(*g).virtualTopoConstRef().meshEnt, entities);
        EXPECT_EQ(g->getAssocHistory(), before.history);
    }
}

TEST(VirtualCollapse, WholeTrianglesDisappear) {
    // The wire triangle becomes one vertex; the 2-D triangle (domain 3, flagged at index 2) goes
    // with its edges, and the domain map is (0, 1, 2, -1).
    parttest::init();
    const auto w = virtualtest::virtualOver(virtualtest::wireTriangle3());
    virtualize(*w, collapse({0, 1, 2}));
    EXPECT_EQ(countsOf(*w), (std::vector<int>{1, 0, 0, 0}));

    const auto g = virtual2Over(virtualtest::threeDomains2());
    const qngeom::VirtualTopo before(*g->virtualTopo());
    // The kept vertex is the lowest (score, vertex) of the triangle's three.
    auto scores = scoresOf(*g, {6, 7, 8});
    std::sort(scores.begin(), scores.end());
    const DVec3 keptAt = coordsOf(*g, scores[0].second);
    virtualize(*g, collapse({7, 8, 9}));
    EXPECT_EQ(g->getNumVtx(), 7);
    EXPECT_EQ(g->getNumEdg(), 7);
    EXPECT_EQ(g->getNumDom(), 2);
    const auto map = lastMap(*g);
    ASSERT_TRUE(map);
    EXPECT_EQ(virtualtest::entries(map->getAssocMapRef(2)),
              (virtualtest::Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{2, 2}, 1.0}}));
    EXPECT_EQ(map->getAssocMapRef(2).getN(), 4);
    virtualtest::expectMapsFromRealEntities(before, *g->virtualTopo(), *map);
    const int merged = vertexAt(*g, keptAt);
    ASSERT_GE(merged, 0);
    EXPECT_EQ(g->virtualTopo()->ent[0][at(merged)]->getRealEntIx(), scores[0].second);
    EXPECT_EQ(realVertices(*g->virtualTopo())[at(merged)], (std::set<int>{6, 7, 8}));
}

// The product later x earlier of two maps by entries, each entry the sign of its sum.
virtualtest::Entries composed(const virtualtest::Entries& later, const virtualtest::Entries& earlier) {
    std::map<std::pair<int, int>, double> sum;
    for (const auto& [lj, a] : later)
        for (const auto& [jk, b] : earlier)
            if (lj.second == jk.first) sum[{lj.first, jk.second}] += a * b;
    virtualtest::Entries out;
    for (const auto& [ik, v] : sum)
        if (v != 0.0) out[ik] = v > 0 ? 1.0 : -1.0;
    return out;
}

TEST(VirtualCollapse, HistoryIsTheOldOneFollowedByTheStep) {
    // A first virtualize merges two vertices of the small triangle; the step called on its
    // result then collapses what is left of it. The history's map is the step's map (by brute
    // force) after the first one.
    parttest::init();
    struct Case {
        const char* name;
        std::shared_ptr<Geom> g;
        std::pair<int, int> first;
    };
    const std::vector<Case> cases = {
        {"3-D", virtualtest::virtualOver(virtualtest::truncatedCornerBox(1e-3)), {0, 1}},
        {"2-D", virtual2Over(virtualtest::threeDomains2()), {6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geom& g = *c.g;
        const DVec3 keptAt = coordsOf(g, c.first.first);
        virtualize(g, merge(c.first.first, c.first.second));
        const auto earlier = lastMap(g);
        ASSERT_TRUE(earlier);
        const qngeom::VirtualTopo before(geomvirtual_cast(g).virtualTopoConstRef());
        // The two edges left of the triangle: those at the merged vertex toward the third one.
        const int kept = vertexAt(g, keptAt);
        ASSERT_GE(kept, 0);
        std::vector<qngeom::StartEnd> ends;
        g.getEdgVtxVec(ends);
        const auto adj = g.getDomAdj();
        const auto& vtxEdg = adj->getAdjForDimPair(0, 1, qngeom::DropVoids);
        std::map<int, int> towards;
        for (const auto& [e, code] : vtxEdg[at(kept)]) {
            const int other = ends[at(e)].start == kept ? ends[at(e)].end : ends[at(e)].start;
            ++towards[other];
        }
        std::vector<int> flags(at(g.getNumEdg()), 0);
        for (const auto& [other, n] : towards)
            if (n == 2)
                for (const auto& [e, code] : vtxEdg[at(kept)])
                    if (ends[at(e)].start == other || ends[at(e)].end == other) flags[at(e)] = 1;
        ASSERT_EQ(std::count(flags.begin(), flags.end(), 1), 2);
        std::vector<int> merged;
        if (g.getSdim() == 3)
            EXPECT_TRUE(geom3virtual_cast(g).collapseEdg(-1, -1, flags, *adj, *adj, merged));
        else
            geom2virtual_cast(g).collapseEdg(-1, -1, flags, *adj, *adj, merged);
        EXPECT_EQ(merged.size(), 1u);
        const auto history = g.getAssocHistory();
        ASSERT_TRUE(history);
        ASSERT_EQ(history->getNParents(), 1);
        const qngeom::VirtualTopo& after = geomvirtual_cast(g).virtualTopoConstRef();
        for (int d = 0; d <= g.getSdim(); ++d) {
            SCOPED_TRACE(testing::Message() << "dimension " << d);
            EXPECT_EQ(virtualtest::entries(history->getParentMap(0)->getAssocMapRef(d)),
                      composed(virtualtest::mapFromRealEntities(before, after, d),
                               virtualtest::entries(earlier->getAssocMapRef(d))));
        }
    }
}

// Union-find over n entities.
struct Components {
    explicit Components(int n) : parent(at(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int x) { return parent[at(x)] == x ? x : parent[at(x)] = find(parent[at(x)]); }
    void join(int a, int b) { parent[at(find(a))] = find(b); }
    std::vector<int> parent;
};

TEST(VirtualCollapse, RandomCollapsesAgainstBruteForce) {
    // Random "colledg" sets on identity geometries. A run that succeeds merges exactly the
    // components of the edges the returned flags name, removes exactly the faces all of whose
    // edges collapsed, keeps every other edge, keeps V - E + F - D and maps as the real entities
    // say; a run that fails is a strict refusal and leaves the geometry as it was.
    parttest::init();
    struct Part {
        const char* name;
        std::function<std::shared_ptr<Geom3Real>()> make;
    };
    const std::vector<Part> parts = {
        {"grid box", [] { return std::shared_ptr<Geom3Real>(virtualtest::gridBox(4)); }},
        {"truncated corner", [] { return std::shared_ptr<Geom3Real>(virtualtest::truncatedCornerBox(1e-3)); }},
    };
    std::mt19937 rng(72);
    int succeeded = 0, failed = 0;
    for (const Part& part : parts) {
        const auto real = part.make();
        const auto probe = virtualtest::virtualOver(real);
        std::vector<qngeom::StartEnd> ends;
        probe->getEdgVtxVec(ends);
        const auto& facEdg = probe->getDomAdj()->getAdjForDimPair(2, 1, qngeom::DropVoids);
        const int nV = probe->getNumVtx(), nE = probe->getNumEdg(), nF = probe->getNumFac();
        for (int run = 0; run < 40; ++run) {
            SCOPED_TRACE(testing::Message() << part.name << ", run " << run);
            const double p = std::vector<double>{0.03, 0.08, 0.15, 0.3}[at(run % 4)];
            std::bernoulli_distribution pick(p);
            std::vector<int> requested;
            for (int e = 0; e < nE; ++e)
                if (pick(rng)) requested.push_back(e);
            if (requested.empty()) requested.push_back(static_cast<int>(rng() % static_cast<unsigned>(nE)));

            const auto g = virtualtest::virtualOver(real);
            const qngeom::VirtualTopo before(*g->virtualTopo());
            const virtualtest::VirtualSnapshot snapshot = virtualtest::VirtualSnapshot::of(*g);
            const std::string key = keyOf([&] { virtualize(*g, collapse(requested)); });
            if (!key.empty()) {
                ++failed;
                EXPECT_EQ(key, kInvalid);
                virtualtest::expectUnchanged(*g, snapshot);
                continue;
            }
            ++succeeded;

            // The flags that the step itself answers, on a fresh geometry.
            const auto direct = virtualtest::virtualOver(real);
            std::vector<int> flags(at(nE), 0), merged;
            for (int e : requested) flags[at(e)] = 1;
            const auto adj = direct->getDomAdj();
            direct->collapseEdg(-1, -1, flags, *adj, *adj, merged);
            for (int e = 0; e < nE; ++e) {
                if (flags[at(e)] == 1) {
                    EXPECT_TRUE(std::count(requested.begin(), requested.end(), e)) << "edge " << e;
                }
            }
            EXPECT_EQ(countsOf(*direct), countsOf(*g));

            Components uf(nV);
            std::vector<std::set<int>> edges, faces;
            for (int e = 0; e < nE; ++e) {
                if (flags[at(e)] == 1)
                    uf.join(ends[at(e)].start, ends[at(e)].end);
                else
                    edges.push_back({e});
            }
            std::map<int, std::set<int>> groups;
            for (int v = 0; v < nV; ++v) groups[uf.find(v)].insert(v);
            std::vector<std::set<int>> vertices;
            for (const auto& [root, members] : groups) vertices.push_back(members);
            std::sort(vertices.begin(), vertices.end());
            for (int f = 0; f < nF; ++f) {
                bool all = true;
                for (const auto& [e, code] : facEdg[at(f)]) all = all && flags[at(e)] == 1;
                if (!all) faces.push_back({f});
            }
            EXPECT_EQ(realSets(*g, 0), vertices);
            EXPECT_EQ(realSets(*g, 1), edges);
            EXPECT_EQ(realSets(*g, 2), faces);
            const std::vector<int> n0 = snapshot.counts, n1 = countsOf(*g);
            EXPECT_EQ(n1[0] - n1[1] + n1[2] - n1[3], n0[0] - n0[1] + n0[2] - n0[3]);
            const auto map = lastMap(*g);
            ASSERT_TRUE(map);
            virtualtest::expectMapsFromRealEntities(before, *g->virtualTopo(), *map);
        }
    }
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(failed, 0);
}

TEST(VirtualCollapse, CollapseBesideMeshControlEntities) {
    // The long block with the inner vertices of its long edge kept for meshing: an edge away
    // from them collapses in the full mesh numbering, and the physics view follows.
    parttest::init();
    const auto g = virtualtest::virtualOver(virtualtest::longEdgeBlock());
    virtualize(*g, [](qnbase::Prop& p) {
        p.init("ignovtx", VecInt{8, 9});
        p.initInt("keepformesh", 1);
    });
    ASSERT_EQ(countsOf(*g), (std::vector<int>{8, 12, 6, 1}));
    const int far = edgeJoining(*g, vertexAt(*g, DVec3(10, 1, 1)), vertexAt(*g, DVec3(0, 1, 1)));
    ASSERT_GE(far, 0);
    virtualize(*g, collapse({far}));
    EXPECT_EQ(countsOf(*g), (std::vector<int>{7, 11, 6, 1}));
    std::vector<int> n;
    g->getNEntMesh(n);
    EXPECT_EQ(n, (std::vector<int>{9, 13, 6, 1}));
    const auto map = lastMap(*g);
    ASSERT_TRUE(map);
    // The maps of the step number the full mesh entities.
    EXPECT_EQ(map->getAssocMapRef(1).getN(), 14);
    EXPECT_EQ(map->getAssocMapRef(1).getM(), 13);
}

} // namespace
