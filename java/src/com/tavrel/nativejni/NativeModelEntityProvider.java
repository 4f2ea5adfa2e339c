// A Java model entity provider wrapped for native holders: while any holder keeps it, the Java
// object stays reachable.
package com.tavrel.nativejni;

public final class NativeModelEntityProvider {
    private NativeModelEntityProvider() {}

    public static native void create(CPointer ws, Object provider);
    public static native void cleanupWS(CPointer ws);
}
