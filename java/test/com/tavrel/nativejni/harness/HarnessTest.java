// Checks that the Java test harness reaches a native test library through the real VM.
package com.tavrel.nativejni.harness;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

class HarnessTest {
    static {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
    }

    static native int echo(int value);

    @Test
    void nativeCallRoundTrips() {
        assertEquals(42, echo(42));
    }
}
