// Run logs: the nested levels through which an operation writes into its run's store.
#include "runlog.h"

#include <type_traits>
#include <utility>

#include "runinfo.h"
#include "runinfoimpl.h"

namespace qnutil {

using Lock = std::lock_guard<std::mutex>;

RunInfoData::RunInfoData(const std::shared_ptr<detail::RunInfoImpl>& store, bool driven, bool cancels)
    : lock(store->lockPtr()), runInfoImpl(store), nativeDriven(driven), cancelOnStop(cancels) {
    resetDefaults();
}

void RunInfoData::resetDefaults() {
    convXlabel = "Iteration";
    convYlabel = "Error";
    stopFlag = 1;
    progressScale = 1.0;
    paramName.clear();
    paramValue = 0.0;
    progress = 0.0;
    lastConvValue = -1.0;
    hidden = false;
}

namespace {

// Closes a level: hands its progress to the level below (or to the run's base progress)
// and lets go of the store and the parent, outside the store's lock.
void close(RunInfoData& d) {
    std::shared_ptr<detail::RunInfoImpl> store;
    std::shared_ptr<RunInfoData> parent;
    {
        Lock guard(*d.lock);
        if (d.isRegistered()) {
            if (d.level > 0 && d.parent) {
                d.parent->progress += d.progress * d.parent->progressScale;
            } else if (d.level == 0 && d.runInfoImpl) {
                d.runInfoImpl->baseProgress() += d.progress;
            }
        }
        d.finished = true;
        store.swap(d.runInfoImpl);
        parent.swap(d.parent);
    }
}

// Runs f under the log's Java monitor and the store's lock when the log is registered and
// its run active (and, with plots, recording plots); otherwise returns fallback.
template <class R, class F>
R guarded(RunInfoData& d, bool plots, R fallback, F f) {
    std::shared_ptr<detail::JavaRunnable> runnable;
    auto ready = [&] {
        return d.isRegistered() && d.runActive() && (!plots || d.runInfoImpl->plotsActiveLocked());
    };
    {
        Lock guard(*d.lock);
        if (!ready()) return fallback;
        runnable = d.runnable;
        if (!runnable) return f(*d.runInfoImpl);
    }
    detail::RunMonitor monitor(runnable);
    Lock guard(*d.lock);
    if (!ready()) return fallback;
    return f(*d.runInfoImpl);
}

// Appends the text at the log's depth. Locked.
template <class T>
void store(RunInfoData& d, const T& text, bool warning) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (warning) {
            d.runInfoImpl->storeWarning(text, d.level);
            return;
        }
    }
    d.runInfoImpl->storeMessage(text, d.level);
}

// Stores a message at the log's depth: under the log's monitor when registered, else under
// the store's (depth -1); nothing once closed or while the run is not active.
template <class T>
void storeText(RunInfoData& d, const T& text, bool warning) {
    std::shared_ptr<detail::JavaRunnable> runnable;
    bool registered;
    {
        Lock guard(*d.lock);
        if (!d.runActive()) return;
        registered = d.isRegistered();
        runnable = registered ? d.runnable : d.runInfoImpl->runnableLocked();
        if (!runnable) return store(d, text, warning);
    }
    detail::RunMonitor monitor(runnable);
    Lock guard(*d.lock);
    if (!d.runActive() || registered != d.isRegistered()) return;
    store(d, text, warning);
}

}  // namespace

RunLog::RunLog(RunInfo& info, const std::string& description, bool stoppable, bool nativeDriven, bool cancelOnStop)
    : data_(std::make_shared<RunInfoData>(info.getRunInfoImpl(), nativeDriven, cancelOnStop)) {
    init(description, stoppable);
}

RunLog::RunLog(RunInfo& info, const char* description, bool stoppable, bool nativeDriven, bool cancelOnStop)
    : RunLog(info, std::string(description ? description : ""), stoppable, nativeDriven, cancelOnStop) {}

RunLog::RunLog(RunInfo& info, bool nativeDriven, bool cancelOnStop)
    : data_(std::make_shared<RunInfoData>(info.getRunInfoImpl(), nativeDriven, cancelOnStop)) {}

RunLog::RunLog(const RunLog& other) : data_(other.data_) { ++data_->holders; }

RunLog& RunLog::operator=(const RunLog& other) {
    if (data_ == other.data_) return *this;
    ++other.data_->holders;
    std::shared_ptr<RunInfoData> previous = std::exchange(data_, other.data_);
    if (--previous->holders == 0) close(*previous);
    return *this;
}

RunLog::~RunLog() {
    --data_->holders;
    close(*data_);
}

void RunLog::init(const std::string& description, bool stoppable) {
    RunInfoData& d = *data_;
    std::shared_ptr<detail::JavaRunnable> runnable;
    {
        Lock guard(*d.lock);
        d.description = description;
        d.convTitle = description;
        d.convYlabel = "Error";
        d.convXlabel = "Iteration";
        d.stoppable = stoppable;
        if (!d.runActive()) return;
        d.runnable = d.runInfoImpl->runnableLocked();
        d.resetDefaults();
        runnable = d.runnable;
    }
    detail::RunMonitor monitor(runnable);
    Lock guard(*d.lock);
    if (d.runActive()) {
        d.level = d.runInfoImpl->pushLog(data_);
        d.registered = true;
    }
    if (!d.nativeDriven) {
        d.runnable.reset();
        d.stopFlag = 0;
    }
}

