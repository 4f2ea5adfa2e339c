// Stand-in wrapper of a profiler (VTune here, Intel Advisor through the same source): pause
// and resume only count their calls, which tvitt_pause_count and tvitt_resume_count report.
#include <atomic>

namespace {
std::atomic<int> pauses{0};
std::atomic<int> resumes{0};
} // namespace

extern "C" {

__attribute__((visibility("default"))) void tvitt_pause() {
    ++pauses;
}
__attribute__((visibility("default"))) void tvitt_resume() {
    ++resumes;
}
__attribute__((visibility("default"))) int tvitt_pause_count() {
    return pauses.load();
}
__attribute__((visibility("default"))) int tvitt_resume_count() {
    return resumes.load();
}
}
