// Loads tvjni and the test library, starts the native side, and declares the natives of the
// extended-mesh tests: the stand-in recorder's log, scripts, failures and latches, and boxes
// that Java cannot make itself.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;

final class XmeshFixtures {
    static {
        NativeTestSupport.start(XmeshFixtures.class);
    }

    private XmeshFixtures() {}

    static void start() {}

    /** Empties the log, drops scripts, failures and latches, logging on. */
    static native void reset();
    static native void setLogging(boolean on);
    /** "op(args)" of each recorded call, oldest first. */
    static native String[] log();

    // The log with each double as its value only, for tests that do not compare the bit pattern
    // the recorder adds ("1.5=0x3FF8000000000000").
    static String[] plainLog() {
        String[] out = log();
        for (int i = 0; i < out.length; ++i) out[i] = out[i].replaceAll("=0x[0-9A-F]{16}", "");
        return out;
    }

    /** Flags of each call: g (guard open), l (lock held), r (runnable bound), or "-". */
    static native String[] flags();

    static native void scriptInt(String op, int v);
    static native void scriptBool(String op, boolean v);
    /** An unsigned 64-bit result with the bits of v. */
    static native void scriptSize(String op, long v);
    /** A signed 64-bit result. */
    static native void scriptId(String op, long v);
    static native void scriptString(String op, String v);
    static native void scriptStrings(String op, String[] v);
    static native void scriptStringRows(String op, String[][] v);
    static native void scriptInts(String op, int[] v);
    static native void scriptDoubles(String op, double[] v);
    static native void scriptPairs(String op, int[] firsts, int[] seconds);
    /** A geometry tag list, or (mesh) a shared mesh tag list, null when none. */
    static native void scriptTags(String op, String[] tags, long[] ids, boolean mesh, boolean none);
    /** "none", "other" (no Mesh) or "mesh". */
    static native void scriptMeshBase(String op, String kind);

    static final int NONE = 0, EXCEPTION = 1, BAD_ALLOC = 2, RUNTIME_ERROR = 3, INT = 4;
    static native void fail(String op, int kind, String text);
    static native void latch(String op);
    static native void release(String op);
    static native boolean awaitLatched(String op, int n, int ms);
    static native void setLatchTimeout(int ms);

    static native void addWarning(CPointer ws, String text);
    static native void setRevisionStart(int start);
    static native String modelTag(CPointer ws);
    static native Object providerObject(CPointer ws);
    static native boolean hasProvider(CPointer ws);
    /** "mesh", "emptymesh", "geom" or "xmeshnull" into the empty p. */
    static native void makeBox(CPointer p, String kind);
    static native long useCount(CPointer p);
    static native boolean sameObject(CPointer a, CPointer b);
    static native void registerOptionChecks();
    /** A result of op: the list that source holds. */
    static native void scriptList(String op, CPointer source);
    /** to (holding a list) shares from's list. */
    static native void shareList(CPointer from, CPointer to);

    static QnNativeException failure(Runnable r) {
        return NativeTestSupport.failure(r);
    }

    static String key(Runnable r) {
        return NativeTestSupport.key(r);
    }

    static String param(QnNativeException e, int message, String name) {
        for (String[] p : e.getMessageAt(message).parameters)
            if (p[0].equals(name)) return p[1];
        return null;
    }

    /** The log entries of op, as "op(args)". */
    static List<String> calls(String op) {
        List<String> out = new ArrayList<>();
        for (String e : log())
            if (e.startsWith(op + "(")) out.add(e);
        return out;
    }

    /** Work spaces made by one test, released by cleanup. */
    static final class Made {
        private final List<CPointer> xmeshes = new ArrayList<>();
        private final List<CPointer> lists = new ArrayList<>();
        private final List<CPointer> others = new ArrayList<>();
        private final List<CPointer> evaluators = new ArrayList<>();

        CPointer xmesh() {
            CPointer p = new CPointer();
            Xmesh.createEmptyXmesh(p);
            xmeshes.add(p);
            return p;
        }

        CPointer list() {
            CPointer p = new CPointer();
            Prop.constructProp(p);
            lists.add(p);
            return p;
        }

        CPointer box(String kind) {
            CPointer p = new CPointer();
            makeBox(p, kind);
            others.add(p);
            return p;
        }

        /** An empty CPointer for an evaluator, cleaned up by cleanup. */
        CPointer evaluator() {
            CPointer p = new CPointer();
            evaluators.add(p);
            return p;
        }

        CPointer empty() {
            return new CPointer();
        }

        void cleanup() {
            for (CPointer p : evaluators) XEvalConstNative.cleanupWS(p);
            for (CPointer p : xmeshes) Xmesh.cleanupWS(p);
            for (CPointer p : lists) Prop.cleanupProp(p);
            // cleanupProp frees a box of any kind.
            for (CPointer p : others) Prop.cleanupProp(p);
        }
    }
}
