// Natives of the maker tests: result-data fields of the square and the cube (the fixtures of the
// tvpost maker tests) and points, each put into an empty PostData work space.
#include "com_tavrel_nativejni_post_PostMakerFixtures.h"

#include <vector>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "makerfixtures.h"
#include "wsbox.h"

namespace {

template <class F> void body(JNIEnv* env, F&& f) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

std::vector<makerfixtures::Row> rowsOf(JNIEnv* env, jintArray rows) {
    std::vector<int> r;
    toCpp(env, rows, r);
    std::vector<makerfixtures::Row> out;
    for (int k : r)
        out.push_back(static_cast<makerfixtures::Row>(k));
    return out;
}

} // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_post_PostMakerFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(square)(JNIEnv* env, jclass, jobject ws, jintArray rows, jint cells) {
    body(env, [&] {
        qnjni::createWs<qnbase::Serializable>(env, ws, makerfixtures::square(rowsOf(env, rows), cells));
    });
}

JNIEXPORT void JNICALL QN_FIX(cube)(JNIEnv* env, jclass, jobject ws, jintArray rows, jint cells) {
    body(env, [&] {
        qnjni::createWs<qnbase::Serializable>(env, ws, makerfixtures::cube(rowsOf(env, rows), cells));
    });
}

JNIEXPORT void JNICALL QN_FIX(points)(JNIEnv* env, jclass, jobject ws, jobjectArray pts) {
    body(env, [&] {
        std::vector<std::vector<double>> p;
        toCpp(env, pts, p);
        qnjni::createWs<qnbase::Serializable>(env, ws, makerfixtures::points(p));
    });
}

} // extern "C"
