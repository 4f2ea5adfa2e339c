// Element, entity and vertex blocks moved between Java and a mesh in place.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tavrel.nativejni.CPointer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MeshBlockTest {
    private MeshFixtures.Made made;

    @BeforeEach
    void setUp() {
        MeshFixtures.reset();
        made = new MeshFixtures.Made();
    }

    @AfterEach
    void tearDown() {
        made.cleanup();
    }

    // A 2-D mesh of two triangles on four vertices, built from Java.
    private CPointer twoTriangles() {
        CPointer m = made.emptyMesh(2);
        Mesh.setMeshVertexBlk(m, new double[][] {{0, 1, 1, 0}, {0, 0, 1, 1}}, 0);
        Mesh.setElemBlk(m, "tri", new int[][] {{0, 0}, {1, 2}, {2, 3}}, 0);
        Mesh.setElemEntityBlk(m, "tri", new int[] {1, 1}, 0);
        return m;
    }

    @Test
    void blocksSetFromJavaReadBack() {
        CPointer m = twoTriangles();
        assertEquals(4, Mesh.getNumMeshVtx(m));
        assertArrayEquals(new String[] {"tri"}, Mesh.getTypes(m));
        int[][] nodes = new int[3][2];
        Mesh.getElemBlk(m, "tri", nodes, 0);
        assertArrayEquals(new int[][] {{0, 0}, {1, 2}, {2, 3}}, nodes);
        int[] ents = new int[2];
        Mesh.getElemEntityBlk(m, "tri", ents, 0);
        assertArrayEquals(new int[] {1, 1}, ents);
        double[][] v = new double[2][4];
        Mesh.getMeshVertexBlk(m, v, 0);
        assertArrayEquals(new double[][] {{0, 1, 1, 0}, {0, 0, 1, 1}}, v);
    }

    @Test
    void raggedRowsEachCarryTheirOwnLength() {
        CPointer m = twoTriangles();
        // Within the existing vertices rows may differ: x of vertices 1..3, y of vertex 1 only.
        Mesh.setMeshVertexBlk(m, new double[][] {{5, 6, 7}, {8}}, 1);
        double[][] v = {new double[4], new double[2]};
        Mesh.getMeshVertexBlk(m, v, 0);
        assertArrayEquals(new double[] {0, 5, 6, 7}, v[0]);
        assertArrayEquals(new double[] {0, 8}, v[1]);
        int[][] nodes = {new int[1], new int[1], new int[0]};
        Mesh.getElemBlk(m, "tri", nodes, 1);
        assertArrayEquals(new int[][] {{0}, {2}, {}}, nodes);
        int[][] whole = {new int[2], new int[1], new int[0]};
        Mesh.getElemBlk(m, "tri", whole, 0);
        assertArrayEquals(new int[][] {{0, 0}, {1}, {}}, whole);
        // Growing past the end needs one length in every row.
        assertEquals("Internal_error_mesh_processing",
                MeshFixtures.key(() -> Mesh.setMeshVertexBlk(m, new double[][] {{1, 2}, {3}}, 4)));
        assertEquals(4, Mesh.getNumMeshVtx(m));
    }

    @Test
    void rowsWrittenBeforeAFailureReachJava() {
        CPointer m = twoTriangles();
        // Row 0 fits the two elements from 0, row 1 runs one past them: row 0 arrives, the
        // later rows stay as they were.
        int[][] nodes = {new int[2], {-9, -9, -9}, {-9, -9}};
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.getElemBlk(m, "tri", nodes, 0)));
        assertArrayEquals(new int[][] {{0, 0}, {-9, -9, -9}, {-9, -9}}, nodes);
    }

    @Test
    void refusedBlocksLeaveTheMeshAlone() {
        CPointer m = twoTriangles();
        long sum = Mesh.calculateCheckSum(m);
        assertEquals("JNI_exception", MeshFixtures.key(() -> Mesh.setElemBlk(m, "tri", new int[][] {{0}, null, {1}}, 0)));
        assertEquals("JNI_exception", MeshFixtures.key(() -> Mesh.getMeshVertexBlk(m, new double[][] {null}, 0)));
        assertEquals("Invalid_element_type", MeshFixtures.key(() -> Mesh.getElemBlk(m, "tri7", new int[3][1], 0)));
        assertEquals("Internal_error_mesh_processing",
                MeshFixtures.key(() -> Mesh.setElemBlk(m, "tri", new int[][] {{0}, {1}, {9}}, 0)));
        assertEquals("Internal_error_array_processing", MeshFixtures.key(() -> Mesh.setElemEntityBlk(m, "tri", null, 0)));
        assertEquals(sum, Mesh.calculateCheckSum(m));
    }
}
