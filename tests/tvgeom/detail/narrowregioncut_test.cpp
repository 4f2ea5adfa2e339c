// Tests of cutting narrow regions out of their faces: split parameters, the partition and cut
// updates, the cut vertex pairs, the edge marks and the collapse plans of the regions.
#include "narrowfaceregion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "array.h"
#include "detailfixtures.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "hashutil.h"
#include "narrowdetector.h"
#include "prop.h"
#include "virtcollapsefactopo.h"

namespace {

using namespace qngeom;
using detailtest::PlanarFace;
using qnvec::DVec2;
using qnvec::DVec3;

// The two message keys separate kinds of failure: this one reports a broken precondition, the
// other a region that cannot be cut or collapsed.
const std::string kAssertKey = "Tavrel_assertion_failure";
const std::string kRegionKey = "Failed_to_determine_narrow_face_region";

// The defaulted comparison lets a test check key, file and detail in one step. A
// default-constructed value, with three empty strings, stands for no failure.
struct Failure {
    std::string key, file, detail;
    bool operator==(const Failure&) const = default;
};

// Turns an exception into a value that can be compared. Only qnbase::Exception is caught; another
// type passes through and fails the test that called this.
template <class F> Failure failureOf(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return {e.getMessage(0), e.getFile(0), e.getDetail(0)};
    }
    return {};
}

// Samples the edges at a third of the width and runs the detector on one face. The render is
// needed just for the search; the returned list is used after it has gone.
std::shared_ptr<NarrowFaceRegions> detect(const Geom3Virtual& g, int face, double w) {
    const detailtest::SampledRender r = detailtest::sampleRender(g, w / 3);
    NarrowFaceRegionsDetector d(g, *r.render, r.points, face, w, r.arcLengths);
    return d.detect();
}

// Accepts a null list and skips null entries. An index into the result can therefore differ from
// the index in list->regions(), which is the one collapseRegion takes.
std::vector<std::shared_ptr<NarrowFaceRegion>> regionsOf(const std::shared_ptr<NarrowFaceRegions>& list) {
    std::vector<std::shared_ptr<NarrowFaceRegion>> out;
    if (list)
        for (const auto& r : list->regions())
            if (r) out.push_back(r);
    return out;
}

DVec3 vertexPoint(const Geom3Virtual& g, int v) {
    Array<double, 1> c(3);
    g.getVtxCoord(c, v);
    return DVec3(c(0), c(1), c(2));
}

// The four corners of a region: the ends of interval1, then those of interval2.
std::vector<std::shared_ptr<EdgeLoopPosition>> cornersOf(const NarrowFaceRegion& r) {
    return {r.interval1()->start(), r.interval1()->end(), r.interval2()->start(), r.interval2()->end()};
}

// The caller's edge partition: the split positions of the list thinned per edge, the real
// split, the images of the old edges and the partition update with the point maps.
void partitionFor(NarrowFaceRegions& list, Geom3Virtual& g) {
    // Counted before the split, because positions, maps and images are all indexed by the old edge
    // numbers.
    const int n = g.getNumEdg();
    std::vector<std::vector<double>> positions(static_cast<std::size_t>(n));
    // A fatal assertion in a helper returns from the helper only; the calling test carries on with
    // an unsplit face.
    ASSERT_TRUE(list.getEdgePartitionParams(positions));
    std::vector<std::shared_ptr<CoordHashMap>> maps(static_cast<std::size_t>(n));
    std::vector<int> edges;
    std::vector<std::vector<double>> params;
    for (int e = 0; e < n; ++e) {
        std::vector<double>& p = positions[static_cast<std::size_t>(e)];
        if (p.empty()) continue;
        // Ascending order makes the smallest of several near-equal positions the one that is kept.
        std::sort(p.begin(), p.end());
        const double total = g.getEdgePolygon(e, false)->getTotArcLen();
        // The map works on arc lengths, not on fractions. Its stored value is the position's index
        // in kept, which lets the update find the split point that a region corner fell on.
        auto map = std::make_shared<CoordHashMap>(1, total, static_cast<unsigned>(p.size()), false,
                                                  10 * g.getResTol(), 0.2);
        std::vector<double> kept;
        // insert reports false for a position that matches one already stored, so two corners at
        // the same place give one split. Kept values are fractions: arc 4 on an edge of length 10
        // becomes 0.4.
        for (double x : p)
            if (map->insert(&x, static_cast<int>(kept.size()), true).second) kept.push_back(x / total);
        // Edges without split positions leave a null map in their slot.
        maps[static_cast<std::size_t>(e)] = map;
        edges.push_back(e);
        params.push_back(kept);
    }
    // Fetched before the split, since the images below lead from the old adjacency to the new one.
    const std::shared_ptr<DomAdj> before = g.getDomAdj();
    const std::shared_ptr<GeomReal> source = g.geomRealPtr();
    GeomRealCopyWrapper wrapper(*source);
    g.useFullMeshGeometry(true);
    const std::shared_ptr<GeomAssoc> assoc = g.partitionEdgesFromParam(edges, params, false, wrapper);
    // Gives, for each old edge, the chain of new edges that replaced it.
    const std::vector<EdgeChain> images = assoc->getEdgInToOutPartMerg(*before, *g.getDomAdj());
    g.computeEdgePolygons();
    list.updateAfterPartition(g, images, maps);
}

// --- Split parameters and the partition update ---

