// Tests of qnthread::Thread and the thread registry.
#include "thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "condvar.h"
#include "errorlog.h"
#include "threadtestutil.h"

namespace {

using qnthread::IRunnable;
using qnthread::Thread;
using qnthread::details::ThreadInterruptedException;
using qnthreadtest::AttachedThread;
using qnthreadtest::CapturedLog;
using qnthreadtest::waitUntil;

// Runs a function; the registry's view of the thread is taken from inside it.
class Task : public IRunnable {
public:
    explicit Task(std::function<void()> body) : body_(std::move(body)) {}
    void run() override { body_(); }

private:
    std::function<void()> body_;
};

// A subclass thread that records what it saw of itself.
class ProbeThread : public Thread {
public:
    ProbeThread(const std::string& name, std::function<void()> body) : Thread(name), body_(std::move(body)) {}

    std::atomic<bool> exited{false};
    std::atomic<uint32_t> osId{0};
    std::string seenName;
    std::string osName;
    bool sawItself = false;

protected:
    void run() override {
        osId = static_cast<uint32_t>(gettid());
        seenName = Thread::currentThreadName();
        sawItself = Thread::currentThread().get() == this;
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        osName = buf;
        body_();
    }
    void onThreadExit() override { exited = true; }

private:
    std::function<void()> body_;
};

bool ended(const Thread& t) {
    Thread::Status s = t.getStatus();
    return s != Thread::Created && !t.isRunning();
}

// Whether anything but the test holds t: the registry keeps a registered thread alive, and so
// does a running start routine.
bool heldElsewhere(const std::shared_ptr<ProbeThread>& t) { return t.use_count() > 1; }

TEST(QnThreadThread, NamesKeepFifteenCharacters) {
    struct Case {
        std::string given, kept;
    } cases[] = {{"abcdefghijklmnopqrstuv", "abcdefghijklmno"}, {"worker", "worker"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto t = std::make_shared<ProbeThread>(c.given, [] {});
        EXPECT_EQ(t->getName(), c.kept);
        t->start();
        ASSERT_TRUE(waitUntil([&] { return ended(*t); }));
        EXPECT_EQ(t->seenName, c.kept);
        EXPECT_TRUE(t->sawItself);
        if (!c.kept.empty()) {
            EXPECT_EQ(t->osName, c.kept);
        }
    }
}

TEST(QnThreadThread, UnregisteredThreadIsNamedByItsId) {
    std::string name, expected;
    bool none = false;
    std::thread([&] {
        name = Thread::currentThreadName();
        expected = std::to_string(gettid());
        none = Thread::currentThread() == nullptr && !Thread::isCurrentInterrupted();
        Thread::checkCurrentInterrupted();
    }).join();
    EXPECT_EQ(name, expected);
    EXPECT_TRUE(none);
    std::string message;
    EXPECT_FALSE(qnthread::details::interruptedExceptionMessage(message));
}

TEST(QnThreadThread, EndStatusFollowsHowRunEnded) {
    struct Case {
        const char* what;
        std::function<void()> body;
        Thread::Status status;
    } cases[] = {
        {"returns", [] {}, Thread::Ended},
        {"interrupted", [] { throw ThreadInterruptedException(0); }, Thread::Ended},
        {"qnbase", [] { QN_THROW("Some_failure", "Param", 7); }, Thread::EndedByException},
        {"other", [] { throw std::runtime_error("x"); }, Thread::EndedByUnknownException},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = std::make_shared<ProbeThread>("ending", c.body);
        EXPECT_EQ(t->getStatus(), Thread::Created);
        t->start();
        ASSERT_TRUE(waitUntil([&] { return ended(*t); }));
        EXPECT_EQ(t->getStatus(), c.status);
        EXPECT_TRUE(t->exited);
        EXPECT_TRUE(waitUntil([&] { return !heldElsewhere(t); }));
        if (c.status == Thread::EndedByException) {
            const qnbase::Exception& e = t->getException();
            ASSERT_EQ(e.getDepth(), 1);
            EXPECT_EQ(e.getMessage(0), "Some_failure");
            EXPECT_EQ(e.getParamSecond(0, 0), "7");
            EXPECT_EQ(e.getFile(0), "thread_test");
        } else {
            EXPECT_TRUE(t->getException().empty());
        }
        // A thread starts once: later starts change nothing.
        t->start();
        EXPECT_EQ(t->getStatus(), c.status);
    }
}

TEST(QnThreadThread, RunnableRunsAndStartNeedsOwner) {
    std::atomic<int> runs{0};
    auto task = std::make_shared<Task>([&] { ++runs; });
    auto t = std::make_shared<Thread>("runner", task);
    t->start();
    ASSERT_TRUE(waitUntil([&] { return ended(*t); }));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(t->getStatus(), Thread::Ended);

    Thread unowned("unowned", task);
    EXPECT_THROW(unowned.start(), std::bad_weak_ptr);
    EXPECT_EQ(unowned.getStatus(), Thread::Created);
    EXPECT_EQ(runs.load(), 1);
}

// stop interrupts a sleep and a condition-variable wait at once.
TEST(QnThreadThread, StopInterruptsSleepsAndWaits) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        std::atomic<bool> leftByInterrupt{false};
        auto t = std::make_shared<ProbeThread>("sleeper", [&, which] {
            try {
                if (which == 0) {
                    Thread::sleep(100000);
                } else {
                    qnthread::Mutex m;
                    qnthread::CondVar cv(m);
                    qnthread::LockGuard g(m);
                    for (;;) cv.wait(g);
                }
            } catch (const ThreadInterruptedException&) {
                leftByInterrupt = !Thread::isCurrentInterrupted();
                throw;
            }
        });
        t->start();
        ASSERT_TRUE(waitUntil([&] { return t->getStatus() == Thread::Waiting; }));
        // interrupt is for attachable threads only.
        t->interrupt();
        EXPECT_FALSE(t->isInterrupted());
        t->stop();
        EXPECT_EQ(t->getStatus(), Thread::Ended);
        EXPECT_TRUE(leftByInterrupt);
        EXPECT_FALSE(t->isInterrupted());
    }
}

