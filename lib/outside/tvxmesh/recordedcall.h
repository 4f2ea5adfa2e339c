// The recorder of the stand-in and the recorded call of the operations that take no lock and
// no run information (private to the stand-in's sources).
#pragma once

#include <mutex>

#include "standinrecorder.h"
#include "xmesh.h"

namespace xmesh::standin {

inline ::standin::StandInRecorder& rec() {
    static ::standin::StandInRecorder& r = recorder();
    return r;
}

template <class... A>
[[gnu::noinline]] void recordCall(const char* op, const A&... args) {
    rec().call(op, false, false, args...);
}

// Records a call of op; with the recorder quiet the arguments are not even looked at.
template <class... A>
inline void record(const char* op, const A&... args) {
    if (!rec().quiet()) [[unlikely]]
        recordCall(op, args...);
}

// A value that test hooks set and objects made later copy, under a lock of its own.
template <class T> class LockedValue {
public:
    void set(const T& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = value;
    }
    T get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace xmesh::standin