TEST(NarrowRegionCutOut, TaperedStripSplitsWhereItsWidthIsReached) {
    const double a = 0.2, w = 1.0, len = 10.0;
    // The strip is 0.2 wide at its narrow end and reaches the width 1 at 5 x 0.8 = 4 along its
    // length.
    PlanarFace f = detailtest::taperedStrip(a, len);
    const auto list = detect(*f.geom, 0, w);
    const auto rs = regionsOf(list);
    ASSERT_EQ(rs.size(), 1u) << detailtest::regionText(list);
    ASSERT_EQ(rs[0]->getKind(), NarrowFaceRegion::RegularKind);

    // One list per edge of the face; the call appends to them and returns whether it added
    // anything.
    std::vector<std::vector<double>> params(4);
    EXPECT_TRUE(list->getEdgePartitionParams(params));
    // The band ends where the width reaches w on both long edges (edge 2 runs back).
    const double reach = 5 * (w - a);
    ASSERT_EQ(params[0].size(), 1u);
    ASSERT_EQ(params[2].size(), 1u);
    // Expected at arc 4 on edge 0 and at 10 - 4 = 6 on edge 2, within a tenth of the width because
    // the detector works from samples.
    EXPECT_NEAR(params[0][0], reach, 0.1 * w);
    EXPECT_NEAR(params[2][0], len - reach, 0.1 * w);
    EXPECT_TRUE(params[1].empty() && params[3].empty());

    // Saved before the split, which moves the corners to vertices. The order of cornersOf stays
    // the same, so points[k] can be compared with corner k afterwards.
    std::vector<DVec3> points;
    for (const auto& p : cornersOf(*rs[0])) points.push_back(p->getPoint());
    partitionFor(*list, *f.geom);
    // Four edges and one split on each long side make six.
    ASSERT_EQ(f.geom->getNumEdg(), 6);
    std::set<std::pair<int, int>> expected;
    const auto corners = cornersOf(*rs[0]);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        SCOPED_TRACE(k);
        const int v = corners[k]->getVertex();
        ASSERT_NE(v, -1);
        EXPECT_LT((vertexPoint(*f.geom, v) - points[k]).norm(), 1e-9);
    }
    // cornersOf lists start and end of interval1, then of interval2, so 0 pairs with 2 and 1 with
    // 3: starts face starts and ends face ends.
    expected.emplace(corners[0]->getVertex(), corners[2]->getVertex());
    expected.emplace(corners[1]->getVertex(), corners[3]->getVertex());
    // The narrow end's side runs along the loop or is a straight cut between two vertices.
    std::set<std::pair<int, int>> got = list->collectBoundarySet();
    // Sides of another kind already follow existing edges, so no cut is asked for and their vertex
    // pair is taken out.
    for (const auto& side : {rs[0]->getFirstBnd(), rs[0]->getSecondBnd()})
        if (side->getKind() != NarrowBnd::PairKind)
            expected.erase({side->getFirst()->getVertex(), side->getSecond()->getVertex()});
    EXPECT_EQ(got, expected);
    // Nothing is left inside an edge.
    std::vector<std::vector<double>> again(6);
    EXPECT_FALSE(list->getEdgePartitionParams(again));
}


TEST(NarrowRegionCutOut, SplitParamsOfVertexCornersAndSinglePoints) {
    // Corners at vertices append nothing; a single point inside an edge appends its arc once.
    const detailtest::CorridorCut cut = detailtest::corridorCut(0.5, 4.0);
    const auto list = detect(*cut.before.geom, 0, 0.75);
    ASSERT_EQ(regionsOf(list).size(), 1u) << detailtest::regionText(list);
    std::vector<std::vector<double>> params(12);
    // The corridor is 0.5 wide and searched with 0.75. Its corners are vertices already, so the
    // call returns false and leaves all twelve lists empty.
    EXPECT_FALSE(list->getEdgePartitionParams(params));
    EXPECT_EQ(params, std::vector<std::vector<double>>(12));

    const auto loop = list->loops()[0];
    // Start and end are the same place, arc 1.5 on edge 2, while the opposite point is a vertex.
    // That makes one split position in all.
    auto neck = std::make_shared<NarrowFaceRegionEdge>(loop->makeInterval({2, 1.5}, {2, 1.5}),
                                                       loop->makeVertexInterval(9, 9),
                                                       std::make_shared<NarrowBndPair>(nullptr, nullptr));
    auto one = std::make_shared<NarrowFaceRegions>(0, list->loops());
    one->addRegion(neck);
    EXPECT_TRUE(one->getEdgePartitionParams(params));
    // One entry, although both ends of the interval lie there.
    EXPECT_EQ(params[2], std::vector<double>{1.5});
    // With this list emptied again, the comparison shows that no other edge received anything.
    params[2].clear();
    EXPECT_EQ(params, std::vector<std::vector<double>>(12));
    // An edge beyond the caller's lists is refused.
    std::vector<std::vector<double>> tooShort(2);
    // The region needs the list of edge 2, so two lists are one too few.
    EXPECT_EQ(failureOf([&] { one->getEdgePartitionParams(tooShort); }).key, kAssertKey);
}

// --- Cut update and plan of the corridor ---

// (start, end) vertices of an edge by the edge-to-vertex list (value 1 at the start).
std::pair<int, int> endsOf(const DomAdj& adj, int e) {
    // An end that no vertex claims stays -1.
    std::pair<int, int> out{-1, -1};
    for (const auto& [v, value] : adj.getAdjForDimPair(1, 0, MergeVoids)[static_cast<std::size_t>(e)]) {
        // A value of 2 sets both ends: the edge starts and finishes at the same vertex.
        if (value == 1 || value == 2) out.first = v;
        if (value == -1 || value == 2) out.second = v;
    }
    return out;
}

// The vertex chain of an edge chain walked by hand; -1 entries where the edges do not join.
std::vector<int> walk(const DomAdj& adj, const EdgeChain& chain) {
    std::vector<int> out;
    for (const auto& [e, d] : chain) {
        auto [a, b] = endsOf(adj, e);
        if (d == Reverse) std::swap(a, b);
        // The joint is overwritten with -1 when the next edge does not start there. Edges 1 to 2
        // and 2 to 3 give {1, 2, 3}; 1 to 2 and 4 to 3 give {1, -1, 3}, which cannot equal a valid
        // vertex list.
        if (out.empty())
            out.push_back(a);
        else if (out.back() != a)
            out.back() = -1;
        out.push_back(b);
    }
    return out;
}

