// Queries on render carriers of every dimension from Java: the dispatch by dimension, the
// 1-based lists, the typed boxes, the in-place writes, the frame's keys, answers checked
// against Java's own arithmetic and against admesh, and concurrent use of one carrier.
package com.tavrel.nativejni.data;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.SerializableProxy;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.TreeSet;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.function.Consumer;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class RenderDrawGeomJNITest {
    private final List<CPointer> made = new ArrayList<>();

    @BeforeAll
    static void load() {
        RenderFixtures.start();
    }

    @AfterEach
    void cleanup() {
        RenderFixtures.failNext(RenderFixtures.NONE);
        for (CPointer p : made) SerializableProxy.cleanupWS(p);
    }

    private CPointer fixture(String name, int level) {
        CPointer p = RenderFixtures.carrier(name, level);
        made.add(p);
        return p;
    }

    private CPointer fixture(String name) {
        return fixture(name, 0);
    }

    // A query work space sharing carrier's carrier.
    private CPointer query(CPointer carrier) {
        CPointer ws = new CPointer();
        RenderDrawGeomJNI.initWS(ws);
        made.add(ws);
        RenderDrawGeomJNI.initProxy(carrier, ws);
        return ws;
    }

    private CPointer query(String name) {
        return query(fixture(name));
    }

    private static QnNativeException.Message failure(Runnable r) {
        return RenderFixtures.failure(r).getMessageAt(0);
    }

    private static void assertAssertion(Runnable r, String at) {
        QnNativeException.Message m = failure(r);
        assertEquals("Tavrel_assertion_failure", m.key, at);
        assertEquals("renderdrawgeomjni", m.file, at);
    }

    private static final double[][] XY_PLANE = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

    // --- Work spaces and typed boxes ---

    @Test
    void proxiesShareOneCarrierAndEmptyBoxesFailNamingTheClass() {
        CPointer carrier = fixture("draw3D");
        CPointer ws = new CPointer();
        RenderDrawGeomJNI.initWS(ws);
        made.add(ws);
        assertTrue(RenderFixtures.isRenderBox(ws));
        assertEquals(0, RenderFixtures.useCount(ws));
        assertEquals("", RenderFixtures.className(ws));
        assertTrue(RenderFixtures.className(carrier).endsWith("RenderDraw3D"), RenderFixtures.className(carrier));
        QnNativeException.Message m = failure(() -> RenderDrawGeomJNI.getId(ws));
        assertEquals("Internal_error_JNI", m.key);
        assertTrue(m.detail.contains("RenderDrawGeom"), m.detail);
        assertEquals("Internal_error_JNI", failure(() -> RenderDrawGeomJNI.getMeasure(ws, 1, new int[0])).key);

        // An empty box may be shared both ways.
        CPointer other = new CPointer();
        RenderDrawGeomJNI.initWS(other);
        made.add(other);
        RenderDrawGeomJNI.initProxy(ws, other);
        RenderDrawGeomJNI.updateFromProxy(other, ws);

        RenderDrawGeomJNI.initProxy(carrier, ws);
        assertTrue(RenderFixtures.sameObject(carrier, ws));
        assertEquals(2, RenderFixtures.useCount(carrier));
        RenderDrawGeomJNI.updateFromProxy(other, ws);
        assertTrue(RenderFixtures.sameObject(carrier, other));
        assertEquals(3, RenderFixtures.useCount(carrier));
        RenderDrawGeomJNI.setId(other, 77);
        assertEquals(77, RenderDrawGeomJNI.getId(ws));

        // Any cleanup of a box frees a query work space too; the carrier lives on.
        SerializableProxy.cleanupWS(other);
        assertEquals(0, other.peer);
        assertEquals(2, RenderFixtures.useCount(carrier));

        // A box of another family, and a work space already set.
        CPointer post = fixture("postData");
        assertEquals("Internal_error_JNI", failure(() -> RenderDrawGeomJNI.initProxy(post, ws)).key);
        assertEquals("Internal_error_JNI", failure(() -> RenderDrawGeomJNI.getType(post)).key);
        assertEquals("Internal_error_JNI", failure(() -> RenderDrawGeomJNI.initWS(ws)).key);
        assertTrue(RenderFixtures.sameObject(carrier, ws));
    }

    @Test
    void secondWorkSpacesOfTheWrongClassFailBeforeAnythingIsWritten() {
        CPointer cube = query("cube");
        CPointer notPlane = fixture("draw2D");
        long sizeBefore = RenderDrawGeomJNI.getSizeInMemory(query(notPlane));
        QnNativeException.Message m = failure(() -> RenderDrawGeomJNI.getRenderPlane(cube, notPlane, XY_PLANE, true,
                true, true, false, null, null));
        assertEquals("Internal_error_JNI", m.key);
        assertTrue(m.detail.contains("RenderDrawProj2D"), m.detail);
        assertEquals(sizeBefore, RenderDrawGeomJNI.getSizeInMemory(query(notPlane)));
        CPointer notPost = fixture("meshCollection");
        m = failure(() -> RenderDrawGeomJNI.findPlaneIntersections(cube, notPost, new double[] {0, 0, 0.5},
                new double[] {0, 0, 1}));
        assertEquals("Internal_error_JNI", m.key);
        assertTrue(m.detail.contains("PostDataObject"), m.detail);
    }

    // --- Dispatch by dimension ---

    // One carrier of each space dimension: what the algorithm of that dimension answers.
    record DimCase(String fixture, int dim, int vertices, int triangles, double measure, int[] measured,
            int measureDim, double bndMeasure, double[] box) {}

    private static final DimCase[] DIM_CASES = {
        new DimCase("zero", 0, 0, 0, 0.0, new int[] {1}, 1, 0.0, new double[] {-1, 1, -1, 1, -1, 1}),
        // Curves 0 and 2 measure 1 and 3; the 1-D boundary measure is always 0.
        new DimCase("line1D", 1, 4, 0, 4.0, new int[] {1, 3}, 1, 0.0, new double[] {-1, 6}),
        new DimCase("squareWithHole2D", 2, 8, 11, 12.0, new int[] {1}, 2, 24.0, new double[] {-1, 5, -1, 5}),
        new DimCase("cube", 3, 8, 12, 1.0, new int[] {1}, 3, 6.0, new double[] {-1, 2, -1, 2, -1, 2}),
    };

    @Test
    void queriesReachTheAlgorithmOfTheCarriersDimension() {
        for (DimCase c : DIM_CASES) {
            CPointer ws = query(c.fixture);
            String at = c.fixture;
            assertEquals(c.vertices, RenderDrawGeomJNI.getMLRenderVtxSize(ws), at);
            assertEquals(c.triangles, RenderDrawGeomJNI.getMLRenderTriSize(ws), at);
            assertEquals(c.measure, RenderDrawGeomJNI.getMeasure(ws, c.measureDim, c.measured), 1e-6, at);
            assertEquals(c.bndMeasure, RenderDrawGeomJNI.getBndMeasure(ws, c.measureDim, c.measured), 1e-5, at);
            boolean some = c.dim > 0;
            assertEquals(some, RenderDrawGeomJNI.isInBox(ws, c.box, 1, false, new int[] {0}), at);
            assertEquals(some ? 1 : 0, RenderDrawGeomJNI.findEntitiesInBox(ws, c.box, 1, false, new int[] {0}).length,
                    at);
            double[] centre = Arrays.copyOf(new double[] {0.5, 0.5, 0.5}, Math.max(c.dim, 1));
            assertEquals(some, RenderDrawGeomJNI.isInBall(ws, centre, 10, 1, false, new int[] {0}), at);
            assertFalse(RenderDrawGeomJNI.isInBall(ws, centre, 10, 1, false, null), at);
            // One vertex per point, as many coordinates as the dimension.
            int[][] elements = RenderDrawGeomJNI.getRenderElements(ws, 0, new int[] {1});
            float[][] vertices = RenderDrawGeomJNI.getRenderVertices(ws, 0, new int[] {1});
            if (some) {
                assertArrayEquals(new int[][] {{0}}, elements, at);
                assertEquals(c.dim, vertices[0].length, at);
            } else {
                assertEquals(0, elements.length, at);
                assertEquals(0, vertices.length, at);
            }
            int[][] lists = new int[9][20];
            for (int[] row : lists) Arrays.fill(row, -7);
            float[][] coords = RenderDrawGeomJNI.getMLRenderData(ws, lists);
            assertEquals(c.dim, coords.length, at);
            if (some) {
                assertTrue(coords[0].length >= c.vertices, at);
                assertEquals(1, lists[1][0], at); // the first point's 1-based number
            } else {
                for (int[] row : lists) for (int v : row) assertEquals(-7, v, at);
            }
        }
    }

    // The methods of one dimension, each with arguments it accepts on that dimension.
    record OneDim(String name, int dim, Consumer<CPointer> call) {}

    private List<OneDim> oneDimMethods(CPointer post, CPointer plane, double[] closest) {
        double[] base = {0.5, 0.5, -1}, axis = {0, 0, 1}, ref = {1, 0, 0};
        return List.of(
                new OneDim("calcProjectedBox", 3,
                        ws -> RenderDrawGeomJNI.calcProjectedBox(ws, XY_PLANE, false, null, null)),
                new OneDim("findClosestPoint", 3,
                        ws -> RenderDrawGeomJNI.findClosestPoint(ws, new double[] {0.5, 0.5, 2},
                                new int[] {0, 1, 2, 3, 4, 5}, closest)),
                new OneDim("findEntitiesInCylinder", 3,
                        ws -> RenderDrawGeomJNI.findEntitiesInCylinder(ws, base, axis, ref, 5, 0, 5, -5, 0, 7, 2,
                                false, null)),
                new OneDim("isInCylinder", 3,
                        ws -> RenderDrawGeomJNI.isInCylinder(ws, base, axis, ref, 5, 0, 5, -5, 0, 7, 2, false,
                                new int[] {0})),
                new OneDim("findLineIntersections", 3,
                        ws -> RenderDrawGeomJNI.findLineIntersections(ws, base, new double[] {0.5, 0.5, 2})),
                new OneDim("findPlaneIntersections", 3,
                        ws -> RenderDrawGeomJNI.findPlaneIntersections(ws, post, new double[] {0, 0, 0.5}, axis)),
                new OneDim("getRenderPlane", 3,
                        ws -> RenderDrawGeomJNI.getRenderPlane(ws, plane, XY_PLANE, true, true, true, false, null,
                                null)),
                new OneDim("getRenderNormals", 3, ws -> RenderDrawGeomJNI.getRenderNormals(ws, new int[] {1})),
                new OneDim("findEntitiesInDisk", 2,
                        ws -> RenderDrawGeomJNI.findEntitiesInDisk(ws, new double[] {2, 2}, 10, 0, 0, 7, 2, false,
                                null)),
                new OneDim("isInDisk", 2,
                        ws -> RenderDrawGeomJNI.isInDisk(ws, new double[] {2, 2}, 10, 0, 0, 7, 2, false,
                                new int[] {0})));
    }

    @Test
    void methodsOfOneDimensionRefuseOtherCarriersWithoutWriting() {
        CPointer post = fixture("postData");
        CPointer plane = fixture("proj2D");
        double[] closest = {-7, -7, -7, -7};
        for (DimCase c : DIM_CASES) {
            CPointer ws = query(c.fixture);
            for (OneDim m : oneDimMethods(post, plane, closest)) {
                String at = c.fixture + " " + m.name;
                int groups = RenderFixtures.postGroups(post);
                int[] planeCounts = RenderFixtures.planeCounts(plane);
                double[] closestBefore = closest.clone();
                if (m.dim == c.dim) {
                    m.call.accept(ws);
                    continue;
                }
                assertAssertion(() -> m.call.accept(ws), at);
                assertEquals(groups, RenderFixtures.postGroups(post), at);
                assertArrayEquals(planeCounts, RenderFixtures.planeCounts(plane), at);
                assertArrayEquals(closestBefore, closest, at);
            }
        }
        // The right dimension wrote its results.
        assertTrue(RenderFixtures.postGroups(post) > 2);
        assertTrue(RenderFixtures.planeCounts(plane)[1] > 0);
        assertArrayEquals(new double[] {0.5, 0.5, 1, -7}, closest, 1e-6);
    }

    @Test
    void boxesAndDirectReadsNeedNoDimension() {
        CPointer zero = query("zero");
        assertEquals(0, RenderDrawGeomJNI.getMLRenderEdgSize(zero));
        assertTrue(RenderDrawGeomJNI.getSizeInMemory(zero) > 0);
        CPointer square = query("squareWithHole2D");
        assertArrayEquals(new float[] {0, 4, 0, 4}, RenderDrawGeomJNI.getBoundingBox(square));
        // Curve 2 runs (4, 4) -> (0, 4).
        assertArrayEquals(new double[] {0, 4, 4, 4}, RenderDrawGeomJNI.getBoundingBox(square, 1, new int[] {2}),
                1e-6);
        assertArrayEquals(new double[] {0, 4, 0, 4}, RenderDrawGeomJNI.getBoundingBox(square, 1, null), 1e-6);
        assertEquals("Invalid_data_carrier_index",
                failure(() -> RenderDrawGeomJNI.getBoundingBox(square, 1, new int[] {8})).key);
        // The box is read without the consistency check, which the hook would fail.
        RenderFixtures.failNext(RenderFixtures.BAD_ALLOC);
        assertEquals(6, RenderDrawGeomJNI.getBoundingBox(query("cube")).length);
        RenderFixtures.failNext(RenderFixtures.NONE);

        CPointer sketch = query("sketch");
        assertEquals("wp1", RenderDrawGeomJNI.getLabel(sketch));
        RenderDrawGeomJNI.setLabel(sketch, "x\u00e9\u4e2d");
        assertEquals("x\u00e9_", RenderDrawGeomJNI.getLabel(sketch));
        RenderDrawGeomJNI.setLabel(sketch, null);
        assertEquals("", RenderDrawGeomJNI.getLabel(sketch));
        assertEquals(4, RenderDrawGeomJNI.getId(query("draw3D")));
    }

    @Test
    void typeCodesReadBackMinusThree() {
        int[][] cases = {{3, 0}, {4, 1}, {10, 7}, {11, 8}, {12, 0}, {0, -3}, {2, -1}, {-1, 0}, {Integer.MIN_VALUE, 0}};
        CPointer carrier = fixture("draw3D");
        CPointer ws = query(carrier);
        for (int[] c : cases) {
            RenderFixtures.setType(carrier, c[0]);
            assertEquals(c[1], RenderDrawGeomJNI.getType(ws), "type " + c[0]);
        }
        // The fixtures' own codes: a 3-D wire (4), 2-D points (9), 1-D points (11), a sketch (7).
        String[] names = {"draw2D", "draw1D", "sketch", "proj2D"};
        int[] types = {6, 8, 4, 4};
        for (int i = 0; i < names.length; ++i) assertEquals(types[i], RenderDrawGeomJNI.getType(query(names[i])), names[i]);
    }

    // --- Index base ---

    @Test
    void oneBasedListsShiftWithoutTouchingTheJavaArray() {
        CPointer line = query("line1D");
        int[] curves = {1, 3};
        assertEquals(4.0, RenderDrawGeomJNI.getMeasure(line, 1, curves), 1e-6);
        assertArrayEquals(new int[] {1, 3}, curves);
        // Candidate lists pass unchanged: curves 1 and 3 of the square are tested.
        CPointer square = query("squareWithHole2D");
        double[] all = {-1, 5, -1, 5};
        assertArrayEquals(new int[] {1, 3}, RenderDrawGeomJNI.findEntitiesInBox(square, all, 1, false, new int[] {1, 3}));
        assertEquals(0, RenderDrawGeomJNI.findEntitiesInBox(square, all, 1, false, null).length);
        CPointer cube = query("cube");
        float[][] v = RenderDrawGeomJNI.getRenderVertices(cube, 0, new int[] {2, 1});
        float[][] w = RenderDrawGeomJNI.getRenderVertices(cube, 0, new int[] {1, 2});
        assertArrayEquals(v[0], w[1]);
        assertEquals(RenderDrawGeomJNI.getRenderNormals(cube, new int[] {6}).length, 1);
        // Entries of 0 or below all become -1: the smallest int fails as 0 does, not as a
        // number past the end.
        for (String method : List.of("getRenderElements", "getRenderVertices", "getRenderNormals", "getMeasure")) {
            List<String> got = new ArrayList<>();
            for (int entry : new int[] {0, -5, Integer.MIN_VALUE}) {
                int[] list = {entry};
                QnNativeException.Message m = failure(() -> {
                    switch (method) {
                        case "getRenderElements" -> RenderDrawGeomJNI.getRenderElements(cube, 2, list);
                        case "getRenderVertices" -> RenderDrawGeomJNI.getRenderVertices(cube, 2, list);
                        case "getRenderNormals" -> RenderDrawGeomJNI.getRenderNormals(cube, list);
                        default -> RenderDrawGeomJNI.getMeasure(cube, 2, list);
                    }
                });
                StringBuilder text = new StringBuilder(m.key + " " + m.detail);
                for (String[] pair : m.parameters) text.append(' ').append(pair[0]).append('=').append(pair[1]);
                got.add(text.toString());
                assertArrayEquals(new int[] {entry}, list);
            }
            assertEquals(1, new TreeSet<>(got).size(), method + ": " + got);
        }
        // The measures pin their list, which must not be null.
        assertEquals("Internal_error_array_processing", failure(() -> RenderDrawGeomJNI.getMeasure(cube, 2, null)).key);
        assertEquals("Internal_error_array_processing",
                failure(() -> RenderDrawGeomJNI.getBndMeasure(cube, 2, null)).key);
    }

    // --- In-place writes ---

    @Test
    void renderDataIndexListsAreCheckedBeforeAnyIsWritten() {
        CPointer ws = query("cube");
        int vtx = RenderDrawGeomJNI.getMLRenderVtxSize(ws), edg = RenderDrawGeomJNI.getMLRenderEdgSize(ws),
                tri = RenderDrawGeomJNI.getMLRenderTriSize(ws);
        int[] sizes = {vtx, vtx, edg, edg, edg, tri, tri, tri, tri};
        int[][] good = new int[9][];
        for (int i = 0; i < 9; ++i) good[i] = new int[sizes[i] + 1];
        for (int[] row : good) Arrays.fill(row, -7);
        float[][] coords = RenderDrawGeomJNI.getMLRenderData(ws, good);
        assertEquals(3, coords.length);
        for (int i = 0; i < 9; ++i) {
            assertEquals(-7, good[i][sizes[i]], "entry past row " + i);
            assertTrue(good[i][0] >= 0, "row " + i);
        }
        for (int t = 0; t < tri; ++t)
            for (int k = 5; k < 8; ++k) assertTrue(good[k][t] < coords[0].length);

        int[][] shortRow = new int[9][];
        for (int i = 0; i < 9; ++i) shortRow[i] = new int[sizes[i] - (i == 7 ? 1 : 0)];
        int[][] fewRows = Arrays.copyOf(shortRow, 8);
        fewRows[7] = new int[sizes[7]];
        int[][] nullRow = new int[9][];
        for (int i = 0; i < 9; ++i) nullRow[i] = i == 4 ? null : new int[sizes[i]];
        for (int[][] bad : new int[][][] {shortRow, fewRows, nullRow, null}) {
            if (bad != null) for (int[] row : bad) if (row != null) Arrays.fill(row, -7);
            QnNativeException.Message m = failure(() -> RenderDrawGeomJNI.getMLRenderData(ws, bad));
            assertEquals("Internal_error_exch_processing", m.key);
            assertEquals("renderdrawgeomjni", m.file);
            assertTrue(m.detail.startsWith("indexLists"), m.detail);
            if (bad != null) for (int[] row : bad) if (row != null) for (int v : row) assertEquals(-7, v);
        }
    }

    @Test
    void closestPointNeedsThreeEntries() {
        CPointer ws = query("cube");
        double[] two = {-7, -7};
        QnNativeException.Message m = failure(
                () -> RenderDrawGeomJNI.findClosestPoint(ws, new double[] {0.2, 0.3, 5}, new int[] {0}, two));
        assertEquals("Internal_error_exch_processing", m.key);
        assertTrue(m.detail.contains("closest"), m.detail);
        assertArrayEquals(new double[] {-7, -7}, two);
        assertEquals("Internal_error_exch_processing", failure(
                () -> RenderDrawGeomJNI.findClosestPoint(ws, new double[] {0.2, 0.3, 5}, new int[] {0}, null)).key);
        // Checked before the search: a face outside is not reported then.
        assertEquals("Internal_error_exch_processing", failure(
                () -> RenderDrawGeomJNI.findClosestPoint(ws, new double[] {0.2, 0.3, 5}, new int[] {99}, two)).key);
        double[] out = {-7, -7, -7, -7};
        int face = RenderDrawGeomJNI.findClosestPoint(ws, new double[] {0.2, 0.3, 5}, new int[] {0, 1, 2, 3, 4, 5}, out);
        assertTrue(face >= 0 && face < 6);
        assertArrayEquals(new double[] {0.2, 0.3, 1, -7}, out, 1e-6);
        // No face listed: NaN.
        assertEquals(-1, RenderDrawGeomJNI.findClosestPoint(ws, new double[] {0, 0, 0}, null, out));
        assertTrue(Double.isNaN(out[0]) && Double.isNaN(out[2]));
        assertEquals(-7, out[3]);
    }

    // --- The frame ---

    @Test
    void failuresBecomeTheMethodsKeys() {
        CPointer cube = query("cube");
        CPointer plane = fixture("proj2D");
        Object[][] cases = {
            {RenderFixtures.BAD_ALLOC, "calcProjectedBox", "Out_of_memory_geometry_processing"},
            {RenderFixtures.RUNTIME_ERROR, "calcProjectedBox", "Internal_error_geometry_processing"},
            {RenderFixtures.BAD_ALLOC, "getRenderPlane", "Out_of_memory_geometry_processing"},
            {RenderFixtures.BAD_ALLOC, "getMeasure", "Out_of_memory_when_transferring_data"},
            {RenderFixtures.RUNTIME_ERROR, "getMeasure", "Internal_error_exch_processing"},
            {RenderFixtures.BAD_ALLOC, "getMLRenderData", "Out_of_memory_when_transferring_data"},
        };
        for (Object[] c : cases) {
            String method = (String) c[1];
            RenderFixtures.failNext((Integer) c[0]);
            QnNativeException.Message m = failure(() -> {
                switch (method) {
                    case "calcProjectedBox" -> RenderDrawGeomJNI.calcProjectedBox(cube, XY_PLANE, false, null, null);
                    case "getRenderPlane" -> RenderDrawGeomJNI.getRenderPlane(cube, plane, XY_PLANE, false, true,
                            false, false, null, null);
                    case "getMeasure" -> RenderDrawGeomJNI.getMeasure(cube, 3, new int[] {1});
                    default -> RenderDrawGeomJNI.getMLRenderData(cube, null);
                }
            });
            assertEquals(c[2], m.key, method);
            assertEquals("renderdrawgeomjni", m.file, method);
        }
        assertArrayEquals(new int[] {0, 0, 0}, RenderFixtures.planeCounts(plane));
        // The algorithms' own failures pass unchanged.
        assertEquals("Work_plane_is_singular", failure(() -> RenderDrawGeomJNI.calcProjectedBox(cube,
                new double[][] {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, null, null)).key);
        assertEquals("Invalid entity dimension",
                failure(() -> RenderDrawGeomJNI.findEntitiesInBox(cube, new double[6], 7, false, null)).key);
        // Without restrict the point and curve lists are not read.
        assertEquals(4, RenderDrawGeomJNI.calcProjectedBox(cube, XY_PLANE, false, null, new int[] {99}).length);
    }

    // --- Java's arithmetic on what it received ---

    private static double triangleArea(float[][] xyz, int a, int b, int c) {
        double[] u = new double[3], v = new double[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = (double) xyz[k][b] - xyz[k][a];
            v[k] = (double) xyz[k][c] - xyz[k][a];
        }
        double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
        return 0.5 * Math.sqrt(x * x + y * y + z * z);
    }

    private static int[][] indexLists(CPointer ws) {
        int vtx = RenderDrawGeomJNI.getMLRenderVtxSize(ws), edg = RenderDrawGeomJNI.getMLRenderEdgSize(ws),
                tri = RenderDrawGeomJNI.getMLRenderTriSize(ws);
        int[] sizes = {vtx, vtx, edg, edg, edg, tri, tri, tri, tri};
        int[][] lists = new int[9][];
        for (int i = 0; i < 9; ++i) lists[i] = new int[sizes[i]];
        return lists;
    }

    private static int[] allFaces(int[][] lists) {
        return Arrays.stream(lists[8]).distinct().sorted().toArray();
    }

    @Test
    void triangleAreasAddUpToTheFaceMeasure() {
        for (String name : List.of("cube", "twoCubes", "sphere", "holedBlock")) {
            CPointer ws = query(name);
            int[][] lists = indexLists(ws);
            float[][] xyz = RenderDrawGeomJNI.getMLRenderData(ws, lists);
            double sum = 0;
            for (int t = 0; t < lists[5].length; ++t) sum += triangleArea(xyz, lists[5][t], lists[6][t], lists[7][t]);
            double measure = RenderDrawGeomJNI.getMeasure(ws, 2, allFaces(lists));
            assertEquals(measure, sum, 1e-6 * measure, name);
        }
    }

    @Test
    void facesInsideABoxAreThoseWithEveryVertexInside() {
        Random random = new Random(90);
        for (String name : List.of("cube", "sphere", "holedBlock")) {
            CPointer ws = query(name);
            float[] bb = RenderDrawGeomJNI.getBoundingBox(ws);
            int[][] lists = indexLists(ws);
            RenderDrawGeomJNI.getMLRenderData(ws, lists);
            int[] faces = allFaces(lists);
            float[][] vertices = RenderDrawGeomJNI.getRenderVertices(ws, 2, faces);
            for (int trial = 0; trial < 40; ++trial) {
                double[] box = new double[6];
                for (int k = 0; k < 3; ++k) {
                    double lo = bb[2 * k], span = bb[2 * k + 1] - lo;
                    double a = lo - 0.2 * span + 1.4 * span * random.nextDouble();
                    double b = lo - 0.2 * span + 1.4 * span * random.nextDouble();
                    box[2 * k] = Math.min(a, b);
                    box[2 * k + 1] = Math.max(a, b);
                }
                if (trial == 0) box = new double[] {bb[0] - 1, bb[1] + 1, bb[2] - 1, bb[3] + 1, bb[4] - 1, bb[5] + 1};
                List<Integer> expected = new ArrayList<>();
                for (int f = 0; f < faces.length; ++f) {
                    boolean inside = true;
                    for (int v = 0; v < vertices[f].length; v += 3)
                        for (int k = 0; k < 3; ++k)
                            inside &= vertices[f][v + k] >= box[2 * k] && vertices[f][v + k] <= box[2 * k + 1];
                    if (inside) expected.add(faces[f] - 1);
                }
                int[] candidates = Arrays.stream(faces).map(f -> f - 1).toArray();
                int[] got = RenderDrawGeomJNI.findEntitiesInBox(ws, box, 2, true, candidates);
                assertEquals(expected, Arrays.stream(got).boxed().toList(), name + " " + Arrays.toString(box));
                assertEquals(expected.size() == faces.length,
                        RenderDrawGeomJNI.isInBox(ws, box, 2, true, candidates), name);
            }
            // A box holding everything meets every face; one far away none.
            int[] candidates = Arrays.stream(faces).map(f -> f - 1).toArray();
            double[] far = {100, 101, 100, 101, 100, 101};
            assertEquals(0, RenderDrawGeomJNI.findEntitiesInBox(ws, far, 2, false, candidates).length, name);
            double[] all = {bb[0] - 1, bb[1] + 1, bb[2] - 1, bb[3] + 1, bb[4] - 1, bb[5] + 1};
            assertEquals(faces.length, RenderDrawGeomJNI.findEntitiesInBox(ws, all, 2, false, candidates).length);
        }
    }

    @Test
    void planeSectionOfTheCubeIsFourLong() {
        CPointer cube = query("cube");
        CPointer post = fixture("postData");
        int before = RenderFixtures.postGroups(post);
        RenderDrawGeomJNI.findPlaneIntersections(cube, post, new double[] {0.3, 0.6, 0.5}, new double[] {0, 0, 1});
        double length = 0;
        for (int g = before; g < RenderFixtures.postGroups(post); ++g) {
            double[][] v = RenderFixtures.postVertices(post, g);
            int[][] e = RenderFixtures.postElements(post, g);
            for (int i = 0; e.length == 2 && i < e[0].length; ++i) {
                double dx = v[0][e[0][i]] - v[0][e[1][i]], dy = v[1][e[0][i]] - v[1][e[1][i]],
                        dz = v[2][e[0][i]] - v[2][e[1][i]];
                length += Math.sqrt(dx * dx + dy * dy + dz * dz);
            }
        }
        assertEquals(4.0, length, 1e-6);
    }

    // --- admesh ---

    // The triangles of the index lists as a binary STL whose shared vertices are the same floats.
    private static void writeStl(Path path, float[][] xyz, int[][] lists) throws IOException {
        int n = lists[5].length;
        ByteBuffer b = ByteBuffer.allocate(84 + 50 * n).order(ByteOrder.LITTLE_ENDIAN);
        b.position(80);
        b.putInt(n);
        for (int t = 0; t < n; ++t) {
            b.putFloat(0).putFloat(0).putFloat(0);
            for (int k = 5; k < 8; ++k) b.putFloat(xyz[0][lists[k][t]]).putFloat(xyz[1][lists[k][t]]).putFloat(xyz[2][lists[k][t]]);
            b.putShort((short) 0);
        }
        Files.write(path, b.array());
    }

    private static String admesh(Path stl) throws Exception {
        Process p = new ProcessBuilder("admesh", "-e", "-d", "-v", stl.toString()).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out);
        return out;
    }

    private static double number(String out, String regex) {
        Matcher m = Pattern.compile(regex).matcher(out);
        assertTrue(m.find(), regex + " in " + out);
        return Double.parseDouble(m.group(1));
    }

    @Test
    void admeshMeasuresTheFineRendersAlike(@TempDir Path dir) throws Exception {
        for (String name : List.of("sphere", "holedBlock")) {
            CPointer ws = query(fixture(name, 13));
            int[][] lists = indexLists(ws);
            float[][] xyz = RenderDrawGeomJNI.getMLRenderData(ws, lists);
            Path stl = dir.resolve(name + ".stl");
            writeStl(stl, xyz, lists);
            String out = admesh(stl);
            double volume = Math.abs(number(out, "Volume\\s*:\\s*(-?[0-9.]+)"));
            double measure = RenderDrawGeomJNI.getMeasure(ws, 3, new int[] {1});
            assertEquals(measure, volume, 1e-4 * measure, name);
            float[] box = RenderDrawGeomJNI.getBoundingBox(ws);
            String[] axes = {"X", "Y", "Z"};
            for (int k = 0; k < 3; ++k) {
                float lo = Float.MAX_VALUE, hi = -Float.MAX_VALUE;
                for (float v : xyz[k]) {
                    lo = Math.min(lo, v);
                    hi = Math.max(hi, v);
                }
                double min = number(out, "Min " + axes[k] + " =\\s*(-?[0-9.]+)");
                double max = number(out, "Max " + axes[k] + " =\\s*(-?[0-9.]+)");
                assertEquals(String.format("%.6f", (double) lo), String.format("%.6f", min), name + " min " + axes[k]);
                assertEquals(String.format("%.6f", (double) hi), String.format("%.6f", max), name + " max " + axes[k]);
                assertTrue(box[2 * k] <= lo && hi <= box[2 * k + 1], name + " box " + axes[k]);
            }
        }
    }

    // --- Threads ---

    private static List<Object> answers(CPointer ws) {
        int[][] lists = indexLists(ws);
        float[][] xyz = RenderDrawGeomJNI.getMLRenderData(ws, lists);
        int[] faces = allFaces(lists);
        return List.of(RenderDrawGeomJNI.getMeasure(ws, 2, faces), RenderDrawGeomJNI.getBndMeasure(ws, 3, new int[] {1}),
                xyz, lists, RenderDrawGeomJNI.getRenderVertices(ws, 2, faces),
                RenderDrawGeomJNI.findEntitiesInBox(ws, new double[] {1.5, 2.5, -0.5, 0.5, -1, 1}, 2, false, null),
                RenderDrawGeomJNI.findEntitiesInBall(ws, new double[] {2, 0, 0.9}, 0.3, 2, false,
                        Arrays.stream(faces).map(f -> f - 1).toArray()),
                RenderDrawGeomJNI.findLineIntersections(ws, new double[] {1.2, 0.1, -2}, new double[] {2.1, 0.2, 2}));
    }

    private static void assertSame(List<Object> expected, List<Object> got, String at) {
        assertEquals(expected.size(), got.size());
        for (int i = 0; i < expected.size(); ++i)
            assertTrue(Arrays.deepEquals(new Object[] {expected.get(i)}, new Object[] {got.get(i)}), at + " answer " + i);
    }

    @Test
    void eightThreadsOnOneCarrierGetTheOneThreadAnswers() throws Exception {
        CPointer sphere = fixture("sphere");
        List<Object> expected = answers(query(sphere));
        List<CPointer> spaces = new ArrayList<>();
        for (int t = 0; t < 8; ++t) spaces.add(query(sphere));
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Future<List<Object>>> results = new ArrayList<>();
            for (CPointer ws : spaces) {
                Callable<List<Object>> task = () -> {
                    List<Object> last = null;
                    for (int round = 0; round < 10; ++round) last = answers(ws);
                    return last;
                };
                results.add(pool.submit(task));
            }
            for (int t = 0; t < 8; ++t) assertSame(expected, results.get(t).get(), "thread " + t);
        } finally {
            pool.shutdown();
        }
    }

    // --- Calls while an exclusive call waits ---

    @Test
    void everyMethodRunsWhileAnExclusiveCallWaitsElsewhere() throws Exception {
        CPointer carrier = fixture("cube");
        CPointer post = fixture("postData");
        CPointer plane = fixture("proj2D");
        CPointer square = query("squareWithHole2D");
        try (RenderFixtures.ExclusiveCall held = new RenderFixtures.ExclusiveCall()) {
            CPointer ws = new CPointer();
            RenderDrawGeomJNI.initWS(ws);
            made.add(ws);
            RenderDrawGeomJNI.initProxy(carrier, ws);
            CPointer back = new CPointer();
            RenderDrawGeomJNI.initWS(back);
            made.add(back);
            RenderDrawGeomJNI.updateFromProxy(back, ws);
            RenderDrawGeomJNI.setId(ws, 5);
            assertEquals(5, RenderDrawGeomJNI.getId(back));
            RenderDrawGeomJNI.setLabel(ws, "c");
            assertEquals("c", RenderDrawGeomJNI.getLabel(ws));
            RenderDrawGeomJNI.getType(ws);
            assertTrue(RenderDrawGeomJNI.getSizeInMemory(ws) > 0);
            assertEquals(6, RenderDrawGeomJNI.getBoundingBox(ws).length);
            assertEquals(6, RenderDrawGeomJNI.getBoundingBox(ws, 3, null).length);
            int[][] lists = indexLists(ws);
            assertEquals(3, RenderDrawGeomJNI.getMLRenderData(ws, lists).length);
            assertEquals(1.0, RenderDrawGeomJNI.getMeasure(ws, 3, new int[] {1}), 1e-6);
            assertEquals(6.0, RenderDrawGeomJNI.getBndMeasure(ws, 3, new int[] {1}), 1e-6);
            assertEquals(1, RenderDrawGeomJNI.getRenderElements(ws, 2, new int[] {1}).length);
            assertEquals(1, RenderDrawGeomJNI.getRenderVertices(ws, 2, new int[] {1}).length);
            assertEquals(1, RenderDrawGeomJNI.getRenderNormals(ws, new int[] {1}).length);
            double[] all = {-1, 2, -1, 2, -1, 2};
            assertEquals(1, RenderDrawGeomJNI.findEntitiesInBox(ws, all, 3, false, new int[] {0}).length);
            assertTrue(RenderDrawGeomJNI.isInBox(ws, all, 3, true, new int[] {0}));
            assertEquals(1, RenderDrawGeomJNI.findEntitiesInBall(ws, new double[] {0.5, 0.5, 0.5}, 3, 3, true,
                    new int[] {0}).length);
            assertTrue(RenderDrawGeomJNI.isInBall(ws, new double[] {0.5, 0.5, 0.5}, 3, 3, true, new int[] {0}));
            double[] base = {0.3, 0.6, -1}, axis = {0, 0, 1}, ref = {1, 0, 0};
            RenderDrawGeomJNI.findEntitiesInCylinder(ws, base, axis, ref, 5, 0, 5, -5, 0, 7, 3, false, null);
            RenderDrawGeomJNI.isInCylinder(ws, base, axis, ref, 5, 0, 5, -5, 0, 7, 3, false, new int[] {0});
            RenderDrawGeomJNI.findEntitiesInDisk(square, new double[] {2, 2}, 10, 0, 0, 7, 2, true, new int[] {0});
            RenderDrawGeomJNI.isInDisk(square, new double[] {2, 2}, 10, 0, 0, 7, 2, true, new int[] {0});
            assertEquals(2, RenderDrawGeomJNI.findLineIntersections(ws, base, new double[] {0.3, 0.6, 2}).length);
            RenderDrawGeomJNI.findPlaneIntersections(ws, post, new double[] {0, 0, 0.5}, axis);
            RenderDrawGeomJNI.getRenderPlane(ws, plane, XY_PLANE, true, true, true, false, null, null);
            assertEquals(4, RenderDrawGeomJNI.calcProjectedBox(ws, XY_PLANE, true, new int[] {0}, new int[] {0}).length);
            double[] closest = new double[3];
            assertTrue(RenderDrawGeomJNI.findClosestPoint(ws, new double[] {0.5, 0.5, 3}, new int[] {0, 1, 2, 3, 4, 5},
                    closest) >= 0);
            assertTrue(RenderDrawGeomJNI.getMLRenderVtxSize(ws) + RenderDrawGeomJNI.getMLRenderEdgSize(ws)
                    + RenderDrawGeomJNI.getMLRenderTriSize(ws) > 0);
            assertTrue(held.waiting());
        }
    }
}
