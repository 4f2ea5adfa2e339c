// The 2-D primitives, embedding, partitioning curves and the queries of Geom2 from Java: the
// primitives against their closed forms (lengths, end points, an ellipse perimeter integrated
// here), the new Geom2[] arrays, and the refusals that reach Java with their keys.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.util.Prop;
import java.util.Arrays;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class Geom2PrimitivesTest extends GeomTestBase {
    private static final double PI = Math.PI;

    @BeforeAll
    static void startKernel() {
        QnNativeUtil.initNativeTAVREL();
    }

    private static QnNativeException failure(Runnable r) {
        return NativeTestSupport.failure(r);
    }

    private static void assertKey(String key, String file, QnNativeException e) {
        assertEquals(key, e.getMessageAt(0).key);
        assertEquals(file, e.getMessageAt(0).file);
    }

    // The CPointers of a new Geom2[], released after the test.
    private CPointer[] keep(Geom2[] a) {
        CPointer[] out = new CPointer[a.length];
        for (int i = 0; i < a.length; ++i) {
            out[i] = a[i].getCPointer();
            geoms.add(out[i]);
        }
        return out;
    }

    private static void assertPoint(double x, double y, double[][] coords, int v, double tol) {
        assertEquals(x, coords[0][v], tol, "x of vertex " + v);
        assertEquals(y, coords[1][v], tol, "y of vertex " + v);
    }

    @Test
    void arcsSectorsCirclesAndDiscsInClosedForm() {
        double cx = 1, cy = -2, r = 2;
        // a0, a1, ccw, solid, then the expected vertex, edge and domain counts.
        Object[][] cases = {
            {0.5, 2.0, true, false, 2, 1, 0},
            {2.0, 0.5, false, false, 2, 1, 0},
            {0.5, 2.0, true, true, 3, 3, 1},
            {0.0, 2 * PI, true, false, 1, 1, 0},
            {0.0, 2 * PI, true, true, 1, 1, 1},
        };
        for (Object[] c : cases) {
            double a0 = (double) c[0], a1 = (double) c[1];
            boolean ccw = (boolean) c[2], solid = (boolean) c[3];
            String name = Arrays.toString(c);
            CPointer g = empty();
            Geom2.createNativeCircularArc(g, cx, cy, r, a0, a1, ccw, solid);
            assertEquals((int) c[4], Geom.getNumVtx(g), name);
            assertEquals((int) c[5], Geom.getNumEdg(g), name);
            assertEquals((int) c[6], Geom.getNDom(g, 2), name);
            Geom.checkValidity(g);
            double[] len = Geom.getEdgLength(g);
            double[][] v = Geom.getVtxCoord(g);
            assertEquals(r * Math.abs(a1 - a0), len[0], 1e-6 * r, name);
            assertPoint(cx + r * Math.cos(a0), cy + r * Math.sin(a0), v, 0, 1e-12);
            if ((int) c[4] > 1) assertPoint(cx + r * Math.cos(a1), cy + r * Math.sin(a1), v, 1, 1e-12);
            if ((int) c[5] == 3) {
                assertPoint(cx, cy, v, 2, 1e-12);
                assertEquals(r, len[1], 1e-12, name);
                assertEquals(r, len[2], 1e-12, name);
            }
        }
    }

    @Test
    void ellipsePerimeterMatchesSimpsonsRule() {
        double a = 3, b = 1;
        CPointer g = empty();
        Geom2.createNativeEllip(g, 1, "analyticmfd", 0.5, 0.5, a, b, 2 * PI);
        assertEquals(1, Geom.getType(g));
        Geom.checkValidity(g);
        double perimeter = 0;
        for (double l : Geom.getEdgLength(g)) perimeter += l;
        int n = 100000;
        double h = 2 * PI / n, sum = 0;
        for (int k = 0; k <= n; ++k) {
            double t = k * h;
            double f = Math.sqrt(a * a * Math.sin(t) * Math.sin(t) + b * b * Math.cos(t) * Math.cos(t));
            sum += (k == 0 || k == n ? 1 : k % 2 == 1 ? 4 : 2) * f;
        }
        double simpson = sum * h / 3;
        assertEquals(simpson, perimeter, 1e-6 * simpson);

        CPointer disc = empty();
        Geom2.createNativeEllip(disc, 2, "bezier", 0, 0, a, b, 2 * PI);
        assertEquals(2, Geom.getType(disc));
        assertEquals(1, Geom.getNDom(disc, 2));
    }

    @Test
    void rectangleCorners() {
        CPointer g = empty();
        Geom2.createNativeRect(g, 2, "analyticmfd", -1, 2, 0.5, 1.5);
        assertEquals(2, Geom.getType(g));
        assertEquals(1, Geom.getNDom(g, 2));
        double[][] v = Geom.getVtxCoord(g);
        double[][] corners = {{-1, 0.5}, {2, 0.5}, {2, 1.5}, {-1, 1.5}};
        for (int k = 0; k < 4; ++k) assertPoint(corners[k][0], corners[k][1], v, k, 0);
        assertArrayEquals(new double[] {3, 1, 3, 1}, Geom.getEdgLength(g), 1e-12);
        CPointer frame = empty();
        Geom2.createNativeRect(frame, 1, "bezier", -1, 2, 0.5, 1.5);
        assertEquals(1, Geom.getType(frame));
        assertEquals(0, Geom.getNDom(frame, 2));
    }

    @Test
    void primitiveRefusalsLeaveTheWorkSpaceEmpty() {
        CPointer g = empty();
        assertKey("Unsupported_operation_on_this_type_of_object", "tavrelprimitives",
                  failure(() -> Geom2.createNativeEllip(g, 3, "analyticmfd", 0, 0, 2, 1, 2 * PI)));
        assertKey("Unsupported_operation_on_this_type_of_object", "tavrelprimitives",
                  failure(() -> Geom2.createNativeRect(g, 0, "analyticmfd", 0, 1, 0, 1)));
        // A null representation is the empty string, which no primitive offers.
        QnNativeException rep = failure(() -> Geom2.createNativeRect(g, 2, null, 0, 1, 0, 1));
        assertKey("Unsupported_operation_on_this_type_of_object", "tavrelprimitives", rep);
        assertEquals("Representation", rep.getMessageAt(0).parameters.get(0)[0]);
        assertKey("Internal_geometry_error", "tavrel2primitives",
                  failure(() -> Geom2.createNativeCircularArc(g, 0, 0, 0, 0, 1, true, false)));
        assertKey("Internal_geometry_error", "tavrel2primitives",
                  failure(() -> Geom2.createNativeCircularArc(g, 0, 0, 1, Double.NaN, 1, true, false)));
        assertEquals(0, g.peer);

        // A second creation into a filled work space keeps the first geometry.
        Geom2.createNativeRect(g, 2, "analyticmfd", 0, 1, 0, 1);
        long before = g.peer;
        assertKey("Internal_error_JNI", "qnjutil",
                  failure(() -> Geom2.createNativeCircularArc(g, 0, 0, 1, 0, 1, true, false)));
        assertEquals(before, g.peer);
        assertEquals(4, Geom.getNumVtx(g));
    }

    @Test
    void interpolationCurveRunsThroughItsPoints() {
        double[][] pts = {{0, 1, 2.5, 3}, {0, 1, 0.5, 2}};
        CPointer p = prop();
        Prop.set(p, "ipolpoints", pts);
        CPointer g = empty();
        Geom2.createInterpolationCurve(g, p);
        assertEquals(1, Geom.getType(g));
        double[][] v = Geom.getVtxCoord(g);
        assertPoint(0, 0, v, 0, 1e-12);
        assertPoint(3, 2, v, 1, 1e-12);
        double chords = 0;
        for (int k = 1; k < 4; ++k) chords += Math.hypot(pts[0][k] - pts[0][k - 1], pts[1][k] - pts[1][k - 1]);
        assertTrue(Geom.getEdgLength(g)[0] >= chords * (1 - 1e-9));

        // The inner points lie on the curve: their projections are within 1e-10 of the scale.
        double[][][] inner = {{{1}, {2.5}}, {{1}, {0.5}}};
        double[] params = new double[2], dists = new double[2];
        Geom2.edgeProject(g, 0, inner, params, dists);
        for (double d : dists) assertTrue(d < 1e-10 * 3, "distance " + d);

        assertKey("Property_not_given", "prop", failure(() -> Geom2.createInterpolationCurve(empty(), prop())));
    }

    @Test
    void virtualGeometryAndTheVirtualFlag() {
        CPointer v = empty();
        Geom2.createVirtual(v, 2);
        assertTrue(Geom2.isVirtual(v));
        assertEquals(2, Geom.getType(v));
        assertEquals(0, Geom.getNumVtx(v));
        assertFalse(Geom2.isVirtual(geom("square")));
        CPointer none = empty();
        Geom.createGeom(none);
        assertKey("Internal_error_JNI", "Geom2", failure(() -> Geom2.isVirtual(none)));
    }

    @Test
    void embedPlacesTheSquareInTheWorkPlane() {
        CPointer p = prop();
        // Columns: the origin, a point on the first axis, a point fixing the plane z = 2.
        Prop.set(p, "wrkpln", new double[][] {{0, 1, 0}, {0, 0, 1}, {2, 2, 2}});
        CPointer g = empty();
        Geom2.embed(geom("square"), g, p);
        assertEquals(3, GeomFixtures.sdimOf(g));
        assertEquals(4, Geom.getNumVtx(g));
        double[][] v = Geom.getVtxCoord(g);
        double[][] corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            assertPoint(corners[k][0], corners[k][1], v, k, 1e-12);
            assertEquals(2, v[2][k], 1e-12);
        }
        assertKey("Internal_geometry_error", "geom2", failure(() -> Geom2.embed(geom("cube"), empty(), p)));
    }

    @Test
    void partitioningCurvesFromVertexPairsReachAcrossTheWidenedBox() {
        CPointer sq = geom("square");
        CPointer[] curves = keep(Geom2.createPartitioningCurvesFromVtx(
            new CPointer[] {sq}, new int[][] {{1}}, new CPointer[] {sq}, new int[][] {{0, 0, 0, 2}, {0, 1, 0, 0}}, prop()));
        assertEquals(2, curves.length);
        double[][] d = Geom.getVtxCoord(curves[0]);
        assertPoint(-0.05, -0.05, d, 0, 1e-12);
        assertPoint(1.05, 1.05, d, 1, 1e-12);
        d = Geom.getVtxCoord(curves[1]);
        assertPoint(1.05, 0, d, 0, 1e-12);
        assertPoint(-0.05, 0, d, 1, 1e-12);
        assertEquals(1, Geom.getType(curves[1]));

        // A thousand curves in one array stay within the local capacity.
        int[][] rows = new int[1000][];
        for (int i = 0; i < rows.length; ++i) rows[i] = new int[] {0, i % 4, 0, (i + 1) % 4};
        CPointer[] many = keep(Geom2.createPartitioningCurvesFromVtx(
            new CPointer[] {sq}, new int[][] {{1}}, new CPointer[] {sq}, rows, prop()));
        assertEquals(1000, many.length);
        for (CPointer c : many) assertEquals(2, Geom.getNumVtx(c));

        QnNativeException e = failure(() -> Geom2.createPartitioningCurvesFromVtx(
            new CPointer[] {sq}, new int[][] {{1}}, new CPointer[] {sq}, new int[][] {{0, 0, 0, 1}, {0, 2, 0, 2}}, prop()));
        assertKey("Internal_geometry_error", "tavrel2primitives", e);
        assertArrayEquals(new String[] {"Row", "1"}, e.getMessageAt(0).parameters.get(0));
        assertKey("JNI_exception", "qnjarray", failure(() -> Geom2.createPartitioningCurvesFromVtx(
            new CPointer[] {sq, null}, new int[][] {{1}, {}}, new CPointer[] {sq}, new int[][] {{0, 0, 0, 1}}, prop())));
    }

    @Test
    void partitioningCurvesFromEdgesInBothForms() {
        CPointer sq = geom("square");
        CPointer p = prop();
        Prop.set(p, "partitionwith", "edges");
        CPointer[] extracted = keep(Geom2.createPartitioningCurvesFromEdg(
            new CPointer[] {sq}, new int[][] {{1}}, new CPointer[] {sq}, new int[][] {{0, 2}}, p));
        assertEquals(1, extracted.length);
        assertEquals(2, Geom.getNumEdg(extracted[0]));

        // One line per distinct line of the listed straight edges, and one circle per circle.
        Prop.set(p, "partitionwith", "lines");
        CPointer arc = geom("arc");
        CPointer[] tools = keep(Geom2.createPartitioningCurvesFromEdg(
            new CPointer[] {sq}, new int[][] {{1}}, new CPointer[] {sq, arc}, new int[][] {{0, 2}, {0}}, p));
        assertEquals(3, tools.length);
        assertEquals(0, Geom.getNDom(tools[0], 2));
        assertArrayEquals(new int[] {1, 1}, Geom.isEdgeCircular(tools[2]));

        assertKey("Edge_index_not_valid", "geom2", failure(() -> Geom2.createPartitioningCurvesFromEdg(
            new CPointer[] {sq}, new int[][] {{1}}, new CPointer[] {sq}, new int[][] {{4}}, p)));
    }

    @Test
    void partitionEdgesSplitsAtRelativeArcLengths() {
        CPointer sq = geom("square");
        CPointer p = prop();
        Prop.set(p, "arclenparam", new double[] {0.25});
        Geom2.partitionEdges(sq, new int[] {0, 2}, p);
        assertEquals(6, Geom.getNumVtx(sq));
        assertEquals(6, Geom.getNumEdg(sq));
        double[][] v = Geom.getVtxCoord(sq);
        boolean found = false;
        for (int k = 0; k < v[0].length; ++k) found |= Math.abs(v[0][k] - 0.25) < 1e-12 && Math.abs(v[1][k]) < 1e-12;
        assertTrue(found, "a vertex at (0.25, 0)");
        assertKey("Internal_geometry_error", "geom2",
                  failure(() -> Geom2.partitionEdges(geom("cube"), new int[] {0}, p)));
    }

    @Test
    void circularEdgeData() {
        CPointer out = prop();
        Geom2.getCircularEdgeData(geom("arc"), 0, out);
        assertArrayEquals(new double[] {0, 0}, Prop.getVectorDouble(out, "center"), 1e-9);
        assertEquals(2, Prop.getDouble(out, "radius"), 1e-9);
        assertKey("Internal_geometry_error", "geom2",
                  failure(() -> Geom2.getCircularEdgeData(geom("square"), 0, prop())));
    }

    @Test
    void edgeManifoldsAreTheEdgeNumbers() {
        int[][] cases = {new int[5], new int[0], new int[] {7, 7, 7}};
        for (int[] out : cases) {
            Geom2.getEdgMfd(null, out);
            for (int i = 0; i < out.length; ++i) assertEquals(i, out[i]);
        }
        Geom2.getEdgMfd(geom("square"), null);
    }

    @Test
    void copyMappingOnTheGeometryOrItsMeshGeometry() {
        CPointer sq = geom("square");
        CPointer in = prop(), a = prop(), b = prop();
        Geom2PrimFixtures.copyRequest(in, new int[] {0}, new int[] {0}, 2);
        Geom2.getCopyMapping(sq, in, a, false);
        Geom2.getCopyMapping(sq, in, b, true);
        assertArrayEquals(Prop.getVectorDouble(a, "translVect"), Prop.getVectorDouble(b, "translVect"));
        assertArrayEquals(new double[] {0, 0}, Prop.getVectorDouble(a, "translVect"), 1e-12);

        // The virtual squares have one domain; their mesh geometry two, the right one an image of
        // the left: the mapping takes the left square's corners onto the right one's.
        CPointer v = empty();
        Geom2PrimFixtures.meshControlSquares(v);
        assertEquals(1, Geom.getNDom(v, 2));
        Geom2PrimFixtures.copyRequest(in, new int[] {0}, new int[] {1}, 2);
        CPointer mesh = prop();
        Geom2.getCopyMapping(v, in, mesh, true);
        double[][] m = {Prop.getVector2DblInd(mesh, "transfMatr", 0), Prop.getVector2DblInd(mesh, "transfMatr", 1)};
        double[] t = Prop.getVectorDouble(mesh, "translVect");
        double[][] left = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (double[] p : left) {
            double x = m[0][0] * p[0] + m[0][1] * p[1] + t[0], y = m[1][0] * p[0] + m[1][1] * p[1] + t[1];
            assertTrue(Math.abs(x - 1) < 1e-12 || Math.abs(x - 2) < 1e-12, "x " + x);
            assertTrue(Math.abs(y) < 1e-12 || Math.abs(y - 1) < 1e-12, "y " + y);
        }
        // Without the mesh geometry the virtual geometry itself answers: its one domain onto itself.
        assertKey("Failed_to_copy_mesh", "geommesh", failure(() -> Geom2.getCopyMapping(v, in, prop(), false)));
        Geom2PrimFixtures.copyRequest(in, new int[] {0}, new int[] {0}, 2);
        CPointer own = prop();
        Geom2.getCopyMapping(v, in, own, false);
        // One entry per vertex of the virtual geometry (its mesh geometry has 6).
        assertEquals(Geom.getNumVtx(v), Prop.getVectorInt(own, "vtxmap").length);
        assertEquals(4, Geom.getNumVtx(v));
        assertKey("Internal_geometry_error", "geom2",
                  failure(() -> Geom2.getCopyMapping(geom("cube"), in, prop(), false)));
    }
}
