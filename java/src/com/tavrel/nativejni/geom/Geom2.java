// The Java wrapper of a native geometry of space dimension 2: parts from the model's tables,
// primitives, partitioning curves, sketch operations, virtual geometry, derivatives and
// projections.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public class Geom2 extends Geom {
    Geom2() {}

    // --- Parts and assemblies from tables ---
    /** An empty 2-D part of the type into ws (empty). */
    public static native void createGeom2(CPointer ws, int type);
    /** An empty 2-D assembly of the type into ws (empty). */
    public static native void createAssembly2(CPointer ws, int type);
    /**
     * A 2-D part from the per-dimension tables: a1 the vertex rows (2), a2 the vertices' isolation
     * domains (1), a3 start and end vertex of each edge (2), a4 and a5 empty, a6 not read, a7 the
     * edge parameters at start and end (2), a8 per edge centre x, centre y and radius (3) or
     * empty, a9 empty, a10 empty, a11 up and down of each edge (2), a12 and a13 empty.
     */
    public static native void createGeom2Part23(CPointer ws, int type, boolean voidsLabeled, double[][] a1,
            int[][] a2, int[][] a3, int[][] a4, int[][] a5, Object a6, double[][] a7, double[][] a8, double[][] a9,
            int[][] a10, int[][] a11, int[][] a12, int[][] a13);
    /**
     * A 2-D part from rows: v the vertices (2 rows), n1 their isolation domains, e1 start and end
     * vertex (2 rows), d1 the parameters at start and end (2 rows), n2 each edge's curve in cv, e2
     * up and down (2 rows), tolerance t.
     */
    public static native void createGeom2Part31(CPointer ws, int type, boolean voidsLabeled, double[][] v, int[] n1,
            int[][] e1, double[][] d1, int[] n2, int[][] e2, CPointer[] cv, double t);
    /** A 2-D part from the exchange tables and curves as the getters give them; "gtol" of prop. */
    public static native void createGeom2Part32(CPointer ws, int type, boolean voidsLabeled, double[][] m1,
            int[][] j1, double[][] m2, int[][] j2, CPointer[] cv, CPointer prop);

    // --- Primitives and new geometries ---
    /** The arc of centre (cx, cy) and radius r from angle a0 to a1; solid gives the sector. */
    public static native void createNativeCircularArc(CPointer ws, double cx, double cy, double r, double a0,
            double a1, boolean ccw, boolean solid);
    /** The ellipse of the object dimension type (1 or 2). */
    public static native void createNativeEllip(CPointer ws, int type, String rep, double cx, double cy, double a,
            double b, double angle);
    /** The axis-parallel rectangle of the object dimension type (1 or 2). */
    public static native void createNativeRect(CPointer ws, int type, String rep, double x0, double x1, double y0,
            double y1);
    /** The interpolation curve of the options of pIn. */
    public static native void createInterpolationCurve(CPointer ws, CPointer pIn);
    /** An empty virtual 2-D geometry of the type. */
    public static native void createVirtual(CPointer ws, int type);
    /** g placed in the work plane of pIn, into ws. */
    public static native void embed(CPointer g, CPointer ws, CPointer pIn);

    // --- Partitioning curves ---
    public static native Geom2[] createPartitioningCurvesFromEdg(CPointer[] geoms, int[][] doms, CPointer[] edgeGeoms,
            int[][] edges, CPointer pIn);
    public static native Geom2[] createPartitioningCurvesFromVtx(CPointer[] geoms, int[][] lists, CPointer[] vtxGeoms,
            int[][] table, CPointer pIn);

    // --- Operations on one geometry ---
    /** Tangents to the circle of an edge from the point x, or common tangents with g2 (may be null). */
    public static native void calcTangent(CPointer g, CPointer g2, double[] x, CPointer p1, CPointer p2);
    public static native void editObject(CPointer g, CPointer pIn, CPointer pOut);
    public static native void removeVertices(CPointer g, double tol);
    public static native void partitionEdges(CPointer g, int[] edges, CPointer pIn);
    public static native void getCircularEdgeData(CPointer g, int edge, CPointer pOut);
    /** out[i] = i for every i. */
    public static native void getEdgMfd(CPointer g, int[] out);
    public static native boolean isVirtual(CPointer g);
    public static native void getCopyMapping(CPointer g, CPointer pIn, CPointer pOut, boolean meshGeom);
    /** Fills representation index of object in the sketch update record u. */
    public static native void generateDrawEditRep(CPointer g, CPointer u, int object, int index);
    /** Fills the sketch render carrier r. */
    public static native void generateRenderDrawEdit(CPointer g, CPointer r);

    // --- Virtual geometry ---
    public static native void initVirtual(CPointer g, CPointer gr);
    public static native void virtualize(CPointer g, CPointer pIn, CPointer pOut);
    /** The real geometry under the virtual g, shared, as an array of length 1. */
    public static native Geom2[] getGeomReal(CPointer g);

    // --- Derivatives and projections ---
    /** out[c][i][l]: coordinate c of derivative l of edges[i] at params[i], l up to order. */
    public static native void edgeDeriv(CPointer g, int[] edges, double[] params, int order, double[][][] out);
    /** Point i is (points[0][i][0], points[1][i][0]); its parameter and distance into params and dists. */
    public static native void edgeProject(CPointer g, int edge, double[][][] points, double[] params, double[] dists);
}
