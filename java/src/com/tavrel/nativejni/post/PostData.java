// Result data: a native PostData of the extended-mesh library held in the work space of a
// CPointer; every method takes that CPointer (ws) first. Rows, points and ranges that these
// methods index with are 0-based, a range being first (inclusive) to end (exclusive).
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostData {
    private PostData() {}

    // Work space.
    public static native void initWS(CPointer ws, int a, int b);
    public static native void initWSCopy(CPointer ws, CPointer source);
    /** Frees the work space; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    /** Releases the object and keeps the (then empty) work space. */
    public static native void cleanupWSPtr(CPointer ws);
    /** proxy shares ws's object. */
    public static native void initProxy(CPointer ws, CPointer proxy);
    /** ws shares proxy's object. */
    public static native void updateFromProxy(CPointer ws, CPointer proxy);

    // The object, its counts and descriptors.
    public static native void share(CPointer ws, CPointer other);
    public static native void clear(CPointer ws);
    /** One character per byte of the native text. */
    public static native String getDescription(CPointer ws);
    /** The unsigned 64-bit count, bit for bit. */
    public static native long getSizeInMemory(CPointer ws);
    public static native double getElemVolume(CPointer ws);
    public static native boolean isEqualMesh(CPointer ws, CPointer other, double tol);
    public static native int getSDim(CPointer ws);
    public static native int getNPoints(CPointer ws);
    public static native int getNPointsD(CPointer ws);
    public static native int getNData(CPointer ws);
    public static native int getNElemsT(CPointer ws);
    public static native int getNRowsT(CPointer ws);
    public static native int getNGroups(CPointer ws);
    public static native void setNPoints(CPointer ws, int n);
    public static native void setNData(CPointer ws, int n);

    // The arrays.
    /** The rows of D as stored, or transposed: getNPointsD rows of the getNData values at each point. */
    public static native double[][] getD(CPointer ws, boolean transposed);
    /** The listed rows of D, each cut to getNPointsD values. */
    public static native double[][] getD(CPointer ws, int[] rows);
    public static native double[][] getD3(CPointer ws, int first, int end);
    public static native double[] getDColumn(CPointer ws, int point);
    public static native double[][] getP(CPointer ws);
    public static native double[][] getP(CPointer ws, int first, int end);
    public static native int[][] getT(CPointer ws);
    public static native int[][] getT(CPointer ws, int first, int end);
    public static native void setD(CPointer ws, double[][] rows);
    /** Hands the rows, the list and the flag to the native setD, which decides how they enter D. */
    public static native void setD(CPointer ws, double[][] rows, int[] list, boolean flag);
    public static native void setP(CPointer ws, double[][] rows);
    public static native void setT(CPointer ws, int[][] rows);
    /** Row row of D becomes values; D grows to row + 1 rows when shorter. */
    public static native void setDRow(CPointer ws, double[] values, int row);
    /** Every value of the existing row row of D becomes value. */
    public static native void setDRow2(CPointer ws, double value, int row);
    public static native int[] getElind(CPointer ws);
    public static native int[] getGrouping(CPointer ws);
    public static native void setGrouping(CPointer ws, int[] groups);
    public static native double getPMax(CPointer ws, int row);
    public static native double getPMin(CPointer ws, int row);
    public static native double[] getPMinMaxNoNaN(CPointer ws, int[] list);
    public static native double[] getDMinMax(CPointer ws, int n, boolean flag);
    public static native double getDataMaxNorm(CPointer ws, int[] list);
}
