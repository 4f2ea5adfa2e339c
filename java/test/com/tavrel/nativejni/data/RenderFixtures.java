// Loads tvjni and the test library and declares the natives of the render-data tests: filled
// carriers of every class put into work spaces, the carrier library's failure hook, an
// exclusive extended-mesh call held on its latch, and looks into boxes.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.xmesh.Xmesh;
import java.util.concurrent.atomic.AtomicReference;

public final class RenderFixtures {
    static {
        NativeTestSupport.bind(RenderFixtures.class);
    }

    private RenderFixtures() {}

    public static void start() {}

    /**
     * Puts a new filled object into the empty ws, in a render-data box unless said otherwise:
     * "draw3D" (RenderDraw3D: a valid triangle sheet and an empty invalid one, a valid and an
     * invalid curve, two points, one solid), "draw2D" (RenderDraw2D: one triangle face, curves 0
     * and 2 valid, three points, snap coordinates and feature data), "draw1D" (RenderDraw1D: valid
     * curves 0 and 2 of lengths 1 and 3, curve 1 invalid, four points, no curve boxes), "line1D" (draw1D with curve boxes), "sketch" (RenderDrawEdit2D:
     * three vertices, a line, a rational quarter circle, an edge without control points),
     * "zero" (a carrier of space dimension 0 without contents), "proj2D" (an empty
     * RenderDrawProj2D), "curves1D" (RenderGeom1D: curves of lengths 2, 3 and an invalid one),
     * "squareWithHole2D" (RenderGeom2D: one face of area 12, boundary 24), the kernel's renders at
     * the given level of "cube" (unit cube), "twoCubes" (two unit cubes sharing x = 1), "sphere"
     * (unit sphere about (2, 0, 0)), "holedBlock" ([0, 4]^2 x [0, 2] with a hole of radius 1 about
     * x = y = 2); in a serializable box: "postData" (PostDataObject of two groups) and
     * "meshCollection" (RenderMeshCollection of space dimension 3 with a draw3D at dimensions 2
     * and 1).
     */
    public static native void make(CPointer ws, String name, int level);
    /** A render-data box holding nothing in the empty ws. */
    public static native void makeEmptyRenderBox(CPointer ws);

    public static final int NONE = 0, BAD_ALLOC = 1, RUNTIME_ERROR = 2;
    /** The next checkIsRegular, sketch getVertex or getEdge throws as kind says (once). */
    public static native void failNext(int kind);

    /** Writes the carrier's type code directly. */
    public static native void setType(CPointer ws, int type);
    /** The class of the box's object ("" for an empty box). */
    public static native String className(CPointer ws);
    public static native boolean isRenderBox(CPointer ws);
    /** Holders of the box's object, 0 for an empty box. */
    public static native long useCount(CPointer ws);
    public static native boolean sameObject(CPointer a, CPointer b);
    /** A PostDataObject's group count and a group's vertex rows and element-index rows. */
    public static native int postGroups(CPointer ws);
    public static native double[][] postVertices(CPointer ws, int group);
    public static native int[][] postElements(CPointer ws, int group);
    /** Points, curves and faces of a RenderDrawProj2D. */
    public static native int[] planeCounts(CPointer ws);

    static native void latch(String op);
    static native void release(String op);
    static native boolean awaitLatched(String op, int n, int ms);

    /** A new CPointer holding the named fixture. */
    public static CPointer carrier(String name) {
        return carrier(name, 0);
    }

    public static CPointer carrier(String name, int level) {
        CPointer p = new CPointer();
        make(p, name, level);
        return p;
    }

    /** The native exception that r throws; an AssertionError when it throws none. */
    public static QnNativeException failure(Runnable r) {
        return NativeTestSupport.failure(r);
    }

    /** The key of the newest message of what r throws. */
    public static String key(Runnable r) {
        return NativeTestSupport.key(r);
    }

    /**
     * An exclusive extended-mesh call (getNStateDofs) held on its latch in another thread until
     * close, which releases it and rethrows what the call threw.
     */
    public static final class ExclusiveCall implements AutoCloseable {
        private final CPointer xmesh = new CPointer();
        private final Thread thread;
        private final AtomicReference<Throwable> held = new AtomicReference<>();

        public ExclusiveCall() {
            Xmesh.createEmptyXmesh(xmesh);
            latch("getNStateDofs");
            thread = new Thread(() -> {
                try {
                    Xmesh.getNStateDofs(xmesh, 0);
                } catch (Throwable t) {
                    held.set(t);
                }
            });
            thread.start();
            if (!awaitLatched("getNStateDofs", 1, 10000)) throw new AssertionError("the exclusive call never waited");
        }

        public boolean waiting() {
            return thread.isAlive();
        }

        @Override
        public void close() throws Exception {
            release("getNStateDofs");
            thread.join();
            Xmesh.cleanupWS(xmesh);
            if (held.get() != null) throw new AssertionError("the exclusive call failed", held.get());
        }
    }
}
