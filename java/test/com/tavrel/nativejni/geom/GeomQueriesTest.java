// The geometry work space and the counts, scalars, flags and entity data of geometries read from
// Java.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.util.Prop;
import java.util.Arrays;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class GeomQueriesTest {
    @BeforeAll
    static void setUp() {
        NativeTestSupport.start(GeomQueriesTest.class);
    }

    static QnNativeException failure(Runnable r) {
        return NativeTestSupport.failure(r);
    }

    @Test
    void workSpaceSharesAndReleasesGeometries() {
        CPointer a = GeomFixtures.geom("cube");
        CPointer b = new CPointer();
        Geom.createGeom(b);
        assertNotEquals(0, b.peer);
        assertEquals(-1, GeomFixtures.useCount(b));
        Geom.initProxy(a, b);
        assertEquals(2, GeomFixtures.useCount(a));
        Geom.cleanupWS(a);
        assertEquals(0, a.peer);
        Geom.cleanupWS(a);
        assertEquals(0, a.peer);
        // b keeps the geometry alive alone.
        assertEquals(1, GeomFixtures.useCount(b));
        assertEquals(8, Geom.getNumVtx(b));

        CPointer c = GeomFixtures.geom("square");
        long before = c.peer;
        QnNativeException e = failure(() -> Geom.createGeom(c));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        assertEquals(before, c.peer);
        assertEquals(4, Geom.getNumVtx(c));
        Geom.updateFromProxy(c, b);
        assertEquals(8, Geom.getNumVtx(c));
        assertEquals(2, GeomFixtures.useCount(b));
        Geom.cleanupWS(b);
        Geom.cleanupWS(c);
    }

    @Test
    void boxWithoutGeometryIsRefusedNamingGeom() {
        CPointer empty = new CPointer();
        Geom.createGeom(empty);
        Runnable[] readers = {
            () -> Geom.getType(empty), () -> Geom.getNumVtx(empty), () -> Geom.getGTol(empty),
            () -> Geom.getVtxCoord(empty), () -> Geom.getMinCoord(empty, 0, true),
            () -> Geom.getBounds(empty, new double[6], false), () -> Geom.getEdgVtx(empty),
        };
        for (int i = 0; i < readers.length; ++i) {
            QnNativeException e = failure(readers[i]);
            assertEquals("Internal_error_JNI", e.getMessageAt(0).key, "reader " + i);
            assertEquals("Geom", e.getMessageAt(0).file, "reader " + i);
            assertTrue(e.getMessageAt(0).detail.contains("Geom"), "reader " + i);
        }
        Geom.cleanupWS(empty);
        CPointer none = new CPointer();
        assertEquals("Internal_error_JNI", failure(() -> Geom.getNumEdg(none)).getMessageAt(0).key);
    }

    @Test
    void countsOfTheFixturesFollowTheirClosedForms() {
        // name, vertices, edges, boundaries, domains, finite voids, sdim
        Object[][] cases = {
            {"square", 4, 4, 4, 1, 0, 2},
            {"squareWithHole", 9, 8, 8, 1, 1, 2},
            {"arc", 2, 1, 1, 0, 0, 2},
            {"cube", 8, 12, 6, 1, 0, 3},
            {"sphere", 6, 12, 8, 1, 0, 3},
            {"cylinder", 4, 6, 4, 1, 0, 3},
            {"cubeWithVoid", 16, 24, 12, 1, 1, 3},
            {"twoBlocks", 16, 24, 12, 2, 0, 3},
            {"compositeFace", 8, 12, 6, 1, 0, 3},
            {"meshControlEdge", 8, 12, 6, 1, 0, 3},
        };
        for (Object[] c : cases) {
            String name = (String) c[0];
            CPointer g = GeomFixtures.geom(name);
            int sdim = (Integer) c[6];
            assertEquals(c[1], Geom.getNumVtx(g), name);
            assertEquals(c[2], Geom.getNumEdg(g), name);
            assertEquals(c[1], Geom.getNDom(g, 0), name);
            assertEquals(c[2], Geom.getNDom(g, 1), name);
            assertEquals(c[3], Geom.getNDom(g, sdim - 1), name);
            assertEquals(c[4], Geom.getNumSub(g), name);
            assertEquals(c[5], Geom.getNFiniteVoids(g), name);
            int[] mesh = Geom.getNEntitiesMesh(g);
            assertEquals(sdim + 1, mesh.length, name);
            if (!name.equals("meshControlEdge")) assertEquals(c[1], mesh[0], name);
            if (sdim == 3 && (Integer) c[5] == 0 && !name.equals("twoBlocks"))
                assertEquals(2, Geom.getNumVtx(g) - Geom.getNumEdg(g) + Geom.getNDom(g, 2), name + " Euler");
            Geom.cleanupWS(g);
        }
    }

    @Test
    void meshGeometryCountsIncludeTheMeshControlEntities() {
        CPointer g = GeomFixtures.geom("meshControlEdge");
        assertArrayEquals(new int[] {10, 15, 7, 1}, Geom.getNEntitiesMesh(g));
        assertEquals(10, Geom.getVtxCoordMesh(g)[0].length);
        Geom.cleanupWS(g);
    }

    @Test
    void scalarsAndFlags() {
        CPointer cube = GeomFixtures.geom("cube");
        assertEquals(3, Geom.getType(cube));
        assertEquals(1.0, Geom.getGScale(cube), 1e-12);
        assertTrue(Geom.getGTol(cube) > 0);
        assertFalse(Geom.isAssembly(cube));
        assertFalse(Geom.hasCadRep(cube));
        assertTrue(Geom.getSizeInMemory(cube) > 0);
        assertEquals(Geom.calculateCheckSum(cube), Geom.calculateCheckSum(cube));
        assertTrue(Geom.isEntityLinear(cube, 1, 0));
        assertEquals(1, Geom.getNumConComp(cube));
        assertEquals(1, Geom.getNumParts(cube));
        for (boolean box : new boolean[] {false, true}) {
            for (int i = 0; i < 3; ++i) {
                assertEquals(0.0, Geom.getMinCoord(cube, i, box), 1e-12);
                assertEquals(1.0, Geom.getMaxCoord(cube, i, box), 1e-12);
            }
        }
        // The geometry checks the code first.
        assertEquals("Internal_geometry_error", failure(() -> Geom.setType(cube, 7)).getMessageAt(0).key);
        assertEquals(3, Geom.getType(cube));
        Geom.setType(cube, -1);
        assertEquals(-1, Geom.getType(cube));
        Geom.cleanupWS(cube);

        CPointer two = GeomFixtures.geom("twoBlocks");
        assertTrue(Geom.isAssembly(two));
        assertEquals(2, Geom.getNumParts(two));
        assertEquals(3.0, Geom.getMaxCoord(two, 0, false), 1e-12);
        Geom.cleanupWS(two);

        CPointer arc = GeomFixtures.geom("arc");
        assertFalse(Geom.isEntityLinear(arc, 1, 0));
        Geom.cleanupWS(arc);
    }

    @Test
    void scaleZeroReadsOneAndEmptyBoxesReadZero() {
        CPointer point = new CPointer(), origin = new CPointer(), off = new CPointer(), none = new CPointer();
        Geom0.createGeom0(point, 0, 1);
        Geom1.createGeom1s(origin, 0, new double[] {0});
        Geom1.createGeom1s(off, 0, new double[] {-2.5});
        Geom1.createAssembly1(none, 1);
        try {
            // Scale 0 (no coordinates, all at the origin, or nothing at all) reads 1; a lone
            // vertex away from the origin keeps its own scale.
            for (CPointer g : new CPointer[] {point, origin, none}) assertEquals(1.0, Geom.getGScale(g), 0.0);
            assertEquals(2.5, Geom.getGScale(off), 0.0);
            for (boolean box : new boolean[] {false, true}) {
                assertEquals(0.0, Geom.getMinCoord(none, 0, box), 0.0, "box " + box);
                assertEquals(0.0, Geom.getMaxCoord(none, 0, box), 0.0, "box " + box);
                double[] b = {9, 9, 9};
                Geom.getBounds(none, b, box);
                assertArrayEquals(new double[] {0, 0, 9}, b, 0.0, "box " + box);
            }
        } finally {
            for (CPointer p : new CPointer[] {point, origin, off, none}) Geom.cleanupWS(p);
        }
    }

    @Test
    void coordinatesLengthsAndBounds() {
        CPointer square = GeomFixtures.geom("square");
        assertArrayEquals(new double[][] {{0, 1, 1, 0}, {0, 0, 1, 1}}, Geom.getVtxCoord(square));
        assertArrayEquals(new int[][] {{0, 1, 2, 3}, {1, 2, 3, 0}}, Geom.getEdgVtx(square));
        assertArrayEquals(new double[] {1, 1, 1, 1}, Geom.getEdgLength(square), 1e-9);
        assertEquals(4, Geom.getEdgParam(square)[0].length);
        assertArrayEquals(new int[][] {{1, 1, 1, 1}, {0, 0, 0, 0}}, Geom.getUpDownExt(square));

        CPointer cube = GeomFixtures.geom("cube");
        double[][] xyz = Geom.getVtxCoord(cube);
        for (int v = 0; v < 8; ++v)
            for (int i = 0; i < 3; ++i) assertEquals((v >> i) & 1, xyz[i][v], 0.0, "vertex " + v);
        for (double l : Geom.getEdgLength(cube)) assertEquals(1.0, l, 1e-9);

        CPointer arc = GeomFixtures.geom("arc");
        assertEquals(Math.PI, Geom.getEdgLength(arc)[0], 1e-6);

        CPointer hole = GeomFixtures.geom("squareWithHole");
        // The isolated vertex in the void has domain 0.
        assertEquals(0, Geom.getVtxDom(hole)[8]);
        assertArrayEquals(new int[9], Geom.getVtxDom(hole));

        for (boolean box : new boolean[] {false, true}) {
            double[] b = new double[7];
            Arrays.fill(b, 9);
            Geom.getBounds(cube, b, box);
            assertArrayEquals(new double[] {0, 1, 0, 1, 0, 1, 9}, b, 1e-12, "box " + box);
            double[] q = new double[4];
            Geom.getBounds(hole, q, box);
            assertArrayEquals(new double[] {0, 3, 0, 3}, q, 1e-12, "box " + box);
        }
        // Too short an array is refused before anything is written.
        double[] shortArray = {9, 9, 9, 9, 9};
        QnNativeException e = failure(() -> Geom.getBounds(cube, shortArray, false));
        assertEquals("Internal_error_mesh_processing", e.getMessageAt(0).key);
        assertEquals("Geom", e.getMessageAt(0).file);
        assertArrayEquals(new double[] {9, 9, 9, 9, 9}, shortArray);
        assertEquals("Internal_error_mesh_processing",
                failure(() -> Geom.getBounds(cube, null, true)).getMessageAt(0).key);
        for (CPointer p : new CPointer[] {square, cube, arc, hole}) Geom.cleanupWS(p);
    }

    @Test
    void kernelTablesFollowTheKind() {
        CPointer hole = GeomFixtures.geom("squareWithHole");
        assertArrayEquals(Geom.getVtxCoord(hole), Geom.getVtxDbl(hole));
        int[][] vi = Geom.getVtxInt(hole);
        assertEquals(2, vi.length);
        // Vertex 8 is isolated in void -1, which the Java tables keep.
        assertEquals(1, vi[0][8]);
        assertEquals(-1, vi[1][8]);
        assertEquals(0, vi[0][0]);
        int[][] ei = Geom.getEdgInt(hole);
        assertEquals(6, ei.length);
        int[][] ev = Geom.getEdgVtx(hole);
        int[][] ud = Geom.getUpDownExt(hole);
        assertArrayEquals(ev[0], ei[0]);
        assertArrayEquals(ev[1], ei[1]);
        assertArrayEquals(ud[0], ei[4]);
        assertArrayEquals(ud[1], ei[5]);
        assertArrayEquals(new int[] {0, 1, 2, 3, 4, 5, 6, 7}, ei[2]);
        assertEquals(4, Geom.getEdgDbl(hole).length);
        assertEquals(8, Geom.getNPrimEnt(hole));
        assertEquals(8, Geom.getNrCurves(hole));
        assertEquals(0, Geom.getNrSurfaces(hole));
        assertEquals(8, Geom.getMfdTypes(hole).length);

        CPointer cube = GeomFixtures.geom("cube");
        assertEquals(3, Geom.getVtxDbl(cube).length);
        assertEquals(2, Geom.getVtxInt(cube).length);
        assertEquals(2, Geom.getEdgDbl(cube).length);
        int[][] cei = Geom.getEdgInt(cube);
        assertEquals(5, cei.length);
        assertArrayEquals(Geom.getEdgVtx(cube)[0], cei[0]);
        assertEquals(12, Geom.getNrCurves(cube));
        assertEquals(6, Geom.getNrSurfaces(cube));
        String[] types = Geom.getMfdTypes(cube);
        assertEquals(18, types.length);
        assertNotEquals(types[0], types[12]);
        QnNativeException e = failure(() -> Geom.getNPrimEnt(cube));
        assertEquals("Internal_geometry_error", e.getMessageAt(0).key);
        assertEquals("Tavrel2Part object expected", e.getMessageAt(0).detail);

        CPointer assembly = GeomFixtures.geom("twoBlocks");
        assertEquals("Tavrel3Part object expected", failure(() -> Geom.getEdgInt(assembly)).getMessageAt(0).detail);
        for (CPointer p : new CPointer[] {hole, cube, assembly}) Geom.cleanupWS(p);
    }

    @Test
    void curveAndSurfaceListsFillTheGivenBoxes() {
        CPointer cube = GeomFixtures.geom("cube");
        CPointer[] curves = new CPointer[12];
        CPointer[] surfaces = new CPointer[6];
        for (int i = 0; i < curves.length; ++i) curves[i] = GeomFixtures.mfd("empty");
        for (int i = 0; i < surfaces.length; ++i) surfaces[i] = GeomFixtures.mfd("circle");
        Geom.getCurves(cube, curves);
        Geom.getSurfaces(cube, surfaces);
        for (CPointer c : curves) assertEquals(1, GeomFixtures.mfdDim(c));
        for (CPointer c : surfaces) assertEquals(2, GeomFixtures.mfdDim(c));
        // One element short: nothing changes.
        CPointer[] shortList = new CPointer[11];
        for (int i = 0; i < shortList.length; ++i) shortList[i] = GeomFixtures.mfd("empty");
        QnNativeException e = failure(() -> Geom.getCurves(cube, shortList));
        assertEquals("JNI_exception", e.getMessageAt(0).key);
        assertEquals("qnjarray", e.getMessageAt(0).file);
        for (CPointer c : shortList) assertEquals(-1, GeomFixtures.mfdDim(c));

        // A 2-D part has no surfaces: the array is not touched, whatever its length.
        CPointer square = GeomFixtures.geom("square");
        CPointer[] one = {GeomFixtures.mfd("empty")};
        Geom.getSurfaces(square, one);
        assertEquals(-1, GeomFixtures.mfdDim(one[0]));
        CPointer[] four = new CPointer[4];
        for (int i = 0; i < 4; ++i) four[i] = GeomFixtures.mfd("empty");
        Geom.getCurves(square, four);
        for (CPointer c : four) assertEquals(1, GeomFixtures.mfdDim(c));
        // Each box shares its curve with the part.
        assertEquals(2, GeomFixtures.mfdUseCount(four[0]));
        Geom.cleanupWS(square);
        assertEquals(1, GeomFixtures.mfdUseCount(four[0]));
        Geom.cleanupWS(cube);
    }

    @Test
    void voidsStayLabeledUntilACoercionDissolvesThem() {
        CPointer solid = GeomFixtures.geom("cubeWithVoid");
        assertTrue(Geom.voidsAreLabeled(solid));
        Geom.cleanupWS(solid);
        CPointer hole = GeomFixtures.geom("squareWithHole");
        CPointer pin = new CPointer(), pout = new CPointer();
        Prop.constructProp(pin);
        Prop.constructProp(pout);
        assertTrue(Geom.voidsAreLabeled(hole));
        // Coercion to -1 keeps every label, the void's included.
        Geom.coerce(hole, -1, pin, pout);
        assertTrue(Geom.voidsAreLabeled(hole));
        assertEquals(1, Geom.getNFiniteVoids(hole));
        // To a solid the void dissolves into the outside, and the flag goes with it.
        Geom.coerce(hole, 2, pin, pout);
        assertEquals(0, Geom.getNFiniteVoids(hole));
        assertFalse(Geom.voidsAreLabeled(hole));
        Geom.cleanupWS(hole);
        Prop.cleanupProp(pin);
        Prop.cleanupProp(pout);
    }

    @Test
    void circularEdgesAreTheArcsOfTheFixtures() {
        Object[][] cases = {{"arc", new int[] {1}}, {"square", new int[4]}, {"cube", new int[12]},
                            {"compositeFace", new int[12]}};
        for (Object[] c : cases) {
            CPointer g = GeomFixtures.geom((String) c[0]);
            assertArrayEquals((int[]) c[1], Geom.isEdgeCircular(g), (String) c[0]);
            Geom.cleanupWS(g);
        }
        // The cylinder of height 1: its circles are exactly the edges that are not unit seams.
        CPointer cylinder = GeomFixtures.geom("cylinder");
        double[] length = Geom.getEdgLength(cylinder);
        int[] circular = Geom.isEdgeCircular(cylinder);
        assertEquals(length.length, circular.length);
        int arcs = 0;
        for (int e = 0; e < length.length; ++e) {
            int want = Math.abs(length[e] - 1) > 1e-6 ? 1 : 0;
            assertEquals(want, circular[e], "edge " + e);
            arcs += want;
        }
        assertTrue(arcs >= 2);
        Geom.cleanupWS(cylinder);
        // A 1-D part has no classification of its own.
        CPointer line = new CPointer();
        Geom1.createGeom1s(line, 1, new double[] {0, 1});
        QnNativeException e = failure(() -> Geom.isEdgeCircular(line));
        assertEquals("Unsupported_operation_on_this_type_of_object", e.getMessageAt(0).key);
        assertEquals("geom", e.getMessageAt(0).file);
        Geom.cleanupWS(line);
    }
}
