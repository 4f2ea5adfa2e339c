// Tests of jVDblVDbl2CppV in a Java VM started by the test: real and complex vectors from Java
// arrays, null and empty parts, and the refusal of parts of unequal length.
#include "vectorjni.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "catchexception.h"

// The VM uses SIGSEGV itself: the sanitizer must leave the signal to it.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    // The sanitizer runtime finds this function by its name, which is why it needs C linkage and
    // default visibility.
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}

namespace {

JNIEnv* startVm() {
    // The static initializer runs once, so both tests share one VM; JNI does not support creating
    // a second in the same process. A failed start is remembered as nullptr too, and each test
    // then stops at its ASSERT_NE. The env belongs to the thread that made the first call.
    static JNIEnv* env = [] {
        JavaVM* vm = nullptr;
        JNIEnv* e = nullptr;
        JavaVMOption options[1];
        // This option makes the VM check the arguments and state of JNI calls, so misuse in the
        // tested code is reported.
        options[0].optionString = const_cast<char*>("-Xcheck:jni");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = 1;
        args.options = options;
        return JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&e), &args) == JNI_OK ? e : nullptr;
    }();
    return env;
}

// An empty list gives a Java array of length 0, which the tests keep distinct from a null
// reference.
jdoubleArray javaArray(JNIEnv* env, std::initializer_list<double> values) {
    const std::vector<double> v(values);
    jdoubleArray a = env->NewDoubleArray(static_cast<jsize>(v.size()));
    env->SetDoubleArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
    return a;
}

std::vector<double> values(const Array<double, 1>& a) {
    return std::vector<double>(a.data(), a.data() + a.size());
}

}  // namespace

TEST(VectorJniTest, RealAndImaginaryPartsFromJava) {
    JNIEnv* env = startVm();
    ASSERT_NE(env, nullptr);
    Vector v;
    // A null im means a real vector, whatever the length of re.
    jVDblVDbl2CppV(env, javaArray(env, {1.0, -2.5}), nullptr, v);
    EXPECT_TRUE(v.isReal());
    EXPECT_EQ(values(v.getdArr()), (std::vector<double>{1.0, -2.5}));
    EXPECT_EQ(v.getdArrImag().size(), 0u);

    // The same v is reused on purpose: it must turn from real to complex here, and back to real in
    // the loop below.
    jVDblVDbl2CppV(env, javaArray(env, {1.0, 2.0}), javaArray(env, {-1.0, 0.5}), v);
    EXPECT_FALSE(v.isReal());
    EXPECT_EQ(values(v.getdArr()), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(values(v.getdArrImag()), (std::vector<double>{-1.0, 0.5}));

    // A null re counts as length 0; empty parts give an empty real vector.
    const struct {
        const char* name;
        jdoubleArray re, im;
    } empties[] = {
        {"both null", nullptr, nullptr},
        {"null re, empty im", nullptr, javaArray(env, {})},
        {"both empty", javaArray(env, {}), javaArray(env, {})},
    };
    // The first row meets a v still holding two complex elements, so it also shows that old
    // contents are dropped.
    for (const auto& c : empties) {
        SCOPED_TRACE(c.name);
        jVDblVDbl2CppV(env, c.re, c.im, v);
        EXPECT_TRUE(v.isReal());
        EXPECT_EQ(v.getdArr().size(), 0u);
    }
}

TEST(VectorJniTest, UnequalPartsAreRefused) {
    JNIEnv* env = startVm();
    ASSERT_NE(env, nullptr);
    // A null im would be accepted, but an im of length 0 beside one real element is a mismatch. A
    // null re has length 0 and so clashes with an im of length 1.
    const struct {
        const char* name;
        jdoubleArray re, im;
    } cases[] = {
        {"longer re", javaArray(env, {1.0, 2.0}), javaArray(env, {3.0})},
        {"empty im", javaArray(env, {1.0}), javaArray(env, {})},
        {"null re", nullptr, javaArray(env, {1.0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target starts complex with the marker 7.0; finding both unchanged afterwards shows
        // that a refused call leaves its output alone.
        Vector v(1, true);
        v.getdArr()(0) = 7.0;
        const qnbase::Exception e = expectException([&] { jVDblVDbl2CppV(env, c.re, c.im, v); });
        EXPECT_EQ(e.getMessage(0), "Array_size_mismatch");
        EXPECT_EQ(e.getFile(0), "vectorjni");
        EXPECT_FALSE(v.isReal());
        EXPECT_EQ(v.getdArr()(0), 7.0);
    }
}
