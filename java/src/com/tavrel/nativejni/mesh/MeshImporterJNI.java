// Any mesh file reader held in a CPointer, converted into meshes that are handed to Java as
// shared meshes in CPointers the caller provides.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class MeshImporterJNI {
    private MeshImporterJNI() {}

    /** Converts with the options and result lists; info (may be null) carries the run information. */
    public static native void convertToMeshes(CPointer reader, CPointer options, CPointer result, Object runnable,
                                              CPointer info);
    public static native int getNofMeshes(CPointer reader);
    /** targets must hold one mesh work space per mesh; each takes a share of its mesh. */
    public static native void getMeshes(CPointer reader, CPointer[] targets);
}
