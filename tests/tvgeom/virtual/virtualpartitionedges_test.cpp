// Tests of partitioning virtual edges at relative arc lengths: the positions and lengths of the
// pieces, the refusal of positions that coincide, the numbering of the new entities, hidden
// vertices made visible, the pairing of values with edges, the kernel's own partitioning as a
// peer, the failures (all or nothing) and the topology steps used inside other operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "geompart.h"
#include "geomreal.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "virtualentity.h"
#include "virtualfixtures.h"
#include "virtualpartition.h"
#include "virtualsnapshot.h"
#include "virtualtopo.h"

namespace {

using namespace virtualtest;
using qnbase::VecDouble;
using qnbase::VecInt;
using qnvec::DVec3;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

class VirtualPartitionEdges : public testing::Test {
protected:
    void SetUp() override {
        parttest::init();
        qngeom::initializeGeom();
    }
};

DVec3 pointAt(const Geom& g, int e, double s) {
    DVec3 p;
    g.getEdgePolygon(e, false)->edgeChainEval(1, &s, 0, &p, nullptr, nullptr, nullptr);
    return p;
}

void partitionAt(Geom& g, const std::vector<int>& edges, const std::vector<double>& params, bool perEdge = false) {
    qnbase::Prop props;
    props.setVectorDouble("arclenparam", VecDouble(params.begin(), params.end()));
    if (perEdge) props.setInt("vtxcoordproj", 1);
    geomvirtual_cast(g).partitionEdgesVirtual(edges, props);
}

void virtualize(Geom& g, const std::function<void(qnbase::Prop&)>& fill) {
    qnbase::Prop in, out;
    fill(in);
    geomvirtual_cast(g).virtualizeVirtual(in, out);
}

// The first edge of the physics view with n real edges and length len (within 1e-9).
int edgeWith(const Geom& g, int n, double len) {
    const qngeom::VirtualTopo& topo = geomvirtual_cast(g).virtualTopoConstRef();
    for (int e = 0; e < g.getNumEdg(); ++e)
        if (topo.getNumRealEnt(1, e, false) == n && std::abs(edgeLength(g, e) - len) < 1e-9) return e;
    return -1;
}

// The long block whose edge along x of length 10 is one composite of its three real edges.
std::shared_ptr<Geom3Virtual> compositeLongEdge(const std::shared_ptr<Geom3Real>& real) {
    auto g = virtualOver(real);
    virtualize(*g, [](qnbase::Prop& p) { p.init("ignovtx", VecInt{8, 9}); });
    return g;
}

std::shared_ptr<Geom2Virtual> over2(const std::shared_ptr<Geom2Real>& real) {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    return g;
}

// The rectangle whose bottom edge is one composite of its three real edges.
std::shared_ptr<Geom2Virtual> compositeBottom() {
    auto g = over2(rectangleWithSplitBottom());
    virtualize(*g, [](qnbase::Prop& p) { p.init("ignovtx", VecInt{4, 5}); });
    return g;
}

// The long block with the two inner vertices of its long edge kept for meshing.
std::shared_ptr<Geom3Virtual> meshControlBlock() {
    auto g = virtualOver(longEdgeBlock());
    virtualize(*g, [](qnbase::Prop& p) {
        p.init("ignovtx", VecInt{8, 9});
        p.initInt("keepformesh", 1);
    });
    return g;
}

const qngeom::GeomAssoc& lastMap(const Geom& g) {
    const std::shared_ptr<AssocHistory> h = g.getAssocHistory();
    EXPECT_TRUE(h);
    EXPECT_EQ(h->getNParents(), 1);
    return *h->getParentMap(0);
}

// --- Positions and lengths ---

TEST_F(VirtualPartitionEdges, NewVerticesLieAtTheArcLengthsAndThePiecesSumToTheLength) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom>()> make;
        int realEdges;
        double length;
    };
    const std::vector<Case> cases = {
        {"3-D composite of three real edges", [] { return compositeLongEdge(longEdgeBlock()); }, 3, 10.0},
        {"3-D plain edge", [] { return virtualOver(longEdgeBlock()); }, 1, 10.0},
        {"2-D composite of three real edges", [] { return compositeBottom(); }, 3, 10.0},
        {"2-D plain edge", [] { return over2(rectangleWithSplitBottom()); }, 1, 10.0},
    };
    const std::vector<double> params{0.25, 0.5, 0.9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom> g = c.make();
        const int e = edgeWith(*g, c.realEdges, c.length);
        ASSERT_GE(e, 0);
        const DVec3 start = pointAt(*g, e, 0.0), end = pointAt(*g, e, c.length);
        const int vertices = g->getNumVtx(), edges = g->getNumEdg();
        const std::shared_ptr<const GeomReal> realBefore = geomvirtual_cast(*g).geomRealConstPtr();
        const std::uint64_t realChecksum = realBefore->geomReal().calculateCheckSum();
        std::string detail;
        ASSERT_EQ(keyOf([&] { partitionAt(*g, {e}, params); }, nullptr, &detail), "") << detail;

        EXPECT_EQ(g->getNumVtx(), vertices + 3);
        EXPECT_EQ(g->getNumEdg(), edges + 3);
        const std::vector<DVec3> points = vertexPoints(*g);
        for (double p : params) EXPECT_TRUE(hasPoint(points, start + (end - start) * p, 1e-9)) << p;
        // The pieces are the images of the edge, one per stretch between the positions.
        std::vector<double> lengths, expected{0.25, 0.25, 0.4, 0.1};
        for (const auto& [row, col, value] : mapEntries(lastMap(*g).getAssocMapRef(1))) {
            if (col != e) continue;
            EXPECT_EQ(value, 1);
            lengths.push_back(edgeLength(*g, row) / c.length);
        }
        std::sort(lengths.begin(), lengths.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(lengths.size(), expected.size());
        for (std::size_t k = 0; k < lengths.size(); ++k) EXPECT_NEAR(lengths[k], expected[k], 1e-9);
        // The real geometry was split in a copy.
        EXPECT_NE(geomvirtual_cast(*g).geomRealConstPtr(), realBefore);
        EXPECT_EQ(realBefore->geomReal().calculateCheckSum(), realChecksum);
        // A plane edge made of several real edges is evaluated along its polygon.
        if (g->getSdim() == 2) {
            for (int k = 0; k < g->getNumEdg(); ++k) {
                if (g->isVirtual(1, k)) {
                    EXPECT_TRUE(dynamic_cast<const Geom2Virtual&>(*g).useArcLengthParameters(k)) << k;
                }
            }
        }
        g->checkValidity();
    }
}

