// Constants defined by expressions, evaluated in native code.
package com.tavrel.nativejni.constants;

import com.tavrel.nativejni.CPointer;

public final class NativeEvaluator {
    private NativeEvaluator() {}

    /** Makes the evaluator of the definitions (name, expression pairs) in ws. */
    public static native void init(CPointer ws, String[] definitions);

    /** The real value of expression; fails for a complex one. */
    public static native double eval(CPointer ws, String expression);

    /** Writes the real and imaginary part of expression's value into result[0] and result[1]. */
    public static native void evalComplex(CPointer ws, String expression, double[] result);

    public static native void cleanupWS(CPointer ws);
}
