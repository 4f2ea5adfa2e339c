// Adjacency, operations, checks, call guards, run information and render data of a mesh from
// Java, as the mesh library's recorder sees them.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MeshOperationTest {
    private MeshFixtures.Made made;

    @BeforeEach
    void setUp() {
        MeshFixtures.reset();
        made = new MeshFixtures.Made();
    }

    @AfterEach
    void tearDown() {
        made.cleanup();
    }

    // The log with every object number as "#".
    private static String[] plainLog() {
        String[] log = MeshFixtures.log();
        for (int i = 0; i < log.length; ++i) log[i] = log[i].replaceAll("#\\d+", "#");
        return log;
    }

    private static void assertSorted(int[] a, int[] b) {
        for (int k = 1; k < a.length; ++k)
            assertTrue(a[k - 1] < a[k] || (a[k - 1] == a[k] && b[k - 1] <= b[k]), "order at " + k);
    }

    // The (first, second) pairs of the rows, as "a:b" sorted.
    private static List<String> pairs(int[] a, int[] b) {
        List<String> out = new ArrayList<>();
        for (int k = 0; k < a.length; ++k) out.add(a[k] + ":" + b[k]);
        out.sort(null);
        return out;
    }

    @Test
    void aMeshsHashInAPropertyListIsItsChecksum() {
        // "assoc" is a registered name without a check, so any value may be stored under it.
        for (String fixture : new String[] {"square", "cube", "arc", "tri2", "incomplete"}) {
            CPointer m = made.mesh(fixture);
            CPointer list = made.list();
            Prop.initMesh(list, "assoc", m);
            assertEquals(Mesh.calculateCheckSum(m), Prop.getPropHash(list, "assoc"), fixture);
        }
        // A changed mesh: a new checksum, which the list's hash follows (the list shares it).
        CPointer m = made.mesh("square");
        CPointer list = made.list();
        Prop.initMesh(list, "assoc", m);
        long before = Prop.getPropHash(list, "assoc");
        Mesh.convertTo3D(m);
        assertNotEquals(before, Mesh.calculateCheckSum(m));
        assertEquals(Mesh.calculateCheckSum(m), Prop.getPropHash(list, "assoc"));
    }

    @Test
    void adjacencyRowsAreSortedWithValuesForDimensionsOneApart() {
        CPointer m = made.mesh("reversedAdj");
        int[][] rows = Mesh.adj(m, new int[][] {{1, 2, 0}, {0, 2, 2}});
        assertEquals(9, rows.length);
        // The eight boundary elements each meet their two nodes: the start with 1, the end with -1.
        assertArrayEquals(new int[] {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}, rows[0]);
        int[] firstNode = {0, 1, 2, 5, 8, 7, 6, 3};
        int[] secondNode = {1, 2, 5, 8, 7, 6, 3, 0};
        int[] a = new int[16], b = new int[16];
        for (int k = 0; k < 16; ++k) {
            a[k] = k / 2;
            b[k] = k % 2 == 0 ? firstNode[k / 2] : secondNode[k / 2];
        }
        assertEquals(pairs(a, b), pairs(rows[0], rows[1]));
        assertSorted(rows[0], rows[1]);
        for (int k = 0; k < 16; ++k)
            assertEquals(rows[1][k] == firstNode[rows[0][k]] ? 1 : -1, rows[2][k], "at " + k);
        // (2, 2): no values.
        assertEquals(0, rows[5].length);
        // (0, 2): two apart, no values.
        assertEquals(rows[6].length, rows[7].length);
        assertEquals(0, rows[8].length);
        assertSorted(rows[6], rows[7]);
    }

    @Test
    void adjacencyOfTheCubeAgainstItsFaces() {
        CPointer m = made.mesh("cube");
        int[][] rows = Mesh.adj(m, new int[][] {{2, 3}, {3, 3}});
        // Each boundary triangle meets one tet: values for (2, 3), none for (3, 3), where
        // each of the six tets meets two others.
        assertArrayEquals(new int[] {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, rows[0]);
        assertEquals(12, rows[2].length);
        assertArrayEquals(new int[] {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, rows[3]);
        assertSorted(rows[3], rows[4]);
        assertEquals(0, rows[5].length);
    }

    @Test
    void adjacencyShapesAndRefusals() {
        CPointer m = made.mesh("square");
        assertEquals(0, Mesh.adj(m, null).length);
        assertEquals(0, Mesh.adj(m, new int[2][0]).length);
        assertEquals("Illegal_number_of_rows", MeshFixtures.key(() -> Mesh.adj(m, new int[3][1])));
        assertEquals("Irregular_number_of_columns", MeshFixtures.key(() -> Mesh.adj(m, new int[][] {{1}, {0, 0}})));
        assertEquals("JNI_exception", MeshFixtures.key(() -> Mesh.adj(m, new int[][] {{1}, null})));
        CPointer s = made.mesh("shortAdj");
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.adj(s, new int[][] {{1, 0}, {0, 1}})));
    }

    @Test
    void adjacencyFromEightThreadsAndTheRenumberVersionFromTwo() throws Exception {
        CPointer m = made.mesh("cube");
        int[][] pairs = {{1, 2, 0}, {0, 3, 1}};
        int[][] serial = Mesh.adj(m, pairs);
        AtomicReference<Throwable> failed = new AtomicReference<>();
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < 10; ++t) {
            final int id = t;
            threads.add(new Thread(() -> {
                try {
                    for (int i = 0; i < 200; ++i) {
                        if (id < 8)
                            assertArrayEquals(serial, Mesh.adj(m, pairs));
                        else
                            Mesh.setRenumberElemVersion(id * 1000 + i);
                    }
                } catch (Throwable e) {
                    failed.compareAndSet(null, e);
                }
            }));
        }
        for (Thread t : threads) t.start();
        for (Thread t : threads) t.join();
        if (failed.get() != null) throw new AssertionError(failed.get());
        Mesh.setRenumberElemVersion(42);
        assertEquals(42, MeshFixtures.renumberElemVersion());
    }

    @Test
    void guardedMethodsReachTheLibraryInsideAJavaCall() {
        CPointer m = made.mesh("square");
        CPointer g = made.box("geom");
        CPointer a = made.list(), b = made.list();
        Mesh.copy(m, g, a, b, null, null);
        Mesh.copyGeneral(null, m, made.emptyMesh(2), null, a, b, null, null);
        Mesh.buildMeshOperation(m, null, a, b, null, null);
        Mesh.buildMeshImportOperation(m, a, b, null, null);
        Mesh.improveParameterization(m, null, a, null, null);
        Mesh.enrich(m, a, b, null, null);
        Mesh.smooth(m, a, b, null);
        Mesh.del(m, a, b);
        assertArrayEquals(new String[] {"g", "g", "g", "g", "g", "-", "-", "-"}, MeshFixtures.flags());
        String[] log = plainLog();
        assertEquals("copy(#, #, #, #)", log[0]);
        assertEquals("copy(#, #, #, null, #, #)", log[1]);
        assertEquals("buildMeshOperation(#, null, #, #)", log[2]);
        assertEquals("improveParameterization(#, null, #)", log[4]);
        assertEquals("smooth(#, #, null)", log[6]);
    }

    @Test
    void runInformationIsBoundOrTemporaryAndACancelArrives() {
        CPointer m = made.mesh("square");
        CPointer a = made.list(), b = made.list();
        QnRunnable runnable = new QnRunnable();
        CPointer info = new CPointer();
        runnable.createRunInfo(info);
        try {
            runnable.initRun(info, false, true);
            Mesh.enrich(m, a, b, runnable, info);
            Mesh.enrich(m, a, b, runnable, null);
            Mesh.enrich(m, a, b, null, new CPointer());
            assertArrayEquals(new String[] {"r", "-", "-"}, MeshFixtures.flags());
            MeshFixtures.latch("enrich");
            AtomicReference<String> key = new AtomicReference<>();
            Thread t = new Thread(() -> key.set(MeshFixtures.key(() -> Mesh.enrich(m, a, b, runnable, info))));
            t.start();
            assertTrue(MeshFixtures.awaitLatched("enrich", 1, 5000));
            runnable.cancel(info);
            t.join();
            assertEquals("<CANCEL>", key.get());
            assertEquals("<CANCEL>", MeshFixtures.key(() -> Mesh.buildMeshImportOperation(m, a, b, runnable, info)));
        } catch (InterruptedException e) {
            throw new AssertionError(e);
        } finally {
            runnable.cleanupWS(info);
        }
        MeshFixtures.fail("copy", MeshFixtures.RUNTIME_ERROR, "broken");
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.copy(m, made.box("geom"), a, b, null, null)));
        MeshFixtures.fail("del", MeshFixtures.BAD_ALLOC, "");
        assertEquals("Out_of_memory_mesh_processing", MeshFixtures.key(() -> Mesh.del(m, a, b)));
    }

    @Test
    void argumentsPassAsTheLibraryExpectsThem() {
        CPointer m = made.mesh("square");
        Mesh.updateTriMeshCollEdg(m, 1, new int[] {1, 3});
        Mesh.canonize(m, "a", "b", null);
        Mesh.checkValid(m, null);
        Mesh.checkValid(m, made.box("emptygeom"));
        Mesh.checkSelections(m, null, true);
        Mesh.checkSelections(m, new CPointer[] {made.box("selection")}, false);
        Mesh.setRenumberElemVersion(7);
        Mesh.renumberElem(m, true);
        assertArrayEquals(new String[] {"updateTriMeshCollEdg(0, [0, 2])", "canonize(\"a\", \"b\", null)",
                "checkValid()", "checkValid()", "checkSelections([], true)", "checkSelections([#1], false)",
                "renumberElem(true, 7)"}, MeshFixtures.log());
        Mesh.scale(m, 2, 2, 2);
        double[][] v = new double[2][9];
        Mesh.getVtxCoord(m, v);
        assertArrayEquals(new double[] {0, 1, 2, 0, 1, 2, 0, 1, 2}, v[0]);
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> Mesh.copyGeneral(made.list(), m, m, null,
                made.list(), made.list(), null, null)));
    }

    @Test
    void copyGeneralTakesAGeometryOrAMeshAsItsView() {
        CPointer src = made.mesh("square");
        CPointer tgt = made.emptyMesh(2);
        CPointer a = made.list(), b = made.list();
        Mesh.copyGeneral(made.box("geom"), src, tgt, made.box("emptygeom"), a, b, null, null);
        Mesh.copyGeneral(src, src, tgt, null, a, b, null, null);
        String[] log = MeshFixtures.log();
        // Run information first, then view, source, geometry and the two lists.
        assertTrue(log[0].matches("copy\\(#\\d+, #\\d+, #\\d+, null, #\\d+, #\\d+\\)"), log[0]);
        // A null view is the source itself: the same arguments as the source given as view.
        Mesh.copyGeneral(null, src, tgt, null, a, b, null, null);
        // So is an empty geometry box.
        Mesh.copyGeneral(made.box("emptygeom"), src, tgt, null, a, b, null, null);
        log = MeshFixtures.log();
        assertEquals(log[1].replaceFirst("#\\d+", "#"), log[2].replaceFirst("#\\d+", "#"));
        assertEquals(log[1].replaceFirst("#\\d+", "#"), log[3].replaceFirst("#\\d+", "#"));
    }

    @Test
    void toGeomStoresOnlyAGeometryAndImproveParameterizationItsMesh() {
        CPointer m = made.mesh("square");
        CPointer target = made.box("geom");
        CPointer other = made.box("geom");
        CPointer p = made.list();
        MeshFixtures.scriptGeom("toGeom", false);
        CPointer holder = made.box("geom");
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.toGeom(m, target, p, null, null)));
        assertTrue(MeshFixtures.holdsObject(target));
        MeshFixtures.scriptGeom("toGeom", true);
        Mesh.toGeom(m, target, p, null, null);
        assertFalse(MeshFixtures.sameObject(target, holder));
        assertTrue(MeshFixtures.holdsObject(other));
        CPointer box = made.box("emptymesh");
        MeshFixtures.scriptMesh("improveParameterization", "cube");
        Mesh.improveParameterization(m, box, p, null, null);
        assertEquals(3, Mesh.getSdim(box));
    }

    @Test
    void renderDataRoundTripAndItsShortForm() {
        CPointer cube = made.mesh("cube");
        CPointer rd = made.box("renderdata");
        Mesh.generateRenderDrawGeom(cube, rd);
        assertEquals("generateRenderDrawGeom(#, null, [], -1, -1, -1, \"Creating_visualization_mesh\", #)",
                plainLog()[0]);
        assertArrayEquals(new String[] {"-"}, MeshFixtures.flags());
        CPointer back = made.emptyMesh(3);
        Mesh.createFromRenderDrawGeom(back, rd);
        assertEquals(Mesh.getNumElem(cube, 0), Mesh.getNumElem(back, 0));
        assertEquals(Mesh.getNumMeshVtx(cube), Mesh.getNumMeshVtx(back));
        CPointer g = made.box("geom");
        Mesh.generateRenderDrawGeom(cube, g, 1, 2, 3, rd, new int[0][], "t", null, null);
        assertEquals("Illegal_number_of_rows",
                MeshFixtures.key(() -> Mesh.generateRenderDrawGeom(cube, g, 1, 2, 3, rd, null, "t", null, null)));
        assertEquals("JNI_exception",
                MeshFixtures.key(() -> Mesh.generateRenderDrawGeom(cube, g, 1, 2, 3, rd, new int[][] {null}, "t", null, null)));
    }

    @Test
    void renderMeshCollectionNeedsOneListPerDimension() {
        CPointer cube = made.mesh("cube");
        CPointer c = made.box("collection");
        assertEquals("Illegal_number_of_rows",
                MeshFixtures.key(() -> Mesh.getRenderMeshCollection(cube, new int[3][0], c)));
        assertEquals("Illegal_number_of_rows", MeshFixtures.key(() -> Mesh.getRenderMeshCollection(cube, null, c)));
        Mesh.getRenderMeshCollection(cube, new int[][] {{}, {}, {0, 1}, {1}}, c);
        Mesh.getRenderMeshCollection(cube, made.box("geom"), new int[][] {{}, {0}, {}, {}}, c);
        assertArrayEquals(new int[] {0, 1, 1, 0}, MeshFixtures.collectionCounts(c));
    }

    @Test
    void generateRenderDrawChecksItsArraysFirst() {
        CPointer g = made.box("geom");
        CPointer rd = made.box("renderdata");
        CPointer[] geoms = {g, g};
        String k1 = MeshFixtures.key(() -> Mesh.generateRenderDraw(new CPointer[] {rd}, geoms, null, 0, "", null, null));
        String k2 = MeshFixtures.key(() -> Mesh.generateRenderDraw(new CPointer[] {rd, null}, geoms, null, 0, "", null, null));
        String k3 = MeshFixtures.key(() -> Mesh.generateRenderDraw(null, geoms, null, 0, "", null, null));
        String k4 = MeshFixtures.key(() -> Mesh.generateRenderDraw(new CPointer[] {rd, rd}, null, null, 0, "", null, null));
        assertEquals(Arrays.asList("Internal_error_mesh_processing", "Internal_error_mesh_processing",
                "Internal_error_mesh_processing", "Internal_error_mesh_processing"), Arrays.asList(k1, k2, k3, k4));
        assertEquals(0, MeshFixtures.log().length);
        Mesh.generateRenderDraw(new CPointer[] {rd, rd, rd}, geoms, new boolean[] {true, false}, 4, "x", null, null);
        assertTrue(MeshFixtures.log()[0].matches("generateRenderDraw\\(#\\d+, \\[#(\\d+), #\\1\\], \\[1, 0\\], 4, \"x\", \\[#(\\d+), #\\2\\]\\)"),
                MeshFixtures.log()[0]);
    }

    @Test
    void recordedOperationsPassTheirArgumentsInOrder() {
        CPointer m = made.mesh("square");
        CPointer g = made.box("geom");
        CPointer a = made.list(), b = made.list();
        Mesh.checkAgainstGeom(m, g, true);
        Mesh.checkInvertedElem(m, a, b);
        Mesh.getOperationDefaults(m, null, a, b);
        Mesh.getCopyMapping(m, a, b);
        Mesh.initOriginIndices(m);
        assertEquals(0, Mesh.getControlEntitiesToKeep(m, g).length);
        MeshFixtures.scriptInts("partitionClosedEdges", new int[] {4, 5});
        assertArrayEquals(new int[] {4, 5}, Mesh.partitionClosedEdges(m, 3));
        Mesh.adjSparse(m, new int[][] {{1}, {0}}, a);
        assertEquals(0, Mesh.getEntityRank(m, 2).length);
        assertEquals(0, Mesh.getEdgParam(m).length);
        Mesh.getMeanElemSize(m, new int[][] {{1}, null});
        assertEquals(0, Mesh.getHGradMax(m, g, 2, new int[] {1}).length);
        assertEquals(0, Mesh.edgeMaxFaceAngle(m, new int[] {1}, null, new int[] {2}, true).length);
        Mesh.needResave(m);
        assertEquals(0, Mesh.storedHighOrderDataOrders(m).length);
        // The fixture's point geometry is empty: getHGradMax passes it as none.
        assertArrayEquals(new String[] {"checkAgainstGeom(#, true)", "checkInvertedElem(#, #)",
                "getOperationDefaults(null, #, #)", "getCopyMapping(#, #)", "initOriginIndices()",
                "getControlEntitiesToKeep(#)", "partitionClosedEdges(3)", "adjSparse([[1], [0]], #)",
                "getEntityRank(2)", "getEdgParam()", "getMeanElemSize([[1], []])", "getHGradMax(null, 2, [1])",
                "edgeMaxFaceAngle([1], [], [2], true)", "hasUpdatedHighOrderData()", "storedHighOrderDataOrders()"},
                plainLog());
    }

    @Test
    void realOperationsChangeTheMesh() {
        CPointer m = made.mesh("square");
        CPointer copy = made.emptyMesh(0);
        Mesh.duplicate(m, copy);
        assertEquals(Mesh.calculateCheckSum(m), Mesh.calculateCheckSum(copy));
        Mesh.merge(copy, m);
        assertEquals(18, Mesh.getNumMeshVtx(copy));
        assertEquals(8, Mesh.getNumElem(copy, 2));
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.merge(m, made.mesh("cube"))));
        Mesh.convertTo3D(copy);
        assertEquals(3, Mesh.getSdim(copy));
        CPointer tri2 = made.mesh("tri2");
        Mesh.makeLinear(tri2);
        assertArrayEquals(new String[] {"tri"}, Mesh.getTypes(tri2));
        Mesh.removeUnusedMeshVtx(tri2);
        assertEquals(4, Mesh.getNumMeshVtx(tri2));
        Mesh.checkValidMesh(tri2);
    }
}
