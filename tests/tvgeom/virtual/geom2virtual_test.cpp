// Tests of Geom2Virtual: an identity topology answering as the real geometry, copies, casts,
// the factory, hand-built composite edges evaluated by arc length, the orientation swap and the
// caches.
#include "geom2virtual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <thread>

#include <omp.h>
#include <numbers>

#include "domadj.h"
#include "edgepolygon.h"
#include "edgewrapper.h"
#include "freshprocess.h"
#include "exception.h"
#include "geom0.h"
#include "geom1part.h"
#include "geom2edg.h"
#include "geom2real.h"
#include "geom3virtual.h"
#include "geomcurve2.h"
#include "geomserialfactory.h"
#include "parallel.h"
#include "prop.h"
#include "model/checksumoracle.h"
#include "real/assemblyfixtures.h"
#include "runinfo.h"
#include "threadcount.h"
#include "transform.h"
#include "virtualfixtures.h"

namespace {

using namespace virtualtest;

// Only initVirtual runs here, so no edge is flagged for arc length and each edge keeps the
// parameters of its real edge. Tests that edit the topology go through editedOver, which adds the
// flags.
std::shared_ptr<Geom2Virtual> identityOver(const std::shared_ptr<Geom2Real>& real) {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    return g;
}

// A virtual geometry over real whose topology is edited by edit, its arc-length flags set up.
std::shared_ptr<Geom2Virtual> editedOver(const std::shared_ptr<Geom2Real>& real,
                                         const std::function<void(TopoEditor&)>& edit) {
    // The order matters: initVirtual first gives g a real geometry and an identity topology, then
    // the edited topology replaces that one, and the flags come last because they are worked out
    // from the topology that is set at that moment. The editor starts from the real geometry, so
    // the indices passed to edit are those of real entities.
    auto g = identityOver(real);
    TopoEditor editor(*real);
    edit(editor);
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    g->setupArcLengthParameters();
    return g;
}

// The first index runs fastest, so in a 2 x n array the two values of one edge stay side by side:
// (0,0), (1,0), (0,1), (1,1) and so on. The extents are not part of the result; where they matter,
// the callers compare them separately.
template <class T> std::vector<T> flat(const Array<T, 2>& a) {
    std::vector<T> out;
    for (std::uint64_t j = 0; j < a.extent(1); ++j)
        for (std::uint64_t i = 0; i < a.extent(0); ++i) out.push_back(a(i, j));
    return out;
}

// Copies the set into a vector of (entity, direction) pairs, so that a comparison covers the
// directions as well as the entities.
std::vector<std::pair<int, int>> items(const qngeom::AdjSet& s) { return {s.begin(), s.end()}; }

// Equal bit for bit, NaN equal to NaN.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
// Both coordinates go through the scalar comparison, which allows no tolerance. A point without
// coordinates, NaN in both, therefore equals another such point.
bool same(const DVec2& a, const DVec2& b) { return same(a.x, b.x) && same(a.y, b.y); }

// t is in the edge's own parameter: arc length from the start for an edge flagged for it,
// otherwise the parameter of the real edge. The first derivative is always evaluated into a local,
// so callers that want just the point can leave d1 out.
DVec2 pointAt(const Geom2& g, int e, double t, DVec2* d1 = nullptr) {
    DVec2 p, d;
    g.edgeEval(e, t, 1, &p, &d, nullptr, nullptr);
    if (d1) *d1 = d;
    return p;
}

// The checksum of a virtual geometry that is its own mesh geometry, from its rule: the real
// geometry's checksum with the adjacency of adj folded in twice, for the physics and for the
// mesh topology.
std::uint64_t virtualChecksum(std::uint64_t realChecksum, const Geom& adj) {
    using checksumoracle::oracleChecksums;
    using checksumoracle::topologyLine;
    // Read from the inside out: the real checksum and the adjacency give a first checksum, which
    // then takes the place of the real one in a second line with the same adjacency. Using adj
    // twice is right only while the geometry serves as its own mesh geometry.
    return oracleChecksums(topologyLine(oracleChecksums(topologyLine(realChecksum, adj)).at(0), adj)).at(0);
}

// The failure f throws (an empty one when none).
template <class F> qnbase::Exception failureOf(F&& f) {
    // Catches the library's own exception type alone; anything else passes through and fails the
    // test. Since an empty exception is returned when f succeeds, callers must check getDepth
    // before they read a message or a parameter.
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e;
    }
    return qnbase::Exception();
}

// Holds a recipe instead of a finished geometry, so that a part is built inside the loop of the
// test that uses it, under the trace that names the fixture.
struct Fixture2 {
    std::string name;
    std::function<std::shared_ptr<Geom2Real>()> make;
};

// Every 2-D fixture: the kernel's table fixtures, those of the virtual tests and an assembly.
std::vector<Fixture2> fixtures2() {
    std::vector<Fixture2> list;
    for (const auto& t : table2test::fixtures()) {
        // The table is copied into the closure because t is just a loop reference, while the
        // closure is called after this function has returned.
        const qntavrel::Part2Table table = t.table;
        list.push_back({t.name, [table] { return std::shared_ptr<Geom2Real>(table2test::part(table)); }});
    }
    list.push_back({"rectangle with split bottom", [] { return std::shared_ptr<Geom2Real>(rectangleWithSplitBottom()); }});
    list.push_back({"two rectangles", [] { return std::shared_ptr<Geom2Real>(twoRectangles()); }});
    list.push_back({"disc", [] { return std::shared_ptr<Geom2Real>(disc()); }});
    list.push_back({"slit square", [] { return std::shared_ptr<Geom2Real>(slitSquare()); }});
    list.push_back({"lens", [] { return std::shared_ptr<Geom2Real>(lens()); }});
    list.push_back({"assembly of two parts", [] { return std::shared_ptr<Geom2Real>(asmtest::assemble2(asmtest::twoParts2())); }});
    return list;
}

