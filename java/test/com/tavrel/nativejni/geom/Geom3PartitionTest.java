// Partitioning tools of 3-D geometries made and applied from Java, and the work planes, face
// normals and face angles read from Java.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.util.Prop;
import java.util.Arrays;
import org.junit.jupiter.api.Test;

class Geom3PartitionTest extends GeomTestBase {
    // The unit cube of the kernel's block: face 2 axis + side, so 2 is y = 0 (front), 4 z = 0
    // (bottom) and 5 z = 1 (top); edges 9 and 11 lie in the top only, 8 between top and front,
    // 0 between front and bottom.
    private static final int FRONT = 2, BOTTOM = 4, TOP = 5;

    private static void assertKey(String key, Runnable r) {
        QnNativeException e = NativeTestSupport.failure(r);
        assertEquals(key, e.getMessageAt(0).key, e.getMessageAt(0).detail);
        assertEquals("Geom3", e.getMessageAt(0).file);
    }

    // The CPointers of the tools, released after the test.
    private CPointer[] held(Geom3[] tools) {
        CPointer[] out = new CPointer[tools.length];
        for (int i = 0; i < tools.length; ++i) {
            out[i] = tools[i].getCPointer();
            geoms.add(out[i]);
        }
        return out;
    }

    // Whether coordinate axis of every vertex of g equals value.
    private static boolean allAt(CPointer g, int axis, double value) {
        double[][] c = Geom.getVtxCoord(g);
        for (double x : c[axis])
            if (Math.abs(x - value) > 1e-12) return false;
        return c[axis].length > 0;
    }

    @Test
    void edgeToolsAreGroupedPerSelectedFaceInFaceOrder() {
        CPointer cube = geom("cube");
        int[] counts = {-1, -1, 77};
        CPointer[] tools = held(Geom3.createPartitioningObjectsFromEdg(cube, new int[] {9, 0, 11},
                                                                        new int[] {TOP, FRONT}, counts));
        assertArrayEquals(new int[] {2, 1, 77}, counts);
        assertEquals(3, tools.length);
        assertTrue(allAt(tools[0], 2, 1.0) && allAt(tools[1], 2, 1.0), "the top's tools first");
        assertTrue(allAt(tools[2], 1, 0.0), "then the front's");

        // A count array shorter than the faces is refused before anything is written.
        int[] one = {42};
        assertKey("Internal_error_geometry_processing",
                  () -> Geom3.createPartitioningObjectsFromEdg(cube, new int[] {9, 0}, new int[] {TOP, FRONT}, one));
        assertArrayEquals(new int[] {42}, one);
        assertKey("Internal_error_geometry_processing",
                  () -> Geom3.createPartitioningObjectsFromEdg(cube, new int[] {9}, new int[] {TOP}, null));
        // The operation's own refusals pass unchanged.
        assertEquals("Each_selected_edge_must_be_adjacent_to_a_selected_face",
                     NativeTestSupport.key(() -> Geom3.createPartitioningObjectsFromEdg(
                             cube, new int[] {9, 1}, new int[] {TOP}, new int[1])));
        CPointer square = geom("square");
        assertEquals("Internal_geometry_error", NativeTestSupport.key(() -> Geom3.createPartitioningObjectsFromEdg(
                square, new int[] {0}, new int[] {0}, new int[1])));
    }

