// The solvers: each method runs one solver operation on an extended mesh, an option list, a
// second property list and (most) a solution, one exclusive run in the process at a time,
// reporting through the run information, which the runnable is bound to.
package com.tavrel.nativejni.solver;

import com.tavrel.nativejni.CPointer;

public final class QnSolver {
    private QnSolver() {}

    public static native void assemble(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second);
    public static native void femAwe(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
    public static native void femCmbSol(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
    public static native void femEig(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
    public static native void femFFT(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
    public static native void femModal(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
    public static native void femOptim(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
    public static native void femState(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second);
    public static native void femStatic(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
    public static native void femTime(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
    /** Constraint handling: no extended mesh, no lock. */
    public static native void qnnull(Object runnable, CPointer info, CPointer options, CPointer second);
    public static native void solutionMerge(Object runnable, CPointer info, CPointer xmesh, CPointer options,
            CPointer second, CPointer sol);
}
