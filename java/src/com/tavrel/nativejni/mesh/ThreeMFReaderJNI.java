// A 3MF reader held in a CPointer, filled piece by piece from Java and converted through
// MeshImporterJNI.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class ThreeMFReaderJNI {
    private ThreeMFReaderJNI() {}

    public static native void createThreeMFReader(CPointer target);
    public static native void cleanUp(CPointer reader);
    public static native void addBuildItem(CPointer reader, int object, double[][] transform);
    public static native void addComponent(CPointer reader, int object, int component, double[][] transform);
    public static native void addMesh(CPointer reader, int object, double[][] vertices, int[][] triangles,
                                      int[] properties);
}
