// qnutil::ErrorLog: module registration, settings and the writing of trace lines.
#include "errorlog.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "thread.h"
#include "ustring.h"
#include "utillog.h"

namespace qnutil {

namespace {

// Size of the stack buffer in log and out. vsnprintf cuts a longer message to 9999 characters plus
// the terminator, so a long trace is shortened, not dropped.
constexpr int LOG_BUFFER = 10000;
constexpr int FUNC_BUFFER = 1000;
// The position in this table is the numeric level, so level 3 prints as "warning". Adding or
// removing a name moves kLevelCount and with it the range that validLevel accepts.
constexpr const char* kLevelNames[] = {"none", "init", "error", "warning", "info", "jni_info", "debug", "mouse_debug"};
constexpr int kLevelCount = sizeof(kLevelNames) / sizeof(kLevelNames[0]);

bool validLevel(int level) { return level >= 0 && level < kLevelCount; }

}  // namespace

std::atomic<ErrorLog*> ErrorLog::instance_{nullptr};
std::atomic<int> ErrorLog::noOfModules_{0};

ErrorLog& ErrorLog::createInstance() {
    // Never destroyed: threads may still trace while the process exits.
    static ErrorLog* const instance = new ErrorLog();
    // The release store comes after construction, so a thread that reads the pointer with acquire
    // sees a fully built logger.
    instance_.store(instance, std::memory_order_release);
    return *instance;
}

// All module slots exist from the start, so registerModule fills one in place and the container
// does not grow under readers that hold no lock. Every mask bit starts set, but with no target and
// level none nothing is in force yet.
ErrorLog::ErrorLog()
    : mutex_(false),
      modules_(MAX_NUMBER_OF_MODULES),
      reportLevel_(none),
      levelInForce_(none),
      moduleMask_(0xFFFFFFFFu),
      ownsTarget_(false),
      target_(nullptr),
      flush_(false),
      locked_(false) {
    for (auto& m : subModuleMasks_) m.store(0xFFFFFFFFu, std::memory_order_relaxed);
}

ErrorLog::~ErrorLog() {
    if (!locked_) closeTarget();
    instance_.store(nullptr);
}

// Registering a name twice returns the first index, and the submodule list of the later call is
// ignored. A null name or a full table gives -1, which logIntern accepts as a module index.
int ErrorLog::registerModule(const char* name, const char** subModuleNames) {
    if (name == nullptr) return -1;
    qnthread::LockGuard guard(mutex_);
    int n = noOfModules_.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        if (modules_[i]->name == name) return i;
    }
    if (n >= MAX_NUMBER_OF_MODULES) return -1;
    auto module = std::make_shared<Module>();
    module->name = name;
    if (subModuleNames != nullptr) {
        // The list ends at a null pointer or at an empty string, whichever comes first.
        for (const char** s = subModuleNames; *s != nullptr && **s != '\0'; ++s) module->subModules.emplace_back(*s);
    }
    modules_[n] = std::move(module);
    // The count is raised only after the slot is filled. findModule and logIntern read it with
    // acquire and without mutex_, so in the reverse order they could reach an empty slot.
    noOfModules_.store(n + 1, std::memory_order_release);
    return n;
}

int ErrorLog::findModule(const std::string& name) const {
    int n = noOfModules_.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        if (modules_[i]->name == name) return i;
    }
    return -1;
}

const char* ErrorLog::getReportLevelAsString(int level) { return validLevel(level) ? kLevelNames[level] : "?"; }

// Writes one tab-separated line: thread, level, module:submodule, text, file;line. A null stream
// means the current target. No level or mask is tested here, so whatever arrives is written.
void ErrorLog::logIntern(std::FILE* stream, int level, const ModuleErrorLogger& logger, const char* file, int line,
                         const char* text) {
    std::string thread = qnthread::Thread::currentThreadName();
    char levelText[16];
    const char* levelName = kLevelNames[0];
    if (validLevel(level)) {
        levelName = kLevelNames[level];
    } else {
        // A level outside the table is printed as its number, so 42 gives "42".
        std::snprintf(levelText, sizeof levelText, "%d", level);
        levelName = levelText;
    }
    if (file == nullptr) file = "";
    int m = logger.moduleIndex();
    const Module* module = nullptr;
    if (m >= 0 && m < noOfModules_.load(std::memory_order_acquire)) module = modules_[m].get();
    // The lock is held from reading target_ until the write is done; otherwise closeTarget could
    // close the stream in between.
    std::lock_guard<std::mutex> guard(targetMutex_);
    if (stream == nullptr) stream = target_;
    if (stream == nullptr) return;
    if (module != nullptr) {
        int s = logger.subModuleIndex();
        // An index without a registered name prints "-". "util" has no submodules, so its lines
        // show "util:-".
        const char* sub = (s >= 0 && static_cast<size_t>(s) < module->subModules.size()) ? module->subModules[s].c_str() : "-";
        std::fprintf(stream, "%s\t%s\t%s:%s\t%s\t%s;%d\n", thread.c_str(), levelName, module->name.c_str(), sub, text,
                     file, line);
    } else {
        std::fprintf(stream, "%s\t%s\tmodule(%d):%d\t%s\t%s;%d\n", thread.c_str(), levelName, m,
                     logger.subModuleIndex(), text, file, line);
    }
    if (flush_.load(std::memory_order_relaxed)) std::fflush(stream);
}

