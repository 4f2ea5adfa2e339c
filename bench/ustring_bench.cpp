// qnbase::UString's UTF-8 decoding and encoding against ICU's u_strFromUTF8 and u_strToUTF8,
// on ASCII text and on mixed text (Latin, Greek, CJK and emoji), both with reused buffers.
#include "ustring.h"

#include <unicode/ustring.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"

namespace {

// Upper limit for both texts, which end a little below it.
constexpr std::size_t kTextBytes = 64 * 1024;

// Appends whole pieces only, so a character is never cut in two. The ASCII line has 79 bytes and
// fits 829 times, giving 65,491 bytes. The piece must not be empty, or the loop would never end.
std::string repeatTo(const std::string& piece) {
    std::string out;
    while (out.size() + piece.size() <= kTextBytes) out += piece;
    return out;
}

const std::string& asciiText() {
    static const std::string text =
        repeatTo("The quick brown fox jumps over the lazy dog; mesh 42, order 2, tolerance 1e-6.\n");
    return text;
}

// Words of Latin, Greek, CJK and emoji text in a seeded random order, so that the branch
// predictors of neither side can learn a repeating pattern.
const std::string& mixedText() {
    static const std::string text = [] {
        // Some literals are split, as in "\x9F" "e", because a hex escape takes every hex digit
        // that follows it. Joined, the letter e would become part of the escape.
        const char* words[] = {"Gr\xC3\xB6\xC3\x9F" "e", "der", "Fl\xC3\xA4" "che:", "3", "m\xC2\xB2,",
                               "\xCE\xB1\xCE\xB2\xCE\xB3", "=", "\xCE\xB4,", "\xE6\x9C\x89\xE9\x99\x90\xE5\x85\x83",
                               "\xE7\xBD\x91\xE6\xA0\xBC,", "\xF0\x9F\x98\x80", "ok", "mesh", "r\xC3\xA9seau",
                               "\xCF\x83\xCF\x84\xCE\xBF\xCE\xB9\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF", "tolerance"};
        std::mt19937 rng(1);
        // The upper bound of this distribution is inclusive, hence the - 1.
        std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
        std::string out;
        // The longest word has 16 bytes and a space follows it, so the margin of 40 keeps the text
        // below kTextBytes.
        while (out.size() + 40 < kTextBytes) {
            out += words[pick(rng)];
            out += ' ';
        }
        return out;
    }();
    return text;
}

// Index 0 selects the ASCII text and any other value the mixed one. Each text is built on first
// use, which the callers reach before their timed loop.
const std::string& textFor(int which) {
    return which == 0 ? asciiText() : mixedText();
}

void fromUtf8Ours(benchmark::State& state, int which) {
    const std::string& text = textFor(which);
    // One string serves all iterations, matching the peer's single buffer.
    qnbase::UString s;
    for (auto _ : state) {
        bool ok = s.initUtf8(text);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(s.utf16Str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void fromUtf8Peer(benchmark::State& state, int which) {
    const std::string& text = textFor(which);
    // UTF-16 never needs more units than UTF-8 has bytes: one to three bytes give one unit, and
    // four bytes give two. The extra element leaves room for the terminating zero.
    std::vector<UChar> buffer(text.size() + 1);
    for (auto _ : state) {
        int32_t length = 0;
        // ICU functions return at once when the code passed in already holds a failure, so it is
        // reset for each call.
        UErrorCode error = U_ZERO_ERROR;
        // The length -1 tells ICU to look for the terminating zero itself, which c_str()
        // guarantees.
        u_strFromUTF8(buffer.data(), static_cast<int32_t>(buffer.size()), &length, text.c_str(), -1, &error);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void toUtf8Ours(benchmark::State& state, int which) {
    const std::string& text = textFor(which);
    qnbase::UString s;
    s.initUtf8(text);
    std::string out;
    for (auto _ : state) {
        bool ok = s.getUtf8Str(out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts UTF-8 bytes, here the output, so encoding and decoding rates use the same unit.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void toUtf8Peer(benchmark::State& state, int which) {
    const std::string& text = textFor(which);
    qnbase::UString s;
    s.initUtf8(text);
    // One UTF-16 unit gives at most three bytes; a surrogate pair gives four for its two units.
    // The buffer therefore always suffices, with one byte for the terminating zero.
    std::vector<char> buffer(3 * static_cast<std::size_t>(s.getNoOfCodeUnits()) + 1);
    for (auto _ : state) {
        int32_t length = 0;
        UErrorCode error = U_ZERO_ERROR;
        u_strToUTF8(buffer.data(), static_cast<int32_t>(buffer.size()), &length,
                    reinterpret_cast<const UChar*>(s.utf16Str()), s.getNoOfCodeUnits(), &error);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const char* kinds[] = {"ascii", "mixed"};
    for (int which = 0; which < 2; ++which) {
        std::string kind = kinds[which];
        // The index goes along as an extra argument, which the library hands to the function after
        // the state.
        benchmark::RegisterBenchmark(("FromUtf8/" + kind + "/ours").c_str(), fromUtf8Ours, which);
        benchmark::RegisterBenchmark(("FromUtf8/" + kind + "/peer").c_str(), fromUtf8Peer, which);
        benchmark::RegisterBenchmark(("ToUtf8/" + kind + "/ours").c_str(), toUtf8Ours, which);
        benchmark::RegisterBenchmark(("ToUtf8/" + kind + "/peer").c_str(), toUtf8Peer, which);
    }
    return tvbench::runWithRatios(argc, argv);
}
