// Stand-in of the outside solver library: its initialisation, counted, and the solver
// operations and checks, recorded.
#include "tvsolver.h"

#include <cctype>
#include <mutex>

#include "exception.h"
#include "runinfo.h"
#include "solution.h"
#include "standinhook.h"
#include "standinrecorder.h"
#include "xmesh.h"

namespace qnsolver {

namespace {

StandInHook hook;

::standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

// Drives the registration of the option checks. Each name must equal the matching check's name
// without "Check", because both sides build the option's name from it through optionName.
const char* const operations[] = {"Assemble", "femAwe",   "femCmbSol", "femEig", "femFFT", "femModal",
                                  "femOptim", "femState", "femStatic", "femTime", "qnNull", "solutionMerge"};

// Registers the checks first, so that the option's rule exists when it is looked up, and records
// the call before validating, so the log holds it whatever the validation finds. A null info, for
// the checks that take no run information, is recorded as no runnable and without a pointer.
void check(const char* op, RunInfo* info, Prop& options) {
    standin::registerOptionChecks();
    if (info) rec().call(op, false, info->hasjRunnable(), static_cast<const void*>(info), &options);
    else rec().call(op, false, false, &options);
    std::string base(op);
    // Relies on op ending in "Check": "femEigCheck" is cut from 11 to 6 characters, and "femEig"
    // then gives the option "femeiglevel".
    base.resize(base.size() - 5);  // without "Check"
    options.check(optionName(base), true);
}

// Records an operation on xmesh (null for none) and waits in its latch, cancellable.
template <class... A>
void operation(const char* op, RunInfo& info, const Xmesh* xmesh, const A&... args) {
    // Taken before the wait, so the log shows the lock as the caller held it on entry. Without a
    // mesh it is false.
    const bool locked = xmesh && xmesh->getXModel().heldByThisThread();
    rec().callCancellable(op, info.adrCancel(), locked, info.hasjRunnable(), static_cast<const void*>(&info),
                          args...);
}

}  // namespace

void initializeSolver() {
    // An empty string means success; any other text becomes the key of the exception.
    std::string failure = hook.enter();
    if (!failure.empty()) QN_THROW(failure);
}

std::string optionName(const std::string& op) {
    std::string name;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF. "femStatic" becomes "femstaticlevel".
    for (char c : op) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + "level";
}

void AssembleCheck(Prop& o) { check("AssembleCheck", nullptr, o); }
void Assemble(RunInfo& i, Xmesh& x, Prop& o, Prop& s) { operation("Assemble", i, &x, &x, &o, &s); }
void femAweCheck(RunInfo& i, Prop& o) { check("femAweCheck", &i, o); }
void femAwe(RunInfo& i, Xmesh& x, Prop& o, Prop& s, Solution& u) { operation("femAwe", i, &x, &x, &o, &s, &u); }
void femCmbSolCheck(RunInfo& i, Prop& o) { check("femCmbSolCheck", &i, o); }
void femCmbSol(RunInfo& i, Xmesh& x, Prop& o, Prop& s, Solution& u) {
    operation("femCmbSol", i, &x, &x, &o, &s, &u);
}
void femEigCheck(RunInfo& i, Prop& o) { check("femEigCheck", &i, o); }
void femEig(RunInfo& i, Xmesh& x, Prop& o, Prop& s, Solution& u, HandlePtr h) {
    operation("femEig", i, &x, &x, &o, &s, &u, h);
}
void femFFTCheck(RunInfo& i, Prop& o) { check("femFFTCheck", &i, o); }
int femFFT(RunInfo& i, Xmesh& x, Prop& o, Prop& s, Solution& u) {
    operation("femFFT", i, &x, &x, &o, &s, &u);
    // Asked for only after operation has returned, so after any wait in the latch; an exception
    // from operation skips it.
    return rec().result<int>("femFFT", 0);
}
void femModalCheck(RunInfo& i, Prop& o) { check("femModalCheck", &i, o); }
void femModal(RunInfo& i, Xmesh& x, Prop& o, Prop& s, Solution& u) { operation("femModal", i, &x, &x, &o, &s, &u); }
void femOptimCheck(RunInfo& i, Prop& o) { check("femOptimCheck", &i, o); }
void femOptim(RunInfo& i, Xmesh& x, Prop& o, Prop& s, Solution& u) { operation("femOptim", i, &x, &x, &o, &s, &u); }
void femStateCheck(RunInfo& i, Prop& o) { check("femStateCheck", &i, o); }
void femState(RunInfo& i, Xmesh& x, Prop& o, Prop& s) { operation("femState", i, &x, &x, &o, &s); }
void femStaticCheck(RunInfo& i, Prop& o) { check("femStaticCheck", &i, o); }
bool femStatic(RunInfo& i, Xmesh& x, Prop& o, Prop& s, Solution& u, HandlePtr h) {
    operation("femStatic", i, &x, &x, &o, &s, &u, h);
    return rec().result<bool>("femStatic", true);
}
void femTimeCheck(RunInfo& i, Prop& o) { check("femTimeCheck", &i, o); }
void femTime(RunInfo& i, Xmesh& x, Prop& o, Prop& s, Solution& u, HandlePtr h) {
    operation("femTime", i, &x, &x, &o, &s, &u, h);
}
void qnNullCheck(Prop& o) { check("qnNullCheck", nullptr, o); }
// Passes null for the mesh, so the lock is recorded as not held and the logged arguments are just
// the run information and the two property sets.
void qnNull(RunInfo& i, Prop& o, Prop& s) { operation("qnNull", i, nullptr, &o, &s); }
void solutionMergeCheck(RunInfo& i, Prop& o) { check("solutionMergeCheck", &i, o); }
bool solutionMerge(RunInfo& i, Xmesh& x, const Prop& o, Prop& s, Solution& u, HandlePtr h) {
    operation("solutionMerge", i, &x, &x, &o, &s, &u, h);
    return rec().result<bool>("solutionMerge", true);
}

void standin::registerOptionChecks() {
    static std::once_flag once;
    // Concurrent first checks wait here until one of them has registered all the options, and
    // later calls do nothing. Should the registration throw, the flag stays unset and the next
    // call tries again.
    std::call_once(once, [] {
        for (const char* op : operations)
            qnbase::Prop::setCheckGlobal(optionName(op), new qnbase::ChkIntInterval(10, 0, 1000));
    });
}

int standin::calls() { return hook.calls(); }
void standin::setFailure(const std::string& key) { hook.setFailure(key); }

}  // namespace qnsolver
