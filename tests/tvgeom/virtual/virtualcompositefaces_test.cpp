// Tests of composite faces and domains: ignoring edges between faces (domains in 2-D) and
// faces between domains on virtual geometries, with the marks of "ignoadj", the keep-for-mesh
// form and the association of every step; the grouping of faces for a face collapse and the
// check for self-intersecting composite faces.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "compfacefixtures.h"
#include "domadj.h"
#include "exception.h"
#include "geom2real.h"
#include "geom2virtual.h"
#include "geomassoc.h"
#include "gridbox.h"
#include "real/cubegrid.h"
#include "real/tavrel2tables.h"
#include "sparse.h"
#include "virtualfixtures.h"
#include "virtualpeers.h"

namespace {

using namespace qngeom;
using Entries = std::map<std::pair<int, int>, double>;
using virtualtest::keyOf;
using virtualtest::TopoEditor;
using qnvec::DVec3;

// Turns the int entity numbers of the geometries into vector indices. A negative number becomes a
// huge index, which the bounds-checked access in flagsAt answers with an exception.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The entries of a sparse map by (row, column).
Entries entries(const Sparse& m) {
    Entries out;
    // The map is stored by columns: entries k from colPtr[j] up to colPtr[j + 1] belong to column
    // j, and the row array names their rows. A zero stored explicitly would appear in the result
    // too, so comparing two results also compares the stored pattern.
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k) out[{m.getRow()[k], j}] = m.getDoubleVal()[k];
    return out;
}

// The diagonal map of dimension d of the geometry's history (one parent).
Entries historyMap(const Geom& g, int d) {
    // Rows are the new entities and columns the old ones, so an entry (1, 2) says that old entity
    // 2 went into new entity 1. A missing history only records a failure and answers an empty map;
    // the test goes on and can report its other checks as well.
    const auto history = g.getAssocHistory();
    if (!history || history->getNParents() != 1) {
        ADD_FAILURE() << "no history of one parent";
        return {};
    }
    return entries(history->getParentMap(0)->getAssocMapRef(d));
}

// n flags, 1 at the listed entities.
std::vector<int> flagsAt(std::size_t n, const std::vector<int>& listed) {
    // A listed entity outside the n flags throws instead of being dropped, so a wrong number in a
    // case table shows up at once.
    std::vector<int> out(n, 0);
    for (int i : listed) out.at(at(i)) = 1;
    return out;
}

// The entities flagged 1.
std::vector<int> flagged(const std::vector<int>& flags) {
    // Answers ascending entity numbers, which is why the expected lists in the case tables have to
    // be sorted. Only the value 1 counts as flagged.
    std::vector<int> out;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == 1) out.push_back(static_cast<int>(i));
    return out;
}

// The edge of the table between vertices a and b, either way round.
template <class Table> int edgeJoining(const Table& t, int a, int b) {
    // The lookup in one direction can miss an edge stored from b to a, hence the second try. The
    // answer stays negative when neither direction finds one.
    const int e = virtualtest::edgeBetween(t, a, b);
    return e >= 0 ? e : virtualtest::edgeBetween(t, b, a);
}

// Entry d is the number of entities of dimension d in the current view. Two boxes sharing a face
// give {12, 20, 11, 2}: vertices, edges, faces, domains.
std::vector<int> counts(const Geom& g) {
    std::vector<int> out;
    for (int d = 0; d <= g.getSdim(); ++d) out.push_back(g.getNumEnt(d));
    return out;
}

// What a failed (or empty) step must leave as it was.
struct Snapshot {
    // The function is called as ::counts because the member of the same name hides it here.
    // Holding the history by shared pointer keeps the old object alive, so a history written later
    // cannot turn up at the same address and pass for the old one.
    explicit Snapshot(const Geom& g)
        : meshEnt(geomvirtual_cast(g).virtualTopoConstRef().meshEnt), counts(::counts(g)),
          history(g.getAssocHistory()), realSum(geomvirtual_cast(g).geomRealConstRef().geomReal().calculateCheckSum()) {}
    // The history is compared by identity: even an equal history written anew counts as a change.
    // The checksum is not compared here; DomainCases and FaceCases compare it themselves, also for
    // the cases that do composite.
    void expectUnchanged(const Geom& g) const {
        EXPECT_EQ(geomvirtual_cast(g).virtualTopoConstRef().meshEnt, meshEnt);
        EXPECT_EQ(::counts(g), counts);
        EXPECT_EQ(g.getAssocHistory(), history);
    }
    VirtualTopo::EntLists meshEnt;
    std::vector<int> counts;
    std::shared_ptr<AssocHistory> history;
    std::uint64_t realSum;
};

// Compositing works on the virtual topology only, so this checksum of the real geometry underneath
// has to be the same before and after each step.
std::uint64_t realSumOf(const Geom& g) { return geomvirtual_cast(g).geomRealConstRef().geomReal().calculateCheckSum(); }

