// Tests of Geom3Virtual: an identity topology answering as the real geometry, copies, casts,
// the factory, checksums, hand-built composite entities and the orientation swaps.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "domadj.h"
#include "exception.h"
#include "geom0.h"
#include "geomserialfactory.h"
#include "prop.h"
#include "runinfo.h"
#include "edgepolygon.h"
#include "geomcurve3.h"
#include "parallel.h"
#include "real/assemblyfixtures.h"
#include "real/cubegrid.h"
#include "transform.h"
#include "gridbox.h"
#include "virtualfixtures.h"
#include "virtualpeers.h"

namespace {

using namespace virtualtest;

// Passes no edit callback to virtualOver, so the topology stays the one-to-one mapping in which
// virtual entity i is real entity i in all dimensions; the tests below lean on that when they use
// one index for both geometries.
std::shared_ptr<Geom3Virtual> identityOver(const std::shared_ptr<Geom3Real>& real) { return virtualOver(real); }

// The first index runs fastest, so a 2 by n edge table comes out as the start and end of edge 0,
// then the start and end of edge 1, and so on. Only the entries are kept; the extents are not part
// of the result.
template <class T> std::vector<T> flat(const Array<T, 2>& a) {
    std::vector<T> out;
    for (std::uint64_t j = 0; j < a.extent(1); ++j)
        for (std::uint64_t i = 0; i < a.extent(0); ++i) out.push_back(a(i, j));
    return out;
}

// Copies the set into a vector that gtest can compare and print. The order is the set's own
// iteration order, so comparing two results also compares the order in which the pairs are stored,
// unless a test sorts them first.
std::vector<std::pair<int, int>> items(const qnvec::SmallSet<std::pair<int, int>, 4>& s) {
    return {s.begin(), s.end()};
}

// Holds a maker instead of a finished geometry, so that a test builds a fresh real geometry at the
// moment it needs one and cannot see changes made by another test.
struct Fixture3 {
    const char* name;
    std::function<std::shared_ptr<Geom3Real>()> make;
};

// The list itself is built once, on the first call, and lives until the program ends; the
// geometries are built anew whenever make is called. The assembly is the entry for which the part
// and box checks take another branch.
const std::vector<Fixture3>& fixtures3() {
    static const std::vector<Fixture3> list = {
        {"unit box", [] { return std::shared_ptr<Geom3Real>(unitBox()); }},
        {"long edge block", [] { return std::shared_ptr<Geom3Real>(longEdgeBlock()); }},
        {"two boxes", [] { return std::shared_ptr<Geom3Real>(twoBoxes()); }},
        {"box with split top", [] { return std::shared_ptr<Geom3Real>(boxWithSplitTop()); }},
        {"assembly of two cubes", [] { return std::shared_ptr<Geom3Real>(asmtest::assemble3(asmtest::twoCubes(false))); }},
    };
    return list;
}

// Compares the answers of a one-to-one virtual geometry with those of the real geometry beneath
// it. The comparisons are exact, without a tolerance, because the same stored numbers are expected
// and not values computed a second time.
TEST(Geom3Virtual, IdentityTopologyAnswersAsTheRealGeometry) {
    for (const auto& fixture : fixtures3()) {
        SCOPED_TRACE(fixture.name);
        const std::shared_ptr<Geom3Real> real = fixture.make();
        const auto g = identityOver(real);
        EXPECT_TRUE(g->isVirtual());
        EXPECT_EQ(g->getNumFiniteVoids(), 0);
        EXPECT_EQ(g->getType(), real->getType());
        for (int d = 0; d <= 3; ++d) EXPECT_EQ(g->getNumEnt(d), real->getNumEnt(d));
        EXPECT_EQ(flat(edgVtxOf(*g)), flat(edgVtxOf(*real)));
        Array<int, 2> ud, realUd;
        g->getUpDownExt(ud);
        real->getUpDown(realUd, false);
        EXPECT_EQ(flat(ud), flat(realUd));
        Array<double, 2> xyz, realXyz;
        g->getVtxCoord(xyz);
        real->getVtxCoord(realXyz);
        EXPECT_EQ(flat(xyz), flat(realXyz));
        // The overload for one vertex is a separate way to the coordinates, so it is checked on
        // its own besides the full table above.
        for (int v = 0; v < g->getNumVtx(); ++v) {
            Array<double, 1> p, q;
            g->getVtxCoord(p, v);
            real->getVtxCoord(q, v);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(p(k), q(k));
        }
        // An entity that is not isolated reports domain -1, whatever the real geometry says there.
        auto isolation = [](std::vector<std::pair<bool, int>> v) {
            // Works on a copy of the real list: an entry (false, 3) becomes (false, -1), while
            // (true, 1) stays as it is. The virtual answer can then be compared as a whole.
            for (auto& item : v)
                if (!item.first) item.second = -1;
            return v;
        };
        std::vector<std::pair<bool, int>> iso, realIso;
        g->getVtxIsolDomExt(iso);
        real->getVtxIsolDom(realIso, false);
        EXPECT_EQ(iso, isolation(realIso));
        g->getEdgIsolDomExt(iso);
        real->getEdgIsolDom(realIso, false);
        EXPECT_EQ(iso, isolation(realIso));
        std::vector<std::vector<int>> isolFac, realIsolFac;
        g->getIsolVtxFac(isolFac);
        real->getIsolVtxFac(realIsolFac);
        EXPECT_EQ(isolFac, realIsolFac);
        for (int e = 0; e < g->getNumEdg(); ++e) {
            Geom3::EdgAdjFac a, b;
            g->getEdgAdjFac(e, a);
            real->getEdgAdjFac(e, b);
            EXPECT_EQ(items(a), items(b)) << "edge " << e;
        }
        // Every dimension pair of the adjacency, and the edge-face lists read from it.
        const auto adj = g->getDomAdj(), realAdj = real->getDomAdj();
        for (int a = 0; a <= 3; ++a)
            for (int b = 0; b <= 3; ++b) {
                // Adjacency is defined between different dimensions, so the pairs with a equal to
                // b are left out and twelve of the sixteen combinations are compared.
                if (a == b) continue;
                const auto& x = adj->getAdjForDimPair(a, b, qngeom::MergeVoids);
                const auto& y = realAdj->getAdjForDimPair(a, b, qngeom::MergeVoids);
                // This has to be an ASSERT: the loop below indexes both lists with the same i and
                // would read past the end of the shorter one if their sizes differed.
                ASSERT_EQ(x.size(), y.size());
                for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(items(x[i]), items(y[i])) << a << b << i;
            }
        for (int e = 0; e < g->getNumEdg(); ++e) {
            Geom3::EdgAdjFac a, b;
            g->getEdgAdjFac(e, a);
            real->getEdgAdjFac(e, b);
            EXPECT_EQ(items(a), items(b));
        }
        for (int d = 0; d <= 3; ++d) {
            EXPECT_EQ(g->getNumFreeIsolEnt(d), real->getNumFreeIsolEnt(d)) << d;
            std::vector<int> a, b;
            g->getEntityPartID(d, a);
            real->getEntityPartID(d, b);
            EXPECT_EQ(a, b);
            g->getEntityIndicesInPart(d, a);
            real->getEntityIndicesInPart(d, b);
            EXPECT_EQ(a, b);
        }
        EXPECT_EQ(g->isAssembly(), real->isAssembly());
        // A geometry that is not an assembly answers getNumParts with an error, as
        // FailuresCarryTheirKeys shows, so the number of parts is asked of assemblies alone.
        if (real->isAssembly()) {
            EXPECT_EQ(g->getNumParts(), real->getNumParts());
        }
        std::vector<std::vector<int>> map;
        // The outer list has one entry for each dimension from 0 to 3, and map[d][r] gives the
        // virtual number of real entity r. For an identity that is r itself.
        g->getRealToVirtualMap({}, map);
        ASSERT_EQ(map.size(), 4u);
        for (int d = 0; d <= 3; ++d)
            for (int r = 0; r < real->getNumEnt(d); ++r) EXPECT_EQ(map[d][r], r);
        // Domains are numbered from 1, since 0 stands for the exterior; hence the loop starts at 1
        // and includes getNumDom().
        for (int dom = 1; dom <= g->getNumDom(); ++dom) {
            Array<double, 2> lo, hi, rlo, rhi;
            // Both requests go through keyOf, so that a request which the real geometry refuses
            // must be refused by the virtual one under the same key, and one it answers must be
            // answered with the same box.
            const std::string key = keyOf([&] { real->getSubMinMaxCoord(dom, rlo, rhi, GeomMesh::BOX0); });
            EXPECT_EQ(keyOf([&] { g->getSubMinMaxCoord(dom, lo, hi, GeomMesh::BOX0); }), key);
            EXPECT_EQ(flat(lo), flat(rlo));
            EXPECT_EQ(flat(hi), flat(rhi));
        }
        // The real geometry's box itself; an assembly makes its box anew on every request.
        if (!real->isAssembly()) {
            EXPECT_EQ(g->getCoordBox(GeomMesh::BOX0), real->getCoordBox(GeomMesh::BOX0));
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(g->getMinCoord(axis, GeomMesh::BOX0), real->getMinCoord(axis, GeomMesh::BOX0));
            EXPECT_EQ(g->getMaxCoord(axis, GeomMesh::BOX1), real->getMaxCoord(axis, GeomMesh::BOX1));
        }
        EXPECT_EQ(g->getGScale(GeomMesh::BOX0), real->getGScale(GeomMesh::BOX0));
    }
}

TEST(Geom3Virtual, AnswersFollowAMapThatIsNoIdentity) {
    // Vertices 0 and 1 exchanged in the map of real to virtual vertices: the edges' vertices
    // follow the map, not the real table; a dropped key leaves the vertex's edges without one.
    const auto real = std::shared_ptr<Geom3Real>(unitBox());
    const auto g = identityOver(real);
    const Array<int, 2> realEv = edgVtxOf(*real);
    // Taken by reference, so that the exchange below changes the topology g already holds. With a
    // copy of the map the edge table would stay as it was.
    auto& map0 = g->virtualTopo()->realToVirt[0];
    std::swap(map0[0], map0[1]);
    const Array<int, 2> ev = edgVtxOf(*g);
    // The exchange is its own inverse. A real edge from 0 to 1 must read 1 to 0, one from 0 to 2
    // must read 1 to 2, and an edge touching neither vertex keeps its numbers.
    auto swapped = [](int v) { return v == 0 ? 1 : v == 1 ? 0 : v; };
    for (int e = 0; e < g->getNumEdg(); ++e)
        for (int k = 0; k < 2; ++k) EXPECT_EQ(ev(k, e), swapped(realEv(k, e)));
    g->virtualTopo()->realToVirt[3].clear();
    Array<int, 2> ud;
    g->getUpDownExt(ud);
    // Without domain keys both sides of every face read the exterior.
    for (int f = 0; f < g->getNumFac(); ++f) {
        EXPECT_EQ(ud(0, f), 0) << f;
        EXPECT_EQ(ud(1, f), 0) << f;
    }
    std::vector<std::pair<bool, int>> iso;
    // Real edge 0 loses its virtual number, on top of the domain numbers cleared earlier. A
    // missing key must not be taken for a missing edge: vertex 0 is still expected as not
    // isolated, with domain -1.
    g->virtualTopo()->realToVirt[1].erase(0);
    g->getVtxIsolDomExt(iso);
    EXPECT_EQ(iso[0], std::make_pair(false, -1));
}

// Sets three kinds of copy side by side. duplicate() has its own real geometry and its own
// topology, duplicateVirt() shares the real geometry but has its own topology, and the copy
// constructor shares both. The pointer comparisons pin this down, and code that edits a topology
// in place depends on knowing which kind it holds.
TEST(Geom3Virtual, CopiesShareWhatTheirKindPromises) {
    const auto g = identityOver(unitBox());
    const auto dup = geom3virtual_cast(g->duplicate());
    const auto virt = geom3virtual_cast(g->duplicateVirt());
    Geom3Virtual copy(*g);
    EXPECT_NE(dup->getGeomReal(), g->getGeomReal());
    EXPECT_NE(dup->virtualTopo(), g->virtualTopo());
    EXPECT_EQ(virt->getGeomReal(), g->getGeomReal());
    EXPECT_NE(virt->virtualTopo(), g->virtualTopo());
    EXPECT_EQ(copy.getGeomReal(), g->getGeomReal());
    EXPECT_EQ(copy.virtualTopo(), g->virtualTopo());
    // The duplicate shares no geometry or topology object with the original, so equal checksums
    // show that the sum is formed from the contents and not from addresses.
    EXPECT_EQ(dup->calculateCheckSum(), g->calculateCheckSum());
    EXPECT_EQ(virt->getDomAdj()->getNumEnt(1), 12);
    // The copy constructor leaves the self pointer empty; duplicates are owned at once.
    EXPECT_THROW((void)copy.shared_from_this(), std::bad_weak_ptr);
    EXPECT_EQ(dup->shared_from_this(), dup);
}

TEST(Geom3Virtual, CastsAcceptVirtualGeometriesOnly) {
    std::shared_ptr<Geom> virt = identityOver(unitBox());
    std::shared_ptr<Geom> real = unitBox();
    std::shared_ptr<Geom> point = std::make_shared<Geom0>();
    EXPECT_EQ(geom3virtual_cast(virt).get(), virt.get());
    // The round trip through the GeomVirtual reference must end at the same object; comparing
    // addresses shows that no copy was made on the way.
    EXPECT_EQ(&geom3virtual_cast(geomvirtual_cast(*virt)), virt.get());
    std::shared_ptr<GeomVirtual> mixin = geomvirtual_cast(virt);
    EXPECT_EQ(geom_cast(mixin), virt);
    // Two owners remain, virt and mixin. The pointers returned by the casts above were temporaries
    // and ended with their statements. A mixin with a control block of its own would leave this
    // count at 1 and lead to a second deletion.
    EXPECT_EQ(virt.use_count(), 2);
    struct Case {
        const char* name;
        std::function<void()> f;
        const char* detail;
    };
    // The lambdas capture by reference and are run further down in the same scope, while virt,
    // real and point still exist. The detail text tells apart casts that fail under one common
    // key.
    const std::vector<Case> cases = {
        {"geom3virtual_cast of a real geometry", [&] { (void)geom3virtual_cast(real); }, "Geom3Virtual object expected"},
        {"const cast of a real geometry", [&] { (void)geom3virtual_const_ptr_cast(real); }, "Geom3Virtual object expected"},
        {"reference cast of a real geometry", [&] { (void)geom3virtual_cast(*real); }, "Geom3Virtual object expected"},
        {"geomvirtual_cast of a real geometry", [&] { (void)geomvirtual_cast(real); }, "Virtual geometry object expected"},
        {"geomvirtual_cast of a 0-D geometry", [&] { (void)geomvirtual_cast(point); }, "Virtual geometry object expected"},
        {"geomvirtual_cast of a 0-D reference", [&] { (void)geomvirtual_cast(*point); }, "Virtual geometry object expected"},
        {"geom_cast of an empty mixin", [&] { (void)geom_cast(std::shared_ptr<GeomVirtual>()); }, "Geom object expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string detail;
        EXPECT_EQ(keyOf(c.f, nullptr, &detail), "Internal_geometry_error");
        EXPECT_EQ(detail, c.detail);
    }
}

TEST(Geom3Virtual, FactoryMakesSharedObjectsAndEmptyGeometries) {
    boost::any none;
    // An empty boost::any asks the factory for a new object. An any holding a shared Geom3Virtual,
    // as used below, asks for a copy, and that copy shares the real geometry of its source.
    auto made = std::dynamic_pointer_cast<Geom3Virtual>(qngeom::GeomSerialFactory::createStatic("Geom3Virtual", none));
    ASSERT_TRUE(made);
    // shared_from_this throws on an object that no shared_ptr owns, so this also proves that the
    // factory hands out objects with their self pointer set.
    EXPECT_EQ(made->shared_from_this(), made);
    made->initVirtual(unitBox());
    boost::any source = made;
    auto copy = std::dynamic_pointer_cast<Geom3Virtual>(qngeom::GeomSerialFactory::createStatic("Geom3Virtual", source));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getGeomReal(), made->getGeomReal());
    EXPECT_EQ(copy->shared_from_this(), copy);
    EXPECT_TRUE(made->isClassID("Geom3Virtual"));
    EXPECT_FALSE(Geom3Virtual::isStaticClassID("Geom3Real"));

    // A geometry made from the dimension alone has no real geometry given to it, yet it must
    // answer: space dimension 3 and zero entities in all four dimensions.
    const std::shared_ptr<GeomVirtual> empty = GeomVirtual::createGeomVirtual(3);
    const Geom& g = empty->geomVirtual();
    EXPECT_EQ(g.getSdim(), 3);
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(g.getNumEnt(d), 0);
    // Every type code is accepted.
    auto any = std::make_shared<Geom3Virtual>();
    any->initVirtual(unitBox());
    EXPECT_NO_THROW(any->setType(7));
}

TEST(Geom3Virtual, ChecksumCoversTheTopology) {
    std::vector<int> chain;
    auto real = std::shared_ptr<Geom3Real>(longEdgeBlock(&chain));
    const auto g = identityOver(real);
    // Laid over the same real geometry as g, so a difference between the two checksums can come
    // from the topology alone, here from three edges joined into one.
    const auto composite = virtualOver(real, [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    });
    EXPECT_EQ(g->calculateCheckSum(), g->duplicate()->calculateCheckSum());
    EXPECT_NE(composite->calculateCheckSum(), g->calculateCheckSum());
    // The qualified call Geom::getSizeInMemory switches off virtual dispatch and gives the base
    // class's own figure, not the override under test. The override is expected to return four
    // times that figure plus the size of the real geometry.
    EXPECT_EQ(g->getSizeInMemory(), 4 * static_cast<const Geom&>(*g).Geom::getSizeInMemory() + real->getSizeInMemory());
}

TEST(Geom3Virtual, ANewTopologyDropsTheCachedAdjacencyAndPolygons) {
    std::vector<int> chain;
    auto real = std::shared_ptr<Geom3Real>(longEdgeBlock(&chain));
    const auto g = identityOver(real);
    // Reading the adjacency and computing the polygons first fills both caches for the old
    // topology. Without this there would be nothing stale for the new topology to replace.
    EXPECT_EQ(g->getDomAdj()->getNumEnt(1), real->getNumEdg());
    g->computeEdgePolygons();
    TopoEditor editor(*real);
    editor.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    // Three edges have become one, so the count falls by two. The assertion stops the test here if
    // the topology did not arrive, before edge numbers of the new topology are used.
    ASSERT_EQ(g->getNumEdg(), real->getNumEdg() - 2);
    EXPECT_EQ(g->getDomAdj()->getNumEnt(1), g->getNumEdg());
    // The virtual number of the composite is looked up through one of its members. The polygon
    // must then measure the whole chain, 3 + 3 + 4 = 10; a polygon kept from before would give the
    // length of a single real edge.
    const int e = g->virtualTopoConstRef().getVirtEntIx(1, chain[0]);
    EXPECT_NEAR(g->getEdgePolygon(e, false)->getTotArcLen(), 10.0, 1e-9);
}

// The middle real edge is turned round and then taken with direction -1, so the two reversals
// cancel and the chain still runs one way. The composite must start where the first member starts
// and end where the last one ends.
TEST(Geom3Virtual, CompositeEdgeWithReversedMiddleRunsBetweenTheOuterEnds) {
    std::vector<int> chain;
    auto real = std::shared_ptr<Geom3Real>(longEdgeBlock(&chain));
    Array<int, 2> before = edgVtxOf(*real);
    // Read before the swap. Only the middle edge is turned, so the start of the first member and
    // the end of the last one stay valid afterwards.
    const int start = before(0, chain[0]), end = before(1, chain[2]);
    real->swapEdgOrient(chain[1]);
    const auto g = virtualOver(real, [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], -1}, {chain[2], 1}});
    });
    const Array<int, 2> ev = edgVtxOf(*g);
    const auto& topo = g->virtualTopoConstRef();
    const int e = topo.getVirtEntIx(1, chain[0]);
    // The ends are compared through the real-to-virtual vertex map, since joining edges may
    // renumber vertices and a real vertex number is then no valid virtual one.
    EXPECT_EQ(ev(0, e), topo.getVirtEntIx(0, start));
    EXPECT_EQ(ev(1, e), topo.getVirtEntIx(0, end));
    EXPECT_TRUE(g->isVirtual(1, e));
    // A composite edge has no single real curve whose sense could be returned, so the request is
    // refused by key instead of being answered from one of the members.
    EXPECT_EQ(keyOf([&] { (void)g->getEdgCrvSense(e); }), "Unsupported_operation_on_virtual_edge");
    // The faces at the composite are those of its first member.
    Geom3::EdgAdjFac a, b;
    g->getEdgAdjFac(e, a);
    real->getEdgAdjFac(chain[0], b);
    EXPECT_EQ(items(a), items(b));
    EXPECT_EQ(g->getRealVtx1(e), &real->getVtx(start));
    EXPECT_EQ(g->getRealVtx2(e), &real->getVtx(end));
}

