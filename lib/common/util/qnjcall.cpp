// The Java call guard: per-thread stacks of active calls, the process-wide exclusive right.
#include "qnjcall.h"

#include <omp.h>

#include <mutex>
#include <string>

#include "exception.h"

namespace qnbase {

namespace {

struct Exclusive {
    std::mutex mutex;
    bool held = false;
    std::string file;
    int line = 0;
};

Exclusive& exclusive() {
    static Exclusive* e = new Exclusive;
    return *e;
}

// A JNIEnv belongs to its thread, so each thread keeps its own calls: the newest open guard,
// which links to the one before it.
thread_local QnJCall* newestCall = nullptr;

std::mutex vmMutex;
std::shared_ptr<qnutil::VMData> theVM;

}  // namespace

QnJCall::QnJCall(JNIEnv* env, bool exclusiveCall, const char* file, int line)
    : env_(env), newest_(&newestCall), previous_(nullptr), setExclusive_(false) {
    if (exclusiveCall) {
        Exclusive& ex = exclusive();
        std::lock_guard<std::mutex> lock(ex.mutex);
        if (ex.held) {
            StringParams params{{"Filename", ex.file},
                                {"Line", std::to_string(ex.line)},
                                {"Filename", file ? file : ""},
                                {"Line", std::to_string(line)}};
            QN_THROW("Only_one_thread_allowed", params);
        }
        ex.file = file ? file : "";
        ex.line = line;
        ex.held = true;
        setExclusive_ = true;
    }
    previous_ = *newest_;
    *newest_ = this;
}

QnJCall::~QnJCall() {
    if (setExclusive_) {
        std::lock_guard<std::mutex> lock(exclusive().mutex);
        exclusive().held = false;
    }
    *newest_ = previous_;
}

JNIEnv* QnJCall::getEnv() {
    if (omp_in_parallel()) QN_THROW("Internal_callback_error");
    const QnJCall* newest = newestCall;
    if (!newest) QN_THROW("Internal_callback_error");
    if (!newest->env_) QN_THROW("Internal_callback_error");
    return newest->env_;
}

std::shared_ptr<qnutil::VMData> QnJCall::getVM() {
    std::lock_guard<std::mutex> lock(vmMutex);
    return theVM;
}

void QnJCall::setJavaVM(JNIEnv* env) {
    std::lock_guard<std::mutex> lock(vmMutex);
    if (theVM) return;
    theVM = std::make_shared<qnutil::VMData>(env);
}

}  // namespace qnbase
