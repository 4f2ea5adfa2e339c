// The interruption of a registered thread handed to Java.
#include "threadjni.h"

#include "qnjstring.h"
#include "qnjutil.h"
#include "vmobj.h"

namespace qnthread::details {

void throwException(JNIEnv* env, const ThreadInterruptedException&) {
    std::string name;
    if (!interruptedExceptionMessage(name)) return;
    const qnutil::JObjectLocalRef cls =
        qnutil::adoptLocalRef(env, qnbase::findClass(env, "java/lang/InterruptedException"));
    if (!cls.get()) return;
    env->ThrowNew(cls.as<jclass>(), qnbase::toModifiedUtf8(name).c_str());
}

}  // namespace qnthread::details
