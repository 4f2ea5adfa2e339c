// The run-information store: its handle, its lists and the Java runnable it reports to.
#include "runinfo.h"

#include <cmath>
#include <utility>

#include "exception.h"
#include "runinfoimpl.h"

namespace qnutil {

namespace detail {

JavaRunnable::JavaRunnable(JNIEnv* env, jobject obj) {
    if (env->GetJavaVM(&vm_) != JNI_OK) vm_ = nullptr;
    version_ = env->GetVersion();
    ref_.reset(env, obj);
}

JavaRunnable::~JavaRunnable() {
    if (!vm_ || !ref_) return;
    JNIEnv* env = nullptr;
    jint got = vm_->GetEnv(reinterpret_cast<void**>(&env), version_);
    if (got == JNI_OK) {
        ref_.reset(env, nullptr);
    } else if (got == JNI_EDETACHED) {
        if (vm_->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
            ref_.reset(env, nullptr);
            vm_->DetachCurrentThread();
        }
    }
}

JNIEnv* JavaRunnable::currentEnv() const {
    if (!vm_) return nullptr;
    JNIEnv* env = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), version_) != JNI_OK) return nullptr;
    return env;
}

RunMonitor::RunMonitor(const std::shared_ptr<JavaRunnable>& runnable) {
    if (!runnable || !runnable->get()) return;
    JNIEnv* env = runnable->currentEnv();
    if (!env || env->ExceptionCheck()) return;
    monitor_.emplace(env, runnable->get());
}

RunInfoImpl::RunInfoImpl() : lock_(std::make_shared<std::mutex>()) {}

RunInfoImpl::~RunInfoImpl() { closed_ = true; }

int RunInfoImpl::pushLog(const std::shared_ptr<RunInfoData>& log) {
    pruneFinished();
    logs_.push_back(log);
    size_t n = logs_.size();
    if (n > 1) log->parent = logs_[n - 2];
    return static_cast<int>(n - 1);
}

void RunInfoImpl::pruneFinished() {
    while (!logs_.empty() && logs_.back()->finished) {
        if (!activeLocked()) return;
        logs_.pop_back();
    }
}

double RunInfoImpl::progressAt(int level) const {
    double acc = level == 0 ? baseProgress_ : 0.0;
    double scale = 1.0;
    bool ok = true;
    size_t start = level < 0 ? 0 : static_cast<size_t>(level);
    for (size_t i = 0; i < start; ++i) {
        if (i >= logs_.size()) return acc;
        if (logs_[i]->progressScale == 0.0) ok = false;
    }
    for (size_t i = start; i < logs_.size(); ++i) {
        const RunInfoData& log = *logs_[i];
        if (log.finished) continue;
        acc += log.progress * scale;
        if (ok && log.progressScale != 0.0) {
            scale *= log.progressScale;
        } else {
            ok = false;
            scale = 0.0;
        }
    }
    return acc;
}

void RunInfoImpl::storeMessage(const std::string& text, int depth) {
    if (!activeLocked()) return;
    messages_.emplace_back(reinterpret_cast<const unsigned char*>(text.c_str()));
    messageDepths_.push_back(depth);
}

void RunInfoImpl::storeMessage(const qnbase::UString& text, int depth) {
    if (!activeLocked()) return;
    messages_.push_back(text);
    messageDepths_.push_back(depth);
}

void RunInfoImpl::storeWarning(const std::string& text, int depth) { storeMessage("Warning: " + text, depth); }

void RunInfoImpl::startSeries(int level, const std::string& descr, const std::string& title,
                              const std::string& xlabel, const std::string& ylabel) {
    size_t l = static_cast<size_t>(level);
    if (l >= convergence_.size()) {
        convDescr_.resize(l + 1);
        convTitle_.resize(l + 1);
        convYlabel_.resize(l + 1);
        convXlabel_.resize(l + 1);
        convergence_.resize(l + 1);
    }
    if (l >= convAxis_.size()) setConvAxisOf(level, level);
    convDescr_[l] = descr;
    convTitle_[l] = title;
    convXlabel_[l] = xlabel;
    convYlabel_[l] = ylabel;
    convergence_[l].push_back(-1.0);
}

