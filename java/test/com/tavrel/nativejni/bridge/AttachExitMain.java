// A program whose worker loops attach, call back and detach, the last one leaving its
// threads attached; its VM must still exit.
package com.tavrel.nativejni.bridge;

public final class AttachExitMain {
    public static void main(String[] args) {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
        JavaVmTest.setJavaVM();
        JavaVmTest.Visits v = new JavaVmTest.Visits();
        JavaVmTest.workerLoop(v, 100, false);
        JavaVmTest.workerLoop(v, 100, true);
        if (v.count != 200) throw new AssertionError("visits " + v.count);
        System.out.println("loop done");
    }
}
