// Adjacency of geometries seen from Java, against incidences counted by brute force from the
// geometries' own tables.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.util.Prop;
import com.tavrel.nativejni.util.VSparseExch;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class GeomAdjTest {
    @BeforeAll
    static void setUp() {
        NativeTestSupport.start(GeomAdjTest.class);
    }

    static QnNativeException failure(Runnable r) {
        return NativeTestSupport.failure(r);
    }

    /** (vertex, edge): start 1, end -1, both 2. */
    static int[][] vertexEdge(CPointer g) {
        int[][] ev = Geom.getEdgVtx(g);
        List<int[]> t = new ArrayList<>();
        for (int e = 0; e < ev[0].length; ++e) {
            if (ev[0][e] < 0) continue;
            if (ev[0][e] == ev[1][e]) {
                t.add(new int[] {ev[0][e], e, 2});
            } else {
                t.add(new int[] {ev[0][e], e, 1});
                t.add(new int[] {ev[1][e], e, -1});
            }
        }
        return sorted(t, true);
    }

    /** (boundary, label): up 1, down -1, both 2; the outside (0) and voids (negative) included. */
    static int[][] boundaryDomain(CPointer g) {
        int[][] ud = Geom.getUpDownExt(g);
        List<int[]> t = new ArrayList<>();
        for (int b = 0; b < ud[0].length; ++b) {
            int up = ud[0][b], down = ud[1][b];
            if (up == down) {
                t.add(new int[] {b, up, 2});
            } else {
                t.add(new int[] {b, up, 1});
                t.add(new int[] {b, down, -1});
            }
        }
        return sorted(t, true);
    }

    /** (edge, face) with the values of the 3-D part's table. */
    static int[][] edgeFace(CPointer g) {
        return sorted(new ArrayList<>(Arrays.asList(GeomFixtures.edgeFaceTable(g))), true);
    }

    static int[][] sorted(List<int[]> t, boolean values) {
        t.sort(Comparator.<int[]>comparingInt(x -> x[0]).thenComparingInt(x -> x[1]));
        int[][] r = new int[3][t.size()];
        for (int k = 0; k < t.size(); ++k)
            for (int j = 0; j < 3; ++j) r[j][k] = t.get(k)[j];
        if (!values) r[2] = new int[0];
        return r;
    }

    static int[][] part(int[][] rows, int i) {
        return new int[][] {rows[3 * i], rows[3 * i + 1], rows[3 * i + 2]};
    }

    @Test
    void rowsMatchTheBruteForceIncidencesIn2D() {
        for (String name : new String[] {"square", "squareWithHole", "arc"}) {
            CPointer g = GeomFixtures.geom(name);
            int[][] rows = Geom.adj(g, new int[][] {{0, 1}, {1, 2}}, false);
            assertEquals(6, rows.length, name);
            assertArrayEquals(vertexEdge(g), part(rows, 0), name + " (0, 1)");
            assertArrayEquals(boundaryDomain(g), part(rows, 1), name + " (1, 2)");
            // A second call finds the graphs sorted and gives the same arrays.
            assertArrayEquals(rows, Geom.adj(g, new int[][] {{0, 1}, {1, 2}}, false), name);
            Geom.cleanupWS(g);
        }
    }

    @Test
    void rowsMatchTheBruteForceIncidencesIn3D() {
        for (String name : new String[] {"cube", "sphere", "cylinder", "cubeWithVoid"}) {
            CPointer g = GeomFixtures.geom(name);
            int[][] rows = Geom.adj(g, new int[][] {{0, 1, 2}, {1, 2, 3}}, false);
            assertEquals(9, rows.length, name);
            assertArrayEquals(vertexEdge(g), part(rows, 0), name + " (0, 1)");
            assertArrayEquals(edgeFace(g), part(rows, 1), name + " (1, 2)");
            assertArrayEquals(boundaryDomain(g), part(rows, 2), name + " (2, 3)");
            assertArrayEquals(rows, Geom.adj(g, new int[][] {{0, 1, 2}, {1, 2, 3}}, false), name);
            Geom.cleanupWS(g);
        }
    }

    @Test
    void thirdRowOnlyForDimensionsOneApart() {
        CPointer g = GeomFixtures.geom("cube");
        int[][] rows = Geom.adj(g, new int[][] {{0, 1, 1, 2}, {1, 1, 3, 3}}, false);
        assertEquals(12, rows.length);
        // (0, 1) and (2, 3): three rows of one length.
        for (int i : new int[] {0, 3}) {
            assertEquals(rows[3 * i].length, rows[3 * i + 1].length, "pair " + i);
            assertEquals(rows[3 * i].length, rows[3 * i + 2].length, "pair " + i);
        }
        assertEquals(24, rows[0].length);
        // (1, 1) and (1, 3): two filled rows of one length, an empty third.
        for (int i : new int[] {1, 2}) {
            assertTrue(rows[3 * i].length > 0, "pair " + i);
            assertEquals(rows[3 * i].length, rows[3 * i + 1].length, "pair " + i);
            assertEquals(0, rows[3 * i + 2].length, "pair " + i);
        }
        assertEquals(0, Geom.adj(g, null, false).length);
        assertEquals(0, Geom.adj(g, new int[][] {{}, {}}, false).length);
        Geom.cleanupWS(g);
    }

    @Test
    void meshGeometryAdjacencyOfAVirtualGeometry() {
        CPointer g = GeomFixtures.geom("meshControlEdge");
        int[][] plain = Geom.adj(g, new int[][] {{1}, {2}}, false);
        int[][] mesh = Geom.adj(g, new int[][] {{1}, {2}}, true);
        assertEquals(24, plain[0].length);
        // The mesh geometry's 15 edges and 7 faces: the kept edge splits the top.
        assertEquals(15, Arrays.stream(mesh[0]).distinct().count());
        assertEquals(7, Arrays.stream(mesh[1]).distinct().count());
        Geom.cleanupWS(g);
    }

    @Test
    void malformedOrMissingPairsFail() {
        CPointer g = GeomFixtures.geom("square");
        assertEquals("Illegal_number_of_rows", failure(() -> Geom.adj(g, new int[][] {{0}}, false)).getMessageAt(0).key);
        assertEquals("Irregular_number_of_columns",
                failure(() -> Geom.adj(g, new int[][] {{0, 1}, {1}}, false)).getMessageAt(0).key);
        assertEquals("JNI_exception", failure(() -> Geom.adj(g, new int[][] {{0}, null}, false)).getMessageAt(0).key);
        // Pairs are held lower dimension first.
        QnNativeException e = failure(() -> Geom.adj(g, new int[][] {{1}, {0}}, false));
        assertEquals("Internal_geometry_error", e.getMessageAt(0).key);
        assertEquals("domadj", e.getMessageAt(0).file);
        Geom.cleanupWS(g);
    }

    @Test
    void sparseMatricesHoldTheSameTriples() {
        for (String name : new String[] {"square", "cube"}) {
            CPointer g = GeomFixtures.geom(name);
            int sdim = name.equals("square") ? 2 : 3;
            int[][] pairs = sdim == 2 ? new int[][] {{0, 1}, {1, 2}} : new int[][] {{0, 1, 2}, {1, 2, 3}};
            int[][] rows = Geom.adj(g, pairs, false);
            CPointer prop = new CPointer();
            Prop.constructProp(prop);
            Geom.adjSparse(g, pairs, prop);
            CPointer ws = new CPointer();
            VSparseExch.create(ws, prop, "adj");
            assertEquals(pairs[0].length, VSparseExch.getLen(ws), name);
            for (int i = 0; i < pairs[0].length; ++i) {
                String where = name + " pair " + i;
                int d1 = pairs[0][i], d2 = pairs[1][i];
                assertEquals(Geom.getNDom(g, d1) + (d1 == sdim ? 1 : 0), VSparseExch.getM(ws, i), where);
                assertEquals(Geom.getNDom(g, d2) + (d2 == sdim ? 1 : 0), VSparseExch.getN(ws, i), where);
                int nnz = (int) VSparseExch.getNnz(ws, i);
                assertEquals(rows[3 * i].length, nnz, where);
                int[][] idx = {new int[nnz], new int[nnz]};
                VSparseExch.getIdx(ws, idx, i);
                double[] v = new double[nnz];
                VSparseExch.getReal(ws, v, i);
                List<int[]> t = new ArrayList<>();
                for (int k = 0; k < nnz; ++k) t.add(new int[] {idx[0][k], idx[1][k], (int) v[k]});
                assertArrayEquals(part(rows, i), sorted(t, true), where);
            }
            VSparseExch.cleanupVSparseExch(ws);
            Prop.cleanupProp(prop);
            Geom.cleanupWS(g);
        }
    }

    @Test
    void checksumsAndEncodedMaps() {
        CPointer a = GeomFixtures.geom("cube"), b = GeomFixtures.geom("cube"), s = GeomFixtures.geom("sphere");
        assertEquals(Geom.calcAdjChecksum(a), Geom.calcAdjChecksum(b));
        assertNotEquals(Geom.calcAdjChecksum(a), Geom.calcAdjChecksum(s));
        // A geometry that is not virtual maps nothing.
        assertEquals(0, Geom.getGeomToMeshMapEncoded(a, 2).length);
        CPointer v = GeomFixtures.geom("meshControlEdge");
        // The composite top (face 5) is the two mesh faces 5 and 6; the split edges are two
        // mesh edges each, keys ascending.
        assertArrayEquals(new int[][] {{5, 5, 6}}, Geom.getGeomToMeshMapEncoded(v, 2));
        int[][] edges = Geom.getGeomToMeshMapEncoded(v, 1);
        assertEquals(2, edges.length);
        assertTrue(edges[0][0] < edges[1][0]);
        for (int[] row : edges) assertEquals(3, row.length);
        assertEquals(0, Geom.getGeomToMeshMapEncoded(v, 3).length);
        for (CPointer p : new CPointer[] {a, b, s, v}) Geom.cleanupWS(p);
    }
}