    @Test
    void vertexToolsStoreTheirPairsFirst() {
        CPointer cube = geom("cube");
        CPointer p = prop();
        int[] counts = new int[2];
        CPointer[] tools = held(Geom3.createPartitioningObjectsFromVtx(cube, new int[] {7, 0, 6, 1},
                                                                        new int[] {TOP, FRONT}, counts, p));
        assertArrayEquals(new int[] {1, 1}, counts);
        assertEquals(2, tools.length);
        assertArrayEquals(new int[][] {{6, 7}, {0, 1}}, Prop.getVector2Int(p, "partobjtovtxpair"));
        assertTrue(allAt(tools[0], 2, 1.0) && allAt(tools[0], 1, 1.0), "the segment from vertex 6 to 7");
        assertTrue(allAt(tools[1], 2, 0.0) && allAt(tools[1], 1, 0.0), "the segment from vertex 0 to 1");

        // The pairs stay in the list when the count array is refused afterwards.
        CPointer q = prop();
        int[] shortCounts = {5};
        assertKey("Internal_error_geometry_processing", () -> Geom3.createPartitioningObjectsFromVtx(
                cube, new int[] {7, 0, 6, 1}, new int[] {TOP, FRONT}, shortCounts, q));
        assertArrayEquals(new int[] {5}, shortCounts);
        assertArrayEquals(new int[][] {{6, 7}, {0, 1}}, Prop.getVector2Int(q, "partobjtovtxpair"));
    }

    // The work plane x = c: origin (c, 0, 0), first axis y, third point on z.
    private static double[][] planeX(double c) {
        return new double[][] {{c, c, c}, {0, 1, 0}, {0, 0, 1}};
    }

    private static final double[][] UNIT_BOX = {{0, 1}, {0, 1}, {0, 1}};

    @Test
    void rectangleIsTheSquareOfFourTimesTheLargestExtentAboutTheProjectedCentre() {
        // box: corner (1, 2, 3), extents (2, -0.5, 1); work plane z = 0.5 spanned by x and y.
        double[][][] boxes = {{{1, 2}, {2, -0.5}, {3, 1}}, {{1, 0}, {2, 0}, {3, 0}}};
        double[] halfSides = {4, 2};
        double[][] plane = {{0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 0.5}};
        for (int b = 0; b < boxes.length; ++b) {
            Geom3[] out = Geom3.createPartitioningRect(boxes[b], plane);
            assertEquals(1, out.length);
            CPointer rect = held(out)[0];
            double cx = boxes[b][0][0] + boxes[b][0][1] / 2, cy = boxes[b][1][0] + boxes[b][1][1] / 2;
            double h = halfSides[b];
            double[][] c = Geom.getVtxCoord(rect);
            assertEquals(4, c[0].length);
            java.util.Set<String> corners = new java.util.TreeSet<>();
            for (int v = 0; v < 4; ++v) {
                double dx = c[0][v] - cx, dy = c[1][v] - cy;
                assertEquals(h, Math.abs(dx), 1e-12, "box " + b + " vertex " + v);
                assertEquals(h, Math.abs(dy), 1e-12, "box " + b + " vertex " + v);
                assertEquals(0.5, c[2][v], 1e-12);
                corners.add(Math.signum(dx) + " " + Math.signum(dy));
            }
            assertEquals(4, corners.size(), "box " + b);
        }
        assertEquals("Work_plane_must_be_3x3",
                     NativeTestSupport.key(() -> Geom3.createPartitioningRect(UNIT_BOX,
                                                                              new double[][] {{0, 1}, {0, 0}})));
    }

    // Face partitioning without tool histories and without hiding.
    private CPointer options() {
        CPointer p = prop();
        Prop.set(p, "toolsassoc", 0);
        Prop.set(p, "checkignore", 0);
        return p;
    }

    @Test
    void faceToolCountsSplitTheToolListPerFace() {
        CPointer cube = geom("cube");
        CPointer[] tools = new CPointer[3];
        double[] cuts = {1.0 / 3, 2.0 / 3, 0.5};
        for (int i = 0; i < 3; ++i) tools[i] = held(Geom3.createPartitioningRect(UNIT_BOX, planeX(cuts[i])))[0];
        int[] faces = {TOP, BOTTOM, FRONT};
        CPointer out = empty();
        // Run information holding none: the call runs with a temporary one.
        Geom3.partitionFaces(out, cube, faces, new int[] {2, 0, 1}, tools, options(), prop(), null, new CPointer());
        assertEquals(6 + 2 + 1, Geom3.getNumFac(out));
        assertEquals(6, Geom3.getNumFac(cube), "the input stays as it was");

        // Counts that ask for more tools than given, or fewer counts than faces, are refused
        // before the geometry is touched.
        int[][] refused = {{2, 0, 2}, {2, 0}, {2, -1, 1}};
        for (int[] c : refused) {
            CPointer none = empty();
            assertKey("Internal_error_geometry_processing",
                      () -> Geom3.partitionFaces(none, cube, faces, c, tools, options(), prop(), null, null));
            assertEquals(0, none.peer, Arrays.toString(c));
        }
    }

