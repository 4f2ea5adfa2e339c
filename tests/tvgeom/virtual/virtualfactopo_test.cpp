// Tests of the face topology records of virtual 3-D geometries: an identity geometry against
// the real geometry's own records, composite faces, singular vertices, the cache's life cycle,
// and composite-face records meshed by Gmsh from the record alone.
#include <gtest/gtest.h>

#include <gmsh.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "facparrep.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "prop.h"
#include "virtualfixtures.h"
#include "virtualpeers.h"

namespace {

using namespace virtualtest;

// Slot e holds the polygon of edge e, so the result can go straight to setupVirtFacTopo, which
// takes one polygon per edge of the geometry it is called on.
qnvec::Vector<std::shared_ptr<EdgePolygon>> polygonsOf(const Geom& g) {
    qnvec::Vector<std::shared_ptr<EdgePolygon>> out(static_cast<std::size_t>(g.getNumEdg()));
    for (int e = 0; e < g.getNumEdg(); ++e) out[static_cast<std::size_t>(e)] = g.getEdgePolygon(e, false);
    return out;
}

// Builds the records and hands on the geometry's own vector by reference. A test that needs
// records from before a change copies the vector, since the next setup may fill the same one anew.
const std::vector<std::shared_ptr<const VirtualFacTopo>>& recordsOf(const Geom3& g) {
    g.setupVirtFacTopo(polygonsOf(g));
    return g.getVirtFacTopo();
}

// A record in terms that do not depend on local numbering: vertices by real vertex, edges by
// virtual edge and the real vertices at their ends.
struct Canonical {
    // Keyed by real vertex, which stays the same however the record numbers its local vertices.
    // The virtual vertex is -1 where the virtual geometry does not keep the real one.
    std::map<int, std::pair<int, DVec3>> vertices;  // real vertex -> (virtual vertex, coordinates)
    // The ends are translated to real vertices, with -1 for an edge that has no end vertex. The
    // two sides pos and neg are not translated: they are positions in the record's list of real
    // faces, so two records compare equal only if they list their real faces in the same order.
    struct Edge {
        std::vector<int> realEdges;
        double start, end;
        int startReal, endReal, pos, neg;
        bool repeated;
    };
    // Inner edges of a composite face all have virtual edge -1 and would share one entry here, so
    // this key suits records without inner edges.
    std::map<int, Edge> edges;  // virtual edge -> edge
    // One real face of the record. Its edges form a set, so an edge that the face refers to twice
    // counts once here; Edge::repeated still tells such records apart.
    struct RealFace {
        int realFac, dir;
        std::map<int, std::pair<DVec2, int>> vertices;  // real vertex -> (parameters, singular)
        std::set<int> edges;                            // virtual edges
        std::vector<double> parBox;
    };
    std::vector<RealFace> realFaces;
    bool meshControl;
};

// Rewrites a record through its own index lists: local vertex to real vertex, edge reference to
// virtual edge. The lookups use at(), so an index out of range, or a parameter list shorter than
// its vertex list, throws and fails the test instead of reading past the end.
Canonical canonical(const VirtualFacTopo& r) {
    Canonical c;
    const auto realOf = [&](int v) { return v < 0 ? -1 : r.vertices.at(static_cast<std::size_t>(v)).realVtx; };
    for (const VirtualVtxFac& v : r.vertices) c.vertices[v.realVtx] = {v.virtVtx, v.coord};
    for (const VirtualEdgFac& e : r.edges)
        c.edges[e.virtEdg] = {e.realEdges,      e.startArcLen, e.endArcLen, realOf(e.startVtx), realOf(e.endVtx),
                              e.posSideFac,     e.negSideFac,  e.repeated};
    for (const VirtualFacFac& f : r.realFaces) {
        Canonical::RealFace out{f.realFac, f.dir, {}, {}, {}};
        // vertices, params and singular are parallel lists: entry k of each describes the same
        // corner of this real face.
        for (std::size_t k = 0; k < f.vertices.size(); ++k)
            out.vertices[realOf(f.vertices[k])] = {f.params.at(k), static_cast<int>(f.singular.at(k))};
        // The first number of an edge reference is the position of the edge in r.edges, not a
        // virtual edge number.
        for (const auto& ref : f.edgeRefs) out.edges.insert(r.edges.at(static_cast<std::size_t>(ref[0])).virtEdg);
        out.parBox.assign(f.parBox.data(), f.parBox.data() + f.parBox.size());
        c.realFaces.push_back(out);
    }
    c.meshControl = r.meshControl;
    return c;
}

// Compares two records through their canonical forms. An ASSERT here leaves just this function, so
// a caller looping over faces goes on to the next one; the caller's trace says which face failed.
void expectSameRecord(const VirtualFacTopo& got, const VirtualFacTopo& want) {
    const Canonical a = canonical(got), b = canonical(want);
    EXPECT_EQ(got.face, want.face);
    EXPECT_EQ(a.meshControl, b.meshControl);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    // The sizes are equal by now, so finding each wanted key in a also rules out extra vertices in
    // a. The same reasoning serves the edges below.
    for (const auto& [real, v] : b.vertices) {
        ASSERT_TRUE(a.vertices.count(real)) << "real vertex " << real;
        EXPECT_EQ(a.vertices.at(real).first, v.first);
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(a.vertices.at(real).second[i], v.second[i]);
    }
    ASSERT_EQ(a.edges.size(), b.edges.size());
    for (const auto& [virt, e] : b.edges) {
        ASSERT_TRUE(a.edges.count(virt)) << "edge " << virt;
        const Canonical::Edge& g = a.edges.at(virt);
        EXPECT_EQ(g.realEdges, e.realEdges);
        // Arc lengths and parameters may differ by rounding between the two ways of computing
        // them, hence the tolerance; indices, directions and parameter boxes must match exactly.
        EXPECT_NEAR(g.start, e.start, 1e-12);
        EXPECT_NEAR(g.end, e.end, 1e-12);
        EXPECT_EQ(g.startReal, e.startReal) << "edge " << virt;
        EXPECT_EQ(g.endReal, e.endReal) << "edge " << virt;
        EXPECT_EQ(g.pos, e.pos);
        EXPECT_EQ(g.neg, e.neg);
        EXPECT_EQ(g.repeated, e.repeated);
    }
    ASSERT_EQ(a.realFaces.size(), b.realFaces.size());
    for (std::size_t k = 0; k < b.realFaces.size(); ++k) {
        // Real faces are paired by position, not looked up by number, because the edges' sides
        // refer to these positions.
        const auto &g = a.realFaces[k], &w = b.realFaces[k];
        EXPECT_EQ(g.realFac, w.realFac);
        EXPECT_EQ(g.dir, w.dir);
        EXPECT_EQ(g.edges, w.edges);
        EXPECT_EQ(g.parBox, w.parBox);
        ASSERT_EQ(g.vertices.size(), w.vertices.size());
        for (const auto& [real, p] : w.vertices) {
            ASSERT_TRUE(g.vertices.count(real));
            EXPECT_NEAR(g.vertices.at(real).first.x, p.first.x, 1e-12);
            EXPECT_NEAR(g.vertices.at(real).first.y, p.first.y, 1e-12);
            EXPECT_EQ(g.vertices.at(real).second, p.second);
        }
    }
}

// --- Identity geometries and composite faces ---

TEST(VirtualFacTopo, IdentityGeometryGivesTheRealRecords) {
    // The parts are given as functions, so each geometry is made inside its own turn of the loop,
    // under the trace that names it, and released at the end of that turn.
    const std::vector<std::pair<std::string, std::function<std::shared_ptr<Geom3Real>()>>> parts = {
        {"unit box", [] { return unitBox(); }},
        {"split top", [] { return boxWithSplitTop(); }},
        {"long edge", [] { return longEdgeBlock(); }},
        {"two boxes", [] { return twoBoxes(); }},
        {"face vertex", [] { return boxWithFaceVertex(); }},
        {"sphere", [] { return parttest::part(qntavrel::makeSphere(DVec3(1, 2, 3), 2.0)); }},
        {"cone", [] { return parttest::part(qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0)); }},
    };
    for (const auto& [name, make] : parts) {
        SCOPED_TRACE(name);
        const std::shared_ptr<Geom3Real> real = make();
        const auto virt = virtualOver(real);
        const auto& got = recordsOf(*virt);
        const auto& want = recordsOf(*real);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t f = 0; f < got.size(); ++f) {
            SCOPED_TRACE("face " + std::to_string(f));
            expectSameRecord(*got[f], *want[f]);
            for (const VirtualEdgFac& e : got[f]->edges) {
                // In an identity geometry each virtual edge stands for one real edge, so it has a
                // single direction.
                ASSERT_EQ(e.realDirs.size(), 1u);
                // The record must hold the polygon that the geometry hands out for this virtual
                // edge, not another one of equal shape.
                EXPECT_EQ(e.polygon, virt->getEdgePolygon(e.virtEdg, false));
            }
        }
    }
}

