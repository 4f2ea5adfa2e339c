// Java methods of QnNativeUtil: start-up of the native side, the cluster's end, and a few
// process services.
#include "com_tavrel_nativejni_QnNativeUtil.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "exception.h"
#include "fileutil.h"
#include "imagelibrary.h"
#include "jniframe.h"
#include "mesh.h"
#include "processtime.h"
#include "qnjcall.h"
#include "qnjstring.h"
#include "qnjutil.h"
#include "tempsolfactory.h"
#include "tvcluster.h"
#include "tvpost.h"
#include "tvsolver.h"
#include "tvtavrelgeom.h"

namespace {

// The outside initialisations run once per process. The flag is set before the first of them,
// so none is retried and none follows a failing one; the first failure is kept and answers
// every later call, after the VM is recorded.
std::mutex startMutex;
bool started = false;
bool startFailed = false;
qnbase::Exception startFailure;

void startOnce(JNIEnv* env) {
    std::lock_guard<std::mutex> lock(startMutex);
    if (started) {
        qnbase::QnJCall::setJavaVM(env);
        if (startFailed) throw startFailure;
        return;
    }
    started = true;
    try {
        qnpost::initializePost();
        initializeTavrelGeom();
        qnsolver::initializeSolver();
        qncluster::initializeCluster();
        qnmesh::initializeMesh();
    } catch (...) {
        startFailure = qnjni::currentException(QN_HERE, "Out_of_memory_initializing_Tavrel_Korvane",
                                               "Internal_error_initializing_Tavrel_Korvane");
        startFailed = true;
        throw startFailure;
    }
    qnbase::QnJCall::setJavaVM(env);
}

}  // namespace

extern "C" {

// The plain forwards: a qnbase::Exception reaches Java unchanged, anything else as
// "Internal_error_JNI".
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeUtil_initIDs(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, "Internal_error_JNI", "Internal_error_JNI", [&] { qnbase::initIDs(env); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeUtil_setCallbackLoader(JNIEnv* env, jclass, jobject loader) {
    qnjni::frame(env, QN_HERE, "Internal_error_JNI", "Internal_error_JNI", [&] { qnbase::setLoader(env, loader); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeUtil_attachSolutionFactory(JNIEnv* env, jclass,
                                                                                   jobject factory) {
    qnjni::frame(env, QN_HERE, "Internal_error_JNI", "Internal_error_JNI",
                 [&] { solutil::getTempSolFactory(env, factory); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeUtil_initNativeTAVREL(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_initializing_Tavrel_Korvane", "Internal_error_initializing_Tavrel_Korvane",
                 [&] { startOnce(env); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeUtil_initImageLib(JNIEnv* env, jclass, jstring path) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_initImageLib", "Internal_error_initImageLib",
                 [&] { qnbase::loadGraphicsMagick(qnbase::jStr2CppUTF8Path(env, path)); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeUtil_finalizeNativeCluster(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_finalizing_Tavrel_Korvane", "Internal_error_finalizing_Tavrel_Korvane",
                 [&] { qncluster::finalizeCluster(); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeUtil_abortNativeCluster(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_aborting_Tavrel_Korvane", "Internal_error_aborting_Tavrel_Korvane",
                 [&] { qncluster::abortCluster(); });
}

JNIEXPORT jdouble JNICALL Java_com_tavrel_nativejni_QnNativeUtil_getCpuTime(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_in_function_evaluation", "Internal_error_in_function_evaluation",
                        [&] { return qnutil::getProcessWallTime(); });
}

// The name and the value are UTF-8 in the environment.
JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_QnNativeUtil_getEnv(JNIEnv* env, jclass, jstring name) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_in_memory_debugging", "Internal_error_in_memory_debugging",
                        [&]() -> jstring {
                            const char* value = std::getenv(qnbase::jStr2CppUTF8Path(env, name).c_str());
                            if (!value) return nullptr;
                            return toJavaNewUTF(env, value);
                        });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_QnNativeUtil_heapCount(JNIEnv*, jclass) { return 0; }

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeUtil_heapDump(JNIEnv*, jclass) {}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_QnNativeUtil_heapAllocationReport(JNIEnv*, jclass) { return 1; }

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_QnNativeUtil_heapFindLeaksOnExitJNI(JNIEnv*, jclass) { return 1; }

}  // extern "C"
