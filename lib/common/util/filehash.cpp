// The 64-bit fold of byte ranges and files.
#include "filehash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "fileutil.h"
#include "qnvecalloc.h"

namespace qnutil {

namespace {

static_assert(std::endian::native == std::endian::little, "words are read in the machine's byte order");

constexpr std::size_t blockSize = 1024;
// Whole blocks read from the file at a time; the fold itself is defined on single blocks.
constexpr std::size_t readBlocks = 1024;

std::uint32_t word(const unsigned char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// What one pair of words adds after the running value has been multiplied by 13.
std::uint64_t pairTerm(const unsigned char* p) {
    return std::uint64_t{word(p)} + std::uint32_t{41u * word(p + 4)};
}

// 13^n modulo 2^64.
constexpr std::uint64_t pow13(std::uint64_t n) {
    std::uint64_t result = 1, base = 13;
    for (; n > 0; n >>= 1, base *= base) {
        if (n & 1) result *= base;
    }
    return result;
}

// Taking pairs one by one, hash = hash * 13 + t gives hash * 13^m + sum of t[k] * 13^(m-1-k)
// over m pairs. The lane folds below keep L interleaved sums, each taking every L-th term
// with the factor 13^L, and join them with the factors 13^(L-1) .. 1: the same value modulo
// 2^64, without one long chain of dependent multiplications. Each folds whole groups of L
// pairs, advancing p and lowering pairs.

constexpr int scalarLanes = 4;

std::uint64_t foldLanesScalar(std::uint64_t hash, const unsigned char*& p, std::size_t& pairs) {
    constexpr std::uint64_t m = pow13(scalarLanes);
    std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, lead = hash;
    for (; pairs >= scalarLanes; pairs -= scalarLanes, p += 8 * scalarLanes) {
        lead *= m;
        s0 = s0 * m + pairTerm(p);
        s1 = s1 * m + pairTerm(p + 8);
        s2 = s2 * m + pairTerm(p + 16);
        s3 = s3 * m + pairTerm(p + 24);
    }
    return lead + s0 * pow13(3) + s1 * pow13(2) + s2 * pow13(1) + s3;
}

#if defined(__x86_64__)

// Eight lanes, two AVX2 registers, per chain. 13^8 fits in 32 bits, so a lane's sum kept as
// two 32-bit halves takes two 32-bit multiplications per step.
constexpr int vectorLanes = 8;
static_assert(pow13(vectorLanes) < (std::uint64_t{1} << 32));

// The sums of four lanes, each as low (only its lower 32 bits count) and high (the upper 32
// bits of the sum, modulo 2^32).
struct LaneSums {
    __m256i low, high;
};

// sum = sum * factor + term for the four pairs in words.
__attribute__((target("avx2"))) inline void laneStep(LaneSums& s, __m256i words, __m256i factor) {
    const __m256i lower = _mm256_set1_epi64x(0xFFFFFFFF);
    // (w0, 41 * w1 mod 2^32) in each lane, then their sum as the pair's term.
    const __m256i scaled = _mm256_mullo_epi32(words, _mm256_set1_epi64x(0x0000002900000001LL));
    const __m256i term = _mm256_add_epi64(_mm256_and_si256(scaled, lower), _mm256_srli_epi64(scaled, 32));
    const __m256i low = _mm256_add_epi64(_mm256_mul_epu32(s.low, factor), term);
    s.high = _mm256_add_epi64(_mm256_mul_epu32(s.high, factor), _mm256_srli_epi64(low, 32));
    s.low = low;
}

__attribute__((target("avx2"))) inline void storeSums(const LaneSums& s, std::uint64_t* out) {
    alignas(32) std::uint64_t low[4], high[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(low), s.low);
    _mm256_store_si256(reinterpret_cast<__m256i*>(high), s.high);
    for (int i = 0; i < 4; ++i) out[i] = (low[i] & 0xFFFFFFFF) + (high[i] << 32);
}

// Folds two halves of the pairs side by side, each with its own two registers, so that four
// independent chains are in flight; the first half's result is then carried over the second
// half by the factor 13^(pairs in the second half).
__attribute__((target("avx2"))) std::uint64_t foldLanesAvx2(std::uint64_t hash, const unsigned char*& pRef,
                                                             std::size_t& pairsRef) {
    constexpr std::uint64_t m = pow13(vectorLanes);
    const std::size_t half = pairsRef / (2 * vectorLanes) * vectorLanes;
    if (half == 0) return hash;
    const __m256i factor = _mm256_set1_epi64x(static_cast<long long>(m));
    const unsigned char* first = pRef;
    const unsigned char* second = pRef + 8 * half;
    const __m256i zero = _mm256_setzero_si256();
    LaneSums a{zero, zero}, b{zero, zero}, c{zero, zero}, d{zero, zero};
    for (std::size_t done = 0; done < half; done += vectorLanes, first += 64, second += 64) {
        laneStep(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first)), factor);
        laneStep(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 32)), factor);
        laneStep(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second)), factor);
        laneStep(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + 32)), factor);
    }
    std::uint64_t lanes[2 * vectorLanes];
    storeSums(a, lanes);
    storeSums(b, lanes + 4);
    storeSums(c, lanes + 8);
    storeSums(d, lanes + 12);
    const std::uint64_t halfFactor = pow13(half);
    std::uint64_t firstSum = hash * halfFactor, secondSum = 0;
    for (int j = 0; j < vectorLanes; ++j) {
        firstSum += lanes[j] * pow13(vectorLanes - 1 - j);
        secondSum += lanes[vectorLanes + j] * pow13(vectorLanes - 1 - j);
    }
    pRef = second;
    pairsRef -= 2 * half;
    return firstSum * halfFactor + secondSum;
}