TEST(VirtualFacTopo, CompositeOfTwoFacesHasARecordOnEachSideOfItsInnerEdge) {
    const auto real = boxWithSplitTop();
    // The split top has two halves: face 5 and the last face. Seven real faces with two of them
    // joined leave the six faces asserted below.
    const int top1 = 5, top2 = real->getNumFac() - 1;
    const auto virt = compositeFacesOver(real, {top1, top2});
    ASSERT_EQ(virt->getNumFac(), 6);
    const auto& records = recordsOf(*virt);
    // The composite is looked up through the real face, so the test does not depend on the number
    // that joining gives to the virtual face.
    const VirtualFacTopo& rec = *records.at(static_cast<std::size_t>(virt->virtualTopoConstRef().getVirtEntIx(2, top1)));
    ASSERT_EQ(rec.realFaces.size(), 2u);
    EXPECT_EQ(rec.realFaces[0].realFac, top1);
    EXPECT_EQ(rec.realFaces[1].realFac, top2);
    int inner = 0;
    for (const VirtualEdgFac& e : rec.edges) {
        // Edges on the rim of the composite are still edges of the virtual geometry and carry its
        // polygon. An inner edge has no virtual edge, which -1 marks.
        if (e.virtEdg != -1) {
            EXPECT_EQ(e.polygon, virt->getEdgePolygon(e.virtEdg, false));
            continue;
        }
        ++inner;
        ASSERT_EQ(e.realEdges.size(), 1u);
        // The sides are positions in realFaces, so the two halves are 0 and 1. Comparing sets
        // leaves open which half lies on the positive side, as that depends on the direction of
        // the real edge.
        EXPECT_EQ(std::set<int>({e.posSideFac, e.negSideFac}), std::set<int>({0, 1}));
        EXPECT_FALSE(e.repeated);
        // The split crosses the unit box from one side to the other at x = 0.5, so its length is
        // 1.
        EXPECT_DOUBLE_EQ(e.endArcLen - e.startArcLen, 1.0);
        ASSERT_NE(e.startVtx, e.endVtx);
        // The inner edge runs between the vertices in the middle of the top's sides.
        for (const int v : {e.startVtx, e.endVtx}) {
            // Both ends of the inner edge lie on the rim of the composite, where the virtual
            // geometry still has vertices.
            EXPECT_NE(rec.vertices.at(static_cast<std::size_t>(v)).virtVtx, -1);
            EXPECT_DOUBLE_EQ(rec.vertices.at(static_cast<std::size_t>(v)).coord[0], 0.5);
        }
    }
    EXPECT_EQ(inner, 1);
    // Each real face lists its own four corners with their parameters.
    for (const VirtualFacFac& f : rec.realFaces) {
        // A half of the top is a rectangle with two corners of the box and the two ends of the
        // split, hence four vertices and four edges.
        EXPECT_EQ(f.vertices.size(), 4u);
        EXPECT_EQ(f.edgeRefs.size(), 4u);
        EXPECT_EQ(f.params.size(), 4u);
        EXPECT_EQ(f.dir, 1);
    }
    // The other faces are single real faces.
    for (const auto& r : records)
        if (r.get() != &rec) {
            EXPECT_EQ(r->realFaces.size(), 1u);
        }
}