// The expected values come from the real geometry itself and are compared without tolerance: under
// an identity topology the virtual geometry must hand on the real answers, not recompute them
// approximately.
TEST(Geom2Virtual, IdentityTopologyAnswersAsTheRealGeometry) {
    for (const auto& fixture : fixtures2()) {
        SCOPED_TRACE(fixture.name);
        const std::shared_ptr<Geom2Real> real = fixture.make();
        const auto g = identityOver(real);
        EXPECT_TRUE(g->isVirtual());
        EXPECT_EQ(g->getType(), real->getType());
        for (int d = 0; d <= 2; ++d) EXPECT_EQ(g->getNumEnt(d), real->getNumEnt(d));
        EXPECT_EQ(flat(edgVtxOf(*g)), flat(edgVtxOf(*real)));
        Array<int, 2> ud, realUd;
        g->getUpDownExt(ud);
        real->getUpDown(realUd, false);
        EXPECT_EQ(flat(ud), flat(realUd));
        Array<double, 2> xy, realXy;
        g->getVtxCoord(xy);
        real->getVtxCoord(realXy);
        // The column counts must agree before the loop, which indexes both arrays by the extent of
        // the first. The coordinates go through same, as NaN would never equal itself in a plain
        // comparison.
        ASSERT_EQ(xy.extent(1), realXy.extent(1));
        for (std::uint64_t j = 0; j < xy.extent(1); ++j)
            for (int k = 0; k < 2; ++k) EXPECT_TRUE(same(xy(k, j), realXy(k, j)));
        for (int v = 0; v < g->getNumVtx(); ++v) {
            DVec2 p, q;
            g->getVertexCoord(v, p);
            real->getVertexCoord(v, q);
            EXPECT_TRUE(same(p, q));
        }
        // A vertex that is not isolated reports domain -1, whatever the real geometry says there.
        std::vector<std::pair<bool, int>> iso, realIso;
        g->getVtxIsolDomExt(iso);
        real->getVtxIsolDom(realIso, false);
        for (auto& item : realIso)
            if (!item.first) item.second = -1;
        EXPECT_EQ(iso, realIso);
        const auto adj = g->getDomAdj(), realAdj = real->getDomAdj();
        for (int a = 0; a <= 2; ++a)
            for (int b = 0; b <= 2; ++b) {
                // Adjacency is defined between two different dimensions, so the pairs (0, 0), (1,
                // 1) and (2, 2) are left out and six remain.
                if (a == b) continue;
                const auto& x = adj->getAdjForDimPair(a, b, qngeom::MergeVoids);
                const auto& y = realAdj->getAdjForDimPair(a, b, qngeom::MergeVoids);
                ASSERT_EQ(x.size(), y.size());
                for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(items(x[i]), items(y[i])) << a << b << i;
            }
        for (int d = 0; d <= 2; ++d) {
            EXPECT_EQ(g->getNumFreeIsolEnt(d), real->getNumFreeIsolEnt(d)) << d;
            std::vector<int> a, b;
            g->getEntityPartID(d, a);
            real->getEntityPartID(d, b);
            EXPECT_EQ(a, b) << d;
            g->getEntityIndicesInPart(d, a);
            real->getEntityIndicesInPart(d, b);
            EXPECT_EQ(a, b) << d;
        }
        EXPECT_EQ(g->isAssembly(), real->isAssembly());
        // The number of parts may be asked of an assembly only; on other virtual geometries
        // getNumParts throws, as FailuresCarryTheirKeys checks.
        if (real->isAssembly()) {
            EXPECT_EQ(g->getNumParts(), real->getNumParts());
        }
        std::vector<std::vector<int>> maps;
        std::vector<int> counts;
        g->getCompactMaps(maps, counts);
        EXPECT_EQ(counts, (std::vector<int>{g->getNumVtx(), g->getNumEdg(), g->getNumDom()}));
        // The domain map has one entry more than there are domains, because index 0 stands for the
        // outside and domains count from 1. Vertices and edges count from 0 and need no such
        // entry. With nothing removed, each map sends i to i.
        EXPECT_EQ(maps[2].size(), static_cast<std::size_t>(g->getNumDom() + 1));
        for (int d = 0; d <= 2; ++d)
            for (std::size_t i = 0; i < maps[static_cast<std::size_t>(d)].size(); ++i)
                EXPECT_EQ(maps[static_cast<std::size_t>(d)][i], static_cast<int>(i));

        // The edges: parameters, evaluation, projection, curves and wrappers of the real edges.
        Array<double, 2> par, realPar, alt, realAlt;
        g->getEdgParam(par);
        real->getEdgParam(realPar);
        EXPECT_EQ(flat(par), flat(realPar));
        g->getAltEdgParam(alt);
        real->getAltEdgParam(realAlt);
        ASSERT_EQ(alt.extent(1), realAlt.extent(1));
        for (std::uint64_t j = 0; j < alt.extent(1); ++j)
            for (int k = 0; k < 2; ++k) EXPECT_TRUE(same(alt(k, j), realAlt(k, j)));
        // The projection methods of a real edge take an absolute tolerance, those of the virtual
        // geometry take none. The relative tolerance is scaled by the size of the geometry's box
        // here, so that both sides can be compared exactly.
        const double tol = g->getGScale(GeomMesh::BOX0) * g->getGTol();
        for (int e = 0; e < g->getNumEdg(); ++e) {
            SCOPED_TRACE(testing::Message() << "edge " << e);
            EXPECT_FALSE(g->useArcLengthParameters(e));
            const Geom2Edg& edge = *real->getEdg(e);
            for (double f : {0.0, 0.3, 1.0}) {
                // Turns a fraction into a parameter of this edge: on a range of [2, 4], f = 0.3
                // gives 2.6. The fractions 0 and 1 cover the ends, where an evaluation is most
                // likely to reject or clamp a value.
                const double t = par(0, e) + f * (par(1, e) - par(0, e));
                DVec2 p[4], q[4];
                g->edgeEval3(e, t, p[0], p[1], p[2], p[3]);
                edge.edgeEval3(t, q[0], q[1], q[2], q[3]);
                for (int k = 0; k < 4; ++k) EXPECT_TRUE(same(p[k], q[k])) << k;
            }
            // Two points lie off the edge, near its start and its middle, and the third lies
            // exactly on its end, so zero and nonzero distances both occur. They follow the
            // direction of the edge, which suits the chain projection that starts from par(0, e).
            const DVec2 points[3] = {pointAt(*real, e, par(0, e)) + DVec2(0.01, 0.02),
                                     pointAt(*real, e, 0.5 * (par(0, e) + par(1, e))) + DVec2(-0.01, 0.0),
                                     pointAt(*real, e, par(1, e))};
            double t1[3], d1[3], t2[3], d2[3];
            g->edgeProject(e, 3, points, t1, d1);
            edge.edgeProject(3, points, t2, d2, tol);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(same(t1[k], t2[k]) && same(d1[k], d2[k])) << k;
            g->edgeChainProject(e, 3, points, par(0, e), t1, d1);
            edge.edgeChainProject(3, points, par(0, e), t2, d2, tol);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(same(t1[k], t2[k]) && same(d1[k], d2[k])) << k;
            // Compares addresses, not contents: a single forward real edge hands out the polygon
            // that the real geometry holds, without building another.
            EXPECT_EQ(g->getEdgePolygon(e, false).get(), real->getEdgePolygon(e, false).get());
            EXPECT_EQ(g->getEdgMfd(e), real->getEdgMfd(e));
            EXPECT_EQ(g->getEdgCrvSense(e), real->getEdgCrvSense(e));
            EXPECT_EQ(g->getBndMfdSense(e), real->getBndMfdSense(e));
            std::shared_ptr<GeomCurve2> c1, c2;
            double a1, b1, a2, b2;
            g->getEdgeCurve(e, c1, a1, b1);
            real->getEdgeCurve(e, c2, a2, b2);
            EXPECT_EQ(c1, c2);
            EXPECT_TRUE(same(a1, a2) && same(b1, b2));
            EXPECT_EQ(g->getEdgeWrapper(e)->hasCurve(), real->getEdgeWrapper(e)->hasCurve());
            EXPECT_EQ(g->getEdgNumMeshResPoints(e), real->getEdgNumMeshResPoints(e));
            EXPECT_EQ(g->isEntityLinear(1, e), real->isEntityLinear(1, e));
            qngeom::Direction dv = qngeom::Forward, dr = qngeom::Forward;
            const auto cv = g->getCircularData(e, dv, 1e-3);
            const auto cr = real->getCircularData(e, dr, 1e-3);
            // Both sides must agree on whether the edge is circular before either pointer is
            // followed. The directions mean something only when there is a circle, so they are
            // compared inside the branch.
            ASSERT_EQ(cv == nullptr, cr == nullptr);
            if (cv) {
                EXPECT_EQ(cv->radius, cr->radius);
                EXPECT_TRUE(cv->center.x == cr->center.x && cv->center.y == cr->center.y && cv->center.z == cr->center.z);
                EXPECT_EQ(dv, dr);
            }
        }
        EXPECT_EQ(g->isEdgeCircular(), real->isEdgeCircular());
        // The virtual checksum is not the real one, as the topology is folded into it. The
        // expected value therefore comes from virtualChecksum, with g supplying the adjacency.
        EXPECT_EQ(g->calculateCheckSum(), virtualChecksum(real->calculateCheckSum(), *g));
        EXPECT_EQ(g->calculateCheckSum(), g->duplicate()->calculateCheckSum());
    }
}

