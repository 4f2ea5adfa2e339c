// Mesh work spaces, counts, coordinates, entity data and the geometric queries from Java.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.Prop;
import java.util.Arrays;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MeshQueryTest {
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

    @Test
    void initWs1MakesMeshesOfZeroToThreeAndTheDefaultOtherwise() {
        int[][] cases = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 0}, {4, 0}, {Integer.MIN_VALUE, 0}};
        for (int[] c : cases) assertEquals(c[1], Mesh.getSdim(made.emptyMesh(c[0])), "n = " + c[0]);
        CPointer d = made.empty();
        Mesh.initWS(d);
        assertEquals(0, Mesh.getSdim(d));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> Mesh.initWS(d)));
    }

    @Test
    void proxiesShareOneMeshAndCleanupClearsThePeer() {
        CPointer a = made.mesh("square");
        CPointer b = made.emptyMesh(3);
        Mesh.initProxy(a, b);
        assertTrue(MeshFixtures.sameObject(a, b));
        CPointer c = made.emptyMesh(1);
        Mesh.updateFromProxy(c, a);
        assertTrue(MeshFixtures.sameObject(a, c));
        Mesh.scale(b, 2, 2, 2);
        assertEquals(Mesh.calculateCheckSum(a), Mesh.calculateCheckSum(c));
        Mesh.cleanupWS(b);
        assertEquals(0, b.peer);
        Mesh.cleanupWS(b);
        assertEquals(2, Mesh.getSdim(a));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> Mesh.getSdim(b)));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> Mesh.getSdim(made.box("emptymesh"))));
    }

    @Test
    void countsAndTypesOfTheSquare() {
        CPointer m = made.mesh("square");
        assertArrayEquals(new String[] {"vtx", "edg", "quad"}, Mesh.getTypes(m));
        assertEquals(3, Mesh.getNumTypes(m));
        assertEquals(9, Mesh.getNumMeshVtx(m));
        assertEquals(4, Mesh.getNumElem(m, 2));
        assertEquals(4, Mesh.getNumNodes(m, 2));
        assertEquals(2, Mesh.getEDim(m, 2));
        assertTrue(Mesh.isBlockElem(m, 2));
        assertFalse(Mesh.isSimplexElem(m, 2));
        assertEquals(4, Mesh.getNumEntity(m, 1));
        assertEquals(1, Mesh.getNumConComp(m));
        assertEquals(2, Mesh.getNumElem(m, 1, new int[] {0}));
        assertEquals(4, Mesh.getNumVertices(m, 2));
        assertEquals(1, Mesh.getElemOrder(m, 2));
        assertFalse(Mesh.isPrismElem(m, 2));
        assertEquals(4, Mesh.getNumEntityType(m, 1));
        assertEquals(3, Mesh.getNumMeshVtxSel(m, 1, new int[] {0}));
        assertEquals(1, Mesh.getGScale(m), 1e-12);
        assertTrue(Mesh.getSizeInMemory(m) > 0);
        assertEquals(Mesh.calculateCheckSum(m), Mesh.calculateCheckSum(m));
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.getNumNodes(m, 7)));
    }

    @Test
    void incompleteElementsAreLeftOutOfTheCountAndOfTheMeshedDomains() {
        CPointer m = made.mesh("incomplete");
        assertEquals(2, Mesh.getNumElem(m, 0));
        assertEquals(4, Mesh.getNumElem(m, 0, new int[] {1, 2}));
        assertTrue(Mesh.hasIncompleteDomains(m));
        assertArrayEquals(new int[] {2}, Mesh.getIncompleteDomains(m));
        int[] flags = {7, 7, 7};
        Mesh.meshedEntities(m, 2, 2, flags);
        assertArrayEquals(new int[] {1, 0, 7}, flags);
        // n = 1: domain 2 lies beyond n and changes nothing.
        int[] one = {7};
        Mesh.meshedEntities(m, 2, 1, one);
        assertArrayEquals(new int[] {1}, one);
        // Dimension below sdim: the library's answer stands.
        int[] edges = {7, 7};
        Mesh.meshedEntities(m, 1, 2, edges);
        assertArrayEquals(new int[] {0, 0}, edges);
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.meshedEntities(m, 2, 4, new int[3])));
    }

    @Test
    void vertexCoordinatesAndBoundsAgainstTheVertexBlock() {
        CPointer m = made.mesh("cube");
        double[][] block = new double[3][8];
        Mesh.getMeshVertexBlk(m, block, 0);
        double[][] coords = new double[3][10];
        for (double[] r : coords) Arrays.fill(r, -5);
        Mesh.getVtxCoord(m, coords);
        for (int d = 0; d < 3; ++d) {
            assertArrayEquals(block[d], Arrays.copyOf(coords[d], 8));
            assertEquals(-5, coords[d][8]);
        }
        double[] bounds = new double[7];
        Mesh.getBounds(m, bounds);
        assertArrayEquals(new double[] {0, 1, 0, 1, 0, 1, 0}, bounds);
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.getBounds(m, new double[5])));
    }

    @Test
    void javaRowsAreCheckedBeforeAnyWrite() {
        CPointer m = made.mesh("cube");
        assertEquals("Illegal_number_of_rows", MeshFixtures.key(() -> Mesh.getVtxCoord(m, new double[4][8])));
        assertEquals("Irregular_number_of_columns",
                MeshFixtures.key(() -> Mesh.getVtxCoord(m, new double[][] {new double[8], new double[9], new double[8]})));
        assertEquals("JNI_exception", MeshFixtures.key(() -> Mesh.getVtxCoord(m, new double[][] {new double[8], null, new double[8]})));
        double[][] shortRows = new double[3][7];
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.getVtxCoord(m, shortRows)));
        for (double[] r : shortRows) assertArrayEquals(new double[7], r);
        assertEquals("Irregular_number_of_columns",
                MeshFixtures.key(() -> Mesh.getBndUpDown(m, new int[][] {new int[6], new int[5]})));
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.getBndUpDown(m, new int[2][5])));
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.getGeomEntities(m, new int[11], 0)));
    }

    @Test
    void entityDataOfTheCube() {
        CPointer m = made.mesh("cube");
        int[][] ud = new int[2][6];
        Mesh.getBndUpDown(m, ud);
        assertArrayEquals(new int[6], ud[0]);
        assertArrayEquals(new int[] {1, 1, 1, 1, 1, 1}, ud[1]);
        int[] ents = new int[13];
        Arrays.fill(ents, -1);
        Mesh.getGeomEntities(m, ents, 0);
        assertArrayEquals(new int[] {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, -1}, ents);
        double[] faces = new double[6];
        Mesh.getVolume(m, faces, 2);
        for (double a : faces) assertEquals(1, a, 1e-12);
        double[] vol = new double[1];
        Mesh.getVolume(m, vol, 3);
        assertEquals(1, vol[0], 1e-12);
    }

    @Test
    void linearClassesAndCurvatureTakeOneBasedEntities() {
        CPointer cube = made.mesh("cube");
        CPointer out = made.list();
        Mesh.classifyLinearEntities(cube, 2, new int[] {1, 2, 3, 4, 5, 6}, out);
        assertEquals(6, Prop.getInt(out, "classifyplanar.numpartitions"));
        // Faces 1 to 6 in Java are 0 to 5 natively: 7 lies outside.
        assertEquals("Internal_error_mesh_processing",
                MeshFixtures.key(() -> Mesh.classifyLinearEntities(cube, 2, new int[] {7}, made.list())));
        // The arc has one edge: Java's 1 is native 0, Java's 0 and 2 lie outside.
        CPointer arc = made.mesh("arc");
        CPointer curv = made.list();
        for (int e : new int[] {0, 2})
            assertEquals("Invalid_entity_number", MeshFixtures.key(() -> Mesh.getCurvatureProperties(arc, 1, e, false, curv)));
    }

    @Test
    void tangentRowsFollowTheSpaceDimension() {
        for (String f : new String[] {"square", "cube"}) {
            CPointer m = made.mesh(f);
            MeshFixtures.scriptTangents(new double[] {1, 2, 3, 4, 5, 6});
            double[][] t = Mesh.getEdgTangentAtVtx(m, new int[] {0}, null, 1);
            int sdim = Mesh.getSdim(m);
            assertEquals(2, t.length);
            assertArrayEquals(Arrays.copyOf(new double[] {4, 5, 6}, sdim), t[1], f);
        }
    }

    @Test
    void resultArraysOfStatisticsAndRecordedQueries() {
        CPointer m = made.mesh("square");
        CPointer p = made.list();
        MeshFixtures.scriptInts("getQualityDistribution", new int[] {3, 1});
        assertArrayEquals(new int[] {3, 1}, Mesh.getQualDistribution(m, 1, new int[] {5}, 2, p));
        assertArrayEquals(new double[0], Mesh.getStatistics(m, 1, null, p));
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> Mesh.calcQual(m, new double[2], 3, p)));
        Mesh.calcQual(m, new double[2], 2, p);
        String[] log = MeshFixtures.log();
        assertEquals("getQualityDistribution(1, [5], 2, #1)", log[0]);
        assertEquals("calcQual(2, #1)", log[log.length - 1]);
    }
}
