// The methods of Xmesh, XEvalConstNative and NativeModelEntityProvider as the tests see them:
// each with its call guard, whether it holds the model lock, the stand-in operation it
// reaches, and a call with valid arguments.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.NativeModelEntityProvider;
import java.util.ArrayList;
import java.util.List;

final class XmeshTable {
    private XmeshTable() {}

    enum Guard { EXCLUSIVE, SHARED, NONE }

    interface Call {
        void run(XmeshFixtures.Made m, CPointer ws);
    }

    static final class Row {
        final String method;
        final Guard guard;
        final boolean lock;
        /** The stand-in operation the method reaches; null for none. */
        final String op;
        final Call call;

        Row(String method, Guard guard, boolean lock, String op, Call call) {
            this.method = method;
            this.guard = guard;
            this.lock = lock;
            this.op = op;
            this.call = call;
        }

        @Override
        public String toString() {
            return method;
        }
    }

    static final Guard E = Guard.EXCLUSIVE, S = Guard.SHARED, N = Guard.NONE;
    static final String[] NAMES = {"a", "b"};
    static final String[][] ROWS = {{"a"}, {"b", "c"}};
    static final int[] INTS = {1, 2};

    /** The rows of Xmesh, in the order of its declaration. */
    static List<Row> xmeshRows() {
        List<Row> r = new ArrayList<>();
        r.add(new Row("createEmptyXmesh", N, false, null, (m, ws) -> Xmesh.createEmptyXmesh(m.empty())));
        r.add(new Row("init", N, false, "init", (m, ws) -> Xmesh.init(ws)));
        r.add(new Row("initProxy", N, false, null, (m, ws) -> Xmesh.initProxy(ws, m.xmesh())));
        r.add(new Row("updateFromProxy", N, false, null, (m, ws) -> Xmesh.updateFromProxy(m.xmesh(), ws)));
        r.add(new Row("cleanupWS", N, false, null, (m, ws) -> Xmesh.cleanupWS(m.xmesh())));

        r.add(new Row("addGeometry", E, false, "addGeometry", (m, ws) -> Xmesh.addGeometry(ws, 1, m.box("geom"), 1.0,
                m.box("mesh"), false, ROWS, NAMES, "g", 1L, "s", "m", 2L)));
        r.add(new Row("addUndefGeomTag", E, false, "addUndefGeomTag", (m, ws) -> Xmesh.addUndefGeomTag(ws, 1, "t", 3L)));
        r.add(new Row("existGeom", S, false, "existGeom", (m, ws) -> Xmesh.existGeom(ws, 1)));
        r.add(new Row("getGeom", S, false, "getGeom", (m, ws) -> Xmesh.getGeom(ws, 1, m.box("geom"))));
        r.add(new Row("getGeomNum", E, false, "getGeomNum", (m, ws) -> Xmesh.getGeomNum(ws, "k")));
        r.add(new Row("getGeomNums", S, false, "getGeomNums", (m, ws) -> Xmesh.getGeomNums(ws)));
        r.add(new Row("getGeomMap", E, false, "getGeomMap", (m, ws) -> Xmesh.getGeomMap(ws)));
        r.add(new Row("setGeomMap", E, false, "setGeomMap", (m, ws) -> Xmesh.setGeomMap(ws, INTS)));
        r.add(new Row("getGeomTags", E, false, "getGeomTags", (m, ws) -> Xmesh.getGeomTags(ws)));
        r.add(new Row("getGeomTagPairs", E, false, "getGeomTagPairs", (m, ws) -> Xmesh.getGeomTagPairs(ws)));
        r.add(new Row("setMesh", E, false, "setMesh", (m, ws) -> Xmesh.setMesh(ws, 1, m.box("mesh"), "m", 1L, INTS)));
        r.add(new Row("getMesh", S, false, "getMesh", (m, ws) -> Xmesh.getMesh(ws, 1, 0, m.box("mesh"))));
        r.add(new Row("getMeshGeom", S, false, "getMeshGeom", (m, ws) -> Xmesh.getMeshGeom(ws, 1, m.box("mesh"))));
        r.add(new Row("getUsedMeshes", E, false, "getUsedMeshes", (m, ws) -> Xmesh.getUsedMeshes(ws, 1)));
        r.add(new Row("getDeformedMesh", S, false, "getDeformedMesh",
                (m, ws) -> Xmesh.getDeformedMesh(ws, m.list(), m.box("mesh"))));
        r.add(new Row("checkSameGeometries", S, false, "checkSameGeometries",
                (m, ws) -> Xmesh.checkSameGeometries(ws, m.xmesh())));
        r.add(new Row("checkSameGeometry", S, false, "checkSameGeometry",
                (m, ws) -> Xmesh.checkSameGeometry(ws, 1, m.xmesh(), 2)));
        r.add(new Row("getGeometryScale", S, false, "getGeometryScale", (m, ws) -> Xmesh.getGeometryScale(ws, 1)));
        r.add(new Row("getSdim", S, false, "getSdim", (m, ws) -> Xmesh.getSdim(ws, 1)));
        r.add(new Row("isParticleGeometry", S, false, "isParticleGeometry", (m, ws) -> Xmesh.isParticleGeometry(ws, 1)));
        r.add(new Row("setExtraDimension", E, false, "setExtraDimension", (m, ws) -> Xmesh.setExtraDimension(ws, 1, true)));
        r.add(new Row("setPointsToAttach", E, false, "setPointsToAttach", (m, ws) -> Xmesh.setPointsToAttach(ws, 1, INTS)));
        r.add(new Row("addXDAttachment", E, false, "addXDAttachment", (m, ws) -> Xmesh.addXDAttachment(ws, 1, 2, INTS, INTS)));
        r.add(new Row("setUseInteriorBnd", E, false, "setUseInteriorBnd", (m, ws) -> Xmesh.setUseInteriorBnd(ws, true)));
        r.add(new Row("setXmeshScopeDot", E, false, "setXmeshScopeDot", (m, ws) -> Xmesh.setXmeshScopeDot(ws, 1, "s")));
        r.add(new Row("decomposeEdgesToChainsN", N, false, "decomposeEdgesToChains",
                (m, ws) -> Xmesh.decomposeEdgesToChainsN(INTS, INTS, false)));

        r.add(new Row("addElemInit", E, false, "addElemInit", (m, ws) -> Xmesh.addElemInit(ws, NAMES, new int[2])));
        r.add(new Row("addElemReinit", E, false, "addElemReinit",
                (m, ws) -> Xmesh.addElemReinit(ws, NAMES, new int[2], INTS, 3)));
        r.add(new Row("addElems", N, false, "addElems", (m, ws) -> Xmesh.addElems(ws, NAMES, new int[2])));
        r.add(new Row("replaceElemInit", E, false, "replaceElemInit", (m, ws) -> Xmesh.replaceElemInit(ws, NAMES, INTS)));
        r.add(new Row("replaceElems", E, false, "replaceElems", (m, ws) -> Xmesh.replaceElems(ws, NAMES, INTS)));
        r.add(new Row("getElemInit", E, false, "getElemInitSpecs", (m, ws) -> Xmesh.getElemInit(ws)));
        r.add(new Row("getElems", E, false, "getElemSpecs", (m, ws) -> Xmesh.getElems(ws)));
        r.add(new Row("setFieldNames", N, false, "setFieldNames", (m, ws) -> Xmesh.setFieldNames(ws, NAMES)));
        r.add(new Row("getFieldNames", E, false, "getFieldNames", (m, ws) -> Xmesh.getFieldNames(ws)));
        r.add(new Row("setFieldCompNames", N, false, "setFieldCompNames", (m, ws) -> Xmesh.setFieldCompNames(ws, ROWS)));
        r.add(new Row("getFieldCompNames", E, false, "getFieldCompNames", (m, ws) -> Xmesh.getFieldCompNames(ws)));
        r.add(new Row("setFieldCompNamesInternal", N, false, "setFieldCompNamesInternal",
                (m, ws) -> Xmesh.setFieldCompNamesInternal(ws, ROWS)));
        r.add(new Row("getFieldCompNamesInternal", E, false, "getFieldCompNamesInternal",
                (m, ws) -> Xmesh.getFieldCompNamesInternal(ws)));
        r.add(new Row("setTempExpr", N, false, "xSetConst", (m, ws) -> Xmesh.setTempExpr(ws, 3, "a", "b")));
        r.add(new Row("setGlobalPnamesAndValues", E, false, "setGlobalPnamesAndValues",
                (m, ws) -> Xmesh.setGlobalPnamesAndValues(ws, m.list())));
        r.add(new Row("setTimeNames", E, false, "setTimeNames", (m, ws) -> Xmesh.setTimeNames(ws, "t", NAMES)));
        r.add(new Row("setReconstructions", E, false, "setReconstructions", (m, ws) -> Xmesh.setReconstructions(ws, "r")));
        r.add(new Row("setModelTag", S, false, "setModelTag", (m, ws) -> Xmesh.setModelTag(ws, "model")));
        r.add(new Row("setMCaseTags", E, false, "setMCaseTags", (m, ws) -> Xmesh.setMCaseTags(ws, NAMES)));
        r.add(new Row("getMCaseTags", E, false, "getMCaseTags", (m, ws) -> Xmesh.getMCaseTags(ws)));
        r.add(new Row("setResidMCase", E, false, "setResidMCase", (m, ws) -> Xmesh.setResidMCase(ws, 1, 2)));
        r.add(new Row("getResidMCase", S, false, "getResidMCase", (m, ws) -> Xmesh.getResidMCase(ws, 1)));
        r.add(new Row("getSolverMCase", S, false, "getSolverMCase", (m, ws) -> Xmesh.getSolverMCase(ws, m.list())));
        r.add(new Row("setSplitComplex", E, false, "setSplitComplex", (m, ws) -> Xmesh.setSplitComplex(ws, true)));
        r.add(new Row("setDofVersion", E, false, "setDofVersion", (m, ws) -> Xmesh.setDofVersion(ws, 2)));
        r.add(new Row("getDofVersion", E, false, "getDofVersion", (m, ws) -> Xmesh.getDofVersion(ws)));
        r.add(new Row("addFileResource", S, false, "addFileResource", (m, ws) -> Xmesh.addFileResource(ws, "n", "p")));
        r.add(new Row("setNativeModelEntityProvider", S, false, "setNativeModelEntityProvider",
                (m, ws) -> Xmesh.setNativeModelEntityProvider(ws, null)));

        r.add(new Row("getNDofs", S, false, "getNDofs", (m, ws) -> Xmesh.getNDofs(ws, 1)));
        r.add(new Row("getNDofsAll", S, false, "getNGdof", (m, ws) -> Xmesh.getNDofsAll(ws)));
        r.add(new Row("getNStateDofs", E, false, "getNStateDofs", (m, ws) -> Xmesh.getNStateDofs(ws, 1)));
        r.add(new Row("getNExplEvents", S, false, "getNExplEvents", (m, ws) -> Xmesh.getNExplEvents(ws)));
        r.add(new Row("getNImplEvents", S, false, "getNImplEvents", (m, ws) -> Xmesh.getNImplEvents(ws)));
        r.add(new Row("getNParticles", S, false, "getNParticles", (m, ws) -> Xmesh.getNParticles(ws, 1)));
        r.add(new Row("getParticlePosNames", S, false, "xFindDofNames", (m, ws) -> Xmesh.getParticlePosNames(ws)));
        r.add(new Row("getHorder", S, false, "getHorder", (m, ws) -> Xmesh.getHorder(ws)));
        r.add(new Row("getDimNames", S, false, "getDimNames", (m, ws) -> Xmesh.getDimNames(ws, m.list())));
        r.add(new Row("getGeomSDimNames", S, false, "getGeomSDimNames", (m, ws) -> Xmesh.getGeomSDimNames(ws, 1)));
        r.add(new Row("getGeomSDimNamesFrame", S, false, "getGeomSDimNames",
                (m, ws) -> Xmesh.getGeomSDimNamesFrame(ws, 1, "f")));
        r.add(new Row("getReferenceFrame", S, false, "getReferenceFrame", (m, ws) -> Xmesh.getReferenceFrame(ws, 1)));
        r.add(new Row("getSpatialFrame", S, false, "getSpatialFrame", (m, ws) -> Xmesh.getSpatialFrame(ws, 1)));
        r.add(new Row("isVar", S, false, "isVar", (m, ws) -> Xmesh.isVar(ws, 1, "v")));
        r.add(new Row("getUndefValuesCoordVecSize", E, false, "getUndefValuesCoordVecSize",
                (m, ws) -> Xmesh.getUndefValuesCoordVecSize(ws, m.list())));
        r.add(new Row("getUndefValuesCoords", S, false, "getUndefValuesCoord",
                (m, ws) -> Xmesh.getUndefValuesCoords(ws, m.list())));
        r.add(new Row("getUndefValuesMeshList", S, false, "getUndefValuesMeshList",
                (m, ws) -> Xmesh.getUndefValuesMeshList(ws)));
        r.add(new Row("getUndefValuesNames", E, false, "getUndefValuesNames", (m, ws) -> Xmesh.getUndefValuesNames(ws)));

        r.add(new Row("getMeshRefinementVectorFromErrorSol", S, false, "getMeshRefinementVectorFromErrorSol",
                (m, ws) -> Xmesh.getMeshRefinementVectorFromErrorSol(ws, m.list(), m.list(), m.box("mesh"))));
        r.add(new Row("getMeshRefinementVectorFromSizeSol", S, false, "getMeshRefinementVectorFromSizeSol",
                (m, ws) -> Xmesh.getMeshRefinementVectorFromSizeSol(ws, m.box("mesh"), m.list(), m.list())));
        r.add(new Row("getMeshSizeField", S, false, "getMeshSizeField",
                (m, ws) -> Xmesh.getMeshSizeField(ws, m.list(), m.list())));
        r.add(new Row("getMeshSizeFieldFromErrorSol", S, false, "getMeshSizeFieldFromErrorSol",
                (m, ws) -> Xmesh.getMeshSizeFieldFromErrorSol(ws, m.list(), m.list(), m.list())));
        r.add(new Row("createSplineApproximation", E, true, "createSplineApproximation",
                (m, ws) -> Xmesh.createSplineApproximation(ws, m.list(), m.list())));
        r.add(new Row("getLSQtListsAndParams", E, false, "getLSQtListsAndParams",
                (m, ws) -> Xmesh.getLSQtListsAndParams(ws, m.list(), m.list())));
        r.add(new Row("parseLSQFile", E, false, "parseLSQFile", (m, ws) -> Xmesh.parseLSQFile(ws, m.list(), m.list(), NAMES)));

        r.add(new Row("createTempDatabase", N, false, "createTempDatabase", (m, ws) -> Xmesh.createTempDatabase(ws)));
        r.add(new Row("disposeTempDatabase", N, false, "disposeTempDatabase",
                (m, ws) -> Xmesh.disposeTempDatabase(ws, Xmesh.createTempDatabase(ws))));
        r.add(new Row("restoreState", S, false, "restoreState", (m, ws) -> Xmesh.restoreState(ws, m.list())));
        r.add(new Row("clearWarnings", S, false, "clearWarnings", (m, ws) -> Xmesh.clearWarnings(ws)));
        r.add(new Row("getWarnings", S, false, "getWarnings", (m, ws) -> Xmesh.getWarnings(ws)));
        r.add(new Row("getVarErrors", E, false, "getVarErrors", (m, ws) -> Xmesh.getVarErrors(ws)));
        r.add(new Row("printReport", N, false, "printReport", (m, ws) -> Xmesh.printReport(ws, "r")));
        r.add(new Row("xmeshInfo", E, false, "xmeshInfoProps", (m, ws) -> Xmesh.xmeshInfo(ws, m.list(), m.list())));
        r.add(new Row("getSizeInMemory", S, false, "getSizeInMemory", (m, ws) -> Xmesh.getSizeInMemory(ws)));
        r.add(new Row("isLocked", S, false, "isLocked", (m, ws) -> Xmesh.isLocked(ws)));
        r.add(new Row("getNativeInstanceId", S, false, "getInstanceId", (m, ws) -> Xmesh.getNativeInstanceId(ws)));
        r.add(new Row("clearMATLABFunctions2", N, false, "clearMATLABFunctions", (m, ws) -> Xmesh.clearMATLABFunctions2()));
        return r;
    }

