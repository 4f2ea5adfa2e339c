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
    CancelScope(PostInterp& interp, const qnutil::CancelFlag* cancel) : interp_(interp) {
        interp_.setCancel(cancel);
    }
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


// Local references to rows of a Java matrix, deleted together.
class HeldRows {
public:
    HeldRows(JNIEnv* env, jint n) : env_(env) { rows_.reserve(static_cast<std::size_t>(std::max<jint>(n, 0))); }
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;
    ~HeldRows() {
        for (jobject r : rows_) env_->DeleteLocalRef(r);
    }
    void add(qnutil::JObjectLocalRef r) { rows_.push_back(r.release()); }
    jdoubleArray operator[](jint j) const { return static_cast<jdoubleArray>(rows_[static_cast<std::size_t>(j)]); }

private:
    JNIEnv* env_;
    std::vector<jobject> rows_;
};

// The rows of points, checked: rows of them (counted by the caller, at most a few dozen), none
// null ("JNI_exception"), each of row 0's length ("Irregular_number_of_columns"), row 0 at least
// cols long (the class's internal key). Their references stay in held for the reads that follow.
void checkRows(JNIEnv* env, jobjectArray points, jint rows, jint cols, HeldRows& held) {
    if (env->EnsureLocalCapacity(rows + 8) != 0) QN_THROW(qnbase::JNI_exception);
    jsize length = 0;
    for (jint j = 0; j < rows; ++j) {
        held.add(qnjni::element(env, points, j));
        jdoubleArray r = held[j];
        if (!r) QN_THROW(qnbase::JNI_exception);
        const jsize n = env->GetArrayLength(r);
        if (j == 0) {
            length = n;
            (void)qnjni::checkLength(env, file, __LINE__, internal, "points[0]", r, cols);
        } else if (n != length) {
            QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(j));
        }
    }
}

// out[b + k * rows] = from[b][k] for b < rows and k < cols, sixteen rows at a time so that
// their reads stay few streams while every column is written as one contiguous run.
void interleave(const double* const* from, std::size_t rows, std::size_t cols, double* out) noexcept {
    constexpr std::size_t band = 16;
    for (std::size_t b0 = 0; b0 < rows; b0 += band) {
        const std::size_t nb = std::min(band, rows - b0);
        double* to = out + b0;
        for (std::size_t k = 0; k < cols; ++k, to += rows)
            for (std::size_t b = 0; b < nb; ++b) to[b] = from[b0 + b][k];
    }
}

// Checks the rows of points as checkRows does and writes the first cols values of row j to
// out[j + i * rows]. Few long rows are pinned together with the critical form and read in
// place, with no JNI call until each is released unchanged (mode 2); many rows are checked
// and copied one after the other in a single pass (a row found irregular then fails after
// the rows before it were copied, which nobody sees).
void packRows(JNIEnv* env, jobjectArray points, jint rows, jint cols, double* out) {
    if (!points) return;
    const auto stride = static_cast<std::size_t>(rows);
    if (rows <= 64 || cols == 0) {
        HeldRows held(env, rows);
        checkRows(env, points, rows, cols, held);
        if (cols == 0) return;
        std::vector<const double*> from(stride);
        jint pinned = 0;
        for (; pinned < rows; ++pinned) {
            void* p = env->GetPrimitiveArrayCritical(held[pinned], nullptr);
            if (!p) break;
            from[static_cast<std::size_t>(pinned)] = static_cast<const double*>(p);
        }
        if (pinned == rows) interleave(from.data(), stride, static_cast<std::size_t>(cols), out);
        for (jint j = pinned; j-- > 0;)
            env->ReleasePrimitiveArrayCritical(held[j], const_cast<double*>(from[static_cast<std::size_t>(j)]),
                                               JNI_ABORT);
        if (pinned < rows) QN_THROW(qnbase::JNI_exception);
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
// once, its first cols values going to j + i * rows. Only a few rows are pinned at once: a pin
// holds a local reference per row, and the VM grants a few ten thousand at most, far fewer
// than the points of a result, whose rows are copied instead.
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
