// Dense matrices of the array library through MatrixExch and VMatrixExch: bulk and 1-based
// block transfers, copies, and property lists.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import org.junit.jupiter.api.Test;

class MatrixExchTest extends PropTestBase {
    static final String OUT = "Index_out_of_bounds_exch_processing@MatrixExch";

    static double[] counting(int n, double offset) {
        double[] v = new double[n];
        for (int k = 0; k < n; ++k) v[k] = offset + 1 + k;
        return v;
    }

    /** A real 3 x 4 matrix holding 1 .. 12. */
    CPointer matrix() {
        CPointer ws = ptr();
        MatrixExch.initWSDim(ws, new int[] {3, 4}, false);
        MatrixExch.setVal(ws, counting(12, 0));
        return ws;
    }

    static double[] values(CPointer ws) {
        double[] v = new double[12];
        MatrixExch.getVal(ws, v);
        return v;
    }

    @Test
    void bulkAndBlocks() {
        CPointer ws = matrix();
        assertArrayEquals(new int[] {3, 4}, MatrixExch.getDim(ws));
        assertTrue(MatrixExch.isReal(ws));
        assertArrayEquals(counting(12, 0), values(ws));
        double[] whole = new double[5], block = new double[5];
        MatrixExch.getVal(ws, whole);
        MatrixExch.getValBlock(ws, block, 1);
        assertArrayEquals(whole, block);
        double[] two = new double[2];
        MatrixExch.getValBlock(ws, two, 3);
        assertArrayEquals(new double[] {3, 4}, two);
        MatrixExch.setValBlock(ws, new double[] {7, 8}, 2);
        double[] expected = counting(12, 0);
        expected[1] = 7;
        expected[2] = 8;
        assertArrayEquals(expected, values(ws));
        MatrixExch.getValBlock(ws, two, 11);
        assertArrayEquals(new double[] {11, 12}, two);
        long address = Double.doubleToRawLongBits(MatrixExch.getAdr(ws));
        assertEquals(7.0, ExchFixtures.readAt(address, 1));
        ExchFixtures.writeAt(address, 11, -1);
        MatrixExch.getValBlock(ws, two, 11);
        assertArrayEquals(new double[] {11, -1}, two);
    }

    @Test
    void outOfRangeTransfersChangeNothing() {
        CPointer ws = matrix();
        CPointer small = ptr();
        MatrixExch.initWSDim(small, new int[] {2}, false);
        double[] probe = {-7, -7};
        Runnable[] refused = {
            () -> MatrixExch.getValBlock(ws, probe, 0),
            () -> MatrixExch.getValBlock(ws, probe, 12),
            () -> MatrixExch.getValBlock(ws, probe, -3),
            () -> MatrixExch.setValBlock(ws, new double[] {1, 1}, 0),
            () -> MatrixExch.setValBlock(ws, new double[] {1, 1}, 12),
            () -> MatrixExch.setValBlock(ws, new double[] {1}, Integer.MAX_VALUE),
            () -> MatrixExch.getVal(ws, new double[13]),
            () -> MatrixExch.setVal(ws, new double[13]),
            () -> MatrixExch.setVal(small, new double[3]),
            () -> MatrixExch.copy(ws, small, 3),
            () -> MatrixExch.copy(small, ws, 3),
            () -> MatrixExch.copy(ws, ws, 13),
            () -> MatrixExch.copy(ws, small, -1),
            () -> MatrixExch.getValBlock(ws, null, 0),
        };
        for (int k = 0; k < refused.length; ++k) assertEquals(OUT, keyAt(refused[k]), "case " + k);
        assertArrayEquals(new double[] {-7, -7}, probe);
        assertArrayEquals(counting(12, 0), values(ws));
        assertArrayEquals(new double[2], valuesOf(small, 2));
    }

    static double[] valuesOf(CPointer ws, int n) {
        double[] v = new double[n];
        MatrixExch.getVal(ws, v);
        return v;
    }

