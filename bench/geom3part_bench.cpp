// The 3-D table part on a grid of 32^3 unit blocks sharing their faces (101376 faces, 104544
// edges): its complete adjacency against Open CASCADE's TopExp::MapShapesAndAncestors for
// vertex-edge, edge-face and face-solid on the same topology as TopoDS; its binary record
// against BinTools::Write and Read; its maximum face angles in parallel against the serial
// loop; a memoised angle against a bare QnIntHashMap lookup.
#include <BRep_Builder.hxx>
#include <BinTools.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <array>
#include <memory>
#include <sstream>
#include <vector>

#include "bench_ratio.h"
#include "domadj.h"
#include "hashutil.h"
#include "prop.h"
#include "serialstream.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using qntavrel::Part3Table;
using qnvec::DVec3;

// Blocks along each axis. The grid has 33^3 = 35937 vertices, 3 * 32 * 33 * 33 = 104544 edges, 3 *
// 33 * 32 * 32 = 101376 faces and 32^3 = 32768 solids.
constexpr int N = 32;

// Zero-based vertex index with i running fastest: vtx(1, 2, 3) = (3 * 33 + 2) * 33 + 1 = 3334. The
// vertex loops in makeGrid must push in this same order, because edges and faces find their
// vertices by this number alone.
int vtx(int i, int j, int k) { return (k * (N + 1) + j) * (N + 1) + i; }
// Domain number, counted from 1 because 0 stands for the outside in a face's up and down: cell(0,
// 0, 0) is 1 and cell(31, 31, 31) is 32768.
int cell(int i, int j, int k) { return (k * N + j) * N + i + 1; }
DVec3 unit(int a) { return DVec3(a == 0, a == 1, a == 2); }
double comp(const std::array<int, 3>& p, int a) { return p[static_cast<std::size_t>(a)]; }

// The grid as a table and as TopoDS, entity for entity.
struct Grid {
    Part3Table table;
    // One solid per block, each with one shell. Neighbouring solids hold the same face with
    // opposite orientations, which is what lets an ancestor search find both.
    TopoDS_Compound shape;
    std::vector<std::array<int, 3>> faceEdges;
};

