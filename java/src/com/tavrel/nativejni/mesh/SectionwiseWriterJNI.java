// Writes a mesh with the mesh library's Sectionwise writer; where and how come from the options.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class SectionwiseWriterJNI {
    private SectionwiseWriterJNI() {}

    public static native void export(CPointer options, CPointer mesh);
}
