// A polled run of 10^6 progress updates with convergence values and messages: time against a
// plain locked vector drained the same way, and the memory of the process over the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "bench_ratio.h"
#include "runinfo.h"
#include "runlog.h"

namespace {

constexpr int kUpdates = 1000000;
// With 10^6 updates this makes 1000 polls, each finding 1000 new convergence values and 10 new
// messages.
constexpr int kPollEvery = 1000;

// Reads the second field of /proc/self/statm, the resident pages, and converts it: with pages of
// 4096 bytes, 250 pages are 1000 KiB. If the file cannot be opened or parsed the result is 0.
long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Linux gives ru_maxrss in KiB. It is the high-water mark of the whole process and never falls, so
// it also contains whatever ran earlier.
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void PolledRun_ours(benchmark::State& state) {
    long growth = 0;
    for (auto _ : state) {
        // Each round has its own run. The logs are declared after info, which they are given, and
        // are therefore destroyed before it.
        qnutil::RunInfo info;
        info.initRun(nullptr, nullptr, true, false);
        qnutil::RunLog outer(info, "outer", true, true, false);
        qnutil::RunLog log(info, "solve", true, true, false);
        qnvec::Vector<double> values;
        qnvec::Vector<qnbase::UString> messages;
        qnvec::Vector<qnvec::Vector<double>> rows;
        long warm = 0;
        for (int i = 0; i < kUpdates; ++i) {
            log.setProgress(i / double(kUpdates));
            log.addConvValue(1.0 / (i + 1));
            if (i % 100 == 0) log.addMessage("iteration done");
            // True at 999, 1999 and so on up to 999999, so the last updates are polled too.
            if (i % kPollEvery == kPollEvery - 1) {
                info.getRunInfoValues(values);
                info.getMessages(messages);
                info.getConvergence(rows);
                benchmark::DoNotOptimize(values.data());
            }
            // The baseline is taken after a tenth of the updates, just past a poll, when start-up
            // allocations are done. What is added from there to the end is growth over the run,
            // not warming up.
            if (i == kUpdates / 10) warm = residentKiB();
        }
        // Overwritten in each round: the counter shows the last one.
        growth = residentKiB() - warm;
    }
    state.counters["rss_growth_KiB"] = double(growth);
    state.counters["peak_rss_KiB"] = double(peakKiB());
}

// What a user would otherwise write: one locked vector per kind of data, swapped out by the poller.
void PolledRun_peer(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex lock;
        double progress = 0;
        std::vector<double> conv, polled;
        std::vector<std::u16string> pending, taken;
        for (int i = 0; i < kUpdates; ++i) {
            {
                // Progress, convergence value and message take the lock one by one, as the three
                // separate calls do on our side.
                std::lock_guard<std::mutex> g(lock);
                progress = i / double(kUpdates);
            }
            {
                std::lock_guard<std::mutex> g(lock);
                // Index and value go in as a pair, so a poll takes away 2000 doubles.
                conv.push_back(i);
                conv.push_back(1.0 / (i + 1));
            }
            if (i % 100 == 0) {
                std::lock_guard<std::mutex> g(lock);
                pending.emplace_back(u"iteration done");
            }
            if (i % kPollEvery == kPollEvery - 1) {
                std::lock_guard<std::mutex> g(lock);
                // Clearing before the swap hands the old buffer back empty but with its capacity.
                // The two vectors trade places at each poll, and after the first few polls pushing
                // needs no new memory.
                polled.clear();
                polled.swap(conv);
                taken.clear();
                taken.swap(pending);
                benchmark::DoNotOptimize(progress);
            }
        }
    }
}

}  // namespace

// A fixed count of three rounds, in place of the library's own choice, as one round is already a
// million updates.
BENCHMARK(PolledRun_ours)->Name("PolledRun/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PolledRun_peer)->Name("PolledRun/peer")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
