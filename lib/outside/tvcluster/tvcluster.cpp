// Stand-in of the outside cluster library: a world of one node whose entry points are counted.
#include "tvcluster.h"

#include "exception.h"
#include "standinhook.h"

namespace qncluster {

namespace {

StandInHook initHook, finalizeHook, abortHook;

StandInHook* hookOf(const std::string& function) {
    if (function == "initializeCluster") return &initHook;
    if (function == "finalizeCluster") return &finalizeHook;
    if (function == "abortCluster") return &abortHook;
    return nullptr;
}

}  // namespace

void initializeCluster() {
    std::string failure = initHook.enter();
    if (!failure.empty()) QN_THROW(failure);
}

void finalizeCluster() {
    std::string failure = finalizeHook.enter();
    if (!failure.empty()) QN_THROW(failure);
}

void abortCluster() {
    std::string failure = abortHook.enter();
    if (!failure.empty()) QN_THROW(failure);
}

int standin::calls(const std::string& function) {
    StandInHook* h = hookOf(function);
    return h ? h->calls() : -1;
}

bool standin::setFailure(const std::string& function, const std::string& key) {
    StandInHook* h = hookOf(function);
    if (!h) return false;
    h->setFailure(key);
    return true;
}

}  // namespace qncluster
