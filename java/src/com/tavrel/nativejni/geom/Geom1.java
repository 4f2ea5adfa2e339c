// The Java wrapper of a 1-D geometry and its creators from vertex coordinates.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public class Geom1 extends Geom {
    Geom1() {}

    /** An empty 1-D assembly of the type into out (empty). */
    public static native void createAssembly1(CPointer out, int type);
    /**
     * A 1-D part into out: vertex i at coordinates[i] with the up label labels[0][i] and the down
     * label labels[1][i]; labels has two rows of one entry per vertex. Tolerance 1e-10.
     */
    public static native void createGeom1(CPointer out, int type, double[] coordinates, int[][] labels);
    /** As createGeom1 with the tolerance gtol. */
    public static native void createGeom1f(CPointer out, int type, double[] coordinates, int[][] labels, double gtol);
    /** A 1-D part from the coordinates alone, sorted and merged; the gaps become domains. */
    public static native void createGeom1s(CPointer out, int type, double[] coordinates);
}
