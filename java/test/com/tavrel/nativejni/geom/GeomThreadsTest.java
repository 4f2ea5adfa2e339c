// Geometries read and composed from several Java threads at once.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class GeomThreadsTest {
    @BeforeAll
    static void setUp() {
        NativeTestSupport.start(GeomThreadsTest.class);
    }

    @Test
    void eightThreadsReadTheAdjacencyOfOneFreshGeometry() throws Exception {
        int[][] pairs = {{0, 1, 2}, {1, 2, 3}};
        CPointer reference = GeomFixtures.geom("sphere");
        int[][] expected = Geom.adj(reference, pairs, false);
        Geom.cleanupWS(reference);
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            for (int round = 0; round < 5; ++round) {
                // A fresh geometry each round: its graphs are built and sorted by the first callers.
                CPointer g = GeomFixtures.geom("sphere");
                CyclicBarrier start = new CyclicBarrier(8);
                List<Future<int[][]>> results = new ArrayList<>();
                for (int t = 0; t < 8; ++t)
                    results.add(pool.submit(() -> {
                        start.await();
                        return Geom.adj(g, pairs, false);
                    }));
                for (Future<int[][]> r : results) assertArrayEquals(expected, r.get(), "round " + round);
                Geom.cleanupWS(g);
            }
        } finally {
            pool.shutdown();
        }
    }

    // The union of the cube and a copy moved by (0.5, 0.25 t, 0.125 t), run with the given run
    // information: its entity counts per dimension, then its vertex coordinates.
    private static List<Object> union(int t, QnRunnable runnable, CPointer info) {
        CPointer a = GeomFixtures.geom("cube"), b = GeomFixtures.geom("cube"), out = new CPointer();
        CPointer pin = new CPointer(), pout = new CPointer();
        Prop.constructProp(pin);
        Prop.constructProp(pout);
        try {
            Geom.move(b, new double[] {0.5, 0.25 * t, 0.125 * t}, pin, pout);
            Geom.comp(out, new CPointer[] {a, b}, 3, pin, pout, runnable, info);
            List<Object> result = new ArrayList<>();
            for (int d = 0; d <= 3; ++d) result.add(Geom.getNDom(out, d));
            result.add(Geom.getVtxCoord(out));
            return result;
        } finally {
            for (CPointer g : new CPointer[] {a, b, out}) Geom.cleanupWS(g);
            Prop.cleanupProp(pin);
            Prop.cleanupProp(pout);
        }
    }

    private static void assertSameUnion(List<Object> expected, List<Object> actual, String where) {
        assertEquals(expected.subList(0, 4), actual.subList(0, 4), where);
        assertArrayEquals((double[][]) expected.get(4), (double[][]) actual.get(4), where);
    }

    @Test
    void fourThreadsComposeSeparateInputsEachWithItsOwnRunInformation() throws Exception {
        int n = 4;
        List<List<Object>> serial = new ArrayList<>();
        for (int t = 0; t < n; ++t) serial.add(union(t, null, null));
        ExecutorService pool = Executors.newFixedThreadPool(n);
        QnRunnable[] runnables = new QnRunnable[n];
        CPointer[] infos = new CPointer[n];
        try {
            for (int t = 0; t < n; ++t) {
                runnables[t] = new QnRunnable();
                infos[t] = new CPointer();
                runnables[t].createRunInfo(infos[t]);
                runnables[t].initRun(infos[t], false, true);
            }
            for (int round = 0; round < 3; ++round) {
                CyclicBarrier start = new CyclicBarrier(n);
                List<Future<List<Object>>> results = new ArrayList<>();
                for (int t = 0; t < n; ++t) {
                    int k = t;
                    results.add(pool.submit(() -> {
                        start.await();
                        return union(k, runnables[k], infos[k]);
                    }));
                }
                for (int t = 0; t < n; ++t) assertSameUnion(serial.get(t), results.get(t).get(), "round " + round + " thread " + t);
            }
        } finally {
            pool.shutdown();
            for (int t = 0; t < n; ++t)
                if (infos[t] != null) runnables[t].cleanupWS(infos[t]);
        }
    }
}
