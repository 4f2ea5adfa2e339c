// Loads tvjni and the test library, registers the class loader, and declares the natives of the
// geometry wrapper tests: a native owner that keeps one geometry and one render-data object.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeUtil;

public final class GeomFixtures {
    static {
        String libdir = System.getProperty("tv.libdir");
        System.load(libdir + "/../../lib/libtvjni.so");
        System.load(libdir + "/libtvjnitest.so");
    }

    private GeomFixtures() {}

    public static void register() {
        QnNativeUtil.setCallbackLoader(GeomFixtures.class.getClassLoader());
        QnNativeUtil.initIDs();
    }

    /** Makes a geometry of the space dimension (0 or 2), keeps it and wraps it. */
    public static native Object wrapKept(int sdim);

    /**
     * Makes the kernel's block part from (0, 0, 0) to (1, 2, 3), keeps it and wraps it through
     * the 3-D overload of the wrapper (its const form when asConst).
     */
    public static native Object wrapBlock(boolean asConst);

    /**
     * Makes the kernel's unit square part, keeps it and wraps it through the 2-D overload of the
     * wrapper (its const form when asConst).
     */
    public static native Object wrapSquare(boolean asConst);

    /** Whether the box of p holds the kept geometry itself. */
    public static native boolean holdsKeptGeom(CPointer p);

    /** "class vertices edges faces type t" of the 3-D geometry in the box of p. */
    public static native String describe3(CPointer p);

    /** "class vertices edges domains type t" of the 2-D geometry in the box of p. */
    public static native String describe2(CPointer p);

    /** The owners of the kept geometry; 0 when none is kept. */
    public static native long keptUseCount();

    /** The kept geometry's space dimension, read through the native owner. */
    public static native int keptSdim();

    /** The space dimension of the geometry in the box of p. */
    public static native int sdimOf(CPointer p);

    /**
     * Wraps the kept geometry expecting a failure, 2000 times in one call: "key@file pending
     * owners" of the last, each pending Java exception cleared; "none" when one did not fail.
     */
    public static native String wrapFailure();

    public static native void releaseKept();

    /** A box of the render-data family holding new render data, in the empty p. */
    public static native void makeRenderBox(CPointer p);

    /** Makes render data, keeps it and wraps it. */
    public static native Object wrapRender();

    /** Whether the box of p holds the kept render data. */
    public static native boolean holdsKeptRender(CPointer p);

    /** Whether every render data that makeRenderBox made is released. */
    public static native boolean boxRendersReleased();
}
