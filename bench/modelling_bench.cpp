// Benchmarks of the modelling operations of the kernel: deletion of the interior faces of a
// cube grid against copying its table and checking the copy (the floor of reading every
// entity once), and the extrusion of a planar face with many edges against Open CASCADE's
// prism of the same face with the check of its result (the floor every converted result pays).
#include <benchmark/benchmark.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "geom3.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

std::shared_ptr<qntavrel::Tavrel3Part> grid(int n) {
    initializeTavrelGeom();
    return cubegrid::makePart(n);
}

void delInteriorFacesOurs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::shared_ptr<qntavrel::Tavrel3Part> input = grid(n);
    for (auto _ : state) {
        state.PauseTiming();
        qntavrel::Tavrel3Part p(*input);
        qnbase::Prop in, out;
        in.setString("face", "all");
        state.ResumeTiming();
        p.del(in, out);
        benchmark::DoNotOptimize(p.getNumFac());
        if (p.getNumDom() != 1) state.SkipWithError("more than one domain left");
    }
}

void delInteriorFacesPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::shared_ptr<qntavrel::Tavrel3Part> input = grid(n);
    for (auto _ : state) {
        qntavrel::Part3Table copy = input->table();
        qntavrel::checkTable(copy);
        benchmark::DoNotOptimize(copy.faces.data());
    }
}

// --- ExtrudeFaces1000 ---

using qnvec::DVec3;

// One planar face in z = 0 bounded by 1000 straight edges: a 500-gon of radius 10 about the
// origin with ten 50-gon holes of radius 1 on the circle of radius 6 (a surface object).
qntavrel::Part3Table faceWithTenHoles() {
    qntavrel::Part3Table t;
    t.type = 2;
    qntavrel::Part3Table::Face face;
    face.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -10.0,
                                                           10.0, -10.0, 10.0);
    face.parBox = {-10.0, 10.0, -10.0, 10.0};
    // A ring of n vertices about c, its edges counter-clockwise: the outer boundary runs with
    // the face on its left (+1), a hole against it (-1).
    const auto ring = [&](DVec3 c, double r, int n, int value) {
        const int first = static_cast<int>(t.vertices.size());
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            qntavrel::Part3Table::Vertex v;
            v.point = c + DVec3(r * std::cos(a), r * std::sin(a), 0);
            t.vertices.push_back(v);
            face.vertexParams.push_back({first + k, v.point.x, v.point.y});
        }
        for (int k = 0; k < n; ++k) {
            const int s = first + k, e = first + (k + 1) % n;
            const DVec3 a = t.vertices[static_cast<std::size_t>(s)].point, b = t.vertices[static_cast<std::size_t>(e)].point;
            const double len = (b - a).norm();
            qntavrel::Part3Table::Edge edge;
            edge.start = s;
            edge.end = e;
            edge.curve = std::make_shared<qntavrel::TavrelLine3>(a, (b - a) / len, 0.0, len);
            edge.t0 = 0.0;
            edge.t1 = len;
            face.edges.emplace_back(static_cast<int>(t.edges.size()), value);
            t.edges.push_back(edge);
        }
    };
    ring(DVec3(0, 0, 0), 10.0, 500, 1);
    for (int h = 0; h < 10; ++h) {
        const double a = 2 * std::numbers::pi * h / 10;
        ring(DVec3(6 * std::cos(a), 6 * std::sin(a), 0), 1.0, 50, -1);
    }
    t.faces.push_back(std::move(face));
    qntavrel::checkTable(t);
    return t;
}

constexpr double c_height = 2.0;

void ExtrudeFaces1000_ours(benchmark::State& state) {
    initializeTavrelGeom();
    const std::shared_ptr<Geom3> part = std::make_shared<qntavrel::Tavrel3Part>(faceWithTenHoles());
    qnbase::Prop options;
    options.setVectorInt("faces", qnbase::VecInt{0});
    auto distance = std::make_shared<Array<double, 2>>(1, 1);
    (*distance)(0, 0) = c_height;
    options.setArray2DDouble("distance", distance);
    for (auto _ : state) {
        qnbase::Prop p(options);
        benchmark::DoNotOptimize(Geom3::extrudeFaces(part, p));
    }
}

// Open CASCADE's prism of the same face, and the check that every converted result pays.
void ExtrudeFaces1000_peer(benchmark::State& state) {
    initializeTavrelGeom();
    const qntavrel::Part3Table t = faceWithTenHoles();
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(t, 10.0);
    const TopoDS_Face face = s.faces.at(0);
    for (auto _ : state) {
        BRepPrimAPI_MakePrism prism(face, gp_Vec(0, 0, c_height));
        benchmark::DoNotOptimize(BRepCheck_Analyzer(prism.Shape()).IsValid());
    }
}

}  // namespace

BENCHMARK(delInteriorFacesOurs)->Name("DelInteriorFaces20/ours")->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(delInteriorFacesPeer)->Name("DelInteriorFaces20/peer")->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(ExtrudeFaces1000_ours)->Name("ExtrudeFaces1000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtrudeFaces1000_peer)->Name("ExtrudeFaces1000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
