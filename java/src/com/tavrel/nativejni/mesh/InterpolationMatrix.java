// An interpolation matrix of the mesh library held in a CPointer: rows of doubles and rows of
// integers, read by row, filled from a property list, scaled and shared.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class InterpolationMatrix {
    private InterpolationMatrix() {}

    public static native void initWS(CPointer target);
    public static native void cleanupWS(CPointer matrix);
    public static native void initProxy(CPointer matrix, CPointer b);
    public static native void updateFromProxy(CPointer matrix, CPointer b);
    public static native int getNRows(CPointer matrix);
    public static native int getNCols(CPointer matrix, int row);
    /** The first count values of the row into target[0 .. count - 1]. */
    public static native void getRow(CPointer matrix, int row, int count, double[] target);
    public static native int getIntegerNRows(CPointer matrix);
    public static native int getIntegerNCols(CPointer matrix, int row);
    public static native void getIntegerRow(CPointer matrix, int row, int count, int[] target);
    /** The integer rows become the one row of the list's integer vector under name. */
    public static native void initFromIntArray(CPointer matrix, CPointer list, String name);
    public static native void scale(CPointer matrix, double factor);
}
