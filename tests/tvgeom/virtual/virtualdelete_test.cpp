// Tests of deleting entities of virtual geometries: the request's rules on small parts, the
// kernel's own delete of the real part as the oracle for domains, a brute force over the real
// entities of composited grids, the history, the real geometry and the failures.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "virtualfixtures.h"
#include "virtualsnapshot.h"
#include "virtualtopo.h"

namespace {

using qnbase::VecInt;
using virtualtest::VirtualSnapshot;

class VirtualDelete : public testing::Test {
protected:
    void SetUp() override {
        parttest::init();
        qngeom::initializeGeom();
    }
};

using Request = std::function<void(qnbase::Prop&)>;

Request list(const char* key, VecInt v) {
    return [key, v](qnbase::Prop& p) { p.init(key, v); };
}
Request text(const char* key, const char* value) {
    return [key, value](qnbase::Prop& p) { p.initString(key, value); };
}
Request flag(const char* key, int value) {
    return [key, value](qnbase::Prop& p) { p.setInt(key, value); };
}
Request both(Request a, Request b) {
    return [a, b](qnbase::Prop& p) {
        a(p);
        b(p);
    };
}

qnbase::Prop del(Geom& g, const Request& request) {
    qnbase::Prop in, out;
    request(in);
    g.del(in, out);
    return out;
}

std::vector<int> countsOf(const Geom& g) {
    std::vector<int> n;
    g.getNEnt(n);
    return n;
}

VecInt outList(const qnbase::Prop& out, const char* key) { return out.got(key) ? out.getVectorInt(key) : VecInt{}; }

// The named parameter of the exception's top message ("none" without it).
std::string paramOf(const qnbase::Exception& e, const std::string& name) {
    for (int j = 0; j < e.nParams(0); ++j)
        if (e.getParamFirst(0, j) == name) return e.getParamSecond(0, j);
    return "none";
}

std::shared_ptr<Geom2Virtual> virtual2(const std::shared_ptr<Geom2Real>& real) {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    return g;
}

void virtualize(Geom& g, const Request& request) {
    qnbase::Prop in, out;
    request(in);
    geomvirtual_cast(g).virtualizeVirtual(in, out);
}

// Per dimension, whether each entity before the last operation reaches an entity after it.
std::vector<std::vector<int>> survivors(const Geom& g) {
    const auto h = g.getAssocHistory();
    std::vector<std::vector<int>> out(static_cast<std::size_t>(g.getSdim() + 1));
    if (!h) return out;
    for (int d = 0; d <= g.getSdim(); ++d) {
        std::vector<int> map;
        h->getMapFromAllParents(map, d);
        for (int& m : map) m = m >= 0 ? 1 : 0;
        out[static_cast<std::size_t>(d)] = map;
    }
    return out;
}

// The index of the first edge of g with n faces.
int edgeWithFaces(const Geom& g, int n) {
    const auto& edgFac = g.getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    for (std::size_t e = 0; e < edgFac.size(); ++e)
        if (static_cast<int>(edgFac[e].size()) == n) return static_cast<int>(e);
    return -1;
}

struct Outcome {
    std::vector<int> counts;
    VecInt warningEdges, warningVertices;
    bool realReplaced = false;
    int type = -1;
};

// Runs request on g and checks the outcome; the old real geometry keeps its checksum.
void expectOutcome(Geom& g, const Request& request, const Outcome& expected) {
    const GeomVirtual& v = geomvirtual_cast(g);
    const std::shared_ptr<const GeomReal> oldReal = v.geomRealConstPtr();
    const std::uint64_t oldChecksum = oldReal->geomReal().calculateCheckSum();
    const qnbase::Prop out = del(g, request);
    EXPECT_EQ(countsOf(g), expected.counts);
    EXPECT_EQ(g.getType(), expected.type);
    EXPECT_EQ(outList(out, "warningedges"), expected.warningEdges);
    EXPECT_EQ(outList(out, "warningvertices"), expected.warningVertices);
    EXPECT_EQ(v.geomRealConstPtr() != oldReal, expected.realReplaced);
    EXPECT_EQ(oldReal->geomReal().calculateCheckSum(), oldChecksum);
    // The new real geometry holds exactly the real entities that the topology uses.
    const Geom& real = v.geomRealConstRef().geomReal();
    std::vector<qnvec::Vector<int>> used;
    v.virtualTopoConstRef().getUsedRealEnt(*real.getDomAdj(), used);
    for (int d = 0; d <= g.getSdim(); ++d)
        EXPECT_EQ(static_cast<int>(used[static_cast<std::size_t>(d)].size()), real.getNumEnt(d)) << "dimension " << d;
}

// The face of the 2 x 2 x 2 cube grid between domains 2 (cube (1, 0, 0)) and 4 (cube (1, 1, 0)).
int gridFace2To4() { return cubegrid::Grid{2}.face(1, 1, 0, 1); }

TEST_F(VirtualDelete, RequestsIn3D) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom3Real>()> part;
        Request request;
        Outcome expected;
    };
    const int threeFaced = edgeWithFaces(*virtualtest::twoBoxes(), 3);
    ASSERT_GE(threeFaced, 0);
    const auto cases = std::vector<Case>{
        // The domain goes with its face; the other faces keep it on one side, so they stay.
        {"a boundary face of the box", [] { return virtualtest::unitBox(); }, list("face", {0}), {{8, 12, 5, 0}, {}, {}, true, 2}},
        {"a boundary face of one of two boxes", [] { return virtualtest::twoBoxes(); }, list("face", {0}),
         {{12, 20, 10, 1}, {}, {}, true, -1}},
        // Ignored: one composite domain, the face left out of the new real geometry.
        {"the face between two boxes", [] { return virtualtest::twoBoxes(); }, list("face", {1}),
         {{12, 20, 10, 1}, {}, {}, true, 3}},
        // Listed first, the face between the boxes still separates two domains; once the outer
        // face took domain 1, it takes domain 2 as well.
        {"the face between two boxes, then an outer face", [] { return virtualtest::twoBoxes(); },
         list("face", {1, 0}), {{12, 20, 9, 0}, {}, {}, true, 2}},
        {"every face between two domains", [] { return virtualtest::twoBoxes(); }, text("face", "all"),
         {{12, 20, 10, 1}, {}, {}, true, 3}},
        // Ignored: one composite face; the hidden edge inside it still belongs to a used face.
        {"an edge between two faces", [] { return virtualtest::boxWithSplitTop(); }, list("edge", {14}),
         {{10, 14, 6, 1}, {}, {}, false, 3}},
        {"an edge of three faces", [] { return virtualtest::twoBoxes(); }, list("edge", {threeFaced}),
         {{12, 20, 11, 2}, {threeFaced}, {}, false, 3}},
        {"a vertex between two edges", [] { return virtualtest::longEdgeBlock(); }, list("point", {8}),
         {{9, 13, 6, 1}, {}, {}, false, 3}},
        {"a vertex of three edges", [] { return virtualtest::unitBox(); }, list("point", {0}), {{8, 12, 6, 1}, {}, {0}, false, 3}},
        {"every domain", [] { return virtualtest::twoBoxes(); }, text("subdomain", "all"), {{0, 0, 0, 0}, {}, {}, true, -1}},
        {"a domain and its faces", [] { return virtualtest::twoBoxes(); }, list("subdomain", {2}),
         {{8, 12, 6, 1}, {}, {}, true, 3}},
        {"a domain without its faces", [] { return virtualtest::twoBoxes(); },
         both(list("subdomain", {2}), flag("deladjent", 0)), {{12, 20, 11, 1}, {}, {}, true, -1}},
        // Cube 1 goes with its three outer faces, three edges and a vertex; the face between
        // cubes 2 and 4 is ignored afterwards.
        {"a domain deleted and a face ignored", [] { return parttest::part(cubegrid::makeTable(2)); },
         both(list("subdomain", {1}), list("face", {gridFace2To4()})), {{26, 51, 32, 6}, {}, {}, true, 3}},
        {"nothing", [] { return virtualtest::twoBoxes(); }, [](qnbase::Prop&) {}, {{12, 20, 11, 2}, {}, {}, false, 3}},
        // The isolated vertex and edge inside the domain go with it, the free vertex outside stays.
        {"a domain with entities inside", [] { return parttest::part(parttest::cubeWithInnerEntities()); },
         list("subdomain", {1}), {{1, 0, 0, 0}, {}, {}, true, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = virtualtest::virtualOver(c.part());
        expectOutcome(*g, c.request, c.expected);
    }
}

TEST_F(VirtualDelete, RequestsIn2D) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom2Real>()> part;
        Request request;
        Outcome expected;
    };
    // twoRectangles: edge 3 lies between domain 1 and domain 2, vertex 1 has three edges.
    const auto cases = std::vector<Case>{
        {"a domain and its edges", [] { return virtualtest::twoRectangles(); }, list("subdomain", {2}),
         {{4, 4, 1}, {}, {}, true, 2}},
        {"a domain without its vertices", [] { return virtualtest::twoRectangles(); },
         both(list("subdomain", {2}), flag("deladjvtx", 0)), {{6, 4, 1}, {}, {}, true, -1}},
        {"a boundary edge", [] { return virtualtest::twoRectangles(); }, list("edge", {0}), {{6, 6, 1}, {}, {}, true, -1}},
        {"the edge between two domains", [] { return virtualtest::twoRectangles(); }, list("edge", {3}),
         {{6, 6, 1}, {}, {}, true, 2}},
        {"every edge between two domains", [] { return virtualtest::twoRectangles(); }, text("edge", "all"),
         {{6, 6, 1}, {}, {}, true, 2}},
        {"a vertex of three edges", [] { return virtualtest::twoRectangles(); }, list("point", {1}),
         {{6, 7, 2}, {}, {1}, false, 2}},
        {"a vertex between two edges", [] { return virtualtest::rectangleWithSplitBottom(); }, list("point", {4}),
         {{5, 5, 1}, {}, {}, false, 2}},
        {"every domain", [] { return virtualtest::twoRectangles(); }, text("subdomain", "all"), {{0, 0, 0}, {}, {}, true, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = virtual2(c.part());
        expectOutcome(*g, c.request, c.expected);
    }
}

// Deleting domains with their faces gives what the kernel's own delete gives on the real part.
TEST_F(VirtualDelete, DomainsAsTheKernelDeletesThem) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<qntavrel::Tavrel3Part>()> part;
        VecInt domains;
    };
    const auto grid = [] { return parttest::part(cubegrid::makeTable(3)); };
    const std::vector<Case> cases = {
        {"the second of two boxes", [] { return virtualtest::twoBoxes(); }, {2}},
        {"the centre cube", grid, {14}},
        {"the bottom layer", grid, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the corner cubes", grid, {1, 3, 7, 9, 19, 21, 25, 27}},
        {"a column through the centre", grid, {5, 14, 23}},
        {"all but one corner", grid,
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = virtualtest::virtualOver(c.part());
        del(*g, both(list("subdomain", c.domains), flag("deladjent", 1)));
        const auto kernel = c.part();
        qnbase::Prop in, out;
        in.init("subdomain", c.domains);
        in.setInt("deladjent", 1);
        kernel->del(in, out);
        virtualtest::expectSameTopology(*g, *kernel);
        EXPECT_EQ(g->getType(), kernel->getType());
    }
}

// The switches as a caller stores them, unchecked: both deletes validate them.
TEST_F(VirtualDelete, SwitchesStoredUncheckedAreValidated) {
    const auto g = virtualtest::virtualOver(virtualtest::twoBoxes());
    const auto kernel = virtualtest::twoBoxes();
    for (Geom* target : {static_cast<Geom*>(g.get()), static_cast<Geom*>(kernel.get())}) {
        qnbase::Prop in, out;
        in.init("subdomain", VecInt{2});
        in.initInt("deladjent", 1);
        target->del(in, out);
    }
    virtualtest::expectSameTopology(*g, *kernel);
    const auto g2 = virtual2(virtualtest::twoRectangles());
    qnbase::Prop in, out;
    in.init("subdomain", VecInt{2});
    in.initInt("deladjent", 1);
    in.initInt("deladjvtx", 0);
    g2->del(in, out);
    EXPECT_EQ(g2->getNumDom(), 1);
}

// On the 3 x 3 x 3 grid with random interior faces ignored (composite domains over hidden real
// faces), a random domain list leaves exactly the entities that hold a real entity outside the
// real closure of the deletion: the real faces with only listed real domains or the exterior on
// their sides, the real edges with only such faces, the real vertices with only such edges.
TEST_F(VirtualDelete, SurvivorsHoldARealEntityOutsideTheDeletion) {
    const int n = 3;
    const cubegrid::Grid grid{n};
    const auto real = parttest::part(cubegrid::makeTable(n));
    const auto realAdj = real->getDomAdj();
    Array<int, 2> realUpDown;
    real->getUpDown(realUpDown, false);
    std::vector<int> interior;
    for (int f = 0; f < grid.numFac(); ++f)
        if (realUpDown(0, static_cast<std::uint64_t>(f)) > 0 && realUpDown(1, static_cast<std::uint64_t>(f)) > 0)
            interior.push_back(f);

    std::mt19937 rng(72113);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto g = virtualtest::virtualOver(real);
        VecInt ignored;
        for (int f : interior)
            if (rng() % 6 == 0) ignored.push_back(f);
        if (!ignored.empty()) virtualize(*g, list("ignofac", ignored));
        VecInt listed;
        for (int dom = 1; dom <= g->getNumDom(); ++dom)
            if (rng() % 3 == 0) listed.push_back(dom);

        // The real closure of the deletion.
        const qngeom::VirtualTopo& topo = g->virtualTopoConstRef();
        std::set<int> realDomains;
        qngeom::RealEntList reals;
        for (int dom : listed) {
            topo.getAllRealEnt(3, dom - 1, reals, false);
            for (const auto& r : reals) realDomains.insert(r.first + 1);
        }
        std::vector<std::set<int>> gone(3);
        const auto listedOrOutside = [&](int dom) { return dom == 0 || realDomains.count(dom) > 0; };
        for (int f = 0; f < grid.numFac(); ++f) {
            const int u = realUpDown(0, static_cast<std::uint64_t>(f)), w = realUpDown(1, static_cast<std::uint64_t>(f));
            if (listedOrOutside(u) && listedOrOutside(w) && (u != 0 || w != 0)) gone[2].insert(f);
        }
        for (int d = 1; d >= 0; --d) {
            const auto& up = realAdj->getAdjForDimPair(d, d + 1, qngeom::MergeVoids);
            for (std::size_t i = 0; i < up.size(); ++i) {
                bool all = up[i].size() > 0;
                for (const auto& item : up[i]) all = all && gone[static_cast<std::size_t>(d + 1)].count(item.first) > 0;
                if (all) gone[static_cast<std::size_t>(d)].insert(static_cast<int>(i));
            }
        }
        std::vector<std::vector<int>> expected(4);
        for (int d = 0; d <= 3; ++d) {
            if (d == 3) expected[3].push_back(1);  // the exterior
            for (int e = 0; e < g->getNumEnt(d); ++e) {
                topo.getAllRealEnt(d, e, reals, false);
                bool kept = false;
                for (const auto& r : reals)
                    kept = kept || (d == 3 ? !realDomains.count(r.first + 1)
                                           : !gone[static_cast<std::size_t>(d)].count(r.first));
                expected[static_cast<std::size_t>(d)].push_back(kept ? 1 : 0);
            }
        }
        const std::shared_ptr<const GeomReal> before = g->geomRealConstPtr();
        const std::uint64_t checksum = real->calculateCheckSum();

        del(*g, list("subdomain", listed));
        EXPECT_EQ(survivors(*g), expected);
        // The real geometry is new exactly when a real entity is left unused: one deleted, or
        // a face hidden inside a composite domain.
        const bool unused = !ignored.empty() || !listed.empty();
        EXPECT_EQ(g->geomRealConstPtr() != before, unused);
        EXPECT_EQ(real->calculateCheckSum(), checksum);
        // Every virtual domain is one real domain of the new real geometry.
        EXPECT_EQ(g->getGeomReal()->getNumDom(), g->getNumDom());
    }
}

