// StandInRecorder: the call log, scripted results, injected failures and latches of a
// recording stand-in library.
//
// A recording stand-in owns one recorder and exports an accessor to it in a nested `standin`
// namespace (for tvxmesh: xmesh::standin::recorder()). Each operation of the stand-in begins
// with
//     rec.call("op", locked, runnable, arg1, arg2, ...);
// which, in this order: logs the call (when logging is on), waits on the operation's latch
// (when armed), throws the operation's scripted failure (when set). The operation then takes
// its result with rec.result<T>("op", fallback): the next scripted value of type T, else the
// fallback (the stand-in's default or its real answer); an operation with a repeating result
// (repeat()) returns a copy of it once its queue is empty.
//
// The log entry holds the operation, its arguments as text and three flags: whether the
// calling thread has an open Java call guard (qnbase::QnJCall::getEnv succeeds), and the
// `locked` and `runnable` flags that the stand-in passes (whether the caller holds the
// receiver's lock, whether the run information is bound to a Java runnable).
//
// Argument text, arguments separated by ", ":
//  - integers in the "C" locale, booleans as true and false;
//  - doubles in their shortest round-trip form in the "C" locale, then '=' and their 64-bit
//    pattern as 0x and 16 hexadecimal digits (2.5=0x4004000000000000), so that NaNs, both
//    infinities and -0.0 compare bit for bit;
//  - narrow strings in double quotes, bytes above 0x7E, below 0x20, '"' and '\' escaped
//    as \xHH (so that 0xE9 and '_' differ);
//  - wide strings as u"..." of UTF-16 units, units outside 0x20 to 0x7E, '"' and '\'
//    escaped as \uHHHH;
//  - sequences in brackets, [1, 2];
//  - shared and raw pointers as #N, N counting the distinct objects in order of first sight
//    since the last reset (from 1), and null for none;
//  - other types through a free function recordArg(StandInRecorder::Args&, const T&)
//    found by argument-dependent lookup (a stand-in's tags, for example).
//
// Failures of the recorder itself: a latch not released in time throws
// "Stand_in_latch_timeout" (detail: the operation); a scripted value of another type than
// the operation asks for throws "Internal_error_stand_in_script" (detail: the operation).
//
// Thread-safe. While no operation is failed or latched in the whole recorder (an atomic count)
// and logging is off, call() takes no lock and touches no shared state; while nothing is
// scripted either, neither does result().
#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cancelstophandler.h"

namespace standin {

class StandInRecorder {
public:
    // The four kinds of injected failure.
    enum class Failure {
        None,
        Exception,     // qnbase::Exception with the given key
        BadAlloc,      // std::bad_alloc
        RuntimeError,  // std::runtime_error with the given text
        Int            // a thrown int (the text's integer value, 0 if none)
    };

    struct Entry {
        std::string op;
        std::string args;
        bool guarded = false;
        bool locked = false;
        bool runnable = false;
    };

    // The argument text of one call, built by call().
    class Args {
    public:
        explicit Args(StandInRecorder& rec) : rec_(rec) {}

        void add(bool v);
        void add(int v);
        void add(long v);
        void add(long long v);
        void add(unsigned v);
        void add(unsigned long v);
        void add(unsigned long long v);
        void add(double v);
        void add(const char* v) { add(std::string_view(v)); }
        void add(std::string_view v);
        void add(const std::string& v) { add(std::string_view(v)); }
        void add(const std::u16string& v);
        void add(std::nullptr_t);
        void addObject(const void* p);
        template <class T>
        void add(const std::shared_ptr<T>& p) {
            addObject(p.get());
        }
        template <class T>
        void add(T* p) {
            addObject(static_cast<const void*>(p));
        }
        template <class A, class B>
        void add(const std::pair<A, B>& p) {
            raw("(");
            add(p.first);
            raw(", ");
            add(p.second);
            raw(")");
        }
        template <class T, class Alloc>
        void add(const std::vector<T, Alloc>& v) {
            raw("[");
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i) raw(", ");
                add(v[i]);
            }
            raw("]");
        }
        template <class T>
            requires(!std::is_arithmetic_v<T> && !std::is_pointer_v<T>)
        void add(const T& v) {
            recordArg(*this, v);
        }

        // Appends text as it is (for recordArg functions).
        void raw(std::string_view text) { text_.append(text); }
        // Starts the next argument of call().
        void next() {
            if (!text_.empty()) text_.append(", ");
        }
        std::string take() { return std::move(text_); }

