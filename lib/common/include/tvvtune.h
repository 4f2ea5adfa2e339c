// TvVTune, which pauses and resumes the data collection of the VTune profiler.
#pragma once

#include "tvutil_export.h"

// Calls the entry points "tvitt_pause" and "tvitt_resume" of the wrapper library tvvtune,
// loaded by name on the first construction in the process and kept loaded. Copies copy the
// entry points. Construction throws "Failed_loading_VTune_test_library" (source "tvvtune")
// when the wrapper is missing or cannot be loaded (a later construction tries again), and
// the loader's "Symbol_not_found" when an entry point is missing.
class TVUTIL_API TvVTune {
public:
    TvVTune();
    // Throws "Cannot_resume_VTune_library_not_loaded" when the wrapper is not loaded.
    void vtuneResume();
    // Throws "Cannot_resume_VTune_library_not_loaded" when the wrapper is not loaded.
    void vtunePause();

private:
    void (*resume_)() = nullptr;
    void (*pause_)() = nullptr;
};
