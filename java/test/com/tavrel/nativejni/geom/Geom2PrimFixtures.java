// Natives of the 2-D primitive tests: a copy-mapping request and a virtual geometry whose mesh
// geometry differs from it.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public final class Geom2PrimFixtures {
    private Geom2PrimFixtures() {}

    /**
     * Replaces the property list of p by a copy request of the entities source onto target of
     * dimension dim (direction "auto"), each option with its check.
     */
    public static native void copyRequest(CPointer p, int[] source, int[] target, int dim);

    /**
     * Stores into the empty ws a virtual geometry over [0, 1]^2 and [1, 2] x [0, 1] whose shared
     * edge is kept for meshing only: one domain, two in its mesh geometry.
     */
    public static native void meshControlSquares(CPointer ws);
}
