// Tests of the stand-ins' recorder: argument text, scripts, failures, latches, reset and the
// quiet path with logging off.
#include "standinrecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "catchexception.h"
#include "qnvecalloc.h"
#include "runinfo.h"

using standin::StandInRecorder;
using namespace std::chrono_literals;

namespace {

// Every test builds its own StandInRecorder, so numbering, queues, failures and latches start
// empty and nothing carries over to the next test. call() writes its arguments as text to the log
// and acts on a failure or latch armed under that operation name; result() hands out scripted
// values or the fallback it is given. The single-threaded tests mostly read the log back through
// argsOf() or entries(), while the threaded ones arm a latch, wait until waitLatched() has counted
// the callers, and then release or cancel them.
struct Tagged {
    long id;
};

// Must stay in the namespace of Tagged: the recorder's templates are included before it and can
// find it only through the argument's type. raw() adds text without quotes, add() formats the
// number as usual, so Tagged{7} gives "tagged 7".
void recordArg(StandInRecorder::Args& a, const Tagged& t) {
    a.raw("tagged ");
    a.add(t.id);
}

std::string argsOf(StandInRecorder& rec) {
    const auto e = rec.entries();
    return e.empty() ? "<none>" : e.back().args;
}

TEST(StandInRecorderTest, ArgumentTextOfEveryKind) {
    StandInRecorder rec;
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    // One recorder serves all rows, so object numbers carry over from row to row. For doubles the
    // text holds the value and its bits: 2.5 is 1.25 * 2^1, so the exponent field is 1023 + 1 =
    // 0x400 and the fraction 0.25 gives the next digit 4, hence 0x4004000000000000.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"numbers", [&] { rec.call("op", false, false, 1, -2L, 2.5, 1e300, true, false); },
         "1, -2, 2.5=0x4004000000000000, 1e+300=0x7E37E43C8800759C, true, false"},
        {"doubles bit for bit", [&] {
             rec.call("op", false, false, std::numeric_limits<double>::quiet_NaN(),
                      -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), -0.0, 0.0);
         }, "nan=0x7FF8000000000000, -inf=0xFFF0000000000000, inf=0x7FF0000000000000, -0=0x8000000000000000, "
            "0=0x0000000000000000"},
        {"64-bit", [&] { rec.call("op", false, false, std::uint64_t{1} << 63, std::int64_t{-1}); },
         "9223372036854775808, -1"},
        {"narrow bytes", [&] { rec.call("op", false, false, std::string("a_\xE9\"\\")); }, R"("a_\xE9\x22\x5C")"},
        {"wide units", [&] { rec.call("op", false, false, std::u16string(u"x\u0100\u00E9")); }, R"(u"x\u0100\u00E9")"},
        {"lists", [&] { rec.call("op", false, false, qnvec::Vector<int>{1, 2}, qnvec::Vector<int>{}); }, "[1, 2], []"},
        {"nested", [&] {
             rec.call("op", false, false, qnvec::Vector<qnvec::Vector<std::string>>{{"x"}, {}, {"y", "z"}});
         }, R"([["x"], [], ["y", "z"]])"},
        {"objects in order of first sight", [&] { rec.call("op", false, false, b, a, b, std::shared_ptr<int>()); },
         "#1, #2, #1, null"},
        {"raw pointers share the numbering", [&] { rec.call("op", false, false, a.get(), nullptr); }, "#2, null"},
        {"pairs and own types", [&] { rec.call("op", false, false, std::pair<int, int>(1, 2), Tagged{7}); },
         "(1, 2), tagged 7"},
        {"no arguments", [&] { rec.call("op", false, false); }, ""},
    };
    // Row order matters. The row with b, a, b numbers b as #1 and a as #2, and the raw pointer row
    // after it expects a.get() to be #2 again; run first, it would get #1. Null takes no number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_EQ(argsOf(rec), c.text);
    }
}

TEST(StandInRecorderTest, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The copy is needed because the text returned by setlocale may be overwritten by the next
    // setlocale call. A failed switch below leaves the locale as it was, so the skip has nothing
    // to restore.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    StandInRecorder rec;
    rec.call("op", false, false, 0.5);
    // The locale belongs to the whole process, so it is put back before the check. With a German
    // decimal comma the text would begin "0,5".
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(argsOf(rec), "0.5=0x3FE0000000000000");
}

