// Geometric transformations of result data: the native PostDataTransformation of the
// post-processing library. Only interpolate takes run information (a runInfo of null or
// without work space runs with information of its own).
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostDataTransformation {
    private PostDataTransformation() {}

    public static native void boundaryGrid(CPointer ws, CPointer source, int a, int b, boolean flag);
    public static native void extrude(CPointer ws, CPointer[] list, double[] v, int n, boolean flag);
    /** ia and rows are read only: nothing is written back into them. */
    public static native void grid(CPointer ws, double[] a, double[] b, int n, int[] ia, double[][] rows);
    public static native void histogram(CPointer ws, CPointer source, int n, double[] v, boolean flag);
    public static native void histogram2D(CPointer ws, CPointer source, int n, double[][] rows, boolean flag);
    public static native void interpolate(CPointer ws, CPointer source, Object runnable, CPointer runInfo);
    public static native void mirror(CPointer ws, CPointer a, CPointer b, double[] p, double[] q, int[] i, int[] j,
                                     boolean f1, boolean f2);
    public static native void mirrorField(CPointer ws, double[] p, int n, int[] i, int[] j, boolean flag);
    public static native void mirrorProjection(CPointer ws, double[] p, double[] q);
    public static native void revolve(CPointer ws, CPointer[] list, double x, double y, double[] p, double[] q,
                                      double[][] m, boolean flag);
    public static native void revolveCaps(CPointer ws, CPointer a, CPointer b, double x, double y, double[] p,
                                          double[] q, double[][] m);
    public static native void sector(CPointer ws, CPointer[] list, int a, int b, boolean flag, double[] p,
                                     double[][] m, int[] i, int[] j);
    public static native void sectorField(CPointer ws, int a, boolean flag, double[] p, double[][] m, int b, int[] i,
                                          int[] j);
}
