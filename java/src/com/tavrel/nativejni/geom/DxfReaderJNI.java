// Reads a DXF drawing into 2-D geometries, one per selected layer, and reports its layers and
// warnings. The reader lives in a CPointer from createDxfReader to cleanupDxfReader.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

/**
 * Failures reach Java as QnNativeException with the file "dxfreaderjni" or the reader's own
 * ("Cannot_open_file", "Error_parsing_file", "No_geometry_was_imported", ...).
 */
public final class DxfReaderJNI {
    private DxfReaderJNI() {}

    /** Reads the file into a new reader held by the empty ws. */
    public static native void createDxfReader(CPointer ws, String fileName);

    /**
     * Converts the drawing with the options of prop; progress goes to runnable through runInfo,
     * or nowhere when runInfo is null or empty.
     */
    public static native void convertToGeoms(CPointer reader, CPointer prop, Object runnable, CPointer runInfo);

    /** The number of geometries the last conversion made. */
    public static native int getNofGeoms(CPointer reader);

    /**
     * Stores geometry i into targets[i], which must be empty CPointers (all checked before any
     * is filled); elements past the count are left alone. Returns the count. A shorter array
     * raises "JNI_exception", a null or occupied element "Internal_error_JNI".
     */
    public static native int getGeoms(CPointer reader, CPointer[] targets);

    /** Sets "layers" of prop to the layer names in order of first appearance. */
    public static native void getLayers(CPointer reader, CPointer prop);

    /** Sets "warnings" of prop to the warnings of the last conversion. */
    public static native void getWarnings(CPointer reader, CPointer prop);

    /** Releases the reader (its geometries live on where getGeoms stored them). */
    public static native void cleanupDxfReader(CPointer reader);
}