void RunInfoImpl::storeConvValue(double x, int level, const std::string& descr, const std::string& title,
                                 const std::string& xlabel, const std::string& ylabel, bool newSeries) {
    if (!plotsActiveLocked() || level < 0) return;
    size_t l = static_cast<size_t>(level);
    if (newSeries || !hasPlot(level) || l >= convStep_.size()) {
        if (l >= convStep_.size()) setConvStepOf(0, level);
        startSeries(level, descr, title, xlabel, ylabel);
    } else {
        convStep_[l] += 1.0;
    }
    convergence_[l].push_back(convStep_[l]);
    convergence_[l].push_back(x);
}

void RunInfoImpl::storeConvValueAtStep(double x, int step, int level, const std::string& descr,
                                       const std::string& title, const std::string& xlabel,
                                       const std::string& ylabel, bool newSeries) {
    if (!plotsActiveLocked() || level < 0) return;
    size_t l = static_cast<size_t>(level);
    if (newSeries || !hasPlot(level)) startSeries(level, descr, title, xlabel, ylabel);
    setConvStepOf(step, level);
    convergence_[l].push_back(step);
    convergence_[l].push_back(x);
}

void RunInfoImpl::setConvAxisOf(int level, int axis) {
    if (!plotsActiveLocked() || level < 0) return;
    size_t l = static_cast<size_t>(level);
    if (l >= convAxis_.size()) convAxis_.resize(l + 1, -1);
    convAxis_[l] = axis;
}

int RunInfoImpl::convAxisOf(int level) {
    if (!plotsActiveLocked() || level < 0) return -1;
    size_t l = static_cast<size_t>(level);
    if (l >= convAxis_.size()) setConvAxisOf(level, level);
    return convAxis_[l];
}

void RunInfoImpl::setConvStepOf(double step, int level) {
    if (!plotsActiveLocked() || level < 0) return;
    size_t l = static_cast<size_t>(level);
    if (l >= convStep_.size()) convStep_.resize(l + 1, 0.0);
    convStep_[l] = step;
}

int RunInfoImpl::convStepOf(int level) const {
    if (!plotsActiveLocked() || level < 0 || static_cast<size_t>(level) >= convStep_.size()) return 0;
    return static_cast<int>(std::floor(convStep_[static_cast<size_t>(level)] + 0.5));
}

namespace {

// Entry i takes title i; the list grows when more titles arrive than it holds.
void storeTitles(Strings& stored, const Strings& titles) {
    if (stored.size() < titles.size()) stored.resize(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) stored[i] = titles[i];
}

}  // namespace

void RunInfoImpl::storeSolverPlotTitles(const Strings& titles) {
    if (plotsActiveLocked()) storeTitles(solverPlotTitles_, titles);
}

void RunInfoImpl::storeSolverPlotTitlesLocal(const Strings& titles) {
    if (plotsActiveLocked()) storeTitles(solverPlotTitlesLocal_, titles);
}

void RunInfoImpl::storeSolverPlotData(double x, const Doubles& values) {
    if (!plotsActiveLocked()) return;
    if (solverPlotData_.size() < values.size()) solverPlotData_.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        solverPlotData_[i].push_back(x);
        solverPlotData_[i].push_back(values[i]);
    }
}

}  // namespace detail

using Lock = std::lock_guard<std::mutex>;

namespace {

// Appends a copy of one of the store's lists to out, under the store's lock.
template <class T>
void appendLocked(const detail::RunInfoImpl& s, const qnvec::Vector<T>& list, qnvec::Vector<T>& out) {
    Lock guard(s.lock());
    out.insert(out.end(), list.begin(), list.end());
}

}  // namespace

RunInfo::RunInfo() : runInfoImpl_(std::make_shared<detail::RunInfoImpl>()) {}

