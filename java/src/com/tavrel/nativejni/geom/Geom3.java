// The Java wrapper of a native geometry of space dimension 3: parts from the model's tables,
// primitives and sweeps, partitioning objects, work planes, queries, virtual geometry,
// derivatives and projections.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public class Geom3 extends Geom {
    Geom3() {}

    // --- Parts and assemblies from tables, primitives and sweeps ---
    /** A new empty 3-D part of the kernel of the type in the empty ws. */
    public static native void createGeom3(CPointer ws, int type);
    /** A new empty 3-D assembly of the type in the empty ws. */
    public static native void createAssembly3(CPointer ws, int type);
    /**
     * A 3-D part from pinned row tables: vtx 3 x nV, vtxDomain (null or nV), edgeVtx 2 x nE,
     * edgePar 2 x nE, edgeCurve 1 x nE, face 3 x nF, inc 5 x nI, extra 3 x nQ (null tables are
     * empty), the parameter curves, the manifolds and the tolerance.
     */
    public static native void createGeom3Part31(CPointer ws, int type, boolean voidsLabeled, double[][] vtx,
            int[] vtxDomain, int[][] edgeVtx, double[][] edgePar, int[][] edgeCurve, int[][] face, int[][] inc,
            int[][] extra, CPointer[] parCurves, CPointer[] manifolds, double tol);
    /** A 3-D part from the ten copied exchange tables with one list of curves and surfaces. */
    public static native void createGeom3Part32(CPointer ws, int type, boolean voidsLabeled, double[][] vtxDbl,
            int[][] vtxInt, double[][] edgDbl, int[][] edgInt, double[][] facDbl, int[][] facInt, double[][] parVtxDbl,
            int[][] parVtxInt, double[][] parEdgDbl, int[][] parEdgInt, CPointer[] manifolds, CPointer[] parCurves,
            CPointer prop);
    /** A 3-D part from the ten copied exchange tables with its curves, surfaces and parameter curves. */
    public static native void createGeom3Part55(CPointer ws, int type, boolean voidsLabeled, double[][] vtxDbl,
            int[][] vtxInt, double[][] edgDbl, int[][] edgInt, double[][] facDbl, int[][] facInt, double[][] parVtxDbl,
            int[][] parVtxInt, double[][] parEdgDbl, int[][] parEdgInt, CPointer[] curves, CPointer[] surfaces,
            CPointer[] parCurves, CPointer prop);

    // Primitives, sweeps, edge extraction, manifold bodies and placement.
    /** The block from the origin to (a, b, c) of the object dimension type (2 or 3) into ws (empty). */
    public static native void createNativeBlock(CPointer ws, int type, String rep, double a, double b, double c);
    /** The solid between the 2-D part base at z = 0 and its copy scaled by f at z = h. */
    public static native void createNativeCone(CPointer ws, int type, String rep, CPointer base, double h, double f);
    /** The cone about the z axis from radius a at z = 0 to radius b at z = h. */
    public static native void createNativeCone2(CPointer ws, int type, double a, double b, double h);
    /** The unit sphere about the origin. */
    public static native void createNativeSphere(CPointer ws, int type, String rep);
    /** The torus about the z axis of radii bigR and r, swept through angle from +x. */
    public static native void createNativeTorus(CPointer ws, int type, String rep, double bigR, double r,
            double angle);
    /** The 3-D interpolation curve of the options of pIn. */
    public static native void createInterpolationCurve(CPointer ws, CPointer pIn);
    /** g, a kernel part, becomes its helix sweep by the options of pIn. */
    public static native void createNativeHelix(CPointer g, CPointer pIn);
    /** section swept along spine, turned by guide and shaped to endSection (empty parts for none). */
    public static native void createNativeSweep(CPointer ws, CPointer section, CPointer spine, CPointer guide,
            CPointer endSection, CPointer pIn);
    /** g, a kernel part, becomes its extrusion by the options of pIn. */
    public static native void extrude(CPointer g, CPointer pIn);
    /** g, a kernel part, becomes its revolution by the options of pIn. */
    public static native void revolve(CPointer g, CPointer pIn, CPointer pOut);
    /** The faces of pIn's "faces" of g extruded, into ws. */
    public static native void extrudeFaces(CPointer ws, CPointer g, CPointer pIn);
    /** The faces of pIn's "faces" of g revolved, into ws. */
    public static native void revolveFaces(CPointer ws, CPointer g, CPointer pIn, CPointer pOut);
    /** The cross section of g by the work plane of pIn, a 2-D part, into ws. */
    public static native void extractCrossSection(CPointer g, CPointer ws, CPointer pIn);
    /**
     * Copies of the edges edges[k] of parts[k] join g isolated, their ends merged within tol
     * times the scale (g's own entities dropped first when replace); the copies' arc lengths.
     */
    public static native double[] extractEdges(CPointer g, CPointer[] parts, int[][] edges, double tol,
            boolean replace);
    /** The manifold bodies of g (of the real geometry under a virtual one), through the CAD kernel. */
    public static native Geom3[] makeManifoldBodies(CPointer g);
    /**
     * Places g: turned by angle about z, z turned onto axis, moved by position, then mapped by
     * the homogeneous 4 x 4 matrix.
     */
    public static native void transform(CPointer g, double[] position, double[] axis, double angle,
            double[][] matrix);
    /** An empty virtual 3-D geometry of the type into ws (empty). */
    public static native void createVirtual(CPointer ws, int type);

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

    /** The kernel part's face table 4 x F: u0, u1, v0, v1. */
    public static native double[][] getFacDbl(CPointer g);
    /** The kernel part's face table 4 x F: surface index, sense, up, down. */
    public static native int[][] getFacInt(CPointer g);
    /** Every face's vertex parameters 2 x P: u, v. */
    public static native double[][] getParVtxDbl(CPointer g);
    /** The parameter-plane curve data of every face's edges (none kept: 0 rows). */
    public static native double[][] getParEdgDbl(CPointer g);
    /** Every face's vertex parameters 2 x P: face, vertex. */
    public static native int[][] getParVtxInt(CPointer g);
    /** Every face's edges 3 x I: face, edge, value. */
    public static native int[][] getParEdgInt(CPointer g);
    /** The class identifiers of the part's parameter-plane curves. */
    public static native String[] getParCurveTypes(CPointer g);
    /** Element i of out, which holds a box, takes parameter-plane curve i; the length must match. */
    public static native void getParCurves(CPointer g, CPointer[] out);

    // --- Derivatives and projections ---
    /** out[c][i][l]: derivative l of edges[i] at the arc-length parameter i of params (column-major). */
    public static native void edgeDeriv(CPointer g, int[] edges, double[][] params, int order, double[][][] out);
    /** out[c][j][l]: the surface derivatives of faces[j] at (params[0][j], params[1][j]). */
    public static native void faceDeriv(CPointer g, int[] faces, double[][] params, int order, double[][][] out);
    /** Row 0 the parameters, row 1 the distances of the points points[i] (3 values each). */
    public static native double[][] edgeProject(CPointer g, int edge, double[][] points);
}
