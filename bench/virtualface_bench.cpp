// Virtual faces and composite edges: projection of mesh nodes onto composite faces against
// projecting each node onto the real face that holds it, face angles along virtual edges
// against the real geometry's own call, and ignoring vertices into composite edges against
// Open CASCADE's merging of the same edges.
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "benchvirtual.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "real/cubegrid.h"
#include "smallset.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace {

// --- Graph projection ---

// A structured mesh of kMesh x kMesh nodes near a composite face, with each node's neighbours
// right, left, up and down, the real face that holds each node and a start on that face one mesh
// step away (the real projection of the left neighbour, the right one in the first column).
constexpr int kMesh = 100;

struct GraphCase {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> virt;
    int face = -1;
    std::vector<qnvec::DVec3> points;
    std::vector<qnvec::SmallSet<int, 8>> graph;
    std::vector<int> holder;
    std::vector<qngeom::Param2d> starts;
};

// real with the listed faces joined into one virtual face in the place of the first. The edges
// between them stay: the projections read only the face's real faces.
std::shared_ptr<Geom3Virtual> compositeOver(const std::shared_ptr<Geom3Real>& real, const std::vector<int>& faces) {
    qngeom::VirtualTopo topo;
    topo.init(*real);
    std::vector<qngeom::VirtualTopo::Group> groups;
    for (int f = 0; f < real->getNumFac(); ++f) {
        if (f == faces.front()) {
            qngeom::VirtualTopo::Group members;
            for (int m : faces) members.push_back({m, 1});
            groups.push_back(members);
        } else if (std::find(faces.begin(), faces.end(), f) == faces.end()) {
            groups.push_back({{f, 1}});
        }
    }
    topo.numPhysicsEnt[2] = static_cast<int>(groups.size());
    topo.compositeEntGroups(2, groups, false);
    topo.useFullMeshEnt();
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(topo));
    return g;
}

void fillGraph(GraphCase& c, const std::vector<int>& members, const std::function<qnvec::DVec3(int, int)>& node) {
    c.virt = compositeOver(c.real, members);
    for (int f = 0; f < c.virt->getNumFac(); ++f)
        if (c.virt->isVirtual(2, f)) c.face = f;
    const int n = kMesh * kMesh;
    c.points.resize(n);
    c.graph.resize(n);
    for (int j = 0; j < kMesh; ++j)
        for (int i = 0; i < kMesh; ++i) {
            const int k = j * kMesh + i;
            c.points[k] = node(i, j);
            if (i + 1 < kMesh) c.graph[k].insert(k + 1);
            if (i > 0) c.graph[k].insert(k - 1);
            if (j + 1 < kMesh) c.graph[k].insert(k + kMesh);
            if (j > 0) c.graph[k].insert(k - kMesh);
        }
    // The holder: the member the composite's own projection lands on; the start from the
    // neighbour's point projected onto that member.
    std::vector<qngeom::Param2d> pars;
    std::vector<qnvec::DVec3> coords;
    c.virt->graphProjectFac(c.face, c.points, c.graph, pars, coords);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < n; ++k) {
        c.holder.push_back(pars[k].face);
        const int from = k % kMesh == 0 ? k + 1 : k - 1;
        qngeom::Param2d s;
        c.real->pointProjectFac(pars[k].face, qngeom::Param2d(nan, nan, -1), c.points[from], s);
        c.starts.push_back(s);
    }
}

const qnvec::DVec3 kAxis(0, 0, 1);
constexpr double kRadius = 1.0, kHeight = 3.0;

const GraphCase& cylinderCase() {
    static const GraphCase c = [] {
        initializeTavrelGeom();
        GraphCase c;
        c.real = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeCylinder(qnvec::DVec3(0, 0, 0), kAxis, kRadius, kHeight));
        fillGraph(c, {0, 1}, [&](int i, int j) {
            const double a = 0.013 + 2 * M_PI * i / kMesh, r = kRadius * (1 + 0.01 * std::sin(7.0 * i + 3.0 * j));
            qnvec::DVec3 e1, e2, p;
            c.real->faceEval0(0, 0.0, 0.0, e1);
            c.real->faceEval0(0, M_PI / 2, 0.0, e2);
            p = (e1 * std::cos(a) + e2 * std::sin(a)) * (r / kRadius);
            p.z = kHeight * (0.01 + 0.98 * j / (kMesh - 1));
            return p;
        });
        return c;
    }();
    return c;
}

const GraphCase& gridCase() {
    static const GraphCase c = [] {
        initializeTavrelGeom();
        GraphCase c;
        c.real = virtualtest::gridBox(8);
        fillGraph(c, virtualtest::gridBoxSide(8, 2, false), [](int i, int j) {
            return qnvec::DVec3(0.04 + 7.92 * i / (kMesh - 1), 0.04 + 7.92 * j / (kMesh - 1),
                                0.01 * std::sin(5.0 * i + 2.0 * j));
        });
        return c;
    }();
    return c;
}

void graphOurs(benchmark::State& state, const GraphCase& c) {
    std::vector<qngeom::Param2d> pars;
    std::vector<qnvec::DVec3> coords;
    for (auto _ : state) {
        pars.clear();
        c.virt->graphProjectFac(c.face, c.points, c.graph, pars, coords);
        benchmark::DoNotOptimize(coords.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.points.size()));
}

void graphPeer(benchmark::State& state, const GraphCase& c) {
    qngeom::Param2d out;
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t k = 0; k < c.points.size(); ++k)
            sum += c.real->pointProjectFac(c.holder[k], c.starts[k], c.points[k], out);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.points.size()));
}

