// Tests of the face-collapse planners, the collapse components and their partition points, and
// the edge splits that line the chains of a component up.
#include "virtcollapsefactopo.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "detailfixtures.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geomreal.h"
#include "prop.h"
#include "virtualtopo.h"

namespace {

using detailtest::DVec2;
using detailtest::DVec3;
using detailtest::kPi;
using detailtest::Part3Table;
using detailtest::PlanarFace;
using namespace qngeom;

// Four strings taken from an exception, compared memberwise. A default-built Failure stands for
// "nothing was thrown", so the tests expect success by comparing with Failure{} or with an empty
// key.
struct Failure {
    std::string key, file, param, detail;
    bool operator==(const Failure&) const = default;
};

// Runs f and turns a qnbase::Exception into a Failure built from its entry 0. An exception of
// another type is not caught here and reaches GoogleTest, which fails the test.
template <class F> Failure failureOf(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        std::string param;
        // Both levels are checked before the first name and value are read, since an exception may
        // carry no parameters; param then stays empty. Otherwise it reads like "Face=1".
        if (!e.getParams().empty() && !e.getParams()[0].empty())
            param = e.getParamFirst(0, 0) + "=" + e.getParamSecond(0, 0);
        return {e.getMessage(0), e.getFile(0), param, e.getDetail(0)};
    }
    return {};
}

const std::string kAssert = "Tavrel_assertion_failure";
const std::string kFile = "virtcollapsefactopo";

// Index cast for container access. A negative int wraps to a huge index, so -1 markers such as
// those from ends() below must be tested before they get here.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The chain walking the table edges in order from vertex start, with its vertex chain.
struct Chain {
    // Pairs of edge number and direction. In a chain from chainOf, vertices has one entry more
    // than edges, and a closed chain repeats its first vertex at the end.
    EdgeChain edges;
    std::vector<int> vertices;
};

// Walks the listed edges from start and works out each direction from the vertex reached so far:
// an edge starting there is Forward, one ending there is Reverse.
Chain chainOf(const Part3Table& t, const std::vector<int>& edges, int start) {
    Chain c;
    c.vertices.push_back(start);
    for (int e : edges) {
        const Part3Table::Edge& edge = t.edges[at(e)];
        const int from = c.vertices.back();
        // An edge that starts and ends at the current vertex counts as Forward. The expectation
        // below is not fatal: an edge that does not continue the chain is still added as Reverse,
        // so later results of that test mean little.
        const bool along = edge.start == from;
        EXPECT_TRUE(along || edge.end == from) << "edge " << e << " does not continue the chain";
        c.edges.emplace_back(e, along ? Forward : Reverse);
        c.vertices.push_back(along ? edge.end : edge.start);
    }
    return c;
}

// Takes the chain by value, because reverseOrdering works in place; the caller's chain keeps its
// direction.
Chain reversed(Chain c) {
    DomAdj::reverseOrdering(c.edges, c.vertices);
    return c;
}

// Builds an edge plan by hand for the component tests, with a weight for each of the two long
// chains. The trailing chains are left empty, as these tests deal only with the chains that face
// each other.
CollapsePlanPtr planOf(int face, const Chain& c1, double w1, const Chain& c2, double w2) {
    return std::make_shared<VirtCollapseFacTopoEdg>(face, c1.edges, c1.vertices, w1, c2.edges, c2.vertices, w2,
                                                    EdgeChain{}, std::vector<int>{}, EdgeChain{}, std::vector<int>{});
}

// Measures the polygon of the edge as g holds it at the time of the call. After a split the same
// edge number gives the length of a piece, so a test needing the old length must read it
// beforehand.
double lengthOf(const Geom3& g, int e) { return g.getEdgePolygon(e, false)->getTotArcLen(); }

DVec3 vertexOf(const Geom3& g, int v) {
    Array<double, 1> c;
    g.getVtxCoord(c, v);
    return {c(0), c(1), c(2)};
}

// Repeats propagate over the components until a sweep adds nothing; answers the sweeps run.
int fixPoint(const Geom3Virtual& g, const std::vector<std::shared_ptr<VirtCollapseFacTopoCC>>& ccs,
             PartitionPointMap& points, int maxSweeps = 50) {
    // The sweep that finds nothing new is counted too: a result of 2 means one sweep added points
    // and the second confirmed the end. Running out of sweeps gives -1.
    for (int sweep = 1; sweep <= maxSweeps; ++sweep) {
        bool changed = false;
        // propagate stands left of the ||. The other way round, short-circuiting would skip the
        // remaining components of a sweep once one had changed something.
        for (const auto& cc : ccs) changed = cc->propagate(g, points) || changed;
        if (!changed) return sweep;
    }
    return -1;
}

// The two adjacency views of g; the physics view stays on.
struct Views {
    // Shared pointers keep both adjacencies alive together, although the geometry is in one mode
    // at a time.
    std::shared_ptr<DomAdj> adj, full;
};

// getDomAdj answers for the mode set at that moment, so the mode is switched before each read. The
// full view is read first so that the function ends with the flag at false. Views taken before an
// operation do not describe the geometry after it.
Views viewsOf(Geom3Virtual& g) {
    g.useFullMeshGeometry(true);
    Views v;
    v.full = g.getDomAdj();
    g.useFullMeshGeometry(false);
    v.adj = g.getDomAdj();
    return v;
}

// ---------------------------------------------------------------------------------------------
// Planning
// ---------------------------------------------------------------------------------------------

std::uint64_t checksumOf(const Geom3Virtual& g) { return g.calculateCheckSum(); }

// Plans from explicit lists of edges to keep and to remove, on a plate of two slivers side by
// side. Each request is checked for its failure, its number of plans and an unchanged geometry.
TEST(FaceCollapsePlanning, MergeEdgesRequests) {
    detailtest::SliverPlate plate = detailtest::sliverPlate(2, 1.0, 0.05);
    Geom3Virtual& g = *plate.sheet.geom;
    const Views v = viewsOf(g);
    // Planning must be a pure query: the checksum is compared after each request, including those
    // that throw.
    const std::uint64_t before = checksumOf(g);
    const std::string notSupported =
        "This_type_of_multiple_face_collapse_is_not_supported_by_this_operation_Use_the_Collapse_Faces_operation_instead";
    struct Case {
        std::vector<int> keep, remove;
        Failure failure;
        int plans;
    };
    // b0 and t0 are the two long sides of face 0, while t1 belongs to the neighbouring face.
    // Keeping b0 and removing t0 is thus a full request for one face, and b0 with t1 is a request
    // no single face can meet.
    const int b0 = plate.bottom[0], t0 = plate.top[0], t1 = plate.top[1];
    const std::vector<Case> cases = {
        {{b0}, {t0}, {}, 1},
        {{b0}, {b0}, {"Edge_selected_to_be_both_kept_and_removed", kFile, "", ""}, 0},
        // Both faces border a kept and the removed edge; face 1 misses the kept edge of face 2.
        {{b0, t1}, {t0}, {notSupported, kFile, "Face=1", ""}, 0},
        // No face borders a kept and a removed edge.
        {{b0}, {t1}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keep) + " / " + testing::PrintToString(c.remove));
        // A new list for each case, so that the plan count below belongs to this request alone.
        CollapsePlanList plans;
        const Failure f = failureOf(
            [&] { VirtCollapseFacTopo::planCollapse(c.keep, c.remove, g, g.virtualTopoConstRef(), *v.adj, *v.full, plans); });
        EXPECT_EQ(f, c.failure);
        // Fails hard on a wrong count; a request that throws must leave the list empty as well.
        ASSERT_EQ(static_cast<int>(plans.size()), c.plans);
        EXPECT_EQ(checksumOf(g), before);
    }
    CollapsePlanList plans;
    // The valid request is repeated on its own to look inside the plan.
    VirtCollapseFacTopo::planCollapse({b0}, {t0}, g, g.virtualTopoConstRef(), *v.adj, *v.full, plans);
    ASSERT_EQ(plans.size(), 1u);
    const auto plan = std::dynamic_pointer_cast<VirtCollapseFacTopoEdg>(plans[0]);
    ASSERT_TRUE(plan);
    // Plans hold zero-based face numbers, while failure messages count from one: the same face is
    // 0 here and "Face=1" above.
    EXPECT_EQ(plan->face, 0);
    // The kept edge must come back as chain 1 and the removed edge as chain 2. A swap would
    // exchange the roles of the two sides.
    ASSERT_EQ(plan->chain1Edges.size(), 1u);
    EXPECT_EQ(plan->chain1Edges[0].first, b0);
    ASSERT_EQ(plan->chain2Edges.size(), 1u);
    EXPECT_EQ(plan->chain2Edges[0].first, t0);
    // The caps are gathered in a set because the test leaves open which short side is the start
    // and which is the end.
    std::set<int> caps;
    for (const auto* c : {&plan->startCapEdges, &plan->endCapEdges})
        for (const auto& item : *c) caps.insert(item.first);
    EXPECT_EQ(caps, (std::set<int>{plate.left[0], plate.right[0]}));
}

