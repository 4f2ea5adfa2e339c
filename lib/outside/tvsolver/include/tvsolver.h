// The entry points of the outside solver library that our code calls (stand-in): its
// initialisation, and the solver operations with their option checks.
//
// Each check validates one option of its own, an int in [0, 1000] with a default of 10 (its
// name is optionName of the operation), and records its call; the twelve options are
// registered process-wide by the first check (or standin::registerOptionChecks). Each operation records
// its arguments, whether the caller holds the extended mesh's XmeshLock and whether the run
// information is bound to a Java runnable, in the extended-mesh library's recorder
// (xmesh::standin::recorder()), so that one log shows the order across both libraries; a
// latched operation waits polling the run's cancel flag and ends with "<CANCEL>" once it is
// set. Scripted failures of the recorder apply to checks and operations alike.
#pragma once

#include <memory>
#include <string>

#include "prop.h"

#define TVSOLVER_API __attribute__((visibility("default")))

class Solution;
class TempDbsHandle;
class Xmesh;
namespace qnutil {
class RunInfo;
}  // namespace qnutil

namespace qnsolver {

// Initialises the library; throws the failure key set for it.
TVSOLVER_API void initializeSolver();

using RunInfo = qnutil::RunInfo;
using Prop = qnbase::Prop;
using HandlePtr = std::shared_ptr<TempDbsHandle>;

// The option that the check of op (as "Assemble", "femStatic") validates.
TVSOLVER_API std::string optionName(const std::string& op);

TVSOLVER_API void AssembleCheck(Prop& options);
TVSOLVER_API void Assemble(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second);
TVSOLVER_API void femAweCheck(RunInfo& info, Prop& options);
TVSOLVER_API void femAwe(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second, Solution& sol);
TVSOLVER_API void femCmbSolCheck(RunInfo& info, Prop& options);
TVSOLVER_API void femCmbSol(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second, Solution& sol);
TVSOLVER_API void femEigCheck(RunInfo& info, Prop& options);
TVSOLVER_API void femEig(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second, Solution& sol, HandlePtr handle);
TVSOLVER_API void femFFTCheck(RunInfo& info, Prop& options);
TVSOLVER_API int femFFT(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second, Solution& sol);
TVSOLVER_API void femModalCheck(RunInfo& info, Prop& options);
TVSOLVER_API void femModal(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second, Solution& sol);
TVSOLVER_API void femOptimCheck(RunInfo& info, Prop& options);
TVSOLVER_API void femOptim(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second, Solution& sol);
TVSOLVER_API void femStateCheck(RunInfo& info, Prop& options);
TVSOLVER_API void femState(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second);
TVSOLVER_API void femStaticCheck(RunInfo& info, Prop& options);
TVSOLVER_API bool femStatic(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second, Solution& sol,
                            HandlePtr handle);
TVSOLVER_API void femTimeCheck(RunInfo& info, Prop& options);
TVSOLVER_API void femTime(RunInfo& info, Xmesh& xmesh, Prop& options, Prop& second, Solution& sol,
                          HandlePtr handle);
TVSOLVER_API void qnNullCheck(Prop& options);
TVSOLVER_API void qnNull(RunInfo& info, Prop& options, Prop& second);
TVSOLVER_API void solutionMergeCheck(RunInfo& info, Prop& options);
TVSOLVER_API bool solutionMerge(RunInfo& info, Xmesh& xmesh, const Prop& options, Prop& second, Solution& sol,
                                HandlePtr handle);

namespace standin {
// Registers the process-wide checks of the twelve options (once per process).
TVSOLVER_API void registerOptionChecks();
// How often initializeSolver ran.
TVSOLVER_API int calls();
// Makes every later initializeSolver throw key ("" for none).
TVSOLVER_API void setFailure(const std::string& key);
}  // namespace standin

}  // namespace qnsolver