void RunLog::setProgress(double progress) {
    Lock guard(*data_->lock);
    data_->progress = progress;
}

double RunLog::getLastProgress() const {
    Lock guard(*data_->lock);
    return data_->progress;
}

double* RunLog::adrLastProgress() { return &data_->progress; }

void RunLog::setProgressScale(double scale) {
    Lock guard(*data_->lock);
    data_->progressScale = scale;
}

void RunLog::setParam(const std::string& name, double value) {
    guarded(*data_, false, 0, [&](detail::RunInfoImpl&) {
        data_->paramName = name;
        data_->paramValue = value;
        return 0;
    });
}

double* RunLog::adrParamValue() { return &data_->paramValue; }

void RunLog::setDescription(const std::string& text) {
    Lock guard(*data_->lock);
    data_->description = text;
    if (data_->convTitle.empty()) data_->convTitle = text;
}

std::string RunLog::getDescription(bool strip) const {
    Lock guard(*data_->lock);
    const std::string& d = data_->description;
    if (strip && !d.empty() && d[0] == '#') return d.substr(1);
    return d;
}

void RunLog::addMessage(const std::string& text) { storeText(*data_, text, false); }

void RunLog::addMessage(const qnbase::UString& text) { storeText(*data_, text, false); }

void RunLog::addWarning(const std::string& text) { storeText(*data_, text, true); }

void RunLog::addGUIMessage(const std::string& text) { addMessage("GUILOG: " + text); }

void RunLog::addGUIMessage(const qnbase::UString& text) {
    qnbase::UString marked("GUILOG");
    marked.append(text);
    addMessage(marked);
}

void RunLog::setConvTitle(const std::string& text) {
    Lock guard(*data_->lock);
    data_->convTitle = text;
}

void RunLog::setConvXlabel(const std::string& text) {
    Lock guard(*data_->lock);
    data_->convXlabel = text;
}

void RunLog::setConvYlabel(const std::string& text) {
    Lock guard(*data_->lock);
    data_->convYlabel = text;
}

void RunLog::activateConv() {
    guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) {
        s.setConvAxisOf(data_->level, data_->level);
        return 0;
    });
}

void RunLog::setConvStep(int step) {
    guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) {
        s.setConvStepOf(step, data_->level);
        return 0;
    });
}

int RunLog::getConvStep() {
    return guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) { return s.convStepOf(data_->level); });
}

void RunLog::setConvAxis(int axis) {
    guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) {
        s.setConvAxisOf(data_->level, axis);
        return 0;
    });
}

int RunLog::getConvAxis() {
    return guarded(*data_, true, -1, [&](detail::RunInfoImpl& s) { return s.convAxisOf(data_->level); });
}

void RunLog::addConvValue(double x) {
    guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) {
        RunInfoData& d = *data_;
        s.storeConvValue(x, d.level, d.description, d.convTitle, d.convXlabel, d.convYlabel, d.lastConvValue < 0);
        d.lastConvValue = x;
        return 0;
    });
}

void RunLog::addConvValue(double x, int step) {
    guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) {
        RunInfoData& d = *data_;
        s.storeConvValueAtStep(x, step, d.level, d.description, d.convTitle, d.convXlabel, d.convYlabel,
                               d.lastConvValue < 0);
        d.lastConvValue = x;
        return 0;
    });
}

void RunLog::setSolverPlotTitles(const qnvec::Vector<std::string>& titles) {
    guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) {
        s.storeSolverPlotTitles(titles);
        return 0;
    });
}

void RunLog::setSolverPlotTitlesLocal(const qnvec::Vector<std::string>& titles) {
    guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) {
        s.storeSolverPlotTitlesLocal(titles);
        return 0;
    });
}

void RunLog::addSolverPlotDataValue(double x, const qnvec::Vector<double>& values) {
    guarded(*data_, true, 0, [&](detail::RunInfoImpl& s) {
        s.storeSolverPlotData(x, values);
        return 0;
    });
}

void RunLog::hideProgr() {
    Lock guard(*data_->lock);
    data_->hidden = true;
}

void RunLog::reset() {
    guarded(*data_, false, 0, [&](detail::RunInfoImpl&) {
        data_->resetDefaults();
        return 0;
    });
}

void RunLog::stop() { data_->stopFlag = 1; }

void RunLog::resetStop() { data_->stopFlag = 0; }

bool RunLog::isStopped() const {
    const RunInfoData& d = *data_;
    bool reached = !d.nativeDriven;
    if (!reached) {
        auto handler = CancelStopHandler::current();
        reached = handler && handler->isStopped(d.level);
    }
    return reached && d.stopFlag != 0;
}

SimpleProgress::~SimpleProgress() = default;

void SimpleProgress::increaseTaskProgress(double x) { setTaskProgress(getTaskProgress() + x); }

}  // namespace qnutil
