// Switches of the native developer trace log.
package com.tavrel.nativejni;

public final class ErrorLog {
    private ErrorLog() {}

    public static native void nSetActive(boolean active);

    /** Directs the log to the file at path; false when it cannot be opened or a target is set. */
    public static native boolean nSetOutputFile(String path);

    /** 1 error, 2 warning, 3 info, 4 JNI info, 5 debug, 6 mouse debug; other values: nothing. */
    public static native void nSetReportLevel(int level);

    public static native void nFlushAfterEachMessage(boolean flush);
}
