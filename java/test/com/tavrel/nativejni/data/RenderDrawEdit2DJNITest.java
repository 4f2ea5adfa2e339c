// The sketch carrier's work space: the fixture's vertices and edges as Java reads them, copies
// and shares of the carrier, the typed reads that refuse other carriers, and the readers' frame.
package com.tavrel.nativejni.data;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.SerializableProxy;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class RenderDrawEdit2DJNITest {
    private final List<CPointer> made = new ArrayList<>();

    @BeforeAll
    static void start() {
        RenderFixtures.start();
    }

    @AfterEach
    void tearDown() {
        RenderFixtures.failNext(0);
        for (CPointer p : made) RenderDrawEdit2DJNI.cleanupWS(p);
    }

    private CPointer sketch() {
        CPointer p = empty();
        RenderFixtures.make(p, "sketch", 0);
        return p;
    }

    private CPointer empty() {
        CPointer p = new CPointer();
        made.add(p);
        return p;
    }

    private static double[][] rows(CPointer p, int edge) {
        return RenderDrawEdit2DJNI.getEdgeData(p, edge);
    }

    @Test
    void readersGiveTheFixtureRows() {
        CPointer p = sketch();
        assertEquals(3, RenderDrawEdit2DJNI.getNVertices(p));
        assertEquals(3, RenderDrawEdit2DJNI.getNEdges(p));
        assertArrayEquals(new double[] {1.0, 0.0}, RenderDrawEdit2DJNI.getVertexData(p, 1));
        assertArrayEquals(new double[] {0.0, 1.0}, RenderDrawEdit2DJNI.getVertexData(p, 2));
        assertFalse(RenderDrawEdit2DJNI.isVertexModified(p, 0));
        assertTrue(RenderDrawEdit2DJNI.isVertexModified(p, 1));

        // A degree-1 line.
        assertEquals(1, RenderDrawEdit2DJNI.getEdgeDegree(p, 0));
        assertArrayEquals(new double[][] {{0, 0, 1}, {1, 0, 1}}, rows(p, 0));
        assertFalse(RenderDrawEdit2DJNI.isEdgeModified(p, 0));
        // The rational quadratic quarter circle: its middle weight is sqrt(2)/2, and every point
        // of it lies on the unit circle.
        assertEquals(2, RenderDrawEdit2DJNI.getEdgeDegree(p, 1));
        double[][] arc = rows(p, 1);
        assertArrayEquals(new double[][] {{1, 0, 1}, {1, 1, Math.sqrt(2) / 2}, {0, 1, 1}}, arc);
        for (double t = 0; t <= 1; t += 0.125) {
            double[] b = {(1 - t) * (1 - t), 2 * t * (1 - t), t * t};
            double x = 0, y = 0, w = 0;
            for (int i = 0; i < 3; ++i) {
                x += b[i] * arc[i][2] * arc[i][0];
                y += b[i] * arc[i][2] * arc[i][1];
                w += b[i] * arc[i][2];
            }
            assertEquals(1.0, Math.hypot(x / w, y / w), 1e-12, "t = " + t);
        }
        assertTrue(RenderDrawEdit2DJNI.isEdgeModified(p, 1));
        // No control points; deleted, so not modified although its modified flag is set.
        assertEquals(0, rows(p, 2).length);
        assertFalse(RenderDrawEdit2DJNI.isEdgeModified(p, 2));
    }

    @Test
    void numbersOutsideTheCarrierAreRefusedByIt() {
        CPointer p = sketch();
        List<Consumer<Integer>> readers = List.of(n -> RenderDrawEdit2DJNI.getVertexData(p, n),
                n -> RenderDrawEdit2DJNI.isVertexModified(p, n), n -> RenderDrawEdit2DJNI.getEdgeDegree(p, n),
                n -> RenderDrawEdit2DJNI.getEdgeData(p, n), n -> RenderDrawEdit2DJNI.isEdgeModified(p, n));
        for (Consumer<Integer> r : readers)
            for (int n : new int[] {-1, 3, Integer.MIN_VALUE})
                assertEquals("Invalid_data_carrier_index", RenderFixtures.key(() -> r.accept(n)), "n = " + n);
    }

    @Test
    void readersAndCopyFromRefuseAnotherCarrierOrNone() {
        CPointer sketch = sketch();
        CPointer other = empty();
        RenderDraw2DJNI.initWS(other);
        CPointer emptyBox = empty();
        RenderFixtures.makeEmptyRenderBox(emptyBox);
        CPointer none = empty();
        CPointer serial = empty();
        RenderFixtures.make(serial, "postData", 0);
        List<Consumer<CPointer>> methods = List.of(RenderDrawEdit2DJNI::getNVertices, RenderDrawEdit2DJNI::getNEdges,
                p -> RenderDrawEdit2DJNI.getVertexData(p, 0), p -> RenderDrawEdit2DJNI.isVertexModified(p, 0),
                p -> RenderDrawEdit2DJNI.getEdgeDegree(p, 0), p -> RenderDrawEdit2DJNI.getEdgeData(p, 0),
                p -> RenderDrawEdit2DJNI.isEdgeModified(p, 0), p -> RenderDrawEdit2DJNI.copyFrom(p, sketch),
                p -> RenderDrawEdit2DJNI.copyFrom(sketch, p));
        for (CPointer bad : new CPointer[] {other, emptyBox, none, serial})
            for (Consumer<CPointer> m : methods) {
                QnNativeException e = RenderFixtures.failure(() -> m.accept(bad));
                assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
            }
        // The refused copies changed nothing.
        assertEquals(3, RenderDrawEdit2DJNI.getNEdges(sketch));
        assertTrue(RenderFixtures.className(other).endsWith("RenderDraw2D"));
        // The detail names the class the method needs.
        String detail = RenderFixtures.failure(() -> RenderDrawEdit2DJNI.getNEdges(other)).getMessageAt(0).detail;
        assertTrue(detail.contains("RenderDrawEdit2D"), detail);
        SerializableProxy.cleanupWS(serial);
    }

    @Test
    void copyFromMakesAnIndependentCopy() {
        CPointer source = sketch();
        CPointer target = empty();
        RenderDrawEdit2DJNI.initWS(target, 4, "copy");
        RenderDrawEdit2DJNI.copyFrom(target, source);
        assertFalse(RenderFixtures.sameObject(target, source));
        assertArrayEquals(rows(source, 1), rows(target, 1));
        assertEquals("wp1", RenderCarrierFixtures.label(target));
        // The copy stays when the source is emptied, and a copy from itself changes nothing.
        CPointer blank = empty();
        RenderDrawEdit2DJNI.initWS(blank);
        RenderDrawEdit2DJNI.copyFrom(source, blank);
        assertEquals(0, RenderDrawEdit2DJNI.getNEdges(source));
        RenderDrawEdit2DJNI.copyFrom(target, target);
        assertEquals(3, RenderDrawEdit2DJNI.getNEdges(target));
        assertTrue(RenderDrawEdit2DJNI.isVertexModified(target, 1));
    }

    @Test
    void connectNativeLeavesTheOldBoxWithItsCopier() {
        CPointer ws = sketch();
        CPointer copier = new CPointer();
        copier.peer = ws.peer;
        RenderCarrierFixtures.watch(ws);
        RenderDrawEdit2DJNI.connectNative(ws);
        assertNotEquals(copier.peer, ws.peer);
        assertTrue(RenderFixtures.sameObject(ws, copier));
        assertEquals(2, RenderFixtures.useCount(ws));
        // Freeing the new box leaves the carrier alive in the old one.
        RenderDrawEdit2DJNI.cleanupWS(ws);
        assertEquals(0, ws.peer);
        assertEquals(3, RenderDrawEdit2DJNI.getNVertices(copier));
        assertEquals(1, RenderFixtures.useCount(copier));
        RenderDrawEdit2DJNI.cleanupWS(copier);
        assertTrue(RenderCarrierFixtures.released());
        // Without a work space nothing changes.
        assertEquals("Internal_error_JNI", RenderFixtures.key(() -> RenderDrawEdit2DJNI.connectNative(ws)));
        assertEquals(0, ws.peer);
    }

    @Test
    void initWSKeepsFlagsAndLabel() {
        CPointer p = empty();
        RenderDrawEdit2DJNI.initWS(p, 9, "sk\u0100etch");
        assertArrayEquals(new int[] {7, 0, 9, 12}, RenderCarrierFixtures.codes(p));
        assertEquals("sk_etch", RenderCarrierFixtures.label(p));
        CPointer q = empty();
        RenderDrawEdit2DJNI.initWS(q, 1, null);
        assertEquals("", RenderCarrierFixtures.label(q));
        assertEquals(0, RenderDrawEdit2DJNI.getNVertices(q));
        // A CPointer that has a work space keeps it.
        long peer = q.peer;
        assertEquals("Internal_error_JNI", RenderFixtures.key(() -> RenderDrawEdit2DJNI.initWS(q)));
        assertEquals(peer, q.peer);
    }

    @Test
    void readerFailuresTakeTheGraphicsKeys() {
        CPointer p = sketch();
        record Reader(String name, Runnable call) {}
        Reader[] readers = {new Reader("getVertexData", () -> RenderDrawEdit2DJNI.getVertexData(p, 0)),
                new Reader("isVertexModified", () -> RenderDrawEdit2DJNI.isVertexModified(p, 0)),
                new Reader("getEdgeDegree", () -> RenderDrawEdit2DJNI.getEdgeDegree(p, 0)),
                new Reader("getEdgeData", () -> RenderDrawEdit2DJNI.getEdgeData(p, 1)),
                new Reader("isEdgeModified", () -> RenderDrawEdit2DJNI.isEdgeModified(p, 1))};
        for (Reader r : readers) {
            RenderFixtures.failNext(RenderFixtures.BAD_ALLOC);
            QnNativeException e = RenderFixtures.failure(r.call());
            assertEquals("Out_of_memory_graphics3d", e.getMessageAt(0).key, r.name());
            assertEquals("renderdrawedit2djni", e.getMessageAt(0).file, r.name());
            RenderFixtures.failNext(RenderFixtures.RUNTIME_ERROR);
            e = RenderFixtures.failure(r.call());
            assertEquals("Internal_error_graphics3d", e.getMessageAt(0).key, r.name());
            assertTrue(e.getMessageAt(0).detail.contains("failure hook"), r.name());
        }
        // Each arming fails one call.
        assertEquals(2, RenderDrawEdit2DJNI.getEdgeDegree(p, 1));
    }
}
