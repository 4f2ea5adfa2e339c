// A full solution vector: a native FullSol of the extended-mesh library held in the work space
// of a CPointer.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class FullSol {
    private FullSol() {}

    public static native void createFullSol(CPointer ws);
    public static native void cleanupWS(CPointer ws);
    public static native void init(CPointer ws, int first, int second, boolean flag);
    /** Writes the exchange form into the list that prop holds. */
    public static native void getExch(CPointer ws, CPointer prop);
    /** The number of degrees of freedom. */
    public static native int size(CPointer ws);
}
