// ODB++ decompression from Java: ncompress's .Z files of every width decode byte for byte as
// gzip -d and ncompress's decoder give them, cut streams as both cut them; failures give
// tvodbpp's codes unchanged and leave an existing target as it was.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.geom.ODBppFixtures.Kind;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

class ODBppNativeUtilTest {
    @TempDir Path dir;

    @BeforeAll
    static void setUp() {
        GeomFixtures.register();
    }

    Set<String> files() throws Exception {
        try (Stream<Path> s = Files.list(dir)) {
            return s.map(p -> p.getFileName().toString()).collect(Collectors.toCollection(TreeSet::new));
        }
    }

    @ParameterizedTest
    @EnumSource(Kind.class)
    void everyWidthDecodesAsTheReferences(Kind kind) throws Exception {
        Path in = dir.resolve("input");
        Path z = dir.resolve("input.Z");
        Path out = dir.resolve("out");
        for (int size : new int[] {0, 1, 255, 256, 257, 1000000}) {
            byte[] input = ODBppFixtures.input(kind, size, 1);
            Files.write(in, input);
            for (int bits = 10; bits <= 16; ++bits) {
                String what = kind + " of " + size + " bytes at -b " + bits;
                Files.write(z, ODBppFixtures.compress(in, bits));
                assertArrayEquals(input, ODBppFixtures.gzipDecode(z), what);
                assertArrayEquals(input, ODBppFixtures.ncompressDecode(z), what);
                assertEquals(0, ODBppNativeUtil.unixDecompress(z.toString(), out.toString()), what);
                assertArrayEquals(input, Files.readAllBytes(out), what);
            }
        }
    }

    @Test
    void cutStreamsGiveWhatTheReferencesGive() throws Exception {
        Path in = dir.resolve("input");
        Path cut = dir.resolve("cut.Z");
        Path out = dir.resolve("out");
        for (Object[] c : new Object[][] {{Kind.RANDOM, 10}, {Kind.TEXT, 16}}) {
            byte[] input = ODBppFixtures.input((Kind) c[0], 60000, 2);
            Files.write(in, input);
            byte[] z = ODBppFixtures.compress(in, (Integer) c[1]);
            for (int n : new int[] {3, 4, 5, 13, 1001, z.length / 3, z.length / 2 + 1, z.length - 1}) {
                String what = c[0] + " -b " + c[1] + " cut at " + n;
                Files.write(cut, Arrays.copyOf(z, n));
                byte[] gzip = ODBppFixtures.gzipDecode(cut);
                assertArrayEquals(gzip, ODBppFixtures.ncompressDecode(cut), what);
                assertEquals(0, ODBppNativeUtil.unixDecompress(cut.toString(), out.toString()), what);
                assertArrayEquals(gzip, Files.readAllBytes(out), what);
            }
        }
    }

    @Test
    void failuresGiveTheirCodesAndKeepTheTarget() throws Exception {
        Path in = Files.write(dir.resolve("input"), ODBppFixtures.input(Kind.TEXT, 5000, 3));
        Path good = Files.write(dir.resolve("good.Z"), ODBppFixtures.compress(in, 12));
        Path plain = Files.write(dir.resolve("plain.Z"), "no magic here".getBytes());
        Path wide = Files.write(dir.resolve("wide.Z"), new byte[] {0x1F, (byte) 0x9D, (byte) 0x91, 0x61, 0x00});
        // 'a', 'b', then 300: beyond the next free entry, 258.
        Path corrupt = Files.write(dir.resolve("corrupt.Z"),
                                   new byte[] {0x1F, (byte) 0x9D, (byte) 0x90, 0x61, (byte) 0xC4, (byte) 0xB0, 0x04});
        Path target = Files.write(dir.resolve("target"), "the target as it was".getBytes());
        Set<String> before = files();
        Object[][] cases = {
            {"missing source", dir.resolve("none.Z").toString(), target.toString(), 1},
            {"null source", null, target.toString(), 1},
            {"no magic", plain.toString(), target.toString(), 2},
            {"width 17", wide.toString(), target.toString(), 3},
            {"corrupt code", corrupt.toString(), target.toString(), 4},
            {"target in a missing folder", good.toString(), dir.resolve("none/out").toString(), 5},
            {"null target", good.toString(), null, 5},
            {"unpaired surrogate", good.toString(), dir + "/bad\ud800", 6},
        };
        for (Object[] c : cases) {
            assertEquals(c[3], ODBppNativeUtil.unixDecompress((String) c[1], (String) c[2]), (String) c[0]);
            assertEquals("the target as it was", Files.readString(target), (String) c[0]);
            assertEquals(before, files(), (String) c[0]);
        }
        assertEquals(0, ODBppNativeUtil.unixDecompress(good.toString(), target.toString()));
        assertArrayEquals(Files.readAllBytes(in), Files.readAllBytes(target));
    }

    @Test
    void pathsBeyondAsciiReachTheLibrary() throws Exception {
        byte[] input = ODBppFixtures.input(Kind.TEXT, 20000, 4);
        Path in = Files.write(dir.resolve("input"), input);
        // U+00E9 and a character outside the basic plane.
        Path z = Files.write(dir.resolve("caf\u00e9 \ud834\udd1e.Z"), ODBppFixtures.compress(in, 16));
        Path out = dir.resolve("out \u00e9\ud834\udd1e");
        assertEquals(0, ODBppNativeUtil.unixDecompress(z.toString(), out.toString()));
        assertArrayEquals(input, Files.readAllBytes(out));
        assertEquals(List.of("caf\u00e9 \ud834\udd1e.Z", "input", "out \u00e9\ud834\udd1e"), List.copyOf(files()));
    }
}
