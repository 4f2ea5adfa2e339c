// The text form of virtual entities against the floor of writing and reading the same tokens
// by hand with std::to_chars and std::from_chars, and the real-entity lists of composites
// against copying the same pairs out of a vector.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "virtualentity.h"

namespace {

using namespace qngeom;

// Also the item count per iteration of the four text benchmarks, so their rates are entities per
// second. That holds because each pass of the loop in entities() pushes exactly one entity.
constexpr int kEntities = 1000000;

// Mostly real entities; composites of 2 to 8 members, some merged, collapsed and ignored.
const VirtualEntList& entities() {
    // Built on the first call and kept, since the library may call a benchmark function several
    // times while it settles the iteration count. The fixed seed and the plain % on rng() give
    // every run the same list; the order of the draws is part of that.
    static const VirtualEntList list = [] {
        std::mt19937 rng(3);
        VirtualEntList out;
        out.reserve(kEntities);
        auto real = [&] { return std::make_shared<RealEnt>(static_cast<int>(rng() % 2000000)); };
        for (int i = 0; i < kEntities; ++i) {
            // k is 0 to 99, so the bounds below are cumulative percentages: 70 real, 18 composite,
            // 4 merged edges, 2 merged vertices, 3 collapsed and 3 ignored.
            const unsigned k = rng() % 100;
            if (k < 70) {
                out.push_back(real());
            } else if (k < 88) {
                VirtualEntList m;
                std::vector<int> d;
                const unsigned n = 2 + rng() % 7;
                // m and d grow in step: d[j] is the direction, 1 or -1, of member m[j].
                for (unsigned j = 0; j < n; ++j) {
                    m.push_back(real());
                    d.push_back(rng() % 2 ? 1 : -1);
                }
                out.push_back(std::make_shared<CompositeEnt>(m, d));
            } else if (k < 92) {
                // The braces evaluate the two draws from left to right, which keeps the list
                // reproducible.
                out.push_back(std::make_shared<MergedEdg>(VirtualEntList{real(), real()}, std::vector<int>{1, -1}));
            } else if (k < 94) {
                out.push_back(std::make_shared<MergedVtx>(VirtualEntList{real(), real()}));
            } else if (k < 97) {
                out.push_back(std::make_shared<CollapsedEnt>(real()));
            } else {
                out.push_back(std::make_shared<IgnoEnt>(real()));
            }
        }
        return out;
    }();
    return list;
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        out.reserve(kEntities);
        for (const auto& e : entities()) {
            std::string s;
            e->writeText(s);
            out.push_back(std::move(s));
        }
        return out;
    }();
    return t;
}

// The tokens of the texts, per entity from start[e]: a tag (its number among the words of
// kTags, "-" of an empty ignored entity the last) or an int.
constexpr const char* kTags[] = {"Real", "Comp", "MerV", "MerE", "Coll", "Mesh", "Igno", "-"};
// With tag set, value is an index into kTags, otherwise the integer itself: the word "Comp"
// becomes {true, 1} and the word "12" becomes {false, 12}.
struct Token {
    bool tag;
    int value;
};
// start has one element more than there are entities, so the tokens of entity e are tok[start[e]]
// up to, but not including, tok[start[e + 1]], for the last entity too.
struct Tokens {
    std::vector<Token> tok;
    std::vector<std::size_t> start;
};
const Tokens& tokens() {
    static const Tokens t = [] {
        Tokens out;
        for (const auto& s : texts()) {
            out.start.push_back(out.tok.size());
            std::size_t p = 0;
            while (p < s.size()) {
                // Relies on a blank after every word, the last one included: without it b would be
                // npos, and b + 1 would wrap to 0 and restart the scan.
                const std::size_t b = s.find(' ', p);
                const std::string w = s.substr(p, b - p);
                Token tk{false, 0};
                // Whole words are compared, so "-" matches only the last tag while "-1" matches
                // none and goes on to std::stoi.
                for (int k = 0; k < 8; ++k)
                    if (w == kTags[k]) tk = {true, k};
                if (!tk.tag) tk.value = std::stoi(w);
                out.tok.push_back(tk);
                p = b + 1;
            }
        }
        out.start.push_back(out.tok.size());
        return out;
    }();
    return t;
}

