// A constant evaluator of an extended mesh, optionally chained to a parent evaluator, held in
// the work space of a CPointer.
package com.tavrel.nativejni.xmesh;

import com.tavrel.nativejni.CPointer;

public final class XEvalConstNative {
    private XEvalConstNative() {}

    public static native void create(CPointer ws, CPointer xmesh, CPointer parent, String text);
    public static native void cleanupWS(CPointer ws);
    public static native void addErrorFunction(CPointer ws, String first, String second);
    /** Always 0. */
    public static native int addFunctions(CPointer ws, String[] first, String[] second);
    public static native String[][] addParameter(CPointer ws, String first, String second);
    public static native void removeFunctions(CPointer ws, String[] names);
    public static native void removeParameter(CPointer ws, String name);
    public static native void constEval(CPointer ws, String expression, CPointer prop, CPointer second);
    public static native long getRevision(CPointer ws);
}
