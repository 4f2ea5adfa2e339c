// The work space of a 1-D drawing carrier: made, released, its bounding box and snap
// coordinates; other bindings fill the carrier through the same work space.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderDraw1DJNI {
    private RenderDraw1DJNI() {}

    /** Frees the work space, whichever render carrier class made it; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    public static native void initWS(CPointer ws);
    /**
     * A carrier of drawing type 7 (lines) or 8 (points), any other type giving 7; n is kept as
     * the carrier's flags, a null label gives an empty one.
     */
    public static native void initWS(CPointer ws, int type, int n, String label);
    /** box[0], box[1] become the minimum and maximum x; box needs at least two entries. */
    public static native void getBoundingBox(CPointer ws, float[] box);
    /** coords must not be null. */
    public static native void setSnapCoord(CPointer ws, double[] coords);
}