// Three levels of sharing: duplicate has its own real geometry and its own topology, duplicateVirt
// shares the real geometry but has its own topology, and the copy constructor and the assignment
// share both.
TEST(Geom2Virtual, CopiesShareWhatTheirKindPromises) {
    const auto g = identityOver(rectangle());
    const auto dup = geom2virtual_cast(g->duplicate());
    const auto virt = geom2virtual_cast(g->duplicateVirt());
    Geom2Virtual copy(*g);
    EXPECT_NE(dup->getGeomReal(), g->getGeomReal());
    EXPECT_NE(dup->virtualTopo(), g->virtualTopo());
    EXPECT_EQ(virt->getGeomReal(), g->getGeomReal());
    EXPECT_NE(virt->virtualTopo(), g->virtualTopo());
    EXPECT_EQ(copy.getGeomReal(), g->getGeomReal());
    EXPECT_EQ(copy.virtualTopo(), g->virtualTopo());
    Geom2Virtual assigned;
    assigned = *g;
    EXPECT_EQ(assigned.getGeomReal(), g->getGeomReal());
    EXPECT_EQ(assigned.virtualTopo(), g->virtualTopo());
    EXPECT_EQ(dup->calculateCheckSum(), g->calculateCheckSum());
    EXPECT_EQ(virt->getDomAdjMeshGeom()->getNumEnt(1), 4);
    // A copy sees a change of the topology it shares.
    qngeom::VirtualTopo& shared = *g->virtualTopo();
    // The topology is edited directly: edges 0 and 1 form one group, edges 2 and 3 stay alone,
    // which makes three edges out of four. The physics count is set to match these three groups,
    // and useFullMeshEnt then makes the new lists the current ones. The copy shows 3 edges at
    // once, while virt keeps 4 in its own topology.
    shared.numPhysicsEnt[1] = 3;
    shared.compositeEntGroups(1, {{{0, 1}, {1, 1}}, {{2, 1}}, {{3, 1}}}, false);
    shared.useFullMeshEnt();
    EXPECT_EQ(copy.getNumEdg(), 3);
    EXPECT_EQ(virt->getNumEdg(), 4);
    // The copy lives on the stack and no shared pointer owns it. The link to an owner is not
    // copied along with the object, so asking for a shared pointer throws instead of returning the
    // owner of g.
    EXPECT_THROW((void)copy.shared_from_this(), std::bad_weak_ptr);
    EXPECT_EQ(dup->shared_from_this(), dup);
}

