// The work space of the carrier that shows 3-D render data in a work plane: made, released and
// its bounding box; the render queries fill it.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderDrawProj2DJNI {
    private RenderDrawProj2DJNI() {}

    /** Frees the work space, whichever render carrier class made it; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    public static native void initWS(CPointer ws);
    /** n is kept as the carrier's flags, a null label gives an empty one. */
    public static native void initWS(CPointer ws, int n, String label);
    /** box[0..3] become the minimum and maximum x, then y; box needs at least four entries. */
    public static native void getBoundingBox(CPointer ws, float[] box);
}
