// Face-collapse plans, the classification of faces to collapse and the shape rules of one-loop
// faces: plans checked by a brute-force scan of their chains over the part's own edge table,
// ring cuts at acceptance thresholds set by construction, chain weights from their closed form,
// and the shape table worked out by hand, with Open CASCADE's small-face analysis as a second
// opinion on the clear cases.
#include "virtcollapsefactopo.h"

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <ShapeAnalysis_CheckSmallFace.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "detailfixtures.h"
#include "virtual/virtualfixtures.h"
#include "exception.h"
#include "geomvirtual.h"
#include "virtualtopo.h"

namespace {

using detailtest::DVec2;
using detailtest::DVec3;
using detailtest::PlanarFace;
using namespace qngeom;

constexpr double kPi = detailtest::kPi;

// The outcome of one call. A default-constructed value, with three empty strings, stands for a
// call that did not throw, so comparing against Failure{} asserts success. The defaulted
// comparison covers the three strings together, so a test pins the message key, the source file
// and the parameter at once.
struct Failure {
    std::string key, file, param;
    bool operator==(const Failure&) const = default;
};

// Runs the callable and turns a thrown qnbase::Exception into data. Other exception types pass
// through to the test framework and fail the test there.
template <class F> Failure failureOf(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        // Only the first parameter of message 0 is read. The nParams check comes first so that a
        // message without parameters yields an empty string instead of a lookup of something that
        // is not there.
        return {e.getMessage(0), e.getFile(0), e.nParams(0) > 0 ? e.getParamSecond(0, 0) : ""};
    }
    return {};
}

// The two adjacency views of an identity geometry.
struct Views {
    std::shared_ptr<DomAdj> adj, full;
};

// Fetches the full-mesh view first and switches the flag back before taking the ordinary one, so
// the geometry leaves this function with full-mesh mode off. Code after it that calls
// g.getDomAdj() directly depends on that state.
Views viewsOf(Geom3Virtual& g) {
    g.useFullMeshGeometry(true);
    auto full = g.getDomAdj();
    g.useFullMeshGeometry(false);
    return {g.getDomAdj(), full};
}

// Collecting into a set drops directions and repeats: an edge that bounds the face from both
// sides, such as a slit, counts once. The size is therefore the number of distinct edges, not the
// number of edge uses round the loops.
std::set<int> faceEdges(const DomAdj& adj, int face) {
    std::set<int> out;
    for (const auto& [e, value] : adj.getAdjForDimPair(2, 1, MergeVoids)[static_cast<std::size_t>(face)])
        out.insert(e);
    return out;
}

// The vertex chain of an edge chain read from the part's own edge table.
std::vector<int> tableChain(const PlanarFace& f, const EdgeChain& chain) {
    std::vector<int> out;
    // Each edge contributes the vertex it is entered by, and the last edge also adds the one it is
    // left by. A chain of n edges so gives n + 1 vertices and an empty chain none. On the split
    // rectangle edge 0 runs 0 to 1 and edge 1 runs 1 to 2, so rev({1, 0}) gives 2, 1, 0. A gap
    // between neighbouring edges is not detected here; it shows only in the comparison with the
    // other list.
    for (const auto& [e, d] : chain) {
        const auto& edge = f.real->table().edges[static_cast<std::size_t>(e)];
        out.push_back(d == Forward ? edge.start : edge.end);
    }
    if (!chain.empty()) {
        const auto& edge = f.real->table().edges[static_cast<std::size_t>(chain.back().first)];
        out.push_back(chain.back().second == Forward ? edge.end : edge.start);
    }
    return out;
}

// Every invariant of an edge-collapse plan, by scanning its chains over the edge table.
void expectPlanInvariants(const PlanarFace& f, const VirtCollapseFacTopoEdg& p) {
    EXPECT_EQ(tableChain(f, p.chain1Edges), p.chain1Vertices);
    EXPECT_EQ(tableChain(f, p.chain2Edges), p.chain2Vertices);
    EXPECT_EQ(tableChain(f, p.startCapEdges), p.startCapVertices);
    EXPECT_EQ(tableChain(f, p.endCapEdges), p.endCapVertices);
    // Both caps run from chain 2 to chain 1. With chain 1 as 0, 1, 2 and chain 2 as 5, 4, 3 the
    // start cap reads 5, 0 and the end cap 3, 2. An empty cap is skipped because front() and
    // back() need an element.
    if (!p.startCapVertices.empty()) {
        EXPECT_EQ(p.startCapVertices.back(), p.chain1Vertices.front());
        EXPECT_EQ(p.startCapVertices.front(), p.chain2Vertices.front());
    }
    if (!p.endCapVertices.empty()) {
        EXPECT_EQ(p.endCapVertices.back(), p.chain1Vertices.back());
        EXPECT_EQ(p.endCapVertices.front(), p.chain2Vertices.back());
    }
    // Closed chains, as on a ring, may start at different vertices without a cap between them.
    // Open chains may not: with no start cap they have to share their first vertex. Chain 2 must
    // have vertices here, since front() and back() are read unconditionally.
    const bool closed = p.chain2Vertices.front() == p.chain2Vertices.back();
    if (!closed && p.startCapVertices.empty()) {
        EXPECT_EQ(p.chain2Vertices.front(), p.chain1Vertices.front());
    }
}

EdgeChain fwd(std::initializer_list<int> edges) {
    EdgeChain out;
    for (int e : edges) out.emplace_back(e, Forward);
    return out;
}

// The edges are listed in the order of travel, not in the order of their indices. The way back
// along edges 0 and 1 is therefore rev({1, 0}).
EdgeChain rev(std::initializer_list<int> edges) {
    EdgeChain out;
    for (int e : edges) out.emplace_back(e, Reverse);
    return out;
}

// --- Plans ---

TEST(VirtCollapsePlan, ChainVerticesFollowTheEdgeTable) {
    const PlanarFace f = detailtest::splitRectangle();
    const DomAdj& adj = *f.geom->getDomAdj();
    // The six-edge chain goes once round the rectangle, so its list has seven entries with vertex
    // 0 at both ends. The empty chain has to come back as an empty list rather than fail.
    for (const EdgeChain& chain : {fwd({0, 1}), rev({1, 0}), fwd({0, 1, 2, 3, 4, 5}), rev({5, 4}), EdgeChain{}}) {
        SCOPED_TRACE(testing::Message() << "chain of " << chain.size());
        EXPECT_EQ(getChainVertices(adj, chain), tableChain(f, chain));
    }
    // An edge at one vertex starts and ends there; one without vertices breaks the chain.
    const PlanarFace disc = detailtest::oneVertexDisc();
    EXPECT_EQ(getChainVertices(*disc.geom->getDomAdj(), fwd({0})), (std::vector<int>{0, 0}));
    EXPECT_EQ(getChainVertices(*disc.geom->getDomAdj(), rev({0})), (std::vector<int>{0, 0}));
    const PlanarFace bare = detailtest::vertexlessDisc();
    EXPECT_EQ(failureOf([&] { getChainVertices(*bare.geom->getDomAdj(), fwd({0})); }).key, "Tavrel_assertion_failure");
}

