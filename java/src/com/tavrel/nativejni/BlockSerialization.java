// Sends a native object to Java in blocks, the first starting with the byte count.
package com.tavrel.nativejni;

/** Work space: ws; the object comes from the CPointer given to createWS. */
public final class BlockSerialization {
    private BlockSerialization() {}

    public static native void createWS(CPointer ws, CPointer object);

    /** Prepares the stream; call once before the first getBlock. */
    public static native void init(CPointer ws);

    /** The next at most size bytes of the stream; empty once everything is sent. */
    public static native byte[] getBlock(CPointer ws, int size);

    public static native void cleanupWS(CPointer ws);
}
