// A reader of a Nastran file held in a CPointer; converted through MeshImporterJNI.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class NastranReaderJNI {
    private NastranReaderJNI() {}

    public static native void createNastranReader(CPointer target, String path);
    public static native void cleanupNastranReader(CPointer reader);
    /** One new wrapper per entry of the reader, sharing the entry. */
    public static native NastranEntryJNI[] getEntries(CPointer reader);
}
