// Tests of the 3-D copy mapping on boundaries the prisms do not have: closed edges, a face with
// a hole, a face without vertices, and the ties between the two directions of a user map.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "copymap/copymap3fixture.h"
#include "copymap/copymapfixture.h"
#include "dom3adj.h"
#include "geom3.h"

namespace {

using namespace copymap3test;
using copymaptest::expectFailure;
using qngeom::CopyMapping3;

constexpr double pi = std::numbers::pi;
const DVec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

Part3Table::Vertex vertexAt(const DVec3& p) {
    Part3Table::Vertex v;
    v.point = p;
    return v;
}

// The arc of the circle about centre in the plane z = centre.z over [t0, t1].
Part3Table::Edge arc(int start, int end, const DVec3& centre, double radius, double t0, double t1) {
    Part3Table::Edge e;
    e.start = start, e.end = end;
    e.curve = std::make_shared<qntavrel::TavrelCircle3>(centre, X, Y, radius);
    e.t0 = t0, e.t1 = t1;
    return e;
}

Part3Table::Face planeFace(const DVec3& origin, const DVec3& du, const DVec3& dv, double r,
                           std::vector<std::pair<int, int>> edges,
                           std::vector<Part3Table::VertexParam> params) {
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, du, dv, -r, r, -r, r);
    f.parBox = {-r, r, -r, r};
    f.edges = std::move(edges);
    f.vertexParams = std::move(params);
    return f;
}

// The solid unit cylinder about the z axis from z = 0 to 1 whose two circles are closed edges of
// one vertex each: vertices 0 (1, 0, 0) and 1 (1, 0, 1); edges 0 the bottom circle, 1 the top
// circle, 2 the seam from 0 to 1; faces 0 the bottom disc, 1 the top disc, 2 the side. With
// splitBottom the bottom circle is two halves instead (edges 0 from 0 to vertex 2 (-1, 0, 0) and
// 3 back), so that the side face has four edges.
Part3Table can(bool splitBottom = false) {
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    t.vertices = {vertexAt(X), vertexAt(X + Z)};
    t.edges = {arc(0, 0, DVec3(0, 0, 0), 1, 0, 2 * pi), arc(1, 1, Z, 1, 0, 2 * pi)};
    Part3Table::Edge seam;
    seam.start = 0, seam.end = 1;
    seam.curve = std::make_shared<qntavrel::TavrelLine3>(X, Z, 0.0, 1.0);
    t.edges.push_back(seam);
    t.faces.push_back(planeFace(DVec3(0, 0, 0), Y, X, 1, {{0, -1}}, {{0, 0.0, 1.0}}));
    t.faces.push_back(planeFace(Z, X, Y, 1, {{1, 1}}, {{1, 1.0, 0.0}}));
    Part3Table::Face side;
    side.surface =
        std::make_shared<qntavrel::TavrelCylinder>(DVec3(0, 0, 0), X, Y, Z, 1.0, 0.0, 2 * pi, 0.0, 1.0, true);
    side.parBox = {0.0, 2 * pi, 0.0, 1.0};
    side.edges = {{0, 1}, {2, 2}, {1, -1}};
    side.vertexParams = {{0, 0.0, 0.0}, {1, 0.0, 1.0}};
    t.faces.push_back(side);
    for (auto& f : t.faces)
        f.down = 1;
    if (splitBottom) {
        t.vertices.push_back(vertexAt(X * -1));
        t.edges[0] = arc(0, 2, DVec3(0, 0, 0), 1, 0, pi);
        t.edges.push_back(arc(2, 0, DVec3(0, 0, 0), 1, pi, 2 * pi));
        t.faces[0].edges = {{0, -1}, {3, -1}};
        t.faces[0].vertexParams.push_back({2, 0.0, -1.0});
        t.faces[2].edges = {{0, 1}, {3, 1}, {2, 2}, {1, -1}};
        t.faces[2].vertexParams.push_back({2, pi, 0.0});
    }
    return t;
}

// A flat ring in z = 0, a surface object: its outer circle of radius 2 two half circles (edges
// 0 and 1 between vertices 0 (2, 0, 0) and 1 (-2, 0, 0)), its hole of radius 1 one closed edge
// (edge 2 at vertex 2 (1, 0, 0)).
Part3Table ring() {
    Part3Table t;
    t.type = 2;
    t.vertices = {vertexAt(X * 2), vertexAt(X * -2), vertexAt(X)};
    const DVec3 o(0, 0, 0);
    t.edges = {arc(0, 1, o, 2, 0, pi), arc(1, 0, o, 2, pi, 2 * pi), arc(2, 2, o, 1, 0, 2 * pi)};
    t.faces.push_back(
        planeFace(o, X, Y, 2, {{0, 1}, {1, 1}, {2, -1}}, {{0, 2.0, 0.0}, {1, -2.0, 0.0}, {2, 1.0, 0.0}}));
    return t;
}

