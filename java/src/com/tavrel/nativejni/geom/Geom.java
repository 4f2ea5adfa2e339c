// The Java wrapper of a native geometry: its CPointer holds the geometry's work-space box, and
// the native methods read, change and make geometries through such boxes.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;
import java.util.function.IntFunction;

/**
 * Every native takes the geometry's CPointer (and those of property lists and run information)
 * explicitly; a failure reaches Java as a QnNativeException with the file "Geom". A box that
 * holds no geometry (made by createGeom, or by getMeshGeom for a geometry that is its own mesh
 * geometry) is refused by every reading method with "Internal_error_JNI".
 */
public class Geom {
    /** Makes the wrapper of a space dimension; package tests replace it to see failures. */
    static IntFunction<Geom> maker = Geom::forDimension;

    private final CPointer cpointer = new CPointer();

    Geom() {}

    /** A new wrapper of the class of the space dimension, with an empty CPointer. */
    public static Geom getBaseInstance(int sdim) {
        return maker.apply(sdim);
    }

    static Geom forDimension(int sdim) {
        switch (sdim) {
            case 2:
                return new Geom2();
            case 3:
                return new Geom3();
            default:
                return new Geom();
        }
    }

    public CPointer getCPointer() {
        return cpointer;
    }

    // Work space.

    /** Stores a new box holding no geometry into the empty p. */
    public static native void createGeom(CPointer p);

    /** Frees p's box, if any, and sets its peer to 0. */
    public static native void cleanupWS(CPointer p);

    /** b's box shares a's geometry. */
    public static native void initProxy(CPointer a, CPointer b);

    /** a's box shares b's geometry. */
    public static native void updateFromProxy(CPointer a, CPointer b);

    // Counts, flags and scalars.

    public static native int getType(CPointer g);

    public static native void setType(CPointer g, int type);

    public static native double getGTol(CPointer g);

    /** The scale of the geometry's box; 1 for a scale of 0. */
    public static native double getGScale(CPointer g);

    public static native boolean voidsAreLabeled(CPointer g);

    /** The number of entities of dimension dim. */
    public static native int getNDom(CPointer g, int dim);

    public static native int getNumVtx(CPointer g);

    public static native int getNumEdg(CPointer g);

    /** The number of domains. */
    public static native int getNumSub(CPointer g);

    public static native int getNumConComp(CPointer g);

    public static native int getNumParts(CPointer g);

    public static native int getNFiniteVoids(CPointer g);

    /** The entity counts per dimension of the mesh geometry. */
    public static native int[] getNEntitiesMesh(CPointer g);

    /** The number of primitive entities of a 2-D kernel part. */
    public static native int getNPrimEnt(CPointer g);

    /** The size of the kernel part's curve list; 0 outside 2-D and 3-D. */
    public static native int getNrCurves(CPointer g);

    /** The size of the 3-D kernel part's surface list; 0 outside 3-D. */
    public static native int getNrSurfaces(CPointer g);

    public static native long getSizeInMemory(CPointer g);

    public static native long calculateCheckSum(CPointer g);

    public static native boolean hasCadRep(CPointer g);

    public static native boolean isAssembly(CPointer g);

    public static native boolean isEntityLinear(CPointer g, int dim, int entity);

    /** The smallest value of a coordinate (0-based) over the box (true) or box type 0; 0.0 when empty. */
    public static native double getMinCoord(CPointer g, int coordinate, boolean box);

    /** The largest value of a coordinate over the box, as getMinCoord. */
    public static native double getMaxCoord(CPointer g, int coordinate, boolean box);

    // Entity data.

    /** double[sdim][vertices]. */
    public static native double[][] getVtxCoord(CPointer g);

    /** The vertex coordinates of the mesh geometry, double[sdim][vertices]. */
    public static native double[][] getVtxCoordMesh(CPointer g);

    public static native double[][] getVtxDbl(CPointer g);

    public static native int[][] getVtxInt(CPointer g);

    /** The domain of each vertex, 0 for a vertex that is not isolated or lies in a void. */
    public static native int[] getVtxDom(CPointer g);

    /** int[2][edges]: start and end vertex. */
    public static native int[][] getEdgVtx(CPointer g);

    /** double[2][edges]: start and end parameter. */
    public static native double[][] getEdgParam(CPointer g);

    public static native double[][] getEdgDbl(CPointer g);

    public static native int[][] getEdgInt(CPointer g);

    /** The arc length of each edge. */
    public static native double[] getEdgLength(CPointer g);

    /** int[2][boundaries]: up and down domain. */
    public static native int[][] getUpDownExt(CPointer g);

    public static native int[] isEdgeCircular(CPointer g);

    /** The class identifiers of the kernel part's curves, then its surfaces. */
    public static native String[] getMfdTypes(CPointer g);

    /**
     * Writes (smallest, largest) of coordinate i at 2i and 2i + 1; out must hold at least
     * 2 x sdim values ("Internal_error_mesh_processing" before anything is written).
     */
    public static native void getBounds(CPointer g, double[] out, boolean box);

    /** Element i's box receives curve i; the length must be the number of curves. */
    public static native void getCurves(CPointer g, CPointer[] out);