// Builds both models in one pass, so that index n in the table and entry n in vs or es are the
// same entity. The order is fixed: edges need the vertices, faces find their edges through edgeAt,
// and the solids are put together last from the faces gathered in cellFaces.
Grid makeGrid() {
    Grid g;
    Part3Table& t = g.table;
    t.type = 3;
    t.numDomains = N * N * N;
    BRep_Builder b;
    std::vector<TopoDS_Vertex> vs;
    for (int k = 0; k <= N; ++k)
        for (int j = 0; j <= N; ++j)
            for (int i = 0; i <= N; ++i) {
                Part3Table::Vertex v;
                v.point = DVec3(i, j, k);
                t.vertices.push_back(v);
                TopoDS_Vertex tv;
                b.MakeVertex(tv, gp_Pnt(i, j, k), 1e-7);
                vs.push_back(tv);
            }
    // Edges along axis a from grid point p; one line per grid line, each edge an interval of it.
    std::vector<int> edgeAt(static_cast<std::size_t>(3 * (N + 1) * (N + 1) * (N + 1)), -1);
    std::vector<TopoDS_Edge> es;
    for (int a = 0; a < 3; ++a) {
        // The other two axes in cyclic order: a = 0 gives 1 and 2, a = 1 gives 2 and 0, a = 2
        // gives 0 and 1.
        const int b1 = (a + 1) % 3, c1 = (a + 2) % 3;
        for (int u = 0; u <= N; ++u)
            for (int w = 0; w <= N; ++w) {
                // p[a] stays 0, so the line starts on the grid's low side and its parameter equals
                // the coordinate along a. That is why edge s can use the interval from s to s + 1
                // directly.
                std::array<int, 3> p{};
                p[static_cast<std::size_t>(b1)] = u;
                p[static_cast<std::size_t>(c1)] = w;
                const DVec3 origin(p[0], p[1], p[2]);
                auto line = std::make_shared<qntavrel::TavrelLine3>(origin, unit(a), 0.0, N);
                Handle(Geom_Line) gl = new Geom_Line(gp_Pnt(p[0], p[1], p[2]), gp_Dir(a == 0, a == 1, a == 2));
                for (int s = 0; s < N; ++s) {
                    std::array<int, 3> q = p, r = p;
                    q[static_cast<std::size_t>(a)] = s;
                    r[static_cast<std::size_t>(a)] = s + 1;
                    Part3Table::Edge e;
                    e.start = vtx(q[0], q[1], q[2]);
                    // The end lies one step up the axis and therefore has the larger vertex index
                    // (strides 1, 33 and 1089). The face loop relies on this to tell the direction
                    // of an edge from its two vertex numbers.
                    e.end = vtx(r[0], r[1], r[2]);
                    e.curve = line;
                    e.t0 = s;
                    e.t1 = s + 1;
                    // Each vertex owns three slots, one per axis, for the edge that leaves it
                    // upwards. The edge along axis 1 from vertex 3334 is in slot 3 * 3334 + 1 =
                    // 10003. Slots of vertices on the high side of an axis have no such edge and
                    // stay -1.
                    edgeAt[static_cast<std::size_t>(3 * e.start + a)] = static_cast<int>(t.edges.size());
                    t.edges.push_back(e);
                    TopoDS_Edge te;
                    b.MakeEdge(te, gl, 1e-7);
                    // Open CASCADE marks the first vertex of an edge FORWARD and the last
                    // REVERSED. The Range call below then trims the shared line to this edge's
                    // unit interval.
                    b.Add(te, vs[static_cast<std::size_t>(e.start)].Oriented(TopAbs_FORWARD));
                    b.Add(te, vs[static_cast<std::size_t>(e.end)].Oriented(TopAbs_REVERSED));
                    b.Range(te, s, s + 1);
                    es.push_back(te);
                }
            }
    }
    // Faces normal to axis a at plane c, normal +a; one plane per grid plane.
    std::vector<std::vector<std::pair<TopoDS_Face, bool>>> cellFaces(static_cast<std::size_t>(N * N * N + 1));
    for (int a = 0; a < 3; ++a) {
        // Here the cyclic order matters: unit(b1) x unit(c1) = unit(a), so the plane's parameter
        // directions give a normal along +a on each axis.
        const int b1 = (a + 1) % 3, c1 = (a + 2) % 3;
        for (int c = 0; c <= N; ++c) {
            DVec3 origin;
            (a == 0 ? origin.x : a == 1 ? origin.y : origin.z) = c;
            auto plane = std::make_shared<qntavrel::TavrelPlane>(origin, unit(b1), unit(c1), 0, N, 0, N);
            // gp_Ax3 takes the main direction and then the X direction. Its Y direction is their
            // cross product, a x b1 = c1, so this plane has the same u and v as the table's plane.
            Handle(Geom_Plane) gp = new Geom_Plane(gp_Ax3(gp_Pnt(origin.x, origin.y, origin.z), gp_Dir(a == 0, a == 1, a == 2),
                                                          gp_Dir(b1 == 0, b1 == 1, b1 == 2)));
            for (int u = 0; u < N; ++u)
                for (int w = 0; w < N; ++w) {
                    Part3Table::Face f;
                    f.surface = plane;
                    // The plane's origin is 0 in both in-plane coordinates, so u and v are the
                    // grid coordinates along b1 and c1 and the box needs no offset.
                    f.parBox = {double(u), double(u + 1), double(w), double(w + 1)};
                    std::array<int, 3> cellLo{}, cellHi{};
                    // The two blocks that meet at this face differ just along a. At c = 0 the
                    // lower one would be at -1 and at c = N the upper one at N, so the tests below
                    // put 0 there instead of calling cell. For a = 0, c = 0 the face has down 0
                    // and up cell(0, u, w).
                    cellLo[static_cast<std::size_t>(a)] = c - 1;
                    cellHi[static_cast<std::size_t>(a)] = c;
                    cellLo[static_cast<std::size_t>(b1)] = cellHi[static_cast<std::size_t>(b1)] = u;
                    cellLo[static_cast<std::size_t>(c1)] = cellHi[static_cast<std::size_t>(c1)] = w;
                    f.down = c > 0 ? cell(cellLo[0], cellLo[1], cellLo[2]) : 0;
                    f.up = c < N ? cell(cellHi[0], cellHi[1], cellHi[2]) : 0;
                    // Corners in (b1, c1) steps, counterclockwise as seen from the +a side, so
                    // that the loop agrees with the face normal.
                    const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    std::array<int, 4> ring{};
                    std::array<std::array<int, 3>, 4> pts{};
                    for (int q = 0; q < 4; ++q) {
                        std::array<int, 3> p{};
                        p[static_cast<std::size_t>(a)] = c;
                        p[static_cast<std::size_t>(b1)] = u + corner[q][0];
                        p[static_cast<std::size_t>(c1)] = w + corner[q][1];
                        pts[static_cast<std::size_t>(q)] = p;
                        ring[static_cast<std::size_t>(q)] = vtx(p[0], p[1], p[2]);
                        f.vertexParams.push_back({ring[static_cast<std::size_t>(q)], comp(p, b1), comp(p, c1)});
                    }
                    TopoDS_Wire wire;
                    b.MakeWire(wire);
                    for (int q = 0; q < 4; ++q) {
                        const int from = ring[static_cast<std::size_t>(q)], to = ring[static_cast<std::size_t>((q + 1) % 4)];
                        // An edge is filed under its lower vertex, whichever way the ring walks
                        // it. Steps 0 and 2 run along b1, steps 1 and 3 along c1.
                        const int lo = std::min(from, to);
                        const int axis = q % 2 == 0 ? b1 : c1;
                        const int e = edgeAt[static_cast<std::size_t>(3 * lo + axis)];
                        // Steps 0 and 1 go up their axis and get 1, steps 2 and 3 come back down
                        // and get -1. The wire below takes the same signs as FORWARD and REVERSED.
                        f.edges.emplace_back(e, from < to ? 1 : -1);
                        b.Add(wire, es[static_cast<std::size_t>(e)].Oriented(from < to ? TopAbs_FORWARD : TopAbs_REVERSED));
                    }
                    TopoDS_Face tf;
                    b.MakeFace(tf, gp, 1e-7);
                    b.Add(tf, wire);
                    // The normal +a points out of the lower block and into the upper one, hence
                    // true and false. The copies share one underlying face, so the wire has to be
                    // added before this point and the neighbours stay joined.
                    if (f.down > 0) cellFaces[static_cast<std::size_t>(f.down)].emplace_back(tf, true);
                    if (f.up > 0) cellFaces[static_cast<std::size_t>(f.up)].emplace_back(tf, false);
                    t.faces.push_back(f);
                }
        }
    }
    b.MakeCompound(g.shape);
    // Slot 0 is empty because blocks count from 1. Every other slot holds six faces.
    for (std::size_t c = 1; c < cellFaces.size(); ++c) {
        TopoDS_Shell shell;
        b.MakeShell(shell);
        for (const auto& [face, outward] : cellFaces[c]) b.Add(shell, face.Oriented(outward ? TopAbs_FORWARD : TopAbs_REVERSED));
        TopoDS_Solid solid;
        b.MakeSolid(solid);
        b.Add(solid, shell);
        b.Add(g.shape, solid);
    }
    return g;
}

