// Start-up of the native side, each case in a forked JVM that inherits this one's environment
// (the sanitizer preload included).
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeUtil;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

class StartupTest {
    static String jarOf(Class<?> c) throws Exception {
        return Path.of(c.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    }

    // The environment gets TV_EMPTY="" and the UTF-8 variable TV_\u0141 through the shell, so
    // that no Java charset stands between.
    static final String SHELL = "exec env \"$(printf 'TV_\\305\\201')=$(printf '\\305\\201\\303\\263d\\305\\272 "
        + "\\360\\235\\204\\236')\" TV_EMPTY= \"$0\" \"$@\"";

    @ParameterizedTest
    @ValueSource(strings = {"post", "geom", "solver", "cluster", "all", "env", "imagelib", "clock", "cluster-end",
                            "stubs"})
    void caseHoldsInItsOwnJvm(String name) throws Exception {
        List<String> cmd = new ArrayList<>(List.of("/bin/sh", "-c", SHELL));
        cmd.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        cmd.add("-Xcheck:jni");
        cmd.add("-Dtv.libdir=" + Fixtures.LIBDIR);
        cmd.add("-cp");
        cmd.add(jarOf(StartupMain.class) + File.pathSeparator + jarOf(QnNativeUtil.class));
        cmd.add(StartupMain.class.getName());
        cmd.add(name);
        Process p = new ProcessBuilder(cmd).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int rc = p.waitFor();
        assertEquals(0, rc, out);
        assertTrue(out.contains("case " + name + " passed"), out);
        assertFalse(out.contains("WARNING in native method") || out.contains("FATAL ERROR in native method"), out);
    }
}