// Away from mesh-control entities the delete runs in the full mesh numbering: on the 3 x 3 x 3
// grid with the face between cubes 26 and 27 ignored but kept for meshing, deleting cube 1
// leaves the kept face, and the mesh geometry is what the kernel leaves of the real part.
TEST_F(VirtualDelete, AwayFromMeshControlEntities) {
    const auto g = virtualtest::virtualOver(parttest::part(cubegrid::makeTable(3)));
    virtualize(*g, both(list("ignofac", {cubegrid::Grid{3}.face(0, 2, 2, 2)}),
                        [](qnbase::Prop& p) { p.initInt("keepformesh", 1); }));
    std::vector<int> mesh;
    g->getNEntMesh(mesh);
    // The physics view also joins the two pairs of side faces that the kept face's outer edges
    // split, with the vertex between them.
    ASSERT_EQ(countsOf(*g), (std::vector<int>{63, 141, 105, 26}));
    ASSERT_EQ(mesh, (std::vector<int>{64, 144, 108, 27}));

    // Cube 1 goes with its three outer faces, the three edges and the vertex at the origin.
    del(*g, list("subdomain", {1}));
    EXPECT_EQ(countsOf(*g), (std::vector<int>{62, 138, 102, 25}));
    g->getNEntMesh(mesh);
    EXPECT_EQ(mesh, (std::vector<int>{63, 141, 105, 26}));
    std::shared_ptr<Geom> holder;
    const Geom3Virtual& meshGeometry = g->getMeshGeometry({}, holder);
    const auto kernel = parttest::part(cubegrid::makeTable(3));
    qnbase::Prop in, out;
    in.init("subdomain", VecInt{1});
    kernel->del(in, out);
    virtualtest::expectSameTopology(meshGeometry, *kernel);
}

