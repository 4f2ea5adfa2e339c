// Java methods of mesh NastranWriterJNI: one mesh written by the mesh library's Nastran writer.
#include "com_tavrel_nativejni_mesh_NastranWriterJNI.h"

#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "nastranfile.h"
#include "prop.h"
#include "wsbox.h"

extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_NastranWriterJNI_export(JNIEnv* env, jclass,
                                                                                    jobject options, jobject mesh) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_mesh_processing", "Internal_error_mesh_processing", [&] {
        qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, options);
        qnmesh::NastranWriter w(p, qnjni::getWs<Mesh>(env, mesh));
        w.write();
    });
}
