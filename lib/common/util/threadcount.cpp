// Thread counts for parallel loops and the binding of OpenMP threads to processors.
#include "threadcount.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 0 until measured.
std::atomic<int> availableThreads{0};

// -1 until computed, then 0 or 1 (1: the runtime binds its threads already).
std::atomic<int> bindingTest{-1};

bool inActiveParallel() {
    return omp_in_parallel() != 0;
}

// The value of an environment variable when it is set, non-empty and shorter than
// 2048 characters; null otherwise.
const char* envSet(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] == '\0' || std::strlen(v) >= 2048)
        return nullptr;
    return v;
}

// True when the runtime already binds the master thread to one of the first
// `threads` processors. libgomp offers no affinity-mask interface of its own, so the
// runtime's binding is judged from its bind policy: when the runtime binds (a
// proc-bind policy other than false), the thread's operating-system mask is tested.
int computeBindingTest(int threads) {
    int result = 0;
#pragma omp parallel num_threads(threads)
    {
#pragma omp master
        {
            if (omp_get_proc_bind() != omp_proc_bind_false) {
                cpu_set_t mask;
                CPU_ZERO(&mask);
                if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
                    for (int k = 0; k < threads && k < CPU_SETSIZE; ++k)
                        if (CPU_ISSET(k, &mask)) {
                            result = 1;
                            break;
                        }
                }
            }
        }
    }
    return result;
}

int bindingTestResult(int threads) {
    int r = bindingTest.load();
    if (r < 0) {
        r = computeBindingTest(threads);
        bindingTest.store(r);
    }
    return r;
}

} // namespace

extern "C" {

int AVAILABLETHREADS() {
    int stored = availableThreads.load();
    if (stored == 0) {
        if (!inActiveParallel()) {
            int count = 1;
#pragma omp parallel
            {
#pragma omp master
                count = omp_get_num_threads();
            }
            availableThreads.store(count);
            return count;
        }
#pragma omp critical(tv_availablethreads)
        availableThreads.store(omp_get_num_threads());
        return 1;
    }
    if (stored == 1 || inActiveParallel())
        return 1;
    return stored;
}

int MAXAVAILABLETHREADS() {
    if (inActiveParallel())
        return omp_get_num_threads();
    return AVAILABLETHREADS();
}

int NODELOCK() {
    const int threads = AVAILABLETHREADS();
    FILE* report = nullptr;
    if (envSet("TAVREL_MP_DEBUG") != nullptr)
        report = std::fopen("tavrel_mp_debug.out", "w");

    if (envSet("TAVREL_MP_PROCBIND") == nullptr || bindingTestResult(threads) == 1) {
        if (report != nullptr) {
            std::fputs("Not node-locking processors.\n", report);
            std::fclose(report);
        }
        return threads;
    }

    if (report != nullptr)
        std::fputs("Node-locking processors.\n", report);
    int sockets = 1;
    int perSocket = 1;
    int first = 0;
    if (const char* v = envSet("TAVREL_NUM_SOCKETS")) {
        sockets = std::max(1, std::atoi(v));
        if (report != nullptr)
            std::fprintf(report, "Node-locking for %d sockets.\n", sockets);
    }
    if (const char* v = envSet("TAVREL_MAX_CORES")) {
        const int cores = std::atoi(v);
        perSocket = cores > sockets ? (cores - 1) / sockets + 1 : 1;
        if (report != nullptr)
            std::fprintf(report, "Each socket use %d cores.\n", perSocket);
    }
    if (const char* v = envSet("TAVREL_FIRST_SOCKET")) {
        const int f = std::atoi(v);
        first = (f > 0 && f < sockets) ? f : 0;
        if (report != nullptr)
            std::fprintf(report, "First socket number is %d.\n", first);
    }

#pragma omp parallel
    {
        const int t = omp_get_thread_num();
        const long base = static_cast<long>(t / sockets) * perSocket + first;
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (int k = 0; k < perSocket && k < 64; ++k)
            CPU_SET(static_cast<int>((base + k) % 64), &mask);
        sched_setaffinity(0, sizeof(mask), &mask);
    }

    if (report != nullptr)
        std::fclose(report);
    return threads;
}
}
