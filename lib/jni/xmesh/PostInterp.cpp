// Java methods of xmesh PostInterp: the interpolator's work space, its creation from a Java
// matrix packed column-major, and its evaluations under the model lock.
#include "com_tavrel_nativejni_xmesh_PostInterp.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "solution.h"
#include "postdata.h"
#include "postinterp.h"
#include "runinfo.h"
#include "xmeshshim.h"

using qnxmeshjni::Guard;

namespace {

constexpr const char* file = "PostInterp";
constexpr const char* internal = "Internal_error_xmesh_processing";

// The frame of the class and, unless guard is None, a QnJCall guard opened first.
template <class R, class F>
R runInterp(JNIEnv* env, int line, Guard guard, F&& body) {
    return qnjni::frame(env, file, line, "Out_of_memory_xmesh_processing", internal, [&]() -> R {
        std::optional<qnbase::QnJCall> call;
        if (guard != Guard::None) call.emplace(env, guard == Guard::Exclusive, file, line);
        return body();
    });
}

PostInterp& interpOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<PostInterp>(env, ws);
}

PostData& postDataOf(JNIEnv* env, jobject data) {
    return qnjni::getWs<qnbase::Serializable, PostData>(env, data);
}

// Clears the interpolator's cancel address when the evaluation ends, on every path, while the
// lock (made before this) is still held.
class CancelScope {
public:
    CancelScope(PostInterp& interp, int* cancel) : interp_(interp) { interp_.setCancel(cancel); }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;
    ~CancelScope() {
        try {
            interp_.setCancel(nullptr);
        } catch (...) {
            // Only the recorder's injected failures throw here; the address is cleared first.
        }
    }

private:
    PostInterp& interp_;
};

// The matrix count of rows x cols, each taken as unsigned 64 bits; past what can be had, out
// of memory.
std::uint64_t elementCount(jint rows, jint cols) {
    const auto r = static_cast<std::uint64_t>(static_cast<std::int64_t>(rows));
    const auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(cols));
    const double estimate = static_cast<double>(r) * static_cast<double>(c);
    if (estimate > 18446744073709551616.0) throw std::bad_alloc();
    const std::uint64_t n = r * c;
    if (n >= (std::uint64_t{1} << 61) - 1) throw std::bad_alloc();
    return n;
}


// The rows of points, checked: rows of them (counted by the caller), none null ("JNI_exception"),
// each of row 0's length ("Irregular_number_of_columns"), row 0 at least cols long (the
// class's internal key).
void checkRows(JNIEnv* env, jobjectArray points, jint rows, jint cols) {
    jsize length = 0;
    for (jint j = 0; j < rows; ++j) {
        const qnutil::JObjectLocalRef r = qnjni::element(env, points, j);
        if (!r.get()) QN_THROW(qnbase::JNI_exception);
        const jsize n = env->GetArrayLength(static_cast<jarray>(r.get()));
        if (j == 0) {
            length = n;
            (void)qnjni::checkLength(env, file, __LINE__, internal, "points[0]", static_cast<jarray>(r.get()), cols);
        } else if (n != length) {
            QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(j));
        }
    }
}

void readRow(JNIEnv* env, jobjectArray points, jint j, jint first, jint count, double* buf) {
    const qnutil::JObjectLocalRef r = qnjni::element(env, points, j);
    env->GetDoubleArrayRegion(static_cast<jdoubleArray>(r.get()), first, count, buf);
    qnjni::checkRegion(env);
}

// Checks the rows of points as checkRows does and writes the first cols values of row j to
// out[j + i * rows]. Few long rows are read a block of columns at a time, so that the writes
// run contiguously; many rows are checked and read one after the other in a single pass (a
// row found irregular then fails after the rows before it were copied, which nobody sees).
void packRows(JNIEnv* env, jobjectArray points, jint rows, jint cols, double* out) {
    if (!points) return;
    const auto stride = static_cast<std::size_t>(rows);
    if (rows <= 64 || cols == 0) {
        checkRows(env, points, rows, cols);
        if (cols == 0) return;
        constexpr jint block = 512;
        std::vector<double> buf(stride * block);
        for (jint first = 0; first < cols; first += block) {
            const jint count = std::min(block, cols - first);
            for (jint j = 0; j < rows; ++j)
                readRow(env, points, j, first, count, buf.data() + static_cast<std::size_t>(j) * count);
            double* to = out + static_cast<std::size_t>(first) * stride;
            for (jint i = 0; i < count; ++i)
                for (jint j = 0; j < rows; ++j) *to++ = buf[static_cast<std::size_t>(j) * count + i];
        }
        return;
    }
    // Each row checked and read in one visit.
    constexpr jint block = 2048;
    double buf[block];
    jsize length = 0;
    for (jint j = 0; j < rows; ++j) {
        const qnutil::JObjectLocalRef r = qnjni::element(env, points, j);
        if (!r.get()) QN_THROW(qnbase::JNI_exception);
        const auto a = static_cast<jdoubleArray>(r.get());
        const jsize n = env->GetArrayLength(a);
        if (j == 0) {
            length = n;
            (void)qnjni::checkLength(env, file, __LINE__, internal, "points[0]", a, cols);
        } else if (n != length) {
            QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(j));
        }
        for (jint first = 0; first < cols; first += block) {
            const jint count = std::min(block, cols - first);
            env->GetDoubleArrayRegion(a, first, count, buf);
            qnjni::checkRegion(env);
            double* to = out + j + static_cast<std::size_t>(first) * stride;
            for (jint i = 0; i < count; ++i) to[static_cast<std::size_t>(i) * stride] = buf[i];
        }
    }
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_INTERP(name, guard, params, ...)                                                                  \
    extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_PostInterp_##name(JNIEnv* env, jclass, \
                                                                                       QN_ARGS params) {    \
        runInterp<void>(env, __LINE__, Guard::guard, [&] { __VA_ARGS__ });                                   \
    }

