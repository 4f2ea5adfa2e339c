// Work spaces made by a property-list test, all released after each test, and the shared
// checks on failures.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;

abstract class PropTestBase {
    private final List<CPointer> made = new ArrayList<>();

    @BeforeAll
    static void registerOnce() {
        PropFixtures.register();
        PropFixtures.registerChecks();
    }

    @AfterEach
    void cleanUpWorkSpaces() {
        // cleanupProp frees a box of any kind.
        for (CPointer p : made) Prop.cleanupProp(p);
        made.clear();
    }

    /** A new empty CPointer, released after the test. */
    CPointer ptr() {
        CPointer p = new CPointer();
        made.add(p);
        return p;
    }

    /** A new empty list. */
    CPointer list() {
        CPointer p = ptr();
        Prop.constructProp(p);
        return p;
    }

    /** A box of the kind (see PropFixtures.makeBox) holding a new object. */
    CPointer box(String kind) {
        CPointer p = ptr();
        PropFixtures.makeBox(p, kind, false);
        return p;
    }

    /** The failure of r: its key and file, as "key@file". */
    static String keyAt(Runnable r) {
        QnNativeException e = PropFixtures.nativeFailure(r);
        return e.getMessageAt(0).key + "@" + e.getMessageAt(0).file;
    }

    /** The value of the named parameter of the newest message, or null. */
    static String param(QnNativeException e, String name) {
        for (String[] p : e.getMessageAt(0).parameters)
            if (p[0].equals(name)) return p[1];
        return null;
    }

    static void assertEntry(CPointer list, String name, boolean checked, String type, String where) {
        String[] info = PropFixtures.entryInfo(list, name);
        assertEquals("true", info[0], where + ": exists");
        assertEquals(Boolean.toString(checked), info[1], where + ": checked");
        assertEquals(type, info[2], where + ": type");
    }
}
