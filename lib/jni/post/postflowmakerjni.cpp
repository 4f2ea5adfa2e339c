// Java methods of post PostFlowMaker: the flow maker's work space, on a field alone or with
// seeds, and its flow lines, the run information of a call released when it returns.
#include "com_tavrel_nativejni_post_PostFlowMaker.h"

#include <memory>

#include "jniframe.h"
#include "runarg.h"
#include "postdata.h"
#include "postjni.h"
#include "prop.h"
#include "wsbox.h"

namespace {

constexpr const char* file = "postflowmakerjni";

template <class F> void run(JNIEnv* env, int line, F&& body) {
    qnjni::frame(env, file, line, "Out_of_memory_post_processing", "Internal_error_post_processing",
                 std::forward<F>(body));
}

std::shared_ptr<PostData> postDataOf(JNIEnv* env, jobject data) {
    return qnjni::getWsObject<qnbase::Serializable, PostData>(env, data);
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostFlowMaker_initWS1(JNIEnv* env, jclass, jobject ws,
                                                                            jobject data) {
    run(env, __LINE__, [&] {
        std::shared_ptr<PostData> field = postDataOf(env, data);
        qnjni::createWs<PostFlowMaker>(env, ws, std::make_shared<PostFlowMaker>(std::move(field)));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostFlowMaker_initWS2(JNIEnv* env, jclass, jobject ws,
                                                                            jobject data1, jobject data2,
                                                                            jobject runnable,
                                                                            jobject runInfo) {
    run(env, __LINE__, [&] {
        std::shared_ptr<PostData> field = postDataOf(env, data1);
        std::shared_ptr<PostData> seeds = postDataOf(env, data2);
        std::shared_ptr<PostFlowMaker> maker;
        {
            // A temporary run information goes as soon as the maker is made.
            qnjni::RunArg info(env, runInfo, runnable);
            maker = std::make_shared<PostFlowMaker>(std::move(field), std::move(seeds), info.get());
        }
        qnjni::createWs<PostFlowMaker>(env, ws, std::move(maker));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostFlowMaker_makeFlow(JNIEnv* env, jclass, jobject ws,
                                                                             jobject prop, jobject data,
                                                                             jobject runnable,
                                                                             jobject runInfo) {
    run(env, __LINE__, [&] {
        PostFlowMaker& maker = qnjni::getWs<PostFlowMaker>(env, ws);
        qnbase::Prop& options = qnjni::getWs<qnbase::Prop>(env, prop);
        std::shared_ptr<PostData> out = postDataOf(env, data);
        qnjni::RunArg info(env, runInfo, runnable);
        maker.makeFlow(options, std::move(out), info.get());
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostFlowMaker_cleanupWS(JNIEnv* env, jclass,
                                                                              jobject ws) {
    run(env, __LINE__, [&] {
        // A box of another class is refused, not released.
        if (qnbase::getWsPtrOrNull(env, ws)) (void)qnjni::getWsBox<PostFlowMaker>(env, ws);
        qnjni::cleanupWs(env, ws);
    });
}

} // extern "C"
