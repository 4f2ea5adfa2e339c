// The sketch update record's work space: what create makes, the selection getters and the
// constraint queries on each kind of record, the kind each method refuses, the sizing of
// generic representations and the shares made by the proxy methods.
package com.tavrel.nativejni.data;

import static com.tavrel.nativejni.harness.NativeTestSupport.failure;
import static com.tavrel.nativejni.harness.NativeTestSupport.key;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class DrawEditManagerUpdateDataJNITest {
    private final SketchFixtures.Made made = new SketchFixtures.Made();

    @BeforeAll
    static void start() {
        SketchFixtures.start();
    }

    @AfterEach
    void tearDown() {
        made.cleanup();
    }

    private static void assertRefused(String expected, Runnable r) {
        QnNativeException e = failure(r);
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        assertEquals("Expected " + expected, e.getMessageAt(0).detail);
    }

    private CPointer selection(int objectID, int eDim, int marking, int[] selected, int[] deselected,
                               boolean flag) {
        CPointer p = made.record();
        DrawEditManagerStateJNI.getSelectionDiffEventData(made.state(), p, objectID, eDim, marking, selected,
                                                          deselected, flag);
        return p;
    }

    @Test
    void createMakesAnUnstampedFreeRecordThatTheSelectionGettersRefuse() {
        CPointer p = made.record();
        assertEquals(-1, SketchFixtures.revision(p));
        assertFalse(DrawEditManagerUpdateDataJNI.isSelectionDiff(p));
        assertEquals(0, DrawEditManagerUpdateDataJNI.getNumConstraintsToCreate(p));
        assertEquals(0, DrawEditManagerUpdateDataJNI.getConstraintType(p, 2));
        assertArrayEquals(new int[0], SketchFixtures.featureIDs(p));
        Runnable[] getters = {
            () -> DrawEditManagerUpdateDataJNI.getObjectID(p),
            () -> DrawEditManagerUpdateDataJNI.getEDim(p),
            () -> DrawEditManagerUpdateDataJNI.getMarkingType(p),
            () -> DrawEditManagerUpdateDataJNI.getSelectEnt(p),
            () -> DrawEditManagerUpdateDataJNI.getDeselectEnt(p),
        };
        for (Runnable g : getters) assertRefused("SelectionDEMUpdateData", g);

        // A work space is made once.
        assertEquals("Internal_error_JNI", key(() -> DrawEditManagerUpdateDataJNI.create(p)));
        assertEquals(1, SketchFixtures.useCount(p));
    }

    @Test
    void selectionGettersReturnTheArgumentsTheStateWasGiven() {
        CPointer p = selection(7, 1, 4, new int[] {3, 5, 8}, new int[] {2}, true);
        assertTrue(DrawEditManagerUpdateDataJNI.isSelectionDiff(p));
        assertEquals(7, DrawEditManagerUpdateDataJNI.getObjectID(p));
        assertEquals(1, DrawEditManagerUpdateDataJNI.getEDim(p));
        assertEquals(4, DrawEditManagerUpdateDataJNI.getMarkingType(p));
        assertTrue(SketchFixtures.selectionFlag(p));
        assertArrayEquals(new int[] {3, 5, 8}, DrawEditManagerUpdateDataJNI.getSelectEnt(p));
        assertArrayEquals(new int[] {2}, DrawEditManagerUpdateDataJNI.getDeselectEnt(p));
        assertEquals(0, DrawEditManagerUpdateDataJNI.getNumConstraintsToCreate(p));
        assertEquals(0, DrawEditManagerUpdateDataJNI.getConstraintType(p, 0));
        assertRefused("FreeDEMUpdateData", () -> DrawEditManagerUpdateDataJNI.setGenericRepVecSize(p, 1, 1));

        // Null entity arrays are empty lists.
        CPointer q = selection(0, 0, 0, null, null, false);
        assertFalse(SketchFixtures.selectionFlag(q));
        assertArrayEquals(new int[0], DrawEditManagerUpdateDataJNI.getSelectEnt(q));
        assertArrayEquals(new int[0], DrawEditManagerUpdateDataJNI.getDeselectEnt(q));
    }

    @Test
    void constraintQueriesReachAConstraintGeometryRecord() {
        CPointer p = made.empty();
        SketchFixtures.makeConstraintRecord(p, 3);
        assertFalse(DrawEditManagerUpdateDataJNI.isSelectionDiff(p));
        assertEquals(3, DrawEditManagerUpdateDataJNI.getNumConstraintsToCreate(p));
        assertEquals(100, DrawEditManagerUpdateDataJNI.getConstraintType(p, 0));
        assertEquals(102, DrawEditManagerUpdateDataJNI.getConstraintType(p, 2));
        assertRefused("SelectionDEMUpdateData", () -> DrawEditManagerUpdateDataJNI.getObjectID(p));
        assertRefused("FreeDEMUpdateData", () -> DrawEditManagerUpdateDataJNI.setGenericRepVecSize(p, 1, 1));
    }

    @Test
    void setGenericRepVecSizeResizesOneObjectsRepresentations() {
        CPointer p = made.record();
        DrawEditManagerUpdateDataJNI.setGenericRepVecSize(p, 4, 3);
        DrawEditManagerUpdateDataJNI.setGenericRepVecSize(p, 9, 0);
        assertEquals(3, SketchFixtures.genericRepCount(p, 4));
        assertEquals(0, SketchFixtures.genericRepCount(p, 9));
        assertEquals(-1, SketchFixtures.genericRepCount(p, 5));
        DrawEditManagerUpdateDataJNI.setGenericRepVecSize(p, 4, 1);
        assertEquals(1, SketchFixtures.genericRepCount(p, 4));
        assertEquals("Tavrel_assertion_failure", key(() -> DrawEditManagerUpdateDataJNI.setGenericRepVecSize(p, 4, -1)));
        assertEquals(1, SketchFixtures.genericRepCount(p, 4));
    }

    @Test
    void proxiesShareTheRecordAndCleanupReleasesAShare() {
        CPointer a = made.record(), b = made.record(), c = made.record();
        DrawEditManagerUpdateDataJNI.initProxy(a, b);
        assertTrue(SketchFixtures.sameObject(a, b));
        assertEquals(2, SketchFixtures.useCount(a));
        DrawEditManagerUpdateDataJNI.setGenericRepVecSize(b, 1, 2);
        assertEquals(2, SketchFixtures.genericRepCount(a, 1));

        DrawEditManagerUpdateDataJNI.updateFromProxy(c, a);
        assertTrue(SketchFixtures.sameObject(a, c));
        assertEquals(3, SketchFixtures.useCount(a));

        DrawEditManagerUpdateDataJNI.cleanupWS(b);
        assertEquals(0, b.peer);
        assertEquals(2, SketchFixtures.useCount(a));
        DrawEditManagerUpdateDataJNI.cleanupWS(b);
        assertEquals(0, b.peer);

        // Both ends must hold a box of the record family.
        assertEquals("Internal_error_JNI", key(() -> DrawEditManagerUpdateDataJNI.initProxy(a, b)));
        assertEquals("Internal_error_JNI", key(() -> DrawEditManagerUpdateDataJNI.updateFromProxy(b, a)));
        CPointer state = made.state();
        assertRefused("qnutil::DrawEditManagerUpdateData", () -> DrawEditManagerUpdateDataJNI.initProxy(a, state));
        assertRefused("qnutil::DrawEditManagerUpdateData", () -> DrawEditManagerUpdateDataJNI.isSelectionDiff(state));
        assertEquals(2, SketchFixtures.useCount(a));
    }
}
