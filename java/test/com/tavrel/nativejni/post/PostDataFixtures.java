// Loads tvjni and the test library and declares the natives of the result-data tests: the
// stand-in recorder's log and scripts, the members that Java cannot set, and looks into boxes.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import java.util.ArrayList;
import java.util.List;

final class PostDataFixtures {
    static {
        NativeTestSupport.bind(PostDataFixtures.class);
    }

    private PostDataFixtures() {}

    static void start() {}

    /** Empties the log and drops scripts, failures and latches. */
    static native void reset();
    /** "op(args)" of each recorded call, oldest first. */
    static native String[] log();

    // The log with each double as its value only: the recorder adds its bit pattern
    // ("1.5=0x3FF8000000000000"), which these tests do not compare.
    static String[] plainLog() {
        String[] out = log();
        for (int i = 0; i < out.length; ++i) out[i] = out[i].replaceAll("=0x[0-9A-F]{16}", "");
        return out;
    }
    /** Flags of each call: g (guard open), l (lock held), r (runnable bound), or "-". */
    static native String[] flags();
    /** Makes later calls of op wait inside the call until op is released. */
    static native void latch(String op);
    static native void release(String op);
    static native boolean awaitLatched(String op, int n, int ms);
    static native void scriptSize(String op, long v);
    static native void scriptInt(String op, int v);
    static native void scriptDouble(String op, double v);
    static native void scriptBool(String op, boolean v);
    static native void scriptDoubles(String op, double[] v);
    static final int NONE = 0, EXCEPTION = 1, BAD_ALLOC = 2, RUNTIME_ERROR = 3, INT = 4;
    /** Makes every later call of op fail with kind (text: the key or the message). */
    static native void fail(String op, int kind, String text);

    static native void setCounts(CPointer ws, int sdim, int nPoints, int nPointsD, int nData, int nElemsT,
            int nRowsT, int nGroups);
    /** The description's bytes, one per element. */
    static native void setDescription(CPointer ws, byte[] text);
    static native void setElind(CPointer ws, int[] elind);
    static native void setParticles(CPointer ws, double[] time, double[][] vel, double hstart, double hmax,
            double tend, int maxsteps, int[] still);
    /** "#N": the number that the recorder's log gives ws's object. */
    static native String objectTag(CPointer ws);
    /** Puts an extended mesh (a serializable of another class) into the box of the empty ws. */
    static native void makeXmeshBox(CPointer ws);
    /** The number of holders of ws's object, 0 for an empty box. */
    static native long useCount(CPointer ws);
    static native boolean sameObject(CPointer a, CPointer b);

    static QnNativeException failure(Runnable r) {
        return NativeTestSupport.failure(r);
    }

    static String key(Runnable r) {
        return NativeTestSupport.key(r);
    }

    static List<String> calls(String op) {
        List<String> out = new ArrayList<>();
        for (String e : log())
            if (e.startsWith(op + "(")) out.add(e);
        return out;
    }
}
