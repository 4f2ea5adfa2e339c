// Java methods of data RenderPostDataJNI: the post-data object's work space, its reads for
// drawing, and the post-processing library's operations on it, with the ordinal tables that
// translate object types and data types between Java and the data-carrier library.
//
// A row names the method, its Java result type and its Java arguments after (JNIEnv, jclass),
// then the body. Every method reads its boxes as PostDataObject: a null CPointer, a peer of 0,
// an empty box or one of another family or class is "Internal_error_JNI"; the proxies accept
// an empty box too. Ordinals are translated, and the lists that shape a result checked, before
// anything is built or written.
#include "com_tavrel_nativejni_data_RenderPostDataJNI.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "array.h"
#include "converted.h"
#include "exception.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "postdataobjectalgo.h"
#include "postdatainfo.h"
#include "postdataobject.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "renderdrawgeom.h"
#include "wsbox.h"

using qndatacarrier::PostDataInfo;
using qndatacarrier::PostDataObject;

namespace {

constexpr const char* internal = "Internal_error_exch_processing";

template <class F>
auto run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, QN_SRC, line, "Out_of_memory_when_transferring_data", internal, std::forward<F>(body));
}

// An ordinal table: entry j is the native number of Java ordinal j; the inverse is built from
// it, -1 where a native number has no ordinal.
template <std::size_t N>
class Ordinals {
public:
    constexpr explicit Ordinals(const std::array<int, N>& toNative) : toNative_(toNative), toJava_() {
        toJava_.fill(-1);
        for (std::size_t j = 0; j < N; ++j) toJava_[static_cast<std::size_t>(toNative_[j])] = static_cast<int>(j);
    }
    constexpr bool isPermutation() const {
        for (int j : toJava_)
            if (j < 0) return false;
        return true;
    }
    // "Internal_error_exch_processing" naming what for an ordinal outside the table.
    int native(int line, const char* what, jint ordinal) const {
        if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= N) [[unlikely]]
            refuse(line, what, "ordinal", ordinal);
        return toNative_[static_cast<std::size_t>(ordinal)];
    }
    jint java(int line, const char* what, int number) const {
        if (number < 0 || static_cast<std::size_t>(number) >= N || toJava_[static_cast<std::size_t>(number)] < 0)
            [[unlikely]]
            refuse(line, what, "native number", number);
        return toJava_[static_cast<std::size_t>(number)];
    }

private:
    [[noreturn]] static void refuse(int line, const char* what, const char* kind, std::int64_t n) {
        throw qnbase::Exception(QN_SRC, line, internal,
                                std::string(what) + " " + kind + " " + std::to_string(n) + " has no translation");
    }

    std::array<int, N> toNative_;
    std::array<int, N> toJava_;
};

constexpr Ordinals<PostDataObject::TYPE_LAST + 1> objectTypes({0,  1,  26, 31, 32, 11, 13, 15, 18, 34, 22, 23, 16,
                                                               12, 27, 28, 17, 7,  8,  24, 25, 9,  10, 20, 21, 14,
                                                               19, 5,  6,  35, 36, 33, 4,  2,  3,  29, 30});
constexpr Ordinals<PostDataInfo::c_numberOfDataTypes> dataTypes({0, 5, 6,  7,  8,  9,  10, 20, 2,  3,  4,  21,
                                                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 1,  23});
static_assert(objectTypes.isPermutation() && dataTypes.isPermutation());

PostDataInfo::DataType dataType(int line, jint ordinal) {
    return static_cast<PostDataInfo::DataType>(dataTypes.native(line, "data type", ordinal));
}

PostDataObject& postOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, PostDataObject>(env, ws);
}

// obj's box, which must be of the family and hold a PostDataObject or nothing.
qnjni::WsBox& postBox(JNIEnv* env, jobject obj) {
    (void)qnjni::getWsShared<qnbase::Serializable, PostDataObject>(env, obj);
    return qnjni::getWsBox<qnbase::Serializable>(env, obj);
}