TEST(Geom3Virtual, CompositeFaceWithReversedFirstMemberSwapsUpAndDown) {
    auto real = std::shared_ptr<Geom3Real>(boxWithSplitTop());
    Array<int, 2> realUd;
    real->getUpDown(realUd, false);
    // Taken before the swap. If the face had (u, d), the real table reads (d, u) after
    // swapFacOrient, and the direction -1 of the first member turns that back into (u, d), which
    // is what the virtual table must show.
    const int up = realUd(0, 5), down = realUd(1, 5);
    real->swapFacOrient(5);
    const auto g = virtualOver(real, [&](TopoEditor& t) { t.composite(2, {{5, -1}, {6, 1}}); });
    const int f = g->virtualTopoConstRef().getVirtEntIx(2, 5);
    Array<int, 2> ud;
    g->getUpDownExt(ud);
    EXPECT_EQ(ud(0, f), up);
    EXPECT_EQ(ud(1, f), down);
    EXPECT_EQ(keyOf([&] { (void)g->getRealFacIx(f); }), "Unsupported_operation_on_virtual_face");
    EXPECT_EQ(g->getRealFacDirection(5), -1);
    // Dimensions run from 0 to 3, so 4 is refused. The key here is a sentence with spaces, unlike
    // the underscore keys of the other refusals, and callers comparing keys have to match it
    // exactly.
    EXPECT_EQ(keyOf([&] { (void)g->getRealEntIx(4, 0); }), "Internal geometry error.");
    std::vector<std::shared_ptr<GeomSurf>> surfaces;
    g->getSurfacesForFace(f, surfaces);
    // A composite face has no single surface; it yields one surface per member, here for real
    // faces 5 and 6.
    EXPECT_EQ(surfaces.size(), 2u);
}

