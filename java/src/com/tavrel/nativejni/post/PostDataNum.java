// Integration and accumulation of result data: the native PostDataNum of the post-processing
// library. The methods with a result return the operation's whole output list.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostDataNum {
    private PostDataNum() {}

    public static native void accumulate(CPointer ws, CPointer[] list, double[] values, boolean[] flags, boolean flag);
    public static native double[] getNormalToPointCloud(CPointer data, int[] indices);
    public static native double[] integrate(CPointer data, int[] indices, boolean flag);
    public static native double[] integrateSecondMoments(CPointer data, int[] indices);
    public static native double[] postGaussIntegrate(CPointer data, CPointer other, int[] indices, int n);
    public static native void preGaussIntegrate(CPointer ws, CPointer source, int n);
    public static native void spectrum(CPointer ws, CPointer source, int n);
}
