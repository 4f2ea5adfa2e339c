// Java methods of QnLoad: native files loaded and saved by path or through the QnLoad object's
// own Java streams, and the objects of a load handed to Java.
#include "com_tavrel_nativejni_QnLoad.h"

#include <memory>
#include <string>

#include "filehandler.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "runarg.h"
#include "runinfo.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_file_processing";
constexpr const char* internal = "Internal_error_file_processing";

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnLoad_createQnLoad(JNIEnv* env, jclass, jobject ws, jstring path) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::u16string file;
        qnbase::jStr2CppWStr(env, path, file);
        qnjni::createWs<qnbase::FileHandler>(env, ws, std::make_shared<qnbase::FileHandler>(file));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnLoad_createQnLoad2(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnjni::createWs<qnbase::FileHandler>(env, ws, std::make_shared<qnbase::FileHandler>()); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnLoad_cleanupQnLoad(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnLoad_doLoad(JNIEnv* env, jobject self, jobject ws, jobject runnable,
                                                               jobject info) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& handler = qnjni::getWs<qnbase::FileHandler>(env, ws);
        qnjni::RunArg run(env, info, runnable);
        handler.load(run.get(), env, self);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnLoad_doSave(JNIEnv* env, jobject self, jobject ws, jobject runnable,
                                                               jobject info, jobjectArray objects, jobjectArray tags,
                                                               jobject prop) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& handler = qnjni::getWs<qnbase::FileHandler>(env, ws);
        qnjni::RunArg run(env, info, runnable);
        qnbase::WideStringVector wideTags;
        qnbase::jVStr2CppVWStr(env, tags, wideTags);
        auto& props = qnjni::getWs<qnbase::Prop>(env, prop);
        qnbase::SerializablePtrVector objs;
        qnbase::toCppSharedPtrVector(env, objects, objs);
        handler.save(run.get(), env, self, objs, wideTags, props);
    });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_QnLoad_getNofObjs(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        return static_cast<jint>(qnjni::getWs<qnbase::FileHandler>(env, ws).getObjs().size());
    });
}

// The targets' count must equal the objects' before anything is handed over.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnLoad_getObjs(JNIEnv* env, jclass, jobject ws, jobjectArray targets) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& handler = qnjni::getWs<qnbase::FileHandler>(env, ws);
        qnbase::toJavaSharedPtrVector<qnbase::Serializable>(env, handler.getObjs(), targets);
        handler.releaseObjs();
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_QnLoad_getClassIDs(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        jobjectArray out = nullptr;
        qnbase::cppVStr2jVStr(env, qnjni::getWs<qnbase::FileHandler>(env, ws).getClassIDs(), out);
        return out;
    });
}

// Each tag narrowed to the low byte of each unit.
JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_QnLoad_getTags(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnbase::StringVec narrow;
        for (const std::u16string& tag : qnjni::getWs<qnbase::FileHandler>(env, ws).getTags()) {
            std::string t(tag.size(), '\0');
            for (std::size_t j = 0; j < tag.size(); ++j) t[j] = static_cast<char>(tag[j] & 0xFF);
            narrow.push_back(std::move(t));
        }
        jobjectArray out = nullptr;
        qnbase::cppVStr2jVStr(env, narrow, out);
        return out;
    });
}

// Both lists share one implementation afterwards; an index outside the last load throws the
// handler's "Index_out_of_range".
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnLoad_getOutProp(JNIEnv* env, jclass, jobject ws, jobject prop,
                                                                   jint index) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& handler = qnjni::getWs<qnbase::FileHandler>(env, ws);
        auto& target = qnjni::getWs<qnbase::Prop>(env, prop);
        target = handler.getOutProp(index);
    });
}

}  // extern "C"
