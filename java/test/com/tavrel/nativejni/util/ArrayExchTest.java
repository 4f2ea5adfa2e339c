// Dense arrays of property lists read through ArrayExch and VArrayExch.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tavrel.nativejni.CPointer;
import org.junit.jupiter.api.Test;

class ArrayExchTest extends PropTestBase {
    static final String OUT = "Index_out_of_bounds_exch_processing@VArrayExch";

    CPointer stored(String kind) {
        CPointer list = list();
        ExchFixtures.storeNative(list, "a", kind);
        return list;
    }

    static double[] counting(int n, double offset) {
        double[] v = new double[n];
        for (int k = 0; k < n; ++k) v[k] = offset + 1 + k;
        return v;
    }

    @Test
    void rankTwoArrayInColumnOrder() {
        CPointer ws = ptr();
        ArrayExch.create(ws, stored("rank2"), "a");
        assertArrayEquals(new int[] {3, 4}, ArrayExch.getDim(ws));
        assertArrayEquals(counting(12, 0), ArrayExch.getVal(ws));
    }

    @Test
    void addressIsTheRawBitsOfTheData() {
        CPointer list = stored("rank3");
        CPointer ws = ptr();
        ArrayExch.create(ws, list, "a");
        long address = Double.doubleToRawLongBits(ArrayExch.getAdr(ws));
        assertEquals(ExchFixtures.dataAddress(list, "a"), address);
        ExchFixtures.writeAt(address, 11, -5.5);
        assertEquals(-5.5, ArrayExch.getVal(ws)[11]);
        assertArrayEquals(new int[] {2, 3, 2}, ArrayExch.getDim(ws));
    }

    @Test
    void keepsTheArrayAfterTheListReplacesIt() {
        CPointer list = stored("rank2");
        CPointer ws = ptr();
        ArrayExch.create(ws, list, "a");
        ExchFixtures.storeNative(list, "a", "rank1");
        assertArrayEquals(new int[] {3, 4}, ArrayExch.getDim(ws));
        Prop.remove(list, "a");
        assertEquals(12, ArrayExch.getVal(ws).length);
    }

    @Test
    void anyValueIsTakenButOnlyArraysAreRead() {
        CPointer ws = ptr();
        ArrayExch.create(ws, stored("int"), "a");
        assertEquals("Internal_error_array_processing", keyAt(() -> ArrayExch.getVal(ws)).split("@")[0]);
        assertEquals("Internal_error_array_processing", keyAt(() -> ArrayExch.getAdr(ws)).split("@")[0]);
        assertEquals("Property_not_given", keyAt(() -> ArrayExch.create(ptr(), list(), "a")).split("@")[0]);
    }

    @Test
    void cleanupTwiceAndWrongClass() {
        CPointer ws = ptr();
        ArrayExch.create(ws, stored("rank1"), "a");
        assertEquals("Internal_error_JNI", keyAt(() -> VArrayExch.getLen(ws)).split("@")[0]);
        assertEquals("Internal_error_JNI", keyAt(() -> ArrayExch.create(ws, stored("rank1"), "a")).split("@")[0]);
        ArrayExch.cleanupArrayExch(ws);
        assertEquals(0, ws.peer);
        ArrayExch.cleanupArrayExch(ws);
        assertEquals(0, ws.peer);
        assertEquals("Internal_error_JNI", keyAt(() -> ArrayExch.getDim(ws)).split("@")[0]);
    }

    @Test
    void listsOfEachRankAgainstTheirIndexBounds() {
        Object[][] cases = {
            {"list1", new int[] {3}, counting(3, 10)},
            {"list2", new int[] {3, 1}, counting(3, 10)},
            {"list3", new int[] {2, 1, 1}, counting(2, 10)},
        };
        for (Object[] c : cases) {
            String where = (String) c[0];
            CPointer list = stored(where);
            CPointer ws = ptr();
            VArrayExch.create(ws, list, "a");
            int len = VArrayExch.getLen(ws);
            assertEquals(2, len, where);
            assertArrayEquals((int[]) c[1], VArrayExch.getDim(ws, len - 1), where);
            assertArrayEquals((double[]) c[2], VArrayExch.getVal(ws, len - 1), where);
            long address = Double.doubleToRawLongBits(VArrayExch.getAdr(ws, len - 1));
            assertEquals(11.0, ExchFixtures.readAt(address, 0), where);
            for (int i : new int[] {-1, len}) {
                assertEquals(OUT, keyAt(() -> VArrayExch.getAdr(ws, i)), where + " " + i);
                assertEquals(OUT, keyAt(() -> VArrayExch.getDim(ws, i)), where + " " + i);
                assertEquals(OUT, keyAt(() -> VArrayExch.getVal(ws, i)), where + " " + i);
            }
            VArrayExch.cleanupVArrayExch(ws);
            assertEquals(0, ws.peer);
        }
    }

    @Test
    void listOfSomethingElse() {
        CPointer ws = ptr();
        VArrayExch.create(ws, stored("rank2"), "a");
        assertEquals("Internal_error_array_processing", keyAt(() -> VArrayExch.getLen(ws)).split("@")[0]);
        assertEquals("Internal_error_array_processing", keyAt(() -> VArrayExch.getVal(ws, 0)).split("@")[0]);
    }
}
