// The Java side's access to the cluster library when the application runs on several nodes.
package com.tavrel.nativejni.cluster;

public final class Cluster {
    private Cluster() {}

    public static native byte[] allGatherByteArray(byte[] data, int[] first, int[] second);

    public static native int[] allGatherIntArray(int value);

    public static native byte[] gatherErrorByteArray(byte[] data, int[] first, int[] second);

    public static native int[] gatherErrorIntArray(int value);

    public static native void gatherOutErrorByteArray(byte[] data);

    public static native boolean getClusterRootOnlyOp();

    public static native void setClusterRootOnlyOp(boolean flag);

    public static native int getCommandType();

    public static native void sendCommandType(int type);

    public static native int getNodeID();

    public static native int getNumberNodes();

    public static native boolean initializeMPIIO(String path);

    public static native int pushLibComm(int value);

    public static native void popLibComm();

    public static native void sendByteArray(byte[] data, int node);

    public static native byte[] recvByteArray(int node);

    public static native void sendCommandByteArray(byte[] data, int node);

    public static native byte[] recvCommandByteArray(int node);

    public static native void sendWorkSignal();

    public static native void waitForWorkSignalNative();
}
