// qnutil::RunLog, one nested level through which a long operation writes into its run's
// store, and qnutil::SimpleProgress, the abstract progress sink of the import code.
#pragma once

#include <memory>
#include <string>

#include "qnvecalloc.h"
#include "tvutil_export.h"
#include "ustring.h"

namespace qnutil {

class RunInfo;
class RunInfoData;

// One level of a run (qnutil::RunInfo). init pushes the level on the store's stack while
// the run is active, which gives it its level number (0 = outermost); destroying the log
// (any copy: copies share one record) closes the level and hands its progress, times the
// level below's progress scale, to that level (to the run's base progress at level 0).
// A native-driven log (the usual kind) holds the run's Java monitor around its updates and
// is stopped when the process-wide stop state reaches its level; a log made from Java
// (nativeDriven off) takes no monitor and is stopped only by a run stop that reaches it or
// by its own stop. Guarded operations (those that write lists of the store) do nothing once
// the log is closed or while the run is not active; plot operations also need a run started
// with convergence recording. Texts are UTF-8. Entering the Java monitor may throw
// "Internal_synchronization_error"; nothing else throws except allocation failure.
class TVUTIL_API RunLog {
public:
    // Opens a level on info's store and calls init(description, stoppable).
    RunLog(RunInfo& info, const std::string& description, bool stoppable, bool nativeDriven, bool cancelOnStop);
    RunLog(RunInfo& info, const char* description, bool stoppable, bool nativeDriven, bool cancelOnStop);
    // Makes the level only; it is not on the stack until init.
    RunLog(RunInfo& info, bool nativeDriven, bool cancelOnStop);
    RunLog(const RunLog& other);
    // Shares other's record. The record held before is closed when this was its last
    // holder (nobody else could close it any more).
    RunLog& operator=(const RunLog& other);
    ~RunLog();

    // Sets description, plot title and default axis labels ("Iteration", "Error") and whether
    // the level may be stopped; registers the level while the run is active.
    void init(const std::string& description, bool stoppable);

    void setProgress(double progress);
    double getLastProgress() const;
    // Address of the level's progress for code that writes it directly; valid while this log
    // or a copy lives. Such writes bypass the store's lock.
    double* adrLastProgress();
    // Factor with which deeper levels' progress enters this level.
    void setProgressScale(double scale);
    void setParam(const std::string& name, double value);
    // Address of the parameter value; same rules as adrLastProgress.
    double* adrParamValue();
    // Sets the description, and the plot title when that is empty.
    void setDescription(const std::string& text);
    // The description; with strip, a leading '#' is left out.
    std::string getDescription(bool strip) const;

    // Messages at this level's depth (-1 for a log that was never registered).
    void addMessage(const std::string& text);
    void addMessage(const qnbase::UString& text);
    // Stored as "Warning: " followed by the text.
    void addWarning(const std::string& text);
    // Marked for the user interface's log: "GUILOG: " + text, or for a UString "GUILOG" + text.
    void addGUIMessage(const std::string& text);
    void addGUIMessage(const qnbase::UString& text);

    // Plot labels; init overwrites the axis labels, so set them after init.
    void setConvTitle(const std::string& text);
    void setConvXlabel(const std::string& text);
    void setConvYlabel(const std::string& text);
    void activateConv();
    void setConvStep(int step);
    int getConvStep();
    void setConvAxis(int axis);
    int getConvAxis();
    // Appends a value to this level's plot; after a negative value the next one starts a new
    // series. The first form counts the steps itself, the second takes them.
    void addConvValue(double x);
    void addConvValue(double x, int step);
    void setSolverPlotTitles(const qnvec::Vector<std::string>& titles);
    void setSolverPlotTitlesLocal(const qnvec::Vector<std::string>& titles);
    // Appends (x, values[i]) to series i.
    void addSolverPlotDataValue(double x, const qnvec::Vector<double>& values);

    // Leaves the level out of the per-log lists that Java polls.
    void hideProgr();
    // Back to the default labels, scale, parameter, progress and convergence state.
    void reset();
    void stop();
    void resetStop();
    bool isStopped() const;

private:
    std::shared_ptr<RunInfoData> data_;
};

// A progress sink with a task progress from 0 to 1; implementations usually forward to a
// RunLog's setProgress and getLastProgress.
class TVUTIL_API SimpleProgress {
public:
    virtual ~SimpleProgress() = 0;
    virtual void setTaskProgress(double progress) = 0;
    virtual double getTaskProgress() = 0;
    void increaseTaskProgress(double x);
};

}  // namespace qnutil
