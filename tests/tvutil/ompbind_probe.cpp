// Runs NODELOCK, then prints the count it returned and, for each OpenMP thread, the
// processors it may run on as the kernel reports them in /proc.
#include <omp.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "threadcount.h"

namespace {

std::string allowedList() {
    std::ifstream in("/proc/thread-self/status");
    std::string line;
    const std::string tag = "Cpus_allowed_list:";
    while (std::getline(in, line))
        if (line.compare(0, tag.size(), tag) == 0) {
            std::size_t p = line.find_first_not_of(" \t", tag.size());
            return p == std::string::npos ? "" : line.substr(p);
        }
    return "?";
}

} // namespace

int main() {
    const int count = NODELOCK();
    std::printf("count %d\n", count);
    std::vector<std::string> lists(static_cast<std::size_t>(count));
#pragma omp parallel num_threads(count)
    {
        const int t = omp_get_thread_num();
        if (t < count)
            lists[static_cast<std::size_t>(t)] = allowedList();
    }
    for (int t = 0; t < count; ++t)
        std::printf("thread %d %s\n", t, lists[static_cast<std::size_t>(t)].c_str());
    return 0;
}
