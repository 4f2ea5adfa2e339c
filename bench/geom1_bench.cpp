// Benchmarks of the 1-D part on 10^6 vertices: construction from coordinates against sorting
// and removing duplicates of the snapped values, deletion of every interior point against
// Boost.Graph's connected_components over the same label pairs with one relabelling pass,
// the adjacency against sorting its three pair lists, and the binary record against
// fwrite/fread of the same numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include "bench_ratio.h"
#include "domadj.h"
#include "geom1part.h"
#include "initializegeom.h"
#include "prop.h"
#include "serialstream.h"

namespace {

constexpr int c_n = 1000000;
constexpr double c_gtol = 1e-10;

// Coordinates in [0, 1); every tenth lies within a tenth of gtol of the one before.
const std::vector<double>& coords() {
    // Built once with a fixed seed, so both construction benchmarks work on the same numbers.
    static const std::vector<double> x = [] {
        std::mt19937_64 rng(40);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<double> v(c_n);
        // The first near-duplicate is v[9], at most 1e-11 above v[8], so v[i - 1] always exists.
        // This gives 10^5 close pairs among the 10^6 values.
        for (int i = 0; i < c_n; ++i) v[i] = i % 10 == 9 ? v[i - 1] + 0.1 * c_gtol * u(rng) : u(rng);
        return v;
    }();
    return x;
}

void constructOurs(benchmark::State& state) {
    const auto& x = coords();
    for (auto _ : state) {
        Geom1Part g(1, x.data(), c_n, c_gtol);
        benchmark::DoNotOptimize(g.getNumVtx());
    }
}

void constructPeer(benchmark::State& state) {
    const auto& x = coords();
    for (auto _ : state) {
        const double t = 1.0 * c_gtol;
        std::vector<double> s(x.size());
        // Rounds to the nearest multiple of t: 3.4e-10 becomes floor(3.9) * 1e-10 = 3e-10. Values
        // in the same cell become the identical double, which lets the exact comparison in
        // unique() find them.
        for (std::size_t i = 0; i < x.size(); ++i) s[i] = std::floor(x[i] / t + 0.5) * t;
        std::sort(s.begin(), s.end());
        // unique() drops equal neighbours only, so the sort has to come first.
        s.erase(std::unique(s.begin(), s.end()), s.end());
        benchmark::DoNotOptimize(s.data());
    }
}

// Vertices at 0, 1, 2 and so on, far wider apart than the tolerance, so none are merged. One part
// is shared by the deletion, adjacency and record benchmarks, and each of them builds it outside
// the timed code.
const Geom1Part& chain() {
    static const Geom1Part g = [] {
        std::vector<double> x(c_n);
        for (int i = 0; i < c_n; ++i) x[i] = i;
        return Geom1Part(1, x.data(), c_n, c_gtol);
    }();
    return g;
}

void deleteOurs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // del() changes the part, so each pass needs a fresh copy of the shared chain, made while
        // the clock is stopped.
        auto g = std::static_pointer_cast<Geom1Part>(chain().duplicate());
        qnbase::Prop in, out;
        in.set("point", std::string("all"));
        state.ResumeTiming();
        g->del(in, out);
        benchmark::DoNotOptimize(g->getNumDom());
        state.PauseTiming();
        // Frees the part while the clock is stopped; left to the end of the scope, its destruction
        // would fall into the timed stretch.
        g.reset();
        state.ResumeTiming();
    }
}

void deletePeer(benchmark::State& state) {
    const Geom1Part& g = chain();
    // Column i holds the domain labels on the two sides of vertex i. A vertex with both labels
    // above 0 is interior; 0 stands for the outside.
    Array<int, 2> ud;
    g.getUpDownExt(ud);
    const int nDom = g.getNumDom();
    for (auto _ : state) {
        using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
        // One node more than there are domains, so that labels index the graph directly. Node 0,
        // the outside, gets no edge and stays a component of its own.
        Graph graph(static_cast<std::size_t>(nDom) + 1);
        // Deleting an interior vertex joins the domains on its two sides, hence one graph edge for
        // each. In the chain this links all domains into one component.
        for (int i = 0; i < c_n; ++i)
            if (ud(0, i) > 0 && ud(1, i) > 0) boost::add_edge(ud(0, i), ud(1, i), graph);
        std::vector<int> label(static_cast<std::size_t>(nDom) + 1);
        boost::connected_components(graph, label.data());
        std::vector<int> up, down;
        up.reserve(c_n);
        down.reserve(c_n);
        // Keeps the vertices that have the outside on one side, here just the two ends, and
        // replaces their old labels by component numbers. Node 0 is visited first and keeps number
        // 0.
        for (int i = 0; i < c_n; ++i)
            if (!(ud(0, i) > 0 && ud(1, i) > 0)) {
                up.push_back(label[static_cast<std::size_t>(ud(0, i))]);
                down.push_back(label[static_cast<std::size_t>(ud(1, i))]);
            }
        benchmark::DoNotOptimize(up.data());
        benchmark::DoNotOptimize(down.data());
    }
}

