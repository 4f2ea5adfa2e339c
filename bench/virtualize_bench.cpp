// The virtualize benchmarks, each row against the peer a user would run for the same work:
// - VirtualizeGridBox*: virtualize compositing every side of the grid box (k x k unit squares a
//   side) into one face, against Open CASCADE's ShapeUpgrade_UnifySameDomain merging the faces
//   and edges of the same solid;
// - Record*: the record of the composited gridBox(50), written and read in binary and text
//   streams, against the record of its real part alone;
// - FacTopo: setupVirtFacTopo of the composited gridBox(50) against the real geometry's own
//   setupVirtFacTopo of the same real faces, each call on a fresh object with the edge polygons
//   built beforehand.
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Builder.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "facparrep.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "initializegeom.h"
#include "prop.h"
#include "serializable.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"

namespace {

namespace compose {

// The edges of the grid box between two coplanar faces: those with fewer than two of their
// constant coordinates on the block's sides.
qnbase::VecInt coplanarEdges(const qntavrel::Part3Table& t, int k) {
    qnbase::VecInt out;
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const qnvec::DVec3& a = t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
        const qnvec::DVec3& b = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point;
        const double ca[3] = {a.x, a.y, a.z}, cb[3] = {b.x, b.y, b.z};
        int onSides = 0;
        for (int c = 0; c < 3; ++c)
            if (ca[c] == cb[c] && (ca[c] == 0.0 || ca[c] == k)) ++onSides;
        if (onSides < 2) out.push_back(static_cast<int>(e));
    }
    return out;
}

// Ours: a fresh virtual geometry (made outside the timing) over the grid box composited by one
// virtualize request. The real part is made once, with its edges' polygons and its adjacency, as
// the shape of the peer is: both are the real part's own cached data, which every virtual
// geometry over it shares and no virtual operation changes. With polygons (true) a fresh real part is made
// for every run instead, so that each run builds them.
void virtualizeOurs(benchmark::State& state, int k, bool withPolygons) {
    initializeTavrelGeom();
    qngeom::initializeGeom();
    const qntavrel::Part3Table table = virtualtest::gridBoxTable(k);
    const qnbase::VecInt ignored = coplanarEdges(table, k);
    auto shared = std::make_shared<qntavrel::Tavrel3Part>(table);
    shared->computeEdgePolygons();
    // Its adjacency is cached data of the same kind, which the peer's shape holds built too.
    (void)shared->getDomAdj();
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto real = withPolygons ? std::make_shared<qntavrel::Tavrel3Part>(table) : shared;
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        qnbase::Prop in, out;
        in.init("ignoedg", ignored);
        in.initString("ignoadj", "on");
        state.ResumeTiming();
        g->virtualize(in, out);
        faces = g->getNumFac();
        state.PauseTiming();
        g.reset();
        real.reset();
        state.ResumeTiming();
    }
    if (faces != 6) state.SkipWithError("the grid box did not become the block");
}

// The grid box as an Open CASCADE solid with shared vertices and edges: one planar face per
// table face on its four corners. Made directly with the builders: the checked conversion of
// the table analyses every vertex against every face, which is quadratic at this size.
TopoDS_Solid gridBoxSolid(int k) {
    const qntavrel::Part3Table t = virtualtest::gridBoxTable(k);
    std::vector<TopoDS_Vertex> vertices;
    for (const auto& v : t.vertices) vertices.push_back(BRepBuilderAPI_MakeVertex(gp_Pnt(v.point.x, v.point.y, v.point.z)));
    std::vector<TopoDS_Edge> edges;
    for (const auto& e : t.edges)
        edges.push_back(BRepBuilderAPI_MakeEdge(vertices[static_cast<std::size_t>(e.start)],
                                                vertices[static_cast<std::size_t>(e.end)]));
    BRep_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    for (const auto& f : t.faces) {
        BRepBuilderAPI_MakeWire wire;
        // The loop's edges in order, each connected to the one before.
        for (const auto& [e, sense] : f.edges) wire.Add(edges[static_cast<std::size_t>(e)]);
        builder.Add(shell, BRepBuilderAPI_MakeFace(wire.Wire(), true).Face());
    }
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    builder.Add(solid, shell);
    return solid;
}

// The peer: Open CASCADE's unification of faces and edges of one surface or curve on the same
// solid, built once outside the timing.
void virtualizePeer(benchmark::State& state, int k) {
    const TopoDS_Solid solid = gridBoxSolid(k);
    for (auto _ : state) {
        ShapeUpgrade_UnifySameDomain unify(solid, true, true, false);
        unify.Build();
        benchmark::DoNotOptimize(unify.Shape());
    }
    ShapeUpgrade_UnifySameDomain check(solid, true, true, false);
    check.Build();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(check.Shape(), TopAbs_FACE, faces);
    if (faces.Extent() != 6) state.SkipWithError("Open CASCADE did not leave six faces");
}

