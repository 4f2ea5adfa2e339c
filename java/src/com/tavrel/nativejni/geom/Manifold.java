// A curve or surface manifold held in a CPointer, of the kind the part-creation methods of the
// geometry classes take (Geom.createNativeCurve, createNativeSurface), or the null manifold.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

/**
 * Failures arrive as {@code QnNativeException}: the kernel's "Internal_geometry_error" (also
 * when no kernel is installed), "Internal_error_JNI" for a work space of another kind or an
 * occupied target.
 */
public final class Manifold {
    private Manifold() {}

    /**
     * Stores in the empty ws the manifold of source's geometry, which must be a kernel part of
     * one curve or of one surface; the manifold is shared with the part.
     */
    public static native void createManifold(CPointer ws, CPointer source);

    /** Stores a work space holding no manifold in the empty ws. */
    public static native void createNullManifold(CPointer ws);

    /** Releases ws's share of its manifold; an empty ws is only cleared. */
    public static native void cleanupWS(CPointer ws);
}
