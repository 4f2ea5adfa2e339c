// EvaluationCounterChannel, EvaluationCounter and EvaluationCounterParallel: how often each
// operator is evaluated, in how many evaluation blocks and on how many points.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tvutil_export.h"

// The counts of one evaluation key. The operator name is taken from the first countEval.
class TVUTIL_API EvaluationCounterChannel {
public:
    // One evaluation on points points, counted as complex or real.
    void countEval(const std::string& name, double points, bool complex);
    // Closes the current block: counts it when the channel was evaluated in it.
    void finishBlock();
    // Takes the other's name and adds its counts.
    void add(const EvaluationCounterChannel& other);

    const std::string& getName() const;
    uint64_t getEvaluations() const;
    uint64_t getBlocks() const;
    double getRealPoints() const;
    double getComplexPoints() const;

private:
    std::string name_;
    uint64_t evaluations_ = 0;
    uint64_t blocks_ = 0;
    double realPoints_ = 0;
    double complexPoints_ = 0;
    bool inBlock_ = false;
};

// Channels by evaluation key (byte-wise order). Copies are independent. No lock.
class TVUTIL_API EvaluationCounter {
public:
    void countEval(const std::string& name, const std::string& key, double points, bool complex);
    void finishBlock();
    void add(const EvaluationCounter& other);
    void reset();
    // Per operator name (all its keys summed), in name order: the mean number of
    // evaluations per block and the real and complex point totals.
    void ostreamOperator(std::ostream& os) const;

private:
    std::map<std::string, EvaluationCounterChannel> channels_;
};

TVUTIL_API std::ostream& operator<<(std::ostream& os, const EvaluationCounter& c);

// One EvaluationCounter per OpenMP thread (MAXAVAILABLETHREADS() of them, fixed at
// construction); countEval, finishBlock and add act on the calling thread's, whose number
// must be below that count. Report and reset belong outside parallel regions.
class TVUTIL_API EvaluationCounterParallel {
public:
    EvaluationCounterParallel();
    void countEval(const std::string& name, const std::string& key, double points, bool complex);
    void finishBlock();
    void add(const EvaluationCounter& other);
    void reset();
    // The report of all threads' counters summed.
    void ostreamOperator(std::ostream& os) const;

private:
    EvaluationCounter& mine();

    std::vector<EvaluationCounter> perThread_;
};

TVUTIL_API std::ostream& operator<<(std::ostream& os, const EvaluationCounterParallel& c);
