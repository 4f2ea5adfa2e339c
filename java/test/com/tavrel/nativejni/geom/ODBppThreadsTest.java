// The first ODB++ decompressions of a fresh JVM from eight threads at once, four of them to one
// target: the library is loaded once, every call succeeds and every target is whole.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.geom.ODBppFixtures.Kind;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class ODBppThreadsTest {
    @TempDir Path dir;

    @BeforeAll
    static void setUp() {
        GeomFixtures.register();
    }

    @Test
    void firstCallsFromEightThreads() throws Exception {
        final int threads = 8;
        byte[][] inputs = new byte[threads][];
        Path[] sources = new Path[threads];
        Path[] targets = new Path[threads];
        for (int t = 0; t < threads; ++t) {
            // Threads 0 to 3 decode one file into one target.
            int k = t < 4 ? 0 : t;
            inputs[t] = ODBppFixtures.input(k % 2 == 0 ? Kind.TEXT : Kind.RANDOM, 200000, k);
            Path in = Files.write(dir.resolve("input" + t), inputs[t]);
            sources[t] = Files.write(dir.resolve("in" + t + ".Z"), ODBppFixtures.compress(in, 10 + t % 7));
            targets[t] = dir.resolve(t < 4 ? "shared" : "out" + t);
        }
        CyclicBarrier start = new CyclicBarrier(threads);
        int[] results = new int[threads];
        Throwable[] failures = new Throwable[threads];
        List<Thread> list = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int i = t;
            Thread th = new Thread(() -> {
                try {
                    start.await();
                    results[i] = ODBppNativeUtil.unixDecompress(sources[i].toString(), targets[i].toString());
                } catch (Throwable e) {
                    failures[i] = e;
                }
            });
            list.add(th);
            th.start();
        }
        for (Thread th : list) th.join();
        for (int t = 0; t < threads; ++t) {
            assertNull(failures[t], "thread " + t);
            assertEquals(0, results[t], "thread " + t);
            assertArrayEquals(inputs[t], Files.readAllBytes(targets[t]), "thread " + t);
        }
    }
}
