// Zernike aberrations of a wavefront: a native maker held in the work space of a CPointer (ws),
// built on a result-data object whose P rows 0 and 1 are the pupil points.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostAberrationMaker {
    private PostAberrationMaker() {}

    /** Fills the empty ws with a maker on data. */
    public static native void initWS(CPointer ws, CPointer data);
    /**
     * Least-squares coefficients (Noll order and normalisation) of the terms up to radial order a
     * (0 to 20) to data row b over the pupil of centre (x[0], x[1]) and radius y[0], kept in the
     * maker.
     */
    public static native void zernikeCoeffs(CPointer ws, int a, int b, double[] x, double[] y);
    /** data's data become one row: the kept coefficients. */
    public static native void copyZernikeCoeffs(CPointer ws, CPointer data);
    /**
     * The kept series at data's points into its data row b: terms 1 to a (all for a &lt; 1) whose
     * mask entry is true (null: all), over the pupil of centre (v[0], v[1]) and radius v[2]; NaN
     * outside it.
     */
    public static native void zernikeInterp(CPointer ws, CPointer data, int a, int b, boolean[] mask, double[] v);
    /** Releases the maker; a ws without one is accepted. */
    public static native void cleanupWS(CPointer ws);
}
