// The start-up and failure helpers shared by the fixtures of the native tests: loading tvjni and
// the test library, starting the native side, and catching the QnNativeException of a call.
package com.tavrel.nativejni.harness;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;

public final class NativeTestSupport {
    private NativeTestSupport() {}

    /**
     * Loads tvjni and the test library (once per class loader), makes owner's class loader the
     * one native callbacks use, caches the bridge's identifiers and makes the Java VM known to
     * the native side.
     */
    public static void start(Class<?> owner) {
        String libdir = System.getProperty("tv.libdir");
        System.load(libdir + "/../../lib/libtvjni.so");
        System.load(libdir + "/libtvjnitest.so");
        QnNativeUtil.setCallbackLoader(owner.getClassLoader());
        QnNativeUtil.initIDs();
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