// Ignores the faces flagged in ignoFac (and those between domains flagged in compDom) through
// the geometry's own adjacency; answers facOld2New.
std::vector<int> ignoreFaces(Geom3Virtual& g, std::vector<int>& ignoFac, std::vector<int>& ignoEdg,
                             std::vector<int>& ignoVtx, bool ignoAdj, const std::vector<int>& compDom = {},
                             bool keepForMesh = false) {
    // Fetched anew on each call, because an earlier step may have renumbered the entities and the
    // adjacency has to speak of the current ones.
    const auto adj = g.getDomAdj();
    std::vector<int> facOld2New;
    Geom3VirtualTest::compositeDom3D(g, compDom, ignoAdj, *adj, ignoVtx, ignoEdg, ignoFac, facOld2New, keepForMesh);
    return facOld2New;
}

// Ignores the edges flagged in ignoEdg (and those between the entities flagged in compEnt);
// answers edgOld2New.
std::vector<int> ignoreEdges(Geom& g, std::vector<int>& ignoEdg, std::vector<int>& ignoVtx, bool ignoAdj,
                             const std::vector<int>& compEnt = {}, bool keepForMesh = false) {
    const auto adj = g.getDomAdj();
    std::vector<int> edgOld2New;
    GeomVirtualTest::compositeEnt2D(geomvirtual_cast(g), compEnt, ignoAdj, *adj, ignoVtx, ignoEdg, edgOld2New,
                                    keepForMesh);
    return edgOld2New;
}

// The later step of the driver: ignores the marked vertices.
void ignoreVertices(Geom& g, std::vector<int>& ignoVtx) {
    const auto adj = g.getDomAdj();
    std::vector<int> edgOld2New;
    GeomVirtualTest::compositeEdg(geomvirtual_cast(g), {}, *adj, ignoVtx, edgOld2New, false);
}

// --- Composite domains ---

TEST(VirtualCompositeFaces, DomainCases) {
    // The four edges of the boxes' shared face: its top edge between the tilted tops, the
    // others between coplanar faces.
    const auto tableOf = [](double angle) { return virtualtest::bentTwoBoxes(angle)->table(); };
    const auto bent = tableOf(0.05);
    // Vertices 4 to 7 are the corners of the shared face. The numbers are read from the table bent
    // by 0.05 but also used for the case bent by 0.1, so the fixture has to number both alike.
    const int top = edgeJoining(bent, 5, 7), bottom = edgeJoining(bent, 4, 6), front = edgeJoining(bent, 4, 5),
              back = edgeJoining(bent, 6, 7);
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Sorted because flagged() answers ascending numbers.
    const std::vector<int> sharedEdges = sorted({top, bottom, front, back}), flatEdges = sorted({bottom, front, back});
    const auto boxes = virtualtest::twoBoxes();
    std::vector<int> boxesShared;
    // Face 1 is the face shared by the boxes, in this table as in the cases that list {1} as the
    // ignored face.
    for (const auto& [e, sense] : boxes->table().faces[1].edges) boxesShared.push_back(e);
    boxesShared = sorted(boxesShared);
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Real> real;
        std::vector<int> compDom, ignoFac;  // flags per domain; the listed faces
        bool ignoAdj;
        // False where no face qualifies: the flags are then cleared and the geometry, including
        // its history pointer, has to be exactly as before.
        bool composited;
        std::vector<int> ignoFacAfter, ignoEdgAfter, ignoVtxAfter;
        std::vector<int> countsAfter;
        Entries domainMap;
    };
    // Slot 0 is the exterior and domains count from 1, so both boxes, columns 1 and 2, land in row
    // 1.
    const Entries joined = {{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{1, 2}, 1.0}};
    // This step removes faces and merges domains, but only marks edges. Two boxes with face 1
    // ignored therefore go from {12, 20, 11, 2} to {12, 20, 10, 1}, still with all 20 edges. The
    // two bends lie on either side of the angle up to which adjacent faces count as smooth.
    const std::vector<Case> cases = {
        {"tops bent by 0.05: the shared face's top edge goes too", virtualtest::bentTwoBoxes(0.05), {}, {1}, true, true,
         {1}, sharedEdges, {}, {12, 20, 10, 1}, joined},
        {"tops bent by 0.1: the top edge stays", virtualtest::bentTwoBoxes(0.1), {}, {1}, true, true, {1}, flatEdges,
         {}, {12, 20, 10, 1}, joined},
        {"without ignoadj no edge is marked", virtualtest::bentTwoBoxes(0.05), {}, {1}, false, true, {1}, {}, {},
         {12, 20, 10, 1}, joined},
        {"the shared face ignored, its edges between coplanar faces go too", boxes, {}, {1}, true, true, {1},
         boxesShared, {}, {12, 20, 10, 1}, joined},
        {"both domains flagged", virtualtest::twoBoxes(), {1, 1}, {}, false, true, {1}, {}, {}, {12, 20, 10, 1}, joined},
        {"a flagged domain next to an unflagged one keeps their face", virtualtest::twoBoxes(), {1, 0}, {}, true, false,
         {}, {}, {}, {12, 20, 11, 2}, {}},
        {"a face inside the domain passes the filter, its edges go", virtualtest::boxWithInnerFace(), {}, {6}, true, true,
         {6}, {12, 13, 14, 15}, {}, {12, 16, 6, 1}, {{{0, 0}, 1.0}, {{1, 1}, 1.0}}},
        {"a face bounding one domain stays", virtualtest::unitBox(), {1}, {5}, true, false, {}, {}, {}, {8, 12, 6, 1},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = virtualtest::virtualOver(c.real);
        const Snapshot before(*g);
        // The edge and vertex lists start as zeros of full length, so every flag found afterwards
        // was set by the step.
        std::vector<int> ignoFac = flagsAt(at(g->getNumFac()), c.ignoFac), ignoEdg(at(g->getNumEdg())),
                         ignoVtx(at(g->getNumVtx()));
        const std::vector<int> facOld2New = ignoreFaces(*g, ignoFac, ignoEdg, ignoVtx, c.ignoAdj, c.compDom);
        EXPECT_EQ(flagged(ignoFac), c.ignoFacAfter);
        EXPECT_EQ(flagged(ignoEdg), c.ignoEdgAfter);
        EXPECT_EQ(flagged(ignoVtx), c.ignoVtxAfter);
        EXPECT_EQ(counts(*g), c.countsAfter);
        EXPECT_EQ(realSumOf(*g), before.realSum);
        // An unsuccessful case has no history of its own to look at, so the checks below would not
        // apply to it.
        if (!c.composited) {
            before.expectUnchanged(*g);
            continue;
        }
        virtualtest::expectConsistent(*g->virtualTopo());
        // Every face not ignored keeps its order; the history maps them so, the domains by
        // their groups with the exterior to itself, vertices and edges to themselves.
        std::vector<int> expectedFaces;
        Entries faceMap;
        // next advances only for faces that stay. With face 1 of 11 ignored, the expected
        // renumbering is {0, -1, 1, 2, ..., 9} and the map holds (0, 0), (1, 2), (2, 3) and so on;
        // column 1 stays empty.
        for (int f = 0, next = 0; f < before.counts[2]; ++f) {
            const bool gone = std::find(c.ignoFacAfter.begin(), c.ignoFacAfter.end(), f) != c.ignoFacAfter.end();
            expectedFaces.push_back(gone ? -1 : next);
            if (!gone) faceMap[{next++, f}] = 1.0;
        }
        EXPECT_EQ(facOld2New, expectedFaces);
        EXPECT_EQ(historyMap(*g, 2), faceMap);
        EXPECT_EQ(historyMap(*g, 3), c.domainMap);
        // Only the number of entries is compared here: one for each old edge and, below, one for
        // each old vertex.
        EXPECT_EQ(historyMap(*g, 1).size(), at(before.counts[1]));
        EXPECT_EQ(historyMap(*g, 0).size(), at(before.counts[0]));
    }
}

