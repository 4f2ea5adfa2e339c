// ROMData of the stand-in online library.
#include "romdata.h"

#include <utility>

#include "exception.h"

ROMData::ROMData() = default;

void ROMData::setEntry(const std::string& name, int m, int n, bool real, Values re, Values im) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& e = entries_[name];
    e = Entry{m, n, real, std::move(re), real ? Values() : std::move(im)};
}

const ROMData::Entry& ROMData::entry(const std::string& name) const {
    const auto it = entries_.find(name);
    if (it == entries_.end()) QN_THROW("ROM_entry_not_found", name);
    return it->second;
}

int ROMData::getM(std::string name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).m;
}

int ROMData::getN(std::string name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).n;
}

bool ROMData::isReal(std::string name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).real;
}

ROMData::Values ROMData::getVectorReal(std::string name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).re;
}

ROMData::Values ROMData::getVectorImag(std::string name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).im;
}
