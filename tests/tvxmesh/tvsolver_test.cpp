// Tests of the solver stand-in driven as the solver's Java methods drive it, from threads of
// their own: a run held in its operation's latch under the exclusive call guard and the model
// lock, ended by a cancel from another thread, and several started runs ended by one cancel.
#include "tvsolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "catchexception.h"
#include "qnjcall.h"
#include "runinfo.h"
#include "solution.h"
#include "standinrecorder.h"
#include "xmesh.h"

using namespace std::chrono_literals;

namespace {

standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

// Stands in for a thread's JNIEnv: the call guard only keeps the pointer.
JNIEnv* fakeEnv(int i) {
    static char slots[16];
    return reinterpret_cast<JNIEnv*>(&slots[i]);
}

// One started run on its own extended mesh, with the lists and the solution of a solver call.
struct SolverRun {
    SolverRun() { info.initRun(nullptr, nullptr, false, false); }
    qnutil::RunInfo info;
    Xmesh xmesh;
    qnbase::Prop options;
    qnbase::Prop second;
    Solution sol{"u"};
};

// The calling sequence of a solver method with a temporary-database handle: the call guard,
// the check, assertChecked, the model lock, the handle, the operation.
template <class Check, class Op>
void solve(int env, bool exclusive, SolverRun& r, Check&& check, Op&& op) {
    qnbase::QnJCall call(fakeEnv(env), exclusive, "QnSolver", env);
    check(r.info, r.options);
    r.options.assertChecked();
    XmeshLock lock(r.xmesh);
    auto handle = std::make_shared<TempDbsHandle>(r.xmesh);
    op(r.info, r.xmesh, r.options, r.second, r.sol, handle);
}

void femTime(int env, SolverRun& r) {
    solve(env, true, r, qnsolver::femTimeCheck, qnsolver::femTime);
}

void femStatic(int env, SolverRun& r) {
    solve(env, true, r, qnsolver::femStaticCheck, [](auto&... a) { (void)qnsolver::femStatic(a...); });
}

class QnSolverRunRace : public ::testing::Test {
protected:
    void SetUp() override {
        rec().reset();
        qnsolver::standin::registerOptionChecks();
    }
    void TearDown() override { rec().reset(); }
};

// A latched femTime on its own thread holds the exclusive guard and the lock: a second
// exclusive call is refused, a third thread waits for the lock; the cancel ends the run, the
// lock and the guard are free again and a run started anew goes through.
TEST_F(QnSolverRunRace, ACancelEndsTheBlockedRunAndFreesLockAndGuard) {
    SolverRun run;
    rec().latch("femTime");
    qnbase::Exception runFailure;
    std::thread solver([&] { runFailure = catchException([&] { femTime(1, run); }); });
    ASSERT_TRUE(rec().waitLatched("femTime", 1, 10s));

    SolverRun other;
    const qnbase::Exception refused = expectException([&] { femStatic(2, other); });
    EXPECT_TRUE(refused.is("Only_one_thread_allowed"));
    std::atomic<bool> locked{false};
    std::thread waiter([&] {
        XmeshLock lock(run.xmesh);
        locked = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(locked);

    run.info.cancel();
    solver.join();
    waiter.join();
    EXPECT_TRUE(runFailure.is("<CANCEL>"));
    EXPECT_TRUE(locked);
    EXPECT_EQ(TempDbsHandle::constructions(), TempDbsHandle::destructions());

    rec().release("femTime");
    run.info.initRun(nullptr, nullptr, false, false);
    std::thread again([&] { femStatic(3, run); });
    again.join();
    int operations = 0;
    for (const auto& e : rec().entries()) {
        if (e.op == "femTime" || e.op == "femStatic") {
            EXPECT_TRUE(e.locked) << e.op;
            ++operations;
        }
    }
    EXPECT_EQ(operations, 2); // the refused femStatic never reached its operation
}

// The cancel flag is one for the process: runs started on several threads, each on its own
// extended mesh and outside any call guard, all end with one cancel of one of them.
TEST_F(QnSolverRunRace, OneCancelEndsEveryStartedRun) {
    constexpr int runs = 4;
    std::vector<std::unique_ptr<SolverRun>> started;
    for (int i = 0; i < runs; ++i)
        started.push_back(std::make_unique<SolverRun>());
    rec().setLogging(false);
    rec().latch("femTime");
    std::atomic<int> cancels{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < runs; ++i) {
        pool.emplace_back([&, i] {
            SolverRun& r = *started[static_cast<std::size_t>(i)];
            const qnbase::Exception e = catchException([&] {
                qnsolver::femTimeCheck(r.info, r.options);
                XmeshLock lock(r.xmesh);
                qnsolver::femTime(r.info, r.xmesh, r.options, r.second, r.sol, nullptr);
            });
            if (e.is("<CANCEL>"))
                ++cancels;
        });
    }
    ASSERT_TRUE(rec().waitLatched("femTime", runs, 10s));
    started.back()->info.cancel();
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(cancels.load(), runs);
    for (const auto& r : started)
        EXPECT_TRUE(r->info.isCancelled());
}

} // namespace
