// Decompresses one file of an ODB++ archive through the outside library tvodbpp, loaded by name
// on the first call and kept for the process.
package com.tavrel.nativejni.geom;

public final class ODBppNativeUtil {
    private ODBppNativeUtil() {}

    /**
     * Decodes the Unix-compress (.Z) file source into target and returns tvodbpp's result
     * unchanged: 0 done, 1 source not readable, 2 not compressed, 3 bad code width, 4 corrupt
     * data, 5 target not writable, 6 bad path. An existing target is replaced only by a
     * complete output. A library that cannot be loaded, or lacks the entry, raises
     * QnNativeException ("File_not_found", "Failed_to_load_library", "Symbol_not_found").
     */
    public static native int unixDecompress(String source, String target);
}
