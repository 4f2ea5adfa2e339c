// Tests of the incremental rendering-mesh updates that replay virtual sub-operations, on
// hand-built meshes.
#include "renderingmesh3d.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "geomvirtualsubop.h"

namespace {

using qngeom::EmbeddedFaceRenderingMesh;
using qngeom::EntityChange;
using qngeom::RenderingMesh3D;
using qngeom::RenderingMesh3DEdg;
using qngeom::RenderingMesh3DFac;
using Groups = RenderingMesh3D::EntityGroups;
using Vertex = std::array<float, 6>;

// Puts n vertices on the x axis one unit apart, starting at x0. The x value alone then tells which
// polyline a vertex came from and where along it, which is how the tests trace joints and moved
// end points. With n = 0 the polyline exists but has no vertices.
std::shared_ptr<RenderingMesh3DEdg> polyline(int n, float x0) {
    auto p = std::make_shared<RenderingMesh3DEdg>();
    for (int i = 0; i < n; ++i) p->vertices.push_back({x0 + static_cast<float>(i), 0.0f, 0.0f});
    return p;
}

// A unit square at x offset x0 in z = 0: local vertices (x0,0) (x0+1,0) (x0+1,1) (x0,1), two
// triangles, the given points and (edge, orientation) per side with its two local vertices.
std::shared_ptr<EmbeddedFaceRenderingMesh> square(float x0, std::vector<int> points,
                                                  std::vector<std::pair<int, int>> edges,
                                                  std::vector<std::vector<int>> edgeVertices) {
    auto m = std::make_shared<RenderingMesh3DFac>();
    m->vertices = {Vertex{x0, 0, 0, 0, 0, 1}, Vertex{x0 + 1, 0, 0, 0, 0, 1}, Vertex{x0 + 1, 1, 0, 0, 0, 1},
                   Vertex{x0, 1, 0, 0, 0, 1}};
    // Corner k of triangle t is triCorners[k][t], so these three parallel lists hold the triangles
    // (0, 1, 2) and (0, 2, 3). A fourth entry in one list needs one in the other two as well.
    m->triCorners = {std::vector<int>{0, 0}, std::vector<int>{1, 2}, std::vector<int>{2, 3}};
    m->pointVertices = {0, 1, 2, 3};
    // Parallel to edges: entry i holds the local vertices of the face along edges[i]. Dropping or
    // joining a side must change both lists together. The same holds for pointVertices and points.
    m->edgeVertices = std::move(edgeVertices);
    return std::make_shared<EmbeddedFaceRenderingMesh>(std::move(m), points, edges);
}

// Two squares side by side sharing edge 1 (vertex 1 to 2): face 0 with vertices 0 1 2 3 and
// edges 0 1 2 3, face 1 with vertices 1 4 5 2 and edges 4 5 6 and 1 (reversed on it).
RenderingMesh3D twoSquares() {
    RenderingMesh3D mesh(false, 7, 2);
    // Edge e runs from x = e to x = e + 1, independent of where the squares' corners lie. Edges
    // meeting at a vertex therefore end at different x values, for example edge 4 ends at 5 while
    // edge 6 starts at 6.
    for (int e = 0; e < 7; ++e) mesh.edgeMeshes[static_cast<std::size_t>(e)] = polyline(2, static_cast<float>(e));
    mesh.faceMeshes[0] = square(0, {0, 1, 2, 3}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    // The last side lists local vertices 3 then 0, which are vertices 2 then 1. That follows the
    // face's loop and runs against edge 1, hence orientation -1. Face 0 lists the same side as 1
    // then 2 with orientation 1.
    mesh.faceMeshes[1] = square(1, {1, 4, 5, 2}, {{4, 1}, {5, 1}, {6, 1}, {1, -1}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    return mesh;
}

// Passes only if run throws a qnbase::Exception that carries key and names the
// virtual-sub-operation source as its first file, so an assertion raised first in some other
// source does not count. Exceptions of other types are not caught here and fail the test through
// the framework.
void expectFailure(const std::function<void()>& run, const char* key) {
    try {
        run();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        EXPECT_EQ(e.getFile(0), "renderingmesh3d_virtualsubop");
    }
}

// Old edge number to new one when edge 1 disappears: -1 marks the removed edge and the later ones
// close the gap, so old edge 6 becomes 5.
const std::vector<int> mergeEdgMap{0, -1, 1, 2, 3, 4, 5};

// Each joint is held once: 4 + 3 + 5 vertices less 2 joints give 10. The x ranges 0..3, 3..5 and
// 5..9 meet at the joints, so the result must count from 0 to 9 without a repeat. A group of one
// forward member keeps the very same polyline object.
TEST(RenderingMeshSubOpEdges, CompositeOfFourThreeAndFiveVerticesHasTen) {
    RenderingMesh3D mesh(true, 3, 0);
    mesh.edgeMeshes = {polyline(4, 0), polyline(3, 3), polyline(5, 5)};
    const auto single = mesh.edgeMeshes[1];
    mesh.composeEdgeMeshes({{{0, 1}, {1, 1}, {2, 1}}, {{1, 1}}});
    ASSERT_EQ(mesh.edgeMeshes.size(), 2u);
    ASSERT_EQ(mesh.edgeMeshes[0]->vertices.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(mesh.edgeMeshes[0]->vertices[static_cast<std::size_t>(i)][0], i);
    EXPECT_EQ(mesh.edgeMeshes[1], single);

    // Here the members do not meet exactly: the x values are 0, 1, 2 and 3, 4. Taken backwards as
    // 4, 3 and 2, 1, 0, the joint could be 3 or 2, and the result 4, 2, 1, 0 fixes which member
    // supplies it.
    RenderingMesh3D reversed(true, 2, 0);
    reversed.edgeMeshes = {polyline(3, 0), polyline(2, 3)};
    reversed.composeEdgeMeshes({{{1, -1}, {0, -1}}, {}});
    ASSERT_EQ(reversed.edgeMeshes[0]->vertices.size(), 4u);
    EXPECT_EQ(reversed.edgeMeshes[0]->vertices[0][0], 4);
    EXPECT_EQ(reversed.edgeMeshes[0]->vertices[1][0], 2);  // the joint from the member starting there
    EXPECT_EQ(reversed.edgeMeshes[0]->vertices[3][0], 0);
    // An empty group gives a polyline without vertices rather than a null pointer, which is kept
    // for a composite with a missing member.
    EXPECT_TRUE(reversed.edgeMeshes[1]->vertices.empty());
}

// One null member makes the whole composite null, since a partial polyline would stop short of the
// composite edge's end. A group of a single member must be forward; a reversed one is an assertion
// failure, not a reversed copy.
TEST(RenderingMeshSubOpEdges, MissingMemberAndReversedSingleMember) {
    RenderingMesh3D mesh(true, 2, 0);
    mesh.edgeMeshes = {polyline(3, 0), nullptr};
    mesh.composeEdgeMeshes({{{0, 1}, {1, 1}}});
    EXPECT_EQ(mesh.edgeMeshes[0], nullptr);
    RenderingMesh3D single(true, 1, 0);
    single.edgeMeshes = {polyline(3, 0)};
    expectFailure([&] { single.composeEdgeMeshes({{{0, -1}}}); }, "Tavrel_assertion_failure");
}

TEST(RenderingMeshSubOpFaces, CompositeFaceStitchesTheSharedEdge) {
    RenderingMesh3D mesh = twoSquares();
    // Copying the mesh copies shared pointers, so source and mesh start out with the same
    // polylines and faces. The checks on source at the end therefore show that the update replaced
    // slots and did not edit shared objects.
    const RenderingMesh3D source = mesh;
    // The counts are those after the operation: 6 vertices, 6 edges, 1 face. Each inner list is a
    // new face given as (old face, orientation) members, here both squares taken forward.
    mesh.updateForIgnoEdgCompFac({6, 6, 1, 0}, mergeEdgMap, {{{0, 1}, {1, 1}}});
    ASSERT_EQ(mesh.faceMeshes.size(), 1u);
    ASSERT_EQ(mesh.edgeMeshes.size(), 6u);
    EXPECT_EQ(mesh.edgeMeshes[1], source.edgeMeshes[2]);
    const EmbeddedFaceRenderingMesh& f = *mesh.faceMeshes[0];
    const RenderingMesh3DFac& m = *f.mesh;
    EXPECT_TRUE(f.detached);
    EXPECT_TRUE(m.detached);
    // Two squares of 4 vertices share the 2 on edge 1, so 6 remain, while all 2 + 2 triangles are
    // kept.
    EXPECT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.triCorners[0].size(), 4u);
    EXPECT_EQ(f.points, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Face 0 contributes old edges 0, 2, 3 and face 1 old edges 4, 5, 6; the map turns them into 0
    // to 5. Edge 1 maps to -1 and drops out on both sides.
    EXPECT_EQ(f.edges, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(m.pointVertices, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Composite vertex 4 is face 1's (2, 0): its second local vertex.
    EXPECT_EQ(m.vertices[4][0], 2.0f);
    EXPECT_EQ(m.vertices[4][1], 0.0f);
    // Face 1's first triangle (1,0) (2,0) (2,1).
    EXPECT_EQ(m.triCorners[0][2], 1);
    // Face 1's local vertices 0 and 3 are stitched to composite vertices 1 and 2, and its locals 1
    // and 2 are appended as 4 and 5. Its triangle (0, 1, 2) thus becomes (1, 4, 5).
    EXPECT_EQ(m.triCorners[1][2], 4);
    EXPECT_EQ(m.triCorners[2][2], 5);
    // The source's objects are unchanged.
    EXPECT_EQ(source.faceMeshes[1]->edges.back(), (std::pair<int, int>{1, -1}));
    EXPECT_EQ(source.faceMeshes[0]->mesh->vertices.size(), 4u);
    EXPECT_FALSE(source.faceMeshes[0]->detached);
}

TEST(RenderingMeshSubOpFaces, ReversedMemberSwapsCornersAndNegatesNormals) {
    RenderingMesh3D mesh = twoSquares();
    // Face 1 taken against the composite: its triangles' corners 1 and 2 swap.
    mesh.faceMeshes[1]->orientation = 1;
    mesh.updateForIgnoEdgCompFac({6, 6, 1, 0}, mergeEdgMap, {{{0, 1}, {1, -1}}});
    const RenderingMesh3DFac& m = *mesh.faceMeshes[0]->mesh;
    EXPECT_EQ(m.triCorners[0][2], 1);
    // With the member forward this triangle was (1, 4, 5); reversed it is (1, 5, 4). The corner
    // swap and the negated normal below must go together, or the winding and the normals would
    // point to opposite sides.
    EXPECT_EQ(m.triCorners[1][2], 5);
    EXPECT_EQ(m.triCorners[2][2], 4);
    EXPECT_EQ(m.triCorners[1][0], 1);  // face 0 unchanged
    EXPECT_EQ(m.vertices[4][5], -1.0f);
    EXPECT_EQ(m.vertices[0][5], 1.0f);
}

TEST(RenderingMeshSubOpFaces, MemberWithoutTriangulationGivesNone) {
    RenderingMesh3D mesh = twoSquares();
    // A composite of only the triangulated members would leave a hole, so one null member makes
    // the new face null. The face list still takes its new length of 1.
    mesh.faceMeshes[1] = nullptr;
    mesh.updateForIgnoEdgCompFac({6, 6, 1, 0}, mergeEdgMap, {{{0, 1}, {1, 1}}});
    EXPECT_EQ(mesh.faceMeshes[0], nullptr);
}

TEST(RenderingMeshSubOpFaces, SingleMemberKeepsItsTriangulation) {
    RenderingMesh3D mesh = twoSquares();
    const RenderingMesh3D source = mesh;
    // Edge 0 goes, the others move down by one: face 0 drops a side, face 1 only renumbers.
    mesh.updateForIgnoEdgCompFac({6, 6, 2, 0}, {-1, 0, 1, 2, 3, 4, 5}, {{{0, 1}}, {{1, 1}}});
    // Face 1 only gets new edge numbers, and those live in the embedding. It therefore needs a new
    // embedding but can go on sharing the triangulation.
    EXPECT_EQ(mesh.faceMeshes[1]->mesh, source.faceMeshes[1]->mesh);
    EXPECT_NE(mesh.faceMeshes[1], source.faceMeshes[1]);
    EXPECT_EQ(mesh.faceMeshes[1]->edges, (std::vector<std::pair<int, int>>{{3, 1}, {4, 1}, {5, 1}, {0, -1}}));
    // Dropping edge 0 from face 0 also removes its entry from edgeVertices, which belongs to the
    // triangulation. That has to be a copy, because source still uses the old one with four
    // entries.
    EXPECT_NE(mesh.faceMeshes[0]->mesh, source.faceMeshes[0]->mesh);
    EXPECT_EQ(mesh.faceMeshes[0]->edges, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(mesh.faceMeshes[0]->mesh->edgeVertices, (std::vector<std::vector<int>>{{1, 2}, {2, 3}, {3, 0}}));
    EXPECT_EQ(source.faceMeshes[0]->mesh->edgeVertices.size(), 4u);
    EXPECT_EQ(source.faceMeshes[1]->edges[0].first, 4);
    expectFailure([&] { twoSquares().updateForIgnoEdgCompFac({6, 7, 1, 0}, mergeEdgMap, {{{0, -1}}}); },
                  "Tavrel_assertion_failure");
}

TEST(RenderingMeshSubOpFaces, InconsistentMembersFail) {
    SCOPED_TRACE("shared edge with vertex lists of different lengths");
    RenderingMesh3D longer = twoSquares();
    longer.faceMeshes[1]->mesh->vertices.push_back({1, 0.5f, 0, 0, 0, 1});
    // Edge 1 now has three local vertices on face 1 but two on face 0. Stitching pairs the
    // vertices along the shared edge one to one, so the lists must have equal length.
    longer.faceMeshes[1]->mesh->edgeVertices[3] = {3, 4, 0};
    expectFailure([&] { longer.updateForIgnoEdgCompFac({6, 6, 1, 0}, mergeEdgMap, {{{0, 1}, {1, 1}}}); },
                  "Tavrel_assertion_failure");
    SCOPED_TRACE("local vertex on nothing");
    RenderingMesh3D loose = twoSquares();
    // The added local vertex 4 appears in no point, edge or triangle list, so nothing ties it to
    // the rest of the face.
    loose.faceMeshes[1]->mesh->vertices.push_back({1, 0.5f, 0, 0, 0, 1});
    expectFailure([&] { loose.updateForIgnoEdgCompFac({6, 6, 1, 0}, mergeEdgMap, {{{0, 1}, {1, 1}}}); },
                  "Tavrel_assertion_failure");
}

TEST(RenderingMeshSubOpFaces, FaceRenumberingAndCollapse) {
    RenderingMesh3D mesh = twoSquares();
    const auto face1 = mesh.faceMeshes[1];
    // The second argument maps old faces to new ones: face 0 goes and face 1 moves to slot 0.
    // Vertices and edges keep their numbers, so the embedding object itself can move across
    // unchanged.
    mesh.updateForIgnoFacCompDom({6, 7, 1, 1}, {-1, 0});
    ASSERT_EQ(mesh.faceMeshes.size(), 1u);
    EXPECT_EQ(mesh.faceMeshes[0], face1);

    RenderingMesh3D collapsed = twoSquares();
    // The adjacency may stay empty here: with one edge in each group there is nothing to merge,
    // and the update only drops face 1.
    const qngeom::MutableAdjData adj;
    Groups identity;
    for (int e = 0; e < 7; ++e) identity.push_back({{e, 1}});
    collapsed.updateForMergEdgCollFac({6, 7, 1, 1}, identity, {0, -1}, adj);
    ASSERT_EQ(collapsed.faceMeshes.size(), 1u);
    EXPECT_EQ(collapsed.faceMeshes[0]->edges[1].first, 1);
    // A second member in a group asks for two edges to be merged, which the update refuses with an
    // error of its own kind. The catch is written out because the message text is checked as well
    // as the key.
    identity[2].push_back({3, 1});
    RenderingMesh3D merging = twoSquares();
    try {
        merging.updateForMergEdgCollFac({6, 7, 1, 1}, identity, {0, -1}, adj);
        ADD_FAILURE();
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Internal_geometry_error")) << e.toString();
        EXPECT_NE(e.toString().find("merging edges not implemented yet"), std::string::npos);
    }
    // The refusal comes before the face list is shortened, so both faces are still there after the
    // throw.
    EXPECT_EQ(merging.faceMeshes.size(), 2u);
    // A face map needs one entry for each old face; one entry for two faces is rejected.
    expectFailure([&] { twoSquares().updateForIgnoFacCompDom({6, 7, 1, 1}, {0}); }, "Tavrel_assertion_failure");
}

// Entity changes for vertices 0..5, edges 0..6 and faces 0..1 of twoSquares.
std::vector<std::vector<EntityChange>> changes(const std::vector<int>& vtxTargets, const std::vector<int>& edgTargets,
                                               const std::vector<bool>& edgChanged, const std::vector<bool>& facChanged) {
    // One list per dimension: vertices, edges, faces. A vertex counts as changed just when its
    // target is -1, faces keep their own number, and edges that share a target are the members of
    // one composite edge.
    std::vector<std::vector<EntityChange>> c(3);
    auto add = [](std::vector<EntityChange>& list, int target, bool changed) {
        EntityChange ch;
        ch.changed = changed;
        ch.targets.insert(target);
        list.push_back(ch);
    };
    for (int t : vtxTargets) add(c[0], t, t < 0);
    for (std::size_t e = 0; e < edgTargets.size(); ++e) add(c[1], edgTargets[e], edgChanged[e]);
    for (std::size_t f = 0; f < facChanged.size(); ++f) add(c[2], static_cast<int>(f), facChanged[f]);
    return c;
}

TEST(RenderingMeshSubOpVertices, IgnoredVertexJoinsTheEdgesThroughIt) {
    // Vertex 4 is ignored: edges 4 and 5 of face 1 become edge 4.
    RenderingMesh3D mesh = twoSquares();
    const RenderingMesh3D source = mesh;
    // The index of a group is the new edge number and its members are old edges. It must agree
    // with the edge targets below, where old edges 4 and 5 both go to 4 and old edge 6 goes to 5.
    const Groups groups{{{0, 1}}, {{1, 1}}, {{2, 1}}, {{3, 1}}, {{4, 1}, {5, 1}}, {{6, 1}}};
    const auto c = changes({0, 1, 2, 3, -1, 4}, {0, 1, 2, 3, 4, 4, 5},
                           {false, false, false, false, true, true, false}, {false, true});
    mesh.updateForIgnoVtxCompEdg(c, groups);
    ASSERT_EQ(mesh.edgeMeshes.size(), 6u);
    // Two polylines of 2 vertices with one joint give 3.
    EXPECT_EQ(mesh.edgeMeshes[4]->vertices.size(), 3u);
    EXPECT_EQ(mesh.edgeMeshes[0], source.edgeMeshes[0]);
    const EmbeddedFaceRenderingMesh& f1 = *mesh.faceMeshes[1];
    EXPECT_EQ(f1.points, (std::vector<int>{1, 4, 2}));
    // Local vertex 1, the ignored vertex 4, loses its place as a point but stays in the
    // triangulation, as the triangles still use it. It now lies inside the joined side {0, 1, 2},
    // made from {0, 1} and {1, 2}.
    EXPECT_EQ(f1.mesh->pointVertices, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(f1.edges, (std::vector<std::pair<int, int>>{{4, 1}, {5, 1}, {1, -1}}));
    EXPECT_EQ(f1.mesh->edgeVertices, (std::vector<std::vector<int>>{{0, 1, 2}, {2, 3}, {3, 0}}));
    EXPECT_TRUE(f1.detached && f1.mesh->detached);
    EXPECT_EQ(mesh.faceMeshes[0]->mesh, source.faceMeshes[0]->mesh);
    EXPECT_EQ(source.faceMeshes[1]->points.size(), 4u);
    EXPECT_EQ(source.faceMeshes[1]->mesh->edgeVertices.size(), 4u);

    RenderingMesh3D edgesOnly = twoSquares();
    // The flag is set after the faces were filled in, so the test can see that an edges-only
    // update leaves existing faces alone: the slots keep their pointers, and the objects behind
    // them are not edited either.
    edgesOnly.edgesOnly = true;
    const auto faces = edgesOnly.faceMeshes;
    edgesOnly.updateForIgnoVtxCompEdg(c, groups);
    EXPECT_EQ(edgesOnly.edgeMeshes.size(), 6u);
    EXPECT_EQ(edgesOnly.faceMeshes, faces);
    EXPECT_EQ(edgesOnly.faceMeshes[1]->points.size(), 4u);
}

TEST(RenderingMeshSubOpVertices, InconsistentChangesFail) {
    const Groups groups{{{0, 1}}, {{1, 1}}, {{2, 1}}, {{3, 1}}, {{4, 1}, {5, 1}}, {{6, 1}}};
    SCOPED_TRACE("composite edge whose member does not border the face");
    RenderingMesh3D partial = twoSquares();
    // Face 1 now lists edges 4, 6, 6 and 1. The composite of edges 4 and 5 would border it with
    // only one of its members, so there is no complete side to join.
    partial.faceMeshes[1]->edges[1].first = 6;
    expectFailure(
        [&] {
            partial.updateForIgnoVtxCompEdg(changes({0, 1, 2, 3, -1, 4}, {0, 1, 2, 3, 4, 4, 5},
                                                    {false, false, false, false, true, true, false}, {false, true}),
                                            groups);
        },
        "Tavrel_assertion_failure");
    SCOPED_TRACE("unchanged face at an ignored vertex");
    expectFailure(
        [&] {
            // Face 1 is marked unchanged although it lists vertex 4, whose target is -1. Skipping
            // it on the strength of the flag would leave a point with no new number.
            twoSquares().updateForIgnoVtxCompEdg(changes({0, 1, 2, 3, -1, 4}, {0, 1, 2, 3, 4, 4, 5},
                                                         {false, false, false, false, true, true, false},
                                                         {false, false}),
                                                 groups);
        },
        "Tavrel_assertion_failure");
    SCOPED_TRACE("unchanged face along a composite edge");
    expectFailure(
        [&] {
            // All vertices keep their numbers here, so only the edges contradict the flag: face 1
            // is marked unchanged but lists edges 4 and 5, which are joined.
            twoSquares().updateForIgnoVtxCompEdg(changes({0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 4, 5},
                                                         {false, false, false, false, true, true, false},
                                                         {false, false}),
                                                 groups);
        },
        "Tavrel_assertion_failure");
}

// The adjacency of twoSquares.
qngeom::MutableAdjData twoSquaresAdj() {
    // Start and end vertex of each edge, in the edge's own direction. These tables repeat by hand
    // what the face lists of twoSquares say, so a change to one needs the same change in the
    // other.
    const std::vector<std::pair<int, int>> ends{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 5}, {5, 2}};
    // The (face, orientation) pairs of each edge. Only edge 1 has two, with opposite signs,
    // because the loops of the two squares run along it in opposite directions.
    const std::vector<std::vector<std::pair<int, int>>> sides{{{0, 1}}, {{0, 1}, {1, -1}}, {{0, 1}}, {{0, 1}},
                                                              {{1, 1}}, {{1, 1}}, {{1, 1}}};
    const std::vector<std::vector<int>> vertexFaces{{0}, {0, 1}, {0, 1}, {0}, {1}, {1}};
    qngeom::MutableAdjData adj;
    adj.nVtx = 6;
    adj.nEdg = 7;
    adj.nFac = 2;
    adj.vtxEdg.resize(6);
    adj.vtxFac.resize(6);
    adj.edgVtx.resize(7);
    adj.edgFac.resize(7);
    for (int e = 0; e < 7; ++e) {
        const auto [a, b] = ends[static_cast<std::size_t>(e)];
        // Each end is entered from both sides with the same sign, 1 at the start and -1 at the
        // end, so that vtxEdg and edgVtx agree.
        adj.vtxEdg[static_cast<std::size_t>(a)].insert({e, 1});
        adj.vtxEdg[static_cast<std::size_t>(b)].insert({e, -1});
        adj.edgVtx[static_cast<std::size_t>(e)].insert({a, 1});
        adj.edgVtx[static_cast<std::size_t>(e)].insert({b, -1});
        for (const auto& side : sides[static_cast<std::size_t>(e)]) adj.edgFac[static_cast<std::size_t>(e)].insert(side);
    }
    for (int v = 0; v < 6; ++v)
        for (int f : vertexFaces[static_cast<std::size_t>(v)]) adj.vtxFac[static_cast<std::size_t>(v)].insert({f, 1});
    return adj;
}

// Makes one forward group for each entry. The position is the new number and the entry the old
// one, so {0, 1, 2, 3, 4, 6} drops entity 5 and turns 6 into 5.
Groups singles(const std::vector<int>& members) {
    Groups g;
    for (int m : members) g.push_back({{m, 1}});
    return g;
}

// The maps are derived from the record and the adjacency before the collapse, both in old numbers.
// Deriving them from one record keeps the three arguments of the update consistent; a test that
// needs contradictory ones must call the update directly.
void applyCollapse(RenderingMesh3D& mesh, const qngeom::MergVtxCollEdg& record, const qngeom::MutableAdjData& adj) {
    std::vector<qngeom::VtxMerge> vtxMerge;
    std::vector<int> edgMap;
    record.deriveMaps(adj, vtxMerge, edgMap);
    mesh.updateForMergVtxCollEdg(record, vtxMerge, edgMap, adj);
}

// Edge 5 (vertex 4 to 5) collapsed, vertex 5 merged into 4.
qngeom::MergVtxCollEdg collapseEdge5() {
    Groups vtxGroups = singles({0, 1, 2, 3});
    // The first member is the vertex that is kept and whose position the merged vertex takes;
    // vertex 5 moves onto it.
    vtxGroups.push_back({{4, 1}, {5, 1}});
    // The last list has one flag for each old edge, set for edge 5, which collapses.
    return qngeom::MergVtxCollEdg({5, 6, 2, 1}, vtxGroups, singles({0, 1, 2, 3, 4, 6}), {0, 0, 0, 0, 0, 1, 0});
}

TEST(RenderingMeshSubOpCollapse, CollapsedEdgeRetriangulatesItsFace) {
    RenderingMesh3D mesh = twoSquares();
    const RenderingMesh3D source = mesh;
    applyCollapse(mesh, collapseEdge5(), twoSquaresAdj());
    ASSERT_EQ(mesh.edgeMeshes.size(), 6u);
    EXPECT_EQ(mesh.edgeMeshes[4], source.edgeMeshes[4]);
    // Edge 6 starts at merged vertex 5: its copy starts where edge 4 ends.
    EXPECT_NE(mesh.edgeMeshes[5], source.edgeMeshes[6]);
    // Edge 4 ends at vertex 4 with x = 5, while edge 6 started at x = 6. Its first vertex is moved
    // to 5 so that the polylines meet at the merged vertex; the other end stays. This is done on a
    // copy, as source still shares the old polyline.
    EXPECT_EQ(mesh.edgeMeshes[5]->vertices[0], (std::array<float, 3>{5, 0, 0}));
    EXPECT_EQ(mesh.edgeMeshes[5]->vertices[1], source.edgeMeshes[6]->vertices[1]);
    EXPECT_EQ(source.edgeMeshes[6]->vertices[0], (std::array<float, 3>{6, 0, 0}));

    const EmbeddedFaceRenderingMesh& f1 = *mesh.faceMeshes[1];
    EXPECT_EQ(f1.points, (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(f1.edges, (std::vector<std::pair<int, int>>{{4, 1}, {5, 1}, {1, -1}}));
    // The square loses one side and becomes a triangle: 3 vertices and 1 triangle instead of 4 and
    // 2.
    EXPECT_EQ(f1.mesh->vertices.size(), 3u);
    EXPECT_EQ(f1.mesh->triCorners[0].size(), 1u);
    EXPECT_TRUE(f1.detached && f1.mesh->detached);
    EXPECT_EQ(f1.mesh->edgeVertices[0].size(), 2u);
    // Compared through pointVertices because retriangulation may number the local vertices
    // differently. What must hold is that the side from point 4 to point 2 starts and ends at the
    // local vertices of those points.
    EXPECT_EQ(f1.mesh->edgeVertices[1], (std::vector<int>{f1.mesh->pointVertices[1], f1.mesh->pointVertices[2]}));
    EXPECT_EQ(mesh.faceMeshes[0]->mesh, source.faceMeshes[0]->mesh);
    EXPECT_EQ(source.faceMeshes[1]->mesh->triCorners[0].size(), 2u);

    RenderingMesh3D edgesOnly = twoSquares();
    edgesOnly.edgesOnly = true;
    const auto faces = edgesOnly.faceMeshes;
    applyCollapse(edgesOnly, collapseEdge5(), twoSquaresAdj());
    EXPECT_EQ(edgesOnly.edgeMeshes.size(), 6u);
    EXPECT_EQ(edgesOnly.faceMeshes, faces);
    EXPECT_EQ(edgesOnly.faceMeshes[1]->points.size(), 4u);
}

TEST(RenderingMeshSubOpCollapse, GroupsOfOneVertexRenumberOnly) {
    RenderingMesh3D mesh = twoSquares();
    const RenderingMesh3D source = mesh;
    const qngeom::MergVtxCollEdg record({6, 7, 2, 1}, singles({0, 1, 2, 3, 4, 5}), singles({0, 1, 2, 3, 4, 5, 6}),
                                        std::vector<int>(7, 0));
    applyCollapse(mesh, record, twoSquaresAdj());
    // With nothing merged, the polylines must remain the same objects and the faces must keep
    // their triangulations and lists. The embedding pointers are not compared, so new embeddings
    // would be allowed.
    for (std::size_t e = 0; e < 7; ++e) EXPECT_EQ(mesh.edgeMeshes[e], source.edgeMeshes[e]);
    for (std::size_t f = 0; f < 2; ++f) {
        EXPECT_EQ(mesh.faceMeshes[f]->mesh, source.faceMeshes[f]->mesh);
        EXPECT_EQ(mesh.faceMeshes[f]->points, source.faceMeshes[f]->points);
        EXPECT_EQ(mesh.faceMeshes[f]->edges, source.faceMeshes[f]->edges);
    }
}

TEST(RenderingMeshSubOpCollapse, InconsistentCollapsesFail) {
    SCOPED_TRACE("face outside the collapse still lists a merged-away vertex");
    qngeom::MutableAdjData adj = twoSquaresAdj();
    // The adjacency no longer places vertex 5 or edge 5 on any face, so face 1 counts as outside
    // the collapse. Its embedding still lists both, and mere renumbering cannot resolve that.
    adj.vtxFac[5] = {};
    adj.edgFac[5] = {};
    expectFailure(
        [&] {
            RenderingMesh3D mesh = twoSquares();
            applyCollapse(mesh, collapseEdge5(), adj);
        },
        "Tavrel_assertion_failure");
    SCOPED_TRACE("kept vertex without an edge");
    qngeom::MutableAdjData lonely = twoSquaresAdj();
    lonely.vtxEdg[4] = {};
    expectFailure(
        [&] {
            RenderingMesh3D mesh = twoSquares();
            // The maps are written by hand because the adjacency is deliberately incomplete.
            // Vertices 0 to 4 keep their numbers and vertex 5 is merged into 4. Vertex 4 has no
            // edge, so there is no polyline end from which to read its position.
            std::vector<qngeom::VtxMerge> vtxMerge(6);
            for (int v = 0; v < 5; ++v) vtxMerge[static_cast<std::size_t>(v)].vtx = v;
            vtxMerge[5] = {4, true};
            mesh.updateForMergVtxCollEdg(collapseEdge5(), vtxMerge, {0, 1, 2, 3, 4, -1, 5}, lonely);
        },
        "Tavrel_assertion_failure");
    SCOPED_TRACE("edge without a polyline");
    expectFailure(
        [&] {
            RenderingMesh3D mesh = twoSquares();
            // Edge 2 joins vertices 2 and 3, neither of which is merged, yet its missing polyline
            // must still make the update fail.
            mesh.edgeMeshes[2] = nullptr;
            applyCollapse(mesh, collapseEdge5(), twoSquaresAdj());
        },
        "Tavrel_assertion_failure");
}

TEST(RenderingMeshSubOpCollapse, MergedCornerAloneStillRetriangulates) {
    // Edge 4 (vertex 1 to 4) collapsed into vertex 4: face 0 only loses corner 1 to vertex 4,
    // which is no point of it and sits where edge 4's polyline ends.
    RenderingMesh3D mesh = twoSquares();
    // Vertex 4 comes first in its group, so the merged vertex takes its position but gets new
    // number 1. Old vertex 5 becomes 4, and old edges 5 and 6 become 4 and 5.
    const qngeom::MergVtxCollEdg record({5, 6, 2, 1}, {{{0, 1}}, {{4, 1}, {1, 1}}, {{2, 1}}, {{3, 1}}, {{5, 1}}},
                                        singles({0, 1, 2, 3, 5, 6}), {0, 0, 0, 0, 1, 0, 0});
    applyCollapse(mesh, record, twoSquaresAdj());
    const EmbeddedFaceRenderingMesh& f0 = *mesh.faceMeshes[0];
    EXPECT_EQ(f0.points, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(f0.edges, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    // Face 0 loses no side, so it keeps 2 triangles and its lists look the same. Point 1 now means
    // the merged vertex, though, so the face still has to be rebuilt with the moved corner.
    EXPECT_EQ(f0.mesh->triCorners[0].size(), 2u);
    ASSERT_EQ(f0.mesh->vertices.size(), 4u);
    const auto& corner = f0.mesh->vertices[static_cast<std::size_t>(f0.mesh->pointVertices[1])];
    EXPECT_EQ(corner[0], 5.0f);
    EXPECT_EQ(corner[1], 0.0f);
    // Edge 0 ends and edge 1 starts at old vertex 1. Both ends move to x = 5, the same place as
    // the face's corner, so curves and face still meet there.
    EXPECT_EQ(mesh.edgeMeshes[0]->vertices.back(), (std::array<float, 3>{5, 0, 0}));
    EXPECT_EQ(mesh.edgeMeshes[1]->vertices.front(), (std::array<float, 3>{5, 0, 0}));
    const EmbeddedFaceRenderingMesh& f1 = *mesh.faceMeshes[1];
    // Old points 1, 4, 5, 2 become 1, 1, 4, 2; the repeated 1 is kept once, leaving three corners
    // and a single triangle.
    EXPECT_EQ(f1.points, (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(f1.mesh->triCorners[0].size(), 1u);
}

TEST(RenderingMeshSubOpCollapse, FaceOutsideTheCollapseListingACollapsedEdgeFails) {
    RenderingMesh3D mesh = twoSquares();
    // The adjacency puts edge 5 on face 1 only, so face 0 is treated as untouched by this edge's
    // collapse. Listing it there leaves a side whose edge has no new number.
    mesh.faceMeshes[0]->edges[0].first = 5;
    expectFailure([&] { applyCollapse(mesh, collapseEdge5(), twoSquaresAdj()); }, "Tavrel_assertion_failure");
}

}  // namespace