TEST(QnThreadThread, StopRightAfterStartReachesTheThread) {
    auto t = std::make_shared<ProbeThread>("quick", [] { Thread::sleep(100000); });
    t->start();
    t->stop();
    EXPECT_EQ(t->getStatus(), Thread::Ended);
}

// A thread that ignores its interrupt is reported terminated after the 2 s wait, is left
// running, and leaves the registry when it ends on its own.
TEST(QnThreadThread, StopGivesUpOnThreadThatDoesNotEnd) {
    CapturedLog log(qnutil::ErrorLog::warning);
    std::atomic<bool> release{false};
    auto t = std::make_shared<ProbeThread>("stubborn", [&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    t->start();
    ASSERT_TRUE(waitUntil([&] { return t->osId != 0; }));
    t->stop();
    EXPECT_EQ(t->getStatus(), Thread::Terminated);
    EXPECT_FALSE(t->isRunning());
    EXPECT_TRUE(log.contains("Thread stubborn was terminated"));
    EXPECT_TRUE(heldElsewhere(t));
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !heldElsewhere(t); }));
    EXPECT_EQ(t->getStatus(), Thread::Terminated);
    EXPECT_FALSE(t->exited);
}

TEST(QnThreadThread, StopFromTheThreadItselfReturns) {
    CapturedLog log(qnutil::ErrorLog::error);
    std::shared_ptr<ProbeThread> t;
    std::atomic<bool> returned{false};
    t = std::make_shared<ProbeThread>("selfstop", [&] {
        t->stop();
        returned = true;
    });
    t->start();
    ASSERT_TRUE(waitUntil([&] { return ended(*t); }));
    EXPECT_TRUE(returned);
    EXPECT_TRUE(log.contains("Tried to join thread from itself, thread \"selfstop\""));
}

TEST(QnThreadThread, AttachableThreadLifecycle) {
    auto t = std::make_shared<AttachedThread>("javathread");
    t->start();
    t->stop();
    EXPECT_EQ(t->getStatus(), Thread::Created);
    std::atomic<int> step{0};
    std::string message;
    bool caught = false, clearAfter = false, reattached = false;
    std::thread os([&] {
        t->doAttachThread();
        EXPECT_EQ(Thread::currentThread(), t);
        EXPECT_EQ(Thread::currentThreadName(), "javathread");
        EXPECT_TRUE(qnthread::details::interruptedExceptionMessage(message));
        step = 1;
        try {
            Thread::sleep(100000);
        } catch (const ThreadInterruptedException& e) {
            caught = e.cause() == 0;
            clearAfter = !t->isInterrupted();
        }
        t->doDetachThread();
        EXPECT_EQ(Thread::currentThread(), nullptr);
        EXPECT_EQ(t->getStatus(), Thread::Detached);
        t->doAttachThread();
        reattached = t->getStatus() == Thread::Running;
        t->doDetachThread();
    });
    ASSERT_TRUE(waitUntil([&] { return step == 1 && t->getStatus() == Thread::Waiting; }));
    t->interrupt();
    os.join();
    EXPECT_EQ(message, "javathread");
    EXPECT_TRUE(caught);
    EXPECT_TRUE(clearAfter);
    EXPECT_TRUE(reattached);
    EXPECT_EQ(t->getStatus(), Thread::Detached);
}

