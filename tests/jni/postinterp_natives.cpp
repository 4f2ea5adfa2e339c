// Natives of the interpolator tests: a second packing of a Java matrix.
#include "com_tavrel_nativejni_xmesh_PostInterpFixtures.h"

#include "array.h"
#include "jniarrayutil.h"
#include "jniframe.h"

extern "C" JNIEXPORT jdoubleArray JNICALL Java_com_tavrel_nativejni_xmesh_PostInterpFixtures_columnMajor(
    JNIEnv* env, jclass, jobjectArray points) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        Array<double, 2> m;
        toCpp(env, points, m);
        Array<double, 1> storage(static_cast<std::int64_t>(m.size()));
        std::copy(m.data(), m.data() + m.size(), storage.data());
        return toJavaNew(env, storage);
    });
}
