// Native side of the harness check.
#include "com_tavrel_nativejni_harness_HarnessTest.h"

extern "C" JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_harness_HarnessTest_echo(JNIEnv*, jclass, jint v) {
    return v;
}