RunInfo::RunInfo(const RunInfo&) { QN_THROW("internal_error"); }

RunInfo& RunInfo::operator=(const RunInfo& other) {
    runInfoImpl_ = other.runInfoImpl_;
    muted_ = other.muted_;
    return *this;
}

RunInfo::~RunInfo() = default;

std::shared_ptr<detail::RunInfoImpl>& RunInfo::getRunInfoImpl() { return runInfoImpl_; }

void RunInfo::initRun(JNIEnv* env, jobject, bool convergence, bool clearArg) {
    auto& s = *runInfoImpl_;
    qnvec::Vector<std::shared_ptr<RunInfoData>> dropped;
    {
        Lock guard(s.lock());
        JavaVM* vm = nullptr;
        if (env && env->GetJavaVM(&vm) != JNI_OK) vm = nullptr;
        s.javaVM_ = vm;
        s.messages_.clear();
        s.messageDepths_.clear();
        dropped.swap(s.logs_);
        s.convDescr_.clear();
        s.convTitle_.clear();
        s.convYlabel_.clear();
        s.convXlabel_.clear();
        s.convergence_.clear();
        s.convAxis_.clear();
        s.convStep_.clear();
        s.convEnabled_ = convergence;
        s.running_ = true;
        s.closed_ = false;
    }
    s.stopHandler_.active(true, clearArg);
}

void RunInfo::setjRunnable(JNIEnv* env, jobject runnable) {
    auto& s = *runInfoImpl_;
    {
        Lock guard(s.lock());
        if (!s.javaVM_) return;
    }
    std::shared_ptr<detail::JavaRunnable> bound;
    if (env && runnable) bound = std::make_shared<detail::JavaRunnable>(env, runnable);
    {
        Lock guard(s.lock());
        s.runnable_.swap(bound);
    }
    // The previous runnable's reference is released here, outside the store's lock.
}

bool RunInfo::hasjRunnable() const {
    Lock guard(runInfoImpl_->lock());
    return runInfoImpl_->runnable_ && runInfoImpl_->runnable_->get();
}

bool RunInfo::isActive() const {
    Lock guard(runInfoImpl_->lock());
    return runInfoImpl_->activeLocked();
}

bool RunInfo::isCancelled() const { return runInfoImpl_->stopHandler_.isCancelled(); }

bool RunInfo::isStopped() const { return runInfoImpl_->stopHandler_.isStopped(-1); }

void RunInfo::cancel() { runInfoImpl_->stopHandler_.cancel(); }

void RunInfo::stop(int level) {
    auto& s = *runInfoImpl_;
    bool cancelRun = false;
    {
        Lock guard(s.lock());
        for (size_t j = 0; j < s.logs_.size() && static_cast<long>(j) <= level; ++j) {
            s.logs_[j]->stopFlag = 1;
            if (s.logs_[j]->cancelOnStop) cancelRun = true;
        }
    }
    if (cancelRun) s.stopHandler_.cancel();
    s.stopHandler_.stop(level);
}

CancelFlag* RunInfo::adrCancel() { return runInfoImpl_->stopHandler_.adrCancel(); }

void RunInfo::setProgressMessage(const std::string& text) {
    if (muted_) return;
    auto& s = *runInfoImpl_;
    std::shared_ptr<detail::JavaRunnable> runnable;
    {
        Lock guard(s.lock());
        if (!s.activeLocked()) return;
        runnable = s.runnableLocked();
    }
    detail::RunMonitor monitor(runnable);
    Lock guard(s.lock());
    if (s.activeLocked()) s.progressMessage_ = text;
}

void RunInfo::setSynchedProgressMessage(const std::string& text) {
    if (muted_) return;
    Lock guard(runInfoImpl_->lock());
    if (runInfoImpl_->activeLocked()) runInfoImpl_->progressMessage_ = text;
}

void RunInfo::muteProgressMessage() { muted_ = true; }

void RunInfo::unmuteProgressMessage() { muted_ = false; }

