// The work space of a 1-D geometry's render carrier: made, released and its bounding box; the
// geometry bindings fill it.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderGeom1DJNI {
    private RenderGeom1DJNI() {}

    /** Frees the work space, whichever render carrier class made it; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    public static native void initWS(CPointer ws);
    /** A carrier whose identifier is id. */
    public static native void initWSId(CPointer ws, int id);
    /** box[0], box[1] become the minimum and maximum x; box needs at least two entries. */
    public static native void getBoundingBox(CPointer ws, float[] box);
}