    private:
        StandInRecorder& rec_;
        std::string text_;
    };

    StandInRecorder();
    StandInRecorder(const StandInRecorder&) = delete;
    StandInRecorder& operator=(const StandInRecorder&) = delete;
    ~StandInRecorder();

    // Whether call() has nothing to do: logging off and no operation failed or latched
    // (scripted results are result()'s). Stand-ins test it first to skip working out call()'s
    // arguments and flags.
    bool quiet() const {
        return !logging_.load(std::memory_order_relaxed) && hooked_.load(std::memory_order_acquire) == 0;
    }

    // Logs, waits on the latch and throws the failure of op, as the file comment says.
    template <class... A>
    void call(const char* op, bool locked, bool runnable, const A&... args) {
        if (quiet()) return;
        std::string text;
        if (logging_.load(std::memory_order_relaxed)) {
            Args a(*this);
            ((a.next(), a.add(args)), ...);
            text = a.take();
        }
        enter(op, std::move(text), locked, runnable);
    }

    // As call, but a wait in op's latch also ends, with "<CANCEL>", once *cancel (the run's
    // cancel flag, set by another thread without notice) is non-zero; cancel may be null.
    template <class... A>
    void callCancellable(const char* op, const qnutil::CancelFlag* cancel, bool locked, bool runnable,
                         const A&... args) {
        if (quiet()) return;
        std::string text;
        if (logging_.load(std::memory_order_relaxed)) {
            Args a(*this);
            ((a.next(), a.add(args)), ...);
            text = a.take();
        }
        enter(op, std::move(text), locked, runnable, cancel);
    }

    // The next scripted result of op as T, or fallback when none is queued.
    template <class T>
    T result(const char* op, T fallback) {
        if (armed_.load(std::memory_order_acquire) == 0) [[likely]]
            return fallback;
        return scriptedResult(op, std::move(fallback));
    }

    // Queues a result of op; call results in order of queueing.
    void script(const std::string& op, std::any value);
    // Gives op a result returned, after the queued ones, by every call until reset.
    void repeat(const std::string& op, std::any value);
    // Sets the failure of every later call of op (Failure::None clears it).
    void fail(const std::string& op, Failure kind, const std::string& text);
    // Arms op's latch: later calls wait in it until release(op) or the timeout.
    void latch(const std::string& op);
    // Releases the waiting and later calls of op and disarms the latch.
    void release(const std::string& op);
    // Whether op's latch is armed (for stand-ins that poll while they wait).
    bool latched(const std::string& op) const;
    // Whether n calls are waiting in op's latch, waited for up to timeout.
    bool waitLatched(const std::string& op, int n, std::chrono::milliseconds timeout);
    // The time a latched call waits before it fails (10 s at first).
    void setLatchTimeout(std::chrono::milliseconds timeout);

    // Copies of the entries logged since the last reset, oldest first.
    std::vector<Entry> entries() const;
    // Logging on (the default) or off.
    void setLogging(bool on) { logging_.store(on, std::memory_order_relaxed); }
    bool logging() const { return logging_.load(std::memory_order_relaxed); }
    // Empties the log and the object numbering, drops every script, failure and latch (calls
    // waiting in a latch are released), and turns logging back on.
    void reset();

private:
    struct OpState {
        std::deque<std::any> results;
        std::any repeated;
        Failure failure = Failure::None;
        std::string failureText;
        bool latched = false;
        int waiting = 0;
        std::uint64_t generation = 0;  // counts releases, so that a waiter sees its own
        // The armed and hooked counts contributed by this operation (0 or 1 each).
        bool counted = false;
        bool hookCounted = false;
    };

    void enter(const char* op, std::string args, bool locked, bool runnable);
    enum class Taken { None, Value, WrongType };
    // Hands op's next result (a queued one, popped, else the repeated one) to take, which
    // tells whether it had the type asked for.
    Taken takeResult(const char* op, bool (*take)(std::any&, bool, void*), void* to);
    // result() once something is scripted, failed or latched somewhere in the recorder.
    template <class T>
    [[gnu::noinline]] T scriptedResult(const char* op, T fallback) {
        std::optional<T> out;
        // Runs under the recorder's lock: a queued value is moved out, the repeated one copied.
        auto take = [](std::any& v, bool repeated, void* to) {
            T* t = std::any_cast<T>(&v);
            if (!t) return false;
            auto& o = *static_cast<std::optional<T>*>(to);
            if (repeated)
                o.emplace(*t);
            else
                o.emplace(std::move(*t));
            return true;
        };
        switch (takeResult(op, take, &out)) {
            case Taken::None:
                return fallback;
            case Taken::Value:
                return std::move(*out);
            case Taken::WrongType:
                break;
        }
        badScript(op);
    }
    void enter(const char* op, std::string args, bool locked, bool runnable,
               const qnutil::CancelFlag* cancel);
    [[noreturn]] void badScript(const char* op);
    int objectNumber(const void* p);
    // Keeps state's counted flags, armed_ and hooked_ in step with what state holds; under
    // mutex_.
    void recount(OpState& state);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> logging_{true};
    // Operations with anything scripted, failed or latched; those failed or latched.
    std::atomic<int> armed_{0};
    std::atomic<int> hooked_{0};
    std::chrono::milliseconds latchTimeout_{10000};
    std::vector<Entry> log_;
    std::map<std::string, OpState, std::less<>> ops_;
    std::map<const void*, int> objects_;

    friend class Args;
};

}  // namespace standin
