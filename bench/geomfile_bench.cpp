// Native geometry files of 10^5 point geometries, each with an association history, saved and
// loaded in binary and in text, against fwrite and fread of the same bytes (objects per
// second in the counters).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "assochistory.h"
#include "bench_ratio.h"
#include "filehandler.h"
#include "geom0.h"
#include "geomattrib.h"
#include "initializegeom.h"
#include "runinfo.h"
#include "utilserialfactory.h"

namespace {

constexpr int kCount = 100'000;

// Built on the first call and shared by all benchmarks, with both initializers run before the
// first object is made.
const Geom::GeomList& points() {
    static const Geom::GeomList list = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        Geom::GeomList l;
        l.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            // The third argument cycles through 1e-10 to 7e-10, so neighbouring objects differ in
            // their data.
            auto g = std::make_shared<Geom0>(0, 1, 1e-10 * (1 + i % 7));
            // Each point gets a history of its own, so the file has to hold 10^5 separate ones.
            g->addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(std::make_shared<AssocHistory>(1, 0)));
            l.push_back(g);
        }
        return l;
    }();
    return list;
}

// The process id keeps parallel runs apart. Within one run, benchmarks of the same format share a
// path, and each removes the file when it ends.
std::string tempPath(const char* extension) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/geomfile-bench-" + std::to_string(::getpid()) + extension;
}

// Widens byte by byte, which is correct for ASCII paths.
std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Binary mode keeps the bytes exact, also for the text format, so the peer writes just what was
// saved.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void save(const std::string& path, bool text) {
    if (text) {
        Geom::saveTextFile(points(), wide(path));
    } else {
        Geom::saveBinaryFile(points(), wide(path));
    }
}

void Save_ours(benchmark::State& state, bool text) {
    const std::string path = tempPath(text ? ".kvntxt" : ".kvnbin");
    // Builds the list now; otherwise the first timed save would pay for it.
    points();
    for (auto _ : state) save(path, text);
    state.SetItemsProcessed(state.iterations() * kCount);
    std::remove(path.c_str());
}

// The same bytes written in one go.
void Save_peer(benchmark::State& state, bool text) {
    const std::string path = tempPath(text ? ".kvntxt" : ".kvnbin");
    // The real save runs once, untimed, only to obtain the bytes that the loop writes back.
    save(path, text);
    const std::string bytes = readAll(path);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing is timed because it flushes what fwrite left in the buffer.
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    std::remove(path.c_str());
}

void Load_ours(benchmark::State& state, bool text) {
    const std::string path = tempPath(text ? ".kvntxt" : ".kvnbin");
    save(path, text);
    for (auto _ : state) {
        // A new handler for each pass, so objects loaded earlier are not counted again and their
        // release is part of the time.
        qnbase::FileHandler h(wide(path));
        qnutil::RunInfo info;
        // There is no Java VM in this program, so the Java arguments are null.
        jobject none = nullptr;
        h.load(info, nullptr, none);
        // Reports an error if the count is off, so that an incomplete load cannot pass for a fast
        // one.
        if (h.getObjs().size() != static_cast<std::size_t>(kCount)) state.SkipWithError("lost objects");
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    std::remove(path.c_str());
}

void Load_peer(benchmark::State& state, bool text) {
    const std::string path = tempPath(text ? ".kvntxt" : ".kvnbin");
    save(path, text);
    const std::size_t size = readAll(path).size();
    for (auto _ : state) {
        // Allocating and zeroing the buffer is timed too, as a load also has to find memory for
        // what it reads.
        std::vector<char> bytes(size);
        FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, size, f));
        std::fclose(f);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    std::remove(path.c_str());
}

}  // namespace

// The captured flag picks the format: false for binary, true for text. Name replaces the generated
// name, so the capture label does not show in the results.
BENCHMARK_CAPTURE(Save_ours, binary, false)->Name("BinarySave/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save_peer, binary, false)->Name("BinarySave/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load_ours, binary, false)->Name("BinaryLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load_peer, binary, false)->Name("BinaryLoad/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save_ours, text, true)->Name("TextSave/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save_peer, text, true)->Name("TextSave/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load_ours, text, true)->Name("TextLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load_peer, text, true)->Name("TextLoad/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