bool ErrorLog::log(Level level, const ModuleErrorLogger& logger, const char* file, int line, const char* format, ...) {
    char buffer[LOG_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    logIntern(nullptr, level, logger, file, line, buffer);
    return true;
}

// Writes to stdout whether or not a target is set, but under the same mutex as the target lines.
bool ErrorLog::out(Level level, const ModuleErrorLogger& logger, const char* file, int line, const char* format, ...) {
    char buffer[LOG_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    logIntern(stdout, level, logger, file, line, buffer);
    return true;
}

bool ErrorLog::logFunc(Level level, const ModuleErrorLogger& logger, const char* file, int line, const char* function,
                       bool entering, const char* format, ...) {
    char buffer[FUNC_BUFFER];
    // For function "foo" the prefix is "Entering foo: ", 14 characters, so the message starts at
    // offset 14 with 986 bytes left.
    int prefix = std::snprintf(buffer, sizeof buffer, "%s %s: ", entering ? "Entering" : "Leaving",
                               function != nullptr ? function : "");
    if (prefix < 0) prefix = 0;
    // snprintf returns the length it wanted, not the length it wrote. A very long function name
    // can make that 1000 or more, and the offset would then lie outside the buffer; in that case
    // the shortened prefix is logged alone.
    if (prefix < FUNC_BUFFER - 1) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer + prefix, sizeof buffer - prefix, format, args);
        va_end(args);
    }
    logIntern(nullptr, level, logger, file, line, buffer);
    return true;
}

// Takes targetMutex_ itself, and std::mutex is not recursive, so callers must release it first;
// hence the inner blocks in setReportLevel and setTarget. The format must take four strings and
// one int. The level is not consulted, so setting changes are recorded even at level none.
void ErrorLog::writeTargetLine(const char* format, const char* value, int line) {
    std::string thread = qnthread::Thread::currentThreadName();
    std::lock_guard<std::mutex> guard(targetMutex_);
    if (target_ == nullptr) return;
    std::fprintf(target_, format, thread.c_str(), kLevelNames[init], value, "errorlog", line);
}

// reportLevel_ keeps the requested level, levelInForce_ the effective one. Asking for level 3
// before a target exists stores 3 and 0; setTarget later raises the second to 3. With a target
// open, this call also ends a pause made by setActive(false).
void ErrorLog::setReportLevel(Level level) {
    if (locked_.load() || !validLevel(level)) return;
    reportLevel_.store(level);
    {
        std::lock_guard<std::mutex> guard(targetMutex_);
        levelInForce_.store(target_ != nullptr ? static_cast<int>(level) : 0);
    }
    writeTargetLine("%s\t%s\terrorlogger:errorlogger\tSetting log level to \"%s\"\t%s;%d\n", kLevelNames[level],
                    __LINE__);
}

ErrorLog::Level ErrorLog::getReportLevel() const { return static_cast<Level>(levelInForce_.load()); }

// Names the requested level, while getReportLevel returns the one in force; the two differ while
// there is no target or tracing is paused.
std::string ErrorLog::getReportLevelAsString() const { return getReportLevelAsString(reportLevel_.load()); }

void ErrorLog::setActive(bool active) {
    std::lock_guard<std::mutex> guard(targetMutex_);
    levelInForce_.store(active && target_ != nullptr ? reportLevel_.load() : 0);
}

bool ErrorLog::isActive() const { return levelInForce_.load() > 0; }

bool ErrorLog::setTarget(std::FILE* stream, bool owns, const std::string& name) {
    {
        std::lock_guard<std::mutex> guard(targetMutex_);
        if (target_ != nullptr) {
            // An owned stream is handed over even when the call is refused, so the caller must not
            // close it.
            if (owns) std::fclose(stream);
            return false;
        }
        target_ = stream;
        ownsTarget_ = owns;
        levelInForce_.store(reportLevel_.load());
    }
    writeTargetLine("%s\t%s\terrorlogger:errorlogger\tLogging to \"%s\"\t%s;%d\n", name.c_str(), __LINE__);
    return true;
}

