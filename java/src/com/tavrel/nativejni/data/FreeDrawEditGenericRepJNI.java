// The work space of one generic representation of a free-drawing object: vertices and edges
// as straight segments, circular arcs or B-splines.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class FreeDrawEditGenericRepJNI {
    private FreeDrawEditGenericRepJNI() {}

    /** A new, empty representation in the empty ws. */
    public static native void create(CPointer ws);
    /** Releases ws's share of its representation; a CPointer without work space is accepted. */
    public static native void cleanupWS(CPointer ws);
    /** proxy's work space shares ws's representation. */
    public static native void initProxy(CPointer ws, CPointer proxy);
    /** ws's work space shares proxy's representation. */
    public static native void updateFromProxy(CPointer ws, CPointer proxy);
}
