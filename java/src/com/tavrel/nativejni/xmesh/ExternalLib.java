// The external function libraries of the extended-mesh library: five static operations, each
// given the double that selects its library first. No native object and no work space.
package com.tavrel.nativejni.xmesh;

public final class ExternalLib {
    private ExternalLib() {}

    public static native int init(double library, String text);
    public static native int setPath(double library, String path);
    public static native int reset(double library, int n);
    public static native int eval(double library, double x);
    public static native String getLastError(double library);
}
