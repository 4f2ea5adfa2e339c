// The 2-D table part: the first complete adjacency of a grid of squares (99904 edges) against
// the six pair lists made by std::sort and std::unique, the cached adjacency from 16 threads,
// edge projection onto a cubic B-spline and an ellipse edge against Open CASCADE's
// Geom2dAPI_ProjectPointOnCurve, edge evaluation against the curve's own, and the boundary
// orientation of an open chain of 10^5 edges (every third reversed) against Boost.Graph's
// breadth_first_search over the same graph.
#include <Geom2dAPI_ProjectPointOnCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Ellipse.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Ax22d.hxx>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "domadj.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;

constexpr int N = 223;  // 2 N (N + 1) = 99904 edges

// Looks up the end points in t, so the vertices must be there before the first edge. Parameter 0
// is at s and parameter 1 at e, as the direction is the whole difference of the points.
Part2Table::Edge segment(const Part2Table& t, int s, int e, int up, int down) {
    const DVec2 a = t.vertices[static_cast<std::size_t>(s)].point, b = t.vertices[static_cast<std::size_t>(e)].point;
    Part2Table::Edge out;
    out.start = s, out.end = e, out.up = up, out.down = down;
    out.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
    return out;
}

Part2Table grid() {
    Part2Table t;
    t.type = 2;
    t.numDomains = N * N;
    auto v = [](int i, int j) { return j * (N + 1) + i; };
    // Domains count from 1, and a cell outside the grid is 0, so the border edges need no case of
    // their own: cell(0, 0) = 1, cell(222, 222) = 49729, cell(-1, 0) = 0.
    auto cell = [](int i, int j) { return i < 0 || j < 0 || i >= N || j >= N ? 0 : j * N + i + 1; };
    for (int j = 0; j <= N; ++j)
        for (int i = 0; i <= N; ++i) t.vertices.push_back({DVec2(i, j)});
    // A horizontal edge points to the right, so the cell above it is up and the one below, j - 1,
    // is down. A vertical edge points upwards and has the cell on its left, i - 1, as up.
    for (int j = 0; j <= N; ++j)
        for (int i = 0; i < N; ++i) t.edges.push_back(segment(t, v(i, j), v(i + 1, j), cell(i, j), cell(i, j - 1)));
    for (int j = 0; j < N; ++j)
        for (int i = 0; i <= N; ++i) t.edges.push_back(segment(t, v(i, j), v(i, j + 1), cell(i - 1, j), cell(i, j)));
    return t;
}

const Tavrel2Part& gridPart() {
    // The initialisation runs inside the lambda so that it comes before the part is made. A local
    // static is built exactly once even when several threads arrive together, which the benchmark
    // with 16 threads needs.
    static const Tavrel2Part p = [] {
        initializeTavrelGeom();
        return Tavrel2Part(grid());
    }();
    return p;
}

void BM_FirstAdjacency_ours(benchmark::State& state) {
    // A copy, because the loop empties the adjacency cache and the part from gridPart is shared
    // with the other benchmarks.
    Tavrel2Part p(gridPart());
    for (auto _ : state) {
        // Without the reset, iterations after the first would time a cached result.
        p.resetAdjCache();
        benchmark::DoNotOptimize(p.getDomAdj());
    }
}
BENCHMARK(BM_FirstAdjacency_ours)->Name("FirstAdjacency/ours")->Unit(benchmark::kMillisecond);

