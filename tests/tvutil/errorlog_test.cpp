// Tests of qnutil::ErrorLog and qnutil::ModuleErrorLogger.
#include "errorlog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "thread.h"
#include "threadtestutil.h"
#include "ustring.h"

namespace {

using qnutil::ErrorLog;
using qnutil::ModuleErrorLogger;
using qnthreadtest::CapturedLog;
using qnthreadtest::readFile;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

int utilIndex() { return ErrorLog::getInstance().registerModule("util", nullptr); }

class QnThreadErrorLog : public ::testing::Test {
protected:
    void SetUp() override { CapturedLog::reset(); }
    void TearDown() override { CapturedLog::reset(); }
    ErrorLog& log = ErrorLog::getInstance();
    std::string path = std::string(TV_TEST_BINARY_DIR) + "/errorlog_" + std::to_string(getpid());
};

TEST_F(QnThreadErrorLog, SilentUntilTargetAndLevel) {
    EXPECT_FALSE(log.isActive());
    EXPECT_EQ(log.getReportLevel(), ErrorLog::none);
    EXPECT_EQ(log.getReportLevelAsString(), "none");
    ModuleErrorLogger util(utilIndex(), 0);
    EXPECT_FALSE(log.isLogged(ErrorLog::init, util));

    log.setReportLevel(ErrorLog::info);
    EXPECT_EQ(log.getReportLevel(), ErrorLog::none);
    EXPECT_EQ(log.getReportLevelAsString(), "info");
    EXPECT_FALSE(log.isLogged(ErrorLog::error, util));
    EXPECT_TRUE(log.log(ErrorLog::error, util, "f", 1, "nowhere"));
}

// The first line on a new target announces it at level "init", whatever the report level.
TEST_F(QnThreadErrorLog, NewTargetIsAnnounced) {
    for (ErrorLog::Level level : {ErrorLog::none, ErrorLog::info}) {
        SCOPED_TRACE(level);
        CapturedLog::reset();
        log.setReportLevel(level);
        ASSERT_TRUE(log.setTargetToFile(path));
        EXPECT_EQ(log.getReportLevel(), level);
        EXPECT_EQ(log.isActive(), level != ErrorLog::none);
        log.closeTarget();
        auto l = lines(readFile(path));
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0], qnthread::Thread::currentThreadName() + "\tinit\terrorlogger:errorlogger\tLogging to \"" +
                            path + "\"\terrorlog;" + l[0].substr(l[0].rfind(';') + 1));
    }
    std::remove(path.c_str());
}

TEST_F(QnThreadErrorLog, StandardStreamTargets) {
    log.setReportLevel(ErrorLog::info);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(log.setTargetToStdErr());
    EXPECT_EQ(log.getReportLevel(), ErrorLog::info);
    EXPECT_FALSE(log.setTargetToStdOut());
    log.closeTarget();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\tinit\terrorlogger:errorlogger\tLogging to \"stderr\"\terrorlog;"), std::string::npos) << err;

    // out writes to standard output while log, without target, writes nothing.
    ModuleErrorLogger util(utilIndex(), 0);
    testing::internal::CaptureStdout();
    log.log(ErrorLog::error, util, "src", 3, "to target");
    log.out(ErrorLog::error, util, "src", 4, "to stdout %d", 42);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, qnthread::Thread::currentThreadName() + "\terror\tutil:-\tto stdout 42\tsrc;4\n");
}

TEST_F(QnThreadErrorLog, SecondTargetIsRefused) {
    ASSERT_TRUE(log.setTargetToFile(path));
    EXPECT_FALSE(log.setTargetToFile(path + "b"));
    EXPECT_FALSE(log.setTargetToStdErr());
    log.setReportLevel(ErrorLog::error);
    ModuleErrorLogger util(utilIndex(), 0);
    log.log(ErrorLog::error, util, "src", 9, "still here");
    log.closeTarget();
    EXPECT_NE(readFile(path).find("\tstill here\tsrc;9"), std::string::npos);
    EXPECT_TRUE(readFile(path + "b").empty());
    EXPECT_FALSE(log.setTargetToFile(TV_TEST_BINARY_DIR "/no/such/dir/log.txt"));
    EXPECT_FALSE(log.isActive());
    std::remove(path.c_str());
}

