// Free-drawing shapes: the open interpolation curve through 1000 points against Eigen's
// SplineFitting on the same chord-length parameters, the closed curve alone, and one drag step
// (drag, redraw, change record) of a rectangle, an elliptic sector and a composite of 50
// polygons through the free-drawing manager.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <Eigen/Core>
#include <unsupported/Eigen/Splines>

#include "bench_ratio.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "freedeedge.h"
#include "freedeinterpolationcurve.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;

constexpr int kPoints = 1000;

DVec2 wavePoint(int i) { return {0.01 * i + 0.3 * std::sin(0.05 * i), std::cos(0.031 * i) + 0.1 * std::sin(0.7 * i)}; }

void putInt(std::vector<unsigned char>& b, int v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + 4);
}

void putDouble(std::vector<unsigned char>& b, double v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + 8);
}

std::vector<unsigned char> curveBlock(int closed, const std::vector<DVec2>& points) {
    std::vector<unsigned char> b;
    putInt(b, closed);
    putInt(b, static_cast<int>(points.size()));
    for (const DVec2& p : points) {
        putDouble(b, p.x);
        putDouble(b, p.y);
    }
    putDouble(b, 0);
    for (int end = 0; end < 2; ++end) {
        putInt(b, 0);
        putDouble(b, 0);
        putDouble(b, 0);
    }
    return b;
}

// A curve built as the manager builds it, then redrawn in the timed loop.
struct Curve {
    DrawEditManager facade;
    FreeDrawEditManager manager{facade};
    FreeDEInterpolationCurve curve{manager, 1};

    explicit Curve(int closed) {
        std::vector<DVec2> pts;
        for (int i = 0; i < kPoints; ++i) pts.push_back(wavePoint(i));
        if (closed != 0) {
            // Around a loop: the wave bent onto a circle, the first point repeated.
            for (int i = 0; i < kPoints; ++i) {
                const double a = 2 * M_PI * i / kPoints;
                pts[i] = DVec2(std::cos(a), std::sin(a)) * (3 + 0.2 * std::sin(7 * a));
            }
            pts.push_back(pts.front());
        }
        const auto block = curveBlock(closed, pts);
        ISerialBinaryByteStream is(block.data(), static_cast<int>(block.size()));
        curve.setProperties(is);
        curve.createObjects({1});
        curve.updateObjects();
    }
};

void redraw(benchmark::State& state, int closed) {
    Curve c(closed);
    for (auto _ : state) {
        c.curve.updateObjects();
        benchmark::DoNotOptimize(c.curve.getObjectByIndex(0)->getDrawEdge(0).getControlPoints().data());
    }
}

void OpenInterpolation_ours(benchmark::State& state) { redraw(state, 0); }
BENCHMARK(OpenInterpolation_ours)->Name("OpenInterpolation1000/ours")->Unit(benchmark::kMicrosecond);

void OpenInterpolation_peer(benchmark::State& state) {
    using Spline2d = Eigen::Spline<double, 2>;
    Eigen::Matrix2Xd pts(2, kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const DVec2 p = wavePoint(i);
        pts(0, i) = p.x;
        pts(1, i) = p.y;
    }
    for (auto _ : state) {
        Spline2d::KnotVectorType params;
        Eigen::ChordLengths(pts, params);
        const Spline2d s = Eigen::SplineFitting<Spline2d>::Interpolate(pts, 3, params);
        benchmark::DoNotOptimize(s.ctrls().data());
    }
}
BENCHMARK(OpenInterpolation_peer)->Name("OpenInterpolation1000/peer")->Unit(benchmark::kMicrosecond);

void ClosedInterpolation(benchmark::State& state) { redraw(state, 1); }
BENCHMARK(ClosedInterpolation)->Name("ClosedInterpolation1000")->Unit(benchmark::kMicrosecond);

// A sketch of one feature of the given type and block, with a vertex drag started.
struct DragSketch {
    DrawEditManager facade;
    FreeDrawEditManager manager{facade};

    DragSketch(int type, const std::vector<unsigned char>& properties, int vertex) {
        std::vector<unsigned char> block;
        putInt(block, type);
        block.insert(block.end(), properties.begin(), properties.end());
        FreeDEMUpdateData::VisibleObjectMap visible{{1, {1}}};
        FreeDEMUpdateData::FeatureByteMap bytes{{1, {block.begin(), block.end()}}};
        FreeDEMUpdateData d(1);
        d.generateFreeUpdateData(visible, bytes);
        manager.applyChanges(d);
        manager.dragDrawVertexStart(1, vertex);
    }

    void run(benchmark::State& state, DVec2 at) {
        int i = 0;
        for (auto _ : state) {
            manager.drag(at + DVec2(0.01 * (i++ & 7), 0.005));
            benchmark::DoNotOptimize(manager.getChanges(true));
        }
        manager.dragFinish();
    }
};

void DragRectangle(benchmark::State& state) {
    std::vector<unsigned char> b;
    for (double v : {0.0, 0.0, 4.0, 2.0, 0.3}) putDouble(b, v);
    DragSketch s(Rectangle, b, 0);
    s.run(state, {-3, -2});
}
BENCHMARK(DragRectangle)->Name("DragStep/rectangle")->Unit(benchmark::kMicrosecond);

void DragEllipseSector(benchmark::State& state) {
    std::vector<unsigned char> b;
    for (double v : {0.0, 0.0, 4.0, 2.0, 2.0, 0.3}) putDouble(b, v);
    DragSketch s(Ellipse, b, 1);
    s.run(state, {-2, 3});
}
BENCHMARK(DragEllipseSector)->Name("DragStep/ellipse sector")->Unit(benchmark::kMicrosecond);

void DragComposite(benchmark::State& state) {
    // 50 open polygons of three points each, joined end to start along a zigzag.
    std::vector<unsigned char> b;
    putInt(b, 0);
    putInt(b, 50);
    for (int c = 0; c < 50; ++c) {
        putInt(b, Polygon);
        putInt(b, 0);
        putInt(b, 3);
        for (int k = 0; k < 3; ++k) {
            putDouble(b, 2.0 * c + k);
            putDouble(b, k == 1 ? 1.0 : 0.0);
        }
    }
    // Composite vertex 50 is the joint of the 25th and 26th polygon.
    DragSketch s(CompositeCurve, b, 50);
    s.run(state, {50, 0.5});
}
BENCHMARK(DragComposite)->Name("DragStep/composite of 50")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
