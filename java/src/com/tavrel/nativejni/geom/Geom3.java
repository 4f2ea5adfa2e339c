// The Java wrapper of a native geometry of space dimension 3: parts from the model's tables,
// primitives and sweeps, partitioning objects, work planes, queries, virtual geometry,
// derivatives and projections.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public class Geom3 extends Geom {
    Geom3() {}

    // --- Parts and assemblies from tables, primitives and sweeps ---
    /** A new empty 3-D part of the kernel of the type in the empty ws. */
    public static native void createGeom3(CPointer ws, int type);
    /** A new empty 3-D assembly of the type in the empty ws. */
    public static native void createAssembly3(CPointer ws, int type);
    /**
     * A 3-D part from pinned row tables: vtx 3 x nV, vtxDomain (null or nV), edgeVtx 2 x nE,
     * edgePar 2 x nE, edgeCurve 1 x nE, face 3 x nF, inc 5 x nI, extra 3 x nQ (null tables are
     * empty), the parameter curves, the manifolds and the tolerance.
     */
    public static native void createGeom3Part31(CPointer ws, int type, boolean voidsLabeled, double[][] vtx,
            int[] vtxDomain, int[][] edgeVtx, double[][] edgePar, int[][] edgeCurve, int[][] face, int[][] inc,
            int[][] extra, CPointer[] parCurves, CPointer[] manifolds, double tol);
    /** A 3-D part from the ten copied exchange tables with one list of curves and surfaces. */
    public static native void createGeom3Part32(CPointer ws, int type, boolean voidsLabeled, double[][] vtxDbl,
            int[][] vtxInt, double[][] edgDbl, int[][] edgInt, double[][] facDbl, int[][] facInt, double[][] parVtxDbl,
            int[][] parVtxInt, double[][] parEdgDbl, int[][] parEdgInt, CPointer[] manifolds, CPointer[] parCurves,
            CPointer prop);
    /** A 3-D part from the ten copied exchange tables with its curves, surfaces and parameter curves. */
    public static native void createGeom3Part55(CPointer ws, int type, boolean voidsLabeled, double[][] vtxDbl,
            int[][] vtxInt, double[][] edgDbl, int[][] edgInt, double[][] facDbl, int[][] facInt, double[][] parVtxDbl,
            int[][] parVtxInt, double[][] parEdgDbl, int[][] parEdgInt, CPointer[] curves, CPointer[] surfaces,
            CPointer[] parCurves, CPointer prop);

    // --- Partitioning objects, work planes, queries and virtual geometry ---

    /** The kernel part's face table 4 x F: u0, u1, v0, v1. */
    public static native double[][] getFacDbl(CPointer g);
    /** The kernel part's face table 4 x F: surface index, sense, up, down. */
    public static native int[][] getFacInt(CPointer g);
    /** Every face's vertex parameters 2 x P: u, v. */
    public static native double[][] getParVtxDbl(CPointer g);
    /** The parameter-plane curve data of every face's edges (none kept: 0 rows). */
    public static native double[][] getParEdgDbl(CPointer g);
    /** Every face's vertex parameters 2 x P: face, vertex. */
    public static native int[][] getParVtxInt(CPointer g);
    /** Every face's edges 3 x I: face, edge, value. */
    public static native int[][] getParEdgInt(CPointer g);
    /** The class identifiers of the part's parameter-plane curves. */
    public static native String[] getParCurveTypes(CPointer g);
    /** Element i of out, which holds a box, takes parameter-plane curve i; the length must match. */
    public static native void getParCurves(CPointer g, CPointer[] out);

    // --- Derivatives and projections ---
    /** out[c][i][l]: derivative l of edges[i] at the arc-length parameter i of params (column-major). */
    public static native void edgeDeriv(CPointer g, int[] edges, double[][] params, int order, double[][][] out);
    /** out[c][j][l]: the surface derivatives of faces[j] at (params[0][j], params[1][j]). */
    public static native void faceDeriv(CPointer g, int[] faces, double[][] params, int order, double[][][] out);
    /** Row 0 the parameters, row 1 the distances of the points points[i] (3 values each). */
    public static native double[][] edgeProject(CPointer g, int edge, double[][] points);
}
