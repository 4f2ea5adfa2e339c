// The stand-in kernel's rational B-spline curve (point and first derivative) against Open
// CASCADE's Geom_BSplineCurve::D1 on the same curve, the torus and cone to the second
// derivative against Geom_ToroidalSurface::D2 and Geom_ConicalSurface::D2, the torus's
// projection against GeomAPI_ProjectPointOnSurf (initialised once, one Perform per point), and
// Newton projections onto the stand-in circle and sphere against their closed forms, at 10^6
// parameters or points each.
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax3.hxx>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "newtproject.h"
#include "tavrelmanifolds.h"

namespace {

// Compares curve and surface evaluation and point projection with Open CASCADE or with closed
// formulas, on equal geometry and equal inputs. The input makers use fixed seeds, so both sides of
// a comparison work on the same numbers, and they run before the timed loop. Each pass handles all
// c_n inputs, and what it computes ends in DoNotOptimize so that the work is not removed. Geometry
// is written out separately for each side, so a change to a radius, an angle or a knot has to be
// made in both.
constexpr int c_n = 1000000;

struct Spline {
    // 13 knots for degree 3 and 9 control points: 9 + 3 + 1. The end knots appear four times, so
    // the curve starts and ends at its outer control points.
    qnvec::Vector<double> knots{0, 0, 0, 0, 0.2, 0.4, 0.5, 0.7, 0.9, 1, 1, 1, 1};
    qnvec::Vector<qnvec::DVec3> ctrl;
    qnvec::Vector<double> weights;
    std::vector<double> params;
    Spline() {
        std::mt19937 gen(3);
        std::uniform_real_distribution<double> d(-1, 1);
        for (int j = 0; j < 9; ++j) {
            ctrl.push_back({d(gen), d(gen), d(gen)});
            // Weights fall in [1, 2), so the denominator of the rational curve stays positive.
            weights.push_back(1.5 + 0.5 * d(gen));
        }
        // Parameters fall in [0, 1), inside the knot range. They come from the same generator as
        // the control points, so another number of draws above changes them too.
        for (int i = 0; i < c_n; ++i)
            params.push_back(0.5 + 0.5 * d(gen));
    }
};

const Spline& spline() {
    static const Spline s;
    return s;
}

void SplineD1_ours(benchmark::State& state) {
    const Spline& s = spline();
    const qntavrel::TavrelBSplineCurve3 c(3, s.knots, s.ctrl, s.weights);
    for (auto _ : state) {
        double sum = 0;
        for (double t : s.params) {
            qnvec::DVec3 p, d1;
            c.curveEval1(t, p, d1);
            // Takes one component of each output, so that neither the point nor the derivative can
            // be skipped.
            sum += p.x + d1.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

void SplineD1_peer(benchmark::State& state) {
    const Spline& s = spline();
    // Open CASCADE arrays here run from 1 to 9, hence the j + 1 below.
    TColgp_Array1OfPnt poles(1, 9);
    TColStd_Array1OfReal w(1, 9);
    for (int j = 0; j < 9; ++j) {
        poles(j + 1) = gp_Pnt(s.ctrl[j].x, s.ctrl[j].y, s.ctrl[j].z);
        w(j + 1) = s.weights[j];
    }
    const double kv[] = {0, 0.2, 0.4, 0.5, 0.7, 0.9, 1};
    TColStd_Array1OfReal k(1, 7);
    TColStd_Array1OfInteger m(1, 7);
    for (int i = 0; i < 7; ++i) {
        k(i + 1) = kv[i];
        // Open CASCADE takes distinct knots with multiplicities. 4 + 5 * 1 + 4 = 13 gives back the
        // flat knot list of Spline.
        m(i + 1) = i == 0 || i == 6 ? 4 : 1;
    }
    Handle(Geom_BSplineCurve) c = new Geom_BSplineCurve(poles, w, k, m, 3);
    for (auto _ : state) {
        double sum = 0;
        for (double t : s.params) {
            gp_Pnt p;
            gp_Vec d1;
            c->D1(t, p, d1);
            sum += p.X() + d1.Y();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

std::vector<qnvec::DVec3> targets() {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> d(-2, 2);
    std::vector<qnvec::DVec3> q(c_n);
    for (auto& p : q)
        p = {d(gen), d(gen), d(gen)};
    return q;
}

void CircleProjection_newton(benchmark::State& state) {
    // A unit circle in the xy plane about the origin, so the exact parameter of a point is
    // atan2(y, x), whatever its z.
    const qntavrel::TavrelCircle3 c({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
    const auto q = targets();
    // The functor is made once for the first point and then moved on with setPoint, so its
    // creation is not timed.
    auto f = c.getPointProjectFunctor(q[0], 1e-8, false);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : q) {
            f->setPoint(p);
            const double a = std::atan2(p.y, p.x);
            NLSQVector lo(1), hi(1), x(1);
            // The distance to the circle is stationary at a and at a + pi. An interval of 1 rad to
            // each side holds only the first, which is the nearest point, and the start 0.3 off
            // leaves Newton something to do.
            lo[0] = a - 1;
            hi[0] = a + 1;
            x[0] = a + 0.3;
            double res;
            f->iterate(lo, hi, 1e-10, 30, x, res);
            sum += x[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

void CircleProjection_closedForm(benchmark::State& state) {
    const auto q = targets();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : q)
            sum += std::atan2(p.y, p.x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

void SphereProjection_newton(benchmark::State& state) {
    const qntavrel::TavrelSphere s({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0, 0, 2 * M_PI, -M_PI / 2, M_PI / 2);
    const auto q = targets();
    auto f = s.getPointProjectFunctor(q[0], 1e-8, false);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : q) {
            f->setPoint(p);
            const double lon = std::atan2(p.y, p.x);
            const double lat = std::asin(p.z / p.norm());
            NLSQVector lo(2), hi(2), x(2);
            lo[0] = lon - 1;
            hi[0] = lon + 1;
            // The latitude may use its whole range from pole to pole, unlike the longitude, which
            // is held to 1 rad around the answer.
            lo[1] = -M_PI / 2;
            hi[1] = M_PI / 2;
            x[0] = lon + 0.2;
            // Near the south pole the shifted start would leave the interval: a latitude of -1.5
            // gives -1.7, which is clamped to about -1.571.
            x[1] = std::clamp(lat - 0.2, -M_PI / 2, M_PI / 2);
            double res;
            f->iterate(lo, hi, 1e-10, 30, x, res);
            sum += x[0] + x[1];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

void SphereProjection_closedForm(benchmark::State& state) {
    const auto q = targets();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : q)
            sum += std::atan2(p.y, p.x) + std::asin(p.z / p.norm());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}


// Parameters within [0, pi/2]^2, the torus patch of the tests.
std::vector<qnvec::DVec2> surfaceParams() {
    // The cone uses these parameters as well; its second one runs from 0 to 2, so values up to
    // pi/2, about 1.571, stay inside.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> d(0, M_PI / 2);
    std::vector<qnvec::DVec2> uv(c_n);
    for (auto& p : uv)
        p = {d(gen), d(gen)};
    return uv;
}

// Main axis z and x direction (1, 0, 0) give y as (0, 1, 0), the same frame as the axis vectors
// passed to our torus and cone.
const gp_Ax3 c_ax(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));

void surfD2Ours(benchmark::State& state, const GeomSurf& s) {
    const auto uv = surfaceParams();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : uv) {
            qnvec::DVec3 q, su, sv, suu, suv, svv;
            s.surfEval2(p, q, su, sv, suu, suv, svv);
            sum += q.x + su.y + sv.z + suu.x + suv.y + svv.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

void surfD2Peer(benchmark::State& state, const Handle(Geom_Surface)& s) {
    const auto uv = surfaceParams();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : uv) {
            gp_Pnt q;
            gp_Vec su, sv, suu, svv, suv;
            // D2 returns the mixed derivative last, while surfEval2 has it between suu and svv.
            // The names keep the two sums alike; swapping the arguments would still compile.
            s->D2(p.x, p.y, q, su, sv, suu, svv, suv);
            sum += q.X() + su.Y() + sv.Z() + suu.X() + suv.Y() + svv.Z();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

void TorusD2_ours(benchmark::State& state) {
    surfD2Ours(state, qntavrel::TavrelTorus({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0, 0.5, 0, 2 * M_PI, 0, 2 * M_PI));
}

void TorusD2_peer(benchmark::State& state) { surfD2Peer(state, new Geom_ToroidalSurface(c_ax, 2.0, 0.5)); }

void ConeD2_ours(benchmark::State& state) {
    surfD2Ours(state, qntavrel::TavrelCone({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5, 0, 2 * M_PI, 0, 2));
}

// 0.5 is the half angle and 0.0 the radius in the reference plane, so the apex lies at the origin.
void ConeD2_peer(benchmark::State& state) { surfD2Peer(state, new Geom_ConicalSurface(c_ax, 0.5, 0.0)); }

// Points near the torus patch.
std::vector<qnvec::DVec3> torusTargets() {
    const auto uv = surfaceParams();
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> d(-0.2, 0.2);
    std::vector<qnvec::DVec3> q(c_n);
    const qntavrel::TavrelTorus t({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0, 0.5, 0, 2 * M_PI, 0, 2 * M_PI);
    for (int i = 0; i < c_n; ++i) {
        t.surfEval0(uv[i], q[i]);
        // The shift is at most 0.2 * sqrt(3), about 0.346, and so less than the tube radius of
        // 0.5. No point reaches the centre circle of the tube, where the nearest surface point is
        // not unique.
        q[i] += qnvec::DVec3(d(gen), d(gen), d(gen));
    }
    return q;
}

void TorusProjection_ours(benchmark::State& state) {
    const qntavrel::TavrelTorus t({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0, 0.5, 0, 2 * M_PI, 0, 2 * M_PI);
    const auto q = torusTargets();
    // Result arrays are allocated once, outside the timing. One call then projects the whole
    // batch, where the peer makes one call per point.
    std::vector<qnvec::DVec2> uv(c_n);
    std::vector<double> dist(c_n);
    for (auto _ : state) {
        t.surfProjectMany(c_n, q.data(), uv.data(), dist.data(), 1e-9, std::numeric_limits<double>::infinity(), true,
                          false);
        benchmark::DoNotOptimize(dist.data());
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

void TorusProjection_peer(benchmark::State& state) {
    Handle(Geom_ToroidalSurface) t = new Geom_ToroidalSurface(c_ax, 2.0, 0.5);
    const auto q = torusTargets();
    GeomAPI_ProjectPointOnSurf proj;
    // The bounds are the full parameter ranges, as for our torus.
    proj.Init(t, 0, 2 * M_PI, 0, 2 * M_PI);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : q) {
            proj.Perform(gp_Pnt(p.x, p.y, p.z));
            // LowerDistance throws when no projection was found, so the count is checked first.
            if (proj.NbPoints() > 0)
                sum += proj.LowerDistance();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_n);
}

} // namespace

// The name before the slash ties the two rows of a pair together, so both have to spell it alike.
BENCHMARK(SplineD1_ours)->Name("RationalSplineD1/ours")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(SplineD1_peer)->Name("RationalSplineD1/peer")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(TorusD2_ours)->Name("TorusD2/ours")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(TorusD2_peer)->Name("TorusD2/peer")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(ConeD2_ours)->Name("ConeD2/ours")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(ConeD2_peer)->Name("ConeD2/peer")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(TorusProjection_ours)->Name("TorusProjection/ours")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(TorusProjection_peer)->Name("TorusProjection/peer")->Unit(benchmark::kMillisecond)->Repetitions(3);
// The Newton and closed-form rows keep their function names and have no "/ours" and "/peer" pair.
BENCHMARK(CircleProjection_newton)->Unit(benchmark::kMillisecond);
BENCHMARK(CircleProjection_closedForm)->Unit(benchmark::kMillisecond);
BENCHMARK(SphereProjection_newton)->Unit(benchmark::kMillisecond);
BENCHMARK(SphereProjection_closedForm)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
