// The 61 methods of CapeOpenThermo from Java: the table of calls with their log and results,
// the injected failure and the empty work space of every row, nulls and empty lists, the
// stand-in's own index checks, the lifecycle, no guard beside an exclusive call, and two
// threads in one object at once.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class CapeOpenThermoTest {
    private CPointer ws;

    @BeforeEach
    void setUp() {
        MaterialsFixtures.reset();
        ws = new CPointer();
        CapeOpenThermo.create(ws, false);
        XmeshFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        CapeOpenThermo.cleanupWS(ws);
    }

    @Test
    void theTableHasOneRowPerNative() {
        MaterialsTable.assertCovers(CapeOpenThermo.class, MaterialsTable.thermoRows());
    }

    @Test
    void everyRowPassesItsArgumentsInOrderAndConvertsItsResult() {
        for (MaterialsTable.Row r : MaterialsTable.thermoRows()) MaterialsTable.runCall(r);
    }

    @Test
    void everyRowTurnsAStandardExceptionIntoTheClassKey() {
        for (MaterialsTable.Row r : MaterialsTable.thermoRows())
            if (r.ws != MaterialsTable.Ws.CLEANUP) MaterialsTable.runFailure(r);
    }

    @Test
    void anEmptyWorkSpaceIsRefusedBeforeAnyConversion() {
        for (MaterialsTable.Row r : MaterialsTable.thermoRows())
            if (r.ws == MaterialsTable.Ws.USE) MaterialsTable.runEmpty(r);
    }

    @Test
    void nullsBecomeEmptyAndNullElementsFailBeforeTheCall() {
        CapeOpenThermo.getManagerData(ws, 1, null);
        CapeOpenThermo.getManagerIndex(ws, null, null);
        CapeOpenThermo.setPhases(ws, 1, 2, null, null);
        CapeOpenThermo.getOneTwoPhaseFunctions(ws, 1, 2, null, null, null);
        CapeOpenThermo.addCompounds(ws, 1, 2, "t", new String[0]);
        assertArrayEquals(new String[] {"getManagerData(1, \"\")", "getManagerIndex(u\"\", u\"\")",
                "setPhases(1, 2, [], [])", "getOneTwoPhaseFunctions(1, 2, \"\", [], [])",
                "addCompounds(1, 2, \"t\", [])"}, XmeshFixtures.log());
        XmeshFixtures.reset();
        String[] bad = {"a", null};
        Runnable[] calls = {
            () -> CapeOpenThermo.addCompounds(ws, 1, 2, "t", bad),
            () -> CapeOpenThermo.removeCompounds(ws, 1, 2, bad),
            () -> CapeOpenThermo.getAllCompoundsInformation(ws, 1, "t", bad),
            () -> CapeOpenThermo.setPhases(ws, 1, 2, null, bad),
            () -> CapeOpenThermo.getFlashFunNameUnitDescr(ws, 1, 2, null, null, bad, "a", "b", "c", "d", "e", "f"),
            () -> CapeOpenThermo.isPhaseEquilibriumSupported(ws, 1, 2, new String[] {"p"}, bad, "t"),
        };
        for (Runnable c : calls) assertEquals("JNI_exception", XmeshFixtures.key(c));
        assertEquals(0, XmeshFixtures.log().length);
    }

    @Test
    void emptyAndNullListResultsBecomeEmptyArrays() {
        assertArrayEquals(new String[0], CapeOpenThermo.getLog(ws, 1, 2));
        assertArrayEquals(new String[0][], CapeOpenThermo.checkCalculator(ws, 1, 2));
        assertArrayEquals(new double[0], CapeOpenThermo.getTDepProperyLimits(ws, 1, 2, "a", "b"));
        MaterialsFixtures.scriptList("getLog", null);
        MaterialsFixtures.scriptRows("checkCalculator", null);
        MaterialsFixtures.scriptDoubleList("getTDepProperyLimits", null);
        assertArrayEquals(new String[0], CapeOpenThermo.getLog(ws, 1, 2));
        assertArrayEquals(new String[0][], CapeOpenThermo.checkCalculator(ws, 1, 2));
        assertArrayEquals(new double[0], CapeOpenThermo.getTDepProperyLimits(ws, 1, 2, "a", "b"));
        MaterialsFixtures.scriptRows("getOneTwoPhaseFunctions", new String[][] {{}, {}});
        assertArrayEquals(new String[][] {{}, {}}, CapeOpenThermo.getOneTwoPhaseFunctions(ws, 1, 2, "t", null, null));
    }

    @Test
    void indicesPassUnchangedAndTheStandInRefusesThoseOutsideItsLayout() {
        Runnable[] calls = {
            () -> CapeOpenThermo.getNPackages(ws, 4),
            () -> CapeOpenThermo.getPackageData(ws, -1, 0, "k"),
            () -> CapeOpenThermo.removePackage(ws, 0, 4),
            () -> CapeOpenThermo.getCompoundData(ws, 0, 0, -2, "k"),
            () -> CapeOpenThermo.getPhaseData(ws, 0, 0, 4, "k"),
        };
        String[] names = {"manager", "manager", "package", "compound", "phase"};
        String[] values = {"4", "-1", "4", "-2", "4"};
        for (int i = 0; i < calls.length; ++i) {
            QnNativeException e = XmeshFixtures.failure(calls[i]);
            assertEquals("Index_out_of_range_thermo", e.getMessageAt(0).key);
            assertEquals(values[i], XmeshFixtures.param(e, 0, names[i]), names[i]);
        }
        assertEquals(0, XmeshFixtures.log().length);
        CapeOpenThermo.getPhaseData(ws, 3, 3, 3, "k");
        assertEquals("getPhaseData(3, 3, 3, \"k\")", XmeshFixtures.log()[0]);
        // The managers are those of the layout when they are initialised; the pair is dropped.
        MaterialsFixtures.setThermoLayout(6, 1, 0, 0);
        assertEquals(4, CapeOpenThermo.getNManagers(ws));
        MaterialsFixtures.scriptPair("initCapeOpenManagers", "found", "none");
        CapeOpenThermo.initCapeOpenManagers(ws);
        assertEquals(6, CapeOpenThermo.getNManagers(ws));
        assertEquals(1, CapeOpenThermo.getNPackages(ws, 5));
        assertEquals("Index_out_of_range_thermo", XmeshFixtures.key(() -> CapeOpenThermo.getModel(ws, 5, 1)));
    }

    @Test
    void createCreateAgainCleanUpTwiceAndUseAfterCleanUp() {
        CPointer p = new CPointer();
        CapeOpenThermo.cleanupWS(p);
        assertEquals(0, p.peer);
        CapeOpenThermo.create(p, true);
        long peer = p.peer;
        assertTrue(peer != 0);
        MaterialsFixtures.setThermoLayout(1, 1, 1, 1);
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> CapeOpenThermo.create(p, false)));
        assertEquals(peer, p.peer);
        // The object kept is the first one, with its layout of four managers.
        assertEquals(4, CapeOpenThermo.getNManagers(p));
        CapeOpenThermo.cleanupWS(p);
        CapeOpenThermo.cleanupWS(p);
        assertEquals(0, p.peer);
        XmeshFixtures.reset();
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> CapeOpenThermo.getNManagers(p)));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> CapeOpenThermo.getLog(p, 0, 0)));
        assertEquals(0, XmeshFixtures.log().length);
        CapeOpenThermo.cleanUpOnExit();
        assertArrayEquals(new String[] {"cleanUp()"}, XmeshFixtures.log());
        // A box of another family names the class expected.
        CPointer db = new CPointer();
        Jdb.createJdb(db, "db");
        QnNativeException e = XmeshFixtures.failure(() -> CapeOpenThermo.getNManagers(db));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        assertTrue(e.getMessageAt(0).detail.contains("CapeOpenThermo"), e.getMessageAt(0).detail);
        Jdb.cleanupWS(db);
    }

    @Test
    void noRowOpensAGuardBesideAHeldExclusiveCall() throws InterruptedException {
        MaterialsTable.runBesideExclusive(MaterialsTable.thermoRows());
    }

    @Test
    void twoThreadsReachOneObjectWhileTheLatchHoldsOne() throws InterruptedException {
        XmeshFixtures.latch("getNManagers");
        AtomicReference<Throwable> failed = new AtomicReference<>();
        Runnable held = () -> {
            try {
                CapeOpenThermo.getNManagers(ws);
            } catch (Throwable t) {
                failed.compareAndSet(null, t);
            }
        };
        Thread a = new Thread(held);
        Thread b = new Thread(held);
        a.start();
        try {
            assertTrue(XmeshFixtures.awaitLatched("getNManagers", 1, 10000));
            assertEquals("", CapeOpenThermo.getPackageData(ws, 1, 2, "k"));
            b.start();
            assertTrue(XmeshFixtures.awaitLatched("getNManagers", 2, 10000));
        } finally {
            XmeshFixtures.release("getNManagers");
            a.join();
            if (b.getState() != Thread.State.NEW) b.join();
        }
        assertNull(failed.get());
        assertEquals(2, XmeshFixtures.calls("getNManagers").size());
        assertEquals(1, XmeshFixtures.calls("getPackageData").size());
    }
}