TEST(StandInRecorderTest, FlagsAndResetStartTheNumberingAgain) {
    StandInRecorder rec;
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    // The two flags of call() end up in the entry as locked and runnable, in that order; guarded
    // is not passed but found from the calling thread.
    rec.call("first", true, false, a);
    rec.call("second", false, true, b);
    auto e = rec.entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].op, "first");
    EXPECT_TRUE(e[0].locked);
    EXPECT_FALSE(e[0].runnable);
    EXPECT_FALSE(e[0].guarded);  // no Java call guard on this thread
    EXPECT_TRUE(e[1].runnable);
    // Before the reset b was #2. It becomes #1 afterwards, so reset() forgets the objects seen as
    // well as the entries.
    rec.reset();
    EXPECT_TRUE(rec.entries().empty());
    rec.call("third", false, false, b);
    EXPECT_EQ(argsOf(rec), "#1");
}

TEST(StandInRecorderTest, ScriptedResultsQueuePerOperationAndCheckTheirType) {
    StandInRecorder rec;
    EXPECT_EQ(rec.result("op", 5), 5);
    // Values come out in the order they were queued, 1 then 2, and the third request falls back to
    // 5. The text queued for "other" does not disturb "op".
    rec.script("op", 1);
    rec.script("op", 2);
    rec.script("other", std::string("x"));
    EXPECT_EQ(rec.result("op", 5), 1);
    EXPECT_EQ(rec.result("op", 5), 2);
    EXPECT_EQ(rec.result("op", 5), 5);
    // The fallback sets the type asked for: an int is wanted here, but a std::string is queued,
    // and that raises an exception instead of returning the fallback.
    const qnbase::Exception e = expectException([&] { (void)rec.result("other", 0); });
    EXPECT_EQ(e.getMessage(0), "Internal_error_stand_in_script");
    rec.script("op", 3);
    rec.reset();
    EXPECT_EQ(rec.result("op", 5), 5);
}

TEST(StandInRecorderTest, RepeatedResultFollowsTheQueueUntilResetAndCallStaysQuiet) {
    StandInRecorder rec;
    rec.setLogging(false);
    // The repeated value is armed before the queued one and still comes second: the queue gives 1
    // once, then 7 is returned without being used up.
    rec.repeat("op", 7);
    rec.script("op", 1);
    // Results are result()'s: call() stays quiet until an operation is failed or latched.
    EXPECT_TRUE(rec.quiet());
    EXPECT_EQ(rec.result("op", 5), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rec.result("op", 5), 7);
    rec.latch("other");
    EXPECT_FALSE(rec.quiet());
    rec.release("other");
    rec.fail("other", StandInRecorder::Failure::Exception, "Some_key");
    EXPECT_FALSE(rec.quiet());
    rec.reset();
    // reset() switches logging back on, and a recorder that logs is not quiet, so it must be
    // switched off again before the check.
    rec.setLogging(false);
    EXPECT_TRUE(rec.quiet());
    EXPECT_EQ(rec.result("op", 5), 5);
}

TEST(StandInRecorderTest, FailuresOfTheFourKindsUntilCleared) {
    StandInRecorder rec;
    // An armed failure is not used up by one call; it lasts until another fail() for the same
    // operation replaces it.
    rec.fail("op", StandInRecorder::Failure::Exception, "Some_key");
    EXPECT_EQ(expectException([&] { rec.call("op", false, false); }).getMessage(0), "Some_key");
    EXPECT_EQ(expectException([&] { rec.call("op", false, false); }).getMessage(0), "Some_key");
    rec.fail("op", StandInRecorder::Failure::BadAlloc, "");
    EXPECT_THROW(rec.call("op", false, false), std::bad_alloc);
    rec.fail("op", StandInRecorder::Failure::RuntimeError, "broken");
    try {
        rec.call("op", false, false);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "broken");
    }
    // The text is turned into the number that is thrown. An int is no std::exception, so it needs
    // a handler of its own.
    rec.fail("op", StandInRecorder::Failure::Int, "42");
    try {
        rec.call("op", false, false);
        ADD_FAILURE() << "no throw";
    } catch (int v) {
        EXPECT_EQ(v, 42);
    }
    rec.call("other", false, false);
    rec.fail("op", StandInRecorder::Failure::None, "");
    rec.call("op", false, false);
    // A failed call is logged all the same.
    EXPECT_EQ(rec.entries().size(), 7u);
}

