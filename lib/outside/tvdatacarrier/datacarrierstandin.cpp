// The test hook of the render-data stand-in.
#include "datacarrierstandin.h"

#include <atomic>
#include <new>
#include <stdexcept>

namespace qndatacarrier::standin {

namespace {
std::atomic<int> armed{0};
}  // namespace

void failNext(Failure failure) { armed.store(static_cast<int>(failure)); }

void failIfArmed() {
    if (armed.load(std::memory_order_relaxed) == 0) return;
    const int f = armed.exchange(0);
    if (f == static_cast<int>(Failure::BadAlloc)) throw std::bad_alloc();
    if (f == static_cast<int>(Failure::RuntimeError)) throw std::runtime_error("render-data stand-in failure hook");
}

}  // namespace qndatacarrier::standin
