// Java methods of util AnimatorUtilJNI: the animator's work space, its compressor and quality
// settings, and the AVI and Flash exports, under the call guards of the class (exclusive for
// the exports and the quality factor, shared for the other settings, none for the work space).
#include "com_tavrel_nativejni_util_AnimatorUtilJNI.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animator.h"
#include "jniframe.h"
#include "postjni.h"
#include "qnjcall.h"
#include "qnjstring.h"
#include "runarg.h"
#include "runinfo.h"
#include "wsbox.h"

namespace {

// Drives one Animator, boxed in the Java object ws, from creation through its settings to the
// export of a list of frames. Every entry point goes through run, which opens the error frame
// first and then, if asked, the call guard, and only then executes the body. createAnimator has to
// precede the settings and exports. The exports convert their Java strings into local copies and
// take run information as optional.
constexpr const char* file = "AnimatorUtilJNI";

// Selects the QnJCall for a method: None makes no such object, Shared makes one with its exclusive
// flag false, and Exclusive makes one with the flag true.
enum class Guard { None, Shared, Exclusive };

template <class R, class F>
R run(JNIEnv* env, int line, Guard guard, F&& body) {
    // The line comes from the caller, because __LINE__ expanded here would name this helper for
    // each method.
    return qnjni::frame(env, file, line, "Out_of_memory_post_processing", "Internal_error_post_processing",
                        [&]() -> R {
                            // Declared inside the frame's lambda, so the guard is released as soon
                            // as the body returns or throws, and a failure to obtain it is still
                            // handled by the frame.
                            std::optional<qnbase::QnJCall> call;
                            if (guard != Guard::None) call.emplace(env, guard == Guard::Exclusive, file, line);
                            return body();
                        });
}

qnpost::Animator& animatorOf(JNIEnv* env, jobject ws) { return qnjni::getWs<qnpost::Animator>(env, ws); }

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_AnimatorUtilJNI_createAnimator(JNIEnv* env, jclass, jobject ws) {
    run<void>(env, __LINE__, Guard::None,
              [&] { qnjni::createWs<qnpost::Animator>(env, ws, std::make_shared<qnpost::Animator>()); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_AnimatorUtilJNI_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    run<void>(env, __LINE__, Guard::None, [&] {
        // A box of another class is refused, not released.
        if (qnbase::getWsPtrOrNull(env, ws)) (void)qnjni::getWsBox<qnpost::Animator>(env, ws);
        // Also reached for an empty box, for which the class check above is skipped. That check
        // calls getWsBox only for its refusal and drops the result.
        qnjni::cleanupWs(env, ws);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_util_AnimatorUtilJNI_getAVICompressors(JNIEnv* env, jclass,
                                                                                               jobject ws) {
    return run<jobjectArray>(env, __LINE__, Guard::Shared, [&] {
        const std::vector<std::u16string>& list = animatorOf(env, ws).getAVICompressors();
        // The converter wants its own container type, so the names are copied one by one. The
        // order is kept: the name at position 2 of the list is at index 2 of the Java array.
        qnbase::WStringVec names(list.begin(), list.end());
        jobjectArray out = nullptr;
        qnbase::cppVWStr2jVStr(env, names, out);
        return out;
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_AnimatorUtilJNI_setAVICompressor(JNIEnv* env, jclass, jobject ws,
                                                                                      jint i) {
    run<void>(env, __LINE__, Guard::Shared, [&] { animatorOf(env, ws).setAVICompressor(i); });
}

JNIEXPORT jdouble JNICALL Java_com_tavrel_nativejni_util_AnimatorUtilJNI_getAVIQualityFactor(JNIEnv* env, jclass,
                                                                                            jobject ws) {
    return run<jdouble>(env, __LINE__, Guard::Shared, [&] { return animatorOf(env, ws).getAVIQualityFactor(); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_AnimatorUtilJNI_setAVIQualityFactor(JNIEnv* env, jclass,
                                                                                         jobject ws, jdouble factor) {
    // Exclusive where the getter is shared, so that no other guarded call can read the factor
    // while it changes.
    run<void>(env, __LINE__, Guard::Exclusive, [&] { animatorOf(env, ws).setAVIQualityFactor(factor); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_AnimatorUtilJNI_createCompressedAVI(
    JNIEnv* env, jclass, jobject ws, jobjectArray names, jint n, jstring s1, jstring s2, jobject runnable,
    jobject runInfo) {
    run<void>(env, __LINE__, Guard::Exclusive, [&] {
        // Unboxed first, so a missing animator fails before any string is converted.
        qnpost::Animator& animator = animatorOf(env, ws);
        std::u16string path;
        std::u16string folder;
        qnbase::jStr2CppWStr(env, s1, path);
        qnbase::jStr2CppWStr(env, s2, folder);
        qnbase::WStringVec converted;
        // Two steps are needed: the converter fills a WStringVec, while the animator takes a
        // std::vector.
        qnbase::jVStr2CppVWStr(env, names, converted);
        const std::vector<std::u16string> frames(converted.begin(), converted.end());
        // The run information is optional: without it the animator gets a null pointer and the
        // runnable goes unused. The binding happens in the argument list, so it takes place only
        // after all the conversions above have succeeded.
        animator.createCompressedAVI(frames, n, path, folder, qnjni::boundRunOrNull(env, runInfo, runnable));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_AnimatorUtilJNI_createFlash(JNIEnv* env, jclass, jobject ws,
                                                                                 jobjectArray names, jint i1, jint i2,
                                                                                 jint i3, jint i4, jint i5, jstring s,
                                                                                 jobject runnable, jobject runInfo) {
    run<void>(env, __LINE__, Guard::Exclusive, [&] {
        qnpost::Animator& animator = animatorOf(env, ws);
        std::string path;
        // This export takes narrow strings where the AVI one takes UTF-16, so the converters of
        // the two methods are not interchangeable.
        qnbase::jStr2CppStr(env, s, path);
        qnbase::StringVec converted;
        qnbase::jVStr2CppVStr(env, names, converted);
        const std::vector<std::string> frames(converted.begin(), converted.end());
        // The five numbers are passed on unchanged and in order. They share one type, so the
        // compiler would not notice two of them swapped.
        animator.createFlash(frames, i1, i2, i3, i4, i5, path, qnjni::boundRunOrNull(env, runInfo, runnable));
    });
}

}  // extern "C"