template <class T>
std::vector<T> list(JNIEnv* env, typename qnjni::JPrim<T>::ArrayType a) {
    return qnjni::converted<std::vector<T>>(env, a);
}

Array<double, 1> vec(JNIEnv* env, jdoubleArray a) {
    return qnjni::converted<Array<double, 1>>(env, a);
}

// A new float[] of n elements that fill(float*) writes in one pass, straight into the array: no
// JNI call is made while it is pinned, and fill writes n elements at most.
template <class Fill>
jfloatArray newFloats(JNIEnv* env, std::size_t n, Fill fill) {
    const jsize length = qnjni::javaLength(n);
    qnutil::JObjectLocalRef a = qnutil::adoptLocalRef(env, env->NewFloatArray(length));
    if (!a.get()) QN_THROW("Out_of_memory_array_processing");
    if (length > 0) {
        void* elements = env->GetPrimitiveArrayCritical(a.as<jfloatArray>(), nullptr);
        if (!elements) QN_THROW(qnbase::JNI_exception);
        fill(static_cast<float*>(elements));
        env->ReleasePrimitiveArrayCritical(a.as<jfloatArray>(), elements, 0);
    }
    return static_cast<jfloatArray>(a.release());
}

// The n doubles at values as a new float[], each narrowed to the nearest float.
jfloatArray narrowed(JNIEnv* env, const double* values, std::size_t n) {
    return newFloats(env, n, [&](float* to) {
        for (std::size_t k = 0; k < n; ++k) to[k] = static_cast<float>(values[k]);
    });
}

jobjectArray narrowedRows(JNIEnv* env, const std::vector<std::vector<double>>& rows) {
    return qnjni::rowsOf(env, 1, rows.size(), "F",
                         [&](std::size_t i) { return narrowed(env, rows[i].data(), rows[i].size()); });
}

// The output lists of a line intersection as a Java double[lists][n], n the length of the
// first: every further list must hold n entries ("Internal_error_exch_processing" naming it),
// of which the first n are taken. No list gives no rows.
jobjectArray packed(JNIEnv* env, int line, const std::vector<const qnvec::Vector<double>*>& lists) {
    const std::size_t n = lists.empty() ? 0 : lists[0]->size();
    for (std::size_t i = 1; i < lists.size(); ++i)
        if (lists[i]->size() < n) [[unlikely]]
            throw qnbase::Exception(QN_SRC, line, internal,
                                    "result row " + std::to_string(i) + " has length " +
                                        std::to_string(lists[i]->size()) + ", needs " + std::to_string(n));
    std::vector<double> dense(lists.size() * n);
    for (std::size_t i = 0; i < lists.size(); ++i) std::copy_n(lists[i]->data(), n, dense.data() + i * n);
    return qnjni::rowsOf(env, 1, lists.size(), "D",
                         [&](std::size_t i) { return qnjni::newArrayOf(env, dense.data() + i * n, n); });
}

// The group's normals gathered by its normal indices, as float[3][indices]; three empty rows
// without normals. An index outside the normal rows, or fewer than three rows with indices
// present, is refused before any array is made.
jobjectArray gatheredNormals(JNIEnv* env, int line, const PostDataObject& p, jint group) {
    static const std::vector<std::vector<float>> none(3);
    static const std::vector<int> noIndices;
    const std::vector<std::vector<float>>* rows = &none;
    const std::vector<int>* indices = &noIndices;
    if (p.hasNormals()) {
        indices = &p.getNormalIndices(group);
        if (!indices->empty()) rows = &p.getNormals(group);
        if (rows->size() < 3) [[unlikely]]
            throw qnbase::Exception(QN_SRC, line, internal,
                                    "normals have " + std::to_string(rows->size()) + " rows, need 3");
        const std::size_t count = std::min({(*rows)[0].size(), (*rows)[1].size(), (*rows)[2].size()});
        for (std::size_t i = 0; i < indices->size(); ++i)
            if (static_cast<unsigned>((*indices)[i]) >= count) [[unlikely]]
                throw qnbase::Exception(QN_SRC, line, internal,
                                        "normal index " + std::to_string(i) + " is " +
                                            std::to_string((*indices)[i]) + ", normals " + std::to_string(count));
    }
    const int* k = indices->data();
    const std::size_t n = indices->size();
    return qnjni::rowsOf(env, 1, 3, "F", [&](std::size_t c) {
        const float* from = (*rows)[c].data();
        return newFloats(env, n, [&](float* to) {
            for (std::size_t i = 0; i < n; ++i) to[i] = from[k[i]];
        });
    });
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_RPD(name, R, params, ...)                                                                          \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_data_RenderPostDataJNI_##name(JNIEnv* env, jclass, \
                                                                                         QN_ARGS params) {    \
        return run(env, __LINE__, [&]() -> R { __VA_ARGS__ });                                                 \
    }

