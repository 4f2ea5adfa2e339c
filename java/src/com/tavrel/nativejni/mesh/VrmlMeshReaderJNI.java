// A reader of a VRML file held in a CPointer; converted through MeshImporterJNI.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class VrmlMeshReaderJNI {
    private VrmlMeshReaderJNI() {}

    public static native void createVrmlMeshReader(CPointer target, String path);
    public static native void cleanupVrmlMeshReader(CPointer reader);
}
