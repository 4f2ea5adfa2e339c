// Point and 1-D geometries and single-curve and single-surface kernel parts made from Java.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class GeomCreationTest {
    private final List<CPointer> made = new ArrayList<>();

    @BeforeAll
    static void setUp() {
        GeomFixtures.register();
    }

    @AfterEach
    void tearDown() {
        for (CPointer g : made) Geom.cleanupWS(g);
    }

    private CPointer empty() {
        CPointer g = new CPointer();
        made.add(g);
        return g;
    }

    private static QnNativeException.Message failure(Executable e) {
        return assertThrows(QnNativeException.class, e).getMessageAt(0);
    }

    @Test
    void pointGeometries() {
        Object[][] cases = {{5, 0.0, 1, 1e-10}, {0, 0.0, 0, 1e-10}, {1, 1e-6, 1, 1e-6}};
        for (Object[] c : cases) {
            int flag = (Integer) c[0];
            double gtol = (Double) c[1];
            String where = "flag " + flag + " gtol " + gtol;
            CPointer p = empty();
            if (gtol == 0.0)
                Geom0.createGeom0(p, 0, flag);
            else
                Geom0.createGeom0f(p, 0, flag, gtol);
            assertEquals(c[2], Geom.getNumVtx(p), where);
            assertEquals((Double) c[3], Geom.getGTol(p), 0.0, where);
        }
        CPointer zero = empty();
        Geom0.createGeom0f(zero, 0, 1, 0.0);
        assertEquals(1e-10, Geom.getGTol(zero), 0.0);
        CPointer taken = empty();
        Geom0.createGeom0(taken, 0, 1);
        assertEquals("Internal_error_JNI", failure(() -> Geom0.createGeom0(taken, 0, 1)).key);
    }

    @Test
    void oneDimensionalPartsAndAssemblies() {
        CPointer labelled = empty();
        Geom1.createGeom1(labelled, 1, new double[] {0, 1, 3}, new int[][] {{1, 2, 0}, {0, 1, 2}});
        assertEquals(3, Geom.getNumVtx(labelled));
        assertArrayEquals(new double[] {0, 1, 3}, Geom.getVtxCoord(labelled)[0]);
        assertEquals(1e-10, Geom.getGTol(labelled), 0.0);

        CPointer tol = empty();
        Geom1.createGeom1f(tol, 1, new double[] {0, 2}, new int[][] {{1, 0}, {0, 1}}, 1e-6);
        assertEquals(1e-6, Geom.getGTol(tol), 0.0);

        CPointer sorted = empty();
        Geom1.createGeom1s(sorted, 1, new double[] {3, 0, 1});
        assertArrayEquals(new double[] {0, 1, 3}, Geom.getVtxCoord(sorted)[0]);
        assertEquals(2, Geom.getNDom(sorted, 1));

        CPointer none = empty();
        Geom1.createGeom1s(none, 1, null);
        assertEquals(0, Geom.getNumVtx(none));

        CPointer assembly = empty();
        Geom1.createAssembly1(assembly, 1);
        assertTrue(Geom.isAssembly(assembly));
    }

    @Test
    void oneDimensionalPartsRefuseBadLabels() {
        double[] xs = {0, 1, 3};
        Object[][] cases = {
            {new int[][] {{1, 2, 0}, {0, 1, 2}, {0, 0, 0}}, "Illegal_number_of_rows"},
            {new int[][] {{1, 2, 0}, {0, 1}}, "Irregular_number_of_columns"},
            {new int[][] {{1, 2, 0}, null}, "JNI_exception"},
            {new int[][] {{1, 2}, {0, 1}}, "Input_parameters_has_incompatible_sizes"},
            {null, "Input_parameters_has_incompatible_sizes"},
        };
        for (Object[] c : cases) {
            CPointer out = empty();
            assertEquals(c[1], failure(() -> Geom1.createGeom1(out, 1, xs, (int[][]) c[0])).key, (String) c[1]);
            assertEquals(0, out.peer, (String) c[1]);
        }
    }

    @Test
    void kernelPartsOfOneCurve() {
        Object[][] curves = {{2, "line2", 2, 1}, {2, "circle2", 1, 1}, {3, "line", 2, 1}, {3, "circle", 1, 1}};
        for (Object[] c : curves) {
            String where = (String) c[1];
            CPointer curve = GeomFixtures.mfd(where);
            CPointer part = empty();
            Geom.createNativeCurve(part, (Integer) c[0], curve);
            assertEquals(c[0], GeomFixtures.sdimOf(part), where);
            assertEquals(1, Geom.getType(part), where);
            assertEquals(c[2], Geom.getNumVtx(part), where);
            assertEquals(c[3], Geom.getNumEdg(part), where);
            assertTrue(GeomFixtures.mfdUseCount(curve) >= 1, where + ": the part shares the curve");
            Geom.cleanupWS(curve);
        }
        CPointer line3 = GeomFixtures.mfd("line");
        CPointer wrong = empty();
        assertEquals("Internal_error_JNI", failure(() -> Geom.createNativeCurve(wrong, 2, line3)).key);
        assertEquals(0, wrong.peer);
        Geom.cleanupWS(line3);
    }

    @Test
    void kernelPartOfOneSurfaceTakesTheRaisedTolerance() {
        Object[][] surfaces = {{1e-12, 1e-10}, {1e-6, 1e-6}};
        for (Object[] s : surfaces) {
            CPointer plane = GeomFixtures.mfd("plane");
            CPointer part = empty();
            try {
                Geom.createNativeSurface(part, plane, (Double) s[0]);
            } catch (QnNativeException e) {
                fail(e.getMessageAt(0).key + " " + e.getMessageAt(0).detail + " @" + e.getMessageAt(0).file);
            }
            assertEquals(2, Geom.getType(part));
            assertEquals(4, Geom.getNumVtx(part));
            assertEquals(4, Geom.getNumEdg(part));
            assertEquals(1, Geom.getNDom(part, 2));
            assertEquals((Double) s[1], Geom.getGTol(part), 0.0);
            Geom.cleanupWS(plane);
        }
    }
}
