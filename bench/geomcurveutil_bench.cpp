// Point projection: many points onto the stand-in circle and sphere against their closed-form
// nearest points, and onto a rational B-spline against Open CASCADE's projection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include "bench_ratio.h"
#include "tavrelmanifolds.h"

namespace {

using qnvec::DVec2;
using qnvec::DVec3;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int nMany = 1000000;
// Ten times fewer than nMany, as projecting onto a spline needs a search rather than a formula.
constexpr int nSpline = 100000;

// The fixed seed gives the ours and peer benchmarks of a shape identical points. P must consist of
// doubles alone, because its size sets the number of coordinates: 2 for DVec2, 3 for DVec3.
template <class P> std::vector<P> points(int n, double spread) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-spread, spread);
    std::vector<P> out(n);
    for (auto& p : out)
        for (int k = 0; k < int(sizeof(P) / sizeof(double)); ++k)
            p[k] = u(gen);
    return out;
}

void CircleMany_ours(benchmark::State& state) {
    const qntavrel::TavrelCircle2 circle(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    // Coordinates from -2 to 2 put points both inside and outside the unit circle.
    const auto pts = points<DVec2>(nMany, 2.0);
    std::vector<double> t(nMany), dist(nMany);
    for (auto _ : state) {
        circle.curveProjectMany(nMany, pts.data(), t.data(), dist.data(), 1e-6, inf, true, false);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetItemsProcessed(state.iterations() * nMany);
}

void CircleMany_peer(benchmark::State& state) {
    const auto pts = points<DVec2>(nMany, 2.0);
    std::vector<double> t(nMany), dist(nMany);
    for (auto _ : state) {
        for (int i = 0; i < nMany; ++i) {
            // atan2 yields -pi to pi, and negative angles are moved up by a full turn to match a
            // parameter from 0 to 2 pi. The point (0, -2) gives -pi / 2, so t = 3 pi / 2, with
            // distance |2 - 1| = 1. At the centre, where all circle points are equally near, t is
            // 0.
            double a = std::atan2(pts[i].y, pts[i].x);
            t[i] = a < 0 ? a + 2 * M_PI : a;
            dist[i] = std::fabs(pts[i].norm() - 1.0);
        }
        benchmark::DoNotOptimize(t.data());
    }
    state.SetItemsProcessed(state.iterations() * nMany);
}

void SphereMany_ours(benchmark::State& state) {
    // Unit sphere at the origin, with longitude from 0 to 2 pi and latitude from -pi / 2 to pi /
    // 2, the same ranges the peer computes.
    const qntavrel::TavrelSphere sphere(DVec3(), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 1.0, 0.0, 2 * M_PI,
                                        -M_PI / 2, M_PI / 2);
    const auto pts = points<DVec3>(nMany, 2.0);
    std::vector<DVec2> uv(nMany);
    std::vector<double> dist(nMany);
    for (auto _ : state) {
        sphere.surfProjectMany(nMany, pts.data(), uv.data(), dist.data(), 1e-6, inf, false, false);
        benchmark::DoNotOptimize(uv.data());
    }
    state.SetItemsProcessed(state.iterations() * nMany);
}

void SphereMany_peer(benchmark::State& state) {
    const auto pts = points<DVec3>(nMany, 2.0);
    std::vector<DVec2> uv(nMany);
    std::vector<double> dist(nMany);
    for (auto _ : state) {
        for (int i = 0; i < nMany; ++i) {
            const DVec3& p = pts[i];
            double a = std::atan2(p.y, p.x);
            // hypot is never negative, so the latitude stays within -pi / 2 and pi / 2. For (0,
            // -1, 1) the result is u = 3 pi / 2, v = pi / 4 and distance sqrt(2) - 1, about 0.414.
            uv[i] = DVec2(a < 0 ? a + 2 * M_PI : a, std::atan2(p.z, std::hypot(p.x, p.y)));
            dist[i] = std::fabs(p.norm() - 1.0);
        }
        benchmark::DoNotOptimize(uv.data());
    }
    state.SetItemsProcessed(state.iterations() * nMany);
}

// Cubic with 7 control points, which calls for 7 + 3 + 1 = 11 knots. The fourfold knots at 0 and 1
// make the curve start and end at its outer control points; the unequal weights make it rational.
struct Spline {
    qnvec::Vector<double> knots = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
    qnvec::Vector<DVec3> ctrl = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0}, {4, 2, -1}, {5, 0, 0}, {6, 1, 1}};
    qnvec::Vector<double> w = {1, 1.5, 0.8, 1.2, 1, 0.7, 1};
};

