// Java methods of mesh InterpolationMatrix: the work space of an interpolation matrix, its
// rows read straight into Java arrays, its integer rows filled from a property list, scaling.
#include "com_tavrel_nativejni_mesh_InterpolationMatrix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "interpolationmatrix.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjstring.h"
#include "serializable.h"
#include "wsbox.h"

namespace {

constexpr const char* kFile = "interpolationmatrix";
// The file as the checks take it, made once: a name past the short-string buffer would cost an
// allocation per row read.
const std::string& fileName() {
    static const std::string name(kFile);
    return name;
}
constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

qnmesh::InterpolationMatrix& matrixOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, qnmesh::InterpolationMatrix>(env, ws);
}

// The first count values of rows[row] into target[0 .. count - 1]: the row, the count (at most
// the row's and the array's length) and a non-null target are checked before anything is
// written ("Internal_error_mesh_processing"). One region copy from the row itself.
// index in [0, size), else checkIndex's failure; the comparison stays inline, the failure out of
// line.
inline void inRange(int line, const char* argument, std::int64_t index, std::int64_t size) {
    if (index < 0 || index >= size) [[unlikely]]
        qnjni::checkIndex(fileName(), line, kInternal, argument, index, size);
}

template <class T, class Rows, class A>
void copyRow(JNIEnv* env, int line, const Rows& rows, jint row, jint count, A target) {
    inRange(line, "row", row, static_cast<std::int64_t>(rows.size()));
    const auto& r = rows[static_cast<std::size_t>(row)];
    inRange(line, "count", count, static_cast<std::int64_t>(r.size()) + 1);
    if (!target) throw qnbase::Exception(kFile, line, kInternal, "target array is null");
    if (env->GetArrayLength(target) < count) [[unlikely]]
        qnjni::checkLength(env, fileName(), line, kInternal, "target", target, count);
    // The region fits (checked above); the method returns right after it, so a VM failure
    // would reach Java as its own pending exception.
    if (count > 0) qnjni::JPrim<T>::setRegion(env, target, 0, count, r.data());
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_MATRIX(name, R, params, ...)                                                                        \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_mesh_InterpolationMatrix_##name(JNIEnv* env, jclass, \
                                                                                            QN_ARGS params) {  \
        return qnjni::frame(env, kFile, __LINE__, kOom, kInternal, [&]() -> R { __VA_ARGS__ });                \
    }

#define IM matrixOf(env, ws)

QN_MATRIX(initWS, void, (jobject target),
          qnjni::createWs<qnbase::Serializable>(env, target, std::make_shared<qnmesh::InterpolationMatrix>());)
QN_MATRIX(cleanupWS, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_MATRIX(initProxy, void, (jobject ws, jobject b),
          matrixOf(env, ws); matrixOf(env, b); qnjni::shareWs<qnbase::Serializable>(env, ws, b);)
QN_MATRIX(updateFromProxy, void, (jobject ws, jobject b),
          matrixOf(env, ws); matrixOf(env, b); qnjni::shareWs<qnbase::Serializable>(env, b, ws);)
QN_MATRIX(getNRows, jint, (jobject ws), return static_cast<jint>(IM.rows.size());)
QN_MATRIX(getNCols, jint, (jobject ws, jint row),
          const auto& rows = IM.rows;
          inRange(__LINE__, "row", row, static_cast<std::int64_t>(rows.size()));
          return static_cast<jint>(rows[static_cast<std::size_t>(row)].size());)
QN_MATRIX(getRow, void, (jobject ws, jint row, jint count, jdoubleArray target),
          copyRow<double>(env, __LINE__, IM.rows, row, count, target);)
QN_MATRIX(getIntegerNRows, jint, (jobject ws), return static_cast<jint>(IM.intRows.size());)
QN_MATRIX(getIntegerNCols, jint, (jobject ws, jint row),
          const auto& rows = IM.intRows;
          inRange(__LINE__, "row", row, static_cast<std::int64_t>(rows.size()));
          return static_cast<jint>(rows[static_cast<std::size_t>(row)].size());)
QN_MATRIX(getIntegerRow, void, (jobject ws, jint row, jint count, jintArray target),
          copyRow<std::int32_t>(env, __LINE__, IM.intRows, row, count, target);)
// A failing check leaves the matrix alone; a failing read comes after the cut to one row.
QN_MATRIX(initFromIntArray, void, (jobject ws, jobject list, jstring name),
          qnmesh::InterpolationMatrix& m = IM; qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, list);
          const std::string n = qnbase::jStr2CppStr(env, name); p.check(n, true); m.intRows.resize(1);
          m.intRows[0] = p.getVectorInt(n);)
QN_MATRIX(scale, void, (jobject ws, jdouble factor), IM.scale(factor);)
