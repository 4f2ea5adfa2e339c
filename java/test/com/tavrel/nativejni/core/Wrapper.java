// A Java wrapper of a native object, as the native side makes them.
package com.tavrel.nativejni.core;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.SerializableProxy;

public final class Wrapper {
    private final CPointer pointer = new CPointer();

    private Wrapper() {
        SerializableProxy.initSerializableProxy(pointer);
    }

    public static Wrapper getInstance() {
        return new Wrapper();
    }

    public CPointer getCPointer() {
        return pointer;
    }
}
