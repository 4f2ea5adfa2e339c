// Writes a mesh with the mesh library's 3MF writer; where and how come from the options.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class ThreeMFWriterJNI {
    private ThreeMFWriterJNI() {}

    public static native void export(CPointer options, CPointer mesh);
}