// With the keep-for-mesh form the ignored face is not dropped. The test reads the same geometry in
// two views, first the full mesh view that the step leaves active, then the physics view.
TEST(VirtualCompositeFaces, SharedFaceKeptForMesh) {
    const auto g = virtualtest::virtualOver(virtualtest::twoBoxes());
    const std::uint64_t realSum = realSumOf(*g);
    // The sizes are those of two boxes sharing face 1: 11 faces, 20 edges and 12 vertices.
    std::vector<int> ignoFac = flagsAt(11, {1}), ignoEdg(20), ignoVtx(12);
    const std::vector<int> facOld2New = ignoreFaces(*g, ignoFac, ignoEdg, ignoVtx, true, {}, true);
    // The face is numbered after the others and stays in the full mesh list as a mesh-control
    // face; the physics view has one domain.
    EXPECT_EQ(facOld2New, (std::vector<int>{0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const VirtualTopo& topo = *g->virtualTopo();
    EXPECT_EQ(topo.numPhysicsEnt[2], 10);
    EXPECT_EQ(topo.numPhysicsEnt[3], 1);
    // Asserted rather than expected, since the next line indexes entry 10.
    ASSERT_EQ(topo.meshEnt[2].size(), 11u);
    EXPECT_TRUE(topo.meshEnt[2][10]->isMeshKeep());
    EXPECT_EQ(g->getNumFac(), 11);
    // Switches to the physics view, where the kept face no longer counts: 10 faces and one domain
    // instead of 11 faces.
    g->useFullMeshGeometry(false);
    EXPECT_EQ(counts(*g), (std::vector<int>{12, 20, 10, 1}));
    EXPECT_TRUE(topo.isMeshControlEnt(2, 10));
    RealEntList reals;
    topo.getAllRealEnt(3, 0, reals, false);
    // The single physics domain holds both real domains, although the face between them is still
    // in the mesh list.
    EXPECT_EQ(reals.size(), 2u);
    EXPECT_EQ(realSumOf(*g), realSum);
}

// --- Composite faces ---

TEST(VirtualCompositeFaces, FaceCases) {
    const auto split = virtualtest::boxWithSplitTop();
    // The fixture puts the edge that splits the top last, so its number follows from the edge
    // count.
    const int midEdge = split->getNumEdg() - 1;
    const auto boxes = virtualtest::twoBoxes();
    // Three faces meet at this edge: the shared face and the tops of both boxes. Ignoring it would
    // not leave a clear pair of faces to join, so the case below expects its flag to be cleared.
    const int sharedTop = edgeJoining(boxes->table(), 5, 7);
    struct Case {
        const char* name;
        std::shared_ptr<Geom> geometry;
        // Both are lists of entity numbers, turned into flags by flagsAt in the loop. In
        // DomainCases the flags for domains are written out directly instead.
        std::vector<int> compEnt, ignoEdg;  // the listed entities
        bool ignoAdj;
        bool composited;
        std::vector<int> ignoEdgAfter, ignoVtxAfter;
        std::vector<int> countsAfter;
        Entries entityMap;  // of dimension 2
    };
    // Answers the base pointer so that 2-D and 3-D geometries fit into one case table.
    auto over2 = [](const std::shared_ptr<Geom2Real>& real) {
        auto g = std::make_shared<Geom2Virtual>();
        g->initVirtual(real);
        return std::static_pointer_cast<Geom>(g);
    };
    // Faces 0 to 5 keep their numbers and face 6, the second half of the top, joins face 5.
    Entries splitTop;
    for (int f = 0; f < 6; ++f) splitTop[{f, f}] = 1.0;
    splitTop[{5, 6}] = 1.0;
    // A joined face takes the place of its lowest member and the later ones close up: joining
    // faces 0 and 2 of the unit box sends 1 to 1, 3 to 2, 4 to 3 and 5 to 4. Vertices are only
    // marked here, so the split top still has 10 of them, with 8 and 9 flagged for the next step.
    const std::vector<Case> cases = {
        {"the split top composited", virtualtest::virtualOver(split), {5, 6}, {}, true, true, {midEdge}, {8, 9},
         {10, 14, 6, 1}, splitTop},
        {"the split top without ignoadj", virtualtest::virtualOver(split), {5, 6}, {}, false, true, {midEdge}, {},
         {10, 14, 6, 1}, splitTop},
        {"the mid edge flagged alone", virtualtest::virtualOver(split), {}, {midEdge}, true, true, {midEdge}, {8, 9},
         {10, 14, 6, 1}, splitTop},
        {"faces at a right angle join, their corners stay", virtualtest::virtualOver(virtualtest::unitBox()), {0, 2},
         {}, true, true, {2}, {}, {8, 11, 5, 1},
         {{{0, 0}, 1.0}, {{0, 2}, 1.0}, {{1, 1}, 1.0}, {{2, 3}, 1.0}, {{3, 4}, 1.0}, {{4, 5}, 1.0}}},
        {"opposite faces share no edge", virtualtest::virtualOver(virtualtest::unitBox()), {0, 1}, {}, true, false, {},
         {}, {8, 12, 6, 1}, {}},
        {"an edge of three faces stays", virtualtest::virtualOver(boxes), {}, {sharedTop}, true, false, {}, {},
         {12, 20, 11, 2}, {}},
        {"2-D: two domains joined, the exterior to itself", over2(virtualtest::twoRectangles()), {0, 1}, {}, true,
         true, {3}, {1, 4}, {6, 6, 1}, {{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{1, 2}, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geom& g = *c.geometry;
        const Snapshot before(g);
        std::vector<int> ignoEdg = flagsAt(at(g.getNumEdg()), c.ignoEdg), ignoVtx(at(g.getNumVtx()));
        const std::vector<int> edgOld2New =
            ignoreEdges(g, ignoEdg, ignoVtx, c.ignoAdj, flagsAt(at(g.getNumEnt(2)), c.compEnt));
        EXPECT_EQ(flagged(ignoEdg), c.ignoEdgAfter);
        EXPECT_EQ(flagged(ignoVtx), c.ignoVtxAfter);
        EXPECT_EQ(counts(g), c.countsAfter);
        EXPECT_EQ(realSumOf(g), before.realSum);
        if (!c.composited) {
            before.expectUnchanged(g);
            continue;
        }
        virtualtest::expectConsistent(geomvirtual_cast(g).virtualTopoConstRef());
        std::vector<int> expectedEdges;
        Entries edgeMap;
        // The same renumbering rule as for faces in DomainCases: an ignored edge gets -1 and those
        // after it move down by one.
        for (int e = 0, next = 0; e < before.counts[1]; ++e) {
            const bool gone = std::find(c.ignoEdgAfter.begin(), c.ignoEdgAfter.end(), e) != c.ignoEdgAfter.end();
            expectedEdges.push_back(gone ? -1 : next);
            if (!gone) edgeMap[{next++, e}] = 1.0;
        }
        EXPECT_EQ(edgOld2New, expectedEdges);
        EXPECT_EQ(historyMap(g, 1), edgeMap);
        EXPECT_EQ(historyMap(g, 2), c.entityMap);
        EXPECT_EQ(historyMap(g, 0).size(), at(before.counts[0]));
        // Dimension 3 exists only here. Joining faces must leave the one domain and the exterior,
        // slot 0, mapped to themselves.
        if (g.getSdim() == 3) {
            EXPECT_EQ(historyMap(g, 3), (Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}}));
        }
    }
}

TEST(VirtualCompositeFaces, CompositesGiveTheirReferenceParts) {
    struct Case {
        const char* name;
        std::shared_ptr<Geom> geometry;
        std::vector<int> compEnt;
        std::shared_ptr<Geom> reference;
    };
    auto rectangles = std::make_shared<Geom2Virtual>();
    rectangles->initVirtual(virtualtest::twoRectangles());
    const std::vector<Case> cases = {
        {"the split top", virtualtest::virtualOver(virtualtest::boxWithSplitTop()), {5, 6}, virtualtest::unitBox()},
        {"two rectangles", rectangles, {0, 1}, table2test::part(table2test::square({0, 0}, {2, 1}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty lists are accepted; the step sizes and fills them, and the vertex marks reach
        // ignoreVertices through them.
        std::vector<int> ignoEdg, ignoVtx;
        ignoreEdges(*c.geometry, ignoEdg, ignoVtx, true, flagsAt(at(c.geometry->getNumEnt(2)), c.compEnt));
        // Each marked vertex takes one edge with it. The split top has {10, 14, 6, 1} after the
        // faces are joined and {8, 12, 6, 1} once vertices 8 and 9 are gone, which is the unit
        // box.
        ignoreVertices(*c.geometry, ignoVtx);
        virtualtest::expectSameTopology(*c.geometry, *c.reference);
        // The history is composed over both steps, and the exterior has to come through to itself.
        EXPECT_EQ(historyMap(*c.geometry, c.geometry->getSdim()).count({0, 0}), 1u);
    }
}

TEST(VirtualCompositeFaces, StepsInTheDriversOrder) {
    // Domains, then faces, then edges, each step ignoring what the one before marked.
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Real> real;
        std::vector<int> countsAfter;
        std::shared_ptr<Geom> reference;
    };
    // Two boxes start with {12, 20, 11, 2}. Ignoring the shared face gives 10 faces and one
    // domain, its four marked edges leave {12, 16, 6, 1}, and the four marked vertices {8, 12, 6,
    // 1}. With the bend of 0.1 only three edges go, leaving 17 edges and 7 faces, and then two
    // vertices, which gives {10, 15, 7, 1}.
    const std::vector<Case> cases = {
        {"two boxes", virtualtest::twoBoxes(), {8, 12, 6, 1},
         parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 1, 1)))},
        {"tops bent by 0.05", virtualtest::bentTwoBoxes(0.05), {8, 12, 6, 1}, nullptr},
        {"tops bent by 0.1: a roof", virtualtest::bentTwoBoxes(0.1), {10, 15, 7, 1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = virtualtest::virtualOver(c.real);
        const std::uint64_t realSum = c.real->calculateCheckSum();
        std::vector<int> ignoFac = flagsAt(11, {1}), ignoEdg, ignoVtx;
        // The order matters: the edges ignored next are those marked here, and the vertices
        // ignored last are those marked by the edge step.
        ignoreFaces(*g, ignoFac, ignoEdg, ignoVtx, true);
        ignoreEdges(*g, ignoEdg, ignoVtx, true);
        ignoreVertices(*g, ignoVtx);
        EXPECT_EQ(counts(*g), c.countsAfter);
        if (c.reference) virtualtest::expectSameTopology(*g, *c.reference);
        EXPECT_EQ(historyMap(*g, 3), (Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{1, 2}, 1.0}}));
        EXPECT_EQ(c.real->calculateCheckSum(), realSum);
    }
}

TEST(VirtualCompositeFaces, CubeGridsGiveTheBlock) {
    // Every domain flagged: the inner faces go, and with them the inner edges (no face stays at
    // them) and the edges between coplanar sides; the faces, edges and vertices follow.
    parttest::init();
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        const auto real = cubegrid::makePart(n);
        const auto g = virtualtest::virtualOver(real);
        std::vector<int> ignoFac, ignoEdg, ignoVtx;
        ignoreFaces(*g, ignoFac, ignoEdg, ignoVtx, true, std::vector<int>(at(n * n * n), 1));
        EXPECT_EQ(g->getNumDom(), 1);
        // Each side of the block still shows its n by n faces; only the faces between domains are
        // gone.
        EXPECT_EQ(g->getNumFac(), 6 * n * n);
        int marked = 0;
        for (int f : ignoEdg) marked += f;
        // The grid has 3n(n + 1)^2 edges and 12n of them lie on the block's own edges, which stay.
        // For n = 2 that is 54 - 24 = 30 marked edges, for n = 3 it is 144 - 36 = 108.
        EXPECT_EQ(marked, 3 * n * (n + 1) * (n + 1) - 12 * n);
        ignoreEdges(*g, ignoEdg, ignoVtx, true);
        ignoreVertices(*g, ignoVtx);
        virtualtest::expectSameTopology(*g, *parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(n, n, n))));
        // The exterior stays alone in row 0 and all n^3 domains go into row 1.
        Entries domains = {{{0, 0}, 1.0}};
        for (int d = 1; d <= n * n * n; ++d) domains[{1, d}] = 1.0;
        EXPECT_EQ(historyMap(*g, 3), domains);
    }
}

