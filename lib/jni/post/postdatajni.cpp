// Java methods of post PostData: the result-data work space, its counts and descriptors, the
// reads and writes of its arrays, the operations on points, data and elements, filtering and
// splitting, and the particle and ray data.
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
#include <typeinfo>
#include <vector>

#include "array.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "postargs.h"
#include "postdata.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "wsbox.h"

using qnpostjni::doubles;
using qnpostjni::intList;
using qnpostjni::ints;
using qnpostjni::mask;
using qnpostjni::matrix;
using qnpostjni::postList;
using qnpostjni::rows;
using qnpostjni::vec;

namespace {

// Exposes a PostData held in a box to Java, one exported function for each row of a table. A call
// runs from the function made by QN_POST through run into the row's body, which finds the object,
// turns Java arrays into native copies, lets PostData do the work and copies a result into new
// Java arrays. initWS or initWSCopy must fill ws before the other methods can use it, and the
// object then keeps its state from call to call. initProxy and updateFromProxy make two boxes hold
// the same object, so a change made through one is seen through the other.
constexpr const char* file = "postdatajni";
// The key serves both as the one given to frame and as the one of the exceptions thrown by the
// checks below, so a bad index or length answers Java under the same key as other internal errors
// in these methods.
constexpr const char* internal = "Internal_error_xmesh_processing";

// R comes first and is named by the caller, as in run<jint>, while F is deduced from the body.
// With R as void the return statement still holds, because C++ lets a void function return a void
// expression, so rows with and without a result share this one path.
template <class R, class F>
R run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, file, line, "Out_of_memory_xmesh_processing", internal, std::forward<F>(body));
}

// The reference does not own the object; the box does, so it must not be kept beyond the call.
// When Java passes the same CPointer as ws and as source, the two references in a row name one
// object.
PostData& postOf(JNIEnv* env, jobject ws) { return qnpostjni::postData(env, ws); }

// obj's box, which must be of the family and hold a PostData or nothing.
qnjni::WsBox& postBox(JNIEnv* env, jobject obj) {
    (void)qnjni::getWsShared<qnbase::Serializable, PostData>(env, obj);
    // Two steps are needed because a box of the family may hold some other Serializable: the call
    // above checks the content and lets an empty box pass, and this one returns the box itself, so
    // that its object can be replaced. initProxy and updateFromProxy resolve both boxes before
    // setObject, so a wrong one leaves the other unchanged. cleanupWS calls this just for the
    // check.
    return qnjni::getWsBox<qnbase::Serializable>(env, obj);
}

// A length or count that a native array must reach: "<argument> has length <found>, needs
// <needed>".
void needLength(int line, const std::string& argument, std::int64_t found, std::int64_t needed) {
    // Equal lengths pass, and so do longer arrays, whose extra entries the callers leave unread.
    // With argument "D row 2", found 3 and needed 4 the message is "D row 2 has length 3, needs
    // 4".
    if (found < needed) [[unlikely]]
        throw qnbase::Exception(file, line, internal,
                                argument + " has length " + std::to_string(found) + ", needs " +
                                    std::to_string(needed));
}

// An index is good from 0 up to but not including size. Callers that accept an end position
// therefore pass the length plus 1. setDRow passes the largest jint as size, not the number of
// rows, because it grows D when the row is not there yet; the bound keeps row + 1 within a jint.
void needIndex(int line, const std::string& argument, std::int64_t index, std::int64_t size) {
    qnjni::checkIndex(file, line, internal, argument.c_str(), index, size);
}

// The signed 64-bit type lets sizes be compared with a jint that may be negative. Against an
// unsigned size, an index of -1 would turn into a huge number, and the + 1 added by some callers
// cannot overflow here as it could in 32 bits.
std::int64_t sizeOf(const auto& v) {
    return static_cast<std::int64_t>(v.size());
}

