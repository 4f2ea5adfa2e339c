// The associativity record of an imported mesh, held in a CPointer, each method forwarded to
// the record's method of the same name.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class MeshImportAssoc {
    private MeshImportAssoc() {}

    public static native void initWS(CPointer target);
    /** target receives a new record copied from source's. */
    public static native void copy(CPointer target, CPointer source);
    public static native void initProxy(CPointer a, CPointer b);
    public static native void updateFromProxy(CPointer a, CPointer b);
    public static native void cleanupWS(CPointer assoc);

    public static native boolean containsOld(CPointer assoc);
    public static native boolean isLightMigrated(CPointer assoc);
    public static native String getKey(CPointer assoc);
    public static native int getNumAssocEntries(CPointer assoc);
    public static native int getNewAssocFeatureID(CPointer assoc);
    public static native int getNewOperationID(CPointer assoc);
    public static native void setVersion(CPointer assoc, int version);
    public static native void releaseVersion(CPointer assoc, int version);
    public static native void disposeFeature(CPointer assoc, int feature, int version);
    public static native int duplicateFeature(CPointer assoc, int feature, int fromVersion, int toVersion);
    public static native void getGeomDim(CPointer assoc, int feature, CPointer out);
    public static native void setDeleteMap(CPointer assoc, int feature, int version, CPointer map);
    public static native void getGeomSelection(CPointer assoc, int feature, CPointer mesh, long entity, boolean current,
                                               CPointer out);
    public static native int setGeomSelection(CPointer assoc, int feature, int version, CPointer mesh, long entity,
                                              CPointer selection);
    public static native int updateAssoc(CPointer assoc, CPointer first, CPointer second, String tag, int feature,
                                         int version);
    public static native void updateFinalAssoc(CPointer assoc, CPointer mesh, long entity, CPointer in, CPointer out);
    public static native int migrator(CPointer assoc, CPointer first, CPointer second, CPointer options);
    public static native void updateOriginIndices(CPointer assoc, CPointer first, long firstEntity, CPointer second,
                                                  long secondEntity, int dim);
    public static native int[] mapFinalizedSelectionToCurrent(CPointer assoc, CPointer first, long firstEntity,
                                                              CPointer second, long secondEntity, int dim,
                                                              int[] selection);
}
