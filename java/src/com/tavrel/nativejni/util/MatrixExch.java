// A dense matrix of the array library, moved in bulk and in blocks.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/**
 * The matrix's values are one run of doubles (complex values interleaved, so 2 numel). Block
 * positions count from 1; every transfer must lie within the run. A null array moves nothing.
 * Failures are QnNativeException.
 */
public final class MatrixExch {
    private MatrixExch() {}

    /** A matrix of zeros of the dimensions, complex when flag is true. */
    public static native void initWSDim(CPointer ws, int[] dims, boolean flag);

    public static native void initWSProp(CPointer ws, CPointer prop, String name);

    public static native void cleanupWS(CPointer ws);

    public static native void toProp(CPointer ws, CPointer prop, String name);

    public static native int[] getDim(CPointer ws);

    public static native boolean isReal(CPointer ws);

    public static native double getAdr(CPointer ws);

    public static native void getVal(CPointer ws, double[] out);

    public static native void getValBlock(CPointer ws, double[] out, int pos);

    public static native void setVal(CPointer ws, double[] in);

    public static native void setValBlock(CPointer ws, double[] in, int pos);

    /** Copies the first count values of src's matrix to the start of this one. */
    public static native void copy(CPointer ws, CPointer src, int count);
}
