// Snapping: snapPos in mode 0 over 10^4 canvas vertices and 10^4 edges (half of them arcs)
// against a bare loop of the same vertex distance tests and DEEdge::snapPoint calls; mode 1 with
// tangent and parallel inference over the same edges; one vertex drag step through the facade
// (event, snap, drag, notification) of a 100-point polygon among 10^3 features.
#include "snapmanager.h"

#include <benchmark/benchmark.h>

#include <random>

#include "bench_ratio.h"
#include "deedge.h"
#include "derenderobject.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "idraweditchangelistener.h"
#include "snapclient.h"

namespace {

using qnutil::FreeDrawEditGenericRep;
using qnvec::DVec2;

// A chain of n edges from (x, y), straight and half-circle arcs in turn.
FreeDrawEditGenericRep chain(double x, double y, int n) {
    FreeDrawEditGenericRep r;
    // An n of 10 gives 11 points whose y alternates between y and y + 0.2 while x advances to x +
    // 2.0. Neighbouring points are about 0.283 apart.
    for (int i = 0; i <= n; ++i) r.vertexCoords.emplace_back(x + i * 0.2, y + (i % 2) * 0.2);
    for (int i = 0; i < n; ++i) {
        FreeDrawEditGenericRep::Edge e;
        e.startVertex = i;
        e.endVertex = i + 1;
        // Odd edges turn into arcs over the chord: the centre is its midpoint and the radius half
        // its length, which makes a half circle. Edge 1 of a chain at the origin runs from (0.2,
        // 0.2) to (0.4, 0), so its centre is (0.3, 0.1) and its radius about 0.141. Even edges
        // keep the default kind.
        if (i % 2 == 1) {
            e.kind = 1;
            e.center = (r.vertexCoords[i] + r.vertexCoords[i + 1]) * 0.5;
            e.radius = (r.vertexCoords[i + 1] - r.vertexCoords[i]).norm() * 0.5;
            e.counterClockwise = true;
        }
        r.edges.push_back(e);
    }
    r.numVertices = n + 1;
    r.numEdges = n;
    return r;
}

// 1000 chains of 10 edges: 10^4 edges, half arcs, and 1.1 10^4 vertices on a 100 x 60 field.
struct Field {
    DrawEditManager manager;
    detest::TestGridSnapper grid;
    detest::TestPointSnapper points;
    // Built from the three members above it, so it has to stay declared after them: members are
    // initialised in the order of declaration.
    SnapManager snap{manager, grid, points};
    std::vector<DVec2> pointers;

