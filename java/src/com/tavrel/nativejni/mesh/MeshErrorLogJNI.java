// Read access to an error log of the mesh library held in a CPointer: its errors, with their
// levels, texts and parameters, and its warnings.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class MeshErrorLogJNI {
    private MeshErrorLogJNI() {}

    /** An empty work space; a log arrives through Prop.getMeshErrorLog. */
    public static native void initWS(CPointer target);
    public static native void cleanupWS(CPointer log);
    public static native boolean hasProblems(CPointer log);
    public static native int nErrors(CPointer log);
    public static native int nWarnings(CPointer log);
    public static native int errorDepth(CPointer log, int error);
    public static native int warningDepth(CPointer log, int warning);
    public static native String getErrorMessage(CPointer log, int error, int level);
    public static native String getErrorDetail(CPointer log, int error, int level);
    public static native String getErrorFile(CPointer log, int error, int level);
    public static native String getErrorLine(CPointer log, int error, int level);
    public static native int nErrorParams(CPointer log, int error, int level);
    public static native String getErrorParamFirst(CPointer log, int error, int level, int param);
    public static native String getErrorParamSecond(CPointer log, int error, int level, int param);
    public static native String getWarningMessage(CPointer log, int warning, int level);
    public static native String getWarningTag(CPointer log, int warning, int level);
    public static native int getWarningDim(CPointer log, int warning, int level);
    public static native int getWarningEntIx(CPointer log, int warning, int level);
}
