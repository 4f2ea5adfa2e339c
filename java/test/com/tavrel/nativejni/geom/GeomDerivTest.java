// Edge and face derivatives and edge projections of 2-D and 3-D geometries from Java, against
// closed forms: the circle of radius 2, the unit cube's edges and faces, the cylinder's rim and
// side, and the composite bottom of a virtualised square; and the refusals, each of which leaves
// every array the caller passed as it was.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import java.util.Arrays;
import org.junit.jupiter.api.Test;

class GeomDerivTest extends GeomTestBase {
    static final double SENTINEL = -777.25;

    static double[][][] filled(int a, int b, int c) {
        double[][][] out = new double[a][b][c];
        for (double[][] m : out) for (double[] r : m) Arrays.fill(r, SENTINEL);
        return out;
    }

    static double[] filled(int n) {
        double[] out = new double[n];
        Arrays.fill(out, SENTINEL);
        return out;
    }

    static double[][][] copy(double[][][] a) {
        double[][][] out = new double[a.length][][];
        for (int i = 0; i < a.length; ++i) {
            out[i] = new double[a[i].length][];
            for (int j = 0; j < a[i].length; ++j) out[i][j] = a[i][j] == null ? null : a[i][j].clone();
        }
        return out;
    }

    CPointer circle() {
        CPointer g = GeomDerivFixtures.circle();
        geoms.add(g);
        return g;
    }

    // Derivative l of the circle of radius 2 at angle t, coordinate c.
    static double circleDeriv(int c, int l, double t) {
        double cos = 2 * Math.cos(t), sin = 2 * Math.sin(t);
        double[][] layers = {{cos, sin}, {-sin, cos}, {-cos, -sin}, {sin, -cos}};
        return layers[l][c];
    }

