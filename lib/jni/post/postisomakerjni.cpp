// Java methods of post PostIsoMaker: the iso maker's work space and its plain and filled iso
// plots, each given the run information of its call.
#include "com_tavrel_nativejni_post_PostIsoMaker.h"

#include <memory>
#include <vector>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "runarg.h"
#include "postdata.h"
#include "postjni.h"
#include "prop.h"
#include "wsbox.h"

namespace {

constexpr const char* file = "postisomakerjni";

template <class F> void run(JNIEnv* env, int line, F&& body) {
    qnjni::frame(env, file, line, "Out_of_memory_post_processing", "Internal_error_post_processing",
                 std::forward<F>(body));
}

std::shared_ptr<PostData> postDataOf(JNIEnv* env, jobject data) {
    return qnjni::getWsObject<qnbase::Serializable, PostData>(env, data);
}

using Make = void (PostIsoMaker::*)(std::shared_ptr<PostData>, int, const std::vector<int>&, bool,
                                    qnbase::Prop&, qnutil::RunInfo&) const;

void make(JNIEnv* env, Make op, jobject ws, jobject data, jint n, jintArray indices, jboolean flag,
          jobject prop, jobject runnable, jobject runInfo) {
    const PostIsoMaker& maker = qnjni::getWs<PostIsoMaker>(env, ws);
    std::shared_ptr<PostData> out = postDataOf(env, data);
    std::vector<int> rows;
    toCpp(env, indices, rows);
    qnbase::Prop& options = qnjni::getWs<qnbase::Prop>(env, prop);
    qnjni::RunArg info(env, runInfo, runnable);
    (maker.*op)(std::move(out), n, rows, flag != JNI_FALSE, options, info.get());
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostIsoMaker_initWS(JNIEnv* env, jclass, jobject ws,
                                                                          jobject data) {
    run(env, __LINE__, [&] {
        std::shared_ptr<PostData> field = postDataOf(env, data);
        qnjni::createWs<PostIsoMaker>(env, ws, std::make_shared<PostIsoMaker>(std::move(field)));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostIsoMaker_clear(JNIEnv* env, jclass, jobject ws) {
    run(env, __LINE__, [&] { qnjni::getWs<PostIsoMaker>(env, ws).clear(); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostIsoMaker_makeIso(JNIEnv* env, jclass, jobject ws,
                                                                           jobject data, jint n,
                                                                           jintArray indices, jboolean flag,
                                                                           jobject prop, jobject runnable,
                                                                           jobject runInfo) {
    run(env, __LINE__,
        [&] { make(env, &PostIsoMaker::makeIso, ws, data, n, indices, flag, prop, runnable, runInfo); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostIsoMaker_makeIsoFilled(
    JNIEnv* env, jclass, jobject ws, jobject data, jint n, jintArray indices, jboolean flag, jobject prop,
    jobject runnable, jobject runInfo) {
    run(env, __LINE__, [&] {
        make(env, &PostIsoMaker::makeIsoFilled, ws, data, n, indices, flag, prop, runnable, runInfo);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostIsoMaker_cleanupWS(JNIEnv* env, jclass,
                                                                             jobject ws) {
    run(env, __LINE__, [&] {
        // A box of another class is refused, not released.
        if (qnbase::getWsPtrOrNull(env, ws)) (void)qnjni::getWsBox<PostIsoMaker>(env, ws);
        qnjni::cleanupWs(env, ws);
    });
}

} // extern "C"
