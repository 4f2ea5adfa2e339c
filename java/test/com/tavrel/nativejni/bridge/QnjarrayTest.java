// Java array conversion: matrices into and out of column-major arrays, writes into existing
// arrays, row pinning, shape checks and the exchange getters.
package com.tavrel.nativejni.bridge;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.QnCallbackManager;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class QnjarrayTest {
    static {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
    }

    static native double[] intMatrix(int[][] a, int p, int q);
    static native double[] doubleCube(double[][][] a);
    static native double[][] newMatrix(int p, int q);
    static native double[][][] newCube();
    static native int[][] newRows(int n, boolean shared);
    static native void writeMatrix(int p, int q, double[][] into);
    static native void writeRows(float[][] rows, float[][] into);
    static native void writeComplex(double[] into);
    static native void checkSize(Object[] a, int rows);
    static native int[] pinAndDouble(double[][] a, int rows);
    static native int[] pinIntRowLengths(int[][] a, int rows);
    static native int pinCube(double[][][] a, int p, int q);
    static native String pinFailure(double[][] a, int rows, int times);
    static native String newFailure(int kind, int rows, int failAt, int times);
    static native Object exchange(int kind, int what, int index);
    static native double[] column(double[] a);
    static native int[] holders(double[] d, int[] i, byte[] b);
    static native void writeCube(double[][][] into);

    @BeforeAll
    static void register() {
        QnCallbackManager.setCallbackLoader(QnjarrayTest.class.getClassLoader());
    }

    private static void assertKey(String key, Executable call) {
        QnNativeException e = assertThrows(QnNativeException.class, call);
        assertEquals(key, e.getMessage());
    }

    @Test
    void matrixIntoArrayIsColumnMajorAndZeroFilled() {
        assertArrayEquals(new double[] {3, 2, 1, 3, 5, 2, 4, 6}, intMatrix(new int[][] {{1, 2}, {3, 4}, {5, 6}}, 3, 2));
        // Same shape as before: the block is reused, and short or null rows must not keep 99.
        assertArrayEquals(new double[] {3, 2, 1, 3, 0, 2, 0, 0},
                          intMatrix(new int[][] {{1, 2}, {3}, null}, 3, 2));
        assertArrayEquals(new double[] {3, 0}, intMatrix(new int[][] {{}, {1, 2}, {3}}, 3, 2));
        assertArrayEquals(new double[] {0, 0}, intMatrix(null, 3, 2));
        QnNativeException e = assertThrows(QnNativeException.class,
                                            () -> intMatrix(new int[][] {{1, 2}, {3, 4, 5}}, 2, 2));
        assertEquals("Irregular_number_of_columns", e.getMessage());
        assertEquals("jniarrayutil", e.getMessageAt(0).file);
    }

    @Test
    void cubeIntoArray() {
        double[] r = doubleCube(new double[][][] {{{1, 2}, {3, 4}}, {{5, 6}}});
        // (2, 2, 2): entry (i, j, k) at i + 2 j + 4 k; the missing row of [1] is zeros.
        assertArrayEquals(new double[] {2, 2, 2, 1, 5, 3, 0, 2, 6, 4, 0}, r);
        assertKey("Illegal_number_of_rows", () -> doubleCube(new double[][][] {{{1}}, {{2}, {3}}}));
        assertKey("Irregular_number_of_columns", () -> doubleCube(new double[][][] {{{1}, {2}}, {{2, 3}}}));
        assertArrayEquals(new double[] {2, 0, 0}, doubleCube(new double[][][] {{}, {{1}}}));
    }

    /** Matrices whose sides fall on, beside and across the tiles and row blocks of the copies. */
    @Test
    void matricesCrossTheCopyTilesAndBlocks() {
        int[] sides = {1, 7, 8, 9, 16, 17, 32, 33};
        for (int p : sides) {
            for (int q : sides) {
                String shape = p + " x " + q;
                int[][] a = new int[p][q];
                double[] expected = new double[2 + p * q];
                expected[0] = p;
                expected[1] = q;
                for (int i = 0; i < p; ++i) {
                    for (int j = 0; j < q; ++j) {
                        a[i][j] = 1000 * i + j;
                        expected[2 + i + p * j] = 1000 * i + j;
                    }
                }
                assertArrayEquals(expected, intMatrix(a, p, q), shape);
                double[][] m = newMatrix(p, q);
                assertEquals(p, m.length, shape);
                for (int i = 0; i < p; ++i) {
                    double[] row = new double[q];
                    for (int j = 0; j < q; ++j) row[j] = 10 * i + j;
                    assertArrayEquals(row, m[i], shape + ", row " + i);
                }
            }
        }
    }

    @Test
    void arrayIntoNewJavaArrays() {
        assertArrayEquals(new double[][] {{0, 1, 2}, {10, 11, 12}}, newMatrix(2, 3));
        assertEquals(0, newMatrix(0, 3).length);
        double[][][] c = newCube();
        assertEquals(2, c.length);
        assertEquals(3, c[1].length);
        assertArrayEquals(new double[] {120, 121, 122, 123}, c[1][2]);
        int[][] rows = newRows(100, false);
        assertEquals(100, rows.length);
        assertArrayEquals(new int[] {0, 1, 2}, rows[3]);
        int[][] shared = newRows(100, true);
        assertNull(shared[2]);
        assertArrayEquals(new int[] {0, 1, 2}, shared[3]);
    }

    @Test
    void writesIntoExistingArraysStayInside() {
        double[][] into = new double[3][4];
        writeMatrix(2, 3, into);
        assertArrayEquals(new double[] {10, 11, 12, 0}, into[1]);
        assertArrayEquals(new double[4], into[2]);
        assertKey("Illegal_number_of_rows", () -> writeMatrix(4, 1, new double[3][1]));
        assertKey("Irregular_number_of_columns", () -> writeMatrix(2, 3, new double[][] {{0, 0, 0}, {0, 0}}));
        assertKey("Irregular_number_of_columns", () -> writeMatrix(2, 3, new double[][] {{0, 0, 0}, null}));

        float[][] f = new float[2][3];
        writeRows(new float[][] {{1, 2}, {}}, f);
        assertArrayEquals(new float[] {1, 2, 0}, f[0]);
        assertKey("Irregular_number_of_columns", () -> writeRows(new float[][] {{1, 2, 3, 4}}, new float[1][3]));

        double[] z = {9, 9, 9};
        writeComplex(z);
        assertArrayEquals(new double[] {1.5, -2.5, 9}, z);
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> writeComplex(new double[1]));
    }

    @Test
    void checkSizeMatrixCases() {
        checkSize(new int[][] {{1, 2}, {3, 4}}, 2);
        assertKey("Illegal_number_of_rows", () -> checkSize(new int[2][2], 3));
        assertKey("Irregular_number_of_columns", () -> checkSize(new int[][] {{1, 2}, {3, 4}, {5, 6, 7}}, 3));
    }

    @Test
    void rowPinning() {
        double[][] m = new double[40][];  // more rows than the default local-reference room
        for (int i = 0; i < m.length; ++i) m[i] = new double[] {i, 1};
        assertArrayEquals(new int[] {2, 40, 40}, pinAndDouble(m, 40));
        assertArrayEquals(new double[] {78, 2}, m[39]);
        assertArrayEquals(new int[] {0, 1, 1}, pinAndDouble(null, 3));
        assertKey("Illegal_number_of_rows", () -> pinAndDouble(m, 39));
        assertKey("Irregular_number_of_columns", () -> pinAndDouble(new double[][] {{1}, {1, 2}}, 2));
        assertKey("JNI_exception", () -> pinAndDouble(new double[][] {{1}, null}, 2));
        assertArrayEquals(new int[] {1, 4, 0}, pinIntRowLengths(new int[][] {{1}, {1, 2, 3, 4}, {}}, 3));
        assertEquals(2, pinCube(new double[][][] {{{1, 2}}, {{3, 4}}}, 2, 1));
        assertKey("Irregular_number_of_columns", () -> pinCube(new double[][][] {{{1, 2}}, {{3}}}, 2, 1));
        assertKey("Illegal_number_of_columns", () -> pinCube(new double[][][] {{{1, 2}}, {{3, 4}, {5, 6}}}, 2, 1));
        assertKey("Illegal_number_of_rows", () -> pinCube(new double[][][] {{{1, 2}}}, 2, 1));
    }

    @Test
    void failurePartWayLeavesNoLocalReference() {
        // Each call repeats its failure far beyond the local-reference capacity in one native
        // call: a reference left per failure makes the JNI check warn.
        final int times = 2000;
        double[][] nullRow = new double[20][];
        double[][] longRow = new double[20][];
        for (int i = 0; i < 20; ++i) nullRow[i] = longRow[i] = new double[] {i, 1};
        nullRow[11] = null;
        longRow[11] = new double[3];
        Object[][] pins = {
            {"null row", nullRow, 20, "JNI_exception@qnjarray"},
            {"longer row", longRow, 20, "Irregular_number_of_columns@qnjarray"},
        };
        for (Object[] c : pins) {
            assertEquals(c[3], pinFailure((double[][]) c[1], (Integer) c[2], times), (String) c[0]);
        }
        assertEquals("Out_of_memory_array_processing@jniarrayutil", newFailure(0, 20, 11, times));
        assertEquals("Internal_error_test@qnjarray_natives", newFailure(1, 20, 11, times));
        assertEquals("Internal_error_test@qnjarray_natives", newFailure(1, 20, 0, times));
    }

    @Test
    void exchangeGetters() {
        assertArrayEquals(new double[] {1, 2, 3, 4}, (double[]) exchange(0, 0, 0));
        assertArrayEquals(new int[] {2, 2}, (int[]) exchange(0, 1, 0));
        assertArrayEquals(new double[] {1, 2, 3, 4}, (double[]) exchange(1, 0, 1));
        assertArrayEquals(new int[] {2}, (int[]) exchange(1, 2, 0));
        for (int[] bad : new int[][] {{1, 0, 2}, {1, 1, -1}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}) {
            assertKey("Internal_error_array_processing", () -> exchange(bad[0], bad[1], bad[2]));
        }
    }

    @Test
    void holdersPinAndRelease() {
        assertArrayEquals(new int[] {0, 1, 0, 1}, holders(null, null, null));
        byte[] b = {1, 2, 3};
        assertArrayEquals(new int[] {2, 0, 3, 0}, holders(new double[2], new int[3], b));
        assertArrayEquals(new byte[] {2, 4, 6}, b);
    }

    @Test
    void cubeIntoExistingArray() {
        double[][][] into = new double[2][2][4];
        writeCube(into);
        assertArrayEquals(new double[] {110, 111, 112, 0}, into[1][1]);
        assertKey("Illegal_number_of_rows", () -> writeCube(new double[2][1][3]));
        assertKey("Irregular_number_of_columns", () -> writeCube(new double[2][2][2]));
    }

    @Test
    void doubleArrayAsColumn() {
        assertArrayEquals(new double[] {3, 1, 7, 8, 9}, column(new double[] {7, 8, 9}));
        assertArrayEquals(new double[] {0, 0}, column(null));
    }
}
