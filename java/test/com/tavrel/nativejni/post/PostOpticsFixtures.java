// Natives of the optics makers' tests: result data of the wavefront and spot fixtures, the
// wavefront's coefficients, failures of the post-processing stand-in's operations, and the
// numbers that its log gives native objects.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

final class PostOpticsFixtures {
    static {
        PostFixtures.start();
    }

    private PostOpticsFixtures() {}

    static void start() {}

    /** Fills the empty ws with n random points of the unit disc: P rows x, y, 1; D rows the wavefront, 0. */
    static native void wavefront(CPointer ws, int n);
    /**
     * Fills the empty ws with the twelve points of three spots (grouping 0, 1, 2; spot 1's second
     * point with a NaN y): P rows x, y, 10 x + y.
     */
    static native void spots(CPointer ws);
    /** The wavefront's coefficients, Noll terms 1 to 15. */
    static native double[] wavefrontCoeffs();

    static final int NONE = 0, EXCEPTION = 1, BAD_ALLOC = 2, RUNTIME_ERROR = 3, INT = 4;
    /** Makes every later call of op fail with kind (text: the key or the message). */
    static native void fail(String op, int kind, String text);

    /** "#N": the log's number of the object of ws. */
    static native String dataTag(CPointer ws);
    static native String aberrationTag(CPointer ws);
    static native String spotTag(CPointer ws);
}
