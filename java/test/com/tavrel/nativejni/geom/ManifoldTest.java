// Manifolds made by the kernel from Java: the curve or surface of a single-manifold part, which
// makes the same part again, the kernel's refusal of other geometries, the null manifold and the
// refusals of the work spaces.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

class ManifoldTest extends GeomTestBase {
    private final List<CPointer> manifolds = new ArrayList<>();

    @AfterEach
    void releaseManifolds() {
        for (CPointer m : manifolds) Manifold.cleanupWS(m);
    }

    private CPointer manifold() {
        CPointer m = new CPointer();
        manifolds.add(m);
        return m;
    }

    private CPointer fixtureMfd(String name) {
        CPointer m = GeomFixtures.mfd(name);
        manifolds.add(m);
        return m;
    }

    private static QnNativeException.Message failure(Runnable r) {
        return assertThrows(QnNativeException.class, r::run).getMessageAt(0);
    }

    @Test
    void theManifoldOfACurveOrSurfacePartMakesThePartAgain() {
        // curve fixture, space dimension (0: a surface)
        Object[][] cases = {{"line2", 2}, {"circle2", 2}, {"line", 3}, {"circle", 3}, {"plane", 0}};
        for (Object[] c : cases) {
            String name = (String) c[0];
            int sdim = (Integer) c[1];
            CPointer source = fixtureMfd(name);
            CPointer part = empty();
            if (sdim == 0) Geom.createNativeSurface(part, source, 1e-10);
            else Geom.createNativeCurve(part, sdim, source);
            long sourceOwners = GeomFixtures.mfdUseCount(source);
            CPointer m = manifold();
            Manifold.createManifold(m, part);
            // The part's own manifold, now held by the new box too.
            assertEquals(sourceOwners + 1, GeomFixtures.mfdUseCount(source), name);
            CPointer again = empty();
            if (sdim == 0) Geom.createNativeSurface(again, m, 1e-10);
            else Geom.createNativeCurve(again, sdim, m);
            assertEquals(Geom.calculateCheckSum(part), Geom.calculateCheckSum(again), name);
        }
    }

    @Test
    void otherGeometriesAreRefusedByTheKernel() {
        for (String name : new String[] {"square", "cube", "square boundary"}) {
            CPointer g = name.equals("square boundary") ? squareBoundary() : geom(name);
            CPointer m = manifold();
            QnNativeException.Message e = failure(() -> Manifold.createManifold(m, g));
            assertEquals("Internal_geometry_error", e.key, name);
            assertEquals("Manifold source must hold one curve or one face", e.detail, name);
            assertEquals(0, m.peer, name);
        }
    }

    // The unit square coerced to its boundary: a curve object of four edges.
    private CPointer squareBoundary() {
        CPointer square = geom("square");
        Geom.coerce(square, 1, prop(), prop());
        assertTrue(GeomFixtures.describe2(square).contains(" type 1"), GeomFixtures.describe2(square));
        return square;
    }

    @Test
    void theNullManifoldAndTheRefusalsOfWorkSpaces() {
        CPointer m = manifold();
        Manifold.createNullManifold(m);
        assertNotEquals(0, m.peer);
        assertEquals(-1, GeomFixtures.mfdUseCount(m));
        // An occupied target keeps its box; the new manifold is released.
        CPointer part = empty();
        CPointer line = fixtureMfd("line");
        Geom.createNativeCurve(part, 3, line);
        long peer = m.peer;
        long owners = GeomFixtures.mfdUseCount(line);
        assertEquals("Internal_error_JNI", failure(() -> Manifold.createManifold(m, part)).key);
        assertEquals(peer, m.peer);
        assertEquals(owners, GeomFixtures.mfdUseCount(line));
        Manifold.cleanupWS(m);
        assertEquals(0, m.peer);
        Manifold.cleanupWS(m);
        // A source without a work space, or of another family.
        CPointer target = manifold();
        assertEquals("Internal_error_JNI", failure(() -> Manifold.createManifold(target, new CPointer())).key);
        assertEquals("Internal_error_JNI", failure(() -> Manifold.createManifold(target, line)).key);
        assertEquals(0, target.peer);
    }
}
