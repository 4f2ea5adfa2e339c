// The drawable form of a result plot: a native post-data object of the data-carrier library
// held in the work space of a CPointer; every method takes that CPointer (ws) first. Object
// types and data types cross as Java ordinals (object types 0 to 36, data types 0 to 23),
// translated both ways by fixed tables; groups are numbered from 0. Failures are
// QnNativeException with the key "Internal_error_exch_processing" (out of memory:
// "Out_of_memory_when_transferring_data") unless the library's own key passes through.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class RenderPostDataJNI {
    private RenderPostDataJNI() {}

    // Work space.
    /**
     * A new empty object of the given type whose layout reads data type dataTypes[i] from row
     * indices[i] of each group's data block; n is handed to the object unchanged. Arrays of
     * different lengths are refused before anything is made, ws left without a work space.
     */
    public static native void initWS(CPointer ws, int type, int[] dataTypes, int[] indices, int n);
    /** Frees the work space; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    /** proxy shares ws's object; both boxes hold a post-data object or nothing. */
    public static native void initProxy(CPointer ws, CPointer proxy);
    /** ws shares proxy's object; both boxes hold a post-data object or nothing. */
    public static native void updateFromProxy(CPointer ws, CPointer proxy);

    // The object.
    public static native void clear(CPointer ws);
    /** The object type's ordinal. */
    public static native int getType(CPointer ws);
    /** The ordinals of the data types the layout holds, in the library's order. */
    public static native int[] getDataTypes(CPointer ws);
    public static native int getGroups(CPointer ws);
    /** The number of coordinate rows of group 0; 0 without groups. */
    public static native int getSDim(CPointer ws);
    /** One row per coordinate direction, one column per vertex. */
    public static native float[][] getVertices(CPointer ws, int group);
    public static native int[][] getElementIndices(CPointer ws, int group);
    public static native int[][] getBoundaryIndices(CPointer ws, int group);
    public static native int[] getVertexElements(CPointer ws, int group);
    /**
     * The normals of the group's vertices, gathered by its normal indices: rows x, y, z, one
     * column per index; three empty rows when the object has no normals.
     */
    public static native float[][] getNormals(CPointer ws, int group);
    public static native float[] getData(CPointer ws, int dataType, int group);
    /** {minimum, maximum} of getData, NaN skipped. */
    public static native double[] getDataMinMax(CPointer ws, int dataType, int group);
    /** [min, max] of each coordinate row, row 0 first. */
    public static native float[] getBoundingBox(CPointer ws);
    public static native int getObjectID(CPointer ws);
    public static native void setObjectID(CPointer ws, int id);
    /** Names and values are narrow: one character per byte, other characters become '_'. */
    public static native String getProperty(CPointer ws, String name);
    public static native void setProperty(CPointer ws, String name, String value);

    // Post-processing operations.
    public static native void deform(CPointer ws);
    /** Appends the drawable groups of the render carrier that render's work space holds. */
    public static native void fill(CPointer ws, CPointer render);
    /** Scales the data of the listed groups (every group for an empty list) by factor. */
    public static native void scaleData(CPointer ws, int[] indices, double factor);
    /** Appends to target's object the section of ws's object with the plane through a of normal b. */
    public static native void findPlaneIntersections(CPointer ws, CPointer target, double[] a, double[] b);
    /** Rows of the library's two output lists, as long as the first. */
    public static native double[][] findLineIsosurfaceIntersections(CPointer ws, double[] a, double[] b, double[] c);
    /** Rows of the library's five output lists, as long as the first. */
    public static native double[][] findLineSphereIntersections(CPointer ws, double[] a, double[] b, double radius);
    /**
     * The crossings of the line a + t (b - a) with the triangles: row 0 the parameters t, row 1
     * the groups, then one row per value row the library gives (the two data types' values).
     */
    public static native double[][] findLineTriangleIntersections(CPointer ws, double[] a, double[] b,
            int dataType1, int dataType2);
}
