// Loads our libraries with System.load and converts arrays and strings both ways, so that
// native memory of every allocation level is made and freed under the VM.
package com.tavrel.nativejni.bridge;

import com.tavrel.nativejni.util.QnCallbackManager;

public final class AllocLevelMain {
    public static void main(String[] args) {
        String dir = System.getProperty("tv.libdir");
        System.load(dir + "/../../lib/libtvutil.so");
        System.load(dir + "/libtvjnitest.so");
        QnCallbackManager.setCallbackLoader(AllocLevelMain.class.getClassLoader());
        for (int round = 0; round < 50; ++round) {
            int[][] m = new int[60][];
            for (int i = 0; i < m.length; ++i) m[i] = new int[] {i, i + 1, i + 2};
            double[] r = QnjarrayTest.intMatrix(m, 60, 3);
            if (r.length != 2 + 180 || r[2 + 59] != 59) throw new AssertionError("matrix");
            if (QnjarrayTest.newMatrix(30, 30)[29][29] != 319) throw new AssertionError("new matrix");
            if (QnjstringTest.manyStrings(3, 100).length != 2) throw new AssertionError("strings");
            try {
                QnjutilTest.throwThree();
                throw new AssertionError("nothing thrown");
            } catch (com.tavrel.nativejni.QnNativeException e) {
                if (e.getNMessages() != 3) throw new AssertionError("messages");
            }
        }
        System.out.println("conversions done");
    }
}
