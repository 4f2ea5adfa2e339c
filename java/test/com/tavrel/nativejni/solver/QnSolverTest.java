// The solver entry points: the calling sequence of each (check, assertChecked, lock, handle,
// operation) as the stand-ins saw it, their keys, the exclusive guard across threads and a
// cancel through the run information.
package com.tavrel.nativejni.solver;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.Prop;
import com.tavrel.nativejni.xmesh.FullSol;
import com.tavrel.nativejni.xmesh.ROMData;
import com.tavrel.nativejni.xmesh.Solution;
import com.tavrel.nativejni.xmesh.SolutionBlock;
import com.tavrel.nativejni.xmesh.SolutionStatic;
import com.tavrel.nativejni.xmesh.Xmesh;
import java.lang.reflect.Array;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class QnSolverTest {
    private QnRunnable runnable;
    private CPointer info, xmesh, options, second, sol;

    @BeforeAll
    static void start() {
        SolverFixtures.start();
        SolverFixtures.registerOptionChecks();
    }

    @BeforeEach
    void setUp() {
        SolverFixtures.reset();
        runnable = new QnRunnable();
        info = new CPointer();
        runnable.createRunInfo(info);
        runnable.initRun(info, false, false);
        xmesh = new CPointer();
        SolverFixtures.makeXmesh(xmesh);
        options = new CPointer();
        Prop.constructProp(options);
        second = new CPointer();
        Prop.constructProp(second);
        sol = new CPointer();
        Solution.createSolution(sol, null);
        SolverFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        SolverFixtures.reset();
        Solution.cleanupWS(sol);
        Prop.cleanupProp(options);
        Prop.cleanupProp(second);
        Prop.cleanupProp(xmesh);
        runnable.cleanupWS(info);
    }

    interface Call {
        void run(Object runnable, CPointer info, CPointer xmesh, CPointer options, CPointer second, CPointer sol);
    }

    private record Row(String method, Call call, boolean runInfoFirst, boolean hasSol, boolean handle, String oom,
            String internal) {}

    private static final Row[] ROWS = {
        new Row("assemble", (r, i, x, o, s, u) -> QnSolver.assemble(r, i, x, o, s), false, false, false,
                "Out_of_memory_during_assembly", "Internal_error_during_assembly"),
        new Row("femAwe", QnSolver::femAwe, true, true, false, "Out_of_memory_in_AWE_solver",
                "Internal_error_in_AWE_solver"),
        new Row("femCmbSol", QnSolver::femCmbSol, true, true, false, "Out_of_memory_in_combine_solutions_solver",
                "Internal_error_in_combine_solutions_solver"),
        new Row("femEig", QnSolver::femEig, true, true, true, "Out_of_memory_in_eigenvalue_solver",
                "Internal_error_in_eigenvalue_solver"),
        new Row("femFFT", QnSolver::femFFT, true, true, false, "Out_of_memory_in_FFT_solver",
                "Internal_error_in_FFT_solver"),
        new Row("femModal", QnSolver::femModal, true, true, false, "Out_of_memory_in_modal_solver",
                "Internal_error_in_modal_solver"),
        new Row("femOptim", QnSolver::femOptim, true, true, false, "Out_of_memory_in_optimization",
                "Internal_error_optim"),
        new Row("femState", (r, i, x, o, s, u) -> QnSolver.femState(r, i, x, o, s), true, false, false,
                "Out_of_memory_in_state-space_export", "Internal_error_in_state-space_export"),
        new Row("femStatic", QnSolver::femStatic, true, true, true, "Out_of_memory_in_stationary_solver",
                "Internal_error_in_stationary_solver"),
        new Row("femTime", QnSolver::femTime, true, true, true, "Out_of_memory_in_time-dependent_solver",
                "Internal_error_in_time-dependent_solver"),
        new Row("qnnull", (r, i, x, o, s, u) -> QnSolver.qnnull(r, i, o, s), false, false, false,
                "Out_of_memory_during_constraint_handling", "Internal_error_during_constraint_handling"),
        new Row("solutionMerge", QnSolver::solutionMerge, true, true, true, "Out_of_memory_in_solutionmerge_solver",
                "Internal_error_in_solutionmerge_solver"),
    };

    /** The stand-ins' names of a row's check and operation. */
    private static String op(Row r) {
        return switch (r.method) {
            case "assemble" -> "Assemble";
            case "qnnull" -> "qnNull";
            default -> r.method;
        };
    }

    private static String optionName(Row r) {
        return op(r).toLowerCase() + "level";
    }

    private void call(Row r) {
        r.call.run(runnable, info, xmesh, options, second, sol);
    }

    private static QnNativeException failure(Runnable r) {
        try {
            r.run();
        } catch (QnNativeException e) {
            return e;
        }
        throw new AssertionError("no QnNativeException");
    }

    @Test
    void eachMethodRunsCheckLockHandleAndOperationInOrder() {
        for (Row r : ROWS) {
            SolverFixtures.reset();
            int[] before = SolverFixtures.handles();
            call(r);
            // Objects numbered by first sight: the run information or the options first.
            String check = op(r) + "Check(" + (r.runInfoFirst ? "#1, #2" : "#1") + ") " + (r.runInfoFirst ? "gr" : "g");
            String info = r.runInfoFirst ? "#1" : "#2";
            String opts = r.runInfoFirst ? "#2" : "#1";
            String operation;
            if (r.method.equals("qnnull")) operation = "qnNull(#2, #1, #3) gr";
            else {
                String args = info + ", #3, " + opts + ", #4" + (r.hasSol ? ", #5" : "") + (r.handle ? ", #6" : "");
                operation = op(r) + "(" + args + ") glr";
            }
            assertEquals(List.of(check, operation), Arrays.asList(SolverFixtures.log()), r.method);
            int[] after = SolverFixtures.handles();
            int made = r.handle ? 1 : 0;
            assertArrayEquals(new int[] {before[0] + made, before[1] + made}, after, r.method);
        }
    }

    @Test
    void refusalsComeBeforeTheLockAndTheOperation() {
        for (Row r : ROWS) {
            SolverFixtures.reset();
            // An option the check refuses, then one that no check knows.
            Prop.init(options, optionName(r), 5000);
            QnNativeException e = failure(() -> call(r));
            assertEquals("Invalid_property_value", e.getMessageAt(0).key, r.method);
            Prop.cleanupProp(options);
            Prop.constructProp(options);
            Prop.init(options, optionName(r), 7);
            // A name that another library knows, which no solver check takes.
            Prop.init(options, "blocksize", 1);
            e = failure(() -> call(r));
            assertEquals("Unknown_or_unsupported_property", e.getMessageAt(0).key, r.method);
            Prop.cleanupProp(options);
            Prop.constructProp(options);
            for (String entry : SolverFixtures.log())
                assertTrue(entry.startsWith(op(r) + "Check("), r.method + ": " + entry);

            SolverFixtures.reset();
            assertEquals("Internal_error_JNI", failure(() -> r.call.run(runnable, new CPointer(), xmesh, options,
                    second, sol)).getMessageAt(0).key, r.method);
            assertEquals("Internal_error_JNI", failure(() -> r.call.run(runnable, info, xmesh, options,
                    new CPointer(), sol)).getMessageAt(0).key, r.method);
            if (r.hasSol)
                assertEquals("Internal_error_JNI", failure(() -> r.call.run(runnable, info, xmesh, options, second,
                        new CPointer())).getMessageAt(0).key, r.method);
            assertEquals(0, SolverFixtures.log().length, r.method);
        }
    }

    @Test
    void failuresCarryEachMethodsKeys() {
        for (Row r : ROWS) {
            Object[][] cases = {
                {SolverFixtures.BAD_ALLOC, r.oom},
                {SolverFixtures.RUNTIME_ERROR, r.internal},
                {SolverFixtures.EXCEPTION, "Solver_stand_in_key"},
            };
            for (Object[] c : cases) {
                SolverFixtures.reset();
                int[] before = SolverFixtures.handles();
                SolverFixtures.fail(op(r), (int) c[0], "Solver_stand_in_key");
                QnNativeException e = failure(() -> call(r));
                assertEquals(c[1], e.getMessageAt(0).key, r.method);
                if ((int) c[0] != SolverFixtures.EXCEPTION) assertEquals("QnSolver", e.getMessageAt(0).file);
                // The handle's hold is released on failure too.
                int[] after = SolverFixtures.handles();
                assertEquals(after[0] - before[0], after[1] - before[1], r.method);
            }
        }
        // The lock and the guard are free again.
        SolverFixtures.reset();
        QnSolver.femStatic(runnable, info, xmesh, options, second, sol);
    }

    // femTime on a thread of its own, held by its latch once it runs; a failure lands in thrown.
    private Thread startLatchedFemTime(AtomicReference<Throwable> thrown) {
        SolverFixtures.latch("femTime");
        Thread t = new Thread(() -> {
            try {
                QnSolver.femTime(runnable, info, xmesh, options, second, sol);
            } catch (Throwable e) {
                thrown.set(e);
            }
        });
        t.start();
        return t;
    }

    @Test
    void aSecondExclusiveCallIsRefusedWhileOneRunsAndTheLockWaits() throws Exception {
        AtomicReference<Throwable> thrown = new AtomicReference<>();
        Thread t = startLatchedFemTime(thrown);
        assertTrue(SolverFixtures.awaitLatched("femTime", 1, 10000));
        CPointer otherSol = new CPointer();
        Solution.createSolution(otherSol, null);
        QnNativeException e = failure(() -> QnSolver.femStatic(runnable, info, xmesh, options, second, otherSol));
        assertEquals("Only_one_thread_allowed", e.getMessageAt(0).key);
        SolverFixtures.lockFromAnotherThread(xmesh);
        Thread.sleep(50);
        assertEquals(1, SolverFixtures.lockState());
        SolverFixtures.release("femTime");
        t.join(10000);
        assertEquals(null, thrown.get());
        for (int i = 0; i < 200 && SolverFixtures.lockState() != 2; i++) Thread.sleep(10);
        assertEquals(2, SolverFixtures.lockState());
        for (String entry : SolverFixtures.log()) assertTrue(!entry.startsWith("femStatic"), entry);
        Solution.cleanupWS(otherSol);
    }

    @Test
    void aCancelEndsTheBlockedRunAndFreesLockAndGuard() throws Exception {
        AtomicReference<Throwable> thrown = new AtomicReference<>();
        Thread t = startLatchedFemTime(thrown);
        assertTrue(SolverFixtures.awaitLatched("femTime", 1, 10000));
        runnable.cancel(info);
        t.join(10000);
        assertTrue(thrown.get() instanceof QnNativeException, String.valueOf(thrown.get()));
        assertEquals("<CANCEL>", ((QnNativeException) thrown.get()).getMessageAt(0).key);
        SolverFixtures.reset();
        runnable.initRun(info, false, false);
        QnSolver.assemble(runnable, info, xmesh, options, second);
        SolverFixtures.lockFromAnotherThread(xmesh);
        for (int i = 0; i < 200 && SolverFixtures.lockState() != 2; i++) Thread.sleep(10);
        assertEquals(2, SolverFixtures.lockState());
    }

    // The methods of these classes that take the exclusive guard, as a table of its own.
    private static final List<String> EXCLUSIVE = List.of("QnSolver.assemble", "QnSolver.femAwe",
            "QnSolver.femCmbSol", "QnSolver.femEig", "QnSolver.femFFT", "QnSolver.femModal", "QnSolver.femOptim",
            "QnSolver.femState", "QnSolver.femStatic", "QnSolver.femTime", "QnSolver.qnnull",
            "QnSolver.solutionMerge", "Xmesh.assemInit", "Xmesh.meshExtendOK", "Xmesh.varExtend",
            "Xmesh.xMapSolJac", "Xmesh.xSORVecMatrix");
    private static final List<String> XMESH_METHODS =
            List.of("meshExtend", "meshExtendOK", "varExtend", "assemInit", "xMapSolJac", "xSORVecMatrix");

    private static Object argumentOf(Class<?> type) {
        if (type == CPointer.class) return new CPointer();
        if (type == String.class) return "x";
        if (type == int.class) return 0;
        if (type == long.class) return 0L;
        if (type == double.class) return 0.0;
        if (type == boolean.class) return false;
        if (type.isArray()) return Array.newInstance(type.getComponentType(), 0);
        return null;
    }

    @Test
    void whileAnExclusiveCallRunsExactlyTheExclusiveMethodsAreRefused() throws Exception {
        AtomicReference<Throwable> thrown = new AtomicReference<>();
        Thread t = startLatchedFemTime(thrown);
        List<String> refused = new ArrayList<>();
        try {
            assertTrue(SolverFixtures.awaitLatched("femTime", 1, 10000));
            Class<?>[] classes = {QnSolver.class, OptimRunnable.class, Xmesh.class, Solution.class,
                SolutionBlock.class, SolutionStatic.class, FullSol.class, ROMData.class};
            for (Class<?> c : classes) {
                for (Method method : c.getDeclaredMethods()) {
                    int mod = method.getModifiers();
                    if (!Modifier.isNative(mod) || !Modifier.isStatic(mod)) continue;
                    if (c == Xmesh.class && !XMESH_METHODS.contains(method.getName())) continue;
                    String name = c.getSimpleName() + "." + method.getName();
                    Object[] args = Arrays.stream(method.getParameterTypes()).map(QnSolverTest::argumentOf).toArray();
                    method.setAccessible(true);
                    try {
                        method.invoke(null, args);
                    } catch (InvocationTargetException e) {
                        if (e.getCause() instanceof QnNativeException q
                                && q.getMessageAt(0).key.equals("Only_one_thread_allowed"))
                            refused.add(name);
                    }
                }
            }
        } finally {
            SolverFixtures.release("femTime");
            t.join(10000);
        }
        assertEquals(null, thrown.get());
        assertEquals(EXCLUSIVE.stream().sorted().toList(), refused.stream().sorted().toList());
    }
}
