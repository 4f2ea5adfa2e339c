// One block of a solution's vectors: a native SolutionBlockData held in the work space of a
// CPointer (block), shared with the solution it came from.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class SolutionBlock {
    private SolutionBlock() {}

    public static native void createSolutionBlock(CPointer block);
    public static native void cleanupWS(CPointer block);
    public static native void initProxy(CPointer block, CPointer proxy);
    public static native void updateFromProxy(CPointer block, CPointer proxy);
    public static native void getEmptySolutionBlock(CPointer block, CPointer sol, int k);
    public static native void getSolutionBlock(CPointer block, CPointer sol, int k);
    /** address must be that of a block slot which a live solution handed out. */
    public static native void getSolutionBlock2(CPointer block, long address);
}
