// The Java side of the 3-D table benchmarks: each loop crosses into native code from Java as the
// application does, through Geom3 and Geom or through the bare natives that the benchmark
// program registers. Tables travel as Object[]: the ten exchange tables in the creators' order,
// or the eight row tables of the row layout. Normals come back in the caller's three rows.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.geom.Geom;
import com.tavrel.nativejni.geom.Geom3;

public final class Geom3JniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private Geom3JniBench() {}

    /** The ten tables copied with Get<T>ArrayRegion, then the creator of the layout (55 or 32) on them. */
    static native int bareExchange(int layout, double[][] vd, int[][] vi, double[][] ed, int[][] ei, double[][] fd,
            int[][] fi, double[][] pvd, int[][] pvi, double[][] ped, int[][] pei);

    /** The row tables copied with Get<T>ArrayRegion, then the row creator on them. */
    static native int bareRows(double[][] vtx, int[] domains, int[][] edgeVtx, double[][] edgePar, int[][] edgeCurve,
            int[][] face, int[][] inc, int[][] extra);

    /** The ten tables of the benchmark part read in C++ and copied into new Java rows. */
    static native int bareRead();

    /** The normals of the benchmark part's faces at params into normals, by plain copies. */
    static native void bareFaceNormal(int[] faces, double[][] params, double[][] normals);

    public static void part55(CPointer out, Object[] t, CPointer[] curves, CPointer[] surfaces, CPointer prop) {
        Geom3.createGeom3Part55(out, 3, true, (double[][]) t[0], (int[][]) t[1], (double[][]) t[2], (int[][]) t[3],
                (double[][]) t[4], (int[][]) t[5], (double[][]) t[6], (int[][]) t[7], (double[][]) t[8],
                (int[][]) t[9], curves, surfaces, null, prop);
        Geom.cleanupWS(out);
    }

    public static void part32(CPointer out, Object[] t, CPointer[] manifolds, CPointer prop) {
        Geom3.createGeom3Part32(out, 3, true, (double[][]) t[0], (int[][]) t[1], (double[][]) t[2], (int[][]) t[3],
                (double[][]) t[4], (int[][]) t[5], (double[][]) t[6], (int[][]) t[7], (double[][]) t[8],
                (int[][]) t[9], manifolds, null, prop);
        Geom.cleanupWS(out);
    }

    public static int exchangeBare(int layout, Object[] t) {
        return bareExchange(layout, (double[][]) t[0], (int[][]) t[1], (double[][]) t[2], (int[][]) t[3],
                (double[][]) t[4], (int[][]) t[5], (double[][]) t[6], (int[][]) t[7], (double[][]) t[8],
                (int[][]) t[9]);
    }

    public static void part31(CPointer out, Object[] r, CPointer[] manifolds) {
        Geom3.createGeom3Part31(out, 3, true, (double[][]) r[0], (int[]) r[1], (int[][]) r[2], (double[][]) r[3],
                (int[][]) r[4], (int[][]) r[5], (int[][]) r[6], (int[][]) r[7], null, manifolds, 1e-10);
        Geom.cleanupWS(out);
    }

    public static int rowsBare(Object[] r) {
        return bareRows((double[][]) r[0], (int[]) r[1], (int[][]) r[2], (double[][]) r[3], (int[][]) r[4],
                (int[][]) r[5], (int[][]) r[6], (int[][]) r[7]);
    }

    public static int read(CPointer g) {
        int n = Geom.getVtxDbl(g)[0].length;
        n += Geom.getVtxInt(g)[0].length;
        n += Geom.getEdgDbl(g)[0].length;
        n += Geom.getEdgInt(g)[0].length;
        n += Geom3.getFacDbl(g)[0].length;
        n += Geom3.getFacInt(g)[0].length;
        n += Geom3.getParVtxDbl(g)[0].length;
        n += Geom3.getParVtxInt(g)[0].length;
        n += Geom3.getParEdgDbl(g).length;
        n += Geom3.getParEdgInt(g)[0].length;
        return n;
    }

    public static int readBare() {
        return bareRead();
    }

    public static int faceNormal(CPointer g, int[] faces, double[][] params, double[][] normals) {
        Geom3.faceNormal(g, faces, params, normals);
        return normals.length;
    }

    public static int faceNormalBare(int[] faces, double[][] params, double[][] normals) {
        bareFaceNormal(faces, params, normals);
        return normals.length;
    }
}
