// The 3-D copy mapping: the three-point similarity, the triangle similarity of the candidate
// search and Geom3::getTransformation against Eigen's umeyama, the growth of the fast face path
// with the size of a prism, the plain nearest search of matchVerticesByDistance and the vertex
// count of the candidate search against nanoflann's k-d tree, and the growth of the deduction
// and of the array copy.
#include <Eigen/Geometry>
#include <nanoflann.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "copymap/copyrequest.h"
#include "copymap/prismtable.h"
#include "copymapping3.h"
#include "dom3adj.h"
#include "geom3.h"
#include "initializegeom.h"
#include "prop.h"
#include "tnvncopydata.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

using qngeom::CopyMapping3;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

std::shared_ptr<Tavrel3Part> makePart(const qntavrel::Part3Table& t) {
    // The static initializer makes initializeTavrelGeom run once, ahead of the first part
    // constructed here, however many parts follow.
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
    return std::make_shared<Tavrel3Part>(t);
}

// Transforms a newly built part in place. The table stays untouched, so a caller can build the
// original and its image from the same one, with the same entity numbering going in.
std::shared_ptr<Tavrel3Part> image(const qntavrel::Part3Table& t, const Array<double, 2>& h) {
    auto p = makePart(t);
    qnbase::Prop in, out;
    p->transform(h, in, out);
    return p;
}

// Three point pairs of a similarity with scale 1.7.
struct Triple {
    // Points are packed as x, y, z one after another. q starts empty and is filled by the
    // constructor.
    std::vector<double> p = {0.1, 0.2, 0.3, 1.4, -0.5, 0.6, -0.7, 0.8, 1.9}, q;
    Triple() {
        // The similarity is applied by hand: the 3 x 3 block times the point plus column 3 as
        // translation. For k = 1 the point read is p[3..5] = (1.4, -0.5, 0.6). The pairs therefore
        // fit exactly up to rounding.
        const Array<double, 2> h = prismtable::similarity3(DVec3(1, 2, 3), 0.8, 1.7, DVec3(1, -2, 3));
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                q.push_back(h(i, 0) * p[3 * k] + h(i, 1) * p[3 * k + 1] + h(i, 2) * p[3 * k + 2] + h(i, 3));
    }
};

