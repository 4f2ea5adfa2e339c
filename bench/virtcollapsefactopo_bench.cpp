// The face-collapse planning benchmarks, each row against the peer a user would run for the same
// work:
// - PlanSlivers1000: planCollapseTol over a plate of 1,000 sliver faces (one pass) against Open
//   CASCADE's ShapeAnalysis_CheckSmallFace (CheckSpotFace, then CheckStripFace) over the peer's
//   faces built from the same points;
// - ClosingEdges1e5: findFacesClosingEdges over 10^5 cap edges against Boost.Graph's
//   connected_components on the same vertex pairs followed by the same edge scan by hand;
// - MatchChains100: matchChainParameters on 100 chains of 100 vertices against std::sort of all
//   their positions (from the same edge polygons) and one merge pass.
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <ShapeAnalysis_CheckSmallFace.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt.hxx>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "bench_ratio.h"
#include "detailfixtures.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "virtcollapsefactopo.h"
#include "virtualtopo.h"

namespace {

// Lets int ids and counters index the standard containers without sign conversion warnings.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// --- PlanSlivers1000 ---

constexpr int kSlivers = 1000;
// Each sliver is 100 times as long as it is wide, and the 1,000 of them stack to a height of 10.
constexpr double kLength = 1.0, kWidth = 0.01;

// Keeps the plate together with its two adjacency views: full is taken with the full mesh geometry
// switched on and adj with it switched off. The geometry belongs to plate, so the three are kept
// side by side.
struct Plate {
    detailtest::SliverPlate plate;
    std::shared_ptr<qngeom::DomAdj> adj, full;
    std::vector<int> faces;
};

// Built once, because the library may call a benchmark function several times while it looks for
// an iteration count, and a rebuild each time would only cost setup time.
const Plate& plate() {
    static const Plate p = [] {
        Plate p;
        p.plate = detailtest::sliverPlate(kSlivers, kLength, kWidth);
        Geom3Virtual& g = *p.plate.sheet.geom;
        g.useFullMeshGeometry(true);
        p.full = g.getDomAdj();
        // The switch must come between the two getDomAdj calls, since it decides which view the
        // next call returns. It also leaves the geometry in the mode in which the benchmark uses
        // it.
        g.useFullMeshGeometry(false);
        p.adj = g.getDomAdj();
        for (int k = 0; k < kSlivers; ++k) p.faces.push_back(k);
        return p;
    }();
    return p;
}

void BM_PlanSlivers_ours(benchmark::State& state) {
    const Plate& p = plate();
    const Geom3Virtual& g = *p.plate.sheet.geom;
    for (auto _ : state) {
        // The lists and tol are made anew for each pass, so nothing that one call leaves in them
        // can affect the next.
        qngeom::CollapsePlanList plans;
        std::vector<int> postponed;
        double tol = -1;
        qngeom::VirtCollapseFacTopo::planCollapseTol(p.faces, false, g, g.virtualTopoConstRef(), *p.adj, *p.full, tol,
                                                     plans, postponed);
        benchmark::DoNotOptimize(plans.data());
    }
}

// The peer's faces: each sliver's four corners as one closed polygon.
const std::vector<TopoDS_Face>& peerSlivers() {
    static const std::vector<TopoDS_Face> faces = [] {
        std::vector<TopoDS_Face> out;
        for (int k = 0; k < kSlivers; ++k) {
            BRepBuilderAPI_MakePolygon poly;
            // Sliver k spans y from k * 0.01 to (k + 1) * 0.01, so sliver 3 lies between 0.03 and
            // 0.04. The corners run around the rectangle in order, as the polygon needs.
            poly.Add(gp_Pnt(0, k * kWidth, 0));
            poly.Add(gp_Pnt(kLength, k * kWidth, 0));
            poly.Add(gp_Pnt(kLength, (k + 1) * kWidth, 0));
            poly.Add(gp_Pnt(0, (k + 1) * kWidth, 0));
            poly.Close();
            // Standard_True restricts the builder to a planar surface, which the four corners at z
            // = 0 always allow.
            out.push_back(BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True).Face());
        }
        return out;
    }();
    return faces;
}

