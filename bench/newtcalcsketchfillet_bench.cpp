// The fillet tangent solver: one solve of a line-arc corner against Eigen's Levenberg-Marquardt
// on the same residual and Jacobian from the same start point.
#include "newtcalcsketchfillet.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include <Eigen/Core>
#include <unsupported/Eigen/NonLinearOptimization>

#include "bench_ratio.h"
#include "deedge.h"
#include "derenderobject.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"

namespace {

using qnvec::DVec2;

// The line from (4, 3) to (14, 3) and the arc of radius 5 about the origin from (4, 3)
// clockwise to (5, 0); the fillet of radius 1 outside the circle has its centre at (sqrt 32, 2).
struct LineArcCorner {
    DrawEditManager m;
    // Both pointers refer to edges held by m, so they last only as long as this object does.
    const DEEdge* line = nullptr;
    const DEEdge* arc = nullptr;
    static constexpr double radius = 1.0;
    // Sides are relative to each edge's direction: -1 moves the line from y = 3 down to y = 2, and
    // +1 moves the clockwise arc outwards from radius 5 to 6. The moved edges meet at the fillet
    // centre.
    static constexpr int lineSide = -1;
    static constexpr int arcSide = 1;

    LineArcCorner() {
        qnutil::FreeDrawEditGenericRep r;
        r.numVertices = 3;
        r.vertexCoords = {{4, 3}, {14, 3}, {5, 0}};
        qnutil::FreeDrawEditGenericRep::Edge e;
        e.kind = 0;
        e.degree = -1;
        e.startVertex = 0;
        e.endVertex = 1;
        r.edges.push_back(e);
        // e is reused, so the arc keeps startVertex 0 and both edges leave the shared corner (4,
        // 3).
        e.kind = 1;
        e.endVertex = 2;
        e.radius = 5;
        e.counterClockwise = false;
        r.edges.push_back(e);
        r.numEdges = 2;
        FreeDEMUpdateData d(1);
        d.generateFreeUpdateData({{1, {1}}}, {});
        d.setGenericRepVecSize(1, 1);
        *d.getNewRep(1, 0) = r;
        m.applyChanges(d);
        // The edges exist only once applyChanges has put r into m; they keep the order in which r
        // lists them.
        line = &m.getObject(1).getDrawEdge(0);
        arc = &m.getObject(1).getDrawEdge(1);
    }
};

const LineArcCorner& corner() {
    static const LineArcCorner c;
    return c;
}

// Eigen's functor of the same problem: residual and Jacobian of the offset points.
struct EigenFillet {
    using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1>;
    using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;
    const DEEdge* a;
    const DEEdge* b;
    double r;
    int sa, sb;

    int inputs() const { return 2; }
    int values() const { return 2; }
    // The offset point of e at t and its derivative by t.
    static void offset(const DEEdge& e, double t, double s, DVec2& point, DVec2& derivative) {
        DVec2 p, d, dd;
        e.evalEdge2(t, p, d, dd);
        DVec2 n;
        n.normal(d).normalize();
        // k is the rate at which the edge's direction turns with t, so the unit normal changes by
        // k times itself turned a quarter left. On the line k is 0 and the derivative stays d; on
        // the arc it becomes 6/5 of d. d must not be zero, since k divides by its squared length.
        const double k = cross(d, dd) / d.norm2();
        point = p + n * s;
        derivative = DVec2(d.x - s * k * n.y, d.y + s * k * n.x);
    }
    // Both components vanish when the two offset points coincide, which is at the fillet centre.
    int operator()(const Vector& x, Vector& f) const {
        DVec2 p, q, dp, dq;
        offset(*a, x[0], sa * r, p, dp);
        offset(*b, x[1], sb * r, q, dq);
        f[0] = p.x - q.x;
        f[1] = p.y - q.y;
        return 0;
    }
    int df(const Vector& x, Matrix& j) const {
        DVec2 p, q, dp, dq;
        offset(*a, x[0], sa * r, p, dp);
        offset(*b, x[1], sb * r, q, dq);
        j(0, 0) = dp.x;
        j(1, 0) = dp.y;
        // The second column is negated because the residual subtracts q.
        j(0, 1) = -dq.x;
        j(1, 1) = -dq.y;
        return 0;
    }
};

void BM_LineArcSolve_ours(benchmark::State& state) {
    const LineArcCorner& c = corner();
    NLSQVector lower(2), upper(2), x(2);
    upper[0] = upper[1] = 1;
    for (auto _ : state) {
        NewtCalcSketchFillet f(c.line, c.arc, c.radius, c.radius * 1e-10, c.lineSide, c.arcSide);
        // iterate leaves its answer in x, so without this reset later passes would start at the
        // solution.
        x[0] = x[1] = 0.5;
        double residual;
        f.iterate(lower, upper, f.getResTol(), 20, x, residual);
        benchmark::DoNotOptimize(residual);
    }
    // The centre is 1 below the line and 6 from the origin, so its x is sqrt(36 - 4) = 5.657 and
    // the tangent point lies (5.657 - 4) / 10 = 0.1657 along the line.
    if (std::abs(x[0] - (std::sqrt(32.0) - 4) / 10) > 1e-9) state.SkipWithError("wrong tangent point");
}
BENCHMARK(BM_LineArcSolve_ours)->Name("LineArcSolve/ours")->Unit(benchmark::kNanosecond);

void BM_LineArcSolve_peer(benchmark::State& state) {
    const LineArcCorner& c = corner();
    EigenFillet f{c.line, c.arc, c.radius, c.lineSide, c.arcSide};
    EigenFillet::Vector x(2);
    for (auto _ : state) {
        x << 0.5, 0.5;
        Eigen::LevenbergMarquardt<EigenFillet> lm(f);
        // Eigen's default tolerances, about 1.5e-8, are coarser than the 1e-9 checked after the
        // loop.
        lm.parameters.ftol = 1e-13;
        lm.parameters.xtol = 1e-13;
        lm.minimize(x);
        benchmark::DoNotOptimize(x.data());
    }
    if (std::abs(x[0] - (std::sqrt(32.0) - 4) / 10) > 1e-9) state.SkipWithError("wrong tangent point");
}
BENCHMARK(BM_LineArcSolve_peer)->Name("LineArcSolve/peer")->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