// A whole torus as one face without edges or vertices, a surface object.
Part3Table torus() {
    Part3Table t;
    t.type = 2;
    Part3Table::Face f;
    f.surface =
        std::make_shared<qntavrel::TavrelTorus>(DVec3(0, 0, 0), X, Y, Z, 2.0, 0.5, 0.0, 2 * pi, 0.0, 2 * pi);
    f.parBox = {0.0, 2 * pi, 0.0, 2 * pi};
    t.faces.push_back(f);
    return t;
}

// The mapping of the source faces s onto the destination face d with the boundary collected.
std::unique_ptr<CopyMapping3> mapping(const GeomMesh& src, const GeomMesh& dst, std::vector<int> s,
                                      std::vector<int> d, bool same) {
    CopyMapping3::EdgeMap edgMap(static_cast<std::size_t>(dst.getNumEnt(1)));
    auto m = std::make_unique<CopyMapping3>(src, dst, same, qnvec::Vector<int>(s.begin(), s.end()),
                                            qnvec::Vector<int>(d.begin(), d.end()), edgMap);
    m->setAdjacency(qngeom::dom3adj_cast(src.getDomAdj()), qngeom::dom3adj_cast(dst.getDomAdj()));
    m->collectBoundaryEntities();
    return m;
}

// The fast path of the face copy that in asks for, from src onto dst.
std::shared_ptr<CopyMapping3> runAux(const GeomMesh& src, const GeomMesh& dst, qnbase::Prop& in,
                                     qnbase::Prop& out) {
    for (const char* name : {"source", "target", "direction", "showmappinghint"})
        in.check(name, true);
    return GeomMeshCopyTestPeer::aux(dst, src, in, out);
}

qnbase::Prop edgePair(int s, int d, int sourceEdge, int targetEdge, const std::string& direction) {
    qnbase::Prop in = faceCopyOptions({s}, {d}, direction);
    in.set("sourceedg", qnbase::VecInt{sourceEdge});
    in.set("targetedg", qnbase::VecInt{targetEdge});
    return in;
}

TEST(CopyMapping3Boundary, AClosedDestinationEdgeEndsTheSideFaceWalk) {
    // Top onto bottom of a can whose side face has four edges: the top circle is closed, so the
    // walk does not start, and the maps are not reset as a failed walk resets them.
    auto c = parttest::part(can(true));
    auto m = mapping(*c, *c, {0}, {1}, true);
    ASSERT_EQ(m->getDstBndEdg(), (qnvec::Vector<int>{1}));
    CopyMapping3::EdgeMap given(static_cast<std::size_t>(c->getNumEnt(1)));
    given[1] = {0, 1};
    m->setEdgeMap(given);
    EXPECT_FALSE(m->mapEdgesAcrossSideFaces());
    EXPECT_EQ(m->getEdgMap(), given);
}

TEST(CopyMapping3Boundary, AClosedSourceLoopDoesNotMapOntoAnOpenChain) {
    // The ring's outer circle is a loop of two edges, its hole one closed edge: an open chain
    // from its vertex back to it. A half of the outer circle given for the hole's edge walks the
    // whole loop onto the open chain.
    const Part3Table t = ring();
    auto a = parttest::part(t), b = parttest::part(t);
    qnbase::Prop in = edgePair(0, 0, 0, 2, "same"), out;
    expectFailure([&] { runAux(*a, *b, in, out); }, "Failed_to_deduce_transformation",
                  "Cannot map a closed edge component to an open component.");
}

TEST(CopyMapping3Boundary, AFaceWithoutVerticesTakesTheIdentity) {
    const Part3Table t = torus();
    auto a = parttest::part(t), b = parttest::part(t);
    qnbase::Prop in = faceCopyOptions({0}, {0}), out;
    std::shared_ptr<qnutil::SimpleProgress> progress;
    b->getCopyMapping(*a, in, out, progress);
    const qnbase::Vec2Double m = out.getVector2Double("transfMatr");
    ASSERT_EQ(m.size(), 3u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m[i][j], i == j ? 1.0 : 0.0);
    EXPECT_EQ(out.getVectorDouble("translVect"), (qnbase::VecDouble{0.0, 0.0, 0.0}));
    EXPECT_TRUE(out.got("matrixhom"));
}

