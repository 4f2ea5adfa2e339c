// The Java side of the render-data benchmarks: each loop crosses into native code from Java as
// the application does, through RenderDrawGeomJNI or through the bare natives that the
// benchmark program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.data.RenderDrawGeomJNI;

public final class RenderDataJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private RenderDataJniBench() {}

    /** The benchmark carrier's render data made natively, its rows copied as getMLRenderData does. */
    static native float[][] bareMLRenderData(int[][] indexLists);

    /** Nothing but the frame and a typed read of the carrier. */
    static native int emptyMethod(CPointer ws);

    public static int mlRenderData(CPointer ws, int[][] indexLists) {
        return RenderDrawGeomJNI.getMLRenderData(ws, indexLists)[0].length;
    }

    public static int mlRenderDataBare(int[][] indexLists) {
        return bareMLRenderData(indexLists)[0].length;
    }

    public static long ids(CPointer ws, int n) {
        long sum = 0;
        for (int i = 0; i < n; ++i) sum += RenderDrawGeomJNI.getId(ws);
        return sum;
    }

    public static long idsBare(CPointer ws, int n) {
        long sum = 0;
        for (int i = 0; i < n; ++i) sum += emptyMethod(ws);
        return sum;
    }
}
