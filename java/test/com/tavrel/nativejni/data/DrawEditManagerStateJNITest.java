// The client-side sketch state from Java: the revision protocol over the process-wide counter
// (this class runs in a JVM of its own), feature byte data, visible object IDs, the records
// getEventData fills or replaces, and a constraint-geometry client state.
package com.tavrel.nativejni.data;

import static com.tavrel.nativejni.harness.NativeTestSupport.failure;
import static com.tavrel.nativejni.harness.NativeTestSupport.key;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class DrawEditManagerStateJNITest {
    private final SketchFixtures.Made made = new SketchFixtures.Made();

    @BeforeAll
    static void start() {
        SketchFixtures.start();
    }

    @AfterEach
    void tearDown() {
        made.cleanup();
    }

    private static byte[] allByteValues() {
        byte[] b = new byte[256];
        for (int i = 0; i < 256; ++i) b[i] = (byte) i;
        return b;
    }

    @Test
    void aRecordIsAppliedOnlyWhileItsRevisionIsTheNewestStamped() {
        CPointer state = made.state(), rec = made.record(), sel = made.record();
        assertEquals(-1, SketchFixtures.revision(rec));
        assertFalse(DrawEditManagerStateJNI.applyEventData(state, rec));

        int before = SketchFixtures.currentRevision();
        DrawEditManagerStateJNI.setRevision(state, rec);
        assertEquals(before + 1, SketchFixtures.revision(rec));
        assertEquals(before + 1, SketchFixtures.currentRevision());
        assertTrue(DrawEditManagerStateJNI.applyEventData(state, rec));
        assertTrue(DrawEditManagerStateJNI.applyEventData(state, rec));

        // Any stamp, from any state, makes the record stale.
        DrawEditManagerStateJNI.getSelectionDiffEventData(made.state(), sel, 1, 0, 2, new int[] {4}, new int[0],
                                                          false);
        assertEquals(before + 2, SketchFixtures.revision(sel));
        assertFalse(DrawEditManagerStateJNI.applyEventData(state, rec));

        // The current selection record cannot replace free-drawing data.
        QnNativeException e = failure(() -> DrawEditManagerStateJNI.applyEventData(state, sel));
        assertEquals("Internal_geometry_error", e.getMessageAt(0).key);

        // getEventData stamps the record it fills.
        assertEquals(-1, DrawEditManagerStateJNI.getEventData(state, rec));
        assertEquals(before + 3, SketchFixtures.revision(rec));
        assertTrue(DrawEditManagerStateJNI.applyEventData(state, rec));
    }

    @Test
    void featureByteDataKeepsEveryByteValue() {
        CPointer state = made.state();
        assertArrayEquals(new byte[0], DrawEditManagerStateJNI.getFeatureByteData(state, 3));
        byte[] all = allByteValues();
        DrawEditManagerStateJNI.setFeatureByteData(state, 3, all);
        DrawEditManagerStateJNI.setFeatureByteData(state, -2, new byte[] {9});
        all[0] = 1;  // the state holds its own copy
        assertArrayEquals(allByteValues(), DrawEditManagerStateJNI.getFeatureByteData(state, 3));

        DrawEditManagerStateJNI.featureDeleteUnused(state, new int[] {3, -2});
        DrawEditManagerStateJNI.featureDeleteUnused(state, null);
        assertArrayEquals(allByteValues(), DrawEditManagerStateJNI.getFeatureByteData(state, 3));

        // A later set replaces; a null array stores no bytes.
        DrawEditManagerStateJNI.setFeatureByteData(state, 3, new byte[] {(byte) 0xFF, 0});
        assertArrayEquals(new byte[] {(byte) 0xFF, 0}, DrawEditManagerStateJNI.getFeatureByteData(state, 3));
        DrawEditManagerStateJNI.setFeatureByteData(state, 3, null);
        assertArrayEquals(new byte[0], DrawEditManagerStateJNI.getFeatureByteData(state, 3));

        DrawEditManagerStateJNI.clearFreeDrawEditState(state);
        assertArrayEquals(new byte[0], DrawEditManagerStateJNI.getFeatureByteData(state, -2));
        CPointer rec = made.record();
        DrawEditManagerStateJNI.getEventData(state, rec);
        assertArrayEquals(new int[0], SketchFixtures.featureIDs(rec));
        assertNull(SketchFixtures.featureBytes(rec, 3));
    }

    @Test
    void getEventDataCopiesTheStateIntoTheFreeRecordForAnotherStateToApply() {
        CPointer sender = made.state(), receiver = made.state(), rec = made.record();
        DrawEditManagerStateJNI.setVisibleObjectIDs(sender, new int[][] {{5, 1, 2}, {6}, {5, 3}, {}, null},
                                                    new int[] {9, 8});
        DrawEditManagerStateJNI.setFeatureByteData(sender, 1, allByteValues());
        DrawEditManagerStateJNI.setFeatureByteData(sender, 2, new byte[] {-1});
        DrawEditManagerStateJNI.setFeatureByteData(receiver, 7, new byte[] {7});

        assertEquals(-1, DrawEditManagerStateJNI.getEventData(sender, rec));
        // The later row of key 5 wins; empty and null rows add nothing.
        assertArrayEquals(new int[][] {{5, 3}, {6}}, SketchFixtures.visibleObjectIDs(rec));
        assertArrayEquals(new int[] {9, 8}, SketchFixtures.symbolIDs(sender));
        assertArrayEquals(new int[] {1, 2}, SketchFixtures.featureIDs(rec));
        assertArrayEquals(allByteValues(), SketchFixtures.featureBytes(rec, 1));
        assertArrayEquals(new byte[] {-1}, SketchFixtures.featureBytes(rec, 2));

        // The receiver's byte data become the record's.
        assertTrue(DrawEditManagerStateJNI.applyEventData(receiver, rec));
        assertArrayEquals(allByteValues(), DrawEditManagerStateJNI.getFeatureByteData(receiver, 1));
        assertArrayEquals(new byte[0], DrawEditManagerStateJNI.getFeatureByteData(receiver, 7));

        // A new set of visible objects replaces the old one in the next record.
        DrawEditManagerStateJNI.setVisibleObjectIDs(sender, new int[][] {{4}}, null);
        DrawEditManagerStateJNI.getEventData(sender, rec);
        assertArrayEquals(new int[][] {{4}}, SketchFixtures.visibleObjectIDs(rec));
        assertArrayEquals(new int[0], SketchFixtures.symbolIDs(sender));
        DrawEditManagerStateJNI.setVisibleObjectIDs(sender, null, null);
        DrawEditManagerStateJNI.getEventData(sender, rec);
        assertArrayEquals(new int[0][], SketchFixtures.visibleObjectIDs(rec));
    }

    @Test
    void recordsMustBeInExistingWorkSpacesOfTheRightKind() {
        CPointer state = made.state(), sel = made.record(), none = made.empty();
        DrawEditManagerStateJNI.getSelectionDiffEventData(state, sel, 1, 1, 1, null, null, true);
        int stamped = SketchFixtures.revision(sel);

        // Without a client state the record to fill must be a free-drawing one; it is kept.
        assertEquals("Internal_geometry_error", key(() -> DrawEditManagerStateJNI.getEventData(state, sel)));
        assertTrue(DrawEditManagerUpdateDataJNI.isSelectionDiff(sel));
        assertEquals(stamped, SketchFixtures.revision(sel));

        // No record work space: refused before anything is stamped.
        int before = SketchFixtures.currentRevision();
        Runnable[] calls = {
            () -> DrawEditManagerStateJNI.getEventData(state, none),
            () -> DrawEditManagerStateJNI.getSelectionDiffEventData(state, none, 1, 1, 1, null, null, true),
            () -> DrawEditManagerStateJNI.setRevision(state, none),
            () -> DrawEditManagerStateJNI.applyEventData(state, none),
            () -> DrawEditManagerStateJNI.getSelectionDiffEventData(state, made.state(), 1, 1, 1, null, null, true),
            () -> DrawEditManagerStateJNI.getFeatureByteData(sel, 1),
        };
        for (Runnable r : calls) assertEquals("Internal_error_JNI", key(r));
        assertEquals(before, SketchFixtures.currentRevision());
        assertEquals(0, none.peer);

        // A state is made once and released once.
        assertEquals("Internal_error_JNI", key(() -> DrawEditManagerStateJNI.create(state)));
        DrawEditManagerStateJNI.cleanupWS(state);
        assertEquals(0, state.peer);
        DrawEditManagerStateJNI.cleanupWS(state);
    }

    @Test
    void aClientStateAnswersUntilClearedOrUntilItHasNothingToSend() {
        CPointer state = made.state(), answer = made.record(), rec = made.record();
        DrawEditManagerStateJNI.getSelectionDiffEventData(made.state(), answer, 3, 0, 1, new int[] {1}, null, false);
        DrawEditManagerStateJNI.setFeatureByteData(state, 1, new byte[] {1});
        SketchFixtures.installClient(state, answer, 5);

        // The client's record replaces the one held, stamped; incoming records go to the client.
        assertEquals(-1, DrawEditManagerStateJNI.getEventData(state, rec));
        assertTrue(SketchFixtures.sameObject(rec, answer));
        assertEquals(SketchFixtures.currentRevision(), SketchFixtures.revision(rec));
        assertTrue(DrawEditManagerStateJNI.applyEventData(state, rec));
        assertEquals(1, SketchFixtures.clientApplied(state));
        assertArrayEquals(new byte[] {1}, DrawEditManagerStateJNI.getFeatureByteData(state, 1));

        // Cleared, the state fills free-drawing records itself again.
        DrawEditManagerStateJNI.clearCGHandlerState(state);
        assertEquals(-1, SketchFixtures.clientApplied(state));
        CPointer free = made.record();
        assertEquals(-1, DrawEditManagerStateJNI.getEventData(state, free));
        assertArrayEquals(new byte[] {1}, SketchFixtures.featureBytes(free, 1));

        // A client with nothing to send: its code, the record dropped, the client state too.
        SketchFixtures.installClient(state, null, 7);
        assertEquals(7, DrawEditManagerStateJNI.getEventData(state, free));
        assertEquals(0, SketchFixtures.useCount(free));
        assertEquals(-1, SketchFixtures.clientApplied(state));
        assertEquals("Internal_error_JNI", key(() -> DrawEditManagerUpdateDataJNI.isSelectionDiff(free)));
    }
}
