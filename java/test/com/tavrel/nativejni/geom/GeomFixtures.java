// Loads tvjni and the test library, registers the class loader, and declares the natives of the
// geometry wrapper tests (a native owner that keeps one geometry and one render-data object) and
// the named geometry and manifold boxes that the geometry tests share.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeUtil;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;

public final class GeomFixtures {
    static {
        String libdir = System.getProperty("tv.libdir");
        System.load(libdir + "/../../lib/libtvjni.so");
        System.load(libdir + "/libtvjnitest.so");
    }

    private GeomFixtures() {}

    public static void register() {
        QnNativeUtil.setCallbackLoader(GeomFixtures.class.getClassLoader());
        QnNativeUtil.initIDs();
    }

    /** Makes a geometry of the space dimension (0 or 2), keeps it and wraps it. */
    public static native Object wrapKept(int sdim);

    /**
     * Makes the kernel's block part from (0, 0, 0) to (1, 2, 3), keeps it and wraps it through
     * the 3-D overload of the wrapper (its const form when asConst).
     */
    public static native Object wrapBlock(boolean asConst);

    /**
     * Makes the kernel's unit square part, keeps it and wraps it through the 2-D overload of the
     * wrapper (its const form when asConst).
     */
    public static native Object wrapSquare(boolean asConst);

    /** Whether the box of p holds the kept geometry itself. */
    public static native boolean holdsKeptGeom(CPointer p);

    /** "class vertices edges faces type t" of the 3-D geometry in the box of p. */
    public static native String describe3(CPointer p);

    /** "class vertices edges domains type t" of the 2-D geometry in the box of p. */
    public static native String describe2(CPointer p);

    /** The owners of the kept geometry; 0 when none is kept. */
    public static native long keptUseCount();

    /** The kept geometry's space dimension, read through the native owner. */
    public static native int keptSdim();

    /** The space dimension of the geometry in the box of p. */
    public static native int sdimOf(CPointer p);

    /**
     * Wraps the kept geometry expecting a failure, 2000 times in one call: "key@file pending
     * owners" of the last, each pending Java exception cleared; "none" when one did not fail.
     */
    public static native String wrapFailure();

    public static native void releaseKept();

    /** A box of the render-data family holding new render data, in the empty p. */
    public static native void makeRenderBox(CPointer p);

    /** Makes render data, keeps it and wraps it. */
    public static native Object wrapRender();

    /** Whether the box of p holds the kept render data. */
    public static native boolean holdsKeptRender(CPointer p);

    /** Whether every render data that makeRenderBox made is released. */
    public static native boolean boxRendersReleased();

    /**
     * Stores a new box holding a fresh geometry of the name into the empty p: "square" (the unit
     * square, edge i from vertex i to i + 1), "arc" (the quarter circle of radius 2 about the
     * origin from (2, 0) to (0, 2), a curve object), "squareWithHole" ([0, 3]^2 with the void
     * [1, 2]^2, vertex 8 isolated in it at (1.5, 1.5)), "cube" (the unit cube), "cylinder" (radius
     * 1, height 1 along z), "sphere" (radius 1), "cubeWithVoid" ([0, 3]^3 with the void [1, 2]^3),
     * "twoBlocks" (an assembly of the unit cube and [2, 3] x [0, 1] x [0, 1]), "compositeFace" (a
     * virtual unit cube whose top is one composite face of two real ones), "meshControlEdge"
     * (the same top split by an edge kept for meshing only) and "splitTop" (the real unit cube
     * whose top is two faces of one plane, split at x = 0.5: 10 vertices, 15 edges, 7 faces).
     */
    public static native void makeGeom(String name, CPointer p);

    /**
     * Stores a new manifold box into the empty p: "line2", "circle2" (2-D: the unit segment on
     * the x axis, the unit circle), "line", "circle", "plane" (3-D: the segment, the unit circle in
     * z = 0, the unit square patch of z = 0) or "empty" (a box without a manifold).
     */
    public static native void makeMfd(String name, CPointer p);

    /** A new CPointer holding the named geometry fixture. */
    public static CPointer geom(String name) {
        CPointer p = new CPointer();
        makeGeom(name, p);
        return p;
    }

    /** A new CPointer holding the named manifold fixture. */
    public static CPointer mfd(String name) {
        CPointer p = new CPointer();
        makeMfd(name, p);
        return p;
    }

    /**
     * The vertices of each face of the 3-D geometry in p, ascending, read from Java through the
     * vertex-edge and edge-face incidences of adj.
     */
    public static int[][] faceVertices(CPointer p) {
        int[][] rows = Geom.adj(p, new int[][] {{0, 1}, {1, 2}}, false);
        int nEdges = Geom.getNDom(p, 1), nFaces = Geom.getNDom(p, 2);
        List<TreeSet<Integer>> edgeVertices = new ArrayList<>();
        for (int e = 0; e < nEdges; ++e) edgeVertices.add(new TreeSet<>());
        for (int k = 0; k < rows[0].length; ++k) edgeVertices.get(rows[1][k]).add(rows[0][k]);
        List<TreeSet<Integer>> faces = new ArrayList<>();
        for (int f = 0; f < nFaces; ++f) faces.add(new TreeSet<>());
        for (int k = 0; k < rows[3].length; ++k) faces.get(rows[4][k]).addAll(edgeVertices.get(rows[3][k]));
        int[][] out = new int[nFaces][];
        for (int f = 0; f < nFaces; ++f) out[f] = faces.get(f).stream().mapToInt(Integer::intValue).toArray();
        return out;
    }

    /** The owners of the geometry in p's box other than that box; -1 for an empty box. */
    public static native long useCount(CPointer p);

    /** The owners of the manifold in p's box other than that box; -1 for an empty box. */
    public static native long mfdUseCount(CPointer p);

    /** The dimension of the manifold in p's box; -1 for an empty box. */
    public static native int mfdDim(CPointer p);

    /**
     * Stores into the empty p the block [x, x + 1] x [0, 1] x [0, 1] whose rendering-mesh cache
     * holds the kernel's render at level 1 (the slot that level 1 of Java reads) by entity: one
     * triangulated sheet per face and one polyline per edge.
     */
    public static native void renderedBlock(double x, CPointer p);

    /**
     * The homogeneous matrix that the geometry in p's box recorded with "saveTransform" (for a
     * virtual geometry, its real geometry's), one row per array; null when none is recorded or
     * the geometry cannot record one.
     */
    public static native double[][] savedTransform(CPointer p);

    /**
     * The lists of ints stored under name in the property list of prop, one row per list: the
     * plain native lists that edge projections write, which Prop's own getters do not read.
     */
    public static native int[][] intLists(CPointer prop, String name);

    /** The lists of doubles stored under name in the property list of prop, as intLists. */
    public static native double[][] realLists(CPointer prop, String name);

    /**
     * Per map of the association history of the geometry in p's box, in entry order, the ints
     * of form 1 that the map's own serializer writes; null without a history.
     */
    public static native int[][] historyMapInts(CPointer p);

    /** The edge-face incidences of the 3-D kernel part in p's box: rows (edge, face, value) as its table holds them. */
    public static native int[][] edgeFaceTable(CPointer p);
}
