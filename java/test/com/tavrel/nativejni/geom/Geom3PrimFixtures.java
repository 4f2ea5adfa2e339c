// Natives of the 3-D primitive and sweep tests: named kernel parts and the CAD double.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public final class Geom3PrimFixtures {
    static {
        GeomFixtures.register();
    }

    private Geom3PrimFixtures() {}

    /**
     * Stores a new box holding the named geometry into the empty p: "frustum" (radius 1 at z = 0
     * to 0.5 at z = 2), "torus" (R = 3, r = 1 about z), "partialTorus" (the same through pi / 2),
     * "twoBlocks" ([0, 1]^3 and [1, 2] x [0, 1]^2 sharing the face x = 1, one part of two
     * domains), "cadTwoBlocks" (the CAD test part of it), "virtualTwoBlocks" (a virtual geometry
     * over it), "disc" (the unit disc face of z = 0, two half-circle edges), "spine" (the segment
     * from the origin to (0, 0, 3)), "empty" (an empty kernel part), "square2" (the 2-D unit
     * square) and "uprightSquare" (the face [2, 3] x {0} x [0, 1]).
     */
    public static native void makePrim(String name, CPointer p);

    /** Installs a new CAD double as the CAD kernel. */
    public static native void installFakeCad();

    /** Removes the CAD kernel. */
    public static native void clearFakeCad();

    /** How many geometries the installed double converted; -1 when none is installed. */
    public static native int convertedCount();

    /** Whether the double converted last the real geometry under the virtual geometry in p. */
    public static native boolean lastConvertedIsRealOf(CPointer p);

    /** The calls recorded by the CAD test part in p, in order. */
    public static native String[] cadCalls(CPointer p);

    public static CPointer prim(String name) {
        CPointer p = new CPointer();
        makePrim(name, p);
        return p;
    }
}
