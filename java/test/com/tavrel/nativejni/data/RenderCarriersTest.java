// The work spaces of the eight render carrier classes: every class made, shared, copied and
// released; the Java type codes; the in-place bounding boxes; snap coordinates and feature
// data; duplicate, wireframe and the unmeshed lists of 3-D carriers; the mesh collection's
// proxies; the typed reads that refuse other carriers and families, and the classes' keys.
package com.tavrel.nativejni.data;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.SerializableProxy;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;
import java.util.function.BiConsumer;
import java.util.function.Consumer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class RenderCarriersTest {
    private final List<CPointer> made = new ArrayList<>();

    @BeforeAll
    static void start() {
        RenderCarrierFixtures.start();
    }

    @AfterEach
    void tearDown() {
        for (CPointer p : made) {
            if (p.peer != 0 && !RenderFixtures.isRenderBox(p)) SerializableProxy.cleanupWS(p);
            RenderDraw1DJNI.cleanupWS(p);
        }
    }

    private CPointer ws() {
        CPointer p = new CPointer();
        made.add(p);
        return p;
    }

    private CPointer fixture(String name) {
        CPointer p = ws();
        RenderFixtures.make(p, name, 0);
        return p;
    }

    private static String key(Runnable r) {
        return RenderFixtures.key(r);
    }

    private static QnNativeException failure(Runnable r) {
        return RenderFixtures.failure(r);
    }

    // A carrier class: its default initWS, its cleanupWS, the carrier's class, its default type
    // code and its getDataCarrierType.
    record CarrierClass(String name, Consumer<CPointer> init, Consumer<CPointer> cleanup, String carrier,
            int type, int dataType) {}

    private static final CarrierClass[] CLASSES = {
        new CarrierClass("RenderDraw1DJNI", RenderDraw1DJNI::initWS, RenderDraw1DJNI::cleanupWS, "RenderDraw1D", 10, 6),
        new CarrierClass("RenderDraw2DJNI", RenderDraw2DJNI::initWS, RenderDraw2DJNI::cleanupWS, "RenderDraw2D", 7, 8),
        new CarrierClass("RenderDrawProj2DJNI", RenderDrawProj2DJNI::initWS, RenderDrawProj2DJNI::cleanupWS,
                "RenderDrawProj2D", 7, 10),
        new CarrierClass("RenderDraw3DJNI", RenderDraw3DJNI::initWS, RenderDraw3DJNI::cleanupWS, "RenderDraw3D", 3, 3),
        new CarrierClass("RenderGeom1DJNI", RenderGeom1DJNI::initWS, RenderGeom1DJNI::cleanupWS, "RenderGeom1D", 2, 7),
        new CarrierClass("RenderGeom2DJNI", RenderGeom2DJNI::initWS, RenderGeom2DJNI::cleanupWS, "RenderGeom2D", 1, 9),
        new CarrierClass("RenderGeom3DJNI", RenderGeom3DJNI::initWS, RenderGeom3DJNI::cleanupWS, "RenderGeom3D", 0, 4),
        new CarrierClass("RenderDrawEdit2DJNI", RenderDrawEdit2DJNI::initWS, RenderDrawEdit2DJNI::cleanupWS,
                "RenderDrawEdit2D", 7, 12),
    };

    @Test
    void everyClassMakesSharesCopiesAndReleasesItsCarrier() {
        for (CarrierClass c : CLASSES) {
            CPointer p = ws();
            c.init().accept(p);
            assertTrue(RenderFixtures.className(p).endsWith(c.carrier()), c.name());
            int[] codes = RenderCarrierFixtures.codes(p);
            assertEquals(c.type(), codes[0], c.name());
            assertEquals(c.dataType(), codes[3], c.name());

            // Shared through the queries' work space: a change through one is seen by the other.
            CPointer query = ws();
            RenderDrawGeomJNI.initWS(query);
            RenderDrawGeomJNI.initProxy(p, query);
            assertTrue(RenderFixtures.sameObject(p, query), c.name());
            RenderDrawGeomJNI.setId(query, 41);
            assertEquals(41, RenderCarrierFixtures.codes(p)[1], c.name());

            // Copied: only a 3-D drawing carrier's copy is kept.
            CPointer copy = ws();
            RenderDraw3DJNI.initWS(copy);
            RenderDraw3DJNI.duplicate(p, copy);
            if (c.carrier().equals("RenderDraw3D")) {
                assertFalse(RenderFixtures.sameObject(p, copy), c.name());
                assertEquals(41, RenderCarrierFixtures.codes(copy)[1], c.name());
            } else {
                assertEquals(0, RenderFixtures.useCount(copy), c.name());
            }

            // Released by its own class; the queries' work space keeps the carrier alive.
            RenderCarrierFixtures.watch(p);
            c.cleanup().accept(p);
            assertEquals(0, p.peer, c.name());
            assertFalse(RenderCarrierFixtures.released(), c.name());
            c.cleanup().accept(p);
            assertEquals(0, p.peer, c.name());
            // Any class frees any render box, the queries' own included.
            CLASSES[(List.of(CLASSES).indexOf(c) + 3) % CLASSES.length].cleanup().accept(query);
            assertEquals(0, query.peer, c.name());
            assertTrue(RenderCarrierFixtures.released(), c.name());
            c.cleanup().accept(copy);
        }
    }

    @Test
    void cleanupRefusesABoxOfAnotherFamily() {
        CPointer post = fixture("postData");
        for (CarrierClass c : CLASSES) {
            long peer = post.peer;
            QnNativeException e = failure(() -> c.cleanup().accept(post));
            assertEquals("Internal_error_JNI", e.getMessageAt(0).key, c.name());
            assertEquals(peer, post.peer, c.name());
        }
        // The mesh collection's refuses it too: that family's box must hold a collection.
        assertEquals("Internal_error_JNI", key(() -> RenderMeshCollectionJNI.cleanupWS(post)));
        SerializableProxy.cleanupWS(post);
    }

    @Test
    void typedInitWSTranslatesTheJavaTypeCodes() {
        record Row(String cls, int javaType, int nativeType) {}
        Row[] rows = {
            new Row("3D", 0, 3), new Row("3D", 1, 4), new Row("3D", 2, 5), new Row("3D", 3, 6), new Row("3D", 4, 3),
            new Row("3D", -1, 3), new Row("3D", 8, 3),
            new Row("2D", 4, 7), new Row("2D", 5, 8), new Row("2D", 6, 9), new Row("2D", 0, 7), new Row("2D", 7, 7),
            new Row("2D", 3, 7),
            new Row("1D", 7, 10), new Row("1D", 8, 11), new Row("1D", 9, 10), new Row("1D", 0, 10),
            new Row("1D", Integer.MIN_VALUE, 10),
        };
        for (Row r : rows) {
            CPointer p = ws();
            switch (r.cls()) {
                case "3D" -> RenderDraw3DJNI.initWS(p, r.javaType(), 17, "a");
                case "2D" -> RenderDraw2DJNI.initWS(p, r.javaType(), 17, "a");
                default -> RenderDraw1DJNI.initWS(p, r.javaType(), 17, "a");
            }
            String what = r.cls() + " " + r.javaType();
            int[] codes = RenderCarrierFixtures.codes(p);
            assertEquals(r.nativeType(), codes[0], what);
            assertEquals(17, codes[2], what);
            // The queries read the code back as the Java one.
            CPointer query = ws();
            RenderDrawGeomJNI.initWS(query);
            RenderDrawGeomJNI.initProxy(p, query);
            assertEquals(r.nativeType() - 3, RenderDrawGeomJNI.getType(query), what);
        }
    }

    @Test
    void initWSKeepsLabelFlagsAndIdentifier() {
        CPointer proj = ws();
        RenderDrawProj2DJNI.initWS(proj, 5, "plane\u0101");
        assertArrayEquals(new int[] {7, 0, 5, 10}, RenderCarrierFixtures.codes(proj));
        assertEquals("plane_", RenderCarrierFixtures.label(proj));
        List<Consumer<CPointer>> nullLabels = List.of(p -> RenderDraw1DJNI.initWS(p, 7, 0, null),
                p -> RenderDraw2DJNI.initWS(p, 4, 0, null), p -> RenderDraw3DJNI.initWS(p, 0, 0, null),
                p -> RenderDrawProj2DJNI.initWS(p, 0, null));
        for (Consumer<CPointer> init : nullLabels) {
            CPointer p = ws();
            init.accept(p);
            assertEquals("", RenderCarrierFixtures.label(p));
        }
        List<BiConsumer<CPointer, Integer>> ids = List.of(RenderGeom1DJNI::initWSId, RenderGeom2DJNI::initWSId,
                RenderGeom3DJNI::initWSId);
        int[] types = {2, 1, 0};
        for (int i = 0; i < 3; ++i) {
            CPointer p = ws();
            ids.get(i).accept(p, -12);
            assertArrayEquals(new int[] {types[i], -12}, java.util.Arrays.copyOf(RenderCarrierFixtures.codes(p), 2));
        }
    }

    @Test
    void initWSOnAWorkSpaceKeepsIt() {
        CPointer p = ws();
        RenderGeom2DJNI.initWSId(p, 3);
        long peer = p.peer;
        List<Consumer<CPointer>> inits = new ArrayList<>();
        for (CarrierClass c : CLASSES) inits.add(c.init());
        inits.add(q -> RenderDraw3DJNI.initWS(q, 1, 2, "x"));
        inits.add(q -> RenderMeshCollectionJNI.initWS(q, 2));
        inits.add(RenderMeshCollectionJNI::initWSDefault);
        for (Consumer<CPointer> init : inits) {
            assertEquals("Internal_error_JNI", key(() -> init.accept(p)));
            assertEquals(peer, p.peer);
        }
        assertEquals(3, RenderCarrierFixtures.codes(p)[1]);
    }

    @Test
    void boundingBoxesFillTheirEntriesInPlace() {
        record Row(String name, Consumer<CPointer> init, BiConsumer<CPointer, float[]> get, int n) {}
        Row[] rows = {
            new Row("RenderDraw1DJNI", RenderDraw1DJNI::initWS, RenderDraw1DJNI::getBoundingBox, 2),
            new Row("RenderGeom1DJNI", RenderGeom1DJNI::initWS, RenderGeom1DJNI::getBoundingBox, 2),
            new Row("RenderDraw2DJNI", RenderDraw2DJNI::initWS, RenderDraw2DJNI::getBoundingBox, 4),
            new Row("RenderDrawProj2DJNI", RenderDrawProj2DJNI::initWS, RenderDrawProj2DJNI::getBoundingBox, 4),
            new Row("RenderGeom2DJNI", RenderGeom2DJNI::initWS, RenderGeom2DJNI::getBoundingBox, 4),
        };
        float[] values = {-1.5f, 2.25f, 3f, 8f};
        for (Row r : rows) {
            CPointer p = ws();
            r.init().accept(p);
            RenderCarrierFixtures.setBox(p, java.util.Arrays.copyOf(values, r.n()));
            float[] box = {9, 9, 9, 9, 9, 9};
            r.get().accept(p, box);
            float[] want = {9, 9, 9, 9, 9, 9};
            System.arraycopy(values, 0, want, 0, r.n());
            assertArrayEquals(want, box, r.name());

            // Too short or null: refused before anything is written.
            String file = r.name().toLowerCase();
            for (float[] shortBox : new float[][] {new float[r.n() - 1], null}) {
                float[] before = shortBox == null ? null : shortBox.clone();
                QnNativeException e = failure(() -> r.get().accept(p, shortBox));
                assertEquals("Internal_error_exch_processing", e.getMessageAt(0).key, r.name());
                assertEquals(file, e.getMessageAt(0).file, r.name());
                assertTrue(e.getMessageAt(0).detail.contains("needs " + r.n()), e.getMessageAt(0).detail);
                if (shortBox != null) assertArrayEquals(before, shortBox, r.name());
            }
            // A carrier of another dimension, an empty box, no work space.
            CPointer other = ws();
            if (r.n() == 2) RenderDraw2DJNI.initWS(other);
            else RenderGeom1DJNI.initWS(other);
            CPointer empty = ws();
            RenderFixtures.makeEmptyRenderBox(empty);
            for (CPointer bad : new CPointer[] {other, empty, ws()}) {
                float[] b = {9, 9, 9, 9};
                assertEquals("Internal_error_JNI", key(() -> r.get().accept(bad, b)), r.name());
                assertArrayEquals(new float[] {9, 9, 9, 9}, b, r.name());
            }
        }
        // The 2-D classes read any 2-D carrier's box, the sketch's among them.
        CPointer sketch = fixture("sketch");
        float[] box = new float[4];
        RenderGeom2DJNI.getBoundingBox(sketch, box);
        assertTrue(box[0] > box[1], "an empty box");
    }

    @Test
    void snapCoordinates() {
        CPointer d1 = ws();
        RenderDraw1DJNI.initWS(d1);
        double[] coords = {0.5, -2, 7};
        RenderDraw1DJNI.setSnapCoord(d1, coords);
        assertArrayEquals(coords, RenderCarrierFixtures.snap1D(d1));
        assertEquals("Internal_error_array_processing", key(() -> RenderDraw1DJNI.setSnapCoord(d1, null)));
        assertArrayEquals(coords, RenderCarrierFixtures.snap1D(d1));

        CPointer d2 = ws();
        RenderDraw2DJNI.initWS(d2);
        double[][] rows = {{0, 1, 2}, {3, 4, 5}};
        RenderDraw2DJNI.setSnapCoord(d2, rows);
        assertArrayEquals(rows, RenderCarrierFixtures.snap2D(d2));
        record Bad(double[][] coords, String key) {}
        Bad[] bad = {new Bad(new double[3][2], "Illegal_number_of_rows"), new Bad(new double[1][4], "Illegal_number_of_rows"),
                new Bad(null, "Illegal_number_of_rows"), new Bad(new double[][] {new double[4], new double[5]},
                        "Irregular_number_of_columns")};
        for (Bad b : bad) {
            assertEquals(b.key(), key(() -> RenderDraw2DJNI.setSnapCoord(d2, b.coords())));
            assertArrayEquals(rows, RenderCarrierFixtures.snap2D(d2));
        }
        // Snap coordinates belong to the drawing carriers only.
        CPointer g1 = ws();
        RenderGeom1DJNI.initWS(g1);
        assertEquals("Internal_error_JNI", key(() -> RenderDraw1DJNI.setSnapCoord(g1, coords)));
        CPointer proj = ws();
        RenderDrawProj2DJNI.initWS(proj);
        assertEquals("Internal_error_JNI", key(() -> RenderDraw2DJNI.setSnapCoord(proj, rows)));
    }

    @Test
    void featureDataOfTypesZeroToTen() {
        CPointer p = ws();
        RenderDraw2DJNI.initWS(p);
        RenderDraw2DJNI.setFeatureData(p, 10, new int[] {1, 2}, new double[] {0.5});
        assertArrayEquals(new int[] {1, 2}, RenderCarrierFixtures.featureInts(p, 10));
        assertArrayEquals(new double[] {0.5}, RenderCarrierFixtures.featureDoubles(p, 10));
        // A second call replaces; null arrays are empty lists.
        RenderDraw2DJNI.setFeatureData(p, 10, null, new double[] {4});
        assertArrayEquals(new int[0], RenderCarrierFixtures.featureInts(p, 10));
        assertArrayEquals(new double[] {4}, RenderCarrierFixtures.featureDoubles(p, 10));
        RenderDraw2DJNI.setFeatureData(p, 0, new int[] {3}, null);
        assertArrayEquals(new int[] {3}, RenderCarrierFixtures.featureInts(p, 0));
        for (int type : new int[] {11, -1, Integer.MAX_VALUE}) {
            QnNativeException e = failure(() -> RenderDraw2DJNI.setFeatureData(p, type, new int[] {9}, null));
            assertEquals("Unknown FeatureDataType", e.getMessageAt(0).key);
            assertEquals("renderdraw2djni", e.getMessageAt(0).file);
            assertEquals(0, e.getMessageAt(0).parameters.size());
        }
        for (int type = 1; type < 10; ++type) assertNull(RenderCarrierFixtures.featureInts(p, type));
        assertArrayEquals(new int[] {3}, RenderCarrierFixtures.featureInts(p, 0));
    }

    @Test
    void duplicateReplacesTheTargetsCarrier() {
        CPointer source = fixture("draw3D");
        CPointer target = ws();
        RenderDraw3DJNI.initWS(target, 2, 0, "old");
        RenderCarrierFixtures.watch(target);
        RenderDraw3DJNI.duplicate(source, target);
        assertTrue(RenderCarrierFixtures.released(), "the target's old carrier is freed");
        assertFalse(RenderFixtures.sameObject(source, target));
        assertArrayEquals(RenderCarrierFixtures.codes(source), RenderCarrierFixtures.codes(target));
        assertArrayEquals(new int[] {2, 2, 2, 1}, RenderCarrierFixtures.counts3D(target));
        assertEquals(1, RenderFixtures.useCount(target));
        // The copy is independent: reducing it leaves the source whole.
        RenderDraw3DJNI.getWireframe(target, target);
        assertArrayEquals(new int[] {2, 2, 2, 1}, RenderCarrierFixtures.counts3D(source));

        // A copy of another class leaves the target empty; another holder keeps the old carrier.
        CPointer holder = ws();
        RenderDrawGeomJNI.initWS(holder);
        RenderDrawGeomJNI.initProxy(target, holder);
        RenderDraw3DJNI.duplicate(fixture("draw2D"), target);
        assertEquals(0, RenderFixtures.useCount(target));
        assertEquals(1, RenderFixtures.useCount(holder));

        // Failures: the mesh keys, the target unchanged.
        CPointer failing = ws();
        RenderCarrierFixtures.makeFailingCopy(failing, 1);
        QnNativeException e = failure(() -> RenderDraw3DJNI.duplicate(failing, holder));
        assertEquals("Out_of_memory_mesh_processing", e.getMessageAt(0).key);
        assertEquals("renderdraw3djni", e.getMessageAt(0).file);
        CPointer refusing = ws();
        RenderCarrierFixtures.makeFailingCopy(refusing, 2);
        e = failure(() -> RenderDraw3DJNI.duplicate(refusing, holder));
        assertEquals("Internal_error_mesh_processing", e.getMessageAt(0).key);
        assertEquals("copy refused", e.getMessageAt(0).detail);
        assertEquals(1, RenderFixtures.useCount(holder));
        // No carrier, no target, a target of another family.
        CPointer empty = ws();
        RenderFixtures.makeEmptyRenderBox(empty);
        assertEquals("Internal_error_JNI", key(() -> RenderDraw3DJNI.duplicate(empty, holder)));
        assertEquals("Internal_error_JNI", key(() -> RenderDraw3DJNI.duplicate(source, ws())));
        CPointer post = fixture("postData");
        assertEquals("Internal_error_JNI", key(() -> RenderDraw3DJNI.duplicate(source, post)));
        assertTrue(RenderFixtures.className(post).endsWith("PostDataObject"));
    }

    @Test
    void wireframeKeepsPointsAndCurves() {
        CPointer source = fixture("draw3D");
        CPointer target = ws();
        RenderGeom3DJNI.initWSId(target, 8);
        RenderDraw3DJNI.getWireframe(source, target);
        assertArrayEquals(new int[] {2, 2, 0, 0}, RenderCarrierFixtures.counts3D(target));
        assertTrue(RenderFixtures.className(target).endsWith("RenderGeom3D"));
        assertEquals(8, RenderCarrierFixtures.codes(target)[1]);
        assertArrayEquals(new int[] {2, 2, 2, 1}, RenderCarrierFixtures.counts3D(source));
        // In place.
        RenderDraw3DJNI.getWireframe(source, source);
        assertArrayEquals(new int[] {2, 2, 0, 0}, RenderCarrierFixtures.counts3D(source));
        // Off 3-D, on either side: refused, nothing written.
        CPointer flat = fixture("draw2D");
        CPointer full = fixture("draw3D");
        assertEquals("Internal_error_JNI", key(() -> RenderDraw3DJNI.getWireframe(flat, full)));
        assertEquals("Internal_error_JNI", key(() -> RenderDraw3DJNI.getWireframe(full, flat)));
        CPointer empty = ws();
        RenderFixtures.makeEmptyRenderBox(empty);
        assertEquals("Internal_error_JNI", key(() -> RenderDraw3DJNI.getWireframe(full, empty)));
        assertArrayEquals(new int[] {2, 2, 2, 1}, RenderCarrierFixtures.counts3D(full));
        String detail = failure(() -> RenderDraw3DJNI.getWireframe(flat, full)).getMessageAt(0).detail;
        assertTrue(detail.contains("RenderDrawGeom3D"), detail);
    }

    @Test
    void unmeshedListsBecomeTheTargetProperty() {
        CPointer geom = ws();
        RenderGeom3DJNI.initWS(geom);
        RenderCarrierFixtures.fill3D(geom);
        CPointer prop = new CPointer();
        Prop.constructProp(prop);
        try {
            // Any 3-D carrier will do; an empty one has none.
            CPointer draw = ws();
            RenderDraw3DJNI.initWS(draw);
            RenderGeom3DJNI.getUnmeshedEdges(draw, prop);
            assertArrayEquals(new int[0], Prop.getVectorInt(prop, "target"));
            // Each call replaces the value.
            RenderGeom3DJNI.getUnmeshedFaces(geom, prop);
            assertArrayEquals(new int[] {1}, Prop.getVectorInt(prop, "target"));
            RenderGeom3DJNI.getUnmeshedEdges(geom, prop);
            assertArrayEquals(new int[] {0, 1}, Prop.getVectorInt(prop, "target"));
            // Off 3-D or without a property list: refused, the list unchanged.
            CPointer flat = ws();
            RenderGeom2DJNI.initWS(flat);
            assertEquals("Internal_error_JNI", key(() -> RenderGeom3DJNI.getUnmeshedEdges(flat, prop)));
            assertEquals("Internal_error_JNI", key(() -> RenderGeom3DJNI.getUnmeshedFaces(flat, prop)));
            assertEquals("Internal_error_JNI", key(() -> RenderGeom3DJNI.getUnmeshedFaces(geom, ws())));
            assertEquals("Internal_error_JNI", key(() -> RenderGeom3DJNI.getUnmeshedFaces(geom, geom)));
            assertArrayEquals(new int[] {0, 1}, Prop.getVectorInt(prop, "target"));
        } finally {
            Prop.cleanupProp(prop);
        }
    }

    @Test
    void meshCollectionProxiesHoldCollectionsOnly() {
        CPointer a = ws();
        RenderMeshCollectionJNI.initWS(a, 2);
        assertEquals(2, RenderMeshCollectionJNI.getSDim(a));
        CPointer b = ws();
        RenderMeshCollectionJNI.initWSDefault(b);
        assertEquals(0, RenderMeshCollectionJNI.getSDim(b));
        for (int sdim : new int[] {-1, 4}) {
            CPointer p = ws();
            assertEquals("Invalid entity dimension", key(() -> RenderMeshCollectionJNI.initWS(p, sdim)));
            assertEquals(0, p.peer);
        }

        // initProxy: b shares a's collection, and a change through one is seen through the other.
        RenderCarrierFixtures.watch(b);
        RenderMeshCollectionJNI.initProxy(a, b);
        assertTrue(RenderCarrierFixtures.released(), "b's own collection is freed");
        assertTrue(RenderFixtures.sameObject(a, b));
        RenderCarrierFixtures.addMesh(b, 1);
        assertEquals(1, RenderCarrierFixtures.numMeshes(a, 1));
        // updateFromProxy: a takes c's.
        CPointer c = fixture("meshCollection");
        RenderMeshCollectionJNI.updateFromProxy(a, c);
        assertEquals(3, RenderMeshCollectionJNI.getSDim(a));
        assertEquals(2, RenderMeshCollectionJNI.getSDim(b));

        // Empty boxes of the family are accepted; a box of another class or family is not.
        CPointer emptied = ws();
        SerializableProxy.initSerializableProxy(emptied);
        RenderMeshCollectionJNI.initProxy(emptied, b);
        assertEquals(0, RenderFixtures.useCount(b));
        RenderMeshCollectionJNI.updateFromProxy(b, c);
        assertEquals(3, RenderMeshCollectionJNI.getSDim(b));
        assertEquals("Internal_error_JNI", key(() -> RenderMeshCollectionJNI.getSDim(emptied)));
        CPointer post = fixture("postData");
        CPointer render = fixture("draw3D");
        for (CPointer bad : new CPointer[] {post, render, ws()}) {
            assertEquals("Internal_error_JNI", key(() -> RenderMeshCollectionJNI.initProxy(c, bad)));
            assertEquals("Internal_error_JNI", key(() -> RenderMeshCollectionJNI.initProxy(bad, c)));
            assertEquals("Internal_error_JNI", key(() -> RenderMeshCollectionJNI.updateFromProxy(c, bad)));
            assertEquals("Internal_error_JNI", key(() -> RenderMeshCollectionJNI.updateFromProxy(bad, c)));
            assertEquals("Internal_error_JNI", key(() -> RenderMeshCollectionJNI.getSDim(bad)));
        }
        assertTrue(RenderFixtures.className(post).endsWith("PostDataObject"));
        assertEquals(3, RenderMeshCollectionJNI.getSDim(c));
        String detail = failure(() -> RenderMeshCollectionJNI.initProxy(c, post)).getMessageAt(0).detail;
        assertTrue(detail.contains("RenderMeshCollection"), detail);

        // Its cleanupWS frees its own boxes, empty ones and any render box.
        RenderCarrierFixtures.watch(render);
        RenderMeshCollectionJNI.cleanupWS(render);
        assertTrue(RenderCarrierFixtures.released());
        RenderMeshCollectionJNI.cleanupWS(emptied);
        RenderMeshCollectionJNI.cleanupWS(c);
        RenderMeshCollectionJNI.cleanupWS(c);
        assertEquals(0, c.peer);
    }

    @Test
    void methodsRunWhileAnExclusiveCallWaits() throws Exception {
        try (RenderFixtures.ExclusiveCall call = new RenderFixtures.ExclusiveCall()) {
            for (CarrierClass c : CLASSES) {
                CPointer p = ws();
                c.init().accept(p);
                c.cleanup().accept(p);
            }
            CPointer d2 = ws();
            RenderDraw2DJNI.initWS(d2, 5, 0, "x");
            RenderDraw2DJNI.getBoundingBox(d2, new float[4]);
            RenderDraw2DJNI.setFeatureData(d2, 3, null, null);
            CPointer d3 = fixture("draw3D");
            RenderDraw3DJNI.duplicate(d3, d2);
            RenderDraw3DJNI.getWireframe(d3, d2);
            CPointer sketch = fixture("sketch");
            assertEquals(3, RenderDrawEdit2DJNI.getNEdges(sketch));
            assertEquals(2, RenderDrawEdit2DJNI.getEdgeData(sketch, 0).length);
            CPointer coll = ws();
            RenderMeshCollectionJNI.initWS(coll, 1);
            assertEquals(1, RenderMeshCollectionJNI.getSDim(coll));
            assertTrue(call.waiting());
        }
    }
}
