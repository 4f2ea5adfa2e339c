// Virtual 3-D geometries laid over real ones, virtualised and queried from Java.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.util.Prop;
import org.junit.jupiter.api.Test;

class Geom3VirtualTest extends GeomTestBase {
    private CPointer emptyVirtual() {
        CPointer v = empty();
        Geom3OpsFixtures.emptyVirtual(v);
        return v;
    }

    private static void assertRefused(String detail, Runnable r) {
        QnNativeException e = NativeTestSupport.failure(r);
        assertEquals("Internal_geometry_error", e.getMessageAt(0).key);
        assertTrue(e.getMessageAt(0).detail.contains(detail), e.getMessageAt(0).detail);
    }

    @Test
    void virtualizingTheSplitTopMakesOneCompositeFace() {
        // splitTop: the unit cube whose top is faces 5 and 6, split by edge 14 between the
        // vertices 8 and 9.
        CPointer real = geom("splitTop");
        CPointer v = emptyVirtual();
        Geom3.initVirtual(v, real);
        assertTrue(Geom3.isVirtual(v));
        assertEquals(7, Geom3.getNumFac(v));
        assertArrayEquals(new int[7], Geom3.isFaceVirtual(v));

        CPointer in = prop();
        Prop.set(in, "ignoedg", new int[] {14});
        Prop.set(in, "ignovtx", new int[] {8, 9});
        Geom3.virtualize(v, in, prop());
        assertEquals(6, Geom3.getNumFac(v));
        assertEquals(7, Geom3.getNumFac(real), "the real geometry stays as it was");

        int[][] map = Geom3.getRealToVirtualMap(v, new int[][] {{}, {}, {0, 1, 2, 3, 4, 5, 6}});
        int top = map[2][5];
        assertEquals(top, map[2][6], "both halves of the top form one face");
        int[] flags = Geom3.isFaceVirtual(v);
        assertEquals(6, flags.length);
        for (int f = 0; f < 6; ++f) assertEquals(f == top ? 1 : 0, flags[f], "face " + f);

        // The real geometry under it, as a new Java object sharing it.
        Geom3[] under = Geom3.getGeomReal(v);
        assertEquals(1, under.length);
        CPointer shared = under[0].getCPointer();
        geoms.add(shared);
        assertFalse(Geom3.isVirtual(shared));
        assertEquals(7, Geom3.getNumFac(shared));
        assertEquals(GeomFixtures.useCount(real), GeomFixtures.useCount(shared));
    }

    @Test
    void castsOfTheVirtualOperations() {
        CPointer cube = geom("cube");
        CPointer composite = geom("compositeFace");
        assertRefused("Geom3Real object expected", () -> Geom3.initVirtual(emptyVirtual(), composite));
        assertRefused("Geom3Virtual object expected", () -> Geom3.initVirtual(cube, geom("cube")));
        assertRefused("Geom3Virtual object expected", () -> Geom3.getGeomReal(cube));
        assertRefused("Geom3Virtual object expected", () -> Geom3.virtualize(cube, prop(), prop()));
    }

    @Test
    void cadQueriesOfAVirtualGeometry() {
        // Over a part with CAD data: the name attribute and the scale factor are the part's (a
        // name of "" and its refusal); the others refuse the virtual geometry itself.
        CPointer part = empty();
        Geom3OpsFixtures.cadCube("body", part);
        CPointer v = emptyVirtual();
        Geom3.initVirtual(v, part);
        assertEquals("", Geom3.getNameAttribute(v));
        assertEquals("Unsupported_operation_on_this_type_of_object",
                     NativeTestSupport.key(() -> Geom3.getScaleFactor(v)));
        assertEquals("body", Geom3.getBodyID(part));
        assertRefused("Geom3Part object expected", () -> Geom3.getBodyID(v));
        assertRefused("Geom3Part object expected", () -> Geom3.getEntityIDs(v));
        assertRefused("Geom3Part object expected", () -> Geom3.getNameAttributes(v));
    }
}
