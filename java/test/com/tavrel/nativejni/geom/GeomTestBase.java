// What the geometry operation tests share: the fixtures' natives, and the work spaces a test
// makes, released after it.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;

abstract class GeomTestBase {
    protected final List<CPointer> geoms = new ArrayList<>();
    protected final List<CPointer> props = new ArrayList<>();

    @BeforeAll
    static void setUp() {
        GeomFixtures.register();
    }

    @AfterEach
    void tearDown() {
        for (CPointer g : geoms) Geom.cleanupWS(g);
        for (CPointer p : props) Prop.cleanupProp(p);
    }

    // A fixture geometry by name, released after the test.
    protected CPointer geom(String name) {
        CPointer g = GeomFixtures.geom(name);
        geoms.add(g);
        return g;
    }

    // An empty geometry box, released after the test.
    protected CPointer empty() {
        CPointer g = new CPointer();
        geoms.add(g);
        return g;
    }

    // An empty property list, released after the test.
    protected CPointer prop() {
        CPointer p = new CPointer();
        Prop.constructProp(p);
        props.add(p);
        return p;
    }
}
