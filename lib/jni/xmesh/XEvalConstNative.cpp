// Java methods of xmesh XEvalConstNative: a constant evaluator of an extended mesh, chained to
// an optional parent, in a work space of its own family.
#include "com_tavrel_nativejni_xmesh_XEvalConstNative.h"

#include <memory>
#include <optional>
#include <string>

#include "jniframe.h"
#include "prop.h"
#include "qnjcall.h"
#include "qnjstring.h"
#include "wsbox.h"
#include "xmesh.h"
#include "xmeshjni.h"

namespace {

constexpr const char* src = "XEvalConstNative";

// The frame with the keys of create and cleanupWS ("file") or of the rest ("xmesh"), inside
// a shared guard unless guarded is false.
template <class R, class F>
R run(JNIEnv* env, int line, bool fileKeys, bool guarded, F&& body) {
    return qnjni::frame(env, src, line, fileKeys ? "Out_of_memory_file_processing" : "Out_of_memory_xmesh_processing",
                        fileKeys ? "Internal_error_file_processing" : "Internal_error_xmesh_processing",
                        [&]() -> R {
                            std::optional<qnbase::QnJCall> call;
                            if (guarded) call.emplace(env, false, src, line);
                            return body();
                        });
}

XEvalConst& evalOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<XEvalConst>(env, ws);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_create(JNIEnv* env, jclass, jobject ws,
                                                                               jobject xmesh, jobject parent,
                                                                               jstring text) {
    run<void>(env, __LINE__, true, true, [&] {
        auto x = qnjni::getWsShared<qnbase::Serializable, Xmesh>(env, xmesh);
        if (!x) QN_THROW("Tavrel_assertion_failure", "the extended mesh's work space holds no object");
        std::shared_ptr<XEvalConst> p;
        if (parent) p = qnjni::getWsShared<XEvalConst>(env, parent);
        const std::string t = qnbase::jStr2CppStr(env, text);
        qnjni::createWs<XEvalConst>(env, ws, std::make_shared<XEvalConst>(std::move(x), std::move(p), t));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    run<void>(env, __LINE__, true, false, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_addErrorFunction(JNIEnv* env, jclass,
                                                                                         jobject ws, jstring first,
                                                                                         jstring second) {
    run<void>(env, __LINE__, false, true, [&] {
        XEvalConst& ev = evalOf(env, ws);
        const std::string a = qnbase::jStr2CppStr(env, first);
        ev.addErrorFunction(a, qnbase::jStr2CppStr(env, second));
    });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_addFunctions(JNIEnv* env, jclass, jobject ws,
                                                                                     jobjectArray first,
                                                                                     jobjectArray second) {
    return run<jint>(env, __LINE__, false, true, [&]() -> jint {
        XEvalConst& ev = evalOf(env, ws);
        const auto a = qnbase::jVStr2CppVStr(env, first);
        ev.addFunctions(a, qnbase::jVStr2CppVStr(env, second));
        return 0;
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_addParameter(JNIEnv* env, jclass,
                                                                                             jobject ws, jstring first,
                                                                                             jstring second) {
    return run<jobjectArray>(env, __LINE__, false, true, [&] {
        XEvalConst& ev = evalOf(env, ws);
        const std::string a = qnbase::jStr2CppStr(env, first);
        const std::string b = qnbase::jStr2CppStr(env, second);
        qnbase::Vec2Str out;
        ev.addParameter(a, b, out);
        jobjectArray result = nullptr;
        qnbase::cppVStrStr2jVStrStr(env, out, result);
        return result;
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_removeFunctions(JNIEnv* env, jclass,
                                                                                        jobject ws,
                                                                                        jobjectArray names) {
    run<void>(env, __LINE__, false, true, [&] {
        XEvalConst& ev = evalOf(env, ws);
        ev.removeFunctions(qnbase::jVStr2CppVStr(env, names));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_removeParameter(JNIEnv* env, jclass,
                                                                                        jobject ws, jstring name) {
    run<void>(env, __LINE__, false, true, [&] {
        XEvalConst& ev = evalOf(env, ws);
        ev.removeParameter(qnbase::jStr2CppStr(env, name));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_constEval(JNIEnv* env, jclass, jobject ws,
                                                                                  jstring expression, jobject prop,
                                                                                  jobject second) {
    run<void>(env, __LINE__, false, true, [&] {
        XEvalConst& ev = evalOf(env, ws);
        auto p = qnjni::getWsShared<qnbase::Prop>(env, prop);
        auto q = qnjni::getWsShared<qnbase::Prop>(env, second);
        ev.constEval(qnbase::jStr2CppStr(env, expression), std::move(p), std::move(q));
    });
}

JNIEXPORT jlong JNICALL Java_com_tavrel_nativejni_xmesh_XEvalConstNative_getRevision(JNIEnv* env, jclass,
                                                                                    jobject ws) {
    return run<jlong>(env, __LINE__, false, true,
                      [&]() -> jlong { return static_cast<jlong>(evalOf(env, ws).getRevision()); });
}

}  // extern "C"
