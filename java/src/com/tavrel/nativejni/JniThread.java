// A native thread identity for a Java thread, which another thread can interrupt.
package com.tavrel.nativejni;

public final class JniThread {
    private JniThread() {}

    public static native void createNative(CPointer ws, String name);

    /** Registers the calling thread as this thread. */
    public static native void attachThread(CPointer ws);

    /** The calling thread leaves the registry. */
    public static native void detachThread(CPointer ws);

    public static native void interrupt(CPointer ws);

    public static native boolean isInterrupted(CPointer ws);

    public static native void cleanupNative(CPointer ws);
}
