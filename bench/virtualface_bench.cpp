// Virtual faces and composite edges: projection of mesh nodes onto composite faces against
// projecting each node onto the real face that holds it, face angles along virtual edges
// against the real geometry's own call, and ignoring vertices into composite edges against
// Open CASCADE's merging of the same edges.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "geom3virtual.h"
#include "gridbox.h"

namespace {

// --- Graph projection ---

} // namespace

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "smallset.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace {

// A structured mesh of kMesh x kMesh nodes near a composite face, with each node's neighbours
// right, left, up and down, the real face that holds each node and a start on that face one mesh
// step away (the real projection of the left neighbour, the right one in the first column).
constexpr int kMesh = 100;

struct GraphCase {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> virt;
    int face = -1;
    std::vector<qnvec::DVec3> points;
    std::vector<qnvec::SmallSet<int, 8>> graph;
    std::vector<int> holder;
    std::vector<qngeom::Param2d> starts;
};

// real with the listed faces joined into one virtual face in the place of the first. The edges
// between them stay: the projections read only the face's real faces.
std::shared_ptr<Geom3Virtual> compositeOver(const std::shared_ptr<Geom3Real>& real, const std::vector<int>& faces) {
    qngeom::VirtualTopo topo;
    topo.init(*real);
    std::vector<qngeom::VirtualTopo::Group> groups;
    for (int f = 0; f < real->getNumFac(); ++f) {
        if (f == faces.front()) {
            qngeom::VirtualTopo::Group members;
            for (int m : faces) members.push_back({m, 1});
            groups.push_back(members);
        } else if (std::find(faces.begin(), faces.end(), f) == faces.end()) {
            groups.push_back({{f, 1}});
        }
    }
    topo.numPhysicsEnt[2] = static_cast<int>(groups.size());
    topo.compositeEntGroups(2, groups, false);
    topo.useFullMeshEnt();
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(topo));
    return g;
}

void fillGraph(GraphCase& c, const std::vector<int>& members, const std::function<qnvec::DVec3(int, int)>& node) {
    c.virt = compositeOver(c.real, members);
    for (int f = 0; f < c.virt->getNumFac(); ++f)
        if (c.virt->isVirtual(2, f)) c.face = f;
    const int n = kMesh * kMesh;
    c.points.resize(n);
    c.graph.resize(n);
    for (int j = 0; j < kMesh; ++j)
        for (int i = 0; i < kMesh; ++i) {
            const int k = j * kMesh + i;
            c.points[k] = node(i, j);
            if (i + 1 < kMesh) c.graph[k].insert(k + 1);
            if (i > 0) c.graph[k].insert(k - 1);
            if (j + 1 < kMesh) c.graph[k].insert(k + kMesh);
            if (j > 0) c.graph[k].insert(k - kMesh);
        }
    // The holder: the member the composite's own projection lands on; the start from the
    // neighbour's point projected onto that member.
    std::vector<qngeom::Param2d> pars;
    std::vector<qnvec::DVec3> coords;
    c.virt->graphProjectFac(c.face, c.points, c.graph, pars, coords);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < n; ++k) {
        c.holder.push_back(pars[k].face);
        const int from = k % kMesh == 0 ? k + 1 : k - 1;
        qngeom::Param2d s;
        c.real->pointProjectFac(pars[k].face, qngeom::Param2d(nan, nan, -1), c.points[from], s);
        c.starts.push_back(s);
    }
}

const qnvec::DVec3 kAxis(0, 0, 1);
constexpr double kRadius = 1.0, kHeight = 3.0;

const GraphCase& cylinderCase() {
    static const GraphCase c = [] {
        initializeTavrelGeom();
        GraphCase c;
        c.real = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeCylinder(qnvec::DVec3(0, 0, 0), kAxis, kRadius, kHeight));
        fillGraph(c, {0, 1}, [&](int i, int j) {
            const double a = 0.013 + 2 * M_PI * i / kMesh, r = kRadius * (1 + 0.01 * std::sin(7.0 * i + 3.0 * j));
            qnvec::DVec3 e1, e2, p;
            c.real->faceEval0(0, 0.0, 0.0, e1);
            c.real->faceEval0(0, M_PI / 2, 0.0, e2);
            p = (e1 * std::cos(a) + e2 * std::sin(a)) * (r / kRadius);
            p.z = kHeight * (0.01 + 0.98 * j / (kMesh - 1));
            return p;
        });
        return c;
    }();
    return c;
}

const GraphCase& gridCase() {
    static const GraphCase c = [] {
        initializeTavrelGeom();
        GraphCase c;
        c.real = virtualtest::gridBox(8);
        fillGraph(c, virtualtest::gridBoxSide(8, 2, false), [](int i, int j) {
            return qnvec::DVec3(0.04 + 7.92 * i / (kMesh - 1), 0.04 + 7.92 * j / (kMesh - 1),
                                0.01 * std::sin(5.0 * i + 2.0 * j));
        });
        return c;
    }();
    return c;
}

void graphOurs(benchmark::State& state, const GraphCase& c) {
    std::vector<qngeom::Param2d> pars;
    std::vector<qnvec::DVec3> coords;
    for (auto _ : state) {
        pars.clear();
        c.virt->graphProjectFac(c.face, c.points, c.graph, pars, coords);
        benchmark::DoNotOptimize(coords.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.points.size()));
}

void graphPeer(benchmark::State& state, const GraphCase& c) {
    qngeom::Param2d out;
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t k = 0; k < c.points.size(); ++k)
            sum += c.real->pointProjectFac(c.holder[k], c.starts[k], c.points[k], out);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.points.size()));
}

void BM_GraphProjectCylinderOurs(benchmark::State& state) { graphOurs(state, cylinderCase()); }
void BM_GraphProjectCylinderPeer(benchmark::State& state) { graphPeer(state, cylinderCase()); }
void BM_GraphProjectGrid64Ours(benchmark::State& state) { graphOurs(state, gridCase()); }
void BM_GraphProjectGrid64Peer(benchmark::State& state) { graphPeer(state, gridCase()); }
void BM_GraphProjectOcctOurs(benchmark::State& state) { graphOurs(state, cylinderCase()); }

// Open CASCADE's projector on the side's cylinder, one node at a time.
void BM_GraphProjectOcctPeer(benchmark::State& state) {
    const GraphCase& c = cylinderCase();
    qnvec::DVec3 e1;
    c.real->faceEval0(0, 0.0, 0.0, e1);
    Handle(Geom_CylindricalSurface) surf =
        new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(kAxis.x, kAxis.y, kAxis.z), gp_Dir(e1.x, e1.y, e1.z)), kRadius);
    GeomAPI_ProjectPointOnSurf projector;
    projector.Init(surf, 0.0, 2 * M_PI, 0.0, kHeight);
    for (auto _ : state) {
        double sum = 0;
        for (const qnvec::DVec3& p : c.points) {
            projector.Perform(gp_Pnt(p.x, p.y, p.z));
            sum += projector.LowerDistance();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.points.size()));
}

BENCHMARK(BM_GraphProjectCylinderOurs)->Name("GraphProjectCylinder/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectCylinderPeer)->Name("GraphProjectCylinder/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectGrid64Ours)->Name("GraphProjectGrid64/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectGrid64Peer)->Name("GraphProjectGrid64/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectOcctOurs)->Name("GraphProjectOcct/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectOcctPeer)->Name("GraphProjectOcct/peer")->Unit(benchmark::kMillisecond);

// --- Face angles ---



// --- Composite edges ---



} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