bool ErrorLog::setTargetToFile(const std::string& path) {
    if (locked_.load()) return false;
    {
        std::lock_guard<std::mutex> guard(targetMutex_);
        // Tested before fopen because mode "w" empties an existing file, perhaps the very one
        // being written. setTarget tests again, since the lock is free in between.
        if (target_ != nullptr) return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    return setTarget(f, true, path);
}

bool ErrorLog::setTargetToStdOut() {
    if (locked_.load()) return false;
    return setTarget(stdout, false, "stdout");
}

bool ErrorLog::setTargetToStdErr() {
    if (locked_.load()) return false;
    return setTarget(stderr, false, "stderr");
}

// Files opened here are closed, stdout and stderr only flushed. reportLevel_ is kept, so the next
// target resumes at the same level.
void ErrorLog::closeTarget() {
    if (locked_.load()) return;
    std::lock_guard<std::mutex> guard(targetMutex_);
    if (target_ == nullptr) return;
    levelInForce_.store(0);
    if (ownsTarget_) {
        std::fclose(target_);
    } else {
        std::fflush(target_);
    }
    target_ = nullptr;
    ownsTarget_ = false;
}

void ErrorLog::flushAfterEachMessage(bool flush) {
    if (locked_.load()) return;
    flush_.store(flush);
    writeTargetLine("%s\t%s\terrorlogger:errorlogger\tSetting log flush to %s\t%s;%d\n", boolToStr(flush).c_str(),
                    __LINE__);
}

// While locked, the setters for level, target and flushing return without effect, and so does
// closeTarget. setActive and the module masks do not consult this flag.
void ErrorLog::lockSettings(bool locked) { locked_.store(locked); }

void ErrorLog::setModuleBit(const std::string& module, bool on) {
    int m = findModule(module);
    if (m < 0) return;
    // The mask has 32 bits, so the index wraps: index 33 gives 33 % 32 = 1 and shares its bit with
    // module 1.
    uint32_t bit = 1u << (m % 32);
    if (on) {
        moduleMask_.fetch_or(bit);
    } else {
        moduleMask_.fetch_and(~bit);
    }
}

void ErrorLog::activateModuleReporting(const std::string& module) { setModuleBit(module, true); }
void ErrorLog::deactivateModuleReporting(const std::string& module) { setModuleBit(module, false); }
void ErrorLog::activateAllModuleReporting() { moduleMask_.store(0xFFFFFFFFu); }
void ErrorLog::deactivateAllModuleReporting() { moduleMask_.store(0); }

// An unknown module or submodule leaves the masks unchanged. Submodule positions wrap like module
// indices, so position 34 uses bit 2.
void ErrorLog::setSubModuleBit(const std::string& module, const std::string& subModule, bool on) {
    int m = findModule(module);
    if (m < 0) return;
    const auto& subs = modules_[m]->subModules;
    for (size_t j = 0; j < subs.size(); ++j) {
        if (subs[j] != subModule) continue;
        uint32_t bit = 1u << (j % 32);
        if (on) {
            subModuleMasks_[m].fetch_or(bit);
        } else {
            subModuleMasks_[m].fetch_and(~bit);
        }
        return;
    }
}

void ErrorLog::setSubModuleMask(const std::string& module, uint32_t mask) {
    int m = findModule(module);
    if (m >= 0) subModuleMasks_[m].store(mask);
}

void ErrorLog::activateSubModuleReporting(const std::string& module, const std::string& subModule) {
    setSubModuleBit(module, subModule, true);
}
void ErrorLog::deactivateSubModuleReporting(const std::string& module, const std::string& subModule) {
    setSubModuleBit(module, subModule, false);
}
void ErrorLog::activateAllSubModuleReporting(const std::string& module) { setSubModuleMask(module, 0xFFFFFFFFu); }
void ErrorLog::deactivateAllSubModuleReporting(const std::string& module) { setSubModuleMask(module, 0); }

std::string ErrorLog::boolToStr(bool b) { return b ? "\"true\"" : "\"false\""; }

bool ErrorLog::isEqual(float a, float b, float tolerance) {
    if (std::isnan(a) || std::isnan(b) || std::isnan(tolerance)) return false;
    // Both bounds are inclusive: a = 1, b = 1.5 and tolerance 0.5 are equal. Comparing with bounds
    // rather than using a - b lets two equal infinities match under a finite tolerance, where the
    // difference would be NaN.
    return b >= a - tolerance && b <= a + tolerance;
}

bool ErrorLog::isEqual(double a, double b, double tolerance) {
    if (std::isnan(a) || std::isnan(b) || std::isnan(tolerance)) return false;
    return b >= a - tolerance && b <= a + tolerance;
}

std::string ErrorLog::stringifyUString(const qnbase::UString& s) {
    std::string out;
    if (!s.getUtf8Str(out)) return "ERROR in string";
    // Drops a single terminator if the conversion included one, so that it does not count in the
    // length of the result.
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

const ModuleErrorLogger& utilLogger() {
    // The static local registers the module once, on the first call, even if several threads
    // arrive together.
    static const ModuleErrorLogger logger(ErrorLog::getInstance().registerModule("util", nullptr), 0);
    return logger;
}

namespace {
// Registers "util" while tvutil loads, before any other thread traces.
[[maybe_unused]] const ModuleErrorLogger& utilLoggerAtLoad = utilLogger();
}  // namespace

}  // namespace qnutil
