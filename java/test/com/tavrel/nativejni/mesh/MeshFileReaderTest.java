// The mesh file readers from Java: files of each real reader converted through
// MeshImporterJNI, the reader-specific methods, the 3MF feeders and the work-space rules.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.function.Consumer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MeshFileReaderTest {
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

    // The one mesh of the reader, converted with empty lists.
    static CPointer convertOne(MeshFixtures.Made made, CPointer reader) {
        MeshImporterJNI.convertToMeshes(reader, made.list(), made.list(), null, null);
        assertEquals(1, MeshImporterJNI.getNofMeshes(reader));
        CPointer mesh = made.box("emptymesh");
        MeshImporterJNI.getMeshes(reader, new CPointer[] {mesh});
        return mesh;
    }

    // The number of elements of the named type, 0 when the mesh has none.
    static int count(CPointer mesh, String type) {
        String[] types = Mesh.getTypes(mesh);
        for (int t = 0; t < types.length; ++t)
            if (types[t].equals(type)) return Mesh.getNumElem(mesh, t);
        return 0;
    }

    @Test
    void plyFacesBecomeTrianglesQuadsAndFans() {
        String text = "ply\nformat ascii 1.0\ncomment a square and a pentagon\nobj_info hand\n"
                + "element vertex 9\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\n"
                + "element face 3\nproperty list uchar int vertex_indices\nend_header\n"
                + "0 0 0 1\n1 0 0 1\n1 1 0 1\n0 1 0 1\n2 0 0 1\n3 0 0 1\n3 1 0 1\n2.5 2 0 1\n2 1 0 1\n"
                + "4 0 1 2 3\n3 0 2 3\n5 4 5 6 7 8\n";
        CPointer reader = new CPointer();
        PlyReaderJNI.createPlyReader(reader, MeshFileFixtures.write(dir, "shapes.ply", text).toString());
        CPointer mesh = convertOne(made, reader);
        PlyReaderJNI.cleanupPlyReader(reader);
        assertEquals(9, Mesh.getNumMeshVtx(mesh));
        assertEquals(1, count(mesh, "quad"));
        assertEquals(4, count(mesh, "tri"));
    }

    @Test
    void badPlyFilesFailAndLeaveTheTargetEmpty() {
        String[][] cases = {
            {"Cannot_open_file", null},
            {"Error_parsing_file", ""},
            {"Error_parsing_file", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                    + "property float z\nend_header\nnan 0 0\n"},
            {"Error_parsing_file", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                    + "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                    + "0 0 0\n3 0 0 1\n"},
        };
        for (int i = 0; i < cases.length; ++i) {
            String path = cases[i][1] == null ? dir.resolve("missing.ply").toString()
                                               : MeshFileFixtures.write(dir, "bad" + i + ".ply", cases[i][1]).toString();
            CPointer reader = new CPointer();
            assertEquals(cases[i][0], MeshFixtures.key(() -> PlyReaderJNI.createPlyReader(reader, path)), "case " + i);
            assertEquals(0L, reader.peer, "case " + i);
        }
    }

    @Test
    void stlSolidsWithUtf8Labels() {
        String facet = "facet normal 0 0 1\nouter loop\nvertex %s\nvertex %s\nvertex %s\nendloop\nendfacet\n";
        String text = "solid caf\u00e9\n" + String.format(facet, "0 0 0", "1 0 0", "0 1 0")
                + String.format(facet, "0 0 0", "0 1 0", "0 0 1") + String.format(facet, "0 0 0", "0 0 1", "1 0 0")
                + String.format(facet, "1 0 0", "0 0 1", "0 1 0") + "endsolid caf\u00e9\n"
                + "solid two\n" + String.format(facet, "5 0 0", "6 0 0", "5 1 0") + "endsolid two\n";
        Path file = MeshFileFixtures.write(dir, "two.stl", text.getBytes(StandardCharsets.UTF_8));
        CPointer reader = new CPointer();
        StlMeshReaderJNI.createStlMeshReader(reader, file.toString());
        assertArrayEquals(new String[] {"caf\u00e9", "two"}, StlMeshReaderJNI.getSelLabels(reader));
        CPointer mesh = convertOne(made, reader);
        StlMeshReaderJNI.cleanupStlMeshReader(reader);
        assertEquals(5, count(mesh, "tri"));
        assertEquals(7, Mesh.getNumMeshVtx(mesh));
    }

    @Test
    void vrmlFaces() {
        String text = "#VRML V1.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
                + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1 ] }\n";
        CPointer reader = new CPointer();
        VrmlMeshReaderJNI.createVrmlMeshReader(reader, MeshFileFixtures.write(dir, "sq.wrl", text).toString());
        CPointer mesh = convertOne(made, reader);
        VrmlMeshReaderJNI.cleanupVrmlMeshReader(reader);
        assertEquals(2, count(mesh, "tri"));
    }

    @Test
    void threeMFFeedersPassRowsAsGiven() {
        CPointer reader = new CPointer();
        ThreeMFReaderJNI.createThreeMFReader(reader);
        ThreeMFReaderJNI.addBuildItem(reader, 1, new double[][] {{1, 0}, null, {2.5}});
        ThreeMFReaderJNI.addBuildItem(reader, 2, null);
        ThreeMFReaderJNI.addComponent(reader, 3, 4, new double[][] {{7}});
        ThreeMFReaderJNI.addMesh(reader, 5, new double[][] {{0, 0, 0}}, new int[][] {{0, 1, 2}, null}, new int[] {9});
        ThreeMFReaderJNI.addMesh(reader, 6, null, null, null);
        String[] log = MeshFixtures.log();
        for (int i = 0; i < log.length; ++i) log[i] = log[i].replaceAll("=0x[0-9A-F]{16}", "");
        assertArrayEquals(new String[] {
            "ThreeMFReader::addBuildItem(1, [[1, 0], [], [2.5]])",
            "ThreeMFReader::addBuildItem(2, [])",
            "ThreeMFReader::addComponent(3, 4, [[7]])",
            "ThreeMFReader::addMesh(5, [[0, 0, 0]], [[0, 1, 2], []], [9])",
            "ThreeMFReader::addMesh(6, [], [], [])",
        }, java.util.Arrays.copyOfRange(log, log.length - 5, log.length));
        MeshFileFixtures.scriptMeshes("ThreeMFReader::convertToMeshes", new String[] {"band"});
        assertEquals(32, Mesh.getNumMeshVtx(convertOne(made, reader)));
        ThreeMFReaderJNI.cleanUp(reader);
    }

    @Test
    void readerSpecificMethodsRefuseOtherReaders() {
        CPointer three = new CPointer();
        ThreeMFReaderJNI.createThreeMFReader(three);
        CPointer nastran = new CPointer();
        NastranReaderJNI.createNastranReader(nastran, "x.nas");
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> StlMeshReaderJNI.getSelLabels(three)));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> NastranReaderJNI.getEntries(three)));
        assertEquals("Internal_error_JNI",
                     MeshFixtures.key(() -> ThreeMFReaderJNI.addMesh(nastran, 0, null, null, null)));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> ThreeMFReaderJNI.addBuildItem(made.mesh("square"), 0, null)));
        // A create on a CPointer that holds a work space keeps it.
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> NastranReaderJNI.createNastranReader(three, "y.nas")));
        assertEquals(0, MeshImporterJNI.getNofMeshes(three));
        ThreeMFReaderJNI.cleanUp(three);
        NastranReaderJNI.cleanupNastranReader(nastran);
    }

    @Test
    void everyCleanupAcceptsAnEmptyCPointer() {
        List<Consumer<CPointer>> cleanups = List.of(
            NastranReaderJNI::cleanupNastranReader, PlyReaderJNI::cleanupPlyReader,
            SectionwiseReaderJNI::cleanupSectionwiseReader, StlMeshReaderJNI::cleanupStlMeshReader,
            VrmlMeshReaderJNI::cleanupVrmlMeshReader, ThreeMFReaderJNI::cleanUp, NastranEntryJNI::cleanupNastranEntry);
        for (Consumer<CPointer> c : cleanups) {
            CPointer p = new CPointer();
            c.accept(p);
            assertEquals(0L, p.peer);
        }
        CPointer p = new CPointer();
        SectionwiseReaderJNI.createSectionwiseReader(p, "a.mphtxt");
        assertTrue(p.peer != 0);
        SectionwiseReaderJNI.cleanupSectionwiseReader(p);
        assertEquals(0L, p.peer);
    }
}
