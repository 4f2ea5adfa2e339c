// Helpers shared by the thread, lock and trace-log tests: an attachable test thread, a
// polling wait and a trace log captured into a file.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "errorlog.h"
#include "thread.h"

namespace qnthreadtest {

// A Thread that stands for a thread the test creates itself.
class AttachedThread : public qnthread::Thread {
public:
    explicit AttachedThread(const std::string& name) : Thread(name, true) {}
    using Thread::doAttachThread;
    using Thread::doDetachThread;
};

// Polls until pred holds; false after 20 s (a hang, not a timing check).
inline bool waitUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 20000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sends the trace log to a file of its own at a level, and puts the log back afterwards.
class CapturedLog {
public:
    explicit CapturedLog(qnutil::ErrorLog::Level level)
        : path_(std::string(TV_TEST_BINARY_DIR) + "/tracelog_" + std::to_string(getpid()) + ".txt") {
        auto& log = qnutil::ErrorLog::getInstance();
        log.lockSettings(false);
        log.closeTarget();
        log.setReportLevel(level);
        log.setTargetToFile(path_);
        log.flushAfterEachMessage(true);
    }
    ~CapturedLog() {
        reset();
        std::remove(path_.c_str());
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    static void reset() {
        auto& log = qnutil::ErrorLog::getInstance();
        log.lockSettings(false);
        log.closeTarget();
        log.flushAfterEachMessage(false);
        log.setReportLevel(qnutil::ErrorLog::none);
        log.activateAllModuleReporting();
    }
    const std::string& path() const { return path_; }
    std::string text() const { return readFile(path_); }
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }

private:
    std::string path_;
};

}  // namespace qnthreadtest