// --- Positions that coincide ---

// Runs f, which must fail, and answers its failure.
qnbase::Exception failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e;
    }
    ADD_FAILURE() << "no failure";
    return qnbase::Exception("test", 0, "none");
}

void expectFailure(const qnbase::Exception& e, const std::string& key, const std::string& file,
                   const std::vector<std::pair<std::string, std::string>>& params) {
    EXPECT_TRUE(e.is(key)) << e.toString();
    EXPECT_EQ(e.getFile(0), file) << e.toString();
    ASSERT_EQ(e.nParams(0), static_cast<int>(params.size())) << e.toString();
    for (std::size_t k = 0; k < params.size(); ++k) {
        EXPECT_EQ(e.getParamFirst(0, static_cast<int>(k)), params[k].first);
        EXPECT_EQ(e.getParamSecond(0, static_cast<int>(k)), params[k].second);
    }
}

// Positions 0.5 and 0.5 + gap x tol / L on a plain edge of length L, tol the virtual geometry's
// resolution tolerance times L; the real part's own tolerance is factor times the virtual's.
TEST_F(VirtualPartitionEdges, PositionsCoincideWithinHalfTheToleranceOrWhereTheRealSplitDropsThem) {
    struct Case {
        const char* name;
        std::vector<double> gaps;  // positions 0.5 + gap x resTol
        double factor;
        bool splits;
    };
    const std::vector<Case> cases = {
        {"0.4 apart", {0.0, 0.4}, 1.0, false},
        {"0.4 apart, real tolerance below", {0.0, 0.4}, 0.5, false},
        {"0.6 apart, equal tolerances: the real split would drop one", {0.0, 0.6}, 1.0, false},
        {"0.6 apart, real tolerance below", {0.0, 0.6}, 0.5, true},
        {"one position", {0.0}, 1.0, true},
        {"within the real tolerance of the start", {-0.5 / 1e-4 + 0.5}, 1.0, false},
        {"within the real tolerance of the end", {0.5 / 1e-4 - 0.5}, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto real = longEdgeBlock();
        auto g = virtualOver(real);
        ASSERT_EQ(g->getResTol(), 1e-4);
        ResTolAccess::set(*real, g->getResTol() * c.factor);
        const int e = edgeWith(*g, 1, 10.0);
        ASSERT_GE(e, 0);
        std::vector<double> params;
        for (double gap : c.gaps) params.push_back(0.5 + gap * g->getResTol());
        const int vertices = g->getNumVtx();
        const VirtualSnapshot before = VirtualSnapshot::of(*g);
        if (c.splits) {
            partitionAt(*g, {e}, params);
            EXPECT_EQ(g->getNumVtx(), vertices + static_cast<int>(params.size()));
            continue;
        }
        expectFailure(failureOf([&] { partitionAt(*g, {e}, params); }), "Partitioning_vertices_coincide", "geomvirtual",
                      {{"Edge", std::to_string(e + 1)}});
        expectUnchanged(*g, before);
    }
}

// --- Numbering ---

// The topology step numbers the new vertex and edge at the physics counts of the full mesh
// lists, ahead of the mesh-control entities, and the map of a partitioning done inside another
// operation follows that numbering.
TEST_F(VirtualPartitionEdges, NewEntitiesComeAheadOfTheMeshControlEntities) {
    auto g = meshControlBlock();
    const int physicsVertices = g->getNumVtx(), physicsEdges = g->getNumEdg();
    g->useFullMeshGeometry(true);
    qngeom::VirtualTopo& topo = *g->virtualTopo();
    const int p0 = topo.numPhysicsEnt[0], p1 = topo.numPhysicsEnt[1];
    const int nVtx = g->getNumVtx(), nEdg = g->getNumEdg(), nFac = g->getNumFac();
    ASSERT_EQ(p0, 8);
    ASSERT_EQ(nVtx, 10);
    ASSERT_LT(p1, nEdg);
    const qngeom::VirtualEntPtr control = topo.meshEnt[0][at(p0)];
    ASSERT_TRUE(control->isMeshKeep());
    const int e = edgeWith(*g, 1, 10.0);
    ASSERT_GE(e, 0);
    ASSERT_LT(e, p1);
    const int realEdge = topo.meshEnt[1][at(e)]->getRealEntIx();

    const std::shared_ptr<GeomReal> source = g->geomRealPtr();
    const int realVertices = source->geomReal().getNumVtx(), realEdges = source->geomReal().getNumEdg();
    GeomRealCopyWrapper wrapper(*source);
    qnvec::Vector<int> vtxMap, edgMap;
    g->partitionEdgeFromParam(e, {0.5}, false, wrapper, vtxMap, edgMap, std::nan(""));

    ASSERT_EQ(topo.numPhysicsEnt[0], p0 + 1);
    EXPECT_EQ(topo.meshEnt[0][at(p0)]->getRealEntIx(), realVertices);
    EXPECT_EQ(topo.meshEnt[0][at(p0) + 1], control);
    ASSERT_EQ(topo.numPhysicsEnt[1], p1 + 1);
    EXPECT_EQ(topo.meshEnt[1][at(e)]->getRealEntIx(), realEdge);
    EXPECT_EQ(topo.meshEnt[1][at(p1)]->getRealEntIx(), realEdges);
    EXPECT_EQ(topo.numRealEnt[0], realVertices + 1);
    EXPECT_EQ(topo.numRealEnt[1], realEdges + 1);
    // Empty origin lists start as zeros over the real entities; the split appends its own.
    qnvec::Vector<int> expectedVtx(at(realVertices), 0), expectedEdg(at(realEdges), 0);
    expectedVtx.push_back(-1);
    expectedEdg[at(realEdge)] = realEdge;
    expectedEdg.push_back(realEdge);
    EXPECT_EQ(vtxMap, expectedVtx);
    EXPECT_EQ(edgMap, expectedEdg);
    // The geometry holds the split copy; the source is as it was.
    EXPECT_EQ(g->geomRealPtr(), wrapper.getCopy());
    EXPECT_EQ(source->geomReal().getNumVtx(), realVertices);

    std::vector<int> labels;
    for (int j = 0; j <= nEdg; ++j) labels.push_back(j < p1 ? j : j == p1 ? e : j - 1);
    const auto assoc = g->setPartitionEdgAssoc(p0, nVtx, nEdg, labels);
    EXPECT_EQ(g->getNumVtx(), nVtx + 1);
    EXPECT_EQ(mapEntries(assoc->getAssocMapRef(0)),
              (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1},
                                                      {6, 6, 1}, {7, 7, 1}, {9, 8, 1}, {10, 9, 1}}));
    const Sparse& edgeMap = assoc->getAssocMapRef(1);
    EXPECT_EQ(edgeMap.getM(), nEdg + 1);
    EXPECT_EQ(edgeMap.getN(), nEdg);
    for (const auto& [row, col, value] : mapEntries(edgeMap)) EXPECT_EQ(col, labels[at(row)]);
    EXPECT_EQ(mapEntries(edgeMap).size(), labels.size());
    EXPECT_EQ(mapEntries(assoc->getAssocMapRef(2)).size(), at(nFac));
    EXPECT_EQ(mapEntries(assoc->getAssocMapRef(3)), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 1, 1}}));

    // The physics view shows the new vertex and edge; the mesh-control vertices stay hidden.
    g->useFullMeshGeometry(false);
    EXPECT_EQ(g->getNumVtx(), physicsVertices + 1);
    EXPECT_EQ(g->getNumEdg(), physicsEdges + 1);

    // Nothing new since the counts were taken.
    EXPECT_EQ(keyOf([&] { g->setPartitionEdgAssoc(p0 + 1, nVtx + 1, nEdg + 1, labels); }), "Tavrel_assertion_failure");
    std::string file;
    EXPECT_EQ(keyOf([&] { g->setPartitionEdgAssoc(p0, nVtx, nEdg, {0, nEdg}); }, &file), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "geom3virtual");
}

