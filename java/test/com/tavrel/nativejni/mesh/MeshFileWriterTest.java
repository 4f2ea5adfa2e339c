// The mesh file writers from Java: STL of meshes and of render data, PLY, and the recorded
// Nastran, sectionwise and 3MF writers, read back through our readers.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.geom.StlWriterJNI;
import com.tavrel.nativejni.util.Prop;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MeshFileWriterTest {
    private MeshFixtures.Made made;
    private Path dir;

    @BeforeEach
    void setUp() {
        MeshFixtures.reset();
        made = new MeshFixtures.Made();
        dir = MeshFileFixtures.scratch();
    }

    @AfterEach
    void tearDown() {
        made.cleanup();
        MeshFileFixtures.delete(dir);
    }

    private CPointer options(String name, String value) {
        CPointer p = made.list();
        if (name != null) Prop.set(p, name, value);
        return p;
    }

    private static String text(Path p) {
        try {
            return new String(Files.readAllBytes(p), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    // The facet blocks of an ASCII STL, sorted.
    private static List<String> facets(Path p) {
        List<String> out = new ArrayList<>();
        for (String f : text(p).split("endfacet")) {
            int at = f.indexOf("facet normal");
            if (at >= 0) out.add(f.substring(at).trim());
        }
        out.sort(null);
        return out;
    }

    private CPointer readStl(Path p, String[] labels) {
        CPointer reader = new CPointer();
        StlMeshReaderJNI.createStlMeshReader(reader, p.toString());
        if (labels != null) assertArrayEquals(labels, StlMeshReaderJNI.getSelLabels(reader));
        CPointer mesh = MeshFileReaderTest.convertOne(made, reader);
        StlMeshReaderJNI.cleanupStlMeshReader(reader);
        return mesh;
    }

    @Test
    void stlOfTheCubeReadsBackInBothFormats() throws IOException {
        CPointer cube = made.mesh("cube");
        Path bin = dir.resolve("cube.stl");
        StlWriterJNI.writeMeshToStl(bin.toString(), new CPointer[] {cube}, null, options(null, null));
        assertEquals(84 + 12 * 50, Files.size(bin));
        CPointer back = readStl(bin, null);
        assertEquals(12, MeshFileReaderTest.count(back, "tri"));
        assertEquals(8, Mesh.getNumMeshVtx(back));

        // Names are narrowed, then each unit widened: U+00E9 stays, U+0141 becomes "_".
        Path ascii = dir.resolve("two.stl");
        StlWriterJNI.writeMeshToStl(ascii.toString(), new CPointer[] {cube, made.mesh("square")},
                                    new String[] {"\u00e9\u0141", "sq"}, options("stlformat", "ascii"));
        assertTrue(text(ascii).startsWith("solid \u00e9_\n"), text(ascii).substring(0, 20));
        CPointer two = readStl(ascii, new String[] {"\u00e9_", "sq"});
        assertEquals(12 + 8, MeshFileReaderTest.count(two, "tri"));
    }

    @Test
    void renderDataOfAMeshGivesTheMeshsFacets() {
        CPointer cube = made.mesh("cube");
        CPointer render = made.box("renderdata");
        Mesh.generateRenderDrawGeom(cube, render);
        Path fromMesh = dir.resolve("mesh.stl"), fromRender = dir.resolve("render.stl");
        StlWriterJNI.writeMeshToStl(fromMesh.toString(), new CPointer[] {cube}, new String[] {"c"},
                                    options("stlformat", "ascii"));
        StlWriterJNI.writeGeomToStl(fromRender.toString(), new CPointer[] {render}, new String[] {"c"},
                                    options("stlformat", "ascii"));
        assertEquals(12, facets(fromMesh).size());
        assertEquals(facets(fromMesh), facets(fromRender));
    }

    @Test
    void badElementsWriteNothing() {
        Path p = dir.resolve("bad.stl");
        CPointer cube = made.mesh("cube");
        Object[][] cases = {
            {"JNI_exception", new CPointer[] {cube, null}, new String[] {"a"}},
            {"JNI_exception", new CPointer[] {cube}, new String[] {"a", null}},
            {"Internal_error_mesh_processing", new CPointer[] {cube, made.box("emptymesh")}, null},
            {"Internal_error_mesh_processing", new CPointer[] {cube, new CPointer()}, null},
            {"Internal_error_JNI", new CPointer[] {made.box("renderdata")}, null},
        };
        for (int i = 0; i < cases.length; ++i) {
            Object[] c = cases[i];
            assertEquals(c[0], MeshFixtures.key(() -> StlWriterJNI.writeMeshToStl(p.toString(), (CPointer[]) c[1],
                                                                                (String[]) c[2], options(null, null))),
                         "case " + i);
            assertFalse(Files.exists(p), "case " + i);
        }
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> StlWriterJNI.writeGeomToStl(
                p.toString(), new CPointer[] {cube}, null, options(null, null))));
        CPointer unchecked = options(null, null);
        Prop.init(unchecked, "stlformat", "obj");
        assertEquals("Invalid_property_value", MeshFixtures.key(() -> StlWriterJNI.writeMeshToStl(
                p.toString(), new CPointer[] {cube}, null, unchecked)));
        assertFalse(Files.exists(p));
    }

    @Test
    void plyOfTheCubeReadsBack() {
        for (String format : new String[] {"ascii", "binary"}) {
            Path p = dir.resolve("cube-" + format + ".ply");
            CPointer o = options("plyformat", format);
            Prop.setWString(o, "filename", p.toString());
            PlyWriterJNI.export(o, made.mesh("cube"));
            CPointer reader = new CPointer();
            PlyReaderJNI.createPlyReader(reader, p.toString());
            CPointer back = MeshFileReaderTest.convertOne(made, reader);
            PlyReaderJNI.cleanupPlyReader(reader);
            assertEquals(8, Mesh.getNumMeshVtx(back), format);
            assertEquals(12, MeshFileReaderTest.count(back, "tri"), format);
        }
        assertEquals("Property_not_given", MeshFixtures.key(() -> PlyWriterJNI.export(options(null, null), made.mesh("cube"))));
    }

    @Test
    void recordedWritersReceiveTheListAndTheMesh() {
        CPointer o = options(null, null), m = made.mesh("square");
        NastranWriterJNI.export(o, m);
        SectionwiseWriterJNI.export(o, m);
        ThreeMFWriterJNI.export(o, m);
        String[] log = MeshFixtures.log();
        String[] ops = new String[log.length];
        for (int i = 0; i < log.length; ++i) ops[i] = log[i].replaceAll("\\(.*", "");
        assertArrayEquals(new String[] {"NastranWriter::NastranWriter", "NastranWriter::write",
                                        "SectionwiseWriter::SectionwiseWriter", "SectionwiseWriter::write",
                                        "ThreeMFWriter::writeMesh"}, ops);
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> ThreeMFWriterJNI.export(o, made.box("emptymesh"))));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> NastranWriterJNI.export(m, m)));
    }
}
