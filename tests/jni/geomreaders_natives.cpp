// Test-only natives of the geometry reader tests (ReaderFixtures): the kernel started, and
// points along the edges of a 2-D geometry.
#include "com_tavrel_nativejni_geom_ReaderFixtures.h"

#include <vector>

#include "array.h"
#include "dvec.h"
#include "geom2.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_ReaderFixtures_start(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        static const bool once = [] {
            initializeTavrelGeom();
            return true;
        }();
        (void)once;
    });
}

// x0, y0, x1, y1, ...: perEdge points of each edge in turn, evenly spread over its parameter
// interval from its start to its end.
JNIEXPORT jdoubleArray JNICALL Java_com_tavrel_nativejni_geom_ReaderFixtures_sampleEdges(JNIEnv* env, jclass,
                                                                                       jobject geom, jint perEdge) {
    return qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        const Geom2& g = qnjni::getWs<Geom, Geom2>(env, geom);
        Array<double, 2> params;
        g.getEdgParam(params);
        std::vector<double> out;
        for (int e = 0; e < g.getNumEdg(); ++e) {
            for (int k = 0; k < perEdge; ++k) {
                const double s = perEdge > 1 ? static_cast<double>(k) / (perEdge - 1) : 0.0;
                qnvec::DVec2 p;
                g.edgeEval0(e, params(0, e) + s * (params(1, e) - params(0, e)), p);
                out.push_back(p.x);
                out.push_back(p.y);
            }
        }
        return toJavaNew(env, out);
    });
}

}  // extern "C"
