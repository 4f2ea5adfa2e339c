// Java method of util FileHashUtil: the fingerprint of a file's content.
#include "com_tavrel_nativejni_util_FileHashUtil.h"

#include <string>

#include "filehash.h"
#include "jniframe.h"
#include "qnjstring.h"

// Converts the Java path to UTF-16, has getFileHash compute the hash of that file and returns it
// as a jlong, with no state kept between calls.
extern "C" JNIEXPORT jlong JNICALL Java_com_tavrel_nativejni_util_FileHashUtil_getFileHash(JNIEnv* env, jclass,
                                                                                        jstring path) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_in_function_evaluation", "Internal_error_in_function_evaluation",
                        [&] {
                            std::u16string file;
                            qnbase::jStr2CppWStr(env, path, file);
                            // A jlong is signed, so a hash with its top bit set appears negative
                            // in Java. Compare hashes for equality, not by size.
                            return static_cast<jlong>(qnutil::getFileHash(file));
                        });
}
