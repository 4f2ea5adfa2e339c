// Natives of the exchange-class tests: values that only native code stores, raw reads and
// writes at native addresses, and a mesh's own rows.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

final class ExchFixtures {
    static {
        // PropFixtures loads the libraries.
        PropFixtures.register();
    }

    private ExchFixtures() {}

    /**
     * Stores, checked: "rank1" (5 values), "rank2" (3 x 4), "rank3" (2 x 3 x 2), each counting 1,
     * 2, ... in storage order; "list1" {2; 3}, "list2" {2 x 2; 3 x 1}, "list3" {1 x 2 x 2;
     * 2 x 1 x 1}, the second array counting from 11; "int" 7; "vsparse" {3 x 4 of 4 entries,
     * 2 x 2 of 2, 5 x 1 of none}; "vvsparse" {{3 x 4 of 4, 2 x 3 of 3}, {1 x 1 of 1}}, entry k
     * at (k mod m, k) valued 1 + k; "matrix" real 2 x 3 of 1 .. 6; "vmatrix" {real 2 x 2 of
     * 1 .. 4, complex 1 x 3 of zeros}.
     */
    static native void storeNative(CPointer list, String name, String kind);

    /** The address of the first value of the stored array or dense matrix. */
    static native long dataAddress(CPointer list, String name);

    static native void writeAt(long address, int offset, double value);

    static native double readAt(long address, int offset);

    static native int readIntAt(long address, int offset);

    static native long readLongAt(long address, int offset);

    /** Copies of the vertex rows and the domain rows of the mesh in p's box. */
    static native double[][] meshVertices(CPointer mesh);

    static native int[][] meshDomains(CPointer mesh);
}
