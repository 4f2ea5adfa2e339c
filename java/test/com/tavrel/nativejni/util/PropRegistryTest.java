// The registry of property names as Java sees it, in a VM of its own: empty until checks are
// registered, then every registered name in byte order.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import org.junit.jupiter.api.Test;

class PropRegistryTest {
    @Test
    void emptyBeforeAnythingIsRegistered() {
        PropFixtures.register();
        assertArrayEquals(new String[0], Prop.getAllPropNamesNative());
        PropFixtures.registerChecks();
        assertArrayEquals(new String[] {"alpha", "alphabet", "beta", "delta", "gamma", "multi"},
            Prop.getAllPropNamesNative());
    }
}