    @Test
    void nullArraysAndZeroCountsMoveNothing() {
        CPointer ws = matrix();
        CPointer other = ptr();
        MatrixExch.initWSDim(other, new int[] {2, 2}, false);
        MatrixExch.getVal(ws, null);
        MatrixExch.getValBlock(ws, null, 5);
        MatrixExch.setVal(ws, null);
        MatrixExch.setValBlock(ws, null, 12);
        MatrixExch.copy(ws, other, 0);
        assertArrayEquals(counting(12, 0), values(ws));
        MatrixExch.copy(ws, other, 3);
        double[] expected = counting(12, 0);
        expected[0] = expected[1] = expected[2] = 0;
        assertArrayEquals(expected, values(ws));
        // Overlapping runs of one matrix.
        MatrixExch.setVal(ws, counting(12, 0));
        MatrixExch.copy(ws, ws, 12);
        assertArrayEquals(counting(12, 0), values(ws));
    }

    @Test
    void complexMatricesHoldTwoDoublesPerEntry() {
        CPointer ws = ptr();
        MatrixExch.initWSDim(ws, new int[] {2, 3}, true);
        assertFalse(MatrixExch.isReal(ws));
        MatrixExch.setVal(ws, counting(12, 0));
        assertEquals(OUT, keyAt(() -> MatrixExch.getVal(ws, new double[13])));
        CPointer empty = ptr();
        MatrixExch.initWSDim(empty, null, false);
        assertArrayEquals(new int[0], MatrixExch.getDim(empty));
        assertEquals(OUT, keyAt(() -> MatrixExch.getVal(empty, new double[1])));
        CPointer bad = ptr();
        assertEquals("Array_size_mismatch@densematrix", keyAt(() -> MatrixExch.initWSDim(bad, new int[] {2, -1}, false)));
        assertEquals(0, bad.peer);
    }

    @Test
    void propertyValuesShareTheirStorage() {
        CPointer list = list();
        ExchFixtures.storeNative(list, "M", "matrix");
        CPointer ws = ptr();
        MatrixExch.initWSProp(ws, list, "M");
        assertArrayEquals(new int[] {2, 3}, MatrixExch.getDim(ws));
        assertArrayEquals(counting(6, 0), valuesOf(ws, 6));
        assertEquals(ExchFixtures.dataAddress(list, "M"), Double.doubleToRawLongBits(MatrixExch.getAdr(ws)));
        MatrixExch.setValBlock(ws, new double[] {-2}, 6);
        assertEquals(-2.0, ExchFixtures.readAt(ExchFixtures.dataAddress(list, "M"), 5));

        CPointer made = matrix();
        MatrixExch.toProp(made, list, "N");
        CPointer back = ptr();
        MatrixExch.initWSProp(back, list, "N");
        MatrixExch.setVal(made, new double[] {42});
        assertEquals(42.0, valuesOf(back, 1)[0]);
        assertEquals("Property_not_given", keyAt(() -> MatrixExch.initWSProp(ptr(), list, "n")).split("@")[0]);

        ExchFixtures.storeNative(list, "I", "int");
        CPointer notMatrix = ptr();
        MatrixExch.initWSProp(notMatrix, list, "I");
        assertEquals("Array_not_a_dense_matrix@vectorjni", keyAt(() -> MatrixExch.getDim(notMatrix)));
        assertEquals("Array_not_a_dense_matrix@vectorjni", keyAt(() -> MatrixExch.getVal(notMatrix, null)));
        assertEquals("Internal_error_JNI", keyAt(() -> VMatrixExch.getLen(made)).split("@")[0]);
        MatrixExch.cleanupWS(made);
        MatrixExch.cleanupWS(made);
        assertEquals(0, made.peer);
    }

