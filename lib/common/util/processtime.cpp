// Process processor time and a monotonic wall clock from the operating system.
#include "processtime.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace qnutil {

double getCPUTime() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

double getWallTime() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

double bootSeconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The process's start on the boot clock: field 22 of /proc/self/stat (clock ticks since boot,
// counted after the parenthesised command name, which may hold spaces); the current time when
// it cannot be read.
double processStart() {
    char buf[1024] = {};
    if (FILE* f = std::fopen("/proc/self/stat", "r")) {
        size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
        std::fclose(f);
        buf[n] = 0;
        const char* p = std::strrchr(buf, ')');
        unsigned long long ticks = 0;
        const long hz = sysconf(_SC_CLK_TCK);
        // After ") ": state, then fields 4 to 21, then starttime.
        if (p && hz > 0 &&
            std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                        &ticks) == 1)
            return static_cast<double>(ticks) / static_cast<double>(hz);
    }
    return bootSeconds();
}

}  // namespace

double getProcessWallTime() {
    static const double start = processStart();
    double t = bootSeconds() - start;
    return t > 0 ? t : 0;
}

} // namespace qnutil