TEST(StandInRecorderTest, LatchHoldsCallsUntilReleasedAndTimesOut) {
    StandInRecorder rec;
    rec.latch("op");
    bool done = false;
    std::thread t([&] {
        rec.call("op", false, false);
        done = true;
    });
    // Waiting first makes sure the thread is really held. If the release came earlier, the call
    // would find no latch and the test would show nothing. The plain bool is read only after
    // join(), which orders the two accesses.
    ASSERT_TRUE(rec.waitLatched("op", 1, 5s));
    rec.call("other", false, false);
    rec.release("op");
    t.join();
    EXPECT_TRUE(done);
    rec.call("op", false, false);  // disarmed

    rec.setLatchTimeout(20ms);
    rec.latch("op");
    // Nobody releases this latch, so the call gives up after 20 ms with an exception. Its caller
    // then no longer counts as waiting, and the 1 ms wait below fails.
    const qnbase::Exception e = expectException([&] { rec.call("op", false, false); });
    EXPECT_EQ(e.getMessage(0), "Stand_in_latch_timeout");
    EXPECT_FALSE(rec.waitLatched("op", 1, 1ms));
}

TEST(StandInRecorderTest, LoggingOffRecordsNothingButScriptsStillApply) {
    StandInRecorder rec;
    rec.setLogging(false);
    rec.call("op", false, false, 1);
    EXPECT_TRUE(rec.entries().empty());
    rec.script("op", 9);
    rec.fail("bad", StandInRecorder::Failure::Exception, "Key");
    EXPECT_EQ(rec.result("op", 0), 9);
    EXPECT_THROW(rec.call("bad", false, false), qnbase::Exception);
    EXPECT_TRUE(rec.entries().empty());
    rec.reset();
    EXPECT_TRUE(rec.logging());
}

// Eight threads log, script and take results at once; every call is logged once.
TEST(StandInRecorderRace, EightThreadsLogScriptAndLatch) {
    StandInRecorder rec;
    constexpr int threads = 8;
    constexpr int calls = 2000;
    std::vector<std::thread> pool;
    std::vector<std::shared_ptr<int>> objects;
    for (int i = 0; i < threads; ++i) objects.push_back(std::make_shared<int>(i));
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            const std::string op = "op" + std::to_string(i % 2);
            for (int k = 0; k < calls; ++k) {
                // Two operation names serve eight threads, so four threads share each queue,
                // adding to it and taking from it at the same time.
                if (k % 7 == 0) rec.script(op, k);
                rec.call(op.c_str(), false, false, k, objects[static_cast<std::size_t>((i + k) % threads)]);
                (void)rec.result(op.c_str(), -1);
                if (k % 500 == 0) (void)rec.entries();
            }
        });
    }
    for (auto& t : pool) t.join();
    EXPECT_EQ(rec.entries().size(), static_cast<std::size_t>(threads * calls));
    // Every object got one number in 1..8.
    for (const auto& e : rec.entries()) {
        const auto hash = e.args.find('#');
        // Must stop here on a missing '#': npos + 1 wraps to 0, and stoi would then read the first
        // argument, k, as the object number.
        ASSERT_NE(hash, std::string::npos);
        const int n = std::stoi(e.args.substr(hash + 1));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, threads);
    }
}

// Calls wait in a latch while the thread of the user's request cancels the started run: each
// ends with "<CANCEL>"; a run started again clears the flag, and the release ends the next wait.
TEST(StandInRecorderRace, CancelFromAnotherThreadEndsTheLatchedWaits) {
    StandInRecorder rec;
    rec.setLogging(false);
    qnutil::RunInfo info;
    constexpr int threads = 4;
    for (int round = 0; round < 3; ++round) {
        // The flag set by the previous round's cancel must be cleared before the new threads
        // start, or their waits would end at once.
        info.initRun(nullptr, nullptr, false, false);
        rec.latch("op");
        std::atomic<int> cancels{0};
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i) {
            pool.emplace_back([&] {
                const qnbase::Exception e =
                    catchException([&] { rec.callCancellable("op", info.adrCancel(), false, false); });
                // Only the cancel key counts, so a wait that ended by timeout leaves the total
                // below the number of threads.
                if (e.is("<CANCEL>")) ++cancels;
            });
        }
        ASSERT_TRUE(rec.waitLatched("op", threads, 10s));
        info.cancel();
        // All threads are joined before the next initRun() clears the flag, so no waiter can miss
        // the cancel.
        for (auto& t : pool) t.join();
        EXPECT_EQ(cancels.load(), threads);
    }
    info.initRun(nullptr, nullptr, false, false);
    // Nothing catches here, and an exception leaving a thread ends the process, so this wait has
    // to end through release().
    std::thread waiting([&] { rec.callCancellable("op", info.adrCancel(), false, false); });
    ASSERT_TRUE(rec.waitLatched("op", 1, 10s));
    rec.release("op");
    waiting.join();
    EXPECT_FALSE(info.isCancelled());
}

}  // namespace