// Points near the spline.
std::vector<DVec3> nearSpline(const qntavrel::TavrelBSplineCurve3& c) {
    // Both spline benchmarks build the same curve and draw from this seed, so they project the
    // same points.
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> u(0, 1), e(-0.2, 0.2);
    std::vector<DVec3> out(nSpline);
    for (auto& p : out) {
        c.curveEval0(u(gen), p);
        // Moves the point off the curve by at most 0.2 per axis, about 0.35 in all. The drawn
        // parameter is not kept, since after the shift it need not be the nearest one.
        p += DVec3(e(gen), e(gen), e(gen));
    }
    return out;
}

void SplineMany_ours(benchmark::State& state) {
    Spline s;
    const qntavrel::TavrelBSplineCurve3 curve(3, s.knots, s.ctrl, s.w);
    const auto pts = nearSpline(curve);
    std::vector<double> t(nSpline), dist(nSpline);
    for (auto _ : state) {
        curve.curveProjectMany(nSpline, pts.data(), t.data(), dist.data(), 1e-7, inf, true, false);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetItemsProcessed(state.iterations() * nSpline);
}

void SplineMany_peer(benchmark::State& state) {
    Spline s;
    const qntavrel::TavrelBSplineCurve3 curve(3, s.knots, s.ctrl, s.w);
    const auto pts = nearSpline(curve);
    // Open CASCADE arrays start at the lower bound given here, hence the i + 1 in the loops.
    TColgp_Array1OfPnt poles(1, 7);
    TColStd_Array1OfReal weights(1, 7);
    for (int i = 0; i < 7; ++i) {
        poles.SetValue(i + 1, gp_Pnt(s.ctrl[i].x, s.ctrl[i].y, s.ctrl[i].z));
        weights.SetValue(i + 1, s.w[i]);
    }
    TColStd_Array1OfReal kn(1, 5);
    TColStd_Array1OfInteger mu(1, 5);
    // Distinct knots with their multiplicities, as Open CASCADE wants them. 4 + 1 + 1 + 1 + 4 = 11
    // matches the flat list in Spline, and the two must be changed together.
    const double k[5] = {0, 0.25, 0.5, 0.75, 1};
    const int m[5] = {4, 1, 1, 1, 4};
    for (int i = 0; i < 5; ++i) {
        kn.SetValue(i + 1, k[i]);
        mu.SetValue(i + 1, m[i]);
    }
    Handle(Geom_BSplineCurve) occ = new Geom_BSplineCurve(poles, weights, kn, mu, 3);
    std::vector<double> t(nSpline), dist(nSpline);
    // One projector serves all points; Init replaces its earlier result.
    GeomAPI_ProjectPointOnCurve proj;
    for (auto _ : state) {
        for (int i = 0; i < nSpline; ++i) {
            proj.Init(gp_Pnt(pts[i].x, pts[i].y, pts[i].z), occ);
            // The search may find no projection, and asking for the lowest distance would then
            // raise an exception. Such a point leaves its entries as they were.
            if (proj.NbPoints() > 0) {
                t[i] = proj.LowerDistanceParameter();
                dist[i] = proj.LowerDistance();
            }
        }
        benchmark::DoNotOptimize(t.data());
    }
    state.SetItemsProcessed(state.iterations() * nSpline);
}

} // namespace

BENCHMARK(CircleMany_ours)->Name("CircleMany/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CircleMany_peer)->Name("CircleMany/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(SphereMany_ours)->Name("SphereMany/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SphereMany_peer)->Name("SphereMany/peer")->Unit(benchmark::kMillisecond);
// Compare this pair with the circle and sphere by items per second, not by time, because it
// handles fewer points per pass.
BENCHMARK(SplineMany_ours)->Name("SplineMany/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SplineMany_peer)->Name("SplineMany/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