// 2-D edges keep the parametrisation of what they are after the renumbering: the bottom of
// domain 2 of twoRectangles, split and joined again into one composite edge, moves to a lower
// index once domain 1 goes, and still ends at its end vertex.
TEST_F(VirtualDelete, EdgesEndAtTheirVerticesAfterRenumbering) {
    auto real = virtualtest::twoRectangles();
    std::vector<int> vertices, edges;
    real->partitionEdgeFromParam(1, {0.5}, true, vertices, edges);
    const auto g = virtual2(real);
    virtualize(*g, list("ignovtx", {vertices.at(0)}));
    del(*g, list("subdomain", {1}));
    ASSERT_EQ(countsOf(*g), (std::vector<int>{4, 4, 1}));
    Array<double, 2> params;
    g->getAltEdgParam(params);
    const Array<int, 2> ends = virtualtest::edgVtxOf(*g);
    for (int e = 0; e < g->getNumEdg(); ++e) {
        SCOPED_TRACE(testing::Message() << "edge " << e);
        for (int k = 0; k < 2; ++k) {
            qnvec::DVec2 p, vertex;
            g->edgeEval(e, params(static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(e)), 0, &p, nullptr, nullptr, nullptr);
            g->getVertexCoord(ends(static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(e)), vertex);
            EXPECT_NEAR((p - vertex).norm(), 0.0, 1e-9);
        }
    }
}

