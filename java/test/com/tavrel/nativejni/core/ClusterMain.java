// One node of the cluster tests from Java: every method of the cluster package with its
// results on this node, in a world of one node or as one of several under mpirun.
package com.tavrel.nativejni.core;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.cluster.Cluster;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

final class ClusterMain {
    private ClusterMain() {}

    static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    static byte[] contribution(int k) {
        byte[] b = new byte[k + 1];
        Arrays.fill(b, (byte) ('a' + k));
        return b;
    }

    /** Runs the table on this node and returns its number. */
    static int run() throws Exception {
        int n = Cluster.getNumberNodes(), me = Cluster.getNodeID();
        check(n >= 1 && me >= 0 && me < n, "node " + me + " of " + n);
        int[] ids = Cluster.allGatherIntArray(me * 10);
        check(ids.length == n, "allGatherIntArray length");
        for (int k = 0; k < n; ++k) check(ids[k] == k * 10, "allGatherIntArray " + k);
        StringBuilder all = new StringBuilder();
        for (int k = 0; k < n; ++k) all.append(new String(contribution(k), StandardCharsets.US_ASCII));
        String gathered = new String(Cluster.allGatherByteArray(contribution(me), null, null), StandardCharsets.US_ASCII);
        check(gathered.equals(all.toString()), "allGatherByteArray " + gathered);
        int[] counts = new int[n];
        for (int k = 0; k < n; ++k) counts[k] = k + 1;
        gathered = new String(Cluster.allGatherByteArray(contribution(me), counts, new int[0]), StandardCharsets.US_ASCII);
        check(gathered.equals(all.toString()), "allGatherByteArray with counts " + gathered);
        byte[] errors = Cluster.gatherErrorByteArray(contribution(me), null, null);
        check(me == 0 ? new String(errors, StandardCharsets.US_ASCII).equals(all.toString()) : errors.length == 0,
              "gatherErrorByteArray");
        int[] errorInts = Cluster.gatherErrorIntArray(me + 1);
        check(errorInts.length == (me == 0 ? n : 0), "gatherErrorIntArray length");
        for (int k = 0; k < errorInts.length; ++k) check(errorInts[k] == k + 1, "gatherErrorIntArray " + k);
        if (me == 0)
            check(Cluster.gatherErrorByteArray(null, null, null).length == 0 || n > 1, "empty gather");
        else
            Cluster.gatherOutErrorByteArray(null);
        // A block from node 0 reaches the last node.
        int last = n - 1;
        if (me == 0) {
            Cluster.sendByteArray("block from 0".getBytes(StandardCharsets.US_ASCII), last);
            Cluster.sendCommandByteArray(new byte[] {1, 2, 3}, last);
        }
        if (me == last) {
            check(new String(Cluster.recvByteArray(0), StandardCharsets.US_ASCII).equals("block from 0"), "recvByteArray");
            check(Arrays.equals(Cluster.recvCommandByteArray(0), new byte[] {1, 2, 3}), "recvCommandByteArray");
        }
        // The work loop: the others wait for the root's signal and command.
        if (me == 0) {
            for (int type : new int[] {3, 0}) {
                Cluster.sendWorkSignal();
                Cluster.sendCommandType(type);
                check(Cluster.getCommandType() == type, "getCommandType on the root");
            }
        } else {
            int rounds = 0;
            for (;;) {
                Cluster.waitForWorkSignalNative();
                if (Cluster.getCommandType() == 0) break;
                ++rounds;
            }
            check(rounds == 1, "work rounds " + rounds);
        }
        // The communicator stack.
        check(Cluster.pushLibComm(-1) == 1, "pushLibComm dup");
        check(Cluster.getNumberNodes() == n && Cluster.getNodeID() == me, "dup keeps the nodes");
        check(Cluster.pushLibComm(me == 0 ? 0 : 1) == 2, "pushLibComm split");
        check(Cluster.getNumberNodes() == (me == 0 ? 1 : n - 1), "split size");
        Cluster.popLibComm();
        Cluster.popLibComm();
        try {
            Cluster.popLibComm();
            check(false, "popped the world");
        } catch (QnNativeException e) {
            check(e.getMessage().equals("Cluster_cannot_pop_world"), e.getMessage());
        }
        try {
            Cluster.recvByteArray(n);
            check(false, "received from a missing node");
        } catch (QnNativeException e) {
            check(e.getMessage().equals("Cluster_bad_node") && e.getMessageAt(0).file.equals("tvcluster"),
                  e.getMessage());
        }
        check(!Cluster.getClusterRootOnlyOp(), "root-only flag starts false");
        Cluster.setClusterRootOnlyOp(true);
        check(Cluster.getClusterRootOnlyOp(), "root-only flag set");
        Cluster.setClusterRootOnlyOp(false);
        // Parallel output: a file that every node can open, then one that none can.
        byte[] dir = me == 0 ? Files.createTempDirectory("tvcluster").toString().getBytes(StandardCharsets.UTF_8)
                             : new byte[0];
        String shared = new String(Cluster.allGatherByteArray(dir, null, null), StandardCharsets.UTF_8);
        check(Cluster.initializeMPIIO(shared + "/out.bin"), "initializeMPIIO");
        check(!Cluster.initializeMPIIO("/nonexistent-dir/out.bin"), "initializeMPIIO of a missing folder");
        Cluster.allGatherIntArray(0);
        if (me == 0) {
            Files.deleteIfExists(Path.of(shared, "out.bin"));
            Files.deleteIfExists(Path.of(shared));
        }
        return me;
    }

    public static void main(String[] args) throws Exception {
        Fixtures.start();
        int me = run();
        QnNativeUtil.finalizeNativeCluster();
        System.out.println("node " + me + " passed");
    }
}
