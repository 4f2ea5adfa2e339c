// Java methods of server QnRunnable: the run-information store of a runnable, its runs, cancel and
// stop, and the polls of progress, messages and plot data.
#include "com_tavrel_nativejni_server_QnRunnable.h"

#include <memory>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "runinfo.h"
#include "wsbox.h"

namespace {

// Gives Java a handle on one run: createRunInfo boxes a RunInfo in the Java object info, and the
// other methods take it out of that box, call a member of it and turn the result into Java values.
// createRunInfo therefore has to come first, and cleanupWS ends the cycle. The polls share two
// helpers, polled for numbers and utf8Strings for texts, which fill a local list and convert it.
// No QnJCall is made here, unlike in the solver entry points, so a poll or a cancel does not wait
// for the exclusive guard that a running solver call holds.
constexpr const char* oom = "Out_of_memory_runnable_processing";
constexpr const char* internal = "Internal_error_runnable_processing";

// The result is a borrowed reference without a share in the object, so it must not be kept after
// the call. Unlike getWsOrNull it offers no null to test for, which is why the callers use it
// directly.
qnutil::RunInfo& store(JNIEnv* env, jobject info) { return qnjni::getWs<qnutil::RunInfo>(env, info); }

// One of the store's lists as a new Java array.
template <class T, class Get>
auto polled(JNIEnv* env, jobject info, Get get) {
    // The list is new on each call, so nothing is carried over from an earlier poll. T cannot be
    // deduced from the arguments and has to be named by the caller.
    qnvec::Vector<T> list;
    get(store(env, info), list);
    // The overload for T decides the Java type: double gives a jdoubleArray, int a jintArray and a
    // vector of doubles a jobjectArray. The auto return type passes that on to the entry point.
    return toJavaNew(env, list);
}

// Only const getters that fill a list of strings fit this pointer type. Their texts must be UTF-8,
// as the converter reads them that way.
jobjectArray utf8Strings(JNIEnv* env, jobject info,
                         void (qnutil::RunInfo::*get)(qnvec::Vector<std::string>&) const) {
    // Filled by the getter and dropped after the conversion, so the Java array does not refer to
    // it.
    qnvec::Vector<std::string> list;
    (store(env, info).*get)(list);
    return qnbase::cppVUTF8Str2jVStr(env, list);
}

}  // namespace

// Builds the symbol that the JVM looks up from package, class and method: QN_RUNNABLE(stop)
// becomes Java_com_tavrel_nativejni_server_QnRunnable_stop. Renaming the Java class or package
// breaks the link unless this prefix changes too.
#define QN_RUNNABLE(name) Java_com_tavrel_nativejni_server_QnRunnable_##name

extern "C" {

// The RunInfo is complete before createWs is called, so a failure while it is made leaves the box
// of info as it was.
JNIEXPORT void JNICALL QN_RUNNABLE(createRunInfo)(JNIEnv* env, jobject, jobject info) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnjni::createWs<qnutil::RunInfo>(env, info, std::make_shared<qnutil::RunInfo>()); });
}

// The receiver is the runnable of the run.
JNIEXPORT void JNICALL QN_RUNNABLE(initRun)(JNIEnv* env, jobject self, jobject info, jboolean convergence,
                                            jboolean clear) {
    // A jboolean is an unsigned 8-bit number, and comparing it with JNI_TRUE makes it a bool: 1
    // gives true, while 0 or a stray value such as 2 gives false.
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { store(env, info).initRun(env, self, convergence == JNI_TRUE, clear == JNI_TRUE); });
}

// The request reaches an operation in progress through the shared object: a solver call given the
// same info unboxes the same RunInfo, so this has to be called from another thread than the one
// the solver occupies.
JNIEXPORT void JNICALL QN_RUNNABLE(cancel)(JNIEnv* env, jobject, jobject info) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { store(env, info).cancel(); });
}

JNIEXPORT void JNICALL QN_RUNNABLE(stop)(JNIEnv* env, jobject, jobject info, jint level) {
    // The level is handed on as it came, so any limit on it has to come from RunInfo::stop.
    qnjni::frame(env, QN_HERE, oom, internal, [&] { store(env, info).stop(level); });
}

