// The sketch facade: applying a record of 1000 generic features (10^4 edges) against reading the
// same record from bytes, the canvas sweep over 10^4 objects against a bare loop of the edge box
// test, and turning 10^4 pending selection changes into difference records.
#include "draweditmanager.h"

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "derenderobject.h"
#include "deselectionstate.h"
#include "draweditmanagerimpl.h"
#include "prop.h"
#include "serialstream.h"

namespace {

using qnutil::FreeDrawEditGenericRep;

// A zigzag of n edges starting at (x, y).
FreeDrawEditGenericRep zigzag(double x, double y, int n) {
    FreeDrawEditGenericRep r;
    for (int i = 0; i <= n; ++i) r.vertexCoords.emplace_back(x + i * 0.1, y + (i % 2) * 0.1);
    for (int i = 0; i < n; ++i) {
        FreeDrawEditGenericRep::Edge e;
        e.kind = 0;
        e.degree = -1;
        e.startVertex = i;
        e.endVertex = i + 1;
        r.edges.push_back(e);
    }
    r.numVertices = n + 1;
    r.numEdges = n;
    return r;
}

// features features of objectsPerFeature objects of edgesPerObject edges, on a 100-wide grid.
FreeDEMUpdateData record(int features, int objectsPerFeature, int edgesPerObject) {
    FreeDEMUpdateData d(1);
    FreeDEMUpdateData::VisibleObjectMap visible;
    int id = 1;
    for (int f = 0; f < features; ++f) {
        d.setGenericRepVecSize(f, objectsPerFeature);
        for (int o = 0; o < objectsPerFeature; ++o, id += 2) {
            visible[f].push_back(id);
            const int k = f * objectsPerFeature + o;
            *d.getNewRep(f, o) = zigzag(k % 100 * 2.0, k / 100 * 2.0, edgesPerObject);
        }
    }
    d.generateFreeUpdateData(visible, {});
    return d;
}

const FreeDEMUpdateData& thousandFeatures() {
    static const FreeDEMUpdateData d = record(1000, 1, 10);
    return d;
}

void BM_ApplyChanges_ours(benchmark::State& state) {
    const FreeDEMUpdateData& d = thousandFeatures();
    DrawEditManager m;
    for (auto _ : state) {
        m.setRevision(0);
        m.applyChanges(d);
        benchmark::DoNotOptimize(m.getNumExistingObjects());
    }
}
BENCHMARK(BM_ApplyChanges_ours)->Name("ApplyChanges/ours")->Unit(benchmark::kMillisecond);

// Reading the same record from its bytes.
void BM_ApplyChanges_peer(benchmark::State& state) {
    SerialByteVector bytes;
    {
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        thousandFeatures().serialize(os, prop);
    }
    for (auto _ : state) {
        ISerialBinaryMemoryStream is(bytes);
        auto record = qnutil::DrawEditManagerUpdateData::deserializePolymorphic(is);
        benchmark::DoNotOptimize(record.get());
    }
}
BENCHMARK(BM_ApplyChanges_peer)->Name("ApplyChanges/peer")->Unit(benchmark::kMillisecond);

struct CanvasSketch {
    DrawEditManager m;
    CanvasSketch() { m.applyChanges(record(1000, 10, 1)); }
};

CanvasSketch& canvasSketch() {
    static CanvasSketch s;
    return s;
}

// Two limits in turn, so that every call rebuilds the lists.
void BM_SetCanvasLimits_ours(benchmark::State& state) {
    DrawEditManager& m = canvasSketch().m;
    int k = 0;
    for (auto _ : state) {
        const float shift = (k++ % 2) * 0.01f;
        m.setCanvasLimits(10 + shift, 120, 5, 60);
        benchmark::DoNotOptimize(m.getCanvasEdges().size());
    }
}
BENCHMARK(BM_SetCanvasLimits_ours)->Name("SetCanvasLimits/ours")->Unit(benchmark::kMicrosecond);

// The bare loop: the box test of every edge, collected into a list.
void BM_SetCanvasLimits_peer(benchmark::State& state) {
    DrawEditManager& m = canvasSketch().m;
    std::vector<const DEEdge*> edges;
    for (const DERenderObject& o : m.getExistingObjects())
        for (int i = 0; i < o.getNumberOfDrawEdges(); ++i) edges.push_back(&o.getDrawEdge(i));
    std::vector<const DEEdge*> inside;
    int k = 0;
    for (auto _ : state) {
        const double shift = (k++ % 2) * 0.01;
        inside.clear();
        for (const DEEdge* e : edges)
            if (e->intersectsBox(10 + shift, 120, 5, 60)) inside.push_back(e);
        benchmark::DoNotOptimize(inside.size());
    }
}
BENCHMARK(BM_SetCanvasLimits_peer)->Name("SetCanvasLimits/peer")->Unit(benchmark::kMicrosecond);

// 10^4 pending changes: vertices of 100 objects, in runs of 100 per object.
void BM_SelectionDiffData(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        DESelectionState s;
        for (int i = 0; i < 10000; ++i) s.updateSelected(RDEntity{i / 100 * 2 + 1, i % 100, VertexPart}, true, false, {});
        state.ResumeTiming();
        auto range = s.getSelectionDiffData(1);
        benchmark::DoNotOptimize(range.first);
    }
}
BENCHMARK(BM_SelectionDiffData)->Name("SelectionDiffData")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