// Through the operation, the mesh-control vertices stay hidden and the history maps the
// physics entities.
TEST_F(VirtualPartitionEdges, MeshControlEntitiesSurviveThePartition) {
    auto g = meshControlBlock();
    const int vertices = g->getNumVtx(), edges = g->getNumEdg();
    const int e = edgeWith(*g, 1, 10.0);
    ASSERT_GE(e, 0);
    partitionAt(*g, {e}, {0.5});
    EXPECT_EQ(g->getNumVtx(), vertices + 1);
    EXPECT_EQ(g->getNumEdg(), edges + 1);
    std::vector<int> mesh;
    g->getNEntMesh(mesh);
    EXPECT_EQ(mesh[0], vertices + 3);
    for (int v = vertices + 1; v < mesh[0]; ++v) EXPECT_TRUE(g->virtualTopoConstRef().meshEnt[0][at(v)]->isMeshKeep());
    g->checkValidity();
}

// Inside other operations the first and last positions may be taken as the edge's own end
// vertices: those are not refused as coinciding with the ends.
TEST_F(VirtualPartitionEdges, PositionsTakenAsEndVerticesDoNotCoincide) {
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        auto real = longEdgeBlock();
        auto g = virtualOver(real);
        g->useFullMeshGeometry(true);
        const int e = edgeWith(*g, 1, 10.0);
        ASSERT_GE(e, 0);
        GeomRealCopyWrapper wrapper(*real);
        qnvec::Vector<int> vtxMap, edgMap;
        const std::vector<double> params{0.5e-4, 0.5, 1.0 - 0.5e-4};
        auto run = [&] { g->partitionEdgeFromParam(e, params, flag, wrapper, vtxMap, edgMap, std::nan("")); };
        if (!flag) {
            EXPECT_EQ(keyOf(run), "Partitioning_vertices_coincide");
            EXPECT_FALSE(wrapper.hasCopy());
            continue;
        }
        run();
        EXPECT_EQ(wrapper.getCopy()->geomReal().getNumVtx(), real->getNumVtx() + 1);
        // One new vertex and two new edges: the end positions took the edge's own vertices.
        EXPECT_EQ(g->virtualTopo()->numPhysicsEnt[0], real->getNumVtx() + 1);
        EXPECT_EQ(g->virtualTopo()->numPhysicsEnt[1], real->getNumEdg() + 1);
        EXPECT_EQ(vtxMap.size(), at(real->getNumVtx()) + 1);
    }
}