// Built on first use and kept until the program ends, so the benchmarks of both sides read the
// same geometry.
const Grid& grid() {
    static const Grid g = makeGrid();
    return g;
}

// Hands the same mutable part to each caller. What one benchmark does to its caches or orientation
// is seen by the next, so a benchmark must set up the state it wants to measure.
std::shared_ptr<qntavrel::Tavrel3Part> gridPart() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
    // Function statics are initialised in the order control reaches them, so the library is
    // initialised above before the part is constructed.
    static auto p = [] {
        auto part = std::make_shared<qntavrel::Tavrel3Part>(grid().table);
        part->computeEdgePolygons();
        return part;
    }();
    return p;
}

void adjacencyOurs(benchmark::State& state) {
    auto p = gridPart();
    for (auto _ : state) {
        // The reset belongs inside the timed loop: without it, later passes would measure a cached
        // result.
        p->resetAdjCache();
        auto adj = p->getDomAdj();
        benchmark::DoNotOptimize(adj->getAdjForDimPair(0, 1, qngeom::MergeVoids).size());
        benchmark::DoNotOptimize(adj->getAdjForDimPair(1, 2, qngeom::MergeVoids).size());
        benchmark::DoNotOptimize(adj->getAdjForDimPair(2, 3, qngeom::MergeVoids).size());
    }
}

