// ROMData of the stand-in online library.
#include "romdata.h"

#include <utility>

#include "exception.h"
#include "standinrecorder.h"

namespace {

// Keeps named matrices in a map behind a mutex and answers queries with copies, so no caller holds
// a reference into the map after the lock is gone. The constructor and the queries report to one
// shared recorder first, then lock and look the name up through entry.
standin::StandInRecorder& rec() {
    static standin::StandInRecorder& recorder = []() -> standin::StandInRecorder& {
        static standin::StandInRecorder r;
        // Runs inside the initialiser of the outer static, so logging is off before any caller
        // sees the recorder.
        r.setLogging(false);
        return r;
    }();
    return recorder;
}

}  // namespace

namespace online::standin {

::standin::StandInRecorder& recorder() {
    return rec();
}

}  // namespace online::standin

// Records a call; with the recorder quiet, nothing is worked out.
#define QN_RECORD(...)                               \
    do {                                             \
        if (!rec().quiet()) rec().call(__VA_ARGS__); \
    } while (false)

ROMData::ROMData() {
    QN_RECORD("ROMData", false, false);
}

void ROMData::setEntry(const std::string& name, int m, int n, bool real, Values re, Values im) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& e = entries_[name];
    // Replaces the whole entry, so nothing of an earlier shape survives. For a real entry im is
    // dropped and getVectorImag later returns an empty vector.
    e = Entry{m, n, real, std::move(re), real ? Values() : std::move(im)};
}

// The caller must hold mutex_ and copy what it needs before releasing it, since setEntry may
// overwrite the entry.
const ROMData::Entry& ROMData::entry(const std::string& name) const {
    const auto it = entries_.find(name);
    if (it == entries_.end()) QN_THROW("ROM_entry_not_found", name);
    return it->second;
}

int ROMData::getM(std::string name) const {
    QN_RECORD("getM", false, false, name);
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).m;
}

int ROMData::getN(std::string name) const {
    QN_RECORD("getN", false, false, name);
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).n;
}

bool ROMData::isReal(std::string name) const {
    QN_RECORD("isReal", false, false, name);
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).real;
}

ROMData::Values ROMData::getVectorReal(std::string name) const {
    QN_RECORD("getVectorReal", false, false, name);
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).re;
}

ROMData::Values ROMData::getVectorImag(std::string name) const {
    QN_RECORD("getVectorImag", false, false, name);
    std::lock_guard<std::mutex> lock(mutex_);
    return entry(name).im;
}