// Drops the directions and the order, for checks that do not depend on which way a chain runs.
std::set<int> edgesOf(const EdgeChain& c) {
    std::set<int> out;
    for (const auto& [e, d] : c) out.insert(e);
    return out;
}

// The orientation rules of a plan of an open strip, checked by walking its lists.
void expectOrientedStrip(const DomAdj& adj, const VirtCollapseFacTopoEdg& p) {
    // The plan lists edges and vertices separately; walking the edges proves that the two lists
    // describe the same path.
    EXPECT_EQ(p.chain1Vertices, walk(adj, p.chain1Edges));
    EXPECT_EQ(p.chain2Vertices, walk(adj, p.chain2Edges));
    // Strict, so two equally long chains must still get different weights.
    EXPECT_LT(p.chain1Weight, p.chain2Weight);
    for (const auto* cap : {&p.startCapEdges, &p.endCapEdges}) {
        // Picks the vertex list that belongs to the cap by comparing addresses.
        const std::vector<int>& vertices = cap == &p.startCapEdges ? p.startCapVertices : p.endCapVertices;
        // A cap without edges still has vertices, and these are checked by the end conditions
        // below.
        if (!cap->empty()) {
            EXPECT_EQ(vertices, walk(adj, *cap));
        }
    }
    // Caps run from chain 2 to chain 1: the start cap from chain 2's first vertex to chain 1's
    // first, the end cap from chain 2's last to chain 1's last.
    ASSERT_FALSE(p.startCapVertices.empty() || p.endCapVertices.empty());
    EXPECT_EQ(p.startCapVertices.front(), p.chain2Vertices.front());
    EXPECT_EQ(p.startCapVertices.back(), p.chain1Vertices.front());
    EXPECT_EQ(p.endCapVertices.front(), p.chain2Vertices.back());
    EXPECT_EQ(p.endCapVertices.back(), p.chain1Vertices.back());
}

TEST(NarrowRegionCutOut, CorridorCutUpdateAndPlan) {
    const detailtest::CorridorCut cut = detailtest::corridorCut(0.5, 4.0);
    const auto list = detect(*cut.before.geom, 0, 0.75);
    const auto rs = regionsOf(list);
    ASSERT_EQ(rs.size(), 1u) << detailtest::regionText(list);
    const auto region = std::static_pointer_cast<NarrowFaceRegionRegular>(rs[0]);
    ASSERT_EQ(region->getKind(), NarrowFaceRegion::RegularKind);

    // The direction of a pair depends on how the region is oriented, so each is put in ascending
    // order before comparing.
    std::set<std::pair<int, int>> unordered;
    for (auto [a, b] : list->collectBoundarySet()) unordered.emplace(std::min(a, b), std::max(a, b));
    EXPECT_EQ(unordered, (std::set<std::pair<int, int>>{{2, 9}, {3, 8}}));

    // The cut edge joining each straight side's vertices, run from its first to its second.
    const DomAdj& after = *cut.after.geom->getDomAdj();
    std::vector<std::pair<int, int>> expected;
    for (const auto& side : {region->side1(), region->side2()}) {
        ASSERT_EQ(side->getKind(), NarrowBnd::PairKind);
        const int a = side->getFirst()->getVertex(), b = side->getSecond()->getVertex();
        // Expected results are worked out before the update, while the sides still know their end
        // vertices. The sign is 1 when the cut edge runs from the side's first vertex to its
        // second, and -1 when it runs back.
        for (int e : cut.cutEdges) {
            const auto ends = endsOf(after, e);
            if (ends == std::make_pair(a, b)) expected.emplace_back(e, 1);
            if (ends == std::make_pair(b, a)) expected.emplace_back(e, -1);
        }
    }
    // Fatal because the loop after the update reads one entry per side, in the same order.
    ASSERT_EQ(expected.size(), 2u);

    NarrowFaceRegions::FailureMap failures;
    list->updateAfterCut(*cut.after.geom, cut.edgeLists, cut.cutEdges, failures);
    EXPECT_TRUE(failures.empty());
    // The list, its region, the sides and the intervals each count one update, which shows that
    // the pass reached all of them.
    EXPECT_EQ(list->stamp(), 1);
    EXPECT_EQ(region->stamp(), 1);
    int k = 0;
    for (const auto& side : {region->side1(), region->side2()}) {
        SCOPED_TRACE(k);
        ASSERT_EQ(side->getKind(), NarrowBnd::EdgeListKind);
        EXPECT_EQ(side->stamp(), 1);
        EXPECT_EQ(std::static_pointer_cast<NarrowBndEdgeList>(side)->edges(),
                  (std::vector<std::pair<int, int>>{expected[static_cast<std::size_t>(k++)]}));
    }
    EXPECT_EQ(region->interval1()->stamp(), 1);
    EXPECT_EQ(region->interval2()->stamp(), 1);

    // A strip has length along the boundary: nothing to mark.
    std::vector<int> flags(14, 0);
    list->markRegionEdges(flags);
    EXPECT_EQ(flags, std::vector<int>(14, 0));

    // The plan collapses the corridor piece onto one of its walls.
    const std::shared_ptr<DomAdj> adjFull = cut.after.geom->getDomAdjMeshGeom();
    bool ok = false;
    // The braces give, for each old face, the pieces it was cut into: face 0 became 0, 1 and 2.
    // The plan must find by itself that the corridor is piece 1.
    const auto plan = list->collapseRegion(0, *cut.after.geom, after, *adjFull, {{0, 1, 2}}, ok);
    EXPECT_TRUE(ok);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->face, 1);
    EXPECT_FALSE(plan->collapsesToVtx());
    // A cast to a reference throws when the type is wrong, so a plan of another kind fails the
    // test here.
    const auto& edg = dynamic_cast<const VirtCollapseFacTopoEdg&>(*plan);
    // Sets of sets, because either wall may become chain 1 and either cut edge the start cap.
    EXPECT_EQ((std::set<std::set<int>>{edgesOf(edg.chain1Edges), edgesOf(edg.chain2Edges)}),
              (std::set<std::set<int>>{{2}, {8}}));
    EXPECT_EQ((std::set<std::set<int>>{edgesOf(edg.startCapEdges), edgesOf(edg.endCapEdges)}),
              (std::set<std::set<int>>{{12}, {13}}));
    // Checks the directions that the set comparisons above leave out.
    expectOrientedStrip(after, edg);
    // No piece of the list's face borders the wall.
    EXPECT_EQ(failureOf([&] { list->collapseRegion(0, *cut.after.geom, after, *adjFull, {{0, 2}}, ok); }).key,
              kAssertKey);
    // The list holds one region, so index 1 is out of range.
    EXPECT_EQ(failureOf([&] { list->collapseRegion(1, *cut.after.geom, after, *adjFull, {{0, 1, 2}}, ok); }).key,
              kAssertKey);
}

