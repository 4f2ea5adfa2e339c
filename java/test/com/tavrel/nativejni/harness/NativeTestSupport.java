// The start-up and failure helpers shared by the fixtures of the native tests: loading tvjni and
// the test library, starting the native side, and catching the QnNativeException of a call.
package com.tavrel.nativejni.harness;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;

public final class NativeTestSupport {
    private NativeTestSupport() {}

    /** Loads tvjni and the test library (once per class loader). */
    public static void loadLibraries() {
        String libdir = System.getProperty("tv.libdir");
        System.load(libdir + "/../../lib/libtvjni.so");
        System.load(libdir + "/libtvjnitest.so");
    }

    /**
     * Loads the libraries, makes owner's class loader the one native callbacks use and caches the
     * bridge's identifiers, leaving the native side unstarted.
     */
    public static void bind(Class<?> owner) {
        loadLibraries();
        QnNativeUtil.setCallbackLoader(owner.getClassLoader());
        QnNativeUtil.initIDs();
    }

    /** Binds owner as {@link #bind} does, then starts the native side and makes the Java VM known to it. */
    public static void start(Class<?> owner) {
        bind(owner);
        QnNativeUtil.initNativeTAVREL();
    }

    /** The QnNativeException that r throws; an AssertionError when it throws none. */
    public static QnNativeException failure(Runnable r) {
        try {
            r.run();
        } catch (QnNativeException e) {
            return e;
        }
        throw new AssertionError("no QnNativeException");
    }

    /** The key of the first message of r's failure. */
    public static String key(Runnable r) {
        return failure(r).getMessageAt(0).key;
    }
}