TEST(Geom2Virtual, CastsAcceptVirtual2DGeometriesOnly) {
    std::shared_ptr<Geom> virt = identityOver(rectangle());
    std::shared_ptr<Geom> real = rectangle();
    std::shared_ptr<Geom> virt3 = geom_cast(GeomVirtual::createGeomVirtual(3));
    std::shared_ptr<Geom> point = std::make_shared<Geom0>();
    std::shared_ptr<Geom> curve = std::make_shared<Geom1Part>();
    EXPECT_EQ(geom2virtual_cast(virt).get(), virt.get());
    EXPECT_EQ(geom2virtual_const_ptr_cast(virt).get(), virt.get());
    EXPECT_EQ(&geom2virtual_cast(*virt), virt.get());
    EXPECT_EQ(&geom2virtual_cast(geomvirtual_cast(*virt)), virt.get());
    // The mixin is not the same base as Geom, so this goes across the class hierarchy and back;
    // the round trip must end at the same object.
    std::shared_ptr<GeomVirtual> mixin = geomvirtual_cast(virt);
    EXPECT_EQ(geom_cast(mixin), virt);
    struct Case {
        const char* name;
        std::function<void()> f;
        const char* detail;
    };
    // All cases fail with the same key, so the detail text is what tells the checks apart. A
    // virtual geometry of the wrong dimension gives a different text depending on whether it
    // arrives as a Geom or as the mixin.
    const std::vector<Case> cases = {
        {"real geometry", [&] { (void)geom2virtual_cast(real); }, "Geom2Virtual object expected"},
        {"const cast of a real geometry", [&] { (void)geom2virtual_const_ptr_cast(real); }, "Geom2Virtual object expected"},
        {"3-D virtual geometry", [&] { (void)geom2virtual_cast(*virt3); }, "Geom2Virtual object expected"},
        {"empty pointer", [&] { (void)geom2virtual_cast(std::shared_ptr<Geom>()); }, "Geom2Virtual object expected"},
        {"mixin of a 3-D geometry", [&] { (void)geom2virtual_cast(geomvirtual_cast(*virt3)); }, "2D geometry expected"},
        {"mixin of a point", [&] { (void)geomvirtual_cast(point); }, "Virtual geometry object expected"},
        {"mixin of a curve", [&] { (void)geomvirtual_cast(*curve); }, "Virtual geometry object expected"},
        {"mixin of a real geometry", [&] { (void)geomvirtual_cast(real); }, "Virtual geometry object expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string detail;
        EXPECT_EQ(keyOf(c.f, nullptr, &detail), "Internal_geometry_error");
        EXPECT_EQ(detail, c.detail);
    }
}

TEST(Geom2Virtual, FactoryMakesSharedObjectsAndEmptyGeometries) {
    boost::any none;
    // An empty argument asks the factory for a default object. It must come back already owned by
    // a shared pointer, otherwise shared_from_this on the next lines would throw.
    auto made = std::dynamic_pointer_cast<Geom2Virtual>(qngeom::GeomSerialFactory::createStatic("Geom2Virtual", none));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->shared_from_this(), made);
    EXPECT_EQ(made->getClassID(), "Geom2Virtual");
    const auto source = identityOver(rectangle());
    // The any holds exactly a shared pointer to Geom2Virtual, the static type of source. From it
    // the factory makes a copy that shares the real geometry and the topology but has an owner of
    // its own.
    boost::any arg = source;
    auto copy = std::dynamic_pointer_cast<Geom2Virtual>(qngeom::GeomSerialFactory::createStatic("Geom2Virtual", arg));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getGeomReal(), source->getGeomReal());
    EXPECT_EQ(copy->virtualTopo(), source->virtualTopo());
    EXPECT_EQ(copy->shared_from_this(), copy);

    const std::shared_ptr<GeomVirtual> empty = GeomVirtual::createGeomVirtual(2);
    const Geom2Virtual& g = geom2virtual_cast(*empty);
    EXPECT_EQ(g.getSdim(), 2);
    for (int d = 0; d <= 2; ++d) EXPECT_EQ(g.getNumEnt(d), 0);
    // An empty virtual geometry still has a real geometry, one with no edges, so its users need no
    // null check before asking for counts.
    EXPECT_EQ(g.getGeomReal()->getNumEdg(), 0);
    EXPECT_EQ(Geom2Virtual::sDim, 2);
    // Every type code is accepted.
    Geom2Virtual typed(7);
    EXPECT_EQ(typed.getType(), 7);
}

TEST(Geom2Virtual, ChecksumCoversTheTopology) {
    const auto g = identityOver(rectangle());
    std::vector<int> chain;
    // The lambda must capture chain by reference: it is filled by the call in the first argument,
    // and the order in which arguments are evaluated is not fixed, so a copy could still be empty.
    // The lambda body runs later, inside editedOver.
    const auto composite = editedOver(rectangleWithSplitBottom(&chain), [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    });
    const auto split = identityOver(rectangleWithSplitBottom());
    EXPECT_EQ(g->calculateCheckSum(), g->duplicateVirt()->calculateCheckSum());
    // Both sides stand on the same real rectangle with a split bottom, so the difference can come
    // from the topology alone.
    EXPECT_NE(composite->calculateCheckSum(), split->calculateCheckSum());
    EXPECT_EQ(composite->calculateCheckSum(),
              virtualChecksum(composite->getGeomReal()->calculateCheckSum(), *composite));
}

// --- Hand-built composites against closed forms ---

// The rectangle [0, 10] x [0, 2] whose bottom is one composite of three real edges, the
// middle one reversed in the real geometry and run backwards in the composite.
struct ReversedMiddle {
    ReversedMiddle() {
        real = rectangleWithSplitBottom(&chain);
        // The swap happens before the virtual geometry is built, so the topology starts from the
        // reversed edge. The -1 in the composite then turns it back, and the three parts run on
        // from x = 0 to x = 10.
        real->swapEdgOrient(chain[1]);
        g = editedOver(real, [&](TopoEditor& t) { t.composite(1, {{chain[0], 1}, {chain[1], -1}, {chain[2], 1}}); });
        // Composing edges can renumber them, so the index of the composite is looked up through
        // one of its real members instead of being assumed.
        bottom = g->virtualTopoConstRef().getVirtEntIx(1, chain[0]);
    }
    std::vector<int> chain;
    std::shared_ptr<Geom2Real> real;
    std::shared_ptr<Geom2Virtual> g;
    int bottom = -1;
};

