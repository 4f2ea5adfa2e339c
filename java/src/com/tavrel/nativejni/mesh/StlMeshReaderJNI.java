// A reader of an STL file held in a CPointer; converted through MeshImporterJNI.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class StlMeshReaderJNI {
    private StlMeshReaderJNI() {}

    public static native void createStlMeshReader(CPointer target, String path);
    public static native void cleanupStlMeshReader(CPointer reader);
    /** The solid names, decoded as UTF-8. */
    public static native String[] getSelLabels(CPointer reader);
}
