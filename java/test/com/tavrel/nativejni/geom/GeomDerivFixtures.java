// The geometries of the derivative and projection tests that the shared fixtures lack, made by
// natives of the test library (loaded by GeomFixtures).
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public final class GeomDerivFixtures {
    private GeomDerivFixtures() {}

    /**
     * Stores into the empty p the circle of radius 2 about the origin as one closed edge from its
     * one vertex (2, 0) round to it, parametrised by the angle from 0 to 2 pi (1/1/1).
     */
    public static native void makeCircle(CPointer p);

    /**
     * Stores into the empty p the unit square whose bottom is three pieces through (1/3, 0) and
     * (2/3, 0), edge i from vertex i to i + 1 counter-clockwise from the origin (6/6/1); when
     * virtualised, a virtual geometry over it whose two inner bottom vertices are ignored (4/4/1,
     * the bottom one composite edge).
     */
    public static native void makeThreePieceSquare(boolean virtualised, CPointer p);

    /** The resolution tolerance of the geometry in p's box. */
    public static native double resTol(CPointer p);

    public static CPointer circle() {
        CPointer p = new CPointer();
        makeCircle(p);
        return p;
    }

    public static CPointer threePieceSquare(boolean virtualised) {
        CPointer p = new CPointer();
        makeThreePieceSquare(virtualised, p);
        return p;
    }
}
