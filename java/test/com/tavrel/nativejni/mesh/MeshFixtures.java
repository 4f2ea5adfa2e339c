// Loads tvjni and the test library and declares the natives of the mesh tests: the shared mesh
// fixtures in Java work spaces, boxes Java cannot make itself, and the mesh library's recorder.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;

final class MeshFixtures {
    static {
        NativeTestSupport.start(MeshFixtures.class);
    }

    private MeshFixtures() {}

    /**
     * A fixture mesh into the empty target: "square", "squareTri", "cube", "arc", "band",
     * "tri2", "incomplete", "shortAdj" (adj answers one graph short), "reversedAdj" (adj
     * answers its graphs unsorted).
     */
    static native void makeMesh(CPointer target, String name);
    /** "geom", "emptygeom", "emptymesh", "renderdata", "collection", "selection", "prop". */
    static native void makeBox(CPointer target, String kind);
    static native boolean sameObject(CPointer a, CPointer b);
    static native boolean holdsObject(CPointer a);
    static native int[] collectionCounts(CPointer collection);
    static native int renumberElemVersion();

    static native void reset();
    /** "op(args)" of each recorded call, oldest first. */
    static native String[] log();
    /** Per call: g (guard open), r (runnable bound), or "-". */
    static native String[] flags();
    static final int EXCEPTION = 1, BAD_ALLOC = 2, RUNTIME_ERROR = 3;
    static native void fail(String op, int kind, String text);
    static native void latch(String op);
    static native void release(String op);
    static native boolean awaitLatched(String op, int n, int ms);
    static native void scriptGeom(String op, boolean some);
    static native void scriptMesh(String op, String fixture);
    /** Tangents as x, y, z triples. */
    static native void scriptTangents(double[] xyz);
    static native void scriptInts(String op, int[] v);

    static QnNativeException failure(Runnable r) {
        return NativeTestSupport.failure(r);
    }

    static String key(Runnable r) {
        return NativeTestSupport.key(r);
    }

    /** Work spaces of one test, freed by cleanup. */
    static final class Made {
        private final List<CPointer> all = new ArrayList<>();
        private final List<CPointer> lists = new ArrayList<>();

        CPointer mesh(String fixture) {
            CPointer p = new CPointer();
            makeMesh(p, fixture);
            all.add(p);
            return p;
        }

        CPointer emptyMesh(int sdim) {
            CPointer p = new CPointer();
            Mesh.initWS1(p, sdim);
            all.add(p);
            return p;
        }

        CPointer box(String kind) {
            CPointer p = new CPointer();
            makeBox(p, kind);
            all.add(p);
            return p;
        }

        CPointer list() {
            CPointer p = new CPointer();
            Prop.constructProp(p);
            lists.add(p);
            return p;
        }

        /** A CPointer to be filled by the test, freed with the others. */
        CPointer empty() {
            CPointer p = new CPointer();
            all.add(p);
            return p;
        }

        void cleanup() {
            for (CPointer p : all) Mesh.cleanupWS(p);
            for (CPointer p : lists) Prop.cleanupProp(p);
        }
    }
}
