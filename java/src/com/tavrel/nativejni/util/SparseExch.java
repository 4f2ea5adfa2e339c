// A sparse matrix by compressed columns, filled from triplets and read back.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/**
 * Index and value blocks are in column order, 0-based: getIdx writes nnz rows into idx[0] and
 * nnz columns into idx[1]; the block forms b entries from entry a. Arrays must be long enough
 * for what is written. Failures are QnNativeException.
 */
public final class SparseExch {
    private SparseExch() {}

    public static native void initWSDim(CPointer ws, int m, int n, int nzmax, boolean real);

    public static native void initWSProp(CPointer ws, CPointer prop, String name);

    public static native void cleanupSparseExch(CPointer ws);

    public static native void toProp(CPointer ws, CPointer prop, String name);

    public static native int getM(CPointer ws);

    public static native int getN(CPointer ws);

    public static native long getNnz(CPointer ws);

    public static native boolean isReal(CPointer ws);

    /** The address of the values (interleaved pairs when complex), as the raw bits of a double. */
    public static native double getAdr(CPointer ws);

    public static native double getColPtr(CPointer ws);

    public static native double getRow(CPointer ws);

    public static native void getIdx(CPointer ws, int[][] idx);

    public static native void getIdxBlock(CPointer ws, int[][] idx, int a, int b);

    public static native void getReal(CPointer ws, double[] out);

    public static native void getImag(CPointer ws, double[] out);

    public static native void getRealBlock(CPointer ws, double[] out, int a, int b);

    public static native void getImagBlock(CPointer ws, double[] out, int a, int b);

    /** Adds the triplets as real parts (real) or imaginary parts; repeated positions add up. */
    public static native void addSparseMatrixVals(CPointer ws, int[] rows, int[] cols, double[] vals, boolean real);
}
