// Call guards and the model lock of every extended-mesh method: exclusive methods refused
// beside a held exclusive call, the others reaching the stand-in; the guard and lock flags the
// stand-in logs; eight threads of shared calls beside a held exclusive one.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class XmeshGuardTest {
    private XmeshFixtures.Made m;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        XmeshFixtures.reset();
        m = new XmeshFixtures.Made();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        m.cleanup();
    }

    private static List<XmeshTable.Row> allRows() {
        List<XmeshTable.Row> rows = new ArrayList<>(XmeshTable.xmeshRows());
        rows.addAll(XmeshTable.evaluatorRows());
        return rows;
    }

    /** Runs body while another thread waits inside the exclusive getNStateDofs of ws. */
    private static void besideExclusive(CPointer ws, Runnable body) throws InterruptedException {
        XmeshFixtures.latch("getNStateDofs");
        AtomicReference<Throwable> held = new AtomicReference<>();
        Thread a = new Thread(() -> {
            try {
                Xmesh.getNStateDofs(ws, 0);
            } catch (Throwable t) {
                held.set(t);
            }
        });
        a.start();
        try {
            assertTrue(XmeshFixtures.awaitLatched("getNStateDofs", 1, 10000));
            body.run();
        } finally {
            XmeshFixtures.release("getNStateDofs");
            a.join();
        }
        assertNull(held.get());
    }

    @Test
    void theExclusiveSetIsTheConventionsList() {
        List<XmeshTable.Row> rows = XmeshTable.xmeshRows();
        assertEquals(96, rows.size());
        TreeSet<String> exclusive = new TreeSet<>();
        for (XmeshTable.Row r : rows)
            if (r.guard == XmeshTable.Guard.EXCLUSIVE) exclusive.add(r.method);
        assertEquals(new TreeSet<>(Arrays.asList(XmeshTable.EXCLUSIVE_BY_CONVENTION)), exclusive);
        for (XmeshTable.Row r : XmeshTable.evaluatorRows()) assertFalse(r.guard == XmeshTable.Guard.EXCLUSIVE, r.method);
    }

    @Test
    void besideAHeldExclusiveCallOnlyExclusiveMethodsAreRefused() throws InterruptedException {
        CPointer ws = m.xmesh();
        besideExclusive(ws, () -> {
            for (XmeshTable.Row r : allRows()) {
                int before = XmeshFixtures.log().length;
                if (r.guard == XmeshTable.Guard.EXCLUSIVE) {
                    QnNativeException e = XmeshFixtures.failure(() -> r.call.run(m, ws));
                    QnNativeException.Message msg = e.getMessageAt(0);
                    assertEquals("Only_one_thread_allowed", msg.key, r.method);
                    assertEquals(4, msg.parameters.size(), r.method);
                    assertEquals("Filename", msg.parameters.get(0)[0], r.method);
                    assertEquals("Xmesh", msg.parameters.get(0)[1], r.method);
                    assertEquals("Line", msg.parameters.get(1)[0], r.method);
                    assertEquals("Filename", msg.parameters.get(2)[0], r.method);
                    assertEquals("Xmesh", msg.parameters.get(2)[1], r.method);
                    assertEquals("Line", msg.parameters.get(3)[0], r.method);
                    assertEquals(before, XmeshFixtures.log().length, r.method + " reached the stand-in");
                } else {
                    r.call.run(m, ws);
                    if (r.op != null) {
                        String[] log = XmeshFixtures.log();
                        boolean reached = false;
                        for (int i = before; i < log.length; ++i) reached |= log[i].startsWith(r.op + "(");
                        assertTrue(reached, r.method);
                    }
                }
            }
        });
    }

    @Test
    void aloneTheLogTellsGuardedCallsAndTheLockHolder() {
        CPointer ws = m.xmesh();
        for (XmeshTable.Row r : allRows()) {
            if (r.op == null) continue;
            XmeshFixtures.reset();
            r.call.run(m, ws);
            String[] log = XmeshFixtures.log();
            String[] flags = XmeshFixtures.flags();
            int at = -1;
            for (int i = 0; i < log.length; ++i)
                if (log[i].startsWith(r.op + "(")) at = i;
            assertTrue(at >= 0, r.method);
            assertEquals(r.guard != XmeshTable.Guard.NONE, flags[at].contains("g"), r.method + ": guard");
            assertEquals(r.lock, flags[at].contains("l"), r.method + ": lock");
            // Every other operation of the call runs without the lock.
            for (int i = 0; i < log.length; ++i)
                if (i != at) assertFalse(flags[i].contains("l"), r.method + ": " + log[i]);
        }
    }

    @Test
    void aFailureUnderTheLockReleasesIt() {
        CPointer ws = m.xmesh();
        XmeshFixtures.fail("createSplineApproximation", XmeshFixtures.EXCEPTION, "Some_key");
        assertEquals("Some_key", XmeshFixtures.key(() -> Xmesh.createSplineApproximation(ws, m.list(), m.list())));
        assertFalse(Xmesh.isLocked(ws));
        XmeshFixtures.fail("createSplineApproximation", XmeshFixtures.NONE, "");
        Xmesh.createSplineApproximation(ws, m.list(), m.list());
        assertFalse(Xmesh.isLocked(ws));
    }

    @Test
    void eightThreadsOfSharedCallsRunBesideAHeldExclusiveCall() throws InterruptedException {
        CPointer ws = m.xmesh();
        CPointer prop = m.list();
        besideExclusive(ws, () -> {
            List<Thread> pool = new ArrayList<>();
            AtomicReference<Throwable> failed = new AtomicReference<>();
            for (int t = 0; t < 8; ++t) {
                final int id = t;
                pool.add(new Thread(() -> {
                    try {
                        for (int k = 0; k < 200; ++k) {
                            Xmesh.getNDofs(ws, k);
                            Xmesh.setModelTag(ws, "t" + id);
                            Xmesh.getWarnings(ws);
                            Xmesh.getGeomSDimNamesFrame(ws, k, "f");
                            Xmesh.getSolverMCase(ws, prop);
                            Xmesh.isLocked(ws);
                        }
                    } catch (Throwable e) {
                        failed.compareAndSet(null, e);
                    }
                }));
            }
            for (Thread t : pool) t.start();
            for (Thread t : pool) {
                try {
                    t.join();
                } catch (InterruptedException e) {
                    throw new AssertionError(e);
                }
            }
            assertNull(failed.get());
            assertEquals(8 * 200, XmeshFixtures.calls("getNDofs").size());
        });
    }
}
