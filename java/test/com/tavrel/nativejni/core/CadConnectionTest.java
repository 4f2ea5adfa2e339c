// The CAD connection from Java over the CAD interface stand-in and its variants: every method
// once, the failures that reach Java, the null conventions and work spaces without a peer.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.CadConnectionJNI;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.function.Consumer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class CadConnectionTest {
    static final String BIN = System.getenv("TV_BINARY_DIR");
    static final String STAND_IN = BIN + "/lib/outside/tvcadlink/libtvcadlink.so";
    static final String MODEL = System.getenv("TV_SOURCE_DIR") + "/tests/tvutil/data/cadlink/bracket.tvcad";

    @TempDir Path dir;
    CPointer ws = new CPointer();

    @BeforeAll
    static void setUp() {
        Fixtures.start();
    }

    @AfterEach
    void cleanUp() {
        CadConnectionJNI.cleanupCadConnection(ws);
    }

    static String variant(String name) {
        return BIN + "/tests/tvutil/cadlink/libtvcadlink_" + name + ".so";
    }

    CPointer connect(String library) {
        CPointer p = new CPointer();
        CadConnectionJNI.createCadConnection(p, library);
        assertNotEquals(0, p.peer);
        return p;
    }

    @Test
    void everyMethodReachesTheStandIn() throws Exception {
        ws = connect(STAND_IN);
        assertEquals("tvcadlink", CadConnectionJNI.getInterfaceName(ws));
        assertEquals(2, CadConnectionJNI.queryFeatureVersion(ws, "getParameterInfo"));
        assertEquals(0, CadConnectionJNI.queryFeatureVersion(ws, null));
        assertEquals("TAVREL55", CadConnectionJNI.queryFeatureType(ws, "tavrelVersion"));
        assertEquals("", CadConnectionJNI.queryFeatureType(ws, "exportModel"));
        assertTrue(CadConnectionJNI.quit(ws));
        assertTrue(CadConnectionJNI.usesCadIdsFile(ws));

        assertTrue(CadConnectionJNI.openModel(ws, MODEL));
        assertEquals("mm", CadConnectionJNI.getGeomUnit(ws, 1));
        assertEquals("rad", CadConnectionJNI.getGeomUnit(ws, 2));
        CadConnectionJNI.setCompat(ws, 3);
        CadConnectionJNI.setObjectTypeFilter(ws, -1);
        CadConnectionJNI.setAssocFlags(ws, 5);
        CadConnectionJNI.setMaterialProps(ws, 7);
        assertTrue(CadConnectionJNI.setTempDir(ws, dir.toString()));
        assertEquals(List.of("interface=tvcadlink", "compat=3", "objectTypeFilter=-1", "assocFlags=5",
                             "materialProps=7", "tempDir=" + dir),
                     List.of(CadConnectionJNI.getConfigurationProperties(ws)));

        // A null element is an empty name; the second name selects the document.
        assertTrue(CadConnectionJNI.selectDocument(ws, new String[] {null, "bracket.tvcad"}));
        assertFalse(CadConnectionJNI.selectDocument(ws, null));
        assertArrayEquals(new String[] {"bracket.tvcad"}, CadConnectionJNI.getActiveDocument(false, ws));
        assertArrayEquals(new String[] {"bracket.tvcad", MODEL}, CadConnectionJNI.getActiveDocument(true, ws));

        assertTrue(CadConnectionJNI.setEquations(ws, new String[] {"width", "label"}, new String[] {"12", ""}));
        assertEquals("", CadConnectionJNI.getLastError(ws));
        assertArrayEquals(new String[] {"Parameter label has no value"}, CadConnectionJNI.getLastWarnings(ws));
        assertFalse(CadConnectionJNI.setEquations(ws, new String[] {"depth"}, new String[] {"1"}));
        assertEquals("Unknown parameter", CadConnectionJNI.getLastError(ws));
        assertArrayEquals(new String[] {"depth"}, CadConnectionJNI.getLastErrorDetails(ws));

        // The empty middle name is left out; an unknown one comes back in the message.
        String[][] info = CadConnectionJNI.getParameterInfo(ws, new String[] {"width", "", "angle"});
        assertEquals("[[width, angle], [12, 30], [mm, deg], [Plate width, Bend angle], []]", Arrays.deepToString(info));
        info = CadConnectionJNI.getParameterInfo(ws, new String[] {"nope", "label"});
        assertEquals("[[label], [], [], [Part label], [Unknown parameters: nope]]", Arrays.deepToString(info));
        assertEquals(3, CadConnectionJNI.getParameterInfo(ws, null)[0].length);

        // Exports, with the path and into the temporary folder.
        Path ids = dir.resolve("ids \u0141.txt");
        assertArrayEquals(new String[] {ids.toString()}, CadConnectionJNI.exportModel(ws, ids.toString(), false));
        String written = Files.readString(ids, StandardCharsets.UTF_8);
        assertTrue(written.contains("BodyName: Plate\n"), written);
        assertTrue(written.contains("UnchangedBodyId: BodyName$Bolt\n"), written);

        Path saved = dir.resolve("saved.tvcad");
        assertTrue(CadConnectionJNI.saveModel(ws, saved.toString()));
        assertTrue(Files.readString(saved).contains("param\twidth\t12\tmm\tPlate width\n"));
        assertTrue(CadConnectionJNI.close(ws));
        assertArrayEquals(new String[0], CadConnectionJNI.getActiveDocument(true, ws));
        assertFalse(CadConnectionJNI.close(ws));
        assertTrue(CadConnectionJNI.openModel(ws, saved.toString()));
        CadConnectionJNI.terminate(ws);
        assertArrayEquals(new String[0], CadConnectionJNI.getActiveDocument(false, ws));
    }

    @Test
    void theLibraryNameIsAPath() throws Exception {
        Path copy = dir.resolve("\u0141\u00f3d\u017a").resolve("libtvcadlink.so");
        Files.createDirectories(copy.getParent());
        Files.copy(Path.of(STAND_IN), copy);
        ws = connect(copy.toString());
        assertEquals("tvcadlink", CadConnectionJNI.getInterfaceName(ws));
    }

    @Test
    void anUnusableLibraryGivesAnEmptyName() {
        for (String library : new String[] {dir.resolve("none.so").toString(), "", null, variant("noseteq")}) {
            CPointer p = connect(library);
            assertEquals("", CadConnectionJNI.getInterfaceName(p), library);
            CadConnectionJNI.cleanupCadConnection(p);
        }
        ws = connect(dir.resolve("none.so").toString());
        assertEquals(0, CadConnectionJNI.queryFeatureVersion(ws, "getGeomUnit"));
    }

    @Test
    void withoutVersionsThereAreNoParameterRecords() {
        ws = connect(variant("noversion"));
        assertEquals("tvcadlink", CadConnectionJNI.getInterfaceName(ws));
        assertTrue(CadConnectionJNI.openModel(ws, MODEL));
        assertNull(CadConnectionJNI.getParameterInfo(ws, new String[] {"width"}));
        assertEquals("deg", CadConnectionJNI.getGeomUnit(ws, 2));
    }

    static void expectFailure(String key, Runnable call) {
        QnNativeException e = Fixtures.nativeFailure(call);
        assertEquals(key, e.getMessage());
        assertEquals("qncadconnection", e.getMessageAt(0).file);
    }

    @Test
    void connectionFailuresReachJavaUnchanged() {
        ws = connect(STAND_IN);
        expectFailure("Tavrel_assertion_failure",
                      () -> CadConnectionJNI.setEquations(ws, new String[] {"a", "b"}, new String[] {"1"}));
        expectFailure("Tavrel_assertion_failure", () -> CadConnectionJNI.setEquations(ws, new String[] {"a"}, null));

        CPointer minimal = connect(variant("minimal"));
        try {
            expectFailure("Tavrel_assertion_failure", () -> CadConnectionJNI.getConfigurationProperties(minimal));
            expectFailure("Tavrel_assertion_failure", () -> CadConnectionJNI.getActiveDocument(true, minimal));
            expectFailure("Tavrel_assertion_failure", () -> CadConnectionJNI.selectDocument(minimal, null));
        } finally {
            CadConnectionJNI.cleanupCadConnection(minimal);
        }
        CPointer noSetEquations = connect(variant("noseteq"));
        try {
            expectFailure("Unsupported_operation", () -> CadConnectionJNI.openModel(noSetEquations, MODEL));
        } finally {
            CadConnectionJNI.cleanupCadConnection(noSetEquations);
        }
        CPointer wrong = connect(variant("wrongversion"));
        try {
            QnNativeException e = Fixtures.nativeFailure(() -> CadConnectionJNI.getInterfaceName(wrong));
            assertEquals("Unsupported_operation", e.getMessage());
            assertEquals("Incorrect version", e.getMessageAt(0).detail);
        } finally {
            CadConnectionJNI.cleanupCadConnection(wrong);
        }
    }

    @Test
    void workSpaces() {
        // Every method but create and clean-up needs the connection.
        CPointer none = new CPointer();
        Map<String, Consumer<CPointer>> calls = Map.ofEntries(
            Map.entry("getInterfaceName", CadConnectionJNI::getInterfaceName),
            Map.entry("queryFeatureVersion", p -> CadConnectionJNI.queryFeatureVersion(p, "x")),
            Map.entry("queryFeatureType", p -> CadConnectionJNI.queryFeatureType(p, "x")),
            Map.entry("getConfigurationProperties", CadConnectionJNI::getConfigurationProperties),
            Map.entry("selectDocument", p -> CadConnectionJNI.selectDocument(p, null)),
            Map.entry("getActiveDocument", p -> CadConnectionJNI.getActiveDocument(true, p)),
            Map.entry("setEquations", p -> CadConnectionJNI.setEquations(p, null, null)),
            Map.entry("getGeomUnit", p -> CadConnectionJNI.getGeomUnit(p, 1)),
            Map.entry("setCompat", p -> CadConnectionJNI.setCompat(p, 1)),
            Map.entry("setObjectTypeFilter", p -> CadConnectionJNI.setObjectTypeFilter(p, 1)),
            Map.entry("setAssocFlags", p -> CadConnectionJNI.setAssocFlags(p, 1)),
            Map.entry("setMaterialProps", p -> CadConnectionJNI.setMaterialProps(p, 1)),
            Map.entry("usesCadIdsFile", CadConnectionJNI::usesCadIdsFile),
            Map.entry("exportModel", p -> CadConnectionJNI.exportModel(p, "x", true)),
            Map.entry("getParameterInfo", p -> CadConnectionJNI.getParameterInfo(p, null)),
            Map.entry("getLastError", CadConnectionJNI::getLastError),
            Map.entry("getLastWarnings", CadConnectionJNI::getLastWarnings),
            Map.entry("getLastErrorDetails", CadConnectionJNI::getLastErrorDetails),
            Map.entry("terminate", CadConnectionJNI::terminate),
            Map.entry("openModel", p -> CadConnectionJNI.openModel(p, "x")),
            Map.entry("saveModel", p -> CadConnectionJNI.saveModel(p, "x")),
            Map.entry("close", CadConnectionJNI::close),
            Map.entry("quit", CadConnectionJNI::quit),
            Map.entry("setTempDir", p -> CadConnectionJNI.setTempDir(p, "x")));
        assertEquals(24, calls.size());
        calls.forEach((name, call) -> {
            QnNativeException e = Fixtures.nativeFailure(() -> call.accept(none));
            assertEquals("Internal_error_JNI", e.getMessage(), name);
        });
        CadConnectionJNI.cleanupCadConnection(none);
        assertEquals(0, none.peer);

        // A set peer keeps its connection; clean-up twice is harmless.
        ws = connect(STAND_IN);
        long peer = ws.peer;
        assertEquals("Internal_error_JNI", Fixtures.nativeFailure(() -> CadConnectionJNI.createCadConnection(ws, "x")).getMessage());
        assertEquals(peer, ws.peer);
        assertEquals("tvcadlink", CadConnectionJNI.getInterfaceName(ws));
        CadConnectionJNI.cleanupCadConnection(ws);
        CadConnectionJNI.cleanupCadConnection(ws);
        assertEquals(0, ws.peer);
        assertEquals("Internal_error_JNI", Fixtures.nativeFailure(() -> CadConnectionJNI.createCadConnection(null, "x")).getMessage());
    }
}