// Sets up a geometry with a mesh control edge, finds an edge touching it and asks to collapse
// there. The request is wrong in two ways, which shows the order of the checks.
TEST(FaceCollapsePlanning, MeshControlIsCheckedFirst) {
    detailtest::SliverPlate plate = detailtest::sliverPlate(3, 1.0, 0.05);
    Geom3Virtual& g = *plate.sheet.geom;
    qnbase::Prop in, result;
    // Ignores the edge top[1] with keepformesh set, so that it leaves the geometry but remains as
    // a mesh control entity.
    in.init("ignoedg", qnbase::VecInt{plate.top[1]});
    in.initInt("keepformesh", 1);
    g.virtualize(in, result);
    // The views are read after virtualize, since the operation changes the entities and their
    // numbers.
    const Views v = viewsOf(g);
    int touching = -1;
    // Takes the first edge that the topology reports as adjacent to a mesh control entity; the
    // second loop condition stops the search. The assertion after it keeps -1 out of the planner.
    for (int e = 0; e < v.adj->getNumEnt(1) && touching < 0; ++e)
        if (g.virtualTopoConstRef().isAdjToMeshControlEnt(1, e, *v.adj, *v.full)) touching = e;
    ASSERT_GE(touching, 0);
    CollapsePlanList plans;
    // The same edge in both lists would fail too, but the mesh-control test comes first.
    const Failure f = failureOf([&] {
        VirtCollapseFacTopo::planCollapse({touching}, {touching}, g, g.virtualTopoConstRef(), *v.adj, *v.full, plans);
    });
    // The key tells the two possible failures apart: here it is the mesh control one and not the
    // one for an edge both kept and removed. The edge number is reported from one, hence touching
    // + 1.
    EXPECT_EQ(f, (Failure{"Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities",
                          kFile, "Edge=" + std::to_string(touching + 1), ""}));
    EXPECT_TRUE(plans.empty());
}

// Of two faces offered together, face 1 is planned and face 0 is put off for a later round. Force
// does not alter this, so both settings run through the same expectations.
TEST(FaceCollapsePlanning, ASliverWhoseCapAnotherKeepsIsPostponed) {
    PlanarFace s = detailtest::endInLongSide();
    Geom3Virtual& g = *s.geom;
    const Views v = viewsOf(g);
    const std::uint64_t before = checksumOf(g);
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        CollapsePlanList plans;
        // The 7 is a marker already in the list. Finding {7, 0} afterwards shows that the planner
        // appends to postponed and does not clear it.
        std::vector<int> postponed{7};
        double tol = 1e-3;
        VirtCollapseFacTopo::planCollapseTol({0, 1}, force, g, g.virtualTopoConstRef(), *v.adj, *v.full, tol, plans,
                                             postponed);
        ASSERT_EQ(plans.size(), 1u);
        EXPECT_EQ(plans[0]->face, 1);
        EXPECT_EQ(postponed, (std::vector<int>{7, 0}));
        // A tolerance that is not negative comes back unchanged through the reference.
        EXPECT_EQ(tol, 1e-3);
        EXPECT_EQ(checksumOf(g), before);
    }
}

// The same face is planned twice: without force it is dropped silently, being neither planned nor
// postponed; with force it is an error naming the edge that would close.
TEST(FaceCollapsePlanning, AFaceThatWouldCloseAnEdge) {
    PlanarFace s = detailtest::sliverBesideLens();
    Geom3Virtual& g = *s.geom;
    const Views v = viewsOf(g);
    const std::uint64_t before = checksumOf(g);
    CollapsePlanList plans;
    std::vector<int> postponed;
    double tol = 1e-3;
    VirtCollapseFacTopo::planCollapseTol({0}, false, g, g.virtualTopoConstRef(), *v.adj, *v.full, tol, plans,
                                         postponed);
    // Both lists stay empty. A caller that must know about the dropped face cannot learn it from
    // postponed.
    EXPECT_TRUE(plans.empty());
    EXPECT_TRUE(postponed.empty());
    const Failure f = failureOf([&] {
        VirtCollapseFacTopo::planCollapseTol({0}, true, g, g.virtualTopoConstRef(), *v.adj, *v.full, tol, plans,
                                             postponed);
    });
    // "Edge=5" is edge 4 counted from zero.
    EXPECT_EQ(f, (Failure{"Failed_to_collapse_face", kFile, "Edge=5", "Edge becomes closed."}));
    // The throwing call must leave nothing half done: no plan, no postponed face and the same
    // checksum.
    EXPECT_TRUE(plans.empty());
    EXPECT_TRUE(postponed.empty());
    EXPECT_EQ(checksumOf(g), before);
}

