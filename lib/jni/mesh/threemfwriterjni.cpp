// Java methods of mesh ThreeMFWriterJNI: one mesh written by the mesh library's 3MF writer.
#include "com_tavrel_nativejni_mesh_ThreeMFWriterJNI.h"

#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "threemffile.h"
#include "prop.h"
#include "wsbox.h"

extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_ThreeMFWriterJNI_export(JNIEnv* env, jclass,
                                                                                    jobject options, jobject mesh) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_mesh_processing", "Internal_error_mesh_processing", [&] {
        qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, options);
        qnmesh::ThreeMFWriter::writeMesh(p, qnjni::getWsObject<Mesh>(env, mesh));
    });
}
