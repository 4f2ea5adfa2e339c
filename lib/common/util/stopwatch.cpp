// Named, nestable wall-clock timers and their reports.
#include "stopwatch.h"

#include <omp.h>

#include <algorithm>
#include <iostream>
#include <locale>
#include <set>
#include <sstream>

#include "threadcount.h"

namespace {

// Wall-clock seconds from an arbitrary starting point, so only differences mean something.
double now() {
    return omp_get_wtime();
}

// Reports are built here and sent in one piece, so the target's locale and number format do not
// affect them.
std::ostringstream reportBuffer() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

} // namespace

// Only the outermost tic starts the clock, so nested use does not count time twice. After tic,
// tic, toc, toc, runs_ is 1, count_ is 2 and the time spans the first tic to the last toc. Each
// tic needs its toc.
void StopwatchTimer::tic() {
    if (depth_ == 0) {
        ++runs_;
        start_ = now();
    }
    ++depth_;
    ++count_;
}

void StopwatchTimer::toc() {
    // depth_ still includes the call being ended, so 1 marks the outermost one.
    if (depth_ == 1)
        total_ += now() - start_;
    --depth_;
}

bool StopwatchTimer::isRunning() const {
    return depth_ > 0;
}

// Takes off the clock's own cost once per run: a total_ of 5.0 with 100 runs at 0.001 gives 4.9. A
// running timer includes the time up to now.
double StopwatchTimer::getTotal() const {
    double t = total_ - runs_ * overhead_;
    if (depth_ > 0)
        t += now() - start_;
    return t;
}

int StopwatchTimer::getCount() const {
    return count_;
}

// Uses getTotal, so the other timer's overhead is already taken off and an interval still open
// counts up to now.
void StopwatchTimer::add(const StopwatchTimer& other) {
    total_ += other.getTotal();
    count_ += other.count_;
    runs_ += other.runs_;
}

StopwatchBase::~StopwatchBase() = default;

std::ostream& operator<<(std::ostream& os, const StopwatchBase& sw) {
    sw.ostreamOperator(os);
    return os;
}

Stopwatch::~Stopwatch() = default;

// Creates the timer on first use. It lives outside the map's nodes, so the reference stays good
// while other names are added, but it must not be used after reset.
StopwatchTimer& Stopwatch::operator[](const std::string& name) {
    auto& slot = timers_[name];
    if (!slot)
        slot = std::make_shared<StopwatchTimer>();
    return *slot;
}

bool Stopwatch::isRunning() const {
    for (const auto& [name, timer] : timers_) {
        if (timer->isRunning()) {
            std::cerr << "Timer " + name + " is running!" << std::endl;
            return true;
        }
    }
    return false;
}

bool Stopwatch::hasRun() const {
    return !timers_.empty();
}

void Stopwatch::reset() {
    timers_.clear();
}

void Stopwatch::reportCount(bool on) {
    reportCount_ = on;
}

// Uses find, so that asking for an unknown name gives 0 without creating a timer.
double Stopwatch::getTime(const std::string& name) const {
    auto it = timers_.find(name);
    return it == timers_.end() ? 0.0 : it->second->getTotal();
}

void Stopwatch::add(const Stopwatch& other) {
    // Called for its warning on cerr only; the sums are taken either way.
    other.isRunning();
    for (const auto& [name, timer] : other.timers_)
        (*this)[name].add(*timer);
    reportCount_ = reportCount_ || other.reportCount_;
}

// Adds time without a run, so no overhead is taken off for it.
void Stopwatch::addTimer(const std::string& name, double seconds) {
    (*this)[name].total_ += seconds;
}

void Stopwatch::ostreamOperator(std::ostream& os) const {
    std::ostringstream out = reportBuffer();
    for (const auto& [name, timer] : timers_) {
        out << "Time spent in " << name << " : " << timer->getTotal() << " seconds" << '\n';
        if (reportCount_)
            out << "Timer " << name << " started " << timer->getCount() << " times" << '\n';
    }
    os << out.str();
}

