// Java methods of post PostData: the result-data work space, its counts and descriptors, and
// the reads and writes of its arrays.
//
// A row names the method (the JNI name's tail, long for overloads), its Java result type and
// its Java arguments after (JNIEnv, jclass), then the body. Every method reads its boxes as
// PostData (a null CPointer, a peer of 0, an empty box or one of another class is
// "Internal_error_JNI"), except the four of the work space, which accept an empty box. The
// indices that the methods use themselves are checked before anything is read or written.
#include "com_tavrel_nativejni_post_PostData.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "array.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "postdata.h"
#include "qnjstring.h"
#include "wsbox.h"

namespace {

constexpr const char* file = "postdatajni";
constexpr const char* internal = "Internal_error_xmesh_processing";

template <class R, class F>
R run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, file, line, "Out_of_memory_xmesh_processing", internal, std::forward<F>(body));
}

PostData& postOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, PostData>(env, ws);
}

// obj's box, which must be of the family and hold a PostData or nothing.
qnjni::WsBox& postBox(JNIEnv* env, jobject obj) {
    (void)qnjni::getWsShared<qnbase::Serializable, PostData>(env, obj);
    return qnjni::getWsBox<qnbase::Serializable>(env, obj);
}

// A length or count that a native array must reach: "<argument> has length <found>, needs
// <needed>".
void needLength(int line, const std::string& argument, std::int64_t found, std::int64_t needed) {
    if (found < needed) [[unlikely]]
        throw qnbase::Exception(file, line, internal,
                                argument + " has length " + std::to_string(found) + ", needs " +
                                    std::to_string(needed));
}

void needIndex(int line, const std::string& argument, std::int64_t index, std::int64_t size) {
    qnjni::checkIndex(file, line, internal, argument.c_str(), index, size);
}

std::int64_t sizeOf(const auto& v) {
    return static_cast<std::int64_t>(v.size());
}

// A count of the object that shapes a result; a negative one is refused.
std::int64_t count(int line, const char* name, int n) {
    if (n < 0) [[unlikely]]
        throw qnbase::Exception(file, line, internal, std::string(name) + " is " + std::to_string(n));
    return n;
}

// Columns first to end of every row of rows, as a dense rows-by-columns array.
template <class T, class Rows>
Array<T, 2> columns(int line, const Rows& rows, jint first, jint end) {
    needIndex(line, "first", first, std::int64_t{end} + 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        needIndex(line, "end", end, sizeOf(rows[i]) + 1);
    const std::int64_t r = sizeOf(rows);
    const std::int64_t c = std::int64_t{end} - first;
    Array<T, 2> out(r, c);
    for (std::int64_t i = 0; i < r; ++i)
        for (std::int64_t k = 0; k < c; ++k) out(i, k) = rows[i][first + k];
    return out;
}

template <class Rows>
jobjectArray rowsOf(JNIEnv* env, const Rows& rows) {
    return toJavaNew(env, rows);
}

double extreme(int line, const PostData& pd, jint row, bool largest) {
    const auto& p = pd.getP();
    needIndex(line, "row", row, sizeOf(p));
    const auto& values = p[row];
    if (values.empty())
        return largest ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
    double x = values[0];
    for (std::size_t i = 1; i < values.size(); ++i)
        if (largest ? values[i] > x : values[i] < x) x = values[i];
    return x;
}

Array<int, 1> intList(JNIEnv* env, jintArray a) {
    Array<int, 1> out;
    toCpp(env, a, out);
    return out;
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_POST(name, R, params, ...)                                                                     \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_post_PostData_##name(JNIEnv* env, jclass,   \
                                                                                 QN_ARGS params) {      \
        return run<R>(env, __LINE__, [&]() -> R { __VA_ARGS__ });                                        \
    }

#define PD postOf(env, ws)

// Work space.
QN_POST(initWS, void, (jobject ws, jint a, jint b),
        qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<PostData>(a, b));)
QN_POST(initWSCopy, void, (jobject ws, jobject source),
        const PostData& s = postOf(env, source);
        qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<PostData>(s));)
