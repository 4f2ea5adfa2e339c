// Jagged vectors through Vector2IntExch, Vector2DblExch and Vector3IntExch, owned or laid over
// a mesh's own rows.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import com.tavrel.nativejni.CPointer;
import org.junit.jupiter.api.Test;

class VectorExchTest extends PropTestBase {
    static String out(String cls) {
        return "Index_out_of_bounds_exch_processing@" + cls;
    }

    @Test
    void intRowsOfSizesTwoZeroThree() {
        CPointer ws = ptr();
        Vector2IntExch.initWSDims(ws, new int[] {2, 0, 3});
        int[] sizes = {Vector2IntExch.getSize(ws, 0), Vector2IntExch.getSize(ws, 1), Vector2IntExch.getSize(ws, 2)};
        assertArrayEquals(new int[] {2, 0, 3}, sizes);
        assertArrayEquals(new int[0], Vector2IntExch.getArr(ws, 1));
        assertArrayEquals(new int[3], Vector2IntExch.getArr(ws, 2));
        String o = out("Vector2IntExch");
        assertEquals(o, keyAt(() -> Vector2IntExch.getAdr(ws, 1)));
        assertEquals(o, keyAt(() -> Vector2IntExch.setArr(ws, 0, new int[] {1, 2, 3})));
        assertEquals(o, keyAt(() -> Vector2IntExch.setArr(ws, 0, new int[] {1})));
        assertEquals(o, keyAt(() -> Vector2IntExch.setArr(ws, 0, null)));
        assertArrayEquals(new int[2], Vector2IntExch.getArr(ws, 0));
        Vector2IntExch.setArr(ws, 0, new int[] {4, -9});
        assertArrayEquals(new int[] {4, -9}, Vector2IntExch.getArr(ws, 0));
        long address = Double.doubleToRawLongBits(Vector2IntExch.getAdr(ws, 0));
        assertEquals(-9, ExchFixtures.readIntAt(address, 1));
        Vector2IntExch.setArr(ws, 1, new int[0]);
        for (int i : new int[] {-1, 3}) {
            assertEquals(o, keyAt(() -> Vector2IntExch.getSize(ws, i)), "i " + i);
            assertEquals(o, keyAt(() -> Vector2IntExch.getArr(ws, i)), "i " + i);
            assertEquals(o, keyAt(() -> Vector2IntExch.getAdr(ws, i)), "i " + i);
            assertEquals(o, keyAt(() -> Vector2IntExch.setArr(ws, i, new int[2])), "i " + i);
        }
    }

    @Test
    void doubleRowsOfSizesTwoZeroThree() {
        CPointer ws = ptr();
        Vector2DblExch.initWSDims(ws, new int[] {2, 0, 3});
        assertEquals(3, Vector2DblExch.getSize(ws, 2));
        assertArrayEquals(new double[0], Vector2DblExch.getArr(ws, 1));
        String o = out("Vector2DblExch");
        assertEquals(o, keyAt(() -> Vector2DblExch.getAdr(ws, 1)));
        assertEquals(o, keyAt(() -> Vector2DblExch.setArr(ws, 2, new double[2])));
        Vector2DblExch.setArr(ws, 2, new double[] {0.5, 1.5, 2.5});
        assertArrayEquals(new double[] {0.5, 1.5, 2.5}, Vector2DblExch.getArr(ws, 2));
        long address = Double.doubleToRawLongBits(Vector2DblExch.getAdr(ws, 2));
        assertEquals(2.5, ExchFixtures.readAt(address, 2));
        for (int i : new int[] {-1, 3}) {
            assertEquals(o, keyAt(() -> Vector2DblExch.getSize(ws, i)), "i " + i);
            assertEquals(o, keyAt(() -> Vector2DblExch.getArr(ws, i)), "i " + i);
            assertEquals(o, keyAt(() -> Vector2DblExch.getAdr(ws, i)), "i " + i);
        }
    }

