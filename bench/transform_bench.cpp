// transformPoints on 10^7 points against Eigen's Affine3d applied to a Matrix3Xd.
#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <random>

#include "bench_ratio.h"
#include "transform.h"

namespace {

// At 3 doubles a point this is 240 MB for one array, so each pass streams through memory far
// larger than a typical cache.
constexpr std::int64_t c_points = 10000000;

// Both sides call this, so they apply the same rotation, scale and translation.
qngeom::Transform makeTransform() {
    qngeom::Transform t(3);
    t.addRotation(0.7, qnvec::DVec3(1, 2, 3)).addScale(qnvec::DVec3(1.5, 0.5, 2)).addTranslation(qnvec::DVec3(1, -2, 3));
    return t;
}

void TransformPoints_ours(benchmark::State& state) {
    const qngeom::Transform t = makeTransform();
    Array<double, 2> P(3, c_points);
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> d(-1, 1);
    // The fixed seed gives the same starting points in every run. The fill stays outside the timed
    // loop.
    for (std::uint64_t i = 0; i < P.size(); ++i)
        P.data()[i] = d(gen);
    for (auto _ : state) {
        t.transformPoints(P);
        benchmark::DoNotOptimize(P.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * c_points);
}

void TransformPoints_peer(benchmark::State& state) {
    const qngeom::Transform t = makeTransform();
    Eigen::Affine3d a = Eigen::Affine3d::Identity();
    // Copying entry by entry through (i, j) keeps the matrix right whatever storage order either
    // library uses.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a.matrix()(i, j) = t.ref()(i, j);
    Eigen::Matrix3Xd P = Eigen::Matrix3Xd::Random(3, c_points);
    Eigen::Matrix3Xd Q(3, c_points);
    // The fast form: the product without an aliasing temporary, into a second array (in place
    // Eigen stages the whole product in a temporary).
    for (auto _ : state) {
        // noalias is valid only because Q and P are separate arrays. Writing the product over its
        // own operand would read values already replaced.
        Q.noalias() = a.linear() * P;
        Q.colwise() += a.translation();
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    // Counting points rather than coordinates makes the rates of the two sides directly
    // comparable.
    state.SetItemsProcessed(state.iterations() * c_points);
}

} // namespace

BENCHMARK(TransformPoints_ours)->Name("TransformPoints/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(TransformPoints_peer)->Name("TransformPoints/peer")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