TEST(NarrowRegionCutOut, NeckIsCutAndMarked) {
    const detailtest::NeckCut cut = detailtest::neckCut(0.8);
    const auto list = detect(*cut.before.geom, 0, 1.0);
    const auto rs = regionsOf(list);
    ASSERT_EQ(rs.size(), 1u) << detailtest::regionText(list);
    ASSERT_EQ(rs[0]->getKind(), NarrowFaceRegion::EdgeKind);
    std::vector<std::vector<double>> params(10);
    // Both points of the neck are vertices, so nothing needs splitting.
    EXPECT_FALSE(list->getEdgePartitionParams(params));
    std::set<std::pair<int, int>> unordered;
    for (auto [a, b] : list->collectBoundarySet()) unordered.emplace(std::min(a, b), std::max(a, b));
    // One pair, although a strip would have two: a neck has a single side.
    EXPECT_EQ(unordered, (std::set<std::pair<int, int>>{{2, 7}}));

    NarrowFaceRegions::FailureMap failures;
    list->updateAfterCut(*cut.after.geom, cut.edgeLists, cut.cutEdges, failures);
    EXPECT_TRUE(failures.empty());
    const auto side = rs[0]->getFirstBnd();
    ASSERT_EQ(side->getKind(), NarrowBnd::EdgeListKind);
    // The face had edges 0 to 9, so the cut edge is number 10.
    EXPECT_EQ(edgesOf(side->getEdges()), std::set<int>{10});
    // The neck's cut edge is marked for the edge collapse; a neck has no face to collapse.
    std::vector<int> flags(11, 0);
    list->markRegionEdges(flags);
    std::vector<int> expected(11, 0);
    expected[10] = 1;
    EXPECT_EQ(flags, expected);
    const DomAdj& adj = *cut.after.geom->getDomAdj();
    bool ok = false;
    // A null plan together with ok set to true means that there is nothing to collapse, as opposed
    // to a failure.
    EXPECT_EQ(list->collapseRegion(0, *cut.after.geom, adj, adj, {{0, 1}}, ok), nullptr);
    EXPECT_TRUE(ok);
    // After the edge collapse the cut edge is gone: the side empties and marks nothing.
    std::vector<EdgeChain> collapsed = cut.edgeLists;
    // Adds an entry for edge 10 with no images, which is how a vanished edge is described. The old
    // edges keep the entries they had.
    collapsed.push_back({});
    list->updateAfterPartition(*cut.after.geom, collapsed, {});
    EXPECT_TRUE(side->getEdges().empty());
    // Flags must be cleared by hand, since marking sets entries and does not reset the others.
    std::fill(flags.begin(), flags.end(), 0);
    list->markRegionEdges(flags);
    EXPECT_EQ(flags, std::vector<int>(11, 0));
}

// A strip of the corridor's loop from loop vertex a to b (+1) against the stretch from loop
// vertex d back to c (-1), with fresh straight sides.
std::shared_ptr<NarrowFaceRegionRegular> loopStrip(EdgeLoop& loop, int a, int b, int c, int d) {
    // The stretch is built along the loop from c to d and then turned, so that its start d lies
    // opposite a. For the corridor this joins 2 with 9 and 3 with 8.
    auto second = loop.makeVertexInterval(c, d);
    second->reverse();
    return std::make_shared<NarrowFaceRegionRegular>(loop.makeVertexInterval(a, b), second);
}

