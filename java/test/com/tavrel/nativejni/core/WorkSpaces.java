// Work spaces made by a test, all cleaned up after each test.
package com.tavrel.nativejni.core;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.SerializableProxy;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;

abstract class WorkSpaces {
    private final List<CPointer> made = new ArrayList<>();

    @AfterEach
    void cleanUpWorkSpaces() {
        // Every clean-up method frees a box of any kind.
        for (CPointer p : made) SerializableProxy.cleanupWS(p);
        made.clear();
    }

    /** A new CPointer that is cleaned up after the test. */
    CPointer ptr() {
        CPointer p = new CPointer();
        made.add(p);
        return p;
    }
}
