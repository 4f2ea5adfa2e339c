// Render data made from result data: the native PostDataPlot of the post-processing library.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostDataPlot {
    private PostDataPlot() {}

    /**
     * Replaces the groups of the render post-data object in render by one group per grouping
     * value of data (its points, the elements inside the group, boundary facets, vertex
     * elements, data times x and, for triangles in space, vertex normals).
     */
    public static native void generateCarrier(CPointer data, CPointer render, double x);
}
