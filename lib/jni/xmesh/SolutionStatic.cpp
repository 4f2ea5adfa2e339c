// Java methods of xmesh SolutionStatic: the work space of a solution's static part, made new
// or shared with a solution.
#include "com_tavrel_nativejni_xmesh_SolutionStatic.h"

#include <utility>

#include "jniframe.h"
#include "solution.h"
#include "wsbox.h"

namespace {

template <class F>
void run(JNIEnv* env, int line, F&& body) {
    qnjni::frame(env, "SolutionStatic", line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                 std::forward<F>(body));
}

}  // namespace

#define QN_STATIC(name, params, ...)                                                                             \
    extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_SolutionStatic_##name(JNIEnv* env, jclass, \
                                                                                           params) {            \
        run(env, __LINE__, [&] { __VA_ARGS__ });                                                                 \
    }
#define QN_COMMA ,

QN_STATIC(createSolutionStatic, jobject part,
          qnjni::createWs<qnbase::Serializable>(env, part, std::make_shared<SolutionStatic>());)
QN_STATIC(cleanupWS, jobject part, qnjni::cleanupWs(env, part);)
QN_STATIC(initProxy, jobject part QN_COMMA jobject proxy, qnjni::shareWs<qnbase::Serializable>(env, part, proxy);)
QN_STATIC(updateFromProxy, jobject part QN_COMMA jobject proxy,
          qnjni::shareWs<qnbase::Serializable>(env, proxy, part);)
QN_STATIC(getSolutionStatic, jobject part QN_COMMA jobject sol,
          const Solution& s = qnjni::getWs<qnbase::Serializable QN_COMMA Solution>(env, sol);
          qnjni::createWs<qnbase::Serializable>(env, part, s.getSolutionStatic());)
