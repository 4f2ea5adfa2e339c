// The natives of the detail-removal tests: the notched box of the native end-to-end harness,
// the harness's renderer and the harness's own run on that model.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

final class AvpFixtures {
    static {
        GeomFixtures.register();
    }

    private AvpFixtures() {}

    /**
     * Stores in the empty out an identity virtual geometry over the box [0, 1]^3 without the
     * cube [0, notch]^3 at the origin.
     */
    static native void notchBox(double notch, CPointer out);

    /** Stores in the empty out the full render of the virtual geometry g at the level. */
    static native void render(CPointer g, int level, CPointer out);

    /** The native harness's removed-details rows on a fresh notched box for the options. */
    static native String[][] harnessTable(double notch, CPointer options);

    /** The checksum of the geometry the last harnessTable run ended with. */
    static native long lastChecksum();
}
