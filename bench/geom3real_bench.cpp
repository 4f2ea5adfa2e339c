// Face evaluation and projection of the real 3-D geometry on the kernel's table parts against
// Open CASCADE on the equivalent surfaces and parameters: evalNormal at 10^6 points of a torus
// patch against GeomLProp_SLProps normals; evalPrincipalCurvatures from given fundamental forms
// against GeomLProp_SLProps minimum and maximum curvatures; edgProjectFac of 10^5-point chains
// along edges of cylinder, sphere and torus faces against GeomAPI_ProjectPointOnSurf
// (initialised once, one Perform per point). getFaceShapeData per face and
// calculateFaceChecksum over a part of 10^5 faces have no peer: their times per face are the
// figures.
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include <cmath>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "faceshapedata.h"
#include "geominfo.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using qntavrel::Part3Table;
using qnvec::DVec2;
using qnvec::DVec3;

// Major and minor radius of the torus, shared by both sides so that they evaluate the same
// surface. The tube is smaller than the ring, so the torus does not cut itself.
constexpr double kR = 2.0, kr = 0.5;

// Can be called any number of times: the static runs the library's initialisation on the first
// call alone.
void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

// Every part in this file is made here, which guarantees that the initialisation comes before the
// construction.
std::shared_ptr<qntavrel::Tavrel3Part> part(const Part3Table& t) {
    init();
    return std::make_shared<qntavrel::Tavrel3Part>(t);
}

// One face on a surface over a parameter box, without edges.
Part3Table bareFace(std::shared_ptr<GeomSurf> surface, double u0, double u1, double v0, double v1) {
    // The result has no vertices or edges, so it suits operations that need just the surface and
    // the box. The surface may reach beyond the box, as the full torus does around its quarter
    // patch.
    Part3Table t;
    t.type = 2;
    Part3Table::Face f;
    f.surface = std::move(surface);
    f.parBox = {u0, u1, v0, v1};
    t.faces.push_back(f);
    return t;
}

// The common frame of the kernel surfaces. The Open CASCADE ones use gp_Ax3 with Z as main
// direction and X as reference, which is the same frame.
const DVec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

std::shared_ptr<qntavrel::Tavrel3Part> torusPart() {
    return part(bareFace(std::make_shared<qntavrel::TavrelTorus>(DVec3(), kX, kY, kZ, kR, kr, 0.0, 2 * M_PI, 0.0,
                                                                 2 * M_PI),
                         0.0, M_PI / 2, 0.0, M_PI / 2));
}

Handle(Geom_ToroidalSurface) occTorus() { return new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), kR, kr); }

// n parameter points spread over the torus patch.
Array<double, 2> patchParams(int n) {
    // Row 0 holds u and row 1 holds v. The fractional parts scatter the points without a random
    // generator, so both sides get identical input. Values run from 0.05 to just under 1.50,
    // inside the patch's limit of pi / 2 = 1.5708. For j = 2 the fractions 0.2361 and 0.8284 give
    // u = 0.392 and v = 1.251.
    Array<double, 2> a(2, n);
    for (int j = 0; j < n; ++j) {
        a(0, j) = 0.05 + 1.45 * std::fmod(j * 0.6180339887, 1.0);
        a(1, j) = 0.05 + 1.45 * std::fmod(j * 0.4142135623, 1.0);
    }
    return a;
}

constexpr int kNormals = 1000000;

void Normals_ours(benchmark::State& state) {
    auto g = torusPart();
    const Array<double, 2> params = patchParams(kNormals);
    // One face index per point, all of them the single face 0.
    const std::vector<int> faces(kNormals, 0);
    Array<double, 2> normals;
    for (auto _ : state) {
        g->evalNormal(faces, params, normals);
        benchmark::DoNotOptimize(normals.data());
    }
    state.SetItemsProcessed(state.iterations() * kNormals);
}

