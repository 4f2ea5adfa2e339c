// Java methods of xmesh ExternalLib: one row per method, each forwarding to a static
// operation of ExternalLib with the Java arguments in Java order, each in its form
// (materialsshim.h). There is no work space.
#include "com_tavrel_nativejni_xmesh_ExternalLib.h"

#include <string>
#include <string_view>

#include "externallib.h"
#include "materialsshim.h"

using namespace qnmaterialsjni;

namespace {

// The class's source file as its failures name it; the frame copies it only when a call fails.
constexpr std::string_view kFile = qnbase::detail::sourceStem(__FILE__);

template <class R, class F>
R run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, kFile, line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                        std::forward<F>(body));
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_EXTERNAL(name, R, params, ...)                                                                   \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_xmesh_ExternalLib_##name(JNIEnv* env, jclass, \
                                                                                     QN_ARGS params) {     \
        return run<R>(env, __LINE__, [&]() -> R { return forward(env, __VA_ARGS__); });                     \
    }

QN_EXTERNAL(init, jint, (jdouble library, jstring text),
       &ExternalLib::init, library, Narrow{text})
QN_EXTERNAL(setPath, jint, (jdouble library, jstring path),
       &ExternalLib::setPath, library, Narrow{path})
QN_EXTERNAL(reset, jint, (jdouble library, jint n),
       &ExternalLib::reset, library, n)
QN_EXTERNAL(eval, jint, (jdouble library, jdouble x),
       &ExternalLib::eval, library, x)
QN_EXTERNAL(getLastError, jstring, (jdouble library),
       &ExternalLib::getLastError, library)
