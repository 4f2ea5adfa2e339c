// Pause and resume of the VTune profiler's collection through its wrapper library.
#include "tvvtune.h"

#include "exception.h"
#include "profilerwrapper.h"

namespace {

qnutil::detail::ProfilerWrapper& wrapper() {
    static qnutil::detail::ProfilerWrapper w;
    return w;
}

} // namespace

TvVTune::TvVTune() {
    std::shared_ptr<qnbase::QnLib> lib;
    try {
        lib = wrapper().load("tvvtune.dll");
    } catch (qnbase::Exception& e) {
        e.add(QN_HERE, "Failed_loading_VTune_test_library");
        throw;
    }
    resume_ = reinterpret_cast<void (*)()>(lib->getSymbolAddress("tvitt_resume"));
    pause_ = reinterpret_cast<void (*)()>(lib->getSymbolAddress("tvitt_pause"));
}

void TvVTune::vtuneResume() {
    if (!wrapper().loaded)
        QN_THROW("Cannot_resume_VTune_library_not_loaded");
    resume_();
}

void TvVTune::vtunePause() {
    if (!wrapper().loaded)
        QN_THROW("Cannot_resume_VTune_library_not_loaded");
    pause_();
}
