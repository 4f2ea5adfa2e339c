// The association builders of the geometry manager. IntervalAssoc1e6: addIntervalAssoc of a
// rebuilt 1-D interval geometry of 10^6 vertices with a changed count, against its own
// ingredients run alone on the same data (the coordinate map's insertions and lookups and the
// association of the resulting pair lists), the floor the interval pass adds little to.
// The array and cross-section builders of the geometry manager. ArrayRebuild1000 rebuilds an
// array of 1000 copies of an input of 10^3 entities per dimension against registering the same
// 1000 objects with their final histories made beforehand (the floor). CrossSection1e4 relates
// the sections of 10^4 edges of a rebuilt prism to the previous ones against the refinement of
// the same map alone (the floor).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "array.h"
#include "assochistory.h"
#include "bench_ratio.h"
#include "geom1part.h"
#include "geomassoc.h"
#include "geommanager.h"
#include "hashutil.h"
#include "sparse.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using qngeom::GeomAssoc;
using PairList = GeomAssoc::PairList;

// ------------------------------------------------------------------------------------------
// IntervalAssoc1e6

namespace intervalassoc {

constexpr int kVertices = 1000000;

// The previous geometry: vertices at 0, 1, .. 10^6 - 1. The rebuild drops every vertex at
// 7 modulo 1000 and adds one in the middle of every interval starting at 3 modulo 1000.
struct Data {
    std::shared_ptr<Geom1Part> previous, rebuilt;
    std::vector<double> oldX, newX;
    // The pairs the builder makes, for the floor's association.
    PairList vertices, intervals;
};

const Data& data() {
    static const Data d = [] {
        Data out;
        for (int k = 0; k < kVertices; ++k) {
            out.oldX.push_back(k);
            if (k % 1000 != 7) out.newX.push_back(k);
            if (k % 1000 == 3) out.newX.push_back(k + 0.5);
        }
        out.previous = std::make_shared<Geom1Part>(1, out.oldX.data(), static_cast<int>(out.oldX.size()), 1e-10);
        out.rebuilt = std::make_shared<Geom1Part>(1, out.newX.data(), static_cast<int>(out.newX.size()), 1e-10);
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, {kVertices, kVertices - 1});
        m.addIntervalAssoc(*out.rebuilt, *out.previous, {2}, {1});
        const auto& map = m.getAssocObject({2}).history->getParentMap(0);
        for (int dim = 0; dim < 2; ++dim) {
            const Sparse& s = map->getAssocMapRef(dim);
            PairList& pairs = dim == 0 ? out.vertices : out.intervals;
            const std::uint64_t* cp = s.getColPtr();
            const int* row = s.getRow();
            for (int j = 0; j < s.getN(); ++j)
                for (std::uint64_t k = cp[j]; k < cp[j + 1]; ++k) pairs.emplace_back(j, row[k]);
        }
        return out;
    }();
    return d;
}

void ours(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, {kVertices, kVertices - 1});
        m.addIntervalAssoc(*d.rebuilt, *d.previous, {2}, {1});
        benchmark::DoNotOptimize(m.getNAssocObjects());
    }
    state.counters["vertex pairs"] = static_cast<double>(d.vertices.size());
}

void peer(benchmark::State& state) {
    const Data& d = data();
    const int nOld = static_cast<int>(d.oldX.size()), nNew = static_cast<int>(d.newX.size());
    double m = 0;
    for (double x : d.oldX) m = std::max(m, std::abs(x));
    for (double x : d.newX) m = std::max(m, std::abs(x));
    for (auto _ : state) {
        CoordHashMap map(1, m, static_cast<unsigned>(nOld), true, 1e-9, 0.001);
        for (int i = 0; i < nOld; ++i) map.insert(d.oldX.data() + i, i, true);
        int hits = 0;
        for (int k = 0; k < nNew; ++k) hits += map.find(d.newX.data() + k) != nullptr;
        auto assoc = std::make_shared<GeomAssoc>(std::vector<const PairList*>{&d.vertices, &d.intervals},
                                                 std::vector<int>{nOld, nOld}, std::vector<int>{nNew, nNew});
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(assoc);
    }
}

