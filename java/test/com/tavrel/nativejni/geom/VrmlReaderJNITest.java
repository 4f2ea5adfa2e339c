// VRML 1.0 files from Java: a cube of eight points and twelve triangles becomes one geometry of
// eight vertices; VRML 2.0, a missing file and a reader of another kind fail.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.Prop;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class VrmlReaderJNITest {
    @TempDir Path dir;
    private final List<CPointer> made = new ArrayList<>();
    private final List<CPointer> readers = new ArrayList<>();

    @BeforeAll
    static void setUpAll() {
        ReaderFixtures.setUp();
    }

    @AfterEach
    void tearDown() {
        for (CPointer r : readers) VrmlReaderJNI.cleanupVrmlReader(r);
        for (CPointer g : made) Geom.cleanupWS(g);
    }

    // The unit cube, point x + 2y + 4z at (x, y, z), two outward triangles per side.
    static String cube() {
        StringBuilder s = new StringBuilder("#VRML V1.0 ascii\nSeparator {\n  Coordinate3 { point [");
        for (int i = 0; i < 8; ++i) s.append(i == 0 ? " " : ", ").append(i & 1).append(' ').append((i >> 1) & 1).append(' ').append((i >> 2) & 1);
        s.append(" ] }\n  IndexedFaceSet { coordIndex [");
        int[][] corners = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                           {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        for (int[] t : corners) s.append(' ').append(t[0]).append(", ").append(t[1]).append(", ").append(t[2]).append(", -1,");
        return s.append(" ] }\n}\n").toString();
    }

    CPointer read(Path file) {
        CPointer r = new CPointer();
        VrmlReaderJNI.createVrmlReader(r, file.toString());
        readers.add(r);
        return r;
    }

    @Test
    void cubeBecomesOneGeometry() throws Exception {
        CPointer reader = read(Files.writeString(dir.resolve("cube \u00e9\ud834\udd1e.wrl"), cube()));
        assertEquals(0, VrmlReaderJNI.getNofGeoms(reader));
        CPointer options = new CPointer();
        Prop.constructProp(options);
        try {
            VrmlReaderJNI.convertToGeoms(reader, options, new Object(), null);
            // The reader leaves "creategeom" 1 in the caller's list.
            assertEquals(1, Prop.getInt(options, "creategeom"));
        } finally {
            Prop.cleanupProp(options);
        }
        assertEquals(1, VrmlReaderJNI.getNofGeoms(reader));
        CPointer[] out = ReaderFixtures.empties(1, made);
        assertEquals(1, VrmlReaderJNI.getGeoms(reader, out));
        assertEquals(3, Geom.getType(out[0]));
        assertEquals(8, Geom.getNumVtx(out[0]));
    }

    @Test
    void failuresReachJava() throws Exception {
        Object[][] cases = {
            {"VRML_version_2.0_is_not_supported", "#VRML V2.0 utf8\nDEF X Transform { children [ ] }\n"},
            {"Error_parsing_file", "#VRML V1.0 ascii\nSeparator {\n"},
        };
        for (Object[] c : cases) {
            Path f = Files.writeString(dir.resolve("bad.wrl"), (String) c[1]);
            CPointer r = new CPointer();
            assertEquals(c[0], ReaderFixtures.failure(() -> VrmlReaderJNI.createVrmlReader(r, f.toString())).key);
            assertEquals(0, r.peer);
        }
        CPointer r = new CPointer();
        assertEquals("Cannot_open_VRML_file",
                     ReaderFixtures.failure(() -> VrmlReaderJNI.createVrmlReader(r, dir.resolve("none.wrl").toString())).key);
        // An STL reader is of the same family, but no VRML reader.
        CPointer stl = new CPointer();
        StlReaderJNI.createStlReader(stl, Files.writeString(dir.resolve("c.stl"), StlReaderJNITest.asciiCube()).toString());
        try {
            QnNativeException.Message m = ReaderFixtures.failure(() -> VrmlReaderJNI.getGeoms(stl, new CPointer[0]));
            assertEquals("Internal_error_JNI", m.key);
            assertTrue(m.detail.contains("VrmlReader"), m.detail);
        } finally {
            StlReaderJNI.cleanupStlReader(stl);
        }
    }
}
