// Java methods of util CadConnectionJNI: a QnCadConnection held in the work space of a
// CPointer, each method forwarding to the connection's operation of the same name.
#include "com_tavrel_nativejni_util_CadConnectionJNI.h"

#include <memory>
#include <string>

#include "exception.h"
#include "jniframe.h"
#include "qncadconnection.h"
#include "qnjstring.h"
#include "qnjutil.h"
#include "vmobj.h"
#include "wsbox.h"

QN_WS_FAMILY(QnCadConnection);

namespace {

constexpr const char* oom = "Out_of_memory_geometry_processing";
constexpr const char* internal = "Internal_error_geometry_processing";

using StringList = QnCadConnection::StringList;

QnCadConnection& connection(JNIEnv* env, jobject ws) { return qnjni::getWs<QnCadConnection>(env, ws); }

std::u16string wide(JNIEnv* env, jstring s) {
    std::u16string out;
    ::toCpp(env, s, out);
    return out;
}

StringList wideList(JNIEnv* env, jobjectArray a) {
    StringList out;
    ::toCpp(env, a, out);
    return out;
}

jstring javaString(JNIEnv* env, const std::u16string& s) { return toJavaNew(env, s); }

jobjectArray javaStrings(JNIEnv* env, const StringList& list) {
    jobjectArray out = nullptr;
    qnbase::cppVWStr2jVStr(env, list, out);
    return out;
}

jboolean javaBool(bool b) { return b ? JNI_TRUE : JNI_FALSE; }

// A list that the connection's operation fills, as a new String[].
jobjectArray listOf(JNIEnv* env, jobject ws, void (QnCadConnection::*op)(StringList&)) {
    StringList list;
    (connection(env, ws).*op)(list);
    return javaStrings(env, list);
}

}  // namespace

#define QN_CAD(name) Java_com_tavrel_nativejni_util_CadConnectionJNI_##name

extern "C" {

// The name is a file name or path, handed to the loader as UTF-8. A peer already set keeps
// its connection; the new one is freed.
JNIEXPORT void JNICALL QN_CAD(createCadConnection)(JNIEnv* env, jclass, jobject ws, jstring libraryName) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto made = std::make_shared<QnCadConnection>(qnbase::jStr2CppUTF8Path(env, libraryName));
        qnjni::createWs<QnCadConnection>(env, ws, std::move(made));
    });
}

JNIEXPORT void JNICALL QN_CAD(cleanupCadConnection)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jstring JNICALL QN_CAD(getInterfaceName)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return javaString(env, connection(env, ws).getInterfaceName()); });
}

JNIEXPORT jint JNICALL QN_CAD(queryFeatureVersion)(JNIEnv* env, jclass, jobject ws, jstring feature) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        QnCadConnection& c = connection(env, ws);
        return static_cast<jint>(c.queryFeatureVersion(wide(env, feature)));
    });
}

JNIEXPORT jstring JNICALL QN_CAD(queryFeatureType)(JNIEnv* env, jclass, jobject ws, jstring feature) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        QnCadConnection& c = connection(env, ws);
        return javaString(env, c.queryFeatureType(wide(env, feature)));
    });
}

JNIEXPORT jobjectArray JNICALL QN_CAD(getConfigurationProperties)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return listOf(env, ws, &QnCadConnection::getConfigurationProperties); });
}

JNIEXPORT jboolean JNICALL QN_CAD(selectDocument)(JNIEnv* env, jclass, jobject ws, jobjectArray names) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        QnCadConnection& c = connection(env, ws);
        return javaBool(c.selectDocument(wideList(env, names)));
    });
}

JNIEXPORT jobjectArray JNICALL QN_CAD(getActiveDocument)(JNIEnv* env, jclass, jboolean flag, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        StringList list;
        connection(env, ws).getActiveDocument(flag != JNI_FALSE, list);
        return javaStrings(env, list);
    });
}

JNIEXPORT jboolean JNICALL QN_CAD(setEquations)(JNIEnv* env, jclass, jobject ws, jobjectArray names,
                                                jobjectArray values) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        QnCadConnection& c = connection(env, ws);
        return javaBool(c.setEquations(wideList(env, names), wideList(env, values)));
    });
}

JNIEXPORT jstring JNICALL QN_CAD(getGeomUnit)(JNIEnv* env, jclass, jobject ws, jint kind) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return javaString(env, connection(env, ws).getGeomUnit(kind)); });
}

