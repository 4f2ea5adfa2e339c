// Declares the natives of the carrier work-space tests that the shared render fixtures lack:
// the 3-D fixture's contents in a carrier of any 3-D class, looks into carriers, a carrier whose
// copy fails and the lists of a mesh collection.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

final class RenderCarrierFixtures {
    private RenderCarrierFixtures() {}

    /** Loads the libraries through the shared fixtures. */
    static void start() {
        RenderFixtures.start();
    }

    /**
     * The 3-D contents of ws's carrier become the 3-D fixture's (2 points, 2 curves, 2 sheets, 1
     * solid; sheet 1 not valid), with both curves not valid.
     */
    static native void fill3D(CPointer ws);
    /** ws's 1-D or 2-D carrier gets the box b (two or four values). */
    static native void setBox(CPointer ws, float[] b);

    /** The fields type, id and flags (0 for carriers without flags), and getDataCarrierType. */
    static native int[] codes(CPointer ws);
    static native String label(CPointer ws);
    /** The numbers of points, curves, sheets and solids of ws's 3-D carrier. */
    static native int[] counts3D(CPointer ws);
    static native double[] snap1D(CPointer ws);
    static native double[][] snap2D(CPointer ws);
    /** null when the type was never set. */
    static native int[] featureInts(CPointer ws, int type);
    static native double[] featureDoubles(CPointer ws, int type);

    /** Watches ws's object in place of the one watched before; released() tells whether it is gone. */
    static native void watch(CPointer ws);
    static native boolean released();

    /** A new render box holding a 3-D drawing carrier whose copy fails: 1 out of memory, 2 another failure. */
    static native void makeFailingCopy(CPointer ws, int kind);
    /** Adds an empty 1-D drawing carrier to the list of dimension dim of ws's collection. */
    static native void addMesh(CPointer ws, int dim);
    static native int numMeshes(CPointer ws, int dim);
}
