// The Java side of the 2-D derivative and projection benchmarks: each call crosses into native
// code from Java as the application does, through Geom2 or through the bare natives that the
// benchmark program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.geom.Geom2;

public final class Geom2DerivJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private Geom2DerivJniBench() {}

    /** The edges and parameters copied in, the benchmark's circle evaluated, out's rows written. */
    static native void bareEdgeDeriv(int[] edges, double[] params, int order, double[][][] out);

    /** The points copied in, projected onto the benchmark's circle, params and dists written. */
    static native void bareEdgeProject(double[][][] points, double[] params, double[] dists);

    public static void edgeDeriv(CPointer g, int[] edges, double[] params, int order, double[][][] out) {
        Geom2.edgeDeriv(g, edges, params, order, out);
    }

    public static void edgeProject(CPointer g, double[][][] points, double[] params, double[] dists) {
        Geom2.edgeProject(g, 0, points, params, dists);
    }
}