JNIEXPORT void JNICALL QN_CAD(setCompat)(JNIEnv* env, jclass, jobject ws, jint value) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { connection(env, ws).setCompat(value); });
}

JNIEXPORT void JNICALL QN_CAD(setObjectTypeFilter)(JNIEnv* env, jclass, jobject ws, jint value) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { connection(env, ws).setObjectTypeFilter(value); });
}

JNIEXPORT void JNICALL QN_CAD(setAssocFlags)(JNIEnv* env, jclass, jobject ws, jint value) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { connection(env, ws).setAssocFlags(value); });
}

JNIEXPORT void JNICALL QN_CAD(setMaterialProps)(JNIEnv* env, jclass, jobject ws, jint value) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { connection(env, ws).setMaterialProps(value); });
}

JNIEXPORT jboolean JNICALL QN_CAD(usesCadIdsFile)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return javaBool(connection(env, ws).usesCadIdsFile()); });
}

JNIEXPORT jobjectArray JNICALL QN_CAD(exportModel)(JNIEnv* env, jclass, jobject ws, jstring path, jboolean flag) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        QnCadConnection& c = connection(env, ws);
        StringList list;
        c.exportModel(list, wide(env, path), flag != JNI_FALSE);
        return javaStrings(env, list);
    });
}

// Five String[]: the records' names, second, third and fourth fields, and the message (none
// when empty); null when the connection gives no records.
JNIEXPORT jobjectArray JNICALL QN_CAD(getParameterInfo)(JNIEnv* env, jclass, jobject ws, jobjectArray names) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        QnCadConnection& c = connection(env, ws);
        StringList lists[5];
        std::u16string message;
        if (!c.getParameterInfo(wideList(env, names), lists[0], lists[1], lists[2], lists[3], message))
            return nullptr;
        if (!message.empty()) lists[4].push_back(message);
        // FindClass of the VM itself: a class loader's loadClass finds no array class.
        const qnutil::JObjectLocalRef cls = qnutil::adoptLocalRef(env, env->FindClass("[Ljava/lang/String;"));
        if (!cls.get()) QN_THROW(qnbase::JNI_exception);
        jobjectArray out = env->NewObjectArray(5, cls.as<jclass>(), nullptr);
        if (!out) QN_THROW(qnbase::JNI_exception);
        qnutil::JObjectLocalRef result = qnutil::adoptLocalRef(env, out);
        for (jsize i = 0; i < 5; ++i) {
            const qnutil::JObjectLocalRef element = qnutil::adoptLocalRef(env, javaStrings(env, lists[i]));
            env->SetObjectArrayElement(out, i, element.get());
            if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
        }
        return static_cast<jobjectArray>(result.release());
    });
}

JNIEXPORT jstring JNICALL QN_CAD(getLastError)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return javaString(env, connection(env, ws).getLastError()); });
}

JNIEXPORT jobjectArray JNICALL QN_CAD(getLastWarnings)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return listOf(env, ws, &QnCadConnection::getLastWarnings); });
}

JNIEXPORT jobjectArray JNICALL QN_CAD(getLastErrorDetails)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return listOf(env, ws, &QnCadConnection::getLastErrorDetails); });
}

JNIEXPORT void JNICALL QN_CAD(terminate)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { connection(env, ws).terminate(); });
}

JNIEXPORT jboolean JNICALL QN_CAD(openModel)(JNIEnv* env, jclass, jobject ws, jstring path) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        QnCadConnection& c = connection(env, ws);
        return javaBool(c.openModel(wide(env, path)));
    });
}

JNIEXPORT jboolean JNICALL QN_CAD(saveModel)(JNIEnv* env, jclass, jobject ws, jstring path) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        QnCadConnection& c = connection(env, ws);
        return javaBool(c.saveModel(wide(env, path)));
    });
}

JNIEXPORT jboolean JNICALL QN_CAD(close)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return javaBool(connection(env, ws).close()); });
}

JNIEXPORT jboolean JNICALL QN_CAD(quit)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return javaBool(connection(env, ws).quit()); });
}

JNIEXPORT jboolean JNICALL QN_CAD(setTempDir)(JNIEnv* env, jclass, jobject ws, jstring directory) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        QnCadConnection& c = connection(env, ws);
        return javaBool(c.setTempDir(wide(env, directory)));
    });
}

}  // extern "C"
