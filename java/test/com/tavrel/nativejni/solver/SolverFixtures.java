// Natives of the solver tests: the stand-ins' shared call log with its flags, failures and
// latches, and the count of temporary-database handles.
package com.tavrel.nativejni.solver;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.harness.NativeTestSupport;

final class SolverFixtures {
    static {
        NativeTestSupport.start(SolverFixtures.class);
    }

    private SolverFixtures() {}

    static void start() {}

    static native void reset();
    /** Registers the solver options process-wide, as the first check would. */
    static native void registerOptionChecks();
    /** "op(args) flags" of each call, flags g (guard), l (lock), r (runnable) or "-". */
    static native String[] log();
    static final int NONE = 0, EXCEPTION = 1, BAD_ALLOC = 2, RUNTIME_ERROR = 3;
    static native void fail(String op, int kind, String text);
    static native void latch(String op);
    static native void release(String op);
    static native boolean awaitLatched(String op, int n, int ms);
    /** Temporary-database handles made and destroyed so far. */
    static native int[] handles();
    /** An extended mesh into the empty p. */
    static native void makeXmesh(CPointer p);
    /** Starts a thread that takes the extended mesh's lock; see lockState. */
    static native void lockFromAnotherThread(CPointer xmesh);
    /** "first second env" of each optimisation call: list numbers by first sight, env true/false. */
    static native String[] optimCalls();
    /** 0 none, 1 exception with key text, 2 out of memory, 3 runtime error. */
    static native void setOptimFailure(int kind, String text);
    /** 1 while that thread waits for the lock, 2 once it held it. */
    static native int lockState();
}