    /** The rows of the evaluator and the provider. */
    static List<Row> evaluatorRows() {
        List<Row> r = new ArrayList<>();
        r.add(new Row("XEvalConstNative.create", S, false, "XEvalConst", (m, ws) -> evaluator(m, ws)));
        r.add(new Row("XEvalConstNative.cleanupWS", N, false, null, (m, ws) -> {
            CPointer ev = evaluator(m, ws);
            XEvalConstNative.cleanupWS(ev);
        }));
        r.add(new Row("XEvalConstNative.addErrorFunction", S, false, "addErrorFunction",
                (m, ws) -> XEvalConstNative.addErrorFunction(evaluator(m, ws), "a", "b")));
        r.add(new Row("XEvalConstNative.addFunctions", S, false, "addFunctions",
                (m, ws) -> XEvalConstNative.addFunctions(evaluator(m, ws), NAMES, NAMES)));
        r.add(new Row("XEvalConstNative.addParameter", S, false, "addParameter",
                (m, ws) -> XEvalConstNative.addParameter(evaluator(m, ws), "a", "b")));
        r.add(new Row("XEvalConstNative.removeFunctions", S, false, "removeFunctions",
                (m, ws) -> XEvalConstNative.removeFunctions(evaluator(m, ws), NAMES)));
        r.add(new Row("XEvalConstNative.removeParameter", S, false, "removeParameter",
                (m, ws) -> XEvalConstNative.removeParameter(evaluator(m, ws), "a")));
        r.add(new Row("XEvalConstNative.constEval", S, false, "constEval",
                (m, ws) -> XEvalConstNative.constEval(evaluator(m, ws), "1", m.list(), m.list())));
        r.add(new Row("XEvalConstNative.getRevision", S, false, "getRevision",
                (m, ws) -> XEvalConstNative.getRevision(evaluator(m, ws))));
        r.add(new Row("NativeModelEntityProvider.create", N, false, null, (m, ws) -> {
            CPointer p = new CPointer();
            NativeModelEntityProvider.create(p, new Object());
            NativeModelEntityProvider.cleanupWS(p);
        }));
        r.add(new Row("NativeModelEntityProvider.cleanupWS", N, false, null,
                (m, ws) -> NativeModelEntityProvider.cleanupWS(new CPointer())));
        return r;
    }