// This method and getNMessages pass the geometry error keys, not the pair defined at the top, so
// code that tells failures apart by key must expect both pairs from this class.
JNIEXPORT jint JNICALL QN_RUNNABLE(getNLogs)(JNIEnv* env, jobject, jobject info) {
    // The cast fixes the return type of the lambda, and with it that of the frame, to jint
    // whatever type the count has.
    return qnjni::frame(env, QN_HERE, "Out_of_memory_geometry_processing", "Internal_error_geometry_processing",
                        [&] { return static_cast<jint>(store(env, info).getNLogs()); });
}

// Nothing is held between two polls, so a run in another thread may add messages after this count
// is taken. Callers should go by the length of the array that getMessages returns.
JNIEXPORT jint JNICALL QN_RUNNABLE(getNMessages)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_geometry_processing", "Internal_error_geometry_processing",
                        [&] { return static_cast<jint>(store(env, info).getNMessages()); });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getRunInfoDescr)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnvec::Vector<std::string> list;
        // The same fill and convert steps as in utf8Strings, written out for this getter.
        store(env, info).getRunInfoDescr(list);
        return qnbase::cppVUTF8Str2jVStr(env, list);
    });
}

JNIEXPORT jdoubleArray JNICALL QN_RUNNABLE(getRunInfoValues)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        // The auto parameter takes on the type of polled's local list, here a vector of double, so
        // the type is named only once.
        return polled<double>(env, info, [](qnutil::RunInfo& r, auto& l) { r.getRunInfoValues(l); });
    });
}

JNIEXPORT jintArray JNICALL QN_RUNNABLE(getRunInfoStoppable)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        return polled<int>(env, info, [](qnutil::RunInfo& r, auto& l) { r.getRunInfoStoppable(l); });
    });
}

JNIEXPORT jintArray JNICALL QN_RUNNABLE(getMessageDepths)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        return polled<int>(env, info, [](qnutil::RunInfo& r, auto& l) { r.getMessageDepths(l); });
    });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getMessages)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnvec::Vector<qnbase::UString> list;
        store(env, info).getMessages(list);
        // The converter for UString lists hands its array back through its last argument instead
        // of returning it, hence the local variable.
        jobjectArray out = nullptr;
        qnbase::cppVUStr2jVStr(env, list, out);
        return out;
    });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getConvDescr)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return utf8Strings(env, info, &qnutil::RunInfo::getConvDescr); });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getConvTitle)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return utf8Strings(env, info, &qnutil::RunInfo::getConvTitle); });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getConvXlabel)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return utf8Strings(env, info, &qnutil::RunInfo::getConvXlabel); });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getConvYlabel)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return utf8Strings(env, info, &qnutil::RunInfo::getConvYlabel); });
}

JNIEXPORT jintArray JNICALL QN_RUNNABLE(getConvAxis)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        return polled<int>(env, info, [](qnutil::RunInfo& r, auto& l) { r.getConvAxis(l); });
    });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getConvergence)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        // T is itself a vector here, so the list has two levels and comes back as an object array
        // instead of a primitive one.
        return polled<qnvec::Vector<double>>(env, info, [](qnutil::RunInfo& r, auto& l) { r.getConvergence(l); });
    });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getSolverPlotTitles)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return utf8Strings(env, info, &qnutil::RunInfo::getSolverPlotTitles); });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getSolverPlotTitlesLocal)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return utf8Strings(env, info, &qnutil::RunInfo::getSolverPlotTitlesLocal); });
}

JNIEXPORT jobjectArray JNICALL QN_RUNNABLE(getSolverPlotData)(JNIEnv* env, jobject, jobject info) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        return polled<qnvec::Vector<double>>(env, info, [](qnutil::RunInfo& r, auto& l) { r.getSolverPlotData(l); });
    });
}

// No Java monitor is entered.
JNIEXPORT void JNICALL QN_RUNNABLE(setProgressMessage)(JNIEnv* env, jobject, jobject info, jstring message) {
    // C++17 evaluates the called expression before its arguments, so the box is opened before the
    // message is converted, and a failure on info comes ahead of one on the text.
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { store(env, info).setSynchedProgressMessage(qnbase::jStr2CppUTF8Str(env, message)); });
}

// References from store() do not keep the object alive, so no other call may still be working on
// info, a solver call included. Afterwards the other methods need a new createRunInfo.
JNIEXPORT void JNICALL QN_RUNNABLE(cleanupWS)(JNIEnv* env, jobject, jobject info) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, info); });
}

}  // extern "C"
