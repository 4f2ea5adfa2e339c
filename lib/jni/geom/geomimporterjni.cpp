// Java method of geom GeomImporterJNI: the defaults of the geometry import options.
#include "com_tavrel_nativejni_geom_GeomImporterJNI.h"

#include "geommeshimport.h"
#include "jniframe.h"
#include "prop.h"
#include "wsbox.h"

extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_GeomImporterJNI_getDefaults(JNIEnv* env, jclass,
                                                                                           jobject prop) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_mesh_processing", "Internal_error_mesh_processing", [&] {
        qngeom::GeomMeshImport::checkGeomImport(qnjni::getWs<qnbase::Prop>(env, prop), 3, true);
    });
}
