// Calls functions of a user library by name, with numbers, strings and arrays as arguments.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

public final class ExternalCall {
    private ExternalCall() {}

    /** Loads the library at path into ws. */
    public static native void initWS(CPointer ws, String path);

    /** Releases the library; ws keeps an empty work space until cleanupWS. */
    public static native void close(CPointer ws);

    public static native void cleanupWS(CPointer ws);

    /**
     * Calls function with one argument per entry of kinds: 1 longs[i], 2 doubles[i], 4 the
     * String arguments[i], 6 to 16 the array arguments[i] (boolean, byte, short, int, int[][],
     * long, String[], float, -, double, double[][]), others below 4 zero. Strings are passed
     * as UTF-16 when wide is set, else as Latin-1. Returns the function's 64-bit result; what
     * the function wrote into the arrays is copied back.
     */
    public static native long externalMethodCall(CPointer ws, String function, boolean wide, int[] kinds,
                                                 long[] longs, double[] doubles, Object[] arguments);
}
