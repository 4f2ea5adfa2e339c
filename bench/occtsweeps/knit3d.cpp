// Knit4 and Knit16: a block's surface tiled into 6 n^2 separate faces, every other one moved by
// 1e-6, knitted and solidified through the kernel's csg against Open CASCADE's sewing of the same
// faces followed by BRepBuilderAPI_MakeSolid; NAME/occt the general fuse and BOPAlgo_MakerVolume
// alone on the same shapes, the part of ours that is Open CASCADE's.
#include <BOPAlgo_MakerVolume.hxx>
#include <BOPAlgo_PaveFiller.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "csgopts.h"
#include "itavrelgeomutil.h"
#include "occtbridge.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace {

using qntavrel::Part3Table;
using qnvec::DVec3;

constexpr double c_shift = 1e-6;
constexpr double c_repairTol = 1e-5;

// The planar face o + s du + t dv, s and t in [0, 1], as a surface object of its own, its plane
// in an orthonormal frame as the kernel's builders make planes.
Part3Table quad(const DVec3& o, const DVec3& du, const DVec3& dv) {
    Part3Table t;
    t.type = 2;
    const DVec3 corners[4] = {o, o + du, o + du + dv, o + dv};
    for (const DVec3& c : corners) t.vertices.push_back({c, false, 0, {}, Part3Table::none});
    Part3Table::Face f;
    const double su = du.norm(), sv = dv.norm();
    f.surface = std::make_shared<qntavrel::TavrelPlane>(o, du * (1 / su), dv * (1 / sv), 0.0, su, 0.0, sv);
    f.parBox = {0.0, su, 0.0, sv};
    const double uv[4][2] = {{0, 0}, {su, 0}, {su, sv}, {0, sv}};
    for (int k = 0; k < 4; ++k) {
        const DVec3 d = corners[(k + 1) % 4] - corners[k];
        const double len = d.norm();
        Part3Table::Edge e;
        e.start = k;
        e.end = (k + 1) % 4;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(corners[k], d * (1.0 / len), 0.0, len);
        e.t0 = 0.0;
        e.t1 = len;
        t.edges.push_back(e);
        f.edges.emplace_back(k, 1);
        f.vertexParams.push_back({k, uv[k][0], uv[k][1]});
    }
    t.faces.push_back(f);
    return t;
}

// The unit cube's surface in n x n faces per side, normals outward, every other face moved by
// c_shift along (1, 1, 1).
std::vector<Part3Table> tiles(int n) {
    const DVec3 unit[3] = {DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1)};
    const DVec3 shift = DVec3(1, 1, 1) * (c_shift / std::sqrt(3.0));
    std::vector<Part3Table> out;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            if (side == 0) std::swap(u, v);
            const DVec3 base = unit[axis] * side, du = unit[u] * (1.0 / n), dv = unit[v] * (1.0 / n);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    out.push_back(quad(base + du * i + dv * j + (out.size() % 2 ? shift : DVec3(0, 0, 0)), du, dv));
        }
    return out;
}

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

// Where our time goes: the general fuse and the closed cells alone, as the kernel runs them, on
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
        BOPAlgo_PaveFiller filler;
        filler.SetArguments(arguments);
        filler.SetRunParallel(false);
        filler.SetNonDestructive(true);
        filler.SetFuzzyValue(c_repairTol);
        filler.Perform();
        BRepAlgoAPI_BuilderAlgo fuse(filler);
        fuse.SetArguments(arguments);
        fuse.SetRunParallel(false);
        fuse.SetNonDestructive(true);
        fuse.SetToFillHistory(true);
        fuse.SetFuzzyValue(c_repairTol);
        fuse.Build();
        TopTools_IndexedMapOfShape faceMap;
        TopExp::MapShapes(fuse.Shape(), TopAbs_FACE, faceMap);
        TopTools_ListOfShape faces;
        for (int k = 1; k <= faceMap.Extent(); ++k) faces.Append(faceMap(k));
        BOPAlgo_MakerVolume volumes;
        volumes.SetArguments(faces);
        volumes.SetIntersect(false);
        volumes.SetRunParallel(false);
        volumes.SetToFillHistory(true);
        volumes.Perform();
        if (filler.HasErrors() || fuse.HasErrors() || volumes.HasErrors()) state.SkipWithError("algorithm failed");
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
