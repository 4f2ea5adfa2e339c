// Benchmarks of the mesh import: analyze on a block of 290 x 290 grids per side and on a
// latitude-longitude sphere (about 10^6 triangles each), and createMeshData's duplicate pass
// against sorting the sorted index triples and comparing neighbours.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"
#include "geommeshimport.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "runlog.h"
#include "utilserialfactory.h"

namespace {

struct Mesh {
    Array<double, 2> points;
    Array<int, 2> tris;
};

Mesh makeMesh(const std::vector<std::array<double, 3>>& pts, const std::vector<std::array<int, 3>>& tris) {
    Mesh m{Array<double, 2>(3, static_cast<int64_t>(pts.size())), Array<int, 2>(3, static_cast<int64_t>(tris.size()))};
    for (size_t i = 0; i < pts.size(); ++i)
        for (int k = 0; k < 3; ++k) m.points(k, i) = pts[i][k];
    for (size_t i = 0; i < tris.size(); ++i)
        for (int k = 0; k < 3; ++k) m.tris(k, i) = tris[i][k];
    return m;
}

// A cube of n x n cells per side, outward triangles.
Mesh block(int n) {
    std::vector<std::array<double, 3>> pts;
    std::vector<std::array<int, 3>> tris;
    std::unordered_map<int64_t, int> ids;
    auto id = [&](int x, int y, int z) {
        const int64_t key = (int64_t(x) * (n + 1) + y) * (n + 1) + z;
        auto [it, isNew] = ids.emplace(key, static_cast<int>(pts.size()));
        if (isNew) pts.push_back({double(x), double(y), double(z)});
        return it->second;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            for (int u = 0; u < n; ++u)
                for (int v = 0; v < n; ++v) {
                    int c[4];
                    const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; ++k) {
                        int p[3];
                        p[axis] = side * n;
                        p[(axis + 1) % 3] = u + du[k];
                        p[(axis + 2) % 3] = v + dv[k];
                        c[k] = id(p[0], p[1], p[2]);
                    }
                    // (axis+1) x (axis+2) is +axis: counter-clockwise faces outward on side 1.
                    if (side == 1) {
                        tris.push_back({c[0], c[1], c[2]});
                        tris.push_back({c[0], c[2], c[3]});
                    } else {
                        tris.push_back({c[0], c[2], c[1]});
                        tris.push_back({c[0], c[3], c[2]});
                    }
                }
    return makeMesh(pts, tris);
}

Mesh sphere(int nLat, int nLon) {
    std::vector<std::array<double, 3>> pts;
    std::vector<std::array<int, 3>> tris;
    pts.push_back({0, 0, 1});
    for (int i = 1; i < nLat; ++i)
        for (int j = 0; j < nLon; ++j) {
            const double t = M_PI * i / nLat, p = 2 * M_PI * j / nLon;
            pts.push_back({std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)});
        }
    pts.push_back({0, 0, -1});
    const int south = static_cast<int>(pts.size()) - 1;
    auto at = [&](int i, int j) { return 1 + (i - 1) * nLon + (j % nLon); };
    for (int j = 0; j < nLon; ++j) tris.push_back({0, at(1, j), at(1, j + 1)});
    for (int i = 1; i + 1 < nLat; ++i)
        for (int j = 0; j < nLon; ++j) {
            tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    for (int j = 0; j < nLon; ++j) tris.push_back({south, at(nLat - 1, j + 1), at(nLat - 1, j)});
    return makeMesh(pts, tris);
}

class Importer : public qngeom::GeomMeshImport {
public:
    using GeomMeshImport::createMeshData;
};

qnbase::Prop options(bool faceParam, bool createGeom) {
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    qnbase::Prop p;
    p.init("faceparam", std::string(faceParam ? "on" : "off"));
    qngeom::GeomMeshImport::checkGeomImport(p, 3, false);
    if (createGeom) p.setInt("creategeom", 1);
    return p;
}

double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void analyzeMesh(benchmark::State& state, const Mesh& mesh, bool faceParam) {
    const qnbase::Prop opts = options(faceParam, true);
    qnutil::RunInfo info;
    qnutil::RunLog log(info, "import", false, true, false);
    for (auto _ : state) {
        Importer imp;
        Array<int, 2> tris = mesh.tris;
        qngeom::GeomMeshImport::IntVec domains;
        imp.createMeshData(mesh.points, tris, domains, opts, info, log, 1);
        benchmark::DoNotOptimize(imp.getDomTri().data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.tris.extent(1));
    state.counters["peak_rss_MB"] = peakRssMb();
}

const Mesh& theBlock() {
    static const Mesh m = block(290);
    return m;
}

const Mesh& theSphere() {
    static const Mesh m = sphere(500, 1000);
    return m;
}

void BM_AnalyzeBlock(benchmark::State& state) { analyzeMesh(state, theBlock(), state.range(0) != 0); }
void BM_AnalyzeSphere(benchmark::State& state) { analyzeMesh(state, theSphere(), state.range(0) != 0); }

void BM_Duplicates_ours(benchmark::State& state) {
    const Mesh& mesh = theBlock();
    const qnbase::Prop opts = options(false, false);
    qnutil::RunInfo info;
    qnutil::RunLog log(info, "import", false, true, false);
    for (auto _ : state) {
        Importer imp;
        Array<int, 2> tris = mesh.tris;
        qngeom::GeomMeshImport::IntVec domains;
        imp.createMeshData(mesh.points, tris, domains, opts, info, log, 1);
        benchmark::DoNotOptimize(imp.getElemTri().data());
    }
}

void BM_Duplicates_peer(benchmark::State& state) {
    const Mesh& mesh = theBlock();
    for (auto _ : state) {
        const size_t n = mesh.tris.extent(1);
        std::vector<std::array<int, 4>> keys(n);
        for (size_t t = 0; t < n; ++t) {
            keys[t] = {mesh.tris(0, t), mesh.tris(1, t), mesh.tris(2, t), static_cast<int>(t)};
            std::sort(keys[t].begin(), keys[t].begin() + 3);
        }
        std::sort(keys.begin(), keys.end());
        std::vector<char> keep(n, 1);
        for (size_t i = 1; i < n; ++i)
            if (std::equal(keys[i].begin(), keys[i].begin() + 3, keys[i - 1].begin())) keep[keys[i][3]] = 0;
        Array<int, 2> out(3, static_cast<int64_t>(std::count(keep.begin(), keep.end(), 1)));
        for (size_t t = 0, j = 0; t < n; ++t)
            if (keep[t]) {
                for (int c = 0; c < 3; ++c) out(c, j) = mesh.tris(c, t);
                ++j;
            }
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_AnalyzeBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnalyzeSphere)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Duplicates_ours)->Name("Duplicates/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicates_peer)->Name("Duplicates/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
