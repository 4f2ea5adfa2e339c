// Java methods of geom SelectionSerializable: a named selection held in a work space of the
// serializable family, so that native files and blocks carry it.
//
// The label travels as bytes: a trailing zero byte from Java is dropped, and Java always
// receives the label zero-terminated. The tag is narrowed (units above U+00FF become '_').
#include "com_tavrel_nativejni_geom_SelectionSerializable.h"

#include <memory>
#include <string>
#include <vector>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "selectionserializable.h"
#include "serializable.h"
#include "wsbox.h"

namespace {

template <class R = void, class F> R run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, "selectionserializablejni", line, "Out_of_memory", "Internal_error", body);
}

SelectionSerializable& selectionOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, SelectionSerializable>(env, ws);
}

std::string labelOf(JNIEnv* env, jbyteArray bytes) {
    std::vector<std::int8_t> b;
    toCpp(env, bytes, b);
    if (!b.empty() && b.back() == 0)
        b.pop_back();
    return std::string(b.begin(), b.end());
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_initWS(JNIEnv* env, jclass,
                                                                                   jobject ws) {
    run(env, __LINE__,
        [&] { qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<SelectionSerializable>()); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_initWS1(
    JNIEnv* env, jclass, jobject ws, jbyteArray label, jstring tag, jint dim, jintArray entities) {
    run(env, __LINE__, [&] {
        std::string l = labelOf(env, label);
        std::string t = qnbase::jStr2CppStr(env, tag);
        std::vector<int> e;
        toCpp(env, entities, e);
        qnjni::createWs<qnbase::Serializable>(
            env, ws, std::make_shared<SelectionSerializable>(std::move(l), std::move(t), dim, std::move(e)));
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_getLabel(JNIEnv* env,
                                                                                           jclass,
                                                                                           jobject ws) {
    return run<jbyteArray>(env, __LINE__, [&]() -> jbyteArray {
        const std::string& label = selectionOf(env, ws).getLabel();
        std::vector<std::int8_t> b(label.begin(), label.end());
        if (b.empty() || b.back() != 0)
            b.push_back(0);
        return toJavaNew(env, b);
    });
}

JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_getTag(JNIEnv* env, jclass,
                                                                                      jobject ws) {
    return run<jstring>(env, __LINE__,
                        [&]() -> jstring { return toJavaNew(env, selectionOf(env, ws).getTag()); });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_getDim(JNIEnv* env, jclass,
                                                                                   jobject ws) {
    return run<jint>(env, __LINE__, [&]() -> jint { return selectionOf(env, ws).getDim(); });
}

JNIEXPORT jintArray JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_getEntities(JNIEnv* env,
                                                                                             jclass,
                                                                                             jobject ws) {
    return run<jintArray>(env, __LINE__,
                          [&]() -> jintArray { return toJavaNew(env, selectionOf(env, ws).getEntities()); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_setEntities(JNIEnv* env, jclass,
                                                                                        jobject ws,
                                                                                        jintArray entities) {
    run(env, __LINE__, [&] {
        SelectionSerializable& s = selectionOf(env, ws);
        std::vector<int> e;
        toCpp(env, entities, e);
        s.setEntities(e);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_cleanupWS(JNIEnv* env, jclass,
                                                                                      jobject ws) {
    run(env, __LINE__, [&] { qnjni::cleanupWs(env, ws); });
}

// The source must hold a selection; the target's box (of the serializable family) may be empty.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_initProxy(JNIEnv* env, jclass,
                                                                                      jobject ws,
                                                                                      jobject proxy) {
    run(env, __LINE__, [&] {
        selectionOf(env, ws);
        (void)qnjni::getWsShared<qnbase::Serializable, SelectionSerializable>(env, proxy);
        qnjni::shareWs<qnbase::Serializable>(env, ws, proxy);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_SelectionSerializable_updateFromProxy(JNIEnv* env,
                                                                                            jclass,
                                                                                            jobject ws,
                                                                                            jobject proxy) {
    run(env, __LINE__, [&] {
        selectionOf(env, proxy);
        (void)qnjni::getWsShared<qnbase::Serializable, SelectionSerializable>(env, ws);
        qnjni::shareWs<qnbase::Serializable>(env, proxy, ws);
    });
}

} // extern "C"