// Joins the faces around one pole, so that the pole becomes an inner point of the composite. The
// record must still list it, because the inner meridians need an end there and each real face has
// a singular parameter there.
TEST(VirtualFacTopo, SpherePoleOfACompositeFaceKeepsItsVertex) {
    const auto sphere = std::shared_ptr<Geom3Real>(parttest::part(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0)));
    Array<double, 2> coords;
    sphere->getVtxCoord(coords);
    int pole = -1;
    for (int v = 0; v < sphere->getNumVtx(); ++v)
        if (coords(2, v) > 0.5) pole = v;
    ASSERT_GE(pole, 0);
    const auto adj = sphere->getDomAdj();
    std::vector<int> cap;
    // The adjacency from dimension 0 to dimension 2 gives the faces around the pole, so the cap is
    // found without fixed face numbers.
    for (const auto& [f, value] : adj->getAdjForDimPair(0, 2, qngeom::MergeVoids).at(static_cast<std::size_t>(pole)))
        cap.push_back(f);
    ASSERT_EQ(cap.size(), 4u);
    const auto virt = compositeFacesOver(sphere, cap);
    // The virtual geometry itself no longer has the pole; this is what makes the checks on the
    // record below meaningful.
    ASSERT_EQ(virt->virtualTopoConstRef().getVirtEntIx(0, pole), -1);
    const auto& records = recordsOf(*virt);
    const VirtualFacTopo& rec = *records.at(static_cast<std::size_t>(virt->virtualTopoConstRef().getVirtEntIx(2, cap[0])));
    ASSERT_EQ(rec.realFaces.size(), 4u);
    int local = -1;
    for (std::size_t v = 0; v < rec.vertices.size(); ++v)
        if (rec.vertices[v].realVtx == pole) local = static_cast<int>(v);
    ASSERT_GE(local, 0);
    EXPECT_EQ(rec.vertices[static_cast<std::size_t>(local)].virtVtx, -1);
    for (const VirtualFacFac& f : rec.realFaces) {
        // All four faces must refer to the same local vertex. A separate copy of the pole for each
        // face would leave the face's meridians unconnected to those of its neighbours.
        const auto it = std::find(f.vertices.begin(), f.vertices.end(), local);
        ASSERT_NE(it, f.vertices.end()) << "real face " << f.realFac;
        EXPECT_NE(f.singular.at(static_cast<std::size_t>(it - f.vertices.begin())), qngeom::NotSingular);
    }
    // The meridians inside the cap end at the pole, which keeps them apart.
    int inner = 0;
    for (const VirtualEdgFac& e : rec.edges)
        if (e.virtEdg == -1) {
            ++inner;
            EXPECT_TRUE(e.startVtx == local || e.endVtx == local);
        }
    // Four faces meeting at one point share four edges there, one between each pair of neighbours.
    EXPECT_EQ(inner, 4);
}

// Collapses one edge of the box, so two real vertices become one virtual vertex. The faces on both
// sides of the edge lose a side and a corner, and their remaining edges must meet at the one
// vertex that is left.
TEST(VirtualFacTopo, CollapsedEdgeLeavesTheRecordsOfItsFacesAtTheKeptVertex) {
    const std::shared_ptr<Geom3Real> real = unitBox();
    const auto& t = std::static_pointer_cast<Tavrel3Part>(real)->table();
    const int collapsed = edgeBetween(t, 0, 1);
    const auto virt = virtualOver(real, [&](TopoEditor& editor) { editor.collapseEdge(collapsed, 0, 1); });
    const qngeom::VirtualTopo& topo = virt->virtualTopoConstRef();
    const int merged = topo.getVirtEntIx(0, 0);
    ASSERT_EQ(topo.getVirtEntIx(0, 1), merged);
    // Going from real to virtual and back gives one fixed real vertex for the merged pair. The
    // records must use it for both ends, whichever of the two a face's edge really touched.
    const int representative = topo.getRealVtxIx(merged);
    const auto adj = real->getDomAdj();
    std::set<int> beside;
    for (const auto& [f, value] : adj->getAdjForDimPair(1, 2, qngeom::MergeVoids).at(static_cast<std::size_t>(collapsed)))
        beside.insert(f);
    ASSERT_EQ(beside.size(), 2u);
    const auto& records = recordsOf(*virt);
    for (const int realFace : beside) {
        SCOPED_TRACE("real face " + std::to_string(realFace));
        const VirtualFacTopo& rec = *records.at(static_cast<std::size_t>(topo.getVirtEntIx(2, realFace)));
        ASSERT_EQ(rec.realFaces.size(), 1u);
        const VirtualFacFac& f = rec.realFaces[0];
        // A square face has four edges and four corners; without the collapsed edge and with its
        // ends merged, three of each are left.
        EXPECT_EQ(f.edgeRefs.size(), 3u);
        ASSERT_EQ(f.vertices.size(), 3u);
        EXPECT_EQ(f.params.size(), 3u);
        int atMerged = 0;
        for (const int v : f.vertices)
            if (rec.vertices.at(static_cast<std::size_t>(v)).virtVtx == merged) {
                ++atMerged;
                EXPECT_EQ(rec.vertices.at(static_cast<std::size_t>(v)).realVtx, representative);
            }
        // Listing the merged vertex twice, once for each real end, would leave a gap in the face's
        // loop where the collapsed edge was.
        EXPECT_EQ(atMerged, 1);
        // The edges left run between the listed vertices; none is the collapsed edge.
        for (const auto& ref : f.edgeRefs) {
            const VirtualEdgFac& e = rec.edges.at(static_cast<std::size_t>(ref[0]));
            EXPECT_NE(e.realEdges, std::vector<int>{collapsed});
            // The edge that really ended at the vertex given up must now name the kept one, so
            // both ends have to be found in the face's own list.
            for (const int v : {e.startVtx, e.endVtx})
                EXPECT_NE(std::find(f.vertices.begin(), f.vertices.end(), v), f.vertices.end()) << "vertex " << v;
        }
    }
}

