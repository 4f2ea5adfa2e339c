// Stand-in of the outside post-processing library: its initialisation, counted.
#include "tvpost.h"

#include "exception.h"
#include "standinhook.h"

namespace qnpost {

namespace {
StandInHook hook;
}  // namespace

void initializePost() {
    std::string failure = hook.enter();
    if (!failure.empty()) QN_THROW(failure);
}

int standin::calls() { return hook.calls(); }
void standin::setFailure(const std::string& key) { hook.setFailure(key); }

}  // namespace qnpost