void Normals_peer(benchmark::State& state) {
    Handle(Geom_ToroidalSurface) torus = occTorus();
    const Array<double, 2> params = patchParams(kNormals);
    // Derivative order 1 is enough for a normal; Curvatures_peer needs order 2.
    GeomLProp_SLProps props(torus, 1, 1e-9);
    double sum = 0;
    for (auto _ : state) {
        for (int j = 0; j < kNormals; ++j) {
            props.SetParameters(params(0, j), params(1, j));
            // Normal() throws where no normal is defined, so the test has to come first. Adding up
            // one component keeps the result in use.
            if (props.IsNormalDefined()) sum += props.Normal().X();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNormals);
}

// Derivatives and fundamental forms are prepared before the loop, so the time covers
// evalPrincipalCurvatures alone. On the peer's side the surface derivatives are evaluated inside
// the loop.
void Curvatures_ours(benchmark::State& state) {
    auto g = torusPart();
    const Array<double, 2> params = patchParams(kNormals);
    Array<double, 3> D;
    g->faceDeriv(std::vector<int>(kNormals, 0), params, 2, D);
    qnvec::Vector<DVec3> su, sv, suu, suv, svv;
    for (int j = 0; j < kNormals; ++j) {
        // The last index of D selects the derivative: 1 and 2 are the first ones by u and v, 3 to
        // 5 are uu, uv and vv. The lists must keep the point order, since entry j of each is
        // combined into form j.
        auto at = [&](int k) { return DVec3(D(0, j, k), D(1, j, k), D(2, j, k)); };
        su.push_back(at(1));
        sv.push_back(at(2));
        suu.push_back(at(3));
        suv.push_back(at(4));
        svv.push_back(at(5));
    }
    Array<double, 3> I, II;
    evalFirstFundamentalForm(su, sv, I);
    evalSecondFundamentalForm(su, sv, suu, suv, svv, II);
    qnvec::Vector<std::pair<double, double>> k;
    qnvec::Vector<Array<double, 2>> dirs;
    for (auto _ : state) {
        evalPrincipalCurvatures(I, II, false, k, dirs);
        benchmark::DoNotOptimize(k.data());
    }
    state.SetItemsProcessed(state.iterations() * kNormals);
}

void Curvatures_peer(benchmark::State& state) {
    Handle(Geom_ToroidalSurface) torus = occTorus();
    const Array<double, 2> params = patchParams(kNormals);
    GeomLProp_SLProps props(torus, 2, 1e-9);
    double sum = 0;
    for (auto _ : state) {
        for (int j = 0; j < kNormals; ++j) {
            props.SetParameters(params(0, j), params(1, j));
            // The curvatures may be asked for only where they are defined. At the outer equator of
            // this torus their magnitudes are 1 / 0.5 = 2 and 1 / 2.5 = 0.4.
            if (props.IsCurvatureDefined()) sum += props.MinCurvature() + props.MaxCurvature();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNormals);
}

// --- Chain projections ---

constexpr int kChain = 100000;

// One projection problem for both sides: face 0 of part and occ describe the same surface, and the
// box limits both. The points are on the surface, so each has an exact solution.
struct ChainCase {
    std::shared_ptr<qntavrel::Tavrel3Part> part;
    Handle(Geom_Surface) occ;
    double u0, u1, v0, v1;
    std::vector<DVec3> points;
    DVec2 start;
};

// The nodes of an edge of the face, as a mesher places them: points of the parameter line
// v = v0 (u from u0 to u1), on the surface.
void fillChain(ChainCase& c) {
    const GeomSurf& s = *c.part->getFacMfd(0);
    for (int i = 0; i < kChain; ++i) {
        // Midpoints of equal steps, so no point falls on an end of the interval. On the cylinder,
        // with u from 0 to pi, the first is at 0.0000157 and the last as far below pi.
        const double u = c.u0 + (c.u1 - c.u0) * (i + 0.5) / kChain;
        DVec3 p;
        // The line runs a thousandth of the box height above v0, which is 0.002 on the cylinder,
        // so the points are just inside the face and not on its border.
        s.surfEval0(DVec2(u, c.v0 + 1e-3 * (c.v1 - c.v0)), p);
        c.points.push_back(p);
    }
    // The box corner next to the first point, which chainOurs passes as its parameter hint.
    c.start = DVec2(c.u0, c.v0);
}

// Kind 0 is the cylinder, 1 the sphere and any other value the torus. Each branch must set the
// box, the part and the occ surface before fillChain, which reads the first two.
ChainCase chainCase(int kind) {
    ChainCase c;
    if (kind == 0) {
        c.u0 = 0, c.u1 = M_PI, c.v0 = 0, c.v1 = 2;
        c.part = part(bareFace(std::make_shared<qntavrel::TavrelCylinder>(DVec3(), kX, kY, kZ, 1.0, 0.0, 2 * M_PI, 0.0,
                                                                          2.0, true),
                               c.u0, c.u1, c.v0, c.v1));
        c.occ = new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 1.0);
    } else if (kind == 1) {
        // One octant, from the equator up to the pole. The chain starts from v0 = 0 and so stays
        // near the equator, far from the pole where u is undetermined.
        c.u0 = 0, c.u1 = M_PI / 2, c.v0 = 0, c.v1 = M_PI / 2;
        c.part = part(bareFace(std::make_shared<qntavrel::TavrelSphere>(DVec3(), kX, kY, kZ, 2.0, 0.0, 2 * M_PI,
                                                                        -M_PI / 2, M_PI / 2),
                               c.u0, c.u1, c.v0, c.v1));
        c.occ = new Geom_SphericalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 2.0);
    } else {
        // This box repeats the limits written in torusPart. Change them together, or the points
        // and the peer's limits would no longer fit the face.
        c.u0 = 0, c.u1 = M_PI / 2, c.v0 = 0, c.v1 = M_PI / 2;
        c.part = torusPart();
        c.occ = occTorus();
    }
    fillChain(c);
    return c;
}

