// Tests of the 3-D primitives, sweeps, edge extraction, manifold bodies and placement from Java:
// counts and lengths in closed form, placements against rotations computed here, the sweeps'
// shapes, and the failures with their keys and files.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.Prop;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class Geom3PrimitivesTest extends GeomTestBase {
    private static final double PI = Math.PI;

    @AfterEach
    void noCadKernel() {
        Geom3PrimFixtures.clearFakeCad();
    }

    private static QnNativeException fails(String key, String file, Executable f) {
        QnNativeException e = assertThrows(QnNativeException.class, f);
        assertEquals(key, e.getMessageAt(0).key, e::toString);
        if (file != null) assertEquals(file, e.getMessageAt(0).file, e::toString);
        return e;
    }

    private CPointer prim(String name) {
        CPointer p = Geom3PrimFixtures.prim(name);
        geoms.add(p);
        return p;
    }

    private static int[] counts(CPointer g) {
        return new int[] {Geom.getNDom(g, 0), Geom.getNDom(g, 1), Geom.getNDom(g, 2)};
    }

    private static double[] sorted(double[] a) {
        double[] b = a.clone();
        Arrays.sort(b);
        return b;
    }

    private CPointer withOptions(Object... pairs) {
        CPointer p = prop();
        for (int k = 0; k < pairs.length; k += 2) {
            String name = (String) pairs[k];
            Object v = pairs[k + 1];
            if (v instanceof double[][] m) Prop.init(p, name, m);
            else if (v instanceof double[] d) Prop.init(p, name, d);
            else if (v instanceof int[] i) Prop.init(p, name, i);
            Prop.check(p, name, false);
        }
        return p;
    }

    // --- Primitives in closed form ---

    @Test
    void primitivesHaveTheirCountsAndLengths() {
        CPointer block = empty();
        Geom3.createNativeBlock(block, 3, "bezier", 1, 2, 3);
        assertArrayEquals(new int[] {8, 12, 6}, counts(block));
        assertArrayEquals(new double[] {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}, sorted(Geom.getEdgLength(block)), 1e-12);

        double a = 1.5, h = 2;
        CPointer cone = empty();
        Geom3.createNativeCone2(cone, 3, a, 0, h);
        assertArrayEquals(new int[] {3, 4, 3}, counts(cone));
        double[] len = Geom.getEdgLength(cone);
        assertEquals(PI * a, len[0], 1e-9);
        assertEquals(PI * a, len[1], 1e-9);
        assertEquals(Math.hypot(a, h), len[2], 1e-12);
        assertEquals(Math.hypot(a, h), len[3], 1e-12);
        for (double b : new double[] {0.5, a}) {
            CPointer c = empty();
            Geom3.createNativeCone2(c, 3, a, b, h);
            assertArrayEquals(new int[] {4, 6, 4}, counts(c));
        }
        CPointer surface = empty();
        Geom3.createNativeCone2(surface, 2, a, 0.5, h);
        assertEquals(2, Geom.getType(surface));
        assertArrayEquals(new int[] {4, 6, 2}, counts(surface));

        double bigR = 3, r = 1;
        CPointer torus = empty();
        Geom3.createNativeTorus(torus, 3, "analyticmfd", bigR, r, 2 * PI);
        assertArrayEquals(new int[] {4, 8, 4}, counts(torus));
        len = Geom.getEdgLength(torus);
        double[] expected = {PI * (bigR + r), PI * (bigR + r), PI * (bigR - r), PI * (bigR - r), PI * r, PI * r,
                             PI * r, PI * r};
        assertArrayEquals(expected, len, 1e-9);
        CPointer sector = empty();
        Geom3.createNativeTorus(sector, 3, "bezier", bigR, r, PI / 2);
        assertArrayEquals(new int[] {4, 6, 4}, counts(sector));

        CPointer sphere = empty();
        Geom3.createNativeSphere(sphere, 3, "bezier");
        assertArrayEquals(new int[] {6, 12, 8}, counts(sphere));
        for (double l : Geom.getEdgLength(sphere)) assertEquals(PI / 2, l, 1e-9);
        for (CPointer g : List.of(block, cone, torus, sector, sphere)) Geom.checkValidity(g);
    }

    @Test
    void theFixturesAreThePrimitives() {
        assertArrayEquals(new int[] {4, 6, 4}, counts(prim("frustum")));
        assertArrayEquals(new int[] {4, 8, 4}, counts(prim("torus")));
        assertArrayEquals(new int[] {4, 6, 4}, counts(prim("partialTorus")));
        CPointer two = prim("twoBlocks");
        assertArrayEquals(new int[] {12, 20, 11}, counts(two));
        assertEquals(2, Geom.getNDom(two, 3));
        assertTrue(Geom.hasCadRep(prim("cadTwoBlocks")));
    }

    @Test
    void aConeFromABaseScalesItsTop() {
        CPointer base = prim("square2");
        CPointer cone = empty();
        Geom3.createNativeCone(cone, 3, "bezier", base, 2, 0.5);
        assertEquals(3, Geom.getType(cone));
        assertEquals(6, Geom.getNDom(cone, 2));
        double[][] v = Geom.getVtxCoord(cone);
        for (int i = 0; i < v[0].length; ++i) {
            double s = v[2][i] == 0 ? 1 : 0.5;
            assertTrue(v[2][i] == 0 || Math.abs(v[2][i] - 2) < 1e-12);
            assertTrue(Math.abs(v[0][i]) < 1e-12 || Math.abs(v[0][i] - s) < 1e-12, () -> Arrays.deepToString(v));
        }
        // To the apex: the pyramid.
        CPointer pyramid = empty();
        Geom3.createNativeCone(pyramid, 3, "bezier", base, 2, 0);
        assertArrayEquals(new int[] {5, 8, 5}, counts(pyramid));
        assertEquals(2, Geom.getMaxCoord(pyramid, 2, false), 1e-12);
        fails("Internal_geometry_error", "tavrel3primitives", () -> Geom3.createNativeCone(empty(), 3, "bezier", base, 2, -1));
        fails("Internal_geometry_error", null, () -> Geom3.createNativeCone(empty(), 3, "bezier", prim("frustum"), 2, 1));
    }

    @Test
    void badPrimitivesFailWithTheKernelsKeys() {
        CPointer out = empty();
        fails("Internal_geometry_error", "tavrel3primitives", () -> Geom3.createNativeBlock(out, 3, "bezier", 0, 1, 1));
        fails("Unsupported_operation_on_this_type_of_object", "tavrel3primitives",
              () -> Geom3.createNativeBlock(out, 3, "cad", 1, 1, 1));
        fails("Internal_geometry_error", "tavrel3primitives", () -> Geom3.createNativeTorus(out, 3, "bezier", 1, 2, PI));
        fails("Internal_geometry_error", "tavrel3primitives", () -> Geom3.createNativeCone2(out, 3, 1, 1, -1));
        assertEquals(0, out.peer);
        // A result that already holds a box.
        Geom3.createNativeSphere(out, 2, "bezier");
        fails("Internal_error_JNI", null, () -> Geom3.createNativeSphere(out, 2, "bezier"));
    }

    @Test
    void createVirtualGivesAnEmptyVirtualGeometry() {
        CPointer v = empty();
        Geom3.createVirtual(v, 3);
        assertEquals(3, Geom.getType(v));
        assertTrue(GeomFixtures.describe3(v).startsWith("Geom3Virtual 0 0 0"), GeomFixtures.describe3(v));
    }

    @Test
    void interpolationCurveThroughItsPoints() {
        CPointer points = prop();
        Prop.set(points, "ipolpoints", new double[][] {{0, 1, 2}, {0, 1, 0}, {0, 0, 1}});
        CPointer curve = empty();
        Geom3.createInterpolationCurve(curve, points);
        assertEquals(1, Geom.getType(curve));
        assertArrayEquals(new int[] {2, 1, 0}, counts(curve));
        assertEquals(3, Geom.getVtxCoord(curve).length);
        CPointer one = prop();
        Prop.set(one, "ipolpoints", new double[][] {{0}, {0}, {0}});
        fails("Internal_geometry_error", null, () -> Geom3.createInterpolationCurve(empty(), one));
    }

    // --- Placement ---

    private static double[] mul(double[][] m, double[] p) {
        double[] out = new double[3];
        for (int i = 0; i < 3; ++i) out[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
        return out;
    }

    private static double[][] rz(double t) {
        return new double[][] {{Math.cos(t), -Math.sin(t), 0}, {Math.sin(t), Math.cos(t), 0}, {0, 0, 1}};
    }

    private static double[][] ry(double t) {
        return new double[][] {{Math.cos(t), 0, Math.sin(t)}, {0, 1, 0}, {-Math.sin(t), 0, Math.cos(t)}};
    }

    private static double[][] identity4() {
        return new double[][] {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    }

    // Every vertex of the block from the origin to (1, 2, 3) placed by the arguments, computed here.
    private void expectPlaced(double[] pos, double[] axis, double angle, double[][] m) {
        CPointer block = empty();
        Geom3.createNativeBlock(block, 3, "bezier", 1, 2, 3);
        double[][] before = Geom.getVtxCoord(block);
        Geom3.transform(block, pos, axis, angle, m);
        double[][] after = Geom.getVtxCoord(block);
        double el = Math.atan2(axis[2], Math.hypot(axis[0], axis[1])), az = Math.atan2(axis[1], axis[0]);
        for (int i = 0; i < before[0].length; ++i) {
            double[] p = {before[0][i], before[1][i], before[2][i]};
            p = mul(rz(az), mul(ry(PI / 2 - el), mul(rz(angle), p)));
            for (int k = 0; k < 3; ++k) p[k] += pos[k];
            for (int k = 0; k < 3; ++k) {
                double q = m[k][0] * p[0] + m[k][1] * p[1] + m[k][2] * p[2] + m[k][3];
                assertEquals(q, after[k][i], 1e-12, "vertex " + i + " coordinate " + k);
            }
        }
    }

    @Test
    void transformPlacesByTheComposedRotations() {
        double[][] m = {{2, 0, 0, 1}, {0, 1, 0.5, -2}, {0, 0, 3, 0.25}, {0, 0, 0, 1}};
        expectPlaced(new double[] {1, -2, 0.5}, new double[] {1, 2, 2}, 0.3, m);
        expectPlaced(new double[] {0, 0, 0, 99}, new double[] {-1, 0, -1}, -1.2, identity4());
        // A zero axis: elevation and azimuth 0.
        expectPlaced(new double[] {0, 0, 0}, new double[] {0, 0, 0}, 0.5, identity4());
    }

    @Test
    void identityLeavesItAndTheXAxisTakesZ() {
        CPointer block = empty();
        Geom3.createNativeBlock(block, 3, "bezier", 1, 2, 3);
        double[][] before = Geom.getVtxCoord(block);
        Geom3.transform(block, new double[] {0, 0, 0}, new double[] {0, 0, 1}, 0, identity4());
        double[][] same = Geom.getVtxCoord(block);
        for (int k = 0; k < 3; ++k) assertArrayEquals(before[k], same[k], 1e-15);
        Geom3.transform(block, new double[] {0, 0, 0}, new double[] {1, 0, 0}, 0, identity4());
        // z of the block's extent 3 now runs along x.
        assertEquals(3, Geom.getMaxCoord(block, 0, false) - Geom.getMinCoord(block, 0, false), 1e-12);
        assertEquals(0, Geom.getMinCoord(block, 0, false), 1e-12);
        assertEquals(2, Geom.getMaxCoord(block, 1, false), 1e-12);
    }

    @Test
    void badPlacementsChangeNothing() {
        CPointer block = empty();
        Geom3.createNativeBlock(block, 3, "bezier", 1, 1, 1);
        long sum = Geom.calculateCheckSum(block);
        double[] o = {0, 0, 0}, z = {0, 0, 1};
        double[][] singular = identity4();
        singular[2][2] = 0;
        fails("Bad_transformation_inputs", null, () -> Geom3.transform(block, o, z, 0, singular));
        fails("Bad_transformation_inputs", "Geom3", () -> Geom3.transform(block, o, z, 0, new double[3][4]));
        fails("Bad_transformation_inputs", "Geom3",
              () -> Geom3.transform(block, o, z, 0, new double[][] {{1, 0, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
        fails("Bad_transformation_inputs", "Geom3", () -> Geom3.transform(block, o, z, 0, null));
        fails("Internal_error_geometry_processing", "Geom3",
              () -> Geom3.transform(block, new double[] {0, 0}, z, 0, identity4()));
        fails("Internal_error_geometry_processing", "Geom3", () -> Geom3.transform(block, o, null, 0, identity4()));
        assertEquals(sum, Geom.calculateCheckSum(block));
    }

    // --- Sweeps and edits ---

    @Test
    void aDiscSweptAlongAStraightSpine() {
        CPointer out = empty();
        Geom3.createNativeSweep(out, prim("disc"), prim("spine"), prim("empty"), prim("empty"), prop());
        assertEquals(3, Geom.getType(out));
        assertEquals(4, Geom.getNDom(out, 2));
        int generators = 0;
        for (double l : Geom.getEdgLength(out)) {
            if (Math.abs(l - PI) < 1e-6) continue;
            assertEquals(3, l, 1e-9);
            ++generators;
        }
        assertTrue(generators >= 1);
    }

    @Test
    void sweepsRefuseVirtualGeometryInJavaOrder() {
        CPointer virt = prim("virtualTwoBlocks");
        CPointer out = empty();
        fails("Unsupported_operation_on_virtual_geometry", "Geom3",
              () -> Geom3.createNativeSweep(out, prim("disc"), prim("spine"), prim("empty"), virt, prop()));
        fails("Unsupported_operation_on_virtual_geometry", "Geom3",
              () -> Geom3.createNativeSweep(out, virt, prim("spine"), prim("empty"), prim("empty"), prop()));
        // The third, of the wrong kind, fails before the fourth is looked at.
        fails("Internal_geometry_error", null,
              () -> Geom3.createNativeSweep(out, prim("disc"), prim("spine"), prim("square2"), virt, prop()));
        assertEquals(0, out.peer);
        fails("Unsupported_operation_on_virtual_geometry", "Geom3",
              () -> Geom3.extractCrossSection(virt, out, prop()));
        assertEquals(0, out.peer);
    }

    @Test
    void helixSweepScrewsTheSection() {
        CPointer g = prim("uprightSquare");
        double[][] before = Geom.getVtxCoord(g);
        double rise = 4, turn = PI / 2;
        Geom3.createNativeHelix(g, withOptions("revaxis", new double[][] {{0, 0}, {0, 0}, {0, 1}}, "distance",
                                               new double[][] {{rise}}, "angles", new double[] {0, turn}));
        assertEquals(3, Geom.getType(g));
        double[][] after = Geom.getVtxCoord(g);
        for (double t : new double[] {0, turn}) {
            for (int i = 0; i < before[0].length; ++i) {
                double x = Math.cos(t) * before[0][i] - Math.sin(t) * before[1][i];
                double y = Math.sin(t) * before[0][i] + Math.cos(t) * before[1][i];
                double z = before[2][i] + rise * t / (2 * PI);
                boolean found = false;
                for (int j = 0; j < after[0].length; ++j)
                    found |= Math.hypot(Math.hypot(after[0][j] - x, after[1][j] - y), after[2][j] - z) < 1e-9;
                assertTrue(found, "vertex " + i + " at angle " + t);
            }
        }
    }

    @Test
    void extrudeAndRevolveChangeThePartInPlace() {
        CPointer disc = prim("disc");
        Geom3.extrude(disc, withOptions("distance", new double[][] {{2}}));
        assertEquals(3, Geom.getType(disc));
        assertEquals(2, Geom.getMaxCoord(disc, 2, false), 1e-12);
        CPointer square = prim("uprightSquare");
        Geom3.revolve(square, withOptions("revaxis", new double[][] {{0, 0}, {0, 0}, {0, 1}}, "angles",
                                          new double[] {0, PI / 2}), prop());
        assertEquals(3, Geom.getType(square));
        assertEquals(3, Geom.getMaxCoord(square, 1, false), 1e-9);
        fails("Internal_geometry_error", null, () -> Geom3.extrude(geom("cube"), prop()));
    }

    @Test
    void facesExtrudedAndRevolvedIntoNewGeometries() {
        CPointer cube = geom("cube");
        long sum = Geom.calculateCheckSum(cube);
        CPointer up = empty();
        Geom3.extrudeFaces(up, cube, withOptions("faces", new int[] {5}, "distance", new double[][] {{1}}));
        assertArrayEquals(new int[] {8, 12, 6}, counts(up));
        assertEquals(2, Geom.getMaxCoord(up, 2, false), 1e-12);
        CPointer turned = empty();
        Geom3.revolveFaces(turned, cube, withOptions("faces", new int[] {1}, "revaxis",
                           new double[][] {{2, 0}, {0, 1}, {0, 0}}, "angles", new double[] {0, PI / 2}), prop());
        assertEquals(3, Geom.getType(turned));
        assertEquals(sum, Geom.calculateCheckSum(cube));
    }

    @Test
    void extractedEdgesReportTheirSourcesLengths() {
        CPointer cube = geom("cube");
        CPointer cylinder = geom("cylinder");
        double[] source = Geom.getEdgLength(cylinder);
        double[] got = Geom3.extractEdges(cube, new CPointer[] {cylinder, new CPointer()}, new int[][] {{0, 4}, null},
                                          1e-10, false);
        assertArrayEquals(new double[] {source[0], source[4]}, got, 0);
        assertEquals(14, Geom.getNDom(cube, 1));
        assertEquals(6, Geom.getNDom(cube, 2));
        fails("Edge_index_not_valid", null,
              () -> Geom3.extractEdges(cube, new CPointer[] {cylinder}, new int[][] {{6}}, 1e-10, true));
        fails("JNI_exception", null, () -> Geom3.extractEdges(cube, new CPointer[] {null}, new int[][] {{0}}, 1e-10, true));
        assertEquals(14, Geom.getNDom(cube, 1));
        double[] replaced = Geom3.extractEdges(cube, new CPointer[] {cylinder}, new int[][] {{4}}, 1e-10, true);
        assertArrayEquals(new double[] {1}, replaced, 1e-12);
        assertArrayEquals(new int[] {2, 1, 0}, counts(cube));
    }

    // --- Manifold bodies ---

    private static void expectTwoBlocks(Geom3[] bodies) {
        assertEquals(2, bodies.length);
        for (int k = 0; k < 2; ++k) {
            assertArrayEquals(new int[] {8, 12, 6}, counts(bodies[k].getCPointer()));
            assertEquals(k, Geom.getMinCoord(bodies[k].getCPointer(), 0, false), 1e-12);
        }
    }

    private void release(Geom3[] bodies) {
        for (Geom3 b : bodies) geoms.add(b.getCPointer());
    }

    @Test
    void manifoldBodiesGoThroughTheCadKernel() {
        Geom3PrimFixtures.installFakeCad();
        Geom3[] bodies = Geom3.makeManifoldBodies(prim("twoBlocks"));
        release(bodies);
        expectTwoBlocks(bodies);
        assertEquals(1, Geom3PrimFixtures.convertedCount());
        // A virtual geometry hands over the real one under it.
        CPointer virt = prim("virtualTwoBlocks");
        Geom3[] fromVirtual = Geom3.makeManifoldBodies(virt);
        release(fromVirtual);
        expectTwoBlocks(fromVirtual);
        assertEquals(2, Geom3PrimFixtures.convertedCount());
        assertTrue(Geom3PrimFixtures.lastConvertedIsRealOf(virt));
        // A part with a CAD representation answers itself.
        CPointer cad = prim("cadTwoBlocks");
        Geom3[] own = Geom3.makeManifoldBodies(cad);
        release(own);
        expectTwoBlocks(own);
        assertEquals(2, Geom3PrimFixtures.convertedCount());
        assertArrayEquals(new String[] {"makeManifoldBodies"}, Geom3PrimFixtures.cadCalls(cad));
        // A new virtual geometry lies over an empty part: no bodies.
        CPointer fresh = empty();
        Geom3.createVirtual(fresh, 3);
        assertEquals(0, Geom3.makeManifoldBodies(fresh).length);
    }

    @Test
    void manifoldBodiesWithoutACadKernel() {
        Geom3PrimFixtures.clearFakeCad();
        QnNativeException e = fails("Internal_geometry_error", "icadgeomutil",
                                    () -> Geom3.makeManifoldBodies(prim("twoBlocks")));
        assertEquals("CadGeomUtil not available", e.getMessageAt(0).detail);
        fails("Internal_geometry_error", null, () -> Geom3.makeManifoldBodies(prim("square2")));
    }
}
