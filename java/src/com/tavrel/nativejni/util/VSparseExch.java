// Read access to a list of sparse matrices that a property list holds, shared with it.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/** As SparseExch, for matrix i of the list (0 <= i < getLen). */
public final class VSparseExch {
    private VSparseExch() {}

    public static native void create(CPointer ws, CPointer prop, String name);

    public static native void cleanupVSparseExch(CPointer ws);

    public static native int getLen(CPointer ws);

    public static native int getM(CPointer ws, int i);

    public static native int getN(CPointer ws, int i);

    public static native long getNnz(CPointer ws, int i);

    public static native boolean isReal(CPointer ws, int i);

    public static native double getAdr(CPointer ws, int i);

    public static native double getColPtr(CPointer ws, int i);

    public static native double getRow(CPointer ws, int i);

    public static native void getIdx(CPointer ws, int[][] idx, int i);

    public static native void getReal(CPointer ws, double[] out, int i);
}
