// Java method of geom ODBppNativeUtil: one file of an ODB++ archive decompressed by the outside
// library tvodbpp, loaded by name on the first call into one holder for the process.
#include "com_tavrel_nativejni_geom_ODBppNativeUtil.h"

#include <memory>
#include <mutex>
#include <string>

#include "exception.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "qnlib.h"

namespace {

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

using Uncompress = int(const char16_t* source, const char16_t* target);

// The loaded library; read and set under the lock, so that first calls from several threads
// load it once. A failed load keeps nothing, so the next call tries again.
std::mutex holderLock;
std::shared_ptr<qnbase::QnLib> holder;

std::shared_ptr<qnbase::QnLib> library() {
    std::lock_guard<std::mutex> guard(holderLock);
    if (!holder) holder = std::make_shared<qnbase::QnLib>(qnbase::libraryFileName(std::string("tvodbpp.dll")), false);
    return holder;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_geom_ODBppNativeUtil_unixDecompress(JNIEnv* env, jclass,
                                                                                             jstring source,
                                                                                             jstring target) {
    return qnjni::frame(env, QN_HERE, kOom, kInternal, [&]() -> jint {
        std::u16string from;
        std::u16string to;
        qnbase::jStr2CppWStr(env, source, from);
        qnbase::jStr2CppWStr(env, target, to);
        const std::shared_ptr<qnbase::QnLib> lib = library();
        // Looked up on every call: the library stays loaded, its entry is not kept.
        auto* entry = reinterpret_cast<Uncompress*>(lib->getSymbolAddress("tvodbpp_unix_uncompress"));
        return entry(from.c_str(), to.c_str());
    });
}
