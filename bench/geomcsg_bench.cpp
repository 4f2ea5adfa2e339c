// Benchmarks of the object model's Boolean bookkeeping against the kernel's own work or Open
// CASCADE: composition of overlapping blocks against the kernel's Boolean called directly,
// partitioning of a block domain by plane tools against Open CASCADE's splitter (with the
// partitioning objects and the main composition alone beside them), and edge partitioning of a
// part against the part's own splits and one canonization.
#include <benchmark/benchmark.h>

#include <BOPAlgo_Splitter.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <gp_Pln.hxx>

#include <memory>
#include <numeric>
#include <vector>

#include "bench_ratio.h"
#include "geom.h"
#include "geomassoc.h"
#include "geompart.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "runinfo.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

using GeomPtr = std::shared_ptr<Geom>;


// Reopens the inherited static function with public access, so the free functions below can time
// it by itself. It is called through the class name, and no Partition object is made.
struct Partition : Geom {
    using Geom::getPartitioningObjectForEntity;
};

// Positions lie strictly between 0 and 1 for i from 0 to n - 1, so no plane falls on a side of the
// unit block. With n = 4 they are 0.2, 0.4, 0.6 and 0.8, which makes five slabs. The 1.0 terms
// keep the division in floating point.
double planeAt(int i, int n) { return (i + 1.0) / (n + 1.0); }

// Initialization comes before the first part is built. planes() does not initialize anything
// itself, so each benchmark that uses both calls block() first.
GeomPtr block() {
    initializeTavrelGeom();
    return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock({0, 0, 0}, {1, 1, 1}));
}

// Builds n cutting tools, each one a single face taken from its own block; needs the
// initialization done in block().
std::vector<GeomPtr> planes(int n) {
    std::vector<GeomPtr> out;
    for (int i = 0; i < n; ++i) {
        const double x = planeAt(i, n);
        // The tool block reaches from -1 to 2 in y and z, one unit beyond the unit block on either
        // side, so its x faces cut right across the domain.
        const GeomPtr box = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock({x, -1, -1}, {x + 1, 2, 2}, 2));
        std::shared_ptr<qngeom::GeomAssoc> assoc;
        // Keeps just face 0 as the tool. The association that comes with it is dropped at the end
        // of each pass.
        out.push_back(box->extractEntities(2, {0}, assoc));
    }
    return out;
}

// Returned by value, so each timed pass starts from the same settings and nothing written into one
// pass's Prop reaches the next.
qnbase::Prop options() {
    qnbase::Prop in;
    in.set("toolsassoc", 1);
    in.set("toolshistory", 0);
    in.set("checkignore", 0);
    return in;
}

// Times the whole partitioning of domain 1. Block and tools are built once outside the loop and
// reused, while the option objects are made anew and count towards the time.
void partitionOurs(benchmark::State& state) {
    const GeomPtr b = block();
    const std::vector<GeomPtr> tools = planes(static_cast<int>(state.range(0)));
    qnutil::RunInfo info;
    for (auto _ : state) {
        qnbase::Prop in = options(), out;
        benchmark::DoNotOptimize(Geom::partitionDomains(b, {1}, tools, in, out, info));
    }
}

// Times one stage of partitionOurs: turning the n tools into a single partitioning object for
// entity 1 of dimension 3, with the same options. The object and its associations start empty in
// each pass.
void partitionObjects(benchmark::State& state) {
    const GeomPtr b = block();
    const std::vector<GeomPtr> tools = planes(static_cast<int>(state.range(0)));
    qnutil::RunInfo info;
    for (auto _ : state) {
        qnbase::Prop in = options(), out;
        GeomPtr object;
        std::vector<std::shared_ptr<qngeom::GeomAssoc>> assocs;
        Partition::getPartitioningObjectForEntity(*b, 3, 1, tools, in, out, info, object, assocs);
        benchmark::DoNotOptimize(object);
    }
}

// Times the other stage: the partitioning object is made once before the loop, and the loop
// composes it with the block.
void partitionMainComp(benchmark::State& state) {
    const GeomPtr b = block();
    const std::vector<GeomPtr> tools = planes(static_cast<int>(state.range(0)));
    qnutil::RunInfo info;
    qnbase::Prop in = options(), out;
    GeomPtr object;
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> assocs;
    Partition::getPartitioningObjectForEntity(*b, 3, 1, tools, in, out, info, object, assocs);
    for (auto _ : state) {
        // The vector is rebuilt in each pass but copies just two shared pointers, so its cost is
        // negligible next to the composition. The block stays first and the object second.
        std::vector<GeomPtr> inputs{b, object};
        qnbase::Prop v = options(), u;
        benchmark::DoNotOptimize(Geom::comp(inputs, 3, v, u, info));
    }
}

void partitionPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The fuzzy value the kernel reports for this block.
    const GeomPtr b = block();
    // This untimed run exists for its output property: the tolerance it reports becomes the
    // splitter's fuzzy value, so both sides work to the same tolerance for this n.
    qnbase::Prop in = options(), out;
    qnutil::RunInfo info;
    Geom::partitionDomains(b, {1}, planes(n), in, out, info);
    const double fuzzy = out.getDouble("usedabsrepairtol");
    const TopoDS_Shape solid = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(1, 1, 1)).Solid();
    std::vector<TopoDS_Face> faces;
    for (int i = 0; i < n; ++i)
        faces.push_back(BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(planeAt(i, n), 0, 0), gp_Dir(1, 0, 0)), -1, 2, -1, 2));
    for (auto _ : state) {
        // A splitter gathers arguments, tools and results, so each pass needs a new one. Filling
        // it is therefore timed along with the split itself.
        BOPAlgo_Splitter splitter;
        splitter.AddArgument(solid);
        for (const TopoDS_Face& f : faces) splitter.AddTool(f);
        // Keeps Open CASCADE to one thread. This and the fuzzy value have to be set before
        // Perform, which reads them.
        splitter.SetRunParallel(false);
        splitter.SetFuzzyValue(fuzzy);
        splitter.Perform();
        benchmark::DoNotOptimize(splitter.Shape());
    }
}


// n overlapping unit blocks along x, each one shifted by half its width.
std::vector<GeomPtr> overlappingBlocks(int n) {
    initializeTavrelGeom();
    std::vector<GeomPtr> out;
    // Block 1 spans 0.5 to 1.5 in x, 0.1 to 1.1 in y and 0.05 to 1.05 in z. The y and z shifts
    // keep the side faces of neighbours out of common planes. Blocks k and k + 2 just meet, as 0
    // and 2 do at x = 1, so only direct neighbours share volume.
    for (int k = 0; k < n; ++k)
        out.push_back(std::make_shared<qntavrel::Tavrel3Part>(
            qntavrel::makeBlock({0.5 * k, 0.1 * (k % 3), 0.05 * k}, {0.5 * k + 1, 1 + 0.1 * (k % 3), 1 + 0.05 * k})));
    return out;
}

// Composes with an empty option set, so the option handling inside comp is part of the time;
// compFloor leaves that part out.
void compOurs(benchmark::State& state) {
    std::vector<GeomPtr> inputs = overlappingBlocks(static_cast<int>(state.range(0)));
    qnutil::RunInfo info;
    for (auto _ : state) {
        qnbase::Prop in, out;
        benchmark::DoNotOptimize(Geom::comp(inputs, 3, in, out, info));
    }
}

// The kernel's own work: slot 10 with the options that the dispatch hands it.
void compFloor(benchmark::State& state) {
    std::vector<GeomPtr> inputs = overlappingBlocks(static_cast<int>(state.range(0)));
    qnutil::RunInfo info;
    qnbase::Prop checked;
    // The options are checked once before timing, so the loop pays for a copy of the result and
    // not for the check.
    Geom::csgPropCheck(checked, 3);
    for (auto _ : state) {
        qnbase::Prop in(checked), out;
        GeomPtr result;
        tavrelGeomUtil().csg(result, inputs, 3, false, in, out, info);
        benchmark::DoNotOptimize(result);
    }
}

// Two inputs with the history composed through the first input's own parents.
void compComposed(benchmark::State& state) {
    std::vector<GeomPtr> inputs = overlappingBlocks(2);
    // Done before timing, on both inputs, so that the composed history has parents to go through.
    for (const GeomPtr& g : inputs) g->setIdentityAssocHistory(false);
    qnutil::RunInfo info;
    for (auto _ : state) {
        qnbase::Prop in, out;
        // The only option that differs from compOurs. The blocks are the same as in Comp2/ours, so
        // the gap between the two shows what composing costs.
        in.set("composeassoc", 1);
        benchmark::DoNotOptimize(Geom::comp(inputs, 3, in, out, info));
    }
}