void BM_WriteText_ours(benchmark::State& state) {
    const auto& list = entities();
    std::string out;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& e : list) {
            // clear() keeps the capacity, so the string soon stops allocating and the loop mostly
            // times the writing.
            out.clear();
            e->writeText(out);
            bytes += out.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}

// The same tokens written with memcpy and std::to_chars, one string per entity.
void BM_WriteText_peer(benchmark::State& state) {
    // Fetched before the loop, so building the entities, their texts and the tokens stays out of
    // the timing.
    const Tokens& t = tokens();
    std::string out;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (std::size_t e = 0; e + 1 < t.start.size(); ++e) {
            out.clear();
            for (std::size_t k = t.start[e]; k < t.start[e + 1]; ++k) {
                const Token& tk = t.tok[k];
                // Large enough for any 32-bit int, whose longest form, -2147483648, has 11
                // characters. std::to_chars adds no terminator, hence the append by range below.
                char buf[16];
                char* end;
                if (tk.tag) {
                    // Tag 7 is the single "-"; the others have four letters.
                    const std::size_t n = tk.value == 7 ? 1 : 4;
                    std::memcpy(buf, kTags[tk.value], n);
                    end = buf + n;
                } else {
                    end = std::to_chars(buf, buf + sizeof buf, tk.value).ptr;
                }
                out.append(buf, end);
                out.push_back(' ');
            }
            bytes += out.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_ReadText_ours(benchmark::State& state) {
    const auto& t = texts();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& s : t) {
            // Each string holds one entity, so reading starts again at 0. The handle e is dropped
            // at the end of each pass, which puts its release inside the timing as well.
            std::size_t pos = 0;
            const VirtualEntPtr e = readVirtualEnt(s, pos);
            n += pos;
            benchmark::DoNotOptimize(e.get());
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}

// The same texts split at blanks by hand: a word that starts with a letter is compared with
// the seven tags, every other one read by std::from_chars.
void BM_ReadText_peer(benchmark::State& state) {
    const auto& t = texts();
    for (auto _ : state) {
        long sum = 0;
        for (const auto& s : t) {
            const char* p = s.data();
            const char* end = p + s.size();
            while (p < end) {
                const char* b = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
                if (*p >= 'A' && *p <= 'Z') {
                    // Stops before "-", which is shorter than the four bytes compared and does not
                    // start with a letter.
                    for (int k = 0; k < 7; ++k)
                        if (std::memcmp(p, kTags[k], 4) == 0) {
                            sum += k;
                            break;
                        }
                } else if (!(*p == '-' && b == p + 1)) {
                    int v = 0;
                    std::from_chars(p, b, v);
                    sum += v;
                }
                p = b + 1;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}

// getAllRealEnt of a composite of n real members against copying its pairs out of a vector.
void BM_GetAllRealEnt_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    VirtualEntList m;
    std::vector<int> d;
    // Every third member from 0 is reversed: for n = 8 these are 0, 3 and 6. The peer builds its
    // pairs by the same rule, so both sides handle equal lists.
    for (int i = 0; i < n; ++i) {
        m.push_back(std::make_shared<RealEnt>(i));
        d.push_back(i % 3 ? 1 : -1);
    }
    const CompositeEnt c(m, d);
    RealEntList out;
    for (auto _ : state) {
        c.getAllRealEnt(false, out);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_GetAllRealEnt_peer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RealEntList src;
    for (int i = 0; i < n; ++i) src.emplace_back(i, i % 3 ? Forward : Reverse);
    RealEntList out;
    for (auto _ : state) {
        // Once out has room for n pairs, assign only copies, which leaves allocation out of all
        // but the first pass.
        out.assign(src.begin(), src.end());
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_WriteText_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteText_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText_peer)->Unit(benchmark::kMillisecond);
// Sizes 2 and 8 are the ends of the composite range in entities(), and 64 lies well beyond it.
// These rows never call entities(), so running them alone skips building the million entities;
// with no unit set, they report in nanoseconds.
BENCHMARK(BM_GetAllRealEnt_ours)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_GetAllRealEnt_peer)->Arg(2)->Arg(8)->Arg(64);

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
