// Natives of the solution tests: state of a native solution that Java cannot reach through
// the class itself, and boxes it cannot make.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

final class SolutionFixtures {
    static {
        XmeshFixtures.start();
    }

    private SolutionFixtures() {}

    /** The Java object that the solution keeps a weak reference to (null once collected). */
    static native Object jsolution(CPointer sol);
    /** The T list: vector i has the values of re[i], complex with im[i] when im is given. */
    static native void setTList(CPointer sol, double[][] re, double[][] im);
    static native void setUsedUtypes(CPointer sol, boolean[] bits);
    /** The address of the solution's block slot k. */
    static native long blockSlot(CPointer sol, int k);
    /** A new full solution into the empty p. */
    static native void makeFullSol(CPointer p);
    /** The flag that the block in p was made with. */
    static native boolean blockFlag(CPointer p);
    /** Whether the static part in p is the one the solution holds. */
    static native boolean isStaticOf(CPointer p, CPointer sol);
    /** The next result of op: the m by n matrix of the triplets. */
    static native void scriptSparse(String op, int[] rows, int[] cols, double[] vals, int m, int n);
    /** The next index array of xSORVecMatrix. */
    static native void scriptColind(int[] indices);
    /** "m n (row,col)=value ..." of the matrix under name in prop, or "none". */
    static native String sparseText(CPointer prop, String name);
    /** The values of the vector under name in prop, or null. */
    static native double[] vectorValues(CPointer prop, String name);
    /** Sets the entry name of the model data in rom. */
    static native void setRomEntry(CPointer rom, String name, int m, int n, boolean real, double[] re, double[] im);
    /** The solution's finished flag. */
    static native boolean finished(CPointer sol);
    /** Makes op of the model data fail as XmeshFixtures.fail does; romReset clears it. */
    static native void romFail(String op, int kind, String text);
    static native void romReset();
    /** Holds the extended mesh's lock from a thread of its own until releaseHeldLock. */
    static native void holdLock(CPointer xmesh);
    static native void releaseHeldLock();
    /** Whether the extended mesh's lock is held, without a call of the mesh. */
    static native boolean lockHeld(CPointer xmesh);
    /** The native getSolSize(sol) called directly: its int result and the exception it left. */
    static native Object[] solSizeCall(CPointer sol);
}
