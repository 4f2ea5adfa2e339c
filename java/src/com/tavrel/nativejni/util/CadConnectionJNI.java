// A connection to a CAD program through a CAD interface library, held in a CPointer.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

public final class CadConnectionJNI {
    private CadConnectionJNI() {}

    /** Loads the library (a file name or path); never fails for a library that is missing or unusable. */
    public static native void createCadConnection(CPointer ws, String libraryName);

    /** Releases the connection; nothing for a peer of 0. */
    public static native void cleanupCadConnection(CPointer ws);

    /** Empty when the library cannot be used. */
    public static native String getInterfaceName(CPointer ws);

    public static native int queryFeatureVersion(CPointer ws, String feature);

    public static native String queryFeatureType(CPointer ws, String feature);

    public static native String[] getConfigurationProperties(CPointer ws);

    public static native boolean selectDocument(CPointer ws, String[] names);

    public static native String[] getActiveDocument(boolean flag, CPointer ws);

    public static native boolean setEquations(CPointer ws, String[] names, String[] values);

    public static native String getGeomUnit(CPointer ws, int kind);

    public static native void setCompat(CPointer ws, int value);

    public static native void setObjectTypeFilter(CPointer ws, int value);

    public static native void setAssocFlags(CPointer ws, int value);

    public static native void setMaterialProps(CPointer ws, int value);

    public static native boolean usesCadIdsFile(CPointer ws);

    public static native String[] exportModel(CPointer ws, String path, boolean flag);

    /**
     * The parameter records of the named parameters (all for null or none): names, second, third
     * and fourth fields, then the message (one element, or none when empty); null when the library
     * gives none.
     */
    public static native String[][] getParameterInfo(CPointer ws, String[] names);

    public static native String getLastError(CPointer ws);

    public static native String[] getLastWarnings(CPointer ws);

    public static native String[] getLastErrorDetails(CPointer ws);

    public static native void terminate(CPointer ws);

    public static native boolean openModel(CPointer ws, String path);

    public static native boolean saveModel(CPointer ws, String path);

    public static native boolean close(CPointer ws);

    public static native boolean quit(CPointer ws);

    public static native boolean setTempDir(CPointer ws, String directory);
}