TEST(NarrowRegionCutOut, FailuresOfTheCutUpdate) {
    const detailtest::CorridorCut cut = detailtest::corridorCut(0.5, 4.0);
    const auto loops = detailtest::loopsOf(*cut.before.geom);
    // The corridor (cut edges join its corners) and the left end (no cut edge joins them).
    auto makeList = [&](const std::string& kinds) {
        // One letter per region, so a region's index is the position of its letter.
        auto list = std::make_shared<NarrowFaceRegions>(0, loops);
        for (char k : kinds)
            list->addRegion(k == 'c' ? loopStrip(*loops[0], 2, 3, 8, 9) : loopStrip(*loops[0], 0, 1, 10, 11));
        return list;
    };
    // entry says whether face 0 must appear in the failure map, and failed which region indices it
    // lists. When some regions succeed, the failed ones are named: "xcx" gives {0, 2}. When all
    // fail, as in "x" and "xx", the entry exists but its set is empty.
    const struct {
        const char* kinds;
        bool entry;
        std::vector<int> failed;
    } cases[] = {{"c", false, {}}, {"cx", true, {1}}, {"xcx", true, {0, 2}}, {"x", true, {}}, {"xx", true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds);
        const auto list = makeList(c.kinds);
        // An entry of another face is put in beforehand, because the update adds to the caller's
        // map and must leave what is there.
        NarrowFaceRegions::FailureMap failures{{7, {}}};
        list->updateAfterCut(*cut.after.geom, cut.edgeLists, cut.cutEdges, failures);
        EXPECT_EQ(failures.count(7), 1u);
        ASSERT_EQ(failures.count(0), c.entry ? 1u : 0u);
        if (c.entry) {
            const auto& got = failures.at(0);
            EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.failed);
        }
        // The regions that did not fail are cut.
        for (std::size_t i = 0; i < list->regions().size(); ++i) {
            // A failure beside it must not stop a corridor from being cut.
            if (c.kinds[i] == 'c') {
                EXPECT_EQ(list->regions()[i]->getFirstBnd()->getKind(), NarrowBnd::EdgeListKind);
            }
        }
    }
    // Two strips holding the same straight sides end up with the same edge lists.
    {
        // The twin has intervals of its own but takes both side objects from first.
        auto first = loopStrip(*loops[0], 2, 3, 8, 9);
        auto again = loopStrip(*loops[0], 2, 3, 8, 9);
        auto twin = std::make_shared<NarrowFaceRegionRegular>(again->interval1(), again->interval2(), first->side1(),
                                                              first->side2());
        auto list = std::make_shared<NarrowFaceRegions>(0, loops);
        list->addRegion(first);
        list->addRegion(twin);
        NarrowFaceRegions::FailureMap failures;
        list->updateAfterCut(*cut.after.geom, cut.edgeLists, cut.cutEdges, failures);
        EXPECT_TRUE(failures.empty());
        // Compares pointers, not contents: when a shared side is replaced by an edge list, both
        // strips must receive the same new object.
        EXPECT_EQ(first->side1(), twin->side1());
        EXPECT_EQ(first->side2(), twin->side2());
        EXPECT_EQ(first->side1()->getKind(), NarrowBnd::EdgeListKind);
        EXPECT_EQ(first->side1()->stamp(), twin->stamp());
    }
    // The side's own failure: no cut edge, or an end that is not a vertex.
    const AdjList& vertexEdges = cut.after.geom->getDomAdj()->getAdjForDimPair(0, 1, MergeVoids);
    const auto loop = loops[0];
    // Items 0 and 11 are neighbours on the closed loop, so an ordinary edge lies between them.
    // Only the cut edges handed in count, and none joins these two.
    auto side = std::make_shared<NarrowBndPair>(loop->makeVertexInterval(0, 0)->start(),
                                                loop->makeVertexInterval(11, 11)->start());
    const Failure none = failureOf([&] { side->updateAfterCut(vertexEdges, cut.cutEdges); });
    EXPECT_EQ(none.key, kRegionKey);
    EXPECT_EQ(none.file, "narrowfaceregion");
    auto inside =
        std::make_shared<NarrowBndPair>(loop->makePosition({2, 1.0}), loop->makeVertexInterval(9, 9)->start());
    // The first end lies inside edge 2 at arc 1.0. Comparing the whole failure also fixes the text
    // of the broken condition.
    EXPECT_EQ(failureOf([&] { inside->updateAfterCut(vertexEdges, cut.cutEdges); }),
              (Failure{kAssertKey, "narrowfaceregion", "first_ && first_->getVertex() != -1"}));
    // Collecting the pair has the same precondition, as it too needs vertex numbers at both ends.
    EXPECT_EQ(failureOf([&] {
                  std::set<std::pair<int, int>> pairs;
                  inside->collectVertexPair(pairs);
              }).key,
              kAssertKey);
}

TEST(NarrowRegionCutOut, SharedPartsMoveOncePerPass) {
    // The square with a hole whose edge 4 is split at (1.5, 1): an interval and a straight
    // side shared by two strips, an edge-list side shared by two necks.
    const detailtest::HoleEdgeSplit s = detailtest::holeEdgeSplit();
    const auto loops = detailtest::loopsOf(*s.before.geom);
    // Loop 0 is the outer boundary and loop 1 the hole, as the calls below assume.
    ASSERT_EQ(loops.size(), 2u);
    ASSERT_NE(loops[1]->getItemIndex(4), -1);
    const auto shared = loops[1]->makeInterval({4, 0.5}, {6, 0.0});
    // The start must lie inside edge 4 for now, so that the partition has a corner to move onto a
    // new vertex.
    ASSERT_EQ(shared->start()->getVertex(), -1);
    auto a = std::make_shared<NarrowFaceRegionRegular>(loops[0]->makeVertexInterval(0, 1), shared);
    // Takes side1 from the first strip, so the interval and this side are both reached through two
    // regions in one pass.
    auto b = std::make_shared<NarrowFaceRegionRegular>(loops[0]->makeVertexInterval(2, 3), shared, a->side1(),
                                                       std::make_shared<NarrowBndPair>(nullptr, nullptr));
    // An edge-list side, following edge 6 forwards, that the two necks below share.
    auto edgeSide = std::make_shared<NarrowBndEdgeList>(std::vector<std::pair<int, int>>{{6, 1}});
    auto n1 = std::make_shared<NarrowFaceRegionEdge>(loops[0]->makeVertexInterval(1, 1),
                                                     loops[0]->makeVertexInterval(2, 2), edgeSide);
    auto n2 = std::make_shared<NarrowFaceRegionEdge>(loops[0]->makeVertexInterval(3, 3),
                                                     loops[0]->makeVertexInterval(0, 0), edgeSide);
    auto list = std::make_shared<NarrowFaceRegions>(0, loops);
    for (const std::shared_ptr<NarrowFaceRegion>& r : std::vector<std::shared_ptr<NarrowFaceRegion>>{a, b, n1, n2})
        list->addRegion(r);

    // A shared part must move once although two regions lead to it. A second move would look up
    // the new edge number in lists that are indexed by old ones.
    list->updateAfterPartition(*s.after.geom, s.pieces, s.points);
    const int v = shared->start()->getVertex();
    ASSERT_NE(v, -1);
    EXPECT_LT((vertexPoint(*s.after.geom, v) - DVec3(1.5, 1, 0)).norm(), 1e-12);
    EXPECT_EQ(shared->stamp(), 1);
    // The side refers to the very position object of the interval, so moving the interval's start
    // has to carry the side's end along.
    EXPECT_EQ(a->side1()->getSecond(), shared->start());
    EXPECT_EQ(a->side1()->stamp(), 1);
    // Edge 6 is edge 7 now, once.
    EXPECT_EQ(edgeSide->edges(), (std::vector<std::pair<int, int>>{{7, 1}}));
    EXPECT_EQ(edgeSide->stamp(), 1);
    // Stamps of 1 throughout show that sharing did not make a region or a part count twice.
    for (const auto& r : list->regions()) EXPECT_EQ(r->stamp(), 1);
}

