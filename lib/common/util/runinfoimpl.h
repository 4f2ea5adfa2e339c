// The state behind qnutil::RunInfo (qnutil::detail::RunInfoImpl), the record of one run log
// (qnutil::RunInfoData) and the Java runnable they report to, shared by runinfo.cpp and
// runlog.cpp.
#pragma once

#include <jni.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cancelstophandler.h"
#include "jglobalref.h"
#include "qnvecalloc.h"
#include "synchronize.h"
#include "ustring.h"

namespace qnutil {

class RunInfoData;

namespace detail {

// A global reference to a run's Java runnable, with the VM it belongs to. The reference is
// deleted with the last holder on whatever thread that is (attached briefly when needed).
class JavaRunnable {
public:
    JavaRunnable(JNIEnv* env, jobject obj);
    JavaRunnable(const JavaRunnable&) = delete;
    JavaRunnable& operator=(const JavaRunnable&) = delete;
    ~JavaRunnable();

    jobject get() const { return ref_; }
    // The calling thread's own env when it is attached to the VM, else null.
    JNIEnv* currentEnv() const;

private:
    JavaVM* vm_ = nullptr;
    jint version_ = JNI_VERSION_1_8;
    // Made and deleted on the env of this object's own VM, which need not be registered.
    JGlobalRef ref_;
};

// Holds the runnable's Java monitor for its life when there is a runnable and the calling
// thread is attached to its VM (entered with that thread's own env); otherwise takes nothing,
// and the store's native lock alone orders the writer against the poller. Also takes nothing
// while a Java exception is pending on the thread. "Internal_synchronization_error" when the
// VM refuses the monitor.
class RunMonitor {
public:
    explicit RunMonitor(const std::shared_ptr<JavaRunnable>& runnable);
    RunMonitor(const RunMonitor&) = delete;
    RunMonitor& operator=(const RunMonitor&) = delete;

private:
    std::optional<Synchronize> monitor_;
};

using Strings = qnvec::Vector<std::string>;
using Doubles = qnvec::Vector<double>;

// The store. Every member is guarded by lock(); the operations below marked "locked" expect
// the caller to hold it. The lock is shared with the records of the logs opened on the store,
// which keep it after they close, and is always taken after the Java monitor, never before.
class RunInfoImpl {
public:
    RunInfoImpl();
    RunInfoImpl(const RunInfoImpl&) = delete;
    RunInfoImpl& operator=(const RunInfoImpl&) = delete;
    ~RunInfoImpl();

    const std::shared_ptr<std::mutex>& lockPtr() const { return lock_; }
    std::mutex& lock() const { return *lock_; }

    // Locked operations.
    bool activeLocked() const { return running_ && !closed_; }
    bool plotsActiveLocked() const { return activeLocked() && convEnabled_; }
    // The runnable that logs registering now take over (none unless a run was started with
    // a Java env).
    std::shared_ptr<JavaRunnable> runnableLocked() const { return javaVM_ ? runnable_ : nullptr; }
    int pushLog(const std::shared_ptr<RunInfoData>& log);
    void pruneFinished();
    double progressAt(int level) const;
    void storeMessage(const std::string& text, int depth);
    void storeMessage(const qnbase::UString& text, int depth);
    void storeWarning(const std::string& text, int depth);
    void storeConvValue(double x, int level, const std::string& descr, const std::string& title,
                        const std::string& xlabel, const std::string& ylabel, bool newSeries);
    void storeConvValueAtStep(double x, int step, int level, const std::string& descr, const std::string& title,
                              const std::string& xlabel, const std::string& ylabel, bool newSeries);
    void setConvAxisOf(int level, int axis);
    int convAxisOf(int level);
    void setConvStepOf(double step, int level);
    int convStepOf(int level) const;
    void storeSolverPlotTitles(const Strings& titles);
    void storeSolverPlotTitlesLocal(const Strings& titles);
    void storeSolverPlotData(double x, const Doubles& values);
    double& baseProgress() { return baseProgress_; }

private:
    friend class qnutil::RunInfo;

    void startSeries(int level, const std::string& descr, const std::string& title, const std::string& xlabel,
                     const std::string& ylabel);
    // Whether plot level exists; a value of a series begun before a later initRun finds none.
    bool hasPlot(int level) const { return level >= 0 && static_cast<size_t>(level) < convergence_.size(); }

    std::shared_ptr<std::mutex> lock_;
    CancelStopHandler stopHandler_;
    bool running_ = false;
    bool closed_ = false;
    bool convEnabled_ = false;
    JavaVM* javaVM_ = nullptr;
    std::shared_ptr<JavaRunnable> runnable_;
    std::string progressMessage_;
    qnvec::Vector<qnbase::UString> messages_;
    qnvec::Vector<int> messageDepths_;
    qnvec::Vector<std::shared_ptr<RunInfoData>> logs_;
    Strings convDescr_;
    Strings convTitle_;
    Strings convYlabel_;
    Strings convXlabel_;
    qnvec::Vector<Doubles> convergence_;
    Doubles convStep_;
    qnvec::Vector<int> convAxis_;
    Strings solverPlotTitles_;
    Strings solverPlotTitlesLocal_;
    qnvec::Vector<Doubles> solverPlotData_;
    double baseProgress_ = 0.0;
};

}  // namespace detail

// The record of one run log, shared by its copies and held by the store while it is on the
// stack. Plain fields read and written under the store's lock (kept in `lock` for the
// record's life); `level` and `stopFlag` are also read without it.
class RunInfoData {
public:
    RunInfoData(const std::shared_ptr<detail::RunInfoImpl>& store, bool nativeDriven, bool cancelOnStop);

    // Defaults of labels, scale, parameter, progress, convergence state, stop mark and
    // visibility. Locked.
    void resetDefaults();
    // Registered and not closed. Locked.
    bool isRegistered() const { return registered && !finished; }
    // The record still has a store and that store is active. Locked.
    bool runActive() const { return runInfoImpl && runInfoImpl->activeLocked(); }

    std::shared_ptr<std::mutex> lock;
    std::shared_ptr<detail::RunInfoImpl> runInfoImpl;
    std::shared_ptr<RunInfoData> parent;
    std::shared_ptr<detail::JavaRunnable> runnable;
    std::string description;
    std::string convTitle;
    std::string convXlabel = "Iteration";
    std::string convYlabel = "Error";
    bool registered = false;
    bool finished = false;
    bool nativeDriven;
    bool cancelOnStop;
    bool stoppable = false;
    std::atomic<int> level{-1};
    std::atomic<int> stopFlag{1};
    std::string paramName;
    double paramValue = 0.0;
    double progress = 0.0;
    double lastConvValue = -1.0;
    double progressScale = 1.0;
    bool hidden = false;
    // Number of RunLog handles on the record (the store's share is not counted).
    std::atomic<int> holders{1};
};

}  // namespace qnutil
