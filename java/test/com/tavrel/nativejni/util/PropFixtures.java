// Loads tvjni and the test library, registers the class loader, and declares the natives of the
// property-list tests: test checks, a look into entries, boxes of every shared kind and values
// that only native operations store.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.harness.NativeTestSupport;

final class PropFixtures {
    static {
        NativeTestSupport.loadLibraries();
    }

    private PropFixtures() {}

    static void register() {
        QnNativeUtil.setCallbackLoader(PropFixtures.class.getClassLoader());
        QnNativeUtil.initIDs();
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

    /**
     * Registers "alpha" (int, default 7), "alphabet" (one of "red", "green"), "beta" (double,
     * converts number texts), "delta" (any value), "gamma" (no checks) and "multi" (an int or a
     * double vector).
     */
    static native void registerChecks();

    /** {exists, checked, stored type as Boost's type index prints it} of the exact name. */
    static native String[] entryInfo(CPointer list, String name);

    /** The owners of the object in the box of p (the box's own share included). */
    static native long useCount(CPointer p);

    /**
     * A box of the kind's family in the empty p: "mesh", "xmesh", "solution", "postdata",
     * "interpolation", "errorlog", "geom" (2-D) or "render", holding a new object or, when empty,
     * an empty pointer.
     */
    static native void makeBox(CPointer p, String kind, boolean empty);

    /** How many objects that makeBox made of the kind are alive. */
    static native int live(String kind);

    /** The checksum of the mesh or interpolation matrix in the box of p. */
    static native long checksum(CPointer p);

    /**
     * Stores, checked, a value that Java never stores: "arrayInt" {3, -1, 4}; "array2D" 3 x 2
     * with element (i, j) = 10 i + j; "array2D0x0"; "array2D3x0"; "array2DInt" 2 x 3 of 10 i + j;
     * "vector2Dbl" {{0.5, 1.5}, {}, {-2}}; "vector2DblEmpty"; "vectorWString" {"a" U+1F600,
     * "", U+00E9}; "nullMesh"; "nullArray2D"; "vectorDouble" of values as "vectorDoubleOf".
     */
    static native void storeNative(CPointer list, String name, String kind);

    /** Stores the bytes, checked, as a narrow string. */
    static native void storeBytes(CPointer list, String name, byte[] bytes);

    /** The bytes of the stored string, checked or not; element index of a string list when >= 0. */
    static native byte[] storedBytes(CPointer list, String name, int index);

    /** The units of the stored wide string, checked or not. */
    static native char[] storedUnits(CPointer list, String name);

    /** {real parts} or {real parts, imaginary parts} of the stored array-library vector. */
    static native double[][] vectorParts(CPointer list, String name);

    /** Whether the stored shared pointer (element index of a list of lists when >= 0) holds p's object. */
    static native boolean holds(CPointer list, String name, int index, CPointer p);
}