TEST(Geom2Virtual, CompositeOfCollinearEdgesRunsByArcLength) {
    ReversedMiddle f;
    const Geom2Virtual& g = *f.g;
    const int e = f.bottom;
    // The rectangle has six real edges, three of them along the bottom; joining these three leaves
    // 6 - 3 + 1 = 4.
    ASSERT_EQ(g.getNumEdg(), 4);
    EXPECT_TRUE(g.useArcLengthParameters(e));
    const Array<int, 2> ev = edgVtxOf(g);
    DVec2 a, b;
    g.getVertexCoord(ev(0, e), a);
    g.getVertexCoord(ev(1, e), b);
    EXPECT_TRUE(same(a, DVec2(0, 0)));
    EXPECT_TRUE(same(b, DVec2(10, 0)));
    Array<double, 2> par;
    g.getEdgParam(par);
    // The start is exactly 0 by definition of the arc length, while the end is a sum of computed
    // lengths and is compared within a tolerance.
    EXPECT_EQ(par(0, e), 0.0);
    EXPECT_NEAR(par(1, e), 10.0, 1e-9);
    g.getAltEdgParam(par);
    EXPECT_NEAR(par(1, e), 10.0, 1e-9);
    // On a straight bottom starting at the origin, the point at arc length s is (s, 0) and the
    // derivative is (1, 0). If the middle part were run in its real direction, the derivative
    // there would be -1 and the points would come in the opposite order.
    for (double s : {0.0, 2.5, 3.0, 4.5, 7.0, 10.0}) {
        DVec2 d;
        const DVec2 p = pointAt(g, e, s, &d);
        EXPECT_NEAR(p.x, s, 1e-9) << s;
        EXPECT_NEAR(p.y, 0.0, 1e-9) << s;
        EXPECT_NEAR(d.x, 1.0, 1e-9) << s;
    }
    const DVec2 points[2] = {{4.5, 0.25}, {8.0, -0.5}};
    double t[2], dist[2];
    g.edgeProject(e, 2, points, t, dist);
    EXPECT_NEAR(t[0], 4.5, 1e-9);
    EXPECT_NEAR(dist[1], 0.5, 1e-9);
    g.edgeChainProject(e, 2, points, 0.0, t, dist);
    EXPECT_NEAR(t[1], 8.0, 1e-9);
    EXPECT_TRUE(g.isEntityLinear(1, e));
    EXPECT_TRUE(g.isEntityLinear(0, 0));
    EXPECT_TRUE(g.isEntityLinear(2, 0));
    Array<int, 2> ud;
    g.getUpDownExt(ud);
    // The bottom runs in the direction of growing x with the rectangle on its left, so its up side
    // is domain 1 and its down side is the outside, 0.
    EXPECT_EQ(ud(0, e), 1);
    EXPECT_EQ(ud(1, e), 0);
    // Plain-edge queries refuse the composite; its curve is one spline over the polygon.
    EXPECT_EQ(keyOf([&] { (void)g.getEdgMfd(e); }), "Unsupported_operation_on_virtual_edge");
    EXPECT_EQ(keyOf([&] { (void)g.getEdgCrvSense(e); }), "Unsupported_operation_on_virtual_edge");
    EXPECT_EQ(keyOf([&] { (void)g.getBndMfdSense(e); }), "Unsupported_operation_on_virtual_edge");
    std::shared_ptr<GeomCurve2> curve;
    // Both start at -1, a value no arc length takes, so the checks below also show that
    // getEdgeCurve has written them.
    double t0 = -1, t1 = -1;
    g.getEdgeCurve(e, curve, t0, t1);
    ASSERT_TRUE(curve);
    EXPECT_EQ(t0, 0.0);
    EXPECT_NEAR(t1, 10.0, 1e-9);
    const auto wrapper = g.getEdgeWrapper(e);
    // Although getEdgeCurve supplies a curve for the composite, its wrapper reports none.
    EXPECT_FALSE(wrapper->hasCurve());
    // The resolution points of the densest part over the whole length.
    int densest = 0;
    for (int r : f.chain) {
        const Geom2Edg& edge = *f.real->getEdg(r);
        const double length = edge.getApproxCurve(g.getResTol(), g.getGScale(GeomMesh::BOX0))->getParMax(0);
        // The points per unit length of one part are stretched over the full length of 10 and
        // rounded to the nearest integer by adding 0.5. A part of length 3 with 2 points would
        // count as 2 / 3 * 10 + 0.5 = 7.17, that is 7. The largest such number is the one
        // expected.
        densest = std::max(densest, static_cast<int>(edge.getNumMeshResPoints() / length * 10.0 + 0.5));
    }
    EXPECT_EQ(g.getEdgNumMeshResPoints(e), densest);
}

TEST(Geom2Virtual, EdgesBentAtACornerAreNotLinear) {
    // Edge 0 runs along the bottom to (10, 0) and edge 1 goes up from there. Arc length 10 is
    // therefore the corner itself, and 11 lies one unit above it at (10, 1).
    const auto g = editedOver(rectangle(), [](TopoEditor& t) { t.composite(1, {{0, 1}, {1, 1}}); });
    EXPECT_FALSE(g->isEntityLinear(1, 0));
    EXPECT_TRUE(g->isEntityLinear(1, 1));
    const DVec2 corner = pointAt(*g, 0, 10.0);
    EXPECT_NEAR(corner.x, 10.0, 1e-9);
    EXPECT_NEAR(corner.y, 0.0, 1e-9);
    const DVec2 up = pointAt(*g, 0, 11.0);
    EXPECT_NEAR(up.x, 10.0, 1e-9);
    EXPECT_NEAR(up.y, 1.0, 1e-9);
    // The polygon turns at the corner, so its points span a plane and not a line, which agrees
    // with the edge not being linear.
    EXPECT_EQ(g->getEdgePolygon(0, false)->getSpannedDimension(1e-6), 2);
}

TEST(Geom2Virtual, ReversedSingleEdgeGetsANewPolygon) {
    const auto real = std::shared_ptr<Geom2Real>(rectangle());
    // An edge made of one real edge run backwards cannot use the real polygon, whose arc length
    // counts from the other end. It is treated like a composite: it is flagged for arc length and
    // gets a polygon of its own, which starts at x = 10 and ends at x = 0.
    const auto g = editedOver(real, [](TopoEditor& t) { t.reverseAlone(1, 0); });
    ASSERT_TRUE(g->isVirtual(1, 0));
    ASSERT_TRUE(g->useArcLengthParameters(0));
    EXPECT_NE(g->getEdgePolygon(0, false).get(), real->getEdgePolygon(0, false).get());
    Array<double, 2> par;
    g->getEdgParam(par);
    EXPECT_EQ(par(0, 0), 0.0);
    EXPECT_NEAR(par(1, 0), 10.0, 1e-9);
    const DVec2 start = pointAt(*g, 0, 0.0), end = pointAt(*g, 0, par(1, 0));
    EXPECT_NEAR(start.x, 10.0, 1e-9);
    EXPECT_NEAR(end.x, 0.0, 1e-9);
    // An edge that is one forward real edge keeps the real polygon.
    EXPECT_EQ(g->getEdgePolygon(1, false).get(), real->getEdgePolygon(1, false).get());
}

TEST(Geom2Virtual, SwappedCompositeStartsAtItsFormerEnd) {
    ReversedMiddle f;
    // The polygon is built before the swap on purpose. If the swap left the cached polygon in
    // place, the evaluation afterwards would still start at x = 0.
    const DVec2 before = pointAt(*f.g, f.bottom, 0.0);
    (void)f.g->getEdgePolygon(f.bottom, false);
    f.g->swapEdgOrient(f.bottom);
    const DVec2 after = pointAt(*f.g, f.bottom, 0.0);
    EXPECT_NEAR(before.x, 0.0, 1e-9);
    EXPECT_NEAR(after.x, 10.0, 1e-9);
    // Arc length 3 is now measured from the former end at x = 10, which gives 10 - 3 = 7. The two
    // sides of the edge change places as well, from (1, 0) to (0, 1).
    EXPECT_NEAR(pointAt(*f.g, f.bottom, 3.0).x, 7.0, 1e-9);
    Array<int, 2> ud;
    f.g->getUpDownExt(ud);
    EXPECT_EQ(ud(0, f.bottom), 0);
    EXPECT_EQ(ud(1, f.bottom), 1);
}

