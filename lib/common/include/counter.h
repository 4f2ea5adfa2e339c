// CounterChannel and Counter: named counters that remember their maximum.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tvutil_export.h"

// One counter: a value and the largest value it has reached by ++ or +=. No lock.
class TVUTIL_API CounterChannel {
public:
    CounterChannel& operator++();
    // Lowers the value; the maximum stays.
    CounterChannel& operator--();
    CounterChannel& operator+=(const uint64_t& n);
    CounterChannel& operator-=(const uint64_t& n);
    uint64_t getCount() const;
    uint64_t getMax() const;

private:
    uint64_t value_ = 0;
    uint64_t max_ = 0;
};

// Counters by name (byte-wise order). Copies share the channels. No lock.
class TVUTIL_API Counter {
public:
    // The channel of that name, created at 0 when absent.
    CounterChannel& operator[](const std::string& name);
    // Replaces names by the counter names in name order.
    void getCounters(std::vector<std::string>& names) const;
    void reset();
    // One line per counter in name order: "Current (max) value of NAME : V (M)".
    void ostreamOperator(std::ostream& os) const;

private:
    std::map<std::string, std::shared_ptr<CounterChannel>> channels_;
};

TVUTIL_API std::ostream& operator<<(std::ostream& os, const Counter& c);
