// Operations that remove or cut entities of virtual geometries, each against the floor or the
// real operation it is measured by:
// - CollapseEdges1e4: collapsing edges of the grid box through virtualize, against the passes
//   the driver cannot avoid;
// - PartitionEdges1000: edge partitioning through an identity virtual geometry over the 10^3
//   cube grid, against the part's own partitioning with the same list (which also splits and
//   canonizes);
// - DeleteHalf16: del of the lower half of the domains of the 16^3 cube grid through an
//   identity virtual geometry, against the kernel's own del of the real part with the same
//   "subdomain" list;
// - CollapseChamfers16: "collfac" of the 16 chamfer faces of a plate with 16 chamfered and
//   filleted bosses in one virtualize, against Open CASCADE's defeaturing of the same faces
//   (parallel mode off);
// - NarrowDetect256: narrow-region detection on the 256 faces of a comb of 50 thin teeth, on a
//   team of four threads against the same call on one;
// - CollfacRegions, CollfacRegionsSlotted: "collfacregions" with "forcecollapse" 1 of every
//   face of combs of 8 and 64 teeth (regions that are whole faces) and of plates of 8 and 64
//   slots beside thin walls (regions cut out of two faces), timed per region found (no peer).
#include <benchmark/benchmark.h>

#include <BRepAlgoAPI_Defeaturing.hxx>
#include <TopoDS.hxx>

#include <chrono>
#include <cstddef>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "detail/occtmodels.h"
#include "narrowregionsfixtures.h"
#include "parallel.h"
#include "renderdrawgeom.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "geompart.h"
#include "geomvirtual.h"
#include "gridbox.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace {

// An identity geometry over a new real part of table with the part's edge polygons and adjacency
// built: the real part's own cached data, shared by every virtual geometry over it and changed by
// no virtual operation. With virtualPolygons the virtual geometry's edge polygons are built too.
std::shared_ptr<Geom3Virtual> freshIdentity(const qntavrel::Part3Table& table, bool virtualPolygons) {
    auto real = std::make_shared<qntavrel::Tavrel3Part>(table);
    real->computeEdgePolygons();
    (void)real->getDomAdj();
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    if (virtualPolygons) g->computeEdgePolygons();
    return g;
}

namespace collapse {

// --- CollapseEdges1e4 ---

constexpr int kCollapseEdgesSide = 100;
constexpr std::size_t kCollapseEdgesCount = 10000;

// n edges of the grid box of side k, no two sharing a vertex or a face: on every side in turn,
// the edges along its first axis u from u0 to u0 + 1 with u0 odd and at most k - 3, at odd w,
// so that every vertex lies inside its side and the faces of two edges differ.
qnbase::VecInt collapseEdgesPicked(const qntavrel::Part3Table& t, int k, std::size_t n) {
    qnbase::VecInt out;
    auto coord = [](const qnvec::DVec3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; };
    for (int a = 0; a < 3 && out.size() < n; ++a)
        for (int c : {0, k})
            for (std::size_t e = 0; e < t.edges.size() && out.size() < n; ++e) {
                const qnvec::DVec3& p = t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
                const qnvec::DVec3& q = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point;
                const int u = (a + 1) % 3, w = (a + 2) % 3;
                if (coord(p, a) != c || coord(q, a) != c || coord(p, w) != coord(q, w)) continue;
                const int u0 = static_cast<int>(std::min(coord(p, u), coord(q, u))), w0 = static_cast<int>(coord(p, w));
                if (u0 % 2 == 1 && u0 <= k - 3 && w0 % 2 == 1) out.push_back(static_cast<int>(e));
            }
    return out;
}

struct CollapseEdgesSetup {
    qntavrel::Part3Table table;
    qnbase::VecInt edges;

    CollapseEdgesSetup() {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        table = virtualtest::gridBoxTable(kCollapseEdgesSide);
        edges = collapseEdgesPicked(table, kCollapseEdgesSide, kCollapseEdgesCount);
    }

