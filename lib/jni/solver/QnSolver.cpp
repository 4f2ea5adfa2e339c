// Java methods of solver QnSolver: the solver entry points, rows of one table over one calling
// sequence.
//
// The sequence, in order: the exclusive call guard; the run information, which the runnable is
// bound to; the work spaces in Java order; the operation's check of the options; assertChecked;
// the extended mesh's lock; for four operations a temporary-database handle; the operation.
// The handle's hold, the lock and the guard are released in reverse order, on failure too.
#include "com_tavrel_nativejni_solver_QnSolver.h"

#include <memory>
#include <optional>

#include "jniframe.h"
#include "prop.h"
#include "qnjcall.h"
#include "runinfo.h"
#include "solution.h"
#include "tvsolver.h"
#include "wsbox.h"
#include "xmesh.h"

namespace {

using qnbase::Prop;
using qnutil::RunInfo;
using HandlePtr = std::shared_ptr<TempDbsHandle>;

// What the operation of a row receives; xmesh and sol are null where the row has none.
struct Args {
    RunInfo& info;
    Xmesh* xmesh;
    Prop& options;
    Prop& second;
    Solution* sol;
    HandlePtr handle;
};

// The shape of a row: whether it has an extended mesh, a solution and a handle.
struct Shape {
    bool xmesh, sol, handle;
};

template <class Check, class Op>
void solve(JNIEnv* env, int line, const char* oom, const char* internal, Shape shape, jobject runnable, jobject info,
           jobject xmesh, jobject options, jobject second, jobject sol, Check&& check, Op&& op) {
    qnjni::frame(env, "QnSolver", line, oom, internal, [&] {
        qnbase::QnJCall call(env, true, "QnSolver", line);
        RunInfo& run = qnjni::getWs<RunInfo>(env, info);
        run.setjRunnable(env, runnable);
        Xmesh* x = shape.xmesh ? &qnjni::getWs<qnbase::Serializable, Xmesh>(env, xmesh) : nullptr;
        Prop& o = qnjni::getWs<Prop>(env, options);
        Prop& s = qnjni::getWs<Prop>(env, second);
        Solution* u = shape.sol ? &qnjni::getWs<qnbase::Serializable, Solution>(env, sol) : nullptr;
        check(run, o);
        o.assertChecked();
        std::optional<XmeshLock> lock;
        if (x) lock.emplace(*x);
        Args a{run, x, o, s, u, nullptr};
        if (shape.handle) a.handle = std::make_shared<TempDbsHandle>(*x);
        op(a);
    });
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_SOLVER_FN(name) Java_com_tavrel_nativejni_solver_QnSolver_##name
// A row with an extended mesh and a solution.
#define QN_SOLVER_SOL(name, handle, oom, internal, check, op)                                                     \
    extern "C" JNIEXPORT void JNICALL QN_SOLVER_FN(name)(JNIEnv * env, jclass, jobject runnable, jobject info,   \
                                                         jobject xmesh, jobject options, jobject second,         \
                                                         jobject sol) {                                           \
        solve(env, __LINE__, oom, internal, Shape{true, true, handle}, runnable, info, xmesh, options, second, sol, \
              [](RunInfo& r, Prop& o) { (void)r; check; }, [](Args& a) { op; });                                        \
    }
// A row with an extended mesh and no solution.
#define QN_SOLVER_NOSOL(name, oom, internal, check, op)                                                           \
    extern "C" JNIEXPORT void JNICALL QN_SOLVER_FN(name)(JNIEnv * env, jclass, jobject runnable, jobject info,   \
                                                         jobject xmesh, jobject options, jobject second) {       \
        solve(env, __LINE__, oom, internal, Shape{true, false, false}, runnable, info, xmesh, options, second,     \
              nullptr, [](RunInfo& r, Prop& o) { (void)r; check; }, [](Args& a) { op; });                       \
    }

#define ARGS a.info, *a.xmesh, a.options, a.second
QN_SOLVER_NOSOL(assemble, "Out_of_memory_during_assembly", "Internal_error_during_assembly",
                qnsolver::AssembleCheck(o), qnsolver::Assemble(ARGS))
QN_SOLVER_SOL(femAwe, false, "Out_of_memory_in_AWE_solver", "Internal_error_in_AWE_solver",
              qnsolver::femAweCheck(r, o), qnsolver::femAwe(ARGS, *a.sol))
QN_SOLVER_SOL(femCmbSol, false, "Out_of_memory_in_combine_solutions_solver",
              "Internal_error_in_combine_solutions_solver", qnsolver::femCmbSolCheck(r, o),
              qnsolver::femCmbSol(ARGS, *a.sol))
QN_SOLVER_SOL(femEig, true, "Out_of_memory_in_eigenvalue_solver", "Internal_error_in_eigenvalue_solver",
              qnsolver::femEigCheck(r, o), qnsolver::femEig(ARGS, *a.sol, a.handle))
QN_SOLVER_SOL(femFFT, false, "Out_of_memory_in_FFT_solver", "Internal_error_in_FFT_solver",
              qnsolver::femFFTCheck(r, o), (void)qnsolver::femFFT(ARGS, *a.sol))
QN_SOLVER_SOL(femModal, false, "Out_of_memory_in_modal_solver", "Internal_error_in_modal_solver",
              qnsolver::femModalCheck(r, o), qnsolver::femModal(ARGS, *a.sol))
QN_SOLVER_SOL(femOptim, false, "Out_of_memory_in_optimization", "Internal_error_optim",
              qnsolver::femOptimCheck(r, o), qnsolver::femOptim(ARGS, *a.sol))
QN_SOLVER_NOSOL(femState, "Out_of_memory_in_state-space_export", "Internal_error_in_state-space_export",
                qnsolver::femStateCheck(r, o), qnsolver::femState(ARGS))
QN_SOLVER_SOL(femStatic, true, "Out_of_memory_in_stationary_solver", "Internal_error_in_stationary_solver",
              qnsolver::femStaticCheck(r, o), (void)qnsolver::femStatic(ARGS, *a.sol, a.handle))
QN_SOLVER_SOL(femTime, true, "Out_of_memory_in_time-dependent_solver", "Internal_error_in_time-dependent_solver",
              qnsolver::femTimeCheck(r, o), qnsolver::femTime(ARGS, *a.sol, a.handle))
QN_SOLVER_SOL(solutionMerge, true, "Out_of_memory_in_solutionmerge_solver",
              "Internal_error_in_solutionmerge_solver", qnsolver::solutionMergeCheck(r, o),
              (void)qnsolver::solutionMerge(ARGS, *a.sol, a.handle))
#undef ARGS

// Constraint handling: no extended mesh, so no lock.
extern "C" JNIEXPORT void JNICALL QN_SOLVER_FN(qnnull)(JNIEnv* env, jclass, jobject runnable, jobject info,
                                                      jobject options, jobject second) {
    solve(env, __LINE__, "Out_of_memory_during_constraint_handling", "Internal_error_during_constraint_handling",
          Shape{false, false, false}, runnable, info, nullptr, options, second, nullptr,
          [](RunInfo&, Prop& o) { qnsolver::qnNullCheck(o); },
          [](Args& a) { qnsolver::qnNull(a.info, a.options, a.second); });
}
