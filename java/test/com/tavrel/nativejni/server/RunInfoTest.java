// A long native operation reporting to its Java runnable, polled and cancelled from Java.
package com.tavrel.nativejni.server;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.QnCallbackManager;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class RunInfoTest {
    static {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
    }

    static native long create();
    static native void destroy(long info);
    static native void initRun(long info, QnRunnable runnable, boolean convergence, boolean clear);
    static native void cancel(long info);
    static native String[] getMessages(long info);
    static native int[] getMessageDepths(long info);
    static native double[] getRunInfoValues(long info);
    static native String[] getRunInfoDescr(long info);
    /** Lets the operation leave the step it waits in. */
    static native void acknowledge(int step);
    /**
     * The operation: a level "outer" (progress scale 1/steps) and per step the progress
     * message "at step k" and a level "inner" holding the messages "step k" (outer),
     * "inner k", "native k" (from a thread that is not attached to the VM) and "attached k"
     * (from an attached worker thread); it then waits, with "inner" open, until step k is
     * acknowledged, and ends with "<CANCEL>" once cancelled.
     */
    static native void runOperation(long info, QnRunnable runnable, int steps);

    @BeforeAll
    static void loader() {
        QnCallbackManager.setCallbackLoader(RunInfoTest.class.getClassLoader());
    }

    @Test
    void progressMessagesAndLevelsArriveInOrderAndACancelEndsTheRun() throws Exception {
        final int steps = 1000, polledSteps = 12;
        QnRunnable runnable = new QnRunnable();
        long info = create();
        initRun(info, runnable, false, true);
        AtomicReference<Throwable> failure = new AtomicReference<>();
        Thread operation = new Thread(() -> {
            try {
                runOperation(info, runnable, steps);
            } catch (Throwable t) {
                failure.set(t);
            }
        });
        operation.start();
        try {

            List<String> messages = new ArrayList<>();
            List<Integer> depths = new ArrayList<>();
            double lastProgress = 0;
            int acknowledged = -1;
            while (acknowledged < polledSteps - 1) {
                synchronized (runnable) {
                    // A writer on a thread that is not attached to the VM takes only the
                    // store's lock, so it may add a message between these two calls: the
                    // lists stay complete and in order, each on its own.
                    for (String m : getMessages(info)) messages.add(m);
                    for (int d : getMessageDepths(info)) depths.add(d);
                    double[] values = getRunInfoValues(info);
                    String[] descr = getRunInfoDescr(info);
                    assertTrue(values[0] >= lastProgress - 1e-12, "progress went back");
                    lastProgress = values[0];
                    String last = messages.isEmpty() ? "" : messages.get(messages.size() - 1);
                    if (last.equals("attached " + (acknowledged + 1))) {
                        // The operation waits inside its inner level for this step's answer.
                        String at = "at step " + (acknowledged + 1);
                        assertArrayEquals(new String[] {at, "outer", "", "inner", ""}, descr);
                        assertEquals(1 + 3 * 2, values.length);
                        assertEquals((acknowledged + 2) / (double) steps, values[0], 1e-12);
                        acknowledged++;
                        acknowledge(acknowledged);
                    }
                }
                if (!operation.isAlive()) break;
                Thread.onSpinWait();
            }
            assertNull(failure.get());
            assertEquals(polledSteps - 1, acknowledged);

            Thread canceller = new Thread(() -> cancel(info));
            canceller.start();
            canceller.join();
            operation.join();
            Throwable t = failure.get();
            assertInstanceOf(QnNativeException.class, t);
            assertEquals("<CANCEL>", t.getMessage());

            List<String> expected = new ArrayList<>();
            List<Integer> expectedDepths = new ArrayList<>();
            for (int k = 0; k < polledSteps; ++k) {
                expected.addAll(List.of("step " + k, "inner " + k, "native " + k, "attached " + k));
                expectedDepths.addAll(List.of(0, 1, 1, 1));
            }
            assertEquals(expected, messages);
            assertEquals(expectedDepths, depths.subList(0, Math.min(depths.size(), expectedDepths.size())));
        } finally {
            cancel(info);
            operation.join();
            destroy(info);
        }
    }
}
