// The Java side of the geometry benchmarks: each loop crosses into native code from Java as the
// application does, through Geom and Geom1 or through the bare natives that the benchmark
// program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.geom.Geom;
import com.tavrel.nativejni.geom.Geom1;

public final class GeomJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private GeomJniBench() {}

    /** Double table which of the benchmark geometry, its native rows copied into new Java rows. */
    static native double[][] bareDoubles(int which);

    /** Int table which of the benchmark geometry, the adjacency rows last, copied the same way. */
    static native int[][] bareInts(int which);

    /** The coordinates and label rows pinned and released around a 1-D part made from them. */
    static native int bareGeom1(double[] coordinates, int[][] labels);

    /** The number of double and of int tables that bareDoubles and bareInts give. */
    static final int DOUBLE_TABLES = 3;
    static final int INT_TABLES = 4;

    public static int tables(CPointer g, int[][] pairs) {
        int n = Geom.getVtxCoord(g)[0].length;
        n += Geom.getEdgParam(g)[0].length;
        n += Geom.getVtxDbl(g)[0].length;
        n += Geom.getEdgVtx(g)[0].length;
        n += Geom.getUpDownExt(g)[0].length;
        n += Geom.getEdgInt(g)[0].length;
        n += Geom.adj(g, pairs, false)[0].length;
        return n;
    }

    public static int tablesBare() {
        int n = 0;
        for (int i = 0; i < DOUBLE_TABLES; ++i) n += bareDoubles(i)[0].length;
        for (int i = 0; i < INT_TABLES; ++i) n += bareInts(i)[0].length;
        return n;
    }

    public static int adj(CPointer g, int[][] pairs) {
        return Geom.adj(g, pairs, false)[0].length;
    }

    public static int adjBare() {
        return bareInts(INT_TABLES - 1)[0].length;
    }

    /** A 1-D part made into the empty out, then its box freed again. */
    public static void geom1(CPointer out, double[] coordinates, int[][] labels) {
        Geom1.createGeom1(out, 1, coordinates, labels);
        Geom.cleanupWS(out);
    }

    public static int geom1Bare(double[] coordinates, int[][] labels) {
        return bareGeom1(coordinates, labels);
    }
}
