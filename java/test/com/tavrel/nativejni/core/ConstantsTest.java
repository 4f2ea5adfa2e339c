// The constants package: definitions evaluated in native code, real and complex, and the
// evaluator's life in its CPointer.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.constants.NativeEvaluator;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class ConstantsTest {
    @BeforeAll
    static void setUp() {
        Fixtures.register();
    }

    @Test
    void evaluatesRealAndComplex() {
        CPointer ws = new CPointer();
        NativeEvaluator.init(ws, new String[] {"area", "pi * r^2", "r", "2", "z", "r + 3*i"});
        assertEquals(4 * Math.PI, NativeEvaluator.eval(ws, "area"), 1e-15);
        assertEquals(-4, NativeEvaluator.eval(ws, "-r^2"));
        double[] c = new double[2];
        NativeEvaluator.evalComplex(ws, "z * conj(z)", c);
        assertArrayEquals(new double[] {13, 0}, c, 1e-14);
        NativeEvaluator.evalComplex(ws, "sqrt(-r^2)", c);
        assertArrayEquals(new double[] {0, 2}, c, 1e-15);
        QnNativeException e = Fixtures.nativeFailure(() -> NativeEvaluator.eval(ws, "z"));
        assertEquals("EvalConst_complex_result", e.getMessage());
        // Units above Latin-1 reach the evaluator as '_': "r\u4e2d" is the unknown name r_.
        e = Fixtures.nativeFailure(() -> NativeEvaluator.eval(ws, "r\u4e2d"));
        assertEquals("EvalConst_unknown_name", e.getMessage());
        assertEquals("r_", e.getMessageAt(0).parameters.get(0)[1]);
        // A second init fails and keeps the first evaluator.
        long peer = ws.peer;
        e = Fixtures.nativeFailure(() -> NativeEvaluator.init(ws, new String[] {"r", "5"}));
        assertEquals("Internal_error_JNI", e.getMessage());
        assertEquals(peer, ws.peer);
        assertEquals(2, NativeEvaluator.eval(ws, "r"));
        NativeEvaluator.cleanupWS(ws);
        assertEquals(0, ws.peer);
        NativeEvaluator.cleanupWS(ws);
        e = Fixtures.nativeFailure(() -> NativeEvaluator.eval(ws, "1"));
        assertEquals("Internal_error_JNI", e.getMessage());
        e = Fixtures.nativeFailure(() -> NativeEvaluator.evalComplex(ws, "1", new double[2]));
        assertEquals("Internal_error_JNI", e.getMessage());
    }

    @Test
    void badDefinitionsLeaveNoEvaluator() {
        String[][] bad = {{"a"}, {"a", "b", "b", "a"}, {"a", "1 +"}, {"pi", "3"}};
        String[] keys = {"EvalConst_odd_definition_list", "EvalConst_cycle", "EvalConst_syntax_error",
                         "EvalConst_bad_name"};
        for (int k = 0; k < bad.length; ++k) {
            CPointer ws = new CPointer();
            final String[] defs = bad[k];
            QnNativeException e = Fixtures.nativeFailure(() -> NativeEvaluator.init(ws, defs));
            assertEquals(keys[k], e.getMessage());
            assertEquals(0, ws.peer);
        }
    }
}
