// Java methods of post PostSpotDiagramMaker: the maker's work space on a result-data object
// (all spots, or the listed ones from two chosen coordinate rows), the annotation rows and the
// update of a result-data object's coordinates.
#include "com_tavrel_nativejni_post_PostSpotDiagramMaker.h"

#include <memory>
#include <vector>

#include "converted.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "postdata.h"
#include "postjni.h"
#include "wsbox.h"

namespace {

constexpr const char* file = "postspotdiagrammakerjni";

// The work-space methods answer with the post-processing keys, the annotation methods and the
// coordinate update with the extended-mesh ones.
template <class R, class F>
R runPost(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, file, line, "Out_of_memory_post_processing", "Internal_error_post_processing",
                        std::forward<F>(body));
}

template <class R, class F>
R runXmesh(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, file, line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                        std::forward<F>(body));
}

PostSpotDiagramMaker& makerOf(JNIEnv* env, jobject ws) { return qnjni::getWs<PostSpotDiagramMaker>(env, ws); }

std::shared_ptr<PostData> postOf(JNIEnv* env, jobject data) {
    return qnjni::getWsObject<qnbase::Serializable, PostData>(env, data);
}

std::vector<int> ints(JNIEnv* env, jintArray a) {
    return qnjni::converted<std::vector<int>>(env, a);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL
Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_initWS__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2DDDDZZ(
    JNIEnv* env, jclass, jobject ws, jobject data, jdouble a, jdouble b, jdouble c, jdouble d, jboolean f1,
    jboolean f2) {
    runPost<void>(env, __LINE__, [&] {
        std::shared_ptr<PostData> pd = postOf(env, data);
        qnjni::createWs<PostSpotDiagramMaker>(
            env, ws, std::make_shared<PostSpotDiagramMaker>(std::move(pd), a, b, c, d, f1 != 0, f2 != 0));
    });
}

JNIEXPORT void JNICALL
Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_initWS__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2_3IIIDDDDZZ(
    JNIEnv* env, jclass, jobject ws, jobject data, jintArray indices, jint m, jint n, jdouble a, jdouble b,
    jdouble c, jdouble d, jboolean f1, jboolean f2) {
    runPost<void>(env, __LINE__, [&] {
        std::shared_ptr<PostData> pd = postOf(env, data);
        std::vector<int> spots = ints(env, indices);
        qnjni::createWs<PostSpotDiagramMaker>(
            env, ws,
            std::make_shared<PostSpotDiagramMaker>(std::move(pd), std::move(spots), m, n, a, b, c, d, f1 != 0,
                                                   f2 != 0));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_getAnnotationAverage(
    JNIEnv* env, jclass, jobject ws, jintArray indices, jint n) {
    return runXmesh<jobjectArray>(env, __LINE__, [&] {
        PostSpotDiagramMaker& maker = makerOf(env, ws);
        return toJavaNew(env, maker.getAnnotationAverage(ints(env, indices), n));
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_getAnnotationLocalCoords(
    JNIEnv* env, jclass, jobject ws, jint n) {
    return runXmesh<jobjectArray>(env, __LINE__,
                                  [&] { return toJavaNew(env, makerOf(env, ws).getAnnotationLocalCoords(n)); });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_getAnnotationMinMax(
    JNIEnv* env, jclass, jobject ws, jint a, jint b) {
    return runXmesh<jobjectArray>(env, __LINE__,
                                  [&] { return toJavaNew(env, makerOf(env, ws).getAnnotationMinMax(a, b)); });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_getAnnotationSpotSizeMax(
    JNIEnv* env, jclass, jobject ws, jint n) {
    return runXmesh<jobjectArray>(env, __LINE__,
                                  [&] { return toJavaNew(env, makerOf(env, ws).getAnnotationSpotSizeMax(n)); });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_getAnnotationSpotSizeRMS(
    JNIEnv* env, jclass, jobject ws, jint n) {
    return runXmesh<jobjectArray>(env, __LINE__,
                                  [&] { return toJavaNew(env, makerOf(env, ws).getAnnotationSpotSizeRMS(n)); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_updatePostDataCoords(JNIEnv* env, jclass,
                                                                                                jobject ws,
                                                                                                jobject data) {
    runXmesh<void>(env, __LINE__, [&] {
        std::shared_ptr<PostData> pd = postOf(env, data);
        makerOf(env, ws).updatePostDataCoords(std::move(pd));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostSpotDiagramMaker_cleanupWS(JNIEnv* env, jclass,
                                                                                      jobject ws) {
    runPost<void>(env, __LINE__, [&] {
        if (qnbase::getWsPtrOrNull(env, ws)) (void)qnjni::getWsBox<PostSpotDiagramMaker>(env, ws);
        qnjni::cleanupWs(env, ws);
    });
}

}  // extern "C"
