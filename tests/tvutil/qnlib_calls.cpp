// Test library: call_<pattern> for every pattern of double (d) and pointer (p) arguments
// up to six, each returning an encoding of the arguments it received.
#include <cmath>
#include <cstdint>

#define QNLIB_CALLS_API __attribute__((visibility("default")))

namespace {

std::int64_t code(double x) {
    return std::llround(x * 2);
}

std::int64_t code(void* p) {
    return *static_cast<const int*>(p);
}

// pattern * 10^12 + sum of code(argument i) * 100^i; pattern has one digit per argument,
// 1 for double and 2 for pointer (0 for no arguments).
template <class... A>
std::int64_t encode(std::int64_t pattern, A... args) {
    std::int64_t sum = 0;
    std::int64_t scale = 1;
    ((sum += code(args) * scale, scale *= 100), ...);
    return pattern * 1000000000000LL + sum;
}

}  // namespace

#include "qnlib_calls.inc"

namespace {
std::int64_t callCount = 0;
}

// Counts its calls: shows whether a refused call reached the library.
extern "C" QNLIB_CALLS_API std::int64_t bump() {
    return ++callCount;
}
