// A mesh of the mesh library held in the work space of a CPointer: its counts, element types,
// blocks moved in bulk through pinned arrays, coordinates, statistics, adjacency and the
// operations that change or check it and make its render data. Every method takes the mesh's
// CPointer first except copyGeneral, generateRenderDraw and setRenumberElemVersion.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.server.QnRunnable;

public final class Mesh {
    private Mesh() {}

    // Work space.
    public static native void initWS(CPointer target);
    public static native void initWS1(CPointer target, int sdim);
    public static native void cleanupWS(CPointer mesh);
    public static native void initProxy(CPointer a, CPointer b);
    public static native void updateFromProxy(CPointer a, CPointer b);

    // Counts, types and simple queries.
    public static native int getSdim(CPointer mesh);
    public static native int getNumTypes(CPointer mesh);
    public static native String[] getTypes(CPointer mesh);
    public static native int getNumEntity(CPointer mesh, int dim);
    public static native int getNumEntityType(CPointer mesh, int type);
    public static native int getNumVertices(CPointer mesh, int type);
    public static native int getNumNodes(CPointer mesh, int type);
    public static native int getEDim(CPointer mesh, int type);
    public static native int getElemOrder(CPointer mesh, int type);
    public static native boolean isSimplexElem(CPointer mesh, int type);
    public static native boolean isBlockElem(CPointer mesh, int type);
    public static native boolean isPrismElem(CPointer mesh, int type);
    /** The complete elements of the type. */
    public static native int getNumElem(CPointer mesh, int type);
    /** The elements of the type that mesh one of the entities of list. */
    public static native int getNumElem(CPointer mesh, int type, int[] list);
    public static native int getNumMeshVtx(CPointer mesh);
    public static native int getNumMeshVtxSel(CPointer mesh, int n, int[] list);
    public static native int getNumConComp(CPointer mesh);
    public static native double getGScale(CPointer mesh);
    public static native long getSizeInMemory(CPointer mesh);
    public static native long calculateCheckSum(CPointer mesh);
    public static native boolean needResave(CPointer mesh);
    public static native int[] storedHighOrderDataOrders(CPointer mesh);
    public static native boolean hasIncompleteDomains(CPointer mesh);
    public static native int[] getIncompleteDomains(CPointer mesh);
    public static native int[] getEntityRank(CPointer mesh, int n);
    public static native double[][] getEdgParam(CPointer mesh);
    public static native double getMeanElemSize(CPointer mesh, int[][] lists);

    // Quality and statistics.
    public static native void calcQual(CPointer mesh, double[] out, int n, CPointer prop);
    public static native void getVolume(CPointer mesh, double[] out, int n);
    public static native int[] getQualDistribution(CPointer mesh, int a, int[] list, int b, CPointer prop);
    public static native double[] getStatistics(CPointer mesh, int a, int[] list, CPointer prop);
    public static native double[] getHGradMax(CPointer mesh, CPointer geom, int n, int[] list);
    public static native double[] edgeMaxFaceAngle(CPointer mesh, int[] a, int[] b, int[] c, boolean flag);

    // Coordinates, bounds and entity data.
    public static native void getBounds(CPointer mesh, double[] out);
    /** out: sdim rows, each at least as long as the mesh's vertex rows. */
    public static native void getVtxCoord(CPointer mesh, double[][] out);
    public static native void getBndUpDown(CPointer mesh, int[][] out);
    public static native void getGeomEntities(CPointer mesh, int[] out, int type);
    /** flags[k] for entity k + 1; domains with incomplete elements count as not meshed. */
    public static native void meshedEntities(CPointer mesh, int dim, int n, int[] flags);
    public static native double[][] getEdgTangentAtVtx(CPointer mesh, int[] a, int[] b, int n);
    /** entity 1-based. */
    public static native void getCurvatureProperties(CPointer mesh, int dim, int entity, boolean flag, CPointer prop);
    /** entities 1-based. */
    public static native void classifyLinearEntities(CPointer mesh, int dim, int[] entities, CPointer prop);

