// Parameter optimisation: runs the array library's optimisation solver on two property lists,
// beside any other call (its call guard is shared).
package com.tavrel.nativejni.solver;

import com.tavrel.nativejni.CPointer;

public final class OptimRunnable {
    private OptimRunnable() {}

    public static native void paramOptimSolver(CPointer first, CPointer second);
}