TEST(NarrowRegionCutOut, EdgeListSidesFollowTheirEdges) {
    using Lists = std::vector<EdgeChain>;
    using Edges = std::vector<std::pair<int, int>>;
    // lists is indexed by old edge number, and each entry holds the images of that edge. Either
    // every edge of the side has exactly one forward image, or none has an image and the side
    // becomes empty. A split edge, a turned edge, a mixture in either order, a side with no edges
    // and an edge past the end of the lists are all refused.
    const struct {
        const char* name;
        Edges edges;
        Lists lists;
        Edges result;  // empty with fails
        bool fails;
    } cases[] = {
        {"renumbered", {{3, 1}, {5, -1}}, {{}, {}, {}, {{7, Forward}}, {}, {{8, Forward}}}, {{7, 1}, {8, -1}}, false},
        {"collapsed", {{3, 1}, {5, -1}}, {{}, {}, {}, {}, {}, {}}, {}, false},
        {"split", {{3, 1}}, {{}, {}, {}, {{7, Forward}, {9, Forward}}}, {}, true},
        {"turned", {{3, 1}}, {{}, {}, {}, {{7, Reverse}}}, {}, true},
        {"replaced after not", {{3, 1}, {5, 1}}, {{}, {}, {}, {}, {}, {{8, Forward}}}, {}, true},
        {"not after replaced", {{3, 1}, {5, 1}}, {{}, {}, {}, {{7, Forward}}, {}, {}}, {}, true},
        {"empty", {}, {{}}, {}, true},
        {"beyond the lists", {{3, 1}}, {{}}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NarrowBndEdgeList side(c.edges);
        // Null pointers are enough for the first two arguments, since an edge-list side is updated
        // from the lists alone.
        const Failure got = failureOf([&] { side.updateAfterPartition(nullptr, nullptr, c.lists); });
        if (c.fails) {
            EXPECT_EQ(got.key, kAssertKey);
            EXPECT_EQ(got.file, "narrowfaceregion");
        } else {
            // No failure was caught, so the resulting edges are compared, including the empty
            // result of a full collapse.
            EXPECT_EQ(got.key, "");
            EXPECT_EQ(side.edges(), c.result);
        }
    }
}

// --- Marks ---

TEST(NarrowRegionCutOut, MarkingTable) {
    const detailtest::CorridorCut cut = detailtest::corridorCut(0.5, 4.0);
    const auto loops = detailtest::loopsOf(*cut.before.geom);
    EdgeLoop& loop = *loops[0];
    auto edges = [](int e) { return std::make_shared<NarrowBndEdgeList>(std::vector<std::pair<int, int>>{{e, 1}}); };
    // point gives an interval of no length at vertex k, stretch the interval from k to the next
    // vertex. The table turns on this difference.
    auto point = [&](int k) { return loop.makeVertexInterval(k, k); };
    auto stretch = [&](int k) { return loop.makeVertexInterval(k, k + 1); };
    // Side edges are marked when both intervals are single points, because the region then has no
    // area to collapse. One interval with length is enough to mark nothing, and a ring marks
    // nothing either.
    const struct {
        const char* name;
        std::shared_ptr<NarrowFaceRegion> region;
        std::set<int> marked;
    } cases[] = {
        {"neck", std::make_shared<NarrowFaceRegionEdge>(point(2), point(9), edges(12)), {12}},
        {"strip of two points", std::make_shared<NarrowFaceRegionRegular>(point(2), point(9), edges(12), edges(13)),
         {12, 13}},
        {"strip with one stretch",
         std::make_shared<NarrowFaceRegionRegular>(stretch(2), point(9), edges(12), edges(13)),
         {}},
        {"strip", std::make_shared<NarrowFaceRegionRegular>(stretch(2), stretch(8), edges(12), edges(13)), {}},
        {"ring", std::make_shared<NarrowFaceRegionAnnulus>(std::make_shared<EdgeLoopInterval>(point(0)->start()),
                                                          std::make_shared<EdgeLoopInterval>(point(3)->start()),
                                                          edges(12)),
         {}},
    };
    std::vector<int> all(14, 0);
    auto list = std::make_shared<NarrowFaceRegions>(0, loops);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh flags for each region keep one case's marks out of the next.
        std::vector<int> flags(14, 0);
        c.region->markBndEdges(flags);
        std::set<int> got;
        for (int e = 0; e < 14; ++e) {
            if (flags[static_cast<std::size_t>(e)] == 1) {
                got.insert(e);
            } else {
                // Entries are 0 or 1 and no other value.
                EXPECT_EQ(flags[static_cast<std::size_t>(e)], 0);
            }
        }
        EXPECT_EQ(got, c.marked);
        list->addRegion(c.region);
    }
    list->markRegionEdges(all);
    // Edge 12 belongs to both the neck and the strip of two points. The sum of 2 shows that a mark
    // is set, not added up.
    EXPECT_EQ(all[12] + all[13], 2);
    std::vector<int> few(5, 0);
    // The side edges are 12 and 13, beyond the five flags given.
    EXPECT_EQ(failureOf([&] { list->markRegionEdges(few); }).key, kAssertKey);
}

// --- Plans ---