QN_POST(cleanupWS, void, (jobject ws),
        if (qnbase::getWsPtrOrNull(env, ws)) (void)postBox(env, ws);
        qnjni::cleanupWs(env, ws);)
QN_POST(cleanupWSPtr, void, (jobject ws), postBox(env, ws).setObject(nullptr);)
QN_POST(initProxy, void, (jobject ws, jobject proxy),
        qnjni::WsBox& from = postBox(env, ws); postBox(env, proxy).setObject(from.object());)
QN_POST(updateFromProxy, void, (jobject ws, jobject proxy),
        qnjni::WsBox& to = postBox(env, ws); to.setObject(postBox(env, proxy).object());)

// The object, its counts and descriptors.
QN_POST(share, void, (jobject ws, jobject other), PostData& p = PD; p.share(postOf(env, other));)
QN_POST(clear, void, (jobject ws), PD.clear();)
QN_POST(getDescription, jstring, (jobject ws), return toJavaNew(env, PD.getDescription());)
QN_POST(getSizeInMemory, jlong, (jobject ws), return static_cast<jlong>(PD.getSizeInMemory());)
QN_POST(getElemVolume, jdouble, (jobject ws), return PD.getElemVolume();)
QN_POST(isEqualMesh, jboolean, (jobject ws, jobject other, jdouble tol),
        const PostData& p = PD; return p.isEqualMesh(postOf(env, other), tol);)
QN_POST(getSDim, jint, (jobject ws), return PD.getSDim();)
QN_POST(getNPoints, jint, (jobject ws), return PD.getNPoints();)
QN_POST(getNPointsD, jint, (jobject ws), return PD.getNPointsD();)
QN_POST(getNData, jint, (jobject ws), return PD.getNData();)
QN_POST(getNElemsT, jint, (jobject ws), return PD.getNElemsT();)
QN_POST(getNRowsT, jint, (jobject ws), return PD.getNRowsT();)
QN_POST(getNGroups, jint, (jobject ws), return PD.getNGroups();)
QN_POST(setNPoints, void, (jobject ws, jint n), PD.setNPoints(n);)
QN_POST(setNData, void, (jobject ws, jint n), PD.setNData(n);)

// The arrays as stored.
QN_POST(getP__Lcom_tavrel_nativejni_CPointer_2, jobjectArray, (jobject ws), return rowsOf(env, PD.getP());)
QN_POST(getT__Lcom_tavrel_nativejni_CPointer_2, jobjectArray, (jobject ws), return rowsOf(env, PD.getT());)
QN_POST(setD__Lcom_tavrel_nativejni_CPointer_2_3_3D, void, (jobject ws, jobjectArray rows),
        PostData& p = PD; PostData::Rows d; toCpp(env, rows, d); p.getD() = std::move(d);)
QN_POST(setD__Lcom_tavrel_nativejni_CPointer_2_3_3D_3IZ, void,
        (jobject ws, jobjectArray rows, jintArray list, jboolean flag),
        PostData& p = PD; PostData::Rows d; toCpp(env, rows, d); PostData::IntVec l; toCpp(env, list, l);
        p.setD(d, l, flag);)
QN_POST(setP, void, (jobject ws, jobjectArray rows),
        PostData& p = PD; PostData::Rows r; toCpp(env, rows, r); p.getP() = std::move(r);)
QN_POST(setT, void, (jobject ws, jobjectArray rows),
        PostData& p = PD; PostData::IntRows r; toCpp(env, rows, r); p.getT() = std::move(r);)
QN_POST(getElind, jintArray, (jobject ws), return toJavaNew(env, PD.getElind());)
QN_POST(getGrouping, jintArray, (jobject ws), return toJavaNew(env, PD.getGrouping());)
QN_POST(setGrouping, void, (jobject ws, jintArray groups),
        PostData& p = PD; PostData::IntVec g; toCpp(env, groups, g); p.getGrouping() = std::move(g);)

