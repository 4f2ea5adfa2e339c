// The ODB++ library loaded late: in a JVM whose loader path names an empty folder the first
// call fails, the next one loads the library copied there, and it stays loaded once removed.
package com.tavrel.nativejni.geom;

import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class ODBppLoadTest {
    @TempDir Path dir;

    @Test
    void loadsOnceTheLibraryIsThereAndKeepsIt() throws Exception {
        ODBppFixtures.runCase("late", dir, System.getenv("TV_BINARY_DIR") + "/lib/outside/tvodbpp/libtvodbpp.so");
    }
}