void BM_Fit_ours(benchmark::State& state) {
    auto cube = makePart(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    CopyMapping3 m(*cube);
    Triple t;
    for (auto _ : state) benchmark::DoNotOptimize(m.computeTransformation(t.p.data(), t.q.data(), 0));
}
void BM_Fit_peer(benchmark::State& state) {
    Triple t;
    // Eigen matrices are column-major by default, so each column of the mapped 3 x 3 block is one
    // packed point, the layout umeyama expects. The maps only view the vectors of t, which must
    // stay alive and keep their size.
    const Eigen::Map<const Eigen::Matrix3d> src(t.p.data()), dst(t.q.data());
    for (auto _ : state) {
        Eigen::Matrix4d h = Eigen::umeyama(src, dst, true);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_Fit_ours)->Name("Fit/ours");
BENCHMARK(BM_Fit_peer)->Name("Fit/peer");

void BM_GetTransformation_ours(benchmark::State& state) {
    auto cube = makePart(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    Triple t;
    Array<double, 2> h;
    for (auto _ : state) benchmark::DoNotOptimize(cube->getTransformation(t.p, t.q, h, false));
}
void BM_GetTransformation_peer(benchmark::State& state) {
    Triple t;
    Array<double, 2> h;
    // Mapping the input and copying the result into an Array are timed as well, so that the peer
    // starts from the same vectors and ends with the same kind of matrix as getTransformation.
    for (auto _ : state) {
        const Eigen::Map<const Eigen::Matrix3d> src(t.p.data()), dst(t.q.data());
        const Eigen::Matrix4d m = Eigen::umeyama(src, dst, true);
        h.resize(4, 4);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) h(i, j) = m(i, j);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_GetTransformation_ours)->Name("GetTransformation/ours");
BENCHMARK(BM_GetTransformation_peer)->Name("GetTransformation/peer");

qnbase::Prop faceCopy(int source, int target) { return copyRequest(2, {source}, {target}, 2, std::nullopt); }

// The top of a prism with n-gon ends onto its bottom in one geometry (connecting edges), the
// adjacency and edge polygons built beforehand.
void BM_FastPathSameGeometry(benchmark::State& state) {
    auto p = makePart(prismtable::prismTable(static_cast<int>(state.range(0))));
    {
        // An untimed first call, so work that is done only once per part does not fall into the
        // measured iterations.
        qnbase::Prop in = faceCopy(0, 1), out;
        p->getCopyMapping(in, out);
    }
    for (auto _ : state) {
        // Both property sets are made anew for every call, so no output of one iteration is input
        // to the next. Their construction is part of the measured time.
        qnbase::Prop in = faceCopy(0, 1), out;
        p->getCopyMapping(in, out);
        benchmark::DoNotOptimize(out);
    }
}
// The bottom onto the bottom of a rotated copy, from an "auto" edge pair.
void BM_FastPathRotatedCopy(benchmark::State& state) {
    const auto t = prismtable::prismTable(static_cast<int>(state.range(0)));
    auto a = makePart(t);
    auto b = image(t, prismtable::similarity3(DVec3(1, 1, 0), 0.6, 1.3, DVec3(4, 0, 0)));
    std::shared_ptr<qnutil::SimpleProgress> none;
    // The call is made on the transformed part b, with the original a passed as the other
    // geometry. The edge pair 0 and 0 corresponds because both parts come from the same table.
    auto run = [&] {
        qnbase::Prop in = faceCopy(0, 0), out;
        in.set("sourceedg", qnbase::VecInt{0});
        in.set("targetedg", qnbase::VecInt{0});
        b->getCopyMapping(*a, in, out, none);
        return out;
    };
    // Run once before timing, for the same reason as in the benchmark above.
    run();
    for (auto _ : state) benchmark::DoNotOptimize(run());
}
BENCHMARK(BM_FastPathSameGeometry)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastPathRotatedCopy)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// --- Nearest boundary vertices: the plain search against a k-d tree ---

struct Points {
    // Three doubles per point without padding: coordinate d of point i is at 3 * i + d, and the
    // point count is the size divided by 3.
    std::vector<double> xyz;
    std::size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    double kdtree_get_pt(std::size_t i, std::size_t d) const { return xyz[3 * i + d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
        // Returning false tells nanoflann to compute the bounding box itself from the points.
        return false;
    }
};
using KdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Points>, Points, 3, std::size_t>;

// Bottom of one prism onto the bottom of a coincident copy.
struct Coincident {
    explicit Coincident(int n) {
        const auto t = prismtable::prismTable(n);
        a = makePart(t);
        b = makePart(t);
        // The flag is false where source and target are two parts, and true in the benchmarks
        // below that pass one part twice. The edge map is sized by the number of edges of the
        // target part b.
        m = std::make_unique<CopyMapping3>(*a, *b, false, qnvec::Vector<int>{0}, qnvec::Vector<int>{0},
                                           CopyMapping3::EdgeMap(static_cast<std::size_t>(b->getNumEnt(1))));
        // The adjacency has to be in place before the boundary is collected, and the boundary
        // lists are read only after that.
        m->setAdjacency(qngeom::dom3adj_cast(a->getDomAdj()), qngeom::dom3adj_cast(b->getDomAdj()));
        m->collectBoundaryEntities();
        // One array serves both parts: the source coordinates are copied out before the second
        // getVtxCoord replaces them.
        Array<double, 2> c;
        a->getVtxCoord(c);
        for (int v : m->getSrcBndVtx())
            for (int i = 0; i < 3; ++i) src.xyz.push_back(c(i, v));
        b->getVtxCoord(c);
        for (int v : m->getDstBndVtx())
            for (int i = 0; i < 3; ++i) dst.push_back(c(i, v));
    }
    // The mapping is declared after the parts it was constructed from, so it is destroyed before
    // them. Keep this order when adding members.
    std::shared_ptr<Tavrel3Part> a, b;
    std::unique_ptr<CopyMapping3> m;
    Points src;
    std::vector<double> dst;
};

void BM_MatchByDistance_ours(benchmark::State& state) {
    Coincident c(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(c.m->matchVerticesByDistance());
}
void BM_MatchByDistance_peer(benchmark::State& state) {
    Coincident c(static_cast<int>(state.range(0)));
    // The tree reports squared distances, so the limit is squared too. Three times the squared
    // tolerance is a miss of one tolerance in each coordinate: with a tolerance of 1e-6 the limit
    // is 3e-12, a distance of about 1.7e-6.
    const double lim = 3.0 * c.m->getResTol() * c.m->getResTol();
    std::vector<int> map(c.dst.size() / 3);
    for (auto _ : state) {
        // The tree is built inside the loop, so the peer's time covers construction plus queries,
        // as a single matching call would need both.
        KdTree tree(3, c.src, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        bool all = true;
        // Stops at the first target vertex whose nearest source is too far away. Since the parts
        // coincide, the loop normally runs through all vertices, which is the full-cost case.
        for (std::size_t k = 0; k < map.size() && all; ++k) {
            std::size_t idx = 0;
            double d2 = 0;
            tree.knnSearch(&c.dst[3 * k], 1, &idx, &d2);
            all = d2 < lim;
            map[k] = static_cast<int>(idx);
        }
        benchmark::DoNotOptimize(all);
    }
}
// Doubles the polygon size from 16 to 1024, seven sizes in all. The peer uses the same range so
// that the pairs line up.
BENCHMARK(BM_MatchByDistance_ours)->Name("MatchByDistance/ours")->RangeMultiplier(2)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchByDistance_peer)->Name("MatchByDistance/peer")->RangeMultiplier(2)->Range(16, 1024)->Unit(benchmark::kMicrosecond);

// --- The candidate search ---

void BM_Triangles_ours(benchmark::State& state) {
    auto cube = makePart(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    CopyMapping3 m(*cube, *cube, true, {0}, {1}, {});
    Triple t;
    // Unpacks point k from the flat list. This happens before the loop, so only the fit from the
    // six points is timed.
    auto at = [](const std::vector<double>& v, int k) { return DVec3(v[3 * k], v[3 * k + 1], v[3 * k + 2]); };
    const DVec3 s1 = at(t.p, 0), s2 = at(t.p, 1), s3 = at(t.p, 2), p1 = at(t.q, 0), p2 = at(t.q, 1), p3 = at(t.q, 2);
    for (auto _ : state) benchmark::DoNotOptimize(m.transformationFromTriangles(s1, s2, s3, p1, p2, p3, false));
}
void BM_Triangles_peer(benchmark::State& state) {
    Triple t;
    const Eigen::Map<const Eigen::Matrix3d> src(t.p.data()), dst(t.q.data());
    for (auto _ : state) {
        Eigen::Matrix4d h = Eigen::umeyama(src, dst, true);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_Triangles_ours)->Name("Triangles/ours");
BENCHMARK(BM_Triangles_peer)->Name("Triangles/peer");

// The 1,000 vertices of a prism of 500-gons and a rotated, scaled copy, under the similarity
// that carries one onto the other.
struct Thousand {
    // The copy b is made with h, and the same h is then set on the mapping. Transformed source
    // vertices thus land on vertices of b up to rounding, and the count runs over matches rather
    // than misses.
    Thousand() {
        const auto t = prismtable::prismTable(500);
        h = prismtable::similarity3(DVec3(1, 2, 3), 0.7, 1.3, DVec3(1, -2, 0.5));
        a = makePart(t);
        b = image(t, h);
        m = std::make_unique<CopyMapping3>(*a, *b, false, qnvec::Vector<int>{0}, qnvec::Vector<int>{0},
                                           CopyMapping3::EdgeMap(static_cast<std::size_t>(b->getNumEnt(1))));
        // One index list serves both sides, because a and b come from the same table and have
        // equally many vertices.
        for (int v = 0; v < a->getNumEnt(0); ++v) all.push_back(v);
        // The keys and the matrix are prepared here once, so the timed call to
        // countMatchedVertices finds both in the mapping.
        m->prepareVertexKeys(all, all);
        m->setHomMatrix(h);
        a->getVtxCoord(src);
        Array<double, 2> d;
        b->getVtxCoord(d);
        for (int v : all)
            for (int i = 0; i < 3; ++i) dst.xyz.push_back(d(i, v));
    }
    // As in Coincident, the mapping comes after the parts so that it is destroyed first.
    Array<double, 2> h, src;
    std::shared_ptr<Tavrel3Part> a, b;
    std::unique_ptr<CopyMapping3> m;
    qnvec::Vector<int> all;
    Points dst;
};

void BM_CountMatched_ours(benchmark::State& state) {
    Thousand c;
    for (auto _ : state) benchmark::DoNotOptimize(c.m->countMatchedVertices(0));
}
void BM_CountMatched_peer(benchmark::State& state) {
    Thousand c;
    // Built outside the loop, in step with prepareVertexKeys on the other side: both benchmarks
    // time the queries only.
    KdTree tree(3, c.dst, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const double tol = c.m->getResTol();
    std::vector<std::pair<std::size_t, double>> hits;
    nanoflann::SearchParams params;
    // Only the number of hits matters, so sorting them by distance would be wasted time.
    params.sorted = false;
    for (auto _ : state) {
        int count = 0;
        for (int v : c.all) {
            double q[3];
            for (int i = 0; i < 3; ++i)
                q[i] = c.h(i, 0) * c.src(0, v) + c.h(i, 1) * c.src(1, v) + c.h(i, 2) * c.src(2, v) + c.h(i, 3);
            // With the L2 metric the radius is a squared distance, hence tol * tol. The comparison
            // adds one per source vertex, however many targets lie within reach.
            count += tree.radiusSearch(q, tol * tol, hits, params) > 0;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CountMatched_ours)->Name("CountMatched/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountMatched_peer)->Name("CountMatched/peer")->Unit(benchmark::kMicrosecond);

// A planar polygon face through the given angles on the unit circle (a surface object).
qntavrel::Part3Table polygonFace(const std::vector<double>& angles) {
    // Vertex i, edge i and entry i of the face's lists all belong to angle i. Consecutive angles,
    // including last to first, must give distinct points, because each edge direction is divided
    // by its length.
    qntavrel::Part3Table t;
    t.type = 2;
    const int n = static_cast<int>(angles.size());
    for (double a : angles) {
        qntavrel::Part3Table::Vertex v;
        v.point = DVec3(std::cos(a), std::sin(a), 0);
        t.vertices.push_back(v);
    }
    qntavrel::Part3Table::Face f;
    for (int i = 0; i < n; ++i) {
        qntavrel::Part3Table::Edge e;
        // The remainder closes the outline: with n = 4, edge 3 runs from vertex 3 back to vertex
        // 0.
        e.start = i, e.end = (i + 1) % n;
        const DVec3 p = t.vertices[static_cast<std::size_t>(i)].point, d = t.vertices[static_cast<std::size_t>(e.end)].point - p;
        // With a unit direction the parameter is the arc length, so the range 0 to d.norm() ends
        // exactly at the end vertex, and t1 below must be that same length.
        e.curve = std::make_shared<qntavrel::TavrelLine3>(p, d * (1.0 / d.norm()), 0.0, d.norm());
        e.t1 = d.norm();
        t.edges.push_back(e);
        f.edges.emplace_back(i, 1);
        // The plane below has its origin at zero and the x and y unit vectors as axes, so the
        // surface parameters of a vertex equal its x and y coordinates.
        f.vertexParams.push_back({i, std::cos(angles[static_cast<std::size_t>(i)]), std::sin(angles[static_cast<std::size_t>(i)])});
    }
    // The range -1 to 1 in both directions encloses the unit circle, so every vertex parameter
    // lies inside it. parBox has to agree with it.
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -1, 1, -1, 1);
    f.parBox = {-1, 1, -1, 1};
    t.faces.push_back(f);
    return t;
}

// deduceMapping of a face onto a rotated, scaled copy in another geometry; the counters give
// the triangle fits and the scorings of one run.
void deductionGrowth(benchmark::State& state, bool regular) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> angles;
    // The fixed seed gives the same polygon for a given size in every run, so times and counters
    // can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 2 * std::numbers::pi);
    for (int i = 0; i < n; ++i) angles.push_back(regular ? 2 * std::numbers::pi * i / n : u(rng));
    // Sorted angles on a circle visit the vertices in one turn, which makes the random polygon
    // convex. Unsorted ones would let its edges cross.
    std::sort(angles.begin(), angles.end());
    const auto t = polygonFace(angles);
    auto a = makePart(t);
    auto b = image(t, prismtable::similarity3(DVec3(1, 2, 3), 0.9, 1.6, DVec3(2, 0, 1)));
    std::shared_ptr<qnutil::SimpleProgress> none;
    auto run = [&] {
        // Each run gets a new mapping, so no deduction begins with the state of an earlier one and
        // the fit and scoring counts belong to a single run. Construction and setAdjacency are
        // therefore timed too.
        CopyMapping3 m(*a, *b, false, {0}, {0}, CopyMapping3::EdgeMap(static_cast<std::size_t>(b->getNumEnt(1))));
        m.setAdjacency(qngeom::dom3adj_cast(a->getDomAdj()), qngeom::dom3adj_cast(b->getDomAdj()));
        TnVnCopyData data;
        m.deduceMapping(data, false, 2, none);
        return std::make_pair(m.getTriangleFits(), m.getScorings());
    };
    // The counters come from this untimed run. The input does not change, so it stands for the
    // timed ones.
    const auto counts = run();
    for (auto _ : state) benchmark::DoNotOptimize(run());
    state.counters["fits"] = static_cast<double>(counts.first);
    state.counters["scorings"] = static_cast<double>(counts.second);
}
void BM_DeduceRegularPolygon(benchmark::State& state) { deductionGrowth(state, true); }
void BM_DeduceRandomConvexPolygon(benchmark::State& state) { deductionGrowth(state, false); }
BENCHMARK(BM_DeduceRegularPolygon)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeduceRandomConvexPolygon)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// k unit boxes in a row and k translated copies as one part of 2 k domains (box j is domain j).
qntavrel::Part3Table boxRows(int k) {
    qntavrel::Part3Table t;
    t.type = 3;
    for (int j = 0; j < 2 * k; ++j) {
        // Boxes are 2 apart in x and the second row is at y = 3, so unit boxes do not touch. With
        // k = 4, box 5 starts at (2, 3, 0), the copy of box 1.
        const DVec3 at(2.0 * (j % k), j < k ? 0.0 : 3.0, 0.0);
        const qntavrel::Part3Table b = qntavrel::makeBlock(at, at + DVec3(1, 1, 1));
        // The offsets are taken before anything of this box is appended. Read later, they would
        // already include its own entities, and edges and faces would point past them.
        const int v0 = static_cast<int>(t.vertices.size()), e0 = static_cast<int>(t.edges.size());
        t.vertices.insert(t.vertices.end(), b.vertices.begin(), b.vertices.end());
        for (auto e : b.edges) {
            e.start += v0, e.end += v0;
            t.edges.push_back(e);
        }
        for (auto f : b.faces) {
            // Only the edge index is shifted; the value paired with it stays as it is.
            for (auto& [e, value] : f.edges) e += e0;
            for (auto& p : f.vertexParams) p.vertex += v0;
            // Positive domain numbers are raised by the domains added so far, while 0 belongs to
            // no box and must stay 0. For the third box, with two domains present, 1 becomes 3.
            if (f.up > 0) f.up += t.numDomains;
            if (f.down > 0) f.down += t.numDomains;
            t.faces.push_back(f);
        }
        // Must follow the face loop, which needs the count without this box.
        t.numDomains += b.numDomains;
    }
    return t;
}

// mapMultipleEntities of the k boxes onto their copies listed in reverse order.
void BM_ArrayCopyBoxes(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    auto p = makePart(boxRows(k));
    qnvec::Vector<int> src, dst;
    // With k = 4 the sources 0, 1, 2, 3 are listed against 7, 6, 5, 4, so the box that is the
    // translate of a source is not at the same list position.
    for (int j = 0; j < k; ++j) src.push_back(j), dst.push_back(2 * k - 1 - j);
    std::shared_ptr<qnutil::SimpleProgress> none;
    for (auto _ : state) {
        // A new mapping per iteration, because the search leaves its pairing in the object, where
        // getTgtMapSrc reads it.
        CopyMapping3 m(*p, *p, true, src, dst, CopyMapping3::EdgeMap(static_cast<std::size_t>(p->getNumEnt(1))));
        m.setAdjacency(qngeom::dom3adj_cast(p->getDomAdj()), qngeom::dom3adj_cast(p->getDomAdj()));
        m.mapMultipleEntities(3, none);
        benchmark::DoNotOptimize(m.getTgtMapSrc());
    }
}
BENCHMARK(BM_ArrayCopyBoxes)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
