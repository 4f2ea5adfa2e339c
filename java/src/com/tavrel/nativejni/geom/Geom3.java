// The Java wrapper of a native geometry of space dimension 3: parts from the model's tables,
// primitives and sweeps, partitioning objects, work planes, queries, virtual geometry,
// derivatives and projections.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public class Geom3 extends Geom {
    Geom3() {}

    // --- Parts and assemblies from tables, primitives and sweeps ---

    // Primitives, sweeps, edge extraction, manifold bodies and placement.
    /** The block from the origin to (a, b, c) of the object dimension type (2 or 3) into ws (empty). */
    public static native void createNativeBlock(CPointer ws, int type, String rep, double a, double b, double c);
    /** The solid between the 2-D part base at z = 0 and its copy scaled by f at z = h. */
    public static native void createNativeCone(CPointer ws, int type, String rep, CPointer base, double h, double f);
    /** The cone about the z axis from radius a at z = 0 to radius b at z = h. */
    public static native void createNativeCone2(CPointer ws, int type, double a, double b, double h);
    /** The unit sphere about the origin. */
    public static native void createNativeSphere(CPointer ws, int type, String rep);
    /** The torus about the z axis of radii bigR and r, swept through angle from +x. */
    public static native void createNativeTorus(CPointer ws, int type, String rep, double bigR, double r,
            double angle);
    /** The 3-D interpolation curve of the options of pIn. */
    public static native void createInterpolationCurve(CPointer ws, CPointer pIn);
    /** g, a kernel part, becomes its helix sweep by the options of pIn. */
    public static native void createNativeHelix(CPointer g, CPointer pIn);
    /** section swept along spine, turned by guide and shaped to endSection (empty parts for none). */
    public static native void createNativeSweep(CPointer ws, CPointer section, CPointer spine, CPointer guide,
            CPointer endSection, CPointer pIn);
    /** g, a kernel part, becomes its extrusion by the options of pIn. */
    public static native void extrude(CPointer g, CPointer pIn);
    /** g, a kernel part, becomes its revolution by the options of pIn. */
    public static native void revolve(CPointer g, CPointer pIn, CPointer pOut);
    /** The faces of pIn's "faces" of g extruded, into ws. */
    public static native void extrudeFaces(CPointer ws, CPointer g, CPointer pIn);
    /** The faces of pIn's "faces" of g revolved, into ws. */
    public static native void revolveFaces(CPointer ws, CPointer g, CPointer pIn, CPointer pOut);
    /** The cross section of g by the work plane of pIn, a 2-D part, into ws. */
    public static native void extractCrossSection(CPointer g, CPointer ws, CPointer pIn);
    /**
     * Copies of the edges edges[k] of parts[k] join g isolated, their ends merged within tol
     * times the scale (g's own entities dropped first when replace); the copies' arc lengths.
     */
    public static native double[] extractEdges(CPointer g, CPointer[] parts, int[][] edges, double tol,
            boolean replace);
    /** The manifold bodies of g (of the real geometry under a virtual one), through the CAD kernel. */
    public static native Geom3[] makeManifoldBodies(CPointer g);
    /**
     * Places g: turned by angle about z, z turned onto axis, moved by position, then mapped by
     * the homogeneous 4 x 4 matrix.
     */
    public static native void transform(CPointer g, double[] position, double[] axis, double angle,
            double[][] matrix);
    /** An empty virtual 3-D geometry of the type into ws (empty). */
    public static native void createVirtual(CPointer ws, int type);

    // --- Partitioning objects, work planes, queries and virtual geometry ---

    // --- Derivatives and projections ---
    /** out[c][i][l]: derivative l of edges[i] at the arc-length parameter i of params (column-major). */
    public static native void edgeDeriv(CPointer g, int[] edges, double[][] params, int order, double[][][] out);
    /** out[c][j][l]: the surface derivatives of faces[j] at (params[0][j], params[1][j]). */
    public static native void faceDeriv(CPointer g, int[] faces, double[][] params, int order, double[][][] out);
    /** Row 0 the parameters, row 1 the distances of the points points[i] (3 values each). */
    public static native double[][] edgeProject(CPointer g, int edge, double[][] points);
}
