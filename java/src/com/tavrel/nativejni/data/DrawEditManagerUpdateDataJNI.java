// The work space of one sketch update record: a free-drawing, selection, constraint-geometry or
// clear record, as the sketch state leaves it there. The selection getters need a selection
// record (isSelectionDiff true) and setGenericRepVecSize a free-drawing one; any other kind is
// refused with "Internal_error_JNI".
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class DrawEditManagerUpdateDataJNI {
    private DrawEditManagerUpdateDataJNI() {}

    /** A new free-drawing record of revision -1 in the empty ws. */
    public static native void create(CPointer ws);
    /** Releases ws's share of its record; a CPointer without work space is accepted. */
    public static native void cleanupWS(CPointer ws);
    /** proxy's work space shares ws's record. */
    public static native void initProxy(CPointer ws, CPointer proxy);
    /** ws's work space shares proxy's record. */
    public static native void updateFromProxy(CPointer ws, CPointer proxy);
    public static native boolean isSelectionDiff(CPointer ws);
    public static native int getObjectID(CPointer ws);
    public static native int getEDim(CPointer ws);
    public static native int getMarkingType(CPointer ws);
    public static native int[] getSelectEnt(CPointer ws);
    public static native int[] getDeselectEnt(CPointer ws);
    /** 0 for every kind but constraint-geometry records. */
    public static native int getNumConstraintsToCreate(CPointer ws);
    /** 0 for every kind but constraint-geometry records. */
    public static native int getConstraintType(CPointer ws, int index);
    /** The object's generic representations become count empty ones. */
    public static native void setGenericRepVecSize(CPointer ws, int objectID, int count);
}