// Each row is checked (the count asked for, no null row, all of row 0's length) and read
// once, its first cols values going to j + i * rows. The rows are copied rather than pinned:
// a pin holds a local reference per row, and the VM grants a few ten thousand at most, far
// fewer than the points of a result.
QN_INTERP(createPostInterp, Shared, (jobject ws, jobject xmesh, jobject prop, jobjectArray points, jint rows, jint cols),
          Xmesh& x = qnxmeshjni::xmeshOf(env, xmesh); qnxmeshjni::PropArg p(env, prop);
          const bool packs = rows > 0 && cols > 0;
          if (packs) (void)qnjni::checkLength(env, file, __LINE__, internal, "points", points, rows);
          if (points && (rows < 0 || env->GetArrayLength(points) != rows)) QN_THROW("Illegal_number_of_rows");
          (void)elementCount(rows, cols);
          Array<double, 2> matrix(std::max<jint>(rows, 0), std::max<jint>(cols, 0));
          packRows(env, points, rows, packs ? cols : 0, matrix.data());
          std::shared_ptr<PostInterp> interp = x.createPostInterp(p.ptr(), matrix);
          qnjni::createWs<PostInterp>(env, ws, std::move(interp));
          p.commit();)

QN_INTERP(eval, Shared, (jobject ws, jobjectArray exprs, jobject prop, jobject data, jobject runnable, jobject info),
          PostInterp& interp = interpOf(env, ws); qnxmeshjni::PropArg p(env, prop); PostData& d = postDataOf(env, data);
          const auto e = qnxmeshjni::narrowList(env, exprs);
          qnutil::RunInfo* bound = qnjni::getWsOrNull<qnutil::RunInfo>(env, info);
          std::optional<qnutil::RunInfo> temporary;
          if (bound) bound->setjRunnable(env, runnable); else temporary.emplace();
          qnutil::RunInfo& r = bound ? *bound : *temporary;
          FullSol sol;
          {
              XmeshLock lock(interp.getXModel());
              CancelScope cancel(interp, bound ? bound->adrCancel() : nullptr);
              interp.eval(e, p.ptr(), sol, d, r);
          }
          p.commit();)

QN_INTERP(evalJac, Shared, (jobject ws, jobjectArray exprs, jobject prop, jobject prop2),
          PostInterp& interp = interpOf(env, ws); qnxmeshjni::PropArg p(env, prop); qnxmeshjni::PropArg q(env, prop2);
          const auto e = qnxmeshjni::narrowList(env, exprs);
          {
              XmeshLock lock(interp.getXModel());
              interp.setCancel(nullptr);
              interp.evalJac(e, p.ptr(), q.ptr());
          }
          p.commit(); q.commit();)

QN_INTERP(evalJac2, Shared, (jobject ws, jobjectArray exprs, jobject prop, jobject prop2),
          PostInterp& interp = interpOf(env, ws); qnxmeshjni::PropArg p(env, prop); qnxmeshjni::PropArg q(env, prop2);
          const auto e = qnxmeshjni::narrowList(env, exprs);
          {
              XmeshLock lock(interp.getXModel());
              interp.setCancel(nullptr);
              interp.evalJac2(e, p.ptr(), q.ptr());
          }
          p.commit(); q.commit();)

QN_INTERP(setPoints, None, (jobject ws, jobject data),
          PostInterp& interp = interpOf(env, ws); interp.setPoints(postDataOf(env, data), 1, 5000);)
QN_INTERP(setVar, None, (jobject ws, jstring name, jobject data),
          PostInterp& interp = interpOf(env, ws); PostData& d = postDataOf(env, data);
          interp.setVar(qnxmeshjni::narrow(env, name), d);)
QN_INTERP(cleanupWS, None, (jobject ws), qnjni::cleanupWs(env, ws);)
