// The trace-log switches and Java threads with a native identity that another thread interrupts.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.ErrorLog;
import com.tavrel.nativejni.JniThread;
import com.tavrel.nativejni.QnNativeException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class ThreadLogTest {
    @TempDir Path dir;

    @BeforeAll
    static void setUp() {
        Fixtures.register();
    }

    @Test
    void reportLevelsAreOneBelowTheJavaOnes() {
        Object[][] table = {{1, "error"}, {2, "warning"}, {3, "info"}, {4, "jni_info"}, {5, "debug"},
                            {6, "mouse_debug"}, {0, "none"}, {7, "none"}, {-1, "none"}, {Integer.MAX_VALUE, "none"}};
        for (Object[] row : table) {
            ErrorLog.nSetReportLevel((Integer) row[0]);
            assertEquals(row[1], Fixtures.reportLevel(), "Java level " + row[0]);
        }
        ErrorLog.nSetActive(true);
        ErrorLog.nFlushAfterEachMessage(true);
        ErrorLog.nSetActive(false);
    }

    @Test
    void theOutputFileIsSetOnce() {
        assertFalse(ErrorLog.nSetOutputFile(dir.resolve("missing/trace.log").toString()));
        Path first = dir.resolve("trace \u0141.log"), second = dir.resolve("second.log");
        assertTrue(ErrorLog.nSetOutputFile(first.toString()));
        assertTrue(Files.exists(first));
        assertFalse(ErrorLog.nSetOutputFile(second.toString()));
        assertFalse(Files.exists(second));
    }

    @Test
    void anInterruptEndsTheNativeWaitOfTheAttachedThread() throws Exception {
        CPointer ws = new CPointer();
        JniThread.createNative(ws, "worker");
        assertEquals("Internal_error_JNI", Fixtures.nativeFailure(() -> JniThread.createNative(ws, "again")).getMessage());
        CountDownLatch attached = new CountDownLatch(1), go = new CountDownLatch(1);
        AtomicReference<Throwable> outcome = new AtomicReference<>();
        Thread t = new Thread(() -> {
            try {
                JniThread.attachThread(ws);
                attached.countDown();
                go.await();
                Fixtures.nativeWait(60000);
                outcome.set(new AssertionError("the wait ran to its end"));
            } catch (Throwable e) {
                outcome.set(e);
            } finally {
                JniThread.detachThread(ws);
            }
        });
        t.start();
        attached.await();
        assertFalse(JniThread.isInterrupted(ws));
        JniThread.interrupt(ws);
        assertTrue(JniThread.isInterrupted(ws));
        go.countDown();
        t.join();
        assertInstanceOf(InterruptedException.class, outcome.get());
        assertEquals("worker", outcome.get().getMessage());

        // An unregistered caller's wait is not interruptible and just ends.
        assertTrue(Fixtures.nativeWait(1));
        JniThread.cleanupNative(ws);
        assertEquals(0, ws.peer);
        JniThread.cleanupNative(ws);
        for (Runnable r : new Runnable[] {() -> JniThread.attachThread(ws), () -> JniThread.interrupt(ws),
                                          () -> JniThread.isInterrupted(ws), () -> JniThread.detachThread(ws)}) {
            QnNativeException e = Fixtures.nativeFailure(r);
            assertEquals("Internal_error_JNI", e.getMessage());
        }
    }
}
