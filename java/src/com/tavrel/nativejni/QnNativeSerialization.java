// The serialized bytes of a native object, read by range.
package com.tavrel.nativejni;

public final class QnNativeSerialization {
    private QnNativeSerialization() {}

    /** Serializes the object of object into the work space ws. */
    public static native void createSerialization(CPointer ws, CPointer object);

    public static native int getSize(CPointer ws);

    /** The bytes from offset to offset + length, both clamped to [0, size]. */
    public static native byte[] getBlock(CPointer ws, int offset, int length);

    public static native void cleanupWS(CPointer ws);
}
