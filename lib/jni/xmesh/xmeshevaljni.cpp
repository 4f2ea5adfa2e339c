// Java methods of xmesh Xmesh that evaluate results: each under a shared guard, with the
// work spaces, expression lists and run information taken in Java order before the model
// lock, and the one operation under that lock. Property lists pass as local shares written
// back to their boxes after the operation returned (SharedArg).
#include "com_tavrel_nativejni_xmesh_Xmesh.h"
#include "postdata.h"
#include "runarg.h"
#include "runinfo.h"
#include "xmeshshim.h"

using namespace qnxmeshjni;
using qnjni::RunArg;

namespace {

std::shared_ptr<PostData> postDataOf(JNIEnv* env, jobject data) {
    return qnjni::getWsObject<qnbase::Serializable, PostData>(env, data);
}

// A list of zeros as long as a (0 for null).
Xmesh::DoubleVec zeros(JNIEnv* env, jdoubleArray a) {
    return Xmesh::DoubleVec(a ? static_cast<std::size_t>(env->GetArrayLength(a)) : 0, 0.0);
}

// Writes list into a from index 0.
void copyBack(JNIEnv* env, const Xmesh::DoubleVec& list, jdoubleArray a) {
    if (!a) return;
    jPrimArrayRH<double> pinned(env, a);
    std::copy(list.begin(), list.end(), pinned.get());
    pinned.release(0);
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_XMESH_EVAL(name, params, ...)                                                                       \
    extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_Xmesh_##name(JNIEnv* env, jclass,      \
                                                                                  QN_ARGS params) {           \
        run<void>(env, __LINE__, Guard::Shared, [&] { __VA_ARGS__ });                                           \
    }

QN_XMESH_EVAL(postCoord, (jobject ws, jobject prop, jobject prop2),
              Xmesh& x = xmeshOf(env, ws); PropArg p(env, prop); PropArg q(env, prop2);
              underLock(x, [&] { x.postCoord(p.ptr(), q.ptr()); }); p.commit(); q.commit();)
QN_XMESH_EVAL(postEval, (jobject ws, jobjectArray exprs, jobject prop, jobject data, jobject runnable, jobject info),
              Xmesh& x = xmeshOf(env, ws); PropArg p(env, prop); auto d = postDataOf(env, data);
              const auto e = narrowList(env, exprs); RunArg r(env, info, runnable);
              underLock(x, [&] { x.postEval(e, p.ptr(), d, r.get()); }); p.commit();)
QN_XMESH_EVAL(postInt, (jobject ws, jobjectArray exprs, jobject prop, jobject prop2, jobject runnable, jobject info),
              Xmesh& x = xmeshOf(env, ws); PropArg p(env, prop); PropArg q(env, prop2);
              const auto e = narrowList(env, exprs); RunArg r(env, info, runnable);
              underLock(x, [&] { x.postInt(e, p.ptr(), q.ptr(), r.get()); }); p.commit(); q.commit();)
QN_XMESH_EVAL(postSum, (jobject ws, jobjectArray exprs, jobject prop, jobject prop2, jobject runnable, jobject info),
              Xmesh& x = xmeshOf(env, ws); PropArg p(env, prop); PropArg q(env, prop2);
              const auto e = narrowList(env, exprs); RunArg r(env, info, runnable);
              underLock(x, [&] { x.postSum(e, p.ptr(), q.ptr(), r.get()); }); p.commit(); q.commit();)
// The three lists start as zeros of their arrays' lengths; all three are checked against
// their arrays before any is written, still under the lock.
QN_XMESH_EVAL(postMinMax,
              (jobject ws, jobjectArray exprs, jobjectArray exprs2, jobject prop, jdoubleArray first,
               jdoubleArray second, jdoubleArray third, jobject runnable, jobject info),
              Xmesh& x = xmeshOf(env, ws); PropArg p(env, prop);
              const auto e = narrowList(env, exprs); const auto e2 = narrowList(env, exprs2);
              auto a = zeros(env, first); auto b = zeros(env, second); auto c = zeros(env, third);
              RunArg r(env, info, runnable);
              underLock(x, [&] {
                  x.postMinMax(e, e2, p.ptr(), a, b, c, r.get());
                  const auto check = [&](const char* name, jdoubleArray array, const Xmesh::DoubleVec& list) {
                      (void)qnjni::checkLength(env, "Xmesh", __LINE__, "Internal_error_xmesh_processing", name,
                                               array, static_cast<std::int64_t>(list.size()));
                  };
                  check("first", first, a); check("second", second, b); check("third", third, c);
                  copyBack(env, a, first); copyBack(env, b, second); copyBack(env, c, third);
              });
              p.commit();)
QN_XMESH_EVAL(postParticlePlot, (jobject ws, jobject prop, jobject data, jobject runnable, jobject info),
              Xmesh& x = xmeshOf(env, ws); PropArg p(env, prop); auto d = postDataOf(env, data);
              RunArg r(env, info, runnable);
              underLock(x, [&] { x.postParticlePlot(p.ptr(), d, r.get()); }); p.commit();)