// Reshaping reads.
QN_POST(getD__Lcom_tavrel_nativejni_CPointer_2Z, jobjectArray, (jobject ws, jboolean transposed),
        const PostData& p = PD;
        if (!transposed) return rowsOf(env, p.getD());
        const std::int64_t n = count(__LINE__, "getNData", p.getNData());
        const std::int64_t m = count(__LINE__, "getNPointsD", p.getNPointsD());
        const auto& d = p.getD();
        needLength(__LINE__, "D", sizeOf(d), n);
        for (std::int64_t q = 0; q < n; ++q) needLength(__LINE__, "D row " + std::to_string(q), sizeOf(d[q]), m);
        Array<double, 2> out(m, n);
        for (std::int64_t q = 0; q < n; ++q)
            for (std::int64_t i = 0; i < m; ++i) out(i, q) = d[q][i];
        return toJavaNew(env, out);)
QN_POST(getD__Lcom_tavrel_nativejni_CPointer_2_3I, jobjectArray, (jobject ws, jintArray rows),
        const PostData& p = PD; PostData::IntVec list; toCpp(env, rows, list);
        const std::int64_t m = count(__LINE__, "getNPointsD", p.getNPointsD());
        const auto& d = p.getD();
        for (std::size_t i = 0; i < list.size(); ++i) {
            needIndex(__LINE__, "rows[" + std::to_string(i) + "]", list[i], sizeOf(d));
            needLength(__LINE__, "D row " + std::to_string(list[i]), sizeOf(d[list[i]]), m);
        }
        Array<double, 2> out(sizeOf(list), m);
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::int64_t k = 0; k < m; ++k) out(i, k) = d[list[i]][k];
        return toJavaNew(env, out);)
QN_POST(getD3, jobjectArray, (jobject ws, jint first, jint end),
        return toJavaNew(env, columns<double>(__LINE__, PD.getD(), first, end));)
QN_POST(getP__Lcom_tavrel_nativejni_CPointer_2II, jobjectArray, (jobject ws, jint first, jint end),
        return toJavaNew(env, columns<double>(__LINE__, PD.getP(), first, end));)
QN_POST(getT__Lcom_tavrel_nativejni_CPointer_2II, jobjectArray, (jobject ws, jint first, jint end),
        return toJavaNew(env, columns<int>(__LINE__, PD.getT(), first, end));)
QN_POST(getDColumn, jdoubleArray, (jobject ws, jint point),
        const auto& d = PD.getD();
        for (std::size_t q = 0; q < d.size(); ++q)
            needIndex(__LINE__, "point", point, sizeOf(d[q]));
        Array<double, 1> out(sizeOf(d));
        for (std::size_t q = 0; q < d.size(); ++q) out(q) = d[q][point];
        return toJavaNew(env, out);)

// Row writes.
QN_POST(setDRow, void, (jobject ws, jdoubleArray values, jint row),
        PostData& p = PD; needIndex(__LINE__, "row", row, std::numeric_limits<jint>::max());
        PostData::DoubleVec v; toCpp(env, values, v);
        auto& d = p.getD();
        if (static_cast<std::size_t>(row) >= d.size()) d.resize(static_cast<std::size_t>(row) + 1);
        d[row] = std::move(v);)
QN_POST(setDRow2, void, (jobject ws, jdouble value, jint row),
        auto& d = PD.getD(); needIndex(__LINE__, "row", row, sizeOf(d));
        for (double& x : d[row]) x = value;)

// Extremes and norms.
QN_POST(getPMax, jdouble, (jobject ws, jint row), return extreme(__LINE__, PD, row, true);)
QN_POST(getPMin, jdouble, (jobject ws, jint row), return extreme(__LINE__, PD, row, false);)
QN_POST(getPMinMaxNoNaN, jdoubleArray, (jobject ws, jintArray list),
        const PostData& p = PD; const Array<int, 1> l = intList(env, list);
        PostData::DoubleVec out; p.getPMinMaxNoNaN(l, out); return toJavaNew(env, out);)
QN_POST(getDMinMax, jdoubleArray, (jobject ws, jint n, jboolean flag),
        PostData::DoubleVec out; PD.getDMinMax(n, out, flag); return toJavaNew(env, out);)
QN_POST(getDataMaxNorm, jdouble, (jobject ws, jintArray list),
        const PostData& p = PD; return p.maxDataNorm(intList(env, list));)
