// Special double values (NaN, infinity), their tests on the bit pattern and the scan of arrays for them.
#pragma once

#include <bit>
#include <complex>
#include <cstdint>

#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace qnnan_detail {
constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ULL;
constexpr std::uint64_t kFractionBits = 0x000FFFFFFFFFFFFFULL;
constexpr std::uint64_t kSignBit = 0x8000000000000000ULL;
}  // namespace qnnan_detail

// +infinity (bits 0x7FF0000000000000).
inline double qnGetInf() noexcept { return std::bit_cast<double>(qnnan_detail::kExponentBits); }

// The quiet NaN with the bits 0x7FF8000000000000 (sign clear).
inline double qnGetNaN() noexcept { return std::bit_cast<double>(0x7FF8000000000000ULL); }

// 1 for +infinity and -infinity, else 0.
inline int qnIsInf(double x) noexcept {
    return (std::bit_cast<std::uint64_t>(x) & ~qnnan_detail::kSignBit) == qnnan_detail::kExponentBits;
}

// 1 when all exponent bits are set and the fraction is not zero (any NaN, quiet or signalling).
inline int qnIsNaN(double x) noexcept {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    return (bits & qnnan_detail::kExponentBits) == qnnan_detail::kExponentBits &&
           (bits & qnnan_detail::kFractionBits) != 0;
}

// 1 when all exponent bits are set (a NaN or an infinity).
inline int qnIsNaNorInf(double x) noexcept {
    return (std::bit_cast<std::uint64_t>(x) & qnnan_detail::kExponentBits) == qnnan_detail::kExponentBits;
}

// 1 when the real or the imaginary part is a NaN.
inline int qnIsNaN(std::complex<double> z) noexcept { return qnIsNaN(z.real()) || qnIsNaN(z.imag()); }

// 0 when z holds a NaN; otherwise 1 when the real or the imaginary part is infinite.
inline int qnIsInf(std::complex<double> z) noexcept {
    if (qnIsNaN(z)) return 0;
    return qnIsInf(z.real()) || qnIsInf(z.imag());
}

// 1 when the real or the imaginary part is a NaN or an infinity. Finite parts whose sum
// overflows do not count.
inline int qnIsNaNorInf(std::complex<double> z) noexcept { return qnIsNaNorInf(z.real()) || qnIsNaNorInf(z.imag()); }

// 1 when one of the n values (or, for complex values, one of their parts) is a NaN or an
// infinity, else 0; finite values never count, whatever their sum. From 10000 values on the
// scan is split over the OpenMP threads (sequential inside a parallel region). Never throws.
TVUTIL_API int anyNaNorInf(const double* values, std::uint64_t n) noexcept;
TVUTIL_API int anyNaNorInf(const std::complex<double>* values, std::uint64_t n) noexcept;

// 0 for an empty vector, else the array form over its elements.
TVUTIL_API int anyNaNorInf(const qnvec::Vector<double>& values) noexcept;
TVUTIL_API int anyNaNorInf(const qnvec::Vector<std::complex<double>>& values) noexcept;
