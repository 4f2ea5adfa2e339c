// The run information of a Java call: the one in a run-information work space, bound to the
// call's Java runnable, or one made for the call alone.
#pragma once

#include <optional>

#include "jni.h"
#include "runinfo.h"
#include "wsbox.h"

namespace qnjni {

// The run information of info's box bound to runnable, or (for a null info, a peer of 0 or an
// empty box) a temporary one that reports to nobody and is released with this object, on
// every path out of the call.
class RunArg {
public:
    RunArg(JNIEnv* env, jobject info, jobject runnable) : bound_(getWsOrNull<qnutil::RunInfo>(env, info)) {
        if (bound_)
            bound_->setjRunnable(env, runnable);
        else
            temporary_.emplace();
    }
    RunArg(const RunArg&) = delete;
    RunArg& operator=(const RunArg&) = delete;

    qnutil::RunInfo& get() { return bound_ ? *bound_ : *temporary_; }
    // Whether the run information came from Java.
    bool bound() const { return bound_ != nullptr; }

private:
    qnutil::RunInfo* bound_;
    std::optional<qnutil::RunInfo> temporary_;
};

// The run information of info's box bound to runnable, or null without one (for operations
// that take run information as optional).
inline qnutil::RunInfo* boundRunOrNull(JNIEnv* env, jobject info, jobject runnable) {
    qnutil::RunInfo* run = getWsOrNull<qnutil::RunInfo>(env, info);
    if (run) run->setjRunnable(env, runnable);
    return run;
}

}  // namespace qnjni
