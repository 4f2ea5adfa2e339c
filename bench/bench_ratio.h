// A console reporter that also prints, for each pair of benchmarks named "X/ours" and
// "X/peer", the ratio of their times per iteration (medians when repeated).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace tvbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark, else its single run.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration && !medians_.count(name)) times_[name] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians_.insert(name);
                times_[name] = r.GetAdjustedRealTime();
            }
        }
    }

    // Prints "X: peer/ours = r" for every pair; r > 1 means ours is faster.
    void printRatios() const {
        std::printf("\nRatios (time of peer / time of ours; above 1 means ours is faster):\n");
        for (const auto& [name, t] : times_) {
            auto cut = name.find("/ours");
            if (cut == std::string::npos) continue;
            std::string peer = name;
            peer.replace(cut, 5, "/peer");
            auto it = times_.find(peer);
            if (it == times_.end() || t <= 0) continue;
            std::printf("  %-40s %.2f\n", (name.substr(0, cut) + name.substr(cut + 5)).c_str(), it->second / t);
        }
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

inline int runWithRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tvbench
