// The versioned associativity graph of one geometry sequence, held in a CPointer: every method
// converts its arguments, calls the graph's operation of the same name and converts the result.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

/**
 * The first argument of every method is the graph's CPointer. An ID is an int[], a list of IDs
 * an int[][]; a geometry is the CPointer of a {@link Geom}, a list of geometries a CPointer[]
 * (a null list is empty, an empty CPointer an absent geometry). Failures of the graph arrive
 * as {@code QnNativeException} with the graph's own keys (among them
 * "Tavrel_assertion_failure" for an ID the graph does not hold).
 *
 * <p>{@code addAssoc}, {@code addImportAssoc} and {@code calcEntityMaps} see every virtual
 * geometry they are given in its full mesh form for the duration of the call, and hand it back
 * in its normal form, a failing call included.
 */
public final class GeomManagerJNI {
    private GeomManagerJNI() {}

    /** Stores a new, empty graph (at version 0) in the empty ws. */
    public static native void create(CPointer ws);

    /** Stores in the empty ws an independent deep copy of source's graph. */
    public static native void createCopy(CPointer ws, CPointer source);

    /** Releases ws's share of its graph; an empty ws is only cleared. */
    public static native void cleanupWS(CPointer ws);

    /** proxy shares ws's graph. */
    public static native void initProxy(CPointer ws, CPointer proxy);

    /** ws shares proxy's graph. */
    public static native void updateFromProxy(CPointer ws, CPointer proxy);

    public static native void addArrayAssoc(CPointer ws, int[][] newIds, int[][] inputIds, int[][] prevNewIds,
                                            int[][] prevInputIds, int[] copyEntries, CPointer[] geoms);

    public static native void addAssoc(CPointer ws, CPointer[] geoms, int[][] newIds, int[][] parentIds, int keepInfo);

    public static native void addAssocRef(CPointer ws, int[][] ids);

    public static native void addCADImportAssoc(CPointer ws, CPointer[] geoms, CPointer[] prevGeoms, int[][] newIds,
                                                int[][] parentIds);

    /**
     * Links each new geometry to the previous geometries of its key: by body ID where unchanged
     * is set, else through the geometry's CAD link association. Both need geometries that carry
     * CAD data, which only the native side can attach; a geometry without it fails with
     * "Unsupported_operation_on_this_type_of_object", and the objects recorded for the new
     * geometries before it stay in the graph. Gives per new geometry the position in the
     * previous lists of the previous geometry it derives from, or -1.
     */
    public static native int[] addCADLinkAssoc(CPointer ws, CPointer[] newGeoms, CPointer[] prevGeoms, int[][] newIds,
                                               int[][] prevIds, String[] newKeys, String[] prevKeys,
                                               boolean[] unchanged, boolean flag);

    public static native void addCrossSectionAssoc(CPointer ws, CPointer[] sections, int[][] newIds, int[][] inputIds,
                                                   int[][] sectionIds, int[][] shiftedIds, CPointer[] parentGeoms,
                                                   int[][] parentIds, int[][] parentSectionIds,
                                                   int[][] parentShiftedIds);

    public static native void addEmbedAssoc(CPointer ws, int[][] newIds, int[][] inputIds, int[][] prevNewIds,
                                            int[][] prevInputIds, CPointer[] newGeoms, CPointer[] parentGeoms);

    /** pairs[d] lists (parent entity, new entity) pairs of dimension d one after the other. */
    public static native void addExplicitAssoc(CPointer ws, CPointer geom, int[][] pairs, int[] newId, int[] parentId);

    public static native void addExtrudeBaseAssoc(CPointer ws, int[][] newIds, int[][] inputIds, int[][] prevNewIds,
                                                  int[][] prevInputIds, boolean byInstance);

    public static native void addImportAssoc(CPointer ws, CPointer[] geoms, int[][] newIds, int[][] prevIds);

    public static native void addIntervalAssoc(CPointer ws, CPointer geom, CPointer prevGeom, int[] newId,
                                               int[] parentId);

    /** What the graph changes in inputIds stays on the native side. */
    public static native void addLoftAssoc(CPointer ws, CPointer loft, int[] newId, int[][] inputIds,
                                           CPointer[] sections, int[][] auxIds, int[][] prevAuxIds);

    /** At each position of signs: +1 adds a reference to ids[i], -1 removes one, others nothing. */
    public static native void addRemoveRefs(CPointer ws, int[][] ids, int[] signs);

    public static native void addSketchAuxEntAssoc(CPointer ws, int[] newId, int[] parentId, int addedVertices,
                                                   int addedEdges);

    public static native void addSketchAuxPointAssoc(CPointer ws, int[] newId, int[] parentId, int[][] pointIds);

    public static native void addSketchCircleSectorAssoc(CPointer ws, int[] newId, int[] parentId, int[] secondId);

    public static native void addSketchCompositeCurveAssoc(CPointer ws, int[] newId, int[][] componentIds,
                                                           int[] chainEdges, int[] extraVertices, int[] extraEdges,
                                                           boolean closed);

    public static native void addSketchIpolCurveAssoc(CPointer ws, int[] newId, int[] parentId, int[][] pointIds,
                                                      int inputEdges, int leadingVertices);

    public static native void addSketchPolygonAssoc(CPointer ws, int[] newId, int[][] pointIds, int nVertices);

    public static native void addSubsequenceAssoc(CPointer ws, CPointer[] newGeoms, CPointer[] parentGeoms,
                                                  int[][] newIds, int[][] parentIds, CPointer subGraph,
                                                  int[][] subOutputIds, int[][] subInputIds);

    /** Per dimension 0 to sdim the entity maps from sourceId's object to targetId's. */
    public static native int[][] calcEntityMaps(CPointer ws, int[] sourceId, int[] targetId, CPointer sourceGeom,
                                                CPointer targetGeom);

    /**
     * The graph's checksum: an unsigned 64-bit value in the bits of the long (read it with
     * {@code Long.toUnsignedString}).
     */
    public static native long calculateChecksum(CPointer ws);

    public static native void cleanupGraph(CPointer ws);

    /** version must lie above the current one. */
    public static native void createNewVersion(CPointer ws, int version);

    public static native void setVersion(CPointer ws, int version);

    public static native void releaseVersion(CPointer ws, int version);

    public static native int getNAssocObjects(CPointer ws);

    public static native int[] getNEntities(CPointer ws, int[] id);

    /** Per target ID the ascending entities of dimension dim that the source entities map to. */
    public static native int[][] mapEntities(CPointer ws, int[][] sourceIds, int[][] sourceEntities, int dim,
                                             int[][] blockedIds, int[][] targetIds);

    public static native int[] mapIndividualObjects(CPointer ws, int[][] firstIds, int[][] secondIds, int[] hints);

    public static native int[] mapObjects(CPointer ws, int[][] sourceIds, int[][] blockedIds, int[][] targetIds,
                                          boolean strict);

    public static native int[][][] mapObjectsToEntities(CPointer ws, int[][] sourceIds, int maxDim, int[][] blockedIds,
                                                        int[][] targetIds);

    /** The graph's nodes and edges as text on the standard error stream. */
    public static native void printAssocGraph(CPointer ws);

    public static native void removeAssoc(CPointer ws, int[] id);

    public static native void setAdjInfo(CPointer ws, int[] id, CPointer geom);
}
