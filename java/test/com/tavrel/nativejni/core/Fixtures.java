// Loads tvjni and the test library, starts the native side, and declares the fixture natives.
package com.tavrel.nativejni.core;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import java.nio.file.Files;
import java.nio.file.Path;

final class Fixtures {
    static final String LIBDIR = System.getProperty("tv.libdir");

    static {
        System.load(LIBDIR + "/../../lib/libtvjni.so");
        System.load(LIBDIR + "/libtvjnitest.so");
    }

    private Fixtures() {}

    /** Loader and field IDs only: what every test needs before work spaces. */
    static void register() {
        QnNativeUtil.setCallbackLoader(Fixtures.class.getClassLoader());
        QnNativeUtil.initIDs();
    }

    /** The whole start-up except the imaging library. */
    static void start() {
        register();
        QnNativeUtil.initNativeTAVREL();
    }

    /** The folder of the system's GraphicsMagick library. */
    static String graphicsMagickFolder() {
        for (String d : new String[] {"/usr/lib/x86_64-linux-gnu", "/usr/lib"}) {
            if (Files.exists(Path.of(d, "libGraphicsMagick-Q16.so.3"))) return d;
        }
        throw new IllegalStateException("GraphicsMagick not found");
    }

    /** The exception that r throws, which must be a QnNativeException. */
    static QnNativeException nativeFailure(Runnable r) {
        try {
            r.run();
        } catch (QnNativeException e) {
            return e;
        }
        throw new AssertionError("no QnNativeException");
    }

    static native void makeVectorInt(CPointer ws, int[] values);

    static native int[] vectorIntValues(CPointer ws);

    static native void makePairs(CPointer ws, String[] pairs, double[] values);

    static native void makeEmptyPairs(CPointer ws);

    static native String[] pairsTexts(CPointer ws);

    static native double[] pairsValues(CPointer ws);

    static native void makeFive(CPointer ws, byte[] content);

    static native byte[] fiveBytes(CPointer ws);

    static native void makeProp(CPointer ws);

    static native void propPut(CPointer ws, String name, String value);

    static native String propGet(CPointer ws, String name);

    static native void makeImage(CPointer ws, int width, int height);

    static native boolean sameObject(CPointer a, CPointer b);

    static native void initProxy(CPointer a, CPointer b);

    static native boolean[] handOver(CPointer[] from, CPointer[] to);

    static native Object newWrapper(CPointer ws, String className);

    static native int fail(int kind);

    static native boolean nativeWait(int milliseconds);

    static native void addConvergence(CPointer info, double[] values);

    static native boolean awaitCancel(CPointer info, int milliseconds);

    static native String reportLevel();

    static native int[] standInCalls();

    static native void setStandInFailure(String which, String key);
}
