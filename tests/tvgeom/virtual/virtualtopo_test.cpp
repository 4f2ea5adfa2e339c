// Tests of the virtual topology: construction and copies, queries and index maps against brute
// force, the editing primitives and the physics and full mesh lists.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <numbers>
#include <random>

#include "domadj.h"
#include "exception.h"
#include "sparse.h"
#include "tvboolvector.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;
using virtualtest::expectConsistent;
using virtualtest::keyOf;
using virtualtest::TopoEditor;

// Two entities that are different objects compare equal here when they write the same text, which
// lets the copy tests check content apart from identity.
std::string text(const VirtualEnt& e) {
    std::string s;
    e.writeText(s);
    return s;
}

// The geometry argument of the physics-list rebuild, which its steps that need it (joining
// around mesh-control entities) read; none of them runs here.
GeomVirtual& noGeometry() {
    alignas(std::max_align_t) static unsigned char storage[64];
    return *reinterpret_cast<GeomVirtual*>(storage);
}

// The order matters at the end: the box is partitioned after the topology was built from it, so
// the last counts can only be right if they are read afresh from the geometry.
TEST(VirtualTopo, ConstructionAndInit) {
    const VirtualTopo empty;
    EXPECT_EQ(empty.sdim, -1);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.version, 1);
    EXPECT_EQ(empty.getClassID(), "VirtualTopo");
    // Lists kept by dimension have sdim + 1 slots, here 4 for dimensions 0 to 3. The collapsed
    // sets have one slot less because slot k belongs to dimension k + 1: collapsed edges stand in
    // slot 0, and vertices have no slot.
    const VirtualTopo sized(3);
    EXPECT_EQ(sized.ent.size(), 4u);
    EXPECT_EQ(sized.geomToMeshGeom.size(), 4u);
    EXPECT_EQ(sized.collapsedEnt.size(), 3u);
    EXPECT_TRUE(sized.fullMeshMap.empty());
    EXPECT_EQ(sized.numRealEnt, qnvec::Vector<int>(4, 0));

    auto box = virtualtest::unitBox();
    VirtualTopo t;
    t.init(*box);
    EXPECT_FALSE(t.isEmpty());
    EXPECT_EQ(t.sdim, 3);
    // Vertices, edges, faces and domains in that order, the index being the dimension.
    EXPECT_EQ(t.numRealEnt, (qnvec::Vector<int>{8, 12, 6, 1}));
    EXPECT_EQ(t.numPhysicsEnt, t.numRealEnt);
    for (int d = 0; d <= 3; ++d) {
        ASSERT_EQ(t.getNumEnt(d), t.numRealEnt[static_cast<std::size_t>(d)]);
        for (int i = 0; i < t.getNumEnt(d); ++i) {
            // This compares pointers, not contents: after init both lists hold the same objects,
            // so a change made through one list shows in the other.
            EXPECT_EQ(t.ent[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)],
                      t.meshEnt[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)]);
            EXPECT_EQ(t.getVirtEntIx(d, i), i);
        }
    }
    EXPECT_EQ(t.getRealDomIx(0), 0);
    expectConsistent(t);
    EXPECT_TRUE(t.geomToMeshGeom.empty());
    // A topology sized for another dimension and holding a record ends initialised as the
    // empty one does: no map until a physics rebuild, no dimension of the new lists refused.
    VirtualTopo resized(2);
    resized.geomToMeshGeom[1][0] = {0, 5};
    resized.fullMeshMap.assign(3, {});
    resized.init(*box);
    EXPECT_TRUE(resized.geomToMeshGeom.empty());
    EXPECT_TRUE(resized.fullMeshMap.empty());
    // The map starts with an entry so that the emptiness check below proves the call clears its
    // output instead of leaving it untouched.
    VirtualTopo::IndexMap none{{1, {2}}};
    for (int d = 0; d <= 3; ++d) {
        EXPECT_EQ(keyOf([&] { resized.getGeomToMeshGeom(d, none); }), "") << d;
        EXPECT_TRUE(none.empty());
        EXPECT_FALSE(resized.isMeshControlEnt(d, 0));
    }
    // Counts follow a changed real geometry; the vector keeps its size.
    std::vector<int> nv, ne;
    // Cutting edge 0 at parameter 0.5 adds one vertex and turns one edge into two, so 8 and 12
    // become 9 and 13 while faces and domain stay.
    box->partitionEdgeFromParam(0, {0.5}, true, nv, ne);
    t.updateNumRealEnt(*box);
    EXPECT_EQ(t.numRealEnt, (qnvec::Vector<int>{9, 13, 6, 1}));
}