    Field() {
        FreeDEMUpdateData d(1);
        FreeDEMUpdateData::VisibleObjectMap visible;
        // The slots for key 1 are sized before the loop fills them through getNewRep(1, k).
        d.setGenericRepVecSize(1, 1000);
        // The chains stand in 40 columns and 25 rows, 2.5 apart. k / 40 is an integer division, so
        // k = 999 lands at (97.5, 60). A chain is 2.0 wide, which leaves a gap of 0.5 to the next
        // one in its row.
        for (int k = 0; k < 1000; ++k) {
            visible[1].push_back(2 * k + 1);
            *d.getNewRep(1, k) = chain(k % 40 * 2.5, k / 40 * 2.5, 10);
        }
        d.generateFreeUpdateData(visible, {});
        manager.applyChanges(d);
        manager.setCanvasLimits(-10, 110, -10, 70);
        // The fixed seed gives the same 1024 pointer positions in each run, and their range covers
        // the whole field of chains.
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> ux(0, 100), uy(0, 62);
        for (int i = 0; i < 1024; ++i) pointers.emplace_back(ux(rng), uy(rng));
        snap.setSnapToGeom(true);
        snap.setSnapToGrid(false);
        // The same distance as d in BM_SnapPosMode0_peer; change both together or the two rows no
        // longer search the same radius.
        snap.setSnapDistance(0.05);
    }
};

// Built on the first call and then shared by the SnapPos benchmarks, so the set-up stays out of
// their timed loops. The snap mode is shared too, which is why each benchmark that calls snapPos
// sets its own mode first.
Field& field() {
    static Field f;
    return f;
}

void BM_SnapPosMode0_ours(benchmark::State& state) {
    Field& f = field();
    f.snap.setSnapMode(SnapModeFreePoint);
    std::size_t k = 0;
    for (auto _ : state) {
        f.snap.snapPos(f.pointers[k++ % f.pointers.size()]);
        benchmark::DoNotOptimize(f.snap.getSnappedPos());
    }
}
BENCHMARK(BM_SnapPosMode0_ours)->Name("SnapPosMode0/ours")->Unit(benchmark::kMicrosecond);

// The bare loop: the nearest vertex within d, then snapPoint on every edge.
void BM_SnapPosMode0_peer(benchmark::State& state) {
    Field& f = field();
    const auto& vertices = f.manager.getCanvasVertices();
    const auto& edges = f.manager.getCanvasEdges();
    const double d = 0.05;
    std::size_t k = 0;
    for (auto _ : state) {
        const DVec2& p = f.pointers[k++ % f.pointers.size()];
        const DEVertex* nearest = nullptr;
        // Starting from d squared makes the strict comparison below do two jobs: it rejects
        // vertices at distance d or more and keeps the nearest of the rest. With d = 0.05 the
        // limit is 0.0025; a vertex at 0.04 gives 0.0016 and is taken, and one at 0.045 gives
        // 0.002025 and is then passed over.
        double best = d * d;
        for (const DEVertex* v : vertices) {
            const double dist2 = (p - v->getCoord()).norm2();
            if (dist2 < best) {
                best = dist2;
                nearest = v;
            }
        }
        int hits = 0;
        for (const DEEdge* e : edges) {
            DVec2 dir;
            double dist2;
            // Adding up the results gives the loop a value that DoNotOptimize can hold on to, so
            // the snapPoint calls stay in the measurement.
            hits += e->snapPoint(p, d, dir, dist2);
        }
        benchmark::DoNotOptimize(nearest);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SnapPosMode0_peer)->Name("SnapPosMode0/peer")->Unit(benchmark::kMicrosecond);

// Segments from a previous point 3 units away in a random direction.
void BM_SnapPosMode1(benchmark::State& state) {
    Field& f = field();
    f.snap.setSnapMode(SnapModeLineSegment);
    std::size_t k = 0;
    for (auto _ : state) {
        const DVec2& p = f.pointers[k % f.pointers.size()];
        // k moves on here, after the pointer was picked with the same value. The angle grows by
        // 0.7 rad per pass, so a pointer that comes round again after 1024 passes gets another
        // direction.
        const double a = static_cast<double>(k++) * 0.7;
        // Set before snapPos, so that each pass snaps against its own previous point.
        f.snap.setPreviousPoint(p + DVec2(std::cos(a), std::sin(a)) * 3);
        f.snap.snapPos(p);
        benchmark::DoNotOptimize(f.snap.getSnappedPos());
    }
}
BENCHMARK(BM_SnapPosMode1)->Name("SnapPosMode1")->Unit(benchmark::kMicrosecond);

class CountingListener : public IDrawEditChangeListener {
public:
    int modified = 0;
    // -1 has all bits set, so the mask leaves out no entity type.
    int getEntityTypeMask() override { return -1; }
    void entityChangeType0(const DEEntity*, const DEEntityChangeData*) override {}
    void entityChangeType1(const DEEntity*, const DEEntityChangeData*) override {}
    void entityModified(const DEEntity*, const DEEntityChangeData*) override { ++modified; }
    void entityMarkingChanged(const DEEntity*, const DEEntityChangeData*) override {}
    void allEntitiesChanged(const DEEntityChangeData*) override {}
};

// A 100-point polygon (feature 1) among 999 line segments; vertex 50 is dragged back and forth.
void BM_VertexDragStep(benchmark::State& state) {
    DrawEditManager manager;
    FreeDEMUpdateData d(1);
    FreeDEMUpdateData::VisibleObjectMap visible;
    FreeDEMUpdateData::FeatureByteMap bytes;
    std::vector<DVec2> ring;
    for (int i = 0; i < 100; ++i) {
        // 100 steps of this angle make 2 pi, so the ring is a full circle about (50, 30) and the
        // last point stops one step short of the first instead of repeating it.
        const double a = i * 0.0628318530717958647;
        ring.emplace_back(50 + 10 * std::cos(a), 30 + 10 * std::sin(a));
    }
    const std::vector<unsigned char> polygon = detest::polygonBlock(ring, true);
    visible[1] = {1};
    bytes[1].assign(polygon.begin(), polygon.end());
    for (int f = 2; f <= 1000; ++f) {
        const DVec2 a(f % 40 * 2.5, f / 40 * 2.5);
        const std::vector<unsigned char> segment = detest::lineSegmentBlock(a, a + DVec2(1, 0.5));
        // Object ids are the odd numbers: feature 2 gets 3 and feature 1000 gets 1999, clear of id
        // 1 used by the polygon.
        visible[f] = {2 * f - 1};
        bytes[f].assign(segment.begin(), segment.end());
    }
    d.generateFreeUpdateData(visible, bytes);
    manager.applyChanges(d);
    manager.setCanvasLimits(-10, 110, -10, 70);
    auto listener = std::make_shared<CountingListener>();
    manager.addChangeListener(listener);
    detest::SnappingClient client(manager);
    client.settings.distance = 0.05;
    DEOperationInput input;
    input.advisor = &client;
    manager.activateOperation(InteractiveEdit, input);
    manager.setSketchStatus(SketchStatus(1));
    DEEntityEvent press;
    press.type = static_cast<int>(DEEntityEventType::Pressed);
    press.entity = RDEntity{1, 50, VertexPart};
    // Ring point 50 lies at half a turn, at (40, 30).
    press.position = manager.getObject(1).getDrawVertex(50).getCoord();
    // The press is sent once, before timing, so the loop measures move events of a drag already
    // begun.
    manager.handleEntityEvent(press);
    DEEntityEvent move;
    move.type = static_cast<int>(DEEntityEventType::Moved);
    int k = 0;
    for (auto _ : state) {
        // Offsets count from the press position, not from the last move, so the vertex does not
        // drift away however long the loop runs. x cycles through 0.5 to 1.1 in seven steps: k = 6
        // gives 1.1 and k = 7 is back at 0.5.
        move.position = press.position + DVec2(0.5 + (k++ % 7) * 0.1, 0.3);
        benchmark::DoNotOptimize(manager.handleEntityEvent(move));
    }
    // The total since the listener was added, not a count per iteration, so it grows with the
    // number of iterations.
    state.counters["notifications"] = listener->modified;
}
BENCHMARK(BM_VertexDragStep)->Name("VertexDragStep")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