    // A fresh identity geometry; its face-angle memo starts empty, so that every run computes
    // the face angles of its vertex scores.
    std::shared_ptr<Geom3Virtual> fresh() const { return freshIdentity(table, false); }
};

const CollapseEdgesSetup& collapseEdgesSetup() {
    static const CollapseEdgesSetup setup;
    return setup;
}

// Ours: "colledg" of the picked edges through virtualize on a fresh identity geometry (made
// outside the timing). The counter scores_share is the part of one run that the vertex scores
// (almost all of it their face angles) take, measured once after the runs on a fresh geometry.
void BM_CollapseEdges1e4_ours(benchmark::State& state) {
    const CollapseEdgesSetup& s = collapseEdgesSetup();
    if (s.edges.size() != kCollapseEdgesCount) state.SkipWithError("fewer edges than asked");
    const int before = 6 * kCollapseEdgesSide * kCollapseEdgesSide + 2;
    int vertices = 0;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = s.fresh();
        qnbase::Prop in, out;
        in.init("colledg", s.edges);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        g->virtualize(in, out);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        vertices = g->getNumVtx();
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    if (vertices != before - static_cast<int>(kCollapseEdgesCount)) state.SkipWithError("not every edge collapsed");

    const auto g = s.fresh();
    const auto adj = g->getDomAdj();
    const auto& edgVtx = adj->getAdjForDimPair(1, 0, qngeom::DropVoids);
    std::vector<std::pair<double, int>> scores;
    std::vector<int> pair(2);
    const auto start = std::chrono::steady_clock::now();
    for (int e : s.edges) {
        auto it = edgVtx[static_cast<std::size_t>(e)].begin();
        pair[0] = it->first;
        pair[1] = std::next(it)->first;
        qngeom::computeEdgAngleData(*g, pair, *adj, scores);
        benchmark::DoNotOptimize(scores.data());
    }
    const double scoreTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0 && total > 0.0)
        state.counters["scores_share"] = scoreTime / (total / static_cast<double>(state.iterations()));
}

