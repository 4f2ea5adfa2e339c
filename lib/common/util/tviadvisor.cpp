// Pause and resume of the Intel Advisor's collection through its wrapper library.
#include "tviadvisor.h"

#include "exception.h"
#include "profilerwrapper.h"

namespace {

qnutil::detail::ProfilerWrapper& wrapper() {
    static qnutil::detail::ProfilerWrapper w;
    return w;
}

} // namespace

TvIAdvisor::TvIAdvisor() {
    std::shared_ptr<qnbase::QnLib> lib;
    try {
        lib = wrapper().load("tviadvisor.dll");
    } catch (qnbase::Exception& e) {
        e.add(QN_HERE, "Failed_loading_IAdvisor_test_library");
        throw;
    }
    resume_ = reinterpret_cast<void (*)()>(lib->getSymbolAddress("tvitt_resume"));
    pause_ = reinterpret_cast<void (*)()>(lib->getSymbolAddress("tvitt_pause"));
}

void TvIAdvisor::iadvisorResume() {
    if (!wrapper().loaded)
        QN_THROW("Cannot_resume_IAdvisor_library_not_loaded");
    resume_();
}

void TvIAdvisor::iadvisorPause() {
    if (!wrapper().loaded)
        QN_THROW("Cannot_resume_IAdvisor_library_not_loaded");
    pause_();
}