TEST(Geom3Virtual, EdgeFacesOfACompositeFaceMapTheRealAdjacency) {
    auto real = std::shared_ptr<Geom3Real>(boxWithSplitTop());
    const auto g = virtualOver(real, [&](TopoEditor& t) { t.composite(2, {{5, 1}, {6, 1}}); });
    const auto& topo = g->virtualTopoConstRef();
    for (int r = 0; r < real->getNumEdg(); ++r) {
        const int e = topo.getVirtEntIx(1, r);
        // A negative number means that the real edge has no virtual counterpart, so there is no
        // virtual edge to ask.
        if (e < 0) continue;
        Geom3::EdgAdjFac a, b;
        g->getEdgAdjFac(e, a);
        real->getEdgAdjFac(r, b);
        std::vector<std::pair<int, int>> expected;
        for (const auto& [rf, side] : b) {
            // Faces 5 and 6 lead to the same virtual number, so an edge touching both can give the
            // same pair twice, and the set must hold it once. If the sides differ, both pairs
            // stay. Both members run forward here, so the side is carried over without a change of
            // sign.
            const std::pair<int, int> item(topo.getVirtEntIx(2, rf), side);
            if (std::find(expected.begin(), expected.end(), item) == expected.end()) expected.push_back(item);
        }
        EXPECT_EQ(items(a), expected) << "real edge " << r;
    }
}

