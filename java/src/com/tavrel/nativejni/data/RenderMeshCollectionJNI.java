// The work space of a mesh's render carriers, grouped by entity dimension; the mesh bindings
// fill it.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderMeshCollectionJNI {
    private RenderMeshCollectionJNI() {}

    /** Frees the work space (a collection's or any render carrier's); a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    /** An empty collection of space dimension sdim, 0 to 3. */
    public static native void initWS(CPointer ws, int sdim);
    /** An empty collection of space dimension 0. */
    public static native void initWSDefault(CPointer ws);
    /** proxy shares ws's collection; both hold a collection or nothing. */
    public static native void initProxy(CPointer ws, CPointer proxy);
    /** ws shares proxy's collection; both hold a collection or nothing. */
    public static native void updateFromProxy(CPointer ws, CPointer proxy);
    public static native int getSDim(CPointer ws);
}
