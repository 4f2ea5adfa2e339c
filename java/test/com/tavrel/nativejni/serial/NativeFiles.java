// Native entry points of the native file tests: the Java serial streams and the file handler.
package com.tavrel.nativejni.serial;

final class NativeFiles {
    static {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
    }

    private NativeFiles() {}

    /** Runs tvutil's initialisation. */
    static native void init();

    /** Writes count bytes (byte k is k * 7 mod 256) through a Java output stream on target. */
    static native void writeBytes(Object target, int count, boolean close);

    /**
     * Raises IllegalStateException("raised before") and, with it pending, loads through (read)
     * or writes and closes one byte to the Java stream on target.
     */
    static native void streamAfterThrow(Object target, boolean read);

    /** Saves one VectorInt per row through the Java stream on target, tagged obj1, obj2, ... */
    static native void save(Object target, int[][] vectors);

    /** Loads through the Java stream on source; one row per VectorInt read. */
    static native int[][] load(Object source);

    /** The same with a file at path (text or binary by its extension). */
    static native void saveFile(String path, int[][] vectors);

    static native int[][] loadFile(String path);
}
