// Forward declarations of the Java native-interface types that classes outside the Java bridge
// name in their signatures; they declare the same types as jni.h, which only the bridge
// headers include.
#pragma once

class _jobject;
typedef _jobject* jobject;
struct JNIEnv_;
typedef JNIEnv_ JNIEnv;
struct JavaVM_;
typedef JavaVM_ JavaVM;
