// The Java factory of temporary solutions, held by one global reference.
#include "tempsolfactory.h"

namespace solutil {

namespace {
jobject factoryRef = nullptr;
}  // namespace

jobject getTempSolFactory(JNIEnv* env, jobject factory) {
    if (factoryRef) env->DeleteGlobalRef(factoryRef);
    factoryRef = factory ? env->NewGlobalRef(factory) : nullptr;
    return factoryRef;
}

}  // namespace solutil