// The history is that of the delete alone; a copy made before keeps what it shared; the face
// records are made anew.
TEST_F(VirtualDelete, HistoryAndSharers) {
    const auto g = virtualtest::virtualOver(virtualtest::twoBoxes());
    virtualize(*g, list("ignovtx", {0}));  // a history of its own, nothing joined
    const Geom3Virtual sibling(*g);
    const VirtualSnapshot siblingBefore = VirtualSnapshot::of(sibling);

    del(*g, list("subdomain", {2}));
    virtualtest::expectUnchanged(sibling, siblingBefore);
    ASSERT_TRUE(g->getAssocHistory());
    EXPECT_EQ(g->getAssocHistory()->getNParents(), 1);
    std::vector<int> domains;
    g->getAssocHistory()->getMapFromAllParents(domains, 3);
    EXPECT_EQ(domains, (std::vector<int>{0, 1, -1}));

    // Ignoring only: the identity, then the composite domain.
    const auto h = virtualtest::virtualOver(virtualtest::twoBoxes());
    del(*h, list("face", {1}));
    ASSERT_TRUE(h->getAssocHistory());
    EXPECT_EQ(h->getAssocHistory()->getNParents(), 1);
    h->getAssocHistory()->getMapFromAllParents(domains, 3);
    EXPECT_EQ(domains, (std::vector<int>{0, 1, 1}));
    std::vector<int> faces;
    h->getAssocHistory()->getMapFromAllParents(faces, 2);
    ASSERT_EQ(faces.size(), 11u);
    EXPECT_EQ(faces[1], -1);
    EXPECT_EQ(std::count(faces.begin(), faces.end(), -1), 1);

    // The face records of the old faces go with them.
    const auto f = virtualtest::virtualOver(virtualtest::twoBoxes());
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
    f->getEdgePolygons(polygons);
    f->setupVirtFacTopo(polygons);
    del(*f, list("subdomain", {2}));
    f->getEdgePolygons(polygons);
    EXPECT_NO_THROW(f->setupVirtFacTopo(polygons));

    // Nothing to delete or ignore: the identity replaces the history.
    const auto k = virtualtest::virtualOver(virtualtest::twoBoxes());
    virtualize(*k, list("ignovtx", {0}));
    del(*k, [](qnbase::Prop&) {});
    ASSERT_TRUE(k->getAssocHistory());
    k->getAssocHistory()->getMapFromAllParents(faces, 2);
    for (int f = 0; f < 11; ++f) EXPECT_EQ(faces[static_cast<std::size_t>(f)], f);
}

