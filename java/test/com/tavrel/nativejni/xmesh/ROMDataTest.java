// Reduced-order-model data: taken from a solution (shared) or made new, entries read by name
// with their sizes, realness and values, the configuration text of the solution, the class's
// keys and the release of a work space.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class ROMDataTest {
    private CPointer sol, rom;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        XmeshFixtures.reset();
        sol = new CPointer();
        Solution.createSolution(sol, null);
        rom = new CPointer();
        Solution.getROMData(sol, rom);
    }

    @AfterEach
    void tearDown() {
        ROMData.cleanupWS(rom);
        Solution.cleanupWS(sol);
    }

    @Test
    void entriesAreReadByNameFromTheSolutionsData() {
        SolutionFixtures.setRomEntry(rom, "A", 2, 3, false, new double[] {1, 2}, new double[] {-1, -2});
        SolutionFixtures.setRomEntry(rom, "", 0, 0, true, new double[0], null);
        CPointer again = new CPointer();
        Solution.getROMData(sol, again);
        assertTrue(XmeshFixtures.sameObject(rom, again));
        assertEquals(2, ROMData.getM(again, "A"));
        assertEquals(3, ROMData.getN(again, "A"));
        assertFalse(ROMData.isReal(again, "A"));
        assertArrayEquals(new double[] {1, 2}, ROMData.getVector(again, "A"));
        assertArrayEquals(new double[] {-1, -2}, ROMData.getVectorImag(again, "A"));
        // A null name is the empty one.
        assertTrue(ROMData.isReal(again, null));
        assertArrayEquals(new double[0], ROMData.getVector(again, null));
        assertArrayEquals(new double[0], ROMData.getVectorImag(again, null));
        assertEquals("ROM_entry_not_found", XmeshFixtures.key(() -> ROMData.getM(again, "B")));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Solution.getROMData(sol, again)));
        ROMData.cleanupWS(again);
        assertEquals(0, again.peer);
        assertEquals(2, ROMData.getM(rom, "A"));
        Solution.setROMConfig(sol, "c\u0100");
        assertEquals("c_", Solution.getROMConfig(sol));
    }

    @Test
    void keysOfTheClassAndEmptyWorkSpaces() {
        CPointer fresh = new CPointer();
        ROMData.createROMData(fresh);
        assertEquals("ROM_entry_not_found", XmeshFixtures.key(() -> ROMData.isReal(fresh, "x")));
        var e = XmeshFixtures.failure(() -> ROMData.createROMData(fresh));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        ROMData.cleanupWS(fresh);
        Runnable[] calls = {
            () -> ROMData.getM(fresh, "x"), () -> ROMData.getN(fresh, "x"), () -> ROMData.isReal(fresh, "x"),
            () -> ROMData.getVector(fresh, "x"), () -> ROMData.getVectorImag(fresh, "x"),
        };
        for (Runnable r : calls) assertEquals("Internal_error_JNI", XmeshFixtures.key(r));
    }

    @Test
    void failuresOfTheModelDataReachJavaWithEachMethodsKeys() {
        CPointer fresh = new CPointer();
        Object[][] cases = {
            {"ROMData", (Runnable) () -> ROMData.createROMData(fresh), "Internal_error_exch_processing"},
            {"getM", (Runnable) () -> ROMData.getM(rom, "x"), "Internal_error_romdata_processing"},
        };
        try {
            for (Object[] c : cases) {
                String op = (String) c[0];
                SolutionFixtures.romFail(op, XmeshFixtures.BAD_ALLOC, "");
                var e = XmeshFixtures.failure((Runnable) c[1]);
                assertEquals("Out_of_memory_when_transferring_data", e.getMessageAt(0).key, op);
                assertEquals("ROMData", e.getMessageAt(0).file, op);
                SolutionFixtures.romFail(op, XmeshFixtures.RUNTIME_ERROR, "r");
                assertEquals(c[2], XmeshFixtures.key((Runnable) c[1]), op);
                SolutionFixtures.romReset();
            }
            assertEquals(0, fresh.peer);
        } finally {
            SolutionFixtures.romReset();
        }
    }
}