TEST(Geom2Virtual, CircularDataOfCompositeArcs) {
    // To run the chain backwards, both the order of the arcs and the sign of each are turned over;
    // changing the signs alone would break the connection from one arc to the next.
    const struct {
        const char* name;
        qngeom::VirtualTopo::Group members;
        qngeom::Direction sense;
    } cases[] = {
        {"forward", {{0, 1}, {1, 1}}, qngeom::Forward},
        {"first arc backwards", {{1, -1}, {0, -1}}, qngeom::Reverse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = editedOver(disc(), [&](TopoEditor& t) { t.composite(1, c.members); });
        // Preset to Reverse, so that the forward case passes only if getCircularData really sets
        // the direction.
        qngeom::Direction dir = qngeom::Reverse;
        const int e = g->virtualTopoConstRef().getVirtEntIx(1, c.members[0].first);
        const auto circle = g->getCircularData(e, dir, 1e-3);
        ASSERT_TRUE(circle);
        EXPECT_NEAR(circle->radius, 1.0, 1e-12);
        EXPECT_NEAR(circle->center.norm(), 0.0, 1e-12);
        EXPECT_EQ(dir, c.sense);
        EXPECT_EQ(g->isEdgeCircular()[static_cast<std::size_t>(e)], 1);
    }
    // Two lens edges joined into one do not lie on a common circle. The result is then a null
    // pointer, not the data of one of the members.
    const auto twoRadii = editedOver(lens(), [](TopoEditor& t) { t.composite(1, {{0, 1}, {1, 1}}); });
    qngeom::Direction dir = qngeom::Forward;
    EXPECT_EQ(twoRadii->getCircularData(0, dir, 1e-3), nullptr);
}

TEST(Geom2Virtual, ShortPartsCountAsAHalfPercentOfTheEdge) {
    const auto real = std::shared_ptr<Geom2Real>(resolutionWire());
    ASSERT_EQ(real->getEdgNumMeshResPoints(0), 10);
    ASSERT_EQ(real->getEdgNumMeshResPoints(1), 2);
    const auto g = editedOver(real, [](TopoEditor& t) { t.composite(1, {{0, 1}, {1, 1}}); });
    ASSERT_EQ(g->getNumEdg(), 1);
    // Part 1 has 2 points and is so short that it counts as 0.005 of the whole length: 2 / 0.005 =
    // 400. Its true share would give an even larger number, so the lower limit keeps a tiny part
    // from driving up the resolution of the whole edge.
    EXPECT_EQ(g->getEdgNumMeshResPoints(0), 400);
    // Composing edges leaves the counts of the real geometry alone, so an identity topology over
    // the same part still reports 2.
    EXPECT_EQ(identityOver(real)->getEdgNumMeshResPoints(1), 2);
}

TEST(Geom2Virtual, VertexWithoutRealVertexHasNoCoordinates) {
    // The merged vertex keeps the first member's real vertex; an index beyond the vertices has none.
    const auto g = editedOver(slitSquare(), [](TopoEditor& t) { t.merge(0, {1, 3}); });
    DVec2 p;
    // The index is one past the last vertex. Unlike the edge methods, which throw for a bad index,
    // this call answers with NaN in both coordinates.
    g->getVertexCoord(g->getNumVtx(), p);
    EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
    g->getVertexCoord(1, p);
    EXPECT_TRUE(same(p, DVec2(1, 0)));
    std::vector<std::vector<int>> maps;
    std::vector<int> counts;
    g->getCompactMaps(maps, counts);
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(maps[2], (std::vector<int>{0, 1}));
}

TEST(Geom2Virtual, VertexWithItsEdgesIgnoredLiesInItsDomain) {
    // The square with inner entities: drop every edge at one of its inner vertices.
    const auto real = std::shared_ptr<Geom2Real>(table2test::part(table2test::squareWithInnerEntities()));
    const auto realAdj = real->getDomAdj();
    int vertex = -1;
    // Looks for the first vertex that has at least one edge and touches domain 1 and no other; the
    // loop stops as soon as vertex is set. The edges are needed because the test is about a vertex
    // that becomes isolated, not one that already is.
    for (int v = 0; v < real->getNumVtx() && vertex < 0; ++v) {
        const auto& doms = realAdj->getAdjForDimPair(0, 2, qngeom::MergeVoids)[static_cast<std::size_t>(v)];
        if (realAdj->getAdjForDimPair(0, 1, qngeom::MergeVoids)[static_cast<std::size_t>(v)].size() != 0 &&
            doms.size() == 1 && doms.begin()->first == 1)
            vertex = v;
    }
    ASSERT_GE(vertex, 0);
    std::vector<int> edges;
    for (const auto& item : realAdj->getAdjForDimPair(0, 1, qngeom::MergeVoids)[static_cast<std::size_t>(vertex)])
        edges.push_back(item.first);
    ASSERT_FALSE(edges.empty());
    // With all its edges ignored the vertex has no edge left, so it must now count as isolated and
    // name domain 1 instead of -1. Its virtual index is looked up afterwards, since it need not
    // equal the real one.
    const auto g = editedOver(real, [&](TopoEditor& t) { t.ignore(1, edges); });
    std::vector<std::pair<bool, int>> iso;
    g->getVtxIsolDomExt(iso);
    const int v = g->virtualTopoConstRef().getVirtEntIx(0, vertex);
    EXPECT_EQ(iso.at(static_cast<std::size_t>(v)), std::make_pair(true, 1));
}

// --- Failures, swaps and caches ---

TEST(Geom2Virtual, FailuresCarryTheirKeys) {
    // This geometry is no assembly, which is why asking for the number of parts fails below.
    const auto g = identityOver(twoRectangles());
    std::string file;
    EXPECT_EQ(keyOf([&] { (void)g->getNumParts(); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "geom2virtual");
    EXPECT_EQ(keyOf([&] { (void)g->getRealEntIx(3, 0); }), "Internal geometry error.");
    // A 3-D real geometry is refused both when a virtual geometry is set up and when its real
    // geometry is replaced.
    EXPECT_EQ(keyOf([&] { g->initVirtual(std::shared_ptr<GeomReal>(unitBox())); }), "Internal_geometry_error");
    EXPECT_EQ(keyOf([&] { g->setGeomReal(std::shared_ptr<GeomReal>(unitBox())); }), "Internal_geometry_error");
    // Bad edge indices name their parameter.
    const int n = g->getNumEdg();
    // The indices tried are -1 and n, the nearest values outside the valid range 0 to n - 1. The
    // name of the parameter is part of what is checked: edgeChainProject reports Edge, the others
    // Index.
    const struct {
        const char* name;
        std::function<void()> f;
        const char* param;
    } indices[] = {
        {"edgeEval", [&] { DVec2 p; g->edgeEval0(n, 0.0, p); }, "Index"},
        {"edgeProject", [&] { DVec2 p; double t, d; g->edgeProject(-1, 1, &p, &t, &d); }, "Index"},
        {"edgeChainProject", [&] { DVec2 p; double t, d; g->edgeChainProject(n, 1, &p, 0.0, &t, &d); }, "Edge"},
        {"getEdgeWrapper", [&] { (void)g->getEdgeWrapper(n); }, "Index"},
        {"getEdgeWrapper with a polygon", [&] { (void)g->getEdgeWrapper(-1, nullptr); }, "Index"},
        {"getEdgePolygon", [&] { (void)g->getEdgePolygon(n, true); }, "Index"},
        {"getEdgMfd", [&] { (void)g->getEdgMfd(n); }, "Index"},
        {"getEdgCrvSense", [&] { (void)g->getEdgCrvSense(-1); }, "Index"},
        {"getEdgeCurve", [&] { std::shared_ptr<GeomCurve2> c; double a, b; g->getEdgeCurve(n, c, a, b); }, "Index"},
        {"getEdgNumMeshResPoints", [&] { (void)g->getEdgNumMeshResPoints(n); }, "Index"},
        {"isEntityLinear", [&] { (void)g->isEntityLinear(1, n); }, "Index"},
    };
    for (const auto& c : indices) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception e = failureOf(c.f);
        // The index is checked before any evaluation starts, so there is a single message. A
        // failure inside the evaluation has two, as the next test shows.
        ASSERT_EQ(e.getDepth(), 1);
        EXPECT_EQ(e.getMessage(0), "Edge_index_not_valid");
        EXPECT_EQ(e.getFile(0), "geom2virtual");
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), c.param);
    }
    qnbase::Prop in, out;
    std::vector<std::shared_ptr<Geom>> inputs;
    qnutil::RunInfo run;
    // The file recorded in the exception is the one of the common base, so this refusal does not
    // come from the 2-D class.
    EXPECT_EQ(keyOf([&] { g->csgVirtual(inputs, false, in, out, run); }, &file),
              "Unsupported_operation_on_virtual_geometry");
    EXPECT_EQ(file, "geomvirtual");
}

