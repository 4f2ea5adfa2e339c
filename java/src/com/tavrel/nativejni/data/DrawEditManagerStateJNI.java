// The work space of a sketch's client-side state: the byte data of each free-drawing feature,
// the visible object IDs and the constraint-geometry client state. Outgoing records are
// stamped from one process-wide revision counter; an incoming record is applied only while
// its revision is the newest stamped.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;

public final class DrawEditManagerStateJNI {
    private DrawEditManagerStateJNI() {}

    /** A new, empty state in the empty ws. */
    public static native void create(CPointer ws);
    /** Releases the state; a CPointer without work space is accepted. */
    public static native void cleanupWS(CPointer ws);
    /**
     * Applies the record when its revision is current: to the constraint-geometry client state
     * if there is one, else its feature byte data replace the state's (then it must be a
     * free-drawing record). False, nothing changed, for a record that is not current.
     */
    public static native boolean applyEventData(CPointer ws, CPointer data);
    /**
     * Fills data's work space with the state's outgoing record, stamped: the client state's
     * record, which replaces the one held, or without a client state the free-drawing record
     * held, which receives the visible object IDs and the feature byte data. -1, or the client's
     * code when it has nothing to send (the client state is then dropped).
     */
    public static native int getEventData(CPointer ws, CPointer data);
    /** Stamps data's record with the next revision. */
    public static native void setRevision(CPointer ws, CPointer data);
    /** A new stamped selection record replaces the one data's work space holds. */
    public static native void getSelectionDiffEventData(CPointer ws, CPointer data, int objectID, int eDim,
                                                        int markingType, int[] selected, int[] deselected,
                                                        boolean flag);
    /** The feature's stored bytes; empty when none are stored. */
    public static native byte[] getFeatureByteData(CPointer ws, int featureID);
    /** Replaces the feature's bytes; null stores none. */
    public static native void setFeatureByteData(CPointer ws, int featureID, byte[] data);
    public static native void clearFreeDrawEditState(CPointer ws);
    /** Drops the constraint-geometry client state. */
    public static native void clearCGHandlerState(CPointer ws);
    /**
     * Each row maps its first int to the rest of the row (a later row with the same key wins;
     * an empty or null row is skipped); ids replaces the existing symbol IDs.
     */
    public static native void setVisibleObjectIDs(CPointer ws, int[][] rows, int[] ids);
    /** Has no effect. */
    public static native void featureDeleteUnused(CPointer ws, int[] featureIDs);
}
