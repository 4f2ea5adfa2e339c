// Rows of ints of different lengths, owned or laid over a mesh's domain references.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/** Rows are 0-based; setArr keeps a row's length. Failures are QnNativeException. */
public final class Vector2IntExch {
    private Vector2IntExch() {}

    /** Rows of sizes[i] zeros (null: no rows). */
    public static native void initWSDims(CPointer ws, int[] sizes);

    /** The rows of the mesh's domain references ("dom"), shared with the mesh. */
    public static native void initWSMesh(CPointer ws, CPointer mesh, String what);

    public static native void cleanupWS(CPointer ws);

    public static native int getSize(CPointer ws, int i);

    public static native int[] getArr(CPointer ws, int i);

    /** The address of row i's first element (a non-empty row), as the raw bits of a double. */
    public static native double getAdr(CPointer ws, int i);

    /** Copies values, of row i's length, into row i. */
    public static native void setArr(CPointer ws, int i, int[] values);

    public static native void toProp(CPointer ws, CPointer prop, String name);
}
