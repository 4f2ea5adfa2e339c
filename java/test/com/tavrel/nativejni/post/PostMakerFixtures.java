// Result-data fields of the maker tests, made natively into empty work spaces: the unit square
// of cells x cells cells of two triangles, the unit cube of cells^3 cells of six tetrahedra, and
// bare points. A field's data rows are given as ROW_ codes in order (a velocity takes one row
// per coordinate); grouping: x below 0.5 is group 0, else 1.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostMakerFixtures {
    static {
        PostFixtures.start();
    }

    private PostMakerFixtures() {}

    /** 0.25 + 2x + y (+ 0.5z). */
    public static final int ROW_LINEAR = 0;
    public static final int ROW_QUADRATIC = 1;
    /** The x coordinate. */
    public static final int ROW_X = 2;
    /** The rotation A (x - c) about the centre c. */
    public static final int ROW_ROTATION = 3;

    public static native void square(CPointer ws, int[] rows, int cells);
    public static native void cube(CPointer ws, int[] rows, int cells);
    /** Points without elements or data; pts[j] the coordinates of point j. */
    public static native void points(CPointer ws, double[][] pts);
}
