// qnutil::isDouble and qnutil::toString(double) against std::from_chars and std::to_chars
// (17 significant digits) on the same seeded random values.
#include "stringutil.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"

namespace {

// Times number parsing and formatting over one fixed set of 4096 doubles. values() makes the
// numbers and texts() turns them into strings with our own formatter, so both parsers read
// identical text and both formatters get identical numbers. Each set is built once, on first use,
// which every benchmark triggers before its timed loop. A pass covers the whole set, and the item
// count turns the result into a rate per value.
const std::vector<double>& values() {
    static const std::vector<double> v = [] {
        std::mt19937_64 rng(3);
        std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
        std::uniform_int_distribution<int> exponent(-30, 30);
        std::vector<double> out(4096);
        // ldexp scales by a power of two, so sizes spread over many magnitudes but stay below
        // 2^30: 0.5 with exponent 3 gives 4.
        for (double& d : out) d = std::ldexp(mantissa(rng), exponent(rng));
        return out;
    }();
    return v;
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        for (double d : values()) out.push_back(qnutil::toString(d));
        return out;
    }();
    return t;
}

void parseOurs(benchmark::State& state) {
    const auto& t = texts();
    for (auto _ : state) {
        for (const std::string& s : t) {
            double d = 0;
            bool ok = qnutil::isDouble(s, d);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(d);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

void parsePeer(benchmark::State& state) {
    const auto& t = texts();
    for (auto _ : state) {
        for (const std::string& s : t) {
            double d = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            benchmark::DoNotOptimize(r);
            benchmark::DoNotOptimize(d);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

void formatOurs(benchmark::State& state) {
    const auto& v = values();
    for (auto _ : state) {
        for (double d : v) {
            std::string s = qnutil::toString(d);
            benchmark::DoNotOptimize(s.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

// The peer also returns a std::string, as a caller that wants text would.
void formatPeer(benchmark::State& state) {
    const auto& v = values();
    for (auto _ : state) {
        for (double d : v) {
            // 17 digits with sign, point and an exponent such as e-308 take at most 24 characters,
            // so the conversion always fits.
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
            // to_chars writes no terminating zero, so the end of the text comes from r.ptr.
            std::string s(buf, r.ptr);
            benchmark::DoNotOptimize(s.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

}  // namespace

BENCHMARK(parseOurs)->Name("ParseDouble/ours");
BENCHMARK(parsePeer)->Name("ParseDouble/peer");
BENCHMARK(formatOurs)->Name("FormatDouble/ours");
BENCHMARK(formatPeer)->Name("FormatDouble/peer");

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
