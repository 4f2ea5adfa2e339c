// One automatic detail-removal process held in a CPointer: made for a virtual 3-D geometry and
// its options, stored in a property list under "virtopprocess" for the geometry's
// automaticVirtualProcessing calls, given the render data of each step, and read for its state
// and its report.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

/**
 * The first argument of every method is the process's CPointer. Failures arrive as
 * {@code QnNativeException}: the process's own keys, "Internal_error_JNI" for a work space of
 * another kind, "Internal_error_geometry_processing" for anything else.
 */
public final class AutomaticVirtualProcessJNI {
    private AutomaticVirtualProcessJNI() {}

    /** Stores a process without operations (finished from the start) in the empty ws. */
    public static native void init(CPointer ws);

    /**
     * Stores in the empty ws a process over geom for the options (checked, defaults stored);
     * meshGeom, a geometry or mesh work space (possibly empty), is what the steps render.
     */
    public static native void initWithGeomProp(CPointer ws, CPointer geom, CPointer meshGeom, CPointer options);

    /** Releases ws's share of its process; an empty ws is only cleared. */
    public static native void cleanupWS(CPointer ws);

    public static native boolean anyDetailFound(CPointer ws);

    public static native double getMaxAbsSize(CPointer ws);

    public static native double getMaxRelSize(CPointer ws);

    /** The render level (0 or 13) the next step needs, -1 when none is left. */
    public static native int getNextRenderLevel(CPointer ws);

    /** One {kind, count} row per kind of detail removed, in a fixed order; none: an empty array. */
    public static native String[][] getRemovedDetailsInfo(CPointer ws);

    /** Hands the process the 3-D render data of the level (-1, 0 or 13), shared with it. */
    public static native void setRenderGeom(CPointer ws, CPointer render, int level);
}