// A strip across the rectangle's loop between item 0 and item 2 (against the loop), its sides
// the end edges 3 and 1 as edge lists; swapped, interval1 runs along item 2.
std::shared_ptr<NarrowFaceRegionRegular> rectangleStrip(EdgeLoop& loop, bool swapped) {
    auto list = [](int e, int d) {
        return std::make_shared<NarrowBndEdgeList>(std::vector<std::pair<int, int>>{{e, d}});
    };
    const auto items = loop.items();
    auto along = [&](int k) { return loop.makeVertexInterval(k, k + 1); };
    // Turned so that both intervals run the same way across the strip, with start facing start.
    auto against = [&](int k) {
        auto i = loop.makeVertexInterval(k, k + 1);
        i->reverse();
        return i;
    };
    // Side edges as run from interval1's side to interval2's.
    if (!swapped)
        return std::make_shared<NarrowFaceRegionRegular>(along(0), against(2), list(items[3].first, -items[3].second),
                                                         list(items[1].first, items[1].second));
    // Here interval1 runs from vertex 2 to 3 and the other from 1 to 0. The first side goes from 2
    // to 1, against edge 1, and the second from 3 to 0, along edge 3.
    return std::make_shared<NarrowFaceRegionRegular>(along(2), against(0), list(items[1].first, -items[1].second),
                                                     list(items[3].first, items[3].second));
}

TEST(NarrowRegionCutOut, RegularPlanKeepsTheLighterChain) {
    const PlanarFace f = detailtest::rectangle(10, 1);
    const auto loops = detailtest::loopsOf(*f.geom);
    const DomAdj& adj = *f.geom->getDomAdj();
    const auto adjFull = f.geom->getDomAdjMeshGeom();
    // rectangleStrip takes items 0 to 3 by position, and the checks below name edges by number.
    // Both agree just when item k is edge k, run forwards.
    ASSERT_EQ(loops[0]->items(), (EdgeChain{{0, Forward}, {1, Forward}, {2, Forward}, {3, Forward}}));
    // Chain 1 is edge 0 (the smaller edge breaks the tie) whichever interval runs along it.
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        auto list = std::make_shared<NarrowFaceRegions>(0, loops);
        list->addRegion(rectangleStrip(*loops[0], swapped));
        bool ok = false;
        const auto plan = list->collapseRegion(0, *f.geom, adj, *adjFull, {{0}}, ok);
        ASSERT_NE(plan, nullptr);
        EXPECT_TRUE(ok);
        const auto& edg = dynamic_cast<const VirtCollapseFacTopoEdg&>(*plan);
        EXPECT_EQ(edgesOf(edg.chain1Edges), std::set<int>{0});
        EXPECT_EQ(edgesOf(edg.chain2Edges), std::set<int>{2});
        // Which end edge becomes the start cap depends on the orientation, so the two caps are
        // counted together.
        EXPECT_EQ(edgesOf(edg.startCapEdges).size() + edgesOf(edg.endCapEdges).size(), 2u);
        expectOrientedStrip(adj, edg);
    }
}

TEST(NarrowRegionCutOut, PlanCases) {
    const PlanarFace f = detailtest::rectangle(10, 1);
    const auto loops = detailtest::loopsOf(*f.geom);
    const DomAdj& adj = *f.geom->getDomAdj();
    EdgeLoop& loop = *loops[0];
    bool ok = true;

    // One degenerate interval: nothing to collapse.
    auto oneDegenerate = rectangleStrip(loop, false);
    // Shrinks the interval to a point while the other keeps its length.
    oneDegenerate->interval2()->setEnd(oneDegenerate->interval2()->start());
    // Null with ok left true: a strip of this shape is passed over and not reported as a failure.
    EXPECT_EQ(oneDegenerate->makeCollapsePlan(*f.geom, adj, adj, {0}, ok), nullptr);
    EXPECT_TRUE(ok);
    // A neck has no plan, and collapseRegion says ok.
    auto list = std::make_shared<NarrowFaceRegions>(0, loops);
    list->addRegion(std::make_shared<NarrowFaceRegionEdge>(loop.makeVertexInterval(0, 0), loop.makeVertexInterval(3, 3),
                                                           std::make_shared<NarrowBndPair>(nullptr, nullptr)));
    // Set to false first, so that the check afterwards proves that collapseRegion writes the
    // value.
    ok = false;
    EXPECT_EQ(list->collapseRegion(0, *f.geom, adj, adj, {{0}}, ok), nullptr);
    EXPECT_TRUE(ok);

    // interval1 against the face's own sense of its first edge, or no piece at it.
    auto turned = rectangleStrip(loop, false);
    turned->interval1()->reverse();
    EXPECT_EQ(failureOf([&] { turned->makeCollapsePlan(*f.geom, adj, adj, {0}, ok); }).key, kAssertKey);
    // Piece 3 does not border the strip's first edge, so no face is found and the assertion names
    // that condition.
    EXPECT_EQ(failureOf([&] { rectangleStrip(loop, false)->makeCollapsePlan(*f.geom, adj, adj, {3}, ok); }),
              (Failure{kAssertKey, "narrowfaceregion", "face != -1"}));

    // Isolated entities in the piece: no plan, not ok.
    const PlanarFace loose = detailtest::PlanarFaceBuilder()
                                 .loop(detailtest::polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}}))
                                 .bridge({4, 0.5}, {6, 0.5})
                                 .build();
    // Vertex 4 at (5, 0.5) lies inside the face and belongs to no edge, while the face above has a
    // loose edge there.
    const PlanarFace dot = detailtest::planarSheet({{0, 0}, {10, 0}, {10, 1}, {0, 1}, {5, 0.5}},
                                                   {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
                                                   {4});
    const PlanarFace bridged = detailtest::squareWithBridgedHole();
    EXPECT_FALSE(hasIsolatedEntities(0, adj));
    // The bridge touches the boundary loops at its ends, so it does not count as isolated.
    EXPECT_FALSE(hasIsolatedEntities(0, *bridged.geom->getDomAdj()));
    for (const PlanarFace* g : {&loose, &dot}) {
        const DomAdj& a = *g->geom->getDomAdj();
        EXPECT_TRUE(hasIsolatedEntities(0, a));
        const auto l = detailtest::loopsOf(*g->geom);
        // Reset for each face, so the false below comes from this call and not from the previous
        // face.
        ok = true;
        EXPECT_EQ(rectangleStrip(*l[0], false)->makeCollapsePlan(*g->geom, a, a, {0}, ok), nullptr);
        EXPECT_FALSE(ok);
    }

    // A piece next to a mesh-control vertex fails with the region key.
    auto split =
        detailtest::PlanarFaceBuilder().loop(detailtest::polygon({{0, 0}, {5, 0}, {10, 0}, {10, 1}, {0, 1}})).build();
    qnbase::Prop in, out;
    // Vertex 1 is ignored but kept for meshing, so the two adjacencies fetched below differ.
    in.init("ignovtx", qnbase::VecInt{1});
    in.initInt("keepformesh", 1);
    split.geom->virtualize(in, out);
    // The virtual operation changed the edges, so their polygons are computed again before the
    // loops are built.
    split.geom->computeEdgePolygons();
    const auto physics = split.geom->getDomAdj();
    const auto mesh = split.geom->getDomAdjMeshGeom();
    const auto sl = detailtest::loopsOf(*split.geom);
    // The polygon has five corners. Four items show that the ignored vertex no longer divides the
    // loop, which rectangleStrip relies on.
    ASSERT_EQ(sl[0]->size(), 4);
    const auto meshStrip = rectangleStrip(*sl[0], false);
    // Both adjacencies go in, and the vertex present in just one of them causes the refusal. The
    // message is compared in full because it tells the user what to change.
    EXPECT_EQ(failureOf([&] { meshStrip->makeCollapsePlan(*split.geom, *physics, *mesh, {0}, ok); }),
              (Failure{kRegionKey, "narrowfaceregion",
                       "Adjacent to mesh control entities. Move the operation above the operations defining mesh "
                       "control entities."}));
}