TEST_F(QnThreadErrorLog, LockedSettingsAndActivation) {
    CapturedLog capture(ErrorLog::warning);
    ModuleErrorLogger util(utilIndex(), 0);
    log.lockSettings(true);
    log.setReportLevel(ErrorLog::debug);
    log.flushAfterEachMessage(false);
    EXPECT_FALSE(log.setTargetToStdOut());
    log.closeTarget();
    EXPECT_EQ(log.getReportLevel(), ErrorLog::warning);
    EXPECT_TRUE(log.isLogged(ErrorLog::warning, util));
    log.setActive(false);
    EXPECT_FALSE(log.isActive());
    EXPECT_FALSE(log.isLogged(ErrorLog::error, util));
    log.lockSettings(false);

    // Inactive is only a level of 0: a new report level with a target writes again.
    log.setReportLevel(ErrorLog::debug);
    EXPECT_TRUE(log.isLogged(ErrorLog::debug, util));
    log.setActive(false);
    log.setActive(true);
    EXPECT_EQ(log.getReportLevel(), ErrorLog::debug);
    // Settings lines are not flushed by themselves.
    log.closeTarget();
    std::string text = capture.text();
    EXPECT_NE(text.find("\tSetting log flush to \"true\"\t"), std::string::npos);
    EXPECT_EQ(text.find("Setting log flush to \"false\""), std::string::npos);
    EXPECT_NE(text.find("\tSetting log level to \"debug\"\t"), std::string::npos);
}

TEST_F(QnThreadErrorLog, ModuleRegistration) {
    const char* subs[] = {"a", "b", "", "c"};
    int m = log.registerModule("regmod", subs);
    ASSERT_GE(m, 0);
    const char* others[] = {"x", ""};
    EXPECT_EQ(log.registerModule("regmod", others), m);
    EXPECT_EQ(log.registerModule("util", nullptr), utilIndex());
    int plain = log.registerModule("plainmod", nullptr);
    ASSERT_GE(plain, 0);

    CapturedLog capture(ErrorLog::debug);
    struct Case {
        int module, sub;
        const char* column;
    } cases[] = {{m, 0, "regmod:a"}, {m, 1, "regmod:b"}, {m, 2, "regmod:-"}, {m, 5, "regmod:-"},
                 {plain, 0, "plainmod:-"}, {31, 3, "module(31):3"}, {-1, 0, "module(-1):0"}};
    for (const auto& c : cases) log.log(ErrorLog::debug, ModuleErrorLogger(c.module, c.sub), "f", 1, "x");
    auto l = lines(capture.text());
    // After the "Logging to" and "Setting log flush" lines.
    ASSERT_EQ(l.size(), 2 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].column);
        EXPECT_EQ(l[2 + i], qnthread::Thread::currentThreadName() + "\tdebug\t" + cases[i].column + "\tx\tf;1");
    }

    for (int i = 0; i < ErrorLog::MAX_NUMBER_OF_MODULES; ++i) {
        log.registerModule(("filler" + std::to_string(i)).c_str(), nullptr);
    }
    EXPECT_EQ(log.registerModule("one_too_many", nullptr), -1);
    EXPECT_EQ(log.registerModule("regmod", nullptr), m);
}

TEST_F(QnThreadErrorLog, ModuleAndSubmoduleSwitches) {
    const char* subs[] = {"a", "b", ""};
    int m = log.registerModule("switchmod", subs);
    CapturedLog capture(ErrorLog::mouse_debug);
    ModuleErrorLogger util(utilIndex(), 0), a(m, 0), b(m, 1);
    log.deactivateModuleReporting("util");
    for (int level = ErrorLog::init; level <= ErrorLog::mouse_debug; ++level) {
        EXPECT_FALSE(log.isLogged(static_cast<ErrorLog::Level>(level), util));
    }
    EXPECT_TRUE(log.isLogged(ErrorLog::info, a));
    log.deactivateModuleReporting("no such module");
    log.activateModuleReporting("util");
    EXPECT_TRUE(log.isLogged(ErrorLog::info, util));

    log.deactivateSubModuleReporting("switchmod", "b");
    EXPECT_TRUE(log.isLogged(ErrorLog::info, a));
    EXPECT_FALSE(log.isLogged(ErrorLog::info, b));
    log.deactivateAllSubModuleReporting("switchmod");
    EXPECT_FALSE(log.isLogged(ErrorLog::info, a));
    log.activateSubModuleReporting("switchmod", "a");
    EXPECT_TRUE(log.isLogged(ErrorLog::info, a));
    log.activateAllSubModuleReporting("switchmod");
    EXPECT_TRUE(log.isLogged(ErrorLog::info, b));
    log.deactivateAllModuleReporting();
    EXPECT_FALSE(log.isLogged(ErrorLog::info, a));
    log.activateAllModuleReporting();
    EXPECT_TRUE(log.isLogged(ErrorLog::info, a));
}

