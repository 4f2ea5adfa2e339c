// The 3-D copy mapping: the three-point similarity and Geom3::getTransformation against Eigen's
// umeyama, the growth of the fast face path with the size of a prism, and the plain nearest
// search of matchVerticesByDistance against nanoflann's k-d tree.
#include <Eigen/Geometry>
#include <nanoflann.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "copymap/prismtable.h"
#include "copymapping3.h"
#include "dom3adj.h"
#include "geom3.h"
#include "initializegeom.h"
#include "prop.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

using qngeom::CopyMapping3;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

std::shared_ptr<Tavrel3Part> makePart(const qntavrel::Part3Table& t) {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
    return std::make_shared<Tavrel3Part>(t);
}

std::shared_ptr<Tavrel3Part> image(const qntavrel::Part3Table& t, const Array<double, 2>& h) {
    auto p = makePart(t);
    qnbase::Prop in, out;
    p->transform(h, in, out);
    return p;
}

// Three point pairs of a similarity with scale 1.7.
struct Triple {
    std::vector<double> p = {0.1, 0.2, 0.3, 1.4, -0.5, 0.6, -0.7, 0.8, 1.9}, q;
    Triple() {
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

qnbase::Prop faceCopy(int source, int target) {
    qnbase::Prop in;
    in.setCheck("edim", new qnbase::ChkInt(2));
    in.setCheck("source", new qnbase::ChkVectorInt());
    in.setCheck("target", new qnbase::ChkVectorInt());
    in.setCheck("direction", new qnbase::ChkString("auto"));
    in.setCheck("copydimension", new qnbase::ChkInt());
    in.setCheck("showmappinghint", new qnbase::ChkInt(1));
    in.setCheck("sourceedg", new qnbase::ChkVectorInt());
    in.setCheck("targetedg", new qnbase::ChkVectorInt());
    in.setCheck("faceInnerPointsIsSet", new qnbase::ChkVectorInt());
    in.set("source", qnbase::VecInt{source});
    in.set("target", qnbase::VecInt{target});
    in.set("copydimension", 2);
    return in;
}

// The top of a prism with n-gon ends onto its bottom in one geometry (connecting edges), the
// adjacency and edge polygons built beforehand.
void BM_FastPathSameGeometry(benchmark::State& state) {
    auto p = makePart(prismtable::prismTable(static_cast<int>(state.range(0))));
    {
        qnbase::Prop in = faceCopy(0, 1), out;
        p->getCopyMapping(in, out);
    }
    for (auto _ : state) {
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
    auto run = [&] {
        qnbase::Prop in = faceCopy(0, 0), out;
        in.set("sourceedg", qnbase::VecInt{0});
        in.set("targetedg", qnbase::VecInt{0});
        b->getCopyMapping(*a, in, out, none);
        return out;
    };
    run();
    for (auto _ : state) benchmark::DoNotOptimize(run());
}
BENCHMARK(BM_FastPathSameGeometry)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastPathRotatedCopy)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// --- Nearest boundary vertices: the plain search against a k-d tree ---

struct Points {
    std::vector<double> xyz;
    std::size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    double kdtree_get_pt(std::size_t i, std::size_t d) const { return xyz[3 * i + d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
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
        m = std::make_unique<CopyMapping3>(*a, *b, false, qnvec::Vector<int>{0}, qnvec::Vector<int>{0},
                                           CopyMapping3::EdgeMap(static_cast<std::size_t>(b->getNumEnt(1))));
        m->setAdjacency(qngeom::dom3adj_cast(a->getDomAdj()), qngeom::dom3adj_cast(b->getDomAdj()));
        m->collectBoundaryEntities();
        Array<double, 2> c;
        a->getVtxCoord(c);
        for (int v : m->getSrcBndVtx())
            for (int i = 0; i < 3; ++i) src.xyz.push_back(c(i, v));
        b->getVtxCoord(c);
        for (int v : m->getDstBndVtx())
            for (int i = 0; i < 3; ++i) dst.push_back(c(i, v));
    }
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
    const double lim = 3.0 * c.m->getResTol() * c.m->getResTol();
    std::vector<int> map(c.dst.size() / 3);
    for (auto _ : state) {
        KdTree tree(3, c.src, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        bool all = true;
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
BENCHMARK(BM_MatchByDistance_ours)->Name("MatchByDistance/ours")->RangeMultiplier(2)->Range(16, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchByDistance_peer)->Name("MatchByDistance/peer")->RangeMultiplier(2)->Range(16, 1024)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