TEST(VirtualCompositeFaces, SplitTopKeptForMesh) {
    const auto real = virtualtest::boxWithSplitTop();
    const int midEdge = real->getNumEdg() - 1;
    const auto g = virtualtest::virtualOver(real);
    std::vector<int> ignoEdg, ignoVtx;
    // The two halves of the top are flagged through compEnt, so the mid edge is found by the step
    // itself and not given in ignoEdg.
    const std::vector<int> edgOld2New = ignoreEdges(*g, ignoEdg, ignoVtx, true, flagsAt(7, {5, 6}), true);
    // The mid edge is numbered after the others (it is the last already) and becomes a
    // mesh-control edge; every entity stays in the full mesh list.
    std::vector<int> identity(15);
    for (int e = 0; e < 15; ++e) identity[at(e)] = e;
    EXPECT_EQ(edgOld2New, identity);
    EXPECT_EQ(flagged(ignoEdg), (std::vector<int>{midEdge}));
    EXPECT_EQ(flagged(ignoVtx), (std::vector<int>{8, 9}));
    const VirtualTopo& topo = *g->virtualTopo();
    EXPECT_EQ(topo.numPhysicsEnt[1], 14);
    EXPECT_EQ(topo.numPhysicsEnt[2], 6);
    EXPECT_TRUE(topo.meshEnt[1][14]->isMeshKeep());
    // The full mesh view still has both halves of the top and the edge between them; the physics
    // view below has one edge and one face fewer.
    EXPECT_EQ(counts(*g), (std::vector<int>{10, 15, 7, 1}));
    g->useFullMeshGeometry(false);
    EXPECT_EQ(counts(*g), (std::vector<int>{10, 14, 6, 1}));
    RealEntList reals;
    topo.getAllRealEnt(2, 5, reals, false);
    // Composite face 5 keeps both real faces in their own direction.
    EXPECT_EQ(reals, (RealEntList{{5, Forward}, {6, Forward}}));
}

