// 2-D parts and assemblies made from Java: empty ones, the unit square from each table layout,
// the DXF reader's line and point, the getters' tables given back, the grid of squares, and the
// conversion refusals that come before the kernel sees a table.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class Geom2TablesTest extends GeomTestBase {
    private final List<CPointer> mfds = new ArrayList<>();

    @AfterEach
    void releaseCurves() {
        for (CPointer c : mfds) Geom.cleanupWS(c);
    }

    private static QnNativeException.Message failure(Executable e) {
        return assertThrows(QnNativeException.class, e).getMessageAt(0);
    }

    private CPointer mfd(String name) {
        CPointer c = GeomFixtures.mfd(name);
        mfds.add(c);
        return c;
    }

    // The curves of the 2-D part g in new manifold boxes, in the getters' order.
    private CPointer[] curvesOf(CPointer g) {
        CPointer[] out = new CPointer[Geom.getNrCurves(g)];
        for (int i = 0; i < out.length; ++i) out[i] = mfd("empty");
        Geom.getCurves(g, out);
        return out;
    }

    // The part the getters' tables and curves of g give back, with g's type and flag.
    private CPointer fromGetters(CPointer g) {
        CPointer out = empty();
        Geom2.createGeom2Part32(out, Geom.getType(g), Geom.voidsAreLabeled(g), Geom.getVtxDbl(g), Geom.getVtxInt(g),
                Geom.getEdgDbl(g), Geom.getEdgInt(g), curvesOf(g), prop());
        return out;
    }

    @Test
    void emptyPartsAndAssemblies() {
        CPointer part = empty(), assembly = empty();
        Geom2.createGeom2(part, 1);
        Geom2.createAssembly2(assembly, 2);
        assertEquals(1, Geom.getType(part));
        assertEquals(0, Geom.getNumVtx(part));
        assertEquals(2, GeomFixtures.sdimOf(part));
        assertFalse(Geom.isAssembly(part));
        assertTrue(Geom.isAssembly(assembly));
        assertEquals(2, Geom.getType(assembly));
        assertEquals(2, GeomFixtures.sdimOf(assembly));
        assertEquals("Internal_geometry_error", failure(() -> Geom2.createGeom2(empty(), 5)).key);
    }

    @Test
    void unitSquareIsTheSamePartFromEachLayout() {
        CPointer a = empty(), b = empty(), c = empty();
        Geom2TableFixtures.square23(a, null);
        CPointer[] lines = curvesOf(a);
        assertEquals(4, lines.length);
        Geom2TableFixtures.square31(b, lines);
        Geom2TableFixtures.square32(c, lines, prop());
        double[][] corners = Geom2TableFixtures.squareVertices();
        for (CPointer g : new CPointer[] {a, b, c, fromGetters(a)}) {
            assertEquals(Geom.calculateCheckSum(a), Geom.calculateCheckSum(g));
            assertEquals(4, Geom.getNumVtx(g));
            assertEquals(4, Geom.getNumEdg(g));
            assertEquals(1, Geom.getNumSub(g));
            assertEquals(1e-10, Geom.getGTol(g), 0.0);
            assertArrayEquals(corners[0], Geom.getVtxCoord(g)[0]);
            assertArrayEquals(corners[1], Geom.getVtxCoord(g)[1]);
            assertArrayEquals(new double[] {1, 1, 1, 1}, Geom.getEdgLength(g), 1e-9);
        }
        // "gtol" of the options reaches the part.
        CPointer tol = empty(), options = prop();
        Prop.set(options, "gtol", 1e-6);
        Geom2TableFixtures.square32(tol, lines, options);
        assertEquals(1e-6, Geom.getGTol(tol), 0.0);
    }

    @Test
    void dxfLineAndPointAreTheReadersParts() {
        CPointer line = empty();
        Geom2TableFixtures.dxfLine(line, 1, new int[][] {{0}, {1}}, mfd("line2"));
        assertEquals(2, Geom.getNumVtx(line));
        assertEquals(1, Geom.getNumEdg(line));
        assertEquals(1, Geom.getType(line));
        assertArrayEquals(new double[][] {{0.0}, {1.0}}, Geom.getEdgParam(line));
        assertArrayEquals(new double[] {1.0}, Geom.getEdgLength(line), 1e-12);

        CPointer point = empty();
        Geom2TableFixtures.dxfPoint(point);
        assertEquals(1, Geom.getNumVtx(point));
        assertEquals(0, Geom.getNumEdg(point));
        assertArrayEquals(new int[] {1}, Geom.getVtxInt(point)[0]);

        // The reader's own refusals; a 1-based edge reaches it 1-based and is out of range.
        Object[][] refused = {{3, new int[][] {{0}, {1}}, "objDim"}, {1, new int[][] {{0}, {-1}}, "edgeVtx[0]"},
            {1, new int[][] {{1}, {2}}, "edgeVtx[0]"}};
        for (Object[] r : refused) {
            QnNativeException.Message m = failure(
                    () -> Geom2TableFixtures.dxfLine(empty(), (Integer) r[0], (int[][]) r[1], mfd("line2")));
            assertEquals("Internal_geometry_error", m.key);
            assertEquals("tavrel2dxf", m.file);
            assertTrue(m.detail.startsWith((String) r[2]), m.detail);
        }
    }

    @Test
    void gettersTablesGiveThePartBack() {
        List<CPointer> parts = new ArrayList<>();
        // (The shared fixture "squareWithHole" is no valid solid: its vertex isolated in the void
        // fails the type check of every creator.)
        for (String name : new String[] {"square", "arc"}) parts.add(geom(name));
        CPointer discs = empty();
        // The upper half disc of radius 2 (arc over [0, pi], the diameter back over 5 to 3) with
        // vertex 2 isolated in it, and the disc of radius 1 about (5, 0) on one closed edge.
        Geom2.createGeom2Part23(discs, 2, true, new double[][] {{2, -2, 0}, {0, 0, 1}}, new int[][] {{7, 7, 1}},
                new int[][] {{0, 1, -1}, {1, 0, -1}}, null, null, null,
                new double[][] {{0, 5, 0}, {Math.PI, 3, 2 * Math.PI}}, new double[][] {{0, 0, 5}, {0, 0, 0}, {2, 0, 1}},
                null, null, new int[][] {{1, 1, 2}, {0, 0, 0}}, null, null);
        assertArrayEquals(new int[][] {{0, 0, 1}, {0, 0, 1}}, Geom.getVtxInt(discs));
        assertArrayEquals(new int[] {1, -1, 1}, Geom.getEdgInt(discs)[3]);
        assertArrayEquals(new double[] {2 * Math.PI, 4, 2 * Math.PI}, Geom.getEdgLength(discs), 1e-6);
        parts.add(discs);
        for (CPointer g : parts) assertEquals(Geom.calculateCheckSum(g), Geom.calculateCheckSum(fromGetters(g)));
    }

    @Test
    void gridFromEachLayout() {
        Geom2TableFixtures.Grid grid = new Geom2TableFixtures.Grid(40);
        CPointer a = empty(), b = empty();
        grid.make23(a);
        assertEquals(41 * 41, Geom.getNumVtx(a));
        assertEquals(grid.numEdges(), Geom.getNumEdg(a));
        assertEquals(40 * 40, Geom.getNumSub(a));
        grid.make31(b, curvesOf(a));
        assertEquals(Geom.calculateCheckSum(a), Geom.calculateCheckSum(b));
        assertEquals(Geom.calculateCheckSum(a), Geom.calculateCheckSum(fromGetters(a)));
    }

    @Test
    void aSecondCreationKeepsTheFirstGeometry() {
        CPointer g = empty();
        Geom2TableFixtures.square23(g, null);
        long sum = Geom.calculateCheckSum(g), owners = GeomFixtures.useCount(g);
        CPointer[] lines = curvesOf(g);
        Executable[] again = {() -> Geom2.createGeom2(g, 2), () -> Geom2.createAssembly2(g, 2),
            () -> Geom2TableFixtures.square23(g, null), () -> Geom2TableFixtures.square31(g, lines),
            () -> Geom2TableFixtures.square32(g, lines, prop())};
        for (Executable e : again) {
            QnNativeException.Message m = failure(e);
            assertEquals("Internal_error_JNI", m.key);
            assertEquals(sum, Geom.calculateCheckSum(g));
            assertEquals(owners, GeomFixtures.useCount(g));
        }
    }

    @Test
    void conversionRefusalsComeBeforeTheKernel() {
        // A wrong row count in any pinned array is refused even where the kernel would refuse the
        // tables too (every other array then breaks its rules as well); the arrays in Java order
        // without the one never read.
        int[] rowsWanted = {2, 1, 2, 3, 4, 2, 3, 4, 1, 2, 2, 2};
        for (int k = 0; k < rowsWanted.length; ++k) {
            Object[] args = new Object[12];
            for (int j = 0; j < 12; ++j) {
                boolean doubles = j == 0 || j == 5 || j == 6 || j == 7;
                int rows = j == k ? rowsWanted[j] + 1 : rowsWanted[j];
                args[j] = doubles ? (Object) new double[rows][3] : (Object) filled(rows, 3, 9);
            }
            final Object[] a = args;
            QnNativeException.Message m = failure(() -> Geom2.createGeom2Part23(empty(), 2, true, (double[][]) a[0],
                    (int[][]) a[1], (int[][]) a[2], (int[][]) a[3], (int[][]) a[4], null, (double[][]) a[5],
                    (double[][]) a[6], (double[][]) a[7], (int[][]) a[8], (int[][]) a[9], (int[][]) a[10],
                    (int[][]) a[11]));
            assertEquals("Illegal_number_of_rows", m.key, "array " + k);
        }
        CPointer[] bad = {mfd("empty")};
        double[][] v3 = new double[3][1];
        int[][] i3 = filled(3, 1, 9);
        Executable[] rows31 = {
            () -> Geom2.createGeom2Part31(empty(), 1, true, v3, null, i3, v3, null, i3, bad, -1),
            () -> Geom2.createGeom2Part31(empty(), 1, true, null, null, i3, null, null, null, bad, -1),
            () -> Geom2.createGeom2Part31(empty(), 1, true, null, null, null, v3, null, null, bad, -1),
            () -> Geom2.createGeom2Part31(empty(), 1, true, null, null, null, null, null, i3, bad, -1)};
        for (Executable e : rows31) assertEquals("Illegal_number_of_rows", failure(e).key);

        // Rows of another length, a null row, a null curve element.
        double[][] ragged = {{0, 1, 1, 0}, {0, 0, 1}};
        assertEquals("Irregular_number_of_columns", failure(() -> Geom2.createGeom2Part31(empty(), 2, true, ragged,
                null, null, null, null, null, null, 1e-10)).key);
        assertEquals("JNI_exception", failure(() -> Geom2.createGeom2Part23(empty(), 2, true,
                new double[][] {{0, 1}, null}, null, null, null, null, null, null, null, null, null, null, null,
                null)).key);
        assertEquals("JNI_exception", failure(() -> Geom2TableFixtures.square31(empty(), new CPointer[4])).key);
        // The exchange tables are copied: a row longer than row 0 is refused, never read past.
        double[][] longer = {{0, 1, 1}, {0, 0, 1, 1}};
        assertEquals("Irregular_number_of_columns", failure(() -> Geom2.createGeom2Part32(empty(), 2, true, longer,
                new int[2][4], null, null, null, prop())).key);
        assertEquals("Internal_error_JNI", failure(() -> Geom2.createGeom2Part32(empty(), 0, true, null, null, null,
                null, null, new CPointer())).key);

        // The array that is never read, whatever it holds, and null tables as empty ones.
        CPointer plain = empty();
        Geom2TableFixtures.square23(plain, null);
        for (Object a6 : new Object[] {new int[0], "garbage", new double[][] {{1}, null}}) {
            CPointer g = empty();
            Geom2TableFixtures.square23(g, a6);
            assertEquals(Geom.calculateCheckSum(plain), Geom.calculateCheckSum(g));
        }
        CPointer none = empty();
        Geom2.createGeom2Part23(none, 0, true, null, null, null, null, null, null, null, null, null, null, null, null,
                null);
        assertEquals(0, Geom.getNumVtx(none));
    }

    private static int[][] filled(int rows, int cols, int value) {
        int[][] out = new int[rows][cols];
        for (int[] r : out) java.util.Arrays.fill(r, value);
        return out;
    }
}
