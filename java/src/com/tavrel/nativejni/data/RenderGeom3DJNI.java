// The work space of a 3-D geometry's render carrier: made, released and the lists of its
// entities without render data; the geometry bindings fill it.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderGeom3DJNI {
    private RenderGeom3DJNI() {}

    /** Frees the work space, whichever render carrier class made it; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    public static native void initWS(CPointer ws);
    /** A carrier whose identifier is id. */
    public static native void initWSId(CPointer ws, int id);
    /** The 0-based numbers of the edges without render data, ascending, become prop's "target". */
    public static native void getUnmeshedEdges(CPointer ws, CPointer prop);
    /** The 0-based numbers of the faces without render data, ascending, become prop's "target". */
    public static native void getUnmeshedFaces(CPointer ws, CPointer prop);
}