    @Test
    void listsOfMatrices() {
        CPointer ws = ptr();
        VMatrixExch.initWSLen(ws, 2, 99);
        assertEquals(2, VMatrixExch.getLen(ws));
        assertArrayEquals(new int[0], VMatrixExch.getDim(ws, 0));
        VMatrixExch.setDim(ws, new int[] {2, 2}, false, 0);
        VMatrixExch.setDim(ws, new int[] {1, 3}, true, 1);
        assertTrue(VMatrixExch.isReal(ws, 0));
        assertFalse(VMatrixExch.isReal(ws, 1));
        assertArrayEquals(new int[] {1, 3}, VMatrixExch.getDim(ws, 1));
        VMatrixExch.setVal(ws, counting(4, 0), 0);
        double[] two = new double[2];
        VMatrixExch.getValBlock(ws, two, 0, 3);
        assertArrayEquals(new double[] {3, 4}, two);
        double[] all = new double[4];
        VMatrixExch.getVal(ws, all, 0);
        assertArrayEquals(counting(4, 0), all);
        assertEquals(2.0, ExchFixtures.readAt(Double.doubleToRawLongBits(VMatrixExch.getAdr(ws, 0)), 1));

        CPointer src = matrix();
        VMatrixExch.setVal(ws, src, 1, 6);
        double[] six = new double[6];
        VMatrixExch.getVal(ws, six, 1);
        assertArrayEquals(counting(6, 0), six);
        String out = "Index_out_of_bounds_exch_processing@VMatrixExch";
        assertEquals(out, keyAt(() -> VMatrixExch.setVal(ws, src, 1, 7)));
        assertEquals(out, keyAt(() -> VMatrixExch.setVal(ws, src, 1, -1)));
        assertEquals(out, keyAt(() -> VMatrixExch.setVal(ws, new double[5], 0)));
        assertEquals(out, keyAt(() -> VMatrixExch.getValBlock(ws, two, 0, 0)));
        assertEquals(out, keyAt(() -> VMatrixExch.getValBlock(ws, two, 0, 4)));
        VMatrixExch.setVal(ws, src, 0, 0);
        VMatrixExch.setVal(ws, (double[]) null, 0);
        VMatrixExch.getVal(ws, all, 0);
        assertArrayEquals(counting(4, 0), all);

        String bad = "Array_size_mismatch@vectorjni";
        for (int i : new int[] {-1, 2}) {
            String where = "i " + i;
            assertEquals(bad, keyAt(() -> VMatrixExch.getDim(ws, i)), where);
            assertEquals(bad, keyAt(() -> VMatrixExch.isReal(ws, i)), where);
            assertEquals(bad, keyAt(() -> VMatrixExch.getAdr(ws, i)), where);
            assertEquals(bad, keyAt(() -> VMatrixExch.setDim(ws, new int[] {1}, false, i)), where);
            assertEquals(bad, keyAt(() -> VMatrixExch.getVal(ws, two, i)), where);
            assertEquals(bad, keyAt(() -> VMatrixExch.getValBlock(ws, two, i, 1)), where);
            assertEquals(bad, keyAt(() -> VMatrixExch.setVal(ws, two, i)), where);
            assertEquals(bad, keyAt(() -> VMatrixExch.setVal(ws, src, i, 1)), where);
        }
        CPointer negative = ptr();
        assertEquals(bad, keyAt(() -> VMatrixExch.initWSLen(negative, -1, 0)));
        assertEquals(0, negative.peer);
        assertEquals("Internal_error_JNI", keyAt(() -> VMatrixExch.setVal(ws, ws, 0, 1)).split("@")[0]);
    }

    @Test
    void listsThroughPropertyLists() {
        CPointer list = list();
        ExchFixtures.storeNative(list, "V", "vmatrix");
        CPointer ws = ptr();
        VMatrixExch.initWSProp(ws, list, "V");
        assertEquals(2, VMatrixExch.getLen(ws));
        assertFalse(VMatrixExch.isReal(ws, 1));
        double[] all = new double[4];
        VMatrixExch.getVal(ws, all, 0);
        assertArrayEquals(counting(4, 0), all);
        VMatrixExch.setVal(ws, new double[] {9}, 1);
        VMatrixExch.toProp(ws, list, "W");
        CPointer back = ptr();
        VMatrixExch.initWSProp(back, list, "W");
        double[] one = new double[1];
        VMatrixExch.getVal(back, one, 1);
        assertEquals(9.0, one[0]);
        assertEquals("Property_not_given", keyAt(() -> VMatrixExch.initWSProp(ptr(), list, "w")).split("@")[0]);
        VMatrixExch.cleanupWS(ws);
        VMatrixExch.cleanupWS(ws);
        assertEquals(0, ws.peer);
        assertEquals(2, VMatrixExch.getLen(back));
    }
}
