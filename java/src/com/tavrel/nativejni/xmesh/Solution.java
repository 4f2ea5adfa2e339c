// A solution: a native Solution of the extended-mesh library held in the work space of a
// CPointer (sol); every method takes that CPointer first. Narrow strings carry each character
// below U+0100 as itself and every other one as '_'; UTF-8 ones carry every character.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class Solution {
    private Solution() {}

    // Work space and set-up.
    public static native void createSolution(CPointer sol, Object jsolution);
    public static native void cleanupWS(CPointer sol);
    public static native void initProxy(CPointer sol, CPointer proxy);
    public static native void updateFromProxy(CPointer sol, CPointer proxy);
    public static native void attachToCpp(CPointer sol, Object jsolution);
    /** counts needs at least nine entries; slot k gets length entries when counts[k] is positive. */
    public static native void initVal(CPointer sol, int type, String name, int[] counts, int length, double value);
    public static native void initZero(CPointer sol, int type, String name, int[] counts, int length);
    public static native boolean isInitialized(CPointer sol);
    public static native void copySolutionMetaTo(CPointer sol, CPointer target);
    public static native void getSolutionMeta(CPointer sol, CPointer target);
    public static native void getClearedSolution(CPointer sol, CPointer target);

    // Kind, sizes and content.
    public static native int getType(CPointer sol);
    public static native boolean isComplex(CPointer sol);
    public static native int getMCase(CPointer sol);
    public static native void setMCase(CPointer sol, int mcase);
    public static native int getNGdofFull(CPointer sol);
    public static native int getNU(CPointer sol, int i);
    /** -1 after a failure. */
    public static native int getSolSize(CPointer sol);
    public static native int sizeTList(CPointer sol);
    public static native boolean areStaticDofsUpdated(CPointer sol);
    /** False for a u-type outside the solution's list: such a type is not marked used. */
    public static native boolean getUsedUtypes(CPointer sol, int utype);
    public static native void getSize(CPointer sol, CPointer prop);
    public static native void getExch(CPointer sol, CPointer prop);
    public static native void setExch(CPointer sol, CPointer prop);
    public static native void getU(CPointer sol, CPointer fullsol);
    public static native void getU(CPointer sol, CPointer fullsol, int k);

    // Parameters, T list and tags.
    public static native String[] getPName(CPointer sol);
    public static native String[] getPUnit(CPointer sol);
    public static native void setPName(CPointer sol, String[] names);
    public static native void setPUnit(CPointer sol, String[] units);
    /** The real parts of every vector of the T list, one after the other. */
    public static native double[] getTListRe(CPointer sol);
    public static native double[] getTListIm(CPointer sol);
    public static native double[] getTagListRe(CPointer sol, int i, int j);
    public static native void setTagListRe(CPointer sol, int i, int j, double value);

    // Texts and lists.
    public static native String getTDescr(CPointer sol);
    public static native void setTDescr(CPointer sol, String text);
    public static native String getEigDescr(CPointer sol);
    public static native void setEigDescr(CPointer sol, String text);
    public static native String getTransVar(CPointer sol);
    public static native void setTransVar(CPointer sol, String text);
    public static native String getHasMpfParams(CPointer sol);
    public static native void setHasMpfParams(CPointer sol, String text);
    public static native String[] getLoadCases(CPointer sol);
    /** Appends cases after those already there; null empties the list. */
    public static native void setLoadCases(CPointer sol, String[] cases);
    public static native String[] getTransform(CPointer sol);
    public static native void setTransform(CPointer sol, String[] transform);
    public static native int[] getLibLoop(CPointer sol);
    public static native void setLibLoop(CPointer sol, int[] loop);
    public static native String getClusterStorage(CPointer sol);
    public static native void setClusterStorage(CPointer sol, String storage);

    // Blocks, storage and the static part.
    public static native int getNumBlocks(CPointer sol);
    public static native void addSolBlockTagsAndFilenames(CPointer sol, long[] tags, String[] filenames);
    public static native long[] getSolBlockTags(CPointer sol);
    public static native String[] getAllSolBlockFilenames(CPointer sol);
    /** null when i is outside the list. */
    public static native String getSolBlockFilename(CPointer sol, int i);
    public static native void setSolBlockTagAndFilename(CPointer sol, int i, long tag, String filename);
    public static native void setTagForSolBlockInRAM(CPointer sol, int i, long tag);
    public static native void writeLastSolBlockToDisk(CPointer sol);
    public static native String getSolFilename(CPointer sol);
    public static native void setSolFilename(CPointer sol, String filename);
    public static native String getSolStaticFilename(CPointer sol);
    public static native void setSolStaticFilename(CPointer sol, String filename);
    public static native long getSolutionTag(CPointer sol);
    /** Also sets the static tag while that is 0. */
    public static native void setSolutionTag(CPointer sol, long tag);
    public static native long getSolutionStaticTag(CPointer sol);
    public static native void setSolutionStaticTag(CPointer sol, long tag);
    public static native void setFinished(CPointer sol, boolean finished);
    public static native boolean hasUntrackedTmpFiles(CPointer sol);
    public static native void untrackedTmpFiles(CPointer sol, boolean untracked);
    public static native void setSolutionStatic(CPointer sol, CPointer part);

    // Reduced-order model.
    public static native String getROMConfig(CPointer sol);
    public static native void setROMConfig(CPointer sol, String config);
    /** The solution's model data into the empty rom, shared with the solution. */
    public static native void getROMData(CPointer sol, CPointer rom);
}