    @Test
    void negativeSizesStoreNothing() {
        CPointer a = ptr(), b = ptr(), c = ptr();
        assertEquals("Internal_error_exch_processing@Vector2IntExch", keyAt(() -> Vector2IntExch.initWSDims(a, new int[] {1, -1})));
        assertEquals("Internal_error_exch_processing@Vector2DblExch", keyAt(() -> Vector2DblExch.initWSDims(b, new int[] {-2})));
        assertEquals("Internal_error_exch_processing@Vector3IntExch",
                keyAt(() -> Vector3IntExch.initWSDims(c, new Object[] {new int[] {1, -3}})));
        assertEquals(0, a.peer + b.peer + c.peer);
        Vector2IntExch.initWSDims(a, null);
        assertEquals(out("Vector2IntExch"), keyAt(() -> Vector2IntExch.getSize(a, 0)));
    }

    @Test
    void meshViewsAcceptOneNameExactly() {
        Object[][] cases = {{"dom", true, false}, {"Dom", false, false}, {"p", false, true}, {"P", false, false}};
        CPointer mesh = box("mesh");
        for (Object[] c : cases) {
            String what = (String) c[0];
            CPointer i = ptr(), d = ptr();
            if ((Boolean) c[1]) Vector2IntExch.initWSMesh(i, mesh, what);
            else assertEquals(out("Vector2IntExch"), keyAt(() -> Vector2IntExch.initWSMesh(i, mesh, what)), what);
            if ((Boolean) c[2]) Vector2DblExch.initWSMesh(d, mesh, what);
            else assertEquals(out("Vector2DblExch"), keyAt(() -> Vector2DblExch.initWSMesh(d, mesh, what)), what);
            assertEquals((Boolean) c[1], i.peer != 0, what);
            assertEquals((Boolean) c[2], d.peer != 0, what);
        }
    }

    @Test
    void meshViewWritesTheMeshAndOutlivesItsPointer() {
        CPointer mesh = box("mesh");
        long before = PropFixtures.checksum(mesh);
        CPointer p = new CPointer(), dom = new CPointer();
        Vector2DblExch.initWSMesh(p, mesh, "p");
        Vector2IntExch.initWSMesh(dom, mesh, "dom");
        assertEquals(3, Vector2DblExch.getSize(p, 0));
        Vector2DblExch.setArr(p, 1, new double[] {7, 8, 9});
        Vector2IntExch.setArr(dom, 0, new int[] {4});
        assertArrayEquals(new double[] {7, 8, 9}, ExchFixtures.meshVertices(mesh)[1]);
        assertArrayEquals(new int[] {4}, ExchFixtures.meshDomains(mesh)[0]);
        assertNotEquals(before, PropFixtures.checksum(mesh));
        // Java releases the mesh first; the views keep it.
        Prop.cleanupProp(mesh);
        assertEquals(1, PropFixtures.live("mesh"));
        assertArrayEquals(new double[] {7, 8, 9}, Vector2DblExch.getArr(p, 1));
        assertArrayEquals(new int[] {4}, Vector2IntExch.getArr(dom, 0));
        Vector2DblExch.cleanupWS(p);
        Vector2IntExch.cleanupWS(dom);
        assertEquals(0, PropFixtures.live("mesh"));
    }

    @Test
    void cleanupOfAViewLeavesTheMesh() {
        CPointer mesh = box("mesh");
        CPointer p = ptr();
        Vector2DblExch.initWSMesh(p, mesh, "p");
        Vector2DblExch.cleanupWS(p);
        Vector2DblExch.cleanupWS(p);
        assertEquals(0, p.peer);
        assertArrayEquals(new double[] {0, 1, 0}, ExchFixtures.meshVertices(mesh)[0]);
    }

