// Faces, vertices, edge domains and parameter boxes of 3-D geometries, their CAD data and copy
// mappings, read from Java.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.util.Prop;
import org.junit.jupiter.api.Test;

class Geom3QueriesTest extends GeomTestBase {
    private static final String UNSUPPORTED = "Unsupported_operation_on_this_type_of_object";

    private CPointer fixture(java.util.function.Consumer<CPointer> make) {
        CPointer p = empty();
        make.accept(p);
        return p;
    }

    @Test
    void facesVerticesAndShapes() {
        CPointer cube = geom("cube"), cyl = geom("cylinder"), sphere = geom("sphere");
        assertEquals(6, Geom3.getNumFac(cube));
        assertEquals(4, Geom3.getNumFac(cyl));
        assertEquals(8, Geom3.getNumFac(sphere));
        // The kernel block's faces at the lower side of an axis have sense -1, the upper +1.
        for (int f = 0; f < 6; ++f) assertEquals(f % 2 == 1 ? 1 : -1, Geom3.getFacSurfSense(cube, f), "face " + f);
        // Vertex v of the block has coordinate i at 1 when bit i of v is set.
        for (int v = 0; v < 8; ++v)
            assertArrayEquals(new double[] {v & 1, (v >> 1) & 1, (v >> 2) & 1}, Geom3.getVtxCoord(cube, v),
                              "vertex " + v);
        assertEquals("Vertex_index_not_valid", NativeTestSupport.key(() -> Geom3.getVtxCoord(cube, 8)));

        assertArrayEquals(new int[] {1, 1, 0, 0}, Geom3.isFaceCylindrical(cyl));
        assertArrayEquals(new int[6], Geom3.isFaceCylindrical(cube));
        assertArrayEquals(new int[] {1, 1, 1, 1, 1, 1, 1, 1}, Geom3.isFaceSpherical(sphere));
        assertArrayEquals(new int[4], Geom3.isFaceSpherical(cyl));
        assertArrayEquals(new int[6], Geom3.isFaceVirtual(cube));
        assertFalse(Geom3.isVirtual(cube));

        // Circles span a plane, lines a line: the cylinder's edges 0..3 are half circles.
        assertArrayEquals(new int[] {2, 2, 2, 2, 1, 1}, Geom3.getEdgeSpannedDimension(cyl));
        assertEquals(12, Geom3.getEdgeSpannedDimension(cube).length);
        for (int d : Geom3.getEdgeSpannedDimension(cube)) assertEquals(1, d);

        // Row 0 the lower, row 1 the upper bounds: the builders' boxes.
        assertArrayEquals(new double[][] {{0, 0}, {Math.PI, 1}}, Geom3.getFacParBox(cyl, 0));
        assertArrayEquals(new double[][] {{Math.PI, 0}, {2 * Math.PI, 1}}, Geom3.getFacParBox(cyl, 1));
        assertArrayEquals(new double[][] {{0, 0}, {1, 1}}, Geom3.getFacParBox(cube, 5));
        assertEquals("Face_index_not_valid", NativeTestSupport.key(() -> Geom3.getFacParBox(cube, 6)));

        // A real geometry maps every entity of every dimension onto itself.
        int[][] map = Geom3.getRealToVirtualMap(cube, new int[][] {{3}, null, {5}});
        assertEquals(4, map.length);
        int[] n = {8, 12, 6};
        for (int d = 0; d < 3; ++d) {
            assertEquals(n[d], map[d].length);
            for (int i = 0; i < n[d]; ++i) assertEquals(i, map[d][i]);
        }

        // A 2-D geometry is refused by the 3-D cast.
        QnNativeException e = NativeTestSupport.failure(() -> Geom3.getNumFac(geom("square")));
        assertEquals("Internal_geometry_error", e.getMessageAt(0).key);
        assertTrue(e.getMessageAt(0).detail.contains("Geom3 object expected"), e.getMessageAt(0).detail);
    }

    @Test
    void edgeDomainsGiveVoidsAsZero() {
        // Edges 0..23 bound the faces; 24 lies isolated in domain 1, 25 in the void -1.
        CPointer g = fixture(Geom3OpsFixtures::isolatedEdges);
        int[] dom = Geom3.getEdgDom(g);
        assertEquals(26, dom.length);
        assertEquals(1, dom[24]);
        assertEquals(0, dom[25]);
    }

