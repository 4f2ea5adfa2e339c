// The iso and flow makers from Java: which native calls the methods make with which arguments
// in which order, what they write into the result data and the property list, their failure
// keys, run information bound or made for the call, and a cancel from another thread.
package com.tavrel.nativejni.post;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class PostMakersTest {
    private final List<CPointer> data = new ArrayList<>();
    private final List<CPointer> props = new ArrayList<>();
    private final List<CPointer> makers = new ArrayList<>();
    private QnRunnable runnable;
    private CPointer info;

    @BeforeEach
    void setUp() {
        PostFixtures.start();
        PostFixtures.reset();
        runnable = new QnRunnable();
        info = new CPointer();
        runnable.createRunInfo(info);
        runnable.initRun(info, false, false);
    }

    @AfterEach
    void tearDown() {
        PostFixtures.reset();
        // Each maker is released by its own class; the other refuses its box.
        for (CPointer m : makers) {
            try {
                PostIsoMaker.cleanupWS(m);
            } catch (QnNativeException e) {
                PostFlowMaker.cleanupWS(m);
            }
        }
        for (CPointer d : data) PostData.cleanupWS(d);
        for (CPointer p : props) Prop.cleanupProp(p);
        runnable.cleanupWS(info);
    }

    private CPointer square(int... rows) {
        CPointer ws = new CPointer();
        PostMakerFixtures.square(ws, rows, 20);
        data.add(ws);
        return ws;
    }

    private CPointer points(double[][] pts) {
        CPointer ws = new CPointer();
        PostMakerFixtures.points(ws, pts);
        data.add(ws);
        return ws;
    }

    private CPointer prop() {
        CPointer ws = new CPointer();
        Prop.constructProp(ws);
        props.add(ws);
        return ws;
    }

    private CPointer maker() {
        CPointer ws = new CPointer();
        makers.add(ws);
        return ws;
    }

    private static void assertLog(String[] expected) {
        String[] log = PostFixtures.log();
        assertEquals(expected.length, log.length, String.join("\n", log));
        for (int i = 0; i < expected.length; ++i)
            assertTrue(log[i].matches(expected[i]), "entry " + i + ": " + log[i] + " !~ " + expected[i]);
    }

    @Test
    void isoCallsPassTheirArgumentsInOrder() {
        CPointer field = square(PostMakerFixtures.ROW_LINEAR, PostMakerFixtures.ROW_X);
        CPointer out = points(new double[][] {{0.5, 0.5}});
        CPointer p = prop();
        CPointer ws = maker();
        PostIsoMaker.initWS(ws, field);
        PostIsoMaker.clear(ws);
        PostIsoMaker.makeIso(ws, out, 5, new int[] {0, 1}, true, p, null, null);
        double[] levels = Prop.getVectorDouble(p, "isolevels");
        assertEquals(5, levels.length);
        for (int k = 0; k < 5; ++k) assertEquals(0.25 + (k + 1) * 3.0 / 6, levels[k], 1e-15);
        double[][] pts = PostData.getP(out);
        double[][] d = PostData.getD(out, false);
        int[] groups = PostData.getGrouping(out);
        assertEquals(2, pts.length);
        assertEquals(2, d.length);
        assertEquals(2, PostData.getT(out).length);
        assertEquals(pts[0].length, PostData.getNPoints(out));
        for (int j = 0; j < pts[0].length; ++j) {
            assertEquals(levels[groups[j]], d[0][j]);
            assertEquals(levels[groups[j]], 0.25 + 2 * pts[0][j] + pts[1][j], 1e-12);
            assertEquals(pts[0][j], d[1][j], 1e-14);
        }
        PostIsoMaker.makeIsoFilled(ws, out, 1, null, false, p, runnable, info);
        assertEquals(3, PostData.getT(out).length);
        assertArrayEquals(new double[] {1.75}, Prop.getVectorDouble(p, "isolevels"));
        assertLog(new String[] {"PostIsoMaker\\(#1\\)", "clear\\(#2\\)",
                "makeIso\\(#2, #3, 5, \\[0, 1\\], true, #4, #5\\)",
                "makeIsoFilled\\(#2, #3, 1, \\[\\], false, #4, #\\d+\\)"});
        assertArrayEquals(new String[] {"-", "-", "-", "r"}, PostFixtures.flags());
    }

    @Test
    void flowCallsPassTheirArgumentsInOrder() {
        CPointer field = square(PostMakerFixtures.ROW_ROTATION);
        CPointer seeds = points(new double[][] {{0.5, 0.3}});
        CPointer out = points(new double[][] {{0.5, 0.1}, {0.5, 0.2}});
        CPointer p = prop();
        Prop.set(p, "flowsteps", 10);
        CPointer one = maker();
        PostFlowMaker.initWS1(one, field);
        PostFlowMaker.makeFlow(one, p, out, null, null);
        assertArrayEquals(new int[] {11, 11}, Prop.getVectorInt(p, "flowlines"));
        assertEquals(22, PostData.getP(out)[0].length);
        // A temporary run information for the maker, then a bound one for its lines.
        CPointer two = maker();
        PostFlowMaker.initWS2(two, field, seeds, null, null);
        PostFlowMaker.makeFlow(two, p, out, runnable, info);
        assertArrayEquals(new int[] {11}, Prop.getVectorInt(p, "flowlines"));
        double[][] pts = PostData.getP(out);
        assertEquals(0.3, pts[1][0]);
        assertEquals(1, PostData.getD(out, false).length);
        assertEquals(10, PostData.getT(out)[0].length);
        assertLog(new String[] {"PostFlowMaker\\(#1\\)", "makeFlow\\(#2, #3, #4, #5\\)",
                "PostFlowMaker\\(#1, #6, #\\d+\\)", "makeFlow\\(#\\d+, #3, #4, #\\d+\\)"});
        assertArrayEquals(new String[] {"-", "-", "-", "r"}, PostFixtures.flags());
    }

    @Test
    void failuresReachJavaWithTheirKeys() {
        CPointer field = square(PostMakerFixtures.ROW_LINEAR);
        CPointer out = points(new double[][] {{0.5, 0.5}});
        CPointer p = prop();
        CPointer iso = maker();
        PostIsoMaker.initWS(iso, field);
        QnNativeException e = NativeTestSupport.failure(() -> PostIsoMaker.initWS(iso, field));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        e = NativeTestSupport.failure(() -> PostIsoMaker.makeIso(iso, out, 0, null, false, p, null, null));
        assertEquals("Invalid_function_argument", e.getMessageAt(0).key);
        assertEquals("postisomaker", e.getMessageAt(0).file);
        assertEquals("Invalid_function_argument",
                NativeTestSupport.key(() -> PostIsoMaker.makeIso(iso, out, 2, new int[] {1}, false, p, null, null)));
        // A property list where result data belong, and an empty work space.
        assertEquals("Internal_error_JNI",
                NativeTestSupport.key(() -> PostIsoMaker.makeIso(iso, p, 2, null, false, p, null, null)));
        assertEquals("Internal_error_JNI",
                NativeTestSupport.key(() -> PostIsoMaker.makeIso(iso, new CPointer(), 2, null, false, p, null, null)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostFlowMaker.makeFlow(iso, p, out, null, null)));
        CPointer cubeField = new CPointer();
        PostMakerFixtures.cube(cubeField, new int[] {PostMakerFixtures.ROW_LINEAR}, 2);
        data.add(cubeField);
        CPointer onCube = maker();
        PostIsoMaker.initWS(onCube, cubeField);
        assertEquals("Unsupported_plot_operation",
                NativeTestSupport.key(() -> PostIsoMaker.makeIsoFilled(onCube, out, 2, null, false, p, null, null)));
        CPointer flow = maker();
        assertEquals("Unsupported_plot_operation", NativeTestSupport.key(() -> PostFlowMaker.initWS1(flow, out)));
        assertEquals(0, flow.peer);
        PostFlowMaker.initWS1(flow, square(PostMakerFixtures.ROW_ROTATION));
        Prop.set(p, "flowstep", -1.0);
        assertEquals("Invalid_property_value", NativeTestSupport.key(() -> PostFlowMaker.makeFlow(flow, p, out, null, null)));
        // A maker's box is released by its own class only, and twice is harmless.
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostFlowMaker.cleanupWS(iso)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostIsoMaker.cleanupWS(flow)));
        assertNotEquals(0, iso.peer);
        PostIsoMaker.cleanupWS(iso);
        PostIsoMaker.cleanupWS(iso);
        assertEquals(0, iso.peer);
    }

    @Test
    void aCancelFromAnotherThreadEndsALatchedMakeIso() throws Exception {
        CPointer field = square(PostMakerFixtures.ROW_QUADRATIC);
        CPointer out = points(new double[][] {{0.5, 0.5}});
        CPointer p = prop();
        CPointer ws = maker();
        PostIsoMaker.initWS(ws, field);
        PostFixtures.latch("makeIso");
        AtomicReference<QnNativeException> failure = new AtomicReference<>();
        Thread t = new Thread(() -> {
            try {
                PostIsoMaker.makeIso(ws, out, 4, null, false, p, runnable, info);
            } catch (QnNativeException x) {
                failure.set(x);
            }
        });
        t.start();
        assertTrue(PostFixtures.awaitLatched("makeIso", 1, 10000));
        runnable.cancel(info);
        t.join();
        assertEquals("<CANCEL>", failure.get().getMessageAt(0).key);
        assertEquals(1, PostData.getP(out)[0].length);
        assertTrue(!Prop.got(p, "isolevels"));
        runnable.initRun(info, false, false);
    }
}