// --- Faces with hidden dangling and free edges ---

// A straight edge of a table from vertex a to vertex b.
Part3Table::Edge straightEdge(const Part3Table& t, int a, int b) {
    // The direction is scaled to unit length, so the curve parameter is the distance from a. From
    // (0, 0, 1) to (0.3, 0.4, 1), t1 is 0.5 and the direction is (0.6, 0.8, 0). The two vertices
    // must lie apart, as the scaling divides by their distance.
    Part3Table::Edge e;
    e.start = a;
    e.end = b;
    const DVec3 from = t.vertices[static_cast<std::size_t>(a)].point;
    const DVec3 d = t.vertices[static_cast<std::size_t>(b)].point - from;
    e.t1 = d.norm();
    e.curve = std::make_shared<qntavrel::TavrelLine3>(from, d * (1.0 / e.t1), 0.0, e.t1);
    return e;
}

// Appends a vertex at (x, y, z) inside a planar face parametrised by x and y (the unit box's
// top, face 5, at z = 1; the square of splitSquare, face 0, at z = 0) and an edge from vertex
// `from` to it that dangles into the face; answers the edge.
int addDanglingEdge(Part3Table& t, int from, double x, double y, int face = 5, double z = 1) {
    Part3Table::Vertex v;
    v.point = DVec3(x, y, z);
    // The number of the tip is the list's length before the vertex is appended; the face
    // parameters and the edge below refer to it.
    const int tip = static_cast<int>(t.vertices.size());
    t.vertices.push_back(v);
    t.faces[static_cast<std::size_t>(face)].vertexParams.push_back({tip, x, y});
    t.edges.push_back(straightEdge(t, from, tip));
    const int e = static_cast<int>(t.edges.size()) - 1;
    // The value 2 says that the face lies on both sides of the edge, which is what dangling means
    // here. The corner test below tells dangling edges from sides by this value.
    t.faces[static_cast<std::size_t>(face)].edges.emplace_back(e, 2);
    return e;
}

// The table with edge e moved to the end of the edge list.
void moveEdgeToEnd(Part3Table& t, int e) {
    // The edge is copied before it is erased. References in the faces then follow the shift: of
    // six edges with edge 3 moved, 3 becomes 5, 4 becomes 3, 5 becomes 4, and 0 to 2 keep their
    // numbers.
    const Part3Table::Edge moved = t.edges[static_cast<std::size_t>(e)];
    t.edges.erase(t.edges.begin() + e);
    t.edges.push_back(moved);
    const int last = static_cast<int>(t.edges.size()) - 1;
    for (auto& f : t.faces)
        for (auto& [edge, value] : f.edges) edge = edge == e ? last : edge > e ? edge - 1 : edge;
}

// The unit box with the top's front edge (from vertex 4 to 5) split in its middle: the middle
// vertex is vertex 8, the second half edge 12.
Part3Table splitFrontBox() {
    auto p = unitBox();
    std::vector<int> middle, halves;
    p->partitionEdgeFromParam(edgeBetween(p->table(), 4, 5), {0.5}, true, middle, halves);
    // The table is copied, so the lines below change this copy and not the part p.
    Part3Table t = p->table();
    auto& params = t.faces[5].vertexParams;
    // The top needs parameters for the new vertex exactly once, so they are added only if the
    // split has not already done so. The middle of the front edge lies at (0.5, 0) in the top's
    // parameters.
    if (std::none_of(params.begin(), params.end(), [&](const auto& q) { return q.vertex == middle.at(0); }))
        params.push_back({middle.at(0), 0.5, 0});
    return t;
}

// Sets just those properties that a case asks for; with ignoAdj true, ignoadj is left at its
// default. The geometry g is changed in place.
void hide(Geom3Virtual& g, const qnbase::VecInt& edges, const qnbase::VecInt& vertices = {}, bool ignoAdj = true) {
    qnbase::Prop in, out;
    in.setVectorInt("ignoedg", edges);
    if (!vertices.empty()) in.setVectorInt("ignovtx", vertices);
    if (!ignoAdj) in.initString("ignoadj", "off");
    g.virtualize(in, out);
}

