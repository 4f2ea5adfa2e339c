// The defaults of the geometry import options from Java: what an empty list and the keep
// options give, "snaptol" over "repairtol", and an option of another operation refused.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.Prop;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class GeomImporterJNITest {
    private final CPointer p = new CPointer();

    @BeforeAll
    static void setUpAll() {
        ReaderFixtures.setUp();
    }

    @BeforeEach
    void make() {
        Prop.constructProp(p);
    }

    @AfterEach
    void release() {
        Prop.cleanupProp(p);
    }

    @Test
    void anEmptyListGetsTheDefaults() {
        GeomImporterJNI.getDefaults(p);
        assertEquals("none", Prop.getString(p, "edge"));
        assertEquals("solid", Prop.getString(p, "coercion"));
        assertEquals(0, Prop.getInt(p, "simplify"));
        assertEquals(Prop.getDouble(p, "importtol"), Prop.getDouble(p, "repairtol"), 0.0);
        assertEquals(0.01, Prop.getDouble(p, "minareaextr"), 0.0);
        assertEquals(2e-5, Prop.getDouble(p, "planarangle"), 0.0);
        assertFalse(Prop.got(p, "snaptol"));
        // keepsolid and keepbnd are on, keepfree off.
        assertArrayEquals(new String[] {"solids", "faces"}, Prop.getVectorString(p, "out"));
    }

    @Test
    void keepOptionsChooseTheOutput() {
        String[][] cases = {
            {"off", "off", "off"},
            {"on", "off", "on", "solids", "curves", "points"},
            {"off", "on", "on", "faces", "curves", "points"},
        };
        for (String[] c : cases) {
            CPointer q = new CPointer();
            Prop.constructProp(q);
            try {
                Prop.init(q, "keepsolid", c[0]);
                Prop.init(q, "keepbnd", c[1]);
                Prop.init(q, "keepfree", c[2]);
                GeomImporterJNI.getDefaults(q);
                assertArrayEquals(java.util.Arrays.copyOfRange(c, 3, c.length), Prop.getVectorString(q, "out"), String.join(" ", c));
            } finally {
                Prop.cleanupProp(q);
            }
        }
    }

    @Test
    void givenValuesStay() {
        Prop.init(p, "snaptol", 1e-3);
        Prop.init(p, "repairtol", 1e-4);
        Prop.init(p, "coercion", "curve");
        Prop.init(p, "out", new String[] {"utfaces"});
        GeomImporterJNI.getDefaults(p);
        assertEquals(1e-3, Prop.getDouble(p, "repairtol"), 0.0);
        assertEquals("curve", Prop.getString(p, "coercion"));
        assertArrayEquals(new String[] {"utfaces"}, Prop.getVectorString(p, "out"));
    }

    @Test
    void anOptionOfAnotherOperationFailsInTheFinalCheck() {
        Prop.init(p, "solidify", "on");
        assertEquals("Unknown_or_unsupported_property", ReaderFixtures.failure(() -> GeomImporterJNI.getDefaults(p)).key);
        assertEquals("Internal_error_JNI", ReaderFixtures.failure(() -> GeomImporterJNI.getDefaults(new CPointer())).key);
    }
}