// --- Hidden vertices ---

TEST_F(VirtualPartitionEdges, AHiddenVertexAtAPositionBecomesVisibleAgain) {
    auto real = longEdgeBlock();
    const std::uint64_t checksum = real->calculateCheckSum();
    {
        auto g = compositeLongEdge(real);
        const int e = edgeWith(*g, 3, 10.0);
        ASSERT_GE(e, 0);
        ASSERT_EQ(g->getNumVtx(), 8);
        partitionAt(*g, {e}, {0.3});
        EXPECT_EQ(g->getNumVtx(), 9);
        EXPECT_EQ(g->getNumEdg(), 13);
        const std::vector<DVec3> points = vertexPoints(*g);
        EXPECT_TRUE(hasPoint(points, DVec3(3, 0, 0), 1e-12));
        EXPECT_FALSE(hasPoint(points, DVec3(6, 0, 0), 1e-6));
        // No real edge was split: the real geometry is still the shared one.
        EXPECT_EQ(g->getGeomReal(), real);
    }
    // Both hidden vertices back: the virtual geometry is the real one again.
    auto g = compositeLongEdge(real);
    partitionAt(*g, {edgeWith(*g, 3, 10.0)}, {0.3, 0.6});
    expectSameTopology(*g, *real);
    EXPECT_EQ(g->getGeomReal(), real);
    EXPECT_EQ(real->calculateCheckSum(), checksum);
}

