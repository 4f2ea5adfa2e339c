// The 94 methods of CapeOpenThermo, Jdb and ExternalLib as the tests see them, one row each:
// the Java call with its arguments (narrow ones carrying U+4E2D, wide ones a surrogate pair),
// the calls the stand-in logs, with their converted arguments in order, and the kind of the
// scripted result the method hands back; and the runs every row goes through.
package com.tavrel.nativejni.xmesh;

import static com.tavrel.nativejni.xmesh.MaterialsFixtures.d;
import static com.tavrel.nativejni.xmesh.MaterialsFixtures.n;
import static com.tavrel.nativejni.xmesh.MaterialsFixtures.w;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.concurrent.atomic.AtomicReference;

final class MaterialsTable {
    private MaterialsTable() {}

    static final String NARROW = "k\u4E2D\u00E9";
    static final String WIDE = "w\uD83D\uDE00\u4E2D";
    static final String[] LIST = {"a\u4E2D", "b"};
    static final String[] WITH_NULL = {"x", null};
    static final int[] INTS = {3, -1};
    static final String NARROW_RESULT = "r\u0080\u00E9\u00FF";
    static final String WIDE_RESULT = "r\u4E2D\uD83D\uDE00";
    static final String[] LIST_RESULT = {"l\u00E9", "", "m"};
    static final String[][] ROWS_RESULT = {{"a\u00E9"}, {}, {"b", "c\u00FF"}};
    static final double[] DOUBLES_RESULT = {1.5, -0.0, Double.NaN};
    static final int[] INTS_RESULT = {9, -4, 0};

    /** How a row's method uses a work space. */
    enum Ws { USE, CREATE, CLEANUP, NONE }

    /** The result a row's method converts, and how the stand-in is scripted for it. */
    enum Result {
        NONE(null),
        INT(7),
        BOOL(true),
        NARROW(NARROW_RESULT),
        WIDE(WIDE_RESULT),
        SHARED_LIST(LIST_RESULT),
        SHARED_ROWS(ROWS_RESULT),
        SHARED_DOUBLES(DOUBLES_RESULT),
        LIST(LIST_RESULT),
        INTS(INTS_RESULT),
        DOUBLES(DOUBLES_RESULT);

        final Object value;

        Result(Object value) {
            this.value = value;
        }

        void script(String op) {
            switch (this) {
                case NONE: break;
                case INT: XmeshFixtures.scriptInt(op, 7); break;
                case BOOL: XmeshFixtures.scriptBool(op, true); break;
                case NARROW: XmeshFixtures.scriptString(op, NARROW_RESULT); break;
                case WIDE: MaterialsFixtures.scriptWide(op, WIDE_RESULT); break;
                case SHARED_LIST: MaterialsFixtures.scriptList(op, LIST_RESULT); break;
                case SHARED_ROWS: MaterialsFixtures.scriptRows(op, ROWS_RESULT); break;
                case SHARED_DOUBLES: MaterialsFixtures.scriptDoubleList(op, DOUBLES_RESULT); break;
                case LIST: XmeshFixtures.scriptStrings(op, LIST_RESULT); break;
                case INTS: XmeshFixtures.scriptInts(op, INTS_RESULT); break;
                case DOUBLES: XmeshFixtures.scriptDoubles(op, DOUBLES_RESULT); break;
            }
        }
    }

    interface Call {
        /** Calls the method on ws, with list for its first String[] argument. */
        Object run(CPointer ws, String[] list);
    }

    static final class Row {
        final String cls;
        final String method;
        final Ws ws;
        final Call call;
        final Result result;
        /** The stand-in's log of the call, "op(args)" each. */
        final String[] log;
        /** The result of getVariantFunc, for the six function methods of Jdb; -1 for none. */
        int function = -1;

        Row(String cls, String method, Ws ws, Result result, Call call, String... log) {
            this.cls = cls;
            this.method = method;
            this.ws = ws;
            this.call = call;
            this.result = result;
            this.log = log;
        }

        Row function(int f) {
            function = f;
            return this;
        }

        String file() {
            return cls.toLowerCase() + "jni";
        }

        /** The operation whose result the method converts: the last one it calls. */
        String resultOp() {
            return op(log[log.length - 1]);
        }

        /** The operation the method calls first. */
        String firstOp() {
            return op(log[0]);
        }