    @Test
    void surfacesFromFacesAndEdgeSplits() {
        CPointer cube = geom("cube");
        CPointer p = prop();
        Prop.set(p, "partitionwith", "faces");
        CPointer[] out = held(Geom3.createPartitioningSurfFromFac(new CPointer[] {cube}, new int[][] {{1}},
                                                                  new CPointer[] {cube}, new int[][] {{TOP}}, p));
        assertEquals(1, out.length);
        assertEquals(1, Geom3.getNumFac(out[0]));
        assertTrue(allAt(out[0], 2, 1.0));

        CPointer split = geom("cube");
        CPointer q = prop();
        Prop.set(q, "vtxcoordproj", new double[] {0.5, 0, 0, 0.5, 1, 0});
        Geom3.partitionEdges(split, new int[] {0, 5}, q);
        assertEquals(10, Geom.getNumVtx(split));
        assertEquals(14, Geom.getNumEdg(split));
        assertEquals("Internal_geometry_error",
                     NativeTestSupport.key(() -> Geom3.partitionEdges(geom("square"), new int[] {0}, q)));
    }

    @Test
    void aThousandToolsComeBackWithinTheLocalReferenceCapacity() {
        // Each element's local reference goes before the next is made (-Xcheck:jni reports more).
        CPointer cube = geom("cube");
        CPointer p = prop();
        Prop.set(p, "partitionwith", "faces");
        CPointer[] carriers = new CPointer[1000];
        int[][] faces = new int[1000][];
        for (int i = 0; i < 1000; ++i) {
            carriers[i] = cube;
            faces[i] = new int[] {i % 6};
        }
        CPointer[] out = held(Geom3.createPartitioningSurfFromFac(new CPointer[] {cube}, new int[][] {{1}},
                                                                  carriers, faces, p));
        assertEquals(1000, out.length);
        for (int i = 0; i < out.length; i += 97) {
            assertEquals(1, Geom3.getNumFac(out[i]), "tool " + i);
            assertTrue(allAt(out[i], i % 6 / 2, i % 2), "tool " + i + " is face " + i % 6);
        }
    }

    // Columns of a work plane.
    private static double[] column(double[][] w, int j) {
        return new double[] {w[0][j], w[1][j], w[2][j]};
    }