// getEdgFac and getEdgAdjFac are two ways to the same answer. The cases put reversed members at
// different places of a composite face and add a reversed single edge, where the handling of
// directions could make the two disagree.
TEST(Geom3Virtual, EdgeFacesOfAllEdgesAtOnceEqualTheEdgeByEdgeAnswers) {
    parttest::init();
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Virtual> g;
    };
    auto grid = std::shared_ptr<Geom3Real>(gridBox(3));
    auto split = std::shared_ptr<Geom3Real>(boxWithSplitTop());
    const std::vector<Case> cases = {
        {"grid side with reversed members", compositeFacesOver(grid, gridBoxSide(3, 2, true), {gridBoxSide(3, 2, true)[4]})},
        {"grid side reversed first", compositeFacesOver(grid, gridBoxSide(3, 0, false), {gridBoxSide(3, 0, false)[0]})},
        {"split top reversed", virtualOver(split, [](TopoEditor& t) { t.composite(2, {{5, -1}, {6, -1}}); })},
        {"reversed edge alone", virtualOver(split, [](TopoEditor& t) { t.reverseAlone(1, 0); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bulk request starts with an empty adjacency cache, so it has to produce its lists
        // itself before the single requests are made.
        c.g->resetAdjCache();
        std::vector<Geom3::EdgAdjFac> all;
        c.g->getEdgFac(all);
        ASSERT_EQ(all.size(), static_cast<std::size_t>(c.g->getNumEdg()));
        for (int e = 0; e < c.g->getNumEdg(); ++e) {
            Geom3::EdgAdjFac one;
            c.g->getEdgAdjFac(e, one);
            EXPECT_EQ(items(all[static_cast<std::size_t>(e)]), items(one)) << "edge " << e;
        }
    }
}

TEST(Geom3Virtual, EdgeFacesFollowATopologyEditedAfterAnIdentityAnswer) {
    // The first answers come from the identity shortcut; edits of the topology in place after
    // them must show in the next answers.
    auto real = std::shared_ptr<Geom3Real>(boxWithSplitTop());
    // States the rule for the faces at an edge and reads the topology afresh on each call, so the
    // same check serves before and after an edit. Before the edits it also makes the geometry give
    // its first answers from the unedited mapping.
    auto expectMapped = [&](const Geom3Virtual& g) {
        const auto& topo = g.virtualTopoConstRef();
        for (int r = 0; r < real->getNumEdg(); ++r) {
            Geom3::EdgAdjFac a, b;
            g.getEdgAdjFac(topo.getVirtEntIx(1, r), a);
            real->getEdgAdjFac(r, b);
            std::vector<std::pair<int, int>> expected;
            for (const auto& [rf, side] : b) {
                const int f = topo.getVirtEntIx(2, rf);
                // The sign turns over only when the face is a composite and this member runs
                // against it: side 1 becomes -1 there, while side 2 carries no sign and stays 2.
                // On a face that is not virtual the side is passed on unchanged.
                const int s = side != 2 && topo.isVirtual(2, f) && topo.getRealFacDirection(rf) == -1 ? -side : side;
                const std::pair<int, int> item(f, s);
                if (std::find(expected.begin(), expected.end(), item) == expected.end()) expected.push_back(item);
            }
            // Both lists are sorted because renumbering the faces can change the order in which
            // the set stores its pairs; only the contents are compared here.
            std::sort(expected.begin(), expected.end());
            std::vector<std::pair<int, int>> got = items(a);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << "real edge " << r;
        }
    };
    const auto composite = identityOver(real);
    expectMapped(*composite);
    // Makes one group per virtual face. Face 6 is skipped as a group of its own because the group
    // of face 5 already contains it, so no real face is listed twice and there is one group fewer
    // than there are real faces.
    std::vector<qngeom::VirtualTopo::Group> groups;
    for (int f = 0; f < real->getNumFac(); ++f)
        if (f != 6) groups.push_back(f == 5 ? qngeom::VirtualTopo::Group{{5, 1}, {6, 1}} : qngeom::VirtualTopo::Group{{f, 1}});
    composite->virtualTopo()->compositeEntGroups(2, groups, true);
    ASSERT_EQ(composite->getNumFac(), real->getNumFac() - 1);
    expectMapped(*composite);
    // Map values exchanged in the field keep its size: the editor says so with forgetIdentity.
    const auto exchanged = identityOver(real);
    expectMapped(*exchanged);
    auto& faces = exchanged->virtualTopo()->realToVirt[2];
    std::swap(faces[0], faces[1]);
    exchanged->virtualTopo()->forgetIdentity();
    expectMapped(*exchanged);
    // An edge of face 0 but not of face 1 names face 1 now.
    bool seen = false;
    for (int r = 0; r < real->getNumEdg() && !seen; ++r) {
        Geom3::EdgAdjFac a, b;
        real->getEdgAdjFac(r, b);
        auto has = [](const Geom3::EdgAdjFac& s, int f) {
            return std::any_of(s.begin(), s.end(), [f](const auto& item) { return item.first == f; });
        };
        // An edge shared by faces 0 and 1 names both of them before and after the exchange and
        // would prove nothing, so an edge of face 0 alone is looked for.
        if (!has(b, 0) || has(b, 1)) continue;
        exchanged->getEdgAdjFac(r, a);
        EXPECT_TRUE(has(a, 1) && !has(a, 0)) << "real edge " << r;
        seen = true;
    }
    EXPECT_TRUE(seen);
}

TEST(Geom3Virtual, VertexWithEverythingAroundIgnoredLiesInItsDomain) {
    auto real = std::shared_ptr<Geom3Real>(unitBox());
    const auto adj = real->getDomAdj();
    std::vector<int> edges, faces;
    // Gathers the real edges and faces meeting at vertex 0; the first value of an adjacency pair
    // is the entity number and the second is not needed for ignoring.
    for (const auto& item : adj->getAdjForDimPair(0, 1, qngeom::MergeVoids)[0]) edges.push_back(item.first);
    for (const auto& item : adj->getAdjForDimPair(0, 2, qngeom::MergeVoids)[0]) faces.push_back(item.first);
    const auto g = virtualOver(real, [&](TopoEditor& t) {
        t.ignore(2, faces);
        t.ignore(1, edges);
    });
    std::vector<std::pair<bool, int>> iso;
    g->getVtxIsolDomExt(iso);
    ASSERT_EQ(iso.size(), 8u);
    // With all its edges and faces ignored, vertex 0 lies free in domain 1. A box corner has three
    // edges, and a neighbouring corner loses just one of them, so the other seven vertices still
    // have used edges and report (false, -1).
    EXPECT_EQ(iso[0], std::make_pair(true, 1));
    for (std::size_t v = 1; v < iso.size(); ++v) EXPECT_EQ(iso[v], std::make_pair(false, -1));
}

TEST(Geom3Virtual, EdgeIsolationIsAnsweredAfreshIntoAReusedList) {
    // Edge 0 with both its faces ignored lies isolated in the domain; over another topology in
    // which edge 0 holds no real edge, the same list must not keep that answer.
    auto real = std::shared_ptr<Geom3Real>(unitBox());
    std::vector<int> faces;
    for (const auto& item : real->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids)[0]) faces.push_back(item.first);
    const auto isolated = virtualOver(real, [&](TopoEditor& t) { t.ignore(2, faces); });
    std::vector<std::pair<bool, int>> iso;
    isolated->getEdgIsolDomExt(iso);
    ASSERT_EQ(iso.size(), 12u);
    ASSERT_EQ(iso[0], std::make_pair(true, 1));
    const auto empty = identityOver(real);
    // Replaces virtual edge 0 by an entity that refers to no real edge. The list is changed in
    // place, so forgetIdentity has to follow; otherwise the topology could still be treated as
    // one-to-one.
    empty->virtualTopo()->ent[1][0] = std::make_shared<qngeom::IgnoEnt>();
    empty->virtualTopo()->forgetIdentity();
    empty->getEdgIsolDomExt(iso);
    ASSERT_EQ(iso.size(), 12u);
    // The entry from the first geometry was (true, 1). An edge without a real edge must be written
    // as (false, 0) explicitly, which differs from the -1 given for real edges that are not
    // isolated; skipping it would leave the old answer in the list.
    EXPECT_EQ(iso[0], std::make_pair(false, 0));
    for (std::size_t e = 1; e < iso.size(); ++e) EXPECT_EQ(iso[e], std::make_pair(false, -1)) << e;
}

TEST(Geom3Virtual, VertexInsideACompositeFaceIsIsolatedOnlyWithoutUsedEdges) {
    auto real = std::shared_ptr<Geom3Real>(boxWithSplitTop());
    const int mid = real->getNumEdg() - 1;  // the edge between the two top faces
    const Array<int, 2> ev = edgVtxOf(*real);
    const int m1 = ev(0, mid);
    const auto adj = real->getDomAdj();
    std::vector<int> m1Edges;
    for (const auto& item : adj->getAdjForDimPair(0, 1, qngeom::MergeVoids)[m1]) m1Edges.push_back(item.first);
    // Ignores the dividing edge alone. Vertex m1 keeps its other edges, lies on used edges of the
    // model and is therefore isolated in no face, so its list must be empty.
    const auto used = virtualOver(real, [&](TopoEditor& t) {
        t.composite(2, {{5, 1}, {6, 1}});
        t.ignore(1, {mid});
    });
    std::vector<std::vector<int>> out;
    used->getIsolVtxFac(out);
    const int v1 = used->virtualTopoConstRef().getVirtEntIx(0, m1);
    EXPECT_TRUE(out[v1].empty());
    // Ignores all edges at m1, the dividing one among them. Nothing used touches the vertex any
    // more, so it must now be listed as lying in the joined top face. The same list is reused and
    // has to be filled anew.
    const auto bare = virtualOver(real, [&](TopoEditor& t) {
        t.composite(2, {{5, 1}, {6, 1}});
        t.ignore(1, m1Edges);
    });
    bare->getIsolVtxFac(out);
    const auto& topo = bare->virtualTopoConstRef();
    const int v = topo.getVirtEntIx(0, m1), top = topo.getVirtEntIx(2, 5);
    // Asks only that the joined face is among those listed for the vertex, without ruling out
    // further faces.
    EXPECT_NE(std::find(out[v].begin(), out[v].end(), top), out[v].end());
}

TEST(Geom3Virtual, SingularNormalComesFromTheRealFaceInItsVirtualSense) {
    const double h = std::numbers::pi / 2;
    auto sphere = std::shared_ptr<Geom3Real>(parttest::part(qntavrel::makeSphere(DVec3(1, 2, 3), 2.0)));
    const auto g = identityOver(sphere);
    for (int face = 0; face < sphere->getNumFac(); ++face) {
        SCOPED_TRACE(face);
        // The point p takes pi/2 as its second parameter, while a and b stay at 1.2 on either side
        // of it in the first parameter, at 0.1 and 1.4 around 0.785. The same three points go to
        // the virtual and the real geometry.
        const qngeom::Param2d p{h / 2, h, face}, a{0.1, 1.2, face}, b{1.4, 1.2, face};
        DVec3 n, expected;
        g->faceNormalSingular(p, a, b, n);
        sphere->faceNormalSingular(p, a, b, expected);
        EXPECT_EQ(n.x, expected.x);
        EXPECT_EQ(n.y, expected.y);
        EXPECT_EQ(n.z, expected.z);
    }
    // A composite face whose representative real face runs reversed turns the normal over.
    auto real = std::shared_ptr<Geom3Real>(boxWithSplitTop());
    const auto composite = virtualOver(real, [&](TopoEditor& t) { t.composite(2, {{5, -1}, {6, 1}}); });
    const qngeom::Param2d p{0.25, 0.5, 5}, a{0.1, 0.5, 5}, b{0.4, 0.5, 5};
    DVec3 n, expected;
    composite->faceNormalSingular(p, a, b, n);
    real->faceNormalSingular(p, a, b, expected);
    EXPECT_EQ(n.x, -expected.x);
    EXPECT_EQ(n.y, -expected.y);
    EXPECT_EQ(n.z, -expected.z);
    // Makes the sign checks meaningful: a zero normal would equal its own negative and pass all
    // three. A z component of size 1 shows a true normal, here that of the horizontal top.
    EXPECT_NEAR(std::fabs(expected.z), 1.0, 1e-12);
}

// Orientation swaps copy before writing when the data is shared. The sibling shares the real
// geometry, the stack copy shares the real geometry and the topology, and realBefore is a further
// holder; after the swaps on g all of them must still read the old tables.
TEST(Geom3Virtual, SwapsNeverChangeAnotherHoldersGeometry) {
    const auto g = identityOver(unitBox());
    const auto sibling = geom3virtual_cast(g->duplicateVirt());
    Geom3Virtual copy(*g);
    const auto realBefore = g->getGeomReal();
    const std::vector<int> before = flat(edgVtxOf(*g));
    g->swapEdgOrient(0);
    g->swapFacOrient(0);
    EXPECT_NE(g->getGeomReal(), realBefore);
    EXPECT_NE(g->virtualTopo(), copy.virtualTopo());
    EXPECT_NE(flat(edgVtxOf(*g)), before);
    EXPECT_EQ(flat(edgVtxOf(*sibling)), before);
    EXPECT_EQ(flat(edgVtxOf(copy)), before);
    EXPECT_EQ(flat(edgVtxOf(*realBefore)), before);
    Array<int, 2> ud, realUd;
    copy.getUpDownExt(ud);
    realBefore->getUpDown(realUd, false);
    EXPECT_EQ(flat(ud), flat(realUd));
    // A geometry that holds the only references swaps in place.
    const Geom3Real* owner = g->getGeomReal().get();
    g->swapEdgOrient(1);
    EXPECT_EQ(g->getGeomReal().get(), owner);
}

TEST(Geom3Virtual, FailuresCarryTheirKeys) {
    auto g = identityOver(unitBox());
    std::string file;
    EXPECT_EQ(keyOf([&] { (void)g->getNumParts(); }), "Internal_geometry_error");
    const auto realBefore = g->getGeomReal();
    // A real geometry that does not fit the present topology is refused, and the check after it
    // shows that the refusal leaves the old geometry in place.
    EXPECT_EQ(keyOf([&] { g->setCadGeometry(std::shared_ptr<Geom3Real>(longEdgeBlock())); }), "Internal_geometry_error");
    EXPECT_EQ(g->getGeomReal(), realBefore);
    qnbase::Prop in, out;
    std::vector<std::shared_ptr<Geom>> inputs;
    qnutil::RunInfo run;
    EXPECT_EQ(keyOf([&] { GeomVirtual::createGeomVirtual(3)->csgVirtual(inputs, false, in, out, run); }, &file),
              "Unsupported_operation_on_virtual_geometry");
    EXPECT_EQ(file, "geomvirtual");
    // The unit box has eight vertices, so the valid numbers are 0 to 7 and 99 must be refused by
    // key instead of reading outside the coordinate table.
    EXPECT_EQ(keyOf([&] { Array<double, 1> p; g->getVtxCoord(p, 99); }), "Vertex_index_is_not_valid");
}

// --- Edge polygons ---

DVec3 pointAt(const EdgePolygon& p, double s) {
    DVec3 x;
    // Evaluates at a single arc length s and passes x as the one output; the null pointers leave
    // out the other results of the evaluation.
    p.edgeChainEval(1, &s, 0, &x, nullptr, nullptr, nullptr);
    return x;
}

TEST(Geom3VirtualPolygon, ForwardSingleEdgeSharesTheRealPolygon) {
    // The comma operator guarantees that init() has finished before makePart builds the part, all
    // within one initialiser.
    auto real = std::shared_ptr<Geom3Real>((parttest::init(), cubegrid::makePart(3)));
    const auto g = identityOver(real);
    ASSERT_GE(g->getNumEdg(), 50);
    g->computeEdgePolygons();
    // Compares addresses, not shapes: an unreversed edge made of one real edge must hand out the
    // real geometry's own polygon object instead of a copy. The unit box below checks the same
    // without computing all polygons beforehand.
    for (int e = 0; e < g->getNumEdg(); ++e) EXPECT_EQ(g->getEdgePolygon(e, false).get(), real->getEdgePolygon(e, false).get());
    const auto small = identityOver(unitBox());
    for (int e = 0; e < small->getNumEdg(); ++e)
        EXPECT_EQ(small->getEdgePolygon(e, false).get(), small->getGeomReal()->getEdgePolygon(e, false).get());
    EXPECT_EQ(g->getEdgeSpannedDimension(), std::vector<int>(g->getNumEdg(), 1));
    EXPECT_EQ(g->isEdgeCircular(), std::vector<int>(g->getNumEdg(), 0));
    for (int e = 0; e < g->getNumEdg(); ++e) EXPECT_EQ(g->getEdgNumMeshResPoints(e), real->getEdgNumMeshResPoints(e));
    std::string file;
    // Edge numbers run from 0 to getNumEdg() - 1. Both the first number past the end and -1 are
    // refused, whatever the second argument is.
    EXPECT_EQ(keyOf([&] { (void)g->getEdgePolygon(g->getNumEdg(), false); }, &file), "Edge_index_not_valid");
    EXPECT_EQ(keyOf([&] { (void)g->getEdgePolygon(-1, true); }), "Edge_index_not_valid");
}

TEST(Geom3VirtualPolygon, CompositeOfCollinearEdgesRunsByArcLength) {
    std::vector<int> chain;
    auto real = std::shared_ptr<Geom3Real>(longEdgeBlock(&chain));
    real->swapEdgOrient(chain[1]);
    const auto g = virtualOver(real, [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], -1}, {chain[2], 1}});
    });
    const int e = g->virtualTopoConstRef().getVirtEntIx(1, chain[0]);
    const auto& polygon = g->getEdgePolygon(e, false);
    ASSERT_TRUE(polygon);
    EXPECT_NEAR(polygon->getTotArcLen(), 10.0, 1e-9);
    // The members cover 0 to 3, 3 to 6 and 6 to 10, so the samples include both ends, the joint at
    // 3 and points inside all three, the reversed one too. The chain lies on the x axis from the
    // origin, so x has to equal the arc length.
    for (double s : {0.0, 2.5, 3.0, 4.5, 7.25, 10.0}) {
        const DVec3 x = pointAt(*polygon, s);
        EXPECT_NEAR(x.x, s, 1e-9);
        EXPECT_NEAR(x.y, 0.0, 1e-12);
        EXPECT_NEAR(x.z, 0.0, 1e-12);
    }
    EXPECT_EQ(g->getEdgeSpannedDimension()[e], 1);
    // The densest part (points per length) over the whole length of 10.
    const double lengths[] = {3.0, 3.0, 4.0};
    double density = 0.0;
    // The densest member sets the count for the whole edge. With 6, 9 and 8 points on lengths 3, 3
    // and 4 the densities would be 2, 3 and 2, giving 3 * 10 = 30 points; adding 0.5 before the
    // cast rounds to the nearest whole number.
    for (int k = 0; k < 3; ++k) density = std::max(density, real->getEdgNumMeshResPoints(chain[k]) / lengths[k]);
    EXPECT_EQ(g->getEdgNumMeshResPoints(e), static_cast<int>(density * 10.0 + 0.5));
}

