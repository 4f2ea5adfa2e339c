// Result data and meshes: the native PostDataMesh of the post-processing library.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostDataMesh {
    private PostDataMesh() {}

    public static native void copyToMesh(CPointer mesh, CPointer data, CPointer[] list, int n);
    public static native void getGridInterpolationData(CPointer data, CPointer mesh, CPointer prop);
    public static native void wireframe(CPointer ws, CPointer a, CPointer b, int n, boolean flag);
}
