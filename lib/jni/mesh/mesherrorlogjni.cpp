// Java methods of mesh MeshErrorLogJNI: the work space of a mesh error log and its 16 getters,
// one row each.
#include "com_tavrel_nativejni_mesh_MeshErrorLogJNI.h"

#include <memory>
#include <string>

#include "jniframe.h"
#include "mesherrorlog.h"
#include "meshjni.h"
#include "qnjstring.h"
#include "wsbox.h"

namespace {

// Lets Java read a mesh error log through exported functions that one macro generates, a row per
// method. Each row's body runs as a lambda inside qnjni::frame, which is given the two message
// keys below for its failures. The readers look the log up again through logOf on each call, so
// nothing is kept here between calls. A box starts out without a log: initWS stores an empty
// shared pointer, and the readers fail until a log has been put into the box.
constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

// The log of the box; a box that holds none yet (made by initWS, never filled) is
// "Internal_error_mesh_processing". Indices outside their ranges fail in the log itself.
const qnmesh::MeshErrorLog& logOf(JNIEnv* env, jobject ws) {
    // The raw pointer carries no ownership, so the reference returned below is good only while the
    // box or another owner keeps its share; use it within the current call.
    const qnmesh::MeshErrorLog* log = qnjni::getWsShared<qnmesh::MeshErrorLog>(env, ws).get();
    // An empty shared pointer is the normal state right after initWS, and dereferencing it would
    // be undefined behaviour, so the test has to come before the return.
    if (!log) QN_THROW(kInternal, "the work space holds no error log");
    return *log;
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_LOG(name, R, params, ...)                                                                       \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_mesh_MeshErrorLogJNI_##name(JNIEnv* env, jclass, \
                                                                                        QN_ARGS params) {  \
        return qnjni::frame(env, QN_HERE, kOom, kInternal, [&]() -> R { __VA_ARGS__ });                    \
    }

// Works only where env and ws are in scope under those names, so a row that uses it must call its
// box ws.
#define L logOf(env, ws)

QN_LOG(initWS, void, (jobject target),
       qnjni::createWs<qnmesh::MeshErrorLog>(env, target, std::shared_ptr<qnmesh::MeshErrorLog>());)
QN_LOG(cleanupWS, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_LOG(hasProblems, jboolean, (jobject ws), return L.hasProblems();)
QN_LOG(nErrors, jint, (jobject ws), return L.nErrors();)
QN_LOG(nWarnings, jint, (jobject ws), return L.nWarnings();)
QN_LOG(errorDepth, jint, (jobject ws, jint e), return L.errorDepth(e);)
QN_LOG(warningDepth, jint, (jobject ws, jint w), return L.warningDepth(w);)
QN_LOG(getErrorMessage, jstring, (jobject ws, jint e, jint l), return ::toJavaNew(env, L.getErrorMessage(e, l));)
QN_LOG(getErrorDetail, jstring, (jobject ws, jint e, jint l), return ::toJavaNew(env, L.getErrorDetail(e, l));)
QN_LOG(getErrorFile, jstring, (jobject ws, jint e, jint l), return ::toJavaNew(env, L.getErrorFile(e, l));)
QN_LOG(getErrorLine, jstring, (jobject ws, jint e, jint l), return ::toJavaNew(env, L.getErrorLine(e, l));)
QN_LOG(nErrorParams, jint, (jobject ws, jint e, jint l), return L.nErrorParams(e, l);)
QN_LOG(getErrorParamFirst, jstring, (jobject ws, jint e, jint l, jint p),
       return ::toJavaNew(env, L.getErrorParamFirst(e, l, p));)
QN_LOG(getErrorParamSecond, jstring, (jobject ws, jint e, jint l, jint p),
       return ::toJavaNew(env, L.getErrorParamSecond(e, l, p));)
QN_LOG(getWarningMessage, jstring, (jobject ws, jint w, jint l), return ::toJavaNew(env, L.getWarningMessage(w, l));)
QN_LOG(getWarningTag, jstring, (jobject ws, jint w, jint l), return ::toJavaNew(env, L.getWarningIdTag(w, l));)
QN_LOG(getWarningDim, jint, (jobject ws, jint w, jint l), return L.getWarningDim(w, l);)
QN_LOG(getWarningEntIx, jint, (jobject ws, jint w, jint l), return L.getWarningEntIx(w, l);)
