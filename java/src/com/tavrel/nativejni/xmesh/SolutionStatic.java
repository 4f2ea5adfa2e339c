// The static part of a solution: a native SolutionStatic held in the work space of a CPointer
// (part), shared with the solution it came from.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class SolutionStatic {
    private SolutionStatic() {}

    public static native void createSolutionStatic(CPointer part);
    public static native void cleanupWS(CPointer part);
    public static native void initProxy(CPointer part, CPointer proxy);
    public static native void updateFromProxy(CPointer part, CPointer proxy);
    public static native void getSolutionStatic(CPointer part, CPointer sol);
}
