// Java methods of mesh NastranReaderJNI: the work space of a Nastran file reader.
#include "com_tavrel_nativejni_mesh_NastranReaderJNI.h"

#include <memory>
#include <string>

#include "jniframe.h"
#include "meshjni.h"
#include "qnjstring.h"
#include "nastranfile.h"
#include "wsbox.h"
#include "jniarrayutil.h"
#include "nastranentry.h"
#include "qnjarray.h"

namespace {

constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

}  // namespace

extern "C" {

// The path is converted first; a reader that fails to open or parse frees what it made.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_NastranReaderJNI_createNastranReader(JNIEnv* env, jclass,
                                                                                    jobject target, jstring path) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        std::u16string p;
        qnbase::jStr2CppWStr(env, path, p);
        qnjni::createWs<MeshImporter>(env, target, std::make_shared<qnmesh::NastranReader>(p));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_NastranReaderJNI_cleanupNastranReader(JNIEnv* env, jclass,
                                                                                     jobject reader) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { qnjni::cleanupWs(env, reader); });
}

// One new NastranEntryJNI per entry, sharing it; each element's local reference is deleted in
// the loop. A box of another reader: "Internal_error_JNI".
JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_mesh_NastranReaderJNI_getEntries(JNIEnv* env, jclass,
                                                                                          jobject reader) {
    return qnjni::frame(env, QN_HERE, kOom, kInternal, [&]() -> jobjectArray {
        const auto& entries = qnjni::getWs<MeshImporter, qnmesh::NastranReader>(env, reader).entries;
        const std::string cls = "com/tavrel/nativejni/mesh/NastranEntryJNI";
        jobjectArray out = nullptr;
        newJavaObjectArray(env, 0, qnjni::javaLength(entries.size()), out, cls);
        const qnutil::JObjectLocalRef held = qnutil::adoptLocalRef(env, out);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const qnutil::JObjectLocalRef e =
                qnutil::adoptLocalRef(env, qnbase::newJavaWrapper<qnmesh::NastranEntry>(env, cls, entries[i]));
            env->SetObjectArrayElement(out, static_cast<jsize>(i), e.get());
            if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
        }
        return static_cast<jobjectArray>(env->NewLocalRef(out));
    });
}

}  // extern "C"
