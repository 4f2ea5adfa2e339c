// A reader of a sectionwise mesh file held in a CPointer; converted through MeshImporterJNI.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class SectionwiseReaderJNI {
    private SectionwiseReaderJNI() {}

    public static native void createSectionwiseReader(CPointer target, String path);
    public static native void cleanupSectionwiseReader(CPointer reader);
}
