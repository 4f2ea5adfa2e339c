// What the geometry file reader tests share: the kernel started, points along a 2-D geometry's
// edges, Python scripts (ezdxf, numpy-stl) run at test time, and failure keys.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.function.Executable;

final class ReaderFixtures {
    private ReaderFixtures() {}

    /** Loads the libraries, registers the loader and starts the native kernel once. */
    static void setUp() {
        GeomFixtures.register();
        start();
    }

    static native void start();

    /** x0, y0, x1, y1, ...: perEdge points of each edge of the 2-D geometry, start to end. */
    static native double[] sampleEdges(CPointer geom, int perEdge);

    /** Runs a Python 3 script of the system's interpreter with the arguments; its output. */
    static String python(String script, String... args) throws Exception {
        List<String> cmd = new ArrayList<>(List.of("/usr/bin/python3", "-c", script));
        cmd.addAll(List.of(args));
        Process p = new ProcessBuilder(cmd).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        // A hang guard, not a timing check.
        assertTrue(p.waitFor(240, TimeUnit.SECONDS), "python did not end");
        assertEquals(0, p.exitValue(), out);
        return out;
    }

    static QnNativeException.Message failure(Executable e) {
        return assertThrows(QnNativeException.class, e).getMessageAt(0);
    }

    /** Empty CPointers, released by cleanup. */
    static CPointer[] empties(int n, List<CPointer> made) {
        CPointer[] a = new CPointer[n];
        for (int i = 0; i < n; ++i) {
            a[i] = new CPointer();
            made.add(a[i]);
        }
        return a;
    }
}