void BM_VirtualizeGridBox25_ours(benchmark::State& state) { virtualizeOurs(state, 25, false); }
void BM_VirtualizeGridBox25_peer(benchmark::State& state) { virtualizePeer(state, 25); }
void BM_VirtualizeGridBox50_ours(benchmark::State& state) { virtualizeOurs(state, 50, false); }
void BM_VirtualizeGridBox50_peer(benchmark::State& state) { virtualizePeer(state, 50); }
void BM_VirtualizeGridBox100_ours(benchmark::State& state) { virtualizeOurs(state, 100, false); }
// The same with the real part's polygons built in every run.
void BM_VirtualizeGridBoxPolygons50_ours(benchmark::State& state) { virtualizeOurs(state, 50, true); }
void BM_VirtualizeGridBoxPolygons50_peer(benchmark::State& state) { virtualizePeer(state, 50); }
void BM_VirtualizeGridBox100_peer(benchmark::State& state) { virtualizePeer(state, 100); }

BENCHMARK(BM_VirtualizeGridBox25_ours)->Name("VirtualizeGridBox25/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox25_peer)->Name("VirtualizeGridBox25/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox50_ours)->Name("VirtualizeGridBox50/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox50_peer)->Name("VirtualizeGridBox50/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox100_ours)->Name("VirtualizeGridBox100/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox100_peer)->Name("VirtualizeGridBox100/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBoxPolygons50_ours)->Name("VirtualizeGridBoxPolygons50/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBoxPolygons50_peer)->Name("VirtualizeGridBoxPolygons50/peer")->Unit(benchmark::kMillisecond);

}  // namespace compose

// The native-file record of a composited virtual geometry.
namespace record {

using virtualtest::gridBox;
using virtualtest::gridBoxSide;

constexpr int kGrid = 50;

// The flagged entities of meshEnt[d] moved into the ignored tail, the others in order.
void ignore(qngeom::VirtualTopo& topo, int d, const std::vector<char>& flags) {
    const int n = topo.getNEntMesh(d);
    qnvec::Vector<int> map(static_cast<std::size_t>(n));
    int next = 0;
    for (int i = 0; i < n; ++i) map[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(i)] ? -1 : next++;
    topo.applyEntMap(d, map, false, false);
    topo.useFullMeshEnt();
}

// gridBox(k) with each side's k x k faces joined into one face; the edges between two faces
// of one side and the vertices whose edges all are such edges are ignored.
std::shared_ptr<Geom3Virtual> compositedGrid(const std::shared_ptr<Geom3Real>& real, int k) {
    qngeom::VirtualTopo topo;
    topo.init(*real);
    std::vector<int> sideOf(static_cast<std::size_t>(real->getNumFac()), -1);
    std::vector<qngeom::VirtualTopo::Group> groups(6);
    for (int a = 0; a < 3; ++a)
        for (bool high : {false, true})
            for (int f : gridBoxSide(k, a, high)) {
                sideOf[static_cast<std::size_t>(f)] = 2 * a + (high ? 1 : 0);
                groups[static_cast<std::size_t>(2 * a + (high ? 1 : 0))].push_back({f, 1});
            }
    const auto adj = real->getDomAdj();
    const auto& edgFac = adj->getAdjForDimPair(1, 2, qngeom::DropVoids);
    const auto& vtxEdg = adj->getAdjForDimPair(0, 1, qngeom::DropVoids);
    std::vector<char> innerEdg(edgFac.size(), 0), innerVtx(vtxEdg.size(), 0);
    for (std::size_t e = 0; e < edgFac.size(); ++e) {
        int side = -2;
        bool one = edgFac[e].size() >= 2;
        for (const auto& [f, code] : edgFac[e]) {
            const int s = sideOf[static_cast<std::size_t>(f)];
            if (side == -2) side = s;
            one = one && s == side;
        }
        innerEdg[e] = one ? 1 : 0;
    }
    for (std::size_t v = 0; v < vtxEdg.size(); ++v) {
        bool all = vtxEdg[v].size() > 0;
        for (const auto& [e, code] : vtxEdg[v]) all = all && innerEdg[static_cast<std::size_t>(e)];
        innerVtx[v] = all ? 1 : 0;
    }
    topo.numPhysicsEnt[2] = 6;
    topo.compositeEntGroups(2, groups, false);
    topo.useFullMeshEnt();
    ignore(topo, 1, innerEdg);
    ignore(topo, 0, innerVtx);
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(topo));
    return g;
}

