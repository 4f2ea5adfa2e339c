// Geometries read from several Java threads at once.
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
}