int RunInfo::getNMessages() const {
    Lock guard(runInfoImpl_->lock());
    return static_cast<int>(runInfoImpl_->messages_.size());
}

void RunInfo::getMessages(qnvec::Vector<qnbase::UString>& out) {
    out.clear();
    Lock guard(runInfoImpl_->lock());
    out.swap(runInfoImpl_->messages_);
}

void RunInfo::getMessageDepths(qnvec::Vector<int>& out) {
    out.clear();
    Lock guard(runInfoImpl_->lock());
    out.swap(runInfoImpl_->messageDepths_);
}

int RunInfo::getNLogs() {
    Lock guard(runInfoImpl_->lock());
    runInfoImpl_->pruneFinished();
    return static_cast<int>(runInfoImpl_->logs_.size());
}

void RunInfo::getRunInfoValues(qnvec::Vector<double>& out) {
    out.clear();
    auto& s = *runInfoImpl_;
    Lock guard(s.lock());
    out.push_back(s.progressAt(0));
    for (const auto& log : s.logs_) {
        if (log->hidden) continue;
        out.push_back(s.progressAt(log->level));
        out.push_back(log->lastConvValue);
        out.push_back(log->paramValue);
    }
    s.pruneFinished();
}

void RunInfo::getRunInfoDescr(qnvec::Vector<std::string>& out) {
    out.clear();
    auto& s = *runInfoImpl_;
    Lock guard(s.lock());
    out.push_back(s.progressMessage_);
    for (const auto& log : s.logs_) {
        if (log->hidden) continue;
        out.push_back(log->description);
        out.push_back(log->paramName);
    }
}

void RunInfo::getRunInfoStoppable(qnvec::Vector<int>& out) {
    out.clear();
    auto& s = *runInfoImpl_;
    Lock guard(s.lock());
    for (const auto& log : s.logs_) {
        if (!log->hidden) out.push_back(log->stoppable ? 1 : 0);
    }
}

void RunInfo::getConvDescr(qnvec::Vector<std::string>& out) const {
    appendLocked(*runInfoImpl_, runInfoImpl_->convDescr_, out);
}

void RunInfo::getConvTitle(qnvec::Vector<std::string>& out) const {
    appendLocked(*runInfoImpl_, runInfoImpl_->convTitle_, out);
}

void RunInfo::getConvXlabel(qnvec::Vector<std::string>& out) const {
    appendLocked(*runInfoImpl_, runInfoImpl_->convXlabel_, out);
}

void RunInfo::getConvYlabel(qnvec::Vector<std::string>& out) const {
    appendLocked(*runInfoImpl_, runInfoImpl_->convYlabel_, out);
}

void RunInfo::getConvAxis(qnvec::Vector<int>& out) const {
    appendLocked(*runInfoImpl_, runInfoImpl_->convAxis_, out);
}

namespace {

// Hands each pending row over by exchanging it with the caller's (emptied) row.
void exchangeRows(qnvec::Vector<detail::Doubles>& out, qnvec::Vector<detail::Doubles>& rows) {
    out.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        out[i].clear();
        out[i].swap(rows[i]);
    }
}

}  // namespace

void RunInfo::getConvergence(qnvec::Vector<qnvec::Vector<double>>& out) {
    Lock guard(runInfoImpl_->lock());
    exchangeRows(out, runInfoImpl_->convergence_);
}

void RunInfo::getSolverPlotData(qnvec::Vector<qnvec::Vector<double>>& out) {
    Lock guard(runInfoImpl_->lock());
    exchangeRows(out, runInfoImpl_->solverPlotData_);
}

void RunInfo::getSolverPlotTitles(qnvec::Vector<std::string>& out) const {
    appendLocked(*runInfoImpl_, runInfoImpl_->solverPlotTitles_, out);
}

void RunInfo::getSolverPlotTitlesLocal(qnvec::Vector<std::string>& out) const {
    appendLocked(*runInfoImpl_, runInfoImpl_->solverPlotTitlesLocal_, out);
}

}  // namespace qnutil
