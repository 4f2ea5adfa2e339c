// Associations and their sparse maps against Eigen's SparseMatrix: composition of two 3-D
// associations of 10^6 entities per dimension (the same products and signs in Eigen),
// assembly from 10^7 triplets with repeats, the transpose, and the int serialization written
// and read back against copying the compressed-column arrays.
#include <benchmark/benchmark.h>

#include <Eigen/SparseCore>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "geomassoc.h"
#include "sparse.h"

namespace {

constexpr int kEntities = 1000000;
// Includes the repeats: repeatedTriplets draws half this many positions and gives each one twice.
constexpr std::size_t kTriplets = 10000000;

using EigenMap = Eigen::SparseMatrix<double>;

// Parallel arrays: element k of rows, cols and vals together form one triplet with zero-based
// indices. All three must keep the same length and order.
struct Triplets {
    Sparse::IndexVector rows, cols;
    Sparse::DoubleVector vals;
};

// A map of n + top entities: column j holds +-1 at row perm[j] and, with merges, also at row
// perm[(j + 1) % n], so that every output entity is made of two inputs.
Triplets mapTriplets(int n, bool merges, unsigned seed) {
    // The generator is seeded by the caller, so equal arguments give equal triplets, and ours and
    // the peer work on the same data.
    std::mt19937 rng(seed);
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    std::uniform_int_distribution<int> coin(0, 1);
    Triplets t;
    for (int j = 0; j < n; ++j) {
        t.rows.push_back(std::uint64_t(perm[j]));
        t.cols.push_back(std::uint64_t(j));
        t.vals.push_back(coin(rng) ? 1.0 : -1.0);
        // The second entry links column j to the next row of the permutation, wrapping at the end.
        // With n = 3 and perm = {2, 0, 1}, column 0 holds rows 2 and 0, column 1 rows 0 and 1, and
        // column 2 rows 1 and 2, so each row occurs twice.
        if (merges) {
            t.rows.push_back(std::uint64_t(perm[(j + 1) % n]));
            t.cols.push_back(std::uint64_t(j));
            t.vals.push_back(1.0);
        }
    }
    return t;
}

Sparse ours(const Triplets& t, int m, int n) {
    Sparse s;
    s.vectorTripletToSparse(t.rows, t.cols, t.vals, m, n);
    return s;
}

EigenMap eigen(const Triplets& t, int m, int n) {
    std::vector<Eigen::Triplet<double>> e;
    e.reserve(t.rows.size());
    // The 64-bit indices are narrowed to int, the default index type of Eigen's sparse matrices;
    // the sizes used here fit well within it.
    for (std::size_t k = 0; k < t.rows.size(); ++k) e.emplace_back(int(t.rows[k]), int(t.cols[k]), t.vals[k]);
    EigenMap s(m, n);
    s.setFromTriplets(e.begin(), e.end());
    return s;
}

// One 3-D association: vertex, edge and face maps of kEntities, the domain map one larger.
struct Pair {
    // The same maps in two forms: index d of the Eigen vectors matches getAssocMapRef(d) of the
    // association beside it.
    qngeom::GeomAssoc later{3}, earlier{3};
    std::vector<EigenMap> eigenLater, eigenEarlier;
};

Pair makePair(bool merges) {
    Pair p;
    for (int d = 0; d <= 3; ++d) {
        const int n = kEntities + (d == 3 ? 1 : 0);
        // Seeds 10 to 13 and 20 to 23 differ for each dimension and side, so the two factors of a
        // product are unrelated, yet each call of makePair yields the same pair.
        const Triplets l = mapTriplets(n, merges, 10 + d), e = mapTriplets(n, merges, 20 + d);
        p.later.getAssocMapRef(d) = ours(l, n, n);
        p.earlier.getAssocMapRef(d) = ours(e, n, n);
        p.eigenLater.push_back(eigen(l, n, n));
        p.eigenEarlier.push_back(eigen(e, n, n));
    }
    return p;
}

void composeOurs(benchmark::State& state, bool merges) {
    // Built before the loop, so making the maps is not timed; the result r is created anew in each
    // round.
    const Pair p = makePair(merges);
    for (auto _ : state) {
        qngeom::GeomAssoc r;
        r.composeAssoc(p.later, p.earlier);
        benchmark::DoNotOptimize(r.getAssocMapRef(3).getNnz());
    }
}

void composePeer(benchmark::State& state, bool merges) {
    const Pair p = makePair(merges);
    for (auto _ : state) {
        std::vector<EigenMap> r(4);
        for (int d = 0; d <= 3; ++d) {
            // Columns are inputs and rows are outputs, so the earlier map stands on the right,
            // where it is applied first.
            r[d] = p.eigenLater[d] * p.eigenEarlier[d];
            // Reduces the products to signs. Where two paths join the same input and output, the
            // sum can be 2 or -2, which becomes 1 or -1; a sum of 0 stays 0. Only stored
            // coefficients are visited.
            r[d].coeffs() = r[d].coeffs().sign();
        }
        benchmark::DoNotOptimize(r[3].nonZeros());
    }
}

// 10^7 triplets in a 10^6 square: 5 10^6 random positions, each given twice, shuffled.
Triplets repeatedTriplets() {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, kEntities - 1);
    Triplets t;
    for (std::size_t k = 0; k < kTriplets / 2; ++k) {
        const std::uint64_t r = std::uint64_t(pick(rng)), c = std::uint64_t(pick(rng));
        for (int twice = 0; twice < 2; ++twice) {
            t.rows.push_back(r);
            t.cols.push_back(c);
            // The two entries of a position are -1 and 1, so adding them up gives 0. Positions are
            // drawn independently and may also coincide by chance, so the number of distinct ones
            // can be slightly below 5,000,000.
            t.vals.push_back(twice ? 1.0 : -1.0);
        }
    }
    // Shuffling an index list instead of the three arrays keeps each row, column and value
    // together while it moves the two entries of a position apart.
    std::vector<std::size_t> order(t.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    Triplets s;
    for (std::size_t k : order) {
        s.rows.push_back(t.rows[k]);
        s.cols.push_back(t.cols[k]);
        s.vals.push_back(t.vals[k]);
    }
    return s;
}

void tripletsOurs(benchmark::State& state) {
    const Triplets t = repeatedTriplets();
    for (auto _ : state) {
        Sparse s;
        s.vectorTripletToSparse(t.rows, t.cols, t.vals, kEntities, kEntities);
        benchmark::DoNotOptimize(s.getNnz());
    }
}

void tripletsPeer(benchmark::State& state) {
    const Triplets t = repeatedTriplets();
    std::vector<Eigen::Triplet<double>> e;
    // The conversion to Eigen's triplet type stays outside the loop, so only the assembly itself
    // is timed on both sides.
    for (std::size_t k = 0; k < t.rows.size(); ++k) e.emplace_back(int(t.rows[k]), int(t.cols[k]), t.vals[k]);
    for (auto _ : state) {
        EigenMap s(kEntities, kEntities);
        s.setFromTriplets(e.begin(), e.end());
        benchmark::DoNotOptimize(s.nonZeros());
    }
}

void transposeOurs(benchmark::State& state) {
    const Sparse a = ours(repeatedTriplets(), kEntities, kEntities);
    for (auto _ : state) {
        const Sparse t = transpose(a, 1);
        benchmark::DoNotOptimize(t.getNnz());
    }
}

void transposePeer(benchmark::State& state) {
    const EigenMap a = eigen(repeatedTriplets(), kEntities, kEntities);
    for (auto _ : state) {
        // transpose() alone gives only an expression; assigning it to a matrix type makes Eigen
        // carry it out. With auto here the loop would time almost nothing.
        const EigenMap t = a.transpose();
        benchmark::DoNotOptimize(t.nonZeros());
    }
}

// An association of 10^6 entries: one 1-D association whose edge map is a signed permutation.
qngeom::GeomAssoc millionEntries() {
    qngeom::GeomAssoc a(1);
    // The vertex map is a 1 by 1 identity, so practically all of the work comes from the edge map
    // set next.
    a.getAssocMapRef(0).eye(1);
    a.getAssocMapRef(1) = ours(mapTriplets(kEntities, false, 7), kEntities, kEntities);
    return a;
}

void serialOurs(benchmark::State& state) {
    qngeom::GeomAssoc a = millionEntries();
    std::size_t ints = 0;
    for (auto _ : state) {
        qngeom::GeomAssoc::IntVector v;
        a.getSerialization(3, v);
        // Reading takes the same first argument, 3, as the writing call above; the two have to be
        // changed together.
        const qngeom::GeomAssoc back(3, v);
        benchmark::DoNotOptimize(back.getAssocMapRef(1).getNnz());
        ints += v.size();
    }
    state.counters["ints/s"] = benchmark::Counter(double(ints), benchmark::Counter::kIsRate);
}

// The peer copies the three compressed-column arrays out and back in.
void serialPeer(benchmark::State& state) {
    const qngeom::GeomAssoc a = millionEntries();
    const Sparse& s = a.getAssocMapRef(1);
    // A compressed-column matrix has one column pointer more than it has columns, the last one
    // closing the last column: 1,000,001 here.
    const std::size_t n = std::size_t(s.getN()) + 1, nnz = s.getNnz();
    std::size_t ints = 0;
    for (auto _ : state) {
        std::vector<std::uint64_t> colPtr(s.getColPtr(), s.getColPtr() + n);
        std::vector<int> row(s.getRow(), s.getRow() + nnz);
        std::vector<double> val(s.getDoubleVal(), s.getDoubleVal() + nnz);
        Sparse::IndexVector colPtrBack(colPtr.begin(), colPtr.end());
        Sparse::IntVector rowBack(row.begin(), row.end());
        Sparse::DoubleVector valBack(val.begin(), val.end());
        benchmark::DoNotOptimize(colPtrBack.data());
        benchmark::DoNotOptimize(rowBack.data());
        benchmark::DoNotOptimize(valBack.data());
        // Counts array elements, not bytes: 1,000,001 pointers plus 1,000,000 rows and as many
        // values make 3,000,001 per round. serialOurs counts the length of its int vector instead.
        ints += n + 2 * nnz;
    }
    state.counters["ints/s"] = benchmark::Counter(double(ints), benchmark::Counter::kIsRate);
}

// Initializing this constant runs the lambda before main is entered, so the benchmarks are already
// registered when runWithRatios starts. Its value is not used.
const int registered = [] {
    const auto add = [](const char* name, auto f) {
        // Each benchmark runs five times and only the aggregates, such as mean and median, are
        // reported.
        benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    };
    // A registered function takes just the state, so the lambdas fix the merges flag: false for
    // pure signed permutations, true for two entries per column.
    add("ComposePermutations1e6/ours", [](benchmark::State& s) { composeOurs(s, false); });
    add("ComposePermutations1e6/peer", [](benchmark::State& s) { composePeer(s, false); });
    add("ComposeMerges1e6/ours", [](benchmark::State& s) { composeOurs(s, true); });
    add("ComposeMerges1e6/peer", [](benchmark::State& s) { composePeer(s, true); });
    add("Triplets1e7/ours", tripletsOurs);
    add("Triplets1e7/peer", tripletsPeer);
    add("Transpose5e6/ours", transposeOurs);
    add("Transpose5e6/peer", transposePeer);
    add("SerializeAndRead1e6/ours", serialOurs);
    add("SerializeAndRead1e6/peer", serialPeer);
    return 0;
}();

}  // namespace

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