// Faces for which no plan exists. A hexagon is skipped without force and refused with it; a face
// with three loops is refused even without force.
TEST(FaceCollapsePlanning, FacesThatCannotBePlanned) {
    std::vector<DVec2> hexagon;
    // A regular hexagon of side 1, with a corner every 60 degrees starting at (1, 0). Its equal
    // sides offer no pair of long chains with short caps between them.
    for (int k = 0; k < 6; ++k) hexagon.emplace_back(std::cos(k * kPi / 3), std::sin(k * kPi / 3));
    struct Case {
        const char* name;
        PlanarFace face;
        bool force;
        std::string key;
    };
    const std::string undecided =
        "Failed_to_determine_how_to_collapse_this_face_Use_the_Merge_Edges_or_Collapse_Edges_operation_instead";
    // An empty key means the planner returns without throwing and without a plan.
    const std::vector<Case> cases = {
        {"hexagon", detailtest::PlanarFaceBuilder().loop(detailtest::polygon(hexagon)).build(), false, ""},
        {"hexagon forced", detailtest::PlanarFaceBuilder().loop(detailtest::polygon(hexagon)).build(), true, undecided},
        {"three loops", detailtest::ringWithThirdLoop(), false, "Unsupported_face_topology"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geom3Virtual& g = *c.face.geom;
        const Views v = viewsOf(g);
        CollapsePlanList plans;
        std::vector<int> postponed;
        double tol = 1e-3;
        const Failure f = failureOf([&] {
            VirtCollapseFacTopo::planCollapseTol({0}, c.force, g, g.virtualTopoConstRef(), *v.adj, *v.full, tol, plans,
                                                 postponed);
        });
        EXPECT_EQ(f.key, c.key);
        // Only a thrown failure has a parameter to check; face 0 is reported as 1.
        if (!c.key.empty()) {
            EXPECT_EQ(f.param, "Face=1");
        }
        EXPECT_TRUE(plans.empty());
        EXPECT_TRUE(postponed.empty());
    }
}

// A negative tolerance asks the planner to choose one, and the chosen value is handed back through
// the reference.
TEST(FaceCollapsePlanning, ANegativeToleranceIsAThousandthOfTheExtent) {
    detailtest::SliverPlate plate = detailtest::sliverPlate(2, 4.0, 0.05);
    Geom3Virtual& g = *plate.sheet.geom;
    const Views v = viewsOf(g);
    CollapsePlanList plans;
    std::vector<int> postponed;
    double tol = -1;
    VirtCollapseFacTopo::planCollapseTol({0}, false, g, g.virtualTopoConstRef(), *v.adj, *v.full, tol, plans,
                                         postponed);
    // The plate is 4.0 long, so 4.0 / 1000 = 0.004. The sliver of height 0.05 is still planned
    // with it.
    EXPECT_DOUBLE_EQ(tol, 0.004);
    EXPECT_EQ(plans.size(), 1u);
}

// Four slivers in one call, on a plate that also has round holes. Each must get its own plan, and
// the holes must not make any of them fail or be postponed.
TEST(FaceCollapsePlanning, SliversBesideRoundHolesArePlannedWithForce) {
    detailtest::SliverPlate plate = detailtest::sliverPlate(4, 1.0, 0.02, true);
    Geom3Virtual& g = *plate.sheet.geom;
    const Views v = viewsOf(g);
    const std::uint64_t before = checksumOf(g);
    CollapsePlanList plans;
    std::vector<int> postponed;
    double tol = 1e-4;
    VirtCollapseFacTopo::planCollapseTol({0, 1, 2, 3}, true, g, g.virtualTopoConstRef(), *v.adj, *v.full, tol, plans,
                                         postponed);
    // Fatal, because the loop below indexes the four plans.
    ASSERT_EQ(plans.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Plans come back in the order in which the faces were asked for.
        EXPECT_EQ(plans[at(k)]->face, k);
        const auto plan = std::dynamic_pointer_cast<VirtCollapseFacTopoEdg>(plans[at(k)]);
        ASSERT_TRUE(plan);
        // One set for both chains: which long side becomes chain 1 is left open, but together they
        // must be just the bottom and top of this sliver. A cap edge in a chain would show up as
        // an extra member.
        std::set<int> chains;
        for (const auto* c : {&plan->chain1Edges, &plan->chain2Edges})
            for (const auto& item : *c) chains.insert(item.first);
        EXPECT_EQ(chains, (std::set<int>{plate.bottom[at(k)], plate.top[at(k)]}));
    }
    EXPECT_TRUE(postponed.empty());
    EXPECT_EQ(checksumOf(g), before);
}

// The faces findFacesClosingEdges must drop, worked out with Boost.Graph's components of the
// cap edges' vertex pairs and a scan of every other edge; a failure answers the edge closed.
struct ClosingOracle {
    // Union of the faces listed for the offending cap edges. closedEdge is the lowest-numbered
    // edge that would close, because the scan below runs upwards and keeps the first hit; -1 means
    // none.
    std::set<int> faces;
    int closedEdge = -1;
};

// Collapsing faces shrinks their cap edges to points, which merges the vertices the caps connect.
// Another edge closes when both its ends fall into one merged group. With caps u-v and v-w, an
// edge u-w would close, while an edge u-x stays open.
ClosingOracle closingOracle(const std::map<int, std::vector<int>>& capFaces, const DomAdj& adj) {
    const auto& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    // One node for each vertex. A vertex on no cap edge forms a component of its own.
    Graph graph(at(adj.getNumEnt(0)));
    // Ordinary edges list two vertices, an edge closed at one vertex lists one and is given it
    // twice, and a full circle without vertex gives -1 twice.
    auto ends = [&](int e) {
        const auto& items = edgVtx[at(e)];
        if (items.size() == 2) return std::make_pair(items[0].first, items[1].first);
        if (items.size() == 1) return std::make_pair(items[0].first, items[0].first);
        return std::make_pair(-1, -1);
    };
    for (const auto& entry : capFaces) {
        const auto [a, b] = ends(entry.first);
        // Needs real vertices: with -1 the cast would index far outside the graph, so callers keep
        // edges without vertex out of capFaces.
        boost::add_edge(at(a), at(b), graph);
    }
    std::vector<int> comp(at(adj.getNumEnt(0)));
    boost::connected_components(graph, comp.data());
    ClosingOracle out;
    std::set<int> remembered;
    for (int e = 0; e < adj.getNumEnt(1); ++e) {
        // A cap edge is itself shrunk away, so it cannot be the edge that closes.
        if (capFaces.count(e)) continue;
        const auto [a, b] = ends(e);
        // Skips edges without vertex, edges closed already and edges whose ends stay apart. The
        // test a < 0 must come first, as it guards the lookups in comp.
        if (a < 0 || a == b || comp[at(a)] != comp[at(b)]) continue;
        if (out.closedEdge < 0) out.closedEdge = e;
        // One end is enough: a and b are in the same component, so the group of caps that reaches
        // a is the one that reaches b.
        remembered.insert(a);
    }
    // A cap edge's faces go when its group of cap edges (joined through shared vertices)
    // touches a remembered vertex.
    for (const auto& [edge, faces] : capFaces) {
        // Grows the group from one cap edge without using the Boost components, and starts anew
        // for each cap edge.
        std::set<int> group{edge}, verts;
        // Repeats until a pass adds nothing. Vertices of an edge added in one pass enter verts in
        // the next, so a row of caps far from the start edge is reached step by step.
        for (bool grew = true; grew;) {
            grew = false;
            for (int e : group) {
                const auto [a, b] = ends(e);
                verts.insert(a);
                verts.insert(b);
            }
            for (const auto& other : capFaces) {
                const auto [a, b] = ends(other.first);
                // Inserting here is allowed because the loop runs over capFaces; group is not
                // being iterated at this point.
                if (!group.count(other.first) && (verts.count(a) || verts.count(b))) {
                    group.insert(other.first);
                    grew = true;
                }
            }
        }
        if (std::any_of(verts.begin(), verts.end(), [&](int x) { return remembered.count(x) != 0; }))
            out.faces.insert(faces.begin(), faces.end());
    }
    return out;
}

// Compares findFacesClosingEdges with the oracle over random sets of cap edges, both in the mode
// that drops faces and in the mode that throws.
TEST(FaceCollapsePlanning, FacesClosingEdgesMatchBoostComponents) {
    detailtest::SliverPlate plate = detailtest::sliverPlate(3, 1.0, 0.1, true);
    Geom3Virtual& g = *plate.sheet.geom;
    const Views v = viewsOf(g);
    const DomAdj& adj = *v.adj;
    // A fixed seed, so that a failing round can be run again.
    std::mt19937 rng(83);
    int dropped = 0, closing = 0;
    for (int round = 0; round < 300; ++round) {
        // An edge drawn more than once collects several faces, possibly equal ones. The face
        // numbers are mere labels here: neither function is given a link between them and the
        // edges.
        std::map<int, std::vector<int>> capFaces;
        std::uniform_int_distribution<int> count(1, 5), face(0, 6);
        std::uniform_int_distribution<int> edge(0, adj.getNumEnt(1) - 1);
        for (int k = count(rng); k-- > 0;) {
            const int e = edge(rng);
            // Skipped because such an edge is refused by assertion, which is tested separately
            // below. A round may therefore end up with no cap edge at all, which must drop
            // nothing.
            if (e == plate.vertexlessHole) continue;
            capFaces[e].push_back(face(rng));
        }
        const ClosingOracle expected = closingOracle(capFaces, adj);
        // The 99 checks that the function adds to the set it is given; want holds it too.
        std::set<int> faces{99};
        findFacesClosingEdges(capFaces, adj, false, faces);
        std::set<int> want = expected.faces;
        want.insert(99);
        EXPECT_EQ(faces, want) << "round " << round;
        // The same input with the flag set: the first closing edge must now be thrown, counted
        // from one, and with no closing edge the call must return normally.
        const Failure f = failureOf([&] {
            std::set<int> out;
            findFacesClosingEdges(capFaces, adj, true, out);
        });
        if (expected.closedEdge < 0)
            EXPECT_EQ(f, Failure{}) << "round " << round;
        else
            EXPECT_EQ(f, (Failure{"Failed_to_collapse_face", kFile, "Edge=" + std::to_string(expected.closedEdge + 1),
                                  "Edge becomes closed."}))
                << "round " << round;
        // Counts the rounds in which something happened. Without the two lower limits after the
        // loop, the test could pass on inputs that never close an edge.
        dropped += !expected.faces.empty();
        closing += expected.closedEdge >= 0;
    }
    // Both outcomes occur.
    EXPECT_GT(dropped, 10);
    EXPECT_GT(closing, 10);

    // The round holes are closed already: shrinking their neighbours closes nothing, and a cap
    // edge without vertex is refused.
    EXPECT_TRUE(closingOracle({{plate.oneVertexHole, {5}}}, adj).faces.empty());
    std::set<int> out;
    // An ordinary cap and a hole closed at one vertex together. The flag is set, so a wrongly
    // detected closing would throw and not merely fill the set.
    findFacesClosingEdges({{plate.left[0], {0}}, {plate.oneVertexHole, {5}}}, adj, true, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(failureOf([&] { findFacesClosingEdges({{plate.vertexlessHole, {5}}}, adj, false, out); }).key, kAssert);
}

// The relative positions of the vertices of a chain along it, by the current edge polygons.
std::vector<double> relativePositions(const Geom3& g, const EdgeChain& chain) {
    // Running sums from 0, divided by the total: pieces of length 0.4 and 0.6 give 0, 0.4 and 1.
    // The result has one entry more than the chain.
    std::vector<double> out{0};
    for (const auto& item : chain) out.push_back(out.back() + lengthOf(g, item.first));
    // The last entry is the divisor and is itself divided last, so all earlier entries see the
    // full length.
    for (double& p : out) p /= out.back();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------------------------

TEST(CollapseComponent, TwoPlansSharingAChainGiveThreeChainsRunningOneWay) {
    // Two plans meet at the middle chain and name it in opposite directions. The component must
    // recognise it as one chain and run all of its chains the same way.
    detailtest::ChainFan fan = detailtest::chainFan(0.4);
    const Geom3Virtual& g = *fan.sheet.geom;
    const Part3Table& t = fan.sheet.real->table();
    // P is vertex 0, Q is vertex 1 and M is vertex 2. The middle chain passes M over edges 2 and
    // 1; the bottom and the top are one edge each.
    const Chain bottom = chainOf(t, {0}, 0), middle = chainOf(t, {2, 1}, 0), top = chainOf(t, {3}, 0);
    // The first plan names the middle chain from Q: the component turns it to start at P.
    const CollapsePlanList plans = {planOf(0, bottom, 0.1, reversed(middle), 0.2), planOf(1, middle, 0.2, top, 0.3)};
    const auto cc = std::make_shared<VirtCollapseFacTopoCC>(g, plans, std::vector<int>{0, 1});
    EXPECT_EQ(cc->faces, (std::vector<int>{0, 1}));
    EXPECT_FALSE(cc->closed);
    // Two plans bring four chains, and the shared one is stored once. The order follows the
    // neighbours: bottom, middle, top.
    ASSERT_EQ(cc->edgeChains.size(), 3u);
    EXPECT_EQ(cc->edgeChains[0], bottom.edges);
    EXPECT_EQ(cc->edgeChains[1], middle.edges);
    EXPECT_EQ(cc->edgeChains[2], top.edges);
    EXPECT_EQ(cc->vertexChains[1], middle.vertices);
    // One weight for each chain, in chain order; the middle chain has 0.2 in both plans.
    EXPECT_EQ(cc->chainWeights, (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(cc->getChainEnds(), std::make_pair(0, 1));

    const double pm = (fan.m - DVec2(0, 0)).norm(), mq = (DVec2(1, 0) - fan.m).norm();
    // A quarter of a circle of radius sqrt(0.5), about 1.1107, which makes the top the longest of
    // the three chains.
    const double arc = std::sqrt(0.5) * kPi / 2;
    ASSERT_EQ(cc->chainLengths.size(), 3u);
    EXPECT_NEAR(cc->chainLengths[0], 1.0, 1e-12);
    EXPECT_NEAR(cc->chainLengths[1], pm + mq, 1e-12);
    EXPECT_NEAR(cc->chainLengths[2], arc, 1e-9);
    ASSERT_EQ(cc->chainParams[1].size(), 3u);
    EXPECT_NEAR(cc->chainParams[1][1], 0.4, 1e-12);
    // Bottom against top at the three sample fractions of their lengths.
    double n = 0;
    for (double f : {0.2717, 0.4863, 0.7352}) {
        // The arc point at fraction f from P: 135 degrees at f = 0, which is (0, 0), down to 45
        // degrees at f = 1, which is (1, 0).
        const double angle = 3 * kPi / 4 - f * kPi / 2;
        const DVec2 onArc(0.5 + std::sqrt(0.5) * std::cos(angle), -0.5 + std::sqrt(0.5) * std::sin(angle));
        // Keeps the largest of the three distances. It occurs near the middle, where the arc is
        // about 0.207 above the bottom.
        n = std::max(n, (onArc - DVec2(f, 0)).norm());
    }
    // The relative tolerance is the smaller of 0.32 times the shortest inner edge and the sampled
    // distance, divided by the longest chain and capped at 0.25. The edge term keeps neighbouring
    // vertices of a chain apart, and the distance term shrinks the tolerance for chains lying
    // close together.
    const double expected = std::min(0.25, std::min(0.32 * std::min(pm, mq), n) / arc);
    EXPECT_NEAR(cc->relTol, expected, 1e-9);
    EXPECT_NEAR(cc->absTol, expected * arc, 1e-9);
}

TEST(CollapseComponent, RelativeToleranceTable) {
    struct Case {
        const char* name;
        std::function<PlanarFace()> make;
        std::vector<int> edges1, edges2;
        int start1, start2;
        double relTol;
    };
    // Far chains: the bottom of [0, 1]^2 in two halves against its top (turned to start at the
    // bottom's start): 0.32 x 0.5 / 1; a square with two single edges: 0.32 capped at 0.25.
    const auto halves = [] { return detailtest::chainStack({0, 1}, {{0.5}, {}}).sheet; };
    const auto square = [] { return detailtest::chainStack({0, 1}, {{}, {}}).sheet; };
    // A start of -1 means that the chains are found from coordinates below, as for the two stacks;
    // the fan gives its edges directly.
    const std::vector<Case> cases = {
        {"coincident", [] { return detailtest::crackedFan(0.4); }, {3, 4}, {2, 1}, 0, 0, 0.0},
        {"far", halves, {}, {}, -1, -1, 0.16},
        {"capped", square, {}, {}, -1, -1, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanarFace s = c.make();
        const Part3Table& t = s.real->table();
        Chain c1, c2;
        if (c.start1 >= 0) {
            c1 = chainOf(t, c.edges1, c.start1);
            c2 = chainOf(t, c.edges2, c.start2);
        } else {
            // Bottom and top of the stack along +x.
            std::vector<int> bottom, top;
            for (std::size_t e = 0; e < t.edges.size(); ++e) {
                // Exact comparison works because the stack is built at y = 0 and y = 1. An edge
                // counts only when both ends lie on the line, so the upright sides are left out.
                const DVec3 a = t.vertices[at(t.edges[e].start)].point, b = t.vertices[at(t.edges[e].end)].point;
                if (a.y == 0 && b.y == 0) bottom.push_back(static_cast<int>(e));
                if (a.y == 1 && b.y == 1) top.push_back(static_cast<int>(e));
            }
            // chainOf needs the vertex where the walk begins, and an edge may be stored in either
            // direction. The end at vertex 0 is taken.
            const int start = t.edges[at(bottom[0])].start == 0 ? 0 : t.edges[at(bottom[0])].end;
            c1 = chainOf(t, bottom, start);
            // Starts the top at x = 0 as well, so that both chains run toward +x. With opposite
            // directions the samples at equal fractions would be measured across the square.
            const int topStart = t.vertices[at(t.edges[at(top[0])].start)].point.x == 0 ? t.edges[at(top[0])].start
                                                                                         : t.edges[at(top[0])].end;
            c2 = chainOf(t, top, topStart);
        }
        const auto cc = std::make_shared<VirtCollapseFacTopoCC>(*s.geom, CollapsePlanList{planOf(0, c1, 0.1, c2, 0.2)},
                                                                std::vector<int>{0});
        EXPECT_NEAR(cc->relTol, c.relTol, 1e-12);
        // absTol is the same tolerance as a length, scaled by the longest chain of the component.
        EXPECT_NEAR(cc->absTol, c.relTol * *std::max_element(cc->chainLengths.begin(), cc->chainLengths.end()), 1e-12);
    }
}

// A chain with the inner vertex M faces a chain of one edge. propagate must ask for one split of
// that edge, and a second call must recognise the split as present.
TEST(CollapseComponent, AVertexFacingOneEdgeSplitsItOnce) {
    // M at 0.4 along its chain; the single edge P Q runs along chain 2 (param 0.4) or, with the
    // chains taken from Q in the fan whose M lies at 0.6 from P, against it (param 0.6).
    struct Case {
        double mid;
        bool fromQ;
        double param;
    };
    for (const Case& c : {Case{0.4, false, 0.4}, Case{0.6, true, 0.6}}) {
        SCOPED_TRACE(c.param);
        detailtest::ChainFan fan = detailtest::chainFan(c.mid);
        const Part3Table& t = fan.sheet.real->table();
        Chain middle = chainOf(t, {2, 1}, 0), bottom = chainOf(t, {0}, 0);
        // Turns both chains, so that the single edge is walked against its own direction.
        if (c.fromQ) {
            middle = reversed(middle);
            bottom = reversed(bottom);
        }
        const auto cc = std::make_shared<VirtCollapseFacTopoCC>(
            *fan.sheet.geom, CollapsePlanList{planOf(0, middle, 0.1, bottom, 0.2)}, std::vector<int>{0});
        PartitionPointMap points;
        EXPECT_TRUE(cc->propagate(*fan.sheet.geom, points));
        ASSERT_EQ(points.size(), 1u);
        ASSERT_EQ(points.count(0), 1u);
        ASSERT_EQ(points[0].size(), 1u);
        // The parameter follows the edge and not the chain. From Q, M lies at 1 - 0.6 = 0.4 of the
        // chain, but the edge starts at P, so its parameter is 0.6.
        EXPECT_NEAR(points[0][0].param, c.param, 1e-12);
        // The record remembers the vertex that asked for the split, here M.
        EXPECT_EQ(points[0][0].vertices, (std::vector<int>{2}));
        const PartitionPointMap once = points;
        // The existing point now matches M. Adding it again would keep the sweeps in fixPoint from
        // ending.
        EXPECT_FALSE(cc->propagate(*fan.sheet.geom, points));
        EXPECT_EQ(points.size(), once.size());
        EXPECT_EQ(points[0].size(), 1u);
    }
}

// Both chains lie on top of each other, so the sampled distance and with it the tolerance is zero.
// Their inner vertices must still be found equal, without a split.
TEST(CollapseComponent, CoincidentChainsMatchOnlyAtTheSamePosition) {
    PlanarFace s = detailtest::crackedFan(0.4);
    const Part3Table& t = s.real->table();
    const auto cc = std::make_shared<VirtCollapseFacTopoCC>(
        *s.geom, CollapsePlanList{planOf(0, chainOf(t, {3, 4}, 0), 0.1, chainOf(t, {2, 1}, 0), 0.2)},
        std::vector<int>{0});
    ASSERT_EQ(cc->relTol, 0.0);
    // Exact equality is a precondition here: with a tolerance of 0, a difference in the last bit
    // would count as an unmatched vertex.
    ASSERT_EQ(cc->chainParams[0][1], cc->chainParams[1][1]);
    PartitionPointMap points;
    EXPECT_FALSE(cc->propagate(*s.geom, points));
    EXPECT_TRUE(points.empty());
}

TEST(CollapseComponent, BrokenPlansFail) {
    detailtest::ChainFan fan = detailtest::chainFan(0.4);
    const Part3Table& t = fan.sheet.real->table();
    const Chain bottom = chainOf(t, {0}, 0), middle = chainOf(t, {2, 1}, 0);
    struct Case {
        const char* name;
        CollapsePlanList plans;
        std::vector<int> indices;
        Failure failure;
    };
    const Chain empty;
    // Shares edge 1 with the middle chain but is another chain. An edge can belong to one chain of
    // a component, so a component over both plans is contradictory.
    const Chain bottomAndMiddleEdge{{{0, Forward}, {1, Reverse}}, {0, 1, 2}};
    // Faces are reported from one: face 4 gives "Face=5". In the third case the indices put plan 1
    // before plan 0, and the failure names face 0, the face of the plan that comes second.
    const std::vector<Case> cases = {
        {"empty chain 1", {planOf(4, empty, 0.1, bottom, 0.2)}, {0}, {"Internal_geometry_error", kFile, "Face=5", ""}},
        {"empty chain 2", {planOf(4, bottom, 0.1, empty, 0.2)}, {0}, {"Internal_geometry_error", kFile, "Face=5", ""}},
        {"edge used twice", {planOf(0, middle, 0.1, bottom, 0.2), planOf(1, bottomAndMiddleEdge, 0.1, bottom, 0.2)},
         {1, 0},
         {"Internal_geometry_error", kFile, "Face=1", ""}},
        {"no plans", {}, {}, {kAssert, kFile, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Failure f = failureOf([&] { VirtCollapseFacTopoCC(*fan.sheet.geom, c.plans, c.indices); });
        // For the assertion only key, file and parameter are compared; its detail text is not part
        // of what the test fixes.
        if (c.failure.key == kAssert) f.detail.clear();
        EXPECT_EQ(f, c.failure);
    }
}

// A fan of k chains from P = (0, 0) to Q = (1, 0): chain j through random inner vertices on the
// arc of height 0.1 j above P Q, the faces between neighbours.
struct RandomFan {
    // The chains refer to edges and vertices of sheet by number, so they are valid only together
    // with it. Each runs from P to Q.
    PlanarFace sheet;
    std::vector<Chain> chains;
};

RandomFan randomFan(int k, std::mt19937& rng) {
    detailtest::PlanarSheetBuilder b;
    const int p = b.vertex({0, 0}), q = b.vertex({1, 0});
    std::vector<std::vector<int>> verts;
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_real_distribution<double> x(0.05, 0.95);
    for (int j = 0; j < k; ++j) {
        std::vector<double> xs;
        for (int n = count(rng); n-- > 0;) xs.push_back(x(rng));
        std::sort(xs.begin(), xs.end());
        // Drops a position closer than 0.02 to the last one kept. The first always remains, so
        // each chain has at least one inner vertex.
        xs.erase(std::unique(xs.begin(), xs.end(), [](double a, double c) { return c - a < 0.02; }), xs.end());
        std::vector<int> v{p};
        // Chain 0 is flat on y = 0. The sine brings every chain down to zero height at P and Q,
        // where they meet.
        for (double xi : xs) v.push_back(b.vertex({xi, 0.1 * j * std::sin(kPi * xi)}));
        v.push_back(q);
        verts.push_back(v);
    }
    for (int j = 0; j + 1 < k; ++j) {
        std::vector<detailtest::SheetSide> sides;
        const std::vector<int>& lo = verts[at(j)];
        const std::vector<int>& hi = verts[at(j + 1)];
        // Tags keep straight chains between P and Q apart.
        for (std::size_t i = 1; i < lo.size(); ++i) sides.push_back({lo[i], std::nullopt, false, j});
        // Goes back along the upper chain from the vertex before Q down to P, which closes the
        // loop begun along the lower chain.
        for (std::size_t i = hi.size() - 1; i-- > 0;) sides.push_back({hi[i], std::nullopt, false, j + 1});
        b.face(p, sides);
    }
    RandomFan out;
    out.sheet = b.build();
    const Part3Table& t = out.sheet.real->table();
    for (const std::vector<int>& v : verts) {
        // Finds the edges by their pair of vertices, in either direction. This is unambiguous
        // because each edge touches an inner vertex of its own chain; two bare edges from P to Q
        // could not be told apart.
        std::vector<int> edges;
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            for (std::size_t e = 0; e < t.edges.size(); ++e)
                if ((t.edges[e].start == v[i] && t.edges[e].end == v[i + 1]) ||
                    (t.edges[e].end == v[i] && t.edges[e].start == v[i + 1]))
                    edges.push_back(static_cast<int>(e));
        out.chains.push_back(chainOf(t, edges, p));
    }
    return out;
}

// True when each earlier record is still there, unchanged and in the same order. New records may
// stand between them: {0.2, 0.6} is kept in {0.2, 0.4, 0.6}. Values are compared exactly, since a
// kept record must not be recomputed.
bool keepsRecords(const PartitionPointMap& before, const PartitionPointMap& after) {
    for (const auto& [edge, records] : before) {
        const auto it = after.find(edge);
        if (it == after.end()) return false;
        // Position of the next old record to be found; all are found when it reaches the size of
        // the old list.
        std::size_t k = 0;
        for (const PartitionPointRecord& r : it->second)
            if (k < records.size() && r.param == records[k].param && r.vertices == records[k].vertices) ++k;
        if (k != records.size()) return false;
    }
    return true;
}

// Random fans are taken through the whole sequence: build the component, propagate until nothing
// changes, split the edges, then measure the new pieces independently of the code under test.
TEST(CollapseComponent, RandomChainsReachTheirFixPoint) {
    std::mt19937 rng(1983);
    int withPoints = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int> chainCount(2, 5);
        const RandomFan fan = randomFan(chainCount(rng), rng);
        const Geom3Virtual& g = *fan.sheet.geom;
        CollapsePlanList plans;
        std::vector<int> indices;
        // Plan j joins chains j and j + 1. A chain shared by two plans gets the same weight in
        // both, for instance 0.2 for chain 1.
        for (std::size_t j = 0; j + 1 < fan.chains.size(); ++j) {
            plans.push_back(planOf(static_cast<int>(j), fan.chains[j], 0.1 * static_cast<double>(j + 1),
                                   fan.chains[j + 1], 0.1 * static_cast<double>(j + 2)));
            indices.push_back(static_cast<int>(j));
        }
        const auto cc = std::make_shared<VirtCollapseFacTopoCC>(g, plans, indices);
        ASSERT_EQ(cc->edgeChains.size(), fan.chains.size());
        PartitionPointMap points;
        bool fixed = false;
        for (int sweep = 0; sweep < 50 && !fixed; ++sweep) {
            // A copy, because propagate changes the map in place and the earlier state is needed
            // for the comparison.
            const PartitionPointMap before = points;
            fixed = !cc->propagate(g, points);
            EXPECT_TRUE(keepsRecords(before, points));
            if (fixed) {
                // The sweep that reports no change must not have created an entry for an edge
                // either.
                EXPECT_EQ(points.size(), before.size());
            }
        }
        ASSERT_TRUE(fixed);
        EXPECT_FALSE(cc->propagate(g, points));
        withPoints += !points.empty();

        // Every chain now has as many vertices and split points as every other.
        std::set<std::size_t> counts;
        // Vertices of the chain plus the points on its edges. Equal counts are what lets the split
        // step pair the chains position by position.
        for (const EdgeChain& chain : cc->edgeChains) {
            std::size_t n = chain.size() + 1;
            for (const auto& item : chain)
                if (points.count(item.first)) n += points[item.first].size();
            counts.insert(n);
        }
        EXPECT_EQ(counts.size(), 1u);

        // Split and paired, vertex j of every chain sits where vertex j of the first chain
        // does, within twice the matching tolerance plus the split tolerance (brute force over
        // the chains' new pieces).
        Geom3Virtual& split = *fan.sheet.geom;
        GeomRealCopyWrapper wrapper(*split.geomRealPtr());
        EdgePartitionMap partitions;
        std::vector<std::pair<int, int>> vertexPairs, edgePairs;
        std::map<int, double> vertexWeights, edgeWeights;
        std::vector<int> newEdgeToOld;
        // The return value says whether an edge was split, which must agree with whether there
        // were points.
        EXPECT_EQ(partitionEdgesForCollapse(*cc, points, split, wrapper, partitions, vertexPairs, edgePairs,
                                            vertexWeights, edgeWeights, newEdgeToOld),
                  !points.empty());
        split.useFullMeshGeometry(false);
        std::vector<std::vector<double>> positions;
        double shortest = 1e300;
        for (std::size_t i = 0; i < cc->edgeChains.size(); ++i) {
            // Rebuilds the chain from the pieces, in chain direction, so that its vertices can be
            // measured.
            EdgeChain pieces;
            for (const auto& item : cc->edgeChains[i]) {
                const auto it = partitions.find(item.first);
                if (it == partitions.end()) {
                    // An edge without split keeps its number and direction.
                    pieces.push_back(item);
                } else if (item.second == Forward) {
                    pieces.insert(pieces.end(), it->second->edges.begin(), it->second->edges.end());
                } else {
                    // The pieces are listed along the edge. A chain that walks the edge backward
                    // meets the last piece first, and each piece turned.
                    for (auto r = it->second->edges.rbegin(); r != it->second->edges.rend(); ++r)
                        pieces.emplace_back(r->first, Reverse);
                }
            }
            positions.push_back(relativePositions(split, pieces));
            shortest = std::min(shortest, cc->chainLengths[i]);
        }
        // Each chain may be off the common position by 1.75 times relTol, hence the factor 2 for a
        // pair of chains. The split error is a length, and dividing it by the shortest chain gives
        // its largest relative size.
        const double bound = 2 * 1.75 * cc->relTol + cc->absTol / (2 * shortest) + 1e-9;
        for (std::size_t i = 1; i < positions.size(); ++i) {
            // Fatal, because the loop below reads both lists at the same index.
            ASSERT_EQ(positions[i].size(), positions[0].size());
            for (std::size_t j = 1; j + 1 < positions[i].size(); ++j)
                EXPECT_LE(std::abs(positions[i][j] - positions[0][j]), bound) << "chain " << i << " vertex " << j;
        }
        // Each further chain is paired with the first at its inner vertices; P and Q are shared
        // and need no pair. Three chains with six vertices each give 2 x 4 = 8 pairs.
        EXPECT_EQ(vertexPairs.size(), (positions.size() - 1) * (positions[0].size() - 2));
    }
    EXPECT_GT(withPoints, 10);
}

// ---------------------------------------------------------------------------------------------
// Edge splits
// ---------------------------------------------------------------------------------------------

TEST(CollapsePartition, SplitsAtThePointsAndPairsTheChains) {
    // One fan with every result written out: new numbers, positions, pairs and weights. Afterwards
    // a second component over the same chains must reuse the splits.
    detailtest::ChainFan fan = detailtest::chainFan(0.4);
    Geom3Virtual& g = *fan.sheet.geom;
    const Part3Table& t = fan.sheet.real->table();
    const Chain bottom = chainOf(t, {0}, 0), middle = chainOf(t, {2, 1}, 0), top = chainOf(t, {3}, 0);
    const CollapsePlanList plans = {planOf(0, bottom, 0.1, middle, 0.2), planOf(1, middle, 0.2, top, 0.3),
                                    planOf(0, reversed(bottom), 0.05, reversed(middle), 0.4)};
    // Uses plans 0 and 1; the third plan, with the chains turned and other weights, is left for
    // the second component.
    const auto cc = std::make_shared<VirtCollapseFacTopoCC>(g, plans, std::vector<int>{0, 1});
    // A second component over the same chains from Q, made before the splits.
    const auto again = std::make_shared<VirtCollapseFacTopoCC>(g, plans, std::vector<int>{2});
    PartitionPointMap points;
    // The first sweep carries M to the bottom and to the top, and the second finds nothing more.
    ASSERT_EQ(fixPoint(g, {cc}, points), 2);
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(points[0].size(), 1u);
    ASSERT_EQ(points[3].size(), 1u);
    // The arc runs from Q to P: M's position 0.4 from P is 0.6 along it.
    EXPECT_NEAR(points[3][0].param, 0.6, 1e-12);

    // Read before the split, since edges 0 and 3 keep their numbers but become shorter.
    const double bottomLength = lengthOf(g, 0), topLength = lengthOf(g, 3);
    std::vector<int> counts;
    g.getNEntPhysics(counts);
    // New vertices are numbered from nv and new edges from ne, which is what the expectations
    // below build on.
    const int nv = counts[0], ne = counts[1];
    GeomRealCopyWrapper wrapper(*g.geomRealPtr());
    EdgePartitionMap partitions;
    std::vector<std::pair<int, int>> vertexPairs, edgePairs;
    std::map<int, double> vertexWeights, edgeWeights;
    std::vector<int> newEdgeToOld;
    EXPECT_TRUE(partitionEdgesForCollapse(*cc, points, g, wrapper, partitions, vertexPairs, edgePairs, vertexWeights,
                                          edgeWeights, newEdgeToOld));
    g.useFullMeshGeometry(false);
    EXPECT_EQ(g.getNumVtx(), nv + 2);
    EXPECT_EQ(g.getNumEdg(), ne + 2);
    // Entry k names the old edge from which new edge ne + k was cut.
    EXPECT_EQ(newEdgeToOld, (std::vector<int>{0, 3}));
    ASSERT_EQ(partitions.size(), 2u);
    // The first piece keeps the old number and the rest gets the new one. Pieces are listed along
    // the edge, whichever way a chain walks it.
    EXPECT_EQ(partitions[0]->edges, (EdgeChain{{0, Forward}, {ne, Forward}}));
    EXPECT_EQ(partitions[0]->vertices, (std::vector<int>{nv}));
    EXPECT_EQ(partitions[3]->edges, (EdgeChain{{3, Forward}, {ne + 1, Forward}}));
    EXPECT_EQ(partitions[3]->vertices, (std::vector<int>{nv + 1}));
    // Each new vertex at param x length along the edge before the split.
    const double tol = std::max(cc->absTol, 1e-9);
    EXPECT_LT((vertexOf(g, nv) - DVec3(0.4 * bottomLength, 0, 0)).norm(), tol);
    // Edge 3 starts at Q, at 45 degrees, so 0.6 of its 90 degrees leads to 45 + 54 = 99 degrees.
    const double angle = kPi / 4 + 0.6 * kPi / 2;
    const DVec3 onArc(0.5 + std::sqrt(0.5) * std::cos(angle), -0.5 + std::sqrt(0.5) * std::sin(angle), 0);
    EXPECT_NEAR(0.6 * topLength, 0.6 * std::sqrt(0.5) * kPi / 2, 1e-9);
    EXPECT_LT((vertexOf(g, nv + 1) - onArc).norm(), tol);

    // The first chain is the partner in every pair: its new vertex nv goes with M and with the new
    // vertex on the top.
    EXPECT_EQ(vertexPairs, (std::vector<std::pair<int, int>>{{nv, 2}, {nv, nv + 1}}));
    // Along P Q: bottom (0, ne), middle (2, 1), top against edge 3: (ne + 1, 3).
    EXPECT_EQ(edgePairs, (std::vector<std::pair<int, int>>{{0, 2}, {ne, 1}, {0, ne + 1}, {ne, 3}}));
    EXPECT_EQ(vertexWeights, (std::map<int, double>{{2, 0.2}, {nv, 0.1}, {nv + 1, 0.3}}));
    // Both pieces of a split edge carry the weight of their chain.
    EXPECT_EQ(edgeWeights, (std::map<int, double>{{0, 0.1}, {1, 0.2}, {2, 0.2}, {3, 0.3}, {ne, 0.1}, {ne + 1, 0.3}}));

    // Brute force: the paired vertices sit at the same relative positions of their new chains.
    const std::vector<EdgeChain> newChains = {{{0, Forward}, {ne, Forward}}, middle.edges, {{ne + 1, Reverse}, {3, Reverse}}};
    const std::vector<std::vector<int>> newVertices = {{0, nv, 1}, {0, 2, 1}, {0, nv + 1, 1}};
    std::vector<std::vector<double>> positions;
    // Measured on the geometry after the split, so this checks where the vertices really landed
    // and not the requested parameters.
    for (const EdgeChain& c : newChains) positions.push_back(relativePositions(g, c));
    for (std::size_t i = 1; i < newChains.size(); ++i)
        EXPECT_NEAR(positions[i][1], positions[0][1], 2 * 1.75 * cc->relTol + cc->absTol / 2);

    // The second component reuses the pieces of edge 0, turned, and splits nothing.
    vertexPairs.clear();
    // The pair lists are cleared to show the second component alone. The weights and partitions
    // stay, because they are shared from one component to the next.
    edgePairs.clear();
    EXPECT_FALSE(partitionEdgesForCollapse(*again, points, g, wrapper, partitions, vertexPairs, edgePairs, vertexWeights,
                                           edgeWeights, newEdgeToOld));
    EXPECT_EQ(newEdgeToOld.size(), 2u);
    EXPECT_EQ(vertexPairs, (std::vector<std::pair<int, int>>{{nv, 2}}));
    // The same edges as before but met from Q, so the piece ne comes first and is paired with edge
    // 1.
    EXPECT_EQ(edgePairs, (std::vector<std::pair<int, int>>{{ne, 1}, {0, 2}}));
    // The second component gives this chain the weight 0.05, so edge 0, its piece ne and the
    // vertex nv drop from 0.1.
    EXPECT_EQ(edgeWeights[0], 0.05);
    EXPECT_EQ(edgeWeights[ne], 0.05);
    EXPECT_EQ(vertexWeights[nv], 0.05);
}

// Chains that match already are paired without a split: the step must still fill the pairs, but
// leave the geometry alone.
TEST(CollapsePartition, ChainsWithoutPointsPairPositionByPosition) {
    PlanarFace s = detailtest::crackedFan(0.4);
    Geom3Virtual& g = *s.geom;
    const Part3Table& t = s.real->table();
    const auto cc = std::make_shared<VirtCollapseFacTopoCC>(
        g, CollapsePlanList{planOf(0, chainOf(t, {3, 4}, 0), 0.1, chainOf(t, {2, 1}, 0), 0.2)}, std::vector<int>{0});
    PartitionPointMap points;
    ASSERT_FALSE(cc->propagate(g, points));
    GeomRealCopyWrapper wrapper(*g.geomRealPtr());
    EdgePartitionMap partitions;
    std::vector<std::pair<int, int>> vertexPairs, edgePairs;
    std::map<int, double> vertexWeights, edgeWeights;
    std::vector<int> newEdgeToOld;
    EXPECT_FALSE(partitionEdgesForCollapse(*cc, points, g, wrapper, partitions, vertexPairs, edgePairs, vertexWeights,
                                           edgeWeights, newEdgeToOld));
    // The wrapper copies the real geometry on demand, and without a split no copy may be made.
    EXPECT_FALSE(wrapper.hasCopy());
    EXPECT_EQ(vertexPairs, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(edgePairs, (std::vector<std::pair<int, int>>{{3, 2}, {4, 1}}));
    EXPECT_TRUE(newEdgeToOld.empty());
}

TEST(CollapsePartition, ClosedChainsPairTheirStartVertices) {
    PlanarFace s = detailtest::ring();
    Geom3Virtual& g = *s.geom;
    const Part3Table& t = s.real->table();
    // Outer loop edges 0..3 from its vertex at angle 0, the hole's 4..7 from its own.
    const Chain outer = chainOf(t, {0, 1, 2, 3}, t.edges[0].start), inner = chainOf(t, {4, 5, 6, 7}, t.edges[4].start);
    // Two separate loops have separate start vertices. In an open component the chains share their
    // ends, which therefore need no pair.
    ASSERT_NE(outer.vertices[0], inner.vertices[0]);
    const auto cc = std::make_shared<VirtCollapseFacTopoCC>(g, CollapsePlanList{planOf(0, inner, 0.1, outer, 0.2)},
                                                            std::vector<int>{0});
    EXPECT_TRUE(cc->closed);
    PartitionPointMap points;
    // Both circles have their vertices at the same quarters, so no edge needs a point.
    EXPECT_FALSE(cc->propagate(g, points));
    GeomRealCopyWrapper wrapper(*g.geomRealPtr());
    EdgePartitionMap partitions;
    std::vector<std::pair<int, int>> vertexPairs, edgePairs;
    std::map<int, double> vertexWeights, edgeWeights;
    std::vector<int> newEdgeToOld;
    EXPECT_FALSE(partitionEdgesForCollapse(*cc, points, g, wrapper, partitions, vertexPairs, edgePairs, vertexWeights,
                                           edgeWeights, newEdgeToOld));
    std::vector<std::pair<int, int>> expected;
    for (int j = 1; j < 4; ++j) expected.emplace_back(inner.vertices[at(j)], outer.vertices[at(j)]);
    // The pair of start vertices comes after the pairs of inner vertices. Without it the two loops
    // would stay apart at that position.
    expected.emplace_back(inner.vertices[0], outer.vertices[0]);
    EXPECT_EQ(vertexPairs, expected);
    EXPECT_EQ(edgePairs.size(), 4u);
    // A closed chain lowers the weight of its start vertex too.
    EXPECT_EQ(vertexWeights.size(), 8u);
}

TEST(CollapsePartition, ASplitNumberedOtherwiseThanPredictedFails) {
    // A hole of one closed edge without vertex facing a loop of four arcs: cut at the loop's
    // three inner vertices, the ring gives three vertices but only two new edges.
    PlanarFace s = detailtest::PlanarFaceBuilder().loop(detailtest::arcs({0, 0}, 2, 4)).circle({0, 0}, 1, false).build();
    Geom3Virtual& g = *s.geom;
    const Part3Table& t = s.real->table();
    const Chain outer = chainOf(t, {0, 1, 2, 3}, t.edges[0].start);
    // The edge has no vertex, so both ends of the chain are given as -1.
    const Chain hole{{{4, Forward}}, {-1, -1}};
    const auto cc = std::make_shared<VirtCollapseFacTopoCC>(g, CollapsePlanList{planOf(0, outer, 0.1, hole, 0.2)},
                                                            std::vector<int>{0});
    PartitionPointMap points;
    ASSERT_TRUE(cc->propagate(g, points));
    ASSERT_EQ(points.size(), 1u);
    // One point for each inner vertex of the outer loop, all on edge 4.
    ASSERT_EQ(points[4].size(), 3u);
    GeomRealCopyWrapper wrapper(*g.geomRealPtr());
    EdgePartitionMap partitions;
    std::vector<std::pair<int, int>> vertexPairs, edgePairs;
    std::map<int, double> vertexWeights, edgeWeights;
    std::vector<int> newEdgeToOld;
    // Cutting an open edge at three points gives four pieces, three of them new. Cutting a closed
    // one gives three pieces, two of them new, so numbers predicted for the open case do not fit.
    const Failure f = failureOf([&] {
        partitionEdgesForCollapse(*cc, points, g, wrapper, partitions, vertexPairs, edgePairs, vertexWeights,
                                  edgeWeights, newEdgeToOld);
    });
    EXPECT_EQ(f.key, "Internal_geometry_error");
    EXPECT_EQ(f.file, kFile);
    EXPECT_EQ(f.param, "Edge=5");
    // The mismatch must be noticed before the edge is recorded, so both outputs are still empty.
    EXPECT_TRUE(partitions.empty());
    EXPECT_TRUE(newEdgeToOld.empty());
}

TEST(CollapsePartition, MatchChainParametersClusters) {
    std::mt19937 rng(7);
    // Vertices of one cluster are at most 0.005 apart and clusters at least 0.095, so the
    // tolerance of 0.01 joins within a cluster but not across two.
    std::uniform_real_distribution<double> offset(-0.0025, 0.0025);
    std::bernoulli_distribution use(0.6);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Six chains 0.002 apart (first to last 0.01: q = 0.01), inner vertices in clusters of
        // width 0.005 about 0.1 m.
        std::vector<double> ys;
        std::vector<std::vector<double>> xs(6);
        std::vector<std::vector<int>> clusterOf(6);
        for (int j = 0; j < 6; ++j) {
            ys.push_back(0.002 * j);
            // Nine cluster centres from 0.1 to 0.9. The first two chains get a vertex in all of
            // them, so that every cluster occurs; later chains take each one at random.
            for (int m = 1; m <= 9; ++m)
                if (use(rng) || j < 2) {
                    xs[at(j)].push_back(0.1 * m + offset(rng));
                    clusterOf[at(j)].push_back(m);
                }
        }
        const detailtest::ChainStack stack = detailtest::chainStack(ys, xs);
        std::vector<double> merged;
        std::vector<std::vector<double>> params;
        std::vector<std::vector<int>> indices;
        const double tol = matchChainParameters(*stack.sheet.real, stack.chains, merged, params, indices);
        // The distance between the first and last chain, 5 x 0.002 = 0.01, over a chain length of
        // 1.
        EXPECT_NEAR(tol, 0.01, 1e-12);
        // The two ends and nine clusters, however many vertices fell into each.
        ASSERT_EQ(merged.size(), 11u);
        EXPECT_EQ(merged.front(), 0.0);
        EXPECT_EQ(merged.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(merged.begin(), merged.end()));
        std::map<int, int> indexOfCluster;
        for (int j = 0; j < 6; ++j) {
            const std::vector<int>& idx = indices[at(j)];
            ASSERT_EQ(idx.size(), xs[at(j)].size() + 2);
            EXPECT_EQ(idx.front(), 0);
            EXPECT_EQ(idx.back(), 10);
            for (std::size_t k = 0; k < xs[at(j)].size(); ++k) {
                // params keeps each chain's own positions; the common ones are in merged, reached
                // through indices.
                EXPECT_NEAR(params[at(j)][k + 1], xs[at(j)][k], 1e-12);
                // The first vertex seen of a cluster fixes its index, and each later one, in
                // whatever chain, must have the same.
                const auto [it, fresh] = indexOfCluster.emplace(clusterOf[at(j)][k], idx[k + 1]);
                EXPECT_EQ(it->second, idx[k + 1]) << "cluster " << clusterOf[at(j)][k];
            }
        }
        std::set<int> distinct;
        for (const auto& [m, i] : indexOfCluster) distinct.insert(i);
        // Two clusters joined under one index would make this set smaller than the map.
        EXPECT_EQ(distinct.size(), indexOfCluster.size());
    }
}

// Coincident chains give a tolerance of 0. Equal positions must still share one entry, while a
// different position gets its own, even though the chains touch everywhere.
TEST(CollapsePartition, MatchChainParametersWithoutToleranceMatchesEqualsOnly) {
    // P M Q and P M' Q coincide (q = 0); P N Q has its vertex elsewhere.
    PlanarFace s = detailtest::crackedFan(0.4);
    const Part3Table& t = s.real->table();
    const std::vector<EdgeChain> chains = {chainOf(t, {3, 4}, 0).edges, chainOf(t, {6, 5}, 0).edges,
                                           chainOf(t, {2, 1}, 0).edges};
    std::vector<double> merged;
    std::vector<std::vector<double>> params;
    std::vector<std::vector<int>> indices;
    // The comparison stands inside the callable, so that a throw is reported as a Failure along
    // with the wrong value.
    const Failure none = failureOf([&] { EXPECT_EQ(matchChainParameters(*s.real, chains, merged, params, indices), 0.0); });
    ASSERT_EQ(none, Failure{});
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_NEAR(merged[1], 0.4, 1e-12);
    EXPECT_NEAR(merged[2], 0.7, 1e-12);
    // 0.4 is entry 1 for the first and third chain, and 0.7 is entry 2 for the second. All three
    // end at entry 3, although none of them has a vertex at both positions.
    EXPECT_EQ(indices, (std::vector<std::vector<int>>{{0, 1, 3}, {0, 2, 3}, {0, 1, 3}}));
}

TEST(CollapsePartition, TheSingleRealEdgeIsSplitWhereTheOtherChainHasVertices) {
    PlanarFace s = detailtest::threeBesideOne();
    Geom3Virtual& g = *s.geom;
    qnbase::Prop in, result;
    // Ignoring these two vertices merges the three real edges of the bottom into one virtual edge,
    // which now faces the single real edge of the top.
    in.init("ignovtx", qnbase::VecInt{1, 2});
    g.virtualize(in, result);
    VirtualTopo& topo = *g.virtualTopo();
    // The virtual bottom (three real edges) and top (one), each run toward +x.
    EdgeChain group;
    int bottom = -1, top = -1;
    for (int e = 0; e < g.getNumEdg(); ++e) {
        RealEntList reals;
        // Lists the real edges under the virtual edge e with their directions; the number of them
        // tells the bottom from the others.
        topo.getRealEnt(1, e, reals, false);
        const Part3Table::Edge& first = s.real->table().edges[at(reals[0].first)];
        // The x at which the virtual edge begins, allowing for a first real edge that is walked
        // backward.
        const double xStart = s.real->table().vertices[at(reals[0].second == Forward ? first.start : first.end)].point.x;
        const double y = s.real->table().vertices[at(first.start)].point.y;
        // Put in front, so that the bottom leads the group whichever edge is met first in the
        // loop.
        if (reals.size() == 3) bottom = e, group.insert(group.begin(), {e, xStart == 0 ? Forward : Reverse});
        // The upright sides are single real edges too; asking for y = 1 at both ends leaves only
        // the top.
        if (reals.size() == 1 && y == 1 && s.real->table().vertices[at(first.end)].point.y == 1)
            top = e, group.push_back({e, xStart == 0 ? Forward : Reverse});
    }
    ASSERT_GE(bottom, 0);
    ASSERT_GE(top, 0);
    ASSERT_EQ(group.size(), 2u);
    // The first edge of a group must be Forward. Turning both keeps their relative direction,
    // which is what matters for matching them.
    if (group[0].second != Forward)
        for (auto& item : group) item.second = item.second == Forward ? Reverse : Forward;

    // The same group with every direction turned, so that it begins with Reverse and has to be
    // refused.
    EdgeChain wrong = group;
    for (auto& item : wrong) item.second = item.second == Forward ? Reverse : Forward;
    // A wrapper of its own, so the refused call shares no state with the one used below.
    GeomRealCopyWrapper refused(*g.geomRealPtr());
    EXPECT_EQ(failureOf([&] { getCollapseEdgeChains(wrong, refused, topo); }).key, kAssert);

    GeomRealCopyWrapper wrapper(*g.geomRealPtr());
    getCollapseEdgeChains(group, wrapper, topo);
    const Geom& real = wrapper.geomReal().geomReal();
    // Six vertices before and two added by the cuts, which are therefore numbered 6 and 7.
    ASSERT_EQ(real.getNumVtx(), 8);
    std::vector<DVec3> added;
    for (int v = 6; v < 8; ++v) added.push_back(vertexOf(geom3_cast(real), v));
    // Sorted by x, because the top may be stored in either direction and the order of the two cuts
    // follows from that.
    std::sort(added.begin(), added.end(), [](const DVec3& a, const DVec3& b) { return a.x < b.x; });
    EXPECT_LT((added[0] - DVec3(3, 1, 0)).norm(), 1e-9);
    EXPECT_LT((added[1] - DVec3(6, 1, 0)).norm(), 1e-9);
    // The full mesh list holds the top's partitioned entity.
    EXPECT_EQ(topo.meshEnt[1][at(top)]->getNumRealEnt(false), 3);
}

} // namespace
