// What the ODB++ decompression tests share: inputs of three kinds, their compression by
// ncompress at test time, the two reference decoders (gzip -d and ncompress's uncompress.real),
// and a JVM of its own whose loader path is a given folder.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeUtil;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.TimeUnit;

final class ODBppFixtures {
    private ODBppFixtures() {}

    enum Kind { TEXT, RANDOM, ZEROS }

    private static final String[] WORDS = {"the", "layer", "profile", "pad", "net", "symbol", "feature", "step",
                                           "matrix", "drill", "copper", "outline", "0.254", "r100"};

    /** n bytes of the kind, the same on every run for one seed. */
    static byte[] input(Kind kind, int n, long seed) {
        byte[] out = new byte[n];
        Random random = new Random(seed);
        if (kind == Kind.RANDOM) {
            random.nextBytes(out);
        } else if (kind == Kind.TEXT) {
            int i = 0;
            while (i < n) {
                for (byte b : WORDS[random.nextInt(WORDS.length)].getBytes(StandardCharsets.US_ASCII))
                    if (i < n) out[i++] = b;
                if (i < n) out[i++] = (byte) (random.nextInt(9) == 0 ? '\n' : ' ');
            }
        }
        return out;
    }

    /** The standard output of a command whose standard input is the file (standard error dropped). */
    static byte[] run(Path stdin, List<Integer> okExits, String... command) throws Exception {
        ProcessBuilder pb = new ProcessBuilder(command).redirectInput(stdin.toFile())
                                .redirectError(ProcessBuilder.Redirect.DISCARD);
        Process p = pb.start();
        byte[] out = p.getInputStream().readAllBytes();
        // A hang guard, not a timing check.
        assertTrue(p.waitFor(240, TimeUnit.SECONDS), String.join(" ", command));
        if (okExits != null) assertTrue(okExits.contains(p.exitValue()), String.join(" ", command) + " exited " + p.exitValue());
        return out;
    }

    /** ncompress's output at code width limit bits (it exits 2 when the output is no smaller). */
    static byte[] compress(Path input, int bits) throws Exception {
        return run(input, List.of(0, 2), "compress", "-c", "-b", Integer.toString(bits));
    }

    static byte[] gzipDecode(Path z) throws Exception {
        return run(z, null, "gzip", "-d", "-c");
    }

    static byte[] ncompressDecode(Path z) throws Exception {
        return run(z, null, "uncompress.real", "-c");
    }

    static String jarOf(Class<?> c) throws Exception {
        return Path.of(c.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    }

    /**
     * Runs ODBppMain's case in a JVM of its own with only loaderPath on the loader's path, and
     * checks that it passed.
     */
    static void runCase(String name, Path loaderPath, String... args) throws Exception {
        List<String> cmd = new ArrayList<>();
        cmd.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        cmd.add("-Xcheck:jni");
        cmd.add("-Dtv.libdir=" + System.getProperty("tv.libdir"));
        cmd.add("-cp");
        cmd.add(jarOf(ODBppMain.class) + File.pathSeparator + jarOf(QnNativeUtil.class));
        cmd.add(ODBppMain.class.getName());
        cmd.add(name);
        cmd.add(loaderPath.toString());
        for (String a : args) cmd.add(a);
        ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true);
        pb.environment().put("LD_LIBRARY_PATH", loaderPath.toString());
        Process p = pb.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(p.waitFor(240, TimeUnit.SECONDS), "case " + name + " did not end");
        assertEquals(0, p.exitValue(), out);
        assertTrue(out.contains("case " + name + " passed"), out);
        assertFalse(out.contains("WARNING in native method") || out.contains("FATAL ERROR in native method"), out);
    }
}
