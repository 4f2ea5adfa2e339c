// Blocks and static parts as Java objects: made new, shared with a solution's slot or static
// part, refused for a filled receiver, and taken from an address only when it is a live slot.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class SolutionBlockTest {
    private CPointer sol;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        XmeshFixtures.reset();
        sol = new CPointer();
        Solution.createSolution(sol, null);
        Solution.setTagForSolBlockInRAM(sol, 2, 1);
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        Solution.cleanupWS(sol);
    }

    @Test
    void blocksAreMadeNewOrSharedWithTheSolutionsSlot() {
        CPointer made = new CPointer();
        SolutionBlock.createSolutionBlock(made);
        assertFalse(SolutionFixtures.blockFlag(made));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> SolutionBlock.createSolutionBlock(made)));

        CPointer a = new CPointer();
        CPointer b = new CPointer();
        SolutionBlock.getSolutionBlock(a, sol, 1);
        SolutionBlock.getSolutionBlock(b, sol, 1);
        assertTrue(XmeshFixtures.sameObject(a, b));
        assertFalse(XmeshFixtures.sameObject(a, made));
        SolutionBlock.cleanupWS(a);
        assertTrue(SolutionFixtures.blockFlag(b));

        XmeshFixtures.reset();
        CPointer c = new CPointer();
        assertEquals("Solution_index_out_of_range", XmeshFixtures.key(() -> SolutionBlock.getSolutionBlock(c, sol, 3)));
        assertEquals("Solution_index_out_of_range", XmeshFixtures.key(() -> SolutionBlock.getSolutionBlock(c, sol, -1)));
        assertEquals(0, c.peer);
        assertEquals("Internal_error_JNI",
                XmeshFixtures.key(() -> SolutionBlock.getSolutionBlock(c, new CPointer(), 0)));
        SolutionBlock.getEmptySolutionBlock(c, sol, 2);
        assertFalse(SolutionFixtures.blockFlag(c));
        assertEquals("getBlock(3); getBlock(-1); getEmptyBlock(2)", String.join("; ", XmeshFixtures.log()));

        SolutionBlock.initProxy(b, made);
        assertTrue(XmeshFixtures.sameObject(b, made));
        SolutionBlock.updateFromProxy(c, made);
        assertTrue(XmeshFixtures.sameObject(c, b));
        for (CPointer p : new CPointer[] {made, b, c}) SolutionBlock.cleanupWS(p);
    }

    @Test
    void anAddressIsReadOnlyWhenItIsALiveSlot() {
        long slot = SolutionFixtures.blockSlot(sol, 2);
        CPointer byAddress = new CPointer();
        SolutionBlock.getSolutionBlock2(byAddress, slot);
        CPointer byIndex = new CPointer();
        SolutionBlock.getSolutionBlock(byIndex, sol, 2);
        assertTrue(XmeshFixtures.sameObject(byAddress, byIndex));

        CPointer other = new CPointer();
        Solution.createSolution(other, null);
        Solution.setTagForSolBlockInRAM(other, 0, 1);
        long stale = SolutionFixtures.blockSlot(other, 0);
        Solution.cleanupWS(other);
        long[] refused = {0, 8, slot + 1, stale};
        for (long address : refused) {
            CPointer p = new CPointer();
            var e = XmeshFixtures.failure(() -> SolutionBlock.getSolutionBlock2(p, address));
            assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
            assertEquals("SolutionBlock", e.getMessageAt(0).file);
            assertTrue(e.getMessageAt(0).detail.endsWith(" " + address), e.getMessageAt(0).detail);
            assertEquals(0, p.peer);
        }
        SolutionBlock.cleanupWS(byAddress);
        SolutionBlock.cleanupWS(byIndex);
    }

    @Test
    void staticPartsAreSharedWithTheSolution() {
        CPointer part = new CPointer();
        SolutionStatic.createSolutionStatic(part);
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> SolutionStatic.createSolutionStatic(part)));
        assertFalse(SolutionFixtures.isStaticOf(part, sol));
        Solution.setSolutionStatic(sol, part);
        assertTrue(SolutionFixtures.isStaticOf(part, sol));

        CPointer taken = new CPointer();
        SolutionStatic.getSolutionStatic(taken, sol);
        assertTrue(XmeshFixtures.sameObject(taken, part));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> SolutionStatic.getSolutionStatic(taken, sol)));
        // The part outlives the solution in the objects that hold it.
        Solution.cleanupWS(sol);
        SolutionStatic.cleanupWS(part);
        CPointer proxy = new CPointer();
        SolutionStatic.createSolutionStatic(proxy);
        SolutionStatic.initProxy(taken, proxy);
        assertTrue(XmeshFixtures.sameObject(taken, proxy));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> SolutionStatic.updateFromProxy(part, proxy)));
        SolutionStatic.cleanupWS(taken);
        SolutionStatic.cleanupWS(proxy);
        Solution.createSolution(sol, null);
    }
}