TEST(Geom2Virtual, FailedEvaluationNamesTheEdgeFromOne) {
    // Edge 4 of the two rectangles runs backwards alone, so it is evaluated on its polygon.
    const auto g = editedOver(twoRectangles(), [](TopoEditor& t) { t.reverseAlone(1, 4); });
    ASSERT_TRUE(g->useArcLengthParameters(4));
    // The value 1e6 lies far beyond the length of the edge. The polygon rejects it, which is
    // message 1, and the geometry adds message 0 with the number of the edge. That number counts
    // from one, so index 4 appears as 5.
    const qnbase::Exception e = failureOf([&] { DVec2 p; g->edgeEval0(4, 1e6, p); });
    ASSERT_EQ(e.getDepth(), 2);
    EXPECT_EQ(e.getMessage(0), "Failed_evaluate_derivative_edge");
    EXPECT_EQ(e.getFile(0), "geom2virtual");
    ASSERT_EQ(e.nParams(0), 1);
    EXPECT_EQ(e.getParamFirst(0, 0), "Edge");
    EXPECT_EQ(e.getParamSecond(0, 0), "5");
    EXPECT_EQ(e.getMessage(1), "Arc-length_value_not_valid");
}

TEST(Geom2Virtual, ArcLengthFlagsGrowAndAreNeverCleared) {
    auto g = identityOver(rectangleWithSplitBottom());
    // initVirtual leaves no flags: every edge is a real edge.
    for (int e = -1; e <= g->getNumEdg(); ++e) EXPECT_FALSE(g->useArcLengthParameters(e)) << e;
    TopoEditor editor(*g->getGeomReal());
    editor.composite(1, {{0, 1}, {4, 1}, {5, 1}});
    // The flag belongs to the index of a virtual edge, not to a real one. The composite of real
    // edges 0, 4 and 5 becomes edge 0, so that is the flag which is set.
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    g->setupArcLengthParameters();
    EXPECT_TRUE(g->useArcLengthParameters(0));
    EXPECT_FALSE(g->useArcLengthParameters(1));
    // Back to the identity topology: the flag of edge 0 stays.
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(TopoEditor(*g->getGeomReal()).topo()));
    g->setupArcLengthParameters();
    // Dropping the polygons does not touch the flags. Edge 0 is a single real edge again but is
    // still evaluated by arc length, so its range is 0 to 3, the length of that real edge.
    g->resetEdgePolygons();
    EXPECT_TRUE(g->useArcLengthParameters(0));
    EXPECT_FALSE(g->useArcLengthParameters(4));
    Array<double, 2> par;
    g->getEdgParam(par);
    EXPECT_EQ(par(0, 0), 0.0);
    EXPECT_NEAR(par(1, 0), 3.0, 1e-9);
}

TEST(Geom2Virtual, SwapsNeverChangeAnotherHoldersGeometry) {
    const auto g = identityOver(rectangle());
    // Three other holders are set up before the swap: sibling shares the real geometry, copy
    // shares the real geometry and the topology, and realBefore is a further reference to the real
    // geometry. The swap must therefore give g its own real geometry and its own topology before
    // it changes anything.
    const auto sibling = geom2virtual_cast(g->duplicateVirt());
    Geom2Virtual copy(*g);
    const auto realBefore = g->getGeomReal();
    const std::vector<int> before = flat(edgVtxOf(*g));
    const DVec2 start = pointAt(*g, 0, 0.0);
    g->swapEdgOrient(0);
    EXPECT_NE(g->getGeomReal(), realBefore);
    EXPECT_NE(g->virtualTopo(), copy.virtualTopo());
    EXPECT_NE(flat(edgVtxOf(*g)), before);
    // Each of the others must still have its old end vertices, its old start point and domain 1 on
    // the up side of edge 0.
    for (const Geom2* other : {static_cast<const Geom2*>(sibling.get()), static_cast<const Geom2*>(&copy),
                               static_cast<const Geom2*>(realBefore.get())}) {
        EXPECT_EQ(flat(edgVtxOf(*other)), before);
        EXPECT_TRUE(same(pointAt(*other, 0, 0.0), start));
        Array<int, 2> ud;
        other->getUpDownExt(ud);
        EXPECT_EQ(ud(0, 0), 1);
    }
    // A geometry that holds the only references swaps in place.
    const Geom2Real* owner = g->getGeomReal().get();
    g->swapEdgOrient(1);
    EXPECT_EQ(g->getGeomReal().get(), owner);
}

