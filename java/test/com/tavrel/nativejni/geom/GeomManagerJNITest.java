// The associativity graph from Java: selections mapped through a rebuild, versions, copies and
// proxies, the full mesh view of virtual geometries, the unsigned checksum, CAD links with and
// without CAD data, and the graph's refusals reaching Java with their keys.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnLoad;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.SerializableProxy;
import com.tavrel.nativejni.util.Prop;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class GeomManagerJNITest {
    private final List<CPointer> graphs = new ArrayList<>();
    private final List<CPointer> geoms = new ArrayList<>();
    private final List<CPointer> props = new ArrayList<>();

    @BeforeAll
    static void register() {
        GeomManagerFixtures.register();
    }

    @AfterEach
    void cleanup() {
        for (CPointer p : graphs) GeomManagerJNI.cleanupWS(p);
        for (CPointer p : geoms) GeomManagerFixtures.release(p);
        for (CPointer p : props) Prop.cleanupProp(p);
    }

    private CPointer graph() {
        CPointer p = new CPointer();
        GeomManagerJNI.create(p);
        graphs.add(p);
        return p;
    }

    private CPointer empty() {
        CPointer p = new CPointer();
        geoms.add(p);
        return p;
    }

    private CPointer prop() {
        CPointer p = new CPointer();
        Prop.constructProp(p);
        props.add(p);
        return p;
    }

    private CPointer cadBlock(String body, int variant, boolean withCad) {
        CPointer p = empty();
        GeomManagerFixtures.cadBlock(p, body, variant, withCad);
        return p;
    }

    private static int[] id(int... v) {
        return v;
    }

    private static String keyAt(Executable call) {
        QnNativeException e = assertThrows(QnNativeException.class, call);
        return e.getMessageAt(0).key + "@" + e.getMessageAt(0).file;
    }

    // The faces whose vertices all lie in x = 0, found from the incidences and coordinates.
    private static int[] facesInX0(CPointer geom) {
        double[][] xyz = Geom.getVtxCoord(geom);
        List<Integer> faces = new ArrayList<>();
        int[][] faceVertices = GeomFixtures.faceVertices(geom);
        for (int f = 0; f < faceVertices.length; ++f) {
            boolean inPlane = faceVertices[f].length > 0;
            for (int v : faceVertices[f]) inPlane &= Math.abs(xyz[0][v]) < 1e-12;
            if (inPlane) faces.add(f);
        }
        return faces.stream().mapToInt(Integer::intValue).toArray();
    }

    @Test
    void facesInAPlaneFollowTheRebuild() {
        // A and B, their union, B moved by 0.25 along each axis and the union of A and it; the
        // unions and the move record their histories.
        CPointer[] g = new CPointer[5];
        for (int i = 0; i < 5; ++i) g[i] = empty();
        GeomManagerFixtures.block(new double[] {0, 0, 0}, new double[] {2, 2, 2}, g[0]);
        GeomManagerFixtures.block(new double[] {1, 1, 1}, new double[] {3, 3, 3}, g[1]);
        Geom.comp(g[2], new CPointer[] {g[0], g[1]}, 3, prop(), prop(), null, null);
        Geom.duplicate(g[1], g[3]);
        Geom.move(g[3], new double[] {0.25, 0.25, 0.25}, prop(), prop());
        Geom.comp(g[4], new CPointer[] {g[0], g[3]}, 3, prop(), prop(), null, null);
        CPointer m = graph();
        GeomManagerJNI.addAssoc(m, new CPointer[] {g[0], g[1]}, new int[][] {{1}, {2}}, new int[0][], 0);
        GeomManagerJNI.addAssoc(m, new CPointer[] {g[2]}, new int[][] {{3}}, new int[][] {{1}, {2}}, 0);
        GeomManagerJNI.addAssoc(m, new CPointer[] {g[3]}, new int[][] {{4}}, new int[][] {{2}}, 0);
        GeomManagerJNI.addAssoc(m, new CPointer[] {g[4]}, new int[][] {{5}}, new int[][] {{1}, {4}}, 0);
        assertEquals(5, GeomManagerJNI.getNAssocObjects(m));
        assertArrayEquals(GeomManagerFixtures.countsOf(g[2], false), GeomManagerJNI.getNEntities(m, id(3)));

        int[] before = facesInX0(g[2]);
        int[] after = facesInX0(g[4]);
        assertTrue(before.length > 0 && after.length > 0);
        int[][] mapped = GeomManagerJNI.mapEntities(m, new int[][] {{3}}, new int[][] {before}, 2, new int[0][],
                                                    new int[][] {{5}});
        assertEquals(1, mapped.length);
        assertArrayEquals(after, mapped[0]);
        // The same selection read back from the first union itself.
        int[][] self = GeomManagerJNI.mapEntities(m, new int[][] {{3}}, new int[][] {before}, 2, null,
                                                  new int[][] {{3}});
        assertArrayEquals(before, self[0]);
    }

    @Test
    void versionsStepBackAndForth() {
        CPointer m = graph();
        CPointer a = cadBlock("", 0, false);
        assertEquals("Internal_geometry_error@geommanager", keyAt(() -> GeomManagerJNI.createNewVersion(m, 0)));
        GeomManagerJNI.addAssoc(m, new CPointer[] {a}, new int[][] {{1}}, null, 0);
        GeomManagerJNI.createNewVersion(m, 1);
        GeomManagerJNI.addAssoc(m, new CPointer[] {a}, new int[][] {{2}}, null, 0);
        GeomManagerJNI.createNewVersion(m, 2);
        GeomManagerJNI.addAssoc(m, new CPointer[] {a, a}, new int[][] {{3}, {4}}, null, 0);
        int[] counts = {1, 1, 2, 4};
        for (int v : new int[] {0, 2, 1, 0, 2, 1}) {
            GeomManagerJNI.setVersion(m, v);
            assertEquals(counts[v + 1], GeomManagerJNI.getNAssocObjects(m), "version " + v);
        }
        GeomManagerJNI.setVersion(m, 2);
        assertEquals(4, GeomManagerJNI.getNAssocObjects(m));
        assertEquals("Tavrel_assertion_failure@geommanager", keyAt(() -> GeomManagerJNI.setVersion(m, 7)));
        QnNativeException low = assertThrows(QnNativeException.class, () -> GeomManagerJNI.createNewVersion(m, 2));
        assertEquals("Internal_geometry_error", low.getMessageAt(0).key);
        assertEquals("New GeomManager version 2 should be greater than current version 2", low.getMessageAt(0).detail);
        GeomManagerJNI.releaseVersion(m, 0);
        GeomManagerJNI.setVersion(m, 1);
        assertEquals(2, GeomManagerJNI.getNAssocObjects(m));
    }

    @Test
    void aCopyIsIndependentWhileProxiesShare() {
        CPointer m = graph();
        CPointer a = cadBlock("", 0, false);
        GeomManagerJNI.addAssoc(m, new CPointer[] {a}, new int[][] {{1}}, null, 0);
        long sum = GeomManagerJNI.calculateChecksum(m);

        CPointer copy = new CPointer();
        GeomManagerJNI.createCopy(copy, m);
        graphs.add(copy);
        assertFalse(GeomManagerFixtures.sameObject(m, copy));
        assertEquals(sum, GeomManagerJNI.calculateChecksum(copy));
        GeomManagerJNI.addAssoc(copy, new CPointer[] {a}, new int[][] {{2}}, null, 0);
        assertEquals(2, GeomManagerJNI.getNAssocObjects(copy));
        assertEquals(1, GeomManagerJNI.getNAssocObjects(m));
        assertEquals(sum, GeomManagerJNI.calculateChecksum(m));

        CPointer proxy = graph();
        GeomManagerJNI.initProxy(m, proxy);
        assertTrue(GeomManagerFixtures.sameObject(m, proxy));
        GeomManagerJNI.addAssoc(proxy, new CPointer[] {a}, new int[][] {{3}}, null, 0);
        assertEquals(2, GeomManagerJNI.getNAssocObjects(m));
        CPointer other = graph();
        GeomManagerJNI.updateFromProxy(other, copy);
        assertTrue(GeomManagerFixtures.sameObject(other, copy));
        // The source lives on in the proxy after its own CPointer is cleaned up.
        GeomManagerJNI.cleanupWS(m);
        assertEquals(0, m.peer);
        assertEquals(2, GeomManagerJNI.getNAssocObjects(proxy));
        GeomManagerJNI.cleanupWS(m);
    }

    @Test
    void nativeFilesSaveAndLoadGraphs() throws Exception {
        CPointer m = graph();
        CPointer a = cadBlock("", 0, false);
        GeomManagerJNI.addAssoc(m, new CPointer[] {a, a}, new int[][] {{1}, {2}}, null, 0);
        long sum = GeomManagerJNI.calculateChecksum(m);
        Path dir = Files.createTempDirectory("geommanager");
        String file = dir.resolve("graph.kvnbin").toString();
        CPointer out = new CPointer(), in = new CPointer(), prop = new CPointer(), loaded = new CPointer();
        try {
            Prop.constructProp(prop);
            QnLoad.createQnLoad(out, file);
            new QnLoad(new ByteArrayOutputStream()).doSave(out, null, new CPointer(), new CPointer[] {m},
                                                         new String[] {"graph"}, prop);
            QnLoad.createQnLoad(in, file);
            new QnLoad(new ByteArrayInputStream(new byte[0])).doLoad(in, null, new CPointer());
            assertArrayEquals(new String[] {"GeomManager"}, QnLoad.getClassIDs(in));
            SerializableProxy.initSerializableProxy(loaded);
            QnLoad.getObjs(in, new CPointer[] {loaded});
            assertEquals(2, GeomManagerJNI.getNAssocObjects(loaded));
            assertEquals(sum, GeomManagerJNI.calculateChecksum(loaded));
        } finally {
            QnLoad.cleanupQnLoad(out);
            QnLoad.cleanupQnLoad(in);
            GeomManagerFixtures.release(prop);
            GeomManagerJNI.cleanupWS(loaded);
            Files.deleteIfExists(Path.of(file));
            Files.deleteIfExists(dir);
        }
    }

    @Test
    void workSpacesAreChecked() {
        CPointer m = graph();
        CPointer emptyPointer = new CPointer();
        CPointer block = cadBlock("", 0, false);
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> GeomManagerJNI.getNAssocObjects(emptyPointer)));
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> GeomManagerJNI.create(m)));
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> GeomManagerJNI.createCopy(m, m)));
        assertEquals("Internal_error_JNI@wsbox", keyAt(() -> GeomManagerJNI.getNAssocObjects(block)));
        assertEquals("Internal_error_JNI@wsbox", keyAt(() -> GeomManagerJNI.initProxy(m, block)));
        // A graph where a geometry belongs, and a CPointer holding no geometry.
        assertEquals("Internal_error_JNI@wsbox",
                     keyAt(() -> GeomManagerJNI.setAdjInfo(m, id(1), m)));
        assertEquals("Internal_error_JNI@qnjutil",
                     keyAt(() -> GeomManagerJNI.addExplicitAssoc(m, emptyPointer, new int[][] {}, id(2), id(1))));
        assertEquals("JNI_exception@qnjarray",
                     keyAt(() -> GeomManagerJNI.addAssoc(m, new CPointer[] {null}, new int[][] {{1}}, null, 0)));
        assertEquals("Tavrel_assertion_failure@geommanager", keyAt(() -> GeomManagerJNI.getNEntities(m, id(9))));
        assertEquals(0, GeomManagerJNI.getNAssocObjects(m));
    }

    @Test
    void virtualGeometriesAreRecordedInFullMeshForm() {
        CPointer box = empty();
        GeomManagerFixtures.meshControlBox(box);
        int[] normal = GeomManagerFixtures.countsOf(box, false);
        int[] full = GeomManagerFixtures.countsOf(box, true);
        assertArrayEquals(new int[] {8, 12, 6, 1}, normal);
        assertArrayEquals(new int[] {10, 15, 7, 1}, full);

        CPointer m = graph();
        GeomManagerJNI.addAssoc(m, new CPointer[] {box}, new int[][] {{1}}, null, 0);
        assertArrayEquals(full, GeomManagerJNI.getNEntities(m, id(1)));
        assertArrayEquals(normal, GeomManagerFixtures.countsOf(box, false));

        GeomManagerJNI.addImportAssoc(m, new CPointer[] {box}, new int[][] {{2}}, new int[][] {{1}});
        assertArrayEquals(full, GeomManagerJNI.getNEntities(m, id(2)));
        int[][] maps = GeomManagerJNI.calcEntityMaps(m, id(1), id(2), box, null);
        assertEquals(4, maps.length);
        for (int d = 0; d < 3; ++d) {
            assertEquals(full[d], maps[d].length);
            for (int k = 0; k < maps[d].length; ++k) assertEquals(k, maps[d][k]);
        }
        assertArrayEquals(normal, GeomManagerFixtures.countsOf(box, false));
        assertEquals(4, GeomManagerJNI.calcEntityMaps(m, id(1), id(2), null, null).length);

        // A refused call (three IDs for two geometries, the box given twice) restores the box.
        assertEquals("Tavrel_assertion_failure@geommanager", keyAt(() -> GeomManagerJNI.addAssoc(
            m, new CPointer[] {box, box}, new int[][] {{3}, {4}, {5}}, null, 0)));
        assertArrayEquals(normal, GeomManagerFixtures.countsOf(box, false));
        assertEquals("Tavrel_assertion_failure@geommanager",
                     keyAt(() -> GeomManagerJNI.calcEntityMaps(m, new int[0], id(1), null, box)));
        assertArrayEquals(normal, GeomManagerFixtures.countsOf(box, false));
        // An empty list switches nothing.
        GeomManagerJNI.addAssoc(m, new CPointer[0], new int[0][], null, 0);
        assertEquals(2, GeomManagerJNI.getNAssocObjects(m));
    }

    @Test
    void everySwitchedGeometryIsSwitchedBackInListOrder() {
        CPointer m = graph();
        CPointer a = empty(), b = empty(), refusing = empty();
        GeomManagerFixtures.loggingBox(a, "a", false);
        GeomManagerFixtures.loggingBox(b, "b", false);
        GeomManagerFixtures.loggingBox(refusing, "r", true);
        CPointer real = cadBlock("", 0, false);
        GeomManagerFixtures.takeSwitchLog();

        GeomManagerJNI.addAssoc(m, new CPointer[] {a, real, b, a}, new int[][] {{1}, {2}, {3}, {4}}, null, 0);
        assertEquals("a+ b+ a+ a- b- a- ", GeomManagerFixtures.takeSwitchLog());
        // A switch that fails: the ones before it and the failing one are switched back.
        assertEquals("Internal_geometry_error@geom_manager_natives", keyAt(() -> GeomManagerJNI.addImportAssoc(
            m, new CPointer[] {a, refusing, b}, new int[][] {{5}, {6}, {7}}, NONE)));
        assertEquals("a+ r+ a- r- ", GeomManagerFixtures.takeSwitchLog());
        // A failing graph operation.
        assertEquals("Tavrel_assertion_failure@geommanager", keyAt(() -> GeomManagerJNI.addAssoc(
            m, new CPointer[] {b, a}, new int[][] {{5}, {6}, {7}}, null, 0)));
        assertEquals("b+ a+ b- a- ", GeomManagerFixtures.takeSwitchLog());
        GeomManagerJNI.calcEntityMaps(m, id(1), id(3), null, b);
        assertEquals("b+ b- ", GeomManagerFixtures.takeSwitchLog());
        assertEquals(4, GeomManagerJNI.getNAssocObjects(m));
    }

    @Test
    void theChecksumKeepsItsUnsignedBits() {
        CPointer m = graph();
        CPointer a = cadBlock("", 0, false);
        assertEquals(0L, GeomManagerJNI.calculateChecksum(m));
        boolean sawNegative = false, sawPositive = false;
        for (int k = 1; k <= 64 && !(sawNegative && sawPositive); ++k) {
            GeomManagerJNI.addAssoc(m, new CPointer[] {a}, new int[][] {{k}}, null, 0);
            long sum = GeomManagerJNI.calculateChecksum(m);
            assertEquals(GeomManagerFixtures.checksumOf(m), Long.toUnsignedString(sum));
            if (sum < 0) sawNegative = true;
            else sawPositive = true;
        }
        assertTrue(sawNegative && sawPositive);
    }

    private static final int[][] NONE = new int[0][];

    @Test
    void cadLinksRelateBlocksWithCadData() {
        CPointer m = graph();
        CPointer other = cadBlock("B3", 2, true);
        CPointer previous = cadBlock("B1", 0, true);
        GeomManagerJNI.addAssoc(m, new CPointer[] {other, previous}, new int[][] {{1}, {2}}, null, 0);
        CPointer[] prev = {other, previous};
        int[][] prevIds = {{1}, {2}};
        String[] prevKeys = {"t", "t"};

        // Unchanged: the body ID picks the earlier version, with an identity map.
        CPointer same = cadBlock("B1", 1, true);
        int[] index = GeomManagerJNI.addCADLinkAssoc(m, new CPointer[] {same}, prev, new int[][] {{3}}, prevIds,
                                                     new String[] {"t"}, prevKeys, new boolean[] {true}, false);
        assertArrayEquals(new int[] {1}, index);
        int[][] identity = GeomManagerJNI.calcEntityMaps(m, id(2), id(3), null, null);
        for (int d = 0; d < 3; ++d)
            for (int k = 0; k < identity[d].length; ++k) assertEquals(k, identity[d][k]);

        // Changed: entities pair by equal persistent IDs.
        CPointer rebuilt = cadBlock("B1", 1, true);
        index = GeomManagerJNI.addCADLinkAssoc(m, new CPointer[] {rebuilt}, prev, new int[][] {{4}}, prevIds,
                                               new String[] {"t"}, prevKeys, new boolean[] {false}, true);
        assertArrayEquals(new int[] {1}, index);
        int[][] oldIds = GeomManagerFixtures.cadIds(0), newIds = GeomManagerFixtures.cadIds(1);
        int[][] maps = GeomManagerJNI.calcEntityMaps(m, id(2), id(4), null, null);
        for (int d = 0; d < 3; ++d) {
            for (int i = 0; i < oldIds[d].length; ++i) {
                List<Integer> partners = new ArrayList<>();
                for (int j = 0; j < newIds[d].length; ++j)
                    if (newIds[d][j] == oldIds[d][i]) partners.add(j);
                String where = "dimension " + d + " entity " + i;
                if (partners.size() == 1) assertEquals(partners.get(0).intValue(), maps[d][i], where);
                else if (partners.isEmpty()) assertEquals(-1, maps[d][i], where);
                else assertTrue(maps[d][i] == -1 || partners.contains(maps[d][i]), where);
            }
        }

        // A body ID none of the previous geometries has.
        CPointer unknown = cadBlock("B2", 0, true);
        assertEquals("Unknown body ID: B2@geommanager",
                     keyAt(() -> GeomManagerJNI.addCADLinkAssoc(m, new CPointer[] {unknown}, new CPointer[] {previous},
                                                                new int[][] {{5}}, new int[][] {{2}}, new String[] {"t"},
                                                                new String[] {"t"}, new boolean[] {true}, false)));
    }

    @Test
    void cadLinksRefuseBlocksWithoutCadData() {
        CPointer m = graph();
        CPointer previous = cadBlock("", 0, false);
        GeomManagerJNI.addAssoc(m, new CPointer[] {previous}, new int[][] {{1}}, null, 0);
        long sum = GeomManagerJNI.calculateChecksum(m);
        for (boolean unchanged : new boolean[] {true, false}) {
            CPointer plain = cadBlock("", 1, false);
            String key = keyAt(() -> GeomManagerJNI.addCADLinkAssoc(
                m, new CPointer[] {plain}, new CPointer[] {previous}, new int[][] {{2}}, new int[][] {{1}},
                new String[] {"t"}, new String[] {"t"}, new boolean[] {unchanged}, false));
            assertEquals("Unsupported_operation_on_this_type_of_object@" + (unchanged ? "geom3part" : "geom"), key);
            assertEquals(sum, GeomManagerJNI.calculateChecksum(m));
        }
        // The objects recorded for new geometries before the refused one stay.
        CPointer cadPrevious = cadBlock("B1", 0, true);
        GeomManagerJNI.addAssoc(m, new CPointer[] {cadPrevious}, new int[][] {{3}}, null, 0);
        CPointer linked = cadBlock("B1", 1, true), plain = cadBlock("", 1, false);
        assertEquals("Unsupported_operation_on_this_type_of_object@geom", keyAt(() -> GeomManagerJNI.addCADLinkAssoc(
            m, new CPointer[] {linked, plain}, new CPointer[] {cadPrevious}, new int[][] {{4}, {5}},
            new int[][] {{3}}, new String[] {"t", "t"}, new String[] {"t"}, new boolean[] {false, false}, false)));
        assertEquals(3, GeomManagerJNI.getNAssocObjects(m));
        assertEquals(8, GeomManagerJNI.getNEntities(m, id(4))[0]);
    }

    private static void assertIdentity(int[][] maps, String where) {
        for (int d = 0; d < 3; ++d)
            for (int k = 0; k < maps[d].length; ++k) assertEquals(k, maps[d][k], where + " dimension " + d);
    }

    @Test
    void cadImportsRecordTheHistoriesOfTheCadKernel() {
        CPointer m = graph();
        CPointer p1 = cadBlock("", 0, false), p2 = cadBlock("", 1, false);
        GeomManagerJNI.addAssoc(m, new CPointer[] {p1, p2}, new int[][] {{1}, {2}}, null, 0);
        CPointer g1 = cadBlock("", 1, false), g2 = cadBlock("", 0, false);
        CPointer[] geoms = {g1, g2}, prev = {p1, p2};
        GeomManagerFixtures.installFakeCad();
        try {
            // [11] from the second previous geometry only, [12] from both.
            GeomManagerFixtures.scriptCadImport(geoms, prev, new int[][] {{1}, {0, 1}});
            GeomManagerJNI.addCADImportAssoc(m, geoms, prev, new int[][] {{11}, {12}}, new int[][] {{1}, {2}});
            assertArrayEquals(new String[] {"2 2 [11][12] [1][2]"}, GeomManagerFixtures.cadImportCalls());
            assertEquals(4, GeomManagerJNI.getNAssocObjects(m));
            assertArrayEquals(GeomManagerFixtures.countsOf(g1, false), GeomManagerJNI.getNEntities(m, id(11)));
            assertIdentity(GeomManagerJNI.calcEntityMaps(m, id(2), id(11), null, null), "[2] to [11]");
            assertIdentity(GeomManagerJNI.calcEntityMaps(m, id(1), id(12), null, null), "[1] to [12]");
            assertIdentity(GeomManagerJNI.calcEntityMaps(m, id(2), id(12), null, null), "[2] to [12]");
            int[][] unrelated = GeomManagerJNI.calcEntityMaps(m, id(1), id(11), null, null);
            for (int d = 0; d < 3; ++d)
                for (int k = 0; k < unrelated[d].length; ++k) assertEquals(-1, unrelated[d][k], "[1] to [11]");

            // A kernel that answers no histories: an import, previous objects by position.
            GeomManagerJNI.addCADImportAssoc(m, geoms, prev, new int[][] {{21}, {22}}, new int[][] {{1}, {2}});
            assertEquals(2, GeomManagerFixtures.cadImportCalls().length);
            assertIdentity(GeomManagerJNI.calcEntityMaps(m, id(1), id(21), null, null), "[1] to [21]");
            assertIdentity(GeomManagerJNI.calcEntityMaps(m, id(2), id(22), null, null), "[2] to [22]");

            // Histories for fewer geometries than given: refused before anything is added.
            long sum = GeomManagerJNI.calculateChecksum(m);
            GeomManagerFixtures.scriptCadImport(new CPointer[] {g1}, prev, new int[][] {{0}});
            assertEquals("Tavrel_assertion_failure@geommanager", keyAt(() -> GeomManagerJNI.addCADImportAssoc(
                m, geoms, prev, new int[][] {{31}, {32}}, new int[][] {{1}, {2}})));
            assertEquals(sum, GeomManagerJNI.calculateChecksum(m));
        } finally {
            GeomManagerFixtures.uninstallFakeCad();
        }
    }

    @Test
    void referencesAndExplicitMaps() {
        CPointer m = graph();
        CPointer a = cadBlock("", 0, false);
        GeomManagerJNI.addAssoc(m, new CPointer[] {a}, new int[][] {{1}}, null, 0);
        GeomManagerJNI.setAdjInfo(m, id(1), a);
        // Vertices 0 and 1, edge 0, face 0 and the domain kept; index 0 of the domains is the exterior.
        GeomManagerJNI.addExplicitAssoc(m, a, new int[][] {{0, 0, 1, 1}, {0, 0}, {0, 0}, {0, 0, 1, 1}}, id(2), id(1));
        int[][] maps = GeomManagerJNI.calcEntityMaps(m, id(1), id(2), a, null);
        assertEquals(4, maps.length);
        assertEquals(0, maps[0][0]);
        assertEquals(1, maps[0][1]);
        for (int k = 2; k < maps[0].length; ++k) assertEquals(-1, maps[0][k]);
        assertEquals(0, maps[2][0]);
        assertEquals(-1, maps[2][1]);
        // [2] holds a reference on [1]; dropping the caller's own on [1] keeps it while [2] lives.
        GeomManagerJNI.addAssocRef(m, new int[][] {{2}});
        GeomManagerJNI.addRemoveRefs(m, new int[][] {{1}, {2}, {2}}, new int[] {-1, 5, -1});
        assertEquals(2, GeomManagerJNI.getNAssocObjects(m));
        GeomManagerJNI.removeAssoc(m, id(2));
        assertEquals(0, GeomManagerJNI.getNAssocObjects(m));
        GeomManagerJNI.cleanupGraph(m);
        GeomManagerJNI.printAssocGraph(m);
    }

    @Test
    void objectMapsAndSketchObjects() {
        CPointer m = graph();
        GeomManagerJNI.addSketchPolygonAssoc(m, id(20), new int[][] {{21}, {22}, {23}}, 3);
        assertArrayEquals(new int[] {3, 3, 0}, GeomManagerJNI.getNEntities(m, id(20)));
        GeomManagerJNI.addSketchAuxEntAssoc(m, id(10), id(20), 2, 1);
        assertArrayEquals(new int[] {5, 4, 0}, GeomManagerJNI.getNEntities(m, id(10)));
        GeomManagerJNI.addSketchAuxPointAssoc(m, id(30), id(20), new int[][] {{31}});
        assertArrayEquals(new int[] {4, 3, 0}, GeomManagerJNI.getNEntities(m, id(30)));
        GeomManagerJNI.addSketchIpolCurveAssoc(m, id(50), id(20), new int[][] {{51}}, 1, 1);
        GeomManagerJNI.addSketchCompositeCurveAssoc(m, id(60), new int[][] {{20}}, new int[] {3}, new int[] {0},
                                                    new int[] {0}, true);
        GeomManagerJNI.addSketchPolygonAssoc(m, id(70), new int[][] {{71}, {72}}, 2);

        int[][][] ents = GeomManagerJNI.mapObjectsToEntities(m, new int[][] {{20}}, 1, null, new int[][] {{30}, {70}});
        assertEquals(2, ents.length);
        assertEquals(2, ents[0].length);
        assertArrayEquals(new int[] {0, 1, 2}, ents[0][0]);
        assertArrayEquals(new int[0], ents[1][0]);
        assertArrayEquals(new int[] {0}, GeomManagerJNI.mapObjects(m, new int[][] {{20}}, null,
                                                                   new int[][] {{30}, {70}}, false));
        assertArrayEquals(new int[] {0, -1}, GeomManagerJNI.mapIndividualObjects(
            m, new int[][] {{30}, {70}}, new int[][] {{20}}, new int[] {-1}));
        // A circle sector over a parent that is no circle is refused by the graph.
        String key = keyAt(() -> GeomManagerJNI.addSketchCircleSectorAssoc(m, id(40), id(99), new int[0]));
        assertEquals("Tavrel_assertion_failure@geommanager", key);
    }

    @Test
    void aSubsequenceRelatesThroughItsOwnGraph() {
        CPointer m = graph(), sub = graph();
        CPointer a = cadBlock("", 0, false);
        GeomManagerJNI.addAssoc(sub, new CPointer[] {a}, new int[][] {{1}}, null, 0);
        GeomManagerJNI.addImportAssoc(sub, new CPointer[] {a}, new int[][] {{2}}, new int[][] {{1}});
        GeomManagerJNI.addAssoc(m, new CPointer[] {a}, new int[][] {{10}}, null, 0);
        // An empty CPointer stands for a parent geometry not given.
        GeomManagerJNI.addSubsequenceAssoc(m, new CPointer[] {a}, new CPointer[] {new CPointer()}, new int[][] {{11}},
                                           new int[][] {{10}}, sub, new int[][] {{2}}, new int[][] {{1}});
        int[][] maps = GeomManagerJNI.calcEntityMaps(m, id(10), id(11), null, null);
        for (int d = 0; d < 3; ++d) {
            assertEquals(GeomManagerJNI.getNEntities(m, id(10))[d], maps[d].length);
            for (int k = 0; k < maps[d].length; ++k) assertEquals(k, maps[d][k]);
        }
        assertEquals(2, GeomManagerJNI.getNAssocObjects(sub));
    }

    @Test
    void refusalsOfTheBuildersReachJava() {
        CPointer m = graph();
        CPointer a = cadBlock("", 0, false);
        CPointer sub = graph();
        GeomManagerJNI.addAssoc(m, new CPointer[] {a}, new int[][] {{1}}, null, 0);
        long sum = GeomManagerJNI.calculateChecksum(m);
        int[][] one = {{20}};
        Object[][] cases = {
            {"addArrayAssoc", "Tavrel_assertion_failure@geommanager", (Executable) () ->
                GeomManagerJNI.addArrayAssoc(m, one, new int[][] {{1}}, NONE, NONE, new int[0], new CPointer[0])},
            {"addCrossSectionAssoc", "Tavrel_assertion_failure@geommanager", (Executable) () ->
                GeomManagerJNI.addCrossSectionAssoc(m, new CPointer[0], one, NONE, NONE, NONE, null, NONE, NONE, NONE)},
            {"addEmbedAssoc", "Tavrel_assertion_failure@geommanager", (Executable) () ->
                GeomManagerJNI.addEmbedAssoc(m, one, NONE, NONE, NONE, new CPointer[0], null)},
            {"addLoftAssoc", "Tavrel_assertion_failure@geommanager", (Executable) () ->
                GeomManagerJNI.addLoftAssoc(m, a, id(20), new int[][] {{1}}, new CPointer[0], NONE, NONE)},
            {"addSubsequenceAssoc", "Tavrel_assertion_failure@geommanager", (Executable) () ->
                GeomManagerJNI.addSubsequenceAssoc(m, new CPointer[0], null, one, NONE, sub, NONE, NONE)},
            {"addCADImportAssoc", "Internal_geometry_error@icadgeomutil", (Executable) () ->
                GeomManagerJNI.addCADImportAssoc(m, new CPointer[] {a}, null, one, new int[][] {{1}})},
            {"addIntervalAssoc", "Tavrel_assertion_failure@geommanager", (Executable) () ->
                GeomManagerJNI.addIntervalAssoc(m, a, a, id(20), id(1))},
            {"mapEntities", "Tavrel_assertion_failure@geommanager", (Executable) () ->
                GeomManagerJNI.mapEntities(m, new int[][] {{1}}, new int[][] {{99}}, 2, null, new int[][] {{1}})},
        };
        for (Object[] c : cases) {
            assertEquals(c[1], keyAt((Executable) c[2]), (String) c[0]);
            assertEquals(sum, GeomManagerJNI.calculateChecksum(m), (String) c[0]);
        }
        // Previous outputs equal to the outputs: nothing to do.
        GeomManagerJNI.addExtrudeBaseAssoc(m, one, new int[][] {{1}}, one, new int[][] {{1}}, false);
        assertEquals(sum, GeomManagerJNI.calculateChecksum(m));
    }
}
