// Java methods of post PostAberrationMaker: the maker's work space on a result-data object, its
// Zernike fit, the copy of its coefficients and the series at other points.
#include "com_tavrel_nativejni_post_PostAberrationMaker.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "array.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "postargs.h"
#include "postdata.h"
#include "postjni.h"
#include "wsbox.h"

namespace {

// Keeps one PostAberrationMaker in the box of ws between Java calls, so that the calls work on the
// same maker. initWS must come first, since the Zernike methods fetch the maker from that box and
// fail without one. Result data arrive as shares of PostData objects and Java arrays as native
// copies, and cleanupWS ends the use of the box.
constexpr const char* file = "postaberrationmakerjni";

// The work-space methods answer with the post-processing keys, the Zernike methods with the
// extended-mesh ones.
template <class F>
void runPost(JNIEnv* env, int line, F&& body) {
    // The line is a parameter because __LINE__ is taken in the Java method that calls, so a
    // failure is reported there and not at this helper.
    qnjni::frame(env, file, line, "Out_of_memory_post_processing", "Internal_error_post_processing",
                 std::forward<F>(body));
}

template <class F>
void runXmesh(JNIEnv* env, int line, F&& body) {
    qnjni::frame(env, file, line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                 std::forward<F>(body));
}

// This gives a plain reference, with the box still the owner, so it is for use within one call
// only.
PostAberrationMaker& makerOf(JNIEnv* env, jobject ws) { return qnjni::getWs<PostAberrationMaker>(env, ws); }

// Unlike makerOf this returns a share, since the maker is handed the object itself and not just a
// look at it.
std::shared_ptr<PostData> postOf(JNIEnv* env, jobject data) {
    return qnjni::getWsObject<qnbase::Serializable, PostData>(env, data);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostAberrationMaker_initWS(JNIEnv* env, jclass, jobject ws,
                                                                                  jobject data) {
    runPost(env, __LINE__, [&] {
        // The data are resolved before createWs, so a wrong data object fails before a maker is
        // made or ws is changed.
        std::shared_ptr<PostData> pd = postOf(env, data);
        qnjni::createWs<PostAberrationMaker>(env, ws, std::make_shared<PostAberrationMaker>(std::move(pd)));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostAberrationMaker_zernikeCoeffs(JNIEnv* env, jclass,
                                                                                         jobject ws, jint a, jint b,
                                                                                         jdoubleArray x,
                                                                                         jdoubleArray y) {
    runXmesh(env, __LINE__, [&] {
        PostAberrationMaker& maker = makerOf(env, ws);
        // Both arrays are converted before the fit starts, so a failing conversion leaves the
        // maker untouched.
        const Array<double, 1> centre = qnpostjni::vec(env, x);
        const Array<double, 1> radius = qnpostjni::vec(env, y);
        maker.zernikeCoeffs(a, b, centre, radius);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostAberrationMaker_copyZernikeCoeffs(JNIEnv* env, jclass,
                                                                                             jobject ws,
                                                                                             jobject data) {
    runXmesh(env, __LINE__, [&] {
        PostAberrationMaker& maker = makerOf(env, ws);
        maker.copyZernikeCoeffs(postOf(env, data));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostAberrationMaker_zernikeInterp(JNIEnv* env, jclass,
                                                                                         jobject ws, jobject data,
                                                                                         jint a, jint b,
                                                                                         jbooleanArray mask,
                                                                                         jdoubleArray v) {
    runXmesh(env, __LINE__, [&] {
        // The data are looked up before the maker here, the reverse of copyZernikeCoeffs, so when
        // both are bad the failure is about data.
        std::shared_ptr<PostData> pd = postOf(env, data);
        PostAberrationMaker& maker = makerOf(env, ws);
        std::vector<bool> bits = qnpostjni::mask(env, mask);
        const Array<double, 1> pupil = qnpostjni::vec(env, v);
        maker.zernikeInterp(std::move(pd), a, b, bits, pupil);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_post_PostAberrationMaker_cleanupWS(JNIEnv* env, jclass,
                                                                                     jobject ws) {
    runPost(env, __LINE__, [&] {
        // The box is fetched only for its class check, so a box of another kind fails before
        // anything is cleaned. A peer of 0 skips the check, since there is no box to look at.
        if (qnbase::getWsPtrOrNull(env, ws)) (void)qnjni::getWsBox<PostAberrationMaker>(env, ws);
        qnjni::cleanupWs(env, ws);
    });
}

}  // extern "C"
