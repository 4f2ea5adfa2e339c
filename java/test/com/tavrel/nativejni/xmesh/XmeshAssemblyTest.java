// Mesh extension, assembly set-up and the mapping matrices: validation of the option lists
// before any lock, "domwise", the defaults stored, the matrices and indices in the result list,
// the frame keys and the locks of xMapSolJac.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.Prop;
import java.time.Duration;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class XmeshAssemblyTest {
    private XmeshFixtures.Made m;
    private CPointer a, b, opts, result;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
        XmeshFixtures.registerOptionChecks();
    }

    @BeforeEach
    void setUp() {
        XmeshFixtures.reset();
        m = new XmeshFixtures.Made();
        a = m.xmesh();
        b = m.xmesh();
        opts = m.list();
        result = m.list();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        m.cleanup();
    }

    private static List<String> log() {
        return Arrays.asList(XmeshFixtures.log());
    }

    @Test
    void anEmptyListGetsTheDefaultsAndTheScriptedMatrixLandsAsT() {
        SolutionFixtures.scriptSparse("xMapSolJac", new int[] {0, 2}, new int[] {1, 1}, new double[] {2.5, -1}, 3, 2);
        Xmesh.xMapSolJac(a, b, opts, result);
        assertEquals(List.of("assempara", "assemtol", "blocksize", "cachepattern", "complex", "complexfun", "gmap",
                "hashsize", "matherr", "solcomp"), Arrays.stream(Prop.getPropNames(opts)).sorted().toList());
        assertEquals("3 2 (0,1)=2.500000 (2,1)=-1.000000", SolutionFixtures.sparseText(result, "T"));
        assertEquals(List.of("xMapSolJac(#1, #2, #3, true)"), log());
        assertEquals("gl", XmeshFixtures.flags()[0]);
    }

    @Test
    void domwiseWordsAreCheckedExactlyAndRefusalsComeBeforeTheLock() {
        Prop.set(opts, "domwise", new String[] {"on", "off", "auto"});
        Xmesh.xMapSolJac(a, b, opts, result);
        assertEquals(1, XmeshFixtures.calls("xMapSolJac").size());
        Object[][] cases = {
            {new String[] {"domwise", "on", "On"}, "Property_Domwise_has_illegal_value"},
            {new String[] {"gmap", "sideways"}, "Invalid_property_value"},
        };
        for (Object[] c : cases) {
            XmeshFixtures.reset();
            CPointer p = m.list();
            String[] pair = (String[]) c[0];
            if (pair[0].equals("domwise")) Prop.set(p, "domwise", new String[] {pair[1], pair[2]});
            else Prop.init(p, pair[0], pair[1]);
            var e = XmeshFixtures.failure(() -> Xmesh.xMapSolJac(a, b, p, result));
            assertEquals(c[1], e.getMessageAt(0).key);
            assertEquals(List.of(), log());
        }
        var e = XmeshFixtures.failure(() -> Xmesh.xMapSolJac(a, b, opts, m.empty()));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        // A name that the registered checks know but xSORVecMatrix does not take.
        XmeshFixtures.reset();
        CPointer sor = m.list();
        Prop.init(sor, "gmap", "on");
        CPointer fresh = m.list();
        e = XmeshFixtures.failure(() -> Xmesh.xSORVecMatrix(a, sor, fresh));
        assertEquals("Unknown_or_unsupported_property", e.getMessageAt(0).key);
        assertEquals(List.of(), log());
        assertEquals("none", SolutionFixtures.sparseText(fresh, "T"));
    }

    @Test
    void xSORVecMatrixSetsColindOnlyWhenGiven() {
        SolutionFixtures.scriptSparse("xSORVecMatrix", new int[] {0}, new int[] {0}, new double[] {4}, 1, 1);
        Xmesh.xSORVecMatrix(a, opts, result);
        assertEquals("1 1 (0,0)=4.000000", SolutionFixtures.sparseText(result, "T"));
        assertNull(SolutionFixtures.vectorValues(result, "colind"));
        SolutionFixtures.scriptColind(new int[] {0, 3, 7});
        Xmesh.xSORVecMatrix(a, opts, result);
        assertArrayEquals(new double[] {0, 3, 7}, SolutionFixtures.vectorValues(result, "colind"));
        assertEquals("0 0", SolutionFixtures.sparseText(result, "T"));
        XmeshFixtures.fail("xSORVecMatrix", XmeshFixtures.RUNTIME_ERROR, "x");
        CPointer fresh = m.list();
        var e = XmeshFixtures.failure(() -> Xmesh.xSORVecMatrix(a, opts, fresh));
        assertEquals("Internal_error_xSORVecMatrix", e.getMessageAt(0).key);
        assertEquals("none", SolutionFixtures.sparseText(fresh, "T"));
    }

    @Test
    void frameKeysOfEachMethod() {
        CPointer sol = new CPointer();
        Solution.createSolution(sol, null);
        Object[][] cases = {
            {"meshExtend", (Runnable) () -> Xmesh.meshExtend(a, opts, null, null), "Out_of_memory_xmesh_processing",
                "Internal_error_xmesh_processing"},
            {"getMeshExtendOK", (Runnable) () -> Xmesh.meshExtendOK(a), "Out_of_memory_xmesh_processing",
                "Internal_error_xmesh_processing"},
            {"varExtend", (Runnable) () -> Xmesh.varExtend(a), "Out_of_memory_xmesh_processing",
                "Internal_error_xmesh_processing"},
            {"assemInit", (Runnable) () -> Xmesh.assemInit(a, opts, sol), "Out_of_memory_asseminit",
                "Internal_error_asseminit"},
            {"xMapSolJac", (Runnable) () -> Xmesh.xMapSolJac(a, b, opts, result), "Out_of_memory_xmapsoljac",
                "Internal_error_xmapsoljac"},
            {"xSORVecMatrix", (Runnable) () -> Xmesh.xSORVecMatrix(a, opts, result), "Out_of_memory_xSORVecMatrix",
                "Internal_error_xSORVecMatrix"},
        };
        for (Object[] c : cases) {
            XmeshFixtures.reset();
            XmeshFixtures.fail((String) c[0], XmeshFixtures.BAD_ALLOC, "");
            assertEquals(c[2], XmeshFixtures.key((Runnable) c[1]), (String) c[0]);
            XmeshFixtures.fail((String) c[0], XmeshFixtures.RUNTIME_ERROR, "r");
            assertEquals(c[3], XmeshFixtures.key((Runnable) c[1]), (String) c[0]);
        }
        Solution.cleanupWS(sol);
    }

    @Test
    void meshExtendAndAssemInitValidateTheirLists() {
        CPointer sol = new CPointer();
        Solution.createSolution(sol, null);
        Xmesh.meshExtend(a, opts, null, null);
        assertTrue(Prop.got(opts, "blocksize"));
        assertFalse(Prop.got(opts, "mcase"));
        CPointer bad = m.list();
        Prop.init(bad, "mcase", "x");
        assertEquals("Invalid_property_value", XmeshFixtures.key(() -> Xmesh.meshExtend(a, bad, null, null)));
        XmeshFixtures.scriptBool("getMeshExtendOK", true);
        assertTrue(Xmesh.meshExtendOK(a));
        XmeshFixtures.scriptInt("varExtend", 6);
        assertEquals(6, Xmesh.varExtend(a));
        XmeshFixtures.reset();
        CPointer asm = m.list();
        Xmesh.assemInit(a, asm, sol);
        assertEquals(List.of("assemInitCheck(#1)", "assemInit(#1, #2)"), log());
        assertEquals("g", XmeshFixtures.flags()[0]);
        assertEquals("gl", XmeshFixtures.flags()[1]);
        assertEquals("full", Prop.getString(asm, "asminitmode"));
        XmeshFixtures.reset();
        CPointer unknown = m.list();
        Prop.init(unknown, "blocksize", 3);
        assertEquals("Unknown_or_unsupported_property", XmeshFixtures.key(() -> Xmesh.assemInit(a, unknown, sol)));
        assertEquals(List.of("assemInitCheck(#1)"), log());
        Solution.cleanupWS(sol);
    }

    @Test
    void xMapSolJacOnOneMeshLocksItOnceAndOnTwoLocksBoth() {
        assertTimeoutPreemptively(Duration.ofSeconds(20), () -> Xmesh.xMapSolJac(a, a, opts, result));
        assertEquals("xMapSolJac(#1, #2, #3, true)", log().get(0));
        assertFalse(Xmesh.isLocked(a));
    }

    // Runs xMapSolJac(a, b) in a thread of its own while the given mesh's lock is held
    // elsewhere, checks what holds while the call waits, then lets it finish.
    private void xMapSolJacWhileHeld(CPointer held, Runnable whileWaiting) throws Exception {
        var failed = new AtomicReference<Throwable>();
        SolutionFixtures.holdLock(held);
        Thread t = new Thread(() -> {
            try {
                Xmesh.xMapSolJac(a, b, opts, result);
            } catch (Throwable e) {
                failed.set(e);
            }
        });
        try {
            t.start();
            whileWaiting.run();
        } finally {
            SolutionFixtures.releaseHeldLock();
            t.join(20000);
        }
        assertFalse(t.isAlive());
        assertNull(failed.get());
        assertEquals(List.of("xMapSolJac(#1, #2, #3, true)"), log());
        assertFalse(SolutionFixtures.lockHeld(a));
        assertFalse(SolutionFixtures.lockHeld(b));
    }

    @Test
    void xMapSolJacOnTwoMeshesLocksTheFirstThenTheSecond() throws Exception {
        // The second held elsewhere: the call takes the first and waits for the second.
        xMapSolJacWhileHeld(b, () -> {
            for (int i = 0; i < 2000 && !SolutionFixtures.lockHeld(a); i++) sleep(10);
            assertTrue(SolutionFixtures.lockHeld(a));
            assertEquals(List.of(), log());
        });
        // The first held elsewhere: the second is not taken before it.
        XmeshFixtures.reset();
        xMapSolJacWhileHeld(a, () -> {
            sleep(200);
            assertFalse(SolutionFixtures.lockHeld(b));
            assertEquals(List.of(), log());
        });
    }

    private static void sleep(int ms) {
        try {
            Thread.sleep(ms);
        } catch (InterruptedException e) {
            throw new AssertionError(e);
        }
    }
}
