// TvIAdvisor, which pauses and resumes the data collection of the Intel Advisor.
#pragma once

#include "tvutil_export.h"

// Calls the entry points "tvitt_pause" and "tvitt_resume" of the wrapper library tviadvisor,
// loaded by name on the first construction in the process and kept loaded. Copies copy the
// entry points. Construction throws "Failed_loading_IAdvisor_test_library" (source "tviadvisor")
// when the wrapper is missing or cannot be loaded (a later construction tries again), and
// the loader's "Symbol_not_found" when an entry point is missing.
class TVUTIL_API TvIAdvisor {
public:
    TvIAdvisor();
    // Throws "Cannot_resume_IAdvisor_library_not_loaded" when the wrapper is not loaded.
    void iadvisorResume();
    // Throws "Cannot_resume_IAdvisor_library_not_loaded" when the wrapper is not loaded.
    void iadvisorPause();

private:
    void (*resume_)() = nullptr;
    void (*pause_)() = nullptr;
};
