// A buffer that Java fills by range and from which a native object is made.
package com.tavrel.nativejni;

public final class QnNativeDeserialization {
    private QnNativeDeserialization() {}

    /** A zero-filled buffer of size bytes in the work space ws. */
    public static native void createDeserialization(CPointer ws, int size);

    /** Copies block into the buffer at offset, cut at the buffer's end. */
    public static native void setBlock(CPointer ws, byte[] block, int offset);

    /** A new object read from the buffer, moved into target's work space. */
    public static native void getSerializable(CPointer ws, CPointer target);

    public static native void cleanupWS(CPointer ws);
}
