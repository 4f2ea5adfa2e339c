// Free edges: spline and circle rendering against a bare evaluation loop of the same points
// (BSplineEvaluator; cos and sin per point), the snap and box sweeps over 10^4 edges and the
// marking-style lookup.
#include "freedeedge.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_ratio.h"
#include "commongeomutil.h"
#include "deentitymarkingstyle.h"
#include "draweditmanager.h"
#include "freedegeneral.h"
#include "freedraweditmanager.h"

namespace {

using qnutil::FreeDrawEditGenericRep;
using qnvec::DVec2;

// Adds every pushed vertex into one float, so that both sides of a comparison pay the same small
// cost per vertex and the compiler cannot drop the evaluation.
class SumCollector : public DERenderVerticesCollector {
public:
    float sum = 0;

private:
    void pushImpl(float x, float y) override { sum += x - y; }
};

// Point i of n + 1 pushed as segment pairs: the inner points twice.
void pushPair(SumCollector& c, int i, int n, float x, float y) {
    // With n = 3 the pushes are 0, 1, 1, 2, 2, 3, which makes three separate segments; the two
    // ends go in once.
    c.push(x, y);
    if (i > 0 && i < n) c.push(x, y);
}

constexpr int kControls = 50;

// A rational cubic with no end vertices: both indices are -1, so it can be put in a sketch with an
// empty vertex list.
FreeDrawEditGenericRep::Edge cubicSpline() {
    FreeDrawEditGenericRep::Edge e;
    e.kind = 2;
    e.startVertex = -1;
    e.endVertex = -1;
    e.startParam = 0;
    e.endParam = 1;
    e.degree = 3;
    // Clamped knots: 4 zeros, 46 inner knots i/47 and 4 ones make 54, which is the number of
    // control points plus the degree plus one (50 + 3 + 1).
    e.knots.assign(4, 0.0);
    for (int i = 1; i < kControls - 3; ++i) e.knots.push_back(static_cast<double>(i) / (kControls - 3));
    e.knots.insert(e.knots.end(), 4, 1.0);
    for (int i = 0; i < kControls; ++i) {
        e.controlPoints.emplace_back(std::cos(i * 0.3) * i, std::sin(i * 0.7));
        // Weights stay between 0.5 and 1.5, so they are positive and differ from each other, and
        // the curve is truly rational.
        e.weights.push_back(1.0 + 0.5 * std::sin(i * 1.1));
    }
    return e;
}

// One generic shape holding the benchmarked edges, on a manager of its own.
struct Sketch {
    // The declaration order matters: manager is built on facade and shape on manager, and
    // destruction runs the other way round.
    DrawEditManager facade;
    FreeDrawEditManager manager{facade};
    std::unique_ptr<FreeDEGeneral> shape;

