// The fingerprint of a file's content.
package com.tavrel.nativejni.util;

public final class FileHashUtil {
    private FileHashUtil() {}

    /** The 64-bit hash of the file's bytes; 0 for an empty file or one that cannot be read. */
    public static native long getFileHash(String path);
}