TEST(Geom3VirtualPolygon, ShortPartsCountAsAHalfPercentOfTheEdge) {
    const auto real = std::shared_ptr<Geom3Real>(resolutionWire3());
    ASSERT_EQ(real->getEdgNumMeshResPoints(0), 10);
    ASSERT_EQ(real->getEdgNumMeshResPoints(1), 2);
    const auto g = virtualOver(real, [](TopoEditor& t) { t.composite(1, {{0, 1}, {1, 1}}); });
    ASSERT_EQ(g->getNumEdg(), 1);
    // The second edge is shorter than half a percent of the whole, so its 2 points are counted
    // over 0.005 of the length: 2 / 0.005 = 400. Without that lower bound the count would grow
    // without limit as the edge shrinks.
    EXPECT_EQ(g->getEdgNumMeshResPoints(0), 400);
}

TEST(Geom3VirtualPolygon, ReversedSingleEdgeGetsANewPolygon) {
    auto real = std::shared_ptr<Geom3Real>(unitBox());
    const Array<int, 2> ev = edgVtxOf(*real);
    // A composite of the one real edge taken backwards.
    const auto g = virtualOver(real, [&](TopoEditor& t) {
        // Wraps the single edge in a composite with direction -1 by editing the topology directly.
        // The mesh entities and the real-to-virtual map are derived from this list, so the two
        // update calls must come after the change.
        auto& list = t.topo().meshEnt[1];
        list[0] = std::make_shared<qngeom::CompositeEnt>(VirtualEntList{list[0]}, std::vector<int>{-1});
        t.topo().useFullMeshEnt();
        t.topo().updateRealToVirtMap(1, false, false);
    });
    const int e = g->virtualTopoConstRef().getVirtEntIx(1, 0);
    const auto& polygon = g->getEdgePolygon(e, false);
    const auto& forward = real->getEdgePolygon(0, false);
    ASSERT_TRUE(polygon);
    EXPECT_NE(polygon.get(), forward.get());
    EXPECT_NEAR(polygon->getTotArcLen(), forward->getTotArcLen(), 1e-12);
    Array<double, 1> end;
    real->getVtxCoord(end, ev(1, 0));
    // Arc length 0 of the reversed edge has to lie at the end vertex of the real edge, ev(1, 0).
    const DVec3 start = pointAt(*polygon, 0.0);
    EXPECT_NEAR(start.x, end(0), 1e-12);
    EXPECT_NEAR(start.y, end(1), 1e-12);
    EXPECT_NEAR(start.z, end(2), 1e-12);
    // Swapping the composite drops its slot: the new polygon runs the real edge's way.
    g->swapEdgOrient(e);
    const DVec3 swapped = pointAt(*g->getEdgePolygon(e, false), 0.0);
    const DVec3 realStart = pointAt(*forward, 0.0);
    EXPECT_NEAR(swapped.x, realStart.x, 1e-12);
    EXPECT_NEAR(swapped.y, realStart.y, 1e-12);
    EXPECT_NEAR(swapped.z, realStart.z, 1e-12);
}

