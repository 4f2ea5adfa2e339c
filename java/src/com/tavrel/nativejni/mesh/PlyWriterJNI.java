// Writes a mesh with the mesh library's Ply writer; where and how come from the options.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class PlyWriterJNI {
    private PlyWriterJNI() {}

    public static native void export(CPointer options, CPointer mesh);
}
