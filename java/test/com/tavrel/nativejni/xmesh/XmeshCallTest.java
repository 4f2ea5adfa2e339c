// What reaches the extended mesh and what comes back: argument order and fixed arguments from
// the stand-in's log, string, tag, list and 64-bit conversions, and results into out arrays.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class XmeshCallTest {
    private XmeshFixtures.Made m;
    private CPointer ws;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        XmeshFixtures.reset();
        m = new XmeshFixtures.Made();
        ws = m.xmesh();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        m.cleanup();
    }

    private static String last(String op) {
        List<String> c = XmeshFixtures.calls(op);
        assertTrue(!c.isEmpty(), op + " not called");
        return c.get(c.size() - 1);
    }

    @Test
    void argumentsReachTheOperationInItsOrderWithTheFixedOnes() {
        CPointer geom = m.box("geom");
        CPointer mesh = m.box("mesh");
        XmeshFixtures.reset();
        Xmesh.addGeometry(ws, 1, geom, 2.5, mesh, true, new String[][] {{"a"}, {"b", "c"}}, new String[] {"x"}, "g",
                7L, "s", "m", 9L);
        assertEquals("addGeometry(1, null, 2.5=0x4004000000000000, #1, true, [[\"a\"], [\"b\", \"c\"]], [\"x\"], tag(\"g\", 7), \"s\", "
                + "tag(\"m\", 9))", last("addGeometry"));
        Xmesh.setTempExpr(ws, 3, "a", "b");
        assertEquals("xSetConst(\"a\", \"b\", 3)", last("xSetConst"));
        Xmesh.getNDofs(ws, 5);
        assertEquals("getNDofs(5, false)", last("getNDofs"));
        Xmesh.getParticlePosNames(ws);
        assertEquals("xFindDofNames(4)", last("xFindDofNames"));
        Xmesh.getGeomSDimNames(ws, 2);
        Xmesh.getGeomSDimNamesFrame(ws, 2, null);
        Xmesh.getGeomSDimNamesFrame(ws, 2, "f\u0100\u00E9");
        assertEquals(List.of("getGeomSDimNames(2, \"\")", "getGeomSDimNames(2, \"\")",
                "getGeomSDimNames(2, \"f_\\xE9\")"), XmeshFixtures.calls("getGeomSDimNames"));
        Xmesh.clearWarnings(ws);
        assertEquals("clearWarnings(false)", last("clearWarnings"));
        Xmesh.getWarnings(ws);
        assertEquals("getWarnings(false)", last("getWarnings"));
        Xmesh.addFileResource(ws, "n\u0100", "p\u0100");
        assertEquals("addFileResource(\"n_\", u\"p\\u0100\")", last("addFileResource"));
        Xmesh.addElems(ws, null, null);
        assertEquals("addElems([])", last("addElems"));
        Xmesh.parseLSQFile(ws, m.list(), m.list(), null);
        assertTrue(last("parseLSQFile").endsWith(", [])"));
        Xmesh.setResidMCase(ws, 4, 6);
        assertEquals("setResidMCase(4, 6)", last("setResidMCase"));
        Xmesh.addXDAttachment(ws, 1, 2, new int[] {3}, null);
        assertEquals("addXDAttachment(1, 2, [3], [])", last("addXDAttachment"));
    }

    @Test
    void aNullStringElementFailsBeforeTheOperation() {
        assertThrows(RuntimeException.class, () -> Xmesh.setFieldNames(ws, new String[] {"a", null}));
        assertEquals(0, XmeshFixtures.calls("setFieldNames").size());
    }

    @Test
    void tagListsBecomePairsOfStringsAndLongs() {
        assertArrayEquals(new Object[0], Xmesh.getGeomTagPairs(ws));
        assertArrayEquals(new String[0], Xmesh.getGeomTags(ws));
        XmeshFixtures.scriptTags("getGeomTagPairs", new String[] {"g1", "g2"}, new long[] {7, 9}, false, false);
        assertArrayEquals(new Object[] {"g1", 7L, "g2", 9L}, Xmesh.getGeomTagPairs(ws));
        // Through the extended mesh itself: U+0100 narrows to '_', byte 0xE9 comes back as U+00E9.
        Xmesh.addUndefGeomTag(ws, 1, "a\u0100", 5L);
        Xmesh.addUndefGeomTag(ws, 2, "b\u00E9", 1L << 40);
        assertArrayEquals(new String[] {"a_", "b\u00E9"}, Xmesh.getGeomTags(ws));
        assertArrayEquals(new Object[] {"a_", 5L, "b\u00E9", 1L << 40}, Xmesh.getGeomTagPairs(ws));
        XmeshFixtures.scriptTags("getUsedMeshes", new String[] {"m"}, new long[] {-3}, true, false);
        assertArrayEquals(new Object[] {"m", -3L}, Xmesh.getUsedMeshes(ws, 1));
        XmeshFixtures.scriptTags("getUsedMeshes", new String[0], new long[0], true, true);
        assertEquals("Internal_error_xmesh_processing", XmeshFixtures.key(() -> Xmesh.getUsedMeshes(ws, 1)));
    }

    @Test
    void chainsComeBackAsTwoRows() {
        XmeshFixtures.scriptPairs("decomposeEdgesToChains", new int[] {1, 3}, new int[] {2, 4});
        assertArrayEquals(new int[][] {{1, 3}, {2, 4}}, Xmesh.decomposeEdgesToChainsN(new int[] {5}, null, true));
        assertEquals("decomposeEdgesToChains([5], [], true)", last("decomposeEdgesToChains"));
        assertArrayEquals(new int[][] {{}, {}}, Xmesh.decomposeEdgesToChainsN(null, null, false));
    }

    @Test
    void listsRoundTripRaggedAndEmpty() {
        assertArrayEquals(new int[0], Xmesh.getGeomNums(ws));
        assertArrayEquals(new double[0], Xmesh.getHorder(ws));
        assertArrayEquals(new String[0][], Xmesh.getUndefValuesNames(ws));
        assertArrayEquals(new String[0], Xmesh.getWarnings(ws));
        assertArrayEquals(new String[0][], Xmesh.getFieldCompNames(ws));
        String[][] ragged = {{"a"}, {}, {"b", "c\u00E9"}};
        Xmesh.setFieldCompNames(ws, ragged);
        Xmesh.setFieldCompNamesInternal(ws, new String[][] {{"i"}});
        assertArrayEquals(ragged, Xmesh.getFieldCompNames(ws));
        assertArrayEquals(new String[][] {{"i"}}, Xmesh.getFieldCompNamesInternal(ws));
        Xmesh.setFieldNames(ws, new String[] {"u", "v"});
        assertArrayEquals(new String[] {"u", "v"}, Xmesh.getFieldNames(ws));
        Xmesh.setMCaseTags(ws, new String[] {"mc"});
        assertArrayEquals(new String[] {"mc"}, Xmesh.getMCaseTags(ws));
        Xmesh.setGeomMap(ws, new int[] {3, 1});
        assertArrayEquals(new int[] {3, 1}, Xmesh.getGeomMap(ws));
        Xmesh.setDofVersion(ws, 8);
        assertEquals(8, Xmesh.getDofVersion(ws));
        Xmesh.setResidMCase(ws, 1, 5);
        assertEquals(5, Xmesh.getResidMCase(ws, 1));
        XmeshFixtures.addWarning(ws, "w\u00E9");
        assertArrayEquals(new String[] {"w\u00E9"}, Xmesh.getWarnings(ws));
        Xmesh.clearWarnings(ws);
        assertArrayEquals(new String[0], Xmesh.getWarnings(ws));
        XmeshFixtures.scriptStringRows("getUndefValuesNames", new String[][] {{"x"}, {}});
        assertArrayEquals(new String[][] {{"x"}, {}}, Xmesh.getUndefValuesNames(ws));
        XmeshFixtures.scriptString("getReferenceFrame", "r\u00E9");
        assertEquals("r\u00E9", Xmesh.getReferenceFrame(ws, 0));
        XmeshFixtures.scriptDoubles("getHorder", new double[] {1.5});
        assertArrayEquals(new double[] {1.5}, Xmesh.getHorder(ws));
        XmeshFixtures.scriptInts("getNGdof", new int[] {4, 5});
        assertArrayEquals(new int[] {4, 5}, Xmesh.getNDofsAll(ws));
    }

    @Test
    void sixtyFourBitResultsKeepAllTheirBits() {
        XmeshFixtures.scriptSize("getSizeInMemory", Long.MIN_VALUE);
        assertEquals(Long.MIN_VALUE, Xmesh.getSizeInMemory(ws));
        assertTrue(Xmesh.getNativeInstanceId(ws) > (1L << 32));
        XmeshFixtures.scriptId("getInstanceId", -(1L << 40));
        assertEquals(-(1L << 40), Xmesh.getNativeInstanceId(ws));
    }

    @Test
    void specificationIndicesGoIntoTheCallersArray() {
        int[] out = {-1, -1, -1};
        Xmesh.addElems(ws, new String[] {"a", "b"}, out);
        assertArrayEquals(new int[] {0, 1, -1}, out);
        int[] init = {-1};
        Xmesh.addElemInit(ws, new String[] {"i"}, init);
        assertArrayEquals(new int[] {0}, init);
        int[] reinit = {-1, -1};
        Xmesh.addElemReinit(ws, new String[] {"j"}, reinit, null, 2);
        assertArrayEquals(new int[] {1, -1}, reinit);
        assertArrayEquals(new String[] {"i", "j"}, Xmesh.getElemInit(ws));
        // Shorter: the VM's index exception, nothing written.
        int[] short1 = {-7};
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> Xmesh.addElems(ws, new String[] {"c", "d"}, short1));
        assertArrayEquals(new int[] {-7}, short1);
        // Null with a result: the class's internal error; null without one: nothing to write.
        assertEquals("Internal_error_xmesh_processing", XmeshFixtures.key(() -> Xmesh.addElems(ws, new String[] {"e"}, null)));
        Xmesh.addElems(ws, new String[0], null);
        Xmesh.replaceElems(ws, new String[] {"B"}, new int[] {1});
        assertArrayEquals(new String[] {"a", "B", "c", "d", "e"}, Xmesh.getElems(ws));
    }
}
