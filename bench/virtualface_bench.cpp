// Virtual faces and composite edges: projection of mesh nodes onto composite faces against
// projecting each node onto the real face that holds it, face angles along virtual edges
// against the real geometry's own call, and ignoring vertices into composite edges against
// Open CASCADE's merging of the same edges.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "geom3virtual.h"
#include "gridbox.h"

namespace {

// --- Graph projection ---



// --- Face angles ---
} // namespace

#include <algorithm>
#include <cstddef>
#include <map>

#include "real/cubegrid.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace {

// The face angles of every edge of the 20^3 cube grid with the first two faces of its first real
// edge: the virtual geometry's call (over an identity topology, or one where a third of the
// edges are composites of two collinear real edges, whose second halves border other faces)
// against the real geometry's own call on those real edges and faces. Both read one real geometry, its angle memo filled before any timing. The serial
// rows ask 15 entries a call, below the team's threshold; the team rows ask all at once.
struct AngleSetup {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> identity, composites;
};

struct AngleLists {
    std::vector<int> edges, faces1, faces2;
};

// Every edge of g with the first two faces of its representative real edge, and the real
// geometry's lists of those real edges with the same faces.
struct AnglePair {
    AngleLists virt, real;
};

AnglePair firstTwoFaces(const Geom3Virtual& g) {
    AnglePair in;
    const auto& edgFac = g.getGeomReal()->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    for (int e = 0; e < g.getNumEdg(); ++e) {
        const int r = g.getRealEntIx(1, e);
        const auto& faces = edgFac[static_cast<std::size_t>(r)];
        if (faces.size() < 2) continue;
        for (AngleLists* l : {&in.virt, &in.real}) {
            l->edges.push_back(l == &in.virt ? e : r);
            l->faces1.push_back(faces[0].first);
            l->faces2.push_back(faces[1].first);
        }
    }
    return in;
}

// A third of the virtual edges of g composites of two collinear real edges, end to start.
void compositeAThird(Geom3Virtual& g, const Geom3Real& real) {
    Array<int, 2> ev;
    real.getEdgVtx(ev);
    Array<double, 2> xyz;
    real.getVtxCoord(xyz);
    const int n = real.getNumEdg();
    std::vector<std::vector<int>> starting(static_cast<std::size_t>(real.getNumVtx()));
    for (int e = 0; e < n; ++e) starting[static_cast<std::size_t>(ev(0, e))].push_back(e);
    auto direction = [&](int e, int k) { return xyz(k, ev(1, e)) - xyz(k, ev(0, e)); };
    std::vector<int> partner(static_cast<std::size_t>(n), -1);
    std::vector<char> used(static_cast<std::size_t>(n), 0);
    int pairs = 0;
    for (int e = 0; e < n && pairs < n / 4; ++e) {
        if (used[static_cast<std::size_t>(e)]) continue;
        for (int f : starting[static_cast<std::size_t>(ev(1, e))]) {
            if (used[static_cast<std::size_t>(f)]) continue;
            if (direction(e, 0) != direction(f, 0) || direction(e, 1) != direction(f, 1) ||
                direction(e, 2) != direction(f, 2))
                continue;
            partner[static_cast<std::size_t>(e)] = f;
            used[static_cast<std::size_t>(e)] = used[static_cast<std::size_t>(f)] = 1;
            ++pairs;
            break;
        }
    }
    std::vector<qngeom::VirtualTopo::Group> groups;
    std::vector<char> grouped(static_cast<std::size_t>(n), 0);
    for (int e = 0; e < n; ++e) {
        if (grouped[static_cast<std::size_t>(e)]) continue;
        const int f = partner[static_cast<std::size_t>(e)];
        if (f >= 0) {
            groups.push_back({{e, 1}, {f, 1}});
            grouped[static_cast<std::size_t>(f)] = 1;
        } else {
            groups.push_back({{e, 1}});
        }
    }
    auto topo = std::make_shared<qngeom::VirtualTopo>(*g.virtualTopo());
    topo->numPhysicsEnt[1] = static_cast<int>(groups.size());
    topo->compositeEntGroups(1, groups, false);
    topo->useFullMeshEnt();
    g.setVirtualTopo(topo);
}

