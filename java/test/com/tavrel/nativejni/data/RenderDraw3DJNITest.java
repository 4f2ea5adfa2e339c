// Render data handed to Java in a new wrapper whose box the native side fills.
package com.tavrel.nativejni.data;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.SerializableProxy;
import com.tavrel.nativejni.geom.GeomFixtures;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class RenderDraw3DJNITest {
    @BeforeAll
    static void setUp() {
        GeomFixtures.register();
    }

    @AfterEach
    void restore() {
        RenderDraw3DJNI.boxes = CPointer::new;
    }

    @Test
    void wrapperBoxTakesTheRenderData() {
        RenderDraw3DJNI.boxes = () -> {
            CPointer p = new CPointer();
            GeomFixtures.makeRenderBox(p);
            return p;
        };
        RenderDraw3DJNI w = (RenderDraw3DJNI) GeomFixtures.wrapRender();
        assertTrue(GeomFixtures.holdsKeptRender(w.getCPointer()));
        // What the box held before is released.
        assertTrue(GeomFixtures.boxRendersReleased());
        SerializableProxy.cleanupWS(w.getCPointer());
    }

    @Test
    void wrapperWithoutBoxFails() {
        RuntimeException e = assertThrows(RuntimeException.class, GeomFixtures::wrapRender);
        assertTrue(e.getMessage().contains("Internal_error_JNI"), e.getMessage());
    }
}