void adjacencyPeer(benchmark::State& state) {
    const TopoDS_Shape& shape = grid().shape;
    for (auto _ : state) {
        // The maps are new in each pass because MapShapesAndAncestors adds to a map without
        // clearing it. Faces match regardless of orientation, so one shared by two solids counts
        // once and the extents add up to 35937 + 104544 + 101376 = 241857.
        TopTools_IndexedDataMapOfShapeListOfShape ve, ef, fs;
        TopExp::MapShapesAndAncestors(shape, TopAbs_VERTEX, TopAbs_EDGE, ve);
        TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, ef);
        TopExp::MapShapesAndAncestors(shape, TopAbs_FACE, TopAbs_SOLID, fs);
        benchmark::DoNotOptimize(ve.Extent() + ef.Extent() + fs.Extent());
    }
}

void saveOurs(benchmark::State& state) {
    auto p = gridPart();
    for (auto _ : state) {
        // A new buffer each time, so its growth is part of the measured cost, as it is with the
        // string stream in savePeer.
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        p->serializeRaw(os, prop);
        benchmark::DoNotOptimize(bytes.size());
    }
}

void savePeer(benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream os;
        BinTools::Write(grid().shape, os);
        benchmark::DoNotOptimize(os.tellp());
    }
}

void loadOurs(benchmark::State& state) {
    SerialByteVector bytes;
    {
        // The record is written once, outside the timing, and the block ends the writer's life
        // before the first reader opens on the bytes.
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        gridPart()->serializeRaw(os, prop);
    }
    for (auto _ : state) {
        ISerialBinaryMemoryStream is(bytes);
        qntavrel::Tavrel3Part back;
        back.deserializeRaw(is);
        benchmark::DoNotOptimize(back.getNumFac());
    }
}

void loadPeer(benchmark::State& state) {
    std::ostringstream os;
    BinTools::Write(grid().shape, os);
    const std::string data = os.str();
    for (auto _ : state) {
        // The string stream copies the data, so that copy is part of the time on this side.
        std::istringstream is(data);
        TopoDS_Shape back;
        BinTools::Read(back, is);
        benchmark::DoNotOptimize(back.IsNull());
    }
}

// Every edge with its first two faces.
struct AngleInput {
    // Parallel lists: entry i is one edge with two of the faces that use it.
    std::vector<int> edges, f1, f2;
};

// Inverts the table's face-to-edge lists. Faces are visited in ascending order, so f1 and f2 are
// the two lowest-numbered faces of the edge. Reading entries 0 and 1 needs at least two faces per
// edge, which the grid gives: two at the outer edges of the cube, three on its sides, four inside.
const AngleInput& angleInput() {
    static const AngleInput in = [] {
        AngleInput a;
        const auto& t = gridPart()->table();
        std::vector<std::vector<int>> faces(t.edges.size());
        for (std::size_t f = 0; f < t.faces.size(); ++f)
            for (const auto& [e, v] : t.faces[f].edges) faces[static_cast<std::size_t>(e)].push_back(static_cast<int>(f));
        for (std::size_t e = 0; e < faces.size(); ++e) {
            a.edges.push_back(static_cast<int>(e));
            a.f1.push_back(faces[e][0]);
            a.f2.push_back(faces[e][1]);
        }
        return a;
    }();
    return in;
}

