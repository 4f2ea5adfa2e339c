// Spot diagrams: a native maker held in the work space of a CPointer (ws), built on a
// result-data object whose grouping values name the spots. Local coordinates are
// d R(-c) (p - (a, b)); a spot's reference point is its first point when f1 is true, else its
// centroid; f2 leaves out points with a NaN coordinate. Spots are numbered from 0.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostSpotDiagramMaker {
    private PostSpotDiagramMaker() {}

    /** A maker of every spot, x and y from P rows 0 and 1. */
    public static native void initWS(CPointer ws, CPointer data, double a, double b, double c, double d, boolean f1,
            boolean f2);
    /** A maker of the spots listed (all when empty), x and y from P rows m and n. */
    public static native void initWS(CPointer ws, CPointer data, int[] indices, int m, int n, double a, double b,
            double c, double d, boolean f1, boolean f2);
    /** Rows {spot, mean x, mean y} of the listed spots (all when empty): local for n = 0, global for 1. */
    public static native double[][] getAnnotationAverage(CPointer ws, int[] indices, int n);
    /** Two rows, x and y relative to the reference point, of spot n (-1: every spot). */
    public static native double[][] getAnnotationLocalCoords(CPointer ws, int n);
    /** Rows {min x, max x, min y, max y} relative to the reference point, spots a to b. */
    public static native double[][] getAnnotationMinMax(CPointer ws, int a, int b);
    /** Rows {spot, largest distance from the reference point}, spot n (-1: every spot). */
    public static native double[][] getAnnotationSpotSizeMax(CPointer ws, int n);
    /** Rows {spot, root-mean-square distance from the reference point}, spot n (-1: every spot). */
    public static native double[][] getAnnotationSpotSizeRMS(CPointer ws, int n);
    /** data's P becomes the local coordinates of its points. */
    public static native void updatePostDataCoords(CPointer ws, CPointer data);
    /** Releases the maker; a ws without one is accepted. */
    public static native void cleanupWS(CPointer ws);
}
