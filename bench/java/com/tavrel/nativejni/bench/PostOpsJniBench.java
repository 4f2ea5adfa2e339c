// The Java side of the result-data operation benchmarks: each loop crosses into native code
// from Java as the application does, through the post classes and RenderPostDataJNI or
// through the bare natives that the benchmark program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.data.RenderPostDataJNI;
import com.tavrel.nativejni.post.PostDataPlot;

public final class PostOpsJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private PostOpsJniBench() {}

    static native float[][] bareVertices();

    static native int[][] bareElements();

    static native float[] bareData();

    /** Render data of data into render, then its vertices, elements and data type ordinal 7, n times. */
    public static long carrier(CPointer data, CPointer render, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) {
            PostDataPlot.generateCarrier(data, render, 1.0);
            float[][] v = RenderPostDataJNI.getVertices(render, 0);
            int[][] e = RenderPostDataJNI.getElementIndices(render, 0);
            float[] d = RenderPostDataJNI.getData(render, 7, 0);
            sum += v[0].length + e[0].length + d.length;
        }
        return sum;
    }

    public static long carrierBare(int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) {
            float[][] v = bareVertices();
            int[][] e = bareElements();
            float[] d = bareData();
            sum += v[0].length + e[0].length + d.length;
        }
        return sum;
    }
}
