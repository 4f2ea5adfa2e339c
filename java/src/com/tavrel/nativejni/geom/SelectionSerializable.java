// A named selection held in a CPointer: a label, the tag of the geometry or mesh it belongs to,
// a dimension and entity numbers. Native files and serialized blocks carry it as a
// serializable object.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

/**
 * The first argument of every method is the selection's CPointer. The label is a byte string:
 * one trailing zero byte given to {@link #initWS1} is dropped, and {@link #getLabel} always ends
 * with a zero byte. The tag keeps units up to U+00FF; any other unit reads back as '_'.
 * Entity numbers pass unchanged. Failures arrive as {@code QnNativeException} "Internal_error"
 * ("Internal_error_JNI" for a work space of another kind).
 */
public final class SelectionSerializable {
    private SelectionSerializable() {}

    /** Stores a new, empty selection in the empty ws. */
    public static native void initWS(CPointer ws);

    /** Stores a new selection of the fields in the empty ws. */
    public static native void initWS1(CPointer ws, byte[] label, String tag, int dim, int[] entities);

    public static native byte[] getLabel(CPointer ws);

    public static native String getTag(CPointer ws);

    public static native int getDim(CPointer ws);

    /** A copy of the entity numbers. */
    public static native int[] getEntities(CPointer ws);

    /** Replaces the entity numbers, for every work space that shares the selection. */
    public static native void setEntities(CPointer ws, int[] entities);

    /** Releases ws's share of its selection; an empty ws is only cleared. */
    public static native void cleanupWS(CPointer ws);

    /** proxy, holding a selection or an empty box of the kind, shares ws's selection. */
    public static native void initProxy(CPointer ws, CPointer proxy);

    /** ws, holding a selection or an empty box of the kind, shares proxy's selection. */
    public static native void updateFromProxy(CPointer ws, CPointer proxy);
}
