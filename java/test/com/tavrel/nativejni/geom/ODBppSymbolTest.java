// A library named libtvodbpp.so without the decompression entry: every call fails with
// "Symbol_not_found" naming the entry, in a JVM of its own.
package com.tavrel.nativejni.geom;

import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class ODBppSymbolTest {
    @TempDir Path dir;

    @Test
    void aLibraryWithoutTheEntryFailsOnEveryCall() throws Exception {
        // The external-call tests' library of plain C functions.
        ODBppFixtures.runCase("nosymbol", dir, System.getProperty("tv.libdir") + "/libtvusercalls.so");
    }
}