// A count of the object that shapes a result; a negative one is refused.
std::int64_t count(int line, const char* name, int n) {
    // Zero passes and leads to an empty result. The check comes before the number is used as an
    // array dimension or a loop bound, and name is the getter it came from, so a value of -1 from
    // getNData reads "getNData is -1".
    if (n < 0) [[unlikely]]
        throw qnbase::Exception(file, line, internal, std::string(name) + " is " + std::to_string(n));
    return n;
}

// Columns first to end of every row of rows, as a dense rows-by-columns array.
template <class T, class Rows>
Array<T, 2> columns(int line, const Rows& rows, jint first, jint end) {
    // This demands 0 <= first <= end, so the column count below cannot be negative. The sum is
    // made in 64 bits because end may be the largest jint. For first 2 and end 5 the test is 2
    // against size 6; first equal to end passes and gives no columns; an end of -1 makes the size
    // 0 and refuses every first.
    needIndex(line, "first", first, std::int64_t{end} + 1);
    // Rows are separate vectors that can differ in length, so each one is checked before any is
    // read. The + 1 lets end equal the row's length: with end 5 a row of 5 passes and a row of 4
    // fails. With no rows at all, the test of first against end is the only one.
    for (std::size_t i = 0; i < rows.size(); ++i)
        needIndex(line, "end", end, sizeOf(rows[i]) + 1);
    const std::int64_t r = sizeOf(rows);
    // end is exclusive, so first 2 and end 5 give 3 columns.
    const std::int64_t c = std::int64_t{end} - first;
    // The array is made only after all checks, so a refused range costs no allocation. With no
    // rows it has 0 rows and still c columns.
    Array<T, 2> out(r, c);
    // Columns are renumbered from 0: with first 2, out(0, 0) takes rows[0][2] and, for c of 3,
    // out(0, 2) takes rows[0][4]. The subscripts need no test here, as first + k stays below end,
    // which no row falls short of.
    for (std::int64_t i = 0; i < r; ++i)
        for (std::int64_t k = 0; k < c; ++k) out(i, k) = rows[i][first + k];
    return out;
}

// One scan serves both getPMax and getPMin, with largest choosing the direction, so the two agree
// on row checks and on empty rows.
double extreme(int line, const PostData& pd, jint row, bool largest) {
    const auto& p = pd.getP();
    // The row must be tested before the subscript below, since operator[] on a vector does no
    // range check. It must name an existing row of P, so with no rows in P every value is refused.
    needIndex(line, "row", row, sizeOf(p));
    const auto& values = p[row];
    // An empty row is no error. It gives the value that loses against every finite number, so a
    // caller who combines the extremes of several rows can take it along unchanged. It has to be
    // lowest() and not min(), which for double is the smallest positive normal value and would
    // beat negative coordinates.
    if (values.empty())
        return largest ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
    // Starting from a real element keeps the answer one of the row's own values; the empty case
    // has to be gone by now for values[0] to exist. A NaN in this first place stays to the end,
    // because comparisons with NaN are false; getPMinMaxNoNaN is a separate method.
    double x = values[0];
    // The scan starts at 1 because element 0 is already in x. For 3, 7, 5 the largest goes from 3
    // to 7 and stays, while the smallest stays 3. A NaN met here is passed over, as neither
    // comparison with it is true.
    for (std::size_t i = 1; i < values.size(); ++i)
        if (largest ? values[i] > x : values[i] < x) x = values[i];
    return x;
}

}  // namespace

// This strips the parentheses around a row's parameter list. The list is written in parentheses so
// that its commas do not split it into several macro arguments; QN_ARGS (jobject ws, jint n) then
// leaves jobject ws, jint n to follow the jclass parameter.
#define QN_ARGS(...) __VA_ARGS__
// The body is the variadic part, since its own commas would otherwise end the argument. The lambda
// states its return type R, so a bool or int result is converted to the Java type and all returns
// of a body agree. In the long names of overloads JNI writes _2 for a semicolon and _3 for an
// opening bracket, so CPointer_2_3I ends a signature of a CPointer and an int[]. These tails must
// match the Java declaration exactly, or the VM does not find the function when it looks it up by
// name.
#define QN_POST(name, R, params, ...)                                                                     \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_post_PostData_##name(JNIEnv* env, jclass,   \
                                                                                 QN_ARGS params) {      \
        return run<R>(env, __LINE__, [&]() -> R { __VA_ARGS__ });                                        \
    }