TEST(VirtualCompositeFaces, GridBoxGivesTheBlock) {
    for (int k : {1, 2, 3, 5}) {
        SCOPED_TRACE(k);
        const auto real = virtualtest::gridBox(k);
        const auto g = virtualtest::virtualOver(real);
        const std::uint64_t realSum = real->calculateCheckSum();
        // An edge lies between two coplanar faces unless both coordinates it keeps lie on the
        // block's sides.
        Array<double, 2> coords;
        real->getVtxCoord(coords);
        const Array<int, 2> edgVtx = virtualtest::edgVtxOf(*real);
        std::vector<int> ignoEdg(at(real->getNumEdg())), ignoVtx;
        for (int e = 0; e < real->getNumEdg(); ++e) {
            int kept = 0, onSides = 0;
            for (std::uint64_t a = 0; a < 3; ++a) {
                const double p = coords(a, static_cast<std::uint64_t>(edgVtx(0, static_cast<std::uint64_t>(e))));
                const double q = coords(a, static_cast<std::uint64_t>(edgVtx(1, static_cast<std::uint64_t>(e))));
                // Every edge runs along one axis, so exactly two coordinates agree at its ends.
                // The comparison is exact and relies on the fixture giving both ends the same
                // value.
                if (p != q) continue;
                ++kept;
                onSides += p == 0 || p == k;
            }
            ASSERT_EQ(kept, 2);
            // With k = 2, the edge from (0, 0, 0) to (1, 0, 0) keeps y = 0 and z = 0, both on
            // sides, and stays. The edge from (0, 1, 0) to (1, 1, 0) keeps y = 1, which lies
            // inside the side, and is ignored.
            ignoEdg[at(e)] = onSides == 2 ? 0 : 1;
        }
        const std::vector<int> ignored = ignoEdg;
        ignoreEdges(*g, ignoEdg, ignoVtx, true);
        // The step may clear flags it cannot honour, so equality shows that each chosen edge was
        // accepted and no other was added.
        EXPECT_EQ(ignoEdg, ignored);
        // The marked vertices are those off the block's corners.
        int marked = 0;
        for (int f : ignoVtx) marked += f;
        // The surface grid has 6k^2 + 2 vertices and 8 of them are corners. For k = 1 nothing is
        // marked, for k = 2 it is 26 - 8 = 18.
        EXPECT_EQ(marked, 6 * k * k + 2 - 8);
        ignoreVertices(*g, ignoVtx);
        const auto block = parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(k, k, k)));
        virtualtest::expectSameTopology(*g, *block);
        EXPECT_EQ(counts(*g), (std::vector<int>{8, 12, 6, 1}));
        // Each composite face holds the real faces of one side.
        std::set<std::vector<int>> sides, got;
        for (int a = 0; a < 3; ++a)
            for (bool high : {false, true}) sides.insert(virtualtest::gridBoxSide(k, a, high));
        for (int f = 0; f < 6; ++f) {
            RealEntList reals;
            g->virtualTopo()->getAllRealEnt(2, f, reals, false);
            std::vector<int> members;
            for (const auto& [r, dir] : reals) members.push_back(r);
            std::sort(members.begin(), members.end());
            got.insert(members);
        }
        EXPECT_EQ(got, sides);
        EXPECT_EQ(real->calculateCheckSum(), realSum);
    }
}

