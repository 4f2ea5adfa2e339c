// The work space of a 2-D geometry's render carrier: made, released and its bounding box; the
// geometry bindings fill it.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderGeom2DJNI {
    private RenderGeom2DJNI() {}

    /** Frees the work space, whichever render carrier class made it; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    public static native void initWS(CPointer ws);
    /** A carrier whose identifier is id. */
    public static native void initWSId(CPointer ws, int id);
    /** box[0..3] become the minimum and maximum x, then y; box needs at least four entries. */
    public static native void getBoundingBox(CPointer ws, float[] box);
}