constexpr int kGrid = 5;
// Must not exceed the number of edges in the grid. With shared edges counted once, 5 cubes a side
// give 3 * 5 * 6 * 6 = 540.
constexpr int kEdges = 300;
const std::vector<double> kParams{0.25, 0.5, 0.75};

// Partitioning changes the part, so each pass needs an untouched one. The table is built once, on
// the first call and after initialization, and each later call only constructs a part from it.
std::shared_ptr<qntavrel::Tavrel3Part> freshGrid() {
    static const qntavrel::Part3Table table = [] {
        initializeTavrelGeom();
        return cubegrid::makeTable(kGrid);
    }();
    return std::make_shared<qntavrel::Tavrel3Part>(table);
}

std::vector<int> listedEdges() {
    std::vector<int> edges(kEdges);
    std::iota(edges.begin(), edges.end(), 0);
    return edges;
}

void partitionEdgesOurs(benchmark::State& state) {
    const std::vector<int> edges = listedEdges();
    for (auto _ : state) {
        // Building the part is kept out of the time. Its destruction at the end of the pass is
        // not, here and in the two benchmarks below.
        state.PauseTiming();
        auto part = freshGrid();
        qnbase::Prop options;
        options.setVectorDouble("arclenparam", qnbase::VecDouble(kParams.begin(), kParams.end()));
        state.ResumeTiming();
        part->partitionEdges(edges, options);
        benchmark::DoNotOptimize(part->getNumEdg());
    }
}

void partitionEdgesFloor(benchmark::State& state) {
    const std::vector<int> edges = listedEdges();
    for (auto _ : state) {
        state.PauseTiming();
        auto part = freshGrid();
        state.ResumeTiming();
        std::vector<int> vertices, created;
        // The loop goes on using the original numbers 0 to 299, so it relies on a split leaving
        // the numbers of the edges still to come unchanged. That is why canonize waits until all
        // splits are done.
        for (int e : edges) part->partitionEdgeFromParam(e, kParams, true, vertices, created);
        qnbase::Prop options;
        part->canonize(options);
        benchmark::DoNotOptimize(part->getNumEdg());
    }
}

// The canonization alone, of the grid with its 900 splits made.
void partitionEdgesCanonization(benchmark::State& state) {
    const std::vector<int> edges = listedEdges();
    for (auto _ : state) {
        state.PauseTiming();
        auto part = freshGrid();
        std::vector<int> vertices, created;
        // The splits are made while the clock is stopped. Subtracting this benchmark from
        // partitionEdgesFloor leaves roughly their cost.
        for (int e : edges) part->partitionEdgeFromParam(e, kParams, true, vertices, created);
        state.ResumeTiming();
        qnbase::Prop options;
        part->canonize(options);
        benchmark::DoNotOptimize(part->getNumEdg());
    }
}

}  // namespace

// Real time is used so that work on other threads counts too, not just the CPU time of the calling
// thread. The part of the name before the slash ties an ours entry to its peer.
BENCHMARK(compOurs)->Name("Comp10/ours")->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(compFloor)->Name("Comp10/peer")->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(compOurs)->Name("Comp50/ours")->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(compFloor)->Name("Comp50/peer")->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(compOurs)->Name("Comp2/ours")->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// No Arg here, since compComposed fixes its input count at two.
BENCHMARK(compComposed)->Name("Comp2Composed")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionOurs)->Name("PartitionDomains1/ours")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionPeer)->Name("PartitionDomains1/peer")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionObjects)->Name("PartitionDomains1/objects")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionMainComp)->Name("PartitionDomains1/maincomp")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionOurs)->Name("PartitionDomains4/ours")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionPeer)->Name("PartitionDomains4/peer")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionObjects)->Name("PartitionDomains4/objects")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionMainComp)->Name("PartitionDomains4/maincomp")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionOurs)->Name("PartitionDomains16/ours")->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionPeer)->Name("PartitionDomains16/peer")->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionObjects)->Name("PartitionDomains16/objects")->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionMainComp)->Name("PartitionDomains16/maincomp")->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 300 in these names is plain text and has to be changed by hand together with kEdges.
BENCHMARK(partitionEdgesOurs)->Name("PartitionEdges300/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionEdgesFloor)->Name("PartitionEdges300/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionEdgesCanonization)->Name("PartitionEdges300Canonization")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
