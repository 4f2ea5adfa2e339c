// qnutil::getFileHash of a cached file against plain reads of the same file in 1 MiB blocks.
#include "filehash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;

// Must stay a whole multiple of readBlock: makeFile() writes full blocks only, here 64 of them,
// and the byte rates below count exactly fileSize per pass.
constexpr std::size_t fileSize = std::size_t{64} << 20;
constexpr std::size_t readBlock = std::size_t{1} << 20;

// The function-local static is empty until makeFile() sets it, so main() has to make the file
// before any benchmark runs.
std::string& filePath() {
    static std::string path;
    return path;
}

void makeFile() {
    std::string pattern = (fs::temp_directory_path() / "filehash-bench-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern holds the real directory name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    filePath() = pattern + "/data.bin";
    std::mt19937_64 gen(42);
    std::vector<std::uint64_t> chunk(readBlock / 8);
    std::ofstream out(filePath(), std::ios::binary);
    for (std::size_t done = 0; done < fileSize; done += readBlock) {
        for (auto& v : chunk) v = gen();
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(readBlock));
    }
}

void BM_getFileHash(benchmark::State& state) {
    // Widens each byte to one UTF-16 unit, which gives the same name as long as the temporary path
    // is ASCII.
    const std::u16string path(filePath().begin(), filePath().end());
    for (auto _ : state) benchmark::DoNotOptimize(qnutil::getFileHash(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}

void BM_read1MiB(benchmark::State& state) {
    std::vector<char> buf(readBlock);
    for (auto _ : state) {
        // Open and close are inside the timed loop, since getFileHash also starts from a path
        // alone.
        const int fd = open(filePath().c_str(), O_RDONLY);
        std::size_t total = 0;
        // Ends on 0 at the end of the file and on -1 on an error; a short read just adds what it
        // got.
        for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) total += static_cast<std::size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}

BENCHMARK(BM_read1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getFileHash)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's byte rate so that the ratio can be printed after the run.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the median arrives after the single runs under the same function
            // name and overwrites their rate; other aggregates such as the standard deviation are
            // skipped, as they are no rates to compare.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    makeFile();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark that was filtered out yields 0 here through operator[], and the test below then
    // prints no ratio.
    const double hash = reporter.rates["BM_getFileHash"];
    const double read = reporter.rates["BM_read1MiB"];
    if (hash > 0 && read > 0) std::printf("getFileHash / 1 MiB reads: %.2f of the read rate\n", hash / read);
    std::error_code ec;
    fs::remove_all(fs::path(filePath()).parent_path(), ec);
    return 0;
}