// Real edges that no virtual edge holds and that bound fewer than two faces (an edge dangling
// into a face, an edge free in the domain), hidden through virtualize: the records of the
// faces are those of the real part without them, the hidden edges and their free ends in
// none, and a vertex the virtual geometry keeps on a straight edge stays a local vertex
// although the hidden edge no longer separates its two edges.
TEST(VirtualFacTopo, HiddenDanglingAndFreeEdgesLeaveNoTraceInTheRecords) {
    // The cube has vertices 0 to 7 and edges 0 to 11, so what is appended to it starts at vertex 8
    // and edge 12. That is where the numbers in the cases below come from.
    Part3Table dangling = parttest::cube();
    addDanglingEdge(dangling, 4, 0.3, 0.4);
    Part3Table free = parttest::cube();
    for (const DVec3& p : {DVec3(0.2, 0.2, 0.2), DVec3(0.8, 0.2, 0.2)}) {
        Part3Table::Vertex v;
        v.point = p;
        free.vertices.push_back(v);
    }
    Part3Table::Edge inside = straightEdge(free, 8, 9);
    // No face refers to this edge, so the table has to say itself that the edge is isolated and
    // which domain it lies in.
    inside.isolated = true;
    inside.domain = 1;
    free.edges.push_back(inside);
    Part3Table keptMiddle = splitFrontBox();
    // The box with the split front already has vertex 8 and edge 12, so here the tip is vertex 9
    // and the dangling edge is 13. The case hides the tip by name and turns ignoadj off, and
    // vertex 8 has to stay.
    const int hidden = addDanglingEdge(keptMiddle, 8, 0.3, 0.4);
    // One part with the edges and vertices to hide, and the reference part whose records must come
    // out of it.
    struct Case {
        const char* name;
        Part3Table table;
        qnbase::VecInt edges, vertices;
        bool ignoAdj;
        Part3Table reference;
    };
    const std::vector<Case> cases = {
        {"dangling edge", dangling, {12}, {}, true, parttest::cube()},
        {"free edge", free, {12}, {}, true, parttest::cube()},
        {"dangling edge at a kept vertex", keptMiddle, {hidden}, {9}, false, splitFrontBox()},
    };
    for (const Case& c : cases) parttest::reported([&] {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom3Real> real = parttest::part(c.table);
        const std::shared_ptr<Geom3Real> reference = parttest::part(c.reference);
        const auto virt = virtualOver(real);
        hide(*virt, c.edges, c.vertices, c.ignoAdj);
        // Equal counts show that the free ends went along with the hidden edges. Without this the
        // comparison of records by number would mean little.
        ASSERT_EQ(virt->getNumEdg(), reference->getNumEdg());
        ASSERT_EQ(virt->getNumVtx(), reference->getNumVtx());
        qnvec::Vector<int> unused;
        virt->virtualTopoConstRef().getUnusedRealEnt(1, unused);
        // The real edges without a virtual edge must be exactly the hidden ones, which is the
        // state the records are tested in.
        ASSERT_EQ(unused, qnvec::Vector<int>(c.edges.begin(), c.edges.end()));
        // A dangling edge has one face beside it and a free edge has none, while an ordinary edge
        // of the box has two.
        ASSERT_LT(real->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids).at(static_cast<std::size_t>(c.edges[0])).size(), 2);
        const auto& got = recordsOf(*virt);
        const auto& want = recordsOf(*reference);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t f = 0; f < got.size(); ++f) {
            SCOPED_TRACE("face " + std::to_string(f));
            expectSameRecord(*got[f], *want[f]);
        }
    });
}

// A corner of the square sheet (its two sides meeting at a right angle, which no tolerance
// joins) with two edges dangling into the square, the edges hidden and the corner too: with
// the dangling edges hidden the corner counts two edges, so it is no local vertex and the two
// sides are one local edge, whichever order the four edges have at the corner.
TEST(VirtualFacTopo, HiddenVertexOfFourEdgesTwoHiddenJoinsTheOtherTwo) {
    Part3Table base = splitSquareTable(1);
    addDanglingEdge(base, 0, 0.3, 0.1, 0, 0);
    addDanglingEdge(base, 0, 0.1, 0.3, 0, 0);
    // Moving the sides at the corner (edges 0 and 3) behind the dangling edges puts them last.
    Part3Table sidesLast = base;
    // Edge 3 is moved before edge 0, as moving 0 first would shift 3 to 2. From 0 1 2 3 4 5 the
    // order becomes 0 1 2 4 5 3 and then 1 2 4 5 3 0, with the dangling edges 4 and 5 ahead of
    // both sides.
    moveEdgeToEnd(sidesLast, 3);
    moveEdgeToEnd(sidesLast, 0);
    const std::vector<std::pair<std::string, Part3Table>> tables = {{"sides first", base}, {"sides last", sidesLast}};
    for (const auto& [name, table] : tables) parttest::reported([&] {
        SCOPED_TRACE(name);
        const std::shared_ptr<Geom3Real> real = parttest::part(table);
        const auto adj = real->getDomAdj();
        qnbase::VecInt danglingEdges;
        std::set<int> sides;
        // The two tables number their edges differently, so the edges at the corner are sorted
        // into dangling ones and sides by their adjacency value and not by number.
        for (const auto& [e, value] : adj->getAdjForDimPair(0, 1, qngeom::MergeVoids).at(0)) {
            const bool inside = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids).at(static_cast<std::size_t>(e)).begin()->second == 2;
            if (inside)
                danglingEdges.push_back(e);
            else
                sides.insert(e);
        }
        ASSERT_EQ(danglingEdges.size(), 2u);
        ASSERT_EQ(sides.size(), 2u);
        const auto virt = virtualOver(real);
        hide(*virt, danglingEdges, {0});
        const qngeom::VirtualTopo& topo = virt->virtualTopoConstRef();
        // The square's four corners and two tips make six vertices; hiding both tips and the
        // corner leaves three.
        ASSERT_EQ(virt->getNumVtx(), 3);
        ASSERT_EQ(topo.getVirtEntIx(0, 0), -1);
        const int joined = topo.getVirtEntIx(1, *sides.begin());
        // Both real sides must map to one virtual edge, otherwise the checks on the joined edge
        // below would have nothing to look at.
        ASSERT_EQ(topo.getVirtEntIx(1, *sides.rbegin()), joined);

        const auto& records = recordsOf(*virt);
        ASSERT_EQ(records.size(), 1u);
        const VirtualFacTopo& rec = *records[0];
        ASSERT_EQ(rec.realFaces.size(), 1u);
        std::set<int> realVertices;
        for (const VirtualVtxFac& v : rec.vertices) realVertices.insert(v.realVtx);
        EXPECT_EQ(realVertices, (std::set<int>{1, 2, 3}));
        EXPECT_EQ(rec.edges.size(), 3u);
        EXPECT_EQ(rec.realFaces[0].vertices.size(), 3u);
        EXPECT_EQ(rec.realFaces[0].edgeRefs.size(), 3u);
        int found = 0;
        for (const VirtualEdgFac& e : rec.edges) {
            EXPECT_NE(e.virtEdg, -1);
            if (e.virtEdg != joined) continue;
            ++found;
            EXPECT_EQ(std::set<int>(e.realEdges.begin(), e.realEdges.end()), sides);
            // Two sides of length 1 in a row give a joined edge of length 2.
            EXPECT_NEAR(e.endArcLen - e.startArcLen, 2.0, 1e-12);
            // The ends are compared as a set, because the direction of the joined edge may differ
            // between the two orders of the edges.
            EXPECT_EQ(std::set<int>({rec.vertices.at(static_cast<std::size_t>(e.startVtx)).realVtx,
                                     rec.vertices.at(static_cast<std::size_t>(e.endVtx)).realVtx}),
                      (std::set<int>{1, 3}));
        }
        EXPECT_EQ(found, 1);
    });
}

