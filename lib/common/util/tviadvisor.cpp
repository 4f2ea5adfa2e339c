// Pause and resume of the Intel Advisor's collection through its wrapper library.
#include "tviadvisor.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "exception.h"
#include "qnlib.h"

namespace {

struct WrapperLibrary {
    std::mutex mutex;
    std::atomic<bool> libraryLoaded{false};
    std::shared_ptr<qnbase::QnLib> lib;
};

WrapperLibrary& wrapper() {
    static WrapperLibrary w;
    return w;
}

} // namespace

TvIAdvisor::TvIAdvisor() {
    WrapperLibrary& w = wrapper();
    std::shared_ptr<qnbase::QnLib> lib;
    {
        std::lock_guard<std::mutex> hold(w.mutex);
        if (!w.libraryLoaded) {
            try {
                w.lib = std::make_shared<qnbase::QnLib>(qnbase::libraryFileName("tviadvisor.dll"), false);
            } catch (qnbase::Exception& e) {
                e.add(QN_HERE, "Failed_loading_IAdvisor_test_library");
                throw;
            }
            w.libraryLoaded = true;
        }
        lib = w.lib;
    }
    resume_ = reinterpret_cast<void (*)()>(lib->getSymbolAddress("tvitt_resume"));
    pause_ = reinterpret_cast<void (*)()>(lib->getSymbolAddress("tvitt_pause"));
}

void TvIAdvisor::iadvisorResume() {
    if (!wrapper().libraryLoaded)
        QN_THROW("Cannot_resume_IAdvisor_library_not_loaded");
    resume_();
}

void TvIAdvisor::iadvisorPause() {
    if (!wrapper().libraryLoaded)
        QN_THROW("Cannot_resume_IAdvisor_library_not_loaded");
    pause_();
}
