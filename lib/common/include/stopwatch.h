// Named, nestable wall-clock timers: StopwatchTimer, the collections Stopwatch and
// StopwatchParallel behind StopwatchBase, and the scoped starter RunTimer.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tvutil_export.h"

// One timer, read from the OpenMP wall clock in seconds. Nested starts count once: only the
// outermost tic and toc measure. Used by one thread at a time.
class TVUTIL_API StopwatchTimer {
public:
    void tic();
    // Ends one level; the outermost toc adds the interval. A toc without tic goes below 0.
    void toc();
    bool isRunning() const;
    // Seconds accumulated, less the calibrated overhead per outermost start, plus the time
    // since the outermost start while running.
    double getTotal() const;
    // Number of starts at any depth.
    int getCount() const;
    // Adds the other's total (getTotal), count and outermost starts.
    void add(const StopwatchTimer& other);

private:
    friend class Stopwatch;

    double total_ = 0;
    double start_ = 0;
    double overhead_ = 0;
    int depth_ = 0;
    int count_ = 0;
    int runs_ = 0;
};

class Stopwatch;

// The operations common to Stopwatch and StopwatchParallel.
class TVUTIL_API StopwatchBase {
public:
    virtual ~StopwatchBase();
    // The timer of that name, created (all zero) when absent.
    virtual StopwatchTimer& operator[](const std::string& name) = 0;
    // Whether a timer runs; writes a warning naming the first running timer to standard error.
    virtual bool isRunning() const = 0;
    // Whether any timer exists.
    virtual bool hasRun() const = 0;
    // Removes all timers.
    virtual void reset() = 0;
    // Whether the report also gives the number of starts of each timer.
    virtual void reportCount(bool on) = 0;
    // getTotal of the named timer, 0 when absent (no timer is created).
    virtual double getTime(const std::string& name) const = 0;
    // Sums the other's timers into the timers of the same names.
    virtual void add(const Stopwatch& other) = 0;
    // Adds seconds to the named timer (created when absent).
    virtual void addTimer(const std::string& name, double seconds) = 0;
    // Writes the report: one line per timer in name order.
    virtual void ostreamOperator(std::ostream& os) const = 0;
    // Measures the cost of one clock reading and charges it to every existing timer.
    virtual void calibrate() = 0;
    // Replaces names by the timer names in name order.
    virtual void getTimers(std::vector<std::string>& names) const = 0;
};

// Writes sw's report and returns os.
TVUTIL_API std::ostream& operator<<(std::ostream& os, const StopwatchBase& sw);

// Timers by name (byte-wise order). Copies share the timers. One thread uses each object.
class TVUTIL_API Stopwatch : public StopwatchBase {
public:
    Stopwatch() = default;
    Stopwatch(const Stopwatch& other) = default;
    Stopwatch(Stopwatch&& other) noexcept = default;
    Stopwatch& operator=(const Stopwatch& other) = default;
    Stopwatch& operator=(Stopwatch&& other) noexcept = default;
    ~Stopwatch() override;

    StopwatchTimer& operator[](const std::string& name) override;
    bool isRunning() const override;
    bool hasRun() const override;
    void reset() override;
    void reportCount(bool on) override;
    double getTime(const std::string& name) const override;
    void add(const Stopwatch& other) override;
    void addTimer(const std::string& name, double seconds) override;
    void ostreamOperator(std::ostream& os) const override;
    void calibrate() override;
    void getTimers(std::vector<std::string>& names) const override;

private:
    friend class StopwatchParallel;

    // The cost of one timing call in seconds: the mean of 1000 back-to-back clock reads.
    static double measureOverhead();
    void setOverhead(double seconds);

    std::map<std::string, std::shared_ptr<StopwatchTimer>> timers_;
    bool reportCount_ = false;
};

// One Stopwatch per OpenMP thread (MAXAVAILABLETHREADS() of them, fixed at construction);
// operator[], add and addTimer act on the calling thread's. The calling thread's number
// must be below that count. Reports, sums and reset belong outside parallel regions.
class TVUTIL_API StopwatchParallel : public StopwatchBase {
public:
    StopwatchParallel();
    ~StopwatchParallel() override;

    StopwatchTimer& operator[](const std::string& name) override;
    bool isRunning() const override;
    bool hasRun() const override;
    void reset() override;
    void reportCount(bool on) override;
    // The sum over all threads.
    double getTime(const std::string& name) const override;
    void add(const Stopwatch& other) override;
    void addTimer(const std::string& name, double seconds) override;
    // With reportThreadsSep(true), one block per thread that has timers, headed
    // "Thread i:"; otherwise one line per name with the sum over the threads.
    void ostreamOperator(std::ostream& os) const override;
    void calibrate() override;
    // The sorted union of all threads' names.
    void getTimers(std::vector<std::string>& names) const override;
    void reportThreadsSep(bool on);

private:
    Stopwatch& mine();

    std::vector<Stopwatch> perThread_;
    bool separate_ = false;
};

// Starts a timer for a scope: tic on construction, toc on destruction unless stopped.
class TVUTIL_API RunTimer {
public:
    explicit RunTimer(StopwatchTimer& timer);
    RunTimer(const RunTimer&) = delete;
    RunTimer& operator=(const RunTimer&) = delete;
    ~RunTimer();
    // tic again when stopped.
    void start();
    // toc when running; a second stop does nothing.
    void stop();

private:
    StopwatchTimer& timer_;
    bool stopped_ = false;
};