// --- Life cycle of the records ---

TEST(VirtualFacTopo, SecondCallKeepsTheRecordsAndEveryEntityChangeEmptiesThem) {
    const auto real = boxWithSplitTop();
    const auto virt = virtualOver(real);
    // A copy of the vector, which also keeps the old records alive. Equal pointers after the
    // second call therefore mean that the record was kept, not that a new one landed at the same
    // address.
    const auto first = recordsOf(*virt);
    virt->setupVirtFacTopo(polygonsOf(*virt));
    EXPECT_EQ(virt->getVirtFacTopo().front(), first.front());

    // The changes are applied to the same geometry one after the other, so each starts from what
    // the earlier ones left. The number of faces is read anew each time, as joining the top's
    // halves takes it from seven to six.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"swap face", [&] { virt->swapFacOrient(0); }},
        {"swap edge", [&] { virt->swapEdgOrient(0); }},
        {"topology", [&] { virt->setVirtualTopo(compositeFacesOver(real, {5, real->getNumFac() - 1})->virtualTopo()); }},
        {"real geometry", [&] { virt->setGeomReal(std::shared_ptr<Geom3Real>(boxWithSplitTop())); }},
        {"transform",
         [&] {
             Array<double, 2> h(4, 4);
             for (int i = 0; i < 4; ++i)
                 for (int j = 0; j < 4; ++j) h(i, j) = i == j ? 1.0 : 0.0;
             // The matrix is the identity with a shift of 1 along x in its last column, so it is a
             // plain translation.
             h(0, 3) = 1.0;
             qnbase::Prop in, out;
             virt->Geom::transform(h, in, out);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // The records are built again before each change; on an empty cache the error expected
        // afterwards would prove nothing about the change.
        virt->setupVirtFacTopo(polygonsOf(*virt));
        ASSERT_EQ(virt->getVirtFacTopo().size(), static_cast<std::size_t>(virt->getNumFac()));
        change();
        // Reading an emptied cache must raise an error rather than hand out records of the
        // geometry as it was.
        EXPECT_EQ(keyOf([&] { (void)virt->getVirtFacTopo(); }), "Internal_geometry_error");
        virt->setupVirtFacTopo(polygonsOf(*virt));
        EXPECT_EQ(virt->getVirtFacTopo().size(), static_cast<std::size_t>(virt->getNumFac()));
    }
    // The records after a swap follow the swapped face, as the swapped real geometry's own do.
    const auto plain = virtualOver(real);
    // The copy holds the old records, so a rebuilt record cannot reuse the address of an old one
    // and the comparison of pointers below is reliable.
    const auto before = recordsOf(*plain);
    plain->swapFacOrient(0);
    const auto& after = recordsOf(*plain);
    EXPECT_NE(after.front(), before.front());
    // The real geometry inside plain is asked for its own records, which serve as the reference
    // after the swap.
    const auto& want = recordsOf(*plain->getGeomReal());
    for (std::size_t f = 0; f < after.size(); ++f) expectSameRecord(*after[f], *want[f]);
}

TEST(VirtualFacTopo, SwitchingToTheFullMeshViewRebuildsWithTheMeshControlFaces) {
    const auto part = boxWithSplitTop();
    const auto& t = part->table();
    // In this part the edge that splits the top is the last one of the table, and m1 and m2 are
    // its ends in the middle of the top's sides.
    const int mid = static_cast<int>(t.edges.size()) - 1;
    const int m1 = t.edges.back().start, m2 = t.edges.back().end;
    // The edge splitting the top is kept for the mesh only, the top's right half a piece.
    const auto virt = virtualOver(part, [&](TopoEditor& ed) {
        // The calls go from faces down to vertices: face 6 as a piece, then the splitting edge for
        // the mesh only with the half edges beyond m1 and m2 as pieces, then the two middle
        // vertices.
        ed.keepForMesh(2, {}, {6});
        ed.keepForMesh(1, {mid}, {edgeBetween(t, m1, 5), edgeBetween(t, m2, 7)});
        ed.keepForMesh(0, {m1, m2});
    });
    // Without the mesh-only edge the top is one face, giving six; the full view has both halves
    // and gives seven. Records from one view have the wrong length for the other, so each switch
    // needs a rebuild.
    virt->useFullMeshGeometry(false);
    ASSERT_EQ(virt->getNumFac(), 6);
    ASSERT_EQ(recordsOf(*virt).size(), 6u);
    virt->useFullMeshGeometry(true);
    ASSERT_EQ(virt->getNumFac(), 7);
    const auto& full = recordsOf(*virt);
    ASSERT_EQ(full.size(), 7u);
    // The two halves of the top, which the kept edge splits, are the mesh-control faces.
    std::set<int> meshControl;
    for (const auto& r : full)
        if (r->meshControl) meshControl.insert(r->realFaces.at(0).realFac);
    EXPECT_EQ(meshControl, (std::set<int>{5, 6}));
    virt->useFullMeshGeometry(false);
    EXPECT_EQ(recordsOf(*virt).size(), 6u);
}

TEST(VirtualFacTopo, RecordsOfAnotherLengthAreRefusedAndKept) {
    const auto virt = compositeFacesOver(boxWithSplitTop(), {5, 6});
    // Plants seven records in a geometry of six faces. Setup has to refuse this cache and not take
    // it for a finished one or overwrite it.
    Geom3VirtualTest::setFacTopoRecords(*virt, 7);
    std::string detail;
    EXPECT_EQ(keyOf([&] { virt->setupVirtFacTopo(polygonsOf(*virt)); }, nullptr, &detail), "Internal_geometry_error");
    EXPECT_EQ(detail, "The geometry has been modified");
    // The planted records are still there after the refusal, so reading them fails in the same
    // way.
    EXPECT_EQ(keyOf([&] { (void)virt->getVirtFacTopo(); }), "Internal_geometry_error");
}

TEST(VirtualFacTopo, FailureOnAFaceNamesItAndLeavesNoRecords) {
    const auto virt = compositeFacesOver(boxWithSplitTop(), {5, 6});
    auto polygons = polygonsOf(*virt);
    // A null polygon for edge 0 makes the analysis fail at a face that uses this edge.
    polygons[0].reset();
    try {
        virt->setupVirtFacTopo(polygons);
        FAIL() << "no failure";
    } catch (const qnbase::Exception& e) {
        ASSERT_GE(e.getMessages().size(), 2u);
        // The messages run from the outermost context to the cause: the first says that the
        // analysis of a face failed, the last is the error that started it.
        EXPECT_EQ(e.getMessage(0), "Failed_to_analyze_local_face_topology");
        EXPECT_EQ(e.getFile(0), "geom3virtual");
        EXPECT_EQ(e.getMessages().back(), "Internal_geometry_error");
    }
    // A failed setup must not leave records of the faces done before the failure. The cache counts
    // as empty, so the next call with all polygons builds it normally.
    EXPECT_EQ(keyOf([&] { (void)virt->getVirtFacTopo(); }), "Internal_geometry_error");
    virt->setupVirtFacTopo(polygonsOf(*virt));
    EXPECT_EQ(virt->getVirtFacTopo().size(), 6u);
}

// --- Meshing a composite face from its record ---

DVec3 add(const DVec3& a, const DVec3& b) { return DVec3(a[0] + b[0], a[1] + b[1], a[2] + b[2]); }

// The area of the real face's planar boundary loop.
double planarFaceArea(const Geom3Real& real, int face) {
    // Sums the cross products of successive corners and takes half the length of the sum. For the
    // unit square from (0, 0, 0) the products have z parts 0, 1, 1, 0, which gives 0.5 * 2 = 1.
    // This holds for a planar face with straight edges, wherever the plane lies.
    Array<double, 2> coords;
    real.getVtxCoord(coords);
    const auto adj = real.getDomAdj();
    const auto& loops = adj->getEdgeLoops(face, false);
    DVec3 sum(0, 0, 0);
    for (const auto& loop : loops) {
        const auto rows = adj->getEdgeLoopWithVertex(loop);
        const std::vector<int>& vertices = rows.at(2);
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            // The index wraps round, so the last corner is joined to the first and the loop
            // closes.
            const int a = vertices[k], b = vertices[(k + 1) % vertices.size()];
            const DVec3 p(coords(0, a), coords(1, a), coords(2, a)), q(coords(0, b), coords(1, b), coords(2, b));
            sum = add(sum, DVec3(p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]));
        }
    }
    return 0.5 * std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
}

