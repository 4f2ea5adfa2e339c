// The solution methods: what each passes to the native solution (the stand-in's log) or writes
// into its members, and what comes back; the set-up tree, string forms, order of the checks,
// the failure keys and -1 of getSolSize.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Supplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class SolutionTest {
    private final List<CPointer> solutions = new ArrayList<>();
    private final List<CPointer> others = new ArrayList<>();
    private CPointer sol;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        XmeshFixtures.reset();
        sol = solution(new Object());
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        for (CPointer p : solutions) Solution.cleanupWS(p);
        for (CPointer p : others) Prop.cleanupProp(p);
    }

    private CPointer solution(Object jsolution) {
        CPointer p = new CPointer();
        Solution.createSolution(p, jsolution);
        solutions.add(p);
        return p;
    }

    private CPointer list() {
        CPointer p = new CPointer();
        Prop.constructProp(p);
        others.add(p);
        return p;
    }

    private CPointer fullSol() {
        CPointer p = new CPointer();
        SolutionFixtures.makeFullSol(p);
        others.add(p);
        return p;
    }

    /** The result of call, or "!key" of its failure; arrays as lists. */
    private static Object outcome(Supplier<Object> call) {
        try {
            Object r = call.get();
            if (r instanceof Object[] a) return Arrays.asList(a);
            if (r instanceof double[] d) return Arrays.toString(d);
            if (r instanceof int[] i) return Arrays.toString(i);
            if (r instanceof long[] l) return Arrays.toString(l);
            return r;
        } catch (QnNativeException e) {
            return "!" + e.getMessageAt(0).key;
        }
    }

    private static Supplier<Object> run(Runnable r) {
        return () -> {
            r.run();
            return null;
        };
    }

    private static String joinedLog() {
        return String.join("; ", XmeshFixtures.plainLog());
    }

    private record Row(String name, Supplier<Object> call, String logged, Object result) {}

    @Test
    void eachMethodReachesItsOperationOrMemberAndConvertsTheResult() {
        final String max = "18446744073709551615";
        final String odd = "t\u0100\u0000\uD83D\uDE00";
        Object other = new Object();
        int[] nine = {0, 3, 0, 0, 0, 0, 0, 0, 5};
        Row[] rows = {
            new Row("isInitialized", () -> Solution.isInitialized(sol), "initialized()", false),
            new Row("attachToCpp", run(() -> Solution.attachToCpp(sol, other)),
                    "setJsolution(#1); migrateAcrossSolutionParts()", null),
            new Row("copySolutionMetaTo", run(() -> Solution.copySolutionMetaTo(sol, solution(null))),
                    "copySolutionMetaTo(#1)", null),
            new Row("getSolutionMeta", run(() -> Solution.getSolutionMeta(sol, solution(null))),
                    "getSolutionMeta(#1)", null),
            new Row("getClearedSolution", run(() -> Solution.getClearedSolution(sol, solution(null))),
                    "getClearedSolution(#1)", null),
            new Row("getType", () -> {
                XmeshFixtures.scriptInt("getType", 5);
                return Solution.getType(sol);
            }, "getType()", 5),
            new Row("isComplex", () -> {
                XmeshFixtures.scriptBool("isComplex", true);
                return Solution.isComplex(sol);
            }, "isComplex()", true),
            new Row("setMCase, getMCase", () -> {
                Solution.setMCase(sol, 4);
                return Solution.getMCase(sol);
            }, "setMCase(4); getMCase()", 4),
            new Row("getNGdofFull", () -> {
                XmeshFixtures.scriptInt("getNGdofFull", 12);
                return Solution.getNGdofFull(sol);
            }, "getNGdofFull()", 12),
            new Row("getNU", () -> {
                Solution.initZero(sol, 1, "u", nine, 1);
                XmeshFixtures.reset();
                return Solution.getNU(sol, 8);
            }, "getNU(8)", 5),
            new Row("getNU of -1, refused", () -> Solution.getNU(sol, -1), "getNU(" + max + ")",
                    "!Solution_index_out_of_range"),
            new Row("getSolSize", () -> {
                XmeshFixtures.scriptInt("getSolSize", 9);
                return Solution.getSolSize(sol);
            }, "getSolSize()", 9),
            new Row("sizeTList", () -> {
                SolutionFixtures.setTList(sol, new double[][] {{1}, {2}}, null);
                return Solution.sizeTList(sol);
            }, "sizeTList()", 2),
            new Row("areStaticDofsUpdated", () -> Solution.areStaticDofsUpdated(sol), "areStaticDofsUpdated()",
                    false),
            new Row("getSize", run(() -> Solution.getSize(sol, list())), "getSize(#1)", null),
            new Row("getExch", run(() -> Solution.getExch(sol, list())), "getExch(#1)", null),
            new Row("setExch", run(() -> Solution.setExch(sol, list())), "setExch(#1)", null),
            new Row("getU, result dropped", run(() -> {
                XmeshFixtures.scriptInt("getU", 7);
                Solution.getU(sol, fullSol());
            }), "getU(#1)", null),
            new Row("getU with k", run(() -> Solution.getU(sol, fullSol(), 3)), "getU(#1, 3, false)", null),
            new Row("setPName, getPName", () -> {
                Solution.setPName(sol, new String[] {"a", "b\u0100\u00E9"});
                return Solution.getPName(sol);
            }, "setPNameDangerous([\"a\", \"b_\\xE9\"]); getPName()", List.of("a", "b_\u00E9")),
            new Row("setPUnit, getPUnit", () -> {
                Solution.setPUnit(sol, null);
                return Solution.getPUnit(sol);
            }, "setPUnitDangerous([]); getPUnit()", List.of()),
            new Row("getTListRe", () -> {
                SolutionFixtures.setTList(sol, new double[][] {{1, 2, 3}, {4, 5}},
                        new double[][] {{-1, -2, -3}, {-4, -5}});
                return Solution.getTListRe(sol);
            }, "getTList()", "[1.0, 2.0, 3.0, 4.0, 5.0]"),
            new Row("getTListIm", () -> {
                SolutionFixtures.setTList(sol, new double[][] {{1, 2, 3}, {4, 5}},
                        new double[][] {{-1, -2, -3}, {-4, -5}});
                return Solution.getTListIm(sol);
            }, "getTList()", "[-1.0, -2.0, -3.0, -4.0, -5.0]"),
            new Row("getTListRe of an empty list", () -> Solution.getTListRe(sol), "getTList()", "[]"),
            new Row("getTListIm of a real list", () -> {
                SolutionFixtures.setTList(sol, new double[][] {{1, 2}}, null);
                return Solution.getTListIm(sol);
            }, "getTList()", "[0.0, 0.0]"),
            new Row("setTagListRe, getTagListRe", () -> {
                Solution.setTagListRe(sol, 1, -1, 2.5);
                return Solution.getTagListRe(sol, 1, -1);
            }, "setTagRe(1, " + max + ", 2.5); getTag(1, " + max + ")", "[2.5]"),
            new Row("getTagListRe of a tag never set", () -> Solution.getTagListRe(sol, 0, 2), "getTag(0, 2)",
                    "!Solution_index_out_of_range"),
            new Row("setTDescr, getTDescr", () -> {
                Solution.setTDescr(sol, odd);
                return Solution.getTDescr(sol);
            }, "", odd),
            new Row("setEigDescr, getEigDescr", () -> {
                Solution.setEigDescr(sol, odd);
                return Solution.getEigDescr(sol);
            }, "", odd),
            new Row("setTransVar, getTransVar", () -> {
                Solution.setTransVar(sol, null);
                return Solution.getTransVar(sol);
            }, "", ""),
            new Row("setHasMpfParams, getHasMpfParams", () -> {
                Solution.setHasMpfParams(sol, "h\u0100\u00E9");
                return Solution.getHasMpfParams(sol);
            }, "", "h_\u00E9"),
            new Row("setLoadCases appends", () -> {
                Solution.setLoadCases(sol, new String[] {"a"});
                Solution.setLoadCases(sol, new String[] {"b", odd});
                return Solution.getLoadCases(sol);
            }, "", List.of("a", "b", odd)),
            new Row("setLoadCases of null empties", () -> {
                Solution.setLoadCases(sol, new String[] {"a"});
                Solution.setLoadCases(sol, null);
                return Solution.getLoadCases(sol);
            }, "", List.of()),
            new Row("setTransform, getTransform", () -> {
                Solution.setTransform(sol, new String[] {"x\u0100", "y"});
                return Solution.getTransform(sol);
            }, "setTransform([\"x_\", \"y\"])", List.of("x_", "y")),
            new Row("setLibLoop replaces", () -> {
                Solution.setLibLoop(sol, new int[] {1, 2, 3});
                Solution.setLibLoop(sol, new int[] {4, 5});
                return Solution.getLibLoop(sol);
            }, "", "[4, 5]"),
            new Row("setLibLoop of null empties", () -> {
                Solution.setLibLoop(sol, new int[] {1});
                Solution.setLibLoop(sol, null);
                return Solution.getLibLoop(sol);
            }, "", "[]"),
            new Row("setClusterStorage, getClusterStorage", () -> {
                Solution.setClusterStorage(sol, "c\u0100");
                return Solution.getClusterStorage(sol);
            }, "setClusterStorage(\"c_\"); getClusterStorage()", "c_"),
            new Row("getNumBlocks", () -> Solution.getNumBlocks(sol), "getNumBlocks()", 0),
            new Row("addSolBlockTagsAndFilenames", () -> {
                Solution.addSolBlockTagsAndFilenames(sol, new long[] {9}, new String[] {"old"});
                Solution.addSolBlockTagsAndFilenames(sol, new long[] {1, 2}, new String[] {"a", "b", "c\u0100"});
                return Arrays.toString(Solution.getSolBlockTags(sol)) + " "
                        + Arrays.asList(Solution.getAllSolBlockFilenames(sol));
            }, "", "[1, 2] [a, b, c_]"),
            new Row("addSolBlockTagsAndFilenames of nulls", () -> {
                Solution.addSolBlockTagsAndFilenames(sol, new long[] {9}, new String[] {"old"});
                Solution.addSolBlockTagsAndFilenames(sol, null, null);
                return Arrays.toString(Solution.getSolBlockTags(sol)) + " "
                        + Arrays.asList(Solution.getAllSolBlockFilenames(sol));
            }, "", "[] []"),
            new Row("setSolBlockTagAndFilename grows both lists", () -> {
                Solution.setSolBlockTagAndFilename(sol, 3, 7, "f\u0100");
                return Arrays.toString(Solution.getSolBlockTags(sol)) + " "
                        + Arrays.asList(Solution.getAllSolBlockFilenames(sol));
            }, "", "[0, 0, 0, 7] [, , , f_]"),
            new Row("setSolBlockTagAndFilename keeps the other entries", () -> {
                Solution.addSolBlockTagsAndFilenames(sol, new long[] {1, 2, 3}, new String[] {"a"});
                Solution.setSolBlockTagAndFilename(sol, 1, 8, "g");
                return Arrays.toString(Solution.getSolBlockTags(sol)) + " "
                        + Arrays.asList(Solution.getAllSolBlockFilenames(sol));
            }, "", "[1, 8, 3] [a, g]"),
            new Row("setSolBlockTagAndFilename of -1, refused", () -> {
                Solution.setSolBlockTagAndFilename(sol, -1, 7, "f");
                return null;
            }, "", "!Internal_error_xmesh_processing"),
            new Row("setTagForSolBlockInRAM", () -> {
                Solution.setTagForSolBlockInRAM(sol, 1, 5);
                return Arrays.toString(Solution.getSolBlockTags(sol)) + " "
                        + Arrays.asList(Solution.getAllSolBlockFilenames(sol)) + " " + Solution.getNumBlocks(sol);
            }, "defineBlockStored(1); getNumBlocks()", "[0, 5] [, bmResource] 2"),
            new Row("getSolBlockFilename", () -> {
                Solution.addSolBlockTagsAndFilenames(sol, null, new String[] {"a", "b"});
                return Arrays.asList(Solution.getSolBlockFilename(sol, -1), Solution.getSolBlockFilename(sol, 1),
                        Solution.getSolBlockFilename(sol, 2));
            }, "", Arrays.asList(null, "b", null)),
            new Row("writeLastSolBlockToDisk", run(() -> Solution.writeLastSolBlockToDisk(sol)), "flush(true)",
                    null),
            new Row("setSolFilename, getSolFilename", () -> {
                Solution.setSolFilename(sol, "s\u0100");
                return Solution.getSolFilename(sol);
            }, "", "s_"),
            new Row("setSolStaticFilename, getSolStaticFilename", () -> {
                Solution.setSolStaticFilename(sol, "st");
                return Solution.getSolStaticFilename(sol);
            }, "", "st"),
            new Row("setSolutionTag sets an unset static tag", () -> {
                Solution.setSolutionTag(sol, 7);
                return Solution.getSolutionTag(sol) + " " + Solution.getSolutionStaticTag(sol);
            }, "", "7 7"),
            new Row("setSolutionTag keeps a set static tag", () -> {
                Solution.setSolutionStaticTag(sol, 5);
                Solution.setSolutionTag(sol, 1L << 40);
                return Solution.getSolutionTag(sol) + " " + Solution.getSolutionStaticTag(sol);
            }, "", (1L << 40) + " 5"),
            new Row("setFinished", () -> {
                Solution.setFinished(sol, true);
                boolean set = SolutionFixtures.finished(sol);
                Solution.setFinished(sol, false);
                return set + " " + SolutionFixtures.finished(sol);
            }, "", "true false"),
            new Row("untrackedTmpFiles, hasUntrackedTmpFiles", () -> {
                Solution.setFinished(sol, true);
                Solution.untrackedTmpFiles(sol, true);
                return Solution.hasUntrackedTmpFiles(sol);
            }, "", true),
            new Row("setSolutionStatic", run(() -> {
                CPointer part = new CPointer();
                SolutionStatic.createSolutionStatic(part);
                Solution.setSolutionStatic(sol, part);
                SolutionStatic.cleanupWS(part);
            }), "connectSolData(#1); migrateAcrossSolutionParts()", null),
            new Row("setROMConfig, getROMConfig", () -> {
                Solution.setROMConfig(sol, "r\u0100");
                return Solution.getROMConfig(sol);
            }, "setROMConfig(\"r_\"); getROMConfig()", "r_"),
        };
        for (Row r : rows) {
            for (CPointer p : solutions) Solution.cleanupWS(p);
            solutions.clear();
            sol = solution(new Object());
            XmeshFixtures.reset();
            Object got = outcome(r.call);
            assertEquals(r.result, got, r.name);
            assertEquals(r.logged, joinedLog(), r.name);
        }
    }

    @Test
    void initBuildsNineSlotsFromTheCounts() {
        Object[][] cases = {
            // type, counts, length, value (null: initZero), the call that init saw
            {0, new int[] {0, 3, 0, 0, 0, 0, 0, 0, 5}, 4, 1.5,
                "init(0, [\"u\"], tree[[]-, [1, 1, 1, 1], []-, []-, []-, []-, []-, []-, [1, 1, 1, 1]], "
                        + "[0, 3, 0, 0, 0, 0, 0, 0, 5], 1, false, 1.5)"},
            {2, new int[] {0, 3, 0, 0, 0, 0, 0, 0, 5}, 2, null,
                "init(2, [\"u\"], tree[[]-, [2, 2], []-, []-, []-, []-, []-, []-, [2, 2]], "
                        + "[0, 3, 0, 0, 0, 0, 0, 0, 5], 1, false, 0)"},
            // Twelve counts pass whole; only nine decide the slots.
            {1, new int[] {-1, 0, 0, 0, 0, 0, 0, 0, 1, 6, 6, 6}, 1, -2.0,
                "init(1, [\"u\"], tree[[]-, []-, []-, []-, []-, []-, []-, []-, [2]], "
                        + "[-1, 0, 0, 0, 0, 0, 0, 0, 1, 6, 6, 6], 1, false, -2)"},
            // No positive count: the length is not looked at.
            {0, new int[9], -5, null,
                "init(0, [\"u\"], tree[[]-, []-, []-, []-, []-, []-, []-, []-, []-], "
                        + "[0, 0, 0, 0, 0, 0, 0, 0, 0], 1, false, 0)"},
        };
        for (Object[] c : cases) {
            XmeshFixtures.reset();
            if (c[3] == null) Solution.initZero(sol, (int) c[0], "u", (int[]) c[1], (int) c[2]);
            else Solution.initVal(sol, (int) c[0], "u", (int[]) c[1], (int) c[2], (double) c[3]);
            assertEquals(c[4], joinedLog());
        }
        XmeshFixtures.reset();
        Solution.initZero(sol, 0, null, new int[9], 0);
        assertTrue(joinedLog().startsWith("init(0, [\"\"], "));
        assertTrue(Solution.isInitialized(sol));
    }

    @Test
    void initRefusesShortCountsAndNegativeLengthsBeforeTheCall() {
        CPointer fresh = solution(null);
        XmeshFixtures.reset();
        QnNativeException e = XmeshFixtures.failure(() -> Solution.initVal(fresh, 0, "u", new int[] {1, 2, 3}, 1, 0));
        assertEquals("Internal_error_xmesh_processing", e.getMessageAt(0).key);
        assertEquals("counts has length 3, needs 9", e.getMessageAt(0).detail);
        assertEquals("Solution", e.getMessageAt(0).file);
        assertEquals("Internal_error_xmesh_processing",
                XmeshFixtures.key(() -> Solution.initZero(fresh, 0, "u", null, 1)));
        QnNativeException oom = XmeshFixtures.failure(
                () -> Solution.initZero(fresh, 0, "u", new int[] {0, 0, 1, 0, 0, 0, 0, 0, 0}, -1));
        assertEquals("Out_of_memory_xmesh_processing", oom.getMessageAt(0).key);
        assertEquals(0, XmeshFixtures.calls("init").size());
        assertEquals(false, Solution.isInitialized(fresh));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Solution.initVal(new CPointer(), 0, "u", null, 1, 0)));
    }

    @Test
    void threeSettersConvertBeforeTheyLookAtTheWorkSpace() {
        CPointer empty = new CPointer();
        String[] bad = {"a", null};
        Object[][] cases = {
            {"setPName", (Runnable) () -> Solution.setPName(empty, bad), "JNI_exception"},
            {"setPUnit", (Runnable) () -> Solution.setPUnit(empty, bad), "JNI_exception"},
            {"setLoadCases", (Runnable) () -> Solution.setLoadCases(empty, bad), "Internal_error_JNI"},
            {"setTransform", (Runnable) () -> Solution.setTransform(empty, bad), "Internal_error_JNI"},
            {"addSolBlockTagsAndFilenames", (Runnable) () -> Solution.addSolBlockTagsAndFilenames(empty, null, bad),
                "Internal_error_JNI"},
        };
        for (Object[] c : cases) assertEquals("!" + c[2], outcome(run((Runnable) c[1])), (String) c[0]);
    }

    @Test
    void aNullElementLeavesTheListsAsTheyWere() {
        Solution.setLoadCases(sol, new String[] {"x"});
        Solution.addSolBlockTagsAndFilenames(sol, new long[] {4}, new String[] {"f"});
        Runnable[] calls = {
            () -> Solution.setLoadCases(sol, new String[] {"a", null}),
            () -> Solution.addSolBlockTagsAndFilenames(sol, new long[] {1, 2}, new String[] {"a", null}),
        };
        for (Runnable r : calls) {
            try {
                r.run();
                throw new AssertionError("no failure");
            } catch (QnNativeException e) {
                assertEquals("JNI_exception", e.getMessageAt(0).key);
            }
        }
        assertEquals(List.of("x"), Arrays.asList(Solution.getLoadCases(sol)));
        assertArrayEquals(new long[] {4}, Solution.getSolBlockTags(sol));
        assertEquals(List.of("f"), Arrays.asList(Solution.getAllSolBlockFilenames(sol)));
    }

    @Test
    void getSolSizeAnswersMinusOneAfterAFailure() {
        Object[][] cases = {
            {new CPointer(), XmeshFixtures.NONE, "Internal_error_JNI"},
            {sol, XmeshFixtures.BAD_ALLOC, "Out_of_memory_xmesh_processing"},
            {sol, XmeshFixtures.RUNTIME_ERROR, "Internal_error_xmesh_processing"},
            {sol, XmeshFixtures.EXCEPTION, "Stand_in_key"},
        };
        for (Object[] c : cases) {
            XmeshFixtures.reset();
            XmeshFixtures.fail("getSolSize", (int) c[1], "Stand_in_key");
            Object[] got = SolutionFixtures.solSizeCall((CPointer) c[0]);
            assertEquals(-1, got[0]);
            assertEquals(c[2], ((QnNativeException) got[1]).getMessageAt(0).key);
        }
    }

    @Test
    void failuresCarryTheClassKeysAndFile() {
        XmeshFixtures.fail("getType", XmeshFixtures.BAD_ALLOC, "");
        QnNativeException e = XmeshFixtures.failure(() -> Solution.getType(sol));
        assertEquals("Out_of_memory_xmesh_processing", e.getMessageAt(0).key);
        assertEquals("Solution", e.getMessageAt(0).file);
        XmeshFixtures.fail("flush", XmeshFixtures.RUNTIME_ERROR, "disk");
        e = XmeshFixtures.failure(() -> Solution.writeLastSolBlockToDisk(sol));
        assertEquals("Internal_error_xmesh_processing", e.getMessageAt(0).key);
        assertEquals("disk", e.getMessageAt(0).detail);
        XmeshFixtures.fail("defineBlockStored", XmeshFixtures.EXCEPTION, "Stand_in_key");
        assertEquals("Stand_in_key", XmeshFixtures.key(() -> Solution.setTagForSolBlockInRAM(sol, 0, 1)));
    }

    @Test
    void workSpacesShareOneSolution() {
        Object jsol = new Object();
        CPointer a = new CPointer();
        Solution.createSolution(a, jsol);
        assertSame(jsol, SolutionFixtures.jsolution(a));
        long peer = a.peer;
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Solution.createSolution(a, null)));
        assertEquals(peer, a.peer);
        CPointer proxy = solution(null);
        Solution.initProxy(a, proxy);
        Solution.setTDescr(a, "shared");
        Solution.cleanupWS(a);
        assertEquals(0, a.peer);
        assertEquals("shared", Solution.getTDescr(proxy));
        CPointer b = solution(null);
        Solution.updateFromProxy(b, proxy);
        assertTrue(XmeshFixtures.sameObject(b, proxy));
        XmeshFixtures.reset();
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Solution.copySolutionMetaTo(b, new CPointer())));
        assertEquals(0, XmeshFixtures.plainLog().length);
        CPointer target = solution(null);
        Solution.getSolutionMeta(b, target);
        assertEquals("shared", Solution.getTDescr(target));
    }

    @Test
    void usedUtypesOutsideTheListAreNotUsed() {
        SolutionFixtures.setUsedUtypes(sol, new boolean[] {true, false, true});
        boolean[] got = new boolean[5];
        int[] types = {-1, 0, 1, 2, 3};
        for (int i = 0; i < types.length; i++) got[i] = Solution.getUsedUtypes(sol, types[i]);
        assertArrayEquals(new boolean[] {false, true, false, true, false}, got);
        assertNull(outcome(() -> null));
    }
}
