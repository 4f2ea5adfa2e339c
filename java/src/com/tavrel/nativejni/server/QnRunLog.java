// A log level of a run, opened and written from Java.
package com.tavrel.nativejni.server;

import com.tavrel.nativejni.CPointer;

public final class QnRunLog {
    private QnRunLog() {}

    public static native void createNativeRunLog(CPointer log, CPointer runInfo, Object runnable, String description,
                                                 boolean stoppable);

    public static native void setParam(CPointer log, String name, double value);

    public static native void setProgress(CPointer log, double progress);

    public static native void setProgressScale(CPointer log, double scale);

    public static native void setDescription(CPointer log, String description);

    public static native boolean isStopped(CPointer log);

    /** Closes the level and frees the log. */
    public static native void cleanupWS(CPointer log);

    public static native void addWarning(CPointer log, String text);

    public static native void addMessage(CPointer log, String text);

    public static native void addGUIMessage(CPointer log, String text);
}