TEST(VirtualTopo, EditedTopologiesOverTheFixtures) {
    {
        SCOPED_TRACE("rectangle with a bottom of three edges");
        std::vector<int> bottom;
        auto rect = virtualtest::rectangleWithSplitBottom(&bottom);
        TopoEditor ed(*rect);
        const Array<int, 2> ev = virtualtest::edgVtxOf(*rect);
        // Six real edges with three of them joined leave 6 - 3 + 1 = 4 virtual edges, the
        // composite being entity 0.
        ed.composite(1, {{bottom[0], 1}, {bottom[1], 1}, {bottom[2], 1}});
        // Row 1 of the edge-vertex table gives the end vertex of an edge, so the ends of the first
        // two bottom edges are the two vertices inside the joined bottom. The composite no longer
        // needs them.
        ed.ignore(0, {ev(1, static_cast<std::size_t>(bottom[0])), ev(1, static_cast<std::size_t>(bottom[1]))});
        VirtualTopo& t = ed.topo();
        expectConsistent(t);
        EXPECT_EQ(t.getNumEnt(0), 4);
        EXPECT_EQ(t.getNumEnt(1), 4);
        EXPECT_EQ(t.getNEntMesh(0), 4);
        // Ignoring shortens the physics list but not the mesh list: four vertices stay in front
        // and the two ignored ones move to a tail at positions 4 and 5.
        EXPECT_EQ(t.meshEnt[0].size(), 6u);
        EXPECT_TRUE(t.isVirtual(1, 0));
        EXPECT_EQ(t.getRealEdgIx(0), bottom[0]);
        EXPECT_EQ(t.getVirtEntIx(1, bottom[2]), 0);
        EXPECT_EQ(t.getRealEdgDirection(bottom[2]), 1);
        EXPECT_TRUE(t.isIgnored(0, ev(1, static_cast<std::size_t>(bottom[0]))));
        // The second vertex ignored sits last in the tail, hence 5. The first flag decides whether
        // the tail is searched; without it the same vertex counts as not found.
        EXPECT_EQ(t.findVirtEntIx(0, ev(1, static_cast<std::size_t>(bottom[1])), true, false), 5);
        EXPECT_EQ(t.findVirtEntIx(0, ev(1, static_cast<std::size_t>(bottom[1])), false, false), -1);
        qnvec::Vector<int> unused;
        t.getUnusedRealEnt(0, unused);
        EXPECT_EQ(unused.size(), 2u);
        qnvec::Vector<int> ix;
        t.getVirtEntIxVec(0, true, ix);
        EXPECT_EQ(ix[static_cast<std::size_t>(ev(1, static_cast<std::size_t>(bottom[1])))], 5);
        qnvec::TvBoolVector bits(6);
        t.markUsedRealEnt(0, bits);
        EXPECT_EQ(bits.count(), 4u);
    }
    {
        SCOPED_TRACE("two rectangles joined across their shared edge");
        auto two = virtualtest::twoRectangles();
        TopoEditor ed(*two);
        ed.ignore(1, {3});
        ed.composite(2, {{0, 1}, {1, 1}});
        expectConsistent(ed.topo());
        EXPECT_EQ(ed.topo().getNumEnt(2), 1);
        EXPECT_EQ(ed.topo().getRealDomIx(0), 0);
        EXPECT_TRUE(ed.topo().isIgnored(1, 3));
    }
    {
        SCOPED_TRACE("the disc as one closed composite edge");
        auto disc = virtualtest::disc();
        TopoEditor ed(*disc);
        // The four arcs form a loop, so three of the four vertices can go, but vertex 0 has to
        // stay as both start and end of the closed edge.
        ed.composite(1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
        ed.ignore(0, {1, 2, 3});
        expectConsistent(ed.topo());
        EXPECT_EQ(ed.topo().getNumEnt(0), 1);
        EXPECT_EQ(ed.topo().getNumEnt(1), 1);
        EXPECT_NEAR(ed.topo().ent[1][0]->getArcLength(*disc), 2 * std::numbers::pi, 1e-6);
    }
    {
        SCOPED_TRACE("a collapsed edge of the unit box");
        auto box = virtualtest::unitBox();
        TopoEditor ed(*box);
        // Collapsing edge 0 takes away one edge, 12 to 11, and makes its end vertices 0 and 1 one
        // virtual vertex, 8 to 7.
        ed.collapseEdge(0, 0, 1);
        VirtualTopo& t = ed.topo();
        expectConsistent(t);
        EXPECT_EQ(t.getNumEnt(1), 11);
        EXPECT_EQ(t.getNumEnt(0), 7);
        EXPECT_FALSE(t.isIgnored(1, 0));  // collapsed, not ignored
        EXPECT_TRUE(t.isRemoved(1, 0));
        EXPECT_EQ(t.getVirtEntIx(0, 1), 0);
        // The map is indexed by real vertex and gives the virtual vertex it was merged into. A
        // vertex that was merged with no other, such as 2, gets -1.
        qnvec::Vector<int> merged;
        t.getMergedVtxMap(false, merged);
        EXPECT_EQ(merged[0], 0);
        EXPECT_EQ(merged[1], 0);
        EXPECT_EQ(merged[2], -1);
        EXPECT_TRUE(t.meshEnt[1].back()->hasCollapsedRealEnt());
    }
    {
        SCOPED_TRACE("the lips of a slit merged");
        auto slit = virtualtest::slitSquare();
        TopoEditor ed(*slit);
        // Edge 2 enters the merged edge with direction -1, against edge 1; the direction and part
        // queries below all go back to this sign.
        ed.merge(1, {1, 2}, {1, -1});
        ed.merge(0, {1, 3});
        VirtualTopo& t = ed.topo();
        expectConsistent(t);
        EXPECT_EQ(t.getRealEdgDirection(2), -1);
        EXPECT_EQ(t.getVirtEntIx(1, 2), 1);
        VirtualTopo::RealEdgPartMap parts;
        t.getRealEdgParts(parts);
        ASSERT_EQ(parts.size(), 1u);
        // Edge 1 leads the merged edge and gets no entry; edge 2 does. The tuple opens with the
        // index of the virtual edge that holds it.
        EXPECT_EQ(parts.at(2), std::make_tuple(1, 1, -1));
        RealEntList part;
        t.getRealEdgPartIx(2, part);
        // Directions are relative to the real edge asked for, so edge 2 itself reads Forward. Its
        // stored sign -1 multiplies both: edge 1 goes from 1 to -1, and edge 2 from -1 to 1.
        EXPECT_EQ(part, (RealEntList{{1, Reverse}, {2, Forward}}));
        std::set<int> vtx;
        t.addFacEdgData(virtualtest::edgVtxOf(*slit), vtx);
        EXPECT_EQ(vtx, (std::set<int>{1, 2, 3}));
        // The real edge in no part of two edges, and one found only in the ignored tail.
        EXPECT_EQ(keyOf([&] { t.getRealEdgPartIx(0, part); }), "Tavrel_assertion_failure");
        ed.ignore(1, {1});
        // The second argument of keyOf receives the source file the error names, which ties the
        // refusal to a check in the topology itself and not in a helper it calls.
        std::string file;
        EXPECT_EQ(keyOf([&] { t.getRealEdgPartIx(2, part); }, &file), "Tavrel_assertion_failure");
        EXPECT_EQ(file, "virtualtopo");
        // Parts of the ignored tail enter the map with -1 as edge index.
        parts.clear();
        t.getRealEdgParts(parts);
        EXPECT_EQ(parts, (VirtualTopo::RealEdgPartMap{{2, std::make_tuple(-1, 1, -1)}}));
    }
}

// The same three edits run on fixtures of two and three dimensions, so expectations are written
// relative to sdim and to the real counts of the geometry, not as fixed numbers.
TEST(VirtualTopo, EveryFixtureEditedAnswersItsQueries) {
    struct Case {
        const char* name;
        std::shared_ptr<Geom> g;
    };
    const Case cases[] = {
        {"unit box", virtualtest::unitBox()},
        {"box with a split top", virtualtest::boxWithSplitTop()},
        {"two boxes", virtualtest::twoBoxes()},
        {"long edge block", virtualtest::longEdgeBlock()},
        {"rectangle", virtualtest::rectangle()},
        {"rectangle with a split bottom", virtualtest::rectangleWithSplitBottom()},
        {"two rectangles", virtualtest::twoRectangles()},
        {"disc", virtualtest::disc()},
        {"slit square", virtualtest::slitSquare()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int sdim = c.g->getSdim();
        TopoEditor ed(*c.g);
        VirtualTopo& t = ed.topo();
        for (int d = 0; d <= sdim; ++d) EXPECT_EQ(t.getNumEnt(d), c.g->getNumEnt(d));
        ed.merge(1, {0, 1}, {1, -1});
        ed.ignore(0, {0});
        // In 2-D sdim - 1 is 1, so this composite works on the edges that the merge has just
        // changed. In 3-D it joins faces and leaves the merged edges alone.
        ed.composite(sdim - 1, {{0, 1}, {1, -1}});
        expectConsistent(t);
        EXPECT_EQ(t.getVirtEntIx(0, 0), -1);
        // With vertex 0 gone to the ignored tail the remaining vertices close up, so real vertex 1
        // becomes virtual vertex 0.
        EXPECT_EQ(t.getVirtEntIx(0, 1), 0);
        EXPECT_EQ(t.getNumEnt(0), c.g->getNumVtx() - 1);
        EXPECT_EQ(t.getNumEnt(sdim), c.g->getNumEnt(sdim));
        EXPECT_EQ(t.getVirtEntIx(sdim - 1, 1), 0);
        EXPECT_TRUE(t.isVirtual(sdim - 1, 0));
        qnvec::Vector<int> unused;
        t.getUnusedRealEnt(0, unused);
        EXPECT_EQ(unused, (qnvec::Vector<int>{0}));
        std::vector<qnvec::Vector<int>> used;
        t.getUsedRealEnt(*c.g->getDomAdj(), used);
        EXPECT_EQ(used[static_cast<std::size_t>(sdim)].size(), static_cast<std::size_t>(c.g->getNumEnt(sdim)));
    }
}

// Sharing has to survive a copy because edits act on objects: an entity held in two places must
// stay one object, or a later swap or renumbering would reach one holder and miss the other.
TEST(VirtualTopo, CopiesKeepTheirSharingAndShareNothingWithTheSource) {
    std::vector<int> bottom;
    auto rect = virtualtest::rectangleWithSplitBottom(&bottom);
    TopoEditor ed(*rect);
    ed.composite(1, {{bottom[0], 1}, {bottom[1], 1}, {bottom[2], 1}});
    VirtualTopo& src = ed.topo();
    // A member held by two containers: the composite and a mesh-keep entity in the tail.
    const auto shared = std::dynamic_pointer_cast<CompositeEnt>(src.meshEnt[1][0])->members[1];
    // Kind 2 puts the entity into the ignored tail wrapped in an IgnoEnt, which is why the copy is
    // later unwrapped through wrappedEnt before its member is compared.
    src.addEnt(1, std::make_shared<MeshKeepEnt>(shared), 2);
    // The full mesh map and the changed flag are set by hand so that the checks can see the copy
    // reset them. The real-to-virtual map and the physics counts, in contrast, are carried over.
    src.fullMeshMap.assign(3, {});
    src.changed = true;
    const VirtualTopo copy(src);
    EXPECT_EQ(copy.version, -1);
    EXPECT_TRUE(copy.fullMeshMap.empty());
    EXPECT_FALSE(copy.changed);
    EXPECT_EQ(copy.realToVirt, src.realToVirt);
    EXPECT_EQ(copy.numPhysicsEnt, src.numPhysicsEnt);
    std::set<const VirtualEnt*> srcObjects;
    for (const auto& lists : {&src.ent, &src.meshEnt})
        for (const auto& l : *lists)
            for (const auto& e : l) srcObjects.insert(e.get());
    for (std::size_t d = 0; d < copy.ent.size(); ++d) {
        for (std::size_t i = 0; i < copy.ent[d].size(); ++i) {
            // The physics list is the front part of the mesh list here, so equal positions must
            // give the same object in the copy as well.
            EXPECT_EQ(copy.ent[d][i], copy.meshEnt[d][i]);
            EXPECT_FALSE(srcObjects.count(copy.ent[d][i].get()));
            EXPECT_EQ(text(*copy.ent[d][i]), text(*src.ent[d][i]));
        }
    }
    const auto& c0 = dynamic_cast<const CompositeEnt&>(*copy.meshEnt[1][0]);
    const auto& ig = dynamic_cast<const IgnoEnt&>(*copy.meshEnt[1].back());
    // The second member of the composite and the entity inside the mesh-keep entity were one
    // object in the source. They must again be one object in the copy, and a new one, as the next
    // check shows.
    EXPECT_EQ(dynamic_cast<const MeshKeepEnt&>(*ig.wrappedEnt).members[0], c0.members[1]);
    EXPECT_NE(c0.members[1], shared);
    // A swap through the copy's full mesh list shows through its physics list; the source stays.
    VirtualTopo swapped(src);
    const std::string before = text(*src.ent[1][0]);
    swapped.swapEdgOrient(0, *rect);
    EXPECT_NE(text(*swapped.ent[1][0]), before);
    EXPECT_EQ(text(*swapped.ent[1][0]), text(*swapped.meshEnt[1][0]));
    EXPECT_EQ(text(*src.ent[1][0]), before);
}

// Lists that differ: of other lengths, with an object at other places of the two lists, and a
// dimension only one list has.
TEST(VirtualTopo, CopiesOfListsThatDiffer) {
    VirtualTopo src(2);
    const VirtualEntPtr a = std::make_shared<RealEnt>(0);
    const VirtualEntPtr b = std::make_shared<RealEnt>(1);
    const VirtualEntPtr c = std::make_shared<CompositeEnt>(VirtualEntList{a, b}, std::vector<int>{1, -1});
    // The composite stands at position 2 here but at position 0 in the physics list below, so a
    // copy that paired the lists by position would join the wrong objects.
    src.meshEnt[1] = {a, b, c, std::make_shared<IgnoEnt>()};
    src.ent[1] = {c, b};
    src.ent[0] = {std::make_shared<RealEnt>(4)};
    // This gives the physics lists a fourth dimension that the mesh lists lack, and puts into it
    // an object the mesh list holds under dimension 1.
    src.ent.push_back({a});
    const VirtualTopo copy(src);
    ASSERT_EQ(copy.ent.size(), 4u);
    ASSERT_EQ(copy.meshEnt.size(), 3u);
    ASSERT_EQ(copy.meshEnt[1].size(), 4u);
    ASSERT_EQ(copy.ent[1].size(), 2u);
    EXPECT_TRUE(copy.meshEnt[0].empty());
    // This entity is in the physics list alone, so it has no counterpart in the mesh list to be
    // taken from and must still be copied.
    ASSERT_EQ(copy.ent[0].size(), 1u);
    const auto& cc = dynamic_cast<const CompositeEnt&>(*copy.meshEnt[1][2]);
    EXPECT_EQ(copy.ent[1][0], copy.meshEnt[1][2]);
    EXPECT_EQ(copy.ent[1][1], copy.meshEnt[1][1]);
    EXPECT_EQ(cc.members[0], copy.meshEnt[1][0]);
    EXPECT_EQ(cc.members[1], copy.meshEnt[1][1]);
    // The sharing holds across dimensions too: the entity under dimension 3 is the same new object
    // as the first mesh edge.
    EXPECT_EQ(copy.ent[3][0], copy.meshEnt[1][0]);
    for (const auto& e : {copy.meshEnt[1][0], copy.meshEnt[1][1], copy.meshEnt[1][2], copy.ent[0][0]})
        for (const auto& s : {a, b, c, src.ent[0][0]}) EXPECT_NE(e, s);
    EXPECT_EQ(text(*copy.meshEnt[1][2]), text(*c));
    EXPECT_EQ(text(*copy.ent[0][0]), "Real 4 ");
    EXPECT_TRUE(copy.meshEnt[1][3]->isIgnored());
}

TEST(VirtualTopo, QueryEdgeCases) {
    auto box = virtualtest::unitBox();
    TopoEditor ed(*box);
    VirtualTopo& t = ed.topo();
    // The pointer is compared again after the out-of-range queries, one below the first index and
    // one past the last, to show that they return -1 without disturbing the list.
    const auto* firstEdge = t.ent[1][0].get();
    EXPECT_EQ(t.getRealEdgIx(-1), -1);
    EXPECT_EQ(t.getRealEdgIx(t.getNumEnt(1)), -1);
    EXPECT_EQ(t.ent[1][0].get(), firstEdge);
    // A list of only ignored entities counts 0 mesh entities.
    std::vector<int> all(8);
    for (int i = 0; i < 8; ++i) all[static_cast<std::size_t>(i)] = i;
    ed.ignore(0, all);
    EXPECT_EQ(t.getNEntMesh(0), 0);
    EXPECT_EQ(t.meshEnt[0].size(), 8u);
    EXPECT_EQ(t.numPhysicsEnt[0], 0);
    // Ignored, collapsed or removed real entities.
    ed.ignore(1, {3});
    // Slot 0 holds collapsed edges. The set is edited directly, with no collapse carried out, to
    // show that it alone turns the answer for a removed edge from ignored to not ignored.
    t.collapsedEnt[0].insert(3);
    EXPECT_FALSE(t.isIgnored(1, 3));
    t.collapsedEnt[0].clear();
    EXPECT_TRUE(t.isIgnored(1, 3));
    EXPECT_FALSE(t.isIgnored(1, 4));
    // Slot 2 belongs to dimension 3, which is the domain dimension of the box, and there a
    // collapsed listing does not change the answer.
    ed.ignore(3, {0});
    t.collapsedEnt[2].insert(0);
    EXPECT_TRUE(t.isIgnored(3, 0));
    {
        // In 2-D the domains are of dimension 2: a removed domain is ignored even when it is
        // listed as collapsed, while a collapsed edge is not.
        auto two = virtualtest::twoRectangles();
        TopoEditor ed2(*two);
        VirtualTopo& t2 = ed2.topo();
        ed2.ignore(2, {1});
        ed2.ignore(1, {0});
        t2.collapsedEnt[1].insert(1);
        t2.collapsedEnt[0].insert(0);
        EXPECT_TRUE(t2.isIgnored(2, 1));
        // Domain 0 is still held by an entity, so it is not ignored; being absent from the tail is
        // enough.
        EXPECT_FALSE(t2.isIgnored(2, 0));
        EXPECT_FALSE(t2.isIgnored(1, 0));
    }
    // addEnt: physics, mesh control (before the tail) and ignored.
    const int phys = t.numPhysicsEnt[2];
    t.changed = false;
    t.addEnt(2, std::make_shared<RealEnt>(9), 0);
    EXPECT_EQ(t.numPhysicsEnt[2], phys + 1);
    EXPECT_TRUE(t.changed);
    t.addEnt(2, std::make_shared<MeshKeepEnt>(std::make_shared<RealEnt>(1)), 1);
    t.addEnt(2, std::make_shared<RealEnt>(4), 2);
    // An entity that is already ignored goes in as it is, whereas the plain real entity before it
    // gets wrapped. The texts below show this as "Igno - " and "Igno Real 4 ".
    t.addEnt(2, std::make_shared<IgnoEnt>(), 2);
    EXPECT_EQ(text(*t.meshEnt[2][static_cast<std::size_t>(phys)]), "Real 9 ");
    EXPECT_EQ(text(*t.meshEnt[2][static_cast<std::size_t>(t.getNEntMesh(2) - 1)]), "Mesh 1 Real 1 1 ");
    EXPECT_EQ(text(*t.meshEnt[2][t.meshEnt[2].size() - 2]), "Igno Real 4 ");
    EXPECT_EQ(text(*t.meshEnt[2].back()), "Igno - ");
    std::string file;
    EXPECT_EQ(keyOf([&] { t.addEnt(2, std::make_shared<RealEnt>(1), 3); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
}

TEST(VirtualTopo, EntityMapsAndGroups) {
    auto rect = virtualtest::rectangleWithSplitBottom();
    TopoEditor ed(*rect);
    VirtualTopo& t = ed.topo();
    // Ignoring edge 5 leaves five edges and a tail of one, so the map of four entries below stops
    // short of both e4 and the tail.
    ed.ignore(1, {5});
    ASSERT_EQ(t.meshEnt[1].size(), 6u);
    const auto e0 = t.meshEnt[1][0], e1 = t.meshEnt[1][1], e2 = t.meshEnt[1][2], e3 = t.meshEnt[1][3],
               e4 = t.meshEnt[1][4], tail = t.meshEnt[1][5];
    // On meshEnt: kept entities move, removed ones are wrapped behind the largest new index,
    // the entities beyond the map keep their places at the end.
    t.applyEntMap(1, {1, -1, 0, -1}, false, false);
    ASSERT_EQ(t.meshEnt[1].size(), 6u);
    EXPECT_EQ(t.meshEnt[1][0], e2);
    EXPECT_EQ(t.meshEnt[1][1], e0);
    EXPECT_EQ(dynamic_cast<IgnoEnt&>(*t.meshEnt[1][2]).wrappedEnt, e1);
    EXPECT_EQ(dynamic_cast<IgnoEnt&>(*t.meshEnt[1][3]).wrappedEnt, e3);
    EXPECT_EQ(t.meshEnt[1][4], e4);
    EXPECT_EQ(t.meshEnt[1][5], tail);
    // Five physics edges less the two removed ones.
    EXPECT_EQ(t.numPhysicsEnt[1], 3);
    // On ent: the old size, empty slots as empty ignored entities, or shrunk.
    t.ent[1] = {e0, e1, e2};
    // The first flag chooses the physics list, the second shrinks it. Here e0 goes to 2 and e2 to
    // 0, and slot 1, which nothing maps to, is filled so that the list keeps its three entries.
    t.applyEntMap(1, {2, -1, 0}, true, false);
    ASSERT_EQ(t.ent[1].size(), 3u);
    EXPECT_EQ(t.ent[1][0], e2);
    EXPECT_EQ(text(*t.ent[1][1]), "Igno - ");
    EXPECT_EQ(t.ent[1][2], e0);
    // Moving entities in the physics list must also update the real-to-virtual map, or lookups
    // would still give the old position 0.
    EXPECT_EQ(t.getVirtEntIx(1, e0->getRealEntIx()), 2);
    // Only the third entity is kept, at index 0, so the shrunk list ends after one entry.
    t.applyEntMap(1, {-1, -1, 0}, true, true);
    EXPECT_EQ(t.ent[1].size(), 1u);
    // New indices outside the list are refused before anything changes.
    const auto keep = t.meshEnt[1];
    std::string file;
    // Index 9 lies past the end of the list. In the call after it, -2 is refused because -1 is the
    // one negative value with a meaning, namely removal.
    EXPECT_EQ(keyOf([&] { t.applyEntMap(1, {0, 9}, false, false); }, &file), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo");
    EXPECT_EQ(keyOf([&] { t.applyEntMap(1, {-2}, true, false); }), "Tavrel_assertion_failure");
    EXPECT_EQ(t.meshEnt[1], keep);
    // Groups: shared old entities, composites, empty groups and members beyond the list.
    t.ent[1] = {e0, e1, e2};
    // A single old entity with direction 1 is reused as the same object, and two of them become a
    // composite with their signs. The empty group and the group naming 7, past the three entities,
    // both become empty ignored entities so that later groups keep their index.
    t.compositeEntGroups(1, {{{2, 1}}, {{0, 1}, {1, -1}}, {}, {{7, 1}}}, true);
    ASSERT_EQ(t.ent[1].size(), 4u);
    EXPECT_EQ(t.ent[1][0], e2);
    EXPECT_EQ(text(*t.ent[1][1]), "Comp 2 " + text(*e0) + "1 " + text(*e1) + "-1 ");
    EXPECT_EQ(text(*t.ent[1][2]), "Igno - ");
    EXPECT_EQ(text(*t.ent[1][3]), "Igno - ");
    // Regrouping the mesh list replaces what stands before the tail and keeps the tail, so one
    // group must give a list of 1 + tailSize entries.
    const std::size_t tailSize = t.meshEnt[1].size() - static_cast<std::size_t>(t.getNEntMesh(1));
    t.compositeEntGroups(1, {{{0, 1}, {1, 1}}}, false);
    EXPECT_EQ(t.meshEnt[1].size(), 1 + tailSize);
    EXPECT_EQ(t.meshEnt[1].back(), tail);
}

TEST(VirtualTopo, RealToVirtualMapAgainstADenseMatrix) {
    std::vector<int> bottom;
    auto rect = virtualtest::rectangleWithSplitBottom(&bottom);
    TopoEditor ed(*rect);
    ed.composite(1, {{bottom[2], -1}, {bottom[1], -1}});
    ed.merge(1, {0, 1}, {1, -1});
    ed.ignore(0, {2});
    ed.composite(2, {{0, 1}});
    VirtualTopo& t = ed.topo();
    // A collapsed edge in its place, after an edge with real edges: its row stays empty.
    t.meshEnt[1][1] = std::make_shared<CollapsedEnt>(t.meshEnt[1][1]);
    for (int d = 0; d <= 2; ++d) {
        SCOPED_TRACE(d);
        Sparse s;
        t.getRealToVirtMap(d, s);
        // For the domain dimension the matrix has an extra row and column 0 holding a single 1, so
        // virtual domain i is in row i + 1 and real domain r in column r + 1. Other dimensions are
        // not shifted.
        const int sh = d == 2 ? 1 : 0;
        const int rows = t.getNEntMesh(d) + sh, cols = t.numRealEnt[static_cast<std::size_t>(d)] + sh;
        ASSERT_EQ(s.getM(), rows);
        ASSERT_EQ(s.getN(), cols);
        std::vector<std::vector<double>> dense(static_cast<std::size_t>(rows), std::vector<double>(static_cast<std::size_t>(cols)));
        if (sh) dense[0][0] = 1.0;
        for (int i = 0; i < t.getNEntMesh(d); ++i) {
            RealEntList reals;
            // Asked with false, the collapsed edge yields no real edges, so its row in the
            // reference stays zero too.
            t.meshEnt[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)]->getAllRealEnt(false, reals);
            // Each entry is the direction of the real entity within the virtual one, so an edge
            // merged with sign -1 gives -1 in its column.
            for (const auto& [r, dir] : reals) dense[static_cast<std::size_t>(i + sh)][static_cast<std::size_t>(r + sh)] += static_cast<int>(dir);
        }
        // The sparse matrix is stored by columns: the entries of column j lie between two
        // successive column pointers, each with its row index. They are unpacked into a dense
        // table so that their order within a column does not matter.
        std::vector<std::vector<double>> got(static_cast<std::size_t>(rows), std::vector<double>(static_cast<std::size_t>(cols)));
        for (int j = 0; j < cols; ++j)
            for (std::uint64_t k = s.getColPtr()[j]; k < s.getColPtr()[j + 1]; ++k)
                got[static_cast<std::size_t>(s.getRow()[k])][static_cast<std::size_t>(j)] += s.getDoubleVal()[k];
        EXPECT_EQ(got, dense);
    }
}

// The used real entities by a scan of the edge-vertex table: ignored edges (the boundary
// dimension) use nothing, an ignored vertex uses its real vertex when a used edge meets it.
TEST(VirtualTopo, UsedRealEntitiesAgainstBruteForce) {
    std::vector<int> bottom;
    auto rect = virtualtest::rectangleWithSplitBottom(&bottom);
    const Array<int, 2> ev = virtualtest::edgVtxOf(*rect);
    // inner1 joins the first and second bottom edges, inner2 the second and third. With the last
    // two edges ignored, inner1 still touches a used edge and counts as used, while inner2 does
    // not.
    const int inner1 = ev(1, static_cast<std::size_t>(bottom[0])), inner2 = ev(1, static_cast<std::size_t>(bottom[1]));
    TopoEditor ed(*rect);
    ed.ignore(1, {bottom[1], bottom[2]});
    ed.ignore(0, {inner1, inner2});
    VirtualTopo& t = ed.topo();
    std::vector<qnvec::Vector<int>> used;
    t.getUsedRealEnt(*rect->getDomAdj(), used);
    ASSERT_EQ(used.size(), 3u);
    std::vector<bool> edgeUsed(static_cast<std::size_t>(rect->getNumEdg()));
    for (const auto& e : t.meshEnt[1]) {
        // Ignored edges must be skipped before their real edges are read, because asking with true
        // could otherwise mark edges that nothing uses.
        if (e->isIgnored()) continue;
        RealEntList r;
        e->getAllRealEnt(true, r);
        for (auto p : r) edgeUsed[static_cast<std::size_t>(p.first)] = true;
    }
    qnvec::Vector<int> expectedEdges, expectedVertices;
    for (std::size_t e = 0; e < edgeUsed.size(); ++e)
        if (edgeUsed[e]) expectedEdges.push_back(static_cast<int>(e));
    for (int v = 0; v < rect->getNumVtx(); ++v) {
        bool touches = false;
        for (std::size_t e = 0; e < edgeUsed.size(); ++e)
            if (edgeUsed[e] && (ev(0, e) == v || ev(1, e) == v)) touches = true;
        // Only ignored vertices depend on their edges; the others are used as they are.
        if (touches || (v != inner1 && v != inner2)) expectedVertices.push_back(v);
    }
    EXPECT_EQ(used[1], expectedEdges);
    EXPECT_EQ(used[0], expectedVertices);
    // The rectangle has one domain, entity 0 in the lists, and this result gives it as 1.
    EXPECT_EQ(used[2], (qnvec::Vector<int>{1}));
}

// Physics and mesh lists share their objects, so a renumbering that walked both would apply the
// map twice. With 0 to 3 and 3 to 7, a real entity 0 would end as 7 where 3 is right.
TEST(VirtualTopo, RandomRenumberingsChangeEachSharedObjectOnce) {
    std::vector<int> bottom;
    auto rect = virtualtest::rectangleWithSplitBottom(&bottom);
    // The fixed seed gives the same maps on every run, so a failing trial number can be
    // reproduced.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        TopoEditor ed(*rect);
        ed.composite(1, {{bottom[0], 1}, {bottom[1], 1}});
        ed.merge(0, {0, 1});
        ed.ignore(1, {2});
        VirtualTopo& t = ed.topo();
        t.collapsedEnt[0] = {1, 4};
        // The lists before, as (real, direction) per entity.
        std::vector<std::vector<RealEntList>> before(3);
        for (std::size_t d = 0; d < 3; ++d)
            for (const auto& e : t.meshEnt[d]) {
                RealEntList r;
                e->getAllRealEnt(true, r);
                before[d].push_back(r);
            }
        // About one real entity in five is left out of its map to cover the missing case. New
        // numbers are drawn from 0 to 99, so they may also coincide with old ones or with each
        // other.
        std::vector<std::map<int, int>> maps(3);
        for (std::size_t d = 0; d < 3; ++d)
            for (int r = 0; r < t.numRealEnt[d]; ++r)
                if (rng() % 5) maps[d][r] = static_cast<int>(rng() % 100);
        const std::set<int> collapsedBefore = t.collapsedEnt[0];
        t.renumberRealEnt(maps);
        for (std::size_t d = 0; d < 3; ++d)
            for (std::size_t i = 0; i < t.meshEnt[d].size(); ++i) {
                RealEntList expected = before[d][i];
                for (auto& p : expected) {
                    const auto it = maps[d].find(p.first);
                    // A real entity without a map entry becomes -1 and stays in the list with its
                    // direction, so the number of real entities per virtual one does not change.
                    p.first = it == maps[d].end() ? -1 : it->second;
                }
                RealEntList got;
                t.meshEnt[d][i]->getAllRealEnt(true, got);
                EXPECT_EQ(got, expected);
            }
        // Collapsed edges behave differently: one missing from the map is dropped from the set
        // instead of turning into -1. Slot 0 holds edges, hence the map of dimension 1.
        std::set<int> collapsed;
        for (int r : collapsedBefore)
            if (maps[1].count(r)) collapsed.insert(maps[1].at(r));
        EXPECT_EQ(t.collapsedEnt[0], collapsed);
        EXPECT_TRUE(t.changed);
    }
}

TEST(VirtualTopo, LookupsOfRealEntitiesNoEntityHolds) {
    auto rect = virtualtest::rectangle();
    TopoEditor ed(*rect);
    // Real edge 2 is now held by the ignored tail alone, and that does not count as an entity that
    // could give it a direction.
    ed.ignore(1, {2});
    VirtualTopo& t = ed.topo();
    std::string file;
    EXPECT_EQ(keyOf([&] { t.getRealEdgDirection(2); }, &file), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo");
    EXPECT_EQ(keyOf([&] { t.getRealEdgDirection(-5); }), "Tavrel_assertion_failure");
    // Inconsistent maps, as a file may give them, are refused before a write out of bounds.
    t.realToVirt[0][17] = 0;
    qnvec::Vector<int> out;
    EXPECT_EQ(keyOf([&] { t.getVirtEntIxVec(0, false, out); }), "Tavrel_assertion_failure");
    EXPECT_EQ(keyOf([&] { t.getMergedVtxMap(false, out); }), "Tavrel_assertion_failure");
    // The bad vertex entry is taken out again so that the next refusal comes from the edge list
    // alone.
    t.realToVirt[0].erase(17);
    // Real edge 40 is hidden inside an ignored entity, so the following call passes true to
    // include the tail, where the index has to be checked as well.
    t.meshEnt[1].push_back(std::make_shared<IgnoEnt>(std::make_shared<RealEnt>(40)));
    EXPECT_EQ(keyOf([&] { t.getVirtEntIxVec(1, true, out); }), "Tavrel_assertion_failure");
    std::vector<qnvec::Vector<int>> used;
    t.meshEnt[2].push_back(std::make_shared<RealEnt>(3));
    EXPECT_EQ(keyOf([&] { t.getUsedRealEnt(*rect->getDomAdj(), used); }), "Tavrel_assertion_failure");
}

TEST(VirtualTopo, KeptIdentityVerdictFollowsEdits) {
    // Each case asks first, so that the verdict is kept, then edits and asks again.
    auto rect = virtualtest::rectangle();
    const int n = rect->getNumEdg();
    using Edit = std::function<void(VirtualTopo&)>;
    struct Case {
        const char* name;
        Edit edit;
        int count;
        int parts;
        bool expected;
    };
    const int all = VirtualTopo::IdentityEntities | VirtualTopo::IdentityMap;
    const std::vector<Case> cases = {
        {"nothing edited", [](VirtualTopo&) {}, n, all, true},
        {"another real count", [](VirtualTopo&) {}, n + 1, VirtualTopo::IdentityEntities, false},
        {"composite through the primitive",
         [&](VirtualTopo& t) {
             // The groups cover every edge and number n - 1, the count asked for in this case, so
             // the verdict turns false because of the composite and not because of a wrong count.
             std::vector<VirtualTopo::Group> groups{{{0, 1}, {1, 1}}};
             for (int e = 2; e < n; ++e) groups.push_back({{e, 1}});
             t.compositeEntGroups(1, groups, true);
         },
         n - 1, VirtualTopo::IdentityEntities, false},
        {"entity map through the primitive",
         [&](VirtualTopo& t) {
             qnvec::Vector<int> map;
             // Reversing the order keeps the count and the set of real edges, so only a check of
             // each position can tell this from the identity.
             for (int e = 0; e < n; ++e) map.push_back(n - 1 - e);
             t.applyEntMap(1, map, true, false);
         },
         n, all, false},
        {"real entities renumbered", [](VirtualTopo& t) { t.renumberRealEnt({{}, {{0, 1}, {1, 0}}}); }, n,
         VirtualTopo::IdentityEntities, false},
        {"key erased in the field", [](VirtualTopo& t) { t.realToVirt[1].erase(0); }, n, VirtualTopo::IdentityKeys,
         false},
        {"values exchanged in the field, then forgotten",
         [](VirtualTopo& t) {
             std::swap(t.realToVirt[1][0], t.realToVirt[1][1]);
             // Exchanging two values changes neither the keys nor the size of the map, so the kept
             // verdict has to be dropped explicitly after such a direct edit.
             t.forgetIdentity();
         },
         n, VirtualTopo::IdentityMap, false},
        {"entity replaced in the field, then forgotten",
         [](VirtualTopo& t) {
             t.ent[1][0] = std::make_shared<RealEnt>(1);
             t.forgetIdentity();
         },
         n, VirtualTopo::IdentityEntities, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor ed(*rect);
        VirtualTopo& t = ed.topo();
        ASSERT_TRUE(t.isIdentity(1, n, all));
        c.edit(t);
        EXPECT_EQ(t.isIdentity(1, c.count, c.parts), c.expected);
    }
    // A copy works out its own verdict: values edited in the field without forgetting show there.
    TopoEditor ed(*rect);
    VirtualTopo& t = ed.topo();
    ASSERT_TRUE(t.isIdentity(1, n, all));
    // No forgetIdentity follows on purpose: the source may still hold its old verdict, and the
    // check is on a copy, which has to look at the values itself.
    std::swap(t.realToVirt[1][0], t.realToVirt[1][1]);
    EXPECT_FALSE(VirtualTopo(t).isIdentity(1, n, VirtualTopo::IdentityMap));
}

TEST(VirtualTopo, PhysicsAndFullMeshLists) {
    std::vector<int> bottom;
    auto rect = virtualtest::rectangleWithSplitBottom(&bottom);
    TopoEditor ed(*rect);
    ed.composite(1, {{bottom[0], 1}, {bottom[1], 1}});
    VirtualTopo& t = ed.topo();
    // hasMeshControlEnt: true exactly once after a change without mesh-control entities.
    EXPECT_TRUE(t.hasMeshControlEnt());
    EXPECT_FALSE(t.hasMeshControlEnt());
    EXPECT_FALSE(t.meshEntCountsDiffer());
    // A topology that never rebuilt its physics lists maps nothing; outside the vector fails.
    VirtualTopo::IndexMap m{{1, {2}}};
    t.getGeomToMeshGeom(1, m);
    EXPECT_TRUE(m.empty());
    t.getFullMeshMap(1, m);
    EXPECT_TRUE(m.empty());
    // With no slots at all each dimension counts as unmapped and nothing is refused. Once the
    // vector has 3 slots, dimension 3 lies outside it and raises an error, as does -1.
    EXPECT_EQ(keyOf([&] { t.getGeomToMeshGeom(3, m); }), "");
    t.geomToMeshGeom.assign(3, {});
    EXPECT_EQ(keyOf([&] { t.getGeomToMeshGeom(3, m); }), "Unsupported_dimension");
    EXPECT_EQ(keyOf([&] { t.getGeomToMeshGeom(-1, m); }), "Unsupported_dimension");
    t.fullMeshMap.assign(3, {});
    t.fullMeshMap[1][0] = {0, 4};
    t.getFullMeshMap(1, m);
    EXPECT_EQ(m.at(0), (qnvec::Vector<int>{0, 4}));
    EXPECT_EQ(keyOf([&] { t.getFullMeshMap(7, m); }), "Unsupported_dimension");
    // Without mesh-control entities the rebuild stops after copying: ent is meshEnt without
    // its ignored tail, geomToMeshGeom untouched.
    t.addEnt(1, std::make_shared<RealEnt>(bottom[2]), 2);
    // The physics list and its lookup map are emptied so that the consistency check can pass only
    // if the rebuild restores both from the mesh list.
    t.ent[1].clear();
    t.realToVirt[1].clear();
    // This record is a marker: finding it intact after the rebuild shows that the rebuild stopped
    // before the step that writes such records.
    t.geomToMeshGeom[1][0] = {0, 7};
    t.updatePhysicsEnt(noGeometry());
    expectConsistent(t);
    EXPECT_EQ(t.geomToMeshGeom[1].at(0), (qnvec::Vector<int>{0, 7}));
    // Edge 0 lies within the physics count and answers true because of the record {0, 7}; edge 1
    // has no record and answers false.
    EXPECT_TRUE(t.isMeshControlEnt(1, 0));
    EXPECT_FALSE(t.isMeshControlEnt(1, 1));
    // Vertices are never mesh-control entities; past the physics count other entities are.
    EXPECT_FALSE(t.isMeshControlEnt(0, 100));
    EXPECT_TRUE(t.isMeshControlEnt(1, t.numPhysicsEnt[1]));
    // A mesh-control entity: the full mesh view shows it (the physics rebuild around it is
    // tested with the mesh-control entities).
    t.addEnt(1, std::make_shared<MeshKeepEnt>(std::make_shared<RealEnt>(bottom[2])), 1);
    // Clearing the flag makes sure the next answer is due to the mesh-control entity itself and
    // not to a pending change, which alone gave true at the start of this test.
    t.changed = false;
    EXPECT_TRUE(t.hasMeshControlEnt());
    t.useFullMeshEnt();
    // The mesh-control edge is not in the physics count, so the full view is longer by exactly
    // one.
    EXPECT_EQ(t.getNumEnt(1), t.numPhysicsEnt[1] + 1);
    EXPECT_FALSE(t.meshEntCountsDiffer());
    // Shortening the list by hand makes it one entry shorter than the non-ignored part of the mesh
    // list, the difference the query has to report.
    t.ent[1].pop_back();
    EXPECT_TRUE(t.meshEntCountsDiffer());
}

} // namespace