TEST(Geom2Virtual, ChangesOfTheRealGeometryDropThePolygons) {
    std::vector<int> chain;
    const auto g = editedOver(rectangleWithSplitBottom(&chain), [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    });
    const int e = g->virtualTopoConstRef().getVirtEntIx(1, chain[0]);
    const EdgePolygon* first = g->getEdgePolygon(e, false).get();
    Geom2Virtual copy(*g);
    // Copies start with the polygons that are already built, so both geometries hand out the same
    // object.
    EXPECT_EQ(copy.getEdgePolygon(e, false).get(), first);
    qnbase::Prop in, out;
    // One column holds one displacement, here 5 upwards. The copy still refers to the real
    // geometry, so the move has to work on a separate one; otherwise the bottom of the copy would
    // rise to y = 5 too.
    Array<double, 2> shift(2, 1);
    shift(0, 0) = 0.0;
    shift(1, 0) = 5.0;
    g->move(shift, in, out);
    EXPECT_NE(g->getGeomReal(), copy.getGeomReal());
    EXPECT_NEAR(pointAt(*g, e, 4.0).y, 5.0, 1e-9);
    EXPECT_NEAR(pointAt(copy, e, 4.0).y, 0.0, 1e-9);
    // Going back to the unmoved geometry must drop the polygon built after the move, or the point
    // would stay at y = 5. The polygon is built anew and not taken from the copy, hence the
    // different address.
    g->setGeomReal(copy.getGeomReal());
    EXPECT_NEAR(pointAt(*g, e, 4.0).y, 0.0, 1e-9);
    EXPECT_NE(g->getEdgePolygon(e, false).get(), first);
}

TEST(Geom2Virtual, WorkersNeverGrowOrBuildLazily) {
    std::vector<int> chain;
    const auto g = editedOver(rectangleWithSplitBottom(&chain), [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    });
    // With one thread the loops below would run outside a team, where building a polygon on demand
    // is allowed, so there would be nothing to refuse. The cost of 20000 is the one given to
    // parallelFor.
    if (!qnbase::Parallel().isParallelizable(20000)) GTEST_SKIP() << "one thread only";
    std::vector<std::string> keys(2);
    // keyOf catches the exception inside the loop body, since an exception must not leave a
    // parallel region. Each index writes its own string, so the threads need no lock. The second
    // argument is false for index 0 and true for index 1, and both forms must be refused.
    qnbase::parallelFor(2, 20000, [&](std::uint64_t b, std::uint64_t end) {
        for (std::uint64_t i = b; i < end; ++i)
            keys[i] = keyOf([&] { (void)g->getEdgePolygon(static_cast<int>(i), i == 1); });
    });
    EXPECT_EQ(keys[0], "Tavrel_assertion_failure");
    EXPECT_EQ(keys[1], "Tavrel_assertion_failure");
    // Called outside a parallel region, this fills all slots beforehand. The same reads from the
    // workers then find finished polygons, and the empty keys mean that nothing was thrown.
    g->computeEdgePolygons();
    qnbase::parallelFor(2, 20000, [&](std::uint64_t b, std::uint64_t end) {
        for (std::uint64_t i = b; i < end; ++i)
            keys[i] = keyOf([&] { (void)g->getEdgePolygon(static_cast<int>(i), false); });
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"", ""}));
}

// --- Polygons built by a team ---

// The regular polygon of n corners with every edge run backwards alone, so that each slot is a
// polygon of its own.
std::shared_ptr<Geom2Virtual> reversedPolygon(int n) {
    return editedOver(regularPolygon(n), [n](TopoEditor& t) {
        for (int e = 0; e < n; ++e) t.reverseAlone(1, e);
    });
}

// computeEdgePolygons in a team of `threads` fills every slot with the polygon that edge by edge
// on one thread gives, and every slot can then be read inside a region.
void polygonsOfATeam(int edges, int threads) {
    // Changes the thread setting of the running process, which is why the tests below call this
    // function in a fresh one. The check after it makes sure that the team size asked for is
    // really in effect.
    omp_set_num_threads(threads);
    ASSERT_EQ(AVAILABLETHREADS(), threads);
    // Two separate geometries are needed so that no polygon is shared between them. The second
    // never calls computeEdgePolygons; its polygons are built one at a time by the comparison
    // loop, outside any parallel region.
    const auto team = reversedPolygon(edges);
    const auto serial = reversedPolygon(edges);
    team->computeEdgePolygons();
    std::vector<const EdgePolygon*> read(static_cast<std::size_t>(edges), nullptr);
    qnbase::parallelFor(static_cast<std::uint64_t>(edges), 10000, [&](std::uint64_t b, std::uint64_t e) {
        for (std::uint64_t i = b; i < e; ++i) read[i] = team->getEdgePolygon(static_cast<int>(i), false).get();
    });
    for (int e = 0; e < edges; ++e) {
        SCOPED_TRACE(testing::Message() << "edge " << e);
        const EdgePolygon& a = *team->getEdgePolygon(e, false);
        const EdgePolygon& b = *serial->getEdgePolygon(e, false);
        // The address seen inside the region must be the one found afterwards, which shows that
        // the slot was filled once and not replaced by a reader. It must also differ from the
        // polygon of the real edge, as the edge runs backwards.
        EXPECT_EQ(read[static_cast<std::size_t>(e)], &a);
        EXPECT_NE(&a, team->getGeomReal()->getEdgePolygon(e, false).get());
        // The lengths must match exactly, not nearly, because the construction may not depend on
        // the number of threads. It also has to hold before the samples are taken, since s is
        // computed from the length of a and used for both.
        ASSERT_EQ(a.getTotArcLen(), b.getTotArcLen());
        for (double f : {0.0, 0.25, 0.5, 1.0}) {
            const double s = f * a.getTotArcLen();
            DVec2 p, q, dp, dq;
            a.edgeChainEval(1, &s, 1, &p, &dp, nullptr, nullptr);
            b.edgeChainEval(1, &s, 1, &q, &dq, nullptr, nullptr);
            EXPECT_TRUE(same(p, q) && same(dp, dq)) << f;
        }
    }
}

// None of the four cases divides evenly among its threads: 49 and 50 edges leave 1 and 2 over with
// 8 threads, and 4 and 5 over with 15. Uneven shares are thus covered for both team sizes.
TEST(Geom2VirtualTeams, FortyNineEdgesOnEightThreads) { IN_FRESH_PROCESS(polygonsOfATeam(49, 8)); }
TEST(Geom2VirtualTeams, FiftyEdgesOnEightThreads) { IN_FRESH_PROCESS(polygonsOfATeam(50, 8)); }
TEST(Geom2VirtualTeams, FortyNineEdgesOnFifteenThreads) { IN_FRESH_PROCESS(polygonsOfATeam(49, 15)); }
TEST(Geom2VirtualTeams, FiftyEdgesOnFifteenThreads) { IN_FRESH_PROCESS(polygonsOfATeam(50, 15)); }

} // namespace