struct Case {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> virt;
};

const Case& gridCase() {
    static const Case c = [] {
        initializeTavrelGeom();
        Case out;
        out.real = gridBox(kGrid);
        out.virt = compositedGrid(out.real, kGrid);
        return out;
    }();
    return c;
}

// Writes obj with its class identifier and reads it back as a new object.
void binaryRoundTrip(const qnbase::Serializable& obj, benchmark::State& state) {
    for (auto _ : state) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        obj.serialize(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        auto back = qnbase::Serializable::deserializePolymorphic(is);
        benchmark::DoNotOptimize(back);
    }
}

void textRoundTrip(const qnbase::Serializable& obj, benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream text;
        text.precision(17);
        OSerialTextStream os(text);
        qnbase::Prop prop;
        obj.serialize(os, prop);
        std::istringstream in(text.str());
        ISerialTextStream is(in);
        auto back = qnbase::Serializable::deserializePolymorphic(is);
        benchmark::DoNotOptimize(back);
    }
}

void BM_RecordBinary_ours(benchmark::State& state) { binaryRoundTrip(*gridCase().virt, state); }
void BM_RecordBinary_peer(benchmark::State& state) { binaryRoundTrip(*gridCase().real, state); }
void BM_RecordText_ours(benchmark::State& state) { textRoundTrip(*gridCase().virt, state); }
void BM_RecordText_peer(benchmark::State& state) { textRoundTrip(*gridCase().real, state); }

BENCHMARK(BM_RecordBinary_ours)->Name("RecordBinary/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordBinary_peer)->Name("RecordBinary/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordText_ours)->Name("RecordText/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordText_peer)->Name("RecordText/peer")->Unit(benchmark::kMillisecond);

}  // namespace record

// Face topology records.
namespace factopo {

constexpr int kGrid = 50;

qnvec::Vector<std::shared_ptr<EdgePolygon>> polygonsOf(const Geom& g) {
    qnvec::Vector<std::shared_ptr<EdgePolygon>> out(static_cast<std::size_t>(g.getNumEdg()));
    for (int e = 0; e < g.getNumEdg(); ++e) out[static_cast<std::size_t>(e)] = g.getEdgePolygon(e, false);
    return out;
}

struct Setup {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> virt;
    qnvec::Vector<std::shared_ptr<EdgePolygon>> realPolygons, virtPolygons;
};

const Setup& setup() {
    static const Setup s = [] {
        Setup out;
        out.real = virtualtest::gridBox(kGrid);
        out.virt = virtualtest::virtualOver(out.real, [&](virtualtest::TopoEditor& editor) {
            for (int axis = 0; axis < 3; ++axis)
                for (const bool high : {false, true})
                    virtualtest::compositeFaces(editor, *out.real, virtualtest::gridBoxSide(kGrid, axis, high));
        });
        out.realPolygons = polygonsOf(*out.real);
        out.virtPolygons = polygonsOf(*out.virt);
        return out;
    }();
    return s;
}

void BM_FacTopo_ours(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::static_pointer_cast<Geom3Virtual>(s.virt->duplicateVirt());
        state.ResumeTiming();
        fresh->setupVirtFacTopo(s.virtPolygons);
        benchmark::DoNotOptimize(fresh->getVirtFacTopo().data());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

void BM_FacTopo_peer(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::static_pointer_cast<Geom3>(s.real->duplicate());
        state.ResumeTiming();
        fresh->setupVirtFacTopo(s.realPolygons);
        benchmark::DoNotOptimize(fresh->getVirtFacTopo().data());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FacTopo_ours)->Name("FacTopo/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacTopo_peer)->Name("FacTopo/peer")->Unit(benchmark::kMillisecond);

}  // namespace factopo

}  // namespace

int main(int argc, char** argv) {
    try {
        initializeTavrelGeom();
        return tvbench::runWithRatios(argc, argv);
    } catch (const qnbase::Exception& e) {
        std::fprintf(stderr, "%s: %s (%s)\n", e.getMessage(0).c_str(), e.getDetail(0).c_str(), e.getFile(0).c_str());
        for (std::size_t i = 1; i < e.getMessages().size(); ++i) std::fprintf(stderr, "  %s: %s (%s)\n", e.getMessage(i).c_str(), e.getDetail(i).c_str(), e.getFile(i).c_str());
        return 1;
    }
}
