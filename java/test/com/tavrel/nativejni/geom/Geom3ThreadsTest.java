// One 3-D geometry read from several Java threads at once: normals, face angles, the face
// queries and the face and parameter tables, each thread getting the serial answers.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.harness.NativeTestSupport;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class Geom3ThreadsTest {
    @BeforeAll
    static void setUp() {
        NativeTestSupport.start(Geom3ThreadsTest.class);
        GeomFixtures.register();
    }

    private static final int N = 64;
    private static final int[] FACES = new int[N];
    private static final double[][] PARAMS = new double[2][N];

    static {
        for (int i = 0; i < N; ++i) {
            FACES[i] = i % 2;
            PARAMS[0][i] = Math.PI * (i % 2 + (i + 0.5) / N);
            PARAMS[1][i] = (i + 0.25) / N;
        }
    }

    // Everything one thread reads, in one list.
    private static List<Object> readAll(CPointer g) {
        List<Object> out = new ArrayList<>();
        double[][] normals = new double[3][N];
        Geom3.faceNormal(g, FACES, PARAMS, normals);
        out.add(normals);
        out.add(Geom3.edgeMaxFaceAngle(g, new int[] {4, 5, 0, 2}, new int[] {0, 0, 0, 0}, new int[] {1, 1, 2, 3},
                                       false));
        out.add(Geom3.getEdgDom(g));
        out.add(Geom3.isFaceCylindrical(g));
        out.add(Geom3.getFacParBox(g, 1));
        out.add(Geom3.getEdgeSpannedDimension(g));
        out.add(Geom3.getFacDbl(g));
        out.add(Geom3.getFacInt(g));
        out.add(Geom3.getParVtxDbl(g));
        out.add(Geom3.getParVtxInt(g));
        out.add(Geom3.getParEdgInt(g));
        return out;
    }

    private static void assertSame(List<Object> expected, List<Object> actual, String where) {
        assertEquals(expected.size(), actual.size());
        for (int i = 0; i < expected.size(); ++i) {
            Object a = expected.get(i), b = actual.get(i);
            if (a instanceof double[][] m) assertArrayEquals(m, (double[][]) b, where + " item " + i);
            else if (a instanceof double[] v) assertArrayEquals(v, (double[]) b, where + " item " + i);
            else if (a instanceof int[][] m) assertArrayEquals(m, (int[][]) b, where + " item " + i);
            else assertArrayEquals((int[]) a, (int[]) b, where + " item " + i);
        }
    }

    @Test
    void fourThreadsReadOneFreshCylinder() throws Exception {
        CPointer reference = GeomFixtures.geom("cylinder");
        List<Object> expected = readAll(reference);
        Geom.cleanupWS(reference);
        ExecutorService pool = Executors.newFixedThreadPool(4);
        try {
            for (int round = 0; round < 5; ++round) {
                // A fresh geometry each round, so that its caches are filled by the racing calls.
                CPointer g = GeomFixtures.geom("cylinder");
                CyclicBarrier start = new CyclicBarrier(4);
                List<Future<List<Object>>> results = new ArrayList<>();
                for (int t = 0; t < 4; ++t)
                    results.add(pool.submit(() -> {
                        start.await();
                        return readAll(g);
                    }));
                for (Future<List<Object>> r : results) assertSame(expected, r.get(), "round " + round);
                Geom.cleanupWS(g);
            }
        } finally {
            pool.shutdown();
        }
    }
}