    @Test
    void rowsIntoPropertyLists() {
        CPointer list = list();
        CPointer i = ptr(), d = ptr();
        Vector2IntExch.initWSDims(i, new int[] {1, 2});
        Vector2IntExch.setArr(i, 1, new int[] {5, 6});
        Vector2IntExch.toProp(i, list, "Rows");
        Vector2IntExch.setArr(i, 1, new int[] {0, 0});
        assertArrayEquals(new int[][] {{0}, {5, 6}}, Prop.getVector2Int(list, "Rows"));

        Vector2DblExch.initWSDims(d, new int[] {2});
        Vector2DblExch.setArr(d, 0, new double[] {0.25, -1});
        Vector2DblExch.toProp(d, list, "Exact", true);
        assertArrayEquals(new double[] {0.25, -1}, Prop.getVector2DblInd(list, "Exact", 0));
        // Unchecked: stored under the completed registered name, unreadable until checked.
        Vector2DblExch.toProp(d, list, "DELT", false);
        assertEntry(list, "delta", false, PropFixtures.entryInfo(list, "delta")[2], "unchecked");
        assertEquals("Property_not_given", keyAt(() -> Prop.getVector2DblInd(list, "delta", 0)).split("@")[0]);
        Prop.check(list, "delta", false);
        assertArrayEquals(new double[] {0.25, -1}, Prop.getVector2DblInd(list, "delta", 0));
        assertEquals("Unknown_or_unsupported_property", keyAt(() -> Vector2DblExch.toProp(d, list, "nosuchname", false)).split("@")[0]);
    }

    @Test
    void threeLevelPairs() {
        CPointer ws = ptr();
        Vector3IntExch.initWSDims(ws, new Object[] {new int[] {4}, null, new int[] {0, 2}});
        String o = out("Vector3IntExch");
        int[][] bad = {{0}, {0, 0, 0}, null, {3, 0}, {-1, 0}, {0, 1}, {1, 0}, {2, 2}, {2, -1}};
        for (int[] ij : bad) {
            String where = java.util.Arrays.toString(ij);
            assertEquals(o, keyAt(() -> Vector3IntExch.getSize(ws, ij)), where);
            assertEquals(o, keyAt(() -> Vector3IntExch.getArr(ws, ij)), where);
            assertEquals(o, keyAt(() -> Vector3IntExch.setArr(ws, ij, new int[1])), where);
        }
        assertEquals(4, Vector3IntExch.getSize(ws, new int[] {0, 0}));
        assertEquals(2, Vector3IntExch.getSize(ws, new int[] {2, 1}));
        Vector3IntExch.setArr(ws, new int[] {0, 0}, new int[] {7});
        assertEquals(1, Vector3IntExch.getSize(ws, new int[] {0, 0}));
        assertArrayEquals(new int[] {7}, Vector3IntExch.getArr(ws, new int[] {0, 0}));
        Vector3IntExch.setArr(ws, new int[] {2, 1}, null);
        assertEquals(0, Vector3IntExch.getSize(ws, new int[] {2, 1}));

        CPointer list = list();
        Vector3IntExch.toProp(ws, list, "v3");
        CPointer back = ptr();
        Vector3IntExch.initWSProp(back, list, "v3");
        assertArrayEquals(new int[] {7}, Vector3IntExch.getArr(back, new int[] {0, 0}));
        assertArrayEquals(new int[0], Vector3IntExch.getArr(back, new int[] {2, 0}));
        assertEquals(o, keyAt(() -> Vector3IntExch.getSize(back, new int[] {1, 0})));
        assertEquals("Property_not_given", keyAt(() -> Vector3IntExch.initWSProp(ptr(), list, "V3")).split("@")[0]);
        Prop.set(list, "n", 1);
        assertEquals("Internal_error_property_processing", keyAt(() -> Vector3IntExch.initWSProp(ptr(), list, "n")).split("@")[0]);
    }

    @Test
    void threeLevelDimsMustBeIntArrays() {
        CPointer ws = ptr();
        assertEquals("Internal_error_exch_processing@Vector3IntExch",
                keyAt(() -> Vector3IntExch.initWSDims(ws, new Object[] {new int[] {1}, new double[] {1}})));
        assertEquals("Internal_error_exch_processing@Vector3IntExch",
                keyAt(() -> Vector3IntExch.initWSDims(ws, new Object[] {"x"})));
        assertEquals(0, ws.peer);
        assertEquals("Internal_error_JNI", keyAt(() -> Vector3IntExch.getSize(box("mesh"), new int[] {0, 0})).split("@")[0]);
    }
}
