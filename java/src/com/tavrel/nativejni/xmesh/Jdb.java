// The material database: a native Jdb of the extended-mesh library held in the work space of
// a CPointer, with its tree of material groups, the materials, and below each material its
// variables, phases, variants and the functions the variants name. Every method takes that
// CPointer (ws) first; all numbers pass unchanged.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class Jdb {
    private Jdb() {}

    public static native void createJdb(CPointer ws, String text);
    public static native void cleanupWS(CPointer ws);

    // Groups and materials.
    public static native int getRootGroup(CPointer ws);
    public static native int[] getChildGroups(CPointer ws, int group);
    public static native int[] getChildMats(CPointer ws, int group);
    public static native String getGroupDescr(CPointer ws, int group);
    public static native int getGroupParent(CPointer ws, int group);
    public static native String getMatName(CPointer ws, int material);
    public static native String getMatUNS(CPointer ws, int material);
    public static native String getMatDIN(CPointer ws, int material);
    public static native String getMatComposition(CPointer ws, int material);
    public static native int getMatParent(CPointer ws, int material);
    /** The same as getMatParent. */
    public static native int getMatGroup(CPointer ws, int material);

    // Variables, phases and variants.
    public static native int getNMatVars(CPointer ws, int material);
    public static native String getMatVarName(CPointer ws, int material, int variable);
    public static native int getNVarPhases(CPointer ws, int material, int variable);
    public static native String getVarPhaseName(CPointer ws, int material, int variable, int phase);
    public static native int getNPhaseVariants(CPointer ws, int material, int variable, int phase);
    public static native String[] getVariantProps(CPointer ws, int material, int variable, int phase, int variant);
    public static native String getVariantFuncSignature(CPointer ws, int material, int variable, int phase,
            int variant);

    // The function of a variant.
    public static native String getVariantFuncName(CPointer ws, int material, int variable, int phase, int variant);
    public static native String getVariantFuncSubtype(CPointer ws, int material, int variable, int phase,
            int variant);
    public static native double[] getVariantIntervals(CPointer ws, int material, int variable, int phase,
            int variant);
    public static native int[] getVariantFuncDegs(CPointer ws, int material, int variable, int phase, int variant,
            int index);
    public static native double[] getVariantFuncCoeffs(CPointer ws, int material, int variable, int phase,
            int variant, int index);
    public static native String getVariantFuncGenExpr(CPointer ws, int material, int variable, int phase,
            int variant, int index);

    // Searches.
    public static native int[] groupSearch(CPointer ws, int n, String text);
    public static native int[] matSearch(CPointer ws, int n, String[] first, String[] second);
}
