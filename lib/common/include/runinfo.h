// qnutil::RunInfo, the run-information store through which a long operation reports progress,
// messages and plot data to the Java side and learns of cancel and stop requests.
#pragma once

#include <memory>
#include <string>

#include "cancelstophandler.h"
#include "jnifwd.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"
#include "ustring.h"

namespace qnutil {

namespace detail {
class RunInfoImpl;
}  // namespace detail

// A handle on one store; copies made by assignment share it, and the store lives as long as
// any handle or open qnutil::RunLog on it. The store records nothing until initRun; writes
// come from qnutil::RunLog on any thread (attached to the Java VM or not), reads from the
// Java thread that polls. A native lock inside the store guards every list, and a writer on
// a thread attached to the Java VM also holds the runnable's Java monitor (through its own
// env and a global reference), so a Java poller that synchronises on the runnable sees a
// consistent state. Cancel and stop are process-wide: every active store shares them.
// Texts of the run are UTF-8. Allocation failures propagate as std::bad_alloc; entering
// the Java monitor may throw "Internal_synchronization_error".
class TVUTIL_API RunInfo {
public:
    RunInfo();
    // Refused: throws "internal_error" (a store is shared by assignment only).
    RunInfo(const RunInfo& other);
    // This handle now shares other's store; the mute flag is copied.
    RunInfo& operator=(const RunInfo& other);
    ~RunInfo();

    std::shared_ptr<detail::RunInfoImpl>& getRunInfoImpl();

    // Starts or restarts a run: pending messages, their depths, open logs and convergence
    // plots are discarded; the progress message, the progress handed over by closed logs
    // and the solver-plot series stay. Enables cancel and stop for this store and clears
    // the process-wide cancel and stop state. The runnable argument is not kept (see
    // setjRunnable); a null env starts a run that never takes a Java monitor.
    void initRun(JNIEnv* env, jobject runnable, bool convergence, bool clearArg);
    // After an initRun with an env: binds runnable (held by a global reference) as the object
    // whose monitor guards the run's writes; logs opened afterwards use it. Before, nothing.
    void setjRunnable(JNIEnv* env, jobject runnable);
    // Whether a Java runnable is bound (setjRunnable with a non-null runnable after initRun).
    bool hasjRunnable() const;

    bool isActive() const;
    bool isCancelled() const;
    // A stop is pending at any level (-1 or above).
    bool isStopped() const;
    void cancel();
    // Marks the open logs of levels 0 to level as stopped (cancelling the run where such a
    // log asks for it) and records the stop process-wide.
    void stop(int level);
    // Address of the atomic 32-bit cancel word, non-zero once the run is cancelled; valid for
    // the process.
    CancelFlag* adrCancel();

    // Sets the progress message while the store is active and this handle is not muted; the
    // synched form is for a caller that already holds the runnable's monitor.
    void setProgressMessage(const std::string& text);
    void setSynchedProgressMessage(const std::string& text);
    void muteProgressMessage();
    void unmuteProgressMessage();

    // Polling. "Emptied first" getters clear the caller's array before filling it; the
    // conv* and solver-plot title getters append to it.
    int getNMessages() const;
    // Pending messages (oldest first) and their depths; both lists are drained.
    void getMessages(qnvec::Vector<qnbase::UString>& out);
    void getMessageDepths(qnvec::Vector<int>& out);
    // Number of logs on the stack after finished ones are popped from its top.
    int getNLogs();
    // Overall progress, then per visible log (outermost first): its progress with everything
    // nested in it, its last convergence value, its parameter value.
    void getRunInfoValues(qnvec::Vector<double>& out);
    // Progress message, then per visible log: description, parameter name.
    void getRunInfoDescr(qnvec::Vector<std::string>& out);
    // Per visible log: 1 when it may be stopped, else 0.
    void getRunInfoStoppable(qnvec::Vector<int>& out);
    void getConvDescr(qnvec::Vector<std::string>& out) const;
    void getConvTitle(qnvec::Vector<std::string>& out) const;
    void getConvXlabel(qnvec::Vector<std::string>& out) const;
    void getConvYlabel(qnvec::Vector<std::string>& out) const;
    void getConvAxis(qnvec::Vector<int>& out) const;
    // One row per plot with the numbers since the last poll: each series begins with -1
    // followed by (step, value) pairs. The rows are exchanged, not copied; every plot is
    // left empty.
    void getConvergence(qnvec::Vector<qnvec::Vector<double>>& out);
    // One row per solver-plot series with its (x, y) pairs since the last poll; drained.
    void getSolverPlotData(qnvec::Vector<qnvec::Vector<double>>& out);
    void getSolverPlotTitles(qnvec::Vector<std::string>& out) const;
    void getSolverPlotTitlesLocal(qnvec::Vector<std::string>& out) const;

private:
    std::shared_ptr<detail::RunInfoImpl> runInfoImpl_;
    bool muted_ = false;
};

}  // namespace qnutil
