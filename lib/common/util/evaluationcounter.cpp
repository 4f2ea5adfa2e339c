// Counts of operator evaluations per key, block and point kind, and their report.
#include "evaluationcounter.h"

#include <omp.h>

#include <algorithm>
#include <locale>
#include <ostream>
#include <sstream>

#include "threadcount.h"

// The name is taken from the first evaluation only; later calls just add to the figures.
void EvaluationCounterChannel::countEval(const std::string& name, double points, bool complex) {
    if (evaluations_ == 0)
        name_ = name;
    inBlock_ = true;
    ++evaluations_;
    if (complex)
        complexPoints_ += points;
    else
        realPoints_ += points;
}

// A block counts only if something was evaluated since the last call. Three evaluations followed
// by two calls give 3 evaluations and 1 block.
void EvaluationCounterChannel::finishBlock() {
    if (inBlock_)
        ++blocks_;
    inBlock_ = false;
}

void EvaluationCounterChannel::add(const EvaluationCounterChannel& other) {
    if (&other != this)
        name_ = other.name_;
    evaluations_ += other.evaluations_;
    blocks_ += other.blocks_;
    realPoints_ += other.realPoints_;
    complexPoints_ += other.complexPoints_;
    // A block still open in either channel stays open in the sum, and finishBlock then counts it
    // once.
    inBlock_ = inBlock_ || other.inBlock_;
}

const std::string& EvaluationCounterChannel::getName() const {
    return name_;
}
uint64_t EvaluationCounterChannel::getEvaluations() const {
    return evaluations_;
}
uint64_t EvaluationCounterChannel::getBlocks() const {
    return blocks_;
}
double EvaluationCounterChannel::getRealPoints() const {
    return realPoints_;
}
double EvaluationCounterChannel::getComplexPoints() const {
    return complexPoints_;
}

void EvaluationCounter::countEval(const std::string& name, const std::string& key, double points,
                                  bool complex) {
    channels_[key].countEval(name, points, complex);
}

void EvaluationCounter::finishBlock() {
    for (auto& entry : channels_)
        entry.second.finishBlock();
}

// Merges key by key and creates missing keys. Adding a counter to itself doubles its figures and
// inserts nothing during the loop, as each key already exists.
void EvaluationCounter::add(const EvaluationCounter& other) {
    for (const auto& [key, channel] : other.channels_)
        channels_[key].add(channel);
}

void EvaluationCounter::reset() {
    channels_.clear();
}

// Keys that share a name are merged first. With 4 evaluations in 2 blocks and 2 in 1, the average
// is 6 / 3 = 2.
void EvaluationCounter::ostreamOperator(std::ostream& os) const {
    std::map<std::string, EvaluationCounterChannel> byName;
    for (const auto& entry : channels_)
        byName[entry.second.getName()].add(entry.second);
    std::ostringstream out;
    // Formatting in a separate stream keeps the numbers independent of the locale and precision
    // set on os.
    out.imbue(std::locale::classic());
    for (const auto& [name, c] : byName) {
        // Only finished blocks are in the divisor, so finishBlock must run before the report.
        const double average = static_cast<double>(c.getEvaluations()) / static_cast<double>(c.getBlocks());
        out << "Operator " << name << " was evaluated on average " << average
            << " times on identical arguments." << '\n';
        out << "Total number of evaluation points: " << c.getRealPoints() << " real and "
            << c.getComplexPoints() << " complex." << '\n';
    }
    os << out.str();
}

std::ostream& operator<<(std::ostream& os, const EvaluationCounter& c) {
    c.ostreamOperator(os);
    return os;
}

EvaluationCounterParallel::EvaluationCounterParallel()
    : perThread_(static_cast<std::size_t>(std::max(1, MAXAVAILABLETHREADS()))) {}

// Each thread works on its own slot, so no lock is needed. The slots are fixed at construction, so
// the team must not have more threads than were available then.
EvaluationCounter& EvaluationCounterParallel::mine() {
    return perThread_[static_cast<std::size_t>(omp_get_thread_num())];
}

void EvaluationCounterParallel::countEval(const std::string& name, const std::string& key, double points,
                                          bool complex) {
    mine().countEval(name, key, points, complex);
}

// Closes the blocks of the calling thread only, so each thread that counted must call it.
void EvaluationCounterParallel::finishBlock() {
    mine().finishBlock();
}

void EvaluationCounterParallel::add(const EvaluationCounter& other) {
    mine().add(other);
}

// Touches the slots of all threads without a lock, so no thread may be counting meanwhile; the
// same holds for ostreamOperator.
void EvaluationCounterParallel::reset() {
    for (auto& c : perThread_)
        c.reset();
}

void EvaluationCounterParallel::ostreamOperator(std::ostream& os) const {
    // Summing into a local counter leaves the per-thread figures unchanged, so counting can go on
    // after a report.
    EvaluationCounter sum;
    for (const auto& c : perThread_)
        sum.add(c);
    sum.ostreamOperator(os);
}

std::ostream& operator<<(std::ostream& os, const EvaluationCounterParallel& c) {
    c.ostreamOperator(os);
    return os;
}
