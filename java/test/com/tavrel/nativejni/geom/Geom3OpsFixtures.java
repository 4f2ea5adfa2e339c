// The natives of the 3-D partitioning, query and virtual-geometry tests, beside the geometry
// core's fixtures.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

final class Geom3OpsFixtures {
    static {
        GeomFixtures.register();
    }

    private Geom3OpsFixtures() {}

    /**
     * Stores into the empty p the unit cube (the kernel's block) with CAD data: the body ID and
     * the persistent ID 100 (d + 1) + i of entity i of dimension d.
     */
    static native void cadCube(String bodyId, CPointer p);

    /**
     * Stores into the empty p [0, 3]^3 with the void [1, 2]^3 and two isolated edges: edge 24 in
     * domain 1 and edge 25 in the void -1.
     */
    static native void isolatedEdges(CPointer p);

    /** Stores a new empty virtual 3-D geometry into the empty p. */
    static native void emptyVirtual(CPointer p);

    /** Replaces the property list of prop by the options of copying the source faces onto the target faces. */
    static native void faceCopyRequest(CPointer prop, int[] source, int[] target);
}