TEST(Geom3VirtualPolygon, CacheFollowsCopiesAndChanges) {
    const auto g = identityOver(unitBox());
    const EdgePolygon* first = g->getEdgePolygon(0, false).get();
    // Copied after polygon 0 has been built, so the copy takes over the filled cache. Resetting
    // the original must then empty its own cache and leave the copy with the same polygon object.
    Geom3Virtual copy(*g);
    g->resetEdgePolygons();
    EXPECT_EQ(copy.getEdgePolygon(0, false).get(), first);
    // A moved geometry evaluates at its new place.
    const DVec3 before = pointAt(*g->getEdgePolygon(0, false), 0.0);
    // One column of three values is one displacement, here 5 along x.
    Array<double, 2> shift(3, 1);
    shift(0, 0) = 5.0;
    shift(1, 0) = 0.0;
    shift(2, 0) = 0.0;
    qnbase::Prop in, out;
    static_cast<Geom&>(*g).move(shift, in, out);
    const DVec3 after = pointAt(*g->getEdgePolygon(0, false), 0.0);
    EXPECT_NEAR(after.x, before.x + 5.0, 1e-12);
    // The copy shared its geometry with g until the move, so this shows that moving g neither
    // moved the copy nor dropped its cached polygon.
    EXPECT_EQ(copy.getEdgePolygon(0, false).get(), first);
}

