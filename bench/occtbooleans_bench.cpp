// The general fuse of overlapping boxes through the kernel's tables against Open CASCADE's
// BRepAlgoAPI_BuilderAlgo on the same boxes, the round trip of its result, and canonization
// against ShapeUpgrade_UnifySameDomain on the same shape.
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_ratio.h"
#include "occtbooleans.h"
#include "tvtavrelgeom.h"

namespace {

using qntavrel::Part3Table;
using qnvec::DVec3;

constexpr double c_repairTol = 1e-9;

// n boxes in a staircase, each overlapping the next.
std::vector<Part3Table> boxes(int n) {
    std::vector<Part3Table> out;
    for (int k = 0; k < n; ++k)
        out.push_back(qntavrel::makeBlock(DVec3(0.5 * k, 0.1 * (k % 3), 0.05 * k), DVec3(0.5 * k + 1, 1 + 0.1 * (k % 3), 1 + 0.05 * k)));
    return out;
}

double largest(const std::vector<Part3Table>& t) {
    double m = 0;
    for (const Part3Table& p : t)
        for (const Part3Table::Vertex& v : p.vertices) m = std::max({m, std::abs(v.point.x), std::abs(v.point.y), std::abs(v.point.z)});
    return m;
}

void Fuse_ours(benchmark::State& state) {
    const std::vector<Part3Table> t = boxes(static_cast<int>(state.range(0)));
    std::vector<const Part3Table*> in;
    for (const Part3Table& p : t) in.push_back(&p);
    const double scale = largest(t);
    for (auto _ : state) benchmark::DoNotOptimize(qntavrel::occt::generalFuse(in, c_repairTol, scale));
}

void Fuse_peer(benchmark::State& state) {
    const std::vector<Part3Table> t = boxes(static_cast<int>(state.range(0)));
    TopTools_ListOfShape args;
    for (const Part3Table& p : t) {
        const DVec3 lo = p.vertices[0].point, hi = p.vertices[7].point;
        args.Append(BRepPrimAPI_MakeBox(gp_Pnt(lo.x, lo.y, lo.z), gp_Pnt(hi.x, hi.y, hi.z)).Shape());
    }
    const double fuzzy = c_repairTol * largest(t);
    for (auto _ : state) {
        BRepAlgoAPI_BuilderAlgo algo;
        algo.SetArguments(args);
        algo.SetRunParallel(false);
        algo.SetNonDestructive(true);
        algo.SetToFillHistory(true);
        algo.SetFuzzyValue(fuzzy);
        algo.Build();
        benchmark::DoNotOptimize(algo.Shape());
    }
}

// Where our time goes: the general fuse alone on the shapes of our tables.
void FuseOfConvertedShapes50(benchmark::State& state) {
    const std::vector<Part3Table> t = boxes(50);
    const double scale = largest(t);
    std::vector<qntavrel::occt::TableShape> shapes;
    TopTools_ListOfShape args;
    for (const Part3Table& p : t) {
        shapes.push_back(qntavrel::occt::tableToShape(p, scale));
        args.Append(shapes.back().shape);
    }
    for (auto _ : state) {
        BRepAlgoAPI_BuilderAlgo algo;
        algo.SetArguments(args);
        algo.SetRunParallel(false);
        algo.SetNonDestructive(true);
        algo.SetToFillHistory(true);
        algo.SetFuzzyValue(c_repairTol * scale);
        algo.Build();
        benchmark::DoNotOptimize(algo.Shape());
    }
}

// The general fuse of 50 boxes and its scale, made once.
struct Fused50 {
    Part3Table table;
    double scale;
};

const Fused50& fused50() {
    static const Fused50 f = [] {
        const std::vector<Part3Table> t = boxes(50);
        std::vector<const Part3Table*> in;
        for (const Part3Table& p : t) in.push_back(&p);
        const double scale = largest(t);
        return Fused50{qntavrel::occt::generalFuse(in, c_repairTol, scale).table, scale};
    }();
    return f;
}

// Table to shape to table of the 50-box result.
void RoundTrip50(benchmark::State& state) {
    const auto& [fused, scale] = fused50();
    for (auto _ : state) {
        const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(fused, scale);
        benchmark::DoNotOptimize(qntavrel::occt::shapeToTable(s.shape, {{&fused, &s}}, fused.type, fused.gtol, scale));
    }
}

// Ten unit boxes in a row, fused, without their interior faces: one domain of 42 faces that
// canonization makes one block.
Part3Table rowWithoutInteriorFaces() {
    std::vector<Part3Table> t;
    for (int k = 0; k < 10; ++k) t.push_back(qntavrel::makeBlock(DVec3(k, 0, 0), DVec3(k + 1, 1, 1)));
    std::vector<const Part3Table*> in;
    for (const Part3Table& p : t) in.push_back(&p);
    Part3Table out = qntavrel::occt::generalFuse(in, c_repairTol, largest(t)).table;
    out.faces.erase(std::remove_if(out.faces.begin(), out.faces.end(),
                                   [](const Part3Table::Face& f) { return f.up > 0 && f.down > 0; }),
                    out.faces.end());
    for (Part3Table::Face& f : out.faces) {
        f.up = std::min(f.up, 1);
        f.down = std::min(f.down, 1);
    }
    out.numDomains = 1;
    return out;
}

void Canonize_ours(benchmark::State& state) {
    const Part3Table t = rowWithoutInteriorFaces();
    for (auto _ : state) benchmark::DoNotOptimize(qntavrel::occt::selfOperation(t, false, true, false, c_repairTol, 10.0));
}

void Canonize_peer(benchmark::State& state) {
    const Part3Table t = rowWithoutInteriorFaces();
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(t, 10.0);
    for (auto _ : state) {
        ShapeUpgrade_UnifySameDomain unify(s.shape, Standard_True, Standard_True, Standard_False);
        unify.AllowInternalEdges(Standard_False);
        unify.Build();
        benchmark::DoNotOptimize(unify.Shape());
    }
}

// Canonization of the 50-box fuse itself (49 domains whose faces between boxes stay) against
// ShapeUpgrade_UnifySameDomain on the same shape.
void Canonize50_ours(benchmark::State& state) {
    const auto& [fused, scale] = fused50();
    for (auto _ : state) benchmark::DoNotOptimize(qntavrel::occt::selfOperation(fused, false, true, false, c_repairTol, scale));
}

void Canonize50_peer(benchmark::State& state) {
    const auto& [fused, scale] = fused50();
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(fused, scale);
    for (auto _ : state) {
        ShapeUpgrade_UnifySameDomain unify(s.shape, Standard_True, Standard_True, Standard_False);
        unify.AllowInternalEdges(Standard_False);
        unify.Build();
        benchmark::DoNotOptimize(unify.Shape());
    }
}

// BRepCheck_Analyzer on the shape of the 50-box result: at most what the round trip spends on
// the check that every shape made must pass (the conversion's check analyses a face between two
// domains once, the analyzer once in each orientation).
void RoundTripCheck50(benchmark::State& state) {
    const auto& [fused, scale] = fused50();
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(fused, scale);
    for (auto _ : state) benchmark::DoNotOptimize(BRepCheck_Analyzer(s.shape).IsValid());
}

}  // namespace

BENCHMARK(Canonize_ours)->Name("Canonize/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Canonize_peer)->Name("Canonize/peer")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Canonize50_ours)->Name("Canonize50/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Canonize50_peer)->Name("Canonize50/peer")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Fuse_ours)->Name("Fuse/ours")->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Fuse_peer)->Name("Fuse/peer")->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(FuseOfConvertedShapes50)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(RoundTrip50)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(RoundTripCheck50)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    initializeTavrelGeom();
    return tvbench::runWithRatios(argc, argv);
}