// Gmsh 4.8 leaks the geometry it makes for compound surfaces: what is allocated while one of
// these lives is left out of the leak check.
struct GmshAllocations {
    // A constructor with a body makes variables of this type count as used, also in builds where
    // the struct has no member.
    GmshAllocations() {}
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabler;
#endif
};

// Meshes the record in Gmsh (a point per vertex, a line per edge, a plane surface per real
// face on the loop its edges chain into, senses from the sides the record lies on, the
// surfaces joined as a compound) and answers the mesh's area.
double meshedArea(const VirtualFacTopo& rec) {
    GmshAllocations gmshOnly;
    gmsh::model::add("face" + std::to_string(rec.face));
    std::vector<int> points;
    // The Gmsh tags are stored in the order of the record's vertices, so a local vertex number
    // finds its point directly. The same holds for lines and edges below.
    for (const VirtualVtxFac& v : rec.vertices) points.push_back(gmsh::model::geo::addPoint(v.coord[0], v.coord[1], v.coord[2], 0.5));
    std::vector<int> lines;
    for (const VirtualEdgFac& e : rec.edges) {
        EXPECT_GE(e.startVtx, 0);
        EXPECT_NE(e.startVtx, e.endVtx);
        lines.push_back(gmsh::model::geo::addLine(points.at(static_cast<std::size_t>(e.startVtx)),
                                                  points.at(static_cast<std::size_t>(e.endVtx))));
    }
    std::vector<int> surfaces;
    for (std::size_t r = 0; r < rec.realFaces.size(); ++r) {
        // Oriented edges (from, to, signed tag), then chained into one loop.
        std::vector<std::array<int, 3>> oriented;
        for (const auto& ref : rec.realFaces[r].edgeRefs) {
            const VirtualEdgFac& e = rec.edges.at(static_cast<std::size_t>(ref[0]));
            const int tag = lines.at(static_cast<std::size_t>(ref[0]));
            // Exactly one side of the edge must be this real face. The face then runs along the
            // edge from start to end if it lies on the positive side, and backwards otherwise.
            const bool pos = e.posSideFac == static_cast<int>(r), neg = e.negSideFac == static_cast<int>(r);
            EXPECT_TRUE(pos != neg) << "edge " << ref[0] << " of real face " << rec.realFaces[r].realFac;
            // In a Gmsh curve loop a negative tag means that the line is run through backwards.
            oriented.push_back(pos ? std::array<int, 3>{e.startVtx, e.endVtx, tag} : std::array<int, 3>{e.endVtx, e.startVtx, -tag});
        }
        // The loop starts with the first edge and repeatedly takes an unused edge that starts
        // where the last one ended. With edges 0-1, 2-0 and 1-2 the order taken is 0-1, 1-2, 2-0.
        std::vector<int> loop{oriented.front()[2]};
        int at = oriented.front()[1];
        std::vector<char> used(oriented.size(), 0);
        used[0] = 1;
        for (std::size_t n = 1; n < oriented.size(); ++n) {
            std::size_t k = 0;
            while (k < oriented.size() && (used[k] || oriented[k][0] != at)) ++k;
            // No unused edge leaves the current vertex, so the record does not connect the face's
            // edges. The answer -1 can match no real area, so the caller's check fails too.
            if (k == oriented.size()) {
                ADD_FAILURE() << "the edges of real face " << rec.realFaces[r].realFac << " form no loop";
                return -1.0;
            }
            used[k] = 1;
            loop.push_back(oriented[k][2]);
            at = oriented[k][1];
        }
        // After the last edge the chain must be back at the vertex it started from, otherwise it
        // is an open path.
        EXPECT_EQ(at, oriented.front()[0]);
        surfaces.push_back(gmsh::model::geo::addPlaneSurface({gmsh::model::geo::addCurveLoop(loop)}));
    }
    // Meshing works on the model, which learns of the points, lines and surfaces made through geo
    // only here.
    gmsh::model::geo::synchronize();
    // The compound lets Gmsh mesh the real faces as one surface, with triangles free to cross the
    // inner edges. A single surface needs none.
    if (surfaces.size() > 1) gmsh::model::mesh::setCompound(2, surfaces);
    gmsh::model::mesh::generate(2);

    std::vector<std::size_t> nodeTags;
    std::vector<double> xyz, par;
    // Asks for the nodes of all dimensions with their coordinates only. Node tags need not be
    // consecutive, hence the map from tag to point.
    gmsh::model::mesh::getNodes(nodeTags, xyz, par, -1, -1, true, false);
    std::map<std::size_t, DVec3> node;
    for (std::size_t k = 0; k < nodeTags.size(); ++k) node[nodeTags[k]] = DVec3(xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]);
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> elemTags, elemNodes;
    gmsh::model::mesh::getElements(types, elemTags, elemNodes, 2, -1);
    double area = 0.0;
    for (std::size_t t = 0; t < types.size(); ++t) {
        // Gmsh's element type 2 is the triangle with three nodes. The loop below relies on it when
        // it takes the node tags in threes.
        EXPECT_EQ(types[t], 2) << "triangles expected";
        for (std::size_t k = 0; k + 2 < elemNodes[t].size(); k += 3) {
            const DVec3 a = node.at(elemNodes[t][k]), b = node.at(elemNodes[t][k + 1]), c = node.at(elemNodes[t][k + 2]);
            const DVec3 u(b[0] - a[0], b[1] - a[1], b[2] - a[2]), v(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
            const DVec3 n(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
            area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        }
    }
    // Removes the current model, so the next record starts from an empty one.
    gmsh::model::remove();
    return area;
}

TEST(VirtualFacTopo, CompositeFaceRecordsMeshInGmshToTheRealFacesArea) {
    parttest::init();
    const auto grid = std::shared_ptr<Geom3Real>(gridBox(4));
    std::vector<std::pair<std::string, std::shared_ptr<Geom3Virtual>>> cases;
    for (int axis = 0; axis < 3; ++axis)
        for (const bool high : {false, true})
            cases.emplace_back("grid side " + std::to_string(axis) + (high ? " high" : " low"),
                               compositeFacesOver(grid, gridBoxSide(4, axis, high)));
    const auto split = std::shared_ptr<Geom3Real>(boxWithSplitTop());
    cases.emplace_back("split top", compositeFacesOver(split, {5, split->getNumFac() - 1}));
    // The top's front edge joined through its middle vertex, which the composite face hides.
    cases.emplace_back("split top, front joined", virtualOver(split, [&](TopoEditor& editor) {
                           // Joins the halves of the top and also the halves of its front edge,
                           // and hides the vertex m1 between these. The inner edge still ends at
                           // m1, so the loops of both real faces have to close there in the
                           // record.
                           compositeFaces(editor, *split, {5, split->getNumFac() - 1});
                           const auto& t = std::static_pointer_cast<Tavrel3Part>(split)->table();
                           const int m1 = t.edges.back().start;
                           editor.composite(1, {{edgeBetween(t, 4, m1), 1}, {edgeBetween(t, m1, 5), 1}});
                           editor.ignore(0, {m1});
                       }));

    {
        GmshAllocations gmshOnly;
        gmsh::initialize();
        // Keeps Gmsh from printing its progress into the test output.
        gmsh::option::setNumber("General.Terminal", 0);
    }
    for (const auto& [name, virt] : cases) {
        SCOPED_TRACE(name);
        const auto& real = *virt->getGeomReal();
        int composites = 0;
        for (const auto& rec : recordsOf(*virt)) {
            // Faces made of a single real face are skipped, as this test is about composites.
            if (rec->realFaces.size() < 2) continue;
            ++composites;
            double want = 0.0;
            for (const VirtualFacFac& f : rec->realFaces) want += planarFaceArea(real, f.realFac);
            // Stays at -1 if Gmsh throws, so the comparison of areas fails along with the reported
            // exception.
            double got = -1.0;
            try {
                got = meshedArea(*rec);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "Gmsh failed: " << e.what();
            }
            // The faces are flat with straight edges, so triangles cover them exactly and the area
            // may differ from the sum over the real faces only by rounding.
            EXPECT_NEAR(got, want, 1e-6 * want);
        }
        // Each case has one composite face. Counting it makes sure that the loop has really meshed
        // something.
        EXPECT_EQ(composites, 1);
    }
    GmshAllocations gmshOnly;
    gmsh::finalize();
}

}  // namespace
