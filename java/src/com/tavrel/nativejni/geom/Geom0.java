// The Java wrapper of a point geometry (space dimension 0) and its creators.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public class Geom0 extends Geom {
    Geom0() {}

    /** A point geometry of the type into out (empty); a point when vertexFlag is not 0; tolerance 1e-10. */
    public static native void createGeom0(CPointer out, int type, int vertexFlag);
    /** As createGeom0 with the tolerance gtol (0 becomes 1e-10). */
    public static native void createGeom0f(CPointer out, int type, int vertexFlag, double gtol);
}
