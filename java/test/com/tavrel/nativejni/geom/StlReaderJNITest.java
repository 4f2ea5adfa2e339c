// STL files from Java: an ASCII cube and the binary file numpy-stl writes of it become one
// geometry of eight vertices each with equal checksums; paths beyond ASCII open; a reader of
// another kind and a missing file fail.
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

class StlReaderJNITest {
    @TempDir Path dir;
    private final List<CPointer> made = new ArrayList<>();
    private final List<CPointer> readers = new ArrayList<>();

    @BeforeAll
    static void setUpAll() {
        ReaderFixtures.setUp();
    }

    @AfterEach
    void tearDown() {
        for (CPointer r : readers) StlReaderJNI.cleanupStlReader(r);
        for (CPointer g : made) Geom.cleanupWS(g);
    }

    // The unit cube, two outward triangles per side.
    static String asciiCube() {
        int[][] corners = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                           {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        StringBuilder s = new StringBuilder("solid cube\n");
        for (int[] t : corners) {
            s.append("  facet normal 0 0 0\n    outer loop\n");
            for (int c : t) s.append("      vertex ").append(c & 1).append(' ').append((c >> 1) & 1).append(' ').append((c >> 2) & 1).append('\n');
            s.append("    endloop\n  endfacet\n");
        }
        return s.append("endsolid cube\n").toString();
    }

    CPointer read(Path file) {
        CPointer r = new CPointer();
        StlReaderJNI.createStlReader(r, file.toString());
        readers.add(r);
        return r;
    }

    // The one geometry of a conversion without run information.
    CPointer convert(CPointer reader) {
        CPointer options = new CPointer();
        Prop.constructProp(options);
        try {
            StlReaderJNI.convertToGeoms(reader, options, new Object(), null);
        } finally {
            Prop.cleanupProp(options);
        }
        assertEquals(1, StlReaderJNI.getNofGeoms(reader));
        CPointer[] out = ReaderFixtures.empties(2, made);
        assertEquals(1, StlReaderJNI.getGeoms(reader, out));
        assertEquals(0, out[1].peer);
        return out[0];
    }

    @Test
    void asciiAndBinaryCubesGiveEqualGeometries() throws Exception {
        // U+00E9 and a character outside the basic plane in the names.
        Path ascii = Files.writeString(dir.resolve("cube \u00e9\ud834\udd1e.stl"), asciiCube());
        Path binary = dir.resolve("cube-binary.stl");
        ReaderFixtures.python(String.join("\n",
            "import sys, stl",
            "stl.mesh.Mesh.from_file(sys.argv[1]).save(sys.argv[2], mode=stl.Mode.BINARY)"), ascii.toString(), binary.toString());
        assertFalse(Files.readString(binary, java.nio.charset.StandardCharsets.ISO_8859_1).startsWith("solid cube\n  facet"));
        CPointer a = convert(read(ascii));
        CPointer b = convert(read(binary));
        assertEquals(3, Geom.getType(a));
        assertEquals(8, Geom.getNumVtx(a));
        assertEquals(8, Geom.getNumVtx(b));
        assertEquals(Geom.calculateCheckSum(a), Geom.calculateCheckSum(b));
        // The geometry outlives its reader.
        StlReaderJNI.cleanupStlReader(readers.get(0));
        assertEquals(0, readers.get(0).peer);
        assertEquals(8, Geom.getNumVtx(a));
    }

    @Test
    void failuresReachJava() throws Exception {
        CPointer r = new CPointer();
        assertEquals("Cannot_open_STL_file",
                     ReaderFixtures.failure(() -> StlReaderJNI.createStlReader(r, dir.resolve("none.stl").toString())).key);
        assertEquals(0, r.peer);
        CPointer reader = read(Files.writeString(dir.resolve("cube.stl"), asciiCube()));
        // Nothing converted yet: nothing to hand out.
        assertEquals(0, StlReaderJNI.getGeoms(reader, null));
        convert(reader);
        assertEquals("JNI_exception", ReaderFixtures.failure(() -> StlReaderJNI.getGeoms(reader, new CPointer[0])).key);
        // A VRML reader is of the same family, but no STL reader.
        Path wrl = Files.writeString(dir.resolve("t.wrl"),
                                     "#VRML V1.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n");
        CPointer vrml = new CPointer();
        VrmlReaderJNI.createVrmlReader(vrml, wrl.toString());
        try {
            QnNativeException.Message m = ReaderFixtures.failure(() -> StlReaderJNI.getNofGeoms(vrml));
            assertEquals("Internal_error_JNI", m.key);
            assertTrue(m.detail.contains("StlReader"), m.detail);
        } finally {
            VrmlReaderJNI.cleanupVrmlReader(vrml);
        }
    }
}
