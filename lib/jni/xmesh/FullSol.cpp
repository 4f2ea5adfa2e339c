// Java methods of xmesh FullSol: the full-solution work space, its set-up with the fixed name
// and value, its exchange form and its size.
#include "com_tavrel_nativejni_xmesh_FullSol.h"

#include <utility>

#include "jniframe.h"
#include "prop.h"
#include "solution.h"
#include "wsbox.h"
#include "xmeshjni.h"

namespace {

// R is named at each call and F is deduced. The caller passes its own __LINE__, because one taken
// in here would be the same for every method.
template <class R, class F>
R run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, "FullSol", line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                        std::forward<F>(body));
}

}  // namespace

#define QN_FULLSOL(name) Java_com_tavrel_nativejni_xmesh_FullSol_##name

extern "C" {

JNIEXPORT void JNICALL QN_FULLSOL(createFullSol)(JNIEnv* env, jclass, jobject ws) {
    // The FullSol is built inside the body, so an exception from its allocation or constructor is
    // thrown within the frame rather than straight out of the JNI function.
    run<void>(env, __LINE__, [&] { qnjni::createWs<FullSol>(env, ws, std::make_shared<FullSol>()); });
}

JNIEXPORT void JNICALL QN_FULLSOL(cleanupWS)(JNIEnv* env, jclass, jobject ws) {
    run<void>(env, __LINE__, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL QN_FULLSOL(init)(JNIEnv* env, jclass, jobject ws, jint first, jint second, jboolean flag) {
    run<void>(env, __LINE__, [&] {
        qnjni::getWs<FullSol>(env, ws).init(first, second, flag != 0, "lambda", {0.0, 0.0}, false, false);
    });
}

JNIEXPORT void JNICALL QN_FULLSOL(getExch)(JNIEnv* env, jclass, jobject ws, jobject prop) {
    run<void>(env, __LINE__, [&] {
        const FullSol& full = qnjni::getWs<FullSol>(env, ws);
        qnbase::PropPtr p = qnjni::getWsObject<qnbase::Prop>(env, prop);
        full.getExch(p);
        // Runs only once getExch has returned: it stores p, as getExch left it, back into prop's
        // work space. If getExch throws, this step is skipped.
        qnjni::assignWs<qnbase::Prop>(env, prop, std::move(p));
    });
}

JNIEXPORT jint JNICALL QN_FULLSOL(size)(JNIEnv* env, jclass, jobject ws) {
    // The explicit return type converts the count to jint inside the body, matching run's R.
    return run<jint>(env, __LINE__, [&]() -> jint { return qnjni::getWs<FullSol>(env, ws).getNDofs(); });
}

}  // extern "C"