    /** Element i's box receives surface i of a 3-D part; other dimensions do nothing. */
    public static native void getSurfaces(CPointer g, CPointer[] out);

    // Adjacency.

    /**
     * For each column (d1, d2) of pairs: three rows, the first and second entities of each
     * incidence ascending, and their values when the dimensions are one apart (else empty).
     */
    public static native int[][] adj(CPointer g, int[][] pairs, boolean meshGeom);

    /** Stores the sparse incidence matrices of the pairs under "adj" in prop. */
    public static native void adjSparse(CPointer g, int[][] pairs, CPointer prop);

    public static native int calcAdjChecksum(CPointer g);

    /** One row per key of the map to mesh-geometry entities: the key, then its entities. */
    public static native int[][] getGeomToMeshMapEncoded(CPointer g, int dim);

    // Operations that make a new geometry (into out, which must be empty).

    public static native void comp(CPointer out, CPointer[] geoms, int sdim, CPointer pin, CPointer pout,
            Object runnable, CPointer runInfo);

    public static native void group(CPointer out, CPointer[] geoms, int sdim, CPointer pin, CPointer pout,
            Object runnable, CPointer runInfo);

    public static native void convertUnion(CPointer out, int type, CPointer[] geoms, int sdim, CPointer pin,
            CPointer pout, Object runnable, CPointer runInfo);

    public static native void partitionDomains(CPointer out, CPointer g, int[] domains, CPointer[] tools,
            CPointer pin, CPointer pout, Object runnable, CPointer runInfo);

    public static native void duplicate(CPointer source, CPointer out);

    /** One new Java geometry per piece, in order. */
    public static native Geom[] split(CPointer g, CPointer pin, CPointer pout);

    /** The first k elements of out, which must be empty, receive the k parts. */
    public static native void getParts(CPointer g, CPointer[] out, CPointer pin, CPointer pout);

    /** Each element of list, an empty 2-D kernel part, becomes one primitive piece in place. */
    public static native void splitToPrim(CPointer g, CPointer[] list, CPointer pin, CPointer pout);

    // Operations on a geometry in place.

    public static native void coerce(CPointer g, int type, CPointer pin, CPointer pout);

    public static native void selfUnion(CPointer g, CPointer options);

    public static native void canonize(CPointer g, CPointer options);

    public static native void chamfer(CPointer g, CPointer pin, CPointer pout);

    public static native void fillet(CPointer g, CPointer pin, CPointer pout);

    public static native void orientBnd(CPointer g, CPointer options);

    public static native void swapBndOrient(CPointer g);

    public static native void setUseSurfaceNormal(CPointer g, boolean use);

    public static native void del(CPointer g, CPointer pin, CPointer pout);

    public static native void checkValidity(CPointer g);

    /** entities are 1-based. */
    public static native void classifyLinearEntities(CPointer g, int dim, int[] entities, CPointer pout);

    /** entity is 1-based. */
    public static native void getCurvatureProperties(CPointer g, int dim, int entity, boolean cylindrical,
            CPointer pout);

    public static native void findPartitionEdgeProjections(CPointer[] geoms, int[][] first, int[][] second,
            CPointer options);

    public static native void move(CPointer g, double[] displacement, CPointer pin, CPointer pout);

    public static native void rotate(CPointer g, double angle, double[] point, double[] axis, CPointer pin,
            CPointer pout);

    public static native void scale(CPointer g, double[] factors, double[] centre, CPointer pin, CPointer pout);

    public static native void mirror(CPointer g, double[] point, double[] normal, CPointer pin, CPointer pout);

    /** The transform of a homogeneous matrix. */
    public static native void transform(CPointer g, double[][] matrix, CPointer pin, CPointer pout);

    /** The transform that carries the frame of first onto that of second. */
    public static native void transform(CPointer g, double[][] first, double[][] second, CPointer pin,
            CPointer pout);

    // Kernel parts of one curve or surface.

    public static native void createNativeCurve(CPointer out, int sdim, CPointer curve);

    public static native void createNativeSurface(CPointer out, CPointer surface, double tol);

    // Association histories, virtual processing and the rendering-mesh cache.

    public static native void create35aAssocHistory(CPointer g, CPointer[] inputs);

    public static native void setIdentityAssocHistory(CPointer g);

    /** The count, then per map its parent index and its ints; null without a history. */
    public static native int[] getAssocHistorySerialization(CPointer g);

    public static native int getNInputObjects(CPointer g);

    public static native boolean automaticVirtualProcessing(CPointer g, CPointer pin, CPointer pout,
            Object runnable, CPointer runInfo);

    public static native void duplicateVirtual(CPointer g, CPointer out);

    /** A new box in out holding the mesh geometry of the selection (none when g is its own). */
    public static native void getMeshGeom(CPointer out, CPointer g, int[][] selection);

    public static native void assembleRenderingMeshCache(CPointer g, CPointer[] sources, CPointer manager,
            CPointer options);

    public static native void getRenderDrawGeomFromRenderingMeshCache(CPointer g, CPointer renderData, int level);
}