// A fresh memo for the next run: two swaps of one face give a part of the same shape.
void freshMemo(qntavrel::Tavrel3Part& p) {
    // The number of swaps must be even, or the face would stay turned for later benchmarks.
    // getDomAdj is called here so that the adjacency is fetched while the caller's timer is
    // paused.
    p.swapFacOrient(0);
    p.swapFacOrient(0);
    p.getDomAdj();
}

void anglesParallelOurs(benchmark::State& state) {
    auto p = gridPart();
    const AngleInput& in = angleInput();
    std::vector<double> angles;
    for (auto _ : state) {
        state.PauseTiming();
        freshMemo(*p);
        state.ResumeTiming();
        // All 104544 entries go in as one call, in contrast to the small batches of
        // anglesParallelPeer.
        p->edgeMaxFaceAngle(in.edges, in.f1, in.f2, angles, true);
    }
}

// The same entries 15 at a time, each call below the parallel threshold: one thread.
void anglesParallelPeer(benchmark::State& state) {
    auto p = gridPart();
    const AngleInput& in = angleInput();
    std::vector<double> angles;
    for (auto _ : state) {
        state.PauseTiming();
        freshMemo(*p);
        state.ResumeTiming();
        for (std::size_t i = 0; i < in.edges.size(); i += 15) {
            // The last batch may be short: 104544 entries make 6969 batches of 15 and one of 9.
            // Copying the index ranges is part of the timed work.
            const std::size_t n = std::min<std::size_t>(15, in.edges.size() - i);
            const std::vector<int> e(in.edges.begin() + static_cast<std::ptrdiff_t>(i), in.edges.begin() + static_cast<std::ptrdiff_t>(i + n));
            const std::vector<int> a(in.f1.begin() + static_cast<std::ptrdiff_t>(i), in.f1.begin() + static_cast<std::ptrdiff_t>(i + n));
            const std::vector<int> b(in.f2.begin() + static_cast<std::ptrdiff_t>(i), in.f2.begin() + static_cast<std::ptrdiff_t>(i + n));
            p->edgeMaxFaceAngle(e, a, b, angles, true);
        }
    }
}

void memoHitOurs(benchmark::State& state) {
    auto p = gridPart();
    const AngleInput& in = angleInput();
    std::vector<double> angles;
    // Fills the memo before the timing starts, so that the loop below asks for angles already
    // computed.
    p->edgeMaxFaceAngle(in.edges, in.f1, in.f2, angles, true);
    const auto& adj = p->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < in.edges.size(); ++i)
            sum += p->edgeMaxFaceAngleSingleCached(in.edges[i], in.f1[i], in.edges[i], in.f2[i], true, qngeom::Forward, adj);
        benchmark::DoNotOptimize(sum);
    }
}

void memoHitPeer(benchmark::State& state) {
    const AngleInput& in = angleInput();
    QnIntHashMap<double> map(4, 10000000, 16, true, false);
    for (std::size_t i = 0; i < in.edges.size(); ++i) {
        // The same four numbers that memoHitOurs passes: the edge twice, then its two faces. Edges
        // are distinct, so no key repeats.
        int key[4] = {in.edges[i], in.edges[i], in.f1[i], in.f2[i]};
        const double v = 1.0;
        map.insert(key, &v);
    }
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < in.edges.size(); ++i) {
            int key[4] = {in.edges[i], in.edges[i], in.f1[i], in.f2[i]};
            // The result is dereferenced without a test, so each key looked up must have been
            // inserted above. With every value 1.0, the sum comes to 104544.
            sum += *map.find(key);
        }
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

// UseRealTime reports wall time. The default is the main thread's CPU time, which would leave out
// work done on other threads, as in the parallel angles.
BENCHMARK(adjacencyOurs)->Name("Adjacency/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(adjacencyPeer)->Name("Adjacency/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveOurs)->Name("SaveBinary/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(savePeer)->Name("SaveBinary/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadOurs)->Name("LoadBinary/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadPeer)->Name("LoadBinary/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(anglesParallelOurs)->Name("FaceAngles/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(anglesParallelPeer)->Name("FaceAngles/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(memoHitOurs)->Name("AngleMemoHit/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(memoHitPeer)->Name("AngleMemoHit/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
