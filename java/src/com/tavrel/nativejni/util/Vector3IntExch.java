// Lists of int rows of different lengths, addressed by a pair {list, row}.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/** The pair ij is an int[2] of 0-based indices. Failures are QnNativeException. */
public final class Vector3IntExch {
    private Vector3IntExch() {}

    /** List i has dims[i].length rows, row (i, j) dims[i][j] zeros; each element an int[] or null. */
    public static native void initWSDims(CPointer ws, Object[] dims);

    public static native void initWSProp(CPointer ws, CPointer prop, String name);

    public static native void cleanupWS(CPointer ws);

    public static native int getSize(CPointer ws, int[] ij);

    public static native int[] getArr(CPointer ws, int[] ij);

    /** Row ij becomes a copy of values (null: empty). */
    public static native void setArr(CPointer ws, int[] ij, int[] values);

    public static native void toProp(CPointer ws, CPointer prop, String name);
}
