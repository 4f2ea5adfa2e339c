// Loads tvjni and the test library and declares the natives of the sketch-data tests: looks
// into update records and states, a constraint-geometry record, a scripted constraint-geometry
// client state and the process-wide revision.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.harness.NativeTestSupport;
import java.util.ArrayList;
import java.util.List;

public final class SketchFixtures {
    static {
        NativeTestSupport.bind(SketchFixtures.class);
    }

    private SketchFixtures() {}

    public static void start() {}

    /** The newest revision stamped in the process. */
    public static native int currentRevision();
    /** The revision of the record in ws. */
    public static native int revision(CPointer record);
    /** The flag of a selection record. */
    public static native boolean selectionFlag(CPointer record);
    /** A free-drawing record's visible object IDs, one row per key in ascending order: key, then its IDs. */
    public static native int[][] visibleObjectIDs(CPointer record);
    /** A free-drawing record's feature IDs in ascending order, and one feature's bytes (null when absent). */
    public static native int[] featureIDs(CPointer record);
    public static native byte[] featureBytes(CPointer record, int feature);
    /** The number of generic representations of the object in a free-drawing record, -1 when it has none. */
    public static native int genericRepCount(CPointer record, int objectID);
    /** A state's existing symbol IDs. */
    public static native int[] symbolIDs(CPointer state);
    /** Holders of the box's object, 0 for an empty box. */
    public static native long useCount(CPointer ws);
    public static native boolean sameObject(CPointer a, CPointer b);
    /** A constraint-geometry record of revision -1 in the empty ws: count constraints, constraint i of type 100 + i. */
    public static native void makeConstraintRecord(CPointer ws, int count);
    /**
     * Gives the state a constraint-geometry client state that answers every getEventData with a
     * share of answer's record (none for a null answer) and the code.
     */
    public static native void installClient(CPointer state, CPointer answer, int code);
    /** How many records the state's scripted client has applied; -1 when it has no client state. */
    public static native int clientApplied(CPointer state);

    /** CPointers made for one test, released after it by the cleanup of any class. */
    public static final class Made {
        private final List<CPointer> made = new ArrayList<>();

        public CPointer empty() {
            CPointer p = new CPointer();
            made.add(p);
            return p;
        }

        public CPointer record() {
            CPointer p = empty();
            DrawEditManagerUpdateDataJNI.create(p);
            return p;
        }

        public CPointer state() {
            CPointer p = empty();
            DrawEditManagerStateJNI.create(p);
            return p;
        }

        public void cleanup() {
            for (CPointer p : made) DrawEditManagerUpdateDataJNI.cleanupWS(p);
            made.clear();
        }
    }
}