void chainOurs(benchmark::State& state, int kind) {
    const ChainCase c = chainCase(kind);
    std::vector<DVec2> out;
    for (auto _ : state) {
        // The whole chain goes in as one call, while chainPeer projects each point on its own.
        c.part->edgProjectFac(0, c.points, false, false, c.start, c.start, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kChain);
}

void chainPeer(benchmark::State& state, int kind) {
    const ChainCase c = chainCase(kind);
    GeomAPI_ProjectPointOnSurf projector;
    // Done once, outside the timing. The limits confine the search to the same patch as the
    // kernel's face.
    projector.Init(c.occ, c.u0, c.u1, c.v0, c.v1);
    double sum = 0;
    for (auto _ : state) {
        for (const DVec3& p : c.points) {
            projector.Perform(gp_Pnt(p.x, p.y, p.z));
            // A projection can have no solution inside the limits, and LowerDistanceParameters
            // would then throw.
            if (projector.NbPoints() > 0) {
                double u, v;
                projector.LowerDistanceParameters(u, v);
                sum += u + v;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kChain);
}

// BENCHMARK registers functions that take just the state, so these wrappers fix the kind; the
// numbers are those of chainCase.
void ChainCylinder_ours(benchmark::State& s) { chainOurs(s, 0); }
void ChainCylinder_peer(benchmark::State& s) { chainPeer(s, 0); }
void ChainSphere_ours(benchmark::State& s) { chainOurs(s, 1); }
void ChainSphere_peer(benchmark::State& s) { chainPeer(s, 1); }
void ChainTorus_ours(benchmark::State& s) { chainOurs(s, 2); }
void ChainTorus_peer(benchmark::State& s) { chainPeer(s, 2); }

// --- Shape recognition and checksums, per face ---

void shapeOf(benchmark::State& state, const Part3Table& t, int face) {
    // The part is built before the loop, so the time is that of the recognition call alone.
    auto g = part(t);
    for (auto _ : state) {
        qngeom::Direction dir;
        benchmark::DoNotOptimize(g->getFaceShapeData(face, dir, qngeom::NoShape));
    }
}

void ShapePlane(benchmark::State& s) { shapeOf(s, qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)), 1); }
void ShapeCylinder(benchmark::State& s) {
    shapeOf(s, qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0), 0);
}
void ShapeSphere(benchmark::State& s) { shapeOf(s, qntavrel::makeSphere(DVec3(0, 0, 0), 2.0), 0); }
void ShapeTorus(benchmark::State& s) {
    // The surface and box of torusPart, spelled out again because shapeOf takes a table and not a
    // finished part.
    shapeOf(s, bareFace(std::make_shared<qntavrel::TavrelTorus>(DVec3(), kX, kY, kZ, kR, kr, 0.0, 2 * M_PI, 0.0, 2 * M_PI),
                        0.0, M_PI / 2, 0.0, M_PI / 2),
            0);
}

