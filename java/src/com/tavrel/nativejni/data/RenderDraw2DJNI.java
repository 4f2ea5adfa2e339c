// The work space of a 2-D drawing carrier: made, released, its bounding box, snap coordinates
// and feature data; other bindings fill the carrier through the same work space.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderDraw2DJNI {
    private RenderDraw2DJNI() {}

    /** Frees the work space, whichever render carrier class made it; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    public static native void initWS(CPointer ws);
    /**
     * A carrier of drawing type 4 (shaded), 5 (wire) or 6 (points), any other type giving 4; n is
     * kept as the carrier's flags, a null label gives an empty one.
     */
    public static native void initWS(CPointer ws, int type, int n, String label);
    /** box[0..3] become the minimum and maximum x, then y; box needs at least four entries. */
    public static native void getBoundingBox(CPointer ws, float[] box);
    /** Two rows of equal length, x first. */
    public static native void setSnapCoord(CPointer ws, double[][] coords);
    /** type 0 to 10; a later call with the same type replaces the data. Null arrays are empty. */
    public static native void setFeatureData(CPointer ws, int type, int[] ints, double[] values);
}
