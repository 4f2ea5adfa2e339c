// Sends an in-place native object to Java in blocks: its parameters, then its raw data.
package com.tavrel.nativejni;

/** Work space: ws; the object comes from the CPointer given to createWS. */
public final class InPlaceBlockSerialization {
    private InPlaceBlockSerialization() {}

    public static native void createWS(CPointer ws, CPointer object);

    /** Prepares the stream; call once before the first getBlock. */
    public static native void init(CPointer ws);

    /** The next at most size bytes of the stream; empty once everything is sent. */
    public static native byte[] getBlock(CPointer ws, int size);

    public static native void cleanupWS(CPointer ws);
}