BENCHMARK(ours)->Name("IntervalAssoc1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(peer)->Name("IntervalAssoc1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace intervalassoc

}  // namespace

namespace {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using qngeom::GeomAssoc;

// ------------------------------------------------------------------------------------------
// ArrayRebuild1000

namespace arrayrebuild {

constexpr int kCopies = 1000;
const std::vector<int> kCounts{1000, 1000, 1000, 1000};

struct Setup {
    std::shared_ptr<AssocHistory> step;  // the identity, the input's history and the input map
    std::shared_ptr<AssocHistory> rebuilt;  // a rebuilt copy's final history: previous copy, input
    std::vector<std::shared_ptr<Geom>> geometries;
    IDList previous, outputs;
    qnvec::Vector<int> copies;
};

const Setup& setup() {
    static const Setup s = [] {
        initializeTavrelGeom();
        Setup out;
        const auto identity = GeomAssoc::createIdentity(kCounts, false);
        out.step = std::make_shared<AssocHistory>(identity);
        out.rebuilt = std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{{0, identity}, {1, identity}});
        auto g = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock({0, 0, 0}, {1, 1, 1}));
        g->setAssocHistory(out.step);
        out.geometries.assign(kCopies, g);
        for (int k = 0; k < kCopies; ++k) {
            out.previous.push_back({20, 1, k});
            out.outputs.push_back({20, 2, k});
            out.copies.push_back(k);
        }
        return out;
    }();
    return s;
}

// The previous input {1}, the previous array of it, and the rebuilt input {2} from {1}.
std::unique_ptr<GeomManager> previousRun(const Setup& s) {
    auto m = std::make_unique<GeomManager>();
    m->addAssocObject({1}, nullptr, {}, 0, kCounts);
    qnvec::Vector<int> fresh(kCopies, -1);
    m->addArrayAssoc(s.previous, {{1}}, {}, {}, fresh, s.geometries);
    m->addAssocObject({2}, s.step, {{1}}, 0, kCounts);
    return m;
}

void ours(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto m = previousRun(s);
        state.ResumeTiming();
        m->addArrayAssoc(s.outputs, {{2}}, s.previous, {{1}}, s.copies, s.geometries);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}

void peer(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto m = previousRun(s);
        state.ResumeTiming();
        for (int k = 0; k < kCopies; ++k)
            m->addAssocObject(s.outputs[k], s.rebuilt, {s.previous[k], {2}}, k == 0 ? 0 : 2, kCounts);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}

}  // namespace arrayrebuild

// ------------------------------------------------------------------------------------------
// CrossSection1e4

namespace crosssection {

constexpr int kEdges = 10000;

// A map of rows by cols whose column from[r] holds row r, for r below the rows.
Sparse pick(int rows, int cols, const std::vector<int>& from) {
    std::vector<int> inToOut(static_cast<std::size_t>(cols), -1);
    for (int r = 0; r < rows; ++r) inToOut[static_cast<std::size_t>(from[static_cast<std::size_t>(r)])] = r;
    GeomAssoc a(0);
    a.setAssocMap(0, inToOut, rows);
    return a.getAssocMapRef(0);
}

// The cut at mid height of a prism over a polygon of n corners (vertices 0..n-1 at the bottom,
// n..2n-1 at the top; edges 0..n-1 at the bottom, n..2n-1 at the top, 2n..3n-1 vertical; faces
// 0..n-1 at the sides, n the bottom and n+1 the top; one domain): the polygon of n vertices
// (from the vertical edges) and n edges (from the side faces) around one domain, with the
// section's history of two entries from the prism.
std::shared_ptr<Geom> section(int n) {
    qntavrel::Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        t.vertices.push_back({qnvec::DVec2(std::cos(a), std::sin(a))});
    }
    for (int k = 0; k < n; ++k) {
        const qnvec::DVec2 p = t.vertices[static_cast<std::size_t>(k)].point;
        const qnvec::DVec2 q = t.vertices[static_cast<std::size_t>((k + 1) % n)].point;
        qnvec::DVec2 d = q - p;
        const double len = d.norm();
        d.normalize();
        qntavrel::Part2Table::Edge e;
        e.start = k;
        e.end = (k + 1) % n;
        e.curve = std::make_shared<qntavrel::TavrelLine2>(p, d, 0.0, len);
        e.t0 = 0.0;
        e.t1 = len;
        e.up = 1;
        t.edges.push_back(e);
    }
    auto g = std::make_shared<qntavrel::Tavrel2Part>(t);

