// Tests of the stand-in interpolator: it keeps its model alive, its eval polls the cancel
// address while it waits, and the factory records the matrix in storage order.
#include "postinterp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "catchexception.h"
#include "exception.h"
#include "solution.h"
#include "postdata.h"
#include "runinfo.h"
#include "standinrecorder.h"
#include "xmesh.h"

namespace {

standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

class PostInterpTest : public ::testing::Test {
protected:
    void SetUp() override { rec().reset(); }
    void TearDown() override { rec().reset(); }
};

TEST_F(PostInterpTest, KeepsItsModelAndRecordsThePointsInStorageOrder) {
    auto x = std::make_shared<Xmesh>();
    qnbase::PropPtr p = std::make_shared<qnbase::Prop>();
    Array<double, 2> points(2, 3);
    for (int k = 0; k < 6; ++k) points.data()[k] = k + 0.5;
    std::shared_ptr<PostInterp> interp = x->createPostInterp(p, points);
    const XModel* model = &x->getXModel();
    x.reset();
    EXPECT_EQ(model, &interp->getXModel());
    EXPECT_FALSE(interp->getXModel().isLocked());
    {
        XmeshLock lock(interp->getXModel());
        EXPECT_TRUE(interp->getXModel().heldByThisThread());
    }
    ASSERT_EQ(1u, rec().entries().size());
    EXPECT_EQ("#1, 2, 3, [0.5=0x3FE0000000000000, 1.5=0x3FF8000000000000, 2.5=0x4004000000000000, "
              "3.5=0x400C000000000000, 4.5=0x4012000000000000, 5.5=0x4016000000000000]",
              rec().entries()[0].args);
}

TEST_F(PostInterpTest, EvalPollsTheCancelAddressWhileItWaits) {
    Xmesh x;
    qnbase::PropPtr p = std::make_shared<qnbase::Prop>();
    std::shared_ptr<PostInterp> interp = x.createPostInterp(p, Array<double, 2>());
    PostData data;
    FullSol sol;
    qnutil::RunInfo info;
    qnutil::CancelFlag flag{0};
    interp->setCancel(&flag);
    rec().latch("eval.wait");
    std::atomic<bool> cancelled{false};
    std::thread t([&] {
        try {
            interp->eval({"u"}, p, sol, data, info);
        } catch (const qnbase::Exception& e) {
            cancelled = e.is("<CANCEL>");
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(cancelled);
    flag.store(1);
    t.join();
    EXPECT_TRUE(cancelled);

    // Without a cancel address the wait ends with the release.
    interp->setCancel(nullptr);
    std::thread u([&] { interp->eval({}, p, sol, data, info); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rec().release("eval.wait");
    u.join();
    EXPECT_EQ(nullptr, interp->getCancel());
}

// An evaluation as the interpolator's Java method runs it: under the model lock, the cancel
// address of the run (when one is bound) set for the evaluation and cleared after it.
void evalUnderLock(PostInterp& interp, qnutil::RunInfo* bound) {
    qnbase::PropPtr p = std::make_shared<qnbase::Prop>();
    PostData data;
    FullSol sol;
    qnutil::RunInfo temporary;
    XmeshLock lock(interp.getXModel());
    interp.setCancel(bound ? bound->adrCancel() : nullptr);
    try {
        interp.eval({}, p, sol, data, bound ? *bound : temporary);
    } catch (...) {
        interp.setCancel(nullptr);
        throw;
    }
    interp.setCancel(nullptr);
}

using PostInterpCancelRace = PostInterpTest;

// A's started run is cancelled from another thread while its evaluation polls and B's waits
// for the lock: A ends with "<CANCEL>"; B, whose run was never started, polls a flag that the
// cancel leaves alone and ends with the release. Starting A's run again clears the flag.
TEST_F(PostInterpCancelRace, ACancelReachesItsOwnEvaluationWhileASecondWaitsForTheLock) {
    Xmesh x;
    qnbase::PropPtr p = std::make_shared<qnbase::Prop>();
    std::shared_ptr<PostInterp> interp = x.createPostInterp(p, Array<double, 2>());
    qnutil::RunInfo a, b;
    a.initRun(nullptr, nullptr, false, false);
    rec().reset();
    rec().latch("eval.wait");
    qnbase::Exception firstFailure, secondFailure;
    std::thread first([&] { firstFailure = catchException([&] { evalUnderLock(*interp, &a); }); });
    while (rec().entries().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread second([&] { secondFailure = catchException([&] { evalUnderLock(*interp, &b); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rec().entries().size(), 2u);  // setCancel and eval of the first only

    a.cancel();
    first.join();
    EXPECT_TRUE(firstFailure.is("<CANCEL>"));
    while (rec().entries().size() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(b.isCancelled());
    rec().release("eval.wait");
    second.join();
    EXPECT_TRUE(secondFailure.empty());
    for (const auto& e : rec().entries()) EXPECT_TRUE(e.locked) << e.op;
    EXPECT_EQ(nullptr, interp->getCancel());
    a.initRun(nullptr, nullptr, false, false);
    EXPECT_FALSE(a.isCancelled());
}

// While an evaluation holds the interpolator's model lock, an evaluation on the extended mesh
// waits for it.
TEST_F(PostInterpCancelRace, AnEvaluationOfTheExtendedMeshWaitsForTheInterpolatorsLock) {
    auto x = std::make_shared<Xmesh>();
    qnbase::PropPtr p = std::make_shared<qnbase::Prop>();
    std::shared_ptr<PostInterp> interp = x->createPostInterp(p, Array<double, 2>());
    rec().reset();
    rec().latch("eval.wait");
    std::thread first([&] { evalUnderLock(*interp, nullptr); });
    while (rec().entries().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread second([&] {
        qnutil::RunInfo info;
        XmeshLock lock(*x);
        x->postEval({}, p, std::make_shared<PostData>(), info);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rec().entries().size(), 2u);
    rec().release("eval.wait");
    first.join();
    second.join();
    std::vector<std::string> ops;
    for (const auto& e : rec().entries()) ops.push_back(e.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"setCancel", "eval", "setCancel", "postEval"}));
}

}  // namespace
