// Reduced-order-model data: a native ROMData of the online library held in the work space of
// a CPointer (rom), made new or taken from a solution; entries are read by name.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class ROMData {
    private ROMData() {}

    public static native void createROMData(CPointer rom);
    /** Releases this object's hold on the model data. */
    public static native void cleanupWS(CPointer rom);
    public static native int getM(CPointer rom, String name);
    public static native int getN(CPointer rom, String name);
    public static native boolean isReal(CPointer rom, String name);
    public static native double[] getVector(CPointer rom, String name);
    public static native double[] getVectorImag(CPointer rom, String name);
}
