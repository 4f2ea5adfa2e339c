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

    // Operations on points, data and elements; ws's object is the one changed.
    public static native int addPoint(CPointer ws, double[] first, double[] second, int n);
    public static native void affineTransform(CPointer ws, double[][] m, double[] v);
    public static native void affineTransformD(CPointer ws, double[][] m, double[] v, int[] l1, int[] l2);
    public static native void scalePoints(CPointer ws, double f);
    public static native void scalePoints2(CPointer ws, double[] f);
    public static native void scaleData(CPointer ws, double f);
    public static native void scaleData(CPointer ws, int[] rows, double f);
    public static native void scaleElems(CPointer ws, CPointer source, double f);
    public static native void shiftData(CPointer ws, double x);
    public static native void cylProjection(CPointer ws, double[] first, double[] second, double x1, double x2,
            double[][] m);
    public static native void dataProjection(CPointer ws, int[] l1, int[] l2, boolean flag);
    public static native void setDataProj(CPointer ws, double[] v);
    public static native void embed(CPointer ws, int n);
    public static native void copyNormalsToD(CPointer ws, int n);
    public static native void copyD(CPointer ws, CPointer source);
    public static native void copyD(CPointer ws, CPointer source, int i1, int i2, int i3);
    public static native void copyD(CPointer ws, CPointer source, int[] l);
    public static native void copyD(CPointer ws, CPointer source, int[] l1, int[] l2);
    public static native void copyD(CPointer ws, CPointer[] list, CPointer source, int n);
    public static native void copyP(CPointer ws, CPointer source, int i1, int i2);
    public static native void copyT(CPointer ws, CPointer source);
    public static native void copyDtoP(CPointer ws, CPointer source, int[] l);
    public static native void copyPtoD(CPointer ws, CPointer source, int[] l);
    public static native void transposeD(CPointer ws, CPointer source);
    public static native void concat(CPointer ws, int n);
    public static native void concat(CPointer ws, CPointer[] list, boolean flag);
    /** v is copied and left unchanged; unused is not read. */
    public static native void concatSolNum(CPointer ws, double[] v, int i1, int i2, boolean flag, double[][] rows,
            Object unused, int i3);
    public static native void boundary(CPointer ws, CPointer source, boolean b1, boolean b2, boolean b3, boolean b4);
    public static native void delaunay(CPointer ws);
    public static native void decomposeEdgeChains(CPointer ws);
    public static native void invertElements(CPointer ws);
    public static native void invertInvertedElements(CPointer ws);

    // Filtering, sorting, splitting and smoothing.
    public static native void filterData(CPointer ws, int i1, int i2, double x);
    public static native void filterDataRows(CPointer ws, int[] rows);
    public static native void filterElems(CPointer ws, int n, double x);
    public static native void filterElemsThreshold(CPointer ws, CPointer source, int n, int[] l, double x);
    public static native void filterPoints(CPointer ws, int[] l);
    public static native void filterPoints2(CPointer ws, int n, int[] l);
    public static native void filterPoints4(CPointer ws, int n, double x1, double x2);
    public static native void filterPoints5(CPointer ws, boolean[] mask);
    public static native void filterPointsRandom(CPointer ws, int n, double x);
    public static native void removeNaNInfElems(CPointer ws, boolean b1, boolean b2);
    public static native void removeOutsideBox(CPointer ws, double[] box);
    public static native void pack(CPointer ws, boolean b1, boolean b2, boolean b3, boolean b4, int[] l);
    public static native void generatePointPartition(CPointer ws, CPointer source, int n, int[] l);
    public static native void sortByCoordinate(CPointer ws, int n);
    public static native void sortByData(CPointer ws, int n);
    /** Splits ws's object (only read) into the objects of parts, which Java then reads. */
    public static native void splitByGroup(CPointer ws, CPointer[] parts);
    public static native void smoothData(CPointer ws, int[] l1, int[] l2, boolean flag, double x);
    public static native void setDConditional(CPointer ws, double value, int n, int[] l1, int[] l2, boolean flag);

    // Particle and ray data.
    public static native double[] getParttime(CPointer ws);
    public static native double[][] getPartvel(CPointer ws);
    public static native double getParthstart(CPointer ws);
    public static native double getParthmax(CPointer ws);
    public static native double getParttend(CPointer ws);
    public static native int getPartmaxsteps(CPointer ws);
    public static native int[] getPartstill(CPointer ws);
    public static native void filterParticles(CPointer ws, double x);
    public static native void createRibbon(CPointer ws, int i1, int i2);
    /** first and second are copied and left unchanged. */
    public static native double[] autoFocusRays(CPointer ws, double[] first, double[] second, int n);
}
