// Benchmarks of the mesh import: analyze on a block of 290 x 290 grids per side and on a
// latitude-longitude sphere (about 10^6 triangles each) against Gmsh's classifySurfaces on the
// same triangles as a discrete surface, with "faceparam" off and on (Gmsh without and with
// reparametrization), the planar partition of the block against CGAL's region growing, and
// createMeshData's duplicate pass against sorting the sorted index triples and comparing
// neighbours. Peak memory: the growth of the resident set over one run in a child process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing_on_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <gmsh.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// One mesh that all benchmarks here start from, laid out as 3 x n arrays: column i holds the
// coordinates of point i, or the three zero-based point indices of triangle i. The peers convert
// it to their own structures inside the measured run, so that conversion is part of their time.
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
    // Gives the lattice point its index, adding it on first sight. Coordinates run from 0 to n, so
    // base n + 1 makes the key unique: with n = 290 the far corner has key 291^3 - 1 = 24642170.
    // Cube sides that meet at an edge thus share points, which keeps the surface closed.
    auto id = [&](int x, int y, int z) {
        const int64_t key = (int64_t(x) * (n + 1) + y) * (n + 1) + z;
        // The size before the push is the new point's index. If the key is already there, emplace
        // leaves the map as it was and the stored index is returned.
        auto [it, isNew] = ids.emplace(key, static_cast<int>(pts.size()));
        if (isNew) pts.push_back({double(x), double(y), double(z)});
        return it->second;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            for (int u = 0; u < n; ++u)
                for (int v = 0; v < n; ++v) {
                    // Corners in the order (0,0), (1,0), (1,1), (0,1), which runs
                    // counter-clockwise in (u, v).
                    int c[4];
                    const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; ++k) {
                        int p[3];
                        // The two free axes follow cyclically: for axis 1, u runs along z and v
                        // along x.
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
                        // Side 0 needs its normal along -axis, so both triangles swap their last
                        // two corners.
                        tris.push_back({c[0], c[2], c[1]});
                        tris.push_back({c[0], c[3], c[2]});
                    }
                }
    return makeMesh(pts, tris);
}

// Unit sphere with a single point at each pole and nLat - 1 rings of nLon points between them,
// outward triangles. The poles are closed by fans, so no triangle is degenerate.
Mesh sphere(int nLat, int nLon) {
    std::vector<std::array<double, 3>> pts;
    std::vector<std::array<int, 3>> tris;
    pts.push_back({0, 0, 1});
    for (int i = 1; i < nLat; ++i)
        for (int j = 0; j < nLon; ++j) {
            // t is the angle from the +z pole and p the longitude. The loop leaves out t = 0 and t
            // = pi, where a whole ring would fall on one point.
            const double t = M_PI * i / nLat, p = 2 * M_PI * j / nLon;
            pts.push_back({std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)});
        }
    pts.push_back({0, 0, -1});
    const int south = static_cast<int>(pts.size()) - 1;
    // Index of point j on ring i, for i from 1 to nLat - 1; the 1 skips the north pole. The modulo
    // closes the ring: with nLon = 1000, at(2, 1000) is 1001, the same as at(2, 0).
    auto at = [&](int i, int j) { return 1 + (i - 1) * nLon + (j % nLon); };
    for (int j = 0; j < nLon; ++j) tris.push_back({0, at(1, j), at(1, j + 1)});
    for (int i = 1; i + 1 < nLat; ++i)
        for (int j = 0; j < nLon; ++j) {
            tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    // The ring is walked backwards here compared with the north fan, because the outward side is
    // now seen from below.
    for (int j = 0; j < nLon; ++j) tris.push_back({south, at(nLat - 1, j + 1), at(nLat - 1, j)});
    return makeMesh(pts, tris);
}

// The using-declaration makes createMeshData callable from the benchmarks, which run the import
// directly on arrays.
class Importer : public qngeom::GeomMeshImport {
public:
    using GeomMeshImport::createMeshData;
};

// Both initializers run before the property list is built. creategeom is added after
// checkGeomImport, so that call does not see it, and it is left unset when createGeom is false.
qnbase::Prop options(bool faceParam, bool createGeom) {
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    qnbase::Prop p;
    p.init("faceparam", std::string(faceParam ? "on" : "off"));
    qngeom::GeomMeshImport::checkGeomImport(p, 3, false);
    if (createGeom) p.setInt("creategeom", 1);
    return p;
}

// A "VmRSS" or "VmHWM" line of /proc/self/status, in kB.
double statusKb(const char* field) {
    // Stays 0 if the file cannot be opened or no line has the field.
    double kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        // The colon must follow the name directly, so a longer field name with the same beginning
        // does not match. atof then skips the blanks and stops at the unit.
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
        std::fclose(f);
    }
    return kb;
}

