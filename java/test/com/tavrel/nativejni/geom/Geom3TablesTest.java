// 3-D parts from the Java model's tables: the kernel part's ten tables rebuilt through each
// layout, the pinned row layout's shapes, the copied layouts' lists and failures, and the face
// and parameter tables read back.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.Prop;
import java.util.HashMap;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class Geom3TablesTest extends GeomTestBase {
    private static QnNativeException.Message failure(Executable e) {
        return assertThrows(QnNativeException.class, e).getMessageAt(0);
    }

    private String[] fixtureNames() {
        return new String[] {"cube", "cylinder", "sphere", "cone", "cubeWithVoid"};
    }

    private CPointer fixture(String name) {
        if (!name.equals("cone")) return geom(name);
        CPointer p = empty();
        Geom3TableFixtures.makeCone(p);
        return p;
    }

    private Geom3TableFixtures.Tables tables(CPointer g) {
        return new Geom3TableFixtures.Tables(g, geoms);
    }

    private void build55(CPointer out, int type, Geom3TableFixtures.Tables t, int[][] facInt, CPointer[] surfaces) {
        Geom3.createGeom3Part55(out, type, true, t.vtxDbl, t.vtxInt, t.edgDbl, t.edgInt, t.facDbl, facInt, t.parVtxDbl,
                t.parVtxInt, t.parEdgDbl, t.parEdgInt, t.curves, surfaces, null, prop());
    }

    // Per (face, vertex) the parameters (u, v) that the part's parameter tables give.
    private static Map<Long, double[]> paramsByFaceVertex(CPointer g) {
        int[][] ints = Geom3.getParVtxInt(g);
        double[][] uv = Geom3.getParVtxDbl(g);
        Map<Long, double[]> out = new HashMap<>();
        for (int k = 0; k < ints[0].length; ++k)
            out.put((long) ints[0][k] << 32 | ints[1][k], new double[] {uv[0][k], uv[1][k]});
        return out;
    }

    @Test
    void everyLayoutRebuildsThePart() {
        for (String name : fixtureNames()) {
            CPointer g = fixture(name);
            int type = Geom.getType(g);
            long sum = Geom.calculateCheckSum(g);
            Geom3TableFixtures.Tables t = tables(g);

            CPointer p55 = empty();
            build55(p55, type, t, t.facInt, t.surfaces);
            assertEquals(sum, Geom.calculateCheckSum(p55), name + " from the ten tables");

            CPointer p32 = empty();
            Geom3.createGeom3Part32(p32, type, true, t.vtxDbl, t.vtxInt, t.edgDbl, t.edgInt, t.facDbl,
                    t.facIntShifted(t.curves.length), t.parVtxDbl, t.parVtxInt, t.parEdgDbl, t.parEdgInt, t.joined(),
                    null, prop());
            assertEquals(sum, Geom.calculateCheckSum(p32), name + " with one manifold list");

            CPointer p31 = empty();
            new Geom3TableFixtures.Rows31(t).build(p31, type);
            expectLikeTheBuilder(name, g, t, p31);
        }
    }

    // The part made from row tables has the counts, coordinates, edge ends and senses of the
    // builder's g, whose tables t are, and its vertex parameters and face boxes within 1e-12.
    private static void expectLikeTheBuilder(String name, CPointer g, Geom3TableFixtures.Tables t, CPointer p31) {
        assertEquals(Geom.getNumVtx(g), Geom.getNumVtx(p31), name);
        assertEquals(Geom.getNumEdg(g), Geom.getNumEdg(p31), name);
        assertEquals(Geom.getNDom(g, 2), Geom.getNDom(p31, 2), name);
        assertEquals(Geom.getNDom(g, 3), Geom.getNDom(p31, 3), name);
        assertArrayEquals(t.vtxDbl, Geom.getVtxDbl(p31), name + " coordinates");
        int[][] edgInt = Geom.getEdgInt(p31);
        for (int r : new int[] {0, 1, 3}) assertArrayEquals(t.edgInt[r], edgInt[r], name + " edge row " + r);
        int[][] facInt = Geom3.getFacInt(p31);
        for (int r = 1; r < 4; ++r) assertArrayEquals(t.facInt[r], facInt[r], name + " face row " + r);
        double[][] boxes = Geom3.getFacDbl(p31);
        for (int r = 0; r < 4; ++r) assertArrayEquals(t.facDbl[r], boxes[r], 1e-12, name + " box row " + r);
        Map<Long, double[]> want = paramsByFaceVertex(g), got = paramsByFaceVertex(p31);
        assertEquals(want.keySet(), got.keySet(), name);
        for (Map.Entry<Long, double[]> e : want.entrySet())
            assertArrayEquals(e.getValue(), got.get(e.getKey()), 1e-12, name + " parameters " + e.getKey());
    }

    @Test
    void handWrittenRowTablesMakeTheCube() {
        CPointer cube = geom("cube");
        Geom3TableFixtures.Tables t = tables(cube);
        CPointer p = empty();
        Geom3TableFixtures.Rows31.handCube(t.joined()).build(p, 3);
        expectLikeTheBuilder("hand cube", cube, t, p);
    }

    @Test
    void emptyPartsAndAssemblies() {
        CPointer part = empty();
        Geom3.createGeom3(part, 2);
        assertEquals(3, GeomFixtures.sdimOf(part));
        assertEquals(2, Geom.getType(part));
        assertEquals(0, Geom.getNumVtx(part));
        CPointer assembly = empty();
        Geom3.createAssembly3(assembly, 3);
        assertEquals(3, GeomFixtures.sdimOf(assembly));
        assertEquals(0, Geom.getNumParts(assembly));
        assertEquals("Internal_geometry_error", failure(() -> Geom3.getFacDbl(assembly)).key);

        // A result that holds a geometry already keeps it.
        CPointer cube = geom("cube");
        long sum = Geom.calculateCheckSum(cube);
        assertEquals("Internal_error_JNI", failure(() -> Geom3.createGeom3(cube, 3)).key);
        Geom3TableFixtures.Tables t = tables(cube);
        assertEquals("Internal_error_JNI", failure(() -> build55(cube, 3, t, t.facInt, t.surfaces)).key);
        assertEquals(sum, Geom.calculateCheckSum(cube));
    }

    @Test
    void rowTablesArePinnedWithTheirShapes() {
        Geom3TableFixtures.Rows31 r = new Geom3TableFixtures.Rows31(tables(geom("cube")));
        // Each of the seven tables with one row too many, the edges' vertices out of range too.
        for (int table = 0; table < 7; ++table) {
            Object[] t = {r.vtx, r.edgeVtx, r.edgePar, r.edgeCurve, r.face, r.inc, r.extra};
            t[1] = new int[][] {{99}, {99}};
            if (table == 1) t[1] = new int[][] {{99}, {99}, {99}};
            else if (t[table] instanceof double[][]) t[table] = new double[((double[][]) t[table]).length + 1][0];
            else t[table] = new int[((int[][]) t[table]).length + 1][0];
            CPointer out = empty();
            Object[] a = t;
            QnNativeException.Message m = failure(() -> Geom3.createGeom3Part31(out, 3, true, (double[][]) a[0], null,
                    (int[][]) a[1], (double[][]) a[2], (int[][]) a[3], (int[][]) a[4], (int[][]) a[5], (int[][]) a[6],
                    null, r.manifolds, 1e-10));
            assertEquals("Illegal_number_of_rows", m.key, "table " + table);
            assertEquals(0, out.peer, "table " + table);
        }
        CPointer out = empty();
        double[][] irregular = {r.vtx[0], r.vtx[1], new double[3]};
        assertEquals("Irregular_number_of_columns", failure(() -> Geom3.createGeom3Part31(out, 3, true, irregular,
                null, r.edgeVtx, r.edgePar, r.edgeCurve, r.face, r.inc, r.extra, null, r.manifolds, 1e-10)).key);
        double[][] nullRow = {r.vtx[0], null, r.vtx[2]};
        assertEquals("JNI_exception", failure(() -> Geom3.createGeom3Part31(out, 3, true, nullRow, null, r.edgeVtx,
                r.edgePar, r.edgeCurve, r.face, r.inc, r.extra, null, r.manifolds, 1e-10)).key);
        // A kernel refusal names the table and column.
        int[][] badCurve = {r.edgeCurve[0].clone()};
        badCurve[0][5] = r.manifolds.length;
        QnNativeException.Message m = failure(() -> Geom3.createGeom3Part31(out, 3, true, r.vtx, null, r.edgeVtx,
                r.edgePar, badCurve, r.face, r.inc, r.extra, null, r.manifolds, 1e-10));
        assertEquals("Internal_geometry_error", m.key);
        assertEquals("tavrel3tables", m.file);
        assertEquals("edgeCurve", m.parameters.get(0)[0]);
        assertEquals("5", m.parameters.get(0)[1]);
        assertEquals(0, out.peer);

        // A ninth vertex on nothing: isolated in the domain given, or in the exterior without
        // the domain array; a null extra table is empty.
        double[][] vtx = new double[3][];
        for (int k = 0; k < 3; ++k) {
            vtx[k] = java.util.Arrays.copyOf(r.vtx[k], 9);
            vtx[k][8] = 0.5;
        }
        int[] domains = new int[9];
        domains[8] = 1;
        for (int[] given : new int[][] {domains, null}) {
            CPointer p = empty();
            Geom3.createGeom3Part31(p, -1, true, vtx, given, r.edgeVtx, r.edgePar, r.edgeCurve, r.face, r.inc, null,
                    null, r.manifolds, 1e-10);
            int[][] vi = Geom.getVtxInt(p);
            assertEquals(1, vi[0][8]);
            assertEquals(given == null ? 0 : 1, vi[1][8]);
        }
    }

    @Test
    void copiedTablesAndTheirLists() {
        CPointer cube = geom("cube");
        long sum = Geom.calculateCheckSum(cube);
        Geom3TableFixtures.Tables t = tables(cube);

        // An element with peer 0 keeps its index: the surfaces move up by one.
        CPointer[] shifted = new CPointer[t.surfaces.length + 1];
        shifted[0] = new CPointer();
        System.arraycopy(t.surfaces, 0, shifted, 1, t.surfaces.length);
        CPointer p = empty();
        build55(p, 3, t, t.facIntShifted(1), shifted);
        assertEquals(sum, Geom.calculateCheckSum(p));

        CPointer out = empty();
        CPointer[] withNull = shifted.clone();
        withNull[0] = null;
        assertEquals("JNI_exception", failure(() -> build55(out, 3, t, t.facIntShifted(1), withNull)).key);
        // The surface list's elements must hold surfaces.
        assertEquals("Internal_error_JNI", failure(() -> build55(out, 3, t, t.facInt, t.curves)).key);
        int[][] longRow = Geom3TableFixtures.copy(t.facInt);
        longRow[2] = new int[longRow[2].length + 1];
        assertEquals("Irregular_number_of_columns", failure(() -> build55(out, 3, t, longRow, t.surfaces)).key);
        int[][] badFace = t.facIntShifted(t.surfaces.length);
        QnNativeException.Message m = failure(() -> build55(out, 3, t, badFace, t.surfaces));
        assertEquals("Internal_geometry_error", m.key);
        assertEquals("facInt", m.parameters.get(0)[0]);
        assertEquals("Internal_error_JNI", failure(() -> Geom3.createGeom3Part55(out, 3, true, t.vtxDbl, t.vtxInt,
                t.edgDbl, t.edgInt, t.facDbl, t.facInt, t.parVtxDbl, t.parVtxInt, t.parEdgDbl, t.parEdgInt, t.curves,
                t.surfaces, null, new CPointer())).key);
        assertEquals(0, out.peer);

        // Empty tables make the empty part; gtol comes from the property list.
        CPointer none = empty();
        CPointer gtol = prop();
        Prop.set(gtol, "gtol", 1e-6);
        double[][] d = new double[0][];
        int[][] i = new int[0][];
        Geom3.createGeom3Part32(none, -1, true, d, i, d, i, d, i, d, i, d, i, null, null, gtol);
        assertEquals(0, Geom.getNumVtx(none));
        assertEquals(1e-6, Geom.getGTol(none), 0.0);
    }

    @Test
    void faceAndParameterTables() {
        CPointer cube = geom("cube");
        double[][] boxes = Geom3.getFacDbl(cube);
        assertEquals(4, boxes.length);
        assertArrayEquals(new double[] {0, 1, 0, 1}, new double[] {boxes[0][0], boxes[1][0], boxes[2][0], boxes[3][0]});
        int[][] facInt = Geom3.getFacInt(cube);
        assertArrayEquals(new int[] {0, 1, 2, 3, 4, 5}, facInt[0]);
        assertArrayEquals(new int[] {-1, 1, -1, 1, -1, 1}, facInt[1]);
        assertEquals(24, Geom3.getParEdgInt(cube)[0].length);
        assertEquals(24, Geom3.getParVtxDbl(cube)[0].length);
        assertEquals(0, Geom3.getParEdgDbl(cube).length);
        assertEquals(-1, Geom3.getFacInt(geom("cubeWithVoid"))[3][6]);
        assertEquals(0, Geom3.getParCurveTypes(cube).length);

        // No parameter curves: length 0 or null is accepted, length 1 fails with its box untouched.
        Geom3.getParCurves(cube, new CPointer[0]);
        Geom3.getParCurves(cube, null);
        CPointer[] one = Geom3TableFixtures.boxes(1, geoms);
        assertEquals("JNI_exception", failure(() -> Geom3.getParCurves(cube, one)).key);
        assertEquals(-1, GeomFixtures.mfdDim(one[0]));
        assertEquals("Tavrel3Part object expected", failure(() -> Geom3.getParCurves(geom("twoBlocks"), null)).detail);
    }
}
