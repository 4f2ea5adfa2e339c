// QnStringPool against std::unordered_map<std::string, int> for the same inserts and lookups:
// 100000 distinct field-like names entered in order, then each looked up four times.
#include "qnstringpool.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"

namespace {

const std::vector<std::string>& keys() {
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        // The numbers do not repeat, as 1000003 is prime and i stays below it: 1 gives "node_7919"
        // and 127 gives "node_5710". The largest product, 791,892,081, still fits an int.
        for (int i = 0; i < 100000; ++i) out.push_back((i % 3 ? "node_" : "element_attribute_") + std::to_string(i * 7919 % 1000003));
        return out;
    }();
    return k;
}

void BM_Pool_ours(benchmark::State& state) {
    const auto& k = keys();
    for (auto _ : state) {
        QnStringPool pool;
        long sum = 0;
        // The first pass enters the names; the four rounds after it use the same call on names
        // already present.
        for (const std::string& s : k) sum += pool.getHandle(s);
        for (int round = 0; round < 4; ++round)
            for (const std::string& s : k) sum += pool.getHandle(s);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Pool_peer(benchmark::State& state) {
    const auto& k = keys();
    for (auto _ : state) {
        std::unordered_map<std::string, int> map;
        long sum = 0;
        // The size is taken before the insertion, so names get 0, 1, 2 and so on. One pass sums to
        // 4,999,950,000, which needs a 64-bit long.
        for (const std::string& s : k) sum += map.emplace(s, static_cast<int>(map.size())).first->second;
        for (int round = 0; round < 4; ++round)
            for (const std::string& s : k) sum += map.find(s)->second;
        // No test against end() is needed, because the first pass has inserted every key.
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

BENCHMARK(BM_Pool_ours)->Name("Pool/ours")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Pool_peer)->Name("Pool/peer")->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
