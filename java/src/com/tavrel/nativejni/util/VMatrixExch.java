// A list of dense matrices of the array library, moved in bulk and in blocks.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/** As MatrixExch, for matrix i of the list. */
public final class VMatrixExch {
    private VMatrixExch() {}

    /** A list of a empty matrices (b is not used). */
    public static native void initWSLen(CPointer ws, int a, int b);

    public static native void initWSProp(CPointer ws, CPointer prop, String name);

    public static native void cleanupWS(CPointer ws);

    public static native void toProp(CPointer ws, CPointer prop, String name);

    public static native int getLen(CPointer ws);

    public static native int[] getDim(CPointer ws, int i);

    /** Matrix i becomes zeros of the dimensions, complex when flag is true. */
    public static native void setDim(CPointer ws, int[] dims, boolean flag, int i);

    public static native boolean isReal(CPointer ws, int i);

    public static native double getAdr(CPointer ws, int i);

    public static native void getVal(CPointer ws, double[] out, int i);

    public static native void getValBlock(CPointer ws, double[] out, int i, int pos);

    public static native void setVal(CPointer ws, double[] in, int i);

    /** Copies the first count values of the MatrixExch src's matrix to the start of matrix i. */
    public static native void setVal(CPointer ws, CPointer src, int i, int count);
}
