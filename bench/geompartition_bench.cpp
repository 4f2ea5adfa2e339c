// Benchmarks of the partitioning of a block domain by parallel plane tools against Open
// CASCADE's splitter of the block's solid by the same rectangles, with the cost of the
// partitioning objects and of the main composition alone beside them.
#include <benchmark/benchmark.h>

#include <BOPAlgo_Splitter.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <gp_Pln.hxx>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "geom.h"
#include "geomassoc.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

using GeomPtr = std::shared_ptr<Geom>;

// Only gives access to getPartitioningObjectForEntity, which is called through the class name; no
// object of this type is made.
struct Partition : Geom {
    using Geom::getPartitioningObjectForEntity;
};

// Spaces n planes evenly and strictly inside the unit block, never on its faces: n = 4 gives x =
// 0.2, 0.4, 0.6 and 0.8.
double planeAt(int i, int n) { return (i + 1.0) / (n + 1.0); }

// The unit cube to be cut. It also initializes the geometry library, so each benchmark calls it
// before planes().
GeomPtr block() {
    initializeTavrelGeom();
    return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock({0, 0, 0}, {1, 1, 1}));
}

// Each tool is one face taken out of a helper box that starts at the cutting position x. The box
// runs from -1 to 2 in y and z, one unit beyond the block on either side.
std::vector<GeomPtr> planes(int n) {
    std::vector<GeomPtr> out;
    for (int i = 0; i < n; ++i) {
        const double x = planeAt(i, n);
        const GeomPtr box = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock({x, -1, -1}, {x + 1, 2, 2}, 2));
        std::shared_ptr<qngeom::GeomAssoc> assoc;
        out.push_back(box->extractEntities(2, {0}, assoc));
    }
    return out;
}

qnbase::Prop options() {
    qnbase::Prop in;
    in.set("toolsassoc", 1);
    in.set("toolshistory", 0);
    in.set("checkignore", 0);
    return in;
}

// The whole operation on domain 1. Block and tools are made once, outside the timing; the property
// lists are new in each iteration, so nothing written to them carries over to the next.
void partitionOurs(benchmark::State& state) {
    const GeomPtr b = block();
    const std::vector<GeomPtr> tools = planes(static_cast<int>(state.range(0)));
    qnutil::RunInfo info;
    for (auto _ : state) {
        qnbase::Prop in = options(), out;
        benchmark::DoNotOptimize(Geom::partitionDomains(b, {1}, tools, in, out, info));
    }
}

// Times only the making of the partitioning object, the first of the two steps looked at
// separately; partitionMainComp times the second.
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

void partitionMainComp(benchmark::State& state) {
    const GeomPtr b = block();
    const std::vector<GeomPtr> tools = planes(static_cast<int>(state.range(0)));
    qnutil::RunInfo info;
    qnbase::Prop in = options(), out;
    GeomPtr object;
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> assocs;
    // Made once before the loop, so that only the composition is timed.
    Partition::getPartitioningObjectForEntity(*b, 3, 1, tools, in, out, info, object, assocs);
    for (auto _ : state) {
        // The block comes first and the partitioning object second; the list is rebuilt for each
        // run along with the property lists.
        std::vector<GeomPtr> inputs{b, object};
        qnbase::Prop v = options(), u;
        benchmark::DoNotOptimize(Geom::comp(inputs, 3, v, u, info));
    }
}

void partitionPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The fuzzy value the kernel reports for this block.
    const GeomPtr b = block();
    // An untimed run of the partitioning, needed only for the tolerance it writes to out. The
    // splitter then works with the same value.
    qnbase::Prop in = options(), out;
    qnutil::RunInfo info;
    Geom::partitionDomains(b, {1}, planes(n), in, out, info);
    const double fuzzy = out.getDouble("usedabsrepairtol");
    const TopoDS_Shape solid = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(1, 1, 1)).Solid();
    std::vector<TopoDS_Face> faces;
    for (int i = 0; i < n; ++i)
        faces.push_back(BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(planeAt(i, n), 0, 0), gp_Dir(1, 0, 0)), -1, 2, -1, 2));
    // Arguments and tools add up in a splitter, so each iteration needs a new one. The solid is
    // the argument, the shape to be split, and the faces only cut it.
    for (auto _ : state) {
        BOPAlgo_Splitter splitter;
        splitter.AddArgument(solid);
        for (const TopoDS_Face& f : faces) splitter.AddTool(f);
        // Keeps Open CASCADE on one thread.
        splitter.SetRunParallel(false);
        splitter.SetFuzzyValue(fuzzy);
        splitter.Perform();
        benchmark::DoNotOptimize(splitter.Shape());
    }
}

// The argument is the number of planes, and n planes cut the block into n + 1 slabs: 2, 5 and 17
// for the three groups. In each group, objects and maincomp show what the two steps cost on their
// own.
BENCHMARK(partitionOurs)->Name("PartitionDomains1/ours")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionPeer)->Name("PartitionDomains1/peer")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionObjects)->Name("PartitionDomains1/objects")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionMainComp)->Name("PartitionDomains1/maincomp")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionOurs)->Name("PartitionDomains4/ours")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionPeer)->Name("PartitionDomains4/peer")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionObjects)->Name("PartitionDomains4/objects")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionMainComp)->Name("PartitionDomains4/maincomp")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionOurs)->Name("PartitionDomains16/ours")->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionPeer)->Name("PartitionDomains16/peer")->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionObjects)->Name("PartitionDomains16/objects")->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(partitionMainComp)->Name("PartitionDomains16/maincomp")->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