void BM_PlanSlivers_peer(benchmark::State& state) {
    const std::vector<TopoDS_Face>& faces = peerSlivers();
    // The collapse-to-vertex length planCollapseTol takes by default.
    const double tol = 0.001 * kLength;
    for (auto _ : state) {
        int strips = 0;
        for (const TopoDS_Face& f : faces) {
            ShapeAnalysis_CheckSmallFace check;
            // A nonzero result means that the whole face is a spot, so the strip test is not
            // needed. With tol at 0.001 and sides of 1 and 0.01, the slivers are too large for
            // that and go on to the strip test.
            if (check.CheckSpotFace(f, tol) != 0) continue;
            TopoDS_Edge e1, e2;
            // The strip tolerance is 0.02, twice the width of a sliver, so its two long sides lie
            // well within it.
            strips += check.CheckStripFace(f, e1, e2, 2 * kWidth) ? 1 : 0;
        }
        benchmark::DoNotOptimize(strips);
    }
}

// --- ClosingEdges1e5 ---

constexpr int kCapSlivers = 50000;  // 2 x 50,000 end edges

// Holds the input of both closing-edge benchmarks. The capFaces map leads from an edge id to the
// faces that have it as an end edge, and its ascending order matters to the peer's scan.
struct Closing {
    detailtest::SliverPlate plate;
    std::shared_ptr<qngeom::DomAdj> adj;
    std::map<int, std::vector<int>> capFaces;
};

const Closing& closing() {
    static const Closing c = [] {
        Closing c;
        c.plate = detailtest::sliverPlate(kCapSlivers, 1.0, 0.001);
        Geom3Virtual& g = *c.plate.sheet.geom;
        g.useFullMeshGeometry(false);
        c.adj = g.getDomAdj();
        for (int k = 0; k < kCapSlivers; ++k) {
            // Sliver k is recorded under both of its end edges, the left and the right one.
            c.capFaces[c.plate.left[at(k)]].push_back(k);
            c.capFaces[c.plate.right[at(k)]].push_back(k);
        }
        // The lists both sides read, built before the timing.
        c.adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
        c.adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
        return c;
    }();
    return c;
}

void BM_ClosingEdges_ours(benchmark::State& state) {
    const Closing& c = closing();
    for (auto _ : state) {
        // A new set for each iteration; otherwise later passes would find their faces already
        // inserted.
        std::set<int> faces;
        qngeom::findFacesClosingEdges(c.capFaces, *c.adj, false, faces);
        benchmark::DoNotOptimize(faces.size());
    }
}

void BM_ClosingEdges_peer(benchmark::State& state) {
    const Closing& c = closing();
    // Both this list and the entity counts are read before the loop, so the peer times only the
    // graph and the scan.
    const qngeom::AdjList& edgVtx = c.adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const int numVtx = c.adj->getNumEnt(0), numEdg = c.adj->getNumEnt(1);
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    for (auto _ : state) {
        // The graph is rebuilt in each iteration because building it from the cap edges is part of
        // the work being compared.
        Graph graph(at(numVtx));
        for (const auto& entry : c.capFaces) {
            const qngeom::AdjSet& items = edgVtx[at(entry.first)];
            // Each cap edge links its first and last listed vertex, so the vertices joined through
            // caps form one component. Every cap edge must have a nonempty vertex list for this.
            boost::add_edge(at(items[0].first), at(items[items.size() - 1].first), graph);
        }
        std::vector<int> comp(at(numVtx));
        boost::connected_components(graph, comp.data());
        std::vector<int> remembered;
        auto cap = c.capFaces.begin();
        // Edge ids rise and the map is sorted, so cap only moves forward and the scan takes one
        // linear pass with no lookup per edge.
        for (int e = 0; e < numEdg; ++e) {
            while (cap != c.capFaces.end() && cap->first < e) ++cap;
            // The cap edges themselves are passed over: their ends share a component by
            // construction.
            if (cap != c.capFaces.end() && cap->first == e) continue;
            const qngeom::AdjSet& items = edgVtx[at(e)];
            if (items.size() < 2) continue;
            const int a = items[0].first, b = items[1].first;
            // Keeps an edge with two different ends that the caps already connect. With caps 1-2
            // and 2-3, an edge 1-3 qualifies, while an edge 1-4 does not if no cap reaches 4.
            if (a != b && comp[at(a)] == comp[at(b)]) remembered.push_back(a);
        }
        benchmark::DoNotOptimize(remembered.data());
    }
}

