// Java methods of constants NativeEvaluator: constants defined by expressions of one another,
// evaluated by the array library's EvalConst, which the CPointer holds as a raw peer.
#include "com_tavrel_nativejni_constants_NativeEvaluator.h"

#include <memory>
#include <string>

#include "evalconst.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjcall.h"
#include "qnjstring.h"
#include "wsbox.h"

QN_WS_FAMILY(EvalConst);

namespace {

constexpr const char* src = "jni_nativeevaluator";
constexpr const char* oom = "Out_of_memory_evalconst_processing";
constexpr const char* internal = "Internal_error_evalconst_processing";

// The expression as the evaluator reads it: Latin-1, other units as '_'.
std::string narrow(JNIEnv* env, jstring expression) {
    std::string s;
    toCpp(env, expression, s);
    return s;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_constants_NativeEvaluator_init(JNIEnv* env, jclass, jobject ws,
                                                                                 jobjectArray definitions) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnbase::QnJCall guard(env, false, src, __LINE__);
        qnbase::StringVec defs;
        toCpp(env, definitions, defs);
        qnjni::createWs<EvalConst>(env, ws, std::make_shared<EvalConst>(defs));
    });
}

JNIEXPORT jdouble JNICALL Java_com_tavrel_nativejni_constants_NativeEvaluator_eval(JNIEnv* env, jclass, jobject ws,
                                                                                   jstring expression) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnbase::QnJCall guard(env, false, src, __LINE__);
        const EvalConst& ev = qnjni::getWs<EvalConst>(env, ws);
        return ev.evalExpr(narrow(env, expression));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_constants_NativeEvaluator_evalComplex(JNIEnv* env, jclass,
                                                                                       jobject ws,
                                                                                       jstring expression,
                                                                                       jdoubleArray result) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnbase::QnJCall guard(env, false, src, __LINE__);
        const EvalConst& ev = qnjni::getWs<EvalConst>(env, ws);
        toJavaExisting(env, ev.evalExprComplex(narrow(env, expression)), result);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_constants_NativeEvaluator_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

}  // extern "C"
