// The Java wrapper of a native geometry of space dimension 3: parts from the model's tables,
// primitives and sweeps, partitioning objects, work planes, queries, virtual geometry,
// derivatives and projections.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public class Geom3 extends Geom {
    Geom3() {}

    // --- Parts and assemblies from tables, primitives and sweeps ---

    // --- Partitioning objects, work planes, queries and virtual geometry ---
    /**
     * Tools cutting the selected faces along the selected edges: one group per face, in the order
     * of faces, each with one tool per selected edge of that face. counts[i] gets the size of
     * group i (counts needs one element per face); the result holds the groups one after another.
     */
    public static native Geom3[] createPartitioningObjectsFromEdg(CPointer g, int[] edges, int[] faces,
            int[] counts);
    /**
     * Tools between pairs of the selected vertices, grouped per face as the edge form; prop's
     * "partobjtovtxpair" gets per face its vertex pairs, flattened, before the tools are checked.
     */
    public static native Geom3[] createPartitioningObjectsFromVtx(CPointer g, int[] vertices, int[] faces,
            int[] counts, CPointer prop);
    /** A square tool about the box (3 x 2: corner, extent) in the work plane (3 x 3); length 1. */
    public static native Geom3[] createPartitioningRect(double[][] box, double[][] workPlane);
    /** Surfaces through the faces[i] of faceGeoms[i], bounded by the entities of geoms; options in prop. */
    public static native Geom3[] createPartitioningSurfFromFac(CPointer[] geoms, int[][] entities,
            CPointer[] faceGeoms, int[][] faces, CPointer prop);
    /** Splits the edges of g in place at the points that prop names. */
    public static native void partitionEdges(CPointer g, int[] edges, CPointer prop);
    /**
     * Into result (empty): g with faces[i] split by the next toolCounts[i] of tools; toolCounts
     * needs one element per face, the counts adding up to at most the tools.
     */
    public static native void partitionFaces(CPointer result, CPointer g, int[] faces, int[] toolCounts,
            CPointer[] tools, CPointer pin, CPointer pout, Object runnable, CPointer runInfo);
    /** Work planes are 3 x 3, columns the origin, a point on the first axis and a point in the plane. */
    public static native double[][] edgeFaceWorkPlane(CPointer g, int edge, int face, double angle, boolean flag);
    public static native double[][] faceParallelWorkPlane(CPointer g, int face, String mode, boolean flag);
    public static native double[][] getWorkPlaneFromCircularEdge(CPointer g, int edge, boolean flag);
    public static native double[][] getWorkPlaneFromPlanarEdge(CPointer g, int edge, boolean flag);
    /** Per entry the largest angle between faces1[i] and faces2[i] along edges[i]. */
    public static native double[] edgeMaxFaceAngle(CPointer g, int[] edges, int[] faces1, int[] faces2,
            boolean flag);
    /**
     * normals[c][i]: component c of the unit normal of faces[i] at (params[0][i], params[1][i]);
     * normals needs 3 rows as long as faces, checked before anything is written.
     */
    public static native void faceNormal(CPointer g, int[] faces, double[][] params, double[][] normals);

    public static native int getNumFac(CPointer g);
    public static native int getFacSurfSense(CPointer g, int face);
    public static native double[] getVtxCoord(CPointer g, int vertex);
    /** Per edge the domain of its isolation record, void numbers given as 0. */
    public static native int[] getEdgDom(CPointer g);
    public static native int[] getEdgeSpannedDimension(CPointer g);
    /** Row 0 the lower, row 1 the upper bounds of the face's two parameters. */
    public static native double[][] getFacParBox(CPointer g, int face);
    /** Per face 1 or 0. */
    public static native int[] isFaceCylindrical(CPointer g);
    public static native int[] isFaceSpherical(CPointer g);
    public static native int[] isFaceVirtual(CPointer g);
    public static native boolean isVirtual(CPointer g);
    public static native int[][] getRealToVirtualMap(CPointer g, int[][] real);
    /** The CAD data of a part imported from CAD; for a virtual geometry its real part's. */
    public static native String getNameAttribute(CPointer g);
    public static native String[][] getNameAttributes(CPointer g);
    public static native String getBodyID(CPointer g);
    public static native int[][] getEntityIDs(CPointer g);
    /** For a virtual geometry its real part's. */
    public static native double getScaleFactor(CPointer g);
    public static native void getCadSelectionData(CPointer g, String selection, CPointer prop);
    public static native void removeCadGroups(CPointer g);
    /** The copy mapping onto g (its mesh geometry when meshGeom) with the options of pin, into pout. */
    public static native void getCopyMapping(CPointer g, CPointer pin, CPointer pout, boolean meshGeom);
    /** A new Java geometry sharing the real geometry under the virtual g. */
    public static native Geom3[] getGeomReal(CPointer g);
    public static native void initVirtual(CPointer virt, CPointer real);
    public static native void virtualize(CPointer virt, CPointer pin, CPointer pout);

    // --- Derivatives and projections ---
    /** out[c][i][l]: derivative l of edges[i] at the arc-length parameter i of params (column-major). */
    public static native void edgeDeriv(CPointer g, int[] edges, double[][] params, int order, double[][][] out);
    /** out[c][j][l]: the surface derivatives of faces[j] at (params[0][j], params[1][j]). */
    public static native void faceDeriv(CPointer g, int[] faces, double[][] params, int order, double[][][] out);
    /** Row 0 the parameters, row 1 the distances of the points points[i] (3 values each). */
    public static native double[][] edgeProject(CPointer g, int edge, double[][] points);
}
