// The event sweep with removal events against CGAL's sequential box_self_intersection_d, and
// BoxTree queries against a Boost.Geometry R*-tree, on the same random 3-D boxes.
#include "boxisect.h"

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "bench_ratio.h"
#include "boxbench.h"
#include "removalevent.h"

namespace {

using namespace qngeom;

using geomtest::EventPointEnd;

// Both sweep benchmarks draw this many boxes with seed 3, so their pair counters can be compared.
// Sides average n^(-1/3), so a box meets about n * (2 n^(-1/3))^3 = 8 others, which makes roughly
// 400,000 pairs.
constexpr int kSweepBoxes = 100'000;

void Sweep_ours(benchmark::State& state) {
    const auto boxes = boxbench::randomBoxes(kSweepBoxes, 3);
    auto group = std::make_shared<BoundingBox>(3, 0, 0.0);
    // The group is registered against itself because the pairs wanted lie within one set, as in
    // the peer's self intersection.
    group->addIsect(*group);
    EventPoints events;
    for (int i = 0; i < kSweepBoxes; ++i) {
        auto m = std::make_shared<BoundingBox>(i, 0.0, boxes[i]);
        m->belongsTo(group);
        // Each box adds a start and an end event, 200,000 in all, built once outside the timed
        // loop.
        events.push_back(std::make_shared<bounds::EventPointStart>(m));
        events.push_back(std::make_shared<EventPointEnd>(m));
    }
    std::size_t pairs = 0;
    for (auto _ : state) {
        // Sorting works in place, so each iteration starts from a copy in the original order;
        // without it, later iterations would sort sorted input. The copy is part of the measured
        // time.
        EventPoints sorted = events;
        queueSort(3, sorted);
        bounds::BoxPairs out;
        queueSweep(1, sorted, out);
        pairs = out.size();
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}

void Sweep_peer(benchmark::State& state) {
    const auto cb = boxbench::cgalBoxes(boxbench::randomBoxes(kSweepBoxes, 3));
    std::size_t pairs = 0;
    for (auto _ : state) {
        // CGAL reorders the range it is given, so this side also copies its input within the timed
        // loop.
        auto boxes = cb;
        std::vector<std::pair<int, int>> out;
        // The sequential tag keeps CGAL on one thread, and the callback stores index pairs so that
        // the peer also pays for collecting its output.
        CGAL::box_self_intersection_d<CGAL::Sequential_tag>(
            boxes.begin(), boxes.end(),
            [&](const boxbench::CgalBox& a, const boxbench::CgalBox& b) { out.emplace_back(a.info(), b.info()); });
        pairs = out.size();
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}

constexpr int kTreeBoxes = 1'000'000;
// With sides averaging 0.01 in the tree and about 0.0215 in the queries, a query meets about 10^6
// * 0.0315^3 = 31 boxes, so one pass finds some 3 million hits.
constexpr int kQueries = 100'000;

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BgPoint = bg::model::point<double, 3, bg::cs::cartesian>;
using BgBox = bg::model::box<BgPoint>;

struct TreeData {
    qnvec::Vector<Box3> boxes;
    std::vector<Box3> queries;
    TreeData() {
        for (const auto& b : boxbench::randomBoxes(kTreeBoxes, 4)) boxes.push_back(toBox3(*b));
        // A different seed from the tree's keeps the queries from repeating the positions of the
        // stored boxes.
        for (const auto& b : boxbench::randomBoxes(kQueries, 5)) queries.push_back(toBox3(*b));
    }
    static Box3 toBox3(const Box& b) {
        const qnvec::DVec3 c[2] = {{b.getMinCoord(0), b.getMinCoord(1), b.getMinCoord(2)},
                                   {b.getMaxCoord(0), b.getMaxCoord(1), b.getMaxCoord(2)}};
        return Box3(2, c);
    }
    static BgBox toBg(const Box3& b) {
        return {BgPoint(b.getMinCoord(0), b.getMinCoord(1), b.getMinCoord(2)),
                BgPoint(b.getMaxCoord(0), b.getMaxCoord(1), b.getMaxCoord(2))};
    }
};

const TreeData& treeData() {
    // Built on the first call and shared by the three tree benchmarks, which all fetch it before
    // their timed loops.
    static const TreeData d;
    return d;
}

void TreeQueries_ours(benchmark::State& state) {
    const auto& d = treeData();
    // Construction stays outside the loop, here and in the peer, so only the queries are timed.
    const BoxTree tree(d.boxes);
    std::size_t hits = 0;
    qnvec::Vector<int> out;
    for (auto _ : state) {
        // Restarting at zero makes the counter report one pass over the queries, however many
        // iterations run.
        hits = 0;
        for (const auto& q : d.queries) {
            out.clear();
            tree.calculateIntersectionsFor(q, out);
            hits += out.size();
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
}

using RTree = bgi::rtree<std::pair<BgBox, int>, bgi::rstar<16>>;

// Built box by box, the R* insertion; packed, the bulk load of the range constructor.
void TreeQueries_peer(benchmark::State& state, bool packed) {
    const auto& d = treeData();
    std::vector<std::pair<BgBox, int>> values;
    for (int i = 0; i < kTreeBoxes; ++i) values.emplace_back(TreeData::toBg(d.boxes[i]), i);
    RTree rtree;
    // Both branches leave the same values in rtree and differ only in the shape of the tree, which
    // affects the query time.
    if (packed) {
        RTree bulk(values);
        rtree = std::move(bulk);
    } else {
        for (const auto& v : values) rtree.insert(v);
    }
    std::size_t hits = 0;
    std::vector<std::pair<BgBox, int>> out;
    for (auto _ : state) {
        hits = 0;
        for (const auto& q : d.queries) {
            // The back inserter appends, so without this the hits of earlier queries would be
            // counted again.
            out.clear();
            rtree.query(bgi::intersects(TreeData::toBg(q)), std::back_inserter(out));
            hits += out.size();
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
}

}  // namespace

BENCHMARK(Sweep_ours)->Name("SweepWithRemoval1e5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Sweep_peer)->Name("SweepWithRemoval1e5/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(TreeQueries_ours)->Name("TreeQueries1e5over1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TreeQueries_peer, inserted, false)->Name("TreeQueries1e5over1e6/peer")->Unit(benchmark::kMillisecond);
// The ratio printer looks for a name with /ours first, and none matches this one, so the packed
// tree appears in the table of times but gets no ratio line.
BENCHMARK_CAPTURE(TreeQueries_peer, packed, true)->Name("TreeQueries1e5over1e6Packed/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