        private static String op(String entry) {
            return entry.substring(0, entry.indexOf('('));
        }

        @Override
        public String toString() {
            return cls + "." + method;
        }
    }

    private static Row t(String method, Result result, Call call, String... log) {
        return new Row("CapeOpenThermo", method, Ws.USE, result, call, log);
    }

    private static Row j(String method, Result result, Call call, String... log) {
        return new Row("Jdb", method, Ws.USE, result, call, log);
    }

    private static Row x(String method, Result result, Call call, String... log) {
        return new Row("ExternalLib", method, Ws.NONE, result, call, log);
    }

    private static final String NN = n(NARROW);

    static List<Row> thermoRows() {
        final Result N = Result.NONE, I = Result.INT, B = Result.BOOL, S = Result.NARROW, W = Result.WIDE,
                L = Result.SHARED_LIST, R = Result.SHARED_ROWS, D = Result.SHARED_DOUBLES;
        final String[] q = {"q"};
        List<Row> r = new ArrayList<>();
        r.add(new Row("CapeOpenThermo", "create", Ws.CREATE, N, (ws, l) -> {
            CapeOpenThermo.create(ws, true);
            return null;
        }, "CapeOpenThermo(true)"));
        r.add(new Row("CapeOpenThermo", "cleanupWS", Ws.CLEANUP, N, (ws, l) -> {
            CapeOpenThermo.cleanupWS(ws);
            return null;
        }));
        r.add(new Row("CapeOpenThermo", "cleanUpOnExit", Ws.NONE, N, (ws, l) -> {
            CapeOpenThermo.cleanUpOnExit();
            return null;
        }, "cleanUp()"));
        r.add(t("clear", N, (ws, l) -> { CapeOpenThermo.clear(ws); return null; }, "clear()"));
        r.add(t("initCapeOpenManagers", N, (ws, l) -> { CapeOpenThermo.initCapeOpenManagers(ws); return null; },
                "initCapeOpenManagers(true)"));
        r.add(t("getNManagers", I, (ws, l) -> CapeOpenThermo.getNManagers(ws), "getNManagers()"));
        r.add(t("isCapeOpenManager", B, (ws, l) -> CapeOpenThermo.isCapeOpenManager(ws, 1), "isCapeOpenManager(1)"));
        r.add(t("getManagerData", W, (ws, l) -> CapeOpenThermo.getManagerData(ws, 1, NARROW),
                "getManagerData(1, " + NN + ")"));
        r.add(t("getManagerIndex", I, (ws, l) -> CapeOpenThermo.getManagerIndex(ws, WIDE, "v"),
                "getManagerIndex(" + w(WIDE) + ", u\"v\")"));
        r.add(t("getNPackages", I, (ws, l) -> CapeOpenThermo.getNPackages(ws, 1), "getNPackages(1)"));
        r.add(t("getPackageData", W, (ws, l) -> CapeOpenThermo.getPackageData(ws, 1, 2, NARROW),
                "getPackageData(1, 2, " + NN + ")"));
        r.add(t("createPackage", N, (ws, l) -> { CapeOpenThermo.createPackage(ws, 1, NARROW, "s"); return null; },
                "createPackage(1, " + NN + ", \"s\")"));
        r.add(t("createPackageFromFile", N,
                (ws, l) -> { CapeOpenThermo.createPackageFromFile(ws, 1, NARROW, "s"); return null; },
                "createPackageFromFile(1, " + NN + ", \"s\")"));
        r.add(t("createPackageFromPersistenceData", B,
                (ws, l) -> CapeOpenThermo.createPackageFromPersistenceData(ws, 1, WIDE, "v"),
                "createPackageFromPersistenceData(1, " + w(WIDE) + ", u\"v\")"));
        r.add(t("clearPackageFromPersistenceData", N,
                (ws, l) -> { CapeOpenThermo.clearPackageFromPersistenceData(ws, 1, WIDE); return null; },
                "clearPackageFromPersistenceData(1, " + w(WIDE) + ")"));
        r.add(t("savePackage", N, (ws, l) -> { CapeOpenThermo.savePackage(ws, 1, 2, NARROW); return null; },
                "savePackage(1, 2, " + NN + ")"));
        r.add(t("removePackage", N, (ws, l) -> { CapeOpenThermo.removePackage(ws, 1, 2); return null; },
                "removePackage(1, 2)"));
        r.add(t("setPackageName", N, (ws, l) -> { CapeOpenThermo.setPackageName(ws, 1, 2, NARROW); return null; },
                "setPackageName(1, 2, " + NN + ")"));
        r.add(t("getLog", L, (ws, l) -> CapeOpenThermo.getLog(ws, 1, 2), "getLog(1, 2)"));
        r.add(t("clearLog", N, (ws, l) -> { CapeOpenThermo.clearLog(ws, 1, 2); return null; }, "clearLog(1, 2)"));
        r.add(t("addToLog", N, (ws, l) -> { CapeOpenThermo.addToLog(ws, 1, 2, NARROW); return null; },
                "addToLog(1, 2, " + NN + ")"));

        r.add(t("getAllCompounds", L, (ws, l) -> CapeOpenThermo.getAllCompounds(ws, 1, NARROW),
                "getAllCompounds(1, " + NN + ")"));
        r.add(t("getAllCompoundsInformation", R, (ws, l) -> CapeOpenThermo.getAllCompoundsInformation(ws, 1, NARROW, l),
                "getAllCompoundsInformation(1, " + NN + ", " + n(LIST) + ")"));
        r.add(t("addCompounds", N, (ws, l) -> { CapeOpenThermo.addCompounds(ws, 1, 2, NARROW, l); return null; },
                "addCompounds(1, 2, " + NN + ", " + n(LIST) + ")"));
        r.add(t("removeCompounds", N, (ws, l) -> { CapeOpenThermo.removeCompounds(ws, 1, 2, l); return null; },
                "removeCompounds(1, 2, " + n(LIST) + ")"));
        r.add(t("getCompounds", L, (ws, l) -> CapeOpenThermo.getCompounds(ws, 1, 2), "getCompounds(1, 2)"));
        r.add(t("getNCompounds", I, (ws, l) -> CapeOpenThermo.getNCompounds(ws, 1, 2), "getNCompounds(1, 2)"));
        r.add(t("getCompoundData", W, (ws, l) -> CapeOpenThermo.getCompoundData(ws, 1, 2, 3, NARROW),
                "getCompoundData(1, 2, 3, " + NN + ")"));
        r.add(t("getCompoundRealProperties", L, (ws, l) -> CapeOpenThermo.getCompoundRealProperties(ws, 1, 2),
                "getCompoundRealProperties(1, 2)"));
        r.add(t("getCompoundStringProperties", L, (ws, l) -> CapeOpenThermo.getCompoundStringProperties(ws, 1, 2),
                "getCompoundStringProperties(1, 2)"));
        r.add(t("getCompoundPropertyInfo", S, (ws, l) -> CapeOpenThermo.getCompoundPropertyInfo(ws, 1, 2, NARROW, "s"),
                "getCompoundPropertyInfo(1, 2, " + NN + ", \"s\")"));
        r.add(t("getCompoundPropertyCorrelationComment", S,
                (ws, l) -> CapeOpenThermo.getCompoundPropertyCorrelationComment(ws, 1, 2, NARROW, "s", "t"),
                "getCompoundPropertyCorrelationComment(1, 2, " + NN + ", \"s\", \"t\")"));
        r.add(t("getAllowedCompoundCorrelationProperties", R,
                (ws, l) -> CapeOpenThermo.getAllowedCompoundCorrelationProperties(ws, 1, 2),
                "getAllowedCompoundCorrelationProperties(1, 2)"));
        r.add(t("setPhases", N, (ws, l) -> { CapeOpenThermo.setPhases(ws, 1, 2, l, q); return null; },
                "setPhases(1, 2, " + n(LIST) + ", [\"q\"])"));
        r.add(t("getPhases", L, (ws, l) -> CapeOpenThermo.getPhases(ws, 1, 2), "getPhases(1, 2)"));
        r.add(t("getNPhases", I, (ws, l) -> CapeOpenThermo.getNPhases(ws, 1, 2), "getNPhases(1, 2)"));
        r.add(t("getPhaseData", W, (ws, l) -> CapeOpenThermo.getPhaseData(ws, 1, 2, 3, NARROW),
                "getPhaseData(1, 2, 3, " + NN + ")"));
        r.add(t("getAllModels", L, (ws, l) -> CapeOpenThermo.getAllModels(ws, 1), "getAllModels(1)"));
        r.add(t("setModel", N, (ws, l) -> { CapeOpenThermo.setModel(ws, 1, 2, NARROW); return null; },
                "setModel(1, 2, " + NN + ")"));
        r.add(t("getModel", S, (ws, l) -> CapeOpenThermo.getModel(ws, 1, 2), "getModel(1, 2)"));
        r.add(t("getAllowedModelParams", L, (ws, l) -> CapeOpenThermo.getAllowedModelParams(ws, 1, 2),
                "getAllowedModelParams(1, 2)"));
        r.add(t("setModelParam", N, (ws, l) -> { CapeOpenThermo.setModelParam(ws, 1, 2, NARROW, "v"); return null; },
                "setModelParam(1, 2, " + NN + ", \"v\")"));
        r.add(t("getModelParamValue", S, (ws, l) -> CapeOpenThermo.getModelParamValue(ws, 1, 2, NARROW),
                "getModelParamValue(1, 2, " + NN + ")"));
        r.add(t("getAllowedModelParamValues", L, (ws, l) -> CapeOpenThermo.getAllowedModelParamValues(ws, 1, 2, NARROW),
                "getAllowedModelParamValues(1, 2, " + NN + ")"));

        r.add(t("getAllBinaryParameterTypes", L, (ws, l) -> CapeOpenThermo.getAllBinaryParameterTypes(ws, 1, 2),
                "getAllBinaryParameterTypes(1, 2)"));
        r.add(t("getUsedBinaryParamaterTypes", L, (ws, l) -> CapeOpenThermo.getUsedBinaryParamaterTypes(ws, 1, 2),
                "getUsedBinaryParameterTypes(1, 2)"));
        r.add(t("setBinaryParameter", N,
                (ws, l) -> { CapeOpenThermo.setBinaryParameter(ws, 1, 2, NARROW, "b", "c", "d"); return null; },
                "setBinaryParameter(1, 2, " + NN + ", \"b\", \"c\", \"d\")"));
        r.add(t("getBinaryParameter", S, (ws, l) -> CapeOpenThermo.getBinaryParameter(ws, 1, 2, NARROW, "b", "c"),
                "getBinaryParameter(1, 2, " + NN + ", \"b\", \"c\")"));
        r.add(t("getBinaryParameterTypeUnitOfMeasure", S,
                (ws, l) -> CapeOpenThermo.getBinaryParameterTypeUnitOfMeasure(ws, 1, 2, NARROW),
                "getBinaryParameterTypeUnitOfMeasure(1, 2, " + NN + ")"));
        r.add(t("isBinaryParameterTypeSymmetric", B,
                (ws, l) -> CapeOpenThermo.isBinaryParameterTypeSymmetric(ws, 1, 2, NARROW),
                "isBinaryParameterTypeSymmetric(1, 2, " + NN + ")"));
        r.add(t("isBinaryParameterTypeDiagonal", B,
                (ws, l) -> CapeOpenThermo.isBinaryParameterTypeDiagonal(ws, 1, 2, NARROW),
                "isBinaryParameterTypeDiagonal(1, 2, " + NN + ")"));
        r.add(t("isBinaryParameterTypeRequired", B,
                (ws, l) -> CapeOpenThermo.isBinaryParameterTypeRequired(ws, 1, 2, NARROW),
                "isBinaryParameterTypeRequired(1, 2, " + NN + ")"));
        r.add(t("getNProps", I, (ws, l) -> CapeOpenThermo.getNProps(ws, 1, 2, NARROW), "getNProps(1, 2, " + NN + ")"));
        r.add(t("getProp", W, (ws, l) -> CapeOpenThermo.getProp(ws, 1, 2, NARROW, 5),
                "getProp(1, 2, " + NN + ", 5)"));
        r.add(t("getPropUnit", W, (ws, l) -> CapeOpenThermo.getPropUnit(ws, 1, 2, NARROW, "b", "c"),
                "getPropUnit(1, 2, " + NN + ", \"b\", \"c\")"));
        r.add(t("evalConstant", W, (ws, l) -> CapeOpenThermo.evalConstant(ws, 1, 2, NARROW, "b", "c"),
                "evalConstant(1, 2, " + NN + ", \"b\", \"c\")"));
        r.add(t("getTDepProperyLimits", D, (ws, l) -> CapeOpenThermo.getTDepProperyLimits(ws, 1, 2, NARROW, "b"),
                "getTDepProperyLimits(1, 2, " + NN + ", \"b\")"));
        r.add(t("getOneTwoPhaseFunctions", R,
                (ws, l) -> CapeOpenThermo.getOneTwoPhaseFunctions(ws, 1, 2, NARROW, INTS, new int[] {7}),
                "getOneTwoPhaseFunctions(1, 2, " + NN + ", [3, -1], [7])"));
        r.add(t("getFlashFunNameUnitDescr", R,
                (ws, l) -> CapeOpenThermo.getFlashFunNameUnitDescr(ws, 1, 2, l, q, new String[] {"r"}, "a\u4E2D", "b",
                        "c", "d", "e", "f"),
                "getFlashFunNameUnitDescr(1, 2, " + n(LIST) + ", [\"q\"], [\"r\"], \"a_\", \"b\", \"c\", \"d\", \"e\", "
                        + "\"f\")"));
        r.add(t("isPhaseEquilibriumSupported", B,
                (ws, l) -> CapeOpenThermo.isPhaseEquilibriumSupported(ws, 1, 2, l, q, NARROW),
                "isPhaseEquilibriumSupported(1, 2, " + n(LIST) + ", [\"q\"], " + NN + ")"));
        r.add(t("checkCalculator", R, (ws, l) -> CapeOpenThermo.checkCalculator(ws, 1, 2), "checkCalculator(1, 2)"));
        return r;
    }

