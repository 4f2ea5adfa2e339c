// The generic representation's work space: made once, shared both ways by the proxy methods,
// each share released by cleanupWS, and boxes of other families refused.
package com.tavrel.nativejni.data;

import static com.tavrel.nativejni.harness.NativeTestSupport.key;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class FreeDrawEditGenericRepJNITest {
    private final SketchFixtures.Made made = new SketchFixtures.Made();

    @BeforeAll
    static void start() {
        SketchFixtures.start();
    }

    @AfterEach
    void tearDown() {
        made.cleanup();
    }

    private CPointer rep() {
        CPointer p = made.empty();
        FreeDrawEditGenericRepJNI.create(p);
        return p;
    }

    @Test
    void proxiesShareTheRepresentationAndCleanupReleasesEachShare() {
        CPointer a = rep(), b = rep(), c = rep();
        assertNotEquals(0, a.peer);
        assertFalse(SketchFixtures.sameObject(a, b));
        assertEquals("Internal_error_JNI", key(() -> FreeDrawEditGenericRepJNI.create(a)));

        FreeDrawEditGenericRepJNI.initProxy(a, b);
        assertTrue(SketchFixtures.sameObject(a, b));
        FreeDrawEditGenericRepJNI.updateFromProxy(c, a);
        assertTrue(SketchFixtures.sameObject(a, c));
        assertEquals(3, SketchFixtures.useCount(a));

        FreeDrawEditGenericRepJNI.cleanupWS(b);
        assertEquals(0, b.peer);
        assertEquals(2, SketchFixtures.useCount(a));
        FreeDrawEditGenericRepJNI.cleanupWS(c);
        assertEquals(1, SketchFixtures.useCount(a));
        FreeDrawEditGenericRepJNI.cleanupWS(c);
        assertEquals(0, c.peer);
    }

    @Test
    void proxyMethodsRefuseMissingBoxesAndOtherFamilies() {
        CPointer a = rep(), none = made.empty(), record = made.record();
        assertEquals("Internal_error_JNI", key(() -> FreeDrawEditGenericRepJNI.initProxy(a, none)));
        assertEquals("Internal_error_JNI", key(() -> FreeDrawEditGenericRepJNI.updateFromProxy(none, a)));
        assertEquals("Internal_error_JNI", key(() -> FreeDrawEditGenericRepJNI.initProxy(a, record)));
        assertEquals("Internal_error_JNI", key(() -> FreeDrawEditGenericRepJNI.updateFromProxy(a, record)));
        assertEquals(1, SketchFixtures.useCount(a));
        assertEquals(1, SketchFixtures.useCount(record));
        assertEquals(0, none.peer);
    }
}
