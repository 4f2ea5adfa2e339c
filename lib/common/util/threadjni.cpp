// The interruption of a registered thread handed to Java.
#include "threadjni.h"

#include "qnjstring.h"
#include "qnjutil.h"

namespace qnthread::details {

void throwException(JNIEnv* env, const ThreadInterruptedException&) {
    std::string name;
    if (!interruptedExceptionMessage(name)) return;
    jclass cls = qnbase::findClass(env, "java/lang/InterruptedException");
    if (!cls) return;
    env->ThrowNew(cls, qnbase::toModifiedUtf8(name).c_str());
    env->DeleteLocalRef(cls);
}

}  // namespace qnthread::details
