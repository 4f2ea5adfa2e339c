// qnutil::ErrorLog, the process-wide developer trace log, and qnutil::ModuleErrorLogger.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mutex.h"
#include "tvutil_export.h"

namespace qnbase {
class UString;
}

namespace qnutil {

// Names the module and submodule of a trace call site. An index below 0 (a failed
// registration) names nothing, and such a logger is never logged.
class ModuleErrorLogger {
public:
    ModuleErrorLogger(int moduleIndex, int subModuleIndex)
        : module_(moduleIndex),
          moduleBit_(bitOf(moduleIndex)),
          subModule_(subModuleIndex),
          subModuleBit_(bitOf(subModuleIndex)) {}

    int moduleIndex() const { return module_; }
    uint32_t moduleBit() const { return moduleBit_; }
    int subModuleIndex() const { return subModule_; }
    uint32_t subModuleBit() const { return subModuleBit_; }

private:
    static uint32_t bitOf(int index) { return index < 0 ? 0u : 1u << (index % 32); }

    int32_t module_;
    uint32_t moduleBit_;
    int32_t subModule_;
    uint32_t subModuleBit_;
};

// The trace log: off until it has both a target (standard output, standard error or a file)
// and a report level above "none". Each message becomes one tab-separated line
//   thread name, level, module:submodule, text, file;line
// written whole with one formatted write. Any thread may trace and change settings; settings
// are ignored while locked (lockSettings), except setActive and the module switches.
class TVUTIL_API ErrorLog {
public:
    enum Level { none = 0, init = 1, error = 2, warning = 3, info = 4, jni_info = 5, debug = 6, mouse_debug = 7 };

    static constexpr int MAX_NUMBER_OF_MODULES = 32;

    // The one instance; it lives to the end of the process.
    static ErrorLog& getInstance() {
        ErrorLog* log = instance_.load(std::memory_order_acquire);
        return log != nullptr ? *log : createInstance();
    }

    // The index of the module named name (registering it, with the submodule names up to
    // the first empty one; null: none), or -1 when 32 modules are registered. A name
    // registered before gives its old index; the submodules given now are then ignored.
    int registerModule(const char* name, const char** subModuleNames);

    // Whether a message of this level and logger would be written now. Costs three integer
    // tests; call it before formatting anything.
    bool isLogged(Level level, const ModuleErrorLogger& logger) const {
        if (levelInForce_.load(std::memory_order_relaxed) < static_cast<int>(level)) return false;
        if ((logger.moduleBit() & moduleMask_.load(std::memory_order_relaxed)) == 0) return false;
        return subModuleEnabled(logger);
    }

    // Writes one line (printf format, cut to 9999 characters) to the target when one is set;
    // tests neither level nor switches. Always true.
    bool log(Level level, const ModuleErrorLogger& logger, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    // As log, to standard output whether or not a target is set. Always true.
    bool out(Level level, const ModuleErrorLogger& logger, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    // As log, with the text "Entering <function>: " or "Leaving <function>: " before the
    // message, the whole text cut to 999 characters. Always true.
    bool logFunc(Level level, const ModuleErrorLogger& logger, const char* file, int line, const char* function,
                 bool entering, const char* format, ...) __attribute__((format(printf, 8, 9)));

    // Sets the report level; it is in force while a target is set. A level outside
    // none..mouse_debug changes nothing.
    void setReportLevel(Level level);
    // The level in force (0 while inactive or without target).
    Level getReportLevel() const;
    // The name of the report level last set.
    std::string getReportLevelAsString() const;
    // Puts the report level in force (true, with a target) or silences the log (false).
    void setActive(bool active);
    bool isActive() const;

    // Opens path (replacing the file) as the target; false when a target is set, the file
    // cannot be opened or the settings are locked.
    bool setTargetToFile(const std::string& path);
    bool setTargetToStdOut();
    bool setTargetToStdErr();
    // Silences the log and drops the target (closing a file the log opened).
    void closeTarget();
    void flushAfterEachMessage(bool flush);
    void lockSettings(bool locked);

    void activateModuleReporting(const std::string& module);
    void deactivateModuleReporting(const std::string& module);
    void activateAllModuleReporting();
    void deactivateAllModuleReporting();
    void activateSubModuleReporting(const std::string& module, const std::string& subModule);
    void deactivateSubModuleReporting(const std::string& module, const std::string& subModule);
    void activateAllSubModuleReporting(const std::string& module);
    void deactivateAllSubModuleReporting(const std::string& module);

    // "\"true\"" or "\"false\"".
    static std::string boolToStr(bool b);
    // Whether b lies in [a - tolerance, a + tolerance]; false when any is not a number.
    static bool isEqual(float a, float b, float tolerance);
    static bool isEqual(double a, double b, double tolerance);
    // The UTF-8 form of s, or "ERROR in string" when it cannot be converted.
    static std::string stringifyUString(const qnbase::UString& s);

private:
    struct Module {
        std::string name;
        std::vector<std::string> subModules;
    };

    ErrorLog();
    ~ErrorLog();
    static ErrorLog& createInstance();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    bool subModuleEnabled(const ModuleErrorLogger& logger) const {
        int m = logger.moduleIndex();
        if (m < 0 || m >= MAX_NUMBER_OF_MODULES) return false;
        return (subModuleMasks_[m].load(std::memory_order_relaxed) & logger.subModuleBit()) != 0;
    }
    static const char* getReportLevelAsString(int level);
    void logIntern(std::FILE* stream, int level, const ModuleErrorLogger& logger, const char* file, int line,
                   const char* text);
    void writeTargetLine(const char* format, const char* value, int line);
    bool setTarget(std::FILE* stream, bool owns, const std::string& name);
    int findModule(const std::string& name) const;
    void setModuleBit(const std::string& module, bool on);
    void setSubModuleBit(const std::string& module, const std::string& subModule, bool on);
    void setSubModuleMask(const std::string& module, uint32_t mask);

    qnthread::Mutex mutex_;
    std::vector<std::shared_ptr<Module>> modules_;
    std::atomic<int> reportLevel_;
    std::atomic<int> levelInForce_;
    std::atomic<uint32_t> moduleMask_;
    std::array<std::atomic<uint32_t>, MAX_NUMBER_OF_MODULES> subModuleMasks_;
    bool ownsTarget_;
    std::FILE* target_;
    std::atomic<bool> flush_;
    std::atomic<bool> locked_;
    // Guards the target: a line is written whole to a live stream, and closeTarget waits for
    // the writers. Taken only once a line is to be written.
    std::mutex targetMutex_;

    static std::atomic<ErrorLog*> instance_;
    static std::atomic<int> noOfModules_;
};

}  // namespace qnutil
