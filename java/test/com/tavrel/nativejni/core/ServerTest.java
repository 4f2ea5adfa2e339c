// The server package: a run polled and cancelled from Java, and log levels opened from Java.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.server.QnRunLog;
import com.tavrel.nativejni.server.QnRunnable;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Consumer;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class ServerTest {
    @BeforeAll
    static void setUp() {
        Fixtures.register();
    }

    @Test
    void everyMethodNeedsItsWorkSpace() {
        QnRunnable r = new QnRunnable();
        CPointer none = new CPointer();
        List<Consumer<CPointer>> calls = new ArrayList<>(List.of(
            p -> r.initRun(p, false, false), r::cancel, p -> r.stop(p, 0),
            p -> assertEquals(0, r.getNLogs(p)), p -> assertEquals(0, r.getNMessages(p)),
            p -> assertNull(r.getRunInfoDescr(p)), p -> assertNull(r.getRunInfoValues(p)),
            p -> assertNull(r.getRunInfoStoppable(p)), p -> assertNull(r.getMessageDepths(p)),
            p -> assertNull(r.getMessages(p)), p -> assertNull(r.getConvDescr(p)), p -> assertNull(r.getConvTitle(p)),
            p -> assertNull(r.getConvXlabel(p)), p -> assertNull(r.getConvYlabel(p)), p -> assertNull(r.getConvAxis(p)),
            p -> assertNull(r.getConvergence(p)), p -> assertNull(r.getSolverPlotTitles(p)),
            p -> assertNull(r.getSolverPlotTitlesLocal(p)), p -> assertNull(r.getSolverPlotData(p)),
            p -> r.setProgressMessage(p, "x"),
            p -> QnRunLog.createNativeRunLog(new CPointer(), p, r, "d", false), p -> QnRunLog.setParam(p, "n", 1),
            p -> QnRunLog.setProgress(p, 0.5), p -> QnRunLog.setProgressScale(p, 2), p -> QnRunLog.setDescription(p, "d"),
            p -> assertFalse(QnRunLog.isStopped(p)), p -> QnRunLog.addWarning(p, "w"), p -> QnRunLog.addMessage(p, "m"),
            p -> QnRunLog.addGUIMessage(p, "g")));
        for (int i = 0; i < calls.size(); ++i) {
            Consumer<CPointer> call = calls.get(i);
            QnNativeException e = Fixtures.nativeFailure(() -> call.accept(none));
            assertEquals("Internal_error_JNI", e.getMessage(), "call " + i);
        }
        QnNativeException e = Fixtures.nativeFailure(() -> r.getNLogs(none));
        assertEquals("qnjutil", e.getMessageAt(0).file);
        r.cleanupWS(none);
        QnRunLog.cleanupWS(none);
    }

    @Test
    void aRunIsPolledAndItsLogsCloseTheirLevels() {
        QnRunnable r = new QnRunnable();
        CPointer info = new CPointer();
        r.createRunInfo(info);
        CPointer early = new CPointer();
        QnRunLog.createNativeRunLog(early, info, r, "before the run", true);
        assertTrue(QnRunLog.isStopped(early));
        QnRunLog.cleanupWS(early);

        r.initRun(info, true, true);
        CPointer log = new CPointer();
        QnRunLog.createNativeRunLog(log, info, r, "outer \u0141", true);
        QnRunLog.setParam(log, "step", 3);
        QnRunLog.setProgress(log, 0.5);
        QnRunLog.addMessage(log, "z\u00f3\u0142w");
        QnRunLog.addGUIMessage(log, "shown");
        assertEquals(1, r.getNLogs(info));
        assertEquals(2, r.getNMessages(info));
        String[] descr = r.getRunInfoDescr(info);
        assertEquals("outer \u0141", descr[1]);
        assertEquals("step", descr[2]);
        assertArrayEquals(new int[] {1}, r.getRunInfoStoppable(info));
        String[] messages = r.getMessages(info);
        assertEquals("z\u00f3\u0142w", messages[0]);
        assertEquals("GUILOG: shown", messages[1]);
        assertEquals(0, r.getMessages(info).length);
        assertEquals(0.5, r.getRunInfoValues(info)[0], 1e-12);

        QnRunLog.cleanupWS(log);
        assertEquals(0, log.peer);
        assertEquals(0, r.getNLogs(info));
        // The closed level's progress went to the run's base.
        assertEquals(0.5, r.getRunInfoValues(info)[0], 1e-12);
        QnRunLog.cleanupWS(log);
        r.cleanupWS(info);
        r.cleanupWS(info);
    }

    @Test
    void convergenceIsDrainedByAPoll() {
        QnRunnable r = new QnRunnable();
        CPointer info = new CPointer();
        r.createRunInfo(info);
        r.initRun(info, true, true);
        Fixtures.addConvergence(info, new double[] {1.0, 0.5, 0.25});
        double[][] first = r.getConvergence(info);
        assertTrue(Arrays.stream(first).anyMatch(row -> row.length > 0), Arrays.deepToString(first));
        double[][] second = r.getConvergence(info);
        assertEquals(first.length, second.length);
        for (double[] row : second) assertEquals(0, row.length);
        r.cleanupWS(info);
    }

    @Test
    void aCancelFromAnotherThreadReachesTheRun() throws Exception {
        QnRunnable r = new QnRunnable();
        CPointer info = new CPointer();
        r.createRunInfo(info);
        r.initRun(info, false, true);
        Thread canceller = new Thread(() -> {
            try {
                Thread.sleep(50);
            } catch (InterruptedException e) {
                return;
            }
            r.cancel(info);
        });
        canceller.start();
        assertTrue(Fixtures.awaitCancel(info, 20000));
        canceller.join();
        r.cleanupWS(info);
    }
}
