// The post-data object from Java: the ordinal tables, the work space and its proxies, the reads
// of the filled fixture, the gathers and packings with their refusals, the post-processing
// operations against the geometry library's own, and the in-place block round trip.
package com.tavrel.nativejni.data;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.InPlaceBlockDeserialization;
import com.tavrel.nativejni.InPlaceBlockSerialization;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.SerializableProxy;
import com.tavrel.nativejni.post.PostData;
import java.io.ByteArrayOutputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class RenderPostDataJNITest {
    // Java ordinal j to native number, typed from the tables this class is written against.
    static final int[] OBJECT_TYPES = {0, 1, 26, 31, 32, 11, 13, 15, 18, 34, 22, 23, 16, 12, 27, 28, 17, 7, 8, 24,
                                       25, 9, 10, 20, 21, 14, 19, 5, 6, 35, 36, 33, 4, 2, 3, 29, 30};
    static final int[] DATA_TYPES = {0, 5, 6, 7, 8, 9, 10, 20, 2, 3, 4, 21, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22,
                                     1, 23};
    static final String INTERNAL = "Internal_error_exch_processing";

    private final List<CPointer> made = new ArrayList<>();

    @BeforeAll
    static void start() {
        RenderPostFixtures.start();
        RenderFixtures.start();
    }

    @BeforeEach
    void resetStandIn() {
        RenderPostFixtures.reset();
    }

    @AfterEach
    void cleanUp() {
        for (CPointer p : made) RenderPostDataJNI.cleanupWS(p);
        made.clear();
    }

    CPointer ptr() {
        CPointer p = new CPointer();
        made.add(p);
        return p;
    }

    CPointer object(int type, int[] dataTypes, int[] indices) {
        CPointer p = ptr();
        RenderPostDataJNI.initWS(p, type, dataTypes, indices, 0);
        return p;
    }

    // The filled fixture: native type 3 (ordinal 34), flags 2, id 11, properties name = surface1
    // and unit = K; data type 20 (ordinal 7) reads row 0, 1 (22) row 1, 5 (1) row 2. Group 0: the
    // triangle (0,0,0), (1,0,0), (0,2,0), boundary rows {0,1,2}, {1,2,0}, vertex elements
    // {0,0,0}, normal rows {0,1}, {0,0}, {1,-1} gathered by {0,1,1}, data {1,2,3}, {-1,NaN,4},
    // {7,7,7}. Group 1: vertices (2,-1,0), (3,5,1), one segment, data {5,6}, {NaN,NaN}, normal
    // (1,0,0) taken twice.
    CPointer fixture() {
        CPointer p = ptr();
        RenderFixtures.make(p, "postData", 0);
        return p;
    }

    static QnNativeException fails(String key, Runnable r) {
        QnNativeException e = RenderPostFixtures.failure(r);
        assertEquals(key, e.getMessage());
        return e;
    }

    static int[] inverse(int[] table) {
        int[] inv = new int[table.length];
        Arrays.fill(inv, -1);
        for (int j = 0; j < table.length; ++j) {
            assertEquals(-1, inv[table[j]], "native " + table[j] + " twice");
            inv[table[j]] = j;
        }
        return inv;
    }

    @Test
    void ordinalTablesArePermutationsAndRoundTrip() {
        int[] objectBack = inverse(OBJECT_TYPES);
        int[] dataBack = inverse(DATA_TYPES);
        assertEquals(33, objectBack[2]);
        assertEquals(31, objectBack[33]);
        assertEquals(22, dataBack[1]);
        assertEquals(7, dataBack[20]);
        for (int j = 0; j < OBJECT_TYPES.length; ++j) {
            CPointer p = object(j, new int[0], new int[0]);
            assertEquals(OBJECT_TYPES[j], RenderPostFixtures.nativeType(p), "ordinal " + j);
            assertEquals(j, RenderPostDataJNI.getType(p));
        }
        for (int j = 0; j < DATA_TYPES.length; ++j) {
            CPointer p = object(0, new int[] {j}, new int[] {4});
            assertEquals(4, RenderPostFixtures.layoutRow(p, DATA_TYPES[j]), "ordinal " + j);
            assertArrayEquals(new int[] {j}, RenderPostDataJNI.getDataTypes(p));
        }
    }

    @Test
    void layoutTakesEachPairInOrder() {
        CPointer p = ptr();
        RenderPostDataJNI.initWS(p, 9, new int[] {7, 22}, new int[] {0, 1}, 5);
        assertEquals(34, RenderPostFixtures.nativeType(p));
        assertEquals(5, RenderPostFixtures.flags(p));
        assertEquals(0, RenderPostFixtures.layoutRow(p, 20));
        assertEquals(1, RenderPostFixtures.layoutRow(p, 1));
        // The library lists native types ascending: 1, then 20.
        assertArrayEquals(new int[] {22, 7}, RenderPostDataJNI.getDataTypes(p));
        // A type given twice: the later row stays.
        CPointer q = object(0, new int[] {3, 3}, new int[] {2, 6});
        assertEquals(6, RenderPostFixtures.layoutRow(q, DATA_TYPES[3]));
        assertEquals(0, RenderPostDataJNI.getGroups(p));
        assertEquals(0, RenderPostDataJNI.getSDim(p));
    }

    @Test
    void initWSRefusalsLeaveNoWorkSpace() {
        Object[][] cases = {
            {37, new int[0], new int[0]}, {-1, new int[0], new int[0]},
            {0, new int[] {1, 2}, new int[] {0, 1, 2}}, {0, new int[] {1}, null},
            {0, new int[] {24}, new int[] {0}}, {0, new int[] {-1}, new int[] {0}},
        };
        for (Object[] c : cases) {
            CPointer p = ptr();
            QnNativeException e = fails(INTERNAL,
                () -> RenderPostDataJNI.initWS(p, (Integer) c[0], (int[]) c[1], (int[]) c[2], 0));
            assertEquals("renderpostdatajni", e.getMessageAt(0).file, Arrays.deepToString(c));
            assertEquals(0, p.peer, Arrays.deepToString(c));
        }
        // A negative row is the layout's own refusal.
        CPointer p = ptr();
        fails("Invalid_data_carrier_index", () -> RenderPostDataJNI.initWS(p, 0, new int[] {1}, new int[] {-1}, 0));
        assertEquals(0, p.peer);
        // A second initWS keeps the first object.
        CPointer q = object(9, new int[0], new int[0]);
        fails("Internal_error_JNI", () -> RenderPostDataJNI.initWS(q, 0, new int[0], new int[0], 0));
        assertEquals(9, RenderPostDataJNI.getType(q));
    }

    @Test
    void workSpaceProxiesAndTypedBoxes() {
        CPointer a = fixture();
        CPointer proxy = ptr();
        SerializableProxy.initSerializableProxy(proxy);
        RenderPostDataJNI.initProxy(a, proxy);
        assertEquals(2, RenderFixtures.useCount(a));
        RenderPostDataJNI.setObjectID(proxy, 99);
        assertEquals(99, RenderPostDataJNI.getObjectID(a));

        CPointer b = object(1, new int[0], new int[0]);
        RenderPostDataJNI.updateFromProxy(b, a);
        assertEquals(34, RenderPostDataJNI.getType(b));
        assertEquals(3, RenderFixtures.useCount(a));

        // A box of the family holding another class, an empty box or no box where an object is read.
        CPointer other = ptr();
        PostData.initWS(other, 0, 0);
        CPointer empty = ptr();
        SerializableProxy.initSerializableProxy(empty);
        CPointer none = ptr();
        Runnable[] refused = {
            () -> RenderPostDataJNI.initProxy(a, other), () -> RenderPostDataJNI.updateFromProxy(other, a),
            () -> RenderPostDataJNI.updateFromProxy(b, other), () -> RenderPostDataJNI.getGroups(other),
            () -> RenderPostDataJNI.getGroups(empty), () -> RenderPostDataJNI.getGroups(none),
            () -> RenderPostDataJNI.fill(b, a), () -> RenderPostDataJNI.fill(b, empty),
            () -> RenderPostDataJNI.findPlaneIntersections(a, other, new double[3], new double[] {0, 0, 1}),
        };
        for (Runnable r : refused) fails("Internal_error_JNI", r);
        assertEquals(3, RenderFixtures.useCount(a));
        assertEquals(34, RenderPostDataJNI.getType(b));

        // Empty proxies pass an empty box on.
        RenderPostDataJNI.updateFromProxy(b, empty);
        assertEquals(2, RenderFixtures.useCount(a));
        fails("Internal_error_JNI", () -> RenderPostDataJNI.getGroups(b));
        RenderPostDataJNI.cleanupWS(none);
        assertEquals(0, none.peer);
        RenderPostDataJNI.cleanupWS(b);
        assertEquals(0, b.peer);
    }

    @Test
    void fixtureReadsBack() {
        CPointer p = fixture();
        assertEquals(34, RenderPostDataJNI.getType(p));
        // Native types 1, 5, 20 ascending.
        assertArrayEquals(new int[] {22, 1, 7}, RenderPostDataJNI.getDataTypes(p));
        assertEquals(2, RenderPostDataJNI.getGroups(p));
        assertEquals(3, RenderPostDataJNI.getSDim(p));
        assertArrayEquals(new float[][] {{0, 1, 0}, {0, 0, 2}, {0, 0, 0}}, RenderPostDataJNI.getVertices(p, 0));
        assertArrayEquals(new float[][] {{2, 3}, {-1, 5}, {0, 1}}, RenderPostDataJNI.getVertices(p, 1));
        assertArrayEquals(new int[][] {{0}, {1}, {2}}, RenderPostDataJNI.getElementIndices(p, 0));
        assertArrayEquals(new int[][] {{0, 1, 2}, {1, 2, 0}}, RenderPostDataJNI.getBoundaryIndices(p, 0));
        assertArrayEquals(new int[0][], RenderPostDataJNI.getBoundaryIndices(p, 1));
        assertArrayEquals(new int[] {0, 0, 0}, RenderPostDataJNI.getVertexElements(p, 0));
        // Normals {0, 1}, {0, 0}, {1, -1} gathered by {0, 1, 1}.
        assertArrayEquals(new float[][] {{0, 1, 1}, {0, 0, 0}, {1, -1, -1}}, RenderPostDataJNI.getNormals(p, 0));
        assertArrayEquals(new float[][] {{1, 1}, {0, 0}, {0, 0}}, RenderPostDataJNI.getNormals(p, 1));
        // Ordinal 7 is native 20 (row 0), 22 native 1 (row 1), 1 native 5 (row 2).
        assertArrayEquals(new float[] {1, 2, 3}, RenderPostDataJNI.getData(p, 7, 0));
        assertArrayEquals(new float[] {-1, Float.NaN, 4}, RenderPostDataJNI.getData(p, 22, 0));
        assertArrayEquals(new double[] {-1, 4}, RenderPostDataJNI.getDataMinMax(p, 22, 0));
        assertArrayEquals(new double[] {Double.NaN, Double.NaN}, RenderPostDataJNI.getDataMinMax(p, 22, 1));
        assertArrayEquals(new double[] {5, 6}, RenderPostDataJNI.getDataMinMax(p, 7, 1));
        // Bounds per coordinate row over both groups, flattened.
        assertArrayEquals(new float[] {0, 3, -1, 5, 0, 1}, RenderPostDataJNI.getBoundingBox(p));
        assertEquals(11, RenderPostDataJNI.getObjectID(p));
        assertEquals("surface1", RenderPostDataJNI.getProperty(p, "name"));
        assertEquals("", RenderPostDataJNI.getProperty(p, "absent"));
        RenderPostDataJNI.setProperty(p, "t\u00e9xt\u20ac", "v\u0101lue\u00ff");
        assertEquals("v_lue\u00ff", RenderPostDataJNI.getProperty(p, "t\u00e9xt_"));
        RenderPostDataJNI.setProperty(p, null, null);
        assertEquals("", RenderPostDataJNI.getProperty(p, ""));

        // The library's refusals pass unchanged; ordinals outside are refused before it runs.
        Runnable[] outside = {
            () -> RenderPostDataJNI.getData(p, 1, 1), () -> RenderPostDataJNI.getData(p, 0, 0),
            () -> RenderPostDataJNI.getVertices(p, 2), () -> RenderPostDataJNI.getNormals(p, -1),
            () -> RenderPostDataJNI.getDataMinMax(p, 7, 2),
        };
        for (Runnable r : outside) fails("Invalid_data_carrier_index", r);
        for (int bad : new int[] {24, -1}) {
            fails(INTERNAL, () -> RenderPostDataJNI.getData(p, bad, 0));
            fails(INTERNAL, () -> RenderPostDataJNI.getDataMinMax(p, bad, 0));
            fails(INTERNAL, () -> RenderPostDataJNI.findLineTriangleIntersections(p, new double[3],
                                                                                   new double[] {1, 0, 0}, 0, bad));
        }
        assertEquals(0, RenderPostFixtures.log().length);

        RenderPostDataJNI.clear(p);
        assertEquals(0, RenderPostDataJNI.getGroups(p));
        assertEquals(0, RenderPostDataJNI.getSDim(p));
        assertEquals(0, RenderPostDataJNI.getBoundingBox(p).length);
        assertArrayEquals(new float[3][0], RenderPostDataJNI.getNormals(object(0, null, null), 0));
    }

    @Test
    void normalGatherRefusesWhatItCannotRead() {
        float[][] rows = {{1, 2}, {3, 4}, {5, 6}};
        CPointer ok = ptr();
        RenderPostFixtures.makeNormalsObject(ok, rows, new int[] {1, 1, 0});
        assertArrayEquals(new float[][] {{2, 2, 1}, {4, 4, 3}, {6, 6, 5}}, RenderPostDataJNI.getNormals(ok, 0));
        CPointer none = ptr();
        RenderPostFixtures.makeNormalsObject(none, new float[0][], new int[0]);
        assertArrayEquals(new float[3][0], RenderPostDataJNI.getNormals(none, 0));
        Object[][] cases = {
            {rows, new int[] {0, 2}}, {rows, new int[] {-1}},
            {new float[][] {{1, 2}, {3, 4}}, new int[] {0}}, {new float[][] {{1, 2}, {3, 4}, {5}}, new int[] {1}},
        };
        for (Object[] c : cases) {
            CPointer p = ptr();
            RenderPostFixtures.makeNormalsObject(p, (float[][]) c[0], (int[]) c[1]);
            fails(INTERNAL, () -> RenderPostDataJNI.getNormals(p, 0));
        }
    }

    @Test
    void lineResultsArePackedAsLongAsTheFirstList() {
        CPointer p = fixture();
        double[] a = {0, 0, -1}, b = {0, 0, 1};
        assertArrayEquals(new double[2][0], RenderPostDataJNI.findLineIsosurfaceIntersections(p, a, b, new double[] {1}));
        assertArrayEquals(new double[5][0], RenderPostDataJNI.findLineSphereIntersections(p, a, b, 1.0));
        double[][] far = RenderPostDataJNI.findLineTriangleIntersections(p, new double[] {9, 9, -1},
                                                                         new double[] {9, 9, 1}, 7, 22);
        assertArrayEquals(new double[4][0], far);

        RenderPostFixtures.scriptLists("findLineSphereIntersections",
                                       new double[][] {{1, 2}, {3, 4, 5}, {6, 7}, {8, 9}, {10, 11, 12}});
        assertArrayEquals(new double[][] {{1, 2}, {3, 4}, {6, 7}, {8, 9}, {10, 11}},
                          RenderPostDataJNI.findLineSphereIntersections(p, a, b, 1.0));
        RenderPostFixtures.scriptLists("findLineIsosurfaceIntersections", new double[][] {{}, {5}});
        assertArrayEquals(new double[2][0], RenderPostDataJNI.findLineIsosurfaceIntersections(p, a, b, new double[] {1}));
        RenderPostFixtures.scriptLists("findLineTriangleIntersections", new double[][] {{0.5}, {1}, {2}, {3}, {4}});
        assertArrayEquals(new double[][] {{0.5}, {1}, {2}, {3}, {4}},
                          RenderPostDataJNI.findLineTriangleIntersections(p, a, b, 7, 22));

        String[][] shortOnes = {
            {"findLineSphereIntersections", "result row 1"}, {"findLineIsosurfaceIntersections", "result row 1"},
            {"findLineTriangleIntersections", "result row 3"},
        };
        RenderPostFixtures.scriptLists(shortOnes[0][0], new double[][] {{1, 2}, {3}, {6, 7}, {8, 9}, {10, 11}});
        RenderPostFixtures.scriptLists(shortOnes[1][0], new double[][] {{1, 2}, {3}});
        RenderPostFixtures.scriptLists(shortOnes[2][0], new double[][] {{1, 2}, {3, 4}, {5, 6}, {7}});
        Runnable[] calls = {
            () -> RenderPostDataJNI.findLineSphereIntersections(p, a, b, 1.0),
            () -> RenderPostDataJNI.findLineIsosurfaceIntersections(p, a, b, new double[] {1}),
            () -> RenderPostDataJNI.findLineTriangleIntersections(p, a, b, 7, 22),
        };
        for (int i = 0; i < calls.length; ++i) {
            QnNativeException e = fails(INTERNAL, calls[i]);
            assertTrue(e.getMessageAt(0).detail.contains(shortOnes[i][1]), e.getMessageAt(0).detail);
        }
        // Short points are the library's refusal.
        fails("Invalid_function_argument", () -> RenderPostDataJNI.findLineSphereIntersections(p, null, b, 1.0));
    }

    @Test
    void lineCrossingsOfTheFixtureTriangleCarryBothTypes() {
        CPointer p = fixture();
        // Through (0.25, 0.5, 0) upward: t = 0.5 from z = -1 to z = 1.
        double[][] r = RenderPostDataJNI.findLineTriangleIntersections(p, new double[] {0.25, 0.5, -1},
                                                                       new double[] {0.25, 0.5, 1}, 7, 1);
        assertEquals(4, r.length);
        assertArrayEquals(new double[] {0.5}, r[0], 1e-12);
        assertArrayEquals(new double[] {0}, r[1]);
        // Barycentric weights (0.5, 0.25, 0.25) of rows {1, 2, 3} and {7, 7, 7}.
        assertArrayEquals(new double[] {1.75}, r[2], 1e-12);
        assertArrayEquals(new double[] {7}, r[3], 1e-12);
        String[] log = RenderPostFixtures.log();
        assertEquals(1, log.length);
        assertTrue(log[0].startsWith("findLineTriangleIntersections(#1, [0.25"), log[0]);
        assertTrue(log[0].endsWith(", 20, 5)"), log[0]);
    }

    static double sectionLength(CPointer section) {
        double length = 0;
        for (int g = 0; g < RenderPostDataJNI.getGroups(section); ++g) {
            float[][] v = RenderPostDataJNI.getVertices(section, g);
            int[][] e = RenderPostDataJNI.getElementIndices(section, g);
            if (e.length < 2) continue;
            for (int k = 0; k < e[0].length; ++k) {
                double s = 0;
                for (float[] row : v) s += Math.pow(row[e[1][k]] - row[e[0][k]], 2);
                length += Math.sqrt(s);
            }
        }
        return length;
    }

    @Test
    void filledCubeAgreesWithTheGeometryLibrary() {
        CPointer cube = RenderFixtures.carrier("cube");
        made.add(cube);
        CPointer geom = ptr();
        RenderDrawGeomJNI.initWS(geom);
        RenderDrawGeomJNI.initProxy(cube, geom);
        CPointer p = object(0, null, null);
        RenderPostDataJNI.fill(p, cube);
        // Six sheets, twelve curves, one group of the eight points.
        assertEquals(19, RenderPostDataJNI.getGroups(p));
        assertArrayEquals(new float[] {0, 1, 0, 1, 0, 1}, RenderPostDataJNI.getBoundingBox(p), 1e-6f);
        float[][] normals = RenderPostDataJNI.getNormals(p, 0);
        assertEquals(3, normals.length);
        assertEquals(RenderPostDataJNI.getVertices(p, 0)[0].length, normals[0].length);

        // Plane sections at z = 0.5: ours, then the geometry library's, both of length 4.
        double[] a = {0.3, 0.7, 0.5}, n = {0, 0, 2};
        CPointer ours = object(0, null, null);
        RenderPostDataJNI.findPlaneIntersections(p, ours, a, n);
        assertEquals(4.0, sectionLength(ours), 1e-6);
        CPointer theirs = object(0, null, null);
        RenderDrawGeomJNI.findPlaneIntersections(geom, theirs, a, n);
        assertEquals(4.0, sectionLength(theirs), 1e-6);
        // The section may be appended to the object it is cut from.
        int groups = RenderPostDataJNI.getGroups(p);
        RenderPostDataJNI.findPlaneIntersections(p, p, a, n);
        assertEquals(groups + RenderPostDataJNI.getGroups(ours), RenderPostDataJNI.getGroups(p));

        // Random lines through the inside: both give the same points a + t (b - a).
        Random random = new Random(90);
        for (int trial = 0; trial < 40; ++trial) {
            double[] from = new double[3], to = new double[3];
            for (int k = 0; k < 3; ++k) {
                from[k] = 0.2 + 0.6 * random.nextDouble();
                to[k] = from[k] + random.nextGaussian();
            }
            double[] t = RenderPostDataJNI.findLineTriangleIntersections(p, from, to, 0, 0)[0];
            double[][] hits = RenderDrawGeomJNI.findLineIntersections(geom, from, to);
            String where = Arrays.toString(from) + " " + Arrays.toString(to);
            // The appended sections have no triangles: two crossings of the surface.
            assertEquals(2, t.length, where);
            assertEquals(hits.length, t.length, where);
            for (int i = 0; i < t.length; ++i)
                for (int k = 0; k < 3; ++k)
                    assertEquals(from[k] + hits[i][0] * (to[k] - from[k]), from[k] + t[i] * (to[k] - from[k]), 1e-6,
                                 where);
        }
    }

    @Test
    void operationsReachTheLibraryInItsArgumentOrder() {
        CPointer p = fixture();
        RenderPostDataJNI.scaleData(p, new int[] {1}, 2.0);
        assertArrayEquals(new float[] {10, 12}, RenderPostDataJNI.getData(p, 7, 1));
        assertArrayEquals(new float[] {1, 2, 3}, RenderPostDataJNI.getData(p, 7, 0));
        RenderPostDataJNI.scaleData(p, null, -1.0);
        assertArrayEquals(new float[] {-1, -2, -3}, RenderPostDataJNI.getData(p, 7, 0));
        RenderPostDataJNI.deform(p);
        String[] log = RenderPostFixtures.log();
        assertEquals(3, log.length);
        assertTrue(log[0].startsWith("scaleData(#1, 2="), log[0]);
        assertTrue(log[0].endsWith(", [1])"), log[0]);
        assertTrue(log[1].endsWith(", [])"), log[1]);
        assertEquals("deform(#1)", log[2]);
        fails("Invalid_data_carrier_index", () -> RenderPostDataJNI.scaleData(p, new int[] {2}, 2.0));
        fails("Invalid_function_argument",
              () -> RenderPostDataJNI.findPlaneIntersections(p, p, new double[3], new double[3]));
        assertEquals(2, RenderPostDataJNI.getGroups(p));
    }

    @Test
    void objectRoundTripsThroughInPlaceBlocks() {
        CPointer source = fixture();
        CPointer out = new CPointer();
        InPlaceBlockSerialization.createWS(out, source);
        InPlaceBlockSerialization.init(out);
        ByteArrayOutputStream all = new ByteArrayOutputStream();
        for (byte[] b; (b = InPlaceBlockSerialization.getBlock(out, 37)).length > 0; ) all.writeBytes(b);
        InPlaceBlockSerialization.cleanupWS(out);

        CPointer target = object(5, new int[] {3}, new int[] {0});
        CPointer in = new CPointer();
        InPlaceBlockDeserialization.createWS(in, target);
        byte[] stream = all.toByteArray();
        for (int at = 0; at < stream.length; at += 50)
            InPlaceBlockDeserialization.putBlock(in, Arrays.copyOfRange(stream, at, Math.min(stream.length, at + 50)));
        InPlaceBlockDeserialization.done(in);
        InPlaceBlockDeserialization.cleanupWS(in);

        assertEquals(RenderPostDataJNI.getType(source), RenderPostDataJNI.getType(target));
        assertArrayEquals(RenderPostDataJNI.getDataTypes(source), RenderPostDataJNI.getDataTypes(target));
        assertEquals(2, RenderPostFixtures.flags(target));
        assertEquals(11, RenderPostDataJNI.getObjectID(target));
        assertEquals("K", RenderPostDataJNI.getProperty(target, "unit"));
        assertArrayEquals(RenderPostDataJNI.getBoundingBox(source), RenderPostDataJNI.getBoundingBox(target));
        for (int g = 0; g < 2; ++g) {
            assertArrayEquals(RenderPostDataJNI.getVertices(source, g), RenderPostDataJNI.getVertices(target, g));
            assertArrayEquals(RenderPostDataJNI.getElementIndices(source, g),
                              RenderPostDataJNI.getElementIndices(target, g));
            assertArrayEquals(RenderPostDataJNI.getBoundaryIndices(source, g),
                              RenderPostDataJNI.getBoundaryIndices(target, g));
            assertArrayEquals(RenderPostDataJNI.getVertexElements(source, g),
                              RenderPostDataJNI.getVertexElements(target, g));
            assertArrayEquals(RenderPostDataJNI.getNormals(source, g), RenderPostDataJNI.getNormals(target, g));
            for (int t : new int[] {7, 22})
                assertArrayEquals(RenderPostDataJNI.getData(source, t, g), RenderPostDataJNI.getData(target, t, g));
        }
    }
}
