// qnthread::Mutex and qnthread::CondVar against std::mutex and std::condition_variable, and a
// trace-log call site with tracing off against an empty loop.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "condvar.h"
#include "errorlog.h"
#include "mutex.h"
#include "bench_ratio.h"

namespace {

void BM_QnMutexUncontended(benchmark::State& state) {
    qnthread::Mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
    }
}

void BM_StdMutexUncontended(benchmark::State& state) {
    std::mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
    }
}

// Two threads taking turns on one lock, each holding it for a short critical section.
qnthread::Mutex& sharedQnMutex() {
    static qnthread::Mutex m;
    return m;
}
std::mutex& sharedStdMutex() {
    static std::mutex m;
    return m;
}
long sharedCounter = 0;

void BM_QnMutexTwoThreads(benchmark::State& state) {
    qnthread::Mutex& m = sharedQnMutex();
    for (auto _ : state) {
        qnthread::LockGuard g(m);
        benchmark::DoNotOptimize(++sharedCounter);
    }
}

void BM_StdMutexTwoThreads(benchmark::State& state) {
    std::mutex& m = sharedStdMutex();
    for (auto _ : state) {
        std::lock_guard<std::mutex> g(m);
        benchmark::DoNotOptimize(++sharedCounter);
    }
}

// One round trip: the benchmark thread hands the turn to a partner and waits for it back.
void BM_QnCondVarPingPong(benchmark::State& state) {
    qnthread::Mutex m;
    qnthread::CondVar cv(m);
    int turn = 0;
    bool done = false;
    std::thread partner([&] {
        qnthread::LockGuard g(m);
        for (;;) {
            while (turn != 1 && !done) cv.wait(g);
            if (done) return;
            turn = 0;
            cv.notify(g);
        }
    });
    for (auto _ : state) {
        qnthread::LockGuard g(m);
        turn = 1;
        cv.notify(g);
        while (turn != 0) cv.wait(g);
    }
    {
        qnthread::LockGuard g(m);
        done = true;
        cv.notify(g);
    }
    partner.join();
}

void BM_StdCondVarPingPong(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    int turn = 0;
    bool done = false;
    std::thread partner([&] {
        std::unique_lock<std::mutex> g(m);
        for (;;) {
            while (turn != 1 && !done) cv.wait(g);
            if (done) return;
            turn = 0;
            cv.notify_one();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> g(m);
        turn = 1;
        cv.notify_one();
        while (turn != 0) cv.wait(g);
    }
    {
        std::unique_lock<std::mutex> g(m);
        done = true;
        cv.notify_one();
    }
    partner.join();
}

// A trace call site as tvutil writes them, with tracing off.
void BM_TraceOffCallSite(benchmark::State& state) {
    static const qnutil::ModuleErrorLogger logger(qnutil::ErrorLog::getInstance().registerModule("bench", nullptr), 0);
    int i = 0;
    for (auto _ : state) {
        qnutil::ErrorLog& log = qnutil::ErrorLog::getInstance();
        if (log.isLogged(qnutil::ErrorLog::info, logger)) log.log(qnutil::ErrorLog::info, logger, "bench", 1, "%d", i);
        benchmark::DoNotOptimize(++i);
    }
}

void BM_EmptyLoop(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(++i);
}

BENCHMARK(BM_QnMutexUncontended)->Name("MutexUncontended/ours");
BENCHMARK(BM_StdMutexUncontended)->Name("MutexUncontended/peer");
BENCHMARK(BM_QnMutexTwoThreads)->Name("MutexTwoThreads/ours")->Threads(2)->UseRealTime();
BENCHMARK(BM_StdMutexTwoThreads)->Name("MutexTwoThreads/peer")->Threads(2)->UseRealTime();
BENCHMARK(BM_QnCondVarPingPong)->Name("CondVarPingPong/ours")->UseRealTime();
BENCHMARK(BM_StdCondVarPingPong)->Name("CondVarPingPong/peer")->UseRealTime();
// Here "peer" is the empty loop: the ratio shows how little the call site adds.
BENCHMARK(BM_TraceOffCallSite)->Name("TraceOffCallSite/ours");
BENCHMARK(BM_EmptyLoop)->Name("TraceOffCallSite/peer");

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
