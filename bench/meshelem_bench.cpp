// The closed-form smallest eigenvalue of SymMatrix3 against Eigen's direct 3 x 3 solver.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "meshelem.h"

namespace {

// Matrices per pass; items processed is iterations times this count on both sides.
constexpr int n = 4096;

// The generator starts from the fixed seed 4 on each call, so both benchmarks get the same
// matrices, with six entries drawn from -2 to 2 for each.
std::vector<SymMatrix3> matrices() {
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> u(-2, 2);
    std::vector<SymMatrix3> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(qnvec::DVec3(u(gen), u(gen), u(gen)), qnvec::DVec3(u(gen), u(gen), u(gen)));
    return out;
}

void SmallestEig_ours(benchmark::State& state) {
    const auto ms = matrices();
    for (auto _ : state)
        for (const auto& m : ms)
            benchmark::DoNotOptimize(m.eig());
    state.SetItemsProcessed(state.iterations() * n);
}

void SmallestEig_peer(benchmark::State& state) {
    const auto ms = matrices();
    std::vector<Eigen::Matrix3d> es;
    for (const auto& m : ms) {
        Eigen::Matrix3d A;
        // The comma initializer fills row by row, so the six stored entries are spread to nine,
        // with each off-diagonal one written twice.
        A << m.m00, m.m01, m.m02, m.m01, m.m11, m.m12, m.m02, m.m12, m.m22;
        es.push_back(A);
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    for (auto _ : state)
        for (const auto& A : es) {
            solver.computeDirect(A, Eigen::EigenvaluesOnly);
            // Eigen sorts the eigenvalues in increasing order, so index 0 is the smallest.
            benchmark::DoNotOptimize(solver.eigenvalues()(0));
        }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(SmallestEig_ours)->Name("SmallestEig/ours");
BENCHMARK(SmallestEig_peer)->Name("SmallestEig/peer");

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