TEST(VirtualCompositeFaces, FlagsPastTheEntitiesSelectNothing) {
    // Lists longer than the entities, flagged only past them: nothing is composited, and the
    // stray flags are cleared.
    const auto g = virtualtest::virtualOver(virtualtest::unitBox());
    const Snapshot before(*g);
    // The unit box has 12 edges and 8 vertices, so edge 15 and vertex 8 are just entries past the
    // end.
    std::vector<int> ignoEdg = flagsAt(20, {15}), ignoVtx = flagsAt(9, {8});
    ignoreEdges(*g, ignoEdg, ignoVtx, true, flagsAt(9, {7, 8}));
    EXPECT_EQ(flagged(ignoEdg), std::vector<int>{});
    EXPECT_EQ(flagged(ignoVtx), std::vector<int>{});
    std::vector<int> ignoFac = flagsAt(9, {7});
    ignoEdg.clear();
    ignoVtx.clear();
    // Domain flags count from 0 without the exterior, so the only domain is entry 0 and entries 1
    // and 2 name nothing.
    ignoreFaces(*g, ignoFac, ignoEdg, ignoVtx, true, flagsAt(3, {1, 2}));
    EXPECT_EQ(flagged(ignoFac), std::vector<int>{});
    before.expectUnchanged(*g);
}

