// The Java side of the 2-D geometry benchmarks: each loop crosses into native code from Java as
// the application does, through Geom2 and Geom or through the bare natives that the benchmark
// program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.geom.Geom;
import com.tavrel.nativejni.geom.Geom2;

public final class Geom2JniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private Geom2JniBench() {}

    /** The row tables and the curves' boxes copied out of Java, then the part made of its table in C++. */
    static native int bareRows(double[][] v, int[] n1, int[][] e1, double[][] d1, int[] n2, int[][] e2,
            CPointer[] cv);

    /** The exchange tables and the curves' boxes copied the same way, then the part made in C++. */
    static native int bareExchange(double[][] m1, int[][] j1, double[][] m2, int[][] j2, CPointer[] cv);

    /** Exchange table which (vertex doubles, vertex ints, edge doubles, edge ints) copied into new Java rows. */
    static native double[][] bareDoubles(int which);

    static native int[][] bareInts(int which);

    /** The edges and parameters copied in, the benchmark's circle evaluated, out's rows written. */
    static native void bareEdgeDeriv(int[] edges, double[] params, int order, double[][][] out);

    /** The points copied in, projected onto the benchmark's circle, params and dists written. */
    static native void bareEdgeProject(double[][][] points, double[] params, double[] dists);

    /** A part from the row tables made into the empty out, then its box freed again. */
    public static void rows(CPointer out, double[][] v, int[] n1, int[][] e1, double[][] d1, int[] n2, int[][] e2,
            CPointer[] cv) {
        Geom2.createGeom2Part31(out, 2, true, v, n1, e1, d1, n2, e2, cv, 1e-10);
        Geom.cleanupWS(out);
    }

    public static int rowsBare(double[][] v, int[] n1, int[][] e1, double[][] d1, int[] n2, int[][] e2,
            CPointer[] cv) {
        return bareRows(v, n1, e1, d1, n2, e2, cv);
    }

    public static void exchange(CPointer out, double[][] m1, int[][] j1, double[][] m2, int[][] j2, CPointer[] cv,
            CPointer prop) {
        Geom2.createGeom2Part32(out, 2, true, m1, j1, m2, j2, cv, prop);
        Geom.cleanupWS(out);
    }

    public static int exchangeBare(double[][] m1, int[][] j1, double[][] m2, int[][] j2, CPointer[] cv) {
        return bareExchange(m1, j1, m2, j2, cv);
    }

    /** The four exchange tables of g read back. */
    public static int read(CPointer g) {
        return Geom.getVtxDbl(g)[0].length + Geom.getVtxInt(g)[0].length + Geom.getEdgDbl(g)[0].length
                + Geom.getEdgInt(g)[0].length;
    }

    public static int readBare() {
        return bareDoubles(0)[0].length + bareInts(1)[0].length + bareDoubles(2)[0].length + bareInts(3)[0].length;
    }

    public static void edgeDeriv(CPointer g, int[] edges, double[] params, int order, double[][][] out) {
        Geom2.edgeDeriv(g, edges, params, order, out);
    }

    public static void edgeDerivBare(int[] edges, double[] params, int order, double[][][] out) {
        bareEdgeDeriv(edges, params, order, out);
    }

    public static void edgeProject(CPointer g, double[][][] points, double[] params, double[] dists) {
        Geom2.edgeProject(g, 0, points, params, dists);
    }

    public static void edgeProjectBare(double[][][] points, double[] params, double[] dists) {
        bareEdgeProject(points, params, dists);
    }
}