// --- MatchChains100 ---

constexpr int kChains = 100, kInner = 98;

struct Chains {
    detailtest::ChainStack stack;
};

// 100 chains 0.0001 apart with 98 inner vertices each near the same 98 positions.
const Chains& chains() {
    static const Chains c = [] {
        std::mt19937 rng(100);
        std::uniform_real_distribution<double> jitter(-1e-5, 1e-5);
        std::vector<double> ys;
        std::vector<std::vector<double>> xs(kChains);
        for (int j = 0; j < kChains; ++j) {
            ys.push_back(0.0001 * j);
            // Vertex k sits near k / 99, so neighbours are about 0.0101 apart. The jitter of at
            // most 0.00001 can neither swap them nor blur one position into the next.
            for (int k = 1; k <= kInner; ++k) xs[at(j)].push_back(k / (kInner + 1.0) + jitter(rng));
        }
        Chains c;
        c.stack = detailtest::chainStack(ys, xs);
        return c;
    }();
    return c;
}

void BM_MatchChains_ours(benchmark::State& state) {
    const Chains& c = chains();
    for (auto _ : state) {
        // Fresh outputs for each iteration, so their allocation is timed, as is that of the peer's
        // vectors.
        std::vector<double> merged;
        std::vector<std::vector<double>> params;
        std::vector<std::vector<int>> indices;
        benchmark::DoNotOptimize(
            qngeom::matchChainParameters(*c.stack.sheet.real, c.stack.chains, merged, params, indices));
    }
}

void BM_MatchChains_peer(benchmark::State& state) {
    const Chains& c = chains();
    const Geom3& g = *c.stack.sheet.real;
    // The matching length of the chains: 0.32 of the shortest edge.
    const double tol = 0.32 / (kInner + 1.0);
    for (auto _ : state) {
        std::vector<double> all;
        for (const qngeom::EdgeChain& chain : c.stack.chains) {
            std::vector<double> pos{0.0};
            // Builds running arc lengths, so pos[k] is the distance from the start of the chain to
            // vertex k and the last entry is the total length.
            for (const auto& item : chain) pos.push_back(pos.back() + g.getEdgePolygon(item.first, false)->getTotArcLen());
            // Takes inner vertices only and divides by the total, so chains of different length
            // compare on a scale from 0 to 1. The two ends are left out because merged supplies 0
            // and 1 itself.
            for (std::size_t k = 1; k + 1 < pos.size(); ++k) all.push_back(pos[k] / pos.back());
        }
        // The pass below compares a position only with the last one kept, so it needs them in
        // ascending order.
        std::sort(all.begin(), all.end());
        std::vector<double> merged{0.0};
        for (double p : all)
            if (p - merged.back() > tol) merged.push_back(p);
        // The 9,800 inner positions shrink to 98, which with the ends 0 and 1 makes 100 merged
        // parameters.
        merged.push_back(1.0);
        benchmark::DoNotOptimize(merged.data());
    }
}

BENCHMARK(BM_PlanSlivers_ours)->Name("PlanSlivers1000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanSlivers_peer)->Name("PlanSlivers1000/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosingEdges_ours)->Name("ClosingEdges1e5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosingEdges_peer)->Name("ClosingEdges1e5/peer")->Unit(benchmark::kMillisecond);
// This pair is shown in microseconds and the others in milliseconds. Both rows of a pair share a
// unit, so they can be read side by side.
BENCHMARK(BM_MatchChains_ours)->Name("MatchChains100/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchChains_peer)->Name("MatchChains100/peer")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
