// Natives of the interpolator tests beyond the extended-mesh fixtures: a second packing of a
// Java matrix, column-major through the converter into a dense array.
package com.tavrel.nativejni.xmesh;

final class PostInterpFixtures {
    private PostInterpFixtures() {}

    /** The storage of points converted into a rows-by-columns dense array, first index fastest. */
    static native double[] columnMajor(double[][] points);
}
