// Tests of the sketch operations of Geom2: tangents against their closed forms, vertex editing
// and removal, the sketch render carrier's control polygons evaluated here against the edges'
// curves, and the draw-edit representations written into update records.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.data.RenderDrawEdit2DJNI;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;
import java.util.function.DoubleUnaryOperator;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class Geom2EditTest extends GeomTestBase {
    private final List<CPointer> carriers = new ArrayList<>();

    @AfterEach
    void releaseCarriers() {
        for (CPointer c : carriers) RenderDrawEdit2DJNI.cleanupWS(c);
    }

    private CPointer sketch(String name) {
        CPointer g = new CPointer();
        Geom2SketchFixtures.makeGeom(name, g);
        geoms.add(g);
        return g;
    }

    private static QnNativeException failure(String key, Executable call) {
        QnNativeException e = assertThrows(QnNativeException.class, call);
        assertEquals(key, e.getMessageAt(0).key, e.getMessageAt(0).detail);
        return e;
    }

    private static double dist(double ax, double ay, double bx, double by) {
        return Math.hypot(bx - ax, by - ay);
    }

    // The distance of (px, py) from the line through a and b.
    private static double lineDist(double px, double py, double ax, double ay, double bx, double by) {
        return Math.abs((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / dist(ax, ay, bx, by);
    }

    @Test
    void tangentsFromAPoint() {
        CPointer circle = sketch("circle");
        CPointer in = prop(), out = prop();
        Geom2.calcTangent(circle, null, new double[] {5, 0}, in, out);
        assertEquals(2, Prop.getInt(out, "tangentcount"));
        double[][] t = Prop.getArray2DDouble(out, "tangentpoints");
        assertEquals(4, t[0].length);
        for (int k = 0; k < 2; ++k) {
            assertEquals(5.0, t[0][2 * k]);
            assertEquals(0.0, t[1][2 * k]);
            assertEquals(0.8, t[0][2 * k + 1], 1e-14);
            assertEquals(Math.sqrt(3.36), Math.abs(t[1][2 * k + 1]), 1e-14);
        }
        assertEquals(0.0, t[1][1] + t[1][3], 1e-14);

        CPointer inside = prop();
        Geom2.calcTangent(circle, null, new double[] {0.5, 1}, in, inside);
        assertEquals(0, Prop.getInt(inside, "tangentcount"));
        assertEquals(0, Prop.getArray2DDouble(inside, "tangentpoints")[0].length);
    }

    @Test
    void commonTangentsOfTwoCircles() {
        CPointer two = sketch("twoCircles");
        CPointer in = prop();
        Prop.init(in, "edge", new int[] {0});
        Prop.init(in, "edge2", new int[] {1});
        // With another geometry the point is ignored.
        for (double[] x : new double[][] {null, {100, 100}}) {
            CPointer out = prop();
            Geom2.calcTangent(two, two, x, in, out);
            assertEquals(4, Prop.getInt(out, "tangentcount"));
            double[][] t = Prop.getArray2DDouble(out, "tangentpoints");
            for (int k = 0; k < 4; ++k) {
                double ax = t[0][2 * k], ay = t[1][2 * k], bx = t[0][2 * k + 1], by = t[1][2 * k + 1];
                assertEquals(1.0, dist(0, 0, ax, ay), 1e-12);
                assertEquals(2.0, dist(5, 0, bx, by), 1e-12);
                assertEquals(1.0, lineDist(0, 0, ax, ay, bx, by), 1e-12);
                assertEquals(2.0, lineDist(5, 0, ax, ay, bx, by), 1e-12);
            }
        }
    }

    @Test
    void tangentRefusals() {
        CPointer square = sketch("splitSquare"), circle = sketch("circle"), virt = sketch("emptyVirtual");
        CPointer in = prop(), out = prop();
        failure("Internal_geometry_error", () -> Geom2.calcTangent(square, null, new double[] {5, 0}, in, out));
        failure("Internal_geometry_error", () -> Geom2.calcTangent(circle, null, null, in, out));
        failure("Unsupported_operation_on_virtual_geometry",
                () -> Geom2.calcTangent(virt, null, new double[] {5, 0}, in, out));
        failure("Unsupported_operation_on_virtual_geometry", () -> Geom2.calcTangent(circle, virt, null, in, out));
    }

    private CPointer editProp(int[] vertices, double[][] coords) {
        CPointer in = prop();
        Prop.init(in, "editvtx", vertices);
        Prop.init(in, "editcoord", coords);
        return in;
    }

    @Test
    void movedVertexDragsItsStraightEdges() {
        CPointer g = sketch("splitSquare");
        CPointer out = prop();
        Geom2.editObject(g, editProp(new int[] {4}, new double[][] {{4}, {3}}), out);
        assertArrayEquals(new int[] {3, 4}, Prop.getVectorInt(out, "editededges"));
        double[][] v = Geom.getVtxCoord(g);
        assertEquals(4.0, v[0][4]);
        assertEquals(3.0, v[1][4]);
        double[] lengths = Geom.getEdgLength(g);
        assertEquals(Math.sqrt(10), lengths[3], 1e-12);
        assertEquals(4.0, lengths[4], 1e-12);
        assertEquals(1.0, lengths[0], 1e-12);
        Geom.checkValidity(g);

        // The circle's vertex cannot move: refused, the part unchanged.
        CPointer circle = sketch("circle");
        long sum = Geom.calculateCheckSum(circle);
        QnNativeException e = failure("Internal_geometry_error",
                () -> Geom2.editObject(circle, editProp(new int[] {0}, new double[][] {{3}, {0}}), prop()));
        assertEquals("Edge", e.getMessageAt(0).parameters.get(0)[0]);
        assertEquals(sum, Geom.calculateCheckSum(circle));
        failure("Unsupported_operation_on_virtual_geometry",
                () -> Geom2.editObject(sketch("emptyVirtual"), editProp(new int[] {0}, new double[][] {{3}, {0}}), prop()));
    }

    @Test
    void removalJoinsPiecesOfOneLineOrCircle() {
        CPointer square = sketch("splitSquare");
        Geom2.removeVertices(square, 1e-8);
        assertEquals(4, Geom.getNumVtx(square));
        assertEquals(4, Geom.getNumEdg(square));
        assertEquals(1, Geom.getNumSub(square));
        assertArrayEquals(new double[][] {{0, 3, 3, 0}, {0, 0, 3, 3}}, Geom.getVtxCoord(square));
        assertArrayEquals(new double[] {3, 3, 3, 3}, Geom.getEdgLength(square), 1e-12);

        CPointer arcs = sketch("fourArcs");
        Geom2.removeVertices(arcs, 1e-8);
        assertEquals(1, Geom.getNumVtx(arcs));
        assertEquals(1, Geom.getNumEdg(arcs));
        assertEquals(4 * Math.PI, Geom.getEdgLength(arcs)[0], 1e-9);
        Geom.checkValidity(arcs);

        QnNativeException e = failure("Internal_geometry_error", () -> Geom2.removeVertices(sketch("emptyVirtual"), 1e-8));
        assertEquals("Tavrel2Part object expected", e.getMessageAt(0).detail);
    }

    // Point s in [0, 1] of the rational Bezier piece of degree d starting at row first.
    private static double[] bezier(double[][] rows, int first, int d, double s) {
        double x = 0, y = 0, w = 0, binom = 1;
        for (int i = 0; i <= d; ++i) {
            double b = binom * Math.pow(s, i) * Math.pow(1 - s, d - i);
            double[] r = rows[first + i];
            x += b * r[2] * r[0];
            y += b * r[2] * r[1];
            w += b * r[2];
            binom = binom * (d - i) / (i + 1);
        }
        return new double[] {x / w, y / w};
    }

    // de Boor's algorithm on the cubic "spline" fixture at u.
    private static double[] deBoor(double u) {
        double[] t = Geom2SketchFixtures.SPLINE_KNOTS;
        double[][] c = Geom2SketchFixtures.SPLINE_CTRL;
        int p = 3, k = p;
        while (k + 1 < c.length && u >= t[k + 1]) ++k;
        double[][] d = new double[p + 1][];
        for (int j = 0; j <= p; ++j) d[j] = c[j + k - p].clone();
        for (int r = 1; r <= p; ++r)
            for (int j = p; j >= r; --j) {
                double a = (u - t[j + k - p]) / (t[j + 1 + k - r] - t[j + k - p]);
                for (int i = 0; i < 2; ++i) d[j][i] = (1 - a) * d[j - 1][i] + a * d[j][i];
            }
        return d[p];
    }

    private interface Check {
        // The error of point (x, y), evaluated at parameter s of piece k of n.
        double error(double x, double y, int k, int n, double s);
    }

    private CPointer carrierOf(CPointer g) {
        CPointer r = new CPointer();
        RenderDrawEdit2DJNI.initWS(r);
        carriers.add(r);
        Geom2.generateRenderDrawEdit(g, r);
        return r;
    }

    // Every piece of every carrier edge at 20 parameters within 1e-12 of its curve, the ends at
    // the edge's vertices; the degree of edge 0 and its control rows come back.
    private double[][] checkCarrier(String name, int degree, Check check) {
        CPointer g = sketch(name);
        CPointer r = carrierOf(g);
        int nv = Geom.getNumVtx(g), ne = Geom.getNumEdg(g);
        assertEquals(nv, RenderDrawEdit2DJNI.getNVertices(r));
        assertEquals(ne, RenderDrawEdit2DJNI.getNEdges(r));
        double[][] v = Geom.getVtxCoord(g);
        int[][] ends = Geom.getEdgVtx(g);
        for (int i = 0; i < nv; ++i) {
            assertArrayEquals(new double[] {v[0][i], v[1][i]}, RenderDrawEdit2DJNI.getVertexData(r, i));
            assertFalse(RenderDrawEdit2DJNI.isVertexModified(r, i));
        }
        for (int e = 0; e < ne; ++e) {
            int d = RenderDrawEdit2DJNI.getEdgeDegree(r, e);
            assertEquals(degree, d);
            double[][] rows = RenderDrawEdit2DJNI.getEdgeData(r, e);
            int n = (rows.length - 1) / d;
            assertEquals(rows.length, n * d + 1);
            int s0 = ends[0][e], s1 = ends[1][e];
            assertEquals(v[0][s0], rows[0][0], 1e-12);
            assertEquals(v[1][s0], rows[0][1], 1e-12);
            assertEquals(v[0][s1], rows[rows.length - 1][0], 1e-12);
            assertEquals(v[1][s1], rows[rows.length - 1][1], 1e-12);
            for (int k = 0; k < n; ++k)
                for (int j = 0; j <= 20; ++j) {
                    double[] p = bezier(rows, k * d, d, j / 20.0);
                    assertEquals(0.0, check.error(p[0], p[1], k, n, j / 20.0), 1e-12, name + " edge " + e);
                }
        }
        return RenderDrawEdit2DJNI.getEdgeData(r, 0);
    }

    @Test
    void carrierPolygonsLieOnTheirCurves() {
        Check radius2 = (x, y, k, n, s) -> Math.hypot(x, y) - 2;
        assertEquals(9, checkCarrier("circle", 2, radius2).length);
        assertEquals(5, checkCarrier("halfCircle", 2, radius2).length);
        double[][] quarter = checkCarrier("quarterArc", 2, radius2);
        assertEquals(3, quarter.length);
        assertEquals(Math.cos(Math.PI / 4), quarter[1][2], 1e-15);
        assertEquals(5, checkCarrier("halfEllipse", 2, (x, y, k, n, s) -> x * x / 9 + y * y - 1).length);
        // The cubic spline's pieces are its knot spans [k, k + 1], run at the spline's own speed.
        assertEquals(10, checkCarrier("spline", 3, (x, y, k, n, s) -> {
            double[] q = deBoor(k + s);
            return Math.hypot(x - q[0], y - q[1]);
        }).length);
        DoubleUnaryOperator edge = c -> Math.min(Math.abs(c), Math.abs(c - 3));
        checkCarrier("splitSquare", 1, (x, y, k, n, s) -> Math.min(edge.applyAsDouble(x), edge.applyAsDouble(y)));
        QnNativeException e = failure("Internal_geometry_error",
                () -> Geom2.generateRenderDrawEdit(sketch("emptyVirtual"), carrierOf(sketch("circle"))));
        assertEquals("Tavrel2Part object expected", e.getMessageAt(0).detail);
    }

    @Test
    void drawEditRepresentationsGoToTheSizedIndex() {
        CPointer record = new CPointer();
        Geom2SketchFixtures.makeFreeRecord(record, 7, 2);
        geoms.add(record);
        Geom2.generateDrawEditRep(sketch("halfCircle"), record, 7, 1);
        double[][] rep = Geom2SketchFixtures.repOf(record, 7, 1);
        assertArrayEquals(new double[] {2, 1}, rep[0]);
        assertArrayEquals(new double[] {2, 0}, rep[1], 1e-15);
        assertArrayEquals(new double[] {-2, 0}, rep[2], 1e-15);
        assertArrayEquals(new double[] {1, 0, 1}, rep[3]);  // a circular arc from vertex 0 to 1
        assertArrayEquals(new double[] {0, 0}, Geom2SketchFixtures.repOf(record, 7, 0)[0]);

        CPointer square = sketch("splitSquare");
        Geom2.generateDrawEditRep(square, record, 7, 0);
        rep = Geom2SketchFixtures.repOf(record, 7, 0);
        assertArrayEquals(new double[] {6, 6}, rep[0]);
        for (int e = 0; e < 6; ++e) assertEquals(0.0, rep[7 + e][0]);

        QnNativeException outside = failure("Tavrel_assertion_failure", () -> Geom2.generateDrawEditRep(square, record, 7, 2));
        assertEquals("draweditmanagerupdatedata", outside.getMessageAt(0).file);
        failure("Tavrel_assertion_failure", () -> Geom2.generateDrawEditRep(square, record, 8, 0));
        failure("Tavrel_assertion_failure", () -> Geom2.generateDrawEditRep(square, record, 7, -1));
        CPointer selection = new CPointer();
        Geom2SketchFixtures.makeSelectionRecord(selection);
        geoms.add(selection);
        QnNativeException other = failure("Internal_error_JNI", () -> Geom2.generateDrawEditRep(square, selection, 7, 0));
        assertTrue(other.getMessageAt(0).detail.contains("FreeDEMUpdateData"), other.getMessageAt(0).detail);
    }
}