    static List<Row> jdbRows() {
        final Result I = Result.INT, S = Result.NARROW, IS = Result.INTS, DS = Result.DOUBLES, L = Result.LIST;
        List<Row> r = new ArrayList<>();
        r.add(new Row("Jdb", "createJdb", Ws.CREATE, Result.NONE, (ws, l) -> {
            Jdb.createJdb(ws, WIDE);
            return null;
        }, "Jdb(" + w(WIDE) + ")"));
        r.add(new Row("Jdb", "cleanupWS", Ws.CLEANUP, Result.NONE, (ws, l) -> {
            Jdb.cleanupWS(ws);
            return null;
        }));
        r.add(j("getRootGroup", I, (ws, l) -> Jdb.getRootGroup(ws), "getRootGroup()"));
        r.add(j("getChildGroups", IS, (ws, l) -> Jdb.getChildGroups(ws, 1), "getChildGroups(1)"));
        r.add(j("getChildMats", IS, (ws, l) -> Jdb.getChildMats(ws, 1), "getChildMats(1)"));
        r.add(j("getGroupDescr", S, (ws, l) -> Jdb.getGroupDescr(ws, 1), "getGroupDescr(1)"));
        r.add(j("getGroupParent", I, (ws, l) -> Jdb.getGroupParent(ws, 1), "getGroupParent(1)"));
        r.add(j("getMatName", S, (ws, l) -> Jdb.getMatName(ws, 1), "getMatName(1)"));
        r.add(j("getMatUNS", S, (ws, l) -> Jdb.getMatUNS(ws, 1), "getMatUNS(1)"));
        r.add(j("getMatDIN", S, (ws, l) -> Jdb.getMatDIN(ws, 1), "getMatDIN(1)"));
        r.add(j("getMatComposition", S, (ws, l) -> Jdb.getMatComposition(ws, 1), "getMatComposition(1)"));
        r.add(j("getMatParent", I, (ws, l) -> Jdb.getMatParent(ws, 1), "getMatParent(1)"));
        r.add(j("getMatGroup", I, (ws, l) -> Jdb.getMatGroup(ws, 1), "getMatParent(1)"));
        r.add(j("getNMatVars", I, (ws, l) -> Jdb.getNMatVars(ws, 1), "getNMatVars(1)"));
        r.add(j("getMatVarName", S, (ws, l) -> Jdb.getMatVarName(ws, 1, 2), "getMatVarName(1, 2)"));
        r.add(j("getNVarPhases", I, (ws, l) -> Jdb.getNVarPhases(ws, 1, 2), "getNVarPhases(1, 2)"));
        r.add(j("getVarPhaseName", S, (ws, l) -> Jdb.getVarPhaseName(ws, 1, 2, 3), "getVarPhaseName(1, 2, 3)"));
        r.add(j("getNPhaseVariants", I, (ws, l) -> Jdb.getNPhaseVariants(ws, 1, 2, 3), "getNPhaseVariants(1, 2, 3)"));
        r.add(j("getVariantProps", L, (ws, l) -> Jdb.getVariantProps(ws, 1, 2, 3, 4), "getVariantProps(1, 2, 3, 4)"));
        r.add(j("getVariantFuncSignature", S, (ws, l) -> Jdb.getVariantFuncSignature(ws, 1, 2, 3, 4),
                "getVariantFuncSignature(1, 2, 3, 4)"));
        final String func = "getVariantFunc(1, 2, 3, 4)";
        r.add(j("getVariantFuncName", S, (ws, l) -> Jdb.getVariantFuncName(ws, 1, 2, 3, 4), func, "getFuncName(1, 5)")
                .function(5));
        r.add(j("getVariantFuncSubtype", S, (ws, l) -> Jdb.getVariantFuncSubtype(ws, 1, 2, 3, 4), func,
                "getFuncSubtype(1, 5)").function(5));
        r.add(j("getVariantIntervals", DS, (ws, l) -> Jdb.getVariantIntervals(ws, 1, 2, 3, 4), func,
                "getFuncIntervals(1, 5)").function(5));
        r.add(j("getVariantFuncDegs", IS, (ws, l) -> Jdb.getVariantFuncDegs(ws, 1, 2, 3, 4, 6), func,
                "getFuncDegs(1, 5, 6)").function(5));
        r.add(j("getVariantFuncCoeffs", DS, (ws, l) -> Jdb.getVariantFuncCoeffs(ws, 1, 2, 3, 4, 6), func,
                "getFuncCoeffs(1, 5, 6)").function(5));
        r.add(j("getVariantFuncGenExpr", S, (ws, l) -> Jdb.getVariantFuncGenExpr(ws, 1, 2, 3, 4, 6), func,
                "getFuncGenExpr(1, 5, 6)").function(5));
        r.add(j("groupSearch", IS, (ws, l) -> Jdb.groupSearch(ws, 3, NARROW), "groupSearch(3, " + NN + ")"));
        r.add(j("matSearch", IS, (ws, l) -> Jdb.matSearch(ws, 3, l, new String[] {"q"}),
                "matSearch(3, " + n(LIST) + ", [\"q\"])"));
        return r;
    }

