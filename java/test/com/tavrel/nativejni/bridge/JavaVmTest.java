// The call guard, VM access from other threads, worker attachment, references and monitors.
package com.tavrel.nativejni.bridge;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.QnCallbackManager;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class JavaVmTest {
    static {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
    }

    static native boolean hasVM();
    static native void setJavaVM();
    static native int nestedGuards(boolean innerExclusive);
    static native void exclusiveThen(Runnable r);
    static native void exclusive();
    static native int getEnvCase(int which);
    static native int[] unattachedThread(Object obj);
    static native int workerLoop(Object callback, int n, boolean keep);
    static native boolean references(Object a, Object b);
    static native void interrupted(boolean registered);
    static native int lastTeamSize();

    /** Counts visits from the workers; visit runs under this object's monitor. */
    public static class Visits {
        int count;
        int busy;
        boolean overlapped;
        final List<String> names = new ArrayList<>();

        public void visit(int i, boolean wasAttached) {
            if (++busy > 1) overlapped = true;
            ++count;
            names.add(Thread.currentThread().getName());
            --busy;
        }
    }

    @Test
    @Order(1)
    void vmIsKeptFromTheFirstSetJavaVM() {
        assertFalse(hasVM());
        setJavaVM();
        setJavaVM();
        assertTrue(hasVM());
        QnCallbackManager.setCallbackLoader(JavaVmTest.class.getClassLoader());
    }

    @Test
    @Order(2)
    void exclusiveGuards() {
        assertEquals(1, nestedGuards(false));
        QnNativeException e = assertThrows(QnNativeException.class, () -> nestedGuards(true));
        assertEquals("Only_one_thread_allowed", e.getMessage());
        assertEquals("qnjcall", e.getMessageAt(0).file);
        List<String[]> p = e.getMessageAt(0).parameters;
        assertArrayEquals(new String[] {"Filename", "outerfile"}, p.get(0));
        assertArrayEquals(new String[] {"Line", "11"}, p.get(1));
        assertArrayEquals(new String[] {"Filename", "innerfile"}, p.get(2));
        assertArrayEquals(new String[] {"Line", "22"}, p.get(3));
        // the refused guard left the flag and the stack alone
        assertEquals(1, nestedGuards(false));
        exclusive();
    }

    @Test
    @Order(3)
    void exclusiveRightIsProcessWide() throws Exception {
        List<Throwable> seen = new ArrayList<>();
        exclusiveThen(() -> {
            Thread t = new Thread(() -> {
                try {
                    exclusive();
                } catch (Throwable x) {
                    seen.add(x);
                }
            });
            t.start();
            try {
                t.join();
            } catch (InterruptedException x) {
                throw new RuntimeException(x);
            }
        });
        assertEquals(1, seen.size());
        assertEquals("Only_one_thread_allowed", seen.get(0).getMessage());
        exclusive();
    }

    @Test
    @Order(4)
    void getEnvIsPerThreadAndRefusedOutsideGuardsAndInWorkers() throws Exception {
        assertEquals("Internal_callback_error", assertThrows(QnNativeException.class, () -> getEnvCase(0)).getMessage());
        assertEquals("Internal_callback_error", assertThrows(QnNativeException.class, () -> getEnvCase(1)).getMessage());
        int[] ok = new int[4];
        Thread[] threads = new Thread[4];
        for (int t = 0; t < 4; ++t) {
            final int k = t;
            threads[t] = new Thread(() -> ok[k] = getEnvCase(2));
            threads[t].start();
        }
        for (Thread t : threads) t.join();
        assertArrayEquals(new int[] {1, 1, 1, 1}, ok);
    }

    @Test
    @Order(5)
    void nativeThreadThatWasNeverAttached() {
        assertArrayEquals(new int[] {0, 1, 1}, unattachedThread(new Object()));
    }

    @Test
    @Order(6)
    void workerLoopAttachesCallsBackAndDetaches() throws Exception {
        Visits v = new Visits();
        int detached = workerLoop(v, 200, false);
        assertEquals(200, v.count);
        assertFalse(v.overlapped);
        assertTrue(v.names.stream().allMatch(n -> n.equals(Thread.currentThread().getName())
                                                  || n.startsWith("ClAttachThread-")));
        // every worker but the calling thread was attached here and detached by clear
        assertEquals(lastTeamSize() - 1, detached);
        if (lastTeamSize() > 1) assertTrue(v.names.stream().anyMatch(n -> n.startsWith("ClAttachThread-")));
        // two Java threads running loops at once never share an attachment
        Visits a = new Visits(), b = new Visits();
        Throwable[] failure = new Throwable[2];
        Thread ta = new Thread(() -> { try { workerLoop(a, 300, false); } catch (Throwable x) { failure[0] = x; } });
        Thread tb = new Thread(() -> { try { workerLoop(b, 300, false); } catch (Throwable x) { failure[1] = x; } });
        ta.start();
        tb.start();
        ta.join();
        tb.join();
        assertNull(failure[0]);
        assertNull(failure[1]);
        assertEquals(300, a.count);
        assertEquals(300, b.count);
    }

    @Test
    @Order(7)
    void referencesAndMonitors() {
        assertTrue(references(new Object(), new CPointer()));
    }

    @Test
    @Order(8)
    void interruptionReachesJava() {
        InterruptedException e = assertThrows(InterruptedException.class, () -> {
            interrupted(true);
            throw new AssertionError("nothing pending");
        });
        assertEquals("JavaCaller", e.getMessage());
        assertDoesNotThrow(() -> interrupted(false));
    }

    static String classPath() throws Exception {
        return new File(JavaVmTest.class.getProtectionDomain().getCodeSource().getLocation().toURI()) + File.pathSeparator
            + new File(CPointer.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    }

    /** Runs main in a new VM with -Xcheck:jni; returns its output, failing on a bad end. */
    static String runVm(String main, String itbbLevel) throws Exception {
        String java = System.getProperty("java.home") + "/bin/java";
        ProcessBuilder pb = new ProcessBuilder(java, "-Xcheck:jni", "-Dtv.libdir=" + System.getProperty("tv.libdir"),
                                               "-cp", classPath(), main);
        if (itbbLevel != null) pb.environment().put("ITBB_LEVEL", itbbLevel);
        pb.redirectErrorStream(true);
        Process p = pb.start();
        // A hang guard, not a timing check: a VM kept alive by a worker never ends.
        if (!p.waitFor(120, TimeUnit.SECONDS)) {
            p.destroyForcibly();
            fail("VM did not exit");
        }
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.exitValue(), out);
        assertFalse(out.contains("WARNING in native method") || out.contains("FATAL ERROR in native method"), out);
        return out;
    }

    @Test
    @Order(9)
    void vmExitsWhileWorkersStayAttached() throws Exception {
        assertTrue(runVm("com.tavrel.nativejni.bridge.AttachExitMain", null).contains("loop done"));
    }

    @Test
    @Order(10)
    void everyAllocationLevelUnderTheVm() throws Exception {
        for (String level : new String[] {"on", "array", "off", "unknown", ""}) {
            assertTrue(runVm("com.tavrel.nativejni.bridge.AllocLevelMain", level).contains("conversions done"), level);
        }
    }
}
