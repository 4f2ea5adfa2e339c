// The 28 methods of Jdb from Java: the table of calls with their log and results (the six
// function methods as two calls), the injected failure and the empty work space of every
// row, nulls and empty lists, the stand-in's own index checks, the lifecycle, and no guard
// beside an exclusive call.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class JdbTest {
    private CPointer ws;

    @BeforeEach
    void setUp() {
        MaterialsFixtures.reset();
        ws = new CPointer();
        Jdb.createJdb(ws, "db");
        XmeshFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        Jdb.cleanupWS(ws);
    }

    @Test
    void theTableHasOneRowPerNative() {
        MaterialsTable.assertCovers(Jdb.class, MaterialsTable.jdbRows());
    }

    @Test
    void everyRowPassesItsArgumentsInOrderAndConvertsItsResult() {
        for (MaterialsTable.Row r : MaterialsTable.jdbRows()) MaterialsTable.runCall(r);
    }

    @Test
    void everyRowTurnsAStandardExceptionIntoTheClassKey() {
        for (MaterialsTable.Row r : MaterialsTable.jdbRows())
            if (r.ws != MaterialsTable.Ws.CLEANUP) MaterialsTable.runFailure(r);
    }

    @Test
    void anEmptyWorkSpaceIsRefusedBeforeAnyConversion() {
        for (MaterialsTable.Row r : MaterialsTable.jdbRows())
            if (r.ws == MaterialsTable.Ws.USE) MaterialsTable.runEmpty(r);
    }

    @Test
    void nullsBecomeEmptyAndNullElementsFailBeforeTheCall() {
        CPointer p = new CPointer();
        Jdb.createJdb(p, null);
        Jdb.cleanupWS(p);
        Jdb.groupSearch(ws, 1, null);
        Jdb.matSearch(ws, 2, null, null);
        assertArrayEquals(new String[] {"Jdb(u\"\")", "groupSearch(1, \"\")", "matSearch(2, [], [])"},
                XmeshFixtures.log());
        XmeshFixtures.reset();
        assertEquals("JNI_exception", XmeshFixtures.key(() -> Jdb.matSearch(ws, 2, new String[] {null}, null)));
        assertEquals("JNI_exception", XmeshFixtures.key(() -> Jdb.matSearch(ws, 2, null, new String[] {"a", null})));
        assertEquals(0, XmeshFixtures.log().length);
        assertArrayEquals(new int[0], Jdb.getChildGroups(ws, 0));
        assertArrayEquals(new String[0], Jdb.getVariantProps(ws, 0, 0, 0, 0));
        assertArrayEquals(new double[0], Jdb.getVariantIntervals(ws, 0, 0, 0, 0));
    }

    @Test
    void theGroupOfAMaterialIsItsParent() {
        XmeshFixtures.scriptInt("getMatParent", 6);
        XmeshFixtures.scriptInt("getMatParent", 6);
        assertEquals(6, Jdb.getMatGroup(ws, 2));
        assertEquals(6, Jdb.getMatParent(ws, 2));
        assertArrayEquals(new String[] {"getMatParent(2)", "getMatParent(2)"}, XmeshFixtures.log());
    }

    @Test
    void indicesPassUnchangedAndTheStandInRefusesThoseOutsideItsLayout() {
        Runnable[] calls = {
            () -> Jdb.getGroupDescr(ws, 8),
            () -> Jdb.getMatName(ws, -1),
            () -> Jdb.getVarPhaseName(ws, 0, 0, 8),
            () -> Jdb.getVariantFuncSignature(ws, 0, 0, 0, 9),
        };
        String[] names = {"group", "material", "phase", "variant"};
        for (int i = 0; i < calls.length; ++i) {
            QnNativeException e = XmeshFixtures.failure(calls[i]);
            assertEquals("Index_out_of_range_jdb", e.getMessageAt(0).key, names[i]);
            assertTrue(XmeshFixtures.param(e, 0, names[i]) != null, names[i]);
        }
        assertEquals(0, XmeshFixtures.log().length);
        // The function number from the first call is checked by the database, not here.
        XmeshFixtures.scriptInt("getVariantFunc", 8);
        QnNativeException e = XmeshFixtures.failure(() -> Jdb.getVariantFuncDegs(ws, 1, 2, 3, 4, 0));
        assertEquals("Index_out_of_range_jdb", e.getMessageAt(0).key);
        assertEquals("8", XmeshFixtures.param(e, 0, "function"));
        assertArrayEquals(new String[] {"getVariantFunc(1, 2, 3, 4)"}, XmeshFixtures.log());
        assertEquals(8, Jdb.getNMatVars(ws, 7));
    }

    @Test
    void createCreateAgainCleanUpTwiceAndUseAfterCleanUp() {
        CPointer p = new CPointer();
        Jdb.cleanupWS(p);
        assertEquals(0, p.peer);
        Jdb.createJdb(p, "first");
        long peer = p.peer;
        assertTrue(peer != 0);
        MaterialsFixtures.setJdbLayout(new int[] {1, 1, 3, 1, 1, 1, 1});
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Jdb.createJdb(p, "second")));
        assertEquals(peer, p.peer);
        assertEquals(8, Jdb.getNMatVars(p, 0));
        Jdb.cleanupWS(p);
        Jdb.cleanupWS(p);
        assertEquals(0, p.peer);
        XmeshFixtures.reset();
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Jdb.getNMatVars(p, 0)));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Jdb.getVariantFuncName(p, 0, 0, 0, 0)));
        assertEquals(0, XmeshFixtures.log().length);
        Jdb.createJdb(p, "third");
        assertEquals(3, Jdb.getNMatVars(p, 0));
        Jdb.cleanupWS(p);
    }

    @Test
    void noRowOpensAGuardBesideAHeldExclusiveCall() throws InterruptedException {
        MaterialsTable.runBesideExclusive(MaterialsTable.jdbRows());
    }
}
