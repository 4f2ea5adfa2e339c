// The Java call guard: per-thread stacks of active calls, the process-wide exclusive right.
#include "qnjcall.h"

#include <omp.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "exception.h"

namespace qnbase {

namespace {

// The exclusive right without a lock on the way in or out. state counts in steps of four per
// holder: 4k free, 4k+1 taken while the holder writes its place, 4k+2 held with the place
// written; the holder's release makes it 4k+4. Only a guard that moved state from 4k to
// 4k+1 writes it again, so a refused guard reads the holder's place like a sequence lock:
// the place is the holder's if state showed 4k+2 before and after reading it.
struct Exclusive {
    std::atomic<std::uint64_t> state{0};
    std::atomic<const char*> file{nullptr};
    std::atomic<int> line{0};
};

constinit Exclusive exclusiveRight;

// A JNIEnv belongs to its thread, so each thread keeps its own calls: the newest open guard,
// which links to the one before it.
thread_local QnJCall* newestCall = nullptr;

std::mutex vmMutex;
std::shared_ptr<qnutil::VMData> theVM;

[[noreturn]] void refuse(const char* holderFile, int holderLine, const char* file, int line) {
    StringParams params{{"Filename", holderFile ? holderFile : ""},
                        {"Line", std::to_string(holderLine)},
                        {"Filename", file ? file : ""},
                        {"Line", std::to_string(line)}};
    QN_THROW("Only_one_thread_allowed", params);
}

// Marks the right, moved from free to taken by this guard (state now taken), as held at
// (file, line); returns taken.
std::uint64_t publish(std::uint64_t taken, const char* file, int line) {
    Exclusive& ex = exclusiveRight;
    // Released after the state change: a reader that sees this place also sees the change.
    ex.file.store(file, std::memory_order_release);
    ex.line.store(line, std::memory_order_release);
    ex.state.store(taken + 1, std::memory_order_release);
    return taken;
}

// takeExclusive once the first attempt found the right held or lost the race for it.
[[gnu::noinline]] std::uint64_t takeContended(std::uint64_t seen, const char* file, int line) {
    Exclusive& ex = exclusiveRight;
    for (int spins = 0;; ++spins) {
        if ((seen & 3) == 0) {
            if (ex.state.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire,
                                               std::memory_order_acquire))
                return publish(seen + 1, file, line);
            continue;
        }
        if ((seen & 3) == 2) {
            // Held: the holder's place, unless the holder left or another took over meanwhile.
            const char* holderFile = ex.file.load(std::memory_order_acquire);
            const int holderLine = ex.line.load(std::memory_order_acquire);
            const std::string holderText = holderFile ? holderFile : "";
            if (ex.state.load(std::memory_order_acquire) == seen) refuse(holderText.c_str(), holderLine, file, line);
        } else if (spins > 64) {
            // Taken by a holder still writing its place.
            std::this_thread::yield();
        }
        seen = ex.state.load(std::memory_order_acquire);
    }
}

// Takes the exclusive right for (file, line) and returns the state that marks it as taken by
// this guard, or throws "Only_one_thread_allowed" naming the holder's place and this one.
std::uint64_t takeExclusive(const char* file, int line) {
    Exclusive& ex = exclusiveRight;
    std::uint64_t seen = ex.state.load(std::memory_order_relaxed);
    if ((seen & 3) == 0 &&
        ex.state.compare_exchange_strong(seen, seen + 1, std::memory_order_acquire, std::memory_order_acquire))
        return publish(seen + 1, file, line);
    return takeContended(seen, file, line);
}

}  // namespace

QnJCall::QnJCall(JNIEnv* env, bool exclusiveCall, const char* file, int line)
    : env_(env), newest_(&newestCall), previous_(nullptr), exclusiveState_(0) {
    if (exclusiveCall) exclusiveState_ = takeExclusive(file, line);
    previous_ = *newest_;
    *newest_ = this;
}

QnJCall::~QnJCall() {
    // Only the holder changes a taken state, so the release needs no read-modify-write.
    if (exclusiveState_) exclusiveRight.state.store(exclusiveState_ + 3, std::memory_order_release);
    *newest_ = previous_;
}

JNIEnv* QnJCall::getEnv() {
    if (omp_in_parallel()) QN_THROW("Internal_callback_error");
    const QnJCall* newest = newestCall;
    if (!newest) QN_THROW("Internal_callback_error");
    if (!newest->env_) QN_THROW("Internal_callback_error");
    return newest->env_;
}

std::shared_ptr<qnutil::VMData> QnJCall::getVM() {
    std::lock_guard<std::mutex> lock(vmMutex);
    return theVM;
}

void QnJCall::setJavaVM(JNIEnv* env) {
    std::lock_guard<std::mutex> lock(vmMutex);
    if (theVM) return;
    theVM = std::make_shared<qnutil::VMData>(env);
}

}  // namespace qnbase