bool haveAvx2() {
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return have;
}

#endif

}  // namespace

std::uint64_t processHash(std::uint64_t hash, const void* bytes, std::int32_t len) {
    if (len < 4 || bytes == nullptr) return hash;
    const auto* p = static_cast<const unsigned char*>(bytes);
    const std::size_t words = static_cast<std::size_t>(len) / 4;
    std::size_t pairs = words / 2;
#if defined(__x86_64__)
    if (pairs >= 2 * vectorLanes && haveAvx2()) hash = foldLanesAvx2(hash, p, pairs);
#endif
    if (pairs >= scalarLanes) hash = foldLanesScalar(hash, p, pairs);
    for (; pairs > 0; --pairs, p += 8) hash = hash * 13 + pairTerm(p);
    if (words % 2 != 0) hash = hash * 13 + word(p);
    return hash;
}

std::uint64_t getFileHash(const std::u16string& path) {
    std::ifstream in;
    qn::openstream(in, path, std::ios::binary);
    if (!in) return 0;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || size < 0) return 0;

    const auto total = static_cast<std::uint64_t>(size);
    qnvec::Vector<unsigned char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(total, blockSize * readBlocks)));
    std::uint64_t hash = 0;
    for (std::uint64_t offset = 0; offset < total;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), total - offset));
        in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(want));
        // A file that cannot be read as far as its size said is treated as unreadable.
        if (static_cast<std::size_t>(in.gcount()) != want) return 0;
        const std::size_t whole = want / blockSize * blockSize;
        hash = processHash(hash, chunk.data(), static_cast<std::int32_t>(whole));
        if (whole < want) {
            unsigned char last[blockSize];
            std::memcpy(last, chunk.data() + whole, want - whole);
            for (std::size_t i = want - whole; i < blockSize; ++i) last[i] = static_cast<unsigned char>(i & 0x10);
            hash = processHash(hash, last, static_cast<std::int32_t>(blockSize));
        }
        offset += want;
    }
    return hash;
}

}  // namespace qnutil