TEST(QnThreadThread, InterruptFlagStaysUntilChecked) {
    auto t = std::make_shared<AttachedThread>("flagged");
    std::atomic<int> step{0};
    bool pending = false, thrown = false, clear = false;
    std::thread os([&] {
        t->doAttachThread();
        step = 1;
        while (step != 2) std::this_thread::yield();
        pending = Thread::isCurrentInterrupted() && Thread::isCurrentInterrupted();
        try {
            Thread::checkCurrentInterrupted();
        } catch (const ThreadInterruptedException&) {
            thrown = true;
        }
        clear = !Thread::isCurrentInterrupted();
        Thread::checkCurrentInterrupted();
        t->doDetachThread();
    });
    while (step != 1) std::this_thread::yield();
    t->interrupt();
    EXPECT_TRUE(t->isInterrupted());
    step = 2;
    os.join();
    EXPECT_TRUE(pending);
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(clear);
}

TEST(QnThreadThread, SecondAttachOfOneOsThreadFails) {
    auto first = std::make_shared<AttachedThread>("first");
    auto second = std::make_shared<AttachedThread>("second");
    int cause = -1;
    std::thread os([&] {
        first->doAttachThread();
        try {
            second->doAttachThread();
        } catch (const ThreadInterruptedException& e) {
            cause = e.cause();
        }
        EXPECT_EQ(Thread::currentThread(), first);
        first->doDetachThread();
    });
    os.join();
    EXPECT_EQ(cause, 1);
    EXPECT_EQ(second->getStatus(), Thread::Failed);
    EXPECT_EQ(first->getStatus(), Thread::Detached);

    AttachedThread unowned("unowned");
    EXPECT_THROW(unowned.doAttachThread(), std::bad_weak_ptr);
}

// A registered thread that stops another is joining meanwhile, and an interrupt it receives
// then is thrown once the join is over.
TEST(QnThreadThread, JoinerSeesInterruptAfterJoin) {
    auto joiner = std::make_shared<AttachedThread>("joiner");
    auto target = std::make_shared<ProbeThread>("target", [&] {
        try {
            Thread::sleep(100000);
        } catch (const ThreadInterruptedException&) {
            waitUntil([&] { return joiner->getStatus() == Thread::Joining; });
            joiner->interrupt();
        }
    });
    target->start();
    ASSERT_TRUE(waitUntil([&] { return target->getStatus() == Thread::Waiting; }));
    bool thrownAfterJoin = false;
    Thread::Status joinerAfter = Thread::Created;
    std::thread os([&] {
        joiner->doAttachThread();
        try {
            target->stop();
        } catch (const ThreadInterruptedException&) {
            thrownAfterJoin = true;
        }
        joinerAfter = joiner->getStatus();
        joiner->doDetachThread();
    });
    os.join();
    EXPECT_TRUE(thrownAfterJoin);
    EXPECT_EQ(joinerAfter, Thread::Running);
    EXPECT_EQ(target->getStatus(), Thread::Ended);
}

TEST(QnThreadThread, SleepOfUnregisteredThreadEnds) {
    std::thread([] { Thread::sleep(20); }).join();
}

TEST(QnThreadThread, TraceLinesCarryTheThreadName) {
    CapturedLog log(qnutil::ErrorLog::info);
    auto t = std::make_shared<ProbeThread>("traced", [] { Thread::sleep(1); });
    t->start();
    ASSERT_TRUE(waitUntil([&] { return ended(*t); }));
    std::string text = log.text();
    EXPECT_NE(text.find("traced\tinfo\tutil:-\tSleeping 1 ms.\tthread;"), std::string::npos) << text;
    EXPECT_NE(text.find("\tThread traced exited with status 4\tthreadimpl;"), std::string::npos) << text;
    EXPECT_NE(text.find("\tStarting thread \"traced\"\tthread;"), std::string::npos) << text;
}

}  // namespace
