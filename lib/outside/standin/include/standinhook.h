// StandInHook: the call counter and failure hook of one entry point of a stand-in library.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

// Counts the calls of one entry point; once a failure key is set, every later call is to
// fail with it (the entry point throws it from its own source). Thread-safe.
class StandInHook {
public:
    // Counts the call; the failure key to throw, or "" to go on.
    std::string enter() {
        calls_.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }
    int calls() const { return calls_.load(std::memory_order_relaxed); }
    void setFailure(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = key;
    }

private:
    std::atomic<int> calls_{0};
    std::mutex mutex_;
    std::string failure_;
};
