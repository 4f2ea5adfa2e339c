// The parameter optimisation: both lists reach the solver in order with the caller's Java
// environment reachable, the answer lands in the second list, failures carry the class keys,
// and the shared guard lets it run beside a blocked exclusive solver call and from many threads.
package com.tavrel.nativejni.solver;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.Prop;
import com.tavrel.nativejni.xmesh.Solution;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class OptimRunnableTest {
    private CPointer a, b;

    @BeforeAll
    static void start() {
        SolverFixtures.start();
    }

    @BeforeEach
    void setUp() {
        SolverFixtures.reset();
        a = new CPointer();
        Prop.constructProp(a);
        b = new CPointer();
        Prop.constructProp(b);
    }

    @AfterEach
    void tearDown() {
        SolverFixtures.reset();
        Prop.cleanupProp(a);
        Prop.cleanupProp(b);
    }

    private static String key(Runnable r) {
        try {
            r.run();
        } catch (QnNativeException e) {
            return e.getMessageAt(0).key + " " + e.getMessageAt(0).file;
        }
        return "none";
    }

    @Test
    void listsReachTheSolverInOrderAndSeeItsAnswer() {
        OptimRunnable.paramOptimSolver(a, b);
        OptimRunnable.paramOptimSolver(b, b);
        assertEquals(List.of("1 2 true", "2 2 true"), Arrays.asList(SolverFixtures.optimCalls()));
        assertEquals(2, Prop.getInt(b, "optimcalls"));
        SolverFixtures.reset();
        assertEquals("Internal_error_JNI qnjutil", key(() -> OptimRunnable.paramOptimSolver(new CPointer(), b)));
        assertEquals("Internal_error_JNI qnjutil", key(() -> OptimRunnable.paramOptimSolver(a, new CPointer())));
        assertEquals(0, SolverFixtures.optimCalls().length);
        Object[][] cases = {
            {2, "Out_of_memory_in_optimization_solver OptimRunnable"},
            {3, "Internal_error_in_optimization_solver OptimRunnable"},
            {1, "Optim_stand_in_key paramoptim"},
        };
        for (Object[] c : cases) {
            SolverFixtures.setOptimFailure((int) c[0], "Optim_stand_in_key");
            assertEquals(c[1], key(() -> OptimRunnable.paramOptimSolver(a, b)));
        }
    }

    @Test
    void runsBesideABlockedExclusiveSolverCall() throws Exception {
        QnRunnable runnable = new QnRunnable();
        CPointer info = new CPointer();
        runnable.createRunInfo(info);
        runnable.initRun(info, false, false);
        CPointer xmesh = new CPointer();
        SolverFixtures.makeXmesh(xmesh);
        CPointer sol = new CPointer();
        Solution.createSolution(sol, null);
        SolverFixtures.latch("femTime");
        AtomicReference<Throwable> thrown = new AtomicReference<>();
        Thread t = new Thread(() -> {
            try {
                QnSolver.femTime(runnable, info, xmesh, a, b, sol);
            } catch (Throwable e) {
                thrown.set(e);
            }
        });
        t.start();
        assertTrue(SolverFixtures.awaitLatched("femTime", 1, 10000));
        OptimRunnable.paramOptimSolver(a, b);
        // Each worker has property lists of its own: a list is not shared between threads.
        Thread[] workers = new Thread[8];
        for (int i = 0; i < workers.length; i++) {
            workers[i] = new Thread(() -> {
                CPointer wa = new CPointer();
                CPointer wb = new CPointer();
                Prop.constructProp(wa);
                Prop.constructProp(wb);
                for (int k = 0; k < 50; k++) OptimRunnable.paramOptimSolver(wa, wb);
                Prop.cleanupProp(wa);
                Prop.cleanupProp(wb);
            });
            workers[i].start();
        }
        for (Thread w : workers) w.join(10000);
        SolverFixtures.release("femTime");
        t.join(10000);
        assertEquals(null, thrown.get());
        assertEquals(401, SolverFixtures.optimCalls().length);
        Solution.cleanupWS(sol);
        Prop.cleanupProp(xmesh);
        runnable.cleanupWS(info);
    }
}
