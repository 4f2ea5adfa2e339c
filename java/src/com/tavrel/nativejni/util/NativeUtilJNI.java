// Dense numeric services of the native array library, and a text check.
package com.tavrel.nativejni.util;

public final class NativeUtilJNI {
    private NativeUtilJNI() {}

    /**
     * Eigenvalues (ascending) and eigenvectors of the symmetric n x n matrix held column by
     * column in matrix (its lower triangle is read), n being the length of values; vectors[i][j]
     * receives component i of eigenvector j.
     */
    public static native void eigSymmetric(double[] matrix, double[] values, double[][] vectors);

    /** Writes the inverse of the square matrix a into inverse. */
    public static native void invert(double[][] a, double[][] inverse);

    /** Writes the inverse of the complex square matrix re + i im into inverseRe and inverseIm. */
    public static native void invert2(double[][] re, double[][] im, double[][] inverseRe, double[][] inverseIm);

    /** The numerical rank of a, singular values counted above 2^-52 times the largest. */
    public static native int rank(double[][] a);

    /** The quantile of the standard normal distribution at x[0]. */
    public static native double invNormalCDF(double[] x);

    /** Whether s can be written in the system's multibyte form. */
    public static native boolean hasMultiByteRepr(String s);
}
