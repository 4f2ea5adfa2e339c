// Iso plots of a result-data field through a native maker held in the work space of a CPointer
// (ws): iso lines of triangles, iso surfaces of tetrahedra and filled bands of triangles, written
// into a result-data object. runnable and runInfo are the run information of a call (runInfo
// may be null or without a work space: the call then reports to nobody and cannot be cancelled).
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostIsoMaker {
    private PostIsoMaker() {}

    /** Fills the empty ws with a maker on the field of data. */
    public static native void initWS(CPointer ws, CPointer data);
    public static native void clear(CPointer ws);
    /**
     * Replaces data by the iso lines or surfaces of the field's data row indices[0] (row 0 for
     * none) at n levels, interpolating the rows indices[1..] when flag is set; prop receives
     * "isolevels".
     */
    public static native void makeIso(CPointer ws, CPointer data, int n, int[] indices, boolean flag, CPointer prop,
            Object runnable, CPointer runInfo);
    /** As makeIso, the n + 1 filled bands of a field of triangles. */
    public static native void makeIsoFilled(CPointer ws, CPointer data, int n, int[] indices, boolean flag,
            CPointer prop, Object runnable, CPointer runInfo);
    /** Releases the maker; a ws without one is left as it is. */
    public static native void cleanupWS(CPointer ws);
}
