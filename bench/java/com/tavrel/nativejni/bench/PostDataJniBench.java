// The Java side of the result-data benchmarks: each loop crosses into native code from Java as
// the application does, through PostData or through the bare natives that the benchmark
// program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.post.PostData;
import com.tavrel.nativejni.xmesh.PostInterp;

public final class PostDataJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private PostDataJniBench() {}

    static native int bareCount(CPointer ws);

    static native double[][] bareTransposed();

    static native double[][] bareRows();

    static native int barePack(double[][] points);

    /** Makes an interpolator of the points and releases it. */
    public static long interp(CPointer ws, CPointer xmesh, CPointer prop, double[][] points, int rows, int cols) {
        PostInterp.createPostInterp(ws, xmesh, prop, points, rows, cols);
        long peer = ws.peer;
        PostInterp.cleanupWS(ws);
        return peer;
    }

    public static int interpBare(double[][] points) {
        return barePack(points);
    }

    public static long counts(CPointer ws, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) sum += PostData.getNPoints(ws);
        return sum;
    }

    public static long countsBare(CPointer ws, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) sum += bareCount(ws);
        return sum;
    }

    public static int transposed(CPointer ws) {
        return PostData.getD(ws, true).length;
    }

    public static int transposedBare() {
        return bareTransposed().length;
    }

    public static int rows(CPointer ws) {
        return PostData.getP(ws).length;
    }

    public static int rowsBare() {
        return bareRows().length;
    }
}
