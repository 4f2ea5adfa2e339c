// parseFile of a 100 MB file of identifier records (TV_QL_BENCH_MB overrides the size) against a
// hand-written loop of std::getline, std::from_chars and the same maps.
#include "tvqlutil.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench_ratio.h"

namespace {

// The first call writes the file, and later calls return the stored path. The process id in the
// name keeps two runs at the same time from writing to one file.
const std::string& sampleFile() {
    static const std::string path = [] {
        const char* mb = std::getenv("TV_QL_BENCH_MB");
        // The shift by 20 turns megabytes into bytes: 100 becomes 104,857,600.
        const size_t bytes = static_cast<size_t>(mb ? std::atoi(mb) : 100) << 20;
        std::string p = "/tmp/tvqlutil_bench_" + std::to_string(getpid()) + ".txt";
        std::ofstream out(p, std::ios::binary);
        std::mt19937 gen(5);
        static const char* const keys[] = {"FaceId: ", "EdgeId: ", "VertexId: "};
        size_t written = 0;
        int id = 0;
        for (int line = 0; written < bytes; ++line) {
            std::string s;
            if (line % 20000 == 0)
                s = "BodyName: body" + std::to_string(line / 20000);
            else
                s = keys[gen() % 3] + std::to_string(gen() % 1000) + ", " + std::to_string(gen() % 100) + ", " +
                    std::to_string(++id);
            s += '\n';
            out << s;
            written += s.size();
        }
        // Returning destroys the stream, which flushes and closes the file before any reader gets
        // its path.
        return p;
    }();
    return path;
}

// The destructor asks sampleFile for the path again, which is cheap once the file exists.
struct Cleanup {
    ~Cleanup() { std::remove(sampleFile().c_str()); }
};

using IdMap = std::map<int, std::pair<int, int>>;

// std::from_chars accepts neither leading spaces nor a plus sign, so both are removed first. Text
// without digits, or a value too large for int, leaves v at 0.
int number(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The loop a user would write for these three records: blocks, duplicate ids refused.
size_t handWritten(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::shared_ptr<IdMap>> faces, edges, vertices;
    std::map<std::string, int> blocks{{"", 0}};
    // Adds one map to each of the three vectors, so they stay equally long and one index names the
    // same block in all of them.
    auto open = [&] {
        faces.push_back(std::make_shared<IdMap>());
        edges.push_back(std::make_shared<IdMap>());
        vertices.push_back(std::make_shared<IdMap>());
    };
    open();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view v(line);
        IdMap* map = nullptr;
        if (v.starts_with("BodyName: ")) {
            // The index is read before open() grows the vectors. At the first body line faces
            // holds one map, so the name gets index 1, the position open() then fills.
            blocks[std::string(v.substr(10))] = static_cast<int>(faces.size());
            open();
            continue;
        }
        if (v.starts_with("FaceId: ")) {
            map = faces.back().get();
            v.remove_prefix(8);
        } else if (v.starts_with("EdgeId: ")) {
            map = edges.back().get();
            v.remove_prefix(8);
        } else if (v.starts_with("VertexId: ")) {
            map = vertices.back().get();
            v.remove_prefix(10);
        } else {
            continue;
        }
        // For "FaceId: 12, 7, 345" v is now "12, 7, 345", so a is 2 and b is 5. The id is the text
        // from 7, "345", and the pair is (12, 7). A line with fewer than two separators is
        // skipped.
        const size_t a = v.find(", ");
        if (a == std::string_view::npos) continue;
        const size_t b = v.find(", ", a + 2);
        if (b == std::string_view::npos) continue;
        const int id = number(v.substr(b + 2));
        // try_emplace leaves an existing entry alone and returns false, which is how a duplicate
        // id is noticed.
        if (!map->try_emplace(id, number(v.substr(0, a)), number(v.substr(a + 2, b - a - 2))).second) std::abort();
    }
    return faces.size();
}

void ours(benchmark::State& state) {
    // Widening byte by byte is correct because the path is plain ASCII.
    const std::u16string path(sampleFile().begin(), sampleFile().end());
    for (auto _ : state) {
        // A new object in each iteration means that its construction and destruction are timed.
        // The peer likewise builds and frees its maps inside handWritten.
        QuillonTextFileData d;
        d.parseFile(path, false);
        benchmark::DoNotOptimize(d.faceIds.size());
    }
}

void peer(benchmark::State& state) {
    const std::string& path = sampleFile();
    for (auto _ : state) benchmark::DoNotOptimize(handWritten(path));
}

}  // namespace

BENCHMARK(ours)->Name("ParseFile/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(peer)->Name("ParseFile/peer")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Declared first, so the file is removed only after the benchmarks have finished and main
    // returns.
    Cleanup cleanup;
    // One untimed read first, so that neither side pays for growing the heap.
    benchmark::DoNotOptimize(handWritten(sampleFile()));
    return tvbench::runWithRatios(argc, argv);
}
