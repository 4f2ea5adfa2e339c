// One entry that the Nastran reader found, held in a CPointer and shared with the reader.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;

public final class NastranEntryJNI {
    private final CPointer cpointer = new CPointer();

    private NastranEntryJNI() {}

    /** A new wrapper whose CPointer holds an entry work space (replaced by the reader's entry). */
    public static NastranEntryJNI getInstance() {
        NastranEntryJNI e = new NastranEntryJNI();
        createNastranEntry(e.cpointer);
        return e;
    }

    public CPointer getCPointer() {
        return cpointer;
    }

    public static native void createNastranEntry(CPointer target);
    public static native void cleanupNastranEntry(CPointer entry);
    public static native int getId(CPointer entry);
    public static native String getTag(CPointer entry);
    public static native String getModelTag(CPointer entry);
    public static native void setModelTag(CPointer entry, String tag);
    public static native int getSelDim(CPointer entry);
    public static native int getNumSelEntities(CPointer entry);
    /** Copies the entities into the start of target, which must hold them all. */
    public static native void getSelEntities(CPointer entry, int[] target);
    public static native void updateEntities(CPointer entry, int offset);
    public static native int getNumProperties(CPointer entry);
    public static native String getPropertyTag(CPointer entry, int index);
    public static native int getIntPropertyVal(CPointer entry, int index);
    public static native double getDblPropertyVal(CPointer entry, int index);
    public static native String getStrPropertyVal(CPointer entry, int index);
    public static native double[] getDblArrPropertyVal(CPointer entry, int index);
}
