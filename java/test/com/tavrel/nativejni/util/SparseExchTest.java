// Sparse matrices through SparseExch (triplets in, index and value blocks out), VSparseExch
// and VVSparseExch (lists shared with a property list).
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;

class SparseExchTest extends PropTestBase {
    static final String OUT = "Index_out_of_bounds_exch_processing@SparseExch";

    CPointer matrix(int m, int n, boolean real) {
        CPointer ws = ptr();
        SparseExch.initWSDim(ws, m, n, 4, real);
        return ws;
    }

    static int[] filled(int n) {
        int[] a = new int[n];
        Arrays.fill(a, -7);
        return a;
    }

    /** {rows, columns} of the stored entries. */
    static int[][] idx(CPointer ws) {
        int n = (int) SparseExch.getNnz(ws);
        int[][] idx = {new int[n], new int[n]};
        SparseExch.getIdx(ws, idx);
        return idx;
    }

    static double[] real(CPointer ws) {
        double[] v = new double[(int) SparseExch.getNnz(ws)];
        SparseExch.getReal(ws, v);
        return v;
    }

    static double[] imag(CPointer ws) {
        double[] v = new double[(int) SparseExch.getNnz(ws)];
        SparseExch.getImag(ws, v);
        return v;
    }

    @Test
    void realThenImaginaryParts() {
        CPointer ws = matrix(3, 3, true);
        assertTrue(SparseExch.isReal(ws));
        assertEquals(0L, SparseExch.getNnz(ws));
        SparseExch.addSparseMatrixVals(ws, new int[] {0, 2}, new int[] {1, 2}, new double[] {5, 6}, true);
        assertTrue(SparseExch.isReal(ws));
        assertArrayEquals(new int[][] {{0, 2}, {1, 2}}, idx(ws));
        assertArrayEquals(new double[] {5, 6}, real(ws));
        assertArrayEquals(new double[] {0, 0}, imag(ws));
        SparseExch.addSparseMatrixVals(ws, new int[] {0, 2}, new int[] {1, 2}, new double[] {1, 1}, false);
        assertFalse(SparseExch.isReal(ws));
        assertArrayEquals(new double[] {5, 6}, real(ws));
        assertArrayEquals(new double[] {1, 1}, imag(ws));
        assertEquals(3, SparseExch.getM(ws));
        assertEquals(3, SparseExch.getN(ws));
        // The native storage: pairs of parts, 64-bit column starts, 32-bit rows.
        long v = Double.doubleToRawLongBits(SparseExch.getAdr(ws));
        assertEquals(6.0, ExchFixtures.readAt(v, 2));
        assertEquals(1.0, ExchFixtures.readAt(v, 3));
        long cp = Double.doubleToRawLongBits(SparseExch.getColPtr(ws));
        assertEquals(1L, ExchFixtures.readLongAt(cp, 2));
        assertEquals(2L, ExchFixtures.readLongAt(cp, 3));
        assertEquals(2, ExchFixtures.readIntAt(Double.doubleToRawLongBits(SparseExch.getRow(ws)), 1));
    }

