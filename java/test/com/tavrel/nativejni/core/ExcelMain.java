// One spreadsheet-library case in a JVM of its own (run by ExcelUtilTest), whose loader path is
// a scratch folder: exits 0 when the case holds.
package com.tavrel.nativejni.core;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.ExcelUtil;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

public final class ExcelMain {
    private ExcelMain() {}

    static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    static void expectKey(String key, Runnable call) {
        try {
            call.run();
        } catch (QnNativeException e) {
            check(e.getMessage().equals(key), "key " + e.getMessage() + ", expected " + key);
            check(e.getMessageAt(0).file != null, "no file");
            return;
        }
        throw new AssertionError("no failure, expected " + key);
    }

    // args: case ("late" or "missing"), the scratch folder on the loader path, the library to
    // copy there as libtvexcel.so.
    public static void main(String[] args) throws Exception {
        Fixtures.start();
        Path target = Path.of(args[1], "libtvexcel.so");
        switch (args[0]) {
            case "late" -> {
                expectKey("File_not_found", () -> ExcelUtil.queryFeatureVersion2("tvexcel"));
                expectKey("File_not_found", ExcelUtil::getLastError2);
                Files.copy(Path.of(args[2]), target, StandardCopyOption.REPLACE_EXISTING);
                check(ExcelUtil.queryFeatureVersion2("tvexcel") == 1, "loaded late");
                check(ExcelUtil.getLastError2().equals(""), "error text");
            }
            case "missing" -> {
                Files.copy(Path.of(args[2]), target, StandardCopyOption.REPLACE_EXISTING);
                // Never kept: each call looks the entries up again.
                for (int i = 0; i < 3; ++i) expectKey("Symbol_not_found", () -> ExcelUtil.queryFeatureVersion2("tvexcel"));
                expectKey("Symbol_not_found", () -> ExcelUtil.writeChars3(null));
            }
            default -> throw new IllegalArgumentException(args[0]);
        }
        System.out.println("case " + args[0] + " passed");
    }
}