#define PD postOf(env, ws)

// Work space.
QN_RPD(initWS, void, (jobject ws, jint type, jintArray types, jintArray indices, jint n),
       const auto t = static_cast<PostDataObject::Type>(objectTypes.native(__LINE__, "object type", type));
       const std::vector<int> ts = list<int>(env, types); const std::vector<int> is = list<int>(env, indices);
       if (ts.size() != is.size())
           throw qnbase::Exception(QN_SRC, __LINE__, internal,
                                   "dataTypes has length " + std::to_string(ts.size()) + ", indices " +
                                       std::to_string(is.size()));
       PostDataInfo info;
       for (std::size_t i = 0; i < ts.size(); ++i) info.setIndex(dataType(__LINE__, ts[i]), is[i]);
       qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<PostDataObject>(t, info, n));)
QN_RPD(cleanupWS, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_RPD(initProxy, void, (jobject ws, jobject proxy),
       qnjni::WsBox& from = postBox(env, ws); postBox(env, proxy).setObject(from.object());)
QN_RPD(updateFromProxy, void, (jobject ws, jobject proxy),
       qnjni::WsBox& to = postBox(env, ws); to.setObject(postBox(env, proxy).object());)

// The object.
QN_RPD(clear, void, (jobject ws), PD.clear();)
QN_RPD(getType, jint, (jobject ws), return objectTypes.java(__LINE__, "object type", PD.getType());)
QN_RPD(getDataTypes, jintArray, (jobject ws),
       const auto valid = PD.info().validTypes(); std::vector<int> out(valid.size());
       for (std::size_t i = 0; i < valid.size(); ++i) out[i] = dataTypes.java(__LINE__, "data type", valid[i]);
       return toJavaNew(env, out);)
QN_RPD(getGroups, jint, (jobject ws), return PD.getGroups();)
QN_RPD(getSDim, jint, (jobject ws),
       const PostDataObject& p = PD; return p.getGroups() == 0 ? 0 : static_cast<jint>(p.getVertices(0).size());)
QN_RPD(getVertices, jobjectArray, (jobject ws, jint group), return narrowedRows(env, PD.getVertices(group));)
QN_RPD(getElementIndices, jobjectArray, (jobject ws, jint group), return toJavaNew(env, PD.getElementIndices(group));)
QN_RPD(getBoundaryIndices, jobjectArray, (jobject ws, jint group),
       return toJavaNew(env, PD.getBoundaryIndices(group));)
QN_RPD(getVertexElements, jintArray, (jobject ws, jint group), return toJavaNew(env, PD.getVertexElems(group));)
QN_RPD(getNormals, jobjectArray, (jobject ws, jint group), return gatheredNormals(env, __LINE__, PD, group);)
QN_RPD(getData, jfloatArray, (jobject ws, jint type, jint group),
       const auto t = dataType(__LINE__, type); const auto& d = PD.getData(group, t);
       return narrowed(env, d.data(), d.size());)
QN_RPD(getDataMinMax, jdoubleArray, (jobject ws, jint type, jint group),
       const auto t = dataType(__LINE__, type); const PostDataObject& p = PD;
       const std::vector<double> out{p.getDataMin(group, t), p.getDataMax(group, t)}; return toJavaNew(env, out);)
QN_RPD(getBoundingBox, jfloatArray, (jobject ws),
       const auto bounds = PD.getBounds(); std::vector<double> flat;
       for (const auto& row : bounds) flat.insert(flat.end(), row.begin(), row.end());
       return narrowed(env, flat.data(), flat.size());)
QN_RPD(getObjectID, jint, (jobject ws), return PD.getObjectID();)
QN_RPD(setObjectID, void, (jobject ws, jint id), PD.setObjectID(id);)
QN_RPD(getProperty, jstring, (jobject ws, jstring name),
       const PostDataObject& p = PD; return toJavaNew(env, p.getProperty(qnbase::jStr2CppStr(env, name)));)
QN_RPD(setProperty, void, (jobject ws, jstring name, jstring value),
       PostDataObject& p = PD; std::string n = qnbase::jStr2CppStr(env, name);
       p.setProperty(std::move(n), qnbase::jStr2CppStr(env, value));)

// Post-processing operations.
QN_RPD(deform, void, (jobject ws), PostDataObjectAlgo::deform(PD);)
QN_RPD(fill, void, (jobject ws, jobject render),
       PostDataObject& p = PD;
       PostDataObjectAlgo::fill(p, qnjni::getWs<qndatacarrier::RenderDrawGeom>(env, render));)
// The factor goes before the groups.
QN_RPD(scaleData, void, (jobject ws, jintArray indices, jdouble factor),
       PostDataObject& p = PD; Array<int, 1> groups; toCpp(env, indices, groups);
       PostDataObjectAlgo::scaleData(p, factor, groups);)
QN_RPD(findPlaneIntersections, void, (jobject ws, jobject target, jdoubleArray a, jdoubleArray b),
       const PostDataObject& p = PD; PostDataObject& t = postOf(env, target); const auto pa = vec(env, a);
       PostDataObjectAlgo::findPlaneIntersections(p, pa, vec(env, b), t);)
QN_RPD(findLineIsosurfaceIntersections, jobjectArray, (jobject ws, jdoubleArray a, jdoubleArray b, jdoubleArray c),
       const PostDataObject& p = PD; const auto pa = vec(env, a); const auto pb = vec(env, b);
       qnvec::Vector<double> out0, out1;
       PostDataObjectAlgo::findLineIsosurfaceIntersections(p, pa, pb, vec(env, c), out0, out1);
       return packed(env, __LINE__, {&out0, &out1});)
QN_RPD(findLineSphereIntersections, jobjectArray, (jobject ws, jdoubleArray a, jdoubleArray b, jdouble radius),
       const PostDataObject& p = PD; const auto pa = vec(env, a); const auto pb = vec(env, b);
       qnvec::Vector<double> out0, out1, out2, out3, out4;
       PostDataObjectAlgo::findLineSphereIntersections(p, pa, pb, radius, out0, out1, out2, out3, out4);
       return packed(env, __LINE__, {&out0, &out1, &out2, &out3, &out4});)
QN_RPD(findLineTriangleIntersections, jobjectArray, (jobject ws, jdoubleArray a, jdoubleArray b, jint t1, jint t2),
       const auto type1 = dataType(__LINE__, t1); const auto type2 = dataType(__LINE__, t2);
       const PostDataObject& p = PD; const auto pa = vec(env, a); const auto pb = vec(env, b);
       qnvec::Vector<double> out0, out1; std::vector<qnvec::Vector<double>> rows;
       PostDataObjectAlgo::findLineTriangleIntersections(p, pa, pb, type1, type2, out0, out1, rows);
       std::vector<const qnvec::Vector<double>*> lists{&out0, &out1};
       for (const auto& r : rows) lists.push_back(&r);
       return packed(env, __LINE__, lists);)
