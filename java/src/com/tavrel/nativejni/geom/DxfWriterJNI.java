// Writes 2-D part geometries to a DXF file.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public final class DxfWriterJNI {
    private DxfWriterJNI() {}

    /**
     * Writes the geometries, in order, to the file. A null element raises "JNI_exception" and
     * writes nothing; the writer's failures ("Only_2D_geometries_can_be_exported_as_DXF_files",
     * "Cannot_create_DXF_file_X#", ...) reach Java unchanged.
     */
    public static native void writeDxf(CPointer[] geoms, String fileName);
}
