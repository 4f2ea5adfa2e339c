// Java methods of geom Geom1: 1-D assemblies and parts made from Java coordinates and labels.
#include "com_tavrel_nativejni_geom_Geom1.h"

#include <memory>
#include <vector>

#include "geom.h"
#include "geom1.h"
#include "geomprim.h"
#include "jniframe.h"
#include "qnjarray.h"
#include "wsbox.h"

namespace {

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

// The coordinates pinned read-only (null: none, n = 0), released without copy-back.
struct Coords {
    Coords(JNIEnv* env, jdoubleArray a) : pin(env, a, nullptr, JNI_ABORT, data, n) {}
    jdouble* data = nullptr;
    jsize n = 0;
    jdoubleArray1RH pin;
};

// The two label rows pinned read-only: other than two rows "Illegal_number_of_rows", rows of
// different lengths "Irregular_number_of_columns", a null row "JNI_exception"; a null array
// gives no rows and m = 0, which the part refuses.
struct Labels {
    Labels(JNIEnv* env, jobjectArray a) {
        jiM2viAH(env, a, 2, holders, JNI_ABORT, pinned, m);
        rows.assign(pinned.begin(), pinned.end());
    }
    qnbase::IntRowHolders holders;
    qnbase::IntRows pinned;
    std::vector<const int*> rows;
    int m = 0;
};

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom1_createAssembly1(JNIEnv* env, jclass, jobject out,
                                                                            jint type) {
    qnjni::frame(env, QN_HERE, kOom, kInternal,
                 [&] { qnjni::createWs<Geom>(env, out, qngeom::GeomPrim::createGeomAssembly(1, type)); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom1_createGeom1(JNIEnv* env, jclass, jobject out,
                                                                        jint type, jdoubleArray coordinates,
                                                                        jobjectArray labels) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        const Coords c(env, coordinates);
        const Labels l(env, labels);
        qnjni::createWs<Geom>(env, out, qngeom::GeomPrim::createGeom1Part(type, c.data, c.n, l.rows, l.m));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom1_createGeom1f(JNIEnv* env, jclass, jobject out,
                                                                         jint type, jdoubleArray coordinates,
                                                                         jobjectArray labels, jdouble gtol) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        const Coords c(env, coordinates);
        const Labels l(env, labels);
        qnjni::createWs<Geom>(env, out,
                              qngeom::GeomPrim::createGeom1Part(type, c.data, c.n, l.rows, l.m, gtol));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom1_createGeom1s(JNIEnv* env, jclass, jobject out,
                                                                         jint type,
                                                                         jdoubleArray coordinates) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        const Coords c(env, coordinates);
        qnjni::createWs<Geom>(env, out, qngeom::GeomPrim::createGeom1Part(type, c.data, c.n));
    });
}

} // extern "C"
