// Java methods of xmesh SolutionBlock: the work space of one block of a solution, made new or
// shared with a solution's block slot.
#include "com_tavrel_nativejni_xmesh_SolutionBlock.h"

#include <utility>

#include "exception.h"
#include "jniframe.h"
#include "solution.h"
#include "wsbox.h"

namespace {

template <class F>
void run(JNIEnv* env, int line, F&& body) {
    qnjni::frame(env, "SolutionBlock", line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                 std::forward<F>(body));
}

}  // namespace

#define QN_BLOCK(name, params, ...)                                                                             \
    extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_SolutionBlock_##name(JNIEnv* env, jclass, \
                                                                                          params) {            \
        run(env, __LINE__, [&] { __VA_ARGS__ });                                                                \
    }
#define QN_COMMA ,

QN_BLOCK(createSolutionBlock, jobject block,
         qnjni::createWs<qnbase::Serializable>(env, block, std::make_shared<SolutionBlockData>(false));)
QN_BLOCK(cleanupWS, jobject block, qnjni::cleanupWs(env, block);)
QN_BLOCK(initProxy, jobject block QN_COMMA jobject proxy, qnjni::shareWs<qnbase::Serializable>(env, block, proxy);)
QN_BLOCK(updateFromProxy, jobject block QN_COMMA jobject proxy,
         qnjni::shareWs<qnbase::Serializable>(env, proxy, block);)
QN_BLOCK(getEmptySolutionBlock, jobject block QN_COMMA jobject sol QN_COMMA jint k,
         const Solution& s = qnjni::getWs<qnbase::Serializable QN_COMMA Solution>(env, sol);
         qnjni::createWs<qnbase::Serializable>(env, block, s.getEmptyBlock(k));)
QN_BLOCK(getSolutionBlock, jobject block QN_COMMA jobject sol QN_COMMA jint k,
         Solution& s = qnjni::getWs<qnbase::Serializable QN_COMMA Solution>(env, sol);
         std::shared_ptr<SolutionBlockData> b = s.getBlock(k);
         qnjni::createWs<qnbase::Serializable>(env, block, std::move(b));)
// Only an address that the library registered as a live block slot is read; any other
// (0, stale, arbitrary) is refused before anything is stored.
QN_BLOCK(getSolutionBlock2, jobject block QN_COMMA jlong address,
         std::shared_ptr<SolutionBlockData> b;
         if (!xmesh::standin::lookupBlockSlot(reinterpret_cast<const void*>(address), b))
             QN_THROW("Internal_error_JNI", "no block slot at address " + std::to_string(address));
         qnjni::createWs<qnbase::Serializable>(env, block, std::move(b));)
