// Stand-in wrapper of a profiler (VTune here, Intel Advisor through the same source): pause
// and resume only count their calls, which tvitt_pause_count and tvitt_resume_count report.
#include <atomic>

// TVITT_BUILD is defined while the wrapper itself is compiled (tv_library): the declarations are
// exported there and imported everywhere else. Both are default visibility on ELF, which
// keeps one type identity across libraries; a PE/COFF build needs the distinction.
#if defined(_WIN32)
#if defined(TVITT_BUILD)
#define TVITT_API __declspec(dllexport)
#else
#define TVITT_API __declspec(dllimport)
#endif
#else
#define TVITT_API __attribute__((visibility("default")))
#endif

namespace {
std::atomic<int> pauses{0};
std::atomic<int> resumes{0};
} // namespace

extern "C" {

TVITT_API void tvitt_pause() {
    ++pauses;
}
TVITT_API void tvitt_resume() {
    ++resumes;
}
TVITT_API int tvitt_pause_count() {
    return pauses.load();
}
TVITT_API int tvitt_resume_count() {
    return resumes.load();
}
}
