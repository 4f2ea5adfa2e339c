// Java methods of xmesh PostInterp: the interpolator's work space, its creation from a Java
// matrix packed column-major, and its evaluations under the model lock.
#include "com_tavrel_nativejni_xmesh_PostInterp.h"

#include <algorithm>
#include <optional>

#include "fullsol.h"
#include "postdata.h"
#include "postinterp.h"
#include "qnjarray.h"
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

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_INTERP(name, guard, params, ...)                                                                  \
    extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_PostInterp_##name(JNIEnv* env, jclass, \
                                                                                       QN_ARGS params) {    \
        runInterp<void>(env, __LINE__, Guard::guard, [&] { __VA_ARGS__ });                                   \
    }

// The rows are pinned read-only and packed so that value i of row j lies at j + i * rows.
QN_INTERP(createPostInterp, Shared, (jobject ws, jobject xmesh, jobject prop, jobjectArray points, jint rows, jint cols),
          Xmesh& x = qnxmeshjni::xmeshOf(env, xmesh); qnxmeshjni::PropArg p(env, prop);
          const bool packs = rows > 0 && cols > 0;
          if (packs) (void)qnjni::checkLength(env, file, __LINE__, internal, "points", points, rows);
          qnbase::DoubleRowHolders holders; qnbase::DoubleRows pinned; int length = 0;
          jdM2vdAH(env, points, rows, holders, 2, pinned, length);
          if (packs) {
              const qnutil::JObjectLocalRef row0 = qnjni::element(env, points, 0);
              (void)qnjni::checkLength(env, file, __LINE__, internal, "points[0]", static_cast<jarray>(row0.get()),
                                       cols);
          }
          (void)elementCount(rows, cols);
          Array<double, 2> matrix(std::max<jint>(rows, 0), std::max<jint>(cols, 0));
          double* out = matrix.data();
          for (jint j = 0; packs && j < rows; ++j) {
              const double* row = pinned[static_cast<std::size_t>(j)];
              for (jint i = 0; i < cols; ++i) out[j + static_cast<std::size_t>(i) * rows] = row[i];
          }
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
