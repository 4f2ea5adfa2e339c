// Factor and solve of five-diagonal systems: PentaDiagonalMatrix against LAPACK's dgbsv, at
// three sizes to show linear growth.
#include "pentadiagonalmatrix.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_ratio.h"

// Fortran symbol, so each argument is passed by address. The routine overwrites ab with the
// factors and b with the solution, which is why the caller keeps master copies.
extern "C" void dgbsv_(const int* n, const int* kl, const int* ku, const int* nrhs, double* ab, const int* ldab,
                       int* ipiv, double* b, const int* ldb, int* info);

namespace {

// A diagonally dominant band matrix A(r, c) and a right-hand side.
double element(int r, int c) { return r == c ? 6.0 + (r % 7) * 0.1 : 1.0 / (1 + (r + 2 * c) % 5); }

void oursFactorSolve(benchmark::State& state, int n) {
    PentaDiagonalMatrix a(n);
    for (int r = 0; r < n; ++r)
        for (int c = std::max(0, r - 2); c <= std::min(n - 1, r + 2); ++c) a.setElementIfNotSmall(r, c, element(r, c));
    std::vector<double> b0(n, 1.0), b(n);
    for (auto _ : state) {
        // The matrix is assembled once, and each iteration factors a fresh copy. The copying is
        // inside the timed loop, as it is in the peer.
        PentaDiagonalMatrix m = a;
        b = b0;
        m.luFactorize();
        m.solve(b.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void peerFactorSolve(benchmark::State& state, int n) {
    // Two bands below and two above the diagonal, plus kl more rows for the fill-in of LAPACK's
    // row pivoting: 2 * 2 + 2 + 1 = 7 rows a column.
    const int kl = 2, ku = 2, ldab = 2 * kl + ku + 1, nrhs = 1;
    std::vector<double> ab0(static_cast<size_t>(ldab) * n, 0.0), ab;
    for (int r = 0; r < n; ++r)
        for (int c = std::max(0, r - 2); c <= std::min(n - 1, r + 2); ++c)
            ab0[static_cast<size_t>(c) * ldab + kl + ku + r - c] = element(r, c);
    std::vector<double> b0(n, 1.0), b(n);
    // Output only: the pivot rows that dgbsv chooses, one for each of the n columns.
    std::vector<int> ipiv(n);
    for (auto _ : state) {
        ab = ab0;
        b = b0;
        int info = 0;
        dgbsv_(&n, &kl, &ku, &nrhs, ab.data(), &ldab, ipiv.data(), b.data(), &n, &info);
        if (info != 0) state.SkipWithError("dgbsv failed");
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The value is never needed: initializing it runs the lambda before main, so the rows are
// registered by the time runWithRatios starts. The trailing n is handed on to the benchmark
// function.
const int registered = [] {
    for (int n : {100000, 1000000, 3000000}) {
        const std::string size = std::to_string(n);
        benchmark::RegisterBenchmark(("FactorSolve" + size + "/ours").c_str(), oursFactorSolve, n)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FactorSolve" + size + "/peer").c_str(), peerFactorSolve, n)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