// --- Pairing of values with edges ---

TEST_F(VirtualPartitionEdges, VtxcoordprojSortsTheValuesOfOneEdgeAndGivesOneToEachOfSeveral) {
    struct Case {
        const char* name;
        std::vector<int> edges;
        std::vector<double> values;
        bool perEdge;
        std::vector<std::pair<int, double>> points;  // (listed edge, position) of each new vertex
    };
    const std::vector<Case> cases = {
        {"one edge: all values, sorted", {0}, {0.75, 0.25}, true, {{0, 0.25}, {0, 0.75}}},
        {"two edges: one value each", {0, 1}, {0.25, 0.75}, true, {{0, 0.25}, {1, 0.75}}},
        {"two edges without it: every value on each", {0, 1}, {0.75, 0.25}, false,
         {{0, 0.25}, {0, 0.75}, {1, 0.25}, {1, 0.75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = virtualOver(unitBox());
        std::vector<std::pair<DVec3, DVec3>> ends;
        for (int e : c.edges) ends.emplace_back(pointAt(*g, e, 0.0), pointAt(*g, e, edgeLength(*g, e)));
        partitionAt(*g, c.edges, c.values, c.perEdge);
        EXPECT_EQ(g->getNumVtx(), 8 + static_cast<int>(c.points.size()));
        const std::vector<DVec3> points = vertexPoints(*g);
        for (const auto& [i, p] : c.points) {
            const auto& [a, b] = ends[at(i)];
            EXPECT_TRUE(hasPoint(points, a + (b - a) * p, 1e-9)) << i << " at " << p;
        }
    }
}

// --- The kernel's own partitioning ---

// The same splits through an identity virtual geometry and through the part itself give the
// same entities and the same history.
TEST_F(VirtualPartitionEdges, IdentityGeometryAnswersAsThePartPartitionedByTheKernel) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom>()> make;
        std::vector<int> edges;
        std::vector<double> params;
    };
    const std::vector<Case> cases = {
        {"block", [] { return std::shared_ptr<Geom>(unitBox()); }, {0, 3, 7, 11}, {0.25, 0.5}},
        {"cube grid of eight domains", [] { return std::shared_ptr<Geom>(cubegrid::makePart(2)); }, {0, 5, 17, 30},
         {0.1, 0.7, 0.9}},
        {"closed edge without vertex", [] { return std::shared_ptr<Geom>(ringDisc3()); }, {0}, {0.25, 0.75}},
        {"an edge listed twice", [] { return std::shared_ptr<Geom>(unitBox()); }, {2, 5, 2}, {0.5}},
        {"two rectangles", [] { return std::shared_ptr<Geom>(twoRectangles()); }, {0, 2, 4}, {0.5}},
        {"2-D closed edge without vertex", [] { return std::shared_ptr<Geom>(ringDisc2()); }, {0}, {0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom> real = c.make();
        const std::shared_ptr<Geom> peer = real->duplicate();
        const std::uint64_t checksum = real->calculateCheckSum();
        std::shared_ptr<GeomVirtual> v = GeomVirtual::createGeomVirtual(real->getSdim());
        v->initVirtual(geomreal_cast(real));
        Geom& g = v->geomVirtual();
        qnbase::Prop props, peerProps;
        props.setVectorDouble("arclenparam", VecDouble(c.params.begin(), c.params.end()));
        peerProps.setVectorDouble("arclenparam", VecDouble(c.params.begin(), c.params.end()));
        if (real->getSdim() == 3)
            dynamic_cast<Geom3&>(g).partitionEdges(c.edges, props);
        else
            dynamic_cast<Geom2&>(g).partitionEdges(c.edges, props);
        std::shared_ptr<Geom> peerGeom = peer;
        geompart_cast(peerGeom)->partitionEdgesPart(c.edges, peerProps);

        expectSameTopology(g, *peer);
        const qngeom::GeomAssoc& ours = lastMap(g);
        const qngeom::GeomAssoc& theirs = lastMap(*peer);
        for (int d = 0; d <= real->getSdim(); ++d) {
            SCOPED_TRACE(d);
            EXPECT_EQ(mapEntries(ours.getAssocMapRef(d)), mapEntries(theirs.getAssocMapRef(d)));
            EXPECT_EQ(ours.getAssocMapRef(d).getM(), theirs.getAssocMapRef(d).getM());
            EXPECT_EQ(ours.getAssocMapRef(d).getN(), theirs.getAssocMapRef(d).getN());
        }
        EXPECT_EQ(real->calculateCheckSum(), checksum);
    }
}

// --- Failures ---

TEST_F(VirtualPartitionEdges, FailuresLeaveTheGeometryAsItWas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using Params = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom>()> make;
        std::function<void(Geom&, qnbase::Prop&)> fill;  // the edges to the first argument's list
        std::vector<int> edges;
        std::string key, file;
        Params params;
    };
    auto box = [] { return std::shared_ptr<Geom>(virtualOver(unitBox())); };
    auto rect = [] { return std::shared_ptr<Geom>(over2(rectangle())); };
    auto values = [](std::vector<double> v) {
        return [v](Geom&, qnbase::Prop& p) { p.setVectorDouble("arclenparam", VecDouble(v.begin(), v.end())); };
    };
    auto perEdge = [](std::vector<double> v) {
        return [v](Geom&, qnbase::Prop& p) {
            p.setVectorDouble("arclenparam", VecDouble(v.begin(), v.end()));
            p.setInt("vtxcoordproj", 1);
        };
    };
    // The long block's composite long edge, split where the real part (tolerance raised) drops
    // the position.
    auto coarse = [] {
        auto real = longEdgeBlock();
        auto g = compositeLongEdge(real);
        ResTolAccess::set(*real, 1e-2);
        return std::shared_ptr<Geom>(g);
    };
    const std::vector<Case> cases = {
        {"no arclenparam", box, [](Geom&, qnbase::Prop&) {}, {0}, "Internal_geometry_error", "geomvirtual",
         {{"Property", "arclenparam"}}},
        {"edge -1", box, values({0.5}), {0, -1}, "Edge_index_not_valid", "geomvirtual", {{"Edge", "0"}}},
        {"edge past the last", box, values({0.5}), {0, 12}, "Edge_index_not_valid", "geomvirtual", {{"Edge", "13"}}},
        {"2-D edge past the last", rect, values({0.5}), {4}, "Edge_index_not_valid", "geomvirtual", {{"Edge", "5"}}},
        {"value 0", box, values({0.0}), {0}, "Internal_geometry_error", "geomvirtual", {{"Property", "arclenparam"}}},
        {"value 1", box, values({0.5, 1.0}), {0}, "Internal_geometry_error", "geomvirtual",
         {{"Property", "arclenparam"}}},
        {"value below 0", box, values({-0.5}), {0}, "Internal_geometry_error", "geomvirtual",
         {{"Property", "arclenparam"}}},
        {"value NaN", box, values({nan}), {0}, "Internal_geometry_error", "geomvirtual", {{"Property", "arclenparam"}}},
        {"value infinite", rect, values({inf}), {0}, "Internal_geometry_error", "geomvirtual",
         {{"Property", "arclenparam"}}},
        {"one value per edge: too few", box, perEdge({0.5}), {0, 1}, "Internal_geometry_error", "geomvirtual",
         {{"Property", "arclenparam"}}},
        {"equal values", box, values({0.5, 0.5}), {0}, "Partitioning_vertices_coincide", "geomvirtual", {{"Edge", "1"}}},
        {"the second edge after the first was split", box, perEdge({0.5, 1e-6}), {0, 1},
         "Partitioning_vertices_coincide", "geomvirtual", {{"Edge", "2"}}},
        {"2-D close values", rect, values({0.5, 0.5 + 1e-7}), {0, 1, 2}, "Partitioning_vertices_coincide",
         "geomvirtual", {{"Edge", "1"}}},
        {"a composite whose real split drops a position", coarse, values({0.301}), {}, "Tavrel_assertion_failure",
         "virtualentity", {}},
        // The physics edge that joins the pieces kept for meshing.
        {"a mesh-control edge", [] { return std::shared_ptr<Geom>(meshControlBlock()); }, values({0.5}), {},
         "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities",
         "geomvirtual", {{"Edge", "@"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom> g = c.make();
        // No edges listed: the long edge of three real edges, "@" its number.
        std::vector<int> edges = c.edges;
        Params params = c.params;
        if (edges.empty()) edges = {edgeWith(*g, 3, 10.0)};
        for (auto& [name, value] : params)
            if (value == "@") value = std::to_string(edges[0] + 1);
        qnbase::Prop props;
        c.fill(*g, props);
        const VirtualSnapshot before = VirtualSnapshot::of(*g);
        const qnbase::Exception e = failureOf([&] { geomvirtual_cast(*g).partitionEdgesVirtual(edges, props); });
        if (c.key == "Tavrel_assertion_failure") {
            EXPECT_TRUE(e.is(c.key)) << e.toString();
            EXPECT_EQ(e.getFile(0), c.file);
        } else {
            expectFailure(e, c.key, c.file, params);
        }
        expectUnchanged(*g, before);
    }
}

// A copy-constructed sibling keeps what it shared: topology, history and real geometry.
TEST_F(VirtualPartitionEdges, ASiblingKeepsWhatItShared) {
    auto g = virtualOver(unitBox());
    g->setIdentityAssocHistory(false);
    const Geom3Virtual sibling(*g);
    const VirtualSnapshot before = VirtualSnapshot::of(sibling);
    partitionAt(*g, {0, 1}, {0.5});
    EXPECT_EQ(g->getNumVtx(), 10);
    expectUnchanged(sibling, before);
}

// --- Steps used inside other operations ---

TEST_F(VirtualPartitionEdges, PartitionFromRealMapAddsItsVerticesAsIgnoredOnes) {
    std::vector<int> chain;
    auto real = longEdgeBlock(&chain);
    auto g = compositeLongEdge(real);
    g->useFullMeshGeometry(true);
    qngeom::VirtualTopo& topo = *g->virtualTopo();
    const int e = edgeWith(*g, 3, 10.0);
    ASSERT_GE(e, 0);
    const std::size_t meshVertices = topo.meshEnt[0].size();
    const int vertices = topo.getNEntMesh(0);
    GeomRealCopyWrapper wrapper(*real);
    qnvec::Vector<int> vtxMap, edgMap;
    topo.partitionFromRealMap(e, {{chain[0], {0.5}}, {chain[2], {0.25, 0.75}}}, true, wrapper, vtxMap, edgMap);

    ASSERT_TRUE(wrapper.hasCopy());
    EXPECT_EQ(wrapper.getCopy().get(), &wrapper.geomReal());
    EXPECT_EQ(real->getNumVtx(), 10);
    EXPECT_EQ(topo.getNEntMesh(0), vertices);
    ASSERT_EQ(topo.meshEnt[0].size(), meshVertices + 3);
    for (std::size_t k = meshVertices; k < topo.meshEnt[0].size(); ++k) {
        EXPECT_TRUE(topo.meshEnt[0][k]->isIgnored());
        qngeom::RealEntList held;
        topo.meshEnt[0][k]->getAllRealEnt(false, held);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_GE(held[0].first, 10);
    }
    qngeom::RealEntList reals;
    topo.meshEnt[1][at(e)]->getAllRealEnt(false, reals);
    EXPECT_EQ(reals.size(), 6u);
    EXPECT_EQ(topo.numRealEnt[0], 13);
    EXPECT_EQ(topo.numRealEnt[1], 17);
    // Empty origin lists start as -1 over the real entities.
    EXPECT_EQ(vtxMap, qnvec::Vector<int>(13, -1));
    ASSERT_EQ(edgMap.size(), 17u);
    for (int k = 0; k < 14; ++k) EXPECT_EQ(edgMap[at(k)], k == chain[0] || k == chain[2] ? k : -1) << k;
    EXPECT_EQ(std::count(edgMap.begin() + 14, edgMap.end(), chain[0]), 1);
    EXPECT_EQ(std::count(edgMap.begin() + 14, edgMap.end(), chain[2]), 2);
    // The vertex count the geometry shows does not change.
    g->setGeomReal(wrapper.getCopy());
    g->useFullMeshGeometry(false);
    EXPECT_EQ(g->getNumVtx(), 8);
    EXPECT_EQ(g->getNumEdg(), 12);
}


} // namespace