void BM_GraphProjectCylinderOurs(benchmark::State& state) { graphOurs(state, cylinderCase()); }
void BM_GraphProjectCylinderPeer(benchmark::State& state) { graphPeer(state, cylinderCase()); }
void BM_GraphProjectGrid64Ours(benchmark::State& state) { graphOurs(state, gridCase()); }
void BM_GraphProjectGrid64Peer(benchmark::State& state) { graphPeer(state, gridCase()); }
void BM_GraphProjectOcctOurs(benchmark::State& state) { graphOurs(state, cylinderCase()); }

// Open CASCADE's projector on the side's cylinder, one node at a time.
void BM_GraphProjectOcctPeer(benchmark::State& state) {
    const GraphCase& c = cylinderCase();
    qnvec::DVec3 e1;
    c.real->faceEval0(0, 0.0, 0.0, e1);
    Handle(Geom_CylindricalSurface) surf =
        new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(kAxis.x, kAxis.y, kAxis.z), gp_Dir(e1.x, e1.y, e1.z)), kRadius);
    GeomAPI_ProjectPointOnSurf projector;
    projector.Init(surf, 0.0, 2 * M_PI, 0.0, kHeight);
    for (auto _ : state) {
        double sum = 0;
        for (const qnvec::DVec3& p : c.points) {
            projector.Perform(gp_Pnt(p.x, p.y, p.z));
            sum += projector.LowerDistance();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.points.size()));
}

BENCHMARK(BM_GraphProjectCylinderOurs)->Name("GraphProjectCylinder/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectCylinderPeer)->Name("GraphProjectCylinder/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectGrid64Ours)->Name("GraphProjectGrid64/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectGrid64Peer)->Name("GraphProjectGrid64/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectOcctOurs)->Name("GraphProjectOcct/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphProjectOcctPeer)->Name("GraphProjectOcct/peer")->Unit(benchmark::kMillisecond);

// --- Face angles ---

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
    g.setVirtualTopo(benchvirtual::compositeAThird(*g.virtualTopo(), real));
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

} // namespace

// --- Composite edges ---

// The friend through which this program reaches the protected ignoring of vertices.
class GeomVirtualTest {
public:
    static void compositeEdg(GeomVirtual& g, const std::vector<int>& compEdg, qngeom::DomAdj& adj,
                             std::vector<int>& ignoVtx, std::vector<int>& edgOld2New, bool keepForMesh) {
        g.compositeEdg(compEdg, adj, ignoVtx, edgOld2New, keepForMesh);
    }
};

namespace {

// Every vertex of splitSquare(n) but the four corners.
std::vector<int> innerSideVertices(int n) {
    std::vector<int> flags(static_cast<std::size_t>(4 * n));
    for (int v = 0; v < 4 * n; ++v) flags[static_cast<std::size_t>(v)] = v % n != 0;
    return flags;
}

// Ours: the virtual geometry over splitSquare(n) ignores every vertex but the corners. A fresh
// identity geometry and its adjacency (the caller's physics adjacency) are made outside the
// timing.
void compositeEdgOurs(benchmark::State& state, int n) {
    initializeTavrelGeom();
    const std::shared_ptr<qntavrel::Tavrel3Part> real = virtualtest::splitSquare(n);
    const std::vector<int> flags = innerSideVertices(n);
    int edges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        const std::shared_ptr<qngeom::DomAdj> adj = g->getDomAdj();
        std::vector<int> ignoVtx = flags, edgOld2New;
        state.ResumeTiming();
        GeomVirtualTest::compositeEdg(*g, {}, *adj, ignoVtx, edgOld2New, false);
        edges = g->getNumEdg();
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    if (edges != 4) state.SkipWithError("the square did not keep four edges");
}

// The face of splitSquare(n) as an Open CASCADE shape: the plane face bounded by the closed
// polygon through the table's 4n vertices, one straight edge between each two. Made directly:
// the checked conversion of the table (qntavrel::occt::tableToShape) analyses every vertex
// against the whole face, minutes at 4 x 10^4 edges.
TopoDS_Face splitSquareFace(int n) {
    const qntavrel::Part3Table t = virtualtest::splitSquareTable(n);
    BRepBuilderAPI_MakePolygon polygon;
    for (const auto& v : t.vertices) polygon.Add(gp_Pnt(v.point.x, v.point.y, v.point.z));
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
}

// The peer: Open CASCADE's ShapeUpgrade_UnifySameDomain merging the same edges on the face's
// shape (edges unified, faces not), built once outside the timing.
void compositeEdgPeer(benchmark::State& state, int n) {
    const TopoDS_Face face = splitSquareFace(n);
    for (auto _ : state) {
        ShapeUpgrade_UnifySameDomain unify(face, true, false, false);
        unify.Build();
        benchmark::DoNotOptimize(unify.Shape());
    }
    ShapeUpgrade_UnifySameDomain check(face, true, false, false);
    check.Build();
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(check.Shape(), TopAbs_EDGE, edges);
    if (edges.Extent() != 4) state.SkipWithError("Open CASCADE did not leave four edges");
}

void BM_CompositeEdg1e3_ours(benchmark::State& state) { compositeEdgOurs(state, 1000); }
void BM_CompositeEdg1e3_peer(benchmark::State& state) { compositeEdgPeer(state, 1000); }
void BM_CompositeEdg1e4_ours(benchmark::State& state) { compositeEdgOurs(state, 10000); }
void BM_CompositeEdg1e4_peer(benchmark::State& state) { compositeEdgPeer(state, 10000); }
BENCHMARK(BM_CompositeEdg1e3_ours)->Name("CompositeEdg1e3/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeEdg1e3_peer)->Name("CompositeEdg1e3/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeEdg1e4_ours)->Name("CompositeEdg1e4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeEdg1e4_peer)->Name("CompositeEdg1e4/peer")->Unit(benchmark::kMillisecond);



} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
