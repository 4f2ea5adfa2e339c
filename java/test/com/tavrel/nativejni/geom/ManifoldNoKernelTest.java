// Manifolds when the native side was never started: tvjni alone is loaded, so no kernel is
// installed and createManifold fails as the kernel accessor does. A JVM of its own.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class ManifoldNoKernelTest {
    @BeforeAll
    static void load() {
        System.load(System.getProperty("tv.libdir") + "/../../lib/libtvjni.so");
        QnNativeUtil.setCallbackLoader(ManifoldNoKernelTest.class.getClassLoader());
        QnNativeUtil.initIDs();
    }

    @Test
    void withoutAKernelNoManifoldIsMade() {
        CPointer point = new CPointer(), m = new CPointer();
        Geom0.createGeom0(point, 0, 1);
        try {
            QnNativeException.Message e =
                    assertThrows(QnNativeException.class, () -> Manifold.createManifold(m, point)).getMessageAt(0);
            assertEquals("Internal_geometry_error", e.key);
            assertEquals("TavrelGeomUtil not available", e.detail);
            assertEquals(0, m.peer);
            // The null manifold needs no kernel.
            Manifold.createNullManifold(m);
            assertNotEquals(0, m.peer);
        } finally {
            Manifold.cleanupWS(m);
            Geom.cleanupWS(point);
        }
    }
}