    private static double[] minus(double[] a, double[] b) {
        return new double[] {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    }

    private static double dot(double[] a, double[] b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    }

    @Test
    void workPlanes() {
        // The rim z = 1 of the cylinder of radius 1 about the z axis.
        CPointer cyl = geom("cylinder");
        double[][] rim = Geom3.getWorkPlaneFromCircularEdge(cyl, 2, false);
        assertArrayEquals(new double[] {0, 0, 1}, column(rim, 0), 1e-12);
        double[] a = minus(column(rim, 1), column(rim, 0)), b = minus(column(rim, 2), column(rim, 0));
        assertEquals(1, dot(a, a), 1e-12);
        assertEquals(1, dot(b, b), 1e-12);
        assertEquals(0, dot(a, b), 1e-12);
        assertEquals(0, a[2], 1e-12, "the first axis in the rim's plane");
        assertEquals("You_must_specify_a_circular_edge",
                     NativeTestSupport.key(() -> Geom3.getWorkPlaneFromCircularEdge(cyl, 4, false)));
        double[][] planar = Geom3.getWorkPlaneFromPlanarEdge(cyl, 2, false);
        for (int j = 0; j < 3; ++j) assertEquals(1, planar[2][j], 1e-12);

        CPointer cube = geom("cube");
        double[][] top = Geom3.faceParallelWorkPlane(cube, TOP, "facecenter", false);
        for (int j = 0; j < 3; ++j) assertEquals(1, top[2][j], 1e-12, "column " + j);
        assertEquals("You_must_specify_a_planar_face",
                     NativeTestSupport.key(() -> Geom3.faceParallelWorkPlane(cyl, 0, "facecenter", false)));
        // Through the top-front edge in the plane of the top.
        double[][] edge = Geom3.edgeFaceWorkPlane(cube, 8, TOP, 0.0, false);
        for (int j = 0; j < 3; ++j) assertEquals(1, edge[2][j], 1e-12, "column " + j);
    }

    @Test
    void normalsAndAngles() {
        CPointer cube = geom("cube");
        int[] faces = {0, 1, 2, 3, 4, 5};
        double[][] params = {{0.25, 0.5, 0.75, 0.5, 0.5, 0.1}, {0.5, 0.25, 0.5, 0.9, 0.5, 0.5}};
        double[][] normals = new double[3][6];
        Geom3.faceNormal(cube, faces, params, normals);
        for (int f = 0; f < 6; ++f)
            for (int c = 0; c < 3; ++c)
                assertEquals(c == f / 2 ? (f % 2 == 1 ? 1.0 : -1.0) : 0.0, normals[c][f], 0.0,
                             "face " + f + " component " + c);

        // The cylinder's side face 0 runs over the angle u from vertex 0 (u = 0) to vertex 1
        // (u = pi): its outward normal is radial, the direction from the axis to those vertices.
        CPointer cyl = geom("cylinder");
        double[] v0 = Geom3.getVtxCoord(cyl, 0), v1 = Geom3.getVtxCoord(cyl, 1);
        double[][] n = new double[3][3];
        double[][] at = {{0, Math.PI, Math.PI / 2}, {0.5, 0.25, 0.75}};
        Geom3.faceNormal(cyl, new int[] {0, 0, 0}, at, n);
        for (int c = 0; c < 3; ++c) {
            assertEquals(c == 2 ? 0 : v0[c], n[c][0], 1e-12);
            assertEquals(c == 2 ? 0 : v1[c], n[c][1], 1e-12);
        }
        assertEquals(0, n[2][2], 1e-12);
        assertEquals(1, Math.hypot(n[0][2], n[1][2]), 1e-12);
        assertEquals(0, n[0][2] * v0[0] + n[1][2] * v0[1], 1e-12);

        // Too few rows, or a row shorter than the faces: nothing written.
        double[][][] small = {new double[2][6], {new double[6], new double[6], new double[5]}};
        String[] keys = {"Illegal_number_of_rows", "Irregular_number_of_columns"};
        for (int k = 0; k < small.length; ++k) {
            double[][] s = small[k];
            assertEquals(keys[k], NativeTestSupport.key(() -> Geom3.faceNormal(cube, faces, params, s)));
            for (double[] row : s) for (double x : row) assertEquals(0.0, x);
        }
        assertEquals("Number_of_faces_and_parameter_values_disagree",
                     NativeTestSupport.key(() -> Geom3.faceNormal(cube, new int[] {0}, params, normals)));

        double[] right = Geom3.edgeMaxFaceAngle(cube, new int[] {8, 0}, new int[] {TOP, FRONT},
                                                new int[] {FRONT, BOTTOM}, false);
        assertArrayEquals(new double[] {Math.PI / 2, Math.PI / 2}, right, 1e-12);
        // Edge 4 is the seam between the cylinder's two side faces.
        double[] seam = Geom3.edgeMaxFaceAngle(cyl, new int[] {4}, new int[] {0}, new int[] {1}, false);
        assertArrayEquals(new double[] {0}, seam, 1e-12);
        assertEquals("Input_vectors_must_have_the_same_length",
                     NativeTestSupport.key(() -> Geom3.edgeMaxFaceAngle(cube, new int[] {8}, new int[] {TOP},
                                                                         new int[] {}, false)));
    }
}
