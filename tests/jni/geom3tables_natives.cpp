// Natives of the Java tests of 3-D parts from tables: the kernel's cone part, which the shared
// geometry fixtures do not make.
#include "com_tavrel_nativejni_geom_Geom3TableFixtures.h"

#include <memory>

#include "dvec.h"
#include "exception.h"
#include "geom.h"
#include "jniframe.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom3TableFixtures_makeCone(JNIEnv* env, jclass,
                                                                                           jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        static const bool once = [] {
            initializeTavrelGeom();
            return true;
        }();
        (void)once;
        qnjni::createWs<Geom>(env, out,
                              std::shared_ptr<Geom>(std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeCone(
                                  qnvec::DVec3(0, 0, 0), qnvec::DVec3(0, 0, 1), 1.0, 2.0))));
    });
}
