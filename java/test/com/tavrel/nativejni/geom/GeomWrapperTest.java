// Geometries handed to Java in new wrappers made by Geom.getBaseInstance.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.SerializableProxy;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class GeomWrapperTest {
    @BeforeAll
    static void setUp() {
        GeomFixtures.register();
    }

    @AfterEach
    void restore() {
        Geom.maker = Geom::forDimension;
        GeomFixtures.releaseKept();
    }

    @Test
    void wrapperSharesTheGeometryWithTheNativeOwner() {
        int[][] cases = {{2, 0}, {0, 1}};
        for (int[] c : cases) {
            Object o = GeomFixtures.wrapKept(c[0]);
            String where = "sdim " + c[0];
            assertEquals(c[1] == 0 ? Geom2.class : Geom.class, o.getClass(), where);
            Geom g = (Geom) o;
            assertEquals(c[0], GeomFixtures.sdimOf(g.getCPointer()), where);
            assertEquals(2, GeomFixtures.keptUseCount(), where);
            // Releasing the wrapper leaves the native owner's geometry.
            SerializableProxy.cleanupWS(g.getCPointer());
            assertEquals(0, g.getCPointer().peer, where);
            assertEquals(1, GeomFixtures.keptUseCount(), where);
            assertEquals(c[0], GeomFixtures.keptSdim(), where);
            GeomFixtures.releaseKept();
        }
    }

    @Test
    void threeDimensionalPartArrivesAsGeom3SharedWithItsOwner() {
        for (boolean asConst : new boolean[] {false, true}) {
            String where = asConst ? "const" : "mutable";
            Object o = GeomFixtures.wrapBlock(asConst);
            assertEquals(Geom3.class, o.getClass(), where);
            Geom g = (Geom) o;
            assertEquals(3, GeomFixtures.sdimOf(g.getCPointer()), where);
            assertTrue(GeomFixtures.holdsKeptGeom(g.getCPointer()), where);
            assertEquals("Tavrel3Part 8 12 6 type 3", GeomFixtures.describe3(g.getCPointer()), where);
            assertEquals(2, GeomFixtures.keptUseCount(), where);
            SerializableProxy.cleanupWS(g.getCPointer());
            assertEquals(1, GeomFixtures.keptUseCount(), where);
            assertEquals(3, GeomFixtures.keptSdim(), where);
            GeomFixtures.releaseKept();
        }
    }

    @Test
    void twoDimensionalPartArrivesAsTheBaseInstanceOfDimensionTwo() {
        for (boolean asConst : new boolean[] {false, true}) {
            String where = asConst ? "const" : "mutable";
            int[] asked = {-1};
            Geom[] made = {null};
            Geom.maker = sdim -> {
                asked[0] = sdim;
                made[0] = Geom.forDimension(sdim);
                return made[0];
            };
            Object o = GeomFixtures.wrapSquare(asConst);
            assertEquals(2, asked[0], where);
            assertSame(made[0], o, where);
            assertEquals(Geom2.class, o.getClass(), where);
            Geom g = (Geom) o;
            assertTrue(GeomFixtures.holdsKeptGeom(g.getCPointer()), where);
            assertEquals("Tavrel2Part 4 4 1 type 2", GeomFixtures.describe2(g.getCPointer()), where);
            assertEquals(2, GeomFixtures.keptUseCount(), where);
            // Releasing the wrapper leaves the native owner's part whole.
            SerializableProxy.cleanupWS(g.getCPointer());
            assertEquals(0, g.getCPointer().peer, where);
            assertEquals(1, GeomFixtures.keptUseCount(), where);
            assertEquals(2, GeomFixtures.keptSdim(), where);
            GeomFixtures.releaseKept();
            assertEquals(0, GeomFixtures.keptUseCount(), where);
        }
    }

    @Test
    void failingFactoryHandsNothingOver() {
        Object first = GeomFixtures.wrapKept(2);
        SerializableProxy.cleanupWS(((Geom) first).getCPointer());
        Geom.maker = sdim -> {
            throw new IllegalStateException("no wrapper");
        };
        assertEquals("JNI_exception@qnjgeom pending 1", GeomFixtures.wrapFailure());
        Geom.maker = sdim -> null;
        assertEquals("JNI_exception@qnjgeom idle 1", GeomFixtures.wrapFailure());
        // Without a class loader the wrapper class is not found: the bridge's failure.
        QnNativeUtil.setCallbackLoader(null);
        try {
            assertEquals("JNI_exception@qnjutil idle 1", GeomFixtures.wrapFailure());
        } finally {
            GeomFixtures.register();
        }
        // A wrapper whose CPointer is taken already refuses the geometry and keeps its box.
        Geom taken = new Geom2();
        GeomFixtures.makeRenderBox(taken.getCPointer());
        long peer = taken.getCPointer().peer;
        Geom.maker = sdim -> taken;
        assertEquals("Internal_error_JNI@qnjutil idle 1", GeomFixtures.wrapFailure());
        assertEquals(peer, taken.getCPointer().peer);
        SerializableProxy.cleanupWS(taken.getCPointer());
    }
}