    const int nv = 2 * n, ne = 3 * n, nf = n + 2;
    std::vector<int> vertical(static_cast<std::size_t>(n)), side(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        vertical[static_cast<std::size_t>(k)] = 2 * n + k;
        side[static_cast<std::size_t>(k)] = k;
    }
    auto inPlane = std::make_shared<GeomAssoc>(2);
    const int outs[3] = {n, n, 2}, ins[3] = {nv, ne, nf};
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) inPlane->getAssocMapRef(i, j) = Sparse(outs[i], ins[j]);
    auto cut = std::make_shared<GeomAssoc>(2);
    const int up[3] = {ne, nf, 2};
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) cut->getAssocMapRef(i, j) = Sparse(outs[i], up[j]);
    cut->getAssocMapRef(0) = pick(n, ne, vertical);
    cut->getAssocMapRef(1) = pick(n, nf, side);
    cut->getAssocMapRef(2) = pick(2, 2, {0, 1});
    g->setAssocHistory(std::make_shared<AssocHistory>(std::vector<std::shared_ptr<GeomAssoc>>{inPlane, cut}));
    return g;
}

struct Setup {
    std::shared_ptr<Geom> previous, current;
    std::unique_ptr<GeomManager> manager;  // the prism {1}, its rebuild {2}, the previous cut
    std::shared_ptr<GeomAssoc> map;  // what the builder refines: the identity of the section
    std::shared_ptr<AssocAdjInfo> previousAdj;
};

const IDList kOut{{30, 2}}, kSec{{31, 2}}, kShift{{32, 2}};
const IDList kPrevOut{{30, 1}}, kPrevSec{{31, 1}}, kPrevShift{{32, 1}};

const Setup& setup() {
    static const Setup s = [] {
        initializeTavrelGeom();
        Setup out;
        out.previous = section(kEdges);
        out.current = section(kEdges);
        const std::vector<int> prism{2 * kEdges, 3 * kEdges, kEdges + 2, 1};
        out.manager = std::make_unique<GeomManager>();
        GeomManager& m = *out.manager;
        m.addAssocObject({1}, nullptr, {}, 0, prism);
        m.addAssocObject({2}, std::make_shared<AssocHistory>(GeomAssoc::createIdentity(prism, false)), {{1}}, 0, prism);
        m.addCrossSectionAssoc({out.previous}, kPrevOut, {{1}}, kPrevSec, kPrevShift, {}, {}, {}, {});
        out.map = GeomAssoc::createIdentity({kEdges, kEdges, 1}, false);
        out.previousAdj = m.getAdjInfo(kPrevOut[0]);
        return out;
    }();
    return s;
}

void ours(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<GeomManager>(*s.manager);
        state.ResumeTiming();
        m->addCrossSectionAssoc({s.current}, kOut, {{2}}, kSec, kShift, {s.previous}, kPrevOut, kPrevSec, kPrevShift);
        state.PauseTiming();
        if (m->getAssocObject(kOut[0]).parents != kPrevOut) state.SkipWithError("no link to the previous cut");
        m.reset();
        state.ResumeTiming();
    }
}

void peer(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        auto refined = s.map->getRefinedMapping(s.current, s.previous, s.previousAdj);
        benchmark::DoNotOptimize(refined.get());
    }
}

}  // namespace crosssection

const int registered = [] {
    auto add = [](const char* name, void (*f)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond);
    };
    add("ArrayRebuild1000/ours", arrayrebuild::ours);
    add("ArrayRebuild1000/peer", arrayrebuild::peer);
    add("CrossSection1e4/ours", crosssection::ours);
    add("CrossSection1e4/peer", crosssection::peer);
    return 0;
}();

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