// The largest growth of the resident set, in MB, while f runs once in a forked child whose
// high-water mark starts afresh at its current resident set, after the free heap pages left by
// earlier runs went back to the system.
double peakGrowthMb(const std::function<void()>& f) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // If fork fails, pid is -1 and the code goes on as the parent: the pipe has no writer left,
    // the read returns nothing and the result is -1.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            // Writing 5 resets VmHWM to the present resident set. Without it, a peak reached
            // before this point could hide the growth caused by f.
            std::fputs("5", clear);
            std::fclose(clear);
        }
        // Read after the trim and the reset, so that it is the level from which the new peak
        // rises.
        const double before = statusKb("VmRSS");
        f();
        const double grown = (statusKb("VmHWM") - before) / 1024.0;
        // _exit skips the exit handlers and does not flush the stdio buffers inherited from the
        // parent, whose pending output would otherwise appear twice.
        if (write(fds[1], &grown, sizeof grown) != sizeof grown) _exit(1);
        _exit(0);
    }
    // The parent has to drop its own write end, or the read below would wait forever if the child
    // died before writing.
    close(fds[1]);
    double grown = -1;
    // A child that ended early leaves a short read, reported as -1.
    if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    close(fds[0]);
    int status = 0;
    // Reaps the child so that it does not stay as a zombie; its exit status is not looked at.
    waitpid(pid, &status, 0);
    return grown;
}

void analyzeOnce(const Mesh& mesh, const qnbase::Prop& opts) {
    qnutil::RunInfo info;
    qnutil::RunLog log(info, "import", false, true, false);
    Importer imp;
    // createMeshData is handed a local array, not the shared mesh that later runs start from.
    // Making the copy is part of the measured time.
    Array<int, 2> tris = mesh.tris;
    qngeom::GeomMeshImport::IntVec domains;
    imp.createMeshData(mesh.points, tris, domains, opts, info, log, 1);
    benchmark::DoNotOptimize(imp.getDomTri().data());
}

void analyzeMesh(benchmark::State& state, const Mesh& mesh, bool faceParam) {
    const qnbase::Prop opts = options(faceParam, true);
    for (auto _ : state) analyzeOnce(mesh, opts);
    state.counters["triangles"] = static_cast<double>(mesh.tris.extent(1));
    // One more run, after the timed loop, so forking and reading the memory figures do not count
    // in the time.
    state.counters["peak_MB"] = peakGrowthMb([&] { analyzeOnce(mesh, opts); });
}

// Gmsh: the triangles as one discrete surface, classified at 0.35 rad.
void gmshOnce(const Mesh& mesh, bool reparametrize) {
    gmsh::model::add("import");
    const int tag = gmsh::model::addDiscreteEntity(2);
    const size_t n = mesh.points.extent(1), t = mesh.tris.extent(1);
    std::vector<std::size_t> nodes(n), elems(t), conn(3 * t);
    std::vector<double> coords(3 * n);
    for (size_t i = 0; i < n; ++i) {
        // Gmsh tags start at 1, so point 0 becomes node 1, and the connectivity below is shifted
        // in the same way.
        nodes[i] = i + 1;
        for (int k = 0; k < 3; ++k) coords[3 * i + k] = mesh.points(k, i);
    }
    for (size_t e = 0; e < t; ++e) {
        elems[e] = e + 1;
        for (int k = 0; k < 3; ++k) conn[3 * e + k] = static_cast<std::size_t>(mesh.tris(k, e)) + 1;
    }
    // The nodes go in before the elements that refer to them. Element type 2 is Gmsh's three-node
    // triangle.
    gmsh::model::mesh::addNodes(2, tag, nodes, coords);
    gmsh::model::mesh::addElementsByType(tag, 2, elems, conn);
    // 0.35 rad is about 20 degrees. The block's sides meet at 90 degrees and are split apart,
    // while neighbouring rings of the sphere are only 180 / 500 = 0.36 degrees apart.
    gmsh::model::mesh::classifySurfaces(0.35, true, reparametrize, M_PI);
    std::vector<std::pair<int, int>> surfaces;
    gmsh::model::getEntities(surfaces, 2);
    benchmark::DoNotOptimize(surfaces.data());
    // Removes the current model, so that repeated runs do not pile up models in the library's
    // global state.
    gmsh::model::remove();
}

void gmshMesh(benchmark::State& state, const Mesh& mesh, bool reparametrize) {
    // Gmsh is set up once per process, on the first call and before the timed loop; the options
    // can only be set after initialize. It is kept silent and on one thread.
    static const bool initialized = [] {
        gmsh::initialize();
        gmsh::option::setNumber("General.Terminal", 0);
        gmsh::option::setNumber("General.NumThreads", 1);
        return true;
    }();
    (void)initialized;
    for (auto _ : state) gmshOnce(mesh, reparametrize);
    state.counters["peak_MB"] = peakGrowthMb([&] { gmshOnce(mesh, reparametrize); });
}

