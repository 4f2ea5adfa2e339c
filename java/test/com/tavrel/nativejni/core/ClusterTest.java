// The cluster package: a world of one node in this VM, and three nodes, each its own VM,
// under mpirun.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.cluster.Cluster;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Map;
import org.junit.jupiter.api.Test;

class ClusterTest {
    @Test
    void oneNodeWithoutMpirun() throws Exception {
        Fixtures.register();
        QnNativeException e = Fixtures.nativeFailure(Cluster::getNumberNodes);
        assertEquals("Cluster_not_initialized", e.getMessage());
        QnNativeUtil.initNativeTAVREL();
        assertEquals(0, ClusterMain.run());
        assertEquals(1, Cluster.getNumberNodes());
        assertArrayEquals("own".getBytes(StandardCharsets.US_ASCII),
                          Cluster.allGatherByteArray("own".getBytes(StandardCharsets.US_ASCII), null, null));
        assertArrayEquals(new int[] {4}, Cluster.allGatherIntArray(4));
    }

    @Test
    void threeNodesUnderMpirun() throws Exception {
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        ProcessBuilder pb = new ProcessBuilder("mpirun", "--oversubscribe", "--allow-run-as-root", "-np", "3", java,
                                               "-Xcheck:jni", "-Dtv.libdir=" + Fixtures.LIBDIR, "-cp",
                                               Fixtures.testClassPath(), ClusterMain.class.getName());
        Map.Entry<Integer, String> r = Fixtures.runProcess(pb);
        String out = r.getValue();
        assertEquals(0, r.getKey(), out);
        for (int k = 0; k < 3; ++k) assertTrue(out.contains("node " + k + " passed"), out);
        assertFalse(out.contains("WARNING in native method") || out.contains("FATAL ERROR in native method"), out);
    }
}
