// The Java side of the post-data object benchmarks: each loop crosses into native code from
// Java as the application does, through RenderPostDataJNI or through the bare natives that the
// benchmark program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.data.RenderPostDataJNI;

public final class RenderPostDataJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private RenderPostDataJniBench() {}

    static native float[][] bareVertices();

    static native float[] bareData();

    static native float[][] bareGather();

    /** Coordinates and the values of data type ordinal 7 of group 0, n times. */
    public static long vertices(CPointer ws, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) {
            float[][] v = RenderPostDataJNI.getVertices(ws, 0);
            float[] d = RenderPostDataJNI.getData(ws, 7, 0);
            sum += v.length + v[0].length + d.length;
        }
        return sum;
    }

    public static long verticesBare(int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) {
            float[][] v = bareVertices();
            float[] d = bareData();
            sum += v.length + v[0].length + d.length;
        }
        return sum;
    }

    public static long normals(CPointer ws, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) sum += RenderPostDataJNI.getNormals(ws, 0)[0].length;
        return sum;
    }

    public static long normalsBare(int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) sum += bareGather()[0].length;
        return sum;
    }
}
