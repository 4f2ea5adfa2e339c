// Natives of the native file tests: VectorInt rows saved and loaded through FileHandler, and
// raw bytes written through OSerialBinaryJavaStream.
#include "com_tavrel_nativejni_serial_NativeFiles.h"

#include <memory>
#include <string>

#include "exception.h"
#include "jniframe.h"
#include "filehandler.h"
#include "javaserialstream.h"
#include "qnjstring.h"
#include "qnjutil.h"
#include "runinfo.h"
#include "utilserialfactory.h"
#include "vectorint.h"
#include "vmobj.h"

namespace {

void rowsToObjects(JNIEnv* env, jobjectArray rows, qnbase::SerializablePtrVector& objects,
                   qnbase::WideStringVector& tags) {
    jsize n = env->GetArrayLength(rows);
    for (jsize i = 0; i < n; ++i) {
        auto row = static_cast<jintArray>(env->GetObjectArrayElement(rows, i));
        if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
        auto values = std::make_shared<qnvec::Vector<int>>(static_cast<std::size_t>(env->GetArrayLength(row)));
        env->GetIntArrayRegion(row, 0, static_cast<jsize>(values->size()), values->data());
        env->DeleteLocalRef(row);
        objects.push_back(std::make_shared<qnutil::VectorInt>(values));
        std::string tag = "obj" + std::to_string(i + 1);
        tags.emplace_back(tag.begin(), tag.end());
    }
}

jobjectArray objectsToRows(JNIEnv* env, const qnbase::SerializablePtrVector& objects) {
    jclass intArray = env->FindClass("[I");
    if (!intArray) QN_THROW(qnbase::JNI_exception);
    jobjectArray rows = env->NewObjectArray(static_cast<jsize>(objects.size()), intArray, nullptr);
    env->DeleteLocalRef(intArray);
    if (!rows) QN_THROW(qnbase::JNI_exception);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        auto v = std::dynamic_pointer_cast<qnutil::VectorInt>(objects[i]);
        if (!v || !v->values) QN_THROW("Unexpected_object");
        jintArray row = env->NewIntArray(static_cast<jsize>(v->values->size()));
        if (!row) QN_THROW(qnbase::JNI_exception);
        env->SetIntArrayRegion(row, 0, static_cast<jsize>(v->values->size()), v->values->data());
        env->SetObjectArrayElement(rows, static_cast<jsize>(i), row);
        env->DeleteLocalRef(row);
    }
    return rows;
}

std::u16string pathOf(JNIEnv* env, jstring path) {
    std::u16string p;
    qnbase::jStr2CppWStr(env, path, p);
    return p;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_serial_NativeFiles_init(JNIEnv*, jclass) { qnutil::initializeUtil(); }

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_serial_NativeFiles_writeBytes(JNIEnv* env, jclass, jobject target,
                                                                                 jint count, jboolean close) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        OSerialBinaryJavaStream os(env, target);
        for (jint k = 0; k < count; ++k) {
            auto b = static_cast<unsigned char>(k * 7);
            os.writeBytes(&b, 1);
        }
        if (close) os.close();
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_serial_NativeFiles_streamAfterThrow(JNIEnv* env, jclass,
                                                                                       jobject target, jboolean read) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        const qnutil::JObjectLocalRef cls =
            qnutil::adoptLocalRef(env, env->FindClass("java/lang/IllegalStateException"));
        if (!cls.get()) QN_THROW(qnbase::JNI_exception);
        env->ThrowNew(cls.as<jclass>(), "raised before");
        if (read) {
            qnbase::FileHandler handler;
            qnutil::RunInfo info;
            handler.load(info, env, target);
        } else {
            OSerialBinaryJavaStream os(env, target);
            const unsigned char b = 1;
            os.writeBytes(&b, 1);
            os.close();
        }
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_serial_NativeFiles_save(JNIEnv* env, jclass, jobject target,
                                                                           jobjectArray rows) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::SerializablePtrVector objects;
        qnbase::WideStringVector tags;
        rowsToObjects(env, rows, objects, tags);
        qnbase::FileHandler handler;
        qnutil::RunInfo info;
        qnbase::Prop prop;
        handler.save(info, env, target, objects, tags, prop);
        if (!handler.getObjs().empty()) QN_THROW("Objects_not_released");
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_serial_NativeFiles_load(JNIEnv* env, jclass,
                                                                                   jobject source) {
    jobjectArray rows = nullptr;
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::FileHandler handler;
        qnutil::RunInfo info;
        handler.load(info, env, source);
        rows = objectsToRows(env, handler.getObjs());
    });
    return rows;
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_serial_NativeFiles_saveFile(JNIEnv* env, jclass, jstring path,
                                                                               jobjectArray rows) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::SerializablePtrVector objects;
        qnbase::WideStringVector tags;
        rowsToObjects(env, rows, objects, tags);
        qnbase::FileHandler handler(pathOf(env, path));
        qnutil::RunInfo info;
        qnbase::Prop prop;
        handler.save(info, objects, tags, prop);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_serial_NativeFiles_loadFile(JNIEnv* env, jclass,
                                                                                       jstring path) {
    jobjectArray rows = nullptr;
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::FileHandler handler(pathOf(env, path));
        qnutil::RunInfo info;
        jobject none = nullptr;
        handler.load(info, nullptr, none);
        rows = objectsToRows(env, handler.getObjs());
    });
    return rows;
}

}  // extern "C"
