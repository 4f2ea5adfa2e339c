// Java methods of data FreeDrawEditGenericRepJNI: the work space of one generic representation
// of a free-drawing object, made empty, released and shared as the other work spaces are.
#include "com_tavrel_nativejni_data_FreeDrawEditGenericRepJNI.h"

#include <memory>

#include "draweditmanagerupdatedata.h"
#include "jniframe.h"
#include "wsbox.h"

namespace {

using Family = qnutil::FreeDrawEditGenericRep;

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_REP(name, R, params, ...)                                                                        \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_data_FreeDrawEditGenericRepJNI_##name(       \
        JNIEnv* env, jclass, QN_ARGS params) {                                                              \
        return qnjni::frame(env, QN_HERE, kOom, kInternal, [&]() -> R { __VA_ARGS__ });                     \
    }

QN_REP(create, void, (jobject ws), qnjni::createWs<Family>(env, ws, std::make_shared<Family>());)
QN_REP(cleanupWS, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_REP(initProxy, void, (jobject ws, jobject proxy), qnjni::shareWs<Family>(env, ws, proxy);)
QN_REP(updateFromProxy, void, (jobject ws, jobject proxy), qnjni::shareWs<Family>(env, proxy, ws);)
