// Stand-in of the outside solver library: its initialisation, counted.
#include "tvsolver.h"

#include "exception.h"
#include "standinhook.h"

namespace qnsolver {

namespace {
StandInHook hook;
}  // namespace

void initializeSolver() {
    std::string failure = hook.enter();
    if (!failure.empty()) QN_THROW(failure);
}

int standin::calls() { return hook.calls(); }
void standin::setFailure(const std::string& key) { hook.setFailure(key); }

}  // namespace qnsolver