TEST(VirtualCompositeFaces, DomainSlotIn2D) {
    // One flagged edge between the first two domains: row 1 of the domain map takes both, and
    // row and column 0 hold only the exterior's entry.
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(virtualtest::twoRectangles());
    const auto adj = g->getDomAdj();
    std::vector<int> ignoEdg = flagsAt(7, {3});
    // Edge 3 is the side common to both rectangles. The call goes through the geometry's own
    // method here, not through the test peer used by ignoreEdges.
    g->compositeDom(ignoEdg, false, *adj, false);
    EXPECT_EQ(g->getNumDom(), 1);
    EXPECT_EQ(historyMap(*g, 2), (Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{1, 2}, 1.0}}));
    // Nothing flagged: nothing changes and no history is written.
    auto h = std::make_shared<Geom2Virtual>();
    h->initVirtual(virtualtest::twoRectangles());
    const Snapshot before(*h);
    std::vector<int> none(7, 0);
    h->compositeDom(none, true, *h->getDomAdj(), false);
    before.expectUnchanged(*h);
}

TEST(VirtualCompositeFaces, DomainSlotIn3D) {
    const auto g = virtualtest::virtualOver(virtualtest::bentTwoBoxes(0.05));
    const auto adj = g->getDomAdj();
    std::vector<int> ignoFac = flagsAt(11, {1});
    // The same slot in 3-D takes face flags. Edge marks are not handed out, so only the counts and
    // the domain map can be checked.
    g->compositeDom(ignoFac, true, *adj, false);
    EXPECT_EQ(counts(*g), (std::vector<int>{12, 20, 10, 1}));
    EXPECT_EQ(historyMap(*g, 3), (Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{1, 2}, 1.0}}));
}

TEST(VirtualCompositeFaces, SuccessiveStepsKeepTheExterior) {
    // Two faces of the first box joined, then the domains: the composed history still maps the
    // exterior to itself.
    const auto g = virtualtest::virtualOver(virtualtest::twoBoxes());
    std::vector<int> ignoEdg, ignoVtx;
    // Joining faces 0 and 2 leaves the shared face at number 1, which is why the flag below still
    // names it although there are now 10 faces.
    ignoreEdges(*g, ignoEdg, ignoVtx, false, flagsAt(11, {0, 2}));
    ASSERT_EQ(g->getNumFac(), 10);
    std::vector<int> ignoFac = flagsAt(10, {1});
    ignoEdg.clear();
    ignoVtx.clear();
    ignoreFaces(*g, ignoFac, ignoEdg, ignoVtx, false);
    EXPECT_EQ(g->getNumDom(), 1);
    EXPECT_EQ(historyMap(*g, 3), (Entries{{{0, 0}, 1.0}, {{1, 1}, 1.0}, {{1, 2}, 1.0}}));
}

