// Tests of the process-wide cancel and stop state and of the front ends that forward to it.
#include "cancelstophandler.h"

#include <gtest/gtest.h>

namespace {

using qnutil::CancelStopHandler;
using qnutil::CancelStopHandlerImpl;

CancelStopHandlerImpl& registered() { return *CancelStopHandler::getCancelStopHandler(); }

TEST(CancelStopHandler, FrontEndOutsideARunForwardsNothing) {
    CancelStopHandler idle;
    qnutil::CancelFlag* flag = idle.adrCancel();
    idle.cancel();
    idle.stop(0);
    EXPECT_FALSE(idle.isCancelled());
    EXPECT_FALSE(idle.isStopped(-1));
    EXPECT_FALSE(registered().isCancelled());
    EXPECT_FALSE(registered().isStopped(-1));
    EXPECT_EQ(flag->load(), 0);

    // Even a cancel that reaches the process through another run leaves the idle word at 0.
    CancelStopHandler running;
    running.active(true, false);
    running.cancel();
    EXPECT_TRUE(running.isCancelled());
    EXPECT_FALSE(idle.isCancelled());
    EXPECT_EQ(flag->load(), 0);
    EXPECT_EQ(running.adrCancel()->load(), 1);
    EXPECT_NE(flag, running.adrCancel());
}

TEST(CancelStopHandler, StopReachesItsLevelAndTheLevelsOutside) {
    struct Case {
        int stopAt;
        int query;
        bool stopped;
    };
    const Case cases[] = {{2, 3, false}, {2, 2, true}, {2, 0, true}, {2, -1, true},
                          {-1, -1, true}, {-1, 0, false}, {-1, -2, true}};
    CancelStopHandler h;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stop(" << c.stopAt << ") isStopped(" << c.query << ")");
        h.active(true, false);
        h.stop(c.stopAt);
        EXPECT_EQ(h.isStopped(c.query), c.stopped);
        EXPECT_FALSE(h.isCancelled());
    }
    // A later stop replaces the level, whether lower or higher.
    h.stop(5);
    h.stop(1);
    EXPECT_FALSE(h.isStopped(2));
    EXPECT_TRUE(h.isStopped(1));
}

TEST(CancelStopHandler, CancelWithdrawsAPendingStopButNotTheReverse) {
    CancelStopHandler h;
    h.active(true, false);
    h.stop(2);
    h.cancel();
    EXPECT_FALSE(h.isStopped(0));
    EXPECT_TRUE(h.isCancelled());

    h.active(true, false);
    h.cancel();
    h.stop(2);
    EXPECT_TRUE(h.isStopped(0));
    EXPECT_TRUE(h.isCancelled());
}

TEST(CancelStopHandler, ClearWithEitherArgumentRestoresTheInitialState) {
    for (bool arg : {false, true}) {
        SCOPED_TRACE(arg);
        CancelStopHandlerImpl impl;
        impl.stop(4);
        impl.cancel();
        impl.stop(3);
        impl.clear(arg);
        EXPECT_FALSE(impl.isCancelled());
        EXPECT_FALSE(impl.isStopped(-1));
        EXPECT_EQ(impl.adrCancel()->load(), 0);
        impl.stop(-1);
        EXPECT_TRUE(impl.isStopped(-1));  // the level went back to -1, the flag works again
    }
}

TEST(CancelStopHandler, CopiesCarryTheState) {
    CancelStopHandlerImpl a;
    a.cancel();
    a.stop(3);
    CancelStopHandlerImpl b(a);
    EXPECT_TRUE(b.isCancelled());
    EXPECT_TRUE(b.isStopped(3));
    EXPECT_FALSE(b.isStopped(4));
    EXPECT_NE(a.adrCancel(), b.adrCancel());
    CancelStopHandlerImpl c;
    c = b;
    EXPECT_TRUE(c.isCancelled() && c.isStopped(3));
    EXPECT_EQ(c.adrNoCancel()->load(), 0);

    CancelStopHandler on;
    on.active(true, false);
    CancelStopHandler copy(on);
    CancelStopHandler assigned;
    assigned = on;
    on.cancel();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_TRUE(assigned.isCancelled());
}

TEST(CancelStopHandler, AllActiveRunsShareOneState) {
    CancelStopHandler a, b, c;
    a.active(true, false);
    b.active(true, false);
    a.cancel();
    EXPECT_TRUE(b.isCancelled());
    EXPECT_EQ(b.adrCancel()->load(), 1);
    EXPECT_EQ(a.adrCancel(), b.adrCancel());
    b.stop(1);
    EXPECT_TRUE(a.isStopped(1));

    c.active(true, true);  // starting a third run clears the others' requests
    EXPECT_FALSE(a.isCancelled());
    EXPECT_FALSE(b.isStopped(-1));
    EXPECT_EQ(a.adrCancel()->load(), 0);
}

// Counts what the base class ignores.
class CountingHandler : public CancelStopHandlerImpl {
public:
    void clear(bool arg) override {
        CancelStopHandlerImpl::clear(arg);
        ++clears;
        lastArg = arg;
    }
    int clears = 0;
    bool lastArg = false;
};

TEST(CancelStopHandler, ARegisteredHandlerTakesOverAtOnce) {
    CancelStopHandler h;
    h.active(true, false);
    auto counting = std::make_shared<CountingHandler>();
    std::shared_ptr<CancelStopHandlerImpl> replacement = counting;
    CancelStopHandler::registerCancelStopHandler(replacement);
    EXPECT_EQ(CancelStopHandler::getCancelStopHandler().get(), counting.get());

    h.active(true, true);
    EXPECT_EQ(counting->clears, 1);
    EXPECT_TRUE(counting->lastArg);
    h.cancel();
    EXPECT_TRUE(counting->isCancelled());
    EXPECT_EQ(h.adrCancel(), counting->adrCancel());
}

}  // namespace
