// Java methods of xmesh ROMData: the work space of a solution's reduced-order-model data and
// its entries by name.
#include "com_tavrel_nativejni_xmesh_ROMData.h"

#include <utility>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "romdata.h"
#include "romdatajni.h"
#include "wsbox.h"

namespace {

template <class R, class F>
R run(JNIEnv* env, int line, const char* internal, F&& body) {
    return qnjni::frame(env, "ROMData", line, "Out_of_memory_when_transferring_data", internal,
                        std::forward<F>(body));
}

constexpr const char* internalRom = "Internal_error_romdata_processing";

const ROMData& romOf(JNIEnv* env, jobject rom) {
    return qnjni::getWs<ROMData>(env, rom);
}

}  // namespace

#define QN_ROM(name) Java_com_tavrel_nativejni_xmesh_ROMData_##name

extern "C" {

JNIEXPORT void JNICALL QN_ROM(createROMData)(JNIEnv* env, jclass, jobject rom) {
    run<void>(env, __LINE__, "Internal_error_exch_processing",
              [&] { qnjni::createWs<ROMData>(env, rom, std::make_shared<ROMData>()); });
}

// Not among the class's methods before: without it every work space was left behind.
JNIEXPORT void JNICALL QN_ROM(cleanupWS)(JNIEnv* env, jclass, jobject rom) {
    run<void>(env, __LINE__, internalRom, [&] { qnjni::cleanupWs(env, rom); });
}

JNIEXPORT jint JNICALL QN_ROM(getM)(JNIEnv* env, jclass, jobject rom, jstring name) {
    return run<jint>(env, __LINE__, internalRom, [&]() -> jint {
        const ROMData& r = romOf(env, rom);
        return r.getM(qnbase::jStr2CppStr(env, name));
    });
}

JNIEXPORT jint JNICALL QN_ROM(getN)(JNIEnv* env, jclass, jobject rom, jstring name) {
    return run<jint>(env, __LINE__, internalRom, [&]() -> jint {
        const ROMData& r = romOf(env, rom);
        return r.getN(qnbase::jStr2CppStr(env, name));
    });
}

JNIEXPORT jboolean JNICALL QN_ROM(isReal)(JNIEnv* env, jclass, jobject rom, jstring name) {
    return run<jboolean>(env, __LINE__, internalRom, [&]() -> jboolean {
        const ROMData& r = romOf(env, rom);
        return r.isReal(qnbase::jStr2CppStr(env, name));
    });
}

JNIEXPORT jdoubleArray JNICALL QN_ROM(getVector)(JNIEnv* env, jclass, jobject rom, jstring name) {
    return run<jdoubleArray>(env, __LINE__, internalRom, [&]() -> jdoubleArray {
        std::string n = qnbase::jStr2CppStr(env, name);
        return toJavaNew(env, romOf(env, rom).getVectorReal(std::move(n)));
    });
}

JNIEXPORT jdoubleArray JNICALL QN_ROM(getVectorImag)(JNIEnv* env, jclass, jobject rom, jstring name) {
    return run<jdoubleArray>(env, __LINE__, internalRom, [&]() -> jdoubleArray {
        std::string n = qnbase::jStr2CppStr(env, name);
        return toJavaNew(env, romOf(env, rom).getVectorImag(std::move(n)));
    });
}

}  // extern "C"