// A planar grid of n x n square faces in z = 0 on one plane, edges straight lines.
Part3Table planarGrid(int n) {
    Part3Table t;
    t.type = 2;
    // Vertex number with n + 1 vertices to a row; for n = 317, id(2, 1) = 318 + 2 = 320.
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            Part3Table::Vertex v;
            v.point = DVec3(i, j, 0);
            t.vertices.push_back(v);
        }
    // Appends an edge and returns its index. The curve starts at vertex a and runs one unit along
    // dir, so b must be the neighbour in that direction for parameter 1 to land on it. The
    // vertices have to be in the table already, as the start point is read from there.
    auto line = [&](int a, int b, const DVec3& dir) {
        Part3Table::Edge e;
        e.start = a;
        e.end = b;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(t.vertices[static_cast<std::size_t>(a)].point, dir, 0.0, 1.0);
        e.t0 = 0;
        e.t1 = 1;
        t.edges.push_back(e);
        return static_cast<int>(t.edges.size()) - 1;
    };
    std::vector<int> horizontal, vertical;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) horizontal.push_back(line(id(i, j), id(i + 1, j), kX));
    // Vertical edges have n + 1 to a row and horizontal ones n, hence the different strides when
    // the faces look them up.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= n; ++i) vertical.push_back(line(id(i, j), id(i, j + 1), kY));
    // One plane for all faces, with its origin at vertex 0, so that u and v equal x and y.
    auto plane = std::make_shared<qntavrel::TavrelPlane>(DVec3(), kX, kY, 0.0, n, 0.0, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            Part3Table::Face f;
            f.surface = plane;
            f.parBox = {double(i), i + 1.0, double(j), j + 1.0};
            // Bottom, right, top, left: counterclockwise around +z, with the top and left edges
            // walked backwards. For n = 3, i = 1, j = 2 these are horizontal 7, vertical 10,
            // horizontal 10 and vertical 9.
            f.edges = {{horizontal[static_cast<std::size_t>(j * n + i)], 1},
                       {vertical[static_cast<std::size_t>(j * (n + 1) + i + 1)], 1},
                       {horizontal[static_cast<std::size_t>((j + 1) * n + i)], -1},
                       {vertical[static_cast<std::size_t>(j * (n + 1) + i)], -1}};
            // The corners in the same counterclockwise order, starting at the lower left one.
            f.vertexParams = {{id(i, j), double(i), double(j)},
                              {id(i + 1, j), i + 1.0, double(j)},
                              {id(i + 1, j + 1), i + 1.0, j + 1.0},
                              {id(i, j + 1), double(i), j + 1.0}};
            t.faces.push_back(f);
        }
    return t;
}

void FaceChecksums(benchmark::State& state) {
    // 317 * 317 = 100489 faces, the part of about 10^5 faces.
    auto g = part(planarGrid(317));
    const int n = g->getNumFac();
    // Fetched ahead of the loop, so that building the adjacency does not count towards the first
    // pass.
    g->getDomAdj();
    std::uint64_t h = 0;
    for (auto _ : state) {
        // The sum just keeps the checksums in use; being unsigned, it may wrap around without
        // harm.
        for (int f = 0; f < n; ++f) h += g->calculateFaceChecksum(f);
        benchmark::DoNotOptimize(h);
    }
    // Makes the report give faces per second, from which the time per face follows.
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["faces"] = n;
}

}  // namespace

BENCHMARK(Normals_ours)->Name("Normals/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Normals_peer)->Name("Normals/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(Curvatures_ours)->Name("Curvatures/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Curvatures_peer)->Name("Curvatures/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ChainCylinder_ours)->Name("ChainCylinder/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ChainCylinder_peer)->Name("ChainCylinder/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ChainSphere_ours)->Name("ChainSphere/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ChainSphere_peer)->Name("ChainSphere/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ChainTorus_ours)->Name("ChainTorus/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ChainTorus_peer)->Name("ChainTorus/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ShapePlane)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShapeCylinder)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShapeSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShapeTorus)->Unit(benchmark::kMicrosecond);
BENCHMARK(FaceChecksums)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
