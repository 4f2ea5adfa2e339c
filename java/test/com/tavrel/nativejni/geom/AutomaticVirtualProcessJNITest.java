// Detail removal driven from Java as the native end-to-end harness drives it: the process made
// for the notched box and stored under "virtopprocess", the harness's render handed over before
// every call that needs one, calls until "VirtOpContinue" is 0, the report against the harness's
// own run; a cancel, the default process, the render levels and the refusals.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.data.RenderDraw3DJNI;
import com.tavrel.nativejni.mesh.Mesh;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class AutomaticVirtualProcessJNITest extends GeomTestBase {
    private static final double NOTCH = 0.03;
    private final List<CPointer> processes = new ArrayList<>();
    private QnRunnable runnable;
    private CPointer info;
    private final List<Integer> renders = new ArrayList<>();

    @BeforeEach
    void startRun() {
        runnable = new QnRunnable();
        info = new CPointer();
        runnable.createRunInfo(info);
        runnable.initRun(info, false, true);
    }

    @AfterEach
    void release() {
        for (CPointer p : processes) AutomaticVirtualProcessJNI.cleanupWS(p);
        runnable.cleanupWS(info);
    }

    private static void assertKey(String key, String file, QnNativeException e) {
        assertEquals(key, e.getMessageAt(0).key);
        if (file != null) assertEquals(file, e.getMessageAt(0).file);
    }

    private CPointer process() {
        CPointer p = new CPointer();
        processes.add(p);
        return p;
    }

    // The harness's sizes: 0.5 absolute, no relative size, continuity 0.2; every step at its
    // default.
    private CPointer defaultOptions() {
        CPointer p = prop();
        Prop.init(p, "maxrelsize", 0.0);
        Prop.init(p, "maxabssize", 0.5);
        Prop.init(p, "contangletol", 0.2);
        return p;
    }

    // The harness's edge run: only the short-edge and continuous-vertex steps.
    private CPointer edgeOptions() {
        CPointer p = defaultOptions();
        for (String k : new String[] {"shortedges", "smallfaces", "sliverfaces", "contvertices", "narrowfaceregions",
                     "thindomains"})
            Prop.init(p, k, k.equals("shortedges") || k.equals("contvertices") ? "on" : "off");
        return p;
    }

    private CPointer notchBox() {
        CPointer g = empty();
        AvpFixtures.notchBox(NOTCH, g);
        return g;
    }

    // A process over g for the options, stored under "virtopprocess" in a new list.
    private CPointer[] stored(CPointer g, CPointer options) {
        CPointer mesh = empty();
        Geom.getMeshGeom(mesh, g, new int[0][]);
        CPointer ws = process();
        AutomaticVirtualProcessJNI.initWithGeomProp(ws, g, mesh, options);
        CPointer in = prop();
        Prop.initAutomaticVirtualProcess(in, "virtopprocess", ws);
        Prop.check(in, "virtopprocess", false);
        return new CPointer[] {ws, in};
    }

    private void renderFor(CPointer ws, CPointer g) {
        int level = AutomaticVirtualProcessJNI.getNextRenderLevel(ws);
        if (level == -1) return;
        renders.add(level);
        CPointer rd = new CPointer();
        AvpFixtures.render(g, level, rd);
        AutomaticVirtualProcessJNI.setRenderGeom(ws, rd, level);
        RenderDraw3DJNI.cleanupWS(rd);
    }

    // One call after its render: "VirtOpContinue".
    private int step(CPointer ws, CPointer in, CPointer g) {
        renderFor(ws, g);
        CPointer out = prop();
        boolean applied = Geom.automaticVirtualProcessing(g, in, out, runnable, info);
        int cont = Prop.getInt(out, "VirtOpContinue");
        return applied ? Math.max(cont, 1) : cont;
    }

    // The Java run to its end: its report against the harness's, the geometry it leaves against
    // the harness's, and the renders it was handed.
    private String[][] runToTheEnd(CPointer options) {
        String[][] expected = AvpFixtures.harnessTable(NOTCH, options);
        long harnessChecksum = AvpFixtures.lastChecksum();
        renders.clear();
        CPointer g = notchBox();
        long start = Geom.calculateCheckSum(g);
        CPointer[] p = stored(g, options);
        CPointer ws = p[0], in = p[1];
        assertEquals(0.5, AutomaticVirtualProcessJNI.getMaxAbsSize(ws));
        // The absolute size over the unit box's scale.
        assertEquals(0.5, AutomaticVirtualProcessJNI.getMaxRelSize(ws), 1e-12);
        int calls = 0, cont;
        do {
            cont = step(ws, in, g);
            assertTrue(++calls < 200);
        } while (cont == 1);
        assertEquals(0, cont);
        // Some steps measured the render they were handed.
        assertFalse(renders.isEmpty());
        for (int level : renders) assertTrue(level == 0 || level == 13, "level " + level);
        assertEquals(-1, AutomaticVirtualProcessJNI.getNextRenderLevel(ws));
        String[][] report = AutomaticVirtualProcessJNI.getRemovedDetailsInfo(ws);
        assertArrayEquals(expected, report);
        assertTrue(AutomaticVirtualProcessJNI.anyDetailFound(ws));
        assertNotEquals(start, Geom.calculateCheckSum(g));
        assertEquals(harnessChecksum, Geom.calculateCheckSum(g));

        // The list hands back the process itself, not a copy.
        CPointer back = process();
        AutomaticVirtualProcessJNI.init(back);
        Prop.getAutomaticVirtualProcess(in, "virtopprocess", back);
        assertArrayEquals(expected, AutomaticVirtualProcessJNI.getRemovedDetailsInfo(back));
        assertEquals(-1, AutomaticVirtualProcessJNI.getNextRenderLevel(back));
        return report;
    }

    @Test
    void stepByStepRunsReportWhatTheHarnessRemoves() {
        // The nine notch edges collapse.
        assertArrayEquals(new String[][] {{"Collapsed_edges", "9"}}, runToTheEnd(edgeOptions()));
        // With every step on, the notch's three small faces go instead.
        assertArrayEquals(new String[][] {{"Collapsed_faces", "3"}}, runToTheEnd(defaultOptions()));
    }

    @Test
    void aCancelStopsBeforeTheCallWithTheQueueUnmoved() {
        CPointer g = notchBox();
        long start = Geom.calculateCheckSum(g);
        CPointer[] p = stored(g, edgeOptions());
        int level = AutomaticVirtualProcessJNI.getNextRenderLevel(p[0]);
        runnable.cancel(info);
        assertEquals(-1, step(p[0], p[1], g));
        assertEquals(level, AutomaticVirtualProcessJNI.getNextRenderLevel(p[0]));
        assertEquals(start, Geom.calculateCheckSum(g));
        assertEquals(0, AutomaticVirtualProcessJNI.getRemovedDetailsInfo(p[0]).length);
    }

    @Test
    void aDefaultProcessIsFinishedAndReportsNothing() {
        CPointer ws = process();
        AutomaticVirtualProcessJNI.init(ws);
        assertEquals(-1, AutomaticVirtualProcessJNI.getNextRenderLevel(ws));
        assertEquals(0, AutomaticVirtualProcessJNI.getRemovedDetailsInfo(ws).length);
        assertFalse(AutomaticVirtualProcessJNI.anyDetailFound(ws));
        AutomaticVirtualProcessJNI.cleanupWS(ws);
        assertEquals(0, ws.peer);
        AutomaticVirtualProcessJNI.cleanupWS(ws);
    }

    @Test
    void renderLevelsOutsideTheProcessesAreRefused() {
        CPointer g = notchBox();
        CPointer ws = process();
        AutomaticVirtualProcessJNI.init(ws);
        CPointer rd = new CPointer();
        AvpFixtures.render(g, 0, rd);
        try {
            for (int level : new int[] {0, 13, -1}) AutomaticVirtualProcessJNI.setRenderGeom(ws, rd, level);
            for (int level : new int[] {1, 12, -2})
                assertKey("Internal_error_remove_details", null, assertThrows(QnNativeException.class,
                        () -> AutomaticVirtualProcessJNI.setRenderGeom(ws, rd, level)));
        } finally {
            RenderDraw3DJNI.cleanupWS(rd);
        }
    }

    @Test
    void theMesherFacingGeometryIsAGeometryOrAMesh() {
        CPointer g = notchBox();
        CPointer meshGeom = empty();
        Geom.getMeshGeom(meshGeom, g, new int[0][]);
        CPointer mesh = new CPointer();
        Mesh.initWS(mesh);
        try {
            for (CPointer m : new CPointer[] {meshGeom, g, mesh}) {
                CPointer ws = process();
                AutomaticVirtualProcessJNI.initWithGeomProp(ws, g, m, edgeOptions());
                assertEquals(0.5, AutomaticVirtualProcessJNI.getMaxAbsSize(ws));
            }
        } finally {
            Mesh.cleanupWS(mesh);
        }
    }

    @Test
    void refusalsCarryTheClassKeysAndStoreNothing() {
        CPointer g = notchBox();
        CPointer ws = process();
        // A mesher-facing work space of another family.
        QnNativeException e = assertThrows(QnNativeException.class,
                () -> AutomaticVirtualProcessJNI.initWithGeomProp(ws, g, prop(), edgeOptions()));
        assertKey("Internal_error_JNI", null, e);
        assertEquals(0, ws.peer);
        // Options the process refuses.
        CPointer bad = edgeOptions();
        Prop.set(bad, "maxabssize", -1.0);
        CPointer mesh = empty();
        Geom.getMeshGeom(mesh, g, new int[0][]);
        assertKey("Invalid_property_value", null, assertThrows(QnNativeException.class,
                () -> AutomaticVirtualProcessJNI.initWithGeomProp(ws, g, mesh, bad)));
        assertEquals(0, ws.peer);
        // An occupied work space.
        AutomaticVirtualProcessJNI.init(ws);
        long peer = ws.peer;
        assertKey("Internal_error_JNI", null,
                assertThrows(QnNativeException.class, () -> AutomaticVirtualProcessJNI.init(ws)));
        assertEquals(peer, ws.peer);
        // A query without a process.
        assertKey("Internal_error_JNI", null, assertThrows(QnNativeException.class,
                () -> AutomaticVirtualProcessJNI.getNextRenderLevel(new CPointer())));
        // A stored process read into a work space of another family.
        CPointer in = prop();
        Prop.initAutomaticVirtualProcess(in, "virtopprocess", ws);
        CPointer other = empty();
        Geom.getMeshGeom(other, g, new int[0][]);
        assertKey("Internal_error_JNI", null, assertThrows(QnNativeException.class,
                () -> Prop.getAutomaticVirtualProcess(in, "virtopprocess", other)));
    }
}
