// Reads a VRML 1.0 file and converts its triangle mesh into 3-D geometries. The reader lives in a
// CPointer from createVrmlReader to cleanupVrmlReader.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

/**
 * Failures reach Java as QnNativeException with the file "vrmlreaderjni" or the reader's own
 * ("Cannot_open_VRML_file", "VRML_version_2.0_is_not_supported", "Error_parsing_file", ...).
 */
public final class VrmlReaderJNI {
    private VrmlReaderJNI() {}

    /** Reads the file into a new reader held by the empty ws. */
    public static native void createVrmlReader(CPointer ws, String fileName);

    /**
     * Converts the mesh with the options of prop; progress goes to runnable through runInfo, or
     * nowhere when runInfo is null or empty.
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

    /** Releases the reader (its geometries live on where getGeoms stored them). */
    public static native void cleanupVrmlReader(CPointer reader);
}