// The floor: the same six pair lists sorted and made unique, the joins by sorting as well.
void BM_FirstAdjacency_peer(benchmark::State& state) {
    const Part2Table& t = gridPart().table();
    using Pairs = std::vector<std::pair<int, int>>;
    // Sorting by the pair brings equal pairs together, which std::unique needs, and groups the
    // list by its first member, which the join below needs.
    auto su = [](Pairs& p) {
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
    };
    for (auto _ : state) {
        // Declared inside the loop, so the growth of the lists is part of the measured time.
        Pairs vv, ve, vd, ee, ed, dd;
        for (int e = 0; e < static_cast<int>(t.edges.size()); ++e) {
            const auto& x = t.edges[static_cast<std::size_t>(e)];
            // Symmetric relations, vertex to vertex and domain to domain, are entered in both
            // directions; the mixed ones once per end or side. Domain 0, the outside, is entered
            // like any other.
            vv.emplace_back(x.start, x.end);
            vv.emplace_back(x.end, x.start);
            ve.emplace_back(x.start, e);
            ve.emplace_back(x.end, e);
            vd.emplace_back(x.start, x.up);
            vd.emplace_back(x.start, x.down);
            vd.emplace_back(x.end, x.up);
            vd.emplace_back(x.end, x.down);
            ed.emplace_back(e, x.up);
            ed.emplace_back(e, x.down);
            dd.emplace_back(x.up, x.down);
            dd.emplace_back(x.down, x.up);
        }
        su(vv), su(ve), su(vd), su(ed), su(dd);
        // Edge-edge through shared vertices: every pair of edges at one vertex.
        std::size_t i = 0;
        // ve is sorted, so the edges at one vertex form a run from i up to k. An inner vertex of
        // the grid has 4 edges and gives 4 * 3 = 12 ordered pairs.
        while (i < ve.size()) {
            std::size_t k = i;
            while (k < ve.size() && ve[k].first == ve[i].first) ++k;
            for (std::size_t a = i; a < k; ++a)
                for (std::size_t b = i; b < k; ++b)
                    if (a != b) ee.emplace_back(ve[a].second, ve[b].second);
            i = k;
        }
        // Two edges that shared both vertices would be entered twice, so this list is made unique
        // as well.
        su(ee);
        benchmark::DoNotOptimize(ee.data());
        benchmark::DoNotOptimize(vd.data());
    }
}
BENCHMARK(BM_FirstAdjacency_peer)->Name("FirstAdjacency/peer")->Unit(benchmark::kMillisecond);

void BM_CachedAdjacency(benchmark::State& state) {
    const Tavrel2Part& p = gridPart();
    // Fills the cache before the loop, so the threads time nothing but access to a finished
    // result.
    p.getDomAdj();
    for (auto _ : state) benchmark::DoNotOptimize(p.getDomAdj());
}
BENCHMARK(BM_CachedAdjacency)->Name("CachedAdjacency16Threads")->Threads(16);

// One edge on a curve, with points spread around it.
struct OneEdge {
    std::shared_ptr<Tavrel2Part> part;
    std::shared_ptr<GeomCurve2> curve;
    Handle(Geom2d_Curve) occ;
    std::vector<DVec2> points;
};

OneEdge splineEdge() {
    initializeTavrelGeom();
    OneEdge o;
    const std::vector<DVec2> ctrl = {{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}};
    // Degree 3 with 5 control points needs 5 + 3 + 1 = 9 knots. The fourfold end knots make the
    // curve start at the first control point and end at the last.
    o.curve = std::make_shared<qntavrel::TavrelBSplineCurve2>(3, qnvec::Vector<double>{0, 0, 0, 0, 1, 2, 2, 2, 2},
                                                              qnvec::Vector<DVec2>(ctrl.begin(), ctrl.end()),
                                                              qnvec::Vector<double>());
    TColgp_Array1OfPnt2d poles(1, 5);
    // Open CASCADE arrays count from 1 here, hence j + 1.
    for (int j = 0; j < 5; ++j) poles(j + 1) = gp_Pnt2d(ctrl[static_cast<std::size_t>(j)].x, ctrl[static_cast<std::size_t>(j)].y);
    TColStd_Array1OfReal k(1, 3);
    TColStd_Array1OfInteger m(1, 3);
    // Open CASCADE takes distinct knots with multiplicities: 0, 1, 2 taken 4, 1, 4 times are the
    // same 9 knots as above.
    k(1) = 0, k(2) = 1, k(3) = 2;
    m(1) = 4, m(2) = 1, m(3) = 4;
    o.occ = new Geom2d_BSplineCurve(poles, k, m, 3);
    Part2Table t;
    // The vertices sit on the ends of the curve, (0, 0) at parameter 0 and (4, 0) at parameter 2.
    t.vertices = {{DVec2(0, 0)}, {DVec2(4, 0)}};
    Part2Table::Edge e;
    e.start = 0, e.end = 1, e.curve = o.curve, e.t0 = 0, e.t1 = 2;
    t.edges = {e};
    o.part = std::make_shared<Tavrel2Part>(t);
    // The fixed seed gives both sides the same points, although each benchmark builds its own
    // edge.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(0, 4), y(-1.5, 1.5);
    for (int i = 0; i < 100000; ++i) o.points.emplace_back(x(rng), y(rng));
    return o;
}