    // Each CAD query of the part, as its answer or the key of its failure.
    private static Object[] cadAnswers(CPointer g, CPointer selection) {
        java.util.List<java.util.function.Supplier<Object>> queries = java.util.List.of(
                () -> Geom3.getNameAttribute(g), () -> Geom3.getNameAttributes(g), () -> Geom3.getBodyID(g),
                () -> Geom3.getEntityIDs(g), () -> Geom3.getScaleFactor(g), () -> {
                    Geom3.getCadSelectionData(g, "face 1", selection);
                    return null;
                }, () -> {
                    Geom3.removeCadGroups(g);
                    return null;
                });
        Object[] out = new Object[queries.size()];
        for (int i = 0; i < out.length; ++i) {
            try {
                out[i] = queries.get(i).get();
            } catch (QnNativeException e) {
                out[i] = e.getMessageAt(0).key;
            }
        }
        return out;
    }

    @Test
    void cadQueriesWithoutAndWithCadData() {
        CPointer selection = prop();
        Object[] plain = cadAnswers(geom("cube"), selection);
        assertEquals("", plain[0]);
        for (int i = 1; i < plain.length; ++i) assertEquals(UNSUPPORTED, plain[i], "query " + i);

        // The body ID carries a character beyond U+FFFF (two units) and one above U+00FF.
        String id = "body-\u20ac-\ud83d\ude00";
        CPointer cad = fixture(p -> Geom3OpsFixtures.cadCube(id, p));
        Object[] withCad = cadAnswers(cad, selection);
        assertEquals("", withCad[0]);
        assertEquals(UNSUPPORTED, withCad[1]);
        assertEquals(id, withCad[2]);
        int[][] ids = (int[][]) withCad[3];
        assertEquals(3, ids.length);
        int[] counts = {8, 12, 6};
        for (int d = 0; d < 3; ++d) {
            assertEquals(counts[d], ids[d].length);
            for (int i = 0; i < counts[d]; ++i) assertEquals(100 * (d + 1) + i, ids[d][i]);
        }
        for (int i = 4; i < withCad.length; ++i) assertEquals(UNSUPPORTED, withCad[i], "query " + i);
    }

    @Test
    void cadQueriesOfTheCadTestPartGiveItsScript() {
        // Two blocks sharing a face (12 vertices, 20 edges, 11 faces) as a part imported from
        // CAD: every query answers the part's script and is recorded in order.
        CPointer cad = Geom3PrimFixtures.prim("cadTwoBlocks");
        geoms.add(cad);
        CPointer selection = prop();
        assertEquals("name-\u00e9", Geom3.getNameAttribute(cad));
        assertArrayEquals(new String[][] {{"v0"}, {"e0", "e1"}, {"f\u4e2d"}}, Geom3.getNameAttributes(cad));
        assertEquals("body-\u00e9\u4e2d", Geom3.getBodyID(cad));
        int[][] ids = Geom3.getEntityIDs(cad);
        int[] counts = {12, 20, 11};
        assertEquals(3, ids.length);
        for (int d = 0; d < 3; ++d) {
            assertEquals(counts[d], ids[d].length, "dimension " + d);
            for (int i = 0; i < counts[d]; ++i) assertEquals(1000 * (d + 1) + i, ids[d][i]);
        }
        assertEquals(0.001, Geom3.getScaleFactor(cad));
        // The text arrives unit by unit: the part records units from 256 up as "_".
        Geom3.getCadSelectionData(cad, "face 1 \u20ac", selection);
        assertArrayEquals(new int[] {3, 1, 4}, Prop.getVectorInt(selection, "entities"));
        Geom3.removeCadGroups(cad);
        assertArrayEquals(new String[] {"getNameAttribute", "getNameAttributes", "getScaleFactorVal",
                                        "getCadSelectionData:face 1 _", "removeCadGroups"},
                          Geom3PrimFixtures.cadCalls(cad));

        // A virtual geometry over it takes the name attribute and the scale factor from it.
        CPointer v = empty();
        Geom3OpsFixtures.emptyVirtual(v);
        Geom3.initVirtual(v, cad);
        assertEquals("name-\u00e9", Geom3.getNameAttribute(v));
        assertEquals(0.001, Geom3.getScaleFactor(v));
        assertEquals("getScaleFactorVal", Geom3PrimFixtures.cadCalls(cad)[6]);
    }

    @Test
    void copyMappingOfTheBottomOntoTheTop() {
        for (boolean meshGeom : new boolean[] {false, true}) {
            CPointer cube = geom("cube");
            CPointer in = prop(), out = prop();
            Geom3OpsFixtures.faceCopyRequest(in, new int[] {4}, new int[] {5});
            Geom3.getCopyMapping(cube, in, out, meshGeom);
            assertArrayEquals(new double[] {0, 0, 1}, Prop.getVectorDouble(out, "translVect"), 1e-12,
                              "mesh " + meshGeom);
        }
        // A 2-D geometry is refused by the 3-D cast.
        CPointer square = geom("square");
        QnNativeException e = NativeTestSupport.failure(() -> Geom3.getCopyMapping(square, prop(), prop(), false));
        assertEquals("Internal_geometry_error", e.getMessageAt(0).key);
    }
}
