// Result evaluation on the extended mesh: the six methods with their argument order, run
// information kinds, guard and lock; postMinMax's lists; the refusals before the lock; a
// second evaluation waiting for the lock; and no method blocked by an exclusive call.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.post.PostData;
import com.tavrel.nativejni.server.QnRunnable;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class XmeshEvalTest {
    private XmeshFixtures.Made m;
    private CPointer ws, p, q, data, info;
    private QnRunnable runnable;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        m = new XmeshFixtures.Made();
        ws = m.xmesh();
        p = m.list();
        q = m.list();
        data = new CPointer();
        PostData.initWS(data, 0, 0);
        runnable = new QnRunnable();
        info = new CPointer();
        runnable.createRunInfo(info);
        runnable.initRun(info, false, false);
        XmeshFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        PostData.cleanupWS(data);
        runnable.cleanupWS(info);
        m.cleanup();
    }

    interface Call {
        void run(CPointer info);
    }

    record Row(String name, Call call, String args, boolean takesRun) {}

    private Row[] rows() {
        String[] e = {"u", "v^2"};
        return new Row[] {
                new Row("postCoord", i -> Xmesh.postCoord(ws, p, q), "#1, #2", false),
                new Row("postEval", i -> Xmesh.postEval(ws, e, p, data, runnable, i), "[\"u\", \"v^2\"], #1, #2", true),
                new Row("postInt", i -> Xmesh.postInt(ws, e, p, q, runnable, i), "[\"u\", \"v^2\"], #1, #2", true),
                new Row("postSum", i -> Xmesh.postSum(ws, null, q, p, runnable, i), "[], #1, #2", true),
                new Row("postMinMax", i -> Xmesh.postMinMax(ws, e, null, p, new double[2], null, new double[0],
                        runnable, i), "[\"u\", \"v^2\"], [], #1, 2, 0, 0", true),
                new Row("postParticlePlot", i -> Xmesh.postParticlePlot(ws, p, data, runnable, i), "#1, #2", true),
        };
    }

    @Test
    void sixMethodsWithTheirArgumentsRunInformationAndLock() {
        CPointer[] infos = {null, new CPointer(), info};
        String[] kinds = {"null", "peer 0", "bound"};
        for (Row r : rows())
            for (int k = 0; k < infos.length; ++k) {
                XmeshFixtures.reset();
                r.call.run(infos[k]);
                String at = r.name + " with " + kinds[k];
                assertEquals(List.of(r.name + "(" + r.args + ")"), List.of(XmeshFixtures.log()), at);
                String flags = r.takesRun && k == 2 ? "glr" : "gl";
                assertEquals(List.of(flags), List.of(XmeshFixtures.flags()), at);
                if (!r.takesRun) break;
            }
        assertTrue(!Xmesh.isLocked(ws));
    }

    @Test
    void refusalsComeBeforeTheLockAndTheOperation() {
        CPointer none = new CPointer();
        String[] withNull = {"u", null};
        record Bad(String name, Runnable call, String key) {}
        Bad[] bad = {
                new Bad("empty extended mesh", () -> Xmesh.postCoord(none, p, q), "Internal_error_JNI"),
                new Bad("empty list", () -> Xmesh.postInt(ws, null, p, none, runnable, null), "Internal_error_JNI"),
                new Bad("empty result data", () -> Xmesh.postEval(ws, null, p, none, runnable, null),
                        "Internal_error_JNI"),
                new Bad("list for result data", () -> Xmesh.postParticlePlot(ws, p, q, runnable, null),
                        "Internal_error_JNI"),
                new Bad("null expression", () -> Xmesh.postEval(ws, withNull, p, data, runnable, info),
                        "JNI_exception"),
                new Bad("null second expression",
                        () -> Xmesh.postMinMax(ws, null, withNull, p, null, null, null, runnable, info),
                        "JNI_exception"),
                new Bad("null expression of a sum", () -> Xmesh.postSum(ws, withNull, p, q, runnable, null),
                        "JNI_exception"),
        };
        for (Bad b : bad) {
            QnNativeException e = XmeshFixtures.failure(b.call);
            assertEquals(b.key, e.getMessageAt(0).key, b.name);
        }
        assertEquals(0, XmeshFixtures.log().length);
        assertTrue(!Xmesh.isLocked(ws));
    }

    @Test
    void minMaxListsIntoTheirArrays() {
        double[] a = {7, 7, 7}, b = {8}, c = {};
        // Lists the operation leaves as they are: zeros over the whole arrays.
        Xmesh.postMinMax(ws, null, null, p, a, b, c, runnable, null);
        assertArrayEquals(new double[] {0, 0, 0}, a);
        assertArrayEquals(new double[] {0}, b);
        // Shorter lists write their values from index 0 only.
        a = new double[] {7, 7, 7};
        XmeshFixtures.scriptDoubles("postMinMax", new double[] {1, 2});
        XmeshFixtures.scriptDoubles("postMinMax", new double[] {-1});
        XmeshFixtures.scriptDoubles("postMinMax", new double[0]);
        Xmesh.postMinMax(ws, null, null, p, a, b, null, runnable, info);
        assertArrayEquals(new double[] {1, 2, 7}, a);
        assertArrayEquals(new double[] {-1}, b);
        // A list longer than its array is refused before any array is written.
        double[] a2 = {5, 5}, b2 = {6}, c2 = {9};
        XmeshFixtures.scriptDoubles("postMinMax", new double[] {1, 2});
        XmeshFixtures.scriptDoubles("postMinMax", new double[] {3});
        XmeshFixtures.scriptDoubles("postMinMax", new double[] {4, 4});
        QnNativeException e = XmeshFixtures.failure(() -> Xmesh.postMinMax(ws, null, null, p, a2, b2, c2, runnable,
                null));
        assertEquals("Internal_error_xmesh_processing", e.getMessageAt(0).key);
        assertEquals("Xmesh", e.getMessageAt(0).file);
        assertEquals("third has length 1, needs 2", e.getMessageAt(0).detail);
        assertArrayEquals(new double[] {5, 5}, a2);
        assertArrayEquals(new double[] {6}, b2);
        assertArrayEquals(new double[] {9}, c2);
        // A null array takes nothing.
        XmeshFixtures.scriptDoubles("postMinMax", new double[] {1});
        e = XmeshFixtures.failure(() -> Xmesh.postMinMax(ws, null, null, p, null, null, null, runnable, null));
        assertEquals("first has length 0, needs 1", e.getMessageAt(0).detail);
        assertTrue(!Xmesh.isLocked(ws));
    }

    private static List<String> evaluations() {
        return java.util.Arrays.stream(XmeshFixtures.log()).filter(e -> e.startsWith("post")).toList();
    }

    @Test
    void aSecondEvaluationWaitsForTheLock() throws Exception {
        XmeshFixtures.latch("postEval");
        AtomicReference<Throwable> failure = new AtomicReference<>();
        Thread first = new Thread(() -> {
            try {
                Xmesh.postEval(ws, null, p, data, runnable, null);
            } catch (Throwable t) {
                failure.set(t);
            }
        });
        first.start();
        assertTrue(XmeshFixtures.awaitLatched("postEval", 1, 10000));
        assertTrue(Xmesh.isLocked(ws));
        Thread second = new Thread(() -> {
            try {
                Xmesh.postSum(ws, null, p, q, runnable, null);
            } catch (Throwable t) {
                failure.set(t);
            }
        });
        second.start();
        Thread.sleep(200);
        assertEquals(List.of("postEval([], #1, #2)"), evaluations());
        XmeshFixtures.release("postEval");
        first.join();
        second.join();
        assertEquals(null, failure.get());
        assertEquals(List.of("postEval([], #1, #2)", "postSum([], #1, #3)"), evaluations());
    }

    @Test
    void noMethodWaitsForAnExclusiveCallElsewhere() throws Exception {
        CPointer other = m.xmesh();
        XmeshFixtures.latch("getGeomNum");
        Thread exclusive = new Thread(() -> Xmesh.getGeomNum(other, "k"));
        exclusive.start();
        try {
            assertTrue(XmeshFixtures.awaitLatched("getGeomNum", 1, 10000));
            for (Row r : rows()) r.call.run(info);
            assertEquals(7, XmeshFixtures.log().length);
        } finally {
            XmeshFixtures.release("getGeomNum");
            exclusive.join();
        }
    }

    @Test
    void failuresArriveWithTheClassKeysAndTheLockGivenBack() {
        record Row(int kind, String key, String file) {}
        Row[] rows = {new Row(XmeshFixtures.EXCEPTION, "Some_key", "standinrecorder"),
                new Row(XmeshFixtures.BAD_ALLOC, "Out_of_memory_xmesh_processing", "Xmesh"),
                new Row(XmeshFixtures.RUNTIME_ERROR, "Internal_error_xmesh_processing", "Xmesh"),
                new Row(XmeshFixtures.INT, "Internal_error_xmesh_processing", "Xmesh")};
        for (Row r : rows) {
            XmeshFixtures.fail("postInt", r.kind, "Some_key");
            QnNativeException e = XmeshFixtures.failure(() -> Xmesh.postInt(ws, null, p, q, runnable, info));
            assertEquals(r.key, e.getMessageAt(0).key);
            assertEquals(r.file, e.getMessageAt(0).file);
            assertTrue(!Xmesh.isLocked(ws));
        }
    }
}
