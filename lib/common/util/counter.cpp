// Named counters that remember their maximum.
#include "counter.h"

#include <algorithm>
#include <locale>
#include <ostream>
#include <sstream>

// Keeps named running values and the highest value each has reached; the maximum is raised in the
// two increasing operators and left alone by the decreasing ones. Counter makes a channel at the
// first lookup of its name and prints the channels as text. Nothing here locks.
CounterChannel& CounterChannel::operator++() {
    ++value_;
    max_ = std::max(max_, value_);
    return *this;
}

CounterChannel& CounterChannel::operator--() {
    --value_;
    return *this;
}

CounterChannel& CounterChannel::operator+=(const uint64_t& n) {
    value_ += n;
    max_ = std::max(max_, value_);
    return *this;
}

CounterChannel& CounterChannel::operator-=(const uint64_t& n) {
    // value_ is unsigned, so callers must not subtract more than it holds: 0 minus 1 wraps to the
    // largest value.
    value_ -= n;
    return *this;
}

uint64_t CounterChannel::getCount() const {
    return value_;
}
uint64_t CounterChannel::getMax() const {
    return max_;
}

CounterChannel& Counter::operator[](const std::string& name) {
    auto& slot = channels_[name];
    if (!slot)
        slot = std::make_shared<CounterChannel>();
    return *slot;
}

void Counter::getCounters(std::vector<std::string>& names) const {
    names.clear();
    for (const auto& entry : channels_)
        names.push_back(entry.first);
}

void Counter::reset() {
    // References obtained from operator[] must not be used after this.
    channels_.clear();
}

void Counter::ostreamOperator(std::ostream& os) const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (const auto& [name, channel] : channels_)
        out << "Current (max) value of " << name << " : " << channel->getCount() << " (" << channel->getMax()
            << ")" << '\n';
    // Formatting happens in out, so the locale and flags of os do not alter the digits.
    os << out.str();
}

std::ostream& operator<<(std::ostream& os, const Counter& c) {
    c.ostreamOperator(os);
    return os;
}