    explicit Sketch(const FreeDrawEditGenericRep& rep) {
        shape = std::make_unique<FreeDEGeneral>(manager, 1, qnvec::Vector<FreeDrawEditGenericRep>{rep},
                                                qnvec::Vector<int>{1});
        manager.clearChangedEntities();
    }
    const FreeDERenderObject& object() const { return *shape->getObjectByIndex(0); }
};

// The edge's vertex indices refer to the given list, and the two counts are set from the arrays so
// that they agree with them.
FreeDrawEditGenericRep oneEdge(const FreeDrawEditGenericRep::Edge& e, const qnvec::Vector<DVec2>& vertices) {
    FreeDrawEditGenericRep r;
    r.vertexCoords = vertices;
    r.numVertices = static_cast<int>(vertices.size());
    r.edges = {e};
    r.numEdges = 1;
    return r;
}

void splineOurs(benchmark::State& state) {
    const Sketch s(oneEdge(cubicSpline(), {}));
    // The edge belongs to the sketch s, which therefore has to live as long as the loop.
    const FreeDEEdge& e = s.object().getDrawEdge(0);
    for (auto _ : state) {
        SumCollector c;
        e.fillRenderVertices(c);
        benchmark::DoNotOptimize(c.sum);
    }
}

// The same points through the evaluator in a bare loop, pushed alike.
void splinePeer(benchmark::State& state) {
    const FreeDrawEditGenericRep::Edge e = cubicSpline();
    // The segment count comes from DEEdge itself instead of a literal, so the peer follows if the
    // rendering density changes.
    const int n = DEEdge::nSplineRenderSegments(2 * kControls);
    BSplineEvaluator ev;
    for (auto _ : state) {
        SumCollector c;
        for (int i = 0; i <= n; ++i) {
            DVec2 p;
            // The parameter i / n reaches exactly 1 at i = n, the end of the knot range. Of the
            // three result pointers only the one for the point is set.
            ev.evalCurveRat2(3, e.knots, e.controlPoints, e.weights, -1, static_cast<double>(i) / n, 0, &p, nullptr,
                             nullptr);
            pushPair(c, i, n, static_cast<float>(p.x), static_cast<float>(p.y));
        }
        benchmark::DoNotOptimize(c.sum);
    }
}

FreeDrawEditGenericRep::Edge arcEdge() {
    FreeDrawEditGenericRep::Edge e;
    e.kind = 1;
    e.startVertex = 0;
    e.endVertex = 1;
    e.center = {1, 2};
    e.radius = 3;
    e.counterClockwise = true;
    return e;
}

const qnvec::Vector<DVec2> arcEnds = {{1 + 3 * std::cos(0.2), 2 + 3 * std::sin(0.2)},
                                      {1 + 3 * std::cos(5.9), 2 + 3 * std::sin(5.9)}};

void circleOurs(benchmark::State& state) {
    const Sketch s(oneEdge(arcEdge(), arcEnds));
    const FreeDEEdge& e = s.object().getDrawEdge(0);
    for (auto _ : state) {
        SumCollector c;
        e.fillRenderVertices(c);
        benchmark::DoNotOptimize(c.sum);
    }
}

void circlePeer(benchmark::State& state) {
    const Sketch s(oneEdge(arcEdge(), arcEnds));
    const FreeDEEdge& e = s.object().getDrawEdge(0);
    const double a0 = e.getStartParam();
    // 99 steps give 100 points, about 0.0576 radians apart. The range is read from the edge, so
    // that both sides cover the same angles.
    const double step = (e.getEndParam() - a0) / 99;
    for (auto _ : state) {
        SumCollector c;
        for (int i = 0; i <= 99; ++i) {
            const double a = a0 + i * step;
            pushPair(c, i, 99, static_cast<float>(1 + 3 * std::cos(a)), static_cast<float>(2 + 3 * std::sin(a)));
        }
        benchmark::DoNotOptimize(c.sum);
    }
}

// 10^4 edges on a 100 x 100 grid: segments and quarter arcs alternating.
FreeDrawEditGenericRep manyEdges() {
    FreeDrawEditGenericRep r;
    for (int i = 0; i < 10000; ++i) {
        // Integer division gives the row: edge 5237 sits at (37, 52). As a row has 100 cells, even
        // columns hold segments and odd columns hold arcs.
        const DVec2 o(i % 100, i / 100);
        FreeDrawEditGenericRep::Edge e;
        // Each edge has two vertices of its own, so these indices hold only while both branches
        // below push exactly two, start first.
        e.startVertex = 2 * i;
        e.endVertex = 2 * i + 1;
        if (i % 2 == 0) {
            r.vertexCoords.push_back(o);
            r.vertexCoords.push_back(o + DVec2(0.7, 0.4));
            e.kind = 0;
        } else {
            // Angles 0 and 90 degrees about o at radius 0.4, hence a counterclockwise quarter
            // turn.
            r.vertexCoords.push_back(o + DVec2(0.4, 0));
            r.vertexCoords.push_back(o + DVec2(0, 0.4));
            e.kind = 1;
            e.center = o;
            e.radius = 0.4;
            e.counterClockwise = true;
        }
        r.edges.push_back(e);
    }
    r.numVertices = static_cast<int>(r.vertexCoords.size());
    r.numEdges = static_cast<int>(r.edges.size());
    return r;
}

void snapSweep(benchmark::State& state) {
    const Sketch s(manyEdges());
    const FreeDERenderObject& o = s.object();
    // In the cell of edge 5237, a quarter arc about (37, 52): the point is about 0.36 from that
    // center and so about 0.04 from the arc. Nearly all other edges are far away, so the sweep
    // mostly measures how fast an edge is turned down.
    const DVec2 point(37.3, 52.2);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < o.getNumberOfDrawEdges(); ++i) {
            DVec2 dir;
            double d2;
            // Adding up the results keeps the calls from being optimized away; dir and d2 are not
            // read.
            hits += o.getDrawEdge(i).snapPoint(point, 0.3, dir, d2);
        }
        benchmark::DoNotOptimize(hits);
    }
}

void boxSweep(benchmark::State& state) {
    const Sketch s(manyEdges());
    const FreeDERenderObject& o = s.object();
    for (auto _ : state) {
        int hits = 0;
        // Asks every edge in turn, with no spatial index in between, so the time is 10^4 single
        // box tests.
        for (int i = 0; i < o.getNumberOfDrawEdges(); ++i) hits += o.getDrawEdge(i).intersectsBox(20.1, 40.2, 30.3, 55.4);
        benchmark::DoNotOptimize(hits);
    }
}

void markingStyle(benchmark::State& state) {
    const Sketch s(oneEdge(arcEdge(), arcEnds));
    // A local copy, since object() gives const access only and the loop changes the marking.
    DEVertex v = s.object().getDrawVertex(0);
    int k = 0;
    const int markings[] = {Unmarked, Selected | Hovered, Auxiliary | Selected, Fixed, CreationFlag6};
    for (auto _ : state) {
        // Clears all flags first; otherwise Hovered from the second marking would still be set
        // when the third is looked up. Both markStyle calls are part of the measured time.
        v.markStyle(~0, false);
        // The divisor must match the length of markings. Going round the five keeps the lookup
        // from seeing the same flags each time.
        v.markStyle(markings[k++ % 5], true);
        benchmark::DoNotOptimize(&getEntityGlobalMarkingStyle(v));
    }
}

// The initializer runs before main(), so the benchmarks are registered by the time runWithRatios()
// is called. The names of a compared pair differ only after the slash.
const int registered = [] {
    benchmark::RegisterBenchmark("SplineRender50/ours", splineOurs);
    benchmark::RegisterBenchmark("SplineRender50/peer", splinePeer);
    benchmark::RegisterBenchmark("CircleRender/ours", circleOurs);
    benchmark::RegisterBenchmark("CircleRender/peer", circlePeer);
    benchmark::RegisterBenchmark("SnapPointSweep1e4", snapSweep)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("IntersectsBoxSweep1e4", boxSweep)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MarkingStyleLookup", markingStyle);
    return 0;
}();

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