// The edges of face f of g in adjacency order.
std::vector<int> edgesOf(const GeomMesh& g, int f) {
    std::vector<int> out;
    for (const auto& [e, side] :
         g.getDomAdj()->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(f)])
        out.push_back(e);
    return out;
}

TEST(CopyMapping3Boundary, AutoKeepsTheFirstResultUnlessItsFirstEntryIsNegative) {
    // The face z = 0 of the unit cube onto its coincident copy, every edge of the face against
    // every one. Integer corners make the fits exact, so a quarter turn has entry (0, 0)
    // exactly 0.0. "same" and "opposite" give the two results that "auto" chooses between.
    const Part3Table t = parttest::cube();
    auto a = parttest::part(t), b = parttest::part(t);
    const int face = 4;
    const std::vector<int> edges = edgesOf(*a, face);
    ASSERT_EQ(edges.size(), 4u);
    int zeros = 0, negatives = 0;
    for (int source : edges)
        for (int target : edges) {
            SCOPED_TRACE(testing::Message() << "source " << source << " target " << target);
            qnbase::Prop same = edgePair(face, face, source, target, "same"), sameOut;
            qnbase::Prop opposite = edgePair(face, face, source, target, "opposite"), oppositeOut;
            qnbase::Prop automatic = edgePair(face, face, source, target, "auto"), autoOut;
            runAux(*a, *b, same, sameOut);
            runAux(*a, *b, opposite, oppositeOut);
            runAux(*a, *b, automatic, autoOut);
            EXPECT_EQ(checkResult(*a, *b, face, autoOut, 1e-9), "");
            const auto first = sameOut.getVector2Double("transfMatr");
            const auto second = oppositeOut.getVector2Double("transfMatr");
            ASSERT_NE(first, second);
            zeros += first[0][0] == 0.0;
            negatives += first[0][0] < 0.0;
            EXPECT_EQ(autoOut.getVector2Double("transfMatr"), first[0][0] >= 0.0 ? first : second);
            EXPECT_EQ(autoOut.getVectorInt("vtxmap"),
                      (first[0][0] >= 0.0 ? sameOut : oppositeOut).getVectorInt("vtxmap"));
        }
    EXPECT_GE(zeros, 1);
    EXPECT_GE(negatives, 1);
}

TEST(CopyMapping3Boundary, EqualTracesKeepTheForwardWalk) {
    // One vertex pair on the square z = 0 of the unit cube onto its coincident copy: against
    // the opposite corner the forward walk gives the half turn about z and the backward one the
    // half turn about the diagonal, both of trace -1. Each attempt is redone here from the
    // mapping's components to show the tie, then the driver's choice is checked against the
    // rule: the backward result only when its trace is larger.
    const Part3Table t = parttest::cube();
    auto a = parttest::part(t), b = parttest::part(t);
    const int face = 4;
    int ties = 0;
    for (int dst : {0, 1, 2, 3}) {
        SCOPED_TRACE(dst);
        qnbase::Prop in = faceCopyOptions({face}, {face}), out;
        in.set("sourcevtx", qnbase::VecInt{0});
        in.set("destinationvtx", qnbase::VecInt{dst});
        const auto m = runAux(*a, *b, in, out);
        EXPECT_EQ(checkResult(*a, *b, face, out, 1e-9), "");
        const double tol = m->getPointTol(m->getSrcBndEdg(), m->getDstBndEdg());
        CopyMapping3::Matrix result[2];
        double trace[2] = {0.0, 0.0};
        bool good[2] = {false, false};
        for (int k = 0; k < 2; ++k) {
            m->resetMaps();
            qnvec::Vector<int> sv{0}, dv{dst};
            qnvec::Vector<double> ss, ds;
            std::string message;
            good[k] = m->matchComponents(m->getSrcEdgeComponents()[0], m->getDstEdgeComponents()[0], 1.0, tol,
                                         k == 0 ? 1 : -1, sv, dv, ss, ds) &&
                      m->fitTransformationToPointMap(sv, dv, ss, ds, message) && m->verifyTransformation();
            if (!good[k])
                continue;
            result[k] = m->getTransfMatr();
            for (int i = 0; i < 3; ++i)
                trace[k] += result[k][i][i];
        }
        ASSERT_TRUE(good[0] || good[1]);
        const bool backward = good[1] && (!good[0] || trace[1] > trace[0]);
        EXPECT_EQ(out.getVector2Double("transfMatr"), result[backward ? 1 : 0]);
        if (good[0] && good[1] && trace[0] == trace[1]) {
            ++ties;
            EXPECT_NE(result[0], result[1]);
        }
    }
    EXPECT_GE(ties, 1);
}

} // namespace
