// A result interpolator of an extended mesh held in the work space of a CPointer (ws): made
// by createPostInterp from a matrix of points, it evaluates expressions at them into result
// data (eval) or their Jacobians into property lists (evalJac, evalJac2).
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class PostInterp {
    private PostInterp() {}

    /**
     * Fills the empty ws with an interpolator of xmesh at the points: rows rows of points, of
     * which the first cols values of each are used.
     */
    public static native void createPostInterp(CPointer ws, CPointer xmesh, CPointer prop, double[][] points, int rows,
            int cols);
    /** With a null info or one without a work space, runs with run information of its own and no cancel. */
    public static native void eval(CPointer ws, String[] exprs, CPointer prop, CPointer data, Object runnable,
            CPointer info);
    public static native void evalJac(CPointer ws, String[] exprs, CPointer prop, CPointer prop2);
    public static native void evalJac2(CPointer ws, String[] exprs, CPointer prop, CPointer prop2);
    public static native void setPoints(CPointer ws, CPointer data);
    public static native void setVar(CPointer ws, String name, CPointer data);
    public static native void cleanupWS(CPointer ws);
}
