// Read access to a dense real array (rank 1 to 3) held in a property list.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/**
 * The work space holds its own share of the property value it was created from, so it keeps
 * the array after the list drops or replaces the value. Values come in storage order, the
 * first index fastest. Failures are QnNativeException.
 */
public final class ArrayExch {
    private ArrayExch() {}

    /** Shares the checked value name of prop (any type) in the empty ws. */
    public static native void create(CPointer ws, CPointer prop, String name);

    public static native void cleanupArrayExch(CPointer ws);

    /** The address of the first value, as the raw bits of a double. */
    public static native double getAdr(CPointer ws);

    public static native int[] getDim(CPointer ws);

    public static native double[] getVal(CPointer ws);
}
