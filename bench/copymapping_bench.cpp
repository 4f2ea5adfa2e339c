// The 2-D copy mapping: the two-point similarity against Eigen's umeyama, the plain nearest
// search of checkTransformation and the sweep of scoreCandidate against nanoflann's k-d tree,
// and the growth of the domain search and of the multiple-entity search with their size.
#include <Eigen/Geometry>
#include <nanoflann.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "copymapping2.h"
#include "dom2adj.h"
#include "initializegeom.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "transform.h"
#include "tvtavrelgeom.h"

namespace {

using qngeom::CopyMapping2;
using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;

std::shared_ptr<Tavrel2Part> makePart(const Part2Table& t) {
    // Runs the geometry setup once, before the first part is constructed.
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
    return std::make_shared<Tavrel2Part>(t);
}

void addPolygon(Part2Table& t, const std::vector<DVec2>& pts, int label) {
    // Vertices already in the table keep their numbers. The polygon's indices start at base, so
    // the function can be called repeatedly on one table.
    const int base = static_cast<int>(t.vertices.size());
    const int n = static_cast<int>(pts.size());
    for (const DVec2& p : pts) t.vertices.push_back({p});
    for (int i = 0; i < n; ++i) {
        Part2Table::Edge e;
        // The remainder closes the polygon within its own vertices: with base 4 and n = 4, the
        // last edge goes from 7 to 4. Each edge has the label on one side and 0 on the other.
        e.start = base + i, e.end = base + (i + 1) % n, e.up = label, e.down = 0;
        const DVec2 a = pts[static_cast<std::size_t>(i)], b = pts[static_cast<std::size_t>((i + 1) % n)];
        // The direction is the full difference b - a, not a unit vector, so parameter 0 is the
        // start and 1 the end whatever the length.
        e.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
        t.edges.push_back(e);
    }
    // Taking the maximum lets labels arrive in any order. The result equals the number of polygons
    // only if the labels run from 1 without gaps.
    t.numDomains = std::max(t.numDomains, label);
    t.type = 2;
}

Array<double, 2> similarity(double angle, double s, double tx, double ty) {
    Array<double, 2> h(3, 3);
    // The assignments below set seven of the nine entries. The first two of the last row rely on
    // this fill to be 0, which keeps the matrix affine.
    h.fill(0.0);
    h(0, 0) = std::cos(angle) * s, h(0, 1) = -std::sin(angle) * s, h(1, 0) = std::sin(angle) * s;
    h(1, 1) = std::cos(angle) * s, h(0, 2) = tx, h(1, 2) = ty, h(2, 2) = 1;
    return h;
}

// The transform changes the new part in place. The table is left alone, so vertex i of the image
// corresponds to vertex i of a part made from it directly.
std::shared_ptr<Tavrel2Part> image(const Part2Table& t, const Array<double, 2>& h) {
    auto p = makePart(t);
    qnbase::Prop in, out;
    p->transform(qngeom::Transform(h, false), in, out);
    return p;
}

std::unique_ptr<CopyMapping2> mapping(const GeomMesh& src, const GeomMesh& dst, qnvec::Vector<int> s,
                                      qnvec::Vector<int> d) {
    auto m = std::make_unique<CopyMapping2>(src, dst, false, s, d,
                                            CopyMapping2::EdgeMap(static_cast<std::size_t>(dst.getNumEnt(1))));
    // Set here so that callers receive a mapping that already knows the adjacency of both sides.
    m->setAdjacency(qngeom::dom2adj_cast(src.getDomAdj()), qngeom::dom2adj_cast(dst.getDomAdj()));
    return m;
}

// --- The two-point similarity ---

void BM_Similarity_ours(benchmark::State& state) {
    Part2Table t;
    addPolygon(t, {{0, 0}, {1, 0}, {1, 1}}, 1);
    auto p = makePart(t);
    auto m = mapping(*p, *p, {0}, {0});
    // Each point takes three doubles with a zero third, so the second begins at index 3. The pairs
    // are (0.1, 0.2) to (2.0, 1.0) and (1.3, -0.4) to (1.5, 3.5).
    double src[6] = {0.1, 0.2, 0, 1.3, -0.4, 0}, dst[6] = {2.0, 1.0, 0, 1.5, 3.5, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(m->computeTransformation(src, dst, 0));
        benchmark::DoNotOptimize(m->getTranslVect().data());
        // A tiny change per iteration keeps the input from being constant, so the fit cannot be
        // computed once and reused. It is too small to alter the problem; the peer does the same.
        src[0] += 1e-12;
    }
}
void BM_Similarity_peer(benchmark::State& state) {
    Eigen::Matrix2Xd src(2, 2), dst(2, 2);
    // Eigen's comma initializer fills row by row: first both x values, then both y values. Each
    // column is then one point, the same two pairs as above.
    src << 0.1, 1.3, 0.2, -0.4;
    dst << 2.0, 1.5, 1.0, 3.5;
    for (auto _ : state) {
        Eigen::Matrix3d h = Eigen::umeyama(src, dst, true);
        benchmark::DoNotOptimize(h.data());
        src(0, 0) += 1e-12;
    }
}
BENCHMARK(BM_Similarity_ours)->Name("Similarity/ours");
BENCHMARK(BM_Similarity_peer)->Name("Similarity/peer");

// --- Nearest search and scoring on clouds ---

struct Cloud {
    explicit Cloud(int n) {
        // Seeding with the size gives both sides of a comparison the same cloud.
        std::mt19937 rng(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> u(-10, 10);
        Part2Table a, b;
        h = similarity(0.7, 1.3, 1, -2);
        for (int i = 0; i < n; ++i) {
            const DVec2 p(u(rng), u(rng));
            a.vertices.push_back({p, true, 0});
            // Vertex i of the target is the image of source vertex i under h, so the expected
            // match of each index is itself. The clouds have vertices only, no edges or domains.
            b.vertices.push_back({DVec2(h(0, 0) * p.x + h(0, 1) * p.y + h(0, 2), h(1, 0) * p.x + h(1, 1) * p.y + h(1, 2)), true, 0});
        }
        src = makePart(a);
        dst = makePart(b);
        src->getVtxCoord(srcCoords);
        dst->getVtxCoord(dstCoords);
        for (int i = 0; i < n; ++i) all.push_back(i);
    }
    std::shared_ptr<Tavrel2Part> src, dst;
    Array<double, 2> h, srcCoords, dstCoords;
    qnvec::Vector<int> all;
};

// Points for nanoflann: x and y interleaved.
struct Points {
    std::vector<double> xy;
    std::size_t kdtree_get_point_count() const { return xy.size() / 2; }
    double kdtree_get_pt(std::size_t i, std::size_t d) const { return xy[2 * i + d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
        // As nothing is supplied, nanoflann derives the bounding box from the points.
        return false;
    }
};
using KdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Points>, Points, 2, std::size_t>;

void transformAll(const Cloud& c, Points& out) {
    const std::size_t n = c.all.size();
    // The buffer keeps its capacity between calls of the same size, so only the first call
    // allocates.
    out.xy.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = c.srcCoords(0, i), y = c.srcCoords(1, i);
        out.xy[2 * i] = c.h(0, 0) * x + c.h(0, 1) * y + c.h(0, 2);
        out.xy[2 * i + 1] = c.h(1, 0) * x + c.h(1, 1) * y + c.h(1, 2);
    }
}

void BM_CheckTransformation_ours(benchmark::State& state) {
    Cloud c(static_cast<int>(state.range(0)));
    // No entities are listed, because the vertices to compare are passed to checkTransformation
    // directly.
    auto m = mapping(*c.src, *c.dst, {}, {});
    for (auto _ : state) {
        m->checkTransformation(c.h, c.all, c.all, 1e-6);
        benchmark::DoNotOptimize(m->getVtxMap().data());
    }
}
void BM_CheckTransformation_peer(benchmark::State& state) {
    Cloud c(static_cast<int>(state.range(0)));
    Points pts;
    std::vector<int> map(c.all.size());
    for (auto _ : state) {
        // Transforming the sources and building the tree are timed with the queries: the matrix is
        // an argument of each check, so nothing could be prepared ahead. The tree holds sources
        // and is asked with targets, so map[v] is the source nearest to target v.
        transformAll(c, pts);
        KdTree tree(2, pts, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        for (std::size_t v = 0; v < c.all.size(); ++v) {
            const double q[2] = {c.dstCoords(0, v), c.dstCoords(1, v)};
            std::size_t idx;
            double d2;
            tree.knnSearch(q, 1, &idx, &d2);
            map[v] = static_cast<int>(idx);
        }
        benchmark::DoNotOptimize(map.data());
    }
}
BENCHMARK(BM_CheckTransformation_ours)->Name("CheckTransformation/ours")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckTransformation_peer)->Name("CheckTransformation/peer")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ScoreCandidate_ours(benchmark::State& state) {
    Cloud c(1000);
    auto m = mapping(*c.src, *c.dst, {}, {});
    // scoreCandidate takes no arguments: it works from the point lists and the matrix left in the
    // mapping by these two calls, which must come first.
    m->prepareScoring(c.all, c.all);
    m->setHomMatrix(c.h);
    for (auto _ : state) benchmark::DoNotOptimize(m->scoreCandidate());
}
void BM_ScoreCandidate_peer(benchmark::State& state) {
    Cloud c(1000);
    Points dst;
    for (std::size_t v = 0; v < c.all.size(); ++v) dst.xy.push_back(c.dstCoords(0, v)), dst.xy.push_back(c.dstCoords(1, v));
    // Here the tree holds the targets, which do not depend on the candidate matrix. It can be
    // built once outside the loop, matching the untimed prepareScoring.
    KdTree tree(2, dst, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    // The resolution tolerance is multiplied by the scale of the target geometry to give a
    // distance. radiusSearch below takes it squared.
    const double tol = c.dst->getGScale(GeomMesh::BOX0) * c.dst->getResTol();
    std::vector<std::pair<std::size_t, double>> hits;
    nanoflann::SearchParams params;
    params.sorted = false;
    for (auto _ : state) {
        int score = 0;
        for (std::size_t i = 0; i < c.all.size(); ++i) {
            const double x = c.srcCoords(0, i), y = c.srcCoords(1, i);
            const double q[2] = {c.h(0, 0) * x + c.h(0, 1) * y + c.h(0, 2), c.h(1, 0) * x + c.h(1, 1) * y + c.h(1, 2)};
            // Adds at most one per source vertex, even if several targets are within the
            // tolerance.
            score += tree.radiusSearch(q, tol * tol, hits, params) > 0;
        }
        benchmark::DoNotOptimize(score);
    }
}
BENCHMARK(BM_ScoreCandidate_ours)->Name("ScoreCandidate/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScoreCandidate_peer)->Name("ScoreCandidate/peer")->Unit(benchmark::kMicrosecond);

// --- Growth of the searches ---

std::vector<DVec2> regular(int n) {
    std::vector<DVec2> p;
    // Every rotation by 1/n of a turn maps this polygon onto itself, so many candidate
    // similarities fit equally well, in contrast to star.
    for (int i = 0; i < n; ++i) p.emplace_back(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n));
    return p;
}

std::vector<DVec2> star(int n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> r(0.6, 1.4), jitter(-0.3, 0.3);
    std::vector<DVec2> p;
    for (int i = 0; i < n; ++i) {
        // The jitter is at most 0.3 of a step, so neighbouring vertices stay at least 1 - 0.6 =
        // 0.4 of a step apart in angle. Their order around the centre is kept, and the outline
        // does not cross itself in spite of the varying radius.
        const double a = 2 * M_PI * (i + jitter(rng)) / n, rad = r(rng);
        p.emplace_back(rad * std::cos(a), rad * std::sin(a));
    }
    return p;
}

template <bool Regular, bool CollectAll>
void BM_DeduceMapping(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Part2Table t;
    addPolygon(t, Regular ? regular(n) : star(n), 1);
    auto src = makePart(t);
    auto dst = image(t, similarity(0.37, 1.7, 3, -1));
    // Done for both parts ahead of the loop so that the polygons are not part of the measured
    // search.
    src->computeEdgePolygons();
    dst->computeEdgePolygons();
    for (auto _ : state) {
        // The search starts from a new mapping every time and cannot profit from the previous
        // vertex map. Its setup is included in the time.
        auto m = mapping(*src, *dst, {0}, {0});
        TnVnCopyData data;
        m->deduceMapping(data, CollectAll);
        benchmark::DoNotOptimize(m->getVtxMap().data());
    }
}
BENCHMARK(BM_DeduceMapping<true, false>)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeduceMapping<false, false>)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeduceMapping<true, true>)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeduceMapping<false, true>)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// k unit squares in a row (domains 1..k) and their copies 5 higher (k + 1..2k); the targets are
// listed in reverse, so that the first target's source is tried last and every later source
// meets its target last.
void BM_MapMultipleEntities(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    Part2Table t;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < k; ++i) {
            // A step of 2 leaves a gap of 1 between unit squares, so no two share a vertex or an
            // edge. The label counts on through the rows: with k = 8, square 2 of row 1 gets 8 + 2
            // + 1 = 11.
            const double x = 2.0 * i, y = 5.0 * row;
            addPolygon(t, {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}, row * k + i + 1);
        }
    auto g = makePart(t);
    g->computeEdgePolygons();
    qnvec::Vector<int> s, d;
    // The lists count from 0 whereas the labels count from 1, so entry 0 means domain 1. With k =
    // 8 the sources are 0 to 7 and the targets 15 down to 8.
    for (int i = 0; i < k; ++i) s.push_back(i), d.push_back(2 * k - 1 - i);
    for (auto _ : state) {
        // Built directly instead of through mapping(), which passes false for the flag: source and
        // target are the same part here. The edge map is left empty.
        auto m = std::make_unique<CopyMapping2>(*g, *g, true, s, d, CopyMapping2::EdgeMap());
        m->setAdjacency(qngeom::dom2adj_cast(g->getDomAdj()), qngeom::dom2adj_cast(g->getDomAdj()));
        m->mapMultipleEntities(2);
        benchmark::DoNotOptimize(m->getTgtMapSrc().data());
    }
}
BENCHMARK(BM_MapMultipleEntities)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