    static List<Row> externalRows() {
        final String lib = d("2.5", 2.5);
        List<Row> r = new ArrayList<>();
        r.add(x("init", Result.INT, (ws, l) -> ExternalLib.init(2.5, NARROW), "init(" + lib + ", " + NN + ")"));
        r.add(x("setPath", Result.INT, (ws, l) -> ExternalLib.setPath(2.5, NARROW), "setPath(" + lib + ", " + NN + ")"));
        r.add(x("reset", Result.INT, (ws, l) -> ExternalLib.reset(2.5, 7), "reset(" + lib + ", 7)"));
        r.add(x("eval", Result.INT, (ws, l) -> ExternalLib.eval(2.5, -0.75),
                "eval(" + lib + ", " + d("-0.75", -0.75) + ")"));
        r.add(x("getLastError", Result.NARROW, (ws, l) -> ExternalLib.getLastError(2.5), "getLastError(" + lib + ")"));
        return r;
    }

    static List<Row> all() {
        List<Row> r = new ArrayList<>(thermoRows());
        r.addAll(jdbRows());
        r.addAll(externalRows());
        return r;
    }

    /** A new work space holding an object of the row's class. */
    static CPointer made(Row r) {
        CPointer p = new CPointer();
        if (r.cls.equals("CapeOpenThermo")) CapeOpenThermo.create(p, false);
        else Jdb.createJdb(p, "db");
        return p;
    }