// One constructor call with its expected result. chain1, chain2 and caps go in, the caps as a
// plain set without order or direction. startCap, endCap and chain2After are what the plan has to
// hold afterwards. There is no expected chain 1 because the constructor must leave it as given.
struct ChainCase {
    const char* name;
    std::function<PlanarFace()> make;
    EdgeChain chain1, chain2;
    std::set<int> caps;
    EdgeChain startCap, endCap, chain2After;
};

TEST(VirtCollapsePlan, ChainConstructorSplitsAndOrientsCaps) {
    const std::vector<ChainCase> cases = {
        // A ring keeps both closed chains and has no caps.
        {"ring", detailtest::ring, fwd({0, 1, 2, 3}), fwd({4, 5, 6, 7}), {}, {}, {}, fwd({4, 5, 6, 7})},
        // One cap at chain 1's end becomes the end cap and is turned to end there.
        {"end cap", [] { return detailtest::unitSquare(); }, fwd({0}), fwd({2, 3}), {1}, {}, rev({1}), rev({3, 2})},
        // One cap at chain 1's start stays the start cap; chain 2 starts where it starts.
        {"start cap", [] { return detailtest::unitSquare(); }, fwd({0}), fwd({1, 2}), {3}, fwd({3}), {}, rev({2, 1})},
        // Two caps whose first component lies at chain 1's end exchange places.
        {"caps exchanged", detailtest::splitRectangle, fwd({0, 1}), fwd({3, 4}), {2, 5}, fwd({5}), rev({2}),
         rev({4, 3})},
        {"caps in place", detailtest::splitRectangle, fwd({3, 4}), fwd({0, 1}), {2, 5}, fwd({2}), rev({5}),
         rev({1, 0})},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanarFace f = c.make();
        const DomAdj& adj = *f.geom->getDomAdj();
        // Chain 1 fixes the direction and the rest is turned to suit it. In "caps exchanged" chain
        // 1 is 0, 1, 2 and chain 2 arrives as 3, 4, 5. Edge 5 ends at vertex 0 and becomes the
        // start cap as it is, edge 2 is reversed to run 3 to 2, and chain 2 is reversed to 5, 4, 3
        // so that both chains run from the start cap to the end cap.
        const VirtCollapseFacTopoEdg p(0, c.chain1, getChainVertices(adj, c.chain1), 0.25, c.chain2,
                                       getChainVertices(adj, c.chain2), 0.75, c.caps, adj);
        EXPECT_FALSE(p.collapsesToVtx());
        EXPECT_EQ(p.chain1Edges, c.chain1);
        EXPECT_EQ(p.startCapEdges, c.startCap);
        EXPECT_EQ(p.endCapEdges, c.endCap);
        EXPECT_EQ(p.chain2Edges, c.chain2After);
        EXPECT_EQ(p.chain1Weight, 0.25);
        EXPECT_EQ(p.chain2Weight, 0.75);
        expectPlanInvariants(f, p);
    }
    // Cap edges in three components: the face (index + 1) is named.
    const PlanarFace f = detailtest::splitRectangle();
    const DomAdj& adj = *f.geom->getDomAdj();
    // Edges 1, 3 and 5 join vertices 1-2, 3-4 and 5-0, so no two of them touch and they cannot be
    // split into one start cap and one end cap. The face index passed is 4, which the message
    // gives as 5.
    EXPECT_EQ(failureOf([&] {
                  VirtCollapseFacTopoEdg(4, fwd({0}), {0, 1}, 0, fwd({3}), {3, 4}, 1, {1, 3, 5}, adj);
              }),
              (Failure{"Internal_geometry_error", "virtcollapsefactopo", "5"}));
}