// The mean gap between two successive clock readings, which is what a run measures beyond the
// timed work.
double Stopwatch::measureOverhead() {
    double sum = 0;
    for (int i = 0; i < 1000; ++i) {
        const double a = now();
        const double b = now();
        sum += b - a;
    }
    return sum / 1000;
}

// Reaches only the timers that exist now, so calibrate belongs after their creation.
void Stopwatch::setOverhead(double seconds) {
    for (auto& entry : timers_)
        entry.second->overhead_ = seconds;
}

void Stopwatch::calibrate() {
    setOverhead(measureOverhead());
}

void Stopwatch::getTimers(std::vector<std::string>& names) const {
    names.clear();
    for (const auto& entry : timers_)
        names.push_back(entry.first);
}

// One Stopwatch per thread lets threads time their work without a lock.
StopwatchParallel::StopwatchParallel()
    : perThread_(static_cast<std::size_t>(std::max(1, MAXAVAILABLETHREADS()))) {}

StopwatchParallel::~StopwatchParallel() = default;

// Thread numbers serve as indices, so a team must not be larger than the thread count found at
// construction.
Stopwatch& StopwatchParallel::mine() {
    return perThread_[static_cast<std::size_t>(omp_get_thread_num())];
}

StopwatchTimer& StopwatchParallel::operator[](const std::string& name) {
    return mine()[name];
}

bool StopwatchParallel::isRunning() const {
    for (const auto& sw : perThread_)
        if (sw.isRunning())
            return true;
    return false;
}

bool StopwatchParallel::hasRun() const {
    for (const auto& sw : perThread_)
        if (sw.hasRun())
            return true;
    return false;
}

void StopwatchParallel::reset() {
    for (auto& sw : perThread_)
        sw.reset();
}

void StopwatchParallel::reportCount(bool on) {
    for (auto& sw : perThread_)
        sw.reportCount(on);
}

// Adds up thread time, not elapsed time: four threads of 2 seconds each give 8.
double StopwatchParallel::getTime(const std::string& name) const {
    double sum = 0;
    for (const auto& sw : perThread_)
        sum += sw.getTime(name);
    return sum;
}

void StopwatchParallel::add(const Stopwatch& other) {
    mine().add(other);
}

void StopwatchParallel::addTimer(const std::string& name, double seconds) {
    mine().addTimer(name, seconds);
}

void StopwatchParallel::ostreamOperator(std::ostream& os) const {
    if (separate_) {
        std::ostringstream out = reportBuffer();
        for (std::size_t i = 0; i < perThread_.size(); ++i) {
            if (!perThread_[i].hasRun())
                continue;
            out << "Thread " << i << ":" << '\n';
            perThread_[i].ostreamOperator(out);
        }
        os << out.str();
        return;
    }
    // Merging into a temporary leaves the threads' timers as they are; add also carries
    // reportCount_ over.
    Stopwatch sum;
    for (const auto& sw : perThread_)
        sum.add(sw);
    sum.ostreamOperator(os);
}

void StopwatchParallel::calibrate() {
    // Measured once, so that all threads are corrected by the same amount.
    const double overhead = Stopwatch::measureOverhead();
    for (auto& sw : perThread_)
        sw.setOverhead(overhead);
}

void StopwatchParallel::getTimers(std::vector<std::string>& names) const {
    // The set merges names used by several threads and sorts them.
    std::set<std::string> all;
    for (const auto& sw : perThread_)
        for (const auto& entry : sw.timers_)
            all.insert(entry.first);
    names.assign(all.begin(), all.end());
}

void StopwatchParallel::reportThreadsSep(bool on) {
    separate_ = on;
}

// Ties a run to a scope: the destructor ends it even when an exception leaves the scope. The timer
// is held by reference and must outlive this object.
RunTimer::RunTimer(StopwatchTimer& timer) : timer_(timer) {
    timer_.tic();
}

RunTimer::~RunTimer() {
    if (!stopped_)
        timer_.toc();
}

// start and stop do nothing when already in that state, which keeps tic and toc paired.
void RunTimer::start() {
    if (stopped_) {
        timer_.tic();
        stopped_ = false;
    }
}

void RunTimer::stop() {
    if (!stopped_) {
        timer_.toc();
        stopped_ = true;
    }
}
