// Java methods of ErrorLog: the switches of the process-wide developer trace log.
#include "com_tavrel_nativejni_ErrorLog.h"

#include "errorlog.h"
#include "jniframe.h"
#include "qnjstring.h"

namespace {

constexpr const char* oom = "Out_of_memory_graphics3d";
constexpr const char* internal = "Internal_error_graphics3d";

// Java's levels 1 to 6 are the native ones from error on; anything else logs nothing.
qnutil::ErrorLog::Level nativeLevel(jint level) {
    return level >= 1 && level <= 6 ? static_cast<qnutil::ErrorLog::Level>(level + 1) : qnutil::ErrorLog::none;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_ErrorLog_nSetActive(JNIEnv* env, jclass, jboolean active) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnutil::ErrorLog::getInstance().setActive(active == JNI_TRUE); });
}

// The path is handed to the system as UTF-8. False when the file cannot be opened, when the
// log has a target already or its settings are fixed.
JNIEXPORT jboolean JNICALL Java_com_tavrel_nativejni_ErrorLog_nSetOutputFile(JNIEnv* env, jclass, jstring path) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        return qnutil::ErrorLog::getInstance().setTargetToFile(qnbase::jStr2CppUTF8Path(env, path)) ? JNI_TRUE
                                                                                                    : JNI_FALSE;
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_ErrorLog_nSetReportLevel(JNIEnv* env, jclass, jint level) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnutil::ErrorLog::getInstance().setReportLevel(nativeLevel(level)); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_ErrorLog_nFlushAfterEachMessage(JNIEnv* env, jclass,
                                                                                jboolean flush) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnutil::ErrorLog::getInstance().flushAfterEachMessage(flush == JNI_TRUE); });
}

}  // extern "C"
