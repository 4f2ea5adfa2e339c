// Writes a mesh with the mesh library's Nastran writer; where and how come from the options.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class NastranWriterJNI {
    private NastranWriterJNI() {}

    public static native void export(CPointer options, CPointer mesh);
}
