// The once-loaded wrapper library behind a profiler's pause and resume calls.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "qnlib.h"

namespace qnutil::detail {

// One wrapper library per profiler, loaded under the mutex by the first construction that
// succeeds and kept loaded for the process.
struct ProfilerWrapper {
    std::mutex mutex;
    std::atomic<bool> loaded{false};
    std::shared_ptr<qnbase::QnLib> lib;

    // Loads the library of the given base name ("tvvtune.dll") unless loaded; the loader's
    // failure propagates unchanged and a later call tries again.
    std::shared_ptr<qnbase::QnLib> load(const char* baseName) {
        std::lock_guard<std::mutex> hold(mutex);
        if (!loaded) {
            lib = std::make_shared<qnbase::QnLib>(qnbase::libraryFileName(baseName), false);
            loaded = true;
        }
        return lib;
    }
};

} // namespace qnutil::detail
