// The work space of a sketch's render carrier: its vertices and its edges as weighted control
// polygons, with the flags that tell what changed. The sketch bindings fill it; vertex and edge
// numbers are the carrier's own, 0-based.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderDrawEdit2DJNI {
    private RenderDrawEdit2DJNI() {}

    public static native void initWS(CPointer ws);
    /** n is kept as the carrier's flags, a null label gives an empty one. */
    public static native void initWS(CPointer ws, int n, String label);
    /** Frees the work space, whichever render carrier class made it; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    /**
     * Gives ws a new work space on the same carrier. The one it held is not freed: it stays with
     * any CPointer whose peer was copied from ws before, which frees it with its own cleanupWS.
     */
    public static native void connectNative(CPointer ws);
    /** ws's sketch becomes a copy of source's. */
    public static native void copyFrom(CPointer ws, CPointer source);
    public static native int getNVertices(CPointer ws);
    public static native int getNEdges(CPointer ws);
    /** x, y. */
    public static native double[] getVertexData(CPointer ws, int vertex);
    public static native boolean isVertexModified(CPointer ws, int vertex);
    public static native int getEdgeDegree(CPointer ws, int edge);
    /** One row per control point: x, y, weight. */
    public static native double[][] getEdgeData(CPointer ws, int edge);
    /** False for a deleted edge. */
    public static native boolean isEdgeModified(CPointer ws, int edge);
}