TEST(NarrowRegionCutOut, AnnulusPlanRunsRoundBothLoops) {
    const PlanarFace f = detailtest::ring();
    const auto loops = detailtest::loopsOf(*f.geom);
    const DomAdj& adj = *f.geom->getDomAdj();
    // An interval made from a single position runs once round its loop and returns to it. Starting
    // at item 1 here and item 2 on the hole shows that the plan does not fall back to item 0.
    auto outer = std::make_shared<EdgeLoopInterval>(loops[0]->makeVertexInterval(1, 1)->start());
    auto inner = std::make_shared<EdgeLoopInterval>(loops[1]->makeVertexInterval(2, 2)->start());
    // The side joins the two start positions by reference, so it follows them when they move.
    auto cut = std::make_shared<NarrowBndPair>(outer->start(), inner->start());
    auto ring = std::make_shared<NarrowFaceRegionAnnulus>(outer, inner, cut);
    auto list = std::make_shared<NarrowFaceRegions>(0, loops);
    list->addRegion(ring);
    bool ok = false;
    const auto plan = list->collapseRegion(0, *f.geom, adj, adj, {{0}}, ok);
    ASSERT_NE(plan, nullptr);
    EXPECT_TRUE(ok);
    const auto& edg = dynamic_cast<const VirtCollapseFacTopoEdg&>(*plan);
    EXPECT_EQ(edg.face, 0);
    EXPECT_LT(edg.chain1Weight, edg.chain2Weight);
    // Both chains closed, each starting at its interval's start, no caps.
    const std::set<int> outerEdges{0, 1, 2, 3}, innerEdges{4, 5, 6, 7};
    // Which loop is the lighter is not assumed; later checks choose their interval by this flag.
    const bool outerFirst = edgesOf(edg.chain1Edges) == outerEdges;
    EXPECT_EQ(edgesOf(outerFirst ? edg.chain2Edges : edg.chain1Edges), outerFirst ? innerEdges : outerEdges);
    for (const auto* c : {&edg.chain1Edges, &edg.chain2Edges}) {
        const auto& vertices = c == &edg.chain1Edges ? edg.chain1Vertices : edg.chain2Vertices;
        EXPECT_EQ(vertices, walk(adj, *c));
        // A closed chain repeats its first vertex at the end, so it has one more vertex than
        // edges.
        EXPECT_EQ(vertices.front(), vertices.back());
    }
    EXPECT_EQ(edg.chain1Vertices.front(), (outerFirst ? outer : inner)->start()->getVertex());
    EXPECT_EQ(edg.chain2Vertices.front(), (outerFirst ? inner : outer)->start()->getVertex());
    EXPECT_TRUE(edg.startCapEdges.empty() && edg.endCapEdges.empty());
    // The ring's face must be the only piece.
    EXPECT_EQ(failureOf([&] { list->collapseRegion(0, *f.geom, adj, adj, {{0, 1}}, ok); }).key, kAssertKey);
    // A ring is not cut: the cut update only advances its stamps.
    NarrowFaceRegions::FailureMap failures;
    // Each of the eight edges maps to itself and there are no cut edges, so any change comes from
    // the update alone.
    list->updateAfterCut(*f.geom, {{{0, Forward}}, {{1, Forward}}, {{2, Forward}}, {{3, Forward}}, {{4, Forward}},
                                   {{5, Forward}}, {{6, Forward}}, {{7, Forward}}},
                         {}, failures);
    EXPECT_TRUE(failures.empty());
    // The side joins two vertices but stays a plain pair. For a strip, the missing cut edge would
    // have been a failure.
    EXPECT_EQ(ring->side()->getKind(), NarrowBnd::PairKind);
    EXPECT_EQ(ring->side()->stamp(), 1);
    EXPECT_EQ(outer->stamp(), 1);
    // The same rule seen from the other end: a ring asks for no cut between its loops.
    EXPECT_TRUE(list->collectBoundarySet().empty());
}

} // namespace
