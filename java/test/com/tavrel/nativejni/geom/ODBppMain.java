// One case of loading the ODB++ library in a JVM of its own (run by ODBppLoadTest and
// ODBppSymbolTest), whose loader path is a scratch folder: exits 0 when the case holds.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.QnNativeException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.function.IntSupplier;

public final class ODBppMain {
    private ODBppMain() {}

    static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    static void expectFailure(String key, String detail, IntSupplier call) {
        try {
            call.getAsInt();
        } catch (QnNativeException e) {
            check(e.getMessage().equals(key), "key " + e.getMessage() + ", expected " + key);
            check(e.getMessageAt(0).file != null, "no file");
            if (detail != null) check(detail.equals(e.getMessageAt(0).detail), "detail " + e.getMessageAt(0).detail);
            return;
        }
        throw new AssertionError("no failure, expected " + key);
    }

    // args: case ("late" or "nosymbol"), the scratch folder on the loader path, the library to
    // copy there as libtvodbpp.so.
    public static void main(String[] args) throws Exception {
        GeomFixtures.register();
        Path dir = Path.of(args[1]);
        Path library = dir.resolve("libtvodbpp.so");
        // "ab" in 9-bit codes: 'a', then 'b'.
        Path z = Files.write(dir.resolve("ab.Z"), new byte[] {0x1F, (byte) 0x9D, (byte) 0x90, 0x61, (byte) 0xC4, 0x00});
        Path out = dir.resolve("ab");
        IntSupplier call = () -> ODBppNativeUtil.unixDecompress(z.toString(), out.toString());
        switch (args[0]) {
            case "late" -> {
                expectFailure("File_not_found", null, call);
                Files.copy(Path.of(args[2]), library);
                check(call.getAsInt() == 0, "loaded once the library is there");
                check(Arrays.equals(Files.readAllBytes(out), new byte[] {'a', 'b'}), "decoded");
                // Kept loaded: the file is not needed again.
                Files.delete(library);
                Files.delete(out);
                check(call.getAsInt() == 0, "still loaded");
                check(Arrays.equals(Files.readAllBytes(out), new byte[] {'a', 'b'}), "decoded again");
            }
            case "nosymbol" -> {
                Files.copy(Path.of(args[2]), library);
                // The entry is looked up on every call.
                for (int i = 0; i < 3; ++i) expectFailure("Symbol_not_found", "tvodbpp_unix_uncompress", call);
                check(!Files.exists(out), "nothing written");
            }
            default -> throw new IllegalArgumentException(args[0]);
        }
        System.out.println("case " + args[0] + " passed");
    }
}
