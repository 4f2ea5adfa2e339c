// The import associativity record from Java: its work space, the arguments each method hands
// the record, which methods run under a call guard, and two guarded calls at once.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MeshImportAssocTest {
    private MeshFixtures.Made made;
    private CPointer assoc;

    @BeforeEach
    void setUp() {
        MeshFixtures.reset();
        made = new MeshFixtures.Made();
        assoc = newAssoc();
    }

    @AfterEach
    void tearDown() {
        made.cleanup();
    }

    private CPointer newAssoc() {
        CPointer p = made.empty();
        MeshImportAssoc.initWS(p);
        return p;
    }

    private static String last() {
        String[] log = MeshFixtures.log();
        return log[log.length - 1].replaceAll("#\\d+", "#");
    }

    private static String lastFlags() {
        String[] f = MeshFixtures.flags();
        return f[f.length - 1];
    }

    @Test
    void thirteenMethodsRunUnderAGuardAndTheOthersDoNot() {
        CPointer m1 = made.mesh("square"), m2 = made.mesh("cube"), list = made.list();
        Object[][] cases = {
            {"containsOld", false, (Runnable) () -> MeshImportAssoc.containsOld(assoc)},
            {"isLightMigrated", true, (Runnable) () -> MeshImportAssoc.isLightMigrated(assoc)},
            {"getKey", true, (Runnable) () -> MeshImportAssoc.getKey(assoc)},
            {"getNumAssocEntries", false, (Runnable) () -> MeshImportAssoc.getNumAssocEntries(assoc)},
            {"getNewAFID", false, (Runnable) () -> MeshImportAssoc.getNewAssocFeatureID(assoc)},
            {"getNewOperationID", false, (Runnable) () -> MeshImportAssoc.getNewOperationID(assoc)},
            {"setVersion", true, (Runnable) () -> MeshImportAssoc.setVersion(assoc, 3)},
            {"releaseVersion", true, (Runnable) () -> MeshImportAssoc.releaseVersion(assoc, 3)},
            {"disposeFeature", true, (Runnable) () -> MeshImportAssoc.disposeFeature(assoc, 1, 2)},
            {"duplicateFeature", true, (Runnable) () -> MeshImportAssoc.duplicateFeature(assoc, 1, 2, 3)},
            {"getGeomDim", true, (Runnable) () -> MeshImportAssoc.getGeomDim(assoc, 4, list)},
            {"setDeleteMap", true, (Runnable) () -> MeshImportAssoc.setDeleteMap(assoc, 4, 5, list)},
            {"getGeomSelection", true, (Runnable) () -> MeshImportAssoc.getGeomSelection(assoc, 1, m1, 1L << 40, true, list)},
            {"setGeomSelection", true, (Runnable) () -> MeshImportAssoc.setGeomSelection(assoc, 1, 2, m1, -7L, list)},
            {"updateAssoc", true, (Runnable) () -> MeshImportAssoc.updateAssoc(assoc, m1, m2, "t\u00e9\u0141", 0, 0)},
            {"updateFinalAssoc", true, (Runnable) () -> MeshImportAssoc.updateFinalAssoc(assoc, m1, 9L, list, list)},
            {"migrator", true, (Runnable) () -> MeshImportAssoc.migrator(assoc, m1, m2, list)},
            {"updateOriginIndices", false, (Runnable) () -> MeshImportAssoc.updateOriginIndices(assoc, m1, 1L, m2, 2L, 3)},
            {"mapFinalizedSelectionToCurrent", false,
             (Runnable) () -> MeshImportAssoc.mapFinalizedSelectionToCurrent(assoc, m1, 1L, m2, 2L, 3, null)},
        };
        int guarded = 0;
        for (Object[] c : cases) {
            ((Runnable) c[2]).run();
            String op = "MeshImportAssoc::" + c[0];
            assertTrue(last().startsWith(op + "("), op + ": " + last());
            assertEquals((Boolean) c[1], lastFlags().contains("g"), op);
            if ((Boolean) c[1]) ++guarded;
        }
        assertEquals(13, guarded);
    }

    @Test
    void argumentsReachTheRecordInOrder() {
        CPointer m1 = made.mesh("square"), m2 = made.mesh("cube"), list = made.list();
        MeshImportAssoc.getGeomSelection(assoc, 1, m1, 1L << 40, true, list);
        assertEquals("MeshImportAssoc::getGeomSelection(1, #, 1099511627776, true, #)", last());
        MeshImportAssoc.getGeomSelection(assoc, 1, m1, -1L, false, list);
        assertEquals("MeshImportAssoc::getGeomSelection(1, #, -1, false, #)", last());
        // The tag is narrowed; the last flag is always true.
        MeshImportAssoc.updateAssoc(assoc, m1, m2, "t\u00e9\u0141", 0, 0);
        assertEquals("MeshImportAssoc::updateAssoc(#, #, \"t\\xE9_\", 0, 0, true)", last());
        MeshImportAssoc.updateOriginIndices(assoc, m1, 5L, m2, -6L, 2);
        assertEquals("MeshImportAssoc::updateOriginIndices(#, 5, #, -6, 2)", last());
    }

    @Test
    void scriptedResultsComeBack() {
        CPointer m1 = made.mesh("square"), m2 = made.mesh("cube");
        // No selection (null) and no script: an empty result array.
        assertArrayEquals(new int[0], MeshImportAssoc.mapFinalizedSelectionToCurrent(assoc, m1, 0L, m2, 0L, 1, null));
        assertEquals("MeshImportAssoc::mapFinalizedSelectionToCurrent(#, 0, #, 0, 1, [], [])", last());
        MeshFileFixtures.scriptSelection(new int[] {4, -1, 4});
        assertArrayEquals(new int[] {4, -1, 4},
                          MeshImportAssoc.mapFinalizedSelectionToCurrent(assoc, m1, 0L, m2, 0L, 1, new int[] {2, 3}));
    }

    @Test
    void copyMakesASecondRecordAndProxiesShareOne() {
        CPointer copy = made.empty();
        MeshImportAssoc.copy(copy, assoc);
        assertFalse(MeshFixtures.sameObject(copy, assoc));
        assertEquals(1, MeshImportAssoc.getNewAssocFeatureID(copy));
        assertEquals(2, MeshImportAssoc.getNewAssocFeatureID(copy));
        assertEquals(1, MeshImportAssoc.getNewAssocFeatureID(assoc));

        CPointer proxy = newAssoc();
        MeshImportAssoc.initProxy(assoc, proxy);
        assertTrue(MeshFixtures.sameObject(proxy, assoc));
        assertEquals(1, MeshImportAssoc.getNewOperationID(proxy));
        assertEquals(2, MeshImportAssoc.getNewOperationID(assoc));

        MeshImportAssoc.updateFromProxy(proxy, copy);
        assertTrue(MeshFixtures.sameObject(proxy, copy));
        assertEquals(3, MeshImportAssoc.getNewAssocFeatureID(proxy));
        assertEquals("", MeshImportAssoc.getKey(assoc));
        assertFalse(MeshImportAssoc.containsOld(assoc));
        assertEquals(0, MeshImportAssoc.getNumAssocEntries(assoc));
    }

    @Test
    void workSpaceFailures() {
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshImportAssoc.initWS(assoc)));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshImportAssoc.copy(assoc, assoc)));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshImportAssoc.getKey(new CPointer())));
        // A box of another family.
        CPointer mesh = made.mesh("square");
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshImportAssoc.containsOld(mesh)));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshImportAssoc.initProxy(assoc, mesh)));
        // A record failure passes unchanged, also out of a guarded method.
        MeshFixtures.fail("MeshImportAssoc::migrator", MeshFixtures.EXCEPTION, "<CANCEL>");
        assertEquals("<CANCEL>", MeshFixtures.key(() -> MeshImportAssoc.migrator(assoc, mesh, mesh, made.list())));
        CPointer empty = new CPointer();
        MeshImportAssoc.cleanupWS(empty);
        MeshImportAssoc.cleanupWS(empty);
    }

    @Test
    void twoGuardedCallsRunAtOnce() throws Exception {
        MeshFixtures.latch("MeshImportAssoc::getKey");
        AtomicReference<Throwable> failure = new AtomicReference<>();
        AtomicReference<String> key = new AtomicReference<>();
        Thread t = new Thread(() -> {
            try {
                key.set(MeshImportAssoc.getKey(assoc));
            } catch (Throwable e) {
                failure.set(e);
            }
        });
        t.start();
        assertTrue(MeshFixtures.awaitLatched("MeshImportAssoc::getKey", 1, 10000));
        // The second guarded call completes while the first waits inside its guard.
        MeshImportAssoc.setVersion(assoc, 7);
        assertEquals(1, MeshImportAssoc.duplicateFeature(assoc, 1, 2, 3) + 1);
        MeshFixtures.release("MeshImportAssoc::getKey");
        t.join(10000);
        assertFalse(t.isAlive());
        assertEquals(null, failure.get());
        assertEquals("", key.get());
    }
}
