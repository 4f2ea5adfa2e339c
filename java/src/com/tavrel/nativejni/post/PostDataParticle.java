// Particle operations on result data: the native PostDataParticle of the post-processing library.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostDataParticle {
    private PostDataParticle() {}

    public static native void concatParticles(CPointer ws, CPointer source, int a, int b, boolean flag);
    public static native void sphereLineIntersections(CPointer ws, CPointer source, double[] centre, double radius,
                                                      int[] indices, boolean flag);
}