const AngleSetup& angleSetup() {
    static const AngleSetup s = [] {
        initializeTavrelGeom();
        AngleSetup s;
        s.real = cubegrid::makePart(20);
        s.identity = std::make_shared<Geom3Virtual>();
        s.identity->initVirtual(s.real);
        s.composites = std::make_shared<Geom3Virtual>();
        s.composites->initVirtual(s.real);
        compositeAThird(*s.composites, *s.real);
        return s;
    }();
    return s;
}

// The lists of a virtual geometry and of its real one, their angles asked once so that the
// memo holds them.
const AnglePair& warmLists(const Geom3Virtual& g) {
    static std::map<const Geom3Virtual*, AnglePair> lists;
    auto it = lists.find(&g);
    if (it == lists.end()) {
        it = lists.emplace(&g, firstTwoFaces(g)).first;
        std::vector<double> angles;
        const AngleLists& v = it->second.virt;
        const AngleLists& r = it->second.real;
        g.edgeMaxFaceAngle(v.edges, v.faces1, v.faces2, angles, true);
        g.getGeomReal()->edgeMaxFaceAngle(r.edges, r.faces1, r.faces2, angles, true);
    }
    return it->second;
}

void anglesAtOnce(benchmark::State& state, const Geom3& g, const AngleLists& in) {
    std::vector<double> angles;
    for (auto _ : state) {
        g.edgeMaxFaceAngle(in.edges, in.faces1, in.faces2, angles, true);
        benchmark::DoNotOptimize(angles.data());
    }
}

void anglesBy15(benchmark::State& state, const Geom3& g, const AngleLists& in) {
    std::vector<double> angles;
    const std::size_t n = in.edges.size();
    std::vector<int> e, a, b;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; i += 15) {
            const auto from = static_cast<std::ptrdiff_t>(i), to = static_cast<std::ptrdiff_t>(std::min(n, i + 15));
            e.assign(in.edges.begin() + from, in.edges.begin() + to);
            a.assign(in.faces1.begin() + from, in.faces1.begin() + to);
            b.assign(in.faces2.begin() + from, in.faces2.begin() + to);
            g.edgeMaxFaceAngle(e, a, b, angles, true);
            benchmark::DoNotOptimize(angles.data());
        }
    }
}

template <bool Team, bool Ours> void faceAngles(benchmark::State& state, const Geom3Virtual& g) {
    const AnglePair& in = warmLists(g);
    const Geom3& target = Ours ? static_cast<const Geom3&>(g) : *g.getGeomReal();
    const AngleLists& lists = Ours ? in.virt : in.real;
    if (Team)
        anglesAtOnce(state, target, lists);
    else
        anglesBy15(state, target, lists);
}

void BM_FaceAngles_ours(benchmark::State& state) { faceAngles<false, true>(state, *angleSetup().identity); }
void BM_FaceAngles_peer(benchmark::State& state) { faceAngles<false, false>(state, *angleSetup().identity); }
void BM_FaceAnglesTeam_ours(benchmark::State& state) { faceAngles<true, true>(state, *angleSetup().identity); }
void BM_FaceAnglesTeam_peer(benchmark::State& state) { faceAngles<true, false>(state, *angleSetup().identity); }
void BM_FaceAnglesComposites_ours(benchmark::State& state) { faceAngles<false, true>(state, *angleSetup().composites); }
void BM_FaceAnglesComposites_peer(benchmark::State& state) { faceAngles<false, false>(state, *angleSetup().composites); }
void BM_FaceAnglesCompositesTeam_ours(benchmark::State& state) { faceAngles<true, true>(state, *angleSetup().composites); }
void BM_FaceAnglesCompositesTeam_peer(benchmark::State& state) { faceAngles<true, false>(state, *angleSetup().composites); }

BENCHMARK(BM_FaceAngles_ours)->Name("FaceAngles/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceAngles_peer)->Name("FaceAngles/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceAnglesTeam_ours)->Name("FaceAnglesTeam/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceAnglesTeam_peer)->Name("FaceAnglesTeam/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceAnglesComposites_ours)->Name("FaceAnglesThirdComposites/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceAnglesComposites_peer)->Name("FaceAnglesThirdComposites/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceAnglesCompositesTeam_ours)
    ->Name("FaceAnglesThirdCompositesTeam/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FaceAnglesCompositesTeam_peer)
    ->Name("FaceAnglesThirdCompositesTeam/peer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- Composite edges ---



} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