    /** A new evaluator of ws, released at once after the call that uses it is made. */
    static CPointer evaluator(XmeshFixtures.Made m, CPointer ws) {
        CPointer ev = m.evaluator();
        XEvalConstNative.create(ev, ws, null, "t");
        return ev;
    }

    /** The exclusive Xmesh methods of this layer by the conventions' list. */
    static final String[] EXCLUSIVE_BY_CONVENTION = {"addElemInit", "addElemReinit", "addGeometry", "addUndefGeomTag",
        "addXDAttachment", "createSplineApproximation", "getDofVersion", "getElemInit", "getElems",
        "getFieldCompNames", "getFieldCompNamesInternal", "getFieldNames", "getGeomMap", "getGeomNum",
        "getGeomTagPairs", "getGeomTags", "getLSQtListsAndParams", "getMCaseTags", "getNStateDofs",
        "getUndefValuesCoordVecSize", "getUndefValuesNames", "getUsedMeshes", "getVarErrors", "parseLSQFile",
        "replaceElemInit", "replaceElems", "setDofVersion", "setExtraDimension", "setGeomMap",
        "setGlobalPnamesAndValues", "setMCaseTags", "setMesh", "setPointsToAttach", "setReconstructions",
        "setResidMCase", "setSplitComplex", "setTimeNames", "setUseInteriorBnd", "setXmeshScopeDot", "xmeshInfo"};
}