    static void release(Row r, CPointer p) {
        if (r.cls.equals("CapeOpenThermo")) CapeOpenThermo.cleanupWS(p);
        else if (r.cls.equals("Jdb")) Jdb.cleanupWS(p);
    }

    /** The work space the row's method is called on: empty for a create, none without one. */
    static CPointer wsFor(Row r) {
        switch (r.ws) {
            case CREATE: return new CPointer();
            case NONE: return null;
            default: return made(r);
        }
    }

    static void assertResult(Object expected, Object actual, String what) {
        assertTrue(Objects.deepEquals(expected, actual), what + ": expected " + Arrays.deepToString(new Object[] {expected})
                + ", got " + Arrays.deepToString(new Object[] {actual}));
    }

    /** Calls the row's method with a scripted result: its log and its Java result. */
    static void runCall(Row r) {
        CPointer ws = wsFor(r);
        XmeshFixtures.reset();
        try {
            if (r.function >= 0) XmeshFixtures.scriptInt("getVariantFunc", r.function);
            if (r.log.length > 0) r.result.script(r.resultOp());
            Object got = r.call.run(ws, LIST);
            assertArrayEquals(r.log, XmeshFixtures.log(), r + ": log");
            assertResult(r.result.value, got, r.toString());
            if (r.ws == Ws.CLEANUP) assertEquals(0, ws.peer, r + ": peer");
        } finally {
            if (ws != null) release(r, ws);
        }
    }