OneEdge ellipseEdge() {
    initializeTavrelGeom();
    OneEdge o;
    // The axes are vectors that carry the lengths 3 and 1.5; Open CASCADE gets unit directions and
    // the two radii instead.
    o.curve = std::make_shared<qntavrel::TavrelEllipse2>(DVec2(1, 2), DVec2(3, 0), DVec2(0, 1.5));
    o.occ = new Geom2d_Ellipse(gp_Ax22d(gp_Pnt2d(1, 2), gp_Dir2d(1, 0), gp_Dir2d(0, 1)), 3.0, 1.5);
    Part2Table t;
    // The closed edge has no vertex: its start and end are left as they are by default and the
    // table holds no points.
    Part2Table::Edge e;
    e.curve = o.curve, e.t0 = 0, e.t1 = 2 * M_PI;
    t.edges = {e};
    t.numDomains = 0;
    o.part = std::make_shared<Tavrel2Part>(t);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> a(0, 2 * M_PI), r(0.3, 1.7);
    for (int i = 0; i < 100000; ++i) {
        const double s = a(rng), f = r(rng);
        // The point at angle s of the ellipse, scaled about the centre (1, 2) by f: s = 0 and f =
        // 1.7 give (6.1, 2), f = 1 would lie on the curve. The lower limit 0.3 keeps points away
        // from the centre.
        o.points.emplace_back(1 + 3 * f * std::cos(s), 2 + 1.5 * f * std::sin(s));
    }
    return o;
}

void projectOurs(benchmark::State& state, const OneEdge& o) {
    std::vector<double> t(o.points.size()), d(o.points.size());
    for (auto _ : state) {
        o.part->edgeProject(0, static_cast<int>(o.points.size()), o.points.data(), t.data(), d.data());
        benchmark::DoNotOptimize(t.data());
    }
}

void projectPeer(benchmark::State& state, const OneEdge& o) {
    std::vector<double> t(o.points.size()), d(o.points.size());
    Geom2dAPI_ProjectPointOnCurve proj;
    for (auto _ : state) {
        for (std::size_t i = 0; i < o.points.size(); ++i) {
            proj.Init(gp_Pnt2d(o.points[i].x, o.points[i].y), o.occ);
            // The distance calls raise an exception when no projection was found. For such a point
            // t and d keep their earlier value, at first 0.
            if (proj.NbPoints() > 0) {
                t[i] = proj.LowerDistanceParameter();
                d[i] = proj.LowerDistance();
            }
        }
        benchmark::DoNotOptimize(t.data());
    }
}