// CGAL: least-squares planar regions grown over a Surface_mesh at the import's 0.35 rad.
void cgalOnce(const Mesh& mesh) {
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    using Neighbors = CGAL::Shape_detection::Polygon_mesh::One_ring_neighbor_query<SurfaceMesh>;
    using Planes = CGAL::Shape_detection::Polygon_mesh::Least_squares_plane_fit_region<Kernel, SurfaceMesh>;
    using Growing = CGAL::Shape_detection::Region_growing<SurfaceMesh::Face_range, Neighbors, Planes>;
    SurfaceMesh sm;
    const size_t n = mesh.points.extent(1), t = mesh.tris.extent(1);
    std::vector<SurfaceMesh::Vertex_index> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = sm.add_vertex(Kernel::Point_3(mesh.points(0, i), mesh.points(1, i), mesh.points(2, i)));
    for (size_t e = 0; e < t; ++e) sm.add_face(v[mesh.tris(0, e)], v[mesh.tris(1, e)], v[mesh.tris(2, e)]);
    Neighbors neighbors(sm);
    // The distance limit is 1e-6 and the angle limit is given in degrees, about 20.05. A minimum
    // size of 1 lets even a single triangle form a region.
    Planes planes(sm, 1e-6, 0.35 * 180 / M_PI, 1, get(CGAL::vertex_point, sm));
    // Region_growing keeps a reference to the range.
    const auto range = faces(sm);
    Growing growing(range, neighbors, planes);
    std::vector<std::vector<std::size_t>> regions;
    growing.detect(std::back_inserter(regions));
    benchmark::DoNotOptimize(regions.data());
}

const Mesh& theBlock() {
    // 12 x 290^2 = 1009200 triangles on 504602 points, built on first use and then shared.
    static const Mesh m = block(290);
    return m;
}

const Mesh& theSphere() {
    // 2 x 1000 x 499 = 998000 triangles on 499 x 1000 + 2 = 499002 points.
    static const Mesh m = sphere(500, 1000);
    return m;
}

// The benchmark argument is the switch for faceparam, or for reparametrization in the Gmsh runs: 0
// is off, 1 is on.
void BM_AnalyzeBlock_ours(benchmark::State& state) { analyzeMesh(state, theBlock(), state.range(0) != 0); }
void BM_AnalyzeSphere_ours(benchmark::State& state) { analyzeMesh(state, theSphere(), state.range(0) != 0); }
void BM_AnalyzeBlock_peer(benchmark::State& state) { gmshMesh(state, theBlock(), state.range(0) != 0); }
void BM_AnalyzeSphere_peer(benchmark::State& state) { gmshMesh(state, theSphere(), state.range(0) != 0); }
void BM_PlanarBlock_peer(benchmark::State& state) {
    for (auto _ : state) cgalOnce(theBlock());
    state.counters["peak_MB"] = peakGrowthMb([] { cgalOnce(theBlock()); });
}

void BM_Duplicates_ours(benchmark::State& state) {
    const Mesh& mesh = theBlock();
    // creategeom stays unset here, unlike in analyzeMesh, and the result is read from getElemTri.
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
            // The fourth entry keeps the triangle's position and stays out of the sort, so the
            // winding does not matter: triangle 7 with points 5, 2, 9 gives {2, 5, 9, 7}.
            keys[t] = {mesh.tris(0, t), mesh.tris(1, t), mesh.tris(2, t), static_cast<int>(t)};
            std::sort(keys[t].begin(), keys[t].begin() + 3);
        }
        // Equal triples become neighbours, ordered by position, so the first of each run is the
        // earliest triangle and the one that is kept.
        std::sort(keys.begin(), keys.end());
        std::vector<char> keep(n, 1);
        for (size_t i = 1; i < n; ++i)
            if (std::equal(keys[i].begin(), keys[i].begin() + 3, keys[i - 1].begin())) keep[keys[i][3]] = 0;
        Array<int, 2> out(3, static_cast<int64_t>(std::count(keep.begin(), keep.end(), 1)));
        // j moves only past kept triangles, so the output keeps the input order. The block has no
        // duplicates, so all of its triangles are copied.
        for (size_t t = 0, j = 0; t < n; ++t)
            if (keep[t]) {
                for (int c = 0; c < 3; ++c) out(c, j) = mesh.tris(c, t);
                ++j;
            }
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_AnalyzeBlock_ours)->Name("AnalyzeBlockFaceparamOff/ours")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeBlock_peer)->Name("AnalyzeBlockFaceparamOff/peer")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeBlock_ours)->Name("AnalyzeBlockFaceparamOn/ours")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeBlock_peer)->Name("AnalyzeBlockFaceparamOn/peer")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeSphere_ours)->Name("AnalyzeSphereFaceparamOff/ours")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeSphere_peer)->Name("AnalyzeSphereFaceparamOff/peer")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeSphere_ours)->Name("AnalyzeSphereFaceparamOn/ours")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyzeSphere_peer)->Name("AnalyzeSphereFaceparamOn/peer")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
// The same run as AnalyzeBlockFaceparamOff/ours: the whole import is set against CGAL's region
// growing alone.
BENCHMARK(BM_AnalyzeBlock_ours)->Name("PlanarBlock/ours")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlanarBlock_peer)->Name("PlanarBlock/peer")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Duplicates_ours)->Name("Duplicates/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicates_peer)->Name("Duplicates/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
