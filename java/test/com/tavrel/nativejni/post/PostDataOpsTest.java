// The forwarding methods of result data, one table row per method: the Java call, the
// operation logged with its converted arguments, and the Java result; then the lists of
// objects, the copies that operations may change, the ragged matrices, the split into the
// Java side's own objects and the particle members.
package com.tavrel.nativejni.post;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.xmesh.Xmesh;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Supplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class PostDataOpsTest {
    private final List<CPointer> made = new ArrayList<>();
    private CPointer ws;
    private CPointer src;

    @BeforeAll
    static void start() {
        PostDataFixtures.start();
    }

    @BeforeEach
    void setUp() {
        ws = make();
        src = make();
        PostDataFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        PostDataFixtures.reset();
        for (CPointer p : made) PostData.cleanupWS(p);
    }

    private CPointer make() {
        CPointer p = new CPointer();
        PostData.initWS(p, 0, 0);
        made.add(p);
        return p;
    }

    private static Supplier<Object> run(Runnable r) {
        return () -> {
            r.run();
            return null;
        };
    }

    record Row(String log, Supplier<Object> call, Object result) {}

    private final int[] l = {3, -1};
    private final int[] l2 = {0};
    private final double[] v = {0.5, -2};
    private final double[][] m = {{1, 2}, {3}};

    // One row per forwarding method: the entry it logs, the call, and its result.
    private Row[] operationRows() {
        return new Row[] {
                new Row("addPoint([0.5, -2], [], 7)", () -> PostData.addPoint(ws, v, null, 7), 41),
                new Row("affineTransform([[1, 2], [3, 0]], [0.5, -2])", run(() -> PostData.affineTransform(ws, m, v)),
                        null),
                new Row("affineTransformD([], [], [3, -1], [0])",
                        run(() -> PostData.affineTransformD(ws, null, null, l, l2)), null),
                new Row("scalePoints(2.5)", run(() -> PostData.scalePoints(ws, 2.5)), null),
                new Row("scalePoints([0.5, -2])", run(() -> PostData.scalePoints2(ws, v)), null),
                new Row("scaleData(3)", run(() -> PostData.scaleData(ws, 3)), null),
                new Row("scaleData(3, [3, -1])", run(() -> PostData.scaleData(ws, l, 3)), null),
                new Row("scaleElems(#1, 0.25)", run(() -> PostData.scaleElems(ws, src, 0.25)), null),
                new Row("shiftData(-1)", run(() -> PostData.shiftData(ws, -1)), null),
                new Row("cylProjection([0.5, -2], [], 1, 2, [[1, 2], [3, 0]])",
                        run(() -> PostData.cylProjection(ws, v, new double[0], 1, 2, m)), null),
                new Row("dataProjection([3, -1], [], true)", run(() -> PostData.dataProjection(ws, l, null, true)),
                        null),
                new Row("setDataProj([0.5, -2])", run(() -> PostData.setDataProj(ws, v)), null),
                new Row("embed(2)", run(() -> PostData.embed(ws, 2)), null),
                new Row("copyNormalsToD(-3)", run(() -> PostData.copyNormalsToD(ws, -3)), null),
                new Row("copyD(#1)", run(() -> PostData.copyD(ws, src)), null),
                new Row("copyD(#1, 1, 2, 3)", run(() -> PostData.copyD(ws, src, 1, 2, 3)), null),
                new Row("copyD(#1, [3, -1])", run(() -> PostData.copyD(ws, src, l)), null),
                new Row("copyD(#1, [3, -1], [])", run(() -> PostData.copyD(ws, src, l, null)), null),
                new Row("copyD([#1, null], #2, 4)",
                        run(() -> PostData.copyD(ws, new CPointer[] {src, new CPointer()}, ws, 4)), null),
                new Row("copyP(#1, 5, 6)", run(() -> PostData.copyP(ws, src, 5, 6)), null),
                new Row("copyT(#1)", run(() -> PostData.copyT(ws, src)), null),
                new Row("copyDtoP(#1, [3, -1])", run(() -> PostData.copyDtoP(ws, src, l)), null),
                new Row("copyPtoD(#1, [])", run(() -> PostData.copyPtoD(ws, src, null)), null),
                new Row("transposeD(#1)", run(() -> PostData.transposeD(ws, src)), null),
                new Row("concat(8)", run(() -> PostData.concat(ws, 8)), null),
                new Row("concat([#1, #2], false)", run(() -> PostData.concat(ws, new CPointer[] {src, ws}, false)),
                        null),
                new Row("concat([], true)", run(() -> PostData.concat(ws, null, true)), null),
                new Row("concatSolNum([0.5, -2], 1, 2, true, [[1, 2], [3]], 3)",
                        run(() -> PostData.concatSolNum(ws, v, 1, 2, true, m, "not read", 3)), null),
                new Row("boundary(#1, true, false, false, true)",
                        run(() -> PostData.boundary(ws, src, true, false, false, true)), null),
                new Row("delaunay()", run(() -> PostData.delaunay(ws)), null),
                new Row("decomposeEdgeChains()", run(() -> PostData.decomposeEdgeChains(ws)), null),
                new Row("invertElements()", run(() -> PostData.invertElements(ws)), null),
                new Row("invertInvertedElements()", run(() -> PostData.invertInvertedElements(ws)), null),
                new Row("filterData(1, -2, 0.5)", run(() -> PostData.filterData(ws, 1, -2, 0.5)), null),
                new Row("filterDataRows([3, -1])", run(() -> PostData.filterDataRows(ws, l)), null),
                new Row("filterElems(4, 1e+300)", run(() -> PostData.filterElems(ws, 4, 1e300)), null),
                new Row("filterElemsThreshold(#1, 2, [3, -1], -0.5)",
                        run(() -> PostData.filterElemsThreshold(ws, src, 2, l, -0.5)), null),
                new Row("filterPoints([3, -1])", run(() -> PostData.filterPoints(ws, l)), null),
                new Row("filterPoints(9, [0])", run(() -> PostData.filterPoints2(ws, 9, l2)), null),
                new Row("filterPoints(9, 1, 2)", run(() -> PostData.filterPoints4(ws, 9, 1, 2)), null),
                new Row("filterPoints([true, false, true])",
                        run(() -> PostData.filterPoints5(ws, new boolean[] {true, false, true})), null),
                new Row("filterPoints([])", run(() -> PostData.filterPoints5(ws, null)), null),
                new Row("filterPointsRandom(10, 0.1)", run(() -> PostData.filterPointsRandom(ws, 10, 0.1)), null),
                new Row("removeNaNInfElems(false, true)", run(() -> PostData.removeNaNInfElems(ws, false, true)),
                        null),
                new Row("removeOutsideBox([0.5, -2])", run(() -> PostData.removeOutsideBox(ws, v)), null),
                new Row("pack(true, true, false, false, [3, -1])",
                        run(() -> PostData.pack(ws, true, true, false, false, l)), null),
                new Row("generatePointPartition(#1, 3, [0])",
                        run(() -> PostData.generatePointPartition(ws, src, 3, l2)), null),
                new Row("sortByCoordinate(-1)", run(() -> PostData.sortByCoordinate(ws, -1)), null),
                new Row("sortByData(2)", run(() -> PostData.sortByData(ws, 2)), null),
                new Row("groupSplit([])", run(() -> PostData.splitByGroup(ws, null)), null),
                new Row("smoothData([3, -1], [0], false, 0.75)",
                        run(() -> PostData.smoothData(ws, l, l2, false, 0.75)), null),
                new Row("setDConditional(1.5, 2, [3, -1], [0], true)",
                        run(() -> PostData.setDConditional(ws, 1.5, 2, l, l2, true)), null),
                new Row("filterParticles(0.125)", run(() -> PostData.filterParticles(ws, 0.125)), null),
                new Row("createRibbon(4, 5)", run(() -> PostData.createRibbon(ws, 4, 5)), null),
                new Row("autoFocusRays([0.5, -2], [3, -1], 6)",
                        () -> PostData.autoFocusRays(ws, v, new double[] {3, -1}, 6), new double[] {1, 2}),
        };
    }

    private static void scriptResults() {
        PostDataFixtures.scriptInt("addPoint", 41);
        PostDataFixtures.scriptDoubles("autoFocusRays", new double[] {1, 2});
    }

    private static void assertResult(Object expected, Object got, String at) {
        if (expected instanceof double[] d) assertArrayEquals(d, (double[]) got, at);
        else assertEquals(expected, got, at);
    }

    @Test
    void everyOperationForwardsItsArgumentsInOrder() {
        for (Row r : operationRows()) {
            PostDataFixtures.reset();
            scriptResults();
            Object got = r.call.get();
            assertEquals(List.of(r.log), List.of(PostDataFixtures.plainLog()), r.log);
            assertResult(r.result, got, r.log);
        }
        // The operations that may change their copies left the Java arrays as they were.
        assertArrayEquals(new double[] {0.5, -2}, v);
        assertArrayEquals(new int[] {3, -1}, l);
    }

    // Calls that none of the tables of forwarding and reshaping methods makes, with the entries
    // each logs.
    private Call[] remainingCalls(CPointer proxy, CPointer fresh) {
        return new Call[] {
                new Call(() -> PostData.initWS(fresh, 1, 2), "PostData(1, 2)"),
                new Call(() -> PostData.cleanupWSPtr(fresh)),
                new Call(() -> PostData.cleanupWS(fresh)),
                new Call(() -> PostData.initWSCopy(fresh, ws)),
                new Call(() -> PostData.cleanupWS(fresh)),
                new Call(() -> PostData.initProxy(ws, proxy)),
                new Call(() -> PostData.updateFromProxy(proxy, ws)),
                new Call(() -> PostData.share(ws, src), "share(#1)"),
                new Call(() -> PostData.isEqualMesh(ws, src, 0.5), "isEqualMesh(#1, 0.5)"),
                new Call(() -> PostData.getElemVolume(ws), "getElemVolume()"),
                new Call(() -> PostData.getSizeInMemory(ws), "getSizeInMemory()"),
                new Call(() -> PostData.getDescription(ws)),
                new Call(() -> PostData.getSDim(ws)),
                new Call(() -> PostData.getNPoints(ws)),
                new Call(() -> PostData.getNPointsD(ws)),
                new Call(() -> PostData.getNData(ws)),
                new Call(() -> PostData.getNElemsT(ws)),
                new Call(() -> PostData.getNRowsT(ws)),
                new Call(() -> PostData.getNGroups(ws)),
                new Call(() -> PostData.setNPoints(ws, 2), "setNPoints(2)"),
                new Call(() -> PostData.setNData(ws, 1), "setNData(1)"),
                new Call(() -> PostData.setP(ws, new double[][] {{1, 2}})),
                new Call(() -> PostData.getP(ws)),
                new Call(() -> PostData.getPMax(ws, 0)),
                new Call(() -> PostData.getPMin(ws, 0)),
                new Call(() -> PostData.setT(ws, new int[][] {{0, 1}})),
                new Call(() -> PostData.getT(ws)),
                new Call(() -> PostData.setD(ws, new double[][] {{1, 2}})),
                new Call(() -> PostData.setDRow(ws, v, 1)),
                new Call(() -> PostData.setDRow2(ws, 4, 1)),
                new Call(() -> PostData.setGrouping(ws, l)),
                new Call(() -> PostData.getGrouping(ws)),
                new Call(() -> PostData.setD(ws, m, l, false), "setD([[1, 2], [3]], [3, -1], false)"),
                new Call(() -> PostData.getPMinMaxNoNaN(ws, l), "getPMinMaxNoNaN([3, -1])"),
                new Call(() -> PostData.getDMinMax(ws, 1, true), "getDMinMax(1, true)"),
                new Call(() -> PostData.getDataMaxNorm(ws, l2), "maxDataNorm([0])"),
                new Call(() -> PostData.getParttime(ws)),
                new Call(() -> PostData.getPartvel(ws)),
                new Call(() -> PostData.getParthstart(ws)),
                new Call(() -> PostData.getParthmax(ws)),
                new Call(() -> PostData.getParttend(ws)),
                new Call(() -> PostData.getPartmaxsteps(ws)),
                new Call(() -> PostData.getPartstill(ws)),
                new Call(() -> PostData.clear(ws), "clear()"),
        };
    }

    record Call(Runnable call, String... log) {}

    // The entries logged since before, checked to have been made with no guard, lock or
    // runnable: no result-data method is exclusive or reaches Java's environment.
    private static List<String> loggedSince(int before, String at) {
        String[] log = PostDataFixtures.plainLog();
        String[] flags = PostDataFixtures.flags();
        for (int i = before; i < log.length; ++i) assertEquals("-", flags[i], at + ": " + log[i]);
        return List.of(log).subList(before, log.length);
    }

    @Test
    void everyMethodRunsWhileAnExclusiveCallWaitsElsewhere() throws Exception {
        CPointer xmesh = new CPointer();
        Xmesh.createEmptyXmesh(xmesh);
        CPointer filled = make();
        CPointer proxy = make();
        CPointer fresh = new CPointer();
        PostDataArraysTest.fill(filled);
        PostDataFixtures.reset();
        // The rows name src #1 and ws #2.
        assertEquals("#1", PostDataFixtures.objectTag(src));
        assertEquals("#2", PostDataFixtures.objectTag(ws));
        PostDataFixtures.latch("getNStateDofs");
        AtomicReference<Throwable> held = new AtomicReference<>();
        Thread exclusive = new Thread(() -> {
            try {
                Xmesh.getNStateDofs(xmesh, 0);
            } catch (Throwable t) {
                held.set(t);
            }
        });
        exclusive.start();
        try {
            assertTrue(PostDataFixtures.awaitLatched("getNStateDofs", 1, 10000));
            for (Row r : operationRows()) {
                scriptResults();
                int before = PostDataFixtures.log().length;
                Object got = r.call.get();
                assertEquals(List.of(r.log), loggedSince(before, r.log), r.log);
                assertResult(r.result, got, r.log);
            }
            for (PostDataArraysTest.Row r : PostDataArraysTest.reshapingRows(filled)) {
                int before = PostDataFixtures.log().length;
                PostDataArraysTest.assertReshaped(r);
                assertEquals(List.of(), loggedSince(before, r.name()), r.name());
            }
            Call[] calls = remainingCalls(proxy, fresh);
            for (int i = 0; i < calls.length; ++i) {
                int before = PostDataFixtures.log().length;
                calls[i].call.run();
                assertEquals(List.of(calls[i].log), loggedSince(before, "call " + i), "call " + i);
            }
            assertTrue(exclusive.isAlive());
        } finally {
            PostDataFixtures.release("getNStateDofs");
            exclusive.join();
            PostData.cleanupWS(fresh);
            Xmesh.cleanupWS(xmesh);
        }
        assertNull(held.get());
    }

    @Test
    void sameObjectAsTargetAndSourceAndResultsNotScripted() {
        PostData.copyD(ws, ws);
        PostData.transposeD(ws, ws);
        assertEquals(List.of("copyD(" + PostDataFixtures.objectTag(ws) + ")",
                "transposeD(" + PostDataFixtures.objectTag(ws) + ")"), List.of(PostDataFixtures.plainLog()));
        assertEquals(0, PostData.addPoint(ws, null, null, 0));
        assertArrayEquals(new double[0], PostData.autoFocusRays(ws, null, null, 0));
        // A proxy passes the shared object.
        CPointer proxy = new CPointer();
        made.add(proxy);
        PostData.initWS(proxy, 0, 0);
        PostData.initProxy(src, proxy);
        PostDataFixtures.reset();
        PostData.copyT(ws, proxy);
        assertEquals(List.of("copyT(" + PostDataFixtures.objectTag(src) + ")"), List.of(PostDataFixtures.plainLog()));
    }

    @Test
    void listsAndMatricesRefusedBeforeTheCall() {
        CPointer other = new CPointer();
        PostDataFixtures.makeXmeshBox(other);
        CPointer empty = make();
        PostData.cleanupWSPtr(empty);
        try {
            PostDataFixtures.reset();
            record Bad(String name, Runnable call, String key) {}
            double[][] ragged = {{1}, {2, 3}};
            Bad[] bad = {
                    new Bad("null element", () -> PostData.concat(ws, new CPointer[] {src, null}, true),
                            "JNI_exception"),
                    new Bad("null element of copyD", () -> PostData.copyD(ws, new CPointer[] {null}, src, 1),
                            "JNI_exception"),
                    new Bad("list before source", () -> PostData.copyD(ws, new CPointer[] {null}, other, 1),
                            "JNI_exception"),
                    new Bad("source of another class", () -> PostData.copyD(ws, new CPointer[0], other, 1),
                            "Internal_error_JNI"),
                    new Bad("element of another class", () -> PostData.splitByGroup(ws, new CPointer[] {other}),
                            "Internal_error_JNI"),
                    new Bad("empty source", () -> PostData.copyT(ws, empty), "Internal_error_JNI"),
                    new Bad("ragged matrix", () -> PostData.affineTransform(ws, ragged, null),
                            "Irregular_number_of_columns"),
                    new Bad("ragged matrix of D", () -> PostData.affineTransformD(ws, ragged, null, null, null),
                            "Irregular_number_of_columns"),
                    new Bad("ragged projection", () -> PostData.cylProjection(ws, null, null, 0, 0, ragged),
                            "Irregular_number_of_columns"),
            };
            for (Bad b : bad) assertEquals(b.key, PostDataFixtures.key(b.call), b.name);
            assertEquals(0, PostDataFixtures.plainLog().length);
            // An empty box enters a list as an empty entry; rows of concatSolNum keep their lengths.
            PostData.concat(ws, new CPointer[] {empty, src}, true);
            PostData.concatSolNum(ws, null, 0, 0, false, ragged, null, 0);
            assertEquals(List.of("concat([null, #1], true)", "concatSolNum([], 0, 0, false, [[1], [2, 3]], 0)"),
                    List.of(PostDataFixtures.plainLog()));
        } finally {
            Xmesh.cleanupWS(other);
        }
    }

    @Test
    void splitByGroupFillsTheJavaSidesOwnObjects() {
        PostData.setP(ws, new double[][] {{0, 1, 2, 3}, {10, 11, 12, 13}});
        PostData.setD(ws, new double[][] {{5, 6, 7, 8}});
        PostData.setGrouping(ws, new int[] {1, 0, 1, 0});
        CPointer part0 = make();
        CPointer part1 = make();
        PostData.splitByGroup(ws, new CPointer[] {part0, part1, new CPointer()});
        assertArrayEquals(new double[][] {{1, 3}, {11, 13}}, PostData.getP(part0));
        assertArrayEquals(new double[][] {{0, 2}, {10, 12}}, PostData.getP(part1));
        assertArrayEquals(new double[][] {{5, 7}}, PostData.getD(part1, false));
        assertEquals(2, PostData.getNPoints(part1));
        assertArrayEquals(new int[] {1, 1}, PostData.getGrouping(part1));
        // The object split is only read.
        assertArrayEquals(new double[][] {{0, 1, 2, 3}, {10, 11, 12, 13}}, PostData.getP(ws));
        assertArrayEquals(new int[] {1, 0, 1, 0}, PostData.getGrouping(ws));
    }

    @Test
    void particleMembersAreRead() {
        assertArrayEquals(new double[0], PostData.getParttime(ws));
        assertArrayEquals(new double[0][], PostData.getPartvel(ws));
        assertArrayEquals(new int[0], PostData.getPartstill(ws));
        PostDataFixtures.setParticles(ws, new double[] {0, 0.5}, new double[][] {{1}, {2, 3}, {}}, 1e-3, 0.25, 9,
                1000, new int[] {0, 1});
        double[] time = PostData.getParttime(ws);
        assertArrayEquals(new double[] {0, 0.5}, time);
        assertNotSame(time, PostData.getParttime(ws));
        time[0] = 7;
        assertArrayEquals(new double[] {0, 0.5}, PostData.getParttime(ws));
        assertArrayEquals(new double[][] {{1}, {2, 3}, {}}, PostData.getPartvel(ws));
        assertEquals(1e-3, PostData.getParthstart(ws));
        assertEquals(0.25, PostData.getParthmax(ws));
        assertEquals(9, PostData.getParttend(ws));
        assertEquals(1000, PostData.getPartmaxsteps(ws));
        assertArrayEquals(new int[] {0, 1}, PostData.getPartstill(ws));
        assertEquals(0, PostDataFixtures.plainLog().length);
    }
}
