// Java methods of server QnRunLog: a log level of a run, opened and written from Java.
#include "com_tavrel_nativejni_server_QnRunLog.h"

#include <memory>
#include <string>

#include "jniframe.h"
#include "qnjstring.h"
#include "runinfo.h"
#include "runlog.h"
#include "wsbox.h"

namespace {

// Lets Java code report on its own work as one level of a run. createNativeRunLog takes the run
// from info's box, builds a RunLog on it and boxes that in the Java object log; the other methods
// reach it through runLog, so they need that call first. Methods with a single text argument share
// withText. Cleaning up the log before the run keeps the closing of its level on a live run.
constexpr const char* oom = "Out_of_memory_runnable_processing";
constexpr const char* internal = "Internal_error_runnable_processing";

qnutil::RunLog& runLog(JNIEnv* env, jobject log) { return qnjni::getWs<qnutil::RunLog>(env, log); }

// Calls (log.*set)(text as UTF-8) inside the frame.
void withText(JNIEnv* env, jobject log, jstring text, void (qnutil::RunLog::*set)(const std::string&)) {
    // The log is unboxed before the text is converted, as C++17 evaluates the called expression
    // ahead of its arguments.
    qnjni::frame(env, QN_HERE, oom, internal, [&] { (runLog(env, log).*set)(qnbase::jStr2CppUTF8Str(env, text)); });
}

}  // namespace

#define QN_RUNLOG(name) Java_com_tavrel_nativejni_server_QnRunLog_##name

extern "C" {

// Registers the log at the next level of an active run, without a Java monitor for its updates;
// a run not started gives an unregistered log.
JNIEXPORT void JNICALL QN_RUNLOG(createNativeRunLog)(JNIEnv* env, jclass, jobject log, jobject info, jobject runnable,
                                                     jstring description, jboolean stoppable) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& run = qnjni::getWs<qnutil::RunInfo>(env, info);
        // Bound before the log is built, so that the run already has its runnable when the new
        // level is registered.
        run.setjRunnable(env, runnable);
        // Converted before the log exists, so a failing conversion leaves no level opened.
        std::string text = qnbase::jStr2CppUTF8Str(env, description);
        auto made = std::make_shared<qnutil::RunLog>(run, false, false);
        // Comes before the boxing: if init throws, made is the sole owner and destroys the log,
        // and Java never gets one that is half set up.
        made->init(text, stoppable == JNI_TRUE);
        // Moving the pointer leaves the box with this function's share, so made does not keep the
        // log alive alongside it.
        qnjni::createWs<qnutil::RunLog>(env, log, std::move(made));
    });
}

JNIEXPORT void JNICALL QN_RUNLOG(setParam)(JNIEnv* env, jclass, jobject log, jstring name, jdouble value) {
    // Written out because withText only fits members that take one string and nothing else.
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { runLog(env, log).setParam(qnbase::jStr2CppUTF8Str(env, name), value); });
}

JNIEXPORT void JNICALL QN_RUNLOG(setProgress)(JNIEnv* env, jclass, jobject log, jdouble progress) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { runLog(env, log).setProgress(progress); });
}

JNIEXPORT void JNICALL QN_RUNLOG(setProgressScale)(JNIEnv* env, jclass, jobject log, jdouble scale) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { runLog(env, log).setProgressScale(scale); });
}

JNIEXPORT void JNICALL QN_RUNLOG(setDescription)(JNIEnv* env, jclass, jobject log, jstring text) {
    withText(env, log, text, &qnutil::RunLog::setDescription);
}

JNIEXPORT jboolean JNICALL QN_RUNLOG(isStopped)(JNIEnv* env, jclass, jobject log) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return runLog(env, log).isStopped() ? JNI_TRUE : JNI_FALSE; });
}

// Freeing the log closes its level.
JNIEXPORT void JNICALL QN_RUNLOG(cleanupWS)(JNIEnv* env, jclass, jobject log) {
    // The keys passed here are the property ones, unlike in the other methods of this class.
    qnjni::frame(env, QN_HERE, "Out_of_memory_property_processing", "Internal_error_property_processing",
                 [&] { qnjni::cleanupWs(env, log); });
}

JNIEXPORT void JNICALL QN_RUNLOG(addWarning)(JNIEnv* env, jclass, jobject log, jstring text) {
    withText(env, log, text, &qnutil::RunLog::addWarning);
}

JNIEXPORT void JNICALL QN_RUNLOG(addMessage)(JNIEnv* env, jclass, jobject log, jstring text) {
    withText(env, log, text, &qnutil::RunLog::addMessage);
}

JNIEXPORT void JNICALL QN_RUNLOG(addGUIMessage)(JNIEnv* env, jclass, jobject log, jstring text) {
    withText(env, log, text, &qnutil::RunLog::addGUIMessage);
}

}  // extern "C"
