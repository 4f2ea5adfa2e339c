// Natives of the post-data object tests: the post-processing stand-in's log and scripts, an
// object with given normals, and looks at the native object behind a work space.
#include "com_tavrel_nativejni_data_RenderPostFixtures.h"

#include <memory>
#include <string>
#include <vector>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "postdataobject.h"
#include "postdataobjectalgo.h"
#include "qnjstring.h"
#include "recorder_natives.h"
#include "standinrecorder.h"
#include "tvpost.h"
#include "wsbox.h"

namespace {

using Rec = standin::StandInRecorder;

Rec& rec() {
    return qnpost::standin::recorder();
}

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

const qndatacarrier::PostDataObject& postOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, qndatacarrier::PostDataObject>(env, ws);
}

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_data_RenderPostFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(reset)(JNIEnv* env, jclass) {
    body(env, [&] { rec().reset(); });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(log)(JNIEnv* env, jclass) {
    return body(env, [&] { return toJavaNew(env, recnatives::log(rec())); });
}

// The next call of op gives these output lists (out0, out1, ..., then the rows).
JNIEXPORT void JNICALL QN_FIX(scriptLists)(JNIEnv* env, jclass, jstring op, jobjectArray lists) {
    body(env, [&] {
        std::vector<std::vector<double>> rows;
        toCpp(env, lists, rows);
        PostDataObjectAlgo::Lists scripted;
        for (const auto& r : rows) scripted.emplace_back(r.begin(), r.end());
        rec().script(qnbase::jStr2CppStr(env, op), scripted);
    });
}

JNIEXPORT jint JNICALL QN_FIX(nativeType)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&]() -> jint { return postOf(env, ws).getType(); });
}

JNIEXPORT jint JNICALL QN_FIX(flags)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&]() -> jint { return postOf(env, ws).getFlags(); });
}

// The row that native data type t reads in ws's layout, -1 when absent.
JNIEXPORT jint JNICALL QN_FIX(layoutRow)(JNIEnv* env, jclass, jobject ws, jint t) {
    return body(env, [&]() -> jint {
        return postOf(env, ws).info().getIndex(static_cast<qndatacarrier::PostDataInfo::DataType>(t));
    });
}

// Gives group 0 of ws's object (which must have one) the normals and indices given.
JNIEXPORT void JNICALL QN_FIX(makeNormalsObject)(JNIEnv* env, jclass, jobject ws, jobjectArray normals,
                                                 jintArray indices) {
    body(env, [&] {
        std::vector<std::vector<float>> rows;
        toCpp(env, normals, rows);
        std::vector<int> list;
        toCpp(env, indices, list);
        auto p = std::make_shared<qndatacarrier::PostDataObject>();
        using Rows = std::vector<std::vector<double>>;
        p->addVertices(std::make_shared<Rows>(Rows{{0, 1}, {0, 0}, {0, 0}}));
        p->addNormals(std::make_shared<std::vector<std::vector<float>>>(std::move(rows)),
                      std::make_shared<std::vector<int>>(std::move(list)));
        qnjni::createWs<qnbase::Serializable>(env, ws, p);
    });
}

}  // extern "C"