    /** The row's method when its first operation throws a std::runtime_error. */
    static void runFailure(Row r) {
        CPointer ws = wsFor(r);
        XmeshFixtures.reset();
        try {
            XmeshFixtures.fail(r.firstOp(), XmeshFixtures.RUNTIME_ERROR, "boom");
            QnNativeException e = XmeshFixtures.failure(() -> r.call.run(ws, LIST));
            QnNativeException.Message m = e.getMessageAt(0);
            assertEquals("Internal_error_xmesh_processing", m.key, r.toString());
            assertEquals(r.file(), m.file, r.toString());
            assertEquals("boom", m.detail, r.toString());
            assertEquals(r.log[0], XmeshFixtures.log()[XmeshFixtures.log().length - 1], r + ": reached");
            if (r.ws == Ws.CREATE) assertEquals(0, ws.peer, r + ": a failed construction stores nothing");
        } finally {
            XmeshFixtures.reset();
            if (ws != null) release(r, ws);
        }
    }

    /** The row's method on a work space never filled: refused before any conversion. */
    static void runEmpty(Row r) {
        XmeshFixtures.reset();
        QnNativeException e = XmeshFixtures.failure(() -> r.call.run(new CPointer(), WITH_NULL));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key, r.toString());
        assertEquals(0, XmeshFixtures.log().length, r + " reached the stand-in");
    }

    /** Every native method of cls has exactly one row, and every row names one of them. */
    static void assertCovers(Class<?> cls, List<Row> rows) {
        TreeSet<String> natives = new TreeSet<>();
        for (Method m : cls.getDeclaredMethods())
            if (Modifier.isNative(m.getModifiers())) assertTrue(natives.add(m.getName()), "overloaded: " + m);
        TreeMap<String, Integer> counted = new TreeMap<>();
        for (Row r : rows) {
            assertEquals(cls.getSimpleName(), r.cls, r.toString());
            counted.merge(r.method, 1, Integer::sum);
        }
        for (var e : counted.entrySet()) assertEquals(1, e.getValue(), e.getKey() + " has more than one row");
        assertEquals(natives, counted.keySet());
    }

    /**
     * Runs every row while another thread waits inside an exclusive call of an extended mesh:
     * no row is refused, and none of the calls it logs sees a Java environment.
     */
    static void runBesideExclusive(List<Row> rows) throws InterruptedException {
        CPointer xmesh = new CPointer();
        Xmesh.createEmptyXmesh(xmesh);
        XmeshFixtures.latch("getNStateDofs");
        AtomicReference<Throwable> held = new AtomicReference<>();
        Thread a = new Thread(() -> {
            try {
                Xmesh.getNStateDofs(xmesh, 0);
            } catch (Throwable t) {
                held.set(t);
            }
        });
        a.start();
        try {
            assertTrue(XmeshFixtures.awaitLatched("getNStateDofs", 1, 10000));
            for (Row r : rows) {
                CPointer ws = wsFor(r);
                try {
                    if (r.function >= 0) XmeshFixtures.scriptInt("getVariantFunc", r.function);
                    int before = XmeshFixtures.log().length;
                    r.call.run(ws, LIST);
                    String[] log = XmeshFixtures.log();
                    String[] flags = XmeshFixtures.flags();
                    assertArrayEquals(r.log, Arrays.copyOfRange(log, before, log.length), r.toString());
                    for (int i = before; i < flags.length; ++i) assertEquals("-", flags[i], r + ": " + log[i]);
                } finally {
                    if (ws != null) release(r, ws);
                }
            }
        } finally {
            XmeshFixtures.release("getNStateDofs");
            a.join();
            Xmesh.cleanupWS(xmesh);
        }
        assertEquals(null, held.get());
    }
}
