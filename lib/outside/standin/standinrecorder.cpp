// StandInRecorder: call log, scripts, failures and latches of the recording stand-ins.
#include "standinrecorder.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "exception.h"
#include "qnjcall.h"

namespace standin {

namespace {

template <class T>
void appendNumber(std::string& out, T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendHex(std::string& out, const char* prefix, unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%0*X", prefix, digits, v);
    out.append(buf);
}

bool plain(unsigned c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
}

// Whether the calling thread is inside an open Java call guard.
bool guarded() {
    try {
        return qnbase::QnJCall::getEnv() != nullptr;
    } catch (...) {
        return false;
    }
}

}  // namespace

void StandInRecorder::Args::add(bool v) { text_.append(v ? "true" : "false"); }
void StandInRecorder::Args::add(int v) { appendNumber(text_, v); }
void StandInRecorder::Args::add(long v) { appendNumber(text_, v); }
void StandInRecorder::Args::add(long long v) { appendNumber(text_, v); }
void StandInRecorder::Args::add(unsigned v) { appendNumber(text_, v); }
void StandInRecorder::Args::add(unsigned long v) { appendNumber(text_, v); }
void StandInRecorder::Args::add(unsigned long long v) { appendNumber(text_, v); }
void StandInRecorder::Args::add(double v) {
    appendNumber(text_, v);
    char buf[24];
    std::snprintf(buf, sizeof buf, "=0x%016llX", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    text_.append(buf);
}
void StandInRecorder::Args::add(std::nullptr_t) { text_.append("null"); }

void StandInRecorder::Args::add(std::string_view v) {
    text_.push_back('"');
    for (char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (plain(c))
            text_.push_back(ch);
        else
            appendHex(text_, "\\x", c, 2);
    }
    text_.push_back('"');
}

void StandInRecorder::Args::add(const std::u16string& v) {
    text_.append("u\"");
    for (char16_t c : v) {
        if (plain(c))
            text_.push_back(static_cast<char>(c));
        else
            appendHex(text_, "\\u", c, 4);
    }
    text_.push_back('"');
}

void StandInRecorder::Args::addObject(const void* p) {
    if (!p) {
        text_.append("null");
        return;
    }
    text_.push_back('#');
    appendNumber(text_, rec_.objectNumber(p));
}

StandInRecorder::StandInRecorder() = default;

StandInRecorder::~StandInRecorder() = default;

int StandInRecorder::objectNumber(const void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [it, added] = objects_.emplace(p, static_cast<int>(objects_.size()) + 1);
    (void)added;
    return it->second;
}

void StandInRecorder::recount(OpState& s) {
    const bool armed = !s.results.empty() || s.repeated.has_value() || s.failure != Failure::None || s.latched;
    if (armed != s.counted) {
        armed_.fetch_add(armed ? 1 : -1, std::memory_order_release);
        s.counted = armed;
    }
    const bool hooked = s.failure != Failure::None || s.latched;
    if (hooked != s.hookCounted) {
        hooked_.fetch_add(hooked ? 1 : -1, std::memory_order_release);
        s.hookCounted = hooked;
    }
}

void StandInRecorder::enter(const char* op, std::string args, bool locked, bool runnable) {
    enter(op, std::move(args), locked, runnable, nullptr);
}

void StandInRecorder::enter(const char* op, std::string args, bool locked, bool runnable,
                            const qnutil::CancelFlag* cancel) {
    const bool logOn = logging_.load(std::memory_order_relaxed);
    const bool inGuard = logOn && guarded();
    std::unique_lock<std::mutex> lock(mutex_);
    if (logOn) log_.push_back(Entry{op, std::move(args), inGuard, locked, runnable});
    auto it = ops_.find(std::string_view(op));
    if (it == ops_.end()) return;
    OpState& s = it->second;
    if (s.latched) {
        const std::uint64_t generation = s.generation;
        ++s.waiting;
        changed_.notify_all();
        const auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed) != 0; };
        bool released = false;
        if (!cancel) {
            released = changed_.wait_for(lock, latchTimeout_, [&] { return s.generation != generation; });
        } else {
            // The cancel flag is set without notice: poll it between short waits.
            const auto end = std::chrono::steady_clock::now() + latchTimeout_;
            while (!(released = s.generation != generation) && !cancelled() &&
                   std::chrono::steady_clock::now() < end)
                changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        --s.waiting;
        if (!released && cancelled()) throw qnbase::Exception(QN_HERE, "<CANCEL>");
        if (!released) throw qnbase::Exception(QN_HERE, "Stand_in_latch_timeout", std::string(op));
    }
    const Failure kind = s.failure;
    const std::string text = s.failureText;
    lock.unlock();
    switch (kind) {
        case Failure::None:
            return;
        case Failure::Exception:
            throw qnbase::Exception(QN_HERE, text);
        case Failure::BadAlloc:
            throw std::bad_alloc();
        case Failure::RuntimeError:
            throw std::runtime_error(text);
        case Failure::Int: {
            int v = 0;
            std::from_chars(text.data(), text.data() + text.size(), v);
            throw v;
        }
    }
}

StandInRecorder::Taken StandInRecorder::takeResult(const char* op, bool (*take)(std::any&, bool, void*), void* to) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = ops_.find(std::string_view(op));
    if (it == ops_.end()) return Taken::None;
    OpState& s = it->second;
    if (s.results.empty()) {
        if (!s.repeated.has_value()) return Taken::None;
        return take(s.repeated, true, to) ? Taken::Value : Taken::WrongType;
    }
    const bool taken = take(s.results.front(), false, to);
    s.results.pop_front();
    recount(s);
    return taken ? Taken::Value : Taken::WrongType;
}

void StandInRecorder::badScript(const char* op) {
    throw qnbase::Exception(QN_HERE, "Internal_error_stand_in_script", std::string(op));
}

void StandInRecorder::script(const std::string& op, std::any value) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpState& s = ops_[op];
    s.results.push_back(std::move(value));
    recount(s);
}

void StandInRecorder::repeat(const std::string& op, std::any value) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpState& s = ops_[op];
    s.repeated = std::move(value);
    recount(s);
}

void StandInRecorder::fail(const std::string& op, Failure kind, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpState& s = ops_[op];
    s.failure = kind;
    s.failureText = text;
    recount(s);
}

void StandInRecorder::latch(const std::string& op) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpState& s = ops_[op];
    s.latched = true;
    recount(s);
}

void StandInRecorder::release(const std::string& op) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = ops_.find(op);
    if (it == ops_.end()) return;
    it->second.latched = false;
    ++it->second.generation;
    recount(it->second);
    changed_.notify_all();
}

bool StandInRecorder::latched(const std::string& op) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = ops_.find(op);
    return it != ops_.end() && it->second.latched;
}

bool StandInRecorder::waitLatched(const std::string& op, int n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        auto it = ops_.find(op);
        return it != ops_.end() && it->second.waiting >= n;
    });
}

void StandInRecorder::setLatchTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> lock(mutex_);
    latchTimeout_ = timeout;
}

std::vector<StandInRecorder::Entry> StandInRecorder::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void StandInRecorder::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    objects_.clear();
    for (auto& [name, s] : ops_) {
        s.results.clear();
        s.repeated.reset();
        s.failure = Failure::None;
        s.failureText.clear();
        s.latched = false;
        ++s.generation;
        recount(s);
    }
    logging_.store(true, std::memory_order_relaxed);
    changed_.notify_all();
}

}  // namespace standin
