// Java methods of cluster Cluster: each converts its arguments, makes one call into the
// cluster library and converts the result back. Null byte[] and int[] arguments are empty.
#include "com_tavrel_nativejni_cluster_Cluster.h"

#include <string>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "tvcluster.h"

namespace {

constexpr const char* oom = "Out_of_memory_in_Tavrel_Cluster";
constexpr const char* internal = "Internal_error_in_Tavrel_Cluster";

qncluster::ByteVec bytes(JNIEnv* env, jbyteArray a) {
    qncluster::ByteVec v;
    toCpp(env, a, v);
    return v;
}

qncluster::IntVec ints(JNIEnv* env, jintArray a) {
    qncluster::IntVec v;
    toCpp(env, a, v);
    return v;
}

// The Java result of a byte gather (allGatherJByteVec or gatherErrorJByteVec).
template <class Gather>
jbyteArray gatherBytes(JNIEnv* env, Gather gather, jbyteArray data, jintArray first, jintArray second) {
    qncluster::ByteVec out;
    gather(out, bytes(env, data), ints(env, first), ints(env, second));
    return toJavaNew(env, out);
}

// The Java result of an int gather (allGatherJIntVec or gatherErrorJIntVec).
template <class Gather>
jintArray gatherInts(JNIEnv* env, Gather gather, jint value) {
    qncluster::IntVec out;
    gather(out, value);
    return toJavaNew(env, out);
}

}  // namespace

#define QN_CLUSTER(name) Java_com_tavrel_nativejni_cluster_Cluster_##name

extern "C" {

JNIEXPORT jbyteArray JNICALL QN_CLUSTER(allGatherByteArray)(JNIEnv* env, jclass, jbyteArray data, jintArray first,
                                                            jintArray second) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return gatherBytes(env, qncluster::allGatherJByteVec, data, first, second); });
}

JNIEXPORT jintArray JNICALL QN_CLUSTER(allGatherIntArray)(JNIEnv* env, jclass, jint value) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return gatherInts(env, qncluster::allGatherJIntVec, value); });
}

JNIEXPORT jbyteArray JNICALL QN_CLUSTER(gatherErrorByteArray)(JNIEnv* env, jclass, jbyteArray data, jintArray first,
                                                              jintArray second) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return gatherBytes(env, qncluster::gatherErrorJByteVec, data, first, second); });
}

JNIEXPORT jintArray JNICALL QN_CLUSTER(gatherErrorIntArray)(JNIEnv* env, jclass, jint value) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return gatherInts(env, qncluster::gatherErrorJIntVec, value); });
}

JNIEXPORT void JNICALL QN_CLUSTER(gatherOutErrorByteArray)(JNIEnv* env, jclass, jbyteArray data) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qncluster::gatherOutErrorJByteVec(bytes(env, data)); });
}

JNIEXPORT jboolean JNICALL QN_CLUSTER(getClusterRootOnlyOp)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return qncluster::getClusterRootOnlyOpJNI() ? JNI_TRUE : JNI_FALSE; });
}

JNIEXPORT void JNICALL QN_CLUSTER(setClusterRootOnlyOp)(JNIEnv* env, jclass, jboolean flag) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qncluster::setClusterRootOnlyOpJNI(flag == JNI_TRUE); });
}

JNIEXPORT jint JNICALL QN_CLUSTER(getCommandType)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return static_cast<jint>(qncluster::getJNICommandType()); });
}

JNIEXPORT void JNICALL QN_CLUSTER(sendCommandType)(JNIEnv* env, jclass, jint type) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qncluster::sendJNICommandType(type); });
}

JNIEXPORT jint JNICALL QN_CLUSTER(getNodeID)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return static_cast<jint>(qncluster::getJNINodeNr()); });
}

JNIEXPORT jint JNICALL QN_CLUSTER(getNumberNodes)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return static_cast<jint>(qncluster::getJNINrNodes()); });
}

JNIEXPORT jboolean JNICALL QN_CLUSTER(initializeMPIIO)(JNIEnv* env, jclass, jstring path) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing", [&] {
        std::u16string wide;
        qnbase::jStr2CppWStr(env, path, wide);
        qncluster::initMPIIO(wide);
        return qncluster::useMPIIO() ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jint JNICALL QN_CLUSTER(pushLibComm)(JNIEnv* env, jclass, jint value) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return static_cast<jint>(qncluster::pushJNILibComm(value)); });
}

JNIEXPORT void JNICALL QN_CLUSTER(popLibComm)(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qncluster::popJNILibComm(); });
}

JNIEXPORT void JNICALL QN_CLUSTER(sendByteArray)(JNIEnv* env, jclass, jbyteArray data, jint node) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qncluster::sendJByteVec(bytes(env, data), node); });
}

JNIEXPORT jbyteArray JNICALL QN_CLUSTER(recvByteArray)(JNIEnv* env, jclass, jint node) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qncluster::ByteVec out;
        qncluster::recvJByteVec(out, node);
        return toJavaNew(env, out);
    });
}

JNIEXPORT void JNICALL QN_CLUSTER(sendCommandByteArray)(JNIEnv* env, jclass, jbyteArray data, jint node) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qncluster::sendCommandJByteVec(bytes(env, data), node); });
}

JNIEXPORT jbyteArray JNICALL QN_CLUSTER(recvCommandByteArray)(JNIEnv* env, jclass, jint node) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qncluster::ByteVec out;
        qncluster::recvCommandJByteVec(out, node);
        return toJavaNew(env, out);
    });
}

JNIEXPORT void JNICALL QN_CLUSTER(sendWorkSignal)(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qncluster::sendJNIWorkSignal(); });
}

JNIEXPORT void JNICALL QN_CLUSTER(waitForWorkSignalNative)(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qncluster::waitForJNIWork(); });
}

}  // extern "C"
