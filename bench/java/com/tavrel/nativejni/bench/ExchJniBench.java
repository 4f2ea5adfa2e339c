// The Java side of the exchange benchmarks: each loop crosses into native code from Java as the
// application does, through the exchange classes or through the bare natives that the benchmark
// program registers, or stays in Java with System.arraycopy into Java-held arrays.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.ArrayExch;
import com.tavrel.nativejni.util.MatrixExch;
import com.tavrel.nativejni.util.SparseExch;
import com.tavrel.nativejni.util.Vector2DblExch;

public final class ExchJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private ExchJniBench() {}

    /** One region copy out of a and one back, through a native buffer of a's length. */
    static native void bareGetSet(double[] a);

    /** A new array of the native buffer's values. */
    static native double[] bareNewArray();

    static native void bareRowIn(int i, double[] row);

    static native double[] bareRowOut(int i);

    /** The three arrays copied, then the triplets assembled by Eigen as real or imaginary parts. */
    static native void bareTriplets(int[] rows, int[] cols, double[] vals, boolean real);

    /** Region writes of the native rows, columns and values, the arrays' lengths each. */
    static native void bareNonzeros(int[] rows, int[] cols, double[] vals);

    public static void matrixSetGet(CPointer ws, double[] a) {
        MatrixExch.setVal(ws, a);
        MatrixExch.getVal(ws, a);
    }

    public static void matrixSetGetBare(double[] a) {
        bareGetSet(a);
    }

    public static void matrixSetGetJava(double[] a, double[] held) {
        System.arraycopy(a, 0, held, 0, a.length);
        System.arraycopy(held, 0, a, 0, a.length);
    }

    public static int arrayGetVal(CPointer ws) {
        return ArrayExch.getVal(ws).length;
    }

    public static int arrayGetValBare() {
        return bareNewArray().length;
    }

    public static int arrayGetValJava(double[] held) {
        double[] a = new double[held.length];
        System.arraycopy(held, 0, a, 0, held.length);
        return a.length;
    }

    public static long jagged(CPointer ws, double[][] rows) {
        long sum = 0;
        for (int i = 0; i < rows.length; ++i) Vector2DblExch.setArr(ws, i, rows[i]);
        for (int i = 0; i < rows.length; ++i) sum += Vector2DblExch.getArr(ws, i).length;
        return sum;
    }

    public static long jaggedBare(double[][] rows) {
        long sum = 0;
        for (int i = 0; i < rows.length; ++i) bareRowIn(i, rows[i]);
        for (int i = 0; i < rows.length; ++i) sum += bareRowOut(i).length;
        return sum;
    }

    public static long jaggedJava(double[][] rows, double[][] held) {
        long sum = 0;
        for (int i = 0; i < rows.length; ++i) System.arraycopy(rows[i], 0, held[i], 0, rows[i].length);
        for (int i = 0; i < rows.length; ++i) {
            double[] out = new double[held[i].length];
            System.arraycopy(held[i], 0, out, 0, out.length);
            sum += out.length;
        }
        return sum;
    }

    public static long triplets(int[] rows, int[] cols, double[] vals, int size) {
        CPointer ws = new CPointer();
        SparseExch.initWSDim(ws, size, size, 0, true);
        SparseExch.addSparseMatrixVals(ws, rows, cols, vals, true);
        SparseExch.addSparseMatrixVals(ws, rows, cols, vals, false);
        long nnz = SparseExch.getNnz(ws);
        SparseExch.cleanupSparseExch(ws);
        return nnz;
    }

    public static void tripletsBare(int[] rows, int[] cols, double[] vals) {
        bareTriplets(rows, cols, vals, true);
        bareTriplets(rows, cols, vals, false);
    }

    public static void tripletsJava(int[] rows, int[] cols, double[] vals, int[] r, int[] c, double[] v) {
        for (int k = 0; k < 2; ++k) {
            System.arraycopy(rows, 0, r, 0, rows.length);
            System.arraycopy(cols, 0, c, 0, cols.length);
            System.arraycopy(vals, 0, v, 0, vals.length);
        }
    }

    public static void nonzeros(CPointer ws, int[][] idx, double[] out) {
        SparseExch.getIdx(ws, idx);
        SparseExch.getReal(ws, out);
    }

    public static void nonzerosBare(int[][] idx, double[] out) {
        bareNonzeros(idx[0], idx[1], out);
    }

    public static void nonzerosJava(int[][] idx, double[] out, int[][] heldIdx, double[] held) {
        System.arraycopy(heldIdx[0], 0, idx[0], 0, idx[0].length);
        System.arraycopy(heldIdx[1], 0, idx[1], 0, idx[1].length);
        System.arraycopy(held, 0, out, 0, out.length);
    }
}
