// Edge derivatives and projections of one circle part and face derivatives of one cylinder,
// called from several Java threads at once while the geometries' caches are still empty, give
// the arrays of serial calls on fresh copies.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import org.junit.jupiter.api.Test;

class Geom2ThreadsTest extends GeomTestBase {
    static final int THREADS = 4;
    static final int ROUNDS = 50;
    static final int N = 97;

    // What one round computes: the circle's derivatives of order 3 and projections, the
    // cylinder's face derivatives of order 2.
    static final class Result {
        final double[][][] edge = new double[2][N][4];
        final double[] params = new double[N];
        final double[] dists = new double[N];
        final double[][][] face = new double[3][N][6];

        boolean same(Result o) {
            return Arrays.deepEquals(edge, o.edge) && Arrays.equals(params, o.params)
                    && Arrays.equals(dists, o.dists) && Arrays.deepEquals(face, o.face);
        }
    }

    static final int[] EDGES = new int[N];
    static final double[] T = new double[N];
    static final double[][][] POINTS = new double[2][N][1];
    static final int[] FACES = new int[N];
    static final double[][] UV = new double[2][N];

    static {
        for (int i = 0; i < N; ++i) {
            T[i] = 2 * Math.PI * i / N;
            double r = 0.5 + 0.05 * i, a = 0.1 + 0.06 * i;
            POINTS[0][i][0] = r * Math.cos(a);
            POINTS[1][i][0] = r * Math.sin(a);
            FACES[i] = i % 2;
            UV[0][i] = Math.PI * (i % 2 + (i + 0.5) / N);
            UV[1][i] = (double) i / N;
        }
    }

    static Result round(CPointer circle, CPointer cylinder) {
        Result r = new Result();
        Geom2.edgeDeriv(circle, EDGES, T, 3, r.edge);
        Geom2.edgeProject(circle, 0, POINTS, r.params, r.dists);
        Geom3.faceDeriv(cylinder, FACES, UV, 2, r.face);
        return r;
    }

    CPointer keep(CPointer g) {
        geoms.add(g);
        return g;
    }

    @Test
    void concurrentCallsOnSharedGeometriesGiveTheSerialArrays() throws Exception {
        Result serial = round(keep(GeomDerivFixtures.circle()), geom("cylinder"));
        CPointer circle = keep(GeomDerivFixtures.circle());
        CPointer cylinder = geom("cylinder");
        CyclicBarrier start = new CyclicBarrier(THREADS);
        List<Throwable> failures = new ArrayList<>();
        int[] mismatches = new int[THREADS];
        List<Thread> threads = new ArrayList<>();
        for (int k = 0; k < THREADS; ++k) {
            final int id = k;
            Thread t = new Thread(() -> {
                try {
                    start.await();
                    for (int i = 0; i < ROUNDS; ++i)
                        if (!round(circle, cylinder).same(serial)) ++mismatches[id];
                } catch (Throwable e) {
                    synchronized (failures) {
                        failures.add(e);
                    }
                }
            });
            threads.add(t);
            t.start();
        }
        for (Thread t : threads) t.join();
        assertEquals(List.of(), failures);
        assertArrayEquals(new int[THREADS], mismatches);
    }
}