    @Test
    void randomTripletsAgainstADenseSum() {
        Random rnd = new Random(57);
        int m = 7, n = 5, count = 60;
        double[][] re = new double[m][n], im = new double[m][n];
        boolean[][] stored = new boolean[m][n];
        CPointer ws = matrix(m, n, true);
        for (int round = 0; round < 3; ++round) {
            int[] r = new int[count], c = new int[count];
            double[] v = new double[count];
            for (int k = 0; k < count; ++k) {
                r[k] = rnd.nextInt(m);
                c[k] = rnd.nextInt(n / 2 + round);
                v[k] = rnd.nextInt(21) - 10;
                stored[r[k]][c[k]] = true;
                if (round == 1) im[r[k]][c[k]] += v[k];
                else re[r[k]][c[k]] += v[k];
            }
            SparseExch.addSparseMatrixVals(ws, r, c, v, round != 1);
        }
        int[][] idx = idx(ws);
        double[] vr = real(ws), vi = imag(ws);
        int expected = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i)
                if (stored[i][j]) {
                    assertEquals(i, idx[0][expected], "row of entry " + expected);
                    assertEquals(j, idx[1][expected], "column of entry " + expected);
                    assertEquals(re[i][j], vr[expected], "real part at " + i + "," + j);
                    assertEquals(im[i][j], vi[expected], "imaginary part at " + i + "," + j);
                    ++expected;
                }
        assertEquals(expected, SparseExch.getNnz(ws));
    }

    @Test
    void tripletChecksComeInOrderAndChangeNothing() {
        CPointer ws = matrix(3, 4, true);
        SparseExch.addSparseMatrixVals(ws, new int[] {1}, new int[] {1}, new double[] {2}, true);
        Object[][] cases = {
            {new int[] {0, 3}, new int[] {0, 9}, "Invalid_values_in_row_vector@SparseExch"},
            {new int[] {0, 1}, new int[] {-1, 4}, "Invalid_values_in_column_vector@SparseExch"},
            {new int[] {-1}, new int[] {4}, "Invalid_values_in_row_vector@SparseExch"},
            {new int[] {2}, new int[] {4}, "Invalid_values_in_column_vector@SparseExch"},
        };
        for (Object[] c : cases) {
            int[] r = (int[]) c[0], col = (int[]) c[1];
            assertEquals(c[2], keyAt(() -> SparseExch.addSparseMatrixVals(ws, r, col, new double[r.length], true)),
                    Arrays.toString(r) + Arrays.toString(col));
        }
        int[] one = {0};
        double[] val = {1};
        assertEquals(OUT, keyAt(() -> SparseExch.addSparseMatrixVals(ws, null, one, val, true)));
        assertEquals(OUT, keyAt(() -> SparseExch.addSparseMatrixVals(ws, one, null, val, true)));
        assertEquals(OUT, keyAt(() -> SparseExch.addSparseMatrixVals(ws, one, one, null, true)));
        assertEquals(OUT, keyAt(() -> SparseExch.addSparseMatrixVals(ws, one, new int[2], val, true)));
        assertEquals(OUT, keyAt(() -> SparseExch.addSparseMatrixVals(ws, one, one, new double[0], false)));
        assertArrayEquals(new int[][] {{1}, {1}}, idx(ws));
        assertArrayEquals(new double[] {2}, real(ws));
        assertTrue(SparseExch.isReal(ws));
        SparseExch.addSparseMatrixVals(ws, new int[0], new int[0], new double[0], false);
        assertEquals(1L, SparseExch.getNnz(ws));
    }

    @Test
    void negativeSizesStoreNothing() {
        int[][] cases = {{-1, 2, 0}, {2, -1, 0}, {2, 2, -1}};
        for (int[] c : cases) {
            CPointer ws = ptr();
            assertEquals("Internal_error_exch_processing@SparseExch",
                    keyAt(() -> SparseExch.initWSDim(ws, c[0], c[1], c[2], true)), Arrays.toString(c));
            assertEquals(0, ws.peer);
        }
        CPointer big = ptr();
        SparseExch.initWSDim(big, 2, 2, Integer.MAX_VALUE, false);
        assertFalse(SparseExch.isReal(big));
    }

    @Test
    void indexArraysOfTheWrongShapeOrLength() {
        CPointer ws = matrix(3, 3, true);
        SparseExch.addSparseMatrixVals(ws, new int[] {0, 1, 2, 0}, new int[] {0, 1, 2, 2}, new double[] {1, 2, 3, 4}, true);
        Object[][] cases = {
            {new int[][] {filled(4), filled(4), filled(4)}, "Illegal_number_of_rows@"},
            {new int[][] {filled(4)}, "Illegal_number_of_rows@"},
            {new int[][] {filled(4), filled(5)}, "Irregular_number_of_columns@"},
            {new int[][] {filled(3), filled(3)}, OUT},
            {null, OUT},
        };
        for (Object[] c : cases) {
            int[][] idx = (int[][]) c[0];
            String key = keyAt(() -> SparseExch.getIdx(ws, idx));
            assertTrue(key.startsWith((String) c[1]), key);
            if (idx != null)
                for (int[] row : idx) for (int x : row) assertEquals(-7, x, "nothing written");
        }
        int[][] nullRow = {filled(4), null};
        assertEquals("JNI_exception", keyAt(() -> SparseExch.getIdx(ws, nullRow)).split("@")[0]);
        assertArrayEquals(filled(4), nullRow[0]);
        assertEquals(OUT, keyAt(() -> SparseExch.getIdx(matrix(2, 2, true), null)));
        assertEquals(OUT, keyAt(() -> SparseExch.getReal(matrix(2, 2, true), null)));
        assertEquals(OUT, keyAt(() -> SparseExch.getRealBlock(ws, null, 0, 0)));
        double[] shortOut = {-7, -7, -7};
        assertEquals(OUT, keyAt(() -> SparseExch.getReal(ws, shortOut)));
        assertEquals(OUT, keyAt(() -> SparseExch.getImag(ws, shortOut)));
        assertArrayEquals(new double[] {-7, -7, -7}, shortOut);
    }

    @Test
    void blocksAtAndPastTheEnd() {
        CPointer ws = matrix(3, 3, true);
        SparseExch.addSparseMatrixVals(ws, new int[] {0, 1, 2, 0}, new int[] {0, 1, 2, 2}, new double[] {1, 2, 3, 4}, true);
        SparseExch.addSparseMatrixVals(ws, new int[] {2}, new int[] {2}, new double[] {-1}, false);
        int[][] idx = {filled(2), filled(2)};
        SparseExch.getIdxBlock(ws, idx, 2, 2);
        assertArrayEquals(new int[][] {{0, 2}, {2, 2}}, idx);
        double[] out = new double[2];
        SparseExch.getRealBlock(ws, out, 2, 2);
        assertArrayEquals(new double[] {4, 3}, out);
        SparseExch.getImagBlock(ws, out, 2, 2);
        assertArrayEquals(new double[] {0, -1}, out);
        SparseExch.getImagBlock(ws, new double[0], 4, 0);
        int[][] blocks = {{2, 3}, {3, 2}, {-1, 1}, {0, -1}, {4, 1}};
        for (int[] b : blocks) {
            String where = Arrays.toString(b);
            int[][] big = {filled(5), filled(5)};
            double[] vals = {-7, -7, -7, -7, -7};
            assertEquals(OUT, keyAt(() -> SparseExch.getIdxBlock(ws, big, b[0], b[1])), where);
            assertEquals(OUT, keyAt(() -> SparseExch.getRealBlock(ws, vals, b[0], b[1])), where);
            assertEquals(OUT, keyAt(() -> SparseExch.getImagBlock(ws, vals, b[0], b[1])), where);
            assertArrayEquals(filled(5), big[0], where);
            assertEquals(-7, vals[0], where);
        }
        assertEquals(OUT, keyAt(() -> SparseExch.getRealBlock(ws, new double[1], 0, 2)));
        assertEquals(OUT, keyAt(() -> SparseExch.getIdxBlock(ws, new int[][] {new int[1], new int[1]}, 0, 2)));
    }

    @Test
    void propertyRoundTrip() {
        CPointer ws = matrix(4, 2, true);
        SparseExch.addSparseMatrixVals(ws, new int[] {3, 0, 3}, new int[] {1, 1, 0}, new double[] {1, 2, 3}, true);
        SparseExch.addSparseMatrixVals(ws, new int[] {0}, new int[] {1}, new double[] {9}, false);
        CPointer list = list();
        SparseExch.toProp(ws, list, "S");
        SparseExch.addSparseMatrixVals(ws, new int[] {1}, new int[] {1}, new double[] {1}, true);
        CPointer back = ptr();
        SparseExch.initWSProp(back, list, "S");
        assertEquals(3L, SparseExch.getNnz(back));
        assertArrayEquals(new int[][] {{3, 0, 3}, {0, 1, 1}}, idx(back));
        assertArrayEquals(new double[] {3, 2, 1}, real(back));
        assertArrayEquals(new double[] {0, 9, 0}, imag(back));
        assertEquals("Property_not_given", keyAt(() -> SparseExch.initWSProp(ptr(), list, "s")).split("@")[0]);
        assertEquals("Internal_error_JNI", keyAt(() -> VSparseExch.getLen(back)).split("@")[0]);
        SparseExch.cleanupSparseExch(back);
        SparseExch.cleanupSparseExch(back);
        assertEquals(0, back.peer);
    }

    @Test
    void listSharedWithTheProperty() {
        CPointer list = list();
        ExchFixtures.storeNative(list, "L", "vsparse");
        CPointer ws = ptr();
        VSparseExch.create(ws, list, "L");
        int len = VSparseExch.getLen(ws);
        assertEquals(3, len);
        assertEquals(3, VSparseExch.getM(ws, 0));
        assertEquals(4, VSparseExch.getN(ws, 0));
        assertEquals(4L, VSparseExch.getNnz(ws, 0));
        assertTrue(VSparseExch.isReal(ws, 1));
        assertEquals(0L, VSparseExch.getNnz(ws, len - 1));
        int[][] idx = {new int[4], new int[4]};
        VSparseExch.getIdx(ws, idx, 0);
        assertArrayEquals(new int[][] {{0, 1, 2, 0}, {0, 1, 2, 3}}, idx);
        double[] v = new double[4];
        VSparseExch.getReal(ws, v, 0);
        assertArrayEquals(new double[] {1, 2, 3, 4}, v);
        assertEquals(4.0, ExchFixtures.readAt(Double.doubleToRawLongBits(VSparseExch.getAdr(ws, 0)), 3));
        assertEquals(2L, ExchFixtures.readLongAt(Double.doubleToRawLongBits(VSparseExch.getColPtr(ws, 1)), 2));
        assertEquals(1, ExchFixtures.readIntAt(Double.doubleToRawLongBits(VSparseExch.getRow(ws, 1)), 1));
        String out = "Index_out_of_bounds_exch_processing@VSparseExch";
        for (int i : new int[] {-1, len}) {
            String where = "i " + i;
            assertEquals(out, keyAt(() -> VSparseExch.getM(ws, i)), where);
            assertEquals(out, keyAt(() -> VSparseExch.getN(ws, i)), where);
            assertEquals(out, keyAt(() -> VSparseExch.getNnz(ws, i)), where);
            assertEquals(out, keyAt(() -> VSparseExch.isReal(ws, i)), where);
            assertEquals(out, keyAt(() -> VSparseExch.getAdr(ws, i)), where);
            assertEquals(out, keyAt(() -> VSparseExch.getColPtr(ws, i)), where);
            assertEquals(out, keyAt(() -> VSparseExch.getRow(ws, i)), where);
            // The index comes before the arrays.
            assertEquals(out, keyAt(() -> VSparseExch.getIdx(ws, new int[3][], i)), where);
            assertEquals(out, keyAt(() -> VSparseExch.getReal(ws, null, i)), where);
        }
        assertEquals(out, keyAt(() -> VSparseExch.getReal(ws, new double[3], 0)));
        assertEquals("Illegal_number_of_rows", keyAt(() -> VSparseExch.getIdx(ws, new int[3][], 0)).split("@")[0]);
        VSparseExch.cleanupVSparseExch(ws);
        VSparseExch.cleanupVSparseExch(ws);
        assertEquals(0, ws.peer);
        CPointer again = ptr();
        VSparseExch.create(again, list, "L");
        assertEquals(3, VSparseExch.getLen(again));
        assertEquals(4L, VSparseExch.getNnz(again, 0));
        Prop.set(list, "i", 1);
        assertEquals("Internal_error_property_processing", keyAt(() -> VSparseExch.create(ptr(), list, "i")).split("@")[0]);
        assertEquals("Property_not_given", keyAt(() -> VSparseExch.create(ptr(), list, "l")).split("@")[0]);
    }

    @Test
    void listOfListsLookupChecksBothLevels() {
        CPointer list = list();
        ExchFixtures.storeNative(list, "LL", "vvsparse");
        CPointer ws = ptr();
        VVSparseExch.initVVSparseExch(ws, list, "LL");
        assertEquals(2, VVSparseExch.getLen(ws));
        assertEquals(2, VVSparseExch.getVectorLen(ws, 0));
        assertEquals(1, VVSparseExch.getVectorLen(ws, 1));
        String out = "Index_out_of_bounds_exch_processing@VVSparseExch";
        for (int i : new int[] {-1, 2}) assertEquals(out, keyAt(() -> VVSparseExch.getVectorLen(ws, i)), "i " + i);
        assertEquals(2, VVSparseExch.getM(ws, 0, 1));
        assertEquals(3, VVSparseExch.getN(ws, 0, 1));
        assertEquals(3L, VVSparseExch.getNnz(ws, 0, 1));
        assertTrue(VVSparseExch.isReal(ws, 1, 0));
        assertEquals(1.0, ExchFixtures.readAt(Double.doubleToRawLongBits(VVSparseExch.getAdr(ws, 1, 0)), 0));
        assertEquals(1L, ExchFixtures.readLongAt(Double.doubleToRawLongBits(VVSparseExch.getColPtr(ws, 1, 0)), 1));
        assertEquals(0, ExchFixtures.readIntAt(Double.doubleToRawLongBits(VVSparseExch.getRow(ws, 1, 0)), 0));
        int[][] idx = {new int[3], new int[3]};
        VVSparseExch.getIdx(ws, idx, 0, 1);
        assertArrayEquals(new int[][] {{0, 1, 0}, {0, 1, 2}}, idx);
        double[] v = new double[3];
        VVSparseExch.getReal(ws, v, 0, 1);
        assertArrayEquals(new double[] {1, 2, 3}, v);
        int[][] bad = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}, {1, 1}};
        for (int[] b : bad) {
            String where = Arrays.toString(b);
            assertEquals(out, keyAt(() -> VVSparseExch.getM(ws, b[0], b[1])), where);
            assertEquals(out, keyAt(() -> VVSparseExch.getN(ws, b[0], b[1])), where);
            assertEquals(out, keyAt(() -> VVSparseExch.getNnz(ws, b[0], b[1])), where);
            assertEquals(out, keyAt(() -> VVSparseExch.isReal(ws, b[0], b[1])), where);
            assertEquals(out, keyAt(() -> VVSparseExch.getAdr(ws, b[0], b[1])), where);
            assertEquals(out, keyAt(() -> VVSparseExch.getColPtr(ws, b[0], b[1])), where);
            assertEquals(out, keyAt(() -> VVSparseExch.getRow(ws, b[0], b[1])), where);
            assertEquals(out, keyAt(() -> VVSparseExch.getIdx(ws, new int[2][3], b[0], b[1])), where);
            assertEquals(out, keyAt(() -> VVSparseExch.getReal(ws, new double[3], b[0], b[1])), where);
            // The arrays are pinned, and so checked, before the lookup.
            assertEquals("Illegal_number_of_rows", keyAt(() -> VVSparseExch.getIdx(ws, new int[3][], b[0], b[1])).split("@")[0], where);
        }
        assertEquals(out, keyAt(() -> VVSparseExch.getReal(ws, new double[2], 0, 1)));
        assertEquals(out, keyAt(() -> VVSparseExch.getIdx(ws, new int[2][2], 0, 1)));
        VVSparseExch.cleanupVVSparseExch(ws);
        assertEquals(0, ws.peer);
        CPointer again = ptr();
        VVSparseExch.initVVSparseExch(again, list, "LL");
        assertEquals(2, VVSparseExch.getLen(again));
    }
}
