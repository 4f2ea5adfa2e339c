// Natives of the post-processing tests: the tvpost stand-in's recorder (log, flags, latches,
// scripted lists), the compressor list that animators made later offer, and the result-data
// fixtures.
#include "com_tavrel_nativejni_post_PostFixtures.h"

#include <chrono>
#include <string>
#include <vector>

#include "animator.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "postfixtures.h"
#include "qnjstring.h"
#include "recorder_natives.h"
#include "standinrecorder.h"
#include "tvpost.h"
#include "wsbox.h"

namespace {

standin::StandInRecorder& rec() { return qnpost::standin::recorder(); }

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

std::string str(JNIEnv* env, jstring s) { return qnbase::jStr2CppStr(env, s); }

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_post_PostFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(reset)(JNIEnv* env, jclass) {
    body(env, [&] {
        rec().reset();
        rec().setLatchTimeout(std::chrono::milliseconds(10000));
        qnpost::standin::resetAVICompressors();
    });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(log)(JNIEnv* env, jclass) {
    return body(env, [&] { return toJavaNew(env, recnatives::log(rec())); });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(flags)(JNIEnv* env, jclass) {
    return body(env, [&] { return toJavaNew(env, recnatives::flags(rec())); });
}

JNIEXPORT void JNICALL QN_FIX(latch)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().latch(str(env, op)); });
}

JNIEXPORT void JNICALL QN_FIX(release)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().release(str(env, op)); });
}

JNIEXPORT jboolean JNICALL QN_FIX(awaitLatched)(JNIEnv* env, jclass, jstring op, jint n, jint ms) {
    return body(env, [&]() -> jboolean { return rec().waitLatched(str(env, op), n, std::chrono::milliseconds(ms)); });
}

// Animators made later offer names (UTF-16 units unchanged).
JNIEXPORT void JNICALL QN_FIX(setAVICompressors)(JNIEnv* env, jclass, jobjectArray names) {
    body(env, [&] {
        qnbase::WStringVec list;
        qnbase::jVStr2CppVWStr(env, names, list);
        qnpost::standin::setAVICompressors(std::vector<std::u16string>(list.begin(), list.end()));
    });
}

// The next result of op: a list of doubles.
JNIEXPORT void JNICALL QN_FIX(scriptDoubles)(JNIEnv* env, jclass, jstring op, jdoubleArray v) {
    body(env, [&] {
        PostData::DoubleVec list;
        toCpp(env, v, list);
        rec().script(str(env, op), list);
    });
}

// A new work space in ws holding the unit square of cells x cells cells (kind 0) or the unit
// cube of cells^3 cells (kind 1), grouped in two by x < 0.5 or not grouped.
JNIEXPORT void JNICALL QN_FIX(makeFixture)(JNIEnv* env, jclass, jobject ws, jint kind, jint cells, jboolean grouped) {
    body(env, [&] {
        auto data = std::make_shared<PostData>(kind == 0 ? postfixtures::square(cells) : postfixtures::cube(cells));
        if (!grouped) data->getGrouping().clear();
        qnjni::createWs<qnbase::Serializable>(env, ws, std::move(data));
    });
}

}  // extern "C"
