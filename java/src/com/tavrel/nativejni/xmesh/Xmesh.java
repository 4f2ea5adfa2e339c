// The extended mesh: a native Xmesh of the extended-mesh library held in the work space of a
// CPointer; every method takes that CPointer (ws) first, except the two static helpers.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class Xmesh {
    private Xmesh() {}

    // Work space.
    public static native void createEmptyXmesh(CPointer ws);
    public static native boolean init(CPointer ws);
    public static native void initProxy(CPointer ws, CPointer proxy);
    public static native void updateFromProxy(CPointer ws, CPointer proxy);
    public static native void cleanupWS(CPointer ws);

    // Geometries and meshes.
    public static native void addGeometry(CPointer ws, int g, CPointer geom, double x, CPointer mesh, boolean f,
            String[][] lists, String[] list, String geomTag, long geomId, String s, String meshTag, long meshId);
    public static native void addUndefGeomTag(CPointer ws, int g, String tag, long id);
    public static native boolean existGeom(CPointer ws, int g);
    public static native void getGeom(CPointer ws, int g, CPointer geom);
    public static native int getGeomNum(CPointer ws, String key);
    public static native int[] getGeomNums(CPointer ws);
    public static native int[] getGeomMap(CPointer ws);
    public static native void setGeomMap(CPointer ws, int[] map);
    public static native String[] getGeomTags(CPointer ws);
    /** Tag i at 2i (String) and its identifier at 2i+1 (Long). */
    public static native Object[] getGeomTagPairs(CPointer ws);
    public static native void setMesh(CPointer ws, int g, CPointer mesh, String tag, long id, int[] v);
    public static native void getMesh(CPointer ws, int a, int b, CPointer mesh);
    public static native void getMeshGeom(CPointer ws, int g, CPointer mesh);
    public static native Object[] getUsedMeshes(CPointer ws, int g);
    public static native void getDeformedMesh(CPointer ws, CPointer prop, CPointer mesh);
    public static native boolean checkSameGeometries(CPointer ws, CPointer other);
    public static native boolean checkSameGeometry(CPointer ws, int a, CPointer other, int b);
    public static native double getGeometryScale(CPointer ws, int g);
    public static native int getSdim(CPointer ws, int g);
    public static native boolean isParticleGeometry(CPointer ws, int g);
    public static native void setExtraDimension(CPointer ws, int g, boolean f);
    public static native void setPointsToAttach(CPointer ws, int g, int[] points);
    public static native void addXDAttachment(CPointer ws, int a, int b, int[] u, int[] v);
    public static native void setUseInteriorBnd(CPointer ws, boolean f);
    public static native void setXmeshScopeDot(CPointer ws, int g, String s);
    /** The pairs of the chains as two rows: firsts, then seconds. */
    public static native int[][] decomposeEdgesToChainsN(int[] a, int[] b, boolean f);

    // Elements, fields and model settings.
    public static native void addElemInit(CPointer ws, String[] specs, int[] out);
    public static native void addElemReinit(CPointer ws, String[] specs, int[] out, int[] v, int n);
    public static native void addElems(CPointer ws, String[] specs, int[] out);
    public static native void replaceElemInit(CPointer ws, String[] specs, int[] v);
    public static native void replaceElems(CPointer ws, String[] specs, int[] v);
    public static native String[] getElemInit(CPointer ws);
    public static native String[] getElems(CPointer ws);
    public static native void setFieldNames(CPointer ws, String[] names);
    public static native String[] getFieldNames(CPointer ws);
    public static native void setFieldCompNames(CPointer ws, String[][] names);
    public static native String[][] getFieldCompNames(CPointer ws);
    public static native void setFieldCompNamesInternal(CPointer ws, String[][] names);
    public static native String[][] getFieldCompNamesInternal(CPointer ws);
    public static native void setTempExpr(CPointer ws, int n, String a, String b);
    public static native void setGlobalPnamesAndValues(CPointer ws, CPointer prop);
    public static native void setTimeNames(CPointer ws, String s, String[] names);
    public static native void setReconstructions(CPointer ws, String s);
    public static native void setModelTag(CPointer ws, String tag);
    public static native void setMCaseTags(CPointer ws, String[] tags);
    public static native String[] getMCaseTags(CPointer ws);
    public static native void setResidMCase(CPointer ws, int a, int b);
    public static native int getResidMCase(CPointer ws, int a);
    public static native int getSolverMCase(CPointer ws, CPointer prop);
    public static native void setSplitComplex(CPointer ws, boolean f);
    public static native void setDofVersion(CPointer ws, int v);
    public static native int getDofVersion(CPointer ws);
    public static native void addFileResource(CPointer ws, String name, String path);
    public static native void setNativeModelEntityProvider(CPointer ws, CPointer provider);

    // Degrees of freedom, dimensions and variables.
    public static native int getNDofs(CPointer ws, int a);
    public static native int[] getNDofsAll(CPointer ws);
    public static native int getNStateDofs(CPointer ws, int a);
    public static native int getNExplEvents(CPointer ws);
    public static native int getNImplEvents(CPointer ws);
    public static native int getNParticles(CPointer ws, int a);
    public static native String[] getParticlePosNames(CPointer ws);
    public static native double[] getHorder(CPointer ws);
    public static native String[] getDimNames(CPointer ws, CPointer prop);
    public static native String[] getGeomSDimNames(CPointer ws, int a);
    public static native String[] getGeomSDimNamesFrame(CPointer ws, int a, String frame);
    public static native String getReferenceFrame(CPointer ws, int a);
    public static native String getSpatialFrame(CPointer ws, int a);
    public static native boolean isVar(CPointer ws, int a, String name);
    public static native void getUndefValuesCoordVecSize(CPointer ws, CPointer prop);
    public static native void getUndefValuesCoords(CPointer ws, CPointer prop);
    public static native String[] getUndefValuesMeshList(CPointer ws);
    public static native String[][] getUndefValuesNames(CPointer ws);

    // Refinement, size fields and least-squares data.
    public static native void getMeshRefinementVectorFromErrorSol(CPointer ws, CPointer p, CPointer out, CPointer mesh);
    public static native boolean getMeshRefinementVectorFromSizeSol(CPointer ws, CPointer mesh, CPointer p, CPointer q);
    public static native void getMeshSizeField(CPointer ws, CPointer out, CPointer p);
    public static native void getMeshSizeFieldFromErrorSol(CPointer ws, CPointer p, CPointer q, CPointer out);
    public static native void createSplineApproximation(CPointer ws, CPointer p, CPointer q);
    public static native void getLSQtListsAndParams(CPointer ws, CPointer p, CPointer q);
    public static native void parseLSQFile(CPointer ws, CPointer p, CPointer q, String[] names);

    // Temporary databases, state and diagnostics.
    public static native int createTempDatabase(CPointer ws);
    public static native void disposeTempDatabase(CPointer ws, int db);
    public static native void restoreState(CPointer ws, CPointer prop);
    public static native void clearWarnings(CPointer ws);
    public static native String[] getWarnings(CPointer ws);
    public static native String[] getVarErrors(CPointer ws);
    public static native void printReport(CPointer ws, String s);
    public static native void xmeshInfo(CPointer ws, CPointer p, CPointer q);
    public static native long getSizeInMemory(CPointer ws);
    public static native boolean isLocked(CPointer ws);
    public static native long getNativeInstanceId(CPointer ws);
    public static native void clearMATLABFunctions2();

    // Result evaluation, under a shared guard and the extended-mesh lock. A null info, or one
    // without a work space, runs with run information of the call's own; a bound one reports
    // to runnable. postMinMax writes its three results from index 0 of first, second and
    // third (null counts as length 0), which must be long enough for them.
    public static native void postCoord(CPointer ws, CPointer prop, CPointer prop2);
    public static native void postEval(CPointer ws, String[] exprs, CPointer prop, CPointer data, Object runnable,
            CPointer info);
    public static native void postInt(CPointer ws, String[] exprs, CPointer prop, CPointer prop2, Object runnable,
            CPointer info);
    public static native void postSum(CPointer ws, String[] exprs, CPointer prop, CPointer prop2, Object runnable,
            CPointer info);
    public static native void postMinMax(CPointer ws, String[] exprs, String[] exprs2, CPointer prop, double[] first,
            double[] second, double[] third, Object runnable, CPointer info);
    public static native void postParticlePlot(CPointer ws, CPointer prop, CPointer data, Object runnable,
            CPointer info);

    // Mesh extension, assembly set-up and mapping matrices. The option lists are validated
    // before the operation; "T" (a sparse matrix) and "colind" land in the result list.
    /** info may be null or empty: the call then reports to nobody. */
    public static native void meshExtend(CPointer ws, CPointer prop, Object runnable, CPointer info);
    public static native boolean meshExtendOK(CPointer ws);
    public static native int varExtend(CPointer ws);
    public static native void assemInit(CPointer ws, CPointer prop, CPointer sol);
    public static native void xMapSolJac(CPointer ws, CPointer other, CPointer prop, CPointer result);
    public static native void xSORVecMatrix(CPointer ws, CPointer prop, CPointer result);
}