// The macro relies on the row naming its parameter ws, and it looks the box up anew at each use.
// Rows with more steps bind PostData& p = PD first, so a bad ws fails before the arguments are
// converted. The setters fill a local from the Java array and only then move it into the object,
// so a failed conversion leaves the stored array as it was. Calls with two converted arguments put
// the first in a local, because C++ does not fix the order in which arguments are evaluated.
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
QN_POST(getP__Lcom_tavrel_nativejni_CPointer_2, jobjectArray, (jobject ws), return toJavaNew(env, PD.getP());)
QN_POST(getT__Lcom_tavrel_nativejni_CPointer_2, jobjectArray, (jobject ws), return toJavaNew(env, PD.getT());)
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
        if (!transposed) return toJavaNew(env, p.getD());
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
        const PostData& p = PD; const PostData::IntVec list = ints(env, rows);
        const std::int64_t m = count(__LINE__, "getNPointsD", p.getNPointsD());
        const auto& d = p.getD();
        for (std::size_t i = 0; i < list.size(); ++i) {
            // This must come before the length check, which already reads d[list[i]]. Only the
            // listed rows are tested, so others may be short. The list may repeat and reorder: 2,
            // 0, 2 gives a result whose rows are D's rows 2, 0 and 2.
            needIndex(__LINE__, "rows[" + std::to_string(i) + "]", list[i], sizeOf(d));
            // A listed row must cover all m points, because the copy below reads that many from
            // it; a longer row gives just its first m values. All rows are tested before the
            // result is allocated, and an empty list passes with a result of 0 rows.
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

// Operations on points, data and elements: sources by const reference, lists of shared
// pointers, the other arguments converted in the Java order unless the row says otherwise.
#define SRC postOf(env, source)
QN_POST(addPoint, jint, (jobject ws, jdoubleArray first, jdoubleArray second, jint n),
        PostData& p = PD; const auto a = vec(env, first); return p.addPoint(a, vec(env, second), n);)
QN_POST(affineTransform, void, (jobject ws, jobjectArray m, jdoubleArray v),
        PostData& p = PD; const auto a = matrix(env, m); p.affineTransform(a, vec(env, v));)
QN_POST(affineTransformD, void, (jobject ws, jobjectArray m, jdoubleArray v, jintArray l1, jintArray l2),
        PostData& p = PD; const auto a = matrix(env, m); const auto b = vec(env, v); const auto c = ints(env, l1);
        p.affineTransformD(a, b, c, ints(env, l2));)
QN_POST(scalePoints, void, (jobject ws, jdouble f), PD.scalePoints(f);)
QN_POST(scalePoints2, void, (jobject ws, jdoubleArray f), PostData& p = PD; p.scalePoints(vec(env, f));)
QN_POST(scaleData__Lcom_tavrel_nativejni_CPointer_2D, void, (jobject ws, jdouble f), PD.scaleData(f);)
// The factor goes first.
QN_POST(scaleData__Lcom_tavrel_nativejni_CPointer_2_3ID, void, (jobject ws, jintArray rows, jdouble f),
        PostData& p = PD; p.scaleData(f, intList(env, rows));)
QN_POST(scaleElems, void, (jobject ws, jobject source, jdouble f), PostData& p = PD; p.scaleElems(SRC, f);)
QN_POST(shiftData, void, (jobject ws, jdouble x), PD.shiftData(x);)
QN_POST(cylProjection, void,
        (jobject ws, jdoubleArray first, jdoubleArray second, jdouble x1, jdouble x2, jobjectArray m),
        PostData& p = PD; const auto a = vec(env, first); const auto b = vec(env, second);
        p.cylProjection(a, b, x1, x2, matrix(env, m));)
QN_POST(dataProjection, void, (jobject ws, jintArray l1, jintArray l2, jboolean flag),
        PostData& p = PD; const auto a = ints(env, l1); p.dataProjection(a, ints(env, l2), flag);)
QN_POST(setDataProj, void, (jobject ws, jdoubleArray v), PostData& p = PD; p.setDataProj(doubles(env, v));)
QN_POST(embed, void, (jobject ws, jint n), PD.embed(n);)
QN_POST(copyNormalsToD, void, (jobject ws, jint n), PD.copyNormalsToD(n);)
QN_POST(copyD__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2, void, (jobject ws, jobject source),
        PostData& p = PD; p.copyD(SRC);)
QN_POST(copyD__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2III, void,
        (jobject ws, jobject source, jint i1, jint i2, jint i3), PostData& p = PD; p.copyD(SRC, i1, i2, i3);)
QN_POST(copyD__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2_3I, void, (jobject ws, jobject source, jintArray l),
        PostData& p = PD; const PostData& s = SRC; p.copyD(s, intList(env, l));)
QN_POST(copyD__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2_3I_3I, void,
        (jobject ws, jobject source, jintArray l1, jintArray l2),
        PostData& p = PD; const PostData& s = SRC; const auto a = intList(env, l1); p.copyD(s, a, intList(env, l2));)
// The list is converted before the source is read.
QN_POST(copyD__Lcom_tavrel_nativejni_CPointer_2_3Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2I, void,
        (jobject ws, jobjectArray list, jobject source, jint n),
        PostData& p = PD; const auto l = postList(env, list); p.copyD(l, SRC, n);)
QN_POST(copyP, void, (jobject ws, jobject source, jint i1, jint i2), PostData& p = PD; p.copyP(SRC, i1, i2);)
QN_POST(copyT, void, (jobject ws, jobject source), PostData& p = PD; p.copyT(SRC);)
QN_POST(copyDtoP, void, (jobject ws, jobject source, jintArray l),
        PostData& p = PD; const PostData& s = SRC; p.copyDtoP(s, intList(env, l));)
QN_POST(copyPtoD, void, (jobject ws, jobject source, jintArray l),
        PostData& p = PD; const PostData& s = SRC; p.copyPtoD(s, intList(env, l));)
QN_POST(transposeD, void, (jobject ws, jobject source), PostData& p = PD; p.transposeD(SRC);)
QN_POST(concat__Lcom_tavrel_nativejni_CPointer_2I, void, (jobject ws, jint n), PD.concat(n);)
QN_POST(concat__Lcom_tavrel_nativejni_CPointer_2_3Lcom_tavrel_nativejni_CPointer_2Z, void, (jobject ws, jobjectArray list, jboolean flag),
        PostData& p = PD; p.concat(postList(env, list), flag);)
// v is a copy that the operation may change; the seventh argument is not read.
QN_POST(concatSolNum, void,
        (jobject ws, jdoubleArray v, jint i1, jint i2, jboolean flag, jobjectArray rs, jobject, jint i3),
        PostData& p = PD; auto copy = doubles(env, v); p.concatSolNum(copy, i1, i2, flag, rows(env, rs), i3);)
QN_POST(boundary, void, (jobject ws, jobject source, jboolean b1, jboolean b2, jboolean b3, jboolean b4),
        PostData& p = PD; p.boundary(SRC, b1, b2, b3, b4);)
QN_POST(delaunay, void, (jobject ws), PD.delaunay();)
QN_POST(decomposeEdgeChains, void, (jobject ws), PD.decomposeEdgeChains();)
QN_POST(invertElements, void, (jobject ws), PD.invertElements();)
QN_POST(invertInvertedElements, void, (jobject ws), PD.invertInvertedElements();)

// Filtering, sorting, splitting and smoothing.
QN_POST(filterData, void, (jobject ws, jint i1, jint i2, jdouble x), PD.filterData(i1, i2, x);)
QN_POST(filterDataRows, void, (jobject ws, jintArray rs), PostData& p = PD; p.filterDataRows(intList(env, rs));)
QN_POST(filterElems, void, (jobject ws, jint n, jdouble x), PD.filterElems(n, x);)
QN_POST(filterElemsThreshold, void, (jobject ws, jobject source, jint n, jintArray l, jdouble x),
        PostData& p = PD; const PostData& s = SRC; p.filterElemsThreshold(s, n, ints(env, l), x);)
QN_POST(filterPoints, void, (jobject ws, jintArray l), PostData& p = PD; p.filterPoints(ints(env, l));)
QN_POST(filterPoints2, void, (jobject ws, jint n, jintArray l), PostData& p = PD; p.filterPoints(n, ints(env, l));)
QN_POST(filterPoints4, void, (jobject ws, jint n, jdouble x1, jdouble x2), PD.filterPoints(n, x1, x2);)
QN_POST(filterPoints5, void, (jobject ws, jbooleanArray m), PostData& p = PD; p.filterPoints(mask(env, m));)
QN_POST(filterPointsRandom, void, (jobject ws, jint n, jdouble x), PD.filterPointsRandom(n, x);)
QN_POST(removeNaNInfElems, void, (jobject ws, jboolean b1, jboolean b2), PD.removeNaNInfElems(b1, b2);)
QN_POST(removeOutsideBox, void, (jobject ws, jdoubleArray box), PostData& p = PD; p.removeOutsideBox(vec(env, box));)
QN_POST(pack, void, (jobject ws, jboolean b1, jboolean b2, jboolean b3, jboolean b4, jintArray l),
        PostData& p = PD; p.pack(b1, b2, b3, b4, ints(env, l));)
QN_POST(generatePointPartition, void, (jobject ws, jobject source, jint n, jintArray l),
        PostData& p = PD; const PostData& s = SRC; p.generatePointPartition(s, n, ints(env, l));)
QN_POST(sortByCoordinate, void, (jobject ws, jint n), PD.sortByCoordinate(n);)
QN_POST(sortByData, void, (jobject ws, jint n), PD.sortByData(n);)
// The parts are the Java side's own objects, shared; the list itself is not passed back.
QN_POST(splitByGroup, void, (jobject ws, jobjectArray parts),
        const PostData& p = PD; auto list = postList(env, parts); p.groupSplit(list);)
QN_POST(smoothData, void, (jobject ws, jintArray l1, jintArray l2, jboolean flag, jdouble x),
        PostData& p = PD; const auto a = ints(env, l1); p.smoothData(a, ints(env, l2), flag, x);)
QN_POST(setDConditional, void, (jobject ws, jdouble value, jint n, jintArray l1, jintArray l2, jboolean flag),
        PostData& p = PD; const auto a = ints(env, l1); p.setDConditional(value, n, a, ints(env, l2), flag);)

// Particle and ray data: the members are read, never written.
QN_POST(getParttime, jdoubleArray, (jobject ws), return toJavaNew(env, PD.parttime);)
QN_POST(getPartvel, jobjectArray, (jobject ws), return toJavaNew(env, PD.partvel);)
QN_POST(getParthstart, jdouble, (jobject ws), return PD.parthstart;)
QN_POST(getParthmax, jdouble, (jobject ws), return PD.parthmax;)
QN_POST(getParttend, jdouble, (jobject ws), return PD.parttend;)
QN_POST(getPartmaxsteps, jint, (jobject ws), return PD.partmaxsteps;)
QN_POST(getPartstill, jintArray, (jobject ws), return toJavaNew(env, PD.partstill);)
QN_POST(filterParticles, void, (jobject ws, jdouble x), PD.filterParticles(x);)
QN_POST(createRibbon, void, (jobject ws, jint i1, jint i2), PD.createRibbon(i1, i2);)
// first and second are copies that the operation may change.
QN_POST(autoFocusRays, jdoubleArray, (jobject ws, jdoubleArray first, jdoubleArray second, jint n),
        PostData& p = PD; auto a = doubles(env, first); auto b = doubles(env, second); PostData::DoubleVec out;
        p.autoFocusRays(a, b, n, out); return toJavaNew(env, out);)
