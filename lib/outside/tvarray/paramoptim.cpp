// The stand-in parameter optimisation: recorded calls, an answer in the second list and an
// injectable failure.
#include "paramoptim.h"

#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>

#include "exception.h"
#include "qnjcall.h"

namespace qnarray {

namespace {

struct State {
    std::atomic<bool> recording{true};
    std::mutex mutex;
    std::vector<standin::OptimCall> calls;
    int failure = 0;
    std::string text;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void paramOptimSolver(qnbase::Prop& first, qnbase::Prop& second) {
    State& s = state();
    if (!s.recording.load(std::memory_order_relaxed)) {
        // Counted per thread, so that unrecorded calls share nothing that is written.
        thread_local int count = 0;
        second.setInt("optimcalls", ++count);
        return;
    }
    int failure;
    std::string text;
    int n;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        bool env = false;
        try {
            env = qnbase::QnJCall::getEnv() != nullptr;
        } catch (const qnbase::Exception&) {
            // no open call guard on this thread
        }
        s.calls.push_back({&first, &second, env});
        n = static_cast<int>(s.calls.size());
        failure = s.failure;
        text = s.text;
    }
    if (failure == 1) QN_THROW(text);
    if (failure == 2) throw std::bad_alloc();
    if (failure == 3) throw std::runtime_error(text);
    second.setInt("optimcalls", n);
}

std::vector<standin::OptimCall> standin::optimCalls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().calls;
}

void standin::resetOptim() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.clear();
    state().failure = 0;
}

void standin::setOptimRecording(bool on) {
    state().recording.store(on);
}

void standin::setOptimFailure(int kind, const std::string& text) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().failure = kind;
    state().text = text;
}

}  // namespace qnarray
