// Start-up and shut-down of the native side, and a few process services.
package com.tavrel.nativejni;

/**
 * Called once from one thread while the application starts: {@link #setCallbackLoader},
 * {@link #initIDs}, {@link #initNativeTAVREL}, {@link #initImageLib}, before any other native
 * method. Failures arrive as {@link QnNativeException}.
 */
public final class QnNativeUtil {
    private QnNativeUtil() {}

    /** Caches the field peer of {@link CPointer}; after setCallbackLoader. */
    public static native void initIDs();

    /** Registers the loader through which native code finds Java classes. */
    public static native void setCallbackLoader(ClassLoader loader);

    /** Initialises the outside libraries once per process and records the Java VM. */
    public static native void initNativeTAVREL();

    /** Loads the imaging library from the folder path; a later call after success does nothing. */
    public static native void initImageLib(String path);

    public static native void finalizeNativeCluster();

    public static native void abortNativeCluster();

    /** Seconds since the process started, never decreasing. */
    public static native double getCpuTime();

    /** The value of the environment variable, or null when it is not set. */
    public static native String getEnv(String name);

    /** Hands the factory of temporary solutions to the extended-mesh library. */
    public static native void attachSolutionFactory(Object factory);

    public static native int heapCount();

    public static native void heapDump();

    public static native int heapAllocationReport();

    public static native int heapFindLeaksOnExitJNI();
}