TEST(VirtCollapsePlan, MergeListsOfBothKinds) {
    const PlanarFace f = detailtest::unitSquare();
    const Views v = viewsOf(*f.geom);
    const VirtCollapseFacTopoVtx vtx(3, {0, 1, 2, 3}, {0, 1, 2, 3}, *f.geom, *v.full);
    EXPECT_TRUE(vtx.collapsesToVtx());
    // The records come in the order of the vertices asked for, and their first member is the value
    // the plan stores as the weight of the vertex at the same position.
    std::vector<std::pair<double, int>> records;
    computeEdgAngleData(*f.geom, {0, 1, 2, 3}, *v.full, records);
    ASSERT_EQ(vtx.vertexWeights.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(vtx.vertexWeights[static_cast<std::size_t>(k)], records[static_cast<std::size_t>(k)].first);

    std::vector<int> from, to;
    // The maps are filled beforehand to show how entries meet. A weight is replaced only by a
    // smaller one: vertex 1 keeps its -1, vertex 2 drops from 100 to its own record. Face lists
    // are appended to, so edge 0 ends with 7 and then 3.
    std::map<int, double> weights{{1, -1.0}, {2, 100.0}};
    std::map<int, std::vector<int>> edgeFaces{{0, {7}}};
    vtx.addToMergeLists(from, to, weights, edgeFaces);
    // The two lists are read in parallel, one pair per position. Vertex 0 is paired with each of
    // the others in both directions, which links the four vertices into one group.
    EXPECT_EQ(from, (std::vector<int>{0, 1, 0, 2, 0, 3}));
    EXPECT_EQ(to, (std::vector<int>{1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(weights, (std::map<int, double>{{0, records[0].first}, {1, -1.0}, {2, records[2].first}, {3, records[3].first}}));
    EXPECT_EQ(edgeFaces, (std::map<int, std::vector<int>>{{0, {7, 3}}, {1, {3}}, {2, {3}}, {3, {3}}}));

    // Caps pair their consecutive vertices both ways; the chain-1 end gets chain 1's weight.
    const VirtCollapseFacTopoEdg edg(2, fwd({0, 1}), {0, 1, 2}, 0.3, rev({4, 3}), {5, 4, 3}, 0.7, fwd({5}), {5, 0},
                                     rev({2}), {3, 2});
    from.clear();
    to.clear();
    weights = {{0, 0.1}};
    edgeFaces.clear();
    edg.addToMergeLists(from, to, weights, edgeFaces);
    EXPECT_EQ(from, (std::vector<int>{5, 0, 3, 2}));
    EXPECT_EQ(to, (std::vector<int>{0, 5, 2, 3}));
    // Vertex 0 keeps 0.1 because chain 1's 0.3 is larger. The inner chain vertices 1 and 4 get no
    // entry, since only vertices on a cap are merged at this stage. For the same reason just the
    // cap edges 2 and 5 are recorded with the face.
    EXPECT_EQ(weights, (std::map<int, double>{{0, 0.1}, {2, 0.3}, {3, 0.7}, {5, 0.7}}));
    EXPECT_EQ(edgeFaces, (std::map<int, std::vector<int>>{{2, {2}}, {5, {2}}}));
}

TEST(VirtCollapsePlan, GatherChainVerticesAfterAMerge) {
    // The rectangle's caps merged: 5 -> 0 and 3 -> 2; vertex 4 renumbered 3, edges 3, 4 -> 2, 3.
    VirtCollapseFacTopoEdg p(0, fwd({0, 1}), {0, 1, 2}, 0.3, rev({4, 3}), {5, 4, 3}, 0.7, fwd({5}), {5, 0}, rev({2}),
                             {3, 2});
    // Both arguments map an old index, the position, to a new one, and -1 marks an edge that is
    // gone. Chain 2's vertices 5, 4, 3 become 0, 3, 2 and its edges 4, 3 become 3, 2. The start
    // cap 5, 0 becomes 0, 0, which shrinks to a single 0 while its edge 5 is dropped.
    p.gatherChainVertices({0, 1, 2, 2, 3, 0}, {0, 1, -1, 2, 3, -1});
    EXPECT_EQ(p.chain1Vertices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(p.chain1Edges, fwd({0, 1}));
    EXPECT_EQ(p.chain2Vertices, (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(p.chain2Edges, rev({3, 2}));
    EXPECT_EQ(p.startCapVertices, (std::vector<int>{0}));
    EXPECT_TRUE(p.startCapEdges.empty());
    EXPECT_EQ(p.endCapVertices, (std::vector<int>{2}));
    EXPECT_TRUE(p.endCapEdges.empty());

    // Closed chains stay closed; a chain edge that collapsed is gone.
    VirtCollapseFacTopoEdg ring(1, fwd({0, 1, 2, 3}), {0, 1, 2, 3, 0}, 0.3, fwd({4, 5, 6, 7}), {4, 5, 6, 7, 4}, 0.7, {},
                                {}, {}, {});
    // Vertices 0 and 1 merge and edge 0 disappears. Chain 1 reads 0, 0, 1, 2, 0 after renumbering,
    // and the repeated neighbour is removed to give 0, 1, 2, 0. The final 0 has to stay, because
    // it is what marks the chain as closed.
    ring.gatherChainVertices({0, 0, 1, 2, 3, 4, 5, 6}, {-1, 0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(ring.chain1Vertices, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(ring.chain1Edges, fwd({0, 1, 2}));
    EXPECT_EQ(ring.chain2Vertices, (std::vector<int>{3, 4, 5, 6, 3}));
    EXPECT_TRUE(ring.startCapVertices.empty() && ring.endCapVertices.empty());

    // Chain 1 is closed and chain 2 is open. The maps are identities, so the assertion comes from
    // this mismatch and not from the renumbering.
    VirtCollapseFacTopoEdg mixed(1, fwd({0, 1, 2, 3}), {0, 1, 2, 3, 0}, 0.3, fwd({4}), {4, 5}, 0.7, {}, {}, {}, {});
    EXPECT_EQ(failureOf([&] { mixed.gatherChainVertices({0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}); }).key,
              "Tavrel_assertion_failure");
    const PlanarFace f = detailtest::unitSquare();
    VirtCollapseFacTopoVtx vtx(0, {0, 1}, {0}, *f.geom, *viewsOf(*f.geom).full);
    EXPECT_EQ(failureOf([&] { vtx.gatherChainVertices({0, 1, 2, 3}, {0, 1, 2, 3}); }).key, "Tavrel_assertion_failure");
}

// --- Collapse data ---

std::vector<std::shared_ptr<FaceCollData>> classify(const PlanarFace& f, bool report, const std::set<int>& keep = {},
                                                    const std::set<int>& remove = {}, bool singleLoopOnly = false) {
    // Face 0 is the only face offered, together with its edges from the ordinary view. The fixture
    // geometry must outlive the call, which the caller ensures by holding the face.
    const Views v = viewsOf(*f.geom);
    std::vector<std::shared_ptr<FaceCollData>> out;
    buildFaceCollData({0}, keep, remove, {faceEdges(*v.adj, 0)}, *f.geom, f.geom->virtualTopoConstRef(), *v.adj,
                      *v.full, singleLoopOnly, report, out);
    return out;
}

DVec3 pointOf(const PlanarFace& f, int v) { return f.real->table().vertices[static_cast<std::size_t>(v)].point; }

TEST(FaceCollData, ClassifiesLoopsRingsAndSlits) {
    {
        const auto out = classify(detailtest::fourArcDisc(), true);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NE(dynamic_cast<FaceCollDataOneEdgeComp*>(out[0].get()), nullptr);
        // A one-loop face without a selection is only recorded here. Its three edge sets stay
        // empty until decide() sorts the edges into them.
        EXPECT_FALSE(out[0]->hasSelection);
        EXPECT_TRUE(out[0]->edgesA.empty() && out[0]->edgesB.empty() && out[0]->edgesC.empty());
    }
    {
        // The nearest pairs of the ring lie at equal angles: any one of them is the cut.
        const PlanarFace f = detailtest::ring();
        const auto out = classify(f, true);
        ASSERT_EQ(out.size(), 1u);
        const auto* a = dynamic_cast<FaceCollDataAnnulus*>(out[0].get());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->edgesA, (std::set<int>{0, 1, 2, 3}));
        EXPECT_EQ(a->edgesB, (std::set<int>{4, 5, 6, 7}));
        EXPECT_TRUE(a->edgesC.empty());
        // The outer circle has radius 2 and the inner one radius 1, so doubling the inner cut
        // vertex must land on the outer one if both lie on the same ray. That accepts each of the
        // equally near pairs without naming one.
        EXPECT_NEAR((pointOf(f, a->vtxA) - pointOf(f, a->vtxB) * 2.0).norm(), 0.0, 1e-12);
        // A closed loop starts and ends at its cut vertex, so both ends are that same vertex.
        EXPECT_EQ(a->getEndsA(*f.geom->getDomAdj()), std::make_pair(a->vtxA, a->vtxA));
        EXPECT_EQ(a->getEndsB(*f.geom->getDomAdj()), std::make_pair(a->vtxB, a->vtxB));
    }
    {
        // Loops touching at a vertex are cut there, without the tangent test.
        const PlanarFace f = detailtest::touchingRing();
        const auto out = classify(f, true);
        ASSERT_EQ(out.size(), 1u);
        const auto* a = dynamic_cast<FaceCollDataAnnulus*>(out[0].get());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->vtxA, a->vtxB);
        EXPECT_NEAR((pointOf(f, a->vtxA) - DVec3(2, 0, 0)).norm(), 0.0, 1e-12);
    }
    {
        // The bridge of the square with a hole is a slit from (0, 0) on the outer loop to (1, 1).
        const PlanarFace f = detailtest::squareWithBridgedHole();
        const auto out = classify(f, true);
        ASSERT_EQ(out.size(), 1u);
        const auto* a = dynamic_cast<FaceCollDataAnnulus*>(out[0].get());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->edgesA, (std::set<int>{0, 1, 2, 3}));
        EXPECT_EQ(a->edgesB, (std::set<int>{4, 5, 6, 7}));
        EXPECT_EQ(a->edgesC, (std::set<int>{8}));
        EXPECT_NEAR((pointOf(f, a->vtxA) - DVec3(0, 0, 0)).norm(), 0.0, 1e-12);
        EXPECT_NEAR((pointOf(f, a->vtxB) - DVec3(1, 1, 0)).norm(), 0.0, 1e-12);
    }
    // Faces it cannot take, with and without the report.
    const std::vector<std::pair<const char*, std::function<PlanarFace()>>> refused = {
        {"four loops", [] { return detailtest::fourLoopFace(); }},
        {"third loop without a slit", detailtest::ringWithThirdLoop},
        {"two one-edge circles at a vertex each", [] { return detailtest::oneEdgeCircleRing(true); }},
    };
    for (const auto& [name, make] : refused) {
        SCOPED_TRACE(name);
        const PlanarFace f = make();
        // The same refusal has two forms: with report off the face is left out of the result, with
        // report on it is named in an exception.
        EXPECT_TRUE(classify(f, false).empty());
        EXPECT_EQ(failureOf([&] { classify(f, true); }), (Failure{"Unsupported_face_topology", "virtcollapsefactopo", "1"}));
    }
    // The ring is accepted elsewhere in this test, so the empty result comes from singleLoopOnly,
    // the last argument. The next check raises an assertion even with report off, which sets it
    // apart from the quiet refusals above.
    EXPECT_TRUE(classify(detailtest::ring(), false, {}, {}, true).empty());
    EXPECT_EQ(failureOf([&] { classify(detailtest::oneEdgeCircleRing(false), false); }).key, "Tavrel_assertion_failure");
}

std::vector<std::shared_ptr<FaceCollData>> classifyFaces(const PlanarFace& f, const std::vector<int>& faces,
                                                         bool report, const std::set<int>& keep = {},
                                                         const std::set<int>& remove = {}) {
    const Views v = viewsOf(*f.geom);
    std::vector<std::set<int>> edgeSets;
    // The edge sets run parallel to faces, one set per entry in the same order. A list such as 3,
    // 1, 0, 2 therefore needs its sets in that order too, not in the order of the face indices.
    for (int face : faces) edgeSets.push_back(faceEdges(*v.adj, face));
    std::vector<std::shared_ptr<FaceCollData>> out;
    buildFaceCollData(faces, keep, remove, edgeSets, *f.geom, f.geom->virtualTopoConstRef(), *v.adj, *v.full, false,
                      report, out);
    return out;
}

TEST(FaceCollData, ReportsNameEveryFaceOfTheirKind) {
    // Face 0 a square with an isolated vertex, faces 1 and 2 four-loop faces, face 3 a square.
    const PlanarFace f = detailtest::sheetOf(
        {detailtest::unitSquare(), detailtest::fourLoopFace(10), detailtest::fourLoopFace(20),
         detailtest::PlanarFaceBuilder().loop(detailtest::polygon({{30, 0}, {31, 0}, {31, 1}, {30, 1}})).build()},
        {{0, DVec2(0.5, 0.5)}});
    ASSERT_EQ(f.geom->getNumFac(), 4);
    const Views v = viewsOf(*f.geom);
    // Without an isolated vertex on face 0 the checks below would not tell the two kinds of report
    // apart.
    ASSERT_TRUE(v.adj->checkIsolVtxInEnt2(0));
    // Unsupported faces are reported before faces with isolated vertices.
    EXPECT_EQ(failureOf([&] { classifyFaces(f, {0, 1, 2, 3}, true); }),
              (Failure{"Unsupported_face_topology", "virtcollapsefactopo", "2,3"}));
    EXPECT_EQ(failureOf([&] { classifyFaces(f, {3, 0}, true); }),
              (Failure{"Isolated_vertices_are_not_allowed", "virtcollapsefactopo", "1"}));
    // Without the report the faces it can take are kept in order.
    const auto quiet = classifyFaces(f, {3, 1, 0, 2}, false);
    ASSERT_EQ(quiet.size(), 1u);
    EXPECT_EQ(quiet[0]->face, 3);
    // With a selection and an accepted face the others are dropped silently; without an
    // accepted face they are reported.
    const std::set<int> square = faceEdges(*v.adj, 3);
    // The selection takes the first and the third edge index of the square, so it touches face 3
    // alone. The faces that are refused own none of the selected edges.
    const std::set<int> keep{*square.begin()}, remove{*std::next(square.begin(), 2)};
    const auto selected = classifyFaces(f, {0, 1, 3, 2}, true, keep, remove);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->face, 3);
    EXPECT_TRUE(selected[0]->hasSelection);
    // The selection is still passed but none of the offered faces can be taken, so the silent
    // dropping no longer applies and both faces are named.
    EXPECT_EQ(failureOf([&] { classifyFaces(f, {1, 2}, true, keep, remove); }).param, "2,3");
}

TEST(FaceCollData, MeshControlFacesAreReportedFirst) {
    // The unit box whose top is split by a mesh-control edge (kept for the mesh only).
    auto part = virtualtest::boxWithSplitTop();
    auto g = virtualtest::virtualOver(part, [&](virtualtest::TopoEditor& ed) {
        const auto& t = part->table();
        // The split edge is taken to be the last one in the part's table. A change to the edge
        // order of boxWithSplitTop would make mid, and with it m1 and m2, point at something else.
        const int mid = static_cast<int>(t.edges.size()) - 1;
        const int m1 = t.edges[static_cast<std::size_t>(mid)].start, m2 = t.edges[static_cast<std::size_t>(mid)].end;
        ed.keepForMesh(2, {}, {6});
        ed.keepForMesh(1, {mid}, {virtualtest::edgeBetween(t, m1, 5), virtualtest::edgeBetween(t, m2, 7)});
        ed.keepForMesh(0, {m1, m2});
    });
    g->computeEdgePolygons();
    const Views v = viewsOf(*g);
    std::vector<int> faces;
    std::vector<std::set<int>> edgeSets;
    std::set<int> touching;
    for (int face = 0; face < g->getNumFac(); ++face) {
        faces.push_back(face);
        edgeSets.push_back(faceEdges(*v.adj, face));
        // The numbers are stored one higher than the face index, as the message prints them, and
        // the set keeps them ascending. The joined string below can then be compared directly with
        // the message parameter.
        if (g->virtualTopoConstRef().isAdjToMeshControlEnt(2, face, *v.adj, *v.full)) touching.insert(face + 1);
    }
    // Both guards are needed. With no touching face there would be nothing to report, and if every
    // face touched a mesh-control entity the last check would only compare zero with zero.
    ASSERT_FALSE(touching.empty());
    ASSERT_LT(touching.size(), faces.size());
    std::vector<std::shared_ptr<FaceCollData>> out;
    const Failure failure = failureOf([&] {
        buildFaceCollData(faces, {}, {}, edgeSets, *g, g->virtualTopoConstRef(), *v.adj, *v.full, false, true, out);
    });
    std::string names;
    for (int face : touching) names += (names.empty() ? "" : ",") + std::to_string(face);
    EXPECT_EQ(failure,
              (Failure{"Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities",
                       "virtcollapsefactopo", names}));
    // Without the report the other faces are taken.
    out.clear();
    buildFaceCollData(faces, {}, {}, edgeSets, *g, g->virtualTopoConstRef(), *v.adj, *v.full, false, false, out);
    EXPECT_EQ(out.size(), faces.size() - touching.size());
}

// Brackets the acceptance limits from both sides. A ring with two smooth loops has its limit
// between the cosines 0.41 and 0.43. With a corner on the hole it is tighter, between 0.16 and
// 0.18. Below the limit the cut is accepted, above it the ring is refused.
TEST(FaceCollData, RingCutAcceptanceThresholds) {
    struct Case {
        const char* name;
        double cosine;
        bool smoothHole, accepted;
    };
    const std::vector<Case> cases = {{"both smooth below", 0.41, true, true},
                                     {"both smooth above", 0.43, true, false},
                                     {"outer smooth below", 0.16, false, true},
                                     {"outer smooth above", 0.18, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The phase that produces the wanted cosine is searched for between 0 and 0.3 instead of
        // being written down. For the hole with a corner the function is evaluated at -x and the
        // result negated, so phi lies between -0.3 and 0.
        const double phi = c.smoothHole ? detailtest::phaseFor(detailtest::phasedRingCosine, c.cosine, 0.0, 0.3)
                                        : -detailtest::phaseFor([](double x) { return detailtest::outerCutCosine(-x); },
                                                                c.cosine, 0.0, 0.3);
        const PlanarFace f = c.smoothHole ? detailtest::phasedRing(phi) : detailtest::ringWithCornerHole(phi);
        const auto out = classify(f, false);
        // Report is off, so a refused ring shows as an empty list. The size has to be asserted
        // rather than expected because out[0] is read next.
        ASSERT_EQ(out.size(), c.accepted ? 1u : 0u);
        if (!c.accepted) continue;
        const auto* a = dynamic_cast<FaceCollDataAnnulus*>(out[0].get());
        ASSERT_NE(a, nullptr);
        const DVec3 pa = pointOf(f, a->vtxA), pb = pointOf(f, a->vtxB);
        EXPECT_NEAR(pa.norm(), 2.0, 1e-12);
        EXPECT_NEAR(pb.norm(), 1.0, 1e-12);
        if (!c.smoothHole) {
            EXPECT_NEAR((pb - DVec3(1, 0, 0)).norm(), 0.0, 1e-12);
        }
    }
}

TEST(FaceCollData, SelectionsGiveTheKeptLoopFirst) {
    {
        // Kept inner loop, removed outer loop: vtxA is the cut vertex on the inner loop.
        const PlanarFace f = detailtest::ring();
        // The first set is kept and the second removed. Without a selection edgesA of this ring is
        // the outer loop 0 to 3. Keeping the inner loop swaps the roles, and the cut vertices
        // follow: vtxA then lies at radius 1 and vtxB at radius 2.
        const auto out = classify(f, true, {4, 5, 6, 7}, {0, 1, 2, 3});
        ASSERT_EQ(out.size(), 1u);
        const auto* a = dynamic_cast<FaceCollDataAnnulus*>(out[0].get());
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->hasSelection);
        EXPECT_EQ(a->edgesA, (std::set<int>{4, 5, 6, 7}));
        EXPECT_EQ(a->edgesB, (std::set<int>{0, 1, 2, 3}));
        EXPECT_NEAR(pointOf(f, a->vtxA).norm(), 1.0, 1e-12);
        EXPECT_NEAR(pointOf(f, a->vtxB).norm(), 2.0, 1e-12);
        // A selection that is not the two loops refuses the ring.
        EXPECT_EQ(failureOf([&] { classify(f, true, {4, 5}, {0, 1, 2, 3}); }).key, "Unsupported_face_topology");
    }
    // A one-loop face's other edges go to edgesC.
    const auto out = classify(detailtest::unitSquare(), true, {0}, {2});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0]->hasSelection);
    EXPECT_EQ(out[0]->edgesA, (std::set<int>{0}));
    EXPECT_EQ(out[0]->edgesB, (std::set<int>{2}));
    EXPECT_EQ(out[0]->edgesC, (std::set<int>{1, 3}));
}

TEST(FaceCollData, PlansOfRingsAndDiscs) {
    {
        // A disc of one closed edge at one vertex shrinks to that vertex: its weight, no pairs.
        const PlanarFace f = detailtest::oneVertexDisc();
        const Views v = viewsOf(*f.geom);
        FaceCollDataOneEdgeComp d(0);
        std::vector<int> boundary;
        // decide() has to run before makePlan(), because the plan is built from the edge sets it
        // fills. The single edge of this disc goes into edgesC, and a face with nothing in A and B
        // is planned as a collapse to a vertex.
        ASSERT_TRUE(d.decide(*f.geom, *v.adj, faceEdges(*v.adj, 0), 0.0, true, boundary));
        const auto plan = std::dynamic_pointer_cast<VirtCollapseFacTopoVtx>(d.makePlan(*f.geom, *v.adj, *v.full));
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->vertices, (std::vector<int>{0}));
        std::vector<int> from, to;
        std::map<int, double> weights;
        std::map<int, std::vector<int>> edgeFaces;
        plan->addToMergeLists(from, to, weights, edgeFaces);
        EXPECT_TRUE(from.empty() && to.empty());
        // The count is asserted before the lookup because operator[] on a map would insert a zero
        // for a missing vertex and hide the fault.
        ASSERT_EQ(weights.count(0), 1u);
        EXPECT_EQ(weights[0], plan->vertexWeights[0]);
        EXPECT_EQ(edgeFaces, (std::map<int, std::vector<int>>{{0, {0}}}));
    }
    for (bool selection : {false, true}) {
        // A ring's plan: both loops closed, started at their cut vertices and running the same
        // way round the hole; no caps.
        SCOPED_TRACE(selection ? "selection" : "no selection");
        const PlanarFace f = detailtest::ring();
        const Views v = viewsOf(*f.geom);
        const auto out = selection ? classify(f, true, {4, 5, 6, 7}, {0, 1, 2, 3}) : classify(f, true);
        ASSERT_EQ(out.size(), 1u);
        const auto* a = dynamic_cast<FaceCollDataAnnulus*>(out[0].get());
        const auto plan = std::dynamic_pointer_cast<VirtCollapseFacTopoEdg>(a->makePlan(*f.geom, *v.adj, *v.full));
        ASSERT_NE(plan, nullptr);
        expectPlanInvariants(f, *plan);
        // The outer loop has edges 0 to 3 and the inner one 4 to 7, so the first edge index tells
        // which loop became chain 1. With a selection it has to be the kept inner loop; without
        // one either loop may come first.
        const bool innerFirst = plan->chain1Edges.front().first >= 4;
        if (selection) {
            EXPECT_TRUE(innerFirst);
        }
        // edgesA holds edge 4 exactly when A is the inner loop. If chain 1 and A are both inner or
        // both outer, chain 1 is loop A and starts at vtxA; otherwise it is loop B and starts at
        // vtxB.
        EXPECT_EQ(plan->chain1Vertices.front(), innerFirst == (a->edgesA.count(4) != 0) ? a->vtxA : a->vtxB);
        EXPECT_LT(plan->chain1Weight, plan->chain2Weight);
        // Four edges give five vertices with the first repeated at the end. The sizes are asserted
        // because element 1 of both chains is read below.
        ASSERT_EQ(plan->chain1Vertices.size(), 5u);
        ASSERT_EQ(plan->chain2Vertices.size(), 5u);
        EXPECT_EQ(plan->chain1Vertices.front(), plan->chain1Vertices.back());
        EXPECT_EQ(plan->chain2Vertices.front(), plan->chain2Vertices.back());
        // Same sense round the hole: the second vertices of both chains lie at one angle.
        const DVec3 p1 = pointOf(f, plan->chain1Vertices[1]), p2 = pointOf(f, plan->chain2Vertices[1]);
        // A zero cross product says only that the two points lie on one line through the centre.
        // It would also be zero for points half a turn apart, so the positive dot product is
        // needed to show that they lie on the same side.
        EXPECT_NEAR(p1.x * p2.y - p1.y * p2.x, 0.0, 1e-12);
        EXPECT_GT(p1 * p2, 0.0);
        EXPECT_TRUE(plan->startCapVertices.empty() && plan->endCapVertices.empty());
    }
}

// The closed form of a chain weight: the least edge term, the end term, the quantised tie-break.
double chainWeightFormula(const std::vector<std::pair<int, double>>& edges, int nFaces, int most, double endSum,
                          int numEdges) {
    double w = 1e300;
    int smallest = numEdges;
    for (const auto& [e, alpha] : edges) {
        // The share of missing faces, with a floor of 0.1. An edge with as many faces as the
        // maximum gets 0.1; an edge with one face where the maximum is two gets 0.5, and the next
        // line raises that to 0.6.
        double t = std::max(0.1, static_cast<double>(most - nFaces) / most);
        if (nFaces < 2) t += 0.1;
        // Only edges between two faces get an angle term. It falls as alpha grows, and its floor
        // of 0.01 takes over above 162 degrees. For two faces out of two, 30 degrees gives 0.1 +
        // 0.0833 = 0.1833 and 60 degrees gives 0.1 + 0.0667 = 0.1667.
        if (nFaces == 2) t += std::max(0.01, (kPi - alpha) * 0.1 / kPi);
        w = std::min(w, t);
        smallest = std::min(smallest, e);
    }
    w += std::max(0.001, 0.01 * endSum);
    // The weight is rounded up to whole steps of 0.0001 and the smallest edge index adds a
    // fraction of one step. With w = 0.18334, edge 3 and 12 edges this is (1834 + 0.25) * 0.0001 =
    // 0.183425. The fraction stays below 1, so it separates equal steps without reaching the next
    // one, and chains with different smallest edges cannot come out equal.
    return (std::ceil(w * 10000) + static_cast<double>(smallest) / numEdges) * 0.0001;
}

TEST(FaceCollData, ChainWeightsFromTheirFormula) {
    // The fin's top meets its two sides at 30 and 60 degrees: chain A along the 30 degree edge
    // (vertices 3 and 7), chain B along the 60 degree one (2 and 6).
    const detailtest::Solid s = detailtest::solidOf(detailtest::fin(0.5, 1.0, 30, 60));
    const Views v = viewsOf(*s.geom);
    const int a = detailtest::edgeBetween(*s.geom, 3, 7), b = detailtest::edgeBetween(*s.geom, 2, 6);
    std::vector<std::pair<double, int>> records;
    computeEdgAngleData(*s.geom, {3, 2, 7, 6}, *v.full, records);
    // The records follow the order 3, 2, 7, 6 of the request, so chain A owns positions 0 and 2
    // and chain B positions 1 and 3. Each end term is the mean of the two end records of its
    // chain.
    const double sA = 0.5 * (records[0].first + records[2].first), sB = 0.5 * (records[1].first + records[3].first);
    double wA = 0, wB = 0;
    computeChainWeights(*s.geom, *v.full, *v.adj, {3, 7}, {a}, {2, 6}, {b}, wA, wB);
    const int n = s.geom->getNumEdg();
    EXPECT_NEAR(wA, chainWeightFormula({{a, kPi / 6}}, 2, 2, sA, n), 1e-12);
    EXPECT_NEAR(wB, chainWeightFormula({{b, kPi / 3}}, 2, 2, sB, n), 1e-12);
    // The sharper crease survives.
    EXPECT_LT(wB, wA);
    // The chamfer meets both neighbours at 45 degrees: only the ends and the smallest edge
    // index tell its long edges apart.
    const detailtest::Solid c = detailtest::solidOf(detailtest::chamferedBlock());
    const Views cv = viewsOf(*c.geom);
    const int ca = detailtest::edgeBetween(*c.geom, 2, 7), cb = detailtest::edgeBetween(*c.geom, 3, 8);
    // records is reused from the fin. The positions read below rely on the call refilling it from
    // the start rather than appending to it.
    computeEdgAngleData(*c.geom, {2, 3, 7, 8}, *cv.full, records);
    const double cA = 0.5 * (records[0].first + records[2].first), cB = 0.5 * (records[1].first + records[3].first);
    computeChainWeights(*c.geom, *cv.full, *cv.adj, {2, 7}, {ca}, {3, 8}, {cb}, wA, wB);
    const int cn = c.geom->getNumEdg();
    EXPECT_NEAR(wA, chainWeightFormula({{ca, kPi / 4}}, 2, 2, cA, cn), 1e-12);
    EXPECT_NEAR(wB, chainWeightFormula({{cb, kPi / 4}}, 2, 2, cB, cn), 1e-12);
    // Both edge terms are 0.1 + 0.075 = 0.175. Even if the end terms fall into the same step, the
    // different edge indices keep the two weights apart.
    EXPECT_NE(wA, wB);
    // Identical chains tie: a broken invariant.
    EXPECT_EQ(failureOf([&] { computeChainWeights(*s.geom, *v.full, *v.adj, {3, 7}, {a}, {3, 7}, {a}, wA, wB); }).key,
              "Tavrel_assertion_failure");
}

TEST(FaceCollData, ChainWeightsNeverTie) {
    // A planar face whose edges all weigh alike: only the ends and the smallest edge tell chains
    // apart.
    const PlanarFace f = detailtest::arcsAndChords(8, 2.0);
    const Views v = viewsOf(*f.geom);
    const int n = f.geom->getNumEdg(), nv = f.geom->getNumVtx();
    // The fixed seed makes a failure repeatable with the same standard library. The distribution's
    // algorithm is left to the implementation, so another library may draw other chains.
    std::mt19937 rng(83);
    std::uniform_int_distribution<int> side(0, 2), vertex(0, nv - 1);
    int runs = 0;
    while (runs < 10000) {
        std::set<int> a, b;
        for (int e = 0; e < n; ++e) {
            // Each edge goes to neither chain, to A or to B, never to both. The chains are
            // therefore disjoint and have different smallest edges, which is what the tie-break
            // depends on.
            const int s = side(rng);
            if (s == 1) a.insert(e);
            if (s == 2) b.insert(e);
        }
        // A draw that leaves a chain without edges is repeated and not counted, so the loop ends
        // only after 10000 real comparisons.
        if (a.empty() || b.empty()) continue;
        ++runs;
        double wA = 0, wB = 0;
        // The end vertices are drawn freely and need not lie on the chains or differ from each
        // other. Only the end terms depend on them, so this varies that part of the weight
        // independently of the edges.
        computeChainWeights(*f.geom, *v.full, *v.adj, {vertex(rng), vertex(rng)}, a, {vertex(rng), vertex(rng)}, b, wA, wB);
        ASSERT_NE(wA, wB);
    }
}

// --- The shape of a one-loop face ---

struct ShapeCase {
    const char* name;
    std::function<PlanarFace()> make;
    double tol;
    bool throwOnFail;
    bool result;
    std::set<int> a, b, c;
    const char* failure = nullptr;
};

TEST(FaceCollapseDecide, ShapeTable) {
    const char* undecidable = "Failed_to_determine_how_to_collapse_this_face_Use_the_Merge_Edges_or_Collapse_Edges_operation_instead";
    // A and B hold the two sides to be joined, and C the edges to shrink. An undecidable triangle
    // differs from the other faces without a rule: with throwOnFail it does not throw but puts all
    // its edges into C, and without it decide() returns false. The lens appears twice to show tol
    // at work: 0 keeps its two sides, 5 exceeds its size and sends both edges to C.
    const std::vector<ShapeCase> cases = {
        {"flat triangle", detailtest::flatTriangle, 0.0, true, true, {0}, {1, 2}, {}},
        {"sharp triangle", detailtest::sharpTriangle, 0.0, true, true, {0}, {2}, {1}},
        {"undecidable triangle, throwOnFail", detailtest::equilateralTriangle, 0.0, true, true, {}, {}, {0, 1, 2}},
        {"undecidable triangle", detailtest::equilateralTriangle, 0.0, false, false, {}, {}, {}},
        {"lens of alike sides", [] { return detailtest::lens(false); }, 0.0, true, true, {0}, {1}, {}},
        {"lens of sides beyond 3", [] { return detailtest::lens(true); }, 0.0, true, true, {}, {}, {0, 1}},
        {"lens shorter than tol", [] { return detailtest::lens(false); }, 5.0, true, true, {}, {}, {0, 1}},
        {"square", [] { return detailtest::unitSquare(); }, 0.0, true, true, {}, {}, {0, 1, 2, 3}},
        {"small square", [] { return detailtest::unitSquare(0.01); }, 0.1, true, true, {}, {}, {0, 1, 2, 3}},
        {"strip of four edges", detailtest::trapezoidStrip, 0.0, true, true, {0}, {2}, {1, 3}},
        {"sliver between two sharp corners", detailtest::rhombusSliver, 0.0, true, true, {0, 1}, {2, 3}, {}},
        {"zigzag strip", detailtest::zigzagStrip, 0.0, true, true, {0, 1, 2}, {4, 5, 6}, {3, 7}},
        {"zigzag strip shorter than tol", detailtest::zigzagStrip, 100.0, false, true, {}, {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"quadrilateral of no rule", detailtest::skewQuadrilateral, 0.0, false, false, {}, {}, {}},
        {"quadrilateral of no rule, throwOnFail", detailtest::skewQuadrilateral, 0.0, true, false, {}, {}, {}, undecidable},
        {"reflex corner", detailtest::arrowhead, 0.0, false, false, {}, {}, {}},
        {"reflex corner, throwOnFail", detailtest::arrowhead, 0.0, true, false, {}, {}, {}, undecidable},
        {"six pieces, no strip", detailtest::hexagon, 0.0, false, false, {}, {}, {}},
        {"six pieces, no strip, throwOnFail", detailtest::hexagon, 0.0, true, false, {}, {}, {}, undecidable},
        {"smooth disc", detailtest::fourArcDisc, 0.0, true, true, {}, {}, {0, 1, 2, 3}},
        {"disc of one edge", detailtest::oneVertexDisc, 0.0, false, true, {}, {}, {0}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanarFace f = c.make();
        const DomAdj& adj = *f.geom->getDomAdj();
        FaceCollDataOneEdgeComp d(0);
        std::vector<int> boundary;
        bool result = false;
        // If decide() throws, the assignment never happens and result stays false. The exception
        // is compared first for that reason.
        const Failure failure = failureOf([&] { result = d.decide(*f.geom, adj, faceEdges(adj, 0), c.tol, c.throwOnFail, boundary); });
        if (c.failure) {
            EXPECT_EQ(failure, (Failure{c.failure, "virtcollapsefactopo", "1"}));
        } else {
            EXPECT_EQ(failure, Failure{});
            EXPECT_EQ(result, c.result);
        }
        // The sets are compared after failures as well: a face that could not be decided has to be
        // left with empty sets, not with a half-finished split.
        EXPECT_EQ(d.edgesA, c.a);
        EXPECT_EQ(d.edgesB, c.b);
        EXPECT_EQ(d.edgesC, c.c);
        if (!c.failure) {
            // The boundary list is filled with one entry per edge even when decide() returns
            // false, so a caller can still use it after a refusal.
            EXPECT_EQ(boundary.size(), faceEdges(adj, 0).size());
        }
    }
    // Only faces without a selection decide.
    const PlanarFace f = detailtest::unitSquare();
    // This constructor takes the three sets ready-made, which makes the face one with a selection.
    // Deciding it again would overwrite the user's choice, so decide() asserts.
    FaceCollDataOneEdgeComp selected(0, {0}, {2}, {1, 3});
    std::vector<int> boundary;
    EXPECT_EQ(failureOf([&] { selected.decide(*f.geom, *f.geom->getDomAdj(), {0, 1, 2, 3}, 0.0, true, boundary); }).key,
              "Tavrel_assertion_failure");
}

TEST(FaceCollapseDecide, DecidedFacesPlanTheirChains) {
    // The zigzag strip: the ends shrink onto the chains; the plan joins them.
    const PlanarFace f = detailtest::zigzagStrip();
    const Views v = viewsOf(*f.geom);
    FaceCollDataOneEdgeComp d(0);
    std::vector<int> boundary;
    ASSERT_TRUE(d.decide(*f.geom, *v.adj, faceEdges(*v.adj, 0), 0.0, true, boundary));
    const auto plan = std::dynamic_pointer_cast<VirtCollapseFacTopoEdg>(d.makePlan(*f.geom, *v.adj, *v.full));
    ASSERT_NE(plan, nullptr);
    expectPlanInvariants(f, *plan);
    // The eight edges divide into two sides of three and one cap at each end, edges 3 and 7. Which
    // side becomes chain 1 is left to the weights, so only the sizes and the order of the weights
    // are checked.
    EXPECT_EQ(plan->chain1Edges.size(), 3u);
    EXPECT_EQ(plan->startCapEdges.size(), 1u);
    EXPECT_EQ(plan->endCapEdges.size(), 1u);
    EXPECT_LT(plan->chain1Weight, plan->chain2Weight);
}

// The splitter on its own, on the zigzag strip's pieces (one per edge).
TEST(FaceCollapseDecide, SplitIntoTwoSides) {
    const PlanarFace f = detailtest::zigzagStrip();
    const DomAdj& adj = *f.geom->getDomAdj();
    EdgeChain loop;
    std::vector<int> vertices;
    ASSERT_TRUE(adj.getConsecutiveEdges(faceEdges(adj, 0), loop, vertices));
    CollapsePolygons polygons;
    // One polygon per edge in loop order, so that loop, polygons and, further down, corners and
    // ids can be read at the same position.
    for (const auto& [e, d] : loop) polygons.push_back(f.geom->getEdgePolygon(e, false));
    std::vector<int> ids;
    std::vector<double> corners;
    int start = -1;
    int count = f.geom->getContinuousTangentEdgeCC(0, loop, vertices, polygons, ids, corners, start, 0.9);
    ASSERT_EQ(count, 8);
    // count and ids are both input and output. They come in as eight pieces and leave as two
    // sides, with 1 and 2 marking the sides and 0 the edges of the two ends.
    ASSERT_TRUE(splitIntoTwoSides(loop, polygons, corners, count, ids));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ids, (std::vector<int>{1, 1, 1, 0, 2, 2, 2, 0}));
    // The sides must match corner for corner: a mirrored corner breaks the strip.
    std::vector<int> again(8);
    for (int k = 0; k < 8; ++k) again[static_cast<std::size_t>(k)] = k + 1;
    int eight = 8;
    std::vector<double> bent = corners;
    // Changes a single corner and leaves the loop and polygons alone, so the refusal can only come
    // from the comparison of corners. The count has to stay at 8, because a failed split must not
    // leave its caller with a half-changed number of pieces.
    bent[4] = kPi;
    EXPECT_FALSE(splitIntoTwoSides(loop, polygons, bent, eight, again));
    EXPECT_EQ(eight, 8);
}

// --- Open CASCADE's opinion on the clear cases ---

TopoDS_Face occtFace(const std::vector<DVec2>& points) {
    BRepBuilderAPI_MakePolygon polygon;
    for (const DVec2& p : points) polygon.Add(gp_Pnt(p.x, p.y, 0));
    // Close() adds the edge from the last point back to the first, so callers list each corner
    // once. Four points give four edges.
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
}

DVec3 occtMidpoint(const TopoDS_Edge& e) {
    BRepAdaptor_Curve c(e);
    // The middle of the parameter range is the midpoint of the edge only because the edges here
    // are straight. It is the same for both directions of the edge, so orientation does not matter
    // to the caller.
    const gp_Pnt p = c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
    return DVec3(p.X(), p.Y(), p.Z());
}

TEST(FaceCollapseDecide, AgreesWithOpenCascadeOnClearCases) {
    ShapeAnalysis_CheckSmallFace check;
    {
        const PlanarFace f = detailtest::unitSquare(0.01);
        FaceCollDataOneEdgeComp d(0);
        std::vector<int> boundary;
        // The tolerance of 0.1 is ten times the side of the square, and the same numbers go to
        // CheckSpotFace below so that both judge one case.
        ASSERT_TRUE(d.decide(*f.geom, *f.geom->getDomAdj(), {0, 1, 2, 3}, 0.1, true, boundary));
        EXPECT_TRUE(d.edgesA.empty() && d.edgesB.empty());
        EXPECT_TRUE(check.CheckSpotFace(occtFace({{0, 0}, {0.01, 0}, {0.01, 0.01}, {0, 0.01}}), 0.1));
    }
    {
        // A rectangle strip (the peer projects each long edge onto the whole of the other).
        const std::vector<DVec2> points{{0, 0}, {4, 0}, {4, 1}, {0, 1}};
        const PlanarFace f = detailtest::rectangle(4, 1);
        FaceCollDataOneEdgeComp d(0);
        std::vector<int> boundary;
        ASSERT_TRUE(d.decide(*f.geom, *f.geom->getDomAdj(), {0, 1, 2, 3}, 0.0, true, boundary));
        TopoDS_Edge e1, e2;
        // The strip is 1 wide and 4 long, so a tolerance of 2 spans the short way across but not
        // the long way.
        ASSERT_TRUE(check.CheckStripFace(occtFace(points), e1, e2, 2.0));
        // The peer's two edges are ours of A and B, found by their midpoints.
        std::set<int> named;
        for (const TopoDS_Edge& e : {e1, e2}) {
            const DVec3 m = occtMidpoint(e);
            for (int k = 0; k < 4; ++k) {
                const DVec2 a = points[static_cast<std::size_t>(k)], b = points[static_cast<std::size_t>((k + 1) % 4)];
                // Side k runs from point k to the next, with the last wrapping back to point 0;
                // side 0 has its midpoint at (2, 0). The match assumes that the fixture numbers
                // its edges in the same order as points.
                if ((DVec3((a.x + b.x) / 2, (a.y + b.y) / 2, 0) - m).norm() < 1e-9) named.insert(k);
            }
        }
        // The sides are compared as a union because the order of e1 and e2 need not agree with our
        // choice of A and B.
        std::set<int> ours = d.edgesA;
        ours.insert(d.edgesB.begin(), d.edgesB.end());
        EXPECT_EQ(named, ours);
    }
}

} // namespace
