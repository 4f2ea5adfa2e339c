// The arrays of result data from Java: the reshaping getters against Java's own reshaping of
// the rows as stored, the extremes, the row writes, the forwarded list operations, and the
// index refusals that leave everything unwritten.
package com.tavrel.nativejni.post;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.util.List;
import java.util.Random;
import java.util.function.Consumer;
import java.util.function.Supplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class PostDataArraysTest {
    private CPointer ws;

    @BeforeAll
    static void start() {
        PostDataFixtures.start();
    }

    @BeforeEach
    void setUp() {
        PostDataFixtures.reset();
        ws = new CPointer();
        PostData.initWS(ws, 0, 0);
    }

    @AfterEach
    void tearDown() {
        PostData.cleanupWS(ws);
        PostDataFixtures.reset();
    }

    // D with 3 quantities at 4 points, rows longer than the counts.
    private void fill() {
        fill(ws);
    }

    static void fill(CPointer ws) {
        PostData.setD(ws, new double[][] {{1, 2, 3, 4, 99}, {5, 6, 7, 8}, {9, 10, 11, 12, 13}, {77}});
        PostData.setP(ws, new double[][] {{0, 1, 2}, {3, 4, 5}});
        PostData.setT(ws, new int[][] {{0, 1}, {1, 2}, {2, 0}});
        PostDataFixtures.setCounts(ws, 2, 3, 4, 3, 2, 3, 0);
    }

    record Row(String name, Supplier<Object> got, Object expected) {}

    // The reshaping getters on the object that fill(ws) made, with what each returns.
    static Row[] reshapingRows(CPointer ws) {
        return new Row[] {
                new Row("transposed", () -> PostData.getD(ws, true),
                        new double[][] {{1, 5, 9}, {2, 6, 10}, {3, 7, 11}, {4, 8, 12}}),
                new Row("as stored", () -> PostData.getD(ws, false),
                        new double[][] {{1, 2, 3, 4, 99}, {5, 6, 7, 8}, {9, 10, 11, 12, 13}, {77}}),
                new Row("listed rows", () -> PostData.getD(ws, new int[] {2, 0, 2}),
                        new double[][] {{9, 10, 11, 12}, {1, 2, 3, 4}, {9, 10, 11, 12}}),
                new Row("no listed rows", () -> PostData.getD(ws, (int[]) null), new double[0][]),
                new Row("range of D", () -> PostData.getD3(ws, 0, 1),
                        new double[][] {{1}, {5}, {9}, {77}}),
                new Row("empty range of P", () -> PostData.getP(ws, 2, 2), new double[][] {{}, {}}),
                new Row("range of P", () -> PostData.getP(ws, 1, 3), new double[][] {{1, 2}, {4, 5}}),
                new Row("whole T", () -> PostData.getT(ws, 0, 2), PostData.getT(ws)),
                new Row("column", () -> PostData.getDColumn(ws, 0), new double[] {1, 5, 9, 77}),
                new Row("elind", () -> PostData.getElind(ws), new int[0]),
        };
    }

    static void assertReshaped(Row r) {
        Object got = r.got.get();
        if (r.expected instanceof double[][] e) assertArrayEquals(e, (double[][]) got, r.name);
        else if (r.expected instanceof int[][] e) assertArrayEquals(e, (int[][]) got, r.name);
        else if (r.expected instanceof double[] e) assertArrayEquals(e, (double[]) got, r.name);
        else assertArrayEquals((int[]) r.expected, (int[]) got, r.name);
    }

    @Test
    void reshapingCases() {
        fill();
        for (Row r : reshapingRows(ws)) assertReshaped(r);
        PostData.setD(ws, null);
        assertArrayEquals(new double[0], PostData.getDColumn(ws, 5));
        assertArrayEquals(new double[0][], PostData.getD3(ws, 4, 4));
        PostDataFixtures.setElind(ws, new int[] {4, -1});
        assertArrayEquals(new int[] {4, -1}, PostData.getElind(ws));
    }

    @Test
    void reshapingAgreesWithTheRowsAsStoredOnRandomShapes() {
        Random random = new Random(60);
        for (int round = 0; round < 40; ++round) {
            int n = random.nextInt(5), m = random.nextInt(6);
            double[][] d = new double[n + random.nextInt(3)][];
            for (int q = 0; q < d.length; ++q) {
                d[q] = new double[m + (q < n ? random.nextInt(3) : random.nextInt(m + 1) - m)];
                for (int i = 0; i < d[q].length; ++i) d[q][i] = random.nextGaussian();
            }
            int cols = random.nextInt(5);
            double[][] p = new double[random.nextInt(4)][cols];
            for (double[] row : p)
                for (int i = 0; i < cols; ++i) row[i] = random.nextDouble();
            int[][] t = new int[random.nextInt(4)][cols];
            for (int[] row : t)
                for (int i = 0; i < cols; ++i) row[i] = random.nextInt();
            PostData.setD(ws, d);
            PostData.setP(ws, p);
            PostData.setT(ws, t);
            PostDataFixtures.setCounts(ws, 0, 0, m, n, 0, 0, 0);
            String at = "round " + round;

            double[][] stored = PostData.getD(ws, false);
            assertArrayEquals(d, stored, at);
            double[][] transposed = new double[m][n];
            for (int i = 0; i < m; ++i)
                for (int q = 0; q < n; ++q) transposed[i][q] = stored[q][i];
            assertArrayEquals(transposed, PostData.getD(ws, true), at);

            int[] list = new int[random.nextInt(4)];
            for (int i = 0; i < list.length; ++i) list[i] = random.nextInt(n == 0 ? 1 : n);
            if (n > 0) {
                double[][] listed = new double[list.length][];
                for (int i = 0; i < list.length; ++i) listed[i] = java.util.Arrays.copyOf(stored[list[i]], m);
                assertArrayEquals(listed, PostData.getD(ws, list), at);
            }

            int first = random.nextInt(cols + 1), end = first + random.nextInt(cols - first + 1);
            double[][] pr = new double[p.length][];
            for (int i = 0; i < p.length; ++i) pr[i] = java.util.Arrays.copyOfRange(PostData.getP(ws)[i], first, end);
            assertArrayEquals(pr, PostData.getP(ws, first, end), at);
            int[][] tr = new int[t.length][];
            for (int i = 0; i < t.length; ++i) tr[i] = java.util.Arrays.copyOfRange(PostData.getT(ws)[i], first, end);
            assertArrayEquals(tr, PostData.getT(ws, first, end), at);
        }
    }

    @Test
    void extremesOfARow() {
        double nan = Double.NaN;
        record Row(double[] values, double max, double min) {}
        Row[] rows = {new Row(new double[] {1, 5, 5, 2}, 5, 1), new Row(new double[] {nan, 3}, nan, nan),
                new Row(new double[] {3, nan, 1}, 3, 1), new Row(new double[] {-0.0, 0.0}, -0.0, -0.0),
                new Row(new double[0], -Double.MAX_VALUE, Double.MAX_VALUE)};
        for (Row r : rows) {
            PostData.setP(ws, new double[][] {{42}, r.values});
            String at = java.util.Arrays.toString(r.values);
            assertEquals(r.max, PostData.getPMax(ws, 1), at);
            assertEquals(r.min, PostData.getPMin(ws, 1), at);
            // The first of equal extremes wins: -0 before 0.
            if (r.values.length == 2 && r.values[1] == 0.0)
                assertEquals(Double.doubleToRawLongBits(-0.0), Double.doubleToRawLongBits(PostData.getPMax(ws, 1)));
        }
    }

    @Test
    void rowWritesAndWholeArrays() {
        PostData.setD(ws, new double[][] {{1, 2}});
        PostData.setDRow(ws, new double[] {3}, 1);
        PostData.setDRow(ws, new double[] {4, 5}, 3);
        PostData.setDRow(ws, null, 0);
        assertArrayEquals(new double[][] {{}, {3}, {}, {4, 5}}, PostData.getD(ws, false));
        PostData.setDRow2(ws, 7, 3);
        PostData.setDRow2(ws, 7, 2);
        assertArrayEquals(new double[][] {{}, {3}, {}, {7, 7}}, PostData.getD(ws, false));

        PostData.setP(ws, null);
        assertArrayEquals(new double[0][], PostData.getP(ws));
        PostData.setT(ws, new int[][] {{1, 2}, null, {3}});
        assertArrayEquals(new int[][] {{1, 2}, {}, {3}}, PostData.getT(ws));
        PostData.setGrouping(ws, new int[] {0, 2, 1});
        assertArrayEquals(new int[] {0, 2, 1}, PostData.getGrouping(ws));
        PostData.setGrouping(ws, null);
        assertArrayEquals(new int[0], PostData.getGrouping(ws));
        // The returned arrays are copies.
        PostData.getT(ws)[0][0] = 9;
        assertEquals(1, PostData.getT(ws)[0][0]);
    }

    @Test
    void listOperationsPassTheirArgumentsAndResults() {
        PostDataFixtures.reset();
        PostDataFixtures.scriptDoubles("getPMinMaxNoNaN", new double[] {-1, 1});
        PostDataFixtures.scriptDoubles("getDMinMax", new double[] {2, 3, 4});
        PostDataFixtures.scriptDouble("maxDataNorm", 6.5);
        PostData.setD(ws, new double[][] {{1.5, -2}, null}, new int[] {3, -1}, true);
        assertArrayEquals(new double[] {-1, 1}, PostData.getPMinMaxNoNaN(ws, new int[] {0, 2}));
        assertArrayEquals(new double[] {2, 3, 4}, PostData.getDMinMax(ws, -5, false));
        assertEquals(6.5, PostData.getDataMaxNorm(ws, null));
        assertArrayEquals(new double[0], PostData.getDMinMax(ws, 0, true));
        assertEquals(List.of("setD([[1.5, -2], []], [3, -1], true)", "getPMinMaxNoNaN([0, 2])",
                "getDMinMax(-5, false)", "maxDataNorm([])", "getDMinMax(0, true)"),
                List.of(PostDataFixtures.plainLog()));
        // The listed form leaves D to the operation.
        assertArrayEquals(new double[0][], PostData.getD(ws, false));
    }

    @Test
    void badIndicesAreRefusedWithNothingWritten() {
        fill();
        record Row(String name, Consumer<CPointer> call, String argument) {}
        Row[] rows = {
                new Row("listed row past D", w -> PostData.getD(w, new int[] {0, 4}), "rows[1] is 4"),
                new Row("negative listed row", w -> PostData.getD(w, new int[] {-1}), "rows[0] is -1"),
                new Row("listed row too short", w -> PostData.getD(w, new int[] {3}), "D row 3 has length 1"),
                new Row("range ends before it starts", w -> PostData.getD3(w, 2, 1), "first is 2"),
                new Row("negative first", w -> PostData.getP(w, -1, 1), "first is -1"),
                new Row("end past a row", w -> PostData.getD3(w, 0, 2), "end is 2"),
                new Row("end past P", w -> PostData.getP(w, 0, 4), "end is 4"),
                new Row("end past T", w -> PostData.getT(w, 1, 3), "end is 3"),
                new Row("point past a row", w -> PostData.getDColumn(w, 1), "point is 1"),
                new Row("negative point", w -> PostData.getDColumn(w, -1), "point is -1"),
                new Row("row of P past its rows", w -> PostData.getPMax(w, 2), "row is 2"),
                new Row("negative row of P", w -> PostData.getPMin(w, -1), "row is -1"),
                new Row("negative row to write", w -> PostData.setDRow(w, new double[] {1}, -1), "row is -1"),
                new Row("missing row to fill", w -> PostData.setDRow2(w, 1, 4), "row is 4"),
                new Row("negative row to fill", w -> PostData.setDRow2(w, 1, -1), "row is -1"),
        };
        double[][] d = PostData.getD(ws, false);
        for (Row r : rows) {
            QnNativeException e = PostDataFixtures.failure(() -> r.call.accept(ws));
            assertEquals("Internal_error_xmesh_processing", e.getMessageAt(0).key, r.name);
            assertEquals("postdatajni", e.getMessageAt(0).file, r.name);
            assertTrue(e.getMessageAt(0).detail.startsWith(r.argument), r.name + ": " + e.getMessageAt(0).detail);
            assertArrayEquals(d, PostData.getD(ws, false), r.name);
        }
        // The transposed form needs getNData rows of getNPointsD values.
        record Counts(int nPointsD, int nData, String detail) {}
        for (Counts c : new Counts[] {new Counts(4, 5, "D has length 4, needs 5"),
                     new Counts(5, 3, "D row 1 has length 4, needs 5"), new Counts(-1, 2, "getNPointsD is -1"),
                     new Counts(2, -3, "getNData is -3")}) {
            PostDataFixtures.setCounts(ws, 2, 3, c.nPointsD, c.nData, 2, 3, 0);
            QnNativeException e = PostDataFixtures.failure(() -> PostData.getD(ws, true));
            assertEquals("Internal_error_xmesh_processing", e.getMessageAt(0).key, c.detail);
            assertEquals(c.detail, e.getMessageAt(0).detail);
        }
        PostDataFixtures.setCounts(ws, 2, 3, 5, 3, 2, 3, 0);
        assertEquals("D row 1 has length 4, needs 5",
                PostDataFixtures.failure(() -> PostData.getD(ws, new int[] {0, 1})).getMessageAt(0).detail);
    }
}