    // Blocks, exchanged in place.
    public static native void getElemBlk(CPointer mesh, String type, int[][] block, int n);
    public static native void setElemBlk(CPointer mesh, String type, int[][] block, int n);
    public static native void getElemEntityBlk(CPointer mesh, String type, int[] block, int n);
    public static native void setElemEntityBlk(CPointer mesh, String type, int[] block, int n);
    public static native void getMeshVertexBlk(CPointer mesh, double[][] block, int n);
    public static native void setMeshVertexBlk(CPointer mesh, double[][] block, int n);

    // Adjacency: for pair i (column i of pairs) rows 3i, 3i + 1 and, for dimensions one apart,
    // 3i + 2, sorted by the first and then the second row.
    public static native int[][] adj(CPointer mesh, int[][] pairs);
    public static native void adjSparse(CPointer mesh, int[][] pairs, CPointer prop);

    // Operations.
    public static native void copy(CPointer mesh, CPointer geom, CPointer first, CPointer second, Object runnable,
            CPointer info);
    /** Copies source into target through view (null: the source itself). */
    public static native void copyGeneral(CPointer view, CPointer source, CPointer target, CPointer geom,
            CPointer first, CPointer second, Object runnable, CPointer info);
    public static native void merge(CPointer mesh, CPointer other);
    public static native void duplicate(CPointer mesh, CPointer target);
    public static native void scale(CPointer mesh, double sx, double sy, double sz);
    public static native void convertTo3D(CPointer mesh);
    public static native void makeLinear(CPointer mesh);
    public static native void renumberElem(CPointer mesh, boolean flag);
    public static native void setRenumberElemVersion(int version);
    public static native void smooth(CPointer mesh, CPointer first, CPointer second, CPointer geom);
    public static native void enrich(CPointer mesh, CPointer first, CPointer second, Object runnable, CPointer info);
    public static native void improveParameterization(CPointer mesh, CPointer other, CPointer prop, Object runnable,
            CPointer info);
    public static native int[] partitionClosedEdges(CPointer mesh, int n);
    public static native void removeUnusedMeshVtx(CPointer mesh);
    public static native void initOriginIndices(CPointer mesh);
    public static native void del(CPointer mesh, CPointer first, CPointer second);
    public static native int[][] canonize(CPointer mesh, String a, String b, CPointer other);
    /** n and list 1-based. */
    public static native void updateTriMeshCollEdg(CPointer mesh, int n, int[] list);

    // Checks.
    public static native void checkValidMesh(CPointer mesh);
    public static native void checkValid(CPointer mesh, CPointer geom);
    public static native void checkAgainstGeom(CPointer mesh, CPointer geom, boolean flag);
    public static native void checkInvertedElem(CPointer mesh, CPointer first, CPointer second);
    public static native int[] checkSelections(CPointer mesh, CPointer[] selections, boolean flag);

    // Mesh operations and geometry.
    public static native void buildMeshOperation(CPointer mesh, CPointer geom, CPointer first, CPointer second,
            Object runnable, CPointer info);
    public static native void buildMeshImportOperation(CPointer mesh, CPointer first, CPointer second,
            Object runnable, CPointer info);
    public static native void getOperationDefaults(CPointer mesh, CPointer geom, CPointer first, CPointer second);
    public static native int[][] getControlEntitiesToKeep(CPointer mesh, CPointer geom);
    public static native void getCopyMapping(CPointer mesh, CPointer first, CPointer second);
    /** target receives the new geometry. */
    public static native void toGeom(CPointer mesh, CPointer target, CPointer prop, Object runnable, CPointer info);

    // Render data.
    public static native void createFromRenderDrawGeom(CPointer mesh, CPointer renderData);
    public static native void generateRenderDraw(CPointer[] renderData, CPointer[] geoms, boolean[] flags, int n,
            String text, Object runnable, CPointer info);
    public static native void generateRenderDrawGeom(CPointer mesh, CPointer renderData);
    public static native void generateRenderDrawGeom(CPointer mesh, CPointer geom, int a, int b, int c,
            CPointer renderData, int[][] lists, String text, QnRunnable runnable, CPointer info);
    public static native void getRenderMeshCollection(CPointer mesh, CPointer geom, int[][] lists,
            CPointer collection);
    public static native void getRenderMeshCollection(CPointer mesh, int[][] lists, CPointer collection);
}