// A failed registration (-1) and levels outside the table are harmless.
TEST_F(QnThreadErrorLog, InvalidModuleAndLevelAreSafe) {
    CapturedLog capture(ErrorLog::mouse_debug);
    ModuleErrorLogger failed(-1, -1);
    EXPECT_FALSE(log.isLogged(ErrorLog::init, failed));
    EXPECT_FALSE(log.isLogged(static_cast<ErrorLog::Level>(99), ModuleErrorLogger(utilIndex(), 0)));
    log.setReportLevel(static_cast<ErrorLog::Level>(99));
    log.setReportLevel(static_cast<ErrorLog::Level>(-5));
    EXPECT_EQ(log.getReportLevel(), ErrorLog::mouse_debug);
    EXPECT_EQ(log.getReportLevelAsString(), "mouse_debug");
    log.log(static_cast<ErrorLog::Level>(99), ModuleErrorLogger(utilIndex(), 0), "f", 2, "odd level");
    EXPECT_NE(capture.text().find("\t99\tutil:-\todd level\tf;2"), std::string::npos);
}

TEST_F(QnThreadErrorLog, LongMessagesAreCut) {
    CapturedLog capture(ErrorLog::info);
    ModuleErrorLogger util(utilIndex(), 0);
    std::string big(12000, 'm');
    log.log(ErrorLog::info, util, "f", 1, "%s", big.c_str());
    log.logFunc(ErrorLog::info, util, "f", 2, "func", true, "%s", big.c_str());
    log.logFunc(ErrorLog::info, util, "f", 3, "func", false, "short %d", 5);
    auto l = lines(capture.text());
    ASSERT_EQ(l.size(), 5u);
    std::string prefix = qnthread::Thread::currentThreadName() + "\tinfo\tutil:-\t";
    EXPECT_EQ(l[2], prefix + std::string(9999, 'm') + "\tf;1");
    EXPECT_EQ(l[3], prefix + "Entering func: " + std::string(999 - 15, 'm') + "\tf;2");
    EXPECT_EQ(l[4], prefix + "Leaving func: short 5\tf;3");
}

TEST_F(QnThreadErrorLog, Helpers) {
    EXPECT_EQ(ErrorLog::boolToStr(true), "\"true\"");
    EXPECT_EQ(ErrorLog::boolToStr(false), "\"false\"");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b, tol;
        bool equal;
    } cases[] = {{1.0, 1.5, 0.5, true},  {1.0, 0.5, 0.5, true},    {1.0, std::nextafter(1.5, 2.0), 0.5, false},
                 {1.0, 1.0, 0.0, true},  {nan, 1.0, 1.0, false},  {1.0, nan, 1.0, false},
                 {1.0, 1.0, nan, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.tol);
        EXPECT_EQ(ErrorLog::isEqual(c.a, c.b, c.tol), c.equal);
        if (c.b != std::nextafter(1.5, 2.0)) {
            EXPECT_EQ(ErrorLog::isEqual(float(c.a), float(c.b), float(c.tol)), c.equal);
        }
    }
    EXPECT_FALSE(ErrorLog::isEqual(1.0f, std::nextafter(1.5f, 2.0f), 0.5f));

    EXPECT_EQ(ErrorLog::stringifyUString(qnbase::UString(u"gr\u00fc\u00dfe \U0001F600")), "gr\u00fc\u00dfe \U0001F600");
    EXPECT_EQ(ErrorLog::stringifyUString(qnbase::UString()), "");
    qnbase::UString broken;
    const char16_t lone[] = {u'a', 0xD800};
    broken.assign(lone, 2);
    EXPECT_EQ(ErrorLog::stringifyUString(broken), "ERROR in string");
}

// Writers on several threads while the target is closed and reopened: no crash, and every
// line that reaches a file is whole.
TEST_F(QnThreadErrorLog, TargetChangesWhileOthersWrite) {
    ModuleErrorLogger util(utilIndex(), 0);
    log.setReportLevel(ErrorLog::info);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            while (!stop) {
                if (log.isLogged(ErrorLog::info, util)) log.log(ErrorLog::info, util, "w", t, "line from %d", t);
            }
        });
    }
    std::vector<std::string> files;
    for (int round = 0; round < 40; ++round) {
        files.push_back(path + "_" + std::to_string(round));
        ASSERT_TRUE(log.setTargetToFile(files.back()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        log.flushAfterEachMessage(round % 2 == 0);
        log.closeTarget();
    }
    stop = true;
    for (auto& w : writers) w.join();
    size_t written = 0;
    for (const auto& f : files) {
        for (const auto& line : lines(readFile(f))) {
            if (line.find("Logging to") != std::string::npos || line.find("Setting log") != std::string::npos) continue;
            ++written;
            int t = line.back() - '0';
            ASSERT_EQ(line.substr(line.find('\t')), "\tinfo\tutil:-\tline from " + std::to_string(t) + "\tw;" +
                                                        std::to_string(t));
        }
        std::remove(f.c_str());
    }
    EXPECT_GT(written, 0u);
}

}  // namespace
