// The Java side of the 3-D geometry operation benchmarks: each loop crosses into native code from
// Java as the application does, through Geom3 or through the bare native that the benchmark
// program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.geom.Geom3;

public final class Geom3OpsBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private Geom3OpsBench() {}

    /** The normals of the benchmark geometry's faces at params into normals, by plain copies. */
    static native void bareFaceNormal(int[] faces, double[][] params, double[][] normals);

    public static int faceNormal(CPointer g, int[] faces, double[][] params, double[][] normals) {
        Geom3.faceNormal(g, faces, params, normals);
        return normals.length;
    }

    public static int faceNormalBare(int[] faces, double[][] params, double[][] normals) {
        bareFaceNormal(faces, params, normals);
        return normals.length;
    }
}
