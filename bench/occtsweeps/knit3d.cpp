// Knit4 and Knit16: a block's surface tiled into 6 n^2 separate faces, every other one moved by
// 1e-6, knitted and solidified through the kernel's csg against Open CASCADE's sewing of the same
// faces followed by BRepBuilderAPI_MakeSolid; NAME/occt the general fuse and BOPAlgo_MakerVolume
// alone on the same shapes, the part of ours that is Open CASCADE's.
#include <BOPAlgo_MakerVolume.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "csgopts.h"
#include "itavrelgeomutil.h"
#include "exception.h"
#include "knittiles.h"
#include "occtbooleans.h"
#include "occtbridge.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrel3part.h"

namespace {

using qntavrel::Part3Table;

constexpr double c_repairTol = 1e-5;

// The unit cube's surface in n x n faces per side, normals outward, every other face moved by
// knittest::c_shift along (1, 1, 1).
std::vector<Part3Table> tiles(int n) { return knittest::tiles(1.0, 1.0, 1.0, n); }

void knitOurs(benchmark::State& state, int n) {
    std::vector<std::shared_ptr<Geom>> inputs;
    for (const Part3Table& t : tiles(n)) inputs.push_back(std::make_shared<qntavrel::Tavrel3Part>(t));
    qnbase::Prop in;
    in.set("csgopts", std::shared_ptr<qngeom::CsgOpts>(std::make_shared<qngeom::BooleanOpts>()));
    in.setDouble("repairtol", c_repairTol);
    in.setInt("solidify", 1);
    for (auto _ : state) {
        std::shared_ptr<Geom> result;
        qnbase::Prop out;
        qnutil::RunInfo info;
        tavrelGeomUtil().csg(result, inputs, 3, false, in, out, info);
        if (!result || result->getNumDom() != 1) state.SkipWithError("not one domain");
        benchmark::DoNotOptimize(result);
    }
}

void knitPeer(benchmark::State& state, int n) {
    std::vector<qntavrel::occt::TableShape> shapes;
    for (const Part3Table& t : tiles(n)) shapes.push_back(qntavrel::occt::tableToShape(t, 1.0));
    for (auto _ : state) {
        BRepBuilderAPI_Sewing sewing(c_repairTol);
        for (const qntavrel::occt::TableShape& s : shapes) sewing.Add(s.faces.front());
        sewing.Perform();
        const TopoDS_Shape shell = sewing.SewedShape();
        if (shell.ShapeType() != TopAbs_SHELL) {
            state.SkipWithError("sewing gave no shell");
            break;
        }
        BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(shell));
        benchmark::DoNotOptimize(solid.Solid());
    }
}

// Where our time goes: the kernel's general fuse (occt::fuseShapes) and the closed cells alone, on
// fresh shapes of the tables (made untimed).
void knitOcctAlone(benchmark::State& state, int n) {
    const std::vector<Part3Table> tables = tiles(n);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<qntavrel::occt::TableShape> shapes;
        TopTools_ListOfShape arguments;
        for (const Part3Table& t : tables) {
            shapes.push_back(qntavrel::occt::tableToShape(t, 1.0));
            arguments.Append(shapes.back().shape);
        }
        state.ResumeTiming();
        qntavrel::occt::FusedShapes fused;
        try {
            fused = qntavrel::occt::fuseShapes(arguments, c_repairTol);
        } catch (const qnbase::Exception&) {
            state.SkipWithError("general fuse failed");
            break;
        }
        TopTools_IndexedMapOfShape faceMap;
        TopExp::MapShapes(fused.shape, TopAbs_FACE, faceMap);
        TopTools_ListOfShape faces;
        for (int k = 1; k <= faceMap.Extent(); ++k) faces.Append(faceMap(k));
        BOPAlgo_MakerVolume volumes;
        volumes.SetArguments(faces);
        volumes.SetIntersect(false);
        volumes.SetRunParallel(false);
        volumes.SetToFillHistory(true);
        volumes.Perform();
        if (volumes.HasErrors()) state.SkipWithError("algorithm failed");
        benchmark::DoNotOptimize(volumes.Shape());
    }
}

void Knit4_ours(benchmark::State& state) { knitOurs(state, 4); }
void Knit4_peer(benchmark::State& state) { knitPeer(state, 4); }
void Knit4_occt(benchmark::State& state) { knitOcctAlone(state, 4); }
void Knit16_ours(benchmark::State& state) { knitOurs(state, 16); }
void Knit16_peer(benchmark::State& state) { knitPeer(state, 16); }
void Knit16_occt(benchmark::State& state) { knitOcctAlone(state, 16); }

}  // namespace

BENCHMARK(Knit4_ours)->Name("Knit4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Knit4_peer)->Name("Knit4/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(Knit4_occt)->Name("Knit4/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(Knit16_ours)->Name("Knit16/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Knit16_peer)->Name("Knit16/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(Knit16_occt)->Name("Knit16/occt")->Unit(benchmark::kMillisecond);
