// A reader of a PLY file held in a CPointer; converted through MeshImporterJNI.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class PlyReaderJNI {
    private PlyReaderJNI() {}

    public static native void createPlyReader(CPointer target, String path);
    public static native void cleanupPlyReader(CPointer reader);
}
