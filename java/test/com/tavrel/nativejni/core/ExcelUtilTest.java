// The spreadsheet link from Java over the tvexcel stand-in: workbooks written here and read by
// python3-openpyxl, written by openpyxl and read here, the conversions of every method, and
// the library loaded late or lacking an entry in JVMs of their own.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.util.ExcelUtil;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.api.io.TempDir;

class ExcelUtilTest {
    static final String STAND_IN_DIR = System.getenv("TV_BINARY_DIR") + "/lib/outside/tvexcel";

    @TempDir Path dir;

    @BeforeAll
    static void setUp() {
        Fixtures.start();
    }

    @AfterEach
    void closeWorkbook() {
        ExcelUtil.close2();
    }

    static String python(String script, String... args) throws Exception {
        List<String> cmd = new ArrayList<>(List.of("/usr/bin/python3", "-c", script));
        cmd.addAll(List.of(args));
        Process p = new ProcessBuilder(cmd).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out);
        return out;
    }

    // Every sheet's name, then its non-empty cells as coordinate=value, in row order.
    static final String DUMP = String.join("\n",
        "import sys, openpyxl",
        "wb = openpyxl.load_workbook(sys.argv[1])",
        "for ws in wb.worksheets:",
        "    print('sheet ' + ws.title)",
        "    for row in ws.iter_rows():",
        "        for c in row:",
        "            if c.value is not None: print(c.coordinate + '=' + str(c.value))");

    @Test
    void javaWritesWhatOpenpyxlAndJavaReadBack() throws Exception {
        String file = dir.resolve("out.xlsx").toString();
        assertEquals(1, ExcelUtil.openWrite2(file, true));
        assertEquals(1, ExcelUtil.writeChars2("a\tb\tc"));
        assertEquals(1, ExcelUtil.writeChar2("x"));
        assertEquals(1, ExcelUtil.writeChar2("y"));
        assertEquals(1, ExcelUtil.setCell2("B4"));
        assertEquals(1, ExcelUtil.setSize2(2, 2));
        assertEquals(1, ExcelUtil.writeChars3(new String[] {"1", null, "3", "4"}));
        assertEquals(1, ExcelUtil.setSheet2("Zweite \u0141"));
        assertEquals(1, ExcelUtil.writeChar2("\u00e9\ud834\udd1e"));
        assertEquals(1, ExcelUtil.close2());
        assertEquals("", ExcelUtil.getLastError2());

        assertEquals(String.join("\n", "sheet Sheet1", "A1=a", "B1=b", "C1=c", "A2=x", "B2=y", "B4=1", "B5=3", "C5=4",
                                 "sheet Zweite \u0141", "A1=\u00e9\ud834\udd1e", ""),
                     python(DUMP, file));

        assertEquals(1, ExcelUtil.openRead2(file));
        assertEquals(5, ExcelUtil.getNumRows2());
        assertEquals(3, ExcelUtil.getNumCols2());
        String[] rows = {"a\tb\tc", "x\ty\t", "\t\t", "\t1\t", "\t3\t4"};
        for (int r = 0; r < rows.length; ++r) assertEquals(rows[r], ExcelUtil.getRow2(r + 1), "row " + (r + 1));
        assertEquals(1, ExcelUtil.setSheet2("Zweite \u0141"));
        assertEquals("\u00e9\ud834\udd1e", ExcelUtil.getRow2(1));
        assertEquals(0, ExcelUtil.setSheet2("nope"));
        assertEquals("No sheet nope", ExcelUtil.getLastError2());
        assertEquals("", ExcelUtil.getRow2(2));
        assertEquals(1, ExcelUtil.close2());
    }

    @Test
    void javaReadsWhatOpenpyxlWrote() throws Exception {
        String file = dir.resolve("py.xlsx").toString();
        python(String.join("\n",
            "import sys, openpyxl",
            "wb = openpyxl.Workbook()",
            "ws = wb.active; ws.title = 'Werte'",
            "ws.append(['name', 2.5, 7, True])",
            "ws['C3'] = 'caf\\u00e9'",
            "wb.create_sheet('Leer')",
            "wb.save(sys.argv[1])",
            // openpyxl names the package parts by absolute targets and writes texts inline, neither
            // of which liborcus 0.17 reads; the package is rewritten as Excel writes it: targets
            // relative to the workbook and texts in a shared-string table.
            "import re, shutil, zipfile",
            "src = sys.argv[1] + '.openpyxl'; shutil.move(sys.argv[1], src)",
            "strings = []",
            "def shared(m):",
            "    strings.append(m.group(2)); return '<c r=\"%s\" t=\"s\"><v>%d</v></c>' % (m.group(1), len(strings) - 1)",
            "with zipfile.ZipFile(src) as zin, zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as zout:",
            "    for item in zin.infolist():",
            "        data = zin.read(item.filename).decode('utf-8')",
            "        if item.filename.startswith('xl/worksheets/sheet'):",
            "            data = re.sub(r'<c r=\"([A-Z]+[0-9]+)\" t=\"inlineStr\"><is><t>(.*?)</t></is></c>', shared, data)",
            "        elif item.filename == 'xl/_rels/workbook.xml.rels':",
            "            data = data.replace('Target=\"/xl/', 'Target=\"').replace('</Relationships>',",
            "                '<Relationship Id=\"rIdStrings\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>')",
            "        elif item.filename == '[Content_Types].xml':",
            "            data = data.replace('</Types>', '<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>')",
            "        zout.writestr(item, data)",
            "    zout.writestr('xl/sharedStrings.xml', '<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"%d\">' % len(strings)",
            "                  + ''.join('<si><t>%s</t></si>' % t for t in strings) + '</sst>')"), file);
        assertEquals(1, ExcelUtil.openRead2(file));
        assertEquals(3, ExcelUtil.getNumRows2());
        assertEquals(4, ExcelUtil.getNumCols2());
        assertEquals("name\t2.5\t7\tTRUE", ExcelUtil.getRow2(1));
        assertEquals("\t\t\t", ExcelUtil.getRow2(2));
        assertEquals("\t\tcaf\u00e9\t", ExcelUtil.getRow2(3));
        assertEquals(1, ExcelUtil.setSheet2("Leer"));
        assertEquals(0, ExcelUtil.getNumRows2());
        // A workbook being read takes no writes.
        assertEquals(0, ExcelUtil.writeChar2("x"));
        assertEquals(1, ExcelUtil.close2());
        assertEquals(0, ExcelUtil.close2());
        assertEquals("No workbook open", ExcelUtil.getLastError2());
    }

    @Test
    void argumentsAndResultsPassUnchanged() throws Exception {
        assertEquals(1, ExcelUtil.queryFeatureVersion2("tvexcel"));
        assertEquals(0, ExcelUtil.queryFeatureVersion2(null));
        assertEquals("xlsx", ExcelUtil.queryFeatureType2("format"));
        assertEquals("", ExcelUtil.queryFeatureType2(null));
        assertEquals(0, ExcelUtil.openRead2(null));

        Path existing = dir.resolve("there.xlsx");
        Files.writeString(existing, "old");
        assertEquals(0, ExcelUtil.openWrite2(existing.toString(), false));
        assertEquals("File exists: " + existing, ExcelUtil.getLastError2());
        assertEquals("old", Files.readString(existing));
        assertEquals(1, ExcelUtil.openWrite2(existing.toString(), true));

        // No texts go as the count 0, which fills only an empty block.
        assertEquals(1, ExcelUtil.writeChars3(null));
        assertEquals(1, ExcelUtil.writeChars3(new String[0]));
        assertEquals(1, ExcelUtil.setSize2(1, 1));
        assertEquals(0, ExcelUtil.writeChars3(null));
        assertEquals(0, ExcelUtil.writeChars3(new String[] {"a", "b"}));
        assertEquals(1, ExcelUtil.setSize2(1, 2));
        assertEquals(1, ExcelUtil.writeChars3(new String[] {"a", "b"}));
        assertEquals(0, ExcelUtil.setSize2(-1, 2));
        assertEquals(0, ExcelUtil.setCell2("A0"));
        assertEquals(0, ExcelUtil.setCell2(null));
        assertEquals(0, ExcelUtil.setSheet2("bad/name"));
        assertEquals(1, ExcelUtil.close2());
        assertEquals("sheet Sheet1\nA1=a\nB1=b\n", python(DUMP, existing.toString()));

        // File names reach the system as UTF-8.
        Path named = dir.resolve("\u0141\u00f3d\u017a \ud834\udd1e.xlsx");
        assertEquals(1, ExcelUtil.openWrite2(named.toString(), false));
        assertEquals(1, ExcelUtil.writeChar2("z"));
        assertEquals(1, ExcelUtil.close2());
        assertTrue(Files.isRegularFile(named));
        assertEquals(1, ExcelUtil.openRead2(named.toString()));
        assertEquals("z", ExcelUtil.getRow2(1));
    }

    static String jarOf(Class<?> c) throws Exception {
        return Path.of(c.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    }

    @ParameterizedTest
    @CsvSource({"late, libtvexcel.so", "missing, noarray/libtvexcel.so"})
    void libraryCaseInItsOwnJvm(String name, String library) throws Exception {
        Path scratch = Files.createDirectory(dir.resolve("lib-" + name));
        List<String> cmd = new ArrayList<>();
        cmd.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        cmd.add("-Xcheck:jni");
        cmd.add("-Dtv.libdir=" + Fixtures.LIBDIR);
        cmd.add("-cp");
        cmd.add(jarOf(ExcelMain.class) + File.pathSeparator + jarOf(QnNativeUtil.class));
        cmd.add(ExcelMain.class.getName());
        cmd.add(name);
        cmd.add(scratch.toString());
        cmd.add(STAND_IN_DIR + "/" + library);
        ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true);
        pb.environment().put("LD_LIBRARY_PATH", scratch.toString());
        Process p = pb.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out);
        assertTrue(out.contains("case " + name + " passed"), out);
        assertFalse(out.contains("WARNING in native method") || out.contains("FATAL ERROR in native method"), out);
    }
}
