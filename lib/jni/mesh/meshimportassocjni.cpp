// Java methods of mesh MeshImportAssoc: the work space of an imported mesh's associativity
// record and the record's operations, one row each.
//
// A row names the method, its call guard, its Java result type and its Java arguments after
// (JNIEnv, jclass), then the body: the conversions, the one call on the record and the result.
#include "com_tavrel_nativejni_mesh_MeshImportAssoc.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "meshimportassoc.h"
#include "meshjni.h"
#include "prop.h"
#include "qnjcall.h"
#include "qnjstring.h"
#include "serializable.h"
#include "wsbox.h"

namespace {

// Connects the Java side of an import associativity record to the C++ object. Each row becomes an
// exported function that passes its body to run, which wraps it in the error frame and, if the row
// asks for it, a call guard. Inside, the body resolves its boxes through assocOf, meshOf and
// propOf, converts the remaining arguments and calls the record. The record's box is typed by its
// base class qnbase::Serializable, so creating, sharing and looking up must all name that same
// base.
constexpr const char* kFile = "meshimportassocjni";
constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

// Chosen per row as the second macro argument. None runs the body in the frame alone, as for
// getNumAssocEntries; Shared also holds a QnJCall around it, as for getKey.
enum class Guard { None, Shared };

// The frame of the class and, for Guard::Shared, a non-exclusive QnJCall guard opened first and
// closed before Java sees a failure.
template <class R, class F>
R run(JNIEnv* env, int line, Guard guard, F&& body) {
    // The line comes from the row's own __LINE__. Taken here instead, it would be the same number
    // for each method and would no longer tell which row failed.
    return qnjni::frame(env, kFile, line, kOom, kInternal, [&]() -> R {
        // Declared outside the if so that the guard, when there is one, lives until the lambda
        // ends; an object made inside the if would be gone before the body ran. If the body
        // throws, unwinding destroys it before a handler in the frame runs.
        std::optional<qnbase::QnJCall> call;
        // Opened inside the frame's lambda, so an exception from the guard's constructor takes the
        // same path as one from the body. The false asks for the non-exclusive form.
        if (guard == Guard::Shared) call.emplace(env, false, kFile, line);
        // The result is built while the guard is still open, so the string getKey makes for Java
        // is finished before the guard closes. For void rows this returns a void expression, which
        // C++ allows.
        return body();
    });
}

// The first type is the one the box was created with, the second the class wanted from it. The
// reference borrows from the box and gives the caller no share.
qnmesh::MeshImportAssoc& assocOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, qnmesh::MeshImportAssoc>(env, ws);
}

// Mesh boxes are typed by Mesh itself, so one type argument is enough. Rows resolve their meshes
// before they call the record, so a lookup that throws leaves the record untouched.
Mesh& meshOf(JNIEnv* env, jobject m) {
    return qnjni::getWs<Mesh>(env, m);
}

// Returns a non-const reference because the same lookup serves the lists passed in, such as the
// options of migrator, and the out arguments of getGeomDim and getGeomSelection.
qnbase::Prop& propOf(JNIEnv* env, jobject p) {
    return qnjni::getWs<qnbase::Prop>(env, p);
}

// b's box takes a share of a's record; both must hold records.
void share(JNIEnv* env, jobject a, jobject b) {
    // These two lookups are made only for their checks, and their results are dropped. They come
    // before the sharing so that a failure leaves both boxes as they were, and they ask for the
    // exact record class, while shareWs is told only the base.
    assocOf(env, a);
    assocOf(env, b);
    // Direction matters: initProxy passes (a, b), so b receives a's record, and updateFromProxy
    // passes (b, a), so a receives b's. Afterwards both boxes refer to one record, unlike the copy
    // row, which makes a separate one.
    qnjni::shareWs<qnbase::Serializable>(env, a, b);
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
// The parameter list is passed in parentheses so that its commas stay within one macro argument,
// and QN_ARGS strips them: (jobject ws, jint version) becomes two parameters after jclass. Commas
// in the body are collected by the variadic tail. The name is pasted into the exported symbol, so
// it must match the Java native method exactly.
#define QN_ASSOC(name, guard, R, params, ...)                                                              \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_mesh_MeshImportAssoc_##name(JNIEnv* env, jclass, \
                                                                                        QN_ARGS params) {  \
        return run<R>(env, __LINE__, Guard::guard, [&]() -> R { __VA_ARGS__ });                             \
    }

// Each mention is a fresh lookup. Rows that take further boxes bind it to a local first, which
// fixes the order: updateFinalAssoc resolves the record, the mesh, the input list and then the
// output list before its single call.
#define A assocOf(env, ws)

// Work space.
QN_ASSOC(initWS, None, void, (jobject target),
         qnjni::createWs<qnbase::Serializable>(env, target, std::make_shared<qnmesh::MeshImportAssoc>());)
QN_ASSOC(copy, None, void, (jobject target, jobject source),
         const qnmesh::MeshImportAssoc& s = assocOf(env, source);
         qnjni::createWs<qnbase::Serializable>(env, target, std::make_shared<qnmesh::MeshImportAssoc>(s));)