TEST(Geom3VirtualPolygon, WorkersNeverGrowOrBuildLazily) {
    const auto g = identityOver(std::shared_ptr<Geom3Real>((parttest::init(), cubegrid::makePart(3))));
    // The counters are atomic because several workers may raise them at once. inRegion counts the
    // blocks that really ran inside a parallel region, which depends on the machine; grown counts
    // the forced builds refused there.
    std::atomic<int> inRegion{0}, refused{0}, grown{0};
    // The cache is empty: inside a region even a forced build may not grow it.
    qnbase::parallelForBlocks(4, 1, 10000, [&](std::uint64_t, std::uint64_t) {
        // Blocks run outside a parallel region return before being counted, since building is
        // allowed there. The test compares refusals with the counted blocks and so holds for any
        // number of workers.
        if (!qnbase::inParallelRegion()) return;
        ++inRegion;
        if (keyOf([&] { (void)g->getEdgePolygon(1, true); }) == "Tavrel_assertion_failure") ++grown;
    });
    EXPECT_EQ(grown.load(), inRegion.load());
    (void)g->getEdgePolygon(0, false);  // sizes the cache, builds slot 0 only
    inRegion = 0;
    qnbase::parallelForBlocks(4, 1, 10000, [&](std::uint64_t b, std::uint64_t) {
        if (!qnbase::inParallelRegion()) return;
        ++inRegion;
        // Blocks 0 to 3 ask for edges 1 to 4, which are not built yet, without forcing a build,
        // and must be refused. They then force edges 10 to 13; each block fills a slot of its own,
        // so no two workers write the same one.
        if (keyOf([&] { (void)g->getEdgePolygon(1 + static_cast<int>(b), false); }) == "Tavrel_assertion_failure") ++refused;
        (void)g->getEdgePolygon(10 + static_cast<int>(b), true);
    });
    EXPECT_EQ(refused.load(), inRegion.load());
    // After the region the four slots filled by the workers must hold the real geometry's own
    // polygons, as if they had been built serially.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(g->getEdgePolygon(10 + b, false).get(), g->getGeomReal()->getEdgePolygon(10 + b, false).get());
}

} // namespace

