// Receives the blocks of a native object from Java into a target object.
package com.tavrel.nativejni;

/** Work space: ws; the target comes from the CPointer given to createWS. */
public final class InPlaceBlockDeserialization {
    private InPlaceBlockDeserialization() {}

    public static native void createWS(CPointer ws, CPointer target);

    /** Appends the next block, in the order the sender made them. */
    public static native void putBlock(CPointer ws, byte[] block);

    /** Completes the target after the last block. */
    public static native void done(CPointer ws);

    public static native void cleanupWS(CPointer ws);
}