void adjOurs(benchmark::State& state) {
    const Geom1Part& g = chain();
    for (auto _ : state) benchmark::DoNotOptimize(g.getDomAdj());
}

void adjPeer(benchmark::State& state) {
    const Geom1Part& g = chain();
    Array<int, 2> ud;
    g.getUpDownExt(ud);
    for (auto _ : state) {
        std::vector<std::pair<int, int>> vv, vd, dd;
        // Each list gets at most two entries per vertex, so the reserved space rules out
        // reallocation during the fill.
        vv.reserve(2 * c_n);
        vd.reserve(2 * c_n);
        dd.reserve(2 * c_n);
        for (int i = 0; i < c_n; ++i) {
            // Vertices of the chain are numbered along the line, so only i and i + 1 can be
            // neighbours, and a domain must lie between them. Each relation is stored in both
            // directions.
            if (i + 1 < c_n && ud(0, i) > 0 && ud(1, i + 1) > 0) vv.emplace_back(i, i + 1), vv.emplace_back(i + 1, i);
            // The two end vertices also give a pair with label 0.
            vd.emplace_back(i, ud(0, i));
            vd.emplace_back(i, ud(1, i));
            dd.emplace_back(ud(0, i), ud(1, i));
            dd.emplace_back(ud(1, i), ud(0, i));
        }
        // Pairs sort by their first member and then by the second, which puts all neighbours of
        // one entity side by side.
        std::sort(vv.begin(), vv.end());
        std::sort(vd.begin(), vd.end());
        std::sort(dd.begin(), dd.end());
        benchmark::DoNotOptimize(vv.data());
        benchmark::DoNotOptimize(vd.data());
        benchmark::DoNotOptimize(dd.data());
    }
}

void recordOurs(benchmark::State& state) {
    const Geom1Part& g = chain();
    for (auto _ : state) {
        // A new, empty byte vector in each pass, so the time includes its growth as well as
        // writing and reading back.
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        g.serializeRaw(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        Geom1Part back;
        back.deserializeRaw(is);
        benchmark::DoNotOptimize(back.getNumVtx());
    }
}

void recordPeer(benchmark::State& state) {
    const Geom1Part& g = chain();
    Array<double, 2> x;
    Array<int, 2> ud;
    g.getVtxDbl(x);
    g.getUpDownExt(ud);
    std::vector<double> coords(c_n);
    std::vector<int> labels(2 * static_cast<std::size_t>(c_n));
    // The two labels of vertex i go to places 2i and 2i + 1.
    for (int i = 0; i < c_n; ++i) coords[i] = x(0, i), labels[2 * i] = ud(0, i), labels[2 * i + 1] = ud(1, i);
    // 8 MB of coordinates and 8 MB of labels, with 64 bytes to spare: fmemopen writes a closing
    // null byte when there is room for it.
    std::vector<char> buffer(coords.size() * 8 + labels.size() * 4 + 64);
    for (auto _ : state) {
        // The stream works on memory, so no disk is involved, and mode w+ starts each pass with an
        // empty stream over the same buffer.
        FILE* f = fmemopen(buffer.data(), buffer.size(), "w+b");
        std::fwrite(coords.data(), sizeof(double), coords.size(), f);
        std::fwrite(labels.data(), sizeof(int), labels.size(), f);
        // A stream open for both directions needs a reposition between writing and reading; this
        // also flushes what was written.
        std::rewind(f);
        std::vector<double> c2(coords.size());
        std::vector<int> l2(labels.size());
        benchmark::DoNotOptimize(std::fread(c2.data(), sizeof(double), c2.size(), f));
        benchmark::DoNotOptimize(std::fread(l2.data(), sizeof(int), l2.size(), f));
        std::fclose(f);
    }
}

// Runs during static initialization. The parts themselves are built inside functions on first use,
// so they come after it.
const bool c_init = [] {
    qngeom::initializeGeom();
    return true;
}();

}  // namespace

// Wall-clock time also counts work that a call might hand to other threads, which CPU time of the
// main thread would miss.
BENCHMARK(constructOurs)->Name("Construct/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(constructPeer)->Name("Construct/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(deleteOurs)->Name("DeletePoints/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(deletePeer)->Name("DeletePoints/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(adjOurs)->Name("DomAdj/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(adjPeer)->Name("DomAdj/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(recordOurs)->Name("BinaryRecord/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(recordPeer)->Name("BinaryRecord/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
