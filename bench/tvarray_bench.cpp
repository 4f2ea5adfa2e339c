// The dense routines of the array library against the LAPACK routines they wrap, called
// directly at n = 500, and TvBoolVector::count against std::count over std::vector<bool>.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "qnarray.h"
#include "tvboolvector.h"

extern "C" {
// These are Fortran entry points: every argument goes by pointer, and matrices are column-major
// with an explicit leading dimension. The two trailing size_t values are the hidden lengths of the
// two character arguments, passed by value as 1. The dgesv and zgesv routines take no characters
// and so have no such tail.
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork, int* info,
             std::size_t, std::size_t);
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, std::size_t, std::size_t);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb, int* info);
void zgesv_(const int* n, const int* nrhs, std::complex<double>* a, const int* lda, int* ipiv, std::complex<double>* b,
            const int* ldb, int* info);
}

namespace {

constexpr int kN = 500;

// The result depends only on the sizes and the seed, so an "ours" and a "peer" benchmark that name
// the same seed work on identical data.
Array<double, 2> randomMatrix(int m, int n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> d;
    Array<double, 2> a(m, n);
    for (std::uint64_t i = 0; i < a.size(); ++i) a.data()[i] = d(rng);
    return a;
}

// The symmetric part of a random matrix.
Array<double, 1> symmetricInput(int n) {
    const Array<double, 2> r = randomMatrix(n, n, 3);
    // The cast comes before the multiplication, so n * n is computed in 64 bits.
    Array<double, 1> in(static_cast<std::int64_t>(n) * n);
    // Entry (i, j) goes to i + j * n, the column-major layout dsyev expects. With n = 500, (1, 0)
    // lands at 1 and (0, 1) at 500, and both hold r(1, 0) + r(0, 1), so the matrix is symmetric
    // exactly, not just up to rounding.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) in(i + j * n) = r(i, j) + r(j, i);
    return in;
}

// dgesvd with its workspace found once, outside the timing.
struct DirectSvd {
    // The job letters and sizes are members because dgesvd takes their addresses. They must stay
    // the same between the workspace query and each run, since the workspace length was found for
    // them.
    char jobu, jobvt;
    int m, n, ldvt;
    std::vector<double> work;
    DirectSvd(char ju, char jvt, int rows, int cols) : jobu(ju), jobvt(jvt), m(rows), n(cols), ldvt(std::min(rows, cols)) {
        double query = 0, dummy = 0;
        // lwork = -1 asks dgesvd only for its best workspace length, which it writes to the first
        // work element as a double. The matrices are not touched in such a call, so one dummy
        // variable can stand for all of them.
        int lwork = -1, info = 0, one = 1;
        dgesvd_(&jobu, &jobvt, &m, &n, &dummy, &m, &dummy, &dummy, &one, &dummy, &ldvt, &query, &lwork, &info, 1, 1);
        work.resize(static_cast<std::size_t>(query));
    }
    // Overwrites a, so the caller must refill it before every call. The array s needs min(m, n)
    // entries. With jobvt 'N' vt is never read or written and may be null; with 'S' it needs ldvt
    // * n entries. U is not supported: dummy with leading dimension 1 is enough only while jobu is
    // 'N'.
    int run(double* a, double* s, double* vt) {
        double dummy = 0;
        int lwork = static_cast<int>(work.size()), info = 0, one = 1;
        dgesvd_(&jobu, &jobvt, &m, &n, a, &m, s, &dummy, &one, vt, &ldvt, work.data(), &lwork, &info, 1, 1);
        // Zero means success, a positive value means the iteration did not converge, and a
        // negative one names a bad argument.
        return info;
    }
};

void svdValuesOurs(benchmark::State& state) {
    // The input is const, so this side can pass the same matrix in each iteration without
    // restoring it.
    const Array<double, 2> a = randomMatrix(kN, kN, 1);
    Array<double, 1> s;
    for (auto _ : state) {
        qnarray::svd(a, s, 3);
        benchmark::DoNotOptimize(s.data());
    }
}

void svdValuesPeer(benchmark::State& state) {
    const Array<double, 2> a = randomMatrix(kN, kN, 1);
    DirectSvd svd('N', 'N', kN, kN);
    // The buffers are allocated once, before the loop, so the timing holds no allocation by the
    // peer's own code.
    std::vector<double> copy(a.size()), s(kN);
    for (auto _ : state) {
        // dgesvd destroys its input. The copy is therefore timed as part of the work: without it,
        // the second iteration would decompose the leftovers of the first.
        std::copy(a.data(), a.data() + a.size(), copy.begin());
        if (svd.run(copy.data(), s.data(), nullptr) != 0) state.SkipWithError("dgesvd failed");
        benchmark::DoNotOptimize(s.data());
    }
}

void svdJobsOurs(benchmark::State& state) {
    const Array<double, 2> a = randomMatrix(kN, kN, 1);
    Array<double, 2> u, vt;
    Array<double, 1> s;
    for (auto _ : state) {
        // Jobs 'N' and 'S' ask for no left vectors and for the min(m, n) leading rows of V
        // transposed, the same letters the peer gives to dgesvd.
        if (qnarray::svd('N', 'S', a, u, s, vt, 0) != 0) state.SkipWithError("svd failed");
        benchmark::DoNotOptimize(vt.data());
    }
}

void svdJobsPeer(benchmark::State& state) {
    const Array<double, 2> a = randomMatrix(kN, kN, 1);
    DirectSvd svd('N', 'S', kN, kN);
    // For the square matrix ldvt is 500, so vt needs 500 * 500 values, which is a.size().
    std::vector<double> copy(a.size()), s(kN), vt(a.size());
    for (auto _ : state) {
        std::copy(a.data(), a.data() + a.size(), copy.begin());
        if (svd.run(copy.data(), s.data(), vt.data()) != 0) state.SkipWithError("dgesvd failed");
        benchmark::DoNotOptimize(vt.data());
    }
}

void eigOurs(benchmark::State& state) {
    const Array<double, 1> in = symmetricInput(kN);
    // The outputs and the two scratch arrays live outside the loop, so storage they gain in one
    // iteration is there for the next.
    Array<double, 1> values(kN), doubles;
    Array<double, 2> vectors(kN, kN);
    Array<int, 1> ints;
    for (auto _ : state) {
        qnarray::eig(in, values, vectors, doubles, ints);
        benchmark::DoNotOptimize(vectors.data());
    }
}

void eigPeer(benchmark::State& state) {
    const Array<double, 1> in = symmetricInput(kN);
    std::vector<double> a(in.size()), w(kN);
    // 'V' asks for eigenvectors as well as eigenvalues, and 'L' makes dsyev read only the lower
    // triangle, which is enough for a symmetric matrix.
    const char jobz = 'V', uplo = 'L';
    int n = kN, lwork = -1, info = 0;
    double query = 0;
    // This first call is the workspace query, made with lwork = -1. It leaves a and w alone and
    // reports the length in query.
    dsyev_(&jobz, &uplo, &n, a.data(), &n, w.data(), &query, &lwork, &info, 1, 1);
    std::vector<double> work(static_cast<std::size_t>(query));
    lwork = static_cast<int>(work.size());
    for (auto _ : state) {
        // With job 'V' dsyev replaces a by the eigenvectors, so the input has to be put back
        // before each call.
        std::copy(in.data(), in.data() + in.size(), a.begin());
        dsyev_(&jobz, &uplo, &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
        if (info != 0) state.SkipWithError("dsyev failed");
        benchmark::DoNotOptimize(a.data());
    }
}

// Both sides restore A and B before each solve, since both solve in place.
void linsolvOurs(benchmark::State& state) {
    // B is as large as A, so each solve has one factorization and 500 right-hand sides. The peer
    // uses seeds 4 and 5 too and gets the same system.
    const Array<double, 2> a0 = randomMatrix(kN, kN, 4), b0 = randomMatrix(kN, kN, 5);
    Array<double, 2> a, b;
    for (auto _ : state) {
        a = a0;
        b = b0;
        qnarray::linsolv(a, b, 2);
        benchmark::DoNotOptimize(b.data());
    }
}

void linsolvPeer(benchmark::State& state) {
    const Array<double, 2> a0 = randomMatrix(kN, kN, 4), b0 = randomMatrix(kN, kN, 5);
    std::vector<double> a(a0.size()), b(b0.size());
    std::vector<int> pivots(kN);
    int n = kN, info = 0;
    for (auto _ : state) {
        std::copy(a0.data(), a0.data() + a0.size(), a.begin());
        std::copy(b0.data(), b0.data() + b0.size(), b.begin());
        // The one variable n serves as the order, the number of right-hand sides and both leading
        // dimensions, which is correct only while A and B are both n by n. The solution replaces
        // b, and the LU factors replace a.
        dgesv_(&n, &n, a.data(), &n, pivots.data(), b.data(), &n, &info);
        if (info != 0) state.SkipWithError("dgesv failed");
        benchmark::DoNotOptimize(b.data());
    }
}

// The imaginary part uses seed + 100 so that it differs from the real part. Seeds 6 and 7 draw
// from 6, 106, 7 and 107, so A and B share no stream.
Array<std::complex<double>, 2> complexMatrix(unsigned seed) {
    const Array<double, 2> re = randomMatrix(kN, kN, seed), im = randomMatrix(kN, kN, seed + 100);
    Array<std::complex<double>, 2> c(kN, kN);
    for (std::uint64_t i = 0; i < c.size(); ++i) c.data()[i] = {re.data()[i], im.data()[i]};
    return c;
}

void zlinsolvOurs(benchmark::State& state) {
    const Array<std::complex<double>, 2> a0 = complexMatrix(6), b0 = complexMatrix(7);
    Array<std::complex<double>, 2> a, b;
    for (auto _ : state) {
        a = a0;
        b = b0;
        qnarray::linsolv(a, b, 2);
        benchmark::DoNotOptimize(b.data());
    }
}

void zlinsolvPeer(benchmark::State& state) {
    const Array<std::complex<double>, 2> a0 = complexMatrix(6), b0 = complexMatrix(7);
    std::vector<std::complex<double>> a(a0.size()), b(b0.size());
    std::vector<int> pivots(kN);
    int n = kN, info = 0;
    for (auto _ : state) {
        // As in the real case, zgesv overwrites both arrays, so both are restored inside the timed
        // loop.
        std::copy(a0.data(), a0.data() + a0.size(), a.begin());
        std::copy(b0.data(), b0.data() + b0.size(), b.begin());
        zgesv_(&n, &n, a.data(), &n, pivots.data(), b.data(), &n, &info);
        if (info != 0) state.SkipWithError("zgesv failed");
        benchmark::DoNotOptimize(b.data());
    }
}

constexpr std::size_t kBits = 100000000;

void countOurs(benchmark::State& state) {
    qnvec::TvBoolVector v(kBits);
    // Every third bit is set, from 0 to 99,999,999, so both counts come to 33,333,334.
    for (std::size_t i = 0; i < kBits; i += 3) v.set(i);
    for (auto _ : state) benchmark::DoNotOptimize(v.count());
}

void countPeer(benchmark::State& state) {
    std::vector<bool> v(kBits);
    for (std::size_t i = 0; i < kBits; i += 3) v[i] = true;
    for (auto _ : state) benchmark::DoNotOptimize(std::count(v.begin(), v.end(), true));
}

// The initializer runs before main, so the benchmarks are registered by the time runWithRatios
// starts. The value 0 has no use; the variable exists to run the lambda.
const int registered = [] {
    const auto add = [](const char* name, void (*f)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
    };
    add("SvdValues500/ours", svdValuesOurs);
    add("SvdValues500/peer", svdValuesPeer);
    add("SvdJobsNS500/ours", svdJobsOurs);
    add("SvdJobsNS500/peer", svdJobsPeer);
    add("Eig500/ours", eigOurs);
    add("Eig500/peer", eigPeer);
    add("Linsolv500/ours", linsolvOurs);
    add("Linsolv500/peer", linsolvPeer);
    add("LinsolvComplex500/ours", zlinsolvOurs);
    add("LinsolvComplex500/peer", zlinsolvPeer);
    add("BoolCount1e8/ours", countOurs);
    add("BoolCount1e8/peer", countPeer);
    return 0;
}();

}  // namespace

// Peer and ours alternate over several repetitions unless the command line says otherwise:
// on a shared machine that spreads the load of other processes over both sides.
int main(int argc, char** argv) {
    // Collects the argument pointers in a vector because argv itself cannot grow.
    std::vector<char*> args(argv, argv + argc);
    // The vector stores pointers into these two strings, so they must stay unchanged and alive
    // until runWithRatios returns.
    std::string repetitions = "--benchmark_repetitions=7", interleave = "--benchmark_enable_random_interleaving=true";
    const auto given = [&](const char* flag) {
        // rfind with position 0 can match only at the start, so this is a prefix test:
        // "--benchmark_repetitions=3" counts as given and the default of 7 is left out. The search
        // starts after the program name.
        return std::any_of(argv + 1, argv + argc, [flag](const char* a) { return std::string(a).rfind(flag, 0) == 0; });
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    // Taken before the null pointer is added, so the count leaves the terminator out, as argc
    // does.
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    return tvbench::runWithRatios(n, args.data());
}
