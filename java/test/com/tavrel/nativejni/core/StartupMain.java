// One start-up case in a JVM of its own (run by StartupTest): exits 0 when the case holds.
package com.tavrel.nativejni.core;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

public final class StartupMain {
    private StartupMain() {}

    static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    // Fails the stand-in at stage (0 post ... 3 cluster; 4 none) and checks which ran.
    static void stages(int failAt) {
        String[] which = {"post", "geom", "solver", "initializeCluster"};
        if (failAt < 4) Fixtures.setStandInFailure(which[failAt], "Stand_in_failure");
        int[] expected = new int[6];
        for (int i = 0; i < 4 && i <= failAt; ++i) expected[i] = 1;
        for (int call = 0; call < 3; ++call) {
            if (failAt < 4) {
                QnNativeException e = Fixtures.nativeFailure(QnNativeUtil::initNativeTAVREL);
                check(e.getMessage().equals("Stand_in_failure"), "key " + e.getMessage());
            } else {
                QnNativeUtil.initNativeTAVREL();
            }
            check(Arrays.equals(expected, Fixtures.standInCalls()), "calls " + Arrays.toString(Fixtures.standInCalls()));
        }
    }

    public static void main(String[] args) throws IOException {
        Fixtures.register();
        String c = args[0];
        switch (c) {
            case "post": stages(0); break;
            case "geom": stages(1); break;
            case "solver": stages(2); break;
            case "cluster": stages(3); break;
            case "all": stages(4); break;
            case "env": {
                check(QnNativeUtil.getEnv("TV_SURELY_UNSET_VARIABLE") == null, "unset");
                check("".equals(QnNativeUtil.getEnv("TV_EMPTY")), "empty");
                String value = QnNativeUtil.getEnv("TV_\u0141");
                check("\u0141\u00f3d\u017a \ud834\udd1e".equals(value), "non-ASCII " + value);
                break;
            }
            case "imagelib": {
                // A library of that name without the imaging functions.
                Path bad = Files.createTempDirectory("badgm");
                bad.toFile().deleteOnExit();
                Files.copy(Path.of(Fixtures.LIBDIR, "../../lib/libtvpost.so"),
                           bad.resolve("libGraphicsMagick-Q16.so.3"));
                bad.resolve("libGraphicsMagick-Q16.so.3").toFile().deleteOnExit();
                QnNativeException e = Fixtures.nativeFailure(() -> QnNativeUtil.initImageLib(bad.toString()));
                check(!e.getMessage().isEmpty(), "bad folder");
                QnNativeUtil.initImageLib(Fixtures.graphicsMagickFolder());
                QnNativeUtil.initImageLib("/nonexistent/gm");
                break;
            }
            case "clock": {
                double t0 = QnNativeUtil.getCpuTime();
                double t1 = QnNativeUtil.getCpuTime();
                check(t0 >= 0 && t0 < 3600 && t1 >= t0, t0 + " " + t1);
                break;
            }
            case "cluster-end": {
                QnNativeUtil.initNativeTAVREL();
                QnNativeUtil.finalizeNativeCluster();
                QnNativeUtil.abortNativeCluster();
                QnNativeUtil.initNativeTAVREL();
                check(Arrays.equals(new int[] {1, 1, 1, 1, 1, 1}, Fixtures.standInCalls()),
                      Arrays.toString(Fixtures.standInCalls()));
                Fixtures.setStandInFailure("finalizeCluster", "Cluster_down");
                QnNativeException e = Fixtures.nativeFailure(QnNativeUtil::finalizeNativeCluster);
                check(e.getMessage().equals("Cluster_down") && e.getMessageAt(0).file.equals("tvcluster"),
                      e.getMessage());
                break;
            }
            case "stubs": {
                QnNativeUtil.attachSolutionFactory(new Object());
                QnNativeUtil.attachSolutionFactory(null);
                QnNativeUtil.heapDump();
                check(QnNativeUtil.heapCount() == 0 && QnNativeUtil.heapAllocationReport() == 1
                      && QnNativeUtil.heapFindLeaksOnExitJNI() == 1, "heap stubs");
                break;
            }
            default: throw new IllegalArgumentException(c);
        }
        System.out.println("case " + c + " passed");
    }
}
