// Java methods of mesh PlyWriterJNI: one mesh written by the mesh library's PLY writer.
#include "com_tavrel_nativejni_mesh_PlyWriterJNI.h"

#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "meshwriters.h"
#include "prop.h"
#include "wsbox.h"

extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_PlyWriterJNI_export(JNIEnv* env, jclass,
                                                                                    jobject options, jobject mesh) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_mesh_processing", "Internal_error_mesh_processing", [&] {
        qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, options);
        qnmesh::PlyWriter w(p, qnjni::getWs<Mesh>(env, mesh));
        w.write();
    });
}
