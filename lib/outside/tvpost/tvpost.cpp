// Stand-in of the outside post-processing library: its initialisation, counted, and its recorder.
#include "tvpost.h"

#include "exception.h"
#include "standinhook.h"
#include "standinrecorder.h"

namespace qnpost {

namespace {
StandInHook hook;
}  // namespace

void initializePost() {
    std::string failure = hook.enter();
    if (!failure.empty()) QN_THROW(failure);
    standin::recorder().call("initializePost", false, false);
}

int standin::calls() { return hook.calls(); }
void standin::setFailure(const std::string& key) { hook.setFailure(key); }

::standin::StandInRecorder& standin::recorder() {
    static ::standin::StandInRecorder rec;
    return rec;
}

}  // namespace qnpost
