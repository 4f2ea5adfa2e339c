// Registers the class loader through which native code finds the application's classes.
package com.tavrel.nativejni.util;

public final class QnCallbackManager {
    private QnCallbackManager() {}

    /** Makes loader the one that native code uses to find classes. */
    public static native void setCallbackLoader(ClassLoader loader);
}