QN_ASSOC(initProxy, None, void, (jobject a, jobject b), share(env, a, b);)
QN_ASSOC(updateFromProxy, None, void, (jobject a, jobject b), share(env, b, a);)
QN_ASSOC(cleanupWS, None, void, (jobject ws), qnjni::cleanupWs(env, ws);)

// State of the record.
QN_ASSOC(containsOld, None, jboolean, (jobject ws), return A.containsOld();)
QN_ASSOC(isLightMigrated, Shared, jboolean, (jobject ws), return A.isLightMigrated();)
QN_ASSOC(getKey, Shared, jstring, (jobject ws),
         const std::string key = A.getKey(); jstring out = nullptr; qnbase::cppStr2jStr(env, key, out); return out;)
QN_ASSOC(getNumAssocEntries, None, jint, (jobject ws), return A.getNumAssocEntries();)
QN_ASSOC(getNewAssocFeatureID, None, jint, (jobject ws), return A.getNewAFID();)
QN_ASSOC(getNewOperationID, None, jint, (jobject ws), return A.getNewOperationID();)
QN_ASSOC(setVersion, Shared, void, (jobject ws, jint version), A.setVersion(version);)
QN_ASSOC(releaseVersion, Shared, void, (jobject ws, jint version), A.releaseVersion(version);)

// Features, selections and migration.
QN_ASSOC(disposeFeature, Shared, void, (jobject ws, jint feature, jint version), A.disposeFeature(feature, version);)
QN_ASSOC(duplicateFeature, Shared, jint, (jobject ws, jint feature, jint from, jint to),
         return A.duplicateFeature(feature, from, to);)
QN_ASSOC(getGeomDim, Shared, void, (jobject ws, jint feature, jobject out),
         qnmesh::MeshImportAssoc& a = A; a.getGeomDim(feature, propOf(env, out));)
QN_ASSOC(setDeleteMap, Shared, void, (jobject ws, jint feature, jint version, jobject map),
         qnmesh::MeshImportAssoc& a = A; a.setDeleteMap(feature, version, propOf(env, map));)
QN_ASSOC(getGeomSelection, Shared, void,
         (jobject ws, jint feature, jobject mesh, jlong entity, jboolean current, jobject out),
         qnmesh::MeshImportAssoc& a = A; Mesh& m = meshOf(env, mesh); qnbase::Prop& p = propOf(env, out);
         a.getGeomSelection(feature, m, static_cast<std::int64_t>(entity), current != JNI_FALSE, p);)
QN_ASSOC(setGeomSelection, Shared, jint,
         (jobject ws, jint feature, jint version, jobject mesh, jlong entity, jobject selection),
         qnmesh::MeshImportAssoc& a = A; Mesh& m = meshOf(env, mesh); qnbase::Prop& p = propOf(env, selection);
         return a.setGeomSelection(feature, version, m, static_cast<std::int64_t>(entity), p);)
QN_ASSOC(updateAssoc, Shared, jint, (jobject ws, jobject first, jobject second, jstring tag, jint feature, jint version),
         qnmesh::MeshImportAssoc& a = A; Mesh& m1 = meshOf(env, first); Mesh& m2 = meshOf(env, second);
         std::string t = qnbase::jStr2CppStr(env, tag);
         return a.updateAssoc(m1, m2, std::move(t), feature, version, true);)
QN_ASSOC(updateFinalAssoc, Shared, void, (jobject ws, jobject mesh, jlong entity, jobject in, jobject out),
         qnmesh::MeshImportAssoc& a = A; Mesh& m = meshOf(env, mesh); qnbase::Prop& pin = propOf(env, in);
         qnbase::Prop& pout = propOf(env, out); a.updateFinalAssoc(m, static_cast<std::int64_t>(entity), pin, pout);)
QN_ASSOC(migrator, Shared, jint, (jobject ws, jobject first, jobject second, jobject options),
         qnmesh::MeshImportAssoc& a = A; Mesh& m1 = meshOf(env, first); Mesh& m2 = meshOf(env, second);
         return a.migrator(m1, m2, propOf(env, options));)
QN_ASSOC(updateOriginIndices, None, void,
         (jobject ws, jobject first, jlong firstEntity, jobject second, jlong secondEntity, jint dim),
         qnmesh::MeshImportAssoc& a = A; Mesh& m1 = meshOf(env, first); Mesh& m2 = meshOf(env, second);
         a.updateOriginIndices(m1, static_cast<std::int64_t>(firstEntity), m2, static_cast<std::int64_t>(secondEntity),
                               dim);)
QN_ASSOC(mapFinalizedSelectionToCurrent, None, jintArray,
         (jobject ws, jobject first, jlong firstEntity, jobject second, jlong secondEntity, jint dim,
          jintArray selection),
         qnmesh::MeshImportAssoc& a = A; Mesh& m1 = meshOf(env, first); Mesh& m2 = meshOf(env, second);
         std::vector<int> sel; toCpp(env, selection, sel); std::vector<int> out;
         a.mapFinalizedSelectionToCurrent(m1, static_cast<std::int64_t>(firstEntity), m2,
                                          static_cast<std::int64_t>(secondEntity), dim, sel, out);
         return toJavaNew(env, out);)
