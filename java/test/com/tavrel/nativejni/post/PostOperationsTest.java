// The result-data operations from Java: one table row per method (the Java call, the
// operation logged with its converted arguments in order, and the Java result), the render
// data that generateCarrier writes read back through RenderPostDataJNI, and a cancel of a
// latched interpolate from another thread.
package com.tavrel.nativejni.post;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.data.RenderPostDataJNI;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.mesh.Mesh;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.Prop;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Supplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class PostOperationsTest {
    private final List<CPointer> data = new ArrayList<>();
    private final CPointer mesh = new CPointer();
    private final CPointer prop = new CPointer();
    private final CPointer render = new CPointer();
    private final CPointer none = new CPointer();
    private CPointer ws;
    private CPointer src;
    private CPointer other;
    private Path dir;

    @BeforeAll
    static void start() {
        PostFixtures.start();
    }

    @BeforeEach
    void setUp() throws Exception {
        ws = make();
        src = make();
        other = make();
        Mesh.initWS(mesh);
        Prop.constructProp(prop);
        RenderPostDataJNI.initWS(render, 3, new int[] {1, 2}, new int[] {0, 1}, 0);
        dir = Files.createTempDirectory("tvpostops");
        PostFixtures.reset();
    }

    @AfterEach
    void tearDown() throws Exception {
        PostFixtures.reset();
        for (CPointer p : data) PostData.cleanupWS(p);
        Mesh.cleanupWS(mesh);
        Prop.cleanupProp(prop);
        RenderPostDataJNI.cleanupWS(render);
        try (var files = Files.list(dir)) {
            for (Path p : files.toList()) Files.delete(p);
        }
        Files.delete(dir);
    }

    private CPointer make() {
        CPointer p = new CPointer();
        PostData.initWS(p, 0, 0);
        data.add(p);
        return p;
    }

    // The log without the bit patterns of doubles ("1.5=0x3FF8000000000000" as "1.5").
    private static String[] plainLog() {
        String[] out = PostFixtures.log();
        for (int i = 0; i < out.length; ++i) out[i] = out[i].replaceAll("=0x[0-9A-F]{16}", "");
        return out;
    }

    private static Supplier<Object> run(Runnable r) {
        return () -> {
            r.run();
            return null;
        };
    }

    record Row(String log, Supplier<Object> call, Object result) {}

    private final int[] i1 = {3, -1};
    private final int[] i2 = {0};
    private final double[] p = {0.5, -2};
    private final double[] q = {0.25};
    private final double[][] m = {{1, 2}, {3}};
    private final boolean[] bits = {true, false, true};

    // Objects are numbered in order of first sight in each row's call: #1, #2, ...
    private Row[] rows(String exportName) {
        CPointer[] list = {ws, none, src};
        return new Row[] {
                new Row("exportData([#1, null, #2], u\"" + dir + "/e\\u0100.vtk\", #3)",
                        run(() -> PostDataIO.export(list, exportName, prop)), null),
                new Row("exportData([], u\"" + dir + "/e\\u0100.vtk\", #1)",
                        run(() -> PostDataIO.export(null, exportName, prop)), null),
                new Row("copyToMesh(#1, #2, [#2, null, #3], 4)", run(() -> PostDataMesh.copyToMesh(mesh, ws, list, 4)),
                        null),
                new Row("getGridInterpolationData(#1, #2, #3)",
                        run(() -> PostDataMesh.getGridInterpolationData(src, mesh, prop)), null),
                new Row("wireframe(#1, #2, #1, 3, true)", run(() -> PostDataMesh.wireframe(ws, src, ws, 3, true)), null),
                new Row("accumulate(#1, [#1, null, #2], [0.5, -2], [true, false, true], false)",
                        run(() -> PostDataNum.accumulate(ws, list, p, bits, false)), null),
                new Row("accumulate(#1, [], [], [], true)", run(() -> PostDataNum.accumulate(ws, null, null, null, true)),
                        null),
                new Row("getNormalToPointCloud(#1, [3, -1])", () -> PostDataNum.getNormalToPointCloud(src, i1),
                        new double[] {1.5, -0.0}),
                new Row("integrate(#1, [0], true)", () -> PostDataNum.integrate(src, i2, true), new double[] {1.5, -0.0}),
                new Row("integrateSecondMoments(#1, [])", () -> PostDataNum.integrateSecondMoments(src, null),
                        new double[] {1.5, -0.0}),
                new Row("postGaussIntegrate(#1, #2, [3, -1], 5)", () -> PostDataNum.postGaussIntegrate(src, other, i1, 5),
                        new double[] {1.5, -0.0}),
                new Row("preGaussIntegrate(#1, #2, 2)", run(() -> PostDataNum.preGaussIntegrate(ws, src, 2)), null),
                new Row("spectrum(#1, #2, -3)", run(() -> PostDataNum.spectrum(ws, src, -3)), null),
                new Row("concatParticles(#1, #2, 1, 2, true)",
                        run(() -> PostDataParticle.concatParticles(ws, src, 1, 2, true)), null),
                new Row("sphereLineIntersections(#1, #2, [0.5, -2], 0.75, [3, -1], false)",
                        run(() -> PostDataParticle.sphereLineIntersections(ws, src, p, 0.75, i1, false)), null),
                new Row("generateRenderData(#1, #2, 2.5)", run(() -> PostDataPlot.generateCarrier(src, render, 2.5)),
                        null),
                new Row("boundaryGrid(#1, #2, 4, 5, false)",
                        run(() -> PostDataTransformation.boundaryGrid(ws, src, 4, 5, false)), null),
                new Row("extrude(#1, [#1, null, #2], [0.5, -2], 6, true)",
                        run(() -> PostDataTransformation.extrude(ws, list, p, 6, true)), null),
                new Row("grid(#1, [0.5, -2], [0.25], 7, [3, -1], [[1, 2], [3]])",
                        run(() -> PostDataTransformation.grid(ws, p, q, 7, i1, m)), null),
                new Row("histogram(#1, #2, 8, [0.5, -2], true)",
                        run(() -> PostDataTransformation.histogram(ws, src, 8, p, true)), null),
                new Row("histogram2D(#1, #2, 9, [[1, 2], [3]], false)",
                        run(() -> PostDataTransformation.histogram2D(ws, src, 9, m, false)), null),
                new Row("interpolate(#1, #2)", run(() -> PostDataTransformation.interpolate(ws, src, null, null)), null),
                new Row("mirror(#1, #2, #3, [0.5, -2], [0.25], [3, -1], [0], true, false)",
                        run(() -> PostDataTransformation.mirror(ws, src, other, p, q, i1, i2, true, false)), null),
                new Row("mirrorField(#1, [0.5, -2], 10, [3, -1], [0], true)",
                        run(() -> PostDataTransformation.mirrorField(ws, p, 10, i1, i2, true)), null),
                new Row("mirrorProjection(#1, [0.5, -2], [0.25])",
                        run(() -> PostDataTransformation.mirrorProjection(ws, p, q)), null),
                new Row("revolve(#1, [#1, null, #2], 1.5, -2.5, [0.5, -2], [0.25], [[1, 2], [3, 0]], true)",
                        run(() -> PostDataTransformation.revolve(ws, list, 1.5, -2.5, p, q, m, true)), null),
                new Row("revolveCaps(#1, #2, #3, 1.5, -2.5, [0.5, -2], [0.25], [[1, 2], [3, 0]])",
                        run(() -> PostDataTransformation.revolveCaps(ws, src, other, 1.5, -2.5, p, q, m)), null),
                new Row("sector(#1, [#1, null, #2], 11, 12, false, [0.5, -2], [[1, 2], [3, 0]], [3, -1], [0])",
                        run(() -> PostDataTransformation.sector(ws, list, 11, 12, false, p, m, i1, i2)), null),
                new Row("sectorField(#1, 13, true, [0.5, -2], [[1, 2], [3, 0]], 14, [3, -1], [0])",
                        run(() -> PostDataTransformation.sectorField(ws, 13, true, p, m, 14, i1, i2)), null),
        };
    }

    @Test
    void everyMethodPassesItsArgumentsInOrder() throws Exception {
        String exportName = dir + "/e\u0100.vtk";
        for (Row row : rows(exportName)) {
            PostFixtures.reset();
            String op = row.log().substring(0, row.log().indexOf('('));
            PostFixtures.scriptDoubles(op, new double[] {1.5, -0.0});
            Object result = row.call().get();
            assertArrayEquals(new String[] {row.log()}, plainLog(), row.log());
            assertArrayEquals(new String[] {"-"}, PostFixtures.flags(), row.log());
            if (row.result() == null)
                assertEquals(null, result, row.log());
            else
                assertArrayEquals((double[]) row.result(), (double[]) result, row.log());
        }
        // grid wrote nothing back; export wrote its file and counts.
        assertArrayEquals(new int[] {3, -1}, i1);
        assertArrayEquals(new double[] {3}, m[1]);
        assertTrue(Files.exists(Path.of(exportName)));
        assertEquals(0, Prop.getInt(prop, "exportedpoints"));
    }

    // No operation opens a call guard: each runs while an animation export, an exclusive call,
    // waits in its latch on another thread.
    @Test
    void everyMethodRunsBesideAnExclusiveCall() throws Exception {
        CPointer animator = new CPointer();
        com.tavrel.nativejni.util.AnimatorUtilJNI.createAnimator(animator);
        PostFixtures.latch("createCompressedAVI");
        Thread export = new Thread(() -> {
            try {
                com.tavrel.nativejni.util.AnimatorUtilJNI.createCompressedAVI(animator,
                        new String[] {dir + "/a.png", dir + "/b.png"}, 10, dir + "/a.avi", "", null, null);
            } catch (QnNativeException e) {
                // The frames do not exist: the export fails once released.
            }
        });
        export.start();
        try {
            assertTrue(PostFixtures.awaitLatched("createCompressedAVI", 1, 10000));
            for (Row row : rows(dir + "/beside.vtk")) {
                PostFixtures.scriptDoubles(row.log().substring(0, row.log().indexOf('(')), new double[] {1.5, -0.0});
                row.call().get();
            }
        } finally {
            PostFixtures.release("createCompressedAVI");
            export.join();
            com.tavrel.nativejni.util.AnimatorUtilJNI.cleanupWS(animator);
        }
    }

    @Test
    void workSpacesAndListsAreChecked() {
        // A peer of 0 where an object is needed, the mesh of copyToMesh included.
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostDataMesh.copyToMesh(none, ws, null, 0)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostDataPlot.generateCarrier(ws, none, 1)));
        // Another class in a box: a mesh where result data is read.
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostDataNum.spectrum(ws, mesh, 1)));
        assertEquals("Internal_error_JNI",
                NativeTestSupport.key(() -> PostDataNum.accumulate(ws, new CPointer[] {render}, null, null, false)));
        // A null element fails before the operation runs.
        PostFixtures.reset();
        assertEquals("JNI_exception",
                NativeTestSupport.key(() -> PostDataTransformation.extrude(ws, new CPointer[] {ws, null}, p, 1, true)));
        assertEquals(0, PostFixtures.log().length);
    }

    @Test
    void interpolateReportsThroughBoundRunInformationAndEndsOnCancel() throws Exception {
        QnRunnable r = new QnRunnable();
        CPointer info = new CPointer();
        r.createRunInfo(info);
        r.initRun(info, false, false);
        try {
            PostFixtures.reset();
            PostDataTransformation.interpolate(ws, src, r, info);
            assertArrayEquals(new String[] {"interpolate(#1, #2)"}, PostFixtures.log());
            assertArrayEquals(new String[] {"r"}, PostFixtures.flags());

            PostFixtures.latch("interpolate");
            AtomicReference<String> key = new AtomicReference<>("none");
            Thread t = new Thread(() -> key.set(NativeTestSupport.key(
                    () -> PostDataTransformation.interpolate(ws, src, r, info))));
            t.start();
            assertTrue(PostFixtures.awaitLatched("interpolate", 1, 5000));
            r.cancel(info);
            t.join(10000);
            assertEquals("<CANCEL>", key.get());
        } finally {
            PostFixtures.reset();
            r.cleanupWS(info);
        }
    }

    // Group k of the render data against part k of splitByGroup (vertices, data) and against
    // brute force over the fixture's elements (elements inside the group, renumbered).
    @Test
    void generateCarrierReadsBackGroupByGroup() {
        for (int kind : new int[] {PostFixtures.SQUARE, PostFixtures.CUBE}) {
            CPointer fixture = new CPointer();
            PostFixtures.makeFixture(fixture, kind, kind == PostFixtures.SQUARE ? 6 : 3, true);
            data.add(fixture);
            CPointer[] parts = {make(), make()};
            PostData.splitByGroup(fixture, parts);
            PostDataPlot.generateCarrier(fixture, render, 2.0);
            assertEquals(2, RenderPostDataJNI.getGroups(render));
            int[][] t = PostData.getT(fixture);
            int[] grouping = PostData.getGrouping(fixture);
            for (int k = 0; k < 2; ++k) {
                String at = "kind " + kind + ", group " + k;
                double[][] pk = PostData.getP(parts[k]);
                float[][] v = RenderPostDataJNI.getVertices(render, k);
                assertEquals(pk.length, v.length, at);
                for (int r = 0; r < pk.length; ++r) {
                    assertEquals(pk[r].length, v[r].length, at);
                    for (int i = 0; i < pk[r].length; ++i) assertEquals((float) pk[r][i], v[r][i], at);
                }
                double[][] dk = PostData.getD(parts[k], false);
                for (int type = 1; type <= 2; ++type) {
                    float[] d = RenderPostDataJNI.getData(render, type, k);
                    assertEquals(dk[type - 1].length, d.length, at);
                    for (int i = 0; i < d.length; ++i) assertEquals((float) (dk[type - 1][i] * 2.0), d[i], at);
                }
                Map<Integer, Integer> local = new HashMap<>();
                for (int i = 0; i < grouping.length; ++i)
                    if (grouping[i] == k) local.put(i, local.size());
                List<int[]> expected = new ArrayList<>();
                for (int e = 0; e < t[0].length; ++e) {
                    int[] nodes = new int[t.length];
                    boolean inside = true;
                    for (int r = 0; r < t.length && inside; ++r) {
                        Integer n = local.get(t[r][e]);
                        inside = n != null;
                        if (inside) nodes[r] = n;
                    }
                    if (inside) expected.add(nodes);
                }
                int[][] el = RenderPostDataJNI.getElementIndices(render, k);
                assertEquals(t.length, el.length, at);
                for (int c = 0; c < expected.size(); ++c) {
                    int[] column = new int[t.length];
                    for (int r = 0; r < t.length; ++r) column[r] = el[r][c];
                    assertArrayEquals(expected.get(c), column, at + ", element " + c);
                }
                assertEquals(expected.size(), el[0].length, at);
            }
        }
    }

    @Test
    void oneGroupSquareHasItsPerimeterAsBoundary() {
        CPointer fixture = new CPointer();
        PostFixtures.makeFixture(fixture, PostFixtures.SQUARE, 20, false);
        data.add(fixture);
        PostDataPlot.generateCarrier(fixture, render, 1.0);
        assertEquals(1, RenderPostDataJNI.getGroups(render));
        int[][] b = RenderPostDataJNI.getBoundaryIndices(render, 0);
        float[][] v = RenderPostDataJNI.getVertices(render, 0);
        assertEquals(2, b.length);
        assertEquals(80, b[0].length);
        for (int s = 0; s < 80; ++s) {
            float xa = v[0][b[0][s]], ya = v[1][b[0][s]], xc = v[0][b[1][s]], yc = v[1][b[1][s]];
            boolean onSide = (xa == xc && (xa == 0 || xa == 1)) || (ya == yc && (ya == 0 || ya == 1));
            assertTrue(onSide, "segment " + s + " " + Arrays.toString(new float[] {xa, ya, xc, yc}));
        }
    }
}