// The static edge is built on the first run, ahead of the timed loop, and kept for later runs.
void BM_ProjectSpline_ours(benchmark::State& s) { static const OneEdge o = splineEdge(); projectOurs(s, o); }
void BM_ProjectSpline_peer(benchmark::State& s) { static const OneEdge o = splineEdge(); projectPeer(s, o); }
void BM_ProjectEllipse_ours(benchmark::State& s) { static const OneEdge o = ellipseEdge(); projectOurs(s, o); }
void BM_ProjectEllipse_peer(benchmark::State& s) { static const OneEdge o = ellipseEdge(); projectPeer(s, o); }
BENCHMARK(BM_ProjectSpline_ours)->Name("ProjectSpline/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSpline_peer)->Name("ProjectSpline/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectEllipse_ours)->Name("ProjectEllipse/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectEllipse_peer)->Name("ProjectEllipse/peer")->Unit(benchmark::kMillisecond);

void BM_EdgeEval1_ours(benchmark::State& state) {
    static const OneEdge o = splineEdge();
    DVec2 p, d;
    double t = 0;
    for (auto _ : state) {
        o.part->edgeEval1(0, t, p, d);
        benchmark::DoNotOptimize(p);
        // Steps through the range and returns to 0 shortly before the end, so t stays below the
        // edge's end parameter 2. The peer steps alike, so the step costs both the same.
        t = t < 1.99 ? t + 1e-3 : 0;
    }
}
void BM_EdgeEval1_peer(benchmark::State& state) {
    static const OneEdge o = splineEdge();
    DVec2 p, d;
    double t = 0;
    for (auto _ : state) {
        // Evaluates the curve that lies under edge 0 directly, so the difference between the two
        // times is what the edge adds.
        o.curve->curveEval1(t, p, d);
        benchmark::DoNotOptimize(p);
        t = t < 1.99 ? t + 1e-3 : 0;
    }
}
BENCHMARK(BM_EdgeEval1_ours)->Name("EdgeEval1/ours");
BENCHMARK(BM_EdgeEval1_peer)->Name("EdgeEval1/peer");

constexpr int M = 100000;

Part2Table chain() {
    Part2Table t;
    for (int i = 0; i <= M; ++i) t.vertices.push_back({DVec2(i, (i % 2) * 0.5)});
    // Edge 2 runs from vertex 3 to vertex 2, against its neighbours, and so on for every third
    // one. Both sides are domain 0.
    for (int i = 0; i < M; ++i) t.edges.push_back(i % 3 == 2 ? segment(t, i + 1, i, 0, 0) : segment(t, i, i + 1, 0, 0));
    return t;
}

void BM_OrientChain_ours(benchmark::State& state) {
    initializeTavrelGeom();
    const Tavrel2Part source(chain());
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy, so that each call starts from the mixed directions of the chain. Copying
        // is outside the timing, but p and prop are destroyed at the end of the body while the
        // clock runs.
        Tavrel2Part p(source);
        qnbase::Prop prop;
        state.ResumeTiming();
        p.orientBnd(prop);
        benchmark::DoNotOptimize(prop);
    }
}
BENCHMARK(BM_OrientChain_ours)->Name("OrientChain/ours")->Unit(benchmark::kMillisecond);

// The peer: the vertex-edge graph built and searched breadth first from the first edge.
void BM_OrientChain_peer(benchmark::State& state) {
    const Part2Table t = chain();
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    for (auto _ : state) {
        Graph g(t.vertices.size());
        // An undirected graph takes no notice of the reversed edges. The build is timed on purpose
        // of comparison with the whole call on the other side, together with the search.
        for (const auto& e : t.edges) boost::add_edge(static_cast<std::size_t>(e.start), static_cast<std::size_t>(e.end), g);
        std::vector<boost::default_color_type> color(boost::num_vertices(g));
        // Vertex 0 is the start of the first edge. The chain is connected, so the search reaches
        // all 100001 vertices.
        boost::breadth_first_search(g, boost::vertex(0, g),
                                    boost::color_map(boost::make_iterator_property_map(color.begin(), boost::get(boost::vertex_index, g))));
        benchmark::DoNotOptimize(color.data());
    }
}
BENCHMARK(BM_OrientChain_peer)->Name("OrientChain/peer")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
