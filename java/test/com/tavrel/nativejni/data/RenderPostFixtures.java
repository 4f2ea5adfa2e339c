// Loads tvjni and the test library and declares the natives of the post-data object tests:
// the post-processing stand-in's log and scripts, an object with given normals, and looks at
// the native object behind a work space.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;

final class RenderPostFixtures {
    static {
        NativeTestSupport.bind(RenderPostFixtures.class);
    }

    private RenderPostFixtures() {}

    static void start() {}

    /** Empties the stand-in's log and drops its scripts. */
    static native void reset();
    /** "op(args)" of each recorded call, oldest first. */
    static native String[] log();
    /** The next call of op gives these output lists: out0, out1, ..., then the value rows. */
    static native void scriptLists(String op, double[][] lists);

    /** An object of one group of two vertices with these normal rows and indices, into the empty ws. */
    static native void makeNormalsObject(CPointer ws, float[][] normals, int[] indices);

    static native int nativeType(CPointer ws);
    static native int flags(CPointer ws);
    /** The row native data type t reads in the layout, -1 when absent. */
    static native int layoutRow(CPointer ws, int t);

    static QnNativeException failure(Runnable r) {
        return NativeTestSupport.failure(r);
    }
}