// The floor: one copy of the topology and one adjacency build of the virtual geometry, on the
// same fresh geometry.
void BM_CollapseEdges1e4_peer(benchmark::State& state) {
    const CollapseEdgesSetup& s = collapseEdgesSetup();
    for (auto _ : state) {
        state.PauseTiming();
        auto g = s.fresh();
        state.ResumeTiming();
        auto copy = std::make_shared<qngeom::VirtualTopo>(*g->virtualTopo());
        benchmark::DoNotOptimize(copy.get());
        benchmark::DoNotOptimize(g->getDomAdj().get());
        state.PauseTiming();
        copy.reset();
        g.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CollapseEdges1e4_ours)->Name("CollapseEdges1e4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseEdges1e4_peer)->Name("CollapseEdges1e4/peer")->Unit(benchmark::kMillisecond);

}  // namespace collapse

namespace partition {

constexpr int kPartitionEdges1000Grid = 10;
constexpr int kPartitionEdges1000Edges = 1000;

const qntavrel::Part3Table& partitionEdges1000Table() {
    static const qntavrel::Part3Table table = [] {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        return cubegrid::makeTable(kPartitionEdges1000Grid);
    }();
    return table;
}

std::vector<int> partitionEdges1000List() {
    std::vector<int> edges(kPartitionEdges1000Edges);
    std::iota(edges.begin(), edges.end(), 0);
    return edges;
}

qnbase::Prop partitionEdges1000Options() {
    qnbase::Prop options;
    options.setVectorDouble("arclenparam", qnbase::VecDouble{0.25, 0.5, 0.75});
    return options;
}

// Ours: partitionEdges on a fresh identity virtual geometry over a fresh grid.
void BM_PartitionEdges1000_ours(benchmark::State& state) {
    const std::vector<int> edges = partitionEdges1000List();
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(std::make_shared<qntavrel::Tavrel3Part>(partitionEdges1000Table()));
        qnbase::Prop options = partitionEdges1000Options();
        state.ResumeTiming();
        g->partitionEdges(edges, options);
        state.PauseTiming();
        count = g->getNumEdg();
        g.reset();
        state.ResumeTiming();
    }
    if (count != cubegrid::makePart(kPartitionEdges1000Grid)->getNumEdg() + 3 * kPartitionEdges1000Edges)
        state.SkipWithError("the edges were not split in four");
}

// The peer: the part's own partitionEdgesPart on a fresh grid.
void BM_PartitionEdges1000_peer(benchmark::State& state) {
    const std::vector<int> edges = partitionEdges1000List();
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<Geom> part = std::make_shared<qntavrel::Tavrel3Part>(partitionEdges1000Table());
        qnbase::Prop options = partitionEdges1000Options();
        state.ResumeTiming();
        geompart_cast(part)->partitionEdgesPart(edges, options);
        state.PauseTiming();
        part.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PartitionEdges1000_ours)->Name("PartitionEdges1000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartitionEdges1000_peer)->Name("PartitionEdges1000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace partition

namespace deletion {

constexpr int kDeleteHalf16Side = 16;

// The domains of the lower half of the grid (k below n / 2), with the options of both rows.
qnbase::Prop deleteHalf16Request(int n) {
    const cubegrid::Grid grid{n};
    qnbase::VecInt domains;
    for (int k = 0; k < n / 2; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) domains.push_back(grid.domain(i, j, k));
    qnbase::Prop in;
    in.init("subdomain", domains);
    in.setInt("deladjent", 1);
    return in;
}

// Ours: a fresh virtual geometry over the real part, made outside the timing. The real part is
// made once with its adjacency, cached data that every virtual geometry over it shares and that
// the delete never changes.
void deleteHalf16Ours(benchmark::State& state) {
    initializeTavrelGeom();
    qngeom::initializeGeom();
    auto real = std::make_shared<qntavrel::Tavrel3Part>(cubegrid::makeTable(kDeleteHalf16Side));
    (void)real->getDomAdj();
    int domains = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        qnbase::Prop in = deleteHalf16Request(kDeleteHalf16Side), out;
        state.ResumeTiming();
        g->del(in, out);
        state.PauseTiming();
        domains = g->getNumDom();
        g.reset();
        state.ResumeTiming();
    }
    if (domains != kDeleteHalf16Side * kDeleteHalf16Side * kDeleteHalf16Side / 2)
        state.SkipWithError("the delete left another number of domains");
}

// The peer: the kernel's del on a fresh copy of the part, made outside the timing with its
// adjacency.
void deleteHalf16Peer(benchmark::State& state) {
    initializeTavrelGeom();
    qngeom::initializeGeom();
    const qntavrel::Part3Table table = cubegrid::makeTable(kDeleteHalf16Side);
    int domains = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto part = std::make_shared<qntavrel::Tavrel3Part>(table);
        (void)part->getDomAdj();
        qnbase::Prop in = deleteHalf16Request(kDeleteHalf16Side), out;
        state.ResumeTiming();
        part->del(in, out);
        state.PauseTiming();
        domains = part->getNumDom();
        part.reset();
        state.ResumeTiming();
    }
    if (domains != kDeleteHalf16Side * kDeleteHalf16Side * kDeleteHalf16Side / 2)
        state.SkipWithError("the kernel left another number of domains");
}

BENCHMARK(deleteHalf16Ours)->Name("DeleteHalf16/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(deleteHalf16Peer)->Name("DeleteHalf16/peer")->Unit(benchmark::kMillisecond);

}  // namespace deletion

namespace chamfers {

constexpr int kCollapseChamfers16Bosses = 16;

// The plate with its shape, the table's faces as Open CASCADE faces, and the chamfer faces
// (the slanted planes; the fillets are cylinders).
struct ChamfersSetup {
    TopoDS_Shape shape;
    qntavrel::Part3Table table;
    std::vector<TopoDS_Shape> faces;
    qnbase::VecInt chamfers;

    ChamfersSetup() {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        shape = occtmodels::bossPlateShape(kCollapseChamfers16Bosses);
        std::array<std::vector<TopoDS_Shape>, 3> shapes;
        table = qntavrel::occt::shapeToTable(shape, {}, 3, 1e-10, 1.0, nullptr, nullptr, &shapes);
        faces = shapes[2];
        const occtmodels::Model m = occtmodels::modelOf(shape, &table);
        for (int f : occtmodels::slantedFaces(m))
            if (dynamic_cast<const qntavrel::TavrelPlane*>(table.faces[static_cast<std::size_t>(f)].surface.get()))
                chamfers.push_back(f);
    }

    // A fresh identity geometry with its own edge polygons built.
    std::shared_ptr<Geom3Virtual> fresh() const { return freshIdentity(table, true); }
};

const ChamfersSetup& chamfersSetup() {
    static const ChamfersSetup setup;
    return setup;
}

// Ours: "collfac" of the chamfer faces through virtualize on a fresh geometry (made outside the
// timing).
void BM_CollapseChamfers16_ours(benchmark::State& state) {
    const ChamfersSetup& s = chamfersSetup();
    if (s.chamfers.size() != kCollapseChamfers16Bosses) state.SkipWithError("not one chamfer per boss");
    const int before = static_cast<int>(s.table.faces.size());
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = s.fresh();
        qnbase::Prop in, out;
        in.init("collfac", s.chamfers);
        in.initInt("forcecollapse", 0);
        state.ResumeTiming();
        g->virtualize(in, out);
        state.PauseTiming();
        faces = g->getNumFac();
        g.reset();
        state.ResumeTiming();
    }
    if (faces != before - kCollapseChamfers16Bosses) state.SkipWithError("not every chamfer collapsed");
}

// The peer: BRepAlgoAPI_Defeaturing removing the same faces from the shape, serially.
void BM_CollapseChamfers16_peer(benchmark::State& state) {
    const ChamfersSetup& s = chamfersSetup();
    int faces = 0;
    for (auto _ : state) {
        BRepAlgoAPI_Defeaturing op;
        op.SetShape(s.shape);
        for (int f : s.chamfers) op.AddFaceToRemove(s.faces[static_cast<std::size_t>(f)]);
        op.SetRunParallel(false);
        op.Build();
        if (!op.IsDone()) {
            state.SkipWithError("defeaturing failed");
            break;
        }
        TopTools_IndexedMapOfShape all;
        TopExp::MapShapes(op.Shape(), TopAbs_FACE, all);
        faces = all.Extent();
    }
    if (faces != static_cast<int>(s.table.faces.size()) - kCollapseChamfers16Bosses)
        state.SkipWithError("defeaturing left another number of faces");
}

BENCHMARK(BM_CollapseChamfers16_ours)->Name("CollapseChamfers16/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CollapseChamfers16_peer)->Name("CollapseChamfers16/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace chamfers

namespace narrow {

constexpr int kNarrowDetect256Teeth = 50;
constexpr std::size_t kNarrowDetect256Faces = 256;
constexpr double kNarrowWidth = 0.15;

// The comb under an identity geometry with polygons and adjacency built, the kernel's
// render of it and its points.
struct CombSetup {
    occtmodels::Model model;
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> render;
    std::vector<qnvec::DVec3> points;

    explicit CombSetup(int slots) {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        model = occtmodels::combPlate(slots);
        model.real->generateRenderDrawGeom(render, true, {{}, {}, {}}, 0);
        points = render->getAllVertices();
        (void)model.geom->getDomAdj();
    }
};

const CombSetup& detectSetup() {
    static const CombSetup setup(kNarrowDetect256Teeth);
    return setup;
}

// determineNarrowFaceRegions on every face with loop teams of at most `team` threads;
// the counter regions is the number of faces with regions.
void narrowDetect256(benchmark::State& state, int team) {
    const CombSetup& s = detectSetup();
    std::vector<int> faces(kNarrowDetect256Faces);
    std::iota(faces.begin(), faces.end(), 0);
    const qnbase::ScopedTeamSize cap(team);
    std::size_t found = 0;
    for (auto _ : state) {
        auto lists = s.model.geom->determineNarrowFaceRegions(faces, *s.render, s.points, kNarrowWidth);
        found = lists.size();
        benchmark::DoNotOptimize(lists.data());
        // Freeing the regions is the caller's work, after the call.
        state.PauseTiming();
        lists.clear();
        state.ResumeTiming();
    }
    if (found == 0) state.SkipWithError("no narrow region found");
    state.counters["regions"] = static_cast<double>(found);
    state.counters["threads"] = qnbase::Parallel().getNumberThreads();
}

void BM_NarrowDetect256_ours(benchmark::State& state) { narrowDetect256(state, 4); }
void BM_NarrowDetect256_peer(benchmark::State& state) { narrowDetect256(state, 1); }

BENCHMARK(BM_NarrowDetect256_ours)->Name("NarrowDetect256/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NarrowDetect256_peer)->Name("NarrowDetect256/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

// "collfacregions" of every face of a fresh model with "forcecollapse" 1; the counter
// per_region is the time of one call over the regions found.
void collfacRegions(benchmark::State& state, const TopoDS_Shape& shape) {
    const qntavrel::Part3Table table = qntavrel::occt::shapeToTable(shape, {}, 3, 1e-10, 1.0);
    int found = 0, collapsed = 0;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto real = std::make_shared<qntavrel::Tavrel3Part>(table);
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        g->computeEdgePolygons();
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
        real->generateRenderDrawGeom(rd, true, {{}, {}, {}}, 0);
        qnbase::VecInt all(static_cast<std::size_t>(g->getNumFac()));
        std::iota(all.begin(), all.end(), 0);
        qnbase::Prop in, out;
        in.init("collfacregions", all);
        in.initInt("forcecollapse", 1);
        in.initDouble("collfacnarrowtol", kNarrowWidth);
        in.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(rd));
        in.init("meshrender", std::shared_ptr<GeomMesh>(std::make_shared<detailtest::GeomRenderer>()));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        g->virtualize(in, out);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        found = out.getInt("narrowfound");
        collapsed = out.getInt("narrowcoll");
        g.reset();
        state.ResumeTiming();
    }
    if (found == 0) state.SkipWithError("no narrow region found");
    state.counters["regions"] = found;
    state.counters["collapsed"] = collapsed;
    if (found > 0 && state.iterations() > 0)
        state.counters["per_region_ms"] = 1e3 * total / static_cast<double>(state.iterations()) / found;
}

// Combs of state.range(0) teeth: every region is a whole face.
void BM_CollfacRegions(benchmark::State& state) {
    initializeTavrelGeom();
    qngeom::initializeGeom();
    collfacRegions(state, occtmodels::combPlateShape(static_cast<int>(state.range(0))));
}

// Plates of state.range(0) slots beside thin walls: every region is cut out of the top or the
// bottom face through the kernel.
void BM_CollfacRegionsSlotted(benchmark::State& state) {
    initializeTavrelGeom();
    qngeom::initializeGeom();
    collfacRegions(state, occtmodels::slottedPlateShape(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_CollfacRegions)->Name("CollfacRegions")->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CollfacRegionsSlotted)
    ->Name("CollfacRegionsSlotted")
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace narrow

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
