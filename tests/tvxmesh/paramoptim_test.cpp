// Tests of the parameter optimisation driven as its Java method drives it, under a shared call
// guard, from many threads beside a solver run that holds the exclusive guard in its latch.
// They live with the extended-mesh tests because they need the solver stand-in beside them.
#include "paramoptim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "qnjcall.h"
#include "runinfo.h"
#include "solution.h"
#include "standinrecorder.h"
#include "tvsolver.h"
#include "xmesh.h"

using namespace std::chrono_literals;

namespace {

JNIEnv* fakeEnv(int i) {
    static char slots[16];
    return reinterpret_cast<JNIEnv*>(&slots[i]);
}

// Eight threads, each with lists of its own, optimise 50 times under shared guards while a
// latched femTime holds the exclusive one; every call is recorded once and reached its env.
TEST(OptimRunnableRace, ManyThreadsBesideABlockedExclusiveSolverCall) {
    auto& rec = xmesh::standin::recorder();
    rec.reset();
    qnarray::standin::resetOptim();
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    Xmesh x;
    qnbase::Prop options, second;
    Solution sol("u");
    rec.latch("femTime");
    std::thread solver([&] {
        qnbase::QnJCall call(fakeEnv(0), true, "QnSolver", 1);
        XmeshLock lock(x);
        qnsolver::femTime(info, x, options, second, sol, nullptr);
    });
    ASSERT_TRUE(rec.waitLatched("femTime", 1, 10s));

    constexpr int threads = 8, calls = 50;
    std::vector<std::thread> pool;
    std::vector<int> last(threads, 0);
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            qnbase::Prop a, b;
            for (int k = 0; k < calls; ++k) {
                qnbase::QnJCall call(fakeEnv(i + 1), false, "OptimRunnable", i);
                qnarray::paramOptimSolver(a, b);
            }
            last[static_cast<std::size_t>(i)] = b.getInt("optimcalls");
        });
    }
    for (auto& t : pool)
        t.join();
    rec.release("femTime");
    solver.join();

    const auto made = qnarray::standin::optimCalls();
    ASSERT_EQ(made.size(), static_cast<std::size_t>(threads * calls));
    for (const auto& c : made)
        EXPECT_TRUE(c.envReached);
    // Each answer counts every call recorded so far, so the last one a thread saw is at least
    // its own number of calls.
    for (int n : last)
        EXPECT_GE(n, calls);
}

} // namespace
