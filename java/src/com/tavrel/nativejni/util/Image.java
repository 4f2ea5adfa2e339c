// A native RGBA image: read from a file or bytes, resized, saved, its pixels read.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

public final class Image {
    private Image() {}

    /** Reads the file; dpi below 1 takes the file's resolution. False when it cannot be read. */
    public static native boolean createNative(CPointer ws, String path, int dpi);

    /** width x height pixels of 4 bytes each (red, green, blue, alpha), rows from the top. */
    public static native boolean createNativeFromByteBuffer(CPointer ws, int width, int height, int dpi, byte[] data);

    public static native void cleanupNative(CPointer ws);

    /** Writes the file in the format of its extension; false when nothing was written. */
    public static native boolean save(CPointer ws, String path, String label);

    public static native int getWidth(CPointer ws);

    public static native int getHeight(CPointer ws);

    public static native void resize(CPointer ws, int width, int height);

    public static native int getResolution(CPointer ws);

    /** out[y * width + x] = pixel (x, y) as 0xAARRGGBB. */
    public static native void getARGB(CPointer ws, int[] out);

    public static native int getARGB2(CPointer ws, int x, int y);

    /** The resolution the file states, or 0. */
    public static native int getActualImageDPINative(String path);
}
