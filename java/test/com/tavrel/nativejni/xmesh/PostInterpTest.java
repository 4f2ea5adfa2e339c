// The result interpolator from Java: the column-major packing and its refusals (nothing
// reaches the extended mesh after one), packing against the converter's own on random shapes,
// run information null, without a work space and bound, the cancel address set and cleared
// around each evaluation, the constants of setPoints, and a cancel reaching its own
// evaluation while a second one waits for the lock.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.post.PostData;
import com.tavrel.nativejni.server.QnRunnable;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class PostInterpTest {
    private XmeshFixtures.Made m;
    private CPointer xmesh, p, q, data, interp;
    private final List<CPointer> infos = new ArrayList<>();
    private final List<QnRunnable> runnables = new ArrayList<>();

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        m = new XmeshFixtures.Made();
        xmesh = m.xmesh();
        p = m.list();
        q = m.list();
        data = new CPointer();
        PostData.initWS(data, 0, 0);
        interp = new CPointer();
        PostInterp.createPostInterp(interp, xmesh, p, new double[][] {{0, 0}}, 1, 2);
        XmeshFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        PostInterp.cleanupWS(interp);
        PostData.cleanupWS(data);
        for (int i = 0; i < infos.size(); ++i) runnables.get(i).cleanupWS(infos.get(i));
        m.cleanup();
    }

    private CPointer runInfo(QnRunnable r) {
        CPointer info = new CPointer();
        r.createRunInfo(info);
        r.initRun(info, false, false);
        infos.add(info);
        runnables.add(r);
        return info;
    }

    private static String list(double[] v) {
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < v.length; ++i) {
            if (i > 0) b.append(", ");
            b.append(v[i] == Math.rint(v[i]) && Math.abs(v[i]) < 1e15 ? Long.toString((long) v[i]) : Double.toString(v[i]));
        }
        return b.append("]").toString();
    }

    @Test
    void packingAndItsRefusals() {
        double[][] two = {{1, 2, 3}, {4, 5, 6}};
        record Row(String name, double[][] points, int rows, int cols, String expected) {}
        Row[] rows = {
                new Row("two rows of three", two, 2, 3, "2, 3, [1, 4, 2, 5, 3, 6]"),
                new Row("first two values of each row", two, 2, 2, "2, 2, [1, 4, 2, 5]"),
                new Row("no rows", new double[0][], 0, 3, "0, 3, []"),
                new Row("no rows, null", null, 0, 0, "0, 0, []"),
                new Row("no columns", new double[][] {{}, {}}, 2, 0, "2, 0, []"),
                new Row("one point", new double[][] {{7.5}}, 1, 1, "1, 1, [7.5]"),
                new Row("more rows than asked", new double[][] {{1}, {2}, {3}}, 2, 1, "Illegal_number_of_rows"),
                new Row("fewer rows than asked", two, 3, 1, "Internal_error_xmesh_processing points has length 2, needs 3"),
                new Row("rows of lengths 3 and 2", new double[][] {{1, 2, 3}, {4, 5}}, 2, 2,
                        "Irregular_number_of_columns"),
                new Row("a null row", new double[][] {{1}, null}, 2, 1, "JNI_exception"),
                new Row("more columns than the rows", two, 2, 4,
                        "Internal_error_xmesh_processing points[0] has length 3, needs 4"),
                new Row("null points", null, 2, 2, "Internal_error_xmesh_processing points has length 0, needs 2"),
                new Row("negative columns", two, 2, -1, "Out_of_memory_xmesh_processing"),
                new Row("one row, negative columns", new double[][] {{1}}, 1, -1, "Out_of_memory_xmesh_processing"),
        };
        for (Row r : rows) {
            XmeshFixtures.reset();
            CPointer made = new CPointer();
            try {
                if (r.expected.matches("^[0-9].*")) {
                    PostInterp.createPostInterp(made, xmesh, p, r.points, r.rows, r.cols);
                    assertEquals(List.of("createPostInterp(#1, " + r.expected + ")"), List.of(XmeshFixtures.plainLog()),
                            r.name);
                    assertEquals(List.of("g"), List.of(XmeshFixtures.flags()), r.name);
                    assertTrue(made.peer != 0, r.name);
                } else {
                    QnNativeException e = XmeshFixtures.failure(
                            () -> PostInterp.createPostInterp(made, xmesh, p, r.points, r.rows, r.cols));
                    String got = e.getMessageAt(0).key;
                    if (r.expected.contains(" ")) got += " " + e.getMessageAt(0).detail;
                    assertEquals(r.expected, got, r.name);
                    if (got.contains("xmesh_processing")) assertEquals("PostInterp", e.getMessageAt(0).file, r.name);
                    assertEquals(0, XmeshFixtures.plainLog().length, r.name);
                    assertEquals(0, made.peer, r.name);
                }
            } finally {
                PostInterp.cleanupWS(made);
            }
        }
        // A second create into a full work space keeps the first interpolator.
        long peer = interp.peer;
        assertEquals("Internal_error_JNI",
                XmeshFixtures.key(() -> PostInterp.createPostInterp(interp, xmesh, p, two, 2, 3)));
        assertEquals(peer, interp.peer);
    }

    @Test
    void moreRowsThanTheVmHasLocalReferencesFor() {
        int rows = 100000;
        double[][] points = new double[rows][2];
        for (int j = 0; j < rows; ++j) points[j] = new double[] {j, -j};
        CPointer made = new CPointer();
        PostInterp.createPostInterp(made, xmesh, p, points, rows, 2);
        PostInterp.cleanupWS(made);
        String entry = XmeshFixtures.plainLog()[0];
        assertTrue(entry.startsWith("createPostInterp(#1, 100000, 2, [0, 1, 2, "), entry.substring(0, 60));
        assertTrue(entry.endsWith(", -99998, -99999])"));
    }

    @Test
    void packingAgreesWithTheConverterOnRandomShapes() {
        Random random = new Random(107);
        for (int round = 0; round < 30; ++round) {
            // Every third shape has more rows than one band of sixteen, some more than 64;
            // rows may be longer than cols.
            int rows = 1 + random.nextInt(round % 3 == 0 ? 90 : 6), cols = 1 + random.nextInt(5);
            double[][] points = new double[rows][cols + random.nextInt(3)];
            for (double[] row : points)
                for (int i = 0; i < row.length; ++i) row[i] = random.nextInt(1000) / 8.0;
            double[][] used = new double[rows][];
            for (int j = 0; j < rows; ++j) used[j] = Arrays.copyOf(points[j], cols);
            XmeshFixtures.reset();
            CPointer made = new CPointer();
            PostInterp.createPostInterp(made, xmesh, p, points, rows, cols);
            PostInterp.cleanupWS(made);
            String expected = "createPostInterp(#1, " + rows + ", " + cols + ", "
                    + list(PostInterpFixtures.columnMajor(used)) + ")";
            assertEquals(List.of(expected), List.of(XmeshFixtures.plainLog()), "round " + round);
        }
    }

    @Test
    void runInformationAndTheCancelAddress() {
        String[] e = {"T"};
        QnRunnable r = new QnRunnable();
        CPointer bound = runInfo(r);
        CPointer[] kinds = {null, new CPointer(), bound};
        for (int k = 0; k < kinds.length; ++k) {
            XmeshFixtures.reset();
            PostInterp.eval(interp, e, p, data, r, kinds[k]);
            String cancel = k == 2 ? "\"set\"" : "\"null\"";
            assertEquals(List.of("setCancel(" + cancel + ")", "eval([\"T\"], #1, #2)", "setCancel(\"null\")"),
                    List.of(XmeshFixtures.plainLog()), "kind " + k);
            assertEquals(List.of("gl", k == 2 ? "glr" : "gl", "gl"), List.of(XmeshFixtures.flags()), "kind " + k);
        }
        XmeshFixtures.reset();
        PostInterp.evalJac(interp, e, p, q);
        PostInterp.evalJac2(interp, null, q, p);
        PostInterp.setPoints(interp, data);
        PostInterp.setVar(interp, "u", data);
        assertEquals(List.of("setCancel(\"null\")", "evalJac([\"T\"], #1, #2)", "setCancel(\"null\")",
                "evalJac2([], #2, #1)", "setPoints(#3, 1, 5000)", "setVar(\"u\", #3)"), List.of(XmeshFixtures.plainLog()));
        assertEquals(List.of("gl", "gl", "gl", "gl", "-", "-"), List.of(XmeshFixtures.flags()));
        // A failing evaluation clears the address too, and the lock is given back.
        XmeshFixtures.reset();
        XmeshFixtures.fail("eval", XmeshFixtures.EXCEPTION, "Some_eval_failure");
        assertEquals("Some_eval_failure", XmeshFixtures.key(() -> PostInterp.eval(interp, e, p, data, r, bound)));
        assertEquals(List.of("setCancel(\"set\")", "eval([\"T\"], #1, #2)", "setCancel(\"null\")"),
                List.of(XmeshFixtures.plainLog()));
        assertTrue(!Xmesh.isLocked(xmesh));
    }

    @Test
    void refusalsBeforeTheLock() {
        CPointer none = new CPointer();
        String[] withNull = {"T", null};
        record Bad(String name, Runnable call, String key) {}
        Bad[] bad = {
                new Bad("empty interpolator", () -> PostInterp.evalJac(none, null, p, q), "Internal_error_JNI"),
                new Bad("empty result data", () -> PostInterp.eval(interp, null, p, none, null, null),
                        "Internal_error_JNI"),
                new Bad("list for result data", () -> PostInterp.setPoints(interp, p), "Internal_error_JNI"),
                new Bad("empty result data of setVar", () -> PostInterp.setVar(interp, "u", none), "Internal_error_JNI"),
                new Bad("empty extended mesh", () -> PostInterp.createPostInterp(new CPointer(), none, p, null, 0, 0),
                        "Internal_error_JNI"),
                new Bad("null expression", () -> PostInterp.eval(interp, withNull, p, data, null, null),
                        "JNI_exception"),
                new Bad("null expression of a Jacobian", () -> PostInterp.evalJac2(interp, withNull, p, q),
                        "JNI_exception"),
        };
        for (Bad b : bad) assertEquals(b.key, XmeshFixtures.key(b.call), b.name);
        assertEquals(0, XmeshFixtures.plainLog().length);
    }

    @Test
    void aCancelReachesItsOwnEvaluationWhileASecondWaitsForTheLock() throws Exception {
        // The cancel flag of started runs is the process's; b's run is not started, so its
        // address is a flag of its own that a cancel of a's run leaves alone.
        QnRunnable ra = new QnRunnable(), rb = new QnRunnable();
        CPointer a = runInfo(ra);
        CPointer b = new CPointer();
        rb.createRunInfo(b);
        infos.add(b);
        runnables.add(rb);
        XmeshFixtures.latch("eval.wait");
        AtomicReference<QnNativeException> firstFailure = new AtomicReference<>();
        AtomicReference<Throwable> secondFailure = new AtomicReference<>();
        Thread first = new Thread(() -> {
            try {
                PostInterp.eval(interp, null, p, data, ra, a);
            } catch (QnNativeException e) {
                firstFailure.set(e);
            }
        });
        first.start();
        long until = System.currentTimeMillis() + 10000;
        while (XmeshFixtures.calls("eval").isEmpty() && System.currentTimeMillis() < until) Thread.sleep(1);
        Thread second = new Thread(() -> {
            try {
                PostInterp.eval(interp, null, p, data, rb, b);
            } catch (Throwable t) {
                secondFailure.set(t);
            }
        });
        second.start();
        Thread.sleep(200);
        // The second evaluation waits for the lock and has not touched the cancel address.
        assertEquals(List.of("setCancel(\"set\")", "eval([], #1, #2)"), List.of(XmeshFixtures.plainLog()));
        ra.cancel(a);
        first.join();
        assertEquals("<CANCEL>", firstFailure.get().getMessageAt(0).key);
        until = System.currentTimeMillis() + 10000;
        while (XmeshFixtures.calls("eval").size() < 2 && System.currentTimeMillis() < until) Thread.sleep(1);
        XmeshFixtures.release("eval.wait");
        second.join();
        assertNull(secondFailure.get());
        assertEquals(List.of("setCancel(\"set\")", "eval([], #1, #2)", "setCancel(\"null\")", "setCancel(\"set\")",
                "eval([], #1, #2)", "setCancel(\"null\")"), List.of(XmeshFixtures.plainLog()));
        assertEquals(Arrays.asList("gl", "glr", "gl", "gl", "gl", "gl"), List.of(XmeshFixtures.flags()));
        // Starting a run again clears the process's cancel flag.
        ra.initRun(a, false, false);
    }

    @Test
    void anEvaluationOfTheExtendedMeshWaitsForTheInterpolatorsLock() throws Exception {
        XmeshFixtures.latch("eval.wait");
        AtomicReference<Throwable> failure = new AtomicReference<>();
        Thread first = new Thread(() -> PostInterp.eval(interp, null, p, data, null, null));
        first.start();
        long until = System.currentTimeMillis() + 10000;
        while (XmeshFixtures.calls("eval").isEmpty() && System.currentTimeMillis() < until) Thread.sleep(1);
        Thread second = new Thread(() -> {
            try {
                Xmesh.postEval(xmesh, null, p, data, null, null);
            } catch (Throwable t) {
                failure.set(t);
            }
        });
        second.start();
        Thread.sleep(200);
        assertTrue(XmeshFixtures.calls("postEval").isEmpty());
        XmeshFixtures.release("eval.wait");
        first.join();
        second.join();
        assertNull(failure.get());
        assertEquals(List.of("setCancel(\"null\")", "eval([], #1, #2)", "setCancel(\"null\")",
                "postEval([], #1, #2)"), List.of(XmeshFixtures.plainLog()));
    }

    @Test
    void failuresArriveWithTheClassKeys() {
        record Row(String op, int kind, String key) {}
        Row[] rows = {new Row("evalJac", XmeshFixtures.BAD_ALLOC, "Out_of_memory_xmesh_processing"),
                new Row("setVar", XmeshFixtures.RUNTIME_ERROR, "Internal_error_xmesh_processing"),
                new Row("createPostInterp", XmeshFixtures.INT, "Internal_error_xmesh_processing")};
        CPointer made = new CPointer();
        Runnable[] calls = {() -> PostInterp.evalJac(interp, null, p, q), () -> PostInterp.setVar(interp, "u", data),
                () -> PostInterp.createPostInterp(made, xmesh, p, null, 0, 0)};
        for (int i = 0; i < rows.length; ++i) {
            XmeshFixtures.fail(rows[i].op, rows[i].kind, "x");
            QnNativeException e = XmeshFixtures.failure(calls[i]);
            assertEquals(rows[i].key, e.getMessageAt(0).key, rows[i].op);
            assertEquals("PostInterp", e.getMessageAt(0).file, rows[i].op);
        }
        assertEquals(0, made.peer);
        assertTrue(!Xmesh.isLocked(xmesh));
    }
}