// The long block (2-D: the rectangle) with the inner vertices of its split edge kept for meshing.
std::shared_ptr<Geom> meshControl3() {
    const auto g = virtualtest::virtualOver(virtualtest::longEdgeBlock());
    virtualize(*g, both(list("ignovtx", {8, 9}), [](qnbase::Prop& p) { p.initInt("keepformesh", 1); }));
    return g;
}
std::shared_ptr<Geom> meshControl2() {
    const auto g = virtual2(virtualtest::rectangleWithSplitBottom());
    virtualize(*g, both(list("ignovtx", {4, 5}), [](qnbase::Prop& p) { p.initInt("keepformesh", 1); }));
    return g;
}

// A face on the edge that the kept vertices split, in the physics view.
int faceOnSplitEdge(const Geom& g) {
    const qngeom::VirtualTopo& topo = geomvirtual_cast(g).virtualTopoConstRef();
    const auto& edgFac = g.getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    for (int e = 0; e < g.getNumEdg(); ++e)
        if (topo.getNumRealEnt(1, e, false) == 3) return edgFac[static_cast<std::size_t>(e)].begin()->first;
    return -1;
}

TEST_F(VirtualDelete, FailuresLeaveTheGeometryAsItWas) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom>()> make;
        Request request;
        std::string key, file, param, value;
    };
    const auto boxes = [] { return std::shared_ptr<Geom>(virtualtest::virtualOver(virtualtest::twoBoxes())); };
    const auto rects = [] { return std::shared_ptr<Geom>(virtual2(virtualtest::twoRectangles())); };
    const std::string meshDetail = "Entity to delete is adjacent to a mesh control entity.";
    const std::vector<Case> cases = {
        {"a domain past the domains", boxes, list("subdomain", {3}), "Domain_index_out_of_range", "geom3virtual", "Domain", "3"},
        {"domain 0", boxes, list("subdomain", {0}), "Domain_index_out_of_range", "geom3virtual", "Domain", "0"},
        {"a face past the faces", boxes, list("face", {11}), "Face_index_not_valid", "geom3virtual", "Face", "12"},
        {"a negative face", boxes, list("face", {-1}), "Face_index_not_valid", "geom3virtual", "Face", "0"},
        {"an edge past the edges", boxes, list("edge", {20}), "Edge_index_not_valid", "geom3virtual", "Edge", "21"},
        {"a vertex past the vertices", boxes, list("point", {12}), "Vertex_index_out_of_range", "geom3virtual", "Vertex", "13"},
        {"every edge", boxes, text("edge", "all"), "Internal_geometry_error", "geom3virtual", "", ""},
        {"every vertex", boxes, text("point", "all"), "Internal_geometry_error", "geom3virtual", "", ""},
        {"a domain next to mesh-control entities", meshControl3, text("subdomain", "all"),
         "Unsupported_operation_on_virtual_geometry", "geomvirtual", "", ""},
        {"a face next to mesh-control entities", meshControl3, list("face", {faceOnSplitEdge(*meshControl3())}),
         "Unsupported_operation_on_virtual_geometry", "geomvirtual", "", ""},
        {"a later check after valid lists", boxes, both(list("subdomain", {1}), list("point", {-1})),
         "Vertex_index_out_of_range", "geom3virtual", "Vertex", "0"},
        {"2-D: a domain past the domains", rects, list("subdomain", {3}), "Domain_index_out_of_range", "geom2virtual", "Domain", "3"},
        {"2-D: an edge past the edges", rects, list("edge", {7}), "Edge_index_not_valid", "geom2virtual", "Edge", "8"},
        {"2-D: a negative edge", rects, list("edge", {-2}), "Edge_index_not_valid", "geom2virtual", "Edge", "-1"},
        {"2-D: a vertex past the vertices", rects, list("point", {6}), "Vertex_index_out_of_range", "geom2virtual", "Vertex", "7"},
        {"2-D: every vertex", rects, text("point", "all"), "Internal_geometry_error", "geom2virtual", "", ""},
        {"2-D: a domain next to mesh-control entities", meshControl2, text("subdomain", "all"),
         "Unsupported_operation_on_virtual_geometry", "geomvirtual", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom> g = c.make();
        const VirtualSnapshot before = VirtualSnapshot::of(*g);
        try {
            del(*g, c.request);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), c.key);
            EXPECT_EQ(e.getFile(0), c.file);
            if (!c.param.empty()) {
                EXPECT_EQ(paramOf(e, c.param), c.value);
            }
            if (c.key == "Unsupported_operation_on_virtual_geometry") {
                EXPECT_EQ(e.getDetail(0), meshDetail);
            }
        }
        virtualtest::expectUnchanged(*g, before);
        // The geometry still works.
        EXPECT_NO_THROW(del(*g, [](qnbase::Prop&) {}));
    }
}

} // namespace