// --- Faces of a face collapse ---

TEST(VirtualCompositeFaces, FaceGroupsForCollapse) {
    // Faces joined through edges given by their (face, code) pairs.
    struct Case {
        const char* name;
        std::vector<std::vector<AdjItem>> edges;
        // edgFlags tells which edges may join their faces. A face of role 0 starts a group of its
        // own, in face order; a face of role 1 is only drawn into groups, and may be in several.
        std::vector<int> edgFlags, facRole;
        int numFac;
        // Each member is a face with its direction relative to the face that starts the group.
        // Opposite codes at the joining edge give 1, equal codes give -1.
        VirtualTopo::Groups groups;
        std::string key;
    };
    // In the accepted conflict, edges 0 and 1 give faces 1 and 2 the direction 1, while edge 2
    // would have them opposed; the directions found first stand. In the last case two edges join
    // faces 0 and 1, one asking for equal and one for opposite directions, and this contradiction
    // reaches the starting face.
    const std::vector<Case> cases = {
        {"role-1 face between two role-0 faces belongs to both",
         {{{0, 1}, {1, -1}}, {{1, 1}, {2, -1}}},
         {1, 1},
         {0, 1, 0},
         3,
         {{{0, 1}, {1, 1}}, {{2, 1}, {1, 1}}},
         ""},
        {"the same sense at the edge reverses the neighbour", {{{0, 1}, {1, 1}}}, {1}, {0, 1}, 2, {{{0, 1}, {1, -1}}}, ""},
        {"an unflagged edge joins nothing", {{{0, 1}, {1, -1}}}, {0}, {0, 1}, 2, {{{0, 1}}}, ""},
        {"role-0 faces never join another seed", {{{0, 1}, {1, -1}}}, {1}, {0, 0}, 2, {{{0, 1}}, {{1, 1}}}, ""},
        {"a conflict between role-1 faces is accepted",
         {{{0, 1}, {1, -1}}, {{0, 1}, {2, -1}}, {{1, 1}, {2, 1}}},
         {1, 1, 1},
         {0, 1, 1},
         3,
         {{{0, 1}, {1, 1}, {2, 1}}},
         ""},
        {"a conflict at a role-0 face is an assertion", {{{0, 1}, {1, -1}}, {{0, 1}, {1, 1}}}, {1, 1}, {0, 1}, 2, {},
         "Tavrel_assertion_failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdjList edgFac(c.edges.size()), facEdg(at(c.numFac));
        for (std::size_t e = 0; e < c.edges.size(); ++e)
            for (const auto& [f, code] : c.edges[e]) {
                // The adjacency is entered in both directions with the same code, as the search
                // goes from a face to its edges and from there to the next face.
                edgFac[e].insert({f, code});
                facEdg[at(f)].insert({static_cast<int>(e), code});
            }
        // Starts with a group that fits no case, so the comparison below also shows that old
        // content is replaced.
        VirtualTopo::Groups groups = {{{9, 9}}};
        std::string file;
        const std::string key = keyOf(
            [&] { Geom3VirtualTest::determineCompositeFac(c.edgFlags, c.facRole, edgFac, facEdg, groups); }, &file);
        EXPECT_EQ(key, c.key);
        if (!c.key.empty()) {
            EXPECT_EQ(file, "geom3virtual");
            // After an error the content of groups is not part of what is checked.
            continue;
        }
        EXPECT_EQ(groups, c.groups);
    }
}

// --- Self-intersecting composite faces ---

TEST(VirtualCompositeFaces, SelfIntersectingFaces) {
    const auto boxes = virtualtest::twoBoxes();
    const auto split = virtualtest::boxWithSplitTop();
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Virtual> geometry;
        bool selfIntersecting;
    };
    // Faces 1, 5 and 10 of the two boxes are the shared face and the two tops, which all meet at
    // one real edge. A composite of all three has three sheets at that edge and counts as
    // self-intersecting; one of faces 5 and 10 has only two there and does not.
    const std::vector<Case> cases = {
        {"an edge inside a face whose real edge meets three of its real faces",
         virtualtest::virtualOver(boxes, [](TopoEditor& t) { t.composite(2, {{1, 1}, {5, 1}, {10, 1}}); }), true},
        {"an edge inside a face between two of its real faces",
         virtualtest::virtualOver(split, [](TopoEditor& t) { t.composite(2, {{5, 1}, {6, 1}}); }), false},
        {"the two tops joined around the shared face",
         virtualtest::virtualOver(boxes, [](TopoEditor& t) { t.composite(2, {{5, 1}, {10, 1}}); }), false},
        {"plain faces", virtualtest::virtualOver(boxes), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Geom3VirtualTest::selfIntersectingFac(*c.geometry), c.selfIntersecting);
    }
}

} // namespace
