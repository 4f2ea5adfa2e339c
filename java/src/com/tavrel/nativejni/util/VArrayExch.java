// Read access to a list of dense real arrays held in a property list.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/** As ArrayExch, for array i of the list (0 <= i < getLen). */
public final class VArrayExch {
    private VArrayExch() {}

    public static native void create(CPointer ws, CPointer prop, String name);

    public static native void cleanupVArrayExch(CPointer ws);

    public static native int getLen(CPointer ws);

    public static native double getAdr(CPointer ws, int i);

    public static native int[] getDim(CPointer ws, int i);

    public static native double[] getVal(CPointer ws, int i);
}
