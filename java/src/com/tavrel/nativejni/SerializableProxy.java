// An empty work space that later calls fill with a native object.
package com.tavrel.nativejni;

public final class SerializableProxy {
    private SerializableProxy() {}

    public static native void initSerializableProxy(CPointer ws);

    public static native void cleanupWS(CPointer ws);
}