namespace {

TEST(Geom3VirtualArcLength, PointsAlongACompositeGiveTheirArcLengths) {
    std::vector<int> chain;
    auto real = std::shared_ptr<Geom3Real>(longEdgeBlock(&chain));
    const auto g = virtualOver(real, [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    });
    const int e = g->virtualTopoConstRef().getVirtEntIx(1, chain[0]);
    const EdgePolygon& polygon = *g->getEdgePolygon(e, false);
    const std::vector<double> at = {0.0, 1.5, 3.0, 5.0, 6.5, 9.0, 10.0};
    std::vector<DVec3> coords;
    for (double s : at) coords.emplace_back(s, 0.0, 0.0);
    std::vector<double> out;
    Geom3VirtualTest::arcLen(polygon, {0, 1, 2, 3, 4, 5, 6}, coords, out);
    // The first point is the start of the run and has no entry in the result, so seven points give
    // six lengths: 1.5, 3, 5, 6.5, 9 and 10. That is why out[k] is compared with at[k + 1].
    ASSERT_EQ(out.size(), at.size() - 1);
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_NEAR(out[k], at[k + 1], 1e-9);
    Geom3VirtualTest::arcLen(polygon, {0, 6}, coords, out);
    // Compared exactly: the last point is given the polygon's total length itself, not a length
    // found by projecting the point, so no rounding can creep in at the end.
    EXPECT_EQ(out, std::vector<double>{polygon.getTotArcLen()});
    Geom3VirtualTest::arcLen(polygon, {3}, coords, out);
    EXPECT_TRUE(out.empty());
    // An empty point list leaves the output untouched, whereas a list of one point clears it. A
    // value is put in beforehand to make the difference visible.
    out = {7.0};
    Geom3VirtualTest::arcLen(polygon, {}, coords, out);
    EXPECT_EQ(out, std::vector<double>{7.0});
}

TEST(Geom3VirtualArcLength, ParallelFormEqualsTheSerialOne) {
    const auto g = identityOver(std::shared_ptr<Geom3Real>((parttest::init(), cubegrid::makePart(3))));
    g->computeEdgePolygons();
    const Array<int, 2> ev = edgVtxOf(*g);
    Array<double, 2> xyz;
    g->getVtxCoord(xyz);
    std::vector<DVec3> coords;
    // The vertices go in first, so a vertex number is also its index in coords. The extra points
    // are appended behind them and do not disturb that.
    for (int v = 0; v < g->getNumVtx(); ++v) coords.emplace_back(xyz(0, v), xyz(1, v), xyz(2, v));
    const int n = g->getNumEdg();
    std::vector<std::vector<int>> points(n);
    for (int e = 0; e < n; ++e) {
        // Places one point 30 percent of the way from the start to the end of the edge; its index,
        // the last one in coords, goes between the two end vertices.
        coords.push_back((coords[ev(0, e)] * 0.7 + coords[ev(1, e)] * 0.3));
        points[e] = {ev(0, e), static_cast<int>(coords.size()) - 1, ev(1, e)};
    }
    // The counts lie just below 50, at 50 and at the full number of edges, so short and long lists
    // are both compared with the serial results.
    for (int count : {49, 50, n}) {
        SCOPED_TRACE(count);
        std::vector<int> edges;
        // Positions and edge numbers differ: the lists are read by edge number.
        for (int e = 0; e < count; ++e) edges.push_back(n - 1 - e);
        std::vector<std::vector<double>> par(n), serial(n);
        Geom3VirtualTest::arcLenPar(*g, edges, points, coords, par);
        // The serial results are stored by edge number like the parallel ones. Edges that are not
        // listed stay empty in both, so the two lists can be compared whole, and exactly.
        for (int e : edges) Geom3VirtualTest::arcLen(*g->getEdgePolygon(e, false), points[e], coords, serial[e]);
        EXPECT_EQ(par, serial);
        for (int e : edges) {
            ASSERT_EQ(par[e].size(), 2u);
            // The two results are the inner point and the end. The grid's edges have length 1, so
            // the point at 30 percent lies at arc length 0.3.
            EXPECT_NEAR(par[e][0], 0.3, 1e-9);
        }
    }
    // A failure on one edge reaches the caller.
    std::vector<int> all(n);
    for (int e = 0; e < n; ++e) all[e] = e;
    // Gives one edge in the middle of the list a point index far outside coords. The error arises
    // while the edges are being worked on and must still reach the caller with its key.
    points[n / 2] = {0, 999999, 1};
    std::vector<std::vector<double>> out(n);
    EXPECT_EQ(keyOf([&] { Geom3VirtualTest::arcLenPar(*g, all, points, coords, out); }),
              "Internal_error_geometry_processing");
}

TEST(Geom3VirtualPolygon, CircularDataOfCompositeArcs) {
    auto real = std::shared_ptr<Geom3Real>(parttest::part(qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(0, 0, 1), 2.0, 5.0)));
    std::vector<int> bottom, top;
    // The cylinder starts at z = 3 and is 5 high, so its circles lie at z = 3 and z = 8. Edges
    // without circular data are skipped; the others are sorted by the height of their centre.
    for (int e = 0; e < real->getNumEdg(); ++e)
        if (auto c = real->getCircularData(e, 1e-3)) (std::fabs(c->center.z - 3.0) < 1e-9 ? bottom : top).push_back(e);
    ASSERT_EQ(bottom.size(), 2u);
    ASSERT_EQ(top.size(), 2u);
    const auto oneCircle = virtualOver(real, [&](TopoEditor& t) { t.composite(1, {{bottom[0], 1}, {bottom[1], 1}}); });
    const auto c = oneCircle->getCircularData(oneCircle->virtualTopoConstRef().getVirtEntIx(1, bottom[0]), 1e-3);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->radius, 2.0, 1e-9);
    EXPECT_NEAR(c->center.x, 1.0, 1e-9);
    EXPECT_NEAR(c->center.y, 2.0, 1e-9);
    EXPECT_NEAR(c->center.z, 3.0, 1e-9);
    const auto twoCircles = virtualOver(real, [&](TopoEditor& t) { t.composite(1, {{bottom[0], 1}, {top[0], 1}}); });
    // The two arcs agree in radius but have centres at z = 3 and z = 8, so no single circle
    // describes them and the result must be empty.
    EXPECT_FALSE(twoCircles->getCircularData(twoCircles->virtualTopoConstRef().getVirtEntIx(1, bottom[0]), 1e-3));
    // Identity: the real edge's own circle.
    const auto g = identityOver(real);
    // The negations reduce both results to whether a circle was found, so that presence is
    // compared and not the data objects themselves.
    for (int e = 0; e < real->getNumEdg(); ++e) EXPECT_EQ(!g->getCircularData(e, 1e-3), !real->getCircularData(e, 1e-3));
}

TEST(Geom3VirtualPolygon, LinearityOfCompositeEntities) {
    std::vector<int> chain;
    auto block = std::shared_ptr<Geom3Real>(longEdgeBlock(&chain));
    const auto straight = virtualOver(block, [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    });
    const int e = straight->virtualTopoConstRef().getVirtEntIx(1, chain[0]);
    EXPECT_TRUE(straight->isEntityLinear(1, e));
    // Vertices and domains have no shape that could be bent, so dimensions 0 and 3 are expected to
    // answer true.
    EXPECT_TRUE(straight->isEntityLinear(0, 0));
    EXPECT_TRUE(straight->isEntityLinear(3, 0));
    // Two edges of the unit box meeting at a right angle at vertex 1.
    auto boxPart = unitBox();
    // The edges are found through the part's own table before the pointer is converted to the base
    // type. They share vertex 1; each is straight, but the right angle between them makes the
    // composite not linear.
    const int a = edgeBetween(boxPart->table(), 0, 1), b = edgeBetween(boxPart->table(), 1, 3);
    auto box = std::shared_ptr<Geom3Real>(boxPart);
    const auto bent = virtualOver(box, [&](TopoEditor& t) { t.composite(1, {{a, 1}, {b, 1}}); });
    EXPECT_FALSE(bent->isEntityLinear(1, bent->virtualTopoConstRef().getVirtEntIx(1, a)));
    // Two coplanar faces joined are planar; the identity answers as the real part.
    auto split = std::shared_ptr<Geom3Real>(boxWithSplitTop());
    const auto top = virtualOver(split, [&](TopoEditor& t) { t.composite(2, {{5, 1}, {6, 1}}); });
    EXPECT_TRUE(top->isEntityLinear(2, top->virtualTopoConstRef().getVirtEntIx(2, 5)));
    const auto g = identityOver(box);
    for (int d = 1; d <= 2; ++d)
        for (int i = 0; i < box->getNumEnt(d); ++i) EXPECT_EQ(g->isEntityLinear(d, i), box->isEntityLinear(d, i));
}

TEST(Geom3VirtualPolygon, WorkPlanesOfCircularEdges) {
    auto real = std::shared_ptr<Geom3Real>(parttest::part(qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(0, 0, 1), 2.0, 5.0)));
    const auto g = identityOver(real);
    for (int e = 0; e < real->getNumEdg(); ++e) {
        SCOPED_TRACE(e);
        Array<double, 2> a, b;
        // The real geometry answers first and decides what is expected: the virtual one must agree
        // on whether the edge is circular, and the matrices are compared only when it is.
        const bool circular = real->getWorkPlaneFromCircularEdge(e, b, true);
        ASSERT_EQ(g->getWorkPlaneFromCircularEdge(e, a, true), circular);
        if (!circular) continue;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(a(i, j), b(i, j), 1e-6);
        const Array<double, 2> p = g->planarEdgeWorkPlane(e, false), q = real->planarEdgeWorkPlane(e, false);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(p(i, j), q(i, j), 1e-6);
    }
    std::vector<int> bottom;
    for (int e = 0; e < real->getNumEdg(); ++e)
        if (auto c = real->getCircularData(e, 1e-3); c && std::fabs(c->center.z - 3.0) < 1e-9) bottom.push_back(e);
    ASSERT_EQ(bottom.size(), 2u);
    const auto circle = virtualOver(real, [&](TopoEditor& t) { t.composite(1, {{bottom[0], 1}, {bottom[1], 1}}); });
    const int e = circle->virtualTopoConstRef().getVirtEntIx(1, bottom[0]);
    Array<double, 2> w;
    // The whole circle starts and ends at one point: no three distinct points to fit.
    EXPECT_FALSE(circle->getWorkPlaneFromCircularEdge(e, w, true));
    const Array<double, 2> plane = circle->planarEdgeWorkPlane(e, true);
    // The columns are points of the plane, not directions: the third coordinate of all three is 3,
    // the height of the bottom circle. The plane is still found although the fit through three
    // points of the full circle failed.
    EXPECT_NEAR(plane(2, 0), 3.0, 1e-9);
    EXPECT_NEAR(plane(2, 1), 3.0, 1e-6);
    EXPECT_NEAR(plane(2, 2), 3.0, 1e-6);
}

} // namespace
