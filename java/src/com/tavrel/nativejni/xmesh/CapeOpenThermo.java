// The thermodynamic property packages: a native CapeOpenThermo of the extended-mesh library
// held in the work space of a CPointer, with its package managers, their packages and each
// package's compounds, phases, model, binary parameters, properties and flash functions.
// Every method takes that CPointer (ws) first, except cleanUpOnExit. Manager, package,
// compound and phase indices pass unchanged.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class CapeOpenThermo {
    private CapeOpenThermo() {}

    // The object, managers and packages.
    public static native void create(CPointer ws, boolean flag);
    public static native void cleanupWS(CPointer ws);
    /** Releases what the process holds of the property packages; needs no work space. */
    public static native void cleanUpOnExit();
    public static native void clear(CPointer ws);
    public static native void initCapeOpenManagers(CPointer ws);
    public static native int getNManagers(CPointer ws);
    public static native boolean isCapeOpenManager(CPointer ws, int manager);
    public static native String getManagerData(CPointer ws, int manager, String key);
    public static native int getManagerIndex(CPointer ws, String first, String second);
    public static native int getNPackages(CPointer ws, int manager);
    public static native String getPackageData(CPointer ws, int manager, int pkg, String key);
    public static native void createPackage(CPointer ws, int manager, String first, String second);
    public static native void createPackageFromFile(CPointer ws, int manager, String first, String second);
    public static native boolean createPackageFromPersistenceData(CPointer ws, int manager, String first,
            String second);
    public static native void clearPackageFromPersistenceData(CPointer ws, int manager, String text);
    public static native void savePackage(CPointer ws, int manager, int pkg, String text);
    public static native void removePackage(CPointer ws, int manager, int pkg);
    public static native void setPackageName(CPointer ws, int manager, int pkg, String name);
    public static native String[] getLog(CPointer ws, int manager, int pkg);
    public static native void clearLog(CPointer ws, int manager, int pkg);
    public static native void addToLog(CPointer ws, int manager, int pkg, String text);

    // Compounds, phases and models.
    public static native String[] getAllCompounds(CPointer ws, int manager, String text);
    public static native String[][] getAllCompoundsInformation(CPointer ws, int manager, String text, String[] list);
    public static native void addCompounds(CPointer ws, int manager, int pkg, String text, String[] compounds);
    public static native void removeCompounds(CPointer ws, int manager, int pkg, String[] compounds);
    public static native String[] getCompounds(CPointer ws, int manager, int pkg);
    public static native int getNCompounds(CPointer ws, int manager, int pkg);
    public static native String getCompoundData(CPointer ws, int manager, int pkg, int compound, String key);
    public static native String[] getCompoundRealProperties(CPointer ws, int manager, int pkg);
    public static native String[] getCompoundStringProperties(CPointer ws, int manager, int pkg);
    public static native String getCompoundPropertyInfo(CPointer ws, int manager, int pkg, String first,
            String second);
    public static native String getCompoundPropertyCorrelationComment(CPointer ws, int manager, int pkg,
            String first, String second, String third);
    public static native String[][] getAllowedCompoundCorrelationProperties(CPointer ws, int manager, int pkg);
    public static native void setPhases(CPointer ws, int manager, int pkg, String[] first, String[] second);
    public static native String[] getPhases(CPointer ws, int manager, int pkg);
    public static native int getNPhases(CPointer ws, int manager, int pkg);
    public static native String getPhaseData(CPointer ws, int manager, int pkg, int phase, String key);
    public static native String[] getAllModels(CPointer ws, int manager);
    public static native void setModel(CPointer ws, int manager, int pkg, String model);
    public static native String getModel(CPointer ws, int manager, int pkg);
    public static native String[] getAllowedModelParams(CPointer ws, int manager, int pkg);
    public static native void setModelParam(CPointer ws, int manager, int pkg, String parameter, String value);
    public static native String getModelParamValue(CPointer ws, int manager, int pkg, String parameter);
    public static native String[] getAllowedModelParamValues(CPointer ws, int manager, int pkg, String parameter);

    // Binary parameters, properties and flash functions.
    public static native String[] getAllBinaryParameterTypes(CPointer ws, int manager, int pkg);
    public static native String[] getUsedBinaryParamaterTypes(CPointer ws, int manager, int pkg);
    public static native void setBinaryParameter(CPointer ws, int manager, int pkg, String first, String second,
            String third, String fourth);
    public static native String getBinaryParameter(CPointer ws, int manager, int pkg, String first, String second,
            String third);
    public static native String getBinaryParameterTypeUnitOfMeasure(CPointer ws, int manager, int pkg, String type);
    public static native boolean isBinaryParameterTypeSymmetric(CPointer ws, int manager, int pkg, String type);
    public static native boolean isBinaryParameterTypeDiagonal(CPointer ws, int manager, int pkg, String type);
    public static native boolean isBinaryParameterTypeRequired(CPointer ws, int manager, int pkg, String type);
    public static native int getNProps(CPointer ws, int manager, int pkg, String text);
    public static native String getProp(CPointer ws, int manager, int pkg, String text, int index);
    public static native String getPropUnit(CPointer ws, int manager, int pkg, String first, String second,
            String third);
    public static native String evalConstant(CPointer ws, int manager, int pkg, String first, String second,
            String third);
    public static native double[] getTDepProperyLimits(CPointer ws, int manager, int pkg, String first,
            String second);
    public static native String[][] getOneTwoPhaseFunctions(CPointer ws, int manager, int pkg, String text,
            int[] first, int[] second);
    public static native String[][] getFlashFunNameUnitDescr(CPointer ws, int manager, int pkg, String[] first,
            String[] second, String[] third, String a, String b, String c, String d, String e, String f);
    public static native boolean isPhaseEquilibriumSupported(CPointer ws, int manager, int pkg, String[] first,
            String[] second, String text);
    public static native String[][] checkCalculator(CPointer ws, int manager, int pkg);
}
