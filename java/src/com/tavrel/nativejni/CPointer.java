// Holds the address of a native work-space object for a Java wrapper.
package com.tavrel.nativejni;

public class CPointer {
    /** Address of the native box that owns the object; 0 when empty. */
    public long peer;

    public CPointer() {}
}
