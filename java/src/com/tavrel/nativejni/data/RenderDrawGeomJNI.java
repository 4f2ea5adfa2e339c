// Queries on native render data of any dimension: measures, picking, sections and projections,
// handed to the algorithm of the carrier's space dimension, and the carrier's identifier,
// label, type code, boxes and size.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

/**
 * Every method takes as its first argument a work space made by initWS and pointed at a carrier
 * (made by one of the carrier classes of this package and filled elsewhere) with initProxy. The
 * work space has no cleanup of its own: the cleanupWS of any carrier class of this package (for
 * instance RenderDraw3DJNI.cleanupWS) frees it, whatever carrier it holds. Several work spaces may
 * share one carrier; nothing is locked.
 *
 * <p>Entity lists marked 1-based count entities from 1 and are shifted down by one (entries of 0
 * or below become -1, which the algorithms refuse); the Java array is not changed. All other
 * int lists and every result count from 0. A method for one dimension fails with
 * "Tavrel_assertion_failure" on a carrier of another; the methods dispatched by dimension give 0,
 * false or empty arrays on a carrier of none. An empty work space fails with
 * "Internal_error_JNI". Failures of the carrier's consistency check and of the algorithms pass
 * unchanged; running out of memory is "Out_of_memory_when_transferring_data" (the geometry keys
 * for calcProjectedBox and getRenderPlane).
 */
public class RenderDrawGeomJNI {
    private RenderDrawGeomJNI() {}

    /** A new work space holding no carrier; ws must be empty. */
    public static native void initWS(CPointer ws);
    /** proxy comes to share ws's carrier (or none); both must be render-data work spaces. */
    public static native void initProxy(CPointer ws, CPointer proxy);
    /** ws comes to share proxy's carrier (or none). */
    public static native void updateFromProxy(CPointer ws, CPointer proxy);

    public static native int getId(CPointer ws);
    public static native void setId(CPointer ws, int id);
    /** The label, one character per byte. */
    public static native String getLabel(CPointer ws);
    /** Characters above U+00FF become underscores; null gives "". */
    public static native void setLabel(CPointer ws, String label);
    /** The carrier's type code minus 3 for codes 0 to 11, else 0. */
    public static native int getType(CPointer ws);
    public static native long getSizeInMemory(CPointer ws);
    /** The carrier's box: min and max per coordinate, x first (no consistency check). */
    public static native float[] getBoundingBox(CPointer ws);
    /** The box of the listed (0-based) entities of dimension n, the carrier's for an empty list. */
    public static native double[] getBoundingBox(CPointer ws, int n, int[] list);

    public static native int getMLRenderVtxSize(CPointer ws);
    public static native int getMLRenderEdgSize(CPointer ws);
    public static native int getMLRenderTriSize(CPointer ws);
    /**
     * The render data as coordinate rows (one per dimension); the index rows are copied into the
     * first entries of indexLists' elements, which must be enough and long enough (sized by the
     * three size methods): checked before any is written, "Internal_error_exch_processing".
     */
    public static native float[][] getMLRenderData(CPointer ws, int[][] indexLists);
    /** Summed length, area or volume of the 1-based entities (not null). */
    public static native double getMeasure(CPointer ws, int entityDim, int[] entities);
    /** Boundary measure of the union of the 1-based entities (not null). */
    public static native double getBndMeasure(CPointer ws, int entityDim, int[] entities);
    /** Render elements of the 1-based entities, one row per entity. */
    public static native int[][] getRenderElements(CPointer ws, int entityDim, int[] entities);
    /** Render vertex coordinates of the 1-based entities, one row per entity. */
    public static native float[][] getRenderVertices(CPointer ws, int entityDim, int[] entities);
    /** Vertex normals of the 1-based faces of a 3-D carrier. */
    public static native float[][] getRenderNormals(CPointer ws, int[] faces);

    /** Candidate lists (null: none) pass unchanged. */
    public static native int[] findEntitiesInBall(CPointer ws, double[] centre, double radius, int entityDim,
            boolean inside, int[] entities);
    public static native int[] findEntitiesInBox(CPointer ws, double[] box, int entityDim, boolean inside,
            int[] entities);
    public static native boolean isInBall(CPointer ws, double[] centre, double radius, int entityDim, boolean inside,
            int[] entities);
    public static native boolean isInBox(CPointer ws, double[] box, int entityDim, boolean inside, int[] entities);
    /** 3-D only. */
    public static native int[] findEntitiesInCylinder(CPointer ws, double[] base, double[] axis, double[] ref,
            double e1, double e2, double e3, double e4, double angle1, double angle2, int entityDim, boolean inside,
            int[] entities);
    /** 3-D only. */
    public static native boolean isInCylinder(CPointer ws, double[] base, double[] axis, double[] ref, double e1,
            double e2, double e3, double e4, double angle1, double angle2, int entityDim, boolean inside,
            int[] entities);
    /** 2-D only. */
    public static native int[] findEntitiesInDisk(CPointer ws, double[] centre, double r1, double r2, double angle1,
            double angle2, int entityDim, boolean inside, int[] entities);
    /** 2-D only. */
    public static native boolean isInDisk(CPointer ws, double[] centre, double r1, double r2, double angle1,
            double angle2, int entityDim, boolean inside, int[] entities);

    /**
     * 3-D only: the number of the listed face closest to point, or -1; its three coordinates
     * (NaN when none) go into closest, which needs three entries (checked before the search).
     */
    public static native int findClosestPoint(CPointer ws, double[] point, int[] faces, double[] closest);
    /** 3-D only: rows (parameter, normal) of the line's crossings with the faces, by parameter. */
    public static native double[][] findLineIntersections(CPointer ws, double[] p0, double[] p1);
    /** 3-D only: appends the section by the plane through a with normal b to target's post-data object. */
    public static native void findPlaneIntersections(CPointer ws, CPointer target, double[] a, double[] b);
    /** 3-D only: the box [xmin, xmax, ymin, ymax] in the work plane (origin, two axes). */
    public static native float[] calcProjectedBox(CPointer ws, double[][] workPlane, boolean restrict, int[] points,
            int[] curves);
    /** 3-D only: fills the projected 2-D carrier of plane (a RenderDrawProj2D). */
    public static native void getRenderPlane(CPointer ws, CPointer plane, double[][] workPlane, boolean coincident,
            boolean intersection, boolean projection, boolean restrict, int[] points, int[] curves);
}
