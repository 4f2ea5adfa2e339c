// Association histories, virtual copies, mesh geometries and the rendering-mesh cache of
// geometries from Java.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.data.RenderDrawGeomJNI;
import com.tavrel.nativejni.data.RenderGeom3DJNI;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class GeomHistoryTest extends GeomTestBase {
    private static String key(Executable e) {
        return assertThrows(QnNativeException.class, e::run).getMessageAt(0).key;
    }

    private interface Executable {
        void run();
    }

    // The ints a history of these parents and maps serializes to: the count, then per map its
    // parent index followed by the map's own ints.
    private static int[] historyInts(int[] parents, int[][] maps) {
        assertEquals(parents.length, maps.length);
        int n = 1;
        for (int[] m : maps) n += 1 + m.length;
        int[] out = new int[n];
        out[0] = parents.length;
        int k = 1;
        for (int i = 0; i < maps.length; ++i) {
            out[k++] = parents[i];
            System.arraycopy(maps[i], 0, out, k, maps[i].length);
            k += maps[i].length;
        }
        return out;
    }

    @Test
    void unionOfTwoBlocksHasOneMapPerInputInOrder() {
        CPointer a = geom("cube"), b = geom("cube"), out = empty();
        Geom.move(b, new double[] {0.5, 0, 0}, prop(), prop());
        Geom.comp(out, new CPointer[] {a, b}, 3, prop(), prop(), null, null);
        assertEquals(2, Geom.getNInputObjects(out));
        int[] h = Geom.getAssocHistorySerialization(out);
        assertNotNull(h);
        // Read after the call, so the maps are the folded ones the call wrote.
        int[][] maps = GeomFixtures.historyMapInts(out);
        assertEquals(2, maps.length);
        // The maps differ, so maps in the wrong order would not match.
        assertFalse(Arrays.equals(maps[0], maps[1]));
        assertArrayEquals(historyInts(new int[] {0, 1}, maps), h);
        // The fold is done once: a second call gives the same ints.
        assertArrayEquals(h, Geom.getAssocHistorySerialization(out));
    }

    @Test
    void historiesMadeFromJava() {
        CPointer g = geom("cube");
        assertNull(Geom.getAssocHistorySerialization(g));
        assertEquals(0, Geom.getNInputObjects(g));

        assertNull(GeomFixtures.historyMapInts(g));
        Geom.setIdentityAssocHistory(g);
        assertEquals(1, Geom.getNInputObjects(g));
        int[] h = Geom.getAssocHistorySerialization(g);
        int[][] maps = GeomFixtures.historyMapInts(g);
        assertTrue(maps[0].length > 0);
        assertArrayEquals(historyInts(new int[] {0}, maps), h);

        // Inputs without an association, an empty box among them, give no parent maps.
        CPointer none = empty();
        Geom.createGeom(none);
        Geom.create35aAssocHistory(g, new CPointer[] {geom("square"), none});
        assertEquals(0, Geom.getNInputObjects(g));
        assertEquals("JNI_exception", key(() -> Geom.create35aAssocHistory(g, new CPointer[] {null})));
    }

    @Test
    void virtualCopiesAndMeshGeometries() {
        CPointer real = geom("cube"), composite = geom("compositeFace"), control = geom("meshControlEdge");
        assertEquals("Unsupported_operation_on_this_type_of_object", key(() -> Geom.duplicateVirtual(real, empty())));
        assertEquals("Unsupported_operation_on_this_type_of_object",
                     key(() -> Geom.automaticVirtualProcessing(real, prop(), prop(), null, null)));
        CPointer copy = empty();
        Geom.duplicateVirtual(composite, copy);
        assertEquals(6, Geom.getNDom(copy, 2));

        // A real geometry is its own mesh geometry: the box stored holds none.
        CPointer self = empty();
        Geom.getMeshGeom(self, real, null);
        assertNotEquals(0, self.peer);
        QnNativeException e = assertThrows(QnNativeException.class, () -> Geom.getNumVtx(self));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);

        CPointer mesh = empty();
        Geom.getMeshGeom(mesh, control, new int[0][]);
        assertEquals(10, Geom.getNumVtx(mesh));
        assertEquals(7, Geom.getNDom(mesh, 2));
    }

    @Test
    void renderDataFromTheCacheLeavesOtherDimensionsAlone() {
        CPointer render = new CPointer();
        GeomFixtures.makeRenderBox(render);
        try {
            // A 2-D geometry and an empty cache change nothing and raise nothing.
            Geom.getRenderDrawGeomFromRenderingMeshCache(geom("square"), render, 0);
            Geom.getRenderDrawGeomFromRenderingMeshCache(geom("cube"), render, 1);
            Geom.getRenderDrawGeomFromRenderingMeshCache(geom("compositeFace"), render, 0);
        } finally {
            com.tavrel.nativejni.SerializableProxy.cleanupWS(render);
        }
    }

    // Render data of g's cache slot at level 1 in a new 3-D carrier: per face (1-based rows), the
    // coordinates of its render vertices; null rows when the cache has nothing for the slot.
    private static float[][] renderedFaces(CPointer g) {
        CPointer render = new CPointer();
        RenderGeom3DJNI.initWS(render);
        try {
            Geom.getRenderDrawGeomFromRenderingMeshCache(g, render, 1);
            if (RenderDrawGeomJNI.getMLRenderTriSize(render) == 0) return null;
            int[] faces = new int[Geom.getNDom(g, 2)];
            for (int f = 0; f < faces.length; ++f) faces[f] = f + 1;
            return RenderDrawGeomJNI.getRenderVertices(render, 2, faces);
        } finally {
            RenderGeom3DJNI.cleanupWS(render);
        }
    }

    @Test
    void renderingMeshCacheIsAssembledFromTheSourcesThroughTheGraph() {
        CPointer a = empty(), b = empty(), union = empty();
        GeomFixtures.renderedBlock(0, a);
        GeomFixtures.renderedBlock(3, b);
        Geom.comp(union, new CPointer[] {a, b}, 3, prop(), prop(), null, null);
        assertNotNull(renderedFaces(a));
        assertNull(renderedFaces(union));
        CPointer m = new CPointer();
        GeomManagerJNI.create(m);
        try {
            GeomManagerJNI.addAssoc(m, new CPointer[] {a, b}, new int[][] {{1}, {2}}, new int[0][], 0);
            GeomManagerJNI.addAssoc(m, new CPointer[] {union}, new int[][] {{3}}, new int[][] {{1}, {2}}, 0);
            CPointer options = prop();
            Prop.set(options, "inAssocIDs", new int[][] {{1}, {2}});
            Prop.set(options, "outAssocIDs", new int[0][]);
            Prop.set(options, "thisAssocID", new int[] {3});

            // An empty source stops the assembly as a virtual one does: the cache stays empty.
            CPointer none = empty();
            Geom.createGeom(none);
            for (CPointer stop : new CPointer[] {none, geom("compositeFace")}) {
                Geom.assembleRenderingMeshCache(union, new CPointer[] {a, stop}, m, options);
                assertNull(renderedFaces(union));
            }

            Geom.assembleRenderingMeshCache(union, new CPointer[] {a, b}, m, options);
            float[][] rendered = renderedFaces(union);
            assertNotNull(rendered);
            double[][] xyz = Geom.getVtxCoord(union);
            int[][] faceVertices = GeomFixtures.faceVertices(union);
            assertEquals(12, faceVertices.length);
            // Every face's render vertices lie in the box of the face's own corners.
            for (int f = 0; f < faceVertices.length; ++f) {
                assertTrue(rendered[f].length >= 9, "face " + f);
                for (int i = 0; i < 3; ++i) {
                    double lo = Double.POSITIVE_INFINITY, hi = Double.NEGATIVE_INFINITY;
                    for (int v : faceVertices[f]) {
                        lo = Math.min(lo, xyz[i][v]);
                        hi = Math.max(hi, xyz[i][v]);
                    }
                    for (int k = i; k < rendered[f].length; k += 3) {
                        assertTrue(rendered[f][k] >= lo - 1e-6 && rendered[f][k] <= hi + 1e-6,
                                   "face " + f + " coordinate " + i);
                    }
                }
            }
        } finally {
            GeomManagerJNI.cleanupWS(m);
        }
    }
}
