// Loads tvjni and the test library, starts the native side, and declares the natives of the
// post-processing tests: the tvpost stand-in's recorder, the compressor list of animators and
// the result-data fixtures.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.harness.NativeTestSupport;

public final class PostFixtures {
    static {
        NativeTestSupport.start(PostFixtures.class);
    }

    private PostFixtures() {}

    public static void start() {}

    /** Empties the log, drops scripts, failures and latches, logging on, the two compressors offered. */
    public static native void reset();
    /** Entry i as "op(args)". */
    public static native String[] log();
    /** Entry i's flags: "g" guarded, "l" locked, "r" runnable, "-" for none. */
    public static native String[] flags();
    public static native void latch(String op);
    public static native void release(String op);
    public static native boolean awaitLatched(String op, int n, int ms);
    /** Animators made later offer names. */
    public static native void setAVICompressors(String[] names);
    /** The next result of op: the list v. */
    public static native void scriptDoubles(String op, double[] v);

    public static final int SQUARE = 0, CUBE = 1;
    /**
     * A new work space in ws: the unit square of cells x cells cells of two triangles (SQUARE)
     * or the unit cube of cells^3 cells of six tetrahedra (CUBE); D rows: a linear field, a
     * quadratic one, two velocity fields of sdim rows each; grouped by x < 0.5 (0) or not (1)
     * when grouped, else without grouping.
     */
    public static native void makeFixture(CPointer ws, int kind, int cells, boolean grouped);
}