    @Test
    void circleDerivativesFollowTheClosedFormsUpToTheOrderAndNoFurther() {
        CPointer g = circle();
        double[] t = {0.3, 1.7, 4.0, 6.0};
        int[] edges = new int[t.length];
        for (int order = 0; order <= 3; ++order) {
            // One coordinate, one point and one layer more than written keep their sentinels.
            double[][][] out = filled(3, t.length + 1, 5);
            Geom2.edgeDeriv(g, edges, t, order, out);
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i <= t.length; ++i)
                    for (int l = 0; l < 5; ++l) {
                        String at = "order " + order + " [" + c + "][" + i + "][" + l + "]";
                        if (c < 2 && i < t.length && l <= order)
                            assertEquals(circleDeriv(c, l, t[i]), out[c][i][l], 1e-12, at);
                        else
                            assertEquals(SENTINEL, out[c][i][l], at);
                    }
        }
    }

    @Test
    void circleProjectionGivesTheAngleAndTheDistanceFromTheRim() {
        CPointer g = circle();
        double[] radii = {0.5, 2.0, 3.5, 1.25, 7.0};
        double[] angles = {0.4, 2.5, 4.4, 3.2, 5.9};
        int n = radii.length;
        // Entries after [c][i][0] are not read.
        double[][][] points = new double[2][n][2];
        for (int i = 0; i < n; ++i) {
            points[0][i] = new double[] {radii[i] * Math.cos(angles[i]), Double.NaN};
            points[1][i] = new double[] {radii[i] * Math.sin(angles[i]), Double.NaN};
        }
        double[] params = filled(n + 1), dists = filled(n + 1);
        Geom2.edgeProject(g, 0, points, params, dists);
        for (int i = 0; i < n; ++i) {
            double a = Math.atan2(points[1][i][0], points[0][i][0]);
            if (a < 0) a += 2 * Math.PI;
            assertEquals(a, params[i], 1e-9, "point " + i);
            assertEquals(Math.abs(radii[i] - 2), dists[i], 1e-9, "point " + i);
        }
        assertEquals(SENTINEL, params[n]);
        assertEquals(SENTINEL, dists[n]);
    }

    @Test
    void emptyInputsWriteNothing() {
        CPointer c = circle();
        CPointer cube = geom("cube");
        double[][][] out = filled(3, 1, 6);
        Geom2.edgeDeriv(c, new int[0], new double[0], 2, out);
        Geom2.edgeDeriv(c, null, null, 2, out);
        Geom3.edgeDeriv(cube, new int[0], new double[1][0], 3, out);
        Geom3.faceDeriv(cube, new int[0], new double[2][0], 2, out);
        assertTrue(Arrays.deepEquals(filled(3, 1, 6), out));
        double[] params = filled(2), dists = filled(2);
        Geom2.edgeProject(c, 0, new double[2][0][], params, dists);
        Geom2.edgeProject(c, 0, null, params, dists);
        Geom2.edgeProject(c, 0, new double[2][0][], null, null);
        assertArrayEquals(filled(2), params);
        assertArrayEquals(filled(2), dists);
        double[][] none = Geom3.edgeProject(cube, 0, new double[0][]);
        assertEquals(2, none.length);
        assertEquals(0, none[0].length);
        assertEquals(0, none[1].length);
    }

    @Test
    void cubeEdgeDerivativesRunAlongTheEdgeByArcLength() {
        CPointer g = geom("cube");
        double[][] v = Geom.getVtxCoord(g);
        int[][] ev = Geom.getEdgVtx(g);
        int[] edges = {0, 0, 0, 5, 5, 11, 7};
        double[] s = {0.0, 0.25, 1.0, 0.5, 0.9, 0.3, 0.6};
        int n = edges.length;
        double[][] row = {s};
        double[][] column = new double[n][];
        for (int i = 0; i < n; ++i) column[i] = new double[] {s[i]};
        double[][][] out = filled(3, n, 3), outColumn = filled(3, n, 3);
        Geom3.edgeDeriv(g, edges, row, 2, out);
        Geom3.edgeDeriv(g, edges, column, 2, outColumn);
        assertTrue(Arrays.deepEquals(out, outColumn));
        for (int i = 0; i < n; ++i) {
            int a = ev[0][edges[i]], b = ev[1][edges[i]];
            for (int c = 0; c < 3; ++c) {
                double dir = v[c][b] - v[c][a];
                assertEquals(v[c][a] + s[i] * dir, out[c][i][0], 1e-12, "point " + i);
                assertEquals(dir, out[c][i][1], 1e-12, "point " + i);
                assertEquals(0.0, out[c][i][2], 1e-12, "point " + i);
            }
        }
    }

    @Test
    void cylinderRimIsEvaluatedOnItsPolygonWithUnitSpeed() {
        CPointer g = geom("cylinder");
        double tol = GeomDerivFixtures.resTol(g) * Geom.getGScale(g);
        double length = Geom.getEdgLength(g)[0];
        double[] s = {0.0, length / 7, length / 3, length / 2, 0.8 * length, length};
        int[] edges = new int[s.length];
        double[][][] out = filled(3, s.length, 2);
        Geom3.edgeDeriv(g, edges, new double[][] {s}, 1, out);
        for (int i = 0; i < s.length; ++i) {
            assertEquals(1.0, Math.hypot(out[0][i][0], out[1][i][0]), tol, "point " + i);
            assertEquals(0.0, out[2][i][0], tol, "point " + i);
            double speed = Math.sqrt(out[0][i][1] * out[0][i][1] + out[1][i][1] * out[1][i][1]
                    + out[2][i][1] * out[2][i][1]);
            assertEquals(1.0, speed, 1e-2, "point " + i);
        }
        assertEquals(Math.PI, length, 1e-2);
    }

    @Test
    void faceDerivativesOfPlaneAndCylinderFollowTheirClosedForms() {
        double[] u = {0.1, 0.5, 0.9}, w = {0.7, 0.2, 0.4};
        double[][] params = {u, w};
        for (int order = 1; order <= 2; ++order) {
            int layers = order == 1 ? 3 : 6;
            // The unit cube's face 5, z = 1, has u along x and v along y.
            double[][][] plane = filled(3, 3, 7);
            Geom3.faceDeriv(geom("cube"), new int[] {5, 5, 5}, params, order, plane);
            // The cylinder's side face 0: radius 1 about the z axis, u the angle, v the height.
            double[][][] side = filled(3, 3, 7);
            Geom3.faceDeriv(geom("cylinder"), new int[] {0, 0, 0}, params, order, side);
            for (int j = 0; j < 3; ++j) {
                double x = side[0][j][0], y = side[1][j][0];
                double[][] expectPlane = {{u[j], w[j], 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
                double[][] expectSide = {{x, y, w[j]}, {-y, x, 0}, {0, 0, 1}, {-x, -y, 0}, {0, 0, 0}, {0, 0, 0}};
                assertEquals(1.0, Math.hypot(x, y), 1e-12);
                assertEquals(Math.cos(u[j]), y, 1e-12);
                for (int l = 0; l < 7; ++l)
                    for (int c = 0; c < 3; ++c) {
                        String at = "order " + order + " [" + c + "][" + j + "][" + l + "]";
                        assertEquals(l < layers ? expectPlane[l][c] : SENTINEL, plane[c][j][l], 1e-12, at);
                        assertEquals(l < layers ? expectSide[l][c] : SENTINEL, side[c][j][l], 1e-12, at);
                    }
            }
        }
    }

    @Test
    void compositeBottomOfAVirtualSquareIsProjectedOntoItsChain() {
        CPointer g = GeomDerivFixtures.threePieceSquare(true);
        geoms.add(g);
        assertEquals(4, Geom.getNumVtx(g));
        assertEquals(4, Geom.getNumEdg(g));
        assertEquals(1, Geom.getNumSub(g));
        double[][] v = Geom.getVtxCoord(g);
        int[][] ev = Geom.getEdgVtx(g);
        int bottom = -1;
        for (int e = 0; e < 4; ++e)
            if (v[1][ev[0][e]] == 0 && v[1][ev[1][e]] == 0) bottom = e;
        assertTrue(bottom >= 0);
        double x0 = v[0][ev[0][bottom]], sense = v[0][ev[1][bottom]] - x0;
        double[] xs = {0.1, 0.5, 0.9, 0.34}, ys = {0.2, -0.3, 0.0, 0.05};
        int n = xs.length;
        double[][][] points = new double[2][n][1];
        for (int i = 0; i < n; ++i) {
            points[0][i][0] = xs[i];
            points[1][i][0] = ys[i];
        }
        double[] params = new double[n], dists = new double[n];
        Geom2.edgeProject(g, bottom, points, params, dists);
        int[] edges = new int[n];
        Arrays.fill(edges, bottom);
        double[][][] on = filled(2, n, 1);
        Geom2.edgeDeriv(g, edges, params, 0, on);
        for (int i = 0; i < n; ++i) {
            assertEquals(Math.abs(xs[i] - x0), params[i], 1e-9, "point " + i);
            assertEquals(Math.abs(ys[i]), dists[i], 1e-9, "point " + i);
            assertEquals(x0 + sense * params[i], on[0][i][0], 1e-9, "point " + i);
            assertEquals(0.0, on[1][i][0], 1e-9, "point " + i);
        }
    }

    private static final class Refusal {
        final String what, key, file, param, value;
        final Runnable call;

        Refusal(String what, String key, String file, String param, String value, Runnable call) {
            this.what = what;
            this.key = key;
            this.file = file;
            this.param = param;
            this.value = value;
            this.call = call;
        }
    }

    static String paramOf(QnNativeException.Message m, String name) {
        for (String[] p : m.parameters)
            if (p[0].equals(name)) return p[1];
        return null;
    }

    @Test
    void refusalsCarryTheirKeysAndLeaveTheCallersArraysAsTheyWere() {
        CPointer c = circle();
        CPointer cube = geom("cube");
        CPointer virtual3 = geom("compositeFace");
        int[] two = {0, 0};
        double[] t = {0.5, 1.5};
        double[][][] out = filled(3, 2, 6);
        double[][][] shortMid = filled(2, 2, 4);
        shortMid[1] = new double[1][4];
        double[][][] shortRow = filled(2, 2, 4);
        shortRow[1][1] = new double[2];
        double[][][] nullRow = filled(2, 2, 4);
        nullRow[1][1] = null;
        double[][][] fewLayers = filled(3, 2, 3);
        double[][][] pts = {{{1}, {2}}, {{0}, {1}}};
        double[][][] oneRow = {{{1}, {2}}};
        double[][][] shortPts = {{{1}, {2}}, {{0}}};
        double[][][] emptyPt = {{{1}, {2}}, {{0}, {}}};
        double[] params = filled(2), dists = filled(2);
        double[][][][] outs = {out, shortMid, shortRow, nullRow, fewLayers};
        double[][][][] before = new double[outs.length][][][];
        for (int k = 0; k < outs.length; ++k) before[k] = copy(outs[k]);
        double[][] uv = {{0.5, 0.5}, {0.5, 0.5}};
        Refusal[] cases = {
            new Refusal("2-D order 4", "Internal_geometry_error", "Geom2", "Order", "4",
                    () -> Geom2.edgeDeriv(c, two, t, 4, out)),
            new Refusal("2-D order -1", "Internal_geometry_error", "Geom2", "Order", "-1",
                    () -> Geom2.edgeDeriv(c, two, t, -1, out)),
            new Refusal("3-D edge order 4", "Internal_geometry_error", "Geom3", "Order", "4",
                    () -> Geom3.edgeDeriv(cube, two, new double[][] {t}, 4, out)),
            new Refusal("face order 3", "Internal_geometry_error", null, "Order", "3",
                    () -> Geom3.faceDeriv(cube, two, uv, 3, out)),
            new Refusal("2-D edge index", "Edge_index_not_valid", null, "Edge", "1",
                    () -> Geom2.edgeDeriv(c, new int[] {0, 1}, t, 1, out)),
            new Refusal("3-D edge index", "Edge_index_not_valid", null, "Edge", "12",
                    () -> Geom3.edgeDeriv(cube, new int[] {0, 12}, new double[][] {t}, 1, out)),
            new Refusal("face index", "Face_index_not_valid", null, "Face", "6",
                    () -> Geom3.faceDeriv(cube, new int[] {0, 6}, uv, 1, out)),
            new Refusal("face params null", "There_must_be_two_rows_in_parameter_data", null, null, null,
                    () -> Geom3.faceDeriv(cube, new int[0], null, 1, out)),
            new Refusal("face params one row", "There_must_be_two_rows_in_parameter_data", null, null, null,
                    () -> Geom3.faceDeriv(cube, two, new double[][] {t}, 1, out)),
            new Refusal("faces and params", "Number_of_faces_and_parameter_values_disagree", null, null, null,
                    () -> Geom3.faceDeriv(cube, new int[] {0, 1, 2}, uv, 1, out)),
            new Refusal("face params ragged", "Irregular_number_of_columns", "Geom3", "Row", "1",
                    () -> Geom3.faceDeriv(cube, two, new double[][] {t, {0.5}}, 1, out)),
            new Refusal("2-D on 3-D", "Internal_geometry_error", null, null, null,
                    () -> Geom2.edgeDeriv(cube, two, t, 1, out)),
            new Refusal("2-D projection on 3-D", "Internal_geometry_error", null, null, null,
                    () -> Geom2.edgeProject(cube, 0, pts, params, dists)),
            new Refusal("3-D edge on 2-D", "Internal_geometry_error", null, null, null,
                    () -> Geom3.edgeDeriv(c, two, new double[][] {t}, 1, out)),
            new Refusal("face on 2-D", "Internal_geometry_error", null, null, null,
                    () -> Geom3.faceDeriv(c, two, uv, 1, out)),
            new Refusal("3-D projection on 2-D", "Internal_geometry_error", null, null, null,
                    () -> Geom3.edgeProject(c, 0, new double[][] {{0, 0, 0}})),
            new Refusal("3-D projection on virtual", "Unsupported_geometry_operation", "Geom3", null, null,
                    () -> Geom3.edgeProject(virtual3, 0, new double[][] {{0, 0, 0}})),
            new Refusal("3-D projection edge index", "Edge_index_not_valid", null, "Edge", "12",
                    () -> Geom3.edgeProject(cube, 12, new double[][] {{0, 0, 0}})),
            new Refusal("3-D point of two values", "Irregular_number_of_columns", "Geom3", "Row", "1",
                    () -> Geom3.edgeProject(cube, 0, new double[][] {{0, 0, 0}, {0, 0}})),
            new Refusal("3-D null point", "Irregular_number_of_columns", "Geom3", "Row", "0",
                    () -> Geom3.edgeProject(cube, 0, new double[][] {null})),
            new Refusal("2-D params short", "Internal_error_geometry_processing", "Geom2", null, null,
                    () -> Geom2.edgeDeriv(c, two, new double[] {0.5}, 1, out)),
            new Refusal("3-D params short", "Internal_error_geometry_processing", "Geom3", null, null,
                    () -> Geom3.edgeDeriv(cube, two, new double[][] {{0.5}}, 1, out)),
            new Refusal("3-D params ragged", "Irregular_number_of_columns", "Geom3", "Row", "1",
                    () -> Geom3.edgeDeriv(cube, two, new double[][] {{0.5}, null}, 1, out)),
            new Refusal("out of one row", "Illegal_number_of_rows", "Geom2", null, null,
                    () -> Geom2.edgeDeriv(c, two, t, 1, new double[][][] {out[0]})),
            new Refusal("3-D out of two rows", "Illegal_number_of_rows", "Geom3", null, null,
                    () -> Geom3.edgeDeriv(cube, two, new double[][] {t}, 1, shortRow)),
            new Refusal("out[1] of one point", "Illegal_number_of_rows", "Geom2", "Row", "1",
                    () -> Geom2.edgeDeriv(c, two, t, 1, shortMid)),
            new Refusal("out[1][1] of two layers", "Irregular_number_of_columns", "Geom2", "Point", "1",
                    () -> Geom2.edgeDeriv(c, two, t, 3, shortRow)),
            new Refusal("out[1][1] null", "Irregular_number_of_columns", "Geom2", "Row", "1",
                    () -> Geom2.edgeDeriv(c, two, t, 0, nullRow)),
            new Refusal("face out too few layers", "Irregular_number_of_columns", "Geom3", "Point", "0",
                    () -> Geom3.faceDeriv(cube, two, uv, 2, fewLayers)),
            new Refusal("points of one row", "Illegal_number_of_rows", "Geom2", null, null,
                    () -> Geom2.edgeProject(c, 0, oneRow, params, dists)),
            new Refusal("points[1] of one point", "Illegal_number_of_rows", "Geom2", "Row", "1",
                    () -> Geom2.edgeProject(c, 0, shortPts, params, dists)),
            new Refusal("points[1][1] empty", "Irregular_number_of_columns", "Geom2", "Point", "1",
                    () -> Geom2.edgeProject(c, 0, emptyPt, params, dists)),
            new Refusal("params of one", "Internal_error_geometry_processing", "Geom2", null, null,
                    () -> Geom2.edgeProject(c, 0, pts, new double[1], dists)),
            new Refusal("dists null", "Internal_error_geometry_processing", "Geom2", null, null,
                    () -> Geom2.edgeProject(c, 0, pts, params, null)),
            new Refusal("2-D projection edge index", "Edge_index_not_valid", null, "Edge", "1",
                    () -> Geom2.edgeProject(c, 1, pts, params, dists)),
        };
        for (Refusal r : cases) {
            QnNativeException e = NativeTestSupport.failure(r.call);
            QnNativeException.Message m = e.getMessageAt(0);
            assertEquals(r.key, m.key, r.what);
            if (r.file != null) assertEquals(r.file, m.file, r.what);
            if (r.param != null) assertEquals(r.value, paramOf(m, r.param), r.what);
            for (int k = 0; k < outs.length; ++k) assertTrue(Arrays.deepEquals(before[k], outs[k]), r.what);
            assertArrayEquals(filled(2), params, r.what);
            assertArrayEquals(filled(2), dists, r.what);
        }
        // The casts name the class they expected.
        Object[][] casts = {
            {"Geom2 object expected", (Runnable) () -> Geom2.edgeDeriv(cube, two, t, 1, out)},
            {"Geom2 object expected", (Runnable) () -> Geom2.edgeProject(cube, 0, pts, params, dists)},
            {"Geom3 object expected", (Runnable) () -> Geom3.edgeDeriv(c, two, new double[][] {t}, 1, out)},
            {"Geom3 object expected", (Runnable) () -> Geom3.faceDeriv(c, two, uv, 1, out)},
            {"Geom3Real object expected", (Runnable) () -> Geom3.edgeProject(c, 0, new double[][] {{0, 0, 0}})},
        };
        for (Object[] k : casts) {
            String detail = NativeTestSupport.failure((Runnable) k[1]).getMessageAt(0).detail;
            assertTrue(detail.contains((String) k[0]), detail);
        }
    }
}
