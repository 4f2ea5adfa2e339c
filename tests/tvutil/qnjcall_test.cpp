// Tests of qnbase::QnJCall without a Java VM: the per-thread stack and the exclusive right
// under contention (the Java tests cover the guard inside real native methods).
#include "qnjcall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "catchexception.h"

namespace {

// Stands in for a thread's JNIEnv: the guard only keeps the pointer.
JNIEnv* fakeEnv(int i) {
    static char slots[16];
    return reinterpret_cast<JNIEnv*>(&slots[i]);
}

constexpr const char* kFiles[] = {"file0", "file1", "file2", "file3", "file4", "file5", "file6", "file7"};

TEST(QnJCallTest, RefusalNamesHolderThenRefusedAndLeavesTheRightAsItWas) {
    {
        qnbase::QnJCall holder(fakeEnv(0), true, "holderfile", 11);
        const qnbase::Exception e = expectException([] { qnbase::QnJCall refused(fakeEnv(1), true, "refusedfile", 22); });
        ASSERT_TRUE(e.is("Only_one_thread_allowed"));
        EXPECT_EQ(e.getFile(0), "qnjcall");
        ASSERT_EQ(e.nParams(0), 4);
        const std::vector<std::pair<std::string, std::string>> expected{
            {"Filename", "holderfile"}, {"Line", "11"}, {"Filename", "refusedfile"}, {"Line", "22"}};
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(e.getParamFirst(0, j), expected[static_cast<std::size_t>(j)].first);
            EXPECT_EQ(e.getParamSecond(0, j), expected[static_cast<std::size_t>(j)].second);
        }
        // The refused guard left the holder on top of this thread's stack.
        EXPECT_EQ(qnbase::QnJCall::getEnv(), fakeEnv(0));
        {
            qnbase::QnJCall shared(fakeEnv(2), false, "shared", 33);
            EXPECT_EQ(qnbase::QnJCall::getEnv(), fakeEnv(2));
        }
        EXPECT_EQ(qnbase::QnJCall::getEnv(), fakeEnv(0));
    }
    // Released: the next exclusive guard takes the right, and names itself when it refuses.
    qnbase::QnJCall next(fakeEnv(3), true, "nextfile", 44);
    const qnbase::Exception e = expectException([] { qnbase::QnJCall again(fakeEnv(4), true, "again", 55); });
    ASSERT_EQ(e.nParams(0), 4);
    EXPECT_EQ(e.getParamSecond(0, 0), "nextfile");
    EXPECT_EQ(e.getParamSecond(0, 1), "44");
}

// Eight threads take the right in a loop: never two holders at once, every refusal names a
// holder's file and line as one pair (file K with line K) and the refused guard's own place.
TEST(QnJCallRace, ExclusiveRightIsHeldByOneAndRefusalsNameAWholeHolder) {
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0}, torn{0}, held{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20000; ++k) {
                try {
                    qnbase::QnJCall guard(fakeEnv(t), true, kFiles[t], t);
                    if (inside.fetch_add(1) != 0) ++overlaps;
                    if (qnbase::QnJCall::getEnv() != fakeEnv(t)) ++overlaps;
                    inside.fetch_sub(1);
                    ++held;
                } catch (const qnbase::Exception& e) {
                    ++refused;
                    if (e.nParams(0) != 4) {
                        ++torn;
                        continue;
                    }
                    const std::string holderFile = e.getParamSecond(0, 0);
                    const std::string holderLine = e.getParamSecond(0, 1);
                    if (holderFile.size() != 5 || holderFile.substr(0, 4) != "file" ||
                        holderLine != holderFile.substr(4) || holderLine == std::to_string(t) ||
                        e.getParamSecond(0, 2) != kFiles[t] || e.getParamSecond(0, 3) != std::to_string(t))
                        ++torn;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(held.load() + refused.load(), 8 * 20000);
    EXPECT_GT(held.load(), 0);
    // Free again after the race.
    qnbase::QnJCall last(fakeEnv(8), true, "last", 1);
}

}  // namespace
