// The Java wrapper of a native geometry of space dimension 3: parts from the model's tables,
// primitives and sweeps, partitioning objects, work planes, queries, virtual geometry,
// derivatives and projections.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public class Geom3 extends Geom {
    Geom3() {}

    // --- Parts and assemblies from tables, primitives and sweeps ---

    // --- Partitioning objects, work planes, queries and virtual geometry ---

    // --- Derivatives and projections ---
    /** out[c][i][l]: derivative l of edges[i] at the arc-length parameter i of params (column-major). */
    public static native void edgeDeriv(CPointer g, int[] edges, double[][] params, int order, double[][][] out);
    /** out[c][j][l]: the surface derivatives of faces[j] at (params[0][j], params[1][j]). */
    public static native void faceDeriv(CPointer g, int[] faces, double[][] params, int order, double[][][] out);
    /** Row 0 the parameters, row 1 the distances of the points points[i] (3 values each). */
    public static native double[][] edgeProject(CPointer g, int edge, double[][] points);
}
