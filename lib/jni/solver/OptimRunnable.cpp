// Java methods of solver OptimRunnable: the parameter optimisation over two property lists,
// under a shared call guard so that it runs beside exclusive calls and itself.
#include "com_tavrel_nativejni_solver_OptimRunnable.h"

#include "jniframe.h"
#include "paramoptim.h"
#include "prop.h"
#include "qnjcall.h"
#include "wsbox.h"

extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_solver_OptimRunnable_paramOptimSolver(JNIEnv* env, jclass,
                                                                                                 jobject first,
                                                                                                 jobject second) {
    qnjni::frame(env, "OptimRunnable", __LINE__, "Out_of_memory_in_optimization_solver",
                 "Internal_error_in_optimization_solver", [&] {
                     qnbase::QnJCall call(env, false, "OptimRunnable", __LINE__);
                     qnbase::Prop& a = qnjni::getWs<qnbase::Prop>(env, first);
                     qnbase::Prop& b = qnjni::getWs<qnbase::Prop>(env, second);
                     qnarray::paramOptimSolver(a, b);
                 });
}
