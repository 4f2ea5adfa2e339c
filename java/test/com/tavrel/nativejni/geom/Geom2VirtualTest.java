// Tests of Geom2's virtual geometry: a virtual geometry laid over a real square whose bottom is
// three pieces, virtualised into one composite bottom edge, the real geometry handed back shared,
// and the casts' refusals.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.Prop;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class Geom2VirtualTest extends GeomTestBase {
    private CPointer sketch(String name) {
        CPointer g = new CPointer();
        Geom2SketchFixtures.makeGeom(name, g);
        geoms.add(g);
        return g;
    }

    private static void refused(String detail, Executable call) {
        QnNativeException e = assertThrows(QnNativeException.class, call);
        assertEquals("Internal_geometry_error", e.getMessageAt(0).key);
        assertEquals(detail, e.getMessageAt(0).detail);
    }

    @Test
    void virtualizedSquareHasOneCompositeBottom() {
        CPointer real = sketch("splitSquare"), v = sketch("emptyVirtual");
        Geom2.initVirtual(v, real);
        assertTrue(Geom2.isVirtual(v));
        assertFalse(Geom2.isVirtual(real));
        assertEquals(6, Geom.getNumEdg(v));
        CPointer in = prop(), out = prop();
        Prop.init(in, "ignovtx", new int[] {1, 2});
        Geom2.virtualize(v, in, out);
        assertEquals(4, Geom.getNumVtx(v));
        assertEquals(4, Geom.getNumEdg(v));
        assertEquals(1, Geom.getNumSub(v));
        assertTrue(GeomFixtures.describe2(v).startsWith("Geom2Virtual 4 4 1"), GeomFixtures.describe2(v));
        // The real geometry keeps its pieces.
        assertEquals(6, Geom.getNumEdg(real));
    }

    @Test
    void realGeometryIsShared() {
        CPointer real = sketch("splitSquare"), v = sketch("emptyVirtual");
        Geom2.initVirtual(v, real);
        long owners = GeomFixtures.useCount(real);
        Geom2[] back = Geom2.getGeomReal(v);
        assertEquals(1, back.length);
        CPointer p = back[0].getCPointer();
        geoms.add(p);
        assertEquals(owners + 1, GeomFixtures.useCount(real));
        assertEquals(Geom.calculateCheckSum(real), Geom.calculateCheckSum(p));
        // A change through the handed-out wrapper is seen by the original.
        Geom2.removeVertices(p, 1e-8);
        assertEquals(4, Geom.getNumEdg(real));
    }

    @Test
    void castsRefuseTheOtherKind() {
        CPointer real = sketch("splitSquare"), v = sketch("emptyVirtual");
        CPointer in = prop(), out = prop();
        refused("Geom2Virtual object expected", () -> Geom2.getGeomReal(real));
        refused("Geom2Virtual object expected", () -> Geom2.initVirtual(real, real));
        refused("Geom2Virtual object expected", () -> Geom2.virtualize(real, in, out));
        refused("Geom2Real object expected", () -> Geom2.initVirtual(v, v));
        // Before initVirtual there is no real geometry to hand out.
        refused("Virtual geometry without a real geometry", () -> Geom2.getGeomReal(v));
    }
}
